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

using namespace HackTileset;
using namespace TilesetFormat;

namespace {

// Sums of section sizes are 32-bit and wrap as such.
int32_t Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Whether the tile at address lies wholly inside size bytes.
bool WholeInside(int64_t address, int64_t size)
{
    return address >= 0 && address + TilePixelCount <= size;
}

} // namespace

// The loader's reads each stand alone: set the source to the position, read, set it back to 0.
std::string THackTileset::HeaderText(int32_t position, int32_t length)
{
    return Hack.ReadText(nullptr, position, length, true, false, false);
}

uint16_t THackTileset::HeaderWord(int32_t position)
{
    return Hack.ReadWord(nullptr, position, true, false, false);
}

int32_t THackTileset::InfoDWord(int32_t position)
{
    return Hack.ReadDWord(Section(InfoSection), position, false, false, false);
}

uint8_t THackTileset::SectionByte(int k, int32_t position)
{
    return Hack.ReadByte(Section(k), position, false, false, false);
}

// The sections' room is kept for this object's next open; the inflation gives back what a
// smaller section leaves unused.
void THackTileset::ReleaseSections()
{
    for (size_t k = 0; k < SectionStreams.size(); ++k) {
        if (SectionStreams[k] && k < SpareSectionRoom.size())
            SpareSectionRoom[k] = SectionStreams[k]->TakeBytes();
        SectionStreams[k].reset();
        SectionReady[k] = false;
    }
}

// The tile count decides every allocation that follows, so it is checked first.
int32_t THackTileset::CheckedTileCount()
{
    const int32_t n = GetTileCount();
    if (n < 0 || n > MaxTileCount)
        throw ETilesetError(n);
    return n;
}

// Reads count bytes at position of section k, reading what the section does not hold as
// zero, and leaves the stream at position 0 as a positioned read does.
void THackTileset::ReadSectionSpan(int k, int64_t position, void* buffer, int64_t count)
{
    ReadZeroFilled(*Section(k), position, buffer, count);
    Section(k)->SetPosition(0);
}

