#include "TileSetVieverU.h"

#include "app/HelpMenu.h"
#include "app/CopyDataServer.h"
#include "app/DialogState.h"
#include "app/PlainText.h"
#include "app/RecentFiles.h"
#include "app/SheetViewer.h"
#include "app/SingleInstance.h"
#include "app/ViewerActions.h"
#include "app/ViewerApplication.h"
#include "app/WindowFrame.h"
#include "core/Placement.h"
#include "platform/TRegistry.h"
#include "platform/WindowActivation.h"
#include "tileset/HackTileset.h"
#include "tileset/StatusText.h"
#include "tileset/TilesetOnShow.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

int32_t InitialFormWidth = 0;

namespace {

// A name of the placement's values as the settings hold it.
QString PlacementName(const char* name)
{
    return QString::fromUtf8(name);
}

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

} // namespace


TForm58::TForm58(QStringList arguments, TPlacement placement, QWidget* parent)
    : QMainWindow(parent), FArguments(std::move(arguments)), FPlacement(placement),
      FSettings(placement == TPlacement::Remembered)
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
    FStatus = new TStatusLine(*StatusBar1);
    StatusPanel = FStatus->StatusPanel;

    connect(Open1, &QAction::triggered, this, [this] { Open1Click(Open1); });
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(Close1); });

    FDocument = new TTilesetDocument(*this);
    connect(FDocument, &TTilesetDocument::Shown, this, &TForm58::ShowTileset);
    FParts = std::make_unique<TViewerWindow>(*this, *Frame321, *FStatus, FSettings, *FDocument);
    Actions = new TViewerActions(*FParts);
    FViewer = new TSheetViewer(*FParts);
    FParts->TileSelector = [this](int tile) { FViewer->SelectTile(tile); };
    BuildMenus();
    connect(this, &TForm58::Opened, Actions, &TViewerActions::Opened);
    TViewerApplication::OnOutOfMemory = [this] { FStatus->SetNotice(QString::fromUtf8(MessageOutOfMemory)); };
    // The five values of the placement, as the window has them when they are stored.
    FSettings.Register(TSettingsStore::TopLevel, [this] {
        const QRect normal = NormalOuterRect(*this);
        const Placement::TValues values =
            Placement::ToStore({normal.left(), normal.top(), normal.width(), normal.height()},
                               windowState() & Qt::WindowMinimized, windowState() & Qt::WindowMaximized);
        return QVariantMap{{PlacementName(Placement::WidthName), values.Width},
                           {PlacementName(Placement::HeightName), values.Height},
                           {PlacementName(Placement::LeftName), values.Left},
                           {PlacementName(Placement::TopName), values.Top},
                           {PlacementName(Placement::StateName), values.State}};
    });

    SetClientSize(FormLayout::ClientWidth, FormLayout::ClientHeight);
    FormCreate(this);
}

void TForm58::BuildMenus()
{
    // The one place that orders the menu bar: the designed File menu keeps Open first and
    // Close Program last, then Edit, then View.
    Fike1->insertMenu(Close1, Actions->OpenRecent1);
    Fike1->insertAction(Close1, Actions->Export1);
    Fike1->insertAction(Close1, Actions->ExportTile1);
    Fike1->insertAction(Close1, Actions->ImportTiles1);
    Fike1->insertAction(Close1, Actions->ExportPalette1);
    Fike1->insertSeparator(Close1);
    Fike1->insertAction(Close1, Actions->NextTileset1);
    Fike1->insertAction(Close1, Actions->PreviousTileset1);
    Fike1->insertSeparator(Close1);

    auto* edit = new QMenu(QStringLiteral("&Edit"), MainMenu1);
    edit->setObjectName(QStringLiteral("Edit1"));
    edit->addAction(Actions->Copy1);
    MainMenu1->addMenu(edit);
    Actions->Edit1 = edit;

    auto* view = new QMenu(QStringLiteral("&View"), MainMenu1);
    view->setObjectName(QStringLiteral("View1"));
    view->addActions({FViewer->ZoomIn1, FViewer->ZoomOut1, FViewer->ZoomBelow1, FViewer->ActualSize1,
                      FViewer->FitWidth1, FViewer->FitWhole1, FViewer->ZoomLevel1});
    view->addSeparator();
    view->addActions({FViewer->Grid1, FViewer->TileNumbers1, FViewer->Palette1, FViewer->PartialRow1});
    view->addMenu(FViewer->Columns1);
    view->addSeparator();
    view->addAction(FViewer->GoToTile1);
    view->addSeparator();
    view->addAction(Actions->Reload1);
    MainMenu1->addMenu(view);
    Actions->View1 = FViewer->View1 = view;

    auto* help = new QMenu(QStringLiteral("&Help"), MainMenu1);
    help->setObjectName(QStringLiteral("Help1"));
    AddHelpItems(*help, *this);
    MainMenu1->addMenu(help);
}

