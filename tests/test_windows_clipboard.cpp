// The Windows viewer's Copy, run under wine without the viewer's window: a window of the test
// takes the clipboard, and the test reads it as a pasting program would. The PNG is the
// exporter's palette PNG of the same tiles, the bitmap shows their colours; memory running out
// while one is made gives nothing and is told, and the next paste still gets it.

#include "AllocationFailure.h"
#include "TestSupport.h"

#include "exporter/IndexedSheet.h"
#include "exporter/PngSheet.h"
#include "windows/ClipboardCopy.h"

#include <windows.h>

#include <cstring>
#include <sstream>

namespace {

TClipboardCopy* Copied = nullptr;

LRESULT CALLBACK Owner(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RENDERFORMAT: Copied->RenderFormat(static_cast<UINT>(wParam)); return 0;
    case WM_DESTROYCLIPBOARD: Copied->Release(); return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

std::string Pasted(UINT format)
{
    std::string bytes;
    if (!::OpenClipboard(nullptr))
        return bytes;
    if (HANDLE data = ::GetClipboardData(format)) {
        bytes.assign(static_cast<const char*>(::GlobalLock(data)), ::GlobalSize(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return bytes;
}

class WindowsClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = (Dir.Path() / "set.tnx").string();
        TilesetWriter::WriteFile(path, TilesetWriter::MakeTileset(TilesetWriter::PatternContent(60)).Serialize());
        auto tileset = std::make_shared<TTilesetOnShow>();
        ASSERT_TRUE(OpenTilesetOnShow(path, *tileset).Shown());
        Tileset = tileset;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Owner;
        windowClass.lpszClassName = L"TnxClipboardTest";
        ::RegisterClassW(&windowClass);
        Window = ::CreateWindowW(L"TnxClipboardTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(Window, nullptr);
        Copied = &Copy;
    }
    void TearDown() override
    {
        ::DestroyWindow(Window);
        Copied = nullptr;
    }

    std::string ExporterPng(int tile, int anchor) const
    {
        std::ostringstream out;
        EXPECT_TRUE(TilesetExport::WriteIndexedPng(TilesetExport::TilesIndicesOf(*Tileset, tile, anchor), out).Ok());
        return std::move(out).str();
    }

    TTempDir Dir;
    std::shared_ptr<const TTilesetOnShow> Tileset;
    HWND Window = nullptr;
    TClipboardCopy Copy;
};

} // namespace

TEST_F(WindowsClipboard, OffersTheExportersPngAndABitmapOfTheSameTiles)
{
    struct TCase {
        int Tile, Anchor, Width, Height;
    };
    for (const TCase c : {TCase{-1, -1, 320, 192}, TCase{12, 24, 96, 64}, TCase{57, -1, 32, 32}}) {
        SCOPED_TRACE(c.Tile);
        ASSERT_TRUE(Copy.Copy(Window, Tileset, c.Tile, c.Anchor));
        EXPECT_EQ(Pasted(TClipboardCopy::PngFormat()), ExporterPng(c.Tile, c.Anchor));
        const std::string dib = Pasted(CF_DIB);
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER) + 1024);
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.data(), sizeof header);
        EXPECT_EQ(header.biWidth, c.Width);
        EXPECT_EQ(header.biHeight, c.Height);
        const TilesetExport::TIndexedImage image = TilesetExport::TilesIndicesOf(*Tileset, c.Tile, c.Anchor);
        const auto* colours = reinterpret_cast<const RGBQUAD*>(dib.data() + sizeof header);
        const auto* rows = reinterpret_cast<const uint8_t*>(colours + 256);
        int wrong = 0;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const RGBQUAD q = colours[rows[static_cast<size_t>(image.Height - 1 - y) * image.Width + x]];
                wrong += HackTileset::MakeColor(q.rgbRed, q.rgbGreen, q.rgbBlue) != image.Colour(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(WindowsClipboard, MemoryRunningOutIsToldAndTheNextPasteGetsTheTiles)
{
    int told = 0;
    Copy.OnOutOfMemory = [&told] { ++told; };
    ASSERT_TRUE(Copy.Copy(Window, Tileset, -1, -1));
    {
        TestAllocation::TShortage shortage(TestAllocation::TWhere::ThisThread, 16 * 1024, 0);
        EXPECT_EQ(Pasted(TClipboardCopy::PngFormat()), "");
        EXPECT_EQ(Pasted(CF_DIB), "");
    }
    EXPECT_EQ(told, 2);
    EXPECT_EQ(Pasted(TClipboardCopy::PngFormat()), ExporterPng(-1, -1));
}

TEST_F(WindowsClipboard, TheColumnsAndTheShownPartialRowShapeWhatIsCopied)
{
    // 65 tiles: six full rows and a partial row of five.
    const std::string path = (Dir.Path() / "partial.tnx").string();
    TilesetWriter::WriteFile(path, TilesetWriter::MakeTileset(TilesetWriter::PatternContent(65)).Serialize());
    auto partial = std::make_shared<TTilesetOnShow>();
    ASSERT_TRUE(OpenTilesetOnShow(path, *partial).Shown());
    struct TCase {
        int Tile, Anchor;
        bool PartialRow;
        int Columns, Width, Height;
    };
    // A tile of the partial row while it is shown is that tile, not the whole sheet; a
    // rectangle has the shape the columns give it (12 and 30 span columns 2 to 5, rows 1 to 4
    // of seven to a row; 54 and 64 columns 0 and 1, rows 6 and 7 of nine, 64 in the partial row).
    for (const TCase c : {TCase{61, -1, true, 10, 32, 32}, TCase{12, 30, false, 7, 128, 128},
                          TCase{64, 54, true, 9, 64, 64}}) {
        SCOPED_TRACE(c.Tile);
        ASSERT_TRUE(Copy.Copy(Window, partial, c.Tile, c.Anchor, c.PartialRow, c.Columns));
        std::ostringstream out;
        const TilesetExport::TIndexedImage image =
            TilesetExport::TilesIndicesOf(*partial, c.Tile, c.Anchor, c.PartialRow, c.Columns);
        ASSERT_TRUE(TilesetExport::WriteIndexedPng(image, out).Ok());
        EXPECT_EQ(image.Width, c.Width);
        EXPECT_EQ(image.Height, c.Height);
        EXPECT_EQ(Pasted(TClipboardCopy::PngFormat()), std::move(out).str());
        const std::string dib = Pasted(CF_DIB);
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.data(), sizeof header);
        EXPECT_EQ(header.biWidth, c.Width);
        EXPECT_EQ(header.biHeight, c.Height);
    }
}
