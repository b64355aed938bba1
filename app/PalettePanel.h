#pragma once

// TPalettePanel: the 256 colours of the tileset on show, 16 × 16, by palette index from the
// top-left, row after row. Resting the pointer on a colour tells its index and hex value;
// a click asks for that index to be highlighted (or, on the highlighted one, for the
// highlight to end). The highlighted colour is framed; the colours of the selected tile
// carry a mark. While a set is on show, each colour tells how many of its pixels use it (in
// the tooltip) and one no pixel uses is crossed out. From the keyboard (Tab reaches it): the arrows move a focus frame, Space or
// Enter click the colour under it, Ctrl+C copies its value ("#A0B0C0"), as the context
// menu's Copy Colour Value does for the colour under the pointer.

#include "core/PaletteView.h"
#include "tileset/HackTileset.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>

class TPalettePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int Columns = PaletteView::TSwatchGrid::Columns;
    static constexpr int Swatch = 16; // pixels a side, the grid line between included

    explicit TPalettePanel(QWidget* parent = nullptr);

    void SetPalette(const std::array<HackTileset::TPaletteEntry, 256>& palette);
    const std::array<HackTileset::TPaletteEntry, 256>& Palette() const { return FPalette; }
    // -1: none.
    void SetHighlight(int index);
    int Highlight() const { return FHighlight; }
    void SetMarked(const std::array<bool, 256>& marked);
    bool Marked(int index) const { return FMarked[static_cast<size_t>(index)]; }
    // The pixels of the set on show that use each colour; cleared, nothing is told of use.
    void SetPixelCounts(const std::array<uint64_t, 256>& pixels);
    void ClearPixelCounts();
    bool Counted() const { return FCounted; }
    uint64_t Pixels(int index) const { return FPixels[static_cast<size_t>(index)]; }
    // Counted, and no pixel uses it: the swatch is crossed out.
    bool Unused(int index) const { return FCounted && Pixels(index) == 0; }

    // The index of the colour at pos, or -1 between and beside them.
    int IndexAt(QPoint pos) const;
    QRect SwatchRect(int index) const;
    // The swatches as the panel's size gives them (they grow with it).
    PaletteView::TSwatchGrid Grid() const;
    // A swatch's side, the grid line included: Swatch, or more as the panel grows.
    int Side() const;
    // "Index 37  ·  #A0B0C0", and while counted "  ·  1,204 pixels" or "  ·  not used".
    QString Describe(int index) const;
    // "#A0B0C0".
    QString ColourValue(int index) const;
    // The colour the keys act on.
    int Current() const { return FCurrent; }
    void CopyValue(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Square: as the dock is widened the swatches grow.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return std::max(width, sizeHint().height()); }

signals:
    void IndexClicked(int index);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<HackTileset::TPaletteEntry, 256> FPalette{};
    std::array<bool, 256> FMarked{};
    std::array<uint64_t, 256> FPixels{};
    bool FCounted = false;
    int FHighlight = -1;
    int FCurrent = 0;
};
