/*
 * Builds tileset files in memory, many of them damaged on purpose, writes them to a temporary
 * folder and checks what THackTileset makes of them. A load reads only the header; sections are
 * inflated when the palette, the tile count, the addresses or the pixels are first needed.
 * Failures therefore show at different points: a bad header in the load result, an impossible tile
 * count as an ETilesetError, and a damaged section as zeros. The decoder keeps its state between
 * calls, so tests that load several good files release each one before the next. The last test
 * runs two decoders side by side and compares each with a snapshot taken alone.
 */
#include "TestSupport.h"

#include "tileset/Hack.h"
#include "tileset/HackTileset.h"

#include <limits>
#include <random>

namespace {

using TilesetWriter::PatternContent;

using namespace HackTileset;
using namespace TilesetFormat;
using TilesetWriter::Bytes;

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// Each test is a decoder of its own: the design's operations and state are its members.
class Loader : public ::testing::Test, protected THackTileset {
protected:
    // FDir is destroyed before the decoder, which is a base class, so the file has to be closed
    // here, while the folder object still exists.
    void TearDown() override { ReleaseTileset(); }

    // Each load within a test writes the same file name, so release an open tileset before calling
    // this again.
    LoadResult Load(const Bytes& bytes) { return LoadTileset(FDir.Write("set.tnx", bytes)); }
    LoadResult Load(const TilesetWriter::TTilesetFile& file) { return Load(file.Serialize()); }

    TTempDir FDir;
};

// A tileset whose image section is `image` and whose tiles start at `addresses`.
TilesetWriter::TTilesetFile WithAddresses(const Bytes& image, const std::vector<int32_t>& addresses)
{
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.TileCount = static_cast<int32_t>(addresses.size());
    info.Addresses = addresses;
    // The empty set supplies a valid header and sections 2 and 3; only the info and image sections
    // are replaced.
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(0));
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    file.Sections[ImageSection] = TilesetWriter::TSection::Packed(image);
    return file;
}

TPaletteEntry Colour(int index)
{
    // The fourth stored byte is dropped, as a decoded colour has three channels. The index must be
    // 0 to 255.
    const TilesetWriter::TStoredColour c = TilesetWriter::DistinctPalette()[static_cast<size_t>(index)];
    return {c.Red, c.Green, c.Blue};
}

// The colour of pixel j of tile i as decoded.
TPaletteEntry PixelOf(const THackTileset& tileset, size_t tile, int j)
{
    // Three bytes a pixel in the order red, green, blue: pixel 1023, the last of a tile, is at
    // bytes 3069 to 3071.
    const uint8_t* p = tileset.TilePixels[tile].data() + 3 * j;
    return {p[0], p[1], p[2]};
}

