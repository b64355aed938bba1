#include "HackTileset.h"

#include "Hack.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace HackTileset {

using namespace TilesetFormat;

int32_t MaxTiles = 0;
std::string TilesetTitle;
std::array<std::unique_ptr<TMemoryStream>, SectionCount> SectionStreams;
std::array<bool, SectionCount> SectionReady{};
std::array<TPaletteEntry, PaletteEntries> Palette{};
std::vector<int32_t> TileAddresses;
TTilePixels TilePixels;

namespace {

// Sums of section sizes are 32-bit and wrap as such.
int32_t Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

TMemoryStream* Section(int k)
{
    return SectionStreams[static_cast<size_t>(k)].get();
}

// The room of the last open's info and image sections, kept for the next open: inflating
// into it costs no new memory. UnpackSection gives back what a smaller section leaves unused.
std::array<TByteBlock, 2> SpareSectionRoom;

void ReleaseSections()
{
    for (size_t k = 0; k < SectionStreams.size(); ++k) {
        if (SectionStreams[k] && k < SpareSectionRoom.size())
            SpareSectionRoom[k] = SectionStreams[k]->TakeBytes();
        SectionStreams[k].reset();
        SectionReady[k] = false;
    }
}

// The tile count decides every allocation that follows, so it is checked first.
int32_t CheckedTileCount()
{
    const int32_t n = GetTileCount();
    if (n < 0 || n > MaxTileCount)
        throw ETilesetError("This tileset is damaged: it declares " + std::to_string(n) +
                            " tiles, but a tileset holds 0 to " + std::to_string(MaxTileCount) +
                            " tiles.");
    return n;
}

// Reads count bytes at position of section k, reading what the section does not hold as
// zero, and leaves the stream at position 0 as a positioned read does.
void ReadSectionSpan(int k, int64_t position, void* buffer, int64_t count)
{
    ReadZeroFilled(*Section(k), position, buffer, count);
    Section(k)->SetPosition(0);
}

void SetRgb(uint8_t* out, const TPaletteEntry& colour)
{
    out[0] = colour.Red;
    out[1] = colour.Green;
    out[2] = colour.Blue;
}

// The palette as sheet colours, 0x00BBGGRR.
using TColourTable = std::array<uint32_t, PaletteEntries>;

TColourTable ColourTable()
{
    TColourTable colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = MakeColor(Palette[i].Red, Palette[i].Green, Palette[i].Blue);
    return colours;
}

// The palette indices of tile i: straight from the image section when the whole tile lies
// inside it, otherwise copied into spare with the bytes outside read as 0.
const uint8_t* TileIndices(size_t i, std::array<uint8_t, TilePixelCount>& spare)
{
    const TMemoryStream& image = *Section(ImageSection);
    const int64_t address = TileAddresses[i];
    if (address >= 0 && address + TilePixelCount <= image.Size())
        return image.Data() + address;
    ReadSectionSpan(ImageSection, address, spare.data(), TilePixelCount);
    return spare.data();
}

// The red, green and blue bytes of four colours, twelve bytes in all.
void StoreRgb4(uint8_t* out, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Two stores: red of c0 is the lowest byte of the first, blue of c3 the highest of
        // the second.
        const uint64_t low = c0 | uint64_t(c1) << 24 | uint64_t(c2) << 48;
        const uint32_t high = c2 >> 16 | c3 << 8;
        std::memcpy(out, &low, 8);
        std::memcpy(out + 8, &high, 4);
    } else {
        for (const uint32_t colour : {c0, c1, c2, c3}) {
            *out++ = static_cast<uint8_t>(colour);
            *out++ = static_cast<uint8_t>(colour >> 8);
            *out++ = static_cast<uint8_t>(colour >> 16);
        }
    }
}

// Four sheet pixels. The sheet is written once and not read back here, so where the
// processor has them, streaming stores write it straight to memory: they neither read each
// line before writing it nor push the tiles' data out of the cache. FinishSheet orders them.
void StoreSheet4(uint32_t* dst, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
#if defined(__SSE2__)
    _mm_stream_si32(reinterpret_cast<int*>(dst), static_cast<int>(c0));
    _mm_stream_si32(reinterpret_cast<int*>(dst + 1), static_cast<int>(c1));
    _mm_stream_si32(reinterpret_cast<int*>(dst + 2), static_cast<int>(c2));
    _mm_stream_si32(reinterpret_cast<int*>(dst + 3), static_cast<int>(c3));
#else
    dst[0] = c0;
    dst[1] = c1;
    dst[2] = c2;
    dst[3] = c3;
#endif
}

