#pragma once

// Plain points, sizes and rectangles for the rules in core/, so that each front-end hands in
// its own toolkit's geometry without core/ knowing the toolkit.

#include <cstdint>

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TSize&) const = default;
};

// Left and Top included; the rectangle covers Width × Height pixels from there, so its last
// column is Left + Width - 1 (a Win32 RECT's right is Left + Width).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    TPoint TopLeft() const { return {Left, Top}; }
    TSize Size() const { return {Width, Height}; }
    bool operator==(const TRect&) const = default;
};