TEST_F(Loader, HeaderResults)
{
    const Bytes good = TilesetWriter::MakeTileset(PatternContent(10)).Serialize();
    // Overwrites bytes in a copy of the good file without changing its length, so a case differs
    // from a loadable file only in what it names.
    auto with = [&good](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    auto cut = [&good](size_t size) { return Bytes(good.begin(), good.begin() + static_cast<long>(size)); };
    struct Case {
        const char* name;
        Bytes file;
        LoadResult result;
        int32_t maxTiles;
    };
    // The cuts show which check comes first. At 183 bytes both the magic and the version are
    // incomplete and the answer is NotATileset; at 184 the magic is whole and only the version is
    // missing. From 222 bytes on the file loads, even though the rest of the header and every
    // section are absent.
    const Case cases[] = {
        {"1.24", good, Loaded, 4096},
        {"1.23", with(VersionOffset, {0x00, 0x02}), Loaded, 1024},
        {"version byte order swapped", with(VersionOffset, {0x02, 0x00}), UnknownVersion, -1},
        {"version 514", with(VersionOffset, {0x02, 0x02}), UnknownVersion, -1},
        {"magic in lower case", with(MagicOffset, {'t', 'i', 'l', 'e'}), NotATileset, -1},
        {"wrong magic, good version", with(MagicOffset, {'T', 'I', 'L', 'F'}), NotATileset, -1},
        {"wrong magic, bad version", with(MagicOffset, {'X'}), NotATileset, -1},
        {"empty file", {}, NotATileset, -1},
        {"ends inside the magic", cut(183), NotATileset, -1},
        {"ends after the magic", cut(184), UnknownVersion, -1},
        {"ends inside the version word", cut(221), UnknownVersion, -1},
        {"ends after the version word", cut(222), Loaded, 4096},
        {"header only", cut(HeaderSize), Loaded, 4096},
    };
    for (const Case& c : cases) {
        // A planted value: a refused header must leave MaxTiles alone, while a good one must set
        // it to 4096 or 1024.
        MaxTiles = -1;
        EXPECT_EQ(Load(c.file), c.result) << c.name;
        EXPECT_EQ(MaxTiles, c.maxTiles) << c.name;
        // The file stays open only for a good header.
        EXPECT_EQ(Hack.DataFile != nullptr, c.result == Loaded) << c.name;
        // Also runs after refused headers, when no file is open, so releasing must be harmless
        // then.
        ReleaseTileset();
    }
    EXPECT_EQ(LoadTileset(FDir.File("missing.tnx")), CannotOpen);
    EXPECT_EQ(Hack.DataFile, nullptr);
    // Linux lets a folder be opened for reading, though not read, so it is a case apart from a
    // missing file. It has to give CannotOpen, not NotATileset.
    EXPECT_EQ(LoadTileset(FDir.Path().string()), CannotOpen);
}

TEST_F(Loader, LoadsAfterAFailedLoad)
{
    EXPECT_EQ(LoadTileset(FDir.File("missing.tnx")), CannotOpen);
    // 300 bytes are more than the 262 of the header, so this is refused for its content and not
    // for its length.
    EXPECT_EQ(Load(Bytes(300, 0)), NotATileset);
    ASSERT_EQ(Load(TilesetWriter::MakeTileset(PatternContent(12))), Loaded);
    ExpandTilePixels();
    EXPECT_EQ(TilePixels.size(), 12u);
}

TEST_F(Loader, RecordsTheSectionTableAndTitle)
{
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(3));
    file.Title.fill('x'); // no zero byte at all
    // The title field is 32 bytes, so the decoder has to stop at its end instead of looking for a
    // terminator.
    file.Sections[2].PackedSize = -7;
    ASSERT_EQ(Load(file), Loaded);
    EXPECT_EQ(TilesetTitle, std::string(32, 'x'));
    const int32_t p0 = static_cast<int32_t>(file.Sections[0].Stored.size());
    const int32_t p1 = static_cast<int32_t>(file.Sections[1].Stored.size());
    // Each start is the one before plus that section's packed size, taken as stored even when
    // negative. With packed sizes of 100 and 50 the starts would be 262, 362, 412 and 405.
    EXPECT_EQ(*Hack.SectionStarts, (std::vector<int32_t>{262, 262 + p0, 262 + p0 + p1, 262 + p0 + p1 - 7}));
    EXPECT_EQ(Hack.PackedSizes->at(2), -7);
    EXPECT_EQ(Hack.UnpackedSizes->size(), 4u);
    EXPECT_FALSE(SectionReady[0]); // nothing inflated before it is needed
}

TEST_F(Loader, DecodesPaletteAddressesAndPixels)
{
    TilesetWriter::TTilesetContent content = PatternContent(20);
    ASSERT_EQ(Load(TilesetWriter::MakeTileset(content)), Loaded);
    ExpandTilePixels();
    ASSERT_EQ(TilePixels.size(), 20u);
    ASSERT_EQ(TileAddresses.size(), 20u);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(Palette[static_cast<size_t>(i)] == Colour(i)) << i;
    for (size_t t = 0; t < 20; ++t) {
        // The tiles lie one after another at 1024 bytes each, so tile 19 starts at 19456.
        EXPECT_EQ(TileAddresses[t], static_cast<int32_t>(t * 1024));
        for (int j = 0; j < 1024; ++j)
            ASSERT_TRUE(PixelOf(*this, t, j) == Colour(content.Tiles[t][static_cast<size_t>(j)])) << t << "/" << j;
    }
}

