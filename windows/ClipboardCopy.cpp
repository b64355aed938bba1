/*
 * Puts tiles on the clipboard by promise: Copy records what was asked for and offers CF_DIB and
 * the PNG format with no data behind them. The bytes are built later, when RenderFormat or
 * RenderAllFormats is called; both go through Rendered, which turns the recorded choice into an
 * indexed image and that into global memory in one format. The recorded fields are the only link
 * between the two phases, so the tileset has to stay held from Copy until Release.
 */
#include "ClipboardCopy.h"

#include "exporter/PngSheet.h"

#include <cstring>
#include <new>
#include <sstream>

UINT TClipboardCopy::PngFormat()
{
    static const UINT format = ::RegisterClipboardFormatW(L"PNG");
    return format;
}

bool TClipboardCopy::Copy(HWND owner, std::shared_ptr<const TTilesetOnShow> tileset, int tile, int anchor,
                          bool partialRow, int columns)
{
    if (!tileset || !::OpenClipboard(owner))
        return false;
    // Emptying sends this window WM_DESTROYCLIPBOARD when it owned the clipboard already: the
    // new copy is kept only after that.
    ::EmptyClipboard();
    FTileset = std::move(tileset);
    FTile = tile;
    FAnchor = anchor;
    FPartialRow = partialRow;
    FColumns = columns;
    ::SetClipboardData(CF_DIB, nullptr);
    ::SetClipboardData(PngFormat(), nullptr);
    ::CloseClipboard();
    return true;
}

// The header takes 40 bytes and the palette 1024, and each row is padded to a multiple of four. An
// image 10 wide and 3 high has a stride of 12 and needs 40 + 1024 + 36 = 1100 bytes. WriteDib
// fills exactly this many, so the two must change together.
size_t TClipboardCopy::DibSize(const TilesetExport::TIndexedImage& image)
{
    return sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + Stride(image) * static_cast<size_t>(image.Height);
}

void TClipboardCopy::WriteDib(const TilesetExport::TIndexedImage& image, void* to)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.Width;
    header.biHeight = image.Height; // bottom-up, as every reader takes it
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biClrUsed = 256;
    const size_t stride = Stride(image);
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(image.Height));
    auto* bytes = static_cast<char*>(to);
    std::memcpy(bytes, &header, sizeof header);
    RGBQUAD colours[256];
    for (size_t i = 0; i < 256; ++i)
        colours[i] = RGBQUAD{image.Palette[i].Blue, image.Palette[i].Green, image.Palette[i].Red, 0};
    std::memcpy(bytes + sizeof header, colours, sizeof colours);
    char* rows = bytes + sizeof header + sizeof colours;
    for (int y = 0; y < image.Height; ++y) {
        // Bottom-up means the last row comes first in memory: with a Height of 3, row 0 goes to
        // slot 2 and row 2 to slot 0.
        char* row = rows + static_cast<size_t>(image.Height - 1 - y) * stride;
        std::memcpy(row, image.Row(y), static_cast<size_t>(image.Width));
        // The block from GlobalAlloc is not zeroed, so unwritten padding would hand leftover
        // memory to the reading program.
        std::memset(row + image.Width, 0, stride - static_cast<size_t>(image.Width));
    }
}

std::string TClipboardCopy::PngOf(const TilesetExport::TIndexedImage& image)
{
    std::ostringstream out;
    const TilesetExport::TWriteResult written = TilesetExport::WriteIndexedPng(image, out);
    // Only lack of memory is thrown. Any other failed write gives an empty string, for which
    // Rendered returns null.
    if (written.Status == TilesetExport::TWriteStatus::OutOfMemory)
        throw std::bad_alloc();
    return written.Ok() ? std::move(out).str() : std::string();
}

HGLOBAL TClipboardCopy::Rendered(UINT format) const
{
    if (!FTileset || FTileset->Indices.Height() == 0)
        return nullptr;
    const TilesetExport::TIndexedImage image = TilesetExport::TilesIndicesOf(*FTileset, FTile, FAnchor, FPartialRow, FColumns);
    // The bitmap is written straight into the memory handed over: the largest set's is 64 MiB.
    const std::string png = format == CF_DIB ? std::string() : PngOf(image);
    const size_t size = format == CF_DIB ? DibSize(image) : png.size();
    if (size == 0)
        return nullptr;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    void* to = memory ? ::GlobalLock(memory) : nullptr;
    if (!to) {
        if (memory)
            ::GlobalFree(memory);
        throw std::bad_alloc();
    }
    if (format == CF_DIB)
        WriteDib(image, to);
    else
        std::memcpy(to, png.data(), size);
    ::GlobalUnlock(memory);
    return memory;
}

// The clipboard must already be open: for WM_RENDERFORMAT the asking program holds it open, and
// RenderAllFormats opens it itself before calling here.
void TClipboardCopy::RenderFormat(UINT format)
{
    if (format != CF_DIB && format != PngFormat())
        return;
    try {
        // Once SetClipboardData succeeds the system owns the block; only after a refusal is it
        // still ours to free.
        if (HGLOBAL memory = Rendered(format); memory && !::SetClipboardData(format, memory))
            ::GlobalFree(memory);
    } catch (const std::bad_alloc&) {
        if (OnOutOfMemory)
            OnOutOfMemory();
    }
}

void TClipboardCopy::RenderAllFormats(HWND owner)
{
    // The window ends while it still owns the clipboard: what it offered is put there now,
    // so a paste after the viewer has closed still gets it.
    if (!FTileset || !::OpenClipboard(owner))
        return;
    // Another program may have taken the clipboard before it was opened here, and its contents
    // must not be overwritten.
    if (::GetClipboardOwner() == owner) {
        RenderFormat(CF_DIB);
        RenderFormat(PngFormat());
    }
    ::CloseClipboard();
}
