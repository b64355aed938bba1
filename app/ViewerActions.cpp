#include "ViewerActions.h"

#include "app/FolderSteps.h"
#include "app/MenuItems.h"
#include "app/PlainText.h"
#include "app/RecentFiles.h"
#include "app/SheetViewer.h"
#include "app/TileSetVieverU.h"
#include "platform/LittleEndian.h"
#include "platform/TRegistry.h"
#include "tileset/TilesetFormat.h"
#include "tools/IndexedSheet.h"
#include "tools/PngSheet.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

using namespace TilesetFormat;

// Whether the file holds its header and the two sections the viewer reads, as far as the
// header says they reach. A file caught while it is being written does not; one that cannot
// be read, or whose sizes are damaged, is left to the open to tell about.
bool LooksComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray header = file.read(HeaderSize);
    if (header.size() < HeaderSize)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.constData());
    const int32_t info = LittleEndian::GetInt32(bytes + SizesOffset);
    const int32_t image = LittleEndian::GetInt32(bytes + SizesOffset + 8);
    if (info < 0 || image < 0)
        return true;
    return file.size() >= int64_t(HeaderSize) + info + image;
}

} // namespace

TViewerActions::TViewerActions(TForm58& form) : QObject(&form), FForm(form)
{
    QMenuBar& bar = *FForm.MainMenu1;
    OpenRecent1 = new QMenu(QStringLiteral("Open &Recent"), FForm.Fike1);
    OpenRecent1->setObjectName(QStringLiteral("OpenRecent1"));
    Export1 = NewAction(this, QStringLiteral("Export1"), QStringLiteral("&Export Sheet\u2026"),
                        {QKeySequence(Qt::CTRL | Qt::Key_E)});
    NextTileset1 = NewAction(this, QStringLiteral("NextTileset1"), QStringLiteral("&Next Tileset in Folder"),
                             {QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    PreviousTileset1 = NewAction(this, QStringLiteral("PreviousTileset1"),
                                 QStringLiteral("&Previous Tileset in Folder"), {QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    // The designed items keep their places: Open first, Close Program last.
    FForm.Fike1->insertMenu(FForm.Close1, OpenRecent1);
    FForm.Fike1->insertAction(FForm.Close1, Export1);
    FForm.Fike1->insertSeparator(FForm.Close1);
    FForm.Fike1->insertAction(FForm.Close1, NextTileset1);
    FForm.Fike1->insertAction(FForm.Close1, PreviousTileset1);
    FForm.Fike1->insertSeparator(FForm.Close1);

    Edit1 = MenuOf(bar, QStringLiteral("Edit1"), QStringLiteral("&Edit"));
    Copy1 = NewAction(this, QStringLiteral("Copy1"), QStringLiteral("&Copy"), {QKeySequence(Qt::CTRL | Qt::Key_C)});
    Edit1->addAction(Copy1);
    View1 = MenuOf(bar, QStringLiteral("View1"), QStringLiteral("&View"));
    Reload1 = NewAction(this, QStringLiteral("Reload1"), QStringLiteral("&Reload"), {QKeySequence(Qt::Key_F5)});
    View1->addAction(Reload1);

    connect(Reload1, &QAction::triggered, this, [this] { Reload(false); });
    connect(NextTileset1, &QAction::triggered, this, [this] { Step(1); });
    connect(PreviousTileset1, &QAction::triggered, this, [this] { Step(-1); });
    connect(Export1, &QAction::triggered, this, &TViewerActions::ExportClick);
    connect(Copy1, &QAction::triggered, this, &TViewerActions::CopyClick);
    connect(&FForm, &TForm58::Opened, this, &TViewerActions::Opened);
    connect(&FFollower, &TFileFollower::Changed, this, [this] { Reload(true); });

    // Placed by hand at the bar's right end, as the status panel is placed, so that a long
    // notice never widens the window; it covers the end of the status text while it shows.
    NoticePanel = PlainLabel(new QLabel(FForm.StatusBar1));
    NoticePanel->setObjectName(QStringLiteral("NoticePanel"));
    NoticePanel->setAutoFillBackground(true);
    NoticePanel->setFrameStyle(QFrame::StyledPanel);
    NoticePanel->setIndent(3);
    NoticePanel->hide();
    FForm.StatusBar1->installEventFilter(this);

    FRecent = RecentFiles::Load();
    UpdateRecentMenu();
    for (QAction* action : {Reload1, Export1, Copy1, NextTileset1, PreviousTileset1})
        action->setEnabled(false);
}

void TViewerActions::Opened(const QString& path)
{
    FCurrent = QFileInfo(path).absoluteFilePath();
    FStepBase = FCurrent;
    FFollower.Follow(FCurrent);
    Notice({});
    const bool sheet = !FForm.Image1->Bitmap().Empty();
    Export1->setEnabled(sheet && FForm.Frame321->Image1->Indices().Height() > 0);
    Copy1->setEnabled(sheet);
    for (QAction* action : {Reload1, NextTileset1, PreviousTileset1})
        action->setEnabled(true);
    const QStringList recent = RecentFiles::Pushed(FRecent, FCurrent);
    if (recent != FRecent)
        StoreRecent(recent);
}

void TViewerActions::Reload(bool automatic)
{
    if (FCurrent.isEmpty() || FReloading)
        return;
    const QString name = QFileInfo(FCurrent).fileName();
    if (automatic && !LooksComplete(FCurrent)) {
        FFollower.Seen(); // the next change tries again
        Notice(tr("%1 is incomplete (still being written?); the sheet shown is the one read before").arg(name));
        return;
    }
    const int vertical = FForm.Frame321->VertScrollPosition();
    const int horizontal = FForm.Frame321->horizontalScrollBar()->value();
    const int selected = FForm.SelectedTile();
    // The sheet on show is taken aside, not copied: a reload that fails (a damaged file
    // drawn in part, a file that no longer opens) puts all of it back.
    TSheetViewer::TShownSheet previous = FForm.Viewer()->TakeShown();
    QString failure;
    FReloading = true;
    FForm.OpenFailureSink = [&failure](const QString& text) { failure = text; };
    FForm.OpenLevel(FCurrent);
    FForm.OpenFailureSink = nullptr;
    FReloading = false;
    if (!failure.isEmpty()) {
        FFollower.Seen();
        FForm.Viewer()->PutBack(previous);
        Notice(tr("Reloading %1 failed: %2; the sheet shown is the one read before").arg(name, failure));
    }
    // The open scrolled to the top and cleared the selection; the view goes back where it was
    // (clamped to the new sheet), with the same tile selected while the new sheet shows it.
    // The zoom is the window's and stays as it was.
    FForm.Viewer()->SelectTile(selected);
    FForm.Frame321->SetVertScrollPosition(vertical);
    FForm.Frame321->horizontalScrollBar()->setValue(horizontal);
}

void TViewerActions::Step(int step)
{
    if (FStepBase.isEmpty())
        return;
    const QString next = NeighbourTileset(FStepBase, step);
    if (next.isEmpty())
        return;
    FStepBase = next;
    FForm.OpenLevel(next);
}

void TViewerActions::OpenRecent(const QString& path)
{
    if (!NamesExistingFile(path)) {
        QStringList recent = FRecent;
        recent.removeAll(path);
        StoreRecent(recent);
    }
    FForm.OpenLevel(path); // a missing file gets the usual message
}

void TViewerActions::StoreRecent(const QStringList& list)
{
    FRecent = list;
    UpdateRecentMenu();
    try {
        RecentFiles::Store(FRecent);
    } catch (const ERegistryException& e) {
        Notice(tr("The list of recent files could not be stored: %1").arg(QString::fromUtf8(e.what())));
    }
}

void TViewerActions::UpdateRecentMenu()
{
    OpenRecent1->clear();
    for (qsizetype i = 0; i < FRecent.size(); ++i) {
        const QString path = FRecent[i];
        // The first nine are reached by their digit, the tenth by its 0.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* item = OpenRecent1->addAction(number + QStringLiteral("  ") + PlainMenuText(path));
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    if (!FRecent.isEmpty()) {
        OpenRecent1->addSeparator();
        connect(OpenRecent1->addAction(tr("&Clear List")), &QAction::triggered, this, [this] { StoreRecent({}); });
    }
    OpenRecent1->setEnabled(!FRecent.isEmpty());
}

void TViewerActions::Notice(const QString& text)
{
    FNotice = text;
    NoticePanel->setToolTip(PlainToolTip(text));
    PlaceNotice();
    NoticePanel->setVisible(!text.isEmpty());
    NoticePanel->raise();
}

void TViewerActions::PlaceNotice()
{
    const QStatusBar& bar = *FForm.StatusBar1;
    // At most two thirds of the bar, the text cut short with an ellipsis past that.
    const int room = bar.width() * 2 / 3;
    const int margin = 2 * NoticePanel->indent() + 4;
    const QString shown = NoticePanel->fontMetrics().elidedText(FNotice, Qt::ElideMiddle, std::max(0, room - margin));
    NoticePanel->setText(shown);
    const int width = std::min(room, NoticePanel->fontMetrics().horizontalAdvance(shown) + margin);
    NoticePanel->setGeometry(bar.width() - width, 0, width, bar.height());
}

bool TViewerActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FForm.StatusBar1 && event->type() == QEvent::Resize)
        PlaceNotice();
    return QObject::eventFilter(watched, event);
}

std::string TViewerActions::ExportSheet(const QString& path) const
{
    // The palette indices the drawing kept beside the sheet on show, with its palette.
    const HackTileset::TIndexSheet& indices = FForm.Frame321->Image1->Indices();
    if (indices.Height() == 0)
        return "There is no sheet to export";
    return TilesetExport::WriteIndexedPng(TilesetExport::IndexedImageOf(indices, FForm.Viewer()->Palette()),
                                          QFile::encodeName(path).toStdString());
}

void TViewerActions::ExportClick()
{
    QFileDialog dialog(&FForm, tr("Export Sheet"));
    dialog.setObjectName(QStringLiteral("ExportDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("PNG image (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    const QFileInfo current(FCurrent);
    dialog.setDirectory(current.absolutePath());
    dialog.selectFile(current.completeBaseName() + QStringLiteral(".png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const std::string error = ExportSheet(path);
    if (!error.empty()) {
        ShowErrorReport(QString::fromStdString(error), &FForm);
        return;
    }
    Notice(tr("Sheet exported to %1").arg(path));
    QTimer::singleShot(5000, this, [this, text = FNotice] {
        if (FNotice == text)
            Notice({});
    });
}

int TViewerActions::SelectedTileForCopy() const
{
    return FForm.SelectedTile();
}

QImage TViewerActions::CopyImage() const
{
    const TBitmap32& sheet = FForm.Image1->Bitmap();
    if (sheet.Empty())
        return {};
    QRect area(0, 0, sheet.Width(), sheet.Height());
    const int tile = SelectedTileForCopy();
    if (tile >= 0 && tile < sheet.Height() / TileSide * TilesPerRow)
        area = QRect(tile % TilesPerRow * TileSide, tile / TilesPerRow * TileSide, TileSide, TileSide);
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const uint32_t* from = sheet.ScanLine(area.top() + y) + area.left();
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            to[x] = qRgb(from[x] & 0xFF, from[x] >> 8 & 0xFF, from[x] >> 16 & 0xFF);
    }
    return image;
}

void TViewerActions::CopyClick()
{
    const QImage image = CopyImage();
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}