TEST_F(Loader, TheFourthPaletteByteAndSectionsTwoAndThreeChangeNothing)
{
    TilesetWriter::TTilesetContent content = PatternContent(10);
    ASSERT_EQ(Load(TilesetWriter::MakeTileset(content)), Loaded);
    ExpandTilePixels();
    const auto reference = TilePixels;
    ReleaseTileset();

    // Inverting changes the fourth byte of every entry, so a decoder that used it would give other
    // pixels than the reference.
    for (auto& c : content.Palette)
        c.Fourth = static_cast<uint8_t>(~c.Fourth);
    // One file has bytes that were never packed in sections 2 and 3 and a false unpacked size. The
    // other ends after section 1 yet declares 999999 packed bytes for section 2. Neither may
    // matter, since the decoder has no need to inflate these sections.
    TilesetWriter::TTilesetFile garbageAfter = TilesetWriter::MakeTileset(content);
    garbageAfter.Sections[2] = TilesetWriter::TSection::Raw(Bytes(40, 0xEE));
    garbageAfter.Sections[2].UnpackedSize = 12345;
    garbageAfter.Sections[3] = TilesetWriter::TSection::Raw(Bytes(9, 0x01));
    TilesetWriter::TTilesetFile endsAfterSection1 = TilesetWriter::MakeTileset(content);
    endsAfterSection1.Sections[2].Stored.clear();
    endsAfterSection1.Sections[3].Stored.clear();
    endsAfterSection1.Sections[2].PackedSize = 999999;

    for (const auto* file : {&garbageAfter, &endsAfterSection1}) {
        ASSERT_EQ(Load(*file), Loaded);
        ExpandTilePixels();
        EXPECT_EQ(TilePixels, reference);
        EXPECT_FALSE(SectionReady[2]);
        EXPECT_FALSE(SectionReady[3]);
        ReleaseTileset();
    }
}

TEST_F(Loader, AddressTablePlaceDependsOnTheVersion)
{
    // One info section with a table at both places: 3076 says tile 0 is at 1024, 9220 at 2048.
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.TileCount = 1;
    info.MaxTilesForTable = MaxTiles124;
    info.Addresses = {2048};
    Bytes plain = info.Build();
    // Low byte first, this is 4 × 256 = 1024. The table that Build wrote starts at 9220, so the
    // patch at 3076 leaves it whole.
    const Bytes at3076 = {0x00, 0x04, 0x00, 0x00};
    std::copy(at3076.begin(), at3076.end(), plain.begin() + 3076);
    // Both places fit 1028 + 2 × the version's most tiles: 1028 + 2048 = 3076 and 1028 + 8192 =
    // 9220.
    ASSERT_EQ(AddressTableOffset(MaxTiles123), 3076);
    ASSERT_EQ(AddressTableOffset(MaxTiles124), 9220);

    for (auto [version, address] : {std::pair{Version123, 1024}, std::pair{Version124, 2048}}) {
        TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(0));
        file.VersionWord = version;
        file.Sections[InfoSection] = TilesetWriter::TSection::Packed(plain);
        ASSERT_EQ(Load(file), Loaded);
        LoadTileAddresses();
        EXPECT_EQ(TileAddresses, std::vector<int32_t>{address}) << version;
        ReleaseTileset();
    }
}