QFileDialog* TForm58::OpenDialog()
{
    if (!OpenDialog1) {
        GuardDialogState();
        OpenDialog1 = new QFileDialog(this);
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        // A tileset is known by its content, so a file of another name may be chosen too.
        OpenDialog1->setNameFilters({QStringLiteral("Tarnix-TileSet (*.tnx)"), QStringLiteral("All files (*)")});
    }
    // Moved only here, before it is shown: a file opened while it is up leaves it where it is.
    if (FDocument->OpenFolder() != FOpenFolderApplied) {
        OpenDialog1->setDirectory(FDocument->OpenFolder());
        FOpenFolderApplied = FDocument->OpenFolder();
    }
    return OpenDialog1;
}

TForm58::~TForm58()
{
    // No second start may find the window from here on.
    if (FHandOffServer)
        FHandOffServer->Close();
    FormDestroy(this);
    TViewerApplication::OnOutOfMemory = nullptr;
    if (OpenDialog1)
        GuardDialogState(); // the dialog writes its state as it ends, with the window
    // The features hold this window by its narrow interface, which ends before the widgets
    // do: they go first, so that no event of the widgets' end reaches them.
    delete FViewer;
    FViewer = nullptr;
    delete Actions;
    Actions = nullptr;
}

bool TForm58::ListenForHandOffs(const QString& path, bool replaceStale, int listeningFd)
{
    if (!FHandOffServer) {
        // The name is settled as the record arrives (exact when it names a file then, trimmed
        // otherwise); the handler later opens that name as it is. The window comes forward
        // first, with the start's activation token, so that the file and any box about it
        // are seen.
        FHandOffServer = new TCopyDataServer(
            [this](const TCopyDataStruct& record) {
                BringForward(*this, ActivationToken(record));
                OpenLevel(QString::fromStdU16String(ReceivedText(record)));
            },
            this);
        FHandOffServer->OnArrival = [](TCopyDataStruct& record) {
            record = MakeCopyData(HandOffPath(record).toStdU16String(), ActivationToken(record));
            // Told on the open log, so that a test sees a record taken before its turn.
            qCInfo(lcOpenLevel).noquote() << "taken" << QString::fromStdU16String(ReceivedText(record));
        };
        // Files handed over while the window comes up open after its own.
        FHandOffServer->Hold(!FOwnFileBegun);
    }
    return FHandOffServer->Listen(path, replaceStale, listeningFd);
}

void TForm58::OpenLevel(const QString& path)
{
    FDocument->Open(path);
}

