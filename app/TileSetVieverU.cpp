#include "TileSetVieverU.h"

#include "app/CopyDataServer.h"
#include "app/PlainText.h"
#include "app/RecentFiles.h"
#include "app/SheetViewer.h"
#include "app/SingleInstance.h"
#include "app/ViewerActions.h"
#include "app/WindowFrame.h"
#include "platform/NativePath.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"
#include "tileset/StatusText.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

int32_t InitialFormWidth = 0;

Q_LOGGING_CATEGORY(lcOpenLevel, "tarnix.viewer.open", QtWarningMsg)

namespace {

// The stored window placement: five 32-bit integers under one key of the user's settings.
namespace Placement {
const QString Key = QString::fromUtf8(SettingsKey);
const QString Width = QStringLiteral("Width");
const QString Height = QStringLiteral("Height");
const QString Left = QStringLiteral("Left");
const QString Top = QStringLiteral("Top");
const QString State = QStringLiteral("State");

enum : int32_t { Normal = 0, Minimised = 1, Maximised = 2 };

int32_t StateOf(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        return Minimised;
    return (state & Qt::WindowMaximized) ? Maximised : Normal;
}
} // namespace Placement

// Paints the widgets it watches black before they draw their content, whatever the style and
// the palette would give them: the pane round the sheet is black by design, and a dark or
// custom palette must not turn it grey.
class TBlackBackground : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter(widget).fillRect(static_cast<QPaintEvent*>(event)->rect(), Qt::black);
        }
        return false;
    }
};

// The completer of the dialog's file-name field keeps its popup up when Enter accepts the
// dialog, or puts it up again once the folder's listing arrives, and the popup then takes
// the next click meant for the window. Its popups are closed when the dialog ends, and never
// shown while the dialog is not.
class TCompleterPopupGuard : public QObject {
public:
    static void Apply(QWidget& dialog)
    {
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            QAbstractItemView* popup = completer->popup();
            popup->hide();
            if (!popup->property(Guarded).toBool()) {
                popup->setProperty(Guarded, true);
                popup->installEventFilter(new TCompleterPopupGuard(dialog, *popup));
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == &FPopup && !FDialog.isVisible())
            QMetaObject::invokeMethod(&FPopup, &QWidget::hide, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr char Guarded[] = "TnxPopupGuarded";

    TCompleterPopupGuard(QWidget& dialog, QWidget& popup) : QObject(&popup), FDialog(dialog), FPopup(popup) {}

    QWidget& FDialog; // outlives the popup, which is its descendant
    QWidget& FPopup;
};

// The value name of the open key of registry as a 32-bit integer, or defaultValue when the
// key holds no value of that name; raises ERegistryException when the value is no 32-bit
// integer.
int32_t ReadIntegerDefault(const TRegistry& registry, const QString& name, int32_t defaultValue)
{
    return registry.ValueExists(name) ? registry.ReadInteger(name) : defaultValue;
}

void ShowBox(QMessageBox::Icon icon, const QString& text, QWidget* parent)
{
    QMessageBox box(icon, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok, parent);
    MakePlain(box); // the text names files and may carry a tileset's title
    box.exec();
}

} // namespace

void ShowErrorReport(const QString& text, QWidget* parent)
{
    ShowBox(QMessageBox::Critical, text, parent);
}

TForm58::TForm58(QStringList arguments, TPlacement placement, QWidget* parent)
    : QMainWindow(parent), FArguments(std::move(arguments)), FPlacement(placement)
{
    setupUi(this);
    setObjectName(QString::fromUtf8(WindowClassName));
    setWindowTitle(QString::fromUtf8(ApplicationTitle));

    Image1 = Frame321->Image1;
    Frame321->setGeometry(FormLayout::Frame);
    Image1->setGeometry(FormLayout::Image);
    // The frame shows the window's black around the sheet; the menu bar, the status bar
    // and the scroll bars keep the system's colours.
    QPalette black = Frame321->viewport()->palette();
    black.setColor(QPalette::Window, Qt::black);
    Frame321->viewport()->setPalette(black);
    auto* background = new TBlackBackground(this);
    Frame321->viewport()->installEventFilter(background);
    Frame321->Content->installEventFilter(background);
    Frame321->OnMouseWheel = [this](QObject* sender, Qt::KeyboardModifiers shift, int delta,
                                    const QPoint& position, bool& handled) {
        Frame321MouseWheel(sender, shift, delta, position, handled);
    };
    // The pane holds the keyboard focus from the start, so its keys scroll without a click.
    Frame321->setFocus();
    setAcceptDrops(true);

    StatusBar1->setFixedHeight(FormLayout::StatusBarHeight);
    // One panel spanning the bar, placed by FormResize rather than by the bar's layout, so
    // that a long status text never widens the window; it lies under the size grip.
    StatusPanel = PlainLabel(new QLabel(StatusBar1));
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setIndent(3);
    StatusPanel->lower();

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    // A tileset is known by its content, so a file of another name may be chosen too.
    OpenDialog1->setNameFilters({QStringLiteral("Tarnix-TileSet (*.tnx)"), QStringLiteral("All files (*)")});

    connect(Open1, &QAction::triggered, this, [this] { Open1Click(Open1); });
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(Close1); });

    Actions = new TViewerActions(*this);
    FViewer = new TSheetViewer(*this);

    SetClientSize(FormLayout::ClientWidth, FormLayout::ClientHeight);
    FormCreate(this);
}

