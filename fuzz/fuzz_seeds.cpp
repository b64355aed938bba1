// Writes the seed corpora of the fuzz targets, made at build time with the tileset writer:
//   fuzz_seeds <folder>  →  <folder>/open, <folder>/section, <folder>/copydata
// Tilesets are small (few tiles) so that each run is fast; some have stored (level 0)
// sections, whose tile count and addresses the fuzzer can change byte for byte.

#include "FuzzSupport.h"

#include "platform/CopyData.h"
#include "platform/LittleEndian.h"
#include "tileset/TilesetWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace TilesetFormat;
using TilesetWriter::Bytes;
namespace fs = std::filesystem;

// The content depends on the arguments alone, so two calls that differ only in level describe the
// same set packed differently; WriteOpenSeeds relies on this when it swaps a section.
TilesetWriter::TTilesetContent Content(int tiles, uint16_t version, int level)
{
    TilesetWriter::TTilesetContent c =
        TilesetWriter::PatternContent(tiles, version, static_cast<uint32_t>(tiles + version));
    c.Title = std::string("Seed ") + VersionLabel(MaxTilesOf(version));
    c.Level = level;
    return c;
}

void WriteOpenSeeds(const fs::path& folder)
{
    auto write = [&folder](const std::string& name, const Bytes& bytes) {
        TilesetWriter::WriteFile((folder / (name + ".tnx")).string(), bytes);
    };
    for (uint16_t version : {Version123, Version124}) {
        const std::string label = VersionLabel(MaxTilesOf(version));
        // With ten tiles a row, 1 is short of a full row and ends as NothingToShow, 10 and 20 fill
        // their rows, and 11 leaves one tile over. All stay below DrawnTileLimit, so fuzz_open
        // does not skip them.
        for (int tiles : {0, 1, 10, 11, 20})
            write(label + "-" + std::to_string(tiles) + "-tiles",
                  TilesetWriter::MakeTileset(Content(tiles, version, 6)).Serialize());

        // The info section stored: count and addresses lie in the file as they are read.
        TilesetWriter::TTilesetFile stored = TilesetWriter::MakeTileset(Content(10, version, 9));
        const TilesetWriter::TTilesetContent content = Content(10, version, 0);
        // The section moves as a whole, its PackedSize and UnpackedSize with it, so the recorded
        // sizes still fit the stored bytes. The other section keeps level 9.
        stored.Sections[InfoSection] = TilesetWriter::MakeTileset(content).Sections[InfoSection];
        write(label + "-stored-info", stored.Serialize());
    }
    // Every section stored, the image too.
    write("1.23-stored-all", TilesetWriter::MakeTileset(Content(10, Version123, 0)).Serialize());

    // Header-level damage the fuzzer would take long to find by itself.
    TilesetWriter::TTilesetFile lying = TilesetWriter::MakeTileset(Content(10, Version123, 6));
    // Section 1 starts at HeaderSize plus this size, so the negative value puts its start at 0, on
    // the header itself.
    lying.Sections[0].PackedSize = -static_cast<int32_t>(HeaderSize);
    lying.Sections[1].UnpackedSize = 1 << 30;
    write("1.23-negative-packed-size", lying.Serialize());
    Bytes header = TilesetWriter::MakeTileset(Content(0, Version124, 6)).Serialize();
    // The sizes in the header stay as they were, but no section bytes follow them.
    header.resize(HeaderSize);
    write("1.24-header-only", header);
}

// The sizes are taken as given and never checked against stream, so a seed can lie about them.
// With prefill and shift at 0 the target starts empty and the stream is read from byte 10.
Bytes SectionInput(int32_t packed, int32_t unpacked, const Bytes& stream, uint8_t prefill = 0,
                   int8_t shift = 0)
{
    Bytes input(FuzzInput::SectionStreamAt, 0);
    LittleEndian::PutInt32(&input[FuzzInput::SectionPackedAt], packed);
    LittleEndian::PutInt32(&input[FuzzInput::SectionUnpackedAt], unpacked);
    // Kept as a two's complement byte, which fuzz_section casts back: -1 is stored as 0xFF and
    // moves the start to 9.
    input[FuzzInput::SectionShiftAt] = static_cast<uint8_t>(shift);
    input[FuzzInput::SectionPrefillAt] = prefill;
    input.insert(input.end(), stream.begin(), stream.end());
    return input;
}

