#pragma once

// What the main window offers for working with many tilesets: View > Reload (F5) and the
// reload of a file changed on disk, File > Open Recent, the next and previous tileset of the
// folder (Ctrl+Page Down, Ctrl+Page Up), File > Export Sheet… (Ctrl+E), File > Import Tiles
// from PNG… and Edit > Copy (Ctrl+C). It makes the items; the window places them in its menus. Every open goes through
// the window's one open.

#include "app/FileFollower.h"
#include "core/RecentList.h"
#include "exporter/PngSheet.h"
#include "tileset/TilesetOnShow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TViewerWindow;
class QAction;
class QImage;
class QLabel;
class QMenu;

class TViewerActions : public QObject {
    Q_OBJECT

public:
    explicit TViewerActions(TViewerWindow& window);

    QAction* Reload1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* NextTileset1 = nullptr;
    QAction* PreviousTileset1 = nullptr;
    QMenu* OpenRecent1 = nullptr;
    QMenu* Edit1 = nullptr; // the menus the window put the items in
    QMenu* View1 = nullptr;
    // The status bar's notice panel, for what happened in the background (a reload that
    // failed); hidden while there is nothing to tell.
    QLabel* NoticePanel = nullptr;

    // The tileset on show, as an absolute path; empty before the first open.
    QString CurrentFile() const;
    const QStringList& RecentList() const { return FRecent; }
    const TFileFollower& Follower() const { return FFollower; }
    // What the notice panel tells, whole (the panel may show it cut short); empty when hidden.
    const QString& NoticeText() const;

    // Opens the file on show again, keeping the scroll position. A reload that fails puts up
    // no box: the sheet on show stays, and the notice panel says why. automatic: caused by a
    // change on disk; a file still being written is then not read.
    void Reload(bool automatic = false);
    // Opens the tileset step places after (before, when negative) the one on show in its
    // folder, in natural order, wrapping.
    void Step(int step);
    // Opens a recent file; one that no longer exists is dropped from the list first.
    void OpenRecent(const QString& path);
    // Writes the sheet of tileset as a palette PNG at path, whole or not at all; with
    // partialRow the tiles of a last partial row too.
    static TilesetExport::TWriteResult ExportSheet(const TTilesetOnShow* tileset, const QString& path,
                                                   bool partialRow = false);
    // Writes the sheet on show, the last partial row too while it is shown.
    TilesetExport::TWriteResult ExportSheet(const QString& path) const;
    // The picture Copy puts on the clipboard: the selected tile or rectangle of tiles, or the
    // whole sheet.
    QImage CopyImage() const;
    // The same as an 8-bit palette PNG with the set's palette (empty when nothing is on show):
    // Copy offers it as image/png beside the picture, for programs that keep the indices.
    QByteArray CopyPng() const;
    // The same two of tileset with tile and anchor selected (-1: none) on a sheet of columns
    // tiles to a row; raise std::bad_alloc when memory runs out.
    static QImage CopyImageOf(const TTilesetOnShow& tileset, int tile, int anchor, bool partialRow,
                              int columns = TilesetFormat::TilesPerRow);
    static QByteArray CopyPngOf(const TTilesetOnShow& tileset, int tile, int anchor, bool partialRow,
                                int columns = TilesetFormat::TilesPerRow);
    // The rectangle of tiles from tile to anchor of tileset (tile alone for an anchor of -1,
    // the whole sheet for a tile of -1, always ten tiles to a row) as palette indices with its
    // palette; the rectangle as a sheet of columns tiles to a row shows it. partialRow: the
    // tiles of a last partial row are shown and may be taken; a rectangle covers tiles only.
    static TilesetExport::TIndexedImage IndexedPart(const TTilesetOnShow& tileset, int tile, int anchor = -1,
                                                    bool partialRow = false, int columns = TilesetFormat::TilesPerRow);
    // Writes that rectangle of tileset as a palette PNG at path, whole or not at all.
    static TilesetExport::TWriteResult ExportTile(const TTilesetOnShow* tileset, int tile, const QString& path,
                                                  int anchor = -1, bool partialRow = false,
                                                  int columns = TilesetFormat::TilesPerRow);
    // The tiles of tileset that can be selected: those of its full rows, and with partialRow
    // those of the last partial row too.
    static int ReachableTiles(const TTilesetOnShow& tileset, bool partialRow);
    // Export Tile's default file name for tile alone (anchor -1 or tile) or the rectangle from
    // anchor to tile: BASE-tile12.png, BASE-tiles-40012-40024.png (its first and last tiles).
    static QString ExportTileName(const QString& base, int tile, int anchor, int columns = TilesetFormat::TilesPerRow);
    // Writes the palette of tileset at path as the palette file its suffix names (.gpl, .pal,
    // .act), whole or not at all.
    static TilesetExport::TWriteResult ExportPalette(const TTilesetOnShow* tileset, const QString& path);
    QAction* ExportTile1 = nullptr;
    // Asks for an edited sheet and for where the new tileset goes (never the file on show
    // without the save dialog's asking), puts the sheet's tiles into the set on show there,
    // as tileset-import does, and shows the new file.
    QAction* ImportTiles1 = nullptr;
    QAction* ExportPalette1 = nullptr; // the palette as a paint program's palette file
    // Over the pane until the first tileset is on show.
    class TStartPane* StartPane = nullptr;
    // Over the pane while the set on show has no tiles, which would leave the pane empty.
    QLabel* NoTilesNote = nullptr;

    // Called in every reload once the file has been read and before what was read is taken as
    // seen: lets a test land a change exactly there.
    std::function<void()> AfterReloadRead;

    // From the window: path has been opened and is on show.
    void Opened(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateRecentMenu();
    // Puts list on show as the recent files, change being what made it, and stores it.
    void StoreRecent(const QStringList& list, const ::RecentList::TChange& change);
    // The list to store: what this viewer did since its last store, done again to the list as
    // the settings file holds it now.
    QStringList MergedRecent() const;
    void WriteRecent();
    void Notice(const QString& text);
    void ExportClick();
    void CopyClick();
    void ExportTileClick();
    void ImportTilesClick();
    void ExportPaletteClick();

    TViewerWindow& FWindow;
    // Where Next and Previous step from: the file on show, or the one last stepped to when
    // that could not be opened, so that stepping goes past a damaged file.
    QString FStepBase;
    QStringList FRecent;
    std::vector<::RecentList::TChange> FChanges; // done to the list since it was last stored
    TFileFollower FFollower;
    bool FReloading = false;
    bool FAwaitingFirstPaint = true;     // the window has not been painted yet
    bool FWriteAfterFirstPaint = false;  // the list is written once it has
};