TForm58::~TForm58()
{
    // No second start may find the window from here on.
    if (FHandOffServer)
        FHandOffServer->Close();
    FormDestroy(this);
}

bool TForm58::ListenForHandOffs(const QString& path, bool replaceStale, int listeningFd)
{
    if (!FHandOffServer) {
        FHandOffServer = new TCopyDataServer([this](const TCopyDataStruct& record) { WMCopyData(record); }, this);
        // Files handed over while the window comes up open after its own.
        FHandOffServer->Hold(!FOwnFileBegun);
    }
    return FHandOffServer->Listen(path, replaceStale, listeningFd);
}

void TForm58::WMCopyData(const TCopyDataStruct& Message)
{
    OpenLevel(HandOffPath(Message));
}

void TForm58::OpenLevel(const QString& path)
{
    const std::string file = NativeFromPath(path.toStdU16String());
    qCInfo(lcOpenLevel).noquote() << "open" << path;
    const HackTileset::LoadResult result = HackTileset::LoadTileset(file);
    if (result != HackTileset::Loaded) {
        const QString message = QString::fromUtf8(HackTileset::LoadFailureText(result));
        qCInfo(lcOpenLevel).noquote() << "message" << message;
        if (OpenFailureSink)
            OpenFailureSink(message);
        else
            ShowMessage(message); // the loader has already closed the file
        return;
    }
    // The next Open starts where this file lies.
    OpenDialog1->setDirectory(QFileInfo(path).absolutePath());
    std::optional<QString> error;
    bool damaged = false;
    try {
        // 1 to 9 tiles leave no full row to show: found before the sheet on show is touched,
        // so that it stays together with its status line.
        const int32_t tiles = HackTileset::GetTileCount();
        if (tiles > 0 && tiles < TilesetFormat::TilesPerRow)
            throw EDrawingError();
        DrawSheet();
        // The count is taken from the sheet just drawn, not from Image1, which keeps an
        // earlier height when a set of 0 tiles gives an empty sheet: such a set shows 0.
        StatusPanel->setText(QString::fromStdString(BuildStatusText(
            file, HackTileset::TilesetTitle, HackTileset::MaxTiles, Image1->Bitmap().Height())));
        Frame321->SetVertScrollPosition(0);
        FViewer->SheetShown();
        damaged = HackTileset::TilesetDamaged();
    } catch (const EDrawingError&) {
        error = QString::fromStdString(HackTileset::PartialRowText(static_cast<size_t>(HackTileset::GetTileCount())));
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Not enough memory to show this tileset");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("The tileset could not be shown");
    }
    HackTileset::ReleaseTileset();
    qCInfo(lcOpenLevel).noquote() << (error ? "error" : "shown") << (error ? *error : StatusPanel->text());
    // Reported only now, with the loader idle, since a modal loop may run another open.
    if (error && OpenFailureSink)
        OpenFailureSink(*error);
    else if (error)
        ShowErrorReport(*error, this);
    else if (damaged && OpenFailureSink)
        OpenFailureSink(QString::fromUtf8(HackTileset::MessageDamaged));
    else
        emit Opened(path);
    // Said after the drawing, which shows as much as the file gives.
    if (damaged && !OpenFailureSink)
        ShowMessage(QString::fromUtf8(HackTileset::MessageDamaged));
}