namespace {

void SetRgb(uint8_t* out, const TPaletteEntry& colour)
{
    out[0] = colour.Red;
    out[1] = colour.Green;
    out[2] = colour.Blue;
}

// The palette as sheet colours, 0x00BBGGRR.
using TColourTable = std::array<uint32_t, PaletteEntries>;

TColourTable ColourTable(const TPalette& palette)
{
    TColourTable colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = SheetColour(palette[i]);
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

// Fills the tile's colours into out from its palette indices (unless Keep is false) and, when
// Draw, sets the same colours on the sheet from sheetTop, the tile's top-left pixel, down rows
// stride pixels apart. One colour lookup serves both, four pixels a step (a row holds eight
// such steps).
template <bool Draw, bool Keep = true>
void ExpandTile(uint8_t* out, const uint8_t* indices, const TColourTable& colours,
                uint32_t* sheetTop = nullptr, size_t stride = 0)
{
    constexpr int Step = 4;
    static_assert(TileSide % Step == 0);
    static_assert(Draw || Keep);
    for (int y = 0; y < TileSide; ++y) {
        uint32_t* dst = Draw ? sheetTop + y * stride : nullptr;
        for (int x = 0; x < TileSide; x += Step, indices += Step) {
            const uint32_t c0 = colours[indices[0]];
            const uint32_t c1 = colours[indices[1]];
            const uint32_t c2 = colours[indices[2]];
            const uint32_t c3 = colours[indices[3]];
            if constexpr (Draw)
                StoreSheet4(dst + x, c0, c1, c2, c3);
            if constexpr (Keep) {
                StoreRgb4(out, c0, c1, c2, c3);
                out += 3 * Step; // without the copy out is null and never moved
            }
        }
    }
}

} // namespace

// The steps of ExpandTilePixels and the drawing before the image section is inflated. Without
// keepPixels the per-tile colour copy is given up (its memory too): it is three bytes a
// sheet pixel that only the reference output reads.
void THackTileset::PrepareTiles(bool keepPixels)
{
    LoadPalette();
    LoadTileAddresses();
    if (keepPixels)
        ResizeDiscarding(TilePixels, TileAddresses.size());
    else
        TTilePixels().swap(TilePixels);
}

const uint8_t* THackTileset::TileIndices(size_t i, std::array<uint8_t, TilePixelCount>& spare)
{
    const TMemoryStream& image = *Section(ImageSection);
    const int64_t address = TileAddresses[i];
    if (WholeInside(address, image.Size()))
        return image.Data() + address;
    if (ImagesBrokeOff())
        spare.fill(0); // only what inflated whole before the damage is shown
    else
        ReadSectionSpan(ImageSection, address, spare.data(), TilePixelCount);
    return spare.data();
}

THackTileset::LoadResult THackTileset::LoadTileset(const std::string& path)
{
    ReleaseSections(); // nothing inflated for an earlier file may be taken for this one
    SectionFailed.fill(false);
    if (!Hack.OpenDataFile(path)) {
        Hack.CloseDataFile();
        return CannotOpen;
    }
    if (HeaderText(MagicOffset, MagicLength) != Magic) {
        Hack.CloseDataFile();
        return NotATileset;
    }
    TilesetTitle = HeaderText(TitleOffset, TitleLength);
    const int32_t maxTiles = MaxTilesOf(HeaderWord(VersionOffset));
    if (maxTiles == 0) {
        Hack.CloseDataFile();
        return UnknownVersion;
    }
    MaxTiles = maxTiles;

    int32_t start = HeaderSize;
    for (int32_t k = 0; k < SectionCount; ++k) {
        Hack.AddPackedSize(SizesOffset + 8 * k);
        Hack.AddUnpackedSize(SizesOffset + 8 * k + 4);
        Hack.AddSectionStart(start);
        start = Add32(start, Hack.PackedSize(k));
    }
    return Loaded;
}

void THackTileset::EnsureSection(uint8_t section)
{
    EnsureSectionWatched(section, nullptr);
}

// EnsureSection, telling watcher (when given) how the inflation goes, and stopping once enough
// bytes are out when asked to.
void THackTileset::EnsureSectionWatched(uint8_t section, THack::TInflateWatcher* watcher, size_t enough)
{
    if (!SectionReady.at(section)) {
        SectionStreams[section] = std::make_unique<TMemoryStream>();
        if (section < SpareSectionRoom.size()) {
            // An empty stream with room: UnpackSection inflates straight into it.
            TByteBlock room = std::move(SpareSectionRoom[section]);
            room.Resize(0);
            SectionStreams[section]->Assign(std::move(room));
        }
        // An info section that fails to inflate stays empty and reads as zeros: an all-black
        // palette and no tiles. An image section keeps what inflated before the damage, so
        // that the tiles it holds whole are shown (the rest read as 0).
        const THack::TUnpackResult result =
            Hack.InflateSection(section, *SectionStreams[section], watcher, enough, section == ImageSection);
        if (result == THack::TUnpackResult::OutOfMemory) {
            SectionStreams[section].reset();
            throw std::bad_alloc(); // no damage of the file: told as memory running out
        }
        SectionFailed[section] = result == THack::TUnpackResult::Failed;
    }
    SectionReady[section] = true;
}

bool THackTileset::TilesetDamaged() const
{
    return SectionFailed[InfoSection] || SectionFailed[ImageSection];
}

void THackTileset::LoadPalette()
{
    EnsureSection(InfoSection);
    std::array<uint8_t, PaletteEntries * PaletteEntrySize> bytes;
    ReadSectionSpan(InfoSection, 0, bytes.data(), bytes.size());
    for (size_t i = 0; i < Palette.size(); ++i)
        Palette[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2]};
}

int32_t THackTileset::GetTileCount()
{
    EnsureSection(InfoSection);
    return InfoDWord(TileCountOffset);
}

void THackTileset::LoadTileAddresses()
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

void THackTileset::ExpandTilePixels()
{
    PrepareTiles();
    EnsureSection(ImageSection);
    const TColourTable colours = ColourTable(Palette);
    std::array<uint8_t, TilePixelCount> spare;
    for (size_t i = 0; i < TileAddresses.size(); ++i)
        ExpandTile<false>(TilePixels[i].data(), TileIndices(i, spare), colours);
}

