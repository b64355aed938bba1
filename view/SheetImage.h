#pragma once

// TSheetImage: Image1, the image control that shows the tile sheet, with what a tile artist
// looks at besides the pixels: the palette index behind every pixel (so that the pixels of
// one index can be highlighted, the rest dimmed), tile boundaries, tile numbers and the
// frame of the selected tile.

#include "platform/TImage32.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"

#include <array>
#include <memory>

class TSheetImage : public TImage32 {
    Q_OBJECT

public:
    // Grid lines from this scale on, tile numbers from that.
    static constexpr int GridFromScale = 2;
    static constexpr int NumbersFromScale = 4;

    explicit TSheetImage(QWidget* parent = nullptr);

    // Shows the sheet of tileset, and its indices, kept alive here while on show; null shows
    // nothing. Changed() follows.
    void Show(std::shared_ptr<const TTilesetOnShow> tileset);
    // The control's own index sheet, filled by a drawing together with its own bitmap, which
    // it shows from then on.
    HackTileset::TIndexSheet& OwnIndices()
    {
        FTileset.reset();
        SetBand({});
        ShowBitmap(nullptr);
        return FIndices;
    }
    // The indices behind the sheet on show; used while its size is the bitmap's.
    const HackTileset::TIndexSheet& Indices() const { return FTileset ? FTileset->Indices : FIndices; }

    // Whether the tiles of a last partial row are shown, after the last full row at their
    // columns (painted from the indices through the palette; the sheet holds full rows only).
    bool PartialRow() const { return FPartialRow; }
    void SetPartialRow(bool on);
    // The tiles of that row on show: 0 to 9, 0 while the row is not shown.
    int PartialTiles() const;
    // The tiles to a row of the sheet as shown: the designed ten, or any count from 1. The
    // bitmap keeps ten; other counts lay its tiles out afresh as they are painted. Changed()
    // follows.
    int Columns() const { return FColumns; }
    void SetColumns(int columns);
    // The tiles the view shows: ten for every full row, and those of the partial row while it
    // is shown.
    int ShownTiles() const;
    // The tile under pixel pos of the control, or -1 where none is shown.
    int TileAt(QPoint pos) const;
    // Tile's place in the control's coordinates (empty when it is not shown).
    QRect TileRect(int tile) const;
    // The palette indices tile uses (all false when it is not shown).
    std::array<bool, 256> IndicesOfTile(int tile) const;

    bool Grid() const { return FGrid; }
    void SetGrid(bool on);
    bool Numbers() const { return FNumbers; }
    void SetNumbers(bool on);
    // -1: none.
    int SelectedTile() const { return FSelected; }
    // Selects tile alone, or with anchor (≥ 0) the rectangle of tiles between the two.
    void SetSelectedTile(int tile, int anchor = -1);
    // The rectangle's other corner: the selected tile itself when it is alone, -1 for none.
    int SelectionAnchor() const { return FSelected < 0 ? -1 : FAnchor < 0 ? FSelected : FAnchor; }
    // The selection's place in the control's coordinates (empty when there is none).
    QRect SelectionRect() const;
    // The palette index whose pixels stay bright while every other is dimmed; -1: none.
    int Highlight() const { return FHighlight; }
    void SetHighlight(int index);

    // How a bitmap colour looks dimmed, and a shown pixel (Format_RGB32) under a grid line.
    static uint32_t Dimmed(uint32_t c);
    static uint32_t GridLine(uint32_t shown);
    // The frame drawn round the selected tile: tile's rectangle grown by FrameOutside.
    static constexpr int FrameOutside = 2;
    // The box behind a tile's number, from the tile's top-left corner.
    static QRect NumberBox(const QRect& tile, int number, int scale);

protected:
    bool AltersColours() const override;
    const uint32_t* ShownColours(int x, int y, int count, uint32_t* scratch) const override;
    void DecorateArea(QImage& buffer, const QRect& area) const override;
    void PaintOver(QPainter& painter, const QRect& exposed) const override;

private:
    bool HighlightShown() const;
    // The band below the sheet that the partial row takes, after a change of either; and,
    // laid out in other than ten columns, the area of the layout's full rows and its own
    // last partial row as the band.
    void UpdateBand();
    // ShownColours in the bitmap's own layout (the band's rows: the partial row's).
    const uint32_t* SheetColours(int x, int y, int count, uint32_t* scratch) const;

    HackTileset::TIndexSheet FIndices;
    std::shared_ptr<const TTilesetOnShow> FTileset;
    bool FPartialRow = false;
    int FColumns = TilesetFormat::TilesPerRow;
    bool FGrid = false;
    bool FNumbers = false;
    int FSelected = -1;
    int FAnchor = -1;
    int FHighlight = -1;
};