void WriteSectionSeeds(const fs::path& folder)
{
    Bytes ramp(1500);
    // i * 7 alone would repeat every 256 bytes; i / 256 raises each further block by one, so byte
    // 0 is 0 and byte 256 is 1.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const Bytes zeros(4096, 0);
    int n = 0;
    auto write = [&folder, &n](const Bytes& bytes) {
        TilesetWriter::WriteFile((folder / ("section-" + std::to_string(n++) + ".bin")).string(), bytes);
    };
    // Records the true sizes of both forms, so these seeds take the path where UnpackSection
    // succeeds.
    auto exact = [&write](const Bytes& plain, int level, uint8_t prefill = 0) {
        const Bytes stream = TilesetWriter::Deflate(plain, level);
        write(SectionInput(static_cast<int32_t>(stream.size()), static_cast<int32_t>(plain.size()),
                           stream, prefill));
    };
    for (int level : {0, 1, 6, 9})
        exact(ramp, level);
    exact(zeros, 9);
    // Even empty input deflates to a few bytes, so the packed size is above 0 while the unpacked
    // size is 0.
    exact({}, 6);
    // The low four bits are the bytes already there, the high four the position. 0x32 means 2
    // bytes and position 3, so index 2 reads as zero and the target ends at 43 bytes; 0x52 means
    // position 5, zeros at 2 to 4 and 45 bytes.
    exact(Bytes(ramp.begin(), ramp.begin() + 40), 6, 0x32); // appended after what is there
    exact(Bytes(ramp.begin(), ramp.begin() + 40), 6, 0x52); // a gap before the append

    const Bytes stream = TilesetWriter::Deflate(ramp, 6);
    const auto size = static_cast<int32_t>(stream.size());
    // All 1,500 bytes still inflate, but fuzz_section accepts only false as the result, since
    // 1,000 was recorded.
    write(SectionInput(size, 1000, stream));            // the recorded size lies
    write(SectionInput(size + 300, 1500, stream));      // packed size past the file's end
    write(SectionInput(size - 20, 1500, stream));       // the stream is cut short
    Bytes trailing = stream;
    trailing.insert(trailing.end(), 64, 0x5A);
    write(SectionInput(static_cast<int32_t>(trailing.size()), 1500, trailing)); // bytes after the end
}

// pieces may hold at most 15 sizes: the target masks the count with 15, so 16 would read as 0 and
// the sizes would become part of the stream.
Bytes CopyDataInput(const std::vector<uint16_t>& pieces, const Bytes& stream)
{
    Bytes input{static_cast<uint8_t>(pieces.size())};
    for (uint16_t piece : pieces)
        LittleEndian::Append(input, piece, FuzzInput::PieceSizeBytes);
    input.insert(input.end(), stream.begin(), stream.end());
    return input;
}

void WriteCopyDataSeeds(const fs::path& folder)
{
    int n = 0;
    auto write = [&folder, &n](const Bytes& bytes) {
        TilesetWriter::WriteFile((folder / ("copydata-" + std::to_string(n++) + ".bin")).string(), bytes);
    };
    auto wire = [](const std::u16string& path) { return EncodeCopyData(MakeCopyData(path)); };
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    write(CopyDataInput({}, wire(u"/home/user/levels/castle.tnx")));
    // Cuts fall after bytes 5, 12, 17 and so on, regardless of where the first record ends. The
    // names have six units and one unit after the dot, either side of the three that CheckRecord
    // allows a trimmed path.
    write(CopyDataInput({5, 7}, join(wire(u"C:\\Games\\Tarnix\\a.tnxbak"), wire(u"b.c"))));
    write(CopyDataInput({1}, wire(u"/tmp/\u00e9t\u00e9.d\u00e9/set.TNX")));
    write(CopyDataInput({}, wire(u"")));
    // The length 10 is passed because a plain literal would end at the zero unit and lose the
    // tail.
    write(CopyDataInput({12}, wire(std::u16string(u"x.tnx\0tail", 10))));

    TCopyDataStruct odd = MakeCopyData(u"odd.tnx");
    // cbData and lpData shrink together, so the record stays valid but ends in half a UTF-16 unit.
    odd.cbData -= 1;
    odd.lpData.pop_back();
    odd.dwData = 0x1122334455667788u;
    // The 0 makes an append of no bytes; the other sizes keep the stream moving.
    write(CopyDataInput({3, 0, 200}, join(EncodeCopyData(odd), wire(u"next.tnx"))));

    write(CopyDataInput({}, wire(std::u16string(2000, u'a') + u".tnx")));

    TCopyDataStruct tooLong;
    // The size in the header alone is over the limit, so lpData can stay empty. The good record
    // sent before it must come out however the stream is cut.
    tooLong.cbData = MaxCopyDataBytes + 1;
    Bytes malformed = EncodeCopyData(tooLong);
    write(CopyDataInput({}, join(wire(u"first.tnx"), malformed)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        for (const char* name : {"open", "section", "copydata"}) {
            // Seeds left from an earlier run under other names would otherwise stay in the corpus.
            // Only these three subfolders of root are deleted, with all they hold.
            fs::remove_all(root / name);
            fs::create_directories(root / name);
        }
        WriteOpenSeeds(root / "open");
        WriteSectionSeeds(root / "section");
        WriteCopyDataSeeds(root / "copydata");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
