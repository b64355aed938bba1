#include "ViewerActions.h"

#include "core/FolderOrder.h"
#include "core/ReloadNotice.h"
#include "core/TileGrid.h"
#include "app/DialogState.h"
#include "app/MenuItems.h"
#include "app/PlainText.h"
#include "app/RecentFiles.h"
#include "app/SettingsStore.h"
#include "view/SheetImage.h"
#include "app/StartPane.h"
#include "app/CommandLine.h"
#include "app/StatusLine.h"
#include "view/Unit32.h"
#include "app/ViewerWindow.h"
#include "platform/NativePath.h"
#include "tileset/TilesetFormat.h"
#include "core/PaletteView.h"
#include "exporter/IndexedSheet.h"
#include "exporter/PaletteFile.h"
#include "exporter/PngSheet.h"
#include "exporter/TilesetImport.h"
#include "platform/AnsiText.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>
#include <utility>

#include <sys/stat.h>

namespace {

using namespace TilesetFormat;

// What stands at path when it is there and not a regular file ("a pipe"), looked at without
// opening it; null for a regular file, or when nothing can be looked at (the open tells why).
const char* NotARegularFile(const QString& path)
{
    struct stat info {};
    if (::stat(NativeFromPath(path.toStdU16String()).c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    if (S_ISFIFO(info.st_mode))
        return "a pipe";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    return "something else";
}

const QString PngType = QStringLiteral("image/png");
const QString ImageType = QStringLiteral("application/x-qt-image"); // what QMimeData::imageData asks for

// What Copy puts on the clipboard: the tiles as they were chosen, made into a picture or a PNG
// only when a program asks for one (a paste), and made afresh for each. Nothing as large as
// the sheet is held in the meantime but the tileset it comes from; memory running out while
// one is made gives that program nothing and is told.
class TCopiedTiles : public QMimeData {
public:
    TCopiedTiles(std::shared_ptr<const TTilesetOnShow> tileset, int tile, int anchor, bool partialRow, int columns,
                 std::function<void()> outOfMemory)
        : FTileset(std::move(tileset)), FTile(tile), FAnchor(anchor), FPartialRow(partialRow), FColumns(columns),
          FOutOfMemory(std::move(outOfMemory))
    {
    }

    QStringList formats() const override { return {PngType, ImageType}; }
    bool hasFormat(const QString& type) const override { return type == PngType || type == ImageType; }

protected:
    QVariant retrieveData(const QString& type, QMetaType /*as*/) const override
    {
        try {
            if (type == PngType)
                return TViewerActions::CopyPngOf(*FTileset, FTile, FAnchor, FPartialRow, FColumns);
            if (type == ImageType)
                return TViewerActions::CopyImageOf(*FTileset, FTile, FAnchor, FPartialRow, FColumns);
        } catch (const std::bad_alloc&) {
            if (FOutOfMemory)
                FOutOfMemory();
        }
        return {};
    }

private:
    std::shared_ptr<const TTilesetOnShow> FTileset;
    int FTile, FAnchor;
    bool FPartialRow;
    int FColumns;
    std::function<void()> FOutOfMemory;
};

} // namespace

TViewerActions::TViewerActions(TViewerWindow& window) : QObject(window.Widget()), FWindow(window)
{
    OpenRecent1 = new QMenu(QStringLiteral("Open &Recent"), window.Widget());
    OpenRecent1->setObjectName(QStringLiteral("OpenRecent1"));
    Export1 = NewAction(this, QStringLiteral("Export1"), QStringLiteral("&Export Sheet\u2026"),
                        {QKeySequence(Qt::CTRL | Qt::Key_E)});
    NextTileset1 = NewAction(this, QStringLiteral("NextTileset1"), QStringLiteral("&Next Tileset in Folder"),
                             {QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    PreviousTileset1 = NewAction(this, QStringLiteral("PreviousTileset1"),
                                 QStringLiteral("&Previous Tileset in Folder"), {QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    ExportTile1 = NewAction(this, QStringLiteral("ExportTile1"), QStringLiteral("Export &Tile\u2026"),
                            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)});
    ImportTiles1 = NewAction(this, QStringLiteral("ImportTiles1"), QStringLiteral("&Import Tiles from PNG\u2026"), {});
    ExportPalette1 = NewAction(this, QStringLiteral("ExportPalette1"), QStringLiteral("Export &Palette\u2026"));
    Copy1 = NewAction(this, QStringLiteral("Copy1"), QStringLiteral("&Copy"), {QKeySequence(Qt::CTRL | Qt::Key_C)});
    Reload1 = NewAction(this, QStringLiteral("Reload1"), QStringLiteral("&Reload"), {QKeySequence(Qt::Key_F5)});
    NoticePanel = window.Status().NoticePanel;

    connect(Reload1, &QAction::triggered, this, [this] { Reload(false); });
    connect(NextTileset1, &QAction::triggered, this, [this] { Step(1); });
    connect(PreviousTileset1, &QAction::triggered, this, [this] { Step(-1); });
    connect(Export1, &QAction::triggered, this, &TViewerActions::ExportClick);
    connect(Copy1, &QAction::triggered, this, &TViewerActions::CopyClick);
    connect(ExportTile1, &QAction::triggered, this, &TViewerActions::ExportTileClick);
    connect(ImportTiles1, &QAction::triggered, this, &TViewerActions::ImportTilesClick);
    connect(ExportPalette1, &QAction::triggered, this, &TViewerActions::ExportPaletteClick);
    connect(&FFollower, &TFileFollower::Changed, this, [this] { Reload(true); });

    StartPane = new TStartPane(*window.Pane().viewport(), [this](const QString& path) { OpenRecent(path); });
    NoTilesNote = new QLabel(tr("This tileset has no tiles: there is nothing to show."), window.Pane().viewport());
    NoTilesNote->setObjectName(QStringLiteral("NoTilesNote"));
    NoTilesNote->setTextFormat(Qt::PlainText);
    NoTilesNote->setStyleSheet(QStringLiteral("QLabel { color: white; }")); // on the pane's black
    NoTilesNote->adjustSize();
    NoTilesNote->move(16, 16);
    NoTilesNote->hide();
    FRecent = RecentFiles::FromGroup(window.Settings().Group(QString::fromUtf8(RecentFiles::Group)));
    window.Settings().Register(QString::fromUtf8(RecentFiles::Group), [this] { return RecentFiles::ToGroup(MergedRecent()); });
    UpdateRecentMenu();
    window.Widget()->installEventFilter(this); // for the window's first paint
    for (QAction* action : {Reload1, Export1, ExportTile1, ExportPalette1, Copy1, NextTileset1, PreviousTileset1, ImportTiles1})
        action->setEnabled(false);
}

QString TViewerActions::CurrentFile() const
{
    return FWindow.CurrentFile();
}

const QString& TViewerActions::NoticeText() const
{
    return FWindow.Status().Notice();
}

void TViewerActions::Opened(const QString& /*path*/)
{
    const QString current = FWindow.CurrentFile();
    FStepBase = current;
    if (!FReloading)
        FFollower.Follow(current);
    Notice({});
    StartPane->hide();
    const std::shared_ptr<const TTilesetOnShow> shown = FWindow.OnShow();
    const bool sheet = shown && !shown->Sheet.Empty();
    Export1->setEnabled(sheet && shown->Indices.Height() > 0);
    Copy1->setEnabled(sheet);
    ExportTile1->setEnabled(sheet);
    ExportPalette1->setEnabled(shown != nullptr);
    NoTilesNote->setVisible(shown && shown->StoredTiles() == 0);
    for (QAction* action : {Reload1, NextTileset1, PreviousTileset1, ImportTiles1})
        action->setEnabled(true);
    const QStringList recent = RecentFiles::Pushed(FRecent, current);
    if (recent != FRecent)
        StoreRecent(recent, RecentFiles::Change(RecentList::TChange::TKind::Pushed, current));
}

void TViewerActions::Reload(bool automatic)
{
    const QString current = FWindow.CurrentFile();
    if (current.isEmpty() || FReloading)
        return;
    const QString name = QFileInfo(current).fileName();
    // What is read from here on is what will have been seen: a change that lands while the
    // file is read is told again afterwards.
    const TFileFollower::TFingerprint snapshot = FFollower.Snapshot();
    // Looked at before anything opens it: whatever took the file's place that is not a
    // regular file (a pipe, a device, a folder) is never opened, not even for a moment.
    if (const char* kind = NotARegularFile(current)) {
        FFollower.SeenAs(snapshot); // the next change tries again
        Notice(QString::fromStdString(ReloadNotice::NotRegular(name.toStdString(), kind)));
        return;
    }
    if (automatic && !TilesetLooksComplete(NativeFromPath(current.toStdU16String()))) {
        FFollower.SeenAs(snapshot); // the next change tries again
        Notice(QString::fromStdString(ReloadNotice::Incomplete(name.toStdString())));
        return;
    }
    TFrame32& pane = FWindow.Pane();
    const int vertical = pane.VertScrollPosition();
    const int horizontal = pane.horizontalScrollBar()->value();
    const int selected = FWindow.SelectedTile();
    QString failure;
    FReloading = true;
    // A failed open leaves the tileset on show as it was; the notice says why.
    const bool shown = FWindow.Open(current, [&failure](const QString& text) { failure = text; });
    if (AfterReloadRead)
        AfterReloadRead();
    FReloading = false;
    if (!failure.isEmpty())
        Notice(QString::fromStdString(ReloadNotice::Failed(name.toStdString(), failure.toStdString())));
    if (shown) {
        // The open scrolled to the top and cleared the selection; the view goes back where it
        // was (clamped to the new sheet), with the same tile selected while the new sheet
        // shows it. The zoom is the window's and stays as it was.
        FWindow.SelectTile(selected);
        pane.SetVertScrollPosition(vertical);
        pane.horizontalScrollBar()->setValue(horizontal);
    }
    FFollower.SeenAs(snapshot);
}

void TViewerActions::Step(int step)
{
    if (FStepBase.isEmpty())
        return;
    // Listed as the system's bytes, so that names that are not UTF-8 are visited too.
    const std::filesystem::path found =
        NeighbourTileset(std::filesystem::path(NativeFromPath(FStepBase.toStdU16String())), step);
    if (found.empty())
        return;
    const QString next = QString::fromStdU16String(PathFromNative(found.native()));
    FStepBase = next;
    FWindow.Open(next);
}

void TViewerActions::OpenRecent(const QString& path)
{
    if (!NamesExistingFile(path)) {
        QStringList recent = FRecent;
        recent.removeAll(path);
        StoreRecent(recent, RecentFiles::Change(RecentList::TChange::TKind::Removed, path));
    }
    FWindow.Open(path); // a missing file gets the usual message
}

void TViewerActions::StoreRecent(const QStringList& list, const RecentList::TChange& change)
{
    FRecent = list;
    FChanges.push_back(change);
    UpdateRecentMenu();
    // The window's own file at start opens before the window is first on screen; writing the
    // settings file (made durable on the disk) then would hold that frame back, so the list
    // is written once the window's first frame is painted (the end writes it in any case).
    // Once the window is on screen, or when it starts minimised, every change writes at once.
    QWidget* window = FWindow.Widget();
    if (FAwaitingFirstPaint && window->isVisible() && !(window->windowState() & Qt::WindowMinimized) &&
        window->windowHandle() && !window->windowHandle()->isExposed()) {
        FWriteAfterFirstPaint = true;
        return;
    }
    WriteRecent();
}

bool TViewerActions::eventFilter(QObject* watched, QEvent* event)
{
    if (FAwaitingFirstPaint && watched == FWindow.Widget() && event->type() == QEvent::Paint) {
        FAwaitingFirstPaint = false;
        watched->removeEventFilter(this);
        // Queued: the frame this paint belongs to goes to the screen first.
        if (std::exchange(FWriteAfterFirstPaint, false))
            QMetaObject::invokeMethod(this, &TViewerActions::WriteRecent, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

QStringList TViewerActions::MergedRecent() const
{
    return RecentFiles::Replayed(RecentFiles::FromGroup(FWindow.Settings().Group(QString::fromUtf8(RecentFiles::Group))),
                                 FChanges);
}

void TViewerActions::WriteRecent()
{
    const QString group = QString::fromUtf8(RecentFiles::Group);
    const TSettingsStore::TResult stored = FWindow.Settings().Store({group});
    if (stored.Ok()) {
        // What another viewer stored meanwhile shows here too from now on.
        FChanges.clear();
        const QStringList merged = RecentFiles::FromGroup(FWindow.Settings().Group(group));
        if (merged != FRecent) {
            FRecent = merged;
            UpdateRecentMenu();
        }
    } else if (!stored.Told) {
        Notice(tr("The list of recent files could not be stored: %1").arg(stored.Message));
    }
}

void TViewerActions::UpdateRecentMenu()
{
    if (StartPane)
        StartPane->SetRecent(FRecent);
    OpenRecent1->clear();
    // A long path is cut in its middle, keeping its file name; the whole is in its tip.
    OpenRecent1->setToolTipsVisible(true);
    const int room = OpenRecent1->fontMetrics().averageCharWidth() * RecentFiles::ShownCharacters;
    for (qsizetype i = 0; i < FRecent.size(); ++i) {
        const QString path = FRecent[i];
        QAction* item = OpenRecent1->addAction(
            RecentFiles::MenuText(static_cast<int>(i) + 1, ShownElided(path, OpenRecent1->fontMetrics(), room)));
        item->setToolTip(PlainToolTip(ShownLine(path)));
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    if (!FRecent.isEmpty()) {
        OpenRecent1->addSeparator();
        connect(OpenRecent1->addAction(tr("&Clear List")), &QAction::triggered, this, [this] {
            StoreRecent({}, RecentFiles::Change(RecentList::TChange::TKind::Cleared));
        });
    }
    OpenRecent1->setEnabled(!FRecent.isEmpty());
}

void TViewerActions::Notice(const QString& text)
{
    FWindow.Status().SetNotice(text);
}

TilesetExport::TWriteResult TViewerActions::ExportSheet(const TTilesetOnShow* tileset, const QString& path,
                                                        bool partialRow)
{
    // The palette indices the drawing kept beside the sheet, with its palette: what is on
    // show, the last partial row too while it is.
    if (!tileset || tileset->Indices.Height() == 0)
        return {TilesetExport::TWriteStatus::NothingToWrite, "There is no sheet to export"};
    try {
        return TilesetExport::WriteIndexedPng(TilesetExport::SheetIndicesOf(*tileset, partialRow),
                                              NativeFromPath(path.toStdU16String()));
    } catch (const std::bad_alloc&) {
        return {TilesetExport::TWriteStatus::OutOfMemory, "Memory ran out, so the sheet was not exported"};
    }
}

TilesetExport::TWriteResult TViewerActions::ExportSheet(const QString& path) const
{
    return ExportSheet(FWindow.OnShow().get(), path, FWindow.Sheet().PartialRow());
}

void TViewerActions::ExportClick()
{
    // What is exported is what was on show when the user chose Export, whatever a hand-off
    // opens while the dialog is up.
    const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    const bool partialRow = FWindow.Sheet().PartialRow();
    const QString current = FWindow.CurrentFile();
    GuardDialogState();
    QFileDialog dialog(FWindow.Widget(), tr("Export Sheet"));
    dialog.setObjectName(QStringLiteral("ExportDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("PNG image (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    const QFileInfo info(current);
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.completeBaseName() + QStringLiteral(".png"));
    const int chosen = dialog.exec();
    GuardDialogState(); // before the dialog ends, writing its state
    if (chosen != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const TilesetExport::TWriteResult written = ExportSheet(tileset.get(), path, partialRow);
    if (!written.Ok()) {
        ShowErrorReport(ShownLine(written.Message), FWindow.Widget()); // it names the file
        return;
    }
    Notice(tr("Sheet exported to %1").arg(path));
    QTimer::singleShot(5000, this, [this, text = NoticeText()] {
        if (NoticeText() == text)
            Notice({});
    });
}

void TViewerActions::ImportTilesClick()
{
    // The tiles go into the set that was on show when the user chose Import, whatever a
    // hand-off opens while a dialog is up.
    const QString current = FWindow.CurrentFile();
    if (current.isEmpty())
        return;
    const QFileInfo info(current);
    QFileDialog pick(FWindow.Widget(), tr("Import Tiles from PNG"));
    pick.setObjectName(QStringLiteral("ImportDialog1"));
    pick.setAcceptMode(QFileDialog::AcceptOpen);
    pick.setFileMode(QFileDialog::ExistingFile);
    pick.setNameFilter(tr("PNG image (*.png)"));
    pick.setDirectory(info.absolutePath());
    pick.selectFile(info.completeBaseName() + QStringLiteral(".png"));
    if (pick.exec() != QDialog::Accepted || pick.selectedFiles().isEmpty())
        return;
    const QString png = pick.selectedFiles().constFirst();
    // The save dialog asks before it replaces a file, the one on show included.
    QFileDialog save(FWindow.Widget(), tr("Save the Tileset with the Imported Tiles"));
    save.setObjectName(QStringLiteral("ImportSaveDialog1"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setNameFilter(tr("Tarnix tileset (*.tnx)"));
    save.setDefaultSuffix(QStringLiteral("tnx"));
    save.setDirectory(info.absolutePath());
    save.selectFile(info.completeBaseName() + QStringLiteral("-edited.tnx"));
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;
    const QString output = save.selectedFiles().constFirst();
    TilesetImport::TRequest request;
    request.Original = NativeFromPath(current.toStdU16String());
    request.Sheet = NativeFromPath(png.toStdU16String());
    request.Output = NativeFromPath(output.toStdU16String());
    const TilesetImport::TResult result = TilesetImport::ImportTiles(request);
    if (result.Status != TilesetImport::TStatus::Ok) {
        ShowErrorReport(QString::fromStdString(result.Error), FWindow.Widget());
        return;
    }
    if (!FWindow.Open(output))
        return;
    Notice(tr("%n tile(s) imported into %1", nullptr, static_cast<int>(result.ChangedTiles)).arg(QFileInfo(output).fileName()));
}

namespace {

// Each tile of the rectangle from tile to anchor on a sheet of columns tiles to a row, with
// its place in the rectangle and where the decoded sheet keeps it (ten to a row): each row
// of its pixels is handed to read (from, to, row of the tile).
template <class TRead>
QSize EachRectangleTile(int tile, int anchor, int columns, TRead read)
{
    const TileGrid::TCellRect rectangle = TileGrid::Rectangle(tile, anchor, columns);
    for (int row = 0; row < rectangle.Rows(); ++row)
        for (int column = 0; column < rectangle.Columns(); ++column) {
            const int at = TileGrid::TileOf({rectangle.TopLeft.Column + column, rectangle.TopLeft.Row + row}, columns);
            const TPoint from = TileGrid::Origin(at);
            read(from, QPoint(column * TileSide, row * TileSide));
        }
    return {rectangle.Columns() * TileSide, rectangle.Rows() * TileSide};
}

} // namespace

QImage TViewerActions::CopyImage() const
{
    const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    if (!tileset)
        return {};
    return CopyImageOf(*tileset, FWindow.SelectedTile(), FWindow.SelectionAnchor(), FWindow.Sheet().PartialRow(),
                       FWindow.Sheet().Columns());
}

QImage TViewerActions::CopyImageOf(const TTilesetOnShow& tileset, int tile, int anchor, bool partialRow, int columns)
{
    if (tileset.Sheet.Empty())
        return {};
    const TBitmap32& sheet = tileset.Sheet;
    const auto copyRows = [&tileset](QImage& image, TPoint from, QPoint to, QSize size) {
        std::vector<uint32_t> scratch(static_cast<size_t>(size.width()));
        for (int y = 0; y < size.height(); ++y) {
            const uint32_t* colours = tileset.RowColours(from.Y + y, from.X, size.width(), scratch.data());
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(to.y() + y)) + to.x();
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(colours[x] & 0xFF, colours[x] >> 8 & 0xFF, colours[x] >> 16 & 0xFF);
        }
    };
    // The selected tiles when some are selected, the whole sheet otherwise.
    const int reachable = ReachableTiles(tileset, partialRow);
    if (tile < 0 || tile >= reachable) {
        QImage image(sheet.Width(), sheet.Height(), QImage::Format_RGB32);
        if (image.isNull()) // QImage tells no failure but this
            throw std::bad_alloc();
        copyRows(image, {0, 0}, {0, 0}, image.size());
        return image;
    }
    if (anchor < 0 || anchor >= reachable)
        anchor = tile;
    columns = std::max(1, columns);
    const TileGrid::TCellRect rectangle = TileGrid::Rectangle(tile, anchor, columns);
    QImage image(rectangle.Columns() * TileSide, rectangle.Rows() * TileSide, QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    EachRectangleTile(tile, anchor, columns,
                      [&](TPoint from, QPoint to) { copyRows(image, from, to, QSize(TileSide, TileSide)); });
    return image;
}

int TViewerActions::ReachableTiles(const TTilesetOnShow& tileset, bool partialRow)
{
    return TilesetExport::ReachableTiles(tileset, partialRow);
}

void TViewerActions::CopyClick()
{
    std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    if (!tileset || tileset->Sheet.Empty())
        return;
    // Told from the event loop: a program may ask while the clipboard is being read.
    const QPointer<TViewerActions> self(this);
    const auto outOfMemory = [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->Notice(tr("Memory ran out, so the copied tiles could not be handed to the program that "
                                    "asked for them; the sheet on show stays as it was"));
            },
            Qt::QueuedConnection);
    };
    QGuiApplication::clipboard()->setMimeData(new TCopiedTiles(std::move(tileset), FWindow.SelectedTile(),
                                                               FWindow.SelectionAnchor(), FWindow.Sheet().PartialRow(),
                                                               FWindow.Sheet().Columns(), outOfMemory));
}

TilesetExport::TIndexedImage TViewerActions::IndexedPart(const TTilesetOnShow& tileset, int tile, int anchor,
                                                        bool partialRow, int columns)
{
    return TilesetExport::TilesIndicesOf(tileset, tile, anchor, partialRow, columns);
}

QByteArray TViewerActions::CopyPng() const
{
    const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    if (!tileset)
        return {};
    return CopyPngOf(*tileset, FWindow.SelectedTile(), FWindow.SelectionAnchor(), FWindow.Sheet().PartialRow(),
                     FWindow.Sheet().Columns());
}

QByteArray TViewerActions::CopyPngOf(const TTilesetOnShow& tileset, int tile, int anchor, bool partialRow, int columns)
{
    if (tileset.Indices.Height() == 0)
        return {};
    std::ostringstream out;
    const TilesetExport::TWriteResult written = TilesetExport::WriteIndexedPng(IndexedPart(tileset, tile, anchor, partialRow, columns), out);
    if (written.Status == TilesetExport::TWriteStatus::OutOfMemory)
        throw std::bad_alloc();
    if (!written.Ok())
        return {};
    const std::string bytes = std::move(out).str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TilesetExport::TWriteResult TViewerActions::ExportTile(const TTilesetOnShow* tileset, int tile, const QString& path,
                                                       int anchor, bool partialRow, int columns)
{
    if (!tileset || tile < 0 || tile >= ReachableTiles(*tileset, partialRow))
        return {TilesetExport::TWriteStatus::NothingToWrite, "There is no tile selected to export"};
    try {
        return TilesetExport::WriteIndexedPng(IndexedPart(*tileset, tile, anchor, partialRow, columns),
                                              NativeFromPath(path.toStdU16String()));
    } catch (const std::bad_alloc&) {
        return {TilesetExport::TWriteStatus::OutOfMemory, "Memory ran out, so the tiles were not exported"};
    }
}

QString TViewerActions::ExportTileName(const QString& base, int tile, int anchor, int columns)
{
    return QString::fromStdString(PaletteView::ExportTileName(base.toStdString(), tile, anchor, columns));
}

void TViewerActions::ExportTileClick()
{
    const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    const int tile = FWindow.SelectedTile();
    const int anchor = FWindow.SelectionAnchor();
    const bool partialRow = FWindow.Sheet().PartialRow();
    if (!tileset || tile < 0) {
        ShowBox(QMessageBox::Information, tr("Select a tile first: click it, or use Go to Tile."), FWindow.Widget());
        return;
    }
    const QFileInfo info(FWindow.CurrentFile());
    GuardDialogState();
    QFileDialog dialog(FWindow.Widget(), tr("Export Tile"));
    dialog.setObjectName(QStringLiteral("ExportTileDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("PNG image (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(ExportTileName(info.completeBaseName(), tile, anchor, FWindow.Sheet().Columns()));
    const int chosen = dialog.exec();
    GuardDialogState(); // before the dialog ends, writing its state
    if (chosen != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const TilesetExport::TWriteResult written =
        ExportTile(tileset.get(), tile, path, anchor, partialRow, FWindow.Sheet().Columns());
    if (!written.Ok()) {
        ShowErrorReport(ShownLine(written.Message), FWindow.Widget()); // it names the file
        return;
    }
    Notice(tr("Tile %1 exported to %2").arg(tile).arg(path));
    QTimer::singleShot(5000, this, [this, text = NoticeText()] {
        if (NoticeText() == text)
            Notice({});
    });
}

TilesetExport::TWriteResult TViewerActions::ExportPalette(const TTilesetOnShow* tileset, const QString& path)
{
    const std::string native = NativeFromPath(path.toStdU16String());
    const std::optional<TilesetExport::TPaletteFormat> format = TilesetExport::PaletteFormatOf(native);
    if (!tileset || !format)
        return {TilesetExport::TWriteStatus::NothingToWrite, "There is no palette to export as that file"};
    const std::string title = tileset->TitleField.substr(0, tileset->TitleField.find('\0'));
    return TilesetExport::WritePaletteFile(tileset->Palette, *format, native, AnsiToUtf8(title));
}

void TViewerActions::ExportPaletteClick()
{
    const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    if (!tileset)
        return;
    const QFileInfo info(FWindow.CurrentFile());
    QFileDialog dialog(FWindow.Widget(), tr("Export Palette"));
    dialog.setObjectName(QStringLiteral("ExportPaletteDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("GIMP palette (*.gpl)"), tr("JASC palette (*.pal)"), tr("Adobe colour table (*.act)")});
    dialog.setDefaultSuffix(QStringLiteral("gpl"));
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.completeBaseName() + QStringLiteral(".gpl"));
    // The suffix follows the chosen kind of file.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.section(QStringLiteral("*."), 1).left(3));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const TilesetExport::TWriteResult written = ExportPalette(tileset.get(), path);
    if (!written.Ok()) {
        ShowErrorReport(QString::fromStdString(written.Message), FWindow.Widget());
        return;
    }
    Notice(tr("Palette exported to %1").arg(path));
    QTimer::singleShot(5000, this, [this, text = NoticeText()] {
        if (NoticeText() == text)
            Notice({});
    });
}