TEST_F(Loader, AddressesAnywhere)
{
    Bytes image(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(1 + i % 255); // never index 0
    // The cases are a shared address, one just past the end, one straddling each end, and the
    // extremes of the type. At 4095 only the first pixel lies in the section. From Int32Max - 10,
    // pixel 11 would already overflow 32 bits, so positions need a wider type.
    const std::vector<int32_t> addresses = {100, 100, 4096, 4096 - 512, -32, Int32Max - 10, Int32Min, 4095};
    ASSERT_EQ(Load(WithAddresses(image, addresses)), Loaded);
    ExpandTilePixels();
    // Works out the expected index independently, in 64 bits: the image byte where the position
    // lies inside the section, otherwise 0. A failed ASSERT_TRUE leaves only this lambda, so the
    // loops below go on and report further wrong pixels.
    auto expect = [&](size_t tile, int j, int64_t at) {
        const int index = at >= 0 && at < 4096 ? image[static_cast<size_t>(at)] : 0;
        ASSERT_TRUE(PixelOf(*this, tile, j) == Colour(index)) << "tile " << tile << " pixel " << j;
    };
    for (size_t t = 0; t < addresses.size(); ++t)
        for (int j = 0; j < 1024; ++j)
            expect(t, j, int64_t(addresses[t]) + j);
    EXPECT_EQ(TilePixels[0], TilePixels[1]); // a shared address, identical pixels
    // 512 before the end: the top 16 rows come from the section, the rest is entry 0.
    EXPECT_TRUE(PixelOf(*this, 3, 511) == Colour(image[4095]));
    // Tile 3 starts at 3584, so pixel 511 is byte 4095, the last one, and pixel 512 is the first
    // past the end.
    EXPECT_TRUE(PixelOf(*this, 3, 512) == Colour(0));
    // -32: the top row is entry 0, the rest the section's first 992 bytes.
    EXPECT_TRUE(PixelOf(*this, 4, 31) == Colour(0));
    EXPECT_TRUE(PixelOf(*this, 4, 32) == Colour(image[0]));
}

TEST_F(Loader, DamagedSectionsReadAsZeros)
{
    TilesetWriter::TTilesetFile badInfo = TilesetWriter::MakeTileset(PatternContent(10));
    // Byte 5 comes after zlib's two-byte header, so the damage is in the compressed data. The load
    // still succeeds because nothing is inflated yet; afterwards the count and the palette read as
    // zero.
    badInfo.Sections[InfoSection].Stored[5] ^= 0xFF;
    ASSERT_EQ(Load(badInfo), Loaded);
    ExpandTilePixels();
    EXPECT_EQ(GetTileCount(), 0);
    EXPECT_TRUE(TilePixels.empty());
    EXPECT_TRUE(Palette[7] == TPaletteEntry{});
    ReleaseTileset();

    TilesetWriter::TTilesetFile badImage = TilesetWriter::MakeTileset(PatternContent(10));
    // The info section is intact, so ten tiles with their addresses still exist. Their pixels fall
    // back to index 0, which shows as the colour of palette entry 0 and not as a zeroed colour.
    badImage.Sections[ImageSection].Stored.resize(10);
    ASSERT_EQ(Load(badImage), Loaded);
    ExpandTilePixels();
    ASSERT_EQ(TilePixels.size(), 10u);
    for (size_t t = 0; t < 10; ++t)
        for (int j = 0; j < 1024; j += 97)
            EXPECT_TRUE(PixelOf(*this, t, j) == Colour(0));
    ReleaseTileset();

    // An unpacked size that lies does not matter: the data is used as inflated.
    TilesetWriter::TTilesetContent content = PatternContent(10);
    TilesetWriter::TTilesetFile lying = TilesetWriter::MakeTileset(content);
    lying.Sections[ImageSection].UnpackedSize = 3;
    lying.Sections[InfoSection].UnpackedSize = 1 << 30;
    ASSERT_EQ(Load(lying), Loaded);
    ExpandTilePixels();
    // The last pixel of the last tile is byte 10239 of the image section, far beyond the declared
    // 3, so trusting that size would lose it.
    EXPECT_TRUE(PixelOf(*this, 9, 1023) == Colour(content.Tiles[9][1023]));
}

TEST_F(Loader, ZeroTilesStillReadsThePalette)
{
    ASSERT_EQ(Load(TilesetWriter::MakeTileset(PatternContent(0))), Loaded);
    ExpandTilePixels();
    EXPECT_TRUE(TileAddresses.empty());
    EXPECT_TRUE(TilePixels.empty());
    EXPECT_TRUE(Palette[255] == Colour(255));
}

TEST_F(Loader, SectionsInflateOncePerLoad)
{
    ASSERT_EQ(Load(TilesetWriter::MakeTileset(PatternContent(10))), Loaded);
    EnsureSection(0);
    // Kept only to compare addresses: the same object after further calls means the section was
    // not inflated again. ReleaseTileset frees it, so it must not be dereferenced after that.
    TMemoryStream* first = SectionStreams[0].get();
    ASSERT_NE(first, nullptr);
    EnsureSection(0);
    GetTileCount();
    EXPECT_EQ(SectionStreams[0].get(), first);
    EXPECT_EQ(GetTileCount(), 10);
    ReleaseTileset();
    EXPECT_EQ(SectionStreams[0], nullptr);
    EXPECT_FALSE(SectionReady[0]);

    ASSERT_EQ(Load(TilesetWriter::MakeTileset(PatternContent(30))), Loaded);
    EXPECT_EQ(GetTileCount(), 30); // inflated afresh from the new file
}

TEST_F(Loader, BadTileCountsFailBeforeAnythingIsAllocated)
{
    ASSERT_EQ(Load(TilesetWriter::MakeTileset(PatternContent(10))), Loaded);
    ExpandTilePixels();
    ReleaseTileset();
    // Release keeps the decoded tiles, so the ten addresses and these pixels remain as a mark. If
    // they are unchanged after the error, the count was refused before either table was resized.
    const auto pixelsBefore = TilePixels.size();
    for (int32_t count : {-1, Int32Min, MaxTileCount + 1, Int32Max}) {
        TilesetWriter::TInfoSection info;
        info.TileCount = count;
        TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(0));
        file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
        ASSERT_EQ(Load(file), Loaded);
        // Caught by hand, as the message is checked too: it has to contain the offending count.
        try {
            ExpandTilePixels();
            ADD_FAILURE() << "no error for a count of " << count;
        } catch (const ETilesetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(count)), std::string::npos) << e.what();
        }
        EXPECT_EQ(TileAddresses.size(), 10u) << count;
        EXPECT_EQ(TilePixels.size(), pixelsBefore) << count;
        ReleaseTileset();
    }
}