void FinishSheet()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Fills TilePixels[i] from the tile's palette indices and, when Draw, sets the same colours
// on the sheet from sheetTop, the tile's top-left pixel, down rows stride pixels apart. One
// colour lookup serves both, four pixels a step (a row holds eight such steps).
template <bool Draw>
void ExpandTile(size_t i, const uint8_t* indices, const TColourTable& colours,
                uint32_t* sheetTop = nullptr, size_t stride = 0)
{
    constexpr int Step = 4;
    static_assert(TileSide % Step == 0);
    uint8_t* out = TilePixels[i].data();
    for (int y = 0; y < TileSide; ++y) {
        uint32_t* dst = Draw ? sheetTop + y * stride : nullptr;
        for (int x = 0; x < TileSide; x += Step, indices += Step, out += 3 * Step) {
            const uint32_t c0 = colours[indices[0]];
            const uint32_t c1 = colours[indices[1]];
            const uint32_t c2 = colours[indices[2]];
            const uint32_t c3 = colours[indices[3]];
            if constexpr (Draw)
                StoreSheet4(dst + x, c0, c1, c2, c3);
            StoreRgb4(out, c0, c1, c2, c3);
        }
    }
}

// The steps of ExpandTilePixels before the image section and the per-tile work.
void PrepareTilesBeforeImage()
{
    LoadPalette();
    LoadTileAddresses();
    ResizeDiscarding(TilePixels, static_cast<size_t>(CheckedTileCount()));
}

void PrepareTiles()
{
    PrepareTilesBeforeImage();
    EnsureSection(ImageSection);
}

// Below this many tiles the image section inflates too fast for a second thread to pay.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr size_t OverlapTileMinimum = 16; // the fuzzed sets are small, and must reach it
#else
constexpr size_t OverlapTileMinimum = 64;
#endif
// Tiles converted between two looks at the inflater's progress: an inflater that must move
// its output waits for at most this many.
constexpr size_t ConvertBatch = 64;

// Turns tiles into colours and draws them on a second thread while this one inflates the
// image section, each tile as soon as its bytes are all there, in tile order. It reads only
// the bytes the inflater has published and writes only TilePixels and the sheet's pixels of
// the tiles it converts; the drawing thread touches neither until Join. Tiles whose bytes are
// not all inside the section are left to the drawing thread, which goes on from Join's count.
class TTileConverter final : public Hack::TUnpackWatcher {
public:
    TTileConverter(const TColourTable& colours, TBitmap32& sheet)
        : FColours(colours), FSheet(sheet), FCount(TileAddresses.size()),
          FShown(FCount / TilesPerRow * TilesPerRow), FThread([this] { Run(); })
    {
    }
    ~TTileConverter() override { Join(); }

    void Inflated(const uint8_t* data, size_t size) override
    {
        {
            const std::lock_guard lock(FMutex);
            FData = data;
            FSize = size;
        }
        FChanged.notify_all();
    }

    void Moving() noexcept override
    {
        std::unique_lock lock(FMutex);
        FData = nullptr;
        FSize = 0;
        FChanged.wait(lock, [this] { return !FBusy; });
    }

    // Ends the conversion once no bytes will come any more and returns how many tiles, from
    // the first, it has converted; they stand only if the bytes they used are still the
    // section's (FirstUsedBeyond).
    size_t Join()
    {
        if (FThread.joinable()) {
            {
                const std::lock_guard lock(FMutex);
                FDone = true;
            }
            FChanged.notify_all();
            FThread.join();
        }
        return FConverted;
    }

    // One past the last byte of the image section the converted tiles used.
    size_t UsedEnd() const { return FUsedEnd; }

private:
    // Whether tile i's bytes all lie inside those published; end is then one past its last.
    bool Ready(size_t i, size_t size, size_t& end) const
    {
        const int64_t address = TileAddresses[i];
        if (address < 0 || static_cast<uint64_t>(address) + TilePixelCount > size)
            return false;
        end = static_cast<size_t>(address) + TilePixelCount;
        return true;
    }

