#include "HackTileset.h"

#include "Hack.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace HackTileset {

using namespace TilesetFormat;

int32_t MaxTiles = 0;
std::string TilesetTitle;
std::array<std::unique_ptr<TMemoryStream>, SectionCount> SectionStreams;
std::array<bool, SectionCount> SectionReady{};
std::array<TPaletteEntry, PaletteEntries> Palette{};
std::vector<int32_t> TileAddresses;
std::vector<TTileRgb> TilePixels;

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

void ReleaseSections()
{
    for (size_t k = 0; k < SectionStreams.size(); ++k) {
        SectionStreams[k].reset();
        SectionReady[k] = false;
    }
}

// Resizes v to exactly n elements, dropping the old values: every caller overwrites them all.
// Growing in place would keep them at the cost of a copy, and may double the capacity: a set
// of 65,536 tiles opened after one of 65,535 would take 384 MiB of pixels instead of 192.
template <typename T>
void ResizeDiscarding(std::vector<T>& v, size_t n)
{
    if (n > v.capacity())
        std::vector<T>().swap(v);
    v.resize(n);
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

// Raises the drawing surface's error when tiles exist but no full row does: the first
// pixel write of the drawing would.
void ClaimSheet(TBitmap32& sheet, size_t tileCount)
{
    sheet.SetWidth(SheetWidth);
    sheet.SetHeight(SheetHeight(static_cast<int32_t>(tileCount)));
    if (tileCount > 0 && sheet.Empty())
        sheet.SetPixel(0, 0, 0);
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
    if (!SectionReady[section]) {
        SectionStreams[section] = std::make_unique<TMemoryStream>();
        // A section that fails to inflate stays empty and reads as zeros: an all-black
        // palette and no tiles, or palette entry 0 for every pixel.
        Hack::UnpackSection(section, *SectionStreams[section]);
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
    LoadPalette();
    LoadTileAddresses();
    ResizeDiscarding(TilePixels, static_cast<size_t>(CheckedTileCount()));
    EnsureSection(ImageSection);

    const TMemoryStream& image = *Section(ImageSection);
    const uint8_t* bytes = image.Data();
    const int64_t size = image.Size();
    for (size_t i = 0; i < TileAddresses.size(); ++i) {
        uint8_t* out = TilePixels[i].data();
        const int64_t address = TileAddresses[i];
        if (address >= 0 && address + TilePixelCount <= size) {
            const uint8_t* src = bytes + address;
            for (int32_t j = 0; j < TilePixelCount; ++j)
                SetRgb(out + 3 * j, Palette[src[j]]);
        } else {
            // Bytes outside the section read as zero, so they take palette entry 0.
            for (int32_t j = 0; j < TilePixelCount; ++j) {
                const int64_t at = address + j;
                SetRgb(out + 3 * j, Palette[at >= 0 && at < size ? bytes[at] : 0]);
            }
        }
    }
}

void ReleaseTileset()
{
    ReleaseSections();
    Hack::CloseDataFile();
}

void DrawTileset(TBitmap32& sheet)
{
    ExpandTilePixels();
    const size_t n = TileAddresses.size();
    ClaimSheet(sheet, n);
    const size_t shown = n / TilesPerRow * TilesPerRow;
    for (size_t i = 0; i < shown; ++i) {
        const int column = static_cast<int>(i % TilesPerRow);
        const int row = static_cast<int>(i / TilesPerRow);
        const uint8_t* src = TilePixels[i].data();
        for (int y = 0; y < TileSide; ++y) {
            uint32_t* dst = sheet.ScanLine(row * TileSide + y) + column * TileSide;
            for (int x = 0; x < TileSide; ++x, src += 3)
                dst[x] = MakeColor(src[0], src[1], src[2]);
        }
    }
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