void TForm58::DrawSheet()
{
    try {
        HackTileset::DrawTileset(Image1->Bitmap(), Frame321->Image1->Indices());
    } catch (...) {
        Image1->Changed(); // the sheet may already have been resized
        throw;
    }
    Image1->Changed();
}

void TForm58::ShowMessage(const QString& text)
{
    ShowBox(QMessageBox::NoIcon, text, this);
}

void TForm58::CentreImage()
{
    Image1->move(Zoom::ImageLeft(Frame321->width(), Frame321->viewport()->width(), Image1->width(), Image1->Scale()),
                 Image1->y());
}

int TForm58::SelectedTile() const
{
    return FViewer->SelectedTile();
}

int TForm58::MenuBarHeight() const
{
    // As the window's layout places the bar: above the client area, or not in the window
    // at all when the platform shows the menu natively.
    if (MainMenu1->isNativeMenuBar())
        return 0;
    const int height = MainMenu1->heightForWidth(width());
    return height >= 0 ? height : MainMenu1->sizeHint().height();
}

int TForm58::ClientWidth() const
{
    return width();
}

int TForm58::ClientHeight() const
{
    return height() - MenuBarHeight();
}

void TForm58::SetClientSize(int width, int height)
{
    resize(width, height + MenuBarHeight());
}

void TForm58::FormCreate(QObject* /*Sender*/)
{
    RememberNormalFrame(*this);
    const auto centre = [this] { CentreImage(); };
    if (FPlacement == TPlacement::NotRemembered) {
        KeepOnScreen(*this, false, centre);
        return;
    }
    bool placed = false; // whether a stored value has been applied
    try {
        // A file far too large for five values is never parsed (that could take seconds and a
        // gigabyte): it is told once, and treated as missing until the end replaces it.
        if (TRegistry::FileTooLarge(Placement::Key))
            throw ERegistryException(
                QStringLiteral("The settings file %1 is %2 bytes long, far more than the window's placement takes: "
                               "it was not read, and it is replaced when the viewer ends")
                    .arg(TRegistry::KeyLocation(Placement::Key))
                    .arg(QFileInfo(TRegistry::KeyLocation(Placement::Key)).size())
                    .toStdString());
        TRegistry registry; // its key is closed on every way out
        if (!registry.OpenKey(Placement::Key, false)) {
            // First start: designed size, the system's position, fitted to a small screen.
            KeepOnScreen(*this, false, centre);
            return;
        }
        placed = true;
        // Each value is applied as soon as it is read, so a value that fails leaves those
        // before it applied. Size, position and state are set apart, so a desktop that
        // ignores client-set positions still takes the size and the state. Where the frame
        // becomes known only later, the client is fitted to it then, and Image1 centred again.
        SetOuterSize(*this,
                     {ReadIntegerDefault(registry, Placement::Width, OuterRect(*this).width()), OuterRect(*this).height()},
                     centre);
        SetOuterSize(*this,
                     {OuterRect(*this).width(), ReadIntegerDefault(registry, Placement::Height, OuterRect(*this).height())},
                     centre);
        MoveOuter(*this, {ReadIntegerDefault(registry, Placement::Left, OuterRect(*this).left()), OuterRect(*this).top()});
        MoveOuter(*this, {OuterRect(*this).left(), ReadIntegerDefault(registry, Placement::Top, OuterRect(*this).top())});
        // A rectangle stored on a screen that is gone, or edited by hand, comes back usable.
        KeepOnScreen(*this, true, centre);
        switch (ReadIntegerDefault(registry, Placement::State, Placement::Normal)) {
        case Placement::Minimised:
            show();
            setWindowState(windowState() | Qt::WindowMinimized);
            break;
        case Placement::Maximised:
            setWindowState(Qt::WindowMaximized);
            break;
        default: // 0, and any value edited in by hand
            setWindowState(Qt::WindowNoState);
            break;
        }
    } catch (const std::exception& e) {
        KeepOnScreen(*this, placed, centre);
        // Reported from the event loop, so that the box comes up over the shown window
        // rather than inside its construction.
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromUtf8(e.what())] { ShowErrorReport(text, this); },
            Qt::QueuedConnection);
        return;
    }
    // The width of the window as restored: a window opening maximised has it once restored.
    InitialFormWidth = NormalOuterRect(*this).width();
    CentreImage();
}