    void Run()
    {
        size_t i = 0;
        size_t end = 0;
        std::unique_lock lock(FMutex);
        while (i < FCount) {
            FChanged.wait(lock, [&] { return FDone || (FData && Ready(i, FSize, end)); });
            if (!FData || !Ready(i, FSize, end))
                break; // the section has ended without tile i's bytes
            const uint8_t* data = FData;
            const size_t size = FSize;
            FBusy = true;
            lock.unlock();
            const size_t last = std::min(FCount, i + ConvertBatch);
            do {
                const uint8_t* indices = data + (end - TilePixelCount);
                if (i < FShown) {
                    const int column = static_cast<int>(i % TilesPerRow);
                    const int row = static_cast<int>(i / TilesPerRow);
                    ExpandTile<true>(i, indices, FColours,
                                     FSheet.ScanLine(row * TileSide) + column * TileSide, SheetWidth);
                } else {
                    ExpandTile<false>(i, indices, FColours);
                }
                FUsedEnd = std::max(FUsedEnd, end);
                ++i;
            } while (i < last && Ready(i, size, end));
            FinishSheet(); // the streaming stores are seen by whoever reads the sheet next
            lock.lock();
            FBusy = false;
            FChanged.notify_all();
        }
        FConverted = i;
    }

    const TColourTable& FColours;
    TBitmap32& FSheet;
    const size_t FCount;
    const size_t FShown;
    std::mutex FMutex;
    std::condition_variable FChanged;
    const uint8_t* FData = nullptr; // guarded by FMutex, as FSize, FBusy and FDone
    size_t FSize = 0;
    bool FBusy = false;
    bool FDone = false;
    size_t FConverted = 0; // written by the thread, read after it has ended
    size_t FUsedEnd = 0;
    std::thread FThread; // last: it starts once everything above is set
};

// The first tile DrawTileset's own loop must convert: those before it were converted on the
// second thread while the image section inflated. Without the thread (a small set, a section
// already inflated, a thread that cannot be started) the image is inflated here and that is 0.
size_t InflateImageConverting(const TColourTable& colours, TBitmap32& sheet)
{
    if (SectionReady[ImageSection] || TileAddresses.size() < OverlapTileMinimum || getenv("TNX_NO_THREAD")) {
        EnsureSection(ImageSection);
        return 0;
    }
    std::optional<TTileConverter> converter;
    try {
        converter.emplace(colours, sheet);
    } catch (const std::system_error&) {
        EnsureSection(ImageSection);
        return 0;
    }
    EnsureSection(ImageSection, &*converter);
    const size_t converted = converter->Join();
    // A section that failed after some bytes reads as zeros: the tiles made from those bytes
    // are converted again.
    if (static_cast<uint64_t>(Section(ImageSection)->Size()) < converter->UsedEnd())
        return 0;
    return converted;
}

} // namespace

LoadResult LoadTileset(const std::string& path)
{
    ReleaseSections(); // nothing inflated for an earlier file may be taken for this one
    if (!Hack::OpenDataFile(path)) {
        Hack::CloseDataFile();
        return CannotOpen;
    }
    if (Hack::ReadText(nullptr, MagicOffset, MagicLength, true, false, false) != Magic) {
        Hack::CloseDataFile();
        return NotATileset;
    }
    TilesetTitle = Hack::ReadText(nullptr, TitleOffset, TitleLength, true, false, false);
    switch (Hack::ReadWord(nullptr, VersionOffset, true, false, false)) {
    case Version123:
        MaxTiles = MaxTiles123;
        break;
    case Version124:
        MaxTiles = MaxTiles124;
        break;
    default:
        Hack::CloseDataFile();
        return UnknownVersion;
    }

    int32_t start = HeaderSize;
    for (int32_t k = 0; k < SectionCount; ++k) {
        Hack::AddPackedSize(SizesOffset + 8 * k);
        Hack::AddUnpackedSize(SizesOffset + 8 * k + 4);
        Hack::AddSectionStart(start);
        start = Add32(start, Hack::PackedSize(k));
    }
    return Loaded;
}

void EnsureSection(uint8_t section)
{
    EnsureSection(section, nullptr);
}

void EnsureSection(uint8_t section, Hack::TUnpackWatcher* watcher)
{
    if (!SectionReady.at(section)) {
        SectionStreams[section] = std::make_unique<TMemoryStream>();
        if (section < SpareSectionRoom.size()) {
            // An empty stream with room: UnpackSection inflates straight into it.
            TByteBlock room = std::move(SpareSectionRoom[section]);
            room.Resize(0);
            SectionStreams[section]->Assign(std::move(room));
        }
        // A section that fails to inflate stays empty and reads as zeros: an all-black
        // palette and no tiles, or palette entry 0 for every pixel.
        Hack::UnpackSection(section, *SectionStreams[section], watcher);
    }
    SectionReady[section] = true;
}

void LoadPalette()
{
    EnsureSection(InfoSection);
    std::array<uint8_t, PaletteEntries * PaletteEntrySize> bytes;
    ReadSectionSpan(InfoSection, 0, bytes.data(), bytes.size());
    for (size_t i = 0; i < Palette.size(); ++i)
        Palette[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]};
}