void TForm58::ShowTileset(const QString& path)
{
    Frame321->Image1->Show(FDocument->OnShow());
    Image1->Changed();
    // The count is taken from the sheet just drawn: a set of 0 tiles shows 0.
    FStatus->SetStatus(ShownLine(FDocument->OnShow()->StatusText())); // a name's bytes as they are
    Frame321->SetVertScrollPosition(0);
    // The keys go to the sheet after every open, wherever they were (the palette, the start
    // pane's button that went away with it).
    Frame321->setFocus(Qt::OtherFocusReason);
    FViewer->SheetShown();
    qCInfo(lcOpenLevel).noquote() << "shown" << StatusPanel->text();
    emit Opened(path);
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
    const auto centre = [this] { Frame321->CentreImage(); };
    if (FPlacement == TPlacement::NotRemembered) {
        KeepOnScreen(*this, false, centre);
        return;
    }
    // Reported from the event loop, so that the box comes up over the shown window rather
    // than inside its construction.
    const auto report = [this](const std::string& error) {
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(error)] { ShowErrorReport(text, this); },
            Qt::QueuedConnection);
    };
    // A file far too large for the settings is never parsed (that could take seconds and a
    // gigabyte): it is told once, and treated as missing until the end replaces it.
    const QString key = QString::fromUtf8(Placement::Key);
    if (TRegistry::FileTooLarge(key)) {
        KeepOnScreen(*this, false, centre);
        report(QStringLiteral("The settings file %1 is %2 bytes long, far more than the window's placement takes: "
                              "it was not read, and it is replaced when the viewer ends")
                   .arg(TRegistry::KeyLocation(key))
                   .arg(QFileInfo(TRegistry::KeyLocation(key)).size())
                   .toStdString());
        return;
    }
    const TRegistry& registry = FSettings.Values();
    const Placement::TRead read = Placement::ReadStored(SettingsReader(registry));
    // No placement stored yet (a first run that was killed may have stored its recent list
    // only): first start, designed size, the system's position, fitted to the screen.
    if (!FSettings.Loaded() || !read.Any) {
        KeepOnScreen(*this, false, centre);
        return;
    }
    // Size, position and state are set apart, so a desktop that ignores client-set positions
    // still takes the size and the state. Where the frame becomes known only later, the
    // client is fitted to it then, and Image1 centred again.
    const QRect current = OuterRect(*this);
    const Placement::TValues values =
        Placement::WithDefaults(read.Stored, {current.left(), current.top(), current.width(), current.height()});
    SetOuterSize(*this, {values.Width, values.Height}, centre);
    MoveOuter(*this, {values.Left, values.Top});
    // A rectangle stored on a screen that is gone, or edited by hand, comes back usable.
    KeepOnScreen(*this, true, centre);
    if (!read.Error.empty()) {
        report(read.Error); // the values before it stay applied; no placement is in force
        return;
    }
    switch (Placement::StateOf(values.State)) {
    case Placement::Minimised:
        show();
        setWindowState(windowState() | Qt::WindowMinimized);
        break;
    case Placement::Maximised:
        setWindowState(Qt::WindowMaximized);
        break;
    case Placement::Normal:
        setWindowState(Qt::WindowNoState);
        break;
    }
    // The width of the window as restored: a window opening maximised has it once restored.
    InitialFormWidth = NormalOuterRect(*this).width();
    Frame321->CentreImage();
}

void TForm58::FormDestroy(QObject* /*Sender*/)
{
    if (FPlacement == TPlacement::NotRemembered)
        return;
    // Every group at once, as one replacement of the file: a failure leaves the old file whole.
    // The end may be a logout, which no box may hold up: it is said on standard error.
    const TSettingsStore::TResult stored = FSettings.Store();
    if (!stored.Ok() && !stored.Told)
        std::fprintf(stderr, "TileSetViewer: %s\n", TerminalLine(stored.Message).constData());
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
        ShowBox(QMessageBox::NoIcon, QString::fromStdString(OpenResultText({TOpenStatus::CannotOpen})), this,
                OpenFailureDetail(FArguments.constFirst()));
}

void TForm58::FormResize(QObject* /*Sender*/)
{
    Frame321->resize(ClientWidth(), Frame321->height());
    if (frameGeometry().width() != InitialFormWidth)
        Frame321->CentreImage();
    Frame321->resize(Frame321->width(), std::max(0, ClientHeight() - FormLayout::StatusBarHeight));
    StatusPanel->setGeometry(0, 0, StatusBar1->width(), StatusBar1->height());
    if (FViewer) // not yet while the window is being built
        FViewer->FitPane();
}

void TForm58::Open1Click(QObject* /*Sender*/)
{
    QFileDialog* dialog = OpenDialog();
    const int chosen = dialog->exec();
    TCompleterPopupGuard::Apply(*dialog);
    if (chosen != QDialog::Accepted)
        return;
    const QStringList files = dialog->selectedFiles();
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
    if (FViewer && FViewer->MouseWheel(Shift, WheelDelta, MousePos))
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
