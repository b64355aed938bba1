#include "HackTileset.h"

#include "Hack.h"
#include "platform/LittleEndian.h"
#include "platform/TWakeableCount.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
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
std::array<bool, SectionCount> SectionFailed{};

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

// The loader's reads each stand alone: set the source to the position, read, set it back to 0.
std::string HeaderText(int32_t position, int32_t length)
{
    return Hack::ReadText(nullptr, position, length, true, false, false);
}

uint16_t HeaderWord(int32_t position)
{
    return Hack::ReadWord(nullptr, position, true, false, false);
}

int32_t InfoDWord(int32_t position)
{
    return Hack::ReadDWord(Section(InfoSection), position, false, false, false);
}

uint8_t SectionByte(int k, int32_t position)
{
    return Hack::ReadByte(Section(k), position, false, false, false);
}

// The room of the last open's info and image sections, kept for the next open: inflating
// into it costs no new memory. UnpackSection gives back what a smaller section leaves unused.
std::array<TByteBlock, 2> SpareSectionRoom;

// EnsureSection, telling watcher (when given) how the inflation goes.
void EnsureSectionWatched(uint8_t section, Hack::TInflateWatcher* watcher);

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

// Fills TilePixels[i] from the tile's palette indices (unless Keep is false) and, when Draw,
// sets the same colours on the sheet from sheetTop, the tile's top-left pixel, down rows
// stride pixels apart. One colour lookup serves both, four pixels a step (a row holds eight
// such steps).
template <bool Draw, bool Keep = true>
void ExpandTile(size_t i, const uint8_t* indices, const TColourTable& colours,
                uint32_t* sheetTop = nullptr, size_t stride = 0)
{
    constexpr int Step = 4;
    static_assert(TileSide % Step == 0);
    static_assert(Draw || Keep);
    uint8_t* out = Keep ? TilePixels[i].data() : nullptr;
    for (int y = 0; y < TileSide; ++y) {
        uint32_t* dst = Draw ? sheetTop + y * stride : nullptr;
        for (int x = 0; x < TileSide; x += Step, indices += Step, out += 3 * Step) {
            const uint32_t c0 = colours[indices[0]];
            const uint32_t c1 = colours[indices[1]];
            const uint32_t c2 = colours[indices[2]];
            const uint32_t c3 = colours[indices[3]];
            if constexpr (Draw)
                StoreSheet4(dst + x, c0, c1, c2, c3);
            if constexpr (Keep)
                StoreRgb4(out, c0, c1, c2, c3);
        }
    }
}

// The steps of ExpandTilePixels and the drawing before the image section is inflated. Without
// keepPixels the per-tile colour copy is given up (its memory too): it is three bytes a
// sheet pixel that only the exporter's per-tile output reads.
void PrepareTiles(bool keepPixels = true)
{
    LoadPalette();
    LoadTileAddresses();
    if (keepPixels)
        ResizeDiscarding(TilePixels, TileAddresses.size());
    else
        TTilePixels().swap(TilePixels);
}

} // namespace

const uint8_t* TileIndices(size_t i, std::array<uint8_t, TilePixelCount>& spare)
{
    const TMemoryStream& image = *Section(ImageSection);
    const int64_t address = TileAddresses[i];
    if (address >= 0 && address + TilePixelCount <= image.Size())
        return image.Data() + address;
    ReadSectionSpan(ImageSection, address, spare.data(), TilePixelCount);
    return spare.data();
}

LoadResult LoadTileset(const std::string& path)
{
    ReleaseSections(); // nothing inflated for an earlier file may be taken for this one
    SectionFailed.fill(false);
    if (!Hack::OpenDataFile(path)) {
        Hack::CloseDataFile();
        return CannotOpen;
    }
    if (HeaderText(MagicOffset, MagicLength) != Magic) {
        Hack::CloseDataFile();
        return NotATileset;
    }
    TilesetTitle = HeaderText(TitleOffset, TitleLength);
    const int32_t maxTiles = MaxTilesOf(HeaderWord(VersionOffset));
    if (maxTiles == 0) {
        Hack::CloseDataFile();
        return UnknownVersion;
    }
    MaxTiles = maxTiles;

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
    EnsureSectionWatched(section, nullptr);
}

