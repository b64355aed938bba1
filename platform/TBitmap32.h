#pragma once

#include "LargeMemory.h"

#include <cstdint>
#include <stdexcept>

// Raised by a pixel write on a bitmap that has no pixels.
class EDrawingError : public std::runtime_error {
public:
    EDrawingError() : std::runtime_error("The drawing surface does not allow drawing") {}
};

// A 32-bit bitmap: width × height colour values (0x00BBGGRR), row after row from the top,
// in one contiguous buffer.
class TBitmap32 {
public:
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // A change of size gives a buffer of that size cleared to 0; setting the size it
    // already has keeps the pixels.
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    void SetSize(int width, int height);
    // The same size change for a writer that sets every pixel next: the pixels hold no set
    // value. The buffer is kept when it serves the new size (LargeMemory::Keeps).
    void SetSizeForOverwrite(int width, int height);

    // Sets one pixel. Outside a bitmap with pixels the write is dropped; on an empty
    // bitmap it raises EDrawingError.
    void SetPixel(int x, int y, uint32_t color);
    uint32_t Pixel(int x, int y) const { return FBits[Index(x, y)]; }

    // The pixels of row y, Width() values; for writers that fill whole spans.
    uint32_t* ScanLine(int y) { return FBits.data() + Index(0, y); }
    const uint32_t* ScanLine(int y) const { return FBits.data() + Index(0, y); }
    const uint32_t* Bits() const { return FBits.data(); }

private:
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
    }

    int FWidth = 0;
    int FHeight = 0;
    TLargeVector<uint32_t> FBits;
};