TEST_F(Loader, SpansGiveWhatPerValueReadsGive)
{
    // The fixed seed makes a failure repeatable with the same standard library; how the
    // distributions turn its numbers into addresses may differ between libraries.
    std::mt19937 random(1234);
    Bytes image(20000);
    for (auto& b : image)
        b = static_cast<uint8_t>(random());
    std::vector<int32_t> addresses;
    // Reaches past both ends of the 20000-byte image by more than a tile, so tiles fall wholly
    // outside, across an edge or wholly inside. One address in five is drawn from the full 32-bit
    // range instead.
    std::uniform_int_distribution<int32_t> near(-1500, 21500);
    std::uniform_int_distribution<int32_t> any(Int32Min, Int32Max);
    for (int i = 0; i < 300; ++i)
        addresses.push_back(i % 5 == 0 ? any(random) : near(random));
    // Exact edges that chance may miss: -1024 ends just before the section and -1023 has one pixel
    // in it, while 18976 is the last address that fits whole and 18977 has one pixel outside.
    addresses.insert(addresses.end(), {-1024, -1023, -1, 0, 20000 - 1024, 20000 - 1023, 20000, Int32Max, Int32Min});
    for (uint16_t version : {Version123, Version124}) {
        TilesetWriter::TTilesetFile file = WithAddresses(image, addresses);
        file.VersionWord = version;
        // The table runs past the end of the info section when it is read at the other place.
        ASSERT_EQ(Load(file), Loaded);
        ExpandTilePixels();
        // Copies, because the second expansion writes to the same members.
        const auto palette = Palette;
        const auto tileAddresses = TileAddresses;
        const auto tilePixels = TilePixels;
        ExpandTilePixelsByValue();
        EXPECT_EQ(TileAddresses, tileAddresses) << version;
        EXPECT_TRUE(TilePixels == tilePixels) << version;
        for (size_t i = 0; i < 256; ++i)
            EXPECT_TRUE(Palette[i] == palette[i]);
        EXPECT_EQ(SectionStreams[0]->Position(), 0);
        ReleaseTileset();
    }
}