void THackTileset::ReleaseTileset()
{
    ReleaseSections();
    Hack.CloseDataFile();
}

// Where and how tiles are drawn: tile i's colours go to TilePixels[i] and, for the tiles of
// full rows, to the sheet.
struct THackTileset::TTileDrawing {
    TTilePixels& TilePixels;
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
                ExpandTile<true>(TilePixels[i].data(), indices, Colours, sheetTop, SheetWidth);
            else
                ExpandTile<true, false>(nullptr, indices, Colours, sheetTop, SheetWidth);
        } else if (KeepPixels) {
            ExpandTile<false>(TilePixels[i].data(), indices, Colours);
        }
    }
};

// Draws tiles on a thread of its own while the image section is still being inflated, in
// file order, each as soon as its bytes are out; the inflation itself takes longer, so the
// drawing is all but done when it ends. It stops at the first tile whose bytes are not out
// (an address outside the section, or not in file order) or when the inflation moves its
// output or ends; the caller draws the rest. Every tile is drawn once, by one thread, into
// memory of its own, so the results are those of drawing them all in turn.
class THackTileset::TTileExpander final : public THack::TInflateWatcher {
public:
    TTileExpander(const TTileDrawing& drawing, const std::vector<int32_t>& addresses)
        : FDrawing(drawing), FAddresses(addresses), FThread([this] { Run(); })
    {
    }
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
        const std::vector<int32_t>& TileAddresses = FAddresses;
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
    const std::vector<int32_t>& FAddresses;
    std::atomic<const uint8_t*> FData{nullptr};
    TWakeableCount FOut;
    size_t FDrawn = 0;
    size_t FWoken = 0; // the output when the thread was last woken
    std::thread FThread;
};

namespace {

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

} // namespace

// Gives indices the inflated image section, moved out of the loader (which inflates it again
// should anything read it) or copied, and the tile table, for a sheet of width × height.
void THackTileset::KeepImageSection(TIndexSheet& indices, TKeepIndices keep, int width, int height)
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
    indices.Keep(std::move(bytes), TileAddresses, width, height, ImagesBrokeOff());
}