namespace {

void EnsureSectionWatched(uint8_t section, Hack::TInflateWatcher* watcher)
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
        SectionFailed[section] =
            Hack::InflateSection(section, *SectionStreams[section], watcher) == Hack::TUnpackResult::Failed;
    }
    SectionReady[section] = true;
}

} // namespace

bool TilesetDamaged()
{
    return SectionFailed[InfoSection] || SectionFailed[ImageSection];
}

std::string PartialRowText(size_t tiles)
{
    return "This tileset has " + std::to_string(tiles) + (tiles == 1 ? " tile" : " tiles") +
           ", fewer than one full row of ten, so there is nothing to show";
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
    return InfoDWord(TileCountOffset);
}

void LoadTileAddresses()
{
    EnsureSection(InfoSection);
    const int32_t base = AddressTableOffset(MaxTiles);
    const int32_t n = CheckedTileCount();
    ResizeDiscarding(TileAddresses, static_cast<size_t>(n));
    ReadSectionSpan(InfoSection, base, TileAddresses.data(), int64_t(n) * 4);
    if constexpr (std::endian::native == std::endian::big) {
        for (int32_t& address : TileAddresses)
            address = LittleEndian::GetInt32(reinterpret_cast<const uint8_t*>(&address));
    }
}

void ExpandTilePixels()
{
    PrepareTiles();
    EnsureSection(ImageSection);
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

namespace {

// Where and how tiles are drawn: tile i's colours go to TilePixels[i] and, for the tiles of
// full rows, to the sheet.
struct TTileDrawing {
    TColourTable Colours;
    TBitmap32& Sheet;
    size_t Shown;
    bool KeepPixels = true;

    void Expand(size_t i, const uint8_t* indices) const
    {
        if (i < Shown) {
            const int column = static_cast<int>(i % TilesPerRow);
            const int row = static_cast<int>(i / TilesPerRow);
            uint32_t* sheetTop = Sheet.ScanLine(row * TileSide) + column * TileSide;
            if (KeepPixels)
                ExpandTile<true>(i, indices, Colours, sheetTop, SheetWidth);
            else
                ExpandTile<true, false>(i, indices, Colours, sheetTop, SheetWidth);
        } else if (KeepPixels) {
            ExpandTile<false>(i, indices, Colours);
        }
    }
};

// Draws tiles on a thread of its own while the image section is still being inflated, in
// file order, each as soon as its bytes are out; the inflation itself takes longer, so the
// drawing is all but done when it ends. It stops at the first tile whose bytes are not out
// (an address outside the section, or not in file order) or when the inflation moves its
// output or ends; the caller draws the rest. Every tile is drawn once, by one thread, into
// memory of its own, so the results are those of drawing them all in turn.
class TTileExpander final : public Hack::TInflateWatcher {
public:
    explicit TTileExpander(const TTileDrawing& drawing) : FDrawing(drawing), FThread([this] { Run(); }) {}
    ~TTileExpander() { Moving(); }
    TTileExpander(const TTileExpander&) = delete;
    TTileExpander& operator=(const TTileExpander&) = delete;

    void Produced(const uint8_t* data, size_t size) override
    {
        FData.store(data, std::memory_order_relaxed);
        FOut.Store(size, std::memory_order_release);
        // Waking the thread is a system call: it is woken for a good number of tiles at a
        // time, and sees the rest as it goes.
        if (size >= FWoken + WakeStep) {
            FWoken = size;
            FOut.Notify();
        }
    }

    void Moving() override
    {
        if (!FThread.joinable())
            return;
        FOut.Store(Stopped, std::memory_order_release);
        FOut.Notify();
        FThread.join();
    }

    // The tiles drawn, 0 … n: all before this one. Read after Moving.
    size_t Drawn() const { return FDrawn; }

private:
    static constexpr uint64_t Stopped = UINT64_MAX;
    static constexpr size_t WakeStep = 256 * TilePixelCount;

    void Run()
    {
        const size_t n = TileAddresses.size();
        size_t i = 0;
        uint64_t out = 0;
        while (i < n) {
            FOut.Wait(out, std::memory_order_acquire);
            out = FOut.Load(std::memory_order_acquire);
            if (out == Stopped)
                break;
            const uint8_t* data = FData.load(std::memory_order_relaxed);
            for (; i < n && FOut.Load(std::memory_order_relaxed) != Stopped; ++i) {
                const int64_t address = TileAddresses[i];
                if (address < 0 || address + TilePixelCount > static_cast<int64_t>(out))
                    break;
                FDrawing.Expand(i, data + address);
            }
            if (i < n && TileAddresses[i] < 0)
                break; // read by the caller, as zeros
        }
        FinishSheet();
        FDrawn = i;
    }

    const TTileDrawing& FDrawing;
    std::atomic<const uint8_t*> FData{nullptr};
    TWakeableCount FOut;
    size_t FDrawn = 0;
    size_t FWoken = 0; // the output when the thread was last woken
    std::thread FThread;
};

// A set this large is drawn beside its inflation; a smaller one costs less than a thread.
constexpr size_t DrawBesideFrom = 256;

// The count bytes at position of the size bytes at data, those outside them as 0: what
// ReadZeroFilled reads of a stream holding them.
void CopyZeroFilled(const uint8_t* data, int64_t size, int64_t position, uint8_t* out, int64_t count)
{
    if (position >= 0 && position + count <= size) {
        std::memcpy(out, data + position, static_cast<size_t>(count));
        return;
    }
    std::memset(out, 0, static_cast<size_t>(count));
    const int64_t from = std::max<int64_t>(position, 0), to = std::min(position + count, size);
    if (from < to)
        std::memcpy(out + (from - position), data + from, static_cast<size_t>(to - from));
}

// How a drawing keeps the indices behind its sheet.
enum class TKeepIndices { No, Copy, Move };

// Gives indices the inflated image section, moved out of the loader (which inflates it again
// should anything read it) or copied, and the tile table, for a sheet of width × height.
void KeepImageSection(TIndexSheet& indices, TKeepIndices keep, int width, int height)
{
    TMemoryStream& images = *Section(ImageSection);
    TByteBlock bytes;
    if (keep == TKeepIndices::Move) {
        bytes = images.TakeBytes();
        SectionReady[ImageSection] = false;
    } else {
        bytes.Resize(static_cast<size_t>(images.Size()));
        if (bytes.Size() > 0)
            std::memcpy(bytes.Data(), images.Data(), bytes.Size());
    }
    indices.Keep(std::move(bytes), TileAddresses, width, height);
}

// DrawTileset, keeping the indices too as keepIndices says, and TilePixels when keepPixels.
void DrawSheet(TBitmap32& sheet, TIndexSheet* indexSheet, TKeepIndices keepIndices, bool keepPixels = true)
{
    // ExpandTilePixels and the drawing in one pass over the tiles: each pixel's colour is
    // looked up once, for TilePixels and the sheet alike.
    PrepareTiles(keepPixels);
    const size_t n = TileAddresses.size();
    // Every pixel is set below, so neither sheet is cleared first.
    sheet.SetSizeForOverwrite(SheetWidth, SheetHeight(static_cast<int32_t>(n)));
    const TTileDrawing drawing{ColourTable(), sheet,
                               static_cast<size_t>(ShownTileCount(static_cast<int64_t>(n))), keepPixels};
    size_t first = 0;
    if (!SectionReady[ImageSection] && n >= DrawBesideFrom && std::thread::hardware_concurrency() > 1) {
        std::optional<TTileExpander> expander;
        try {
            expander.emplace(drawing);
        } catch (const std::system_error&) {
            // no thread to be had: all is drawn below
        }
        EnsureSectionWatched(ImageSection, expander ? &*expander : nullptr);
        if (expander) {
            expander->Moving();
            // A section that fails, even at its checksum after the last byte, reads as zeros:
            // what was drawn from its bytes on the way is drawn again.
            first = SectionFailed[ImageSection] ? 0 : expander->Drawn();
        }
    }
    EnsureSection(ImageSection);
    std::array<uint8_t, TilePixelCount> spare;
    for (size_t i = first; i < n; ++i)
        drawing.Expand(i, TileIndices(i, spare));
    FinishSheet();
    // Tiles but no full row: the first pixel write of the drawing fails.
    if (n > 0 && sheet.Empty())
        sheet.SetPixel(0, 0, 0);
    if (keepIndices != TKeepIndices::No)
        KeepImageSection(*indexSheet, keepIndices, sheet.Width(), sheet.Height());
}

} // namespace

void IndexSheetOnly(TIndexSheet& indices)
{
    PrepareTiles(false);
    const int32_t n = static_cast<int32_t>(TileAddresses.size());
    if (n > 0 && n < TilesPerRow)
        throw EDrawingError();
    EnsureSection(ImageSection);
    KeepImageSection(indices, TKeepIndices::Move, n > 0 ? SheetWidth : 0, SheetHeight(n));
}

void TIndexSheet::Keep(TByteBlock images, std::vector<int32_t> addresses, int width, int height)
{
    FImages = std::move(images);
    FAddresses = std::move(addresses);
    FWidth = width;
    FHeight = height;
}

void TIndexSheet::ReadTile(size_t tile, uint8_t* out) const
{
    CopyZeroFilled(FImages.Data(), static_cast<int64_t>(FImages.Size()), FAddresses.at(tile), out, TilePixelCount);
}

void TIndexSheet::ReadRow(int y, int x, int count, uint8_t* out) const
{
    const int64_t firstTile = static_cast<int64_t>(y / TileSide) * TilesPerRow;
    const int line = y % TileSide;
    while (count > 0) {
        const int column = x / TileSide, within = x % TileSide;
        const int n = std::min(count, TileSide - within);
        const int64_t tile = firstTile + column;
        if (tile < static_cast<int64_t>(FAddresses.size()))
            CopyZeroFilled(FImages.Data(), static_cast<int64_t>(FImages.Size()),
                           int64_t(FAddresses[static_cast<size_t>(tile)]) + line * TileSide + within, out, n);
        else
            std::memset(out, 0, static_cast<size_t>(n));
        out += n;
        x += n;
        count -= n;
    }
}

uint8_t TIndexSheet::At(int x, int y) const
{
    uint8_t index = 0;
    ReadRow(y, x, 1, &index);
    return index;
}

void DrawTileset(TBitmap32& sheet)
{
    DrawSheet(sheet, nullptr, TKeepIndices::No);
}

void DrawTileset(TBitmap32& sheet, TIndexSheet& indices)
{
    DrawSheet(sheet, &indices, TKeepIndices::Copy);
}

void DrawSheetOnly(TBitmap32& sheet, TIndexSheet& indices)
{
    DrawSheet(sheet, &indices, TKeepIndices::Move, false);
}

void ExpandTilePixelsByValue()
{
    EnsureSection(InfoSection);
    for (int32_t i = 0; i < PaletteEntries; ++i) {
        Palette[static_cast<size_t>(i)] = {SectionByte(InfoSection, 4 * i), SectionByte(InfoSection, 4 * i + 1),
                                           SectionByte(InfoSection, 4 * i + 2)};
    }
    const int32_t base = AddressTableOffset(MaxTiles);
    const int32_t n = CheckedTileCount();
    ResizeDiscarding(TileAddresses, static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        TileAddresses[static_cast<size_t>(i)] = InfoDWord(base + 4 * i);

    ResizeDiscarding(TilePixels, static_cast<size_t>(CheckedTileCount()));
    EnsureSection(ImageSection);
    for (size_t i = 0; i < TileAddresses.size(); ++i) {
        for (int32_t j = 0; j < TilePixelCount; ++j) {
            const uint8_t index = SectionByte(ImageSection, Add32(TileAddresses[i], j));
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