TEST_F(Loader, ReadOnlyFileLoads)
{
    const std::string path = FDir.Write("ro.tnx", TilesetWriter::MakeTileset(PatternContent(10)).Serialize());
    // The loader must ask for read access only. Root can open the file for writing regardless, so
    // the check has force only for an ordinary user.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(LoadTileset(path), Loaded);
}

} // namespace

namespace {

// What a decoder gives of a file alone: its colours, addresses, palette and sheet.
struct TDecoded {
    TTilePixels Pixels;
    std::vector<int32_t> Addresses;
    TPalette Palette{};
    std::vector<uint32_t> Sheet;

    // The initializers follow the order of the members, so reordering the fields means reordering
    // these. Everything is copied, which lets a snapshot outlive its decoder and its sheet. The
    // tileset must already be expanded or drawn.
    static TDecoded Of(THackTileset& tileset, const TBitmap32& sheet)
    {
        return {tileset.TilePixels, tileset.TileAddresses, tileset.Palette,
                std::vector<uint32_t>(sheet.Bits(), sheet.Bits() + size_t(sheet.Width()) * size_t(sheet.Height()))};
    }
    bool operator==(const TDecoded& other) const
    {
        return Pixels == other.Pixels && Addresses == other.Addresses && Palette == other.Palette && Sheet == other.Sheet;
    }
};

TDecoded DecodedAlone(const std::string& path)
{
    THackTileset tileset;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(tileset.LoadTileset(path), Loaded);
    TBitmap32 sheet;
    // Drawing expands the tiles itself, so the pixels and addresses are filled in by the time the
    // snapshot is taken.
    tileset.DrawTileset(sheet);
    return TDecoded::Of(tileset, sheet);
}

} // namespace

// Two decoders used in turn, step by step, never meet: each gives what it gives alone, and
// releasing one leaves the other open.
TEST(Decoders, TwoUsedInTurnNeverMeet)
{
    TTempDir dir;
    // The sets differ in version, tile count and pattern argument, so state leaking from one
    // decoder to the other would show in the limits, the counts or the pixels.
    const std::string a = dir.Write("a.tnx", TilesetWriter::MakeTileset(PatternContent(30, Version123, 7)).Serialize());
    const std::string b = dir.Write("b.tnx", TilesetWriter::MakeTileset(PatternContent(300, Version124, 9)).Serialize());
    const TDecoded aloneA = DecodedAlone(a);
    const TDecoded aloneB = DecodedAlone(b);
    // If both files decoded alike, a mix-up would pass unnoticed and the comparisons below would
    // prove nothing.
    ASSERT_FALSE(aloneA == aloneB);

    THackTileset first, second;
    ASSERT_EQ(first.LoadTileset(a), Loaded);
    ASSERT_EQ(second.LoadTileset(b), Loaded);
    EXPECT_EQ(first.MaxTiles, MaxTiles123);
    EXPECT_EQ(second.MaxTiles, MaxTiles124);
    // The two are kept at different stages on purpose: one has read its palette while the other
    // has inflated only its image section.
    first.LoadPalette();
    second.EnsureSection(ImageSection);
    EXPECT_EQ(first.GetTileCount(), 30);
    EXPECT_EQ(second.GetTileCount(), 300);
    first.LoadTileAddresses();
    second.ExpandTilePixels();
    TBitmap32 sheetA, sheetB;
    first.DrawTileset(sheetA);
    first.ReleaseTileset();
    EXPECT_EQ(first.Hack.DataFile, nullptr);
    ASSERT_NE(second.Hack.DataFile, nullptr) << "released with the other";
    second.DrawTileset(sheetB);
    // The first decoder is already released here; its pixels, addresses and palette stay readable,
    // and only the file and the inflated sections are gone.
    EXPECT_TRUE(TDecoded::Of(first, sheetA) == aloneA);
    EXPECT_TRUE(TDecoded::Of(second, sheetB) == aloneB);

    // The same file open in both at once: each reads it whole.
    ASSERT_EQ(first.LoadTileset(b), Loaded);
    TBitmap32 again;
    first.DrawTileset(again);
    EXPECT_TRUE(TDecoded::Of(first, again) == aloneB);
}