// DrawTileset, keeping the indices too as keepIndices says, and TilePixels when keepPixels.
void THackTileset::DrawSheet(TBitmap32& sheet, TIndexSheet* indexSheet, TKeepIndices keepIndices, bool keepPixels)
{
    // ExpandTilePixels and the drawing in one pass over the tiles: each pixel's colour is
    // looked up once, for TilePixels and the sheet alike.
    PrepareTiles(keepPixels);
    const size_t n = TileAddresses.size();
    // Every pixel is set below, so neither sheet is cleared first.
    sheet.SetSizeForOverwrite(SheetWidth, SheetHeight(static_cast<int32_t>(n)));
    const TTileDrawing drawing{TilePixels, ColourTable(Palette), sheet,
                               static_cast<size_t>(ShownTileCount(static_cast<int64_t>(n))), keepPixels};
    size_t first = 0;
    if (!SectionReady[ImageSection] && n >= DrawBesideFrom && std::thread::hardware_concurrency() > 1) {
        std::optional<TTileExpander> expander;
        try {
            expander.emplace(drawing, TileAddresses);
        } catch (const std::system_error&) {
            // no thread to be had: all is drawn below
        }
        EnsureSectionWatched(ImageSection, expander ? &*expander : nullptr);
        if (expander) {
            expander->Moving();
            // A section that fails, even at its checksum after the last byte, keeps only what
            // inflated whole before: what was drawn from its bytes on the way is drawn again.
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

void THackTileset::IndexSheetOnly(TIndexSheet& indices)
{
    PrepareTiles(false);
    const int32_t n = static_cast<int32_t>(TileAddresses.size());
    if (n > 0 && n < TilesPerRow)
        throw EDrawingError();
    EnsureSection(ImageSection);
    KeepImageSection(indices, TKeepIndices::Move, n > 0 ? SheetWidth : 0, SheetHeight(n));
}

void THackTileset::TileIndicesOnly(TIndexSheet& indices)
{
    PrepareTiles(false);
    EnsureSection(ImageSection);
    const int32_t n = static_cast<int32_t>(TileAddresses.size());
    KeepImageSection(indices, TKeepIndices::Move, n >= TilesPerRow ? SheetWidth : 0, SheetHeight(n));
}

void THackTileset::PreviewIndices(size_t tiles, TIndexSheet& indices)
{
    PrepareTiles(false);
    // The first hundred tiles of a set written in order lie in the first 100 KiB of its
    // image section: only that much is inflated, and damage beyond it goes unnoticed.
    int64_t needed = 0;
    for (size_t i = 0; i < std::min(tiles, TileAddresses.size()); ++i)
        if (TileAddresses[i] >= 0)
            needed = std::max(needed, TileAddresses[i] + int64_t(TilePixelCount));
    EnsureSectionWatched(ImageSection, nullptr, static_cast<size_t>(needed));
    const int32_t n = static_cast<int32_t>(TileAddresses.size());
    KeepImageSection(indices, TKeepIndices::Move, n >= TilesPerRow ? SheetWidth : 0, SheetHeight(n));
}

void HackTileset::TIndexSheet::Keep(TByteBlock images, std::vector<int32_t> addresses, int width, int height, bool wholeTilesOnly)
{
    FImages = std::move(images);
    FAddresses = std::move(addresses);
    FWidth = width;
    FHeight = height;
    FWholeTilesOnly = wholeTilesOnly;
}

void HackTileset::TIndexSheet::ReadTilePart(size_t tile, int within, int count, uint8_t* out) const
{
    const int64_t address = FAddresses.at(tile);
    const int64_t size = static_cast<int64_t>(FImages.Size());
    if (FWholeTilesOnly && !WholeInside(address, size))
        std::memset(out, 0, static_cast<size_t>(count));
    else
        CopyZeroFilled(FImages.Data(), size, address + within, out, count);
}

void HackTileset::TIndexSheet::ReadTile(size_t tile, uint8_t* out) const
{
    ReadTilePart(tile, 0, TilePixelCount, out);
}

void HackTileset::TIndexSheet::ReadRow(int y, int x, int count, uint8_t* out) const
{
    const int64_t firstTile = static_cast<int64_t>(y / TileSide) * TilesPerRow;
    const int line = y % TileSide;
    while (count > 0) {
        const int column = x / TileSide, within = x % TileSide;
        const int n = std::min(count, TileSide - within);
        const int64_t tile = firstTile + column;
        if (tile < static_cast<int64_t>(FAddresses.size()))
            ReadTilePart(static_cast<size_t>(tile), line * TileSide + within, n, out);
        else
            std::memset(out, 0, static_cast<size_t>(n));
        out += n;
        x += n;
        count -= n;
    }
}

bool HackTileset::TIndexSheet::Holds(size_t tile) const
{
    return WholeInside(FAddresses.at(tile), static_cast<int64_t>(FImages.Size()));
}

uint8_t HackTileset::TIndexSheet::At(int x, int y) const
{
    uint8_t index = 0;
    ReadRow(y, x, 1, &index);
    return index;
}

void THackTileset::DrawTileset(TBitmap32& sheet)
{
    DrawSheet(sheet, nullptr, TKeepIndices::No);
}

void THackTileset::DrawTileset(TBitmap32& sheet, TIndexSheet& indices)
{
    DrawSheet(sheet, &indices, TKeepIndices::Copy);
}

void THackTileset::DrawSheetOnly(TBitmap32& sheet, TIndexSheet& indices)
{
    DrawSheet(sheet, &indices, TKeepIndices::Move, false);
}

void THackTileset::ExpandTilePixelsByValue()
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
    const int64_t imageSize = Section(ImageSection)->Size();
    for (size_t i = 0; i < TileAddresses.size(); ++i) {
        const bool blank = ImagesBrokeOff() && !WholeInside(TileAddresses[i], imageSize);
        for (int32_t j = 0; j < TilePixelCount; ++j) {
            const uint8_t index = blank ? 0 : SectionByte(ImageSection, Add32(TileAddresses[i], j));
            SetRgb(TilePixels[i].data() + 3 * j, Palette[index]);
        }
    }
}

void THackTileset::DrawTilesetByPixel(TBitmap32& sheet)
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

