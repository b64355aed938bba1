#include "TBitmap32.h"

#include <algorithm>

void TBitmap32::SetSize(int width, int height)
{
    if (width == FWidth && height == FHeight)
        return;
    SetSizeForOverwrite(width, height);
    std::fill(FBits.begin(), FBits.end(), 0u);
}

void TBitmap32::SetSizeForOverwrite(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("TBitmap32: a side cannot be negative");
    if (width == FWidth && height == FHeight)
        return;
    // A buffer that must grow is released before the new one is allocated, so a resize never
    // holds two sheets at once; should the allocation fail, the bitmap is left empty rather
    // than with a stale size.
    FWidth = FHeight = 0;
    ResizeDiscarding(FBits, static_cast<size_t>(width) * static_cast<size_t>(height));
    FWidth = width;
    FHeight = height;
}

void TBitmap32::SetPixel(int x, int y, uint32_t color)
{
    if (Empty())
        throw EDrawingError();
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    FBits[Index(x, y)] = color;
}