int32_t GetTileCount()
{
    EnsureSection(InfoSection);
    return Hack::ReadDWord(Section(InfoSection), TileCountOffset, false, false, false);
}

void LoadTileAddresses()
{
    EnsureSection(InfoSection);
    const int32_t base = AddressTableOffset(MaxTiles);
    const int32_t n = CheckedTileCount();
    ResizeDiscarding(TileAddresses, static_cast<size_t>(n));
    ReadSectionSpan(InfoSection, base, TileAddresses.data(), int64_t(n) * 4);
    if constexpr (std::endian::native == std::endian::big) {
        for (int32_t& address : TileAddresses) {
            const auto v = static_cast<uint32_t>(address);
            address = static_cast<int32_t>(v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24);
        }
    }
}

void ExpandTilePixels()
{
    PrepareTiles();
    const TColourTable colours = ColourTable();
    std::array<uint8_t, TilePixelCount> spare;
    for (size_t i = 0; i < TileAddresses.size(); ++i)
        ExpandTile<false>(i, TileIndices(i, spare), colours);
}

void ReleaseTileset()
{
    ReleaseSections();
    Hack::CloseDataFile();
}

void DrawTileset(TBitmap32& sheet)
{
    // ExpandTilePixels and the drawing in one pass over the tiles: each pixel's colour is
    // looked up once, for TilePixels and the sheet alike. The sheet is sized before the image
    // section is inflated, so that tiles can be drawn while it inflates.
    PrepareTilesBeforeImage();
    const TColourTable colours = ColourTable();
    const size_t n = TileAddresses.size();
    // Every pixel is set below, so the sheet is not cleared first.
    sheet.SetSizeForOverwrite(SheetWidth, SheetHeight(static_cast<int32_t>(n)));
    const size_t first = InflateImageConverting(colours, sheet);
    const size_t shown = n / TilesPerRow * TilesPerRow;
    std::array<uint8_t, TilePixelCount> spare;
    for (size_t i = first; i < n; ++i) {
        const uint8_t* indices = TileIndices(i, spare);
        if (i < shown) {
            const int column = static_cast<int>(i % TilesPerRow);
            const int row = static_cast<int>(i / TilesPerRow);
            ExpandTile<true>(i, indices, colours, sheet.ScanLine(row * TileSide) + column * TileSide,
                             SheetWidth);
        } else {
            ExpandTile<false>(i, indices, colours);
        }
    }
    FinishSheet();
    // Tiles but no full row: the first pixel write of the drawing fails.
    if (n > 0 && sheet.Empty())
        sheet.SetPixel(0, 0, 0);
}

void ExpandTilePixelsByValue()
{
    EnsureSection(InfoSection);
    for (int32_t i = 0; i < PaletteEntries; ++i) {
        TMemoryStream* info = Section(InfoSection);
        Palette[static_cast<size_t>(i)] = {Hack::ReadByte(info, 4 * i, false, false, false),
                                           Hack::ReadByte(info, 4 * i + 1, false, false, false),
                                           Hack::ReadByte(info, 4 * i + 2, false, false, false)};
    }
    const int32_t base = AddressTableOffset(MaxTiles);
    const int32_t n = CheckedTileCount();
    ResizeDiscarding(TileAddresses, static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        TileAddresses[static_cast<size_t>(i)] =
            Hack::ReadDWord(Section(InfoSection), base + 4 * i, false, false, false);

    ResizeDiscarding(TilePixels, static_cast<size_t>(CheckedTileCount()));
    EnsureSection(ImageSection);
    for (size_t i = 0; i < TileAddresses.size(); ++i) {
        for (int32_t j = 0; j < TilePixelCount; ++j) {
            const uint8_t index = Hack::ReadByte(Section(ImageSection), Add32(TileAddresses[i], j),
                                                 false, false, false);
            SetRgb(TilePixels[i].data() + 3 * j, Palette[index]);
        }
    }
}

void DrawTilesetByPixel(TBitmap32& sheet)
{
    ExpandTilePixelsByValue();
    const size_t n = TileAddresses.size();
    sheet.SetWidth(SheetWidth);
    sheet.SetHeight(SheetHeight(static_cast<int32_t>(n)));
    int column = 0;
    int row = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* src = TilePixels[i].data();
        for (int j = 0; j < TilePixelCount; ++j, src += 3)
            sheet.SetPixel(TileSide * column + j % TileSide, TileSide * row + j / TileSide,
                           MakeColor(src[0], src[1], src[2]));
        if (++column == TilesPerRow) {
            column = 0;
            ++row;
        }
    }
}

} // namespace HackTileset