void TForm58::FormDestroy(QObject* /*Sender*/)
{
    if (FPlacement == TPlacement::NotRemembered)
        return;
    const QRect normal = NormalOuterRect(*this);
    const int32_t state = Placement::StateOf(windowState());
    try {
        // The list of recent files, as far as it reads, is all of the old file that is kept.
        const QStringList recent = RecentFiles::Load();
        TRegistry registry;
        // The five values make a whole new file, whatever the old one held. When the key can
        // be neither opened nor created, the first write names the failure.
        registry.OpenKeyAnew(Placement::Key);
        registry.WriteInteger(Placement::Width, normal.width());
        registry.WriteInteger(Placement::Height, normal.height());
        registry.WriteInteger(Placement::Left, normal.left());
        registry.WriteInteger(Placement::Top, normal.top());
        registry.WriteInteger(Placement::State, state);
        FViewer->StoreSettings(registry);
        registry.CloseKey();
        if (!recent.isEmpty())
            RecentFiles::Store(recent);
    } catch (const std::exception& e) {
        // The event loop has ended; the box runs its own. The window is hidden by now, so
        // the box stands alone.
        ShowErrorReport(QString::fromUtf8(e.what()));
    }
}

void TForm58::FormShow(QObject* /*Sender*/)
{
    if (FArguments.isEmpty())
        return;
    // A mistyped name is told as any file that cannot be read is; a folder or a device is
    // never opened.
    if (NamesExistingFile(FArguments.constFirst()))
        OpenLevel(FArguments.constFirst());
    else
        ShowMessage(QString::fromUtf8(HackTileset::LoadFailureText(HackTileset::CannotOpen)));
}

void TForm58::FormResize(QObject* /*Sender*/)
{
    Frame321->resize(ClientWidth(), Frame321->height());
    if (frameGeometry().width() != InitialFormWidth)
        CentreImage();
    Frame321->resize(Frame321->width(), std::max(0, ClientHeight() - FormLayout::StatusBarHeight));
    StatusPanel->setGeometry(0, 0, StatusBar1->width(), StatusBar1->height());
    if (FViewer) // not yet while the window is being built
        FViewer->FitPane();
}

void TForm58::Open1Click(QObject* /*Sender*/)
{
    const int chosen = OpenDialog1->exec();
    TCompleterPopupGuard::Apply(*OpenDialog1);
    if (chosen != QDialog::Accepted)
        return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (!files.isEmpty())
        OpenLevel(files.constFirst());
}

void TForm58::Close1Click(QObject* /*Sender*/)
{
    close();
}

void TForm58::Frame321MouseWheel(QObject* /*Sender*/, Qt::KeyboardModifiers Shift, int WheelDelta,
                                 const QPoint& MousePos, bool& /*Handled*/)
{
    if (FViewer->MouseWheel(Shift, WheelDelta, MousePos))
        return; // Ctrl zooms; Shift scrolls a sheet wider than the pane sideways
    Frame321->SetVertScrollPosition(Frame321->VertScrollPosition() - WheelDelta);
}

void TForm58::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // Run once the show has finished, so that a message box of the open never runs
    // inside the show itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The held hand-offs run once this open has begun, inside its message box if any.
            FOwnFileBegun = true;
            if (FHandOffServer)
                FHandOffServer->Hold(false);
            FormShow(this);
        },
        Qt::QueuedConnection);
}

void TForm58::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize(this);
}

void TForm58::wheelEvent(QWheelEvent* event)
{
    // Reached only by wheel events outside the frame, which takes its own as handled.
    bool handled = false;
    Frame321MouseWheel(this, event->modifiers(), event->angleDelta().y(), event->globalPosition().toPoint(), handled);
    event->accept();
}
