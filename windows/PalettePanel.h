#pragma once

// The palette panel: a tool window beside the viewer with the 256 colours of the set on show,
// 16 × 16 by palette index from the top-left, row after row. A line below them describes the
// colour under the pointer (else the highlighted one): its index, value and how many pixels
// of the tiles shown use it; a colour no pixel uses is crossed out. A click asks for that
// colour to be highlighted on the sheet (on the highlighted one, for the highlight to end);
// the highlighted colour is framed, and the colours of the selected tile carry a mark. From the
// keyboard: the arrows move a dotted frame, Space or Enter click the colour in it, Ctrl+C
// copies its value ("#A0B0C0"), as the context menu's Copy Colour Value does for the colour
// under the pointer. Closing it hides it (View > Palette Panel brings it back).

#include "Window.h"

#include "core/PaletteView.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"

#include <array>
#include <cstdint>
#include <functional>

class TPalettePanel : public TWindow {
public:
    static constexpr wchar_t ClassName[] = L"TPalettePanel";
    static constexpr int Columns = PaletteView::TSwatchGrid::Columns;
    static constexpr int Swatch = 16; // pixels a side at 96 pixels per inch, the grid line included

    // Its window, owned by the viewer's window, is made when it is first shown.
    bool Create(HWND owner);
    void SetVisible(bool visible);
    bool Visible() const;

    void SetPalette(const HackTileset::TPalette& palette);
    // The pixels of the tiles shown that use each colour; cleared, nothing is told of use.
    void SetColourUse(const TColourUse* use);
    // -1: none.
    void SetHighlight(int index);
    int Highlight() const { return FHighlight; }
    // The colours of the selected tile, which carry a mark.
    void SetMarked(const std::array<bool, 256>& marked);

    // Whether message is a key the panel takes before the window's shortcuts: Ctrl+C on the
    // panel copies the current colour's value, not the tiles.
    bool TakesKey(const MSG& message) const;

    // A colour clicked, and the panel hidden by its close box.
    std::function<void(int index)> OnClick;
    std::function<void()> OnHidden;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The sizes and the font at dpi.
    void SizeFor(UINT dpi);
    RECT SwatchRect(int index) const;
    void Layout();
    bool MakeWindow();
    int IndexAt(POINT point) const;
    void Paint(HDC dc);
    void Describe(int index);
    void Key(WPARAM key);
    // Puts the colour's value ("#A0B0C0") on the clipboard as text.
    void CopyValue(int index);

    int FSide = Swatch;         // as the panel's size gives it
    int FDesignedSide = Swatch; // at the window's DPI: the least
    SIZE FDesignedOuter{};
    int FMargin = 4;
    int FGrid = 0;
    int FTextHeight = 20;
    HWND FText = nullptr;
    HFONT FFont = nullptr;
    HackTileset::TPalette FPalette{};
    std::array<uint64_t, 256> FPixels{};
    std::array<bool, 256> FMarked{};
    bool FCounted = false;
    int FHighlight = -1;
    int FHover = -1;
    int FCurrent = 0; // the colour the keys act on
    bool FTracking = false;
    HWND FOwner = nullptr;
};
