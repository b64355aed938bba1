/*
 * Writes an edited tileset to a new file while copying the sections the edits leave alone just as
 * they are stored. ReadStoredTileset takes a file apart and keeps it open; RewriteTileset works
 * out the wanted tiles and palette, lets PlanImage place the edited images and describes the new
 * file as a list of TSegment pieces. That one list drives both Write and CompareBytes. The result
 * is built under a temporary path, read back with the same reader, and committed to its final name
 * only when the comparisons hold.
 */
#include "TilesetRewrite.h"

#include "platform/FileCommit.h"
#include "platform/LittleEndian.h"
#include "tileset/Hack.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <set>

namespace TilesetRewrite {

using namespace TilesetFormat;

// A section that could not be unpacked is recorded in InfoFailed or ImageFailed while the result
// still reads Opened; RewriteTileset then refuses just the edits that need that section. On
// success File stays open, because the rewrite copies untouched bytes from it.
TOpenResult ReadStoredTileset(const std::string& path, TStoredTileset& tileset)
{
    tileset = TStoredTileset();
    THackTileset decoder; // released on every way out
    const THackTileset::LoadResult loaded = decoder.LoadTileset(path);
    if (loaded != HackTileset::Loaded)
        return {loaded == HackTileset::CannotOpen    ? TOpenStatus::CannotOpen
                : loaded == HackTileset::NotATileset ? TOpenStatus::NotATileset
                                                     : TOpenStatus::UnknownVersion};
    try {
        // Both sections are unpacked first, since the palette and the address table come out of
        // the info section and the tiles' indices out of the image section.
        decoder.EnsureSection(InfoSection);
        decoder.EnsureSection(ImageSection);
        decoder.LoadPalette();
        decoder.LoadTileAddresses();
        // Copies the unpacked bytes, because the decoder's streams do not outlast its release.
        const auto take = [&](int k, TBytes& into) {
            const TMemoryStream& stream = *decoder.SectionStreams[static_cast<size_t>(k)];
            into.assign(stream.Data(), stream.Data() + stream.Size());
        };
        take(InfoSection, tileset.Info);
        take(ImageSection, tileset.Image);
        tileset.InfoFailed = decoder.SectionFailed[InfoSection];
        tileset.ImageFailed = decoder.SectionFailed[ImageSection];
        tileset.Palette = decoder.Palette;
        tileset.Addresses = decoder.TileAddresses;
        tileset.MaxTiles = decoder.MaxTiles;
        for (size_t k = 0; k < SectionCount; ++k) {
            tileset.Starts[k] = (*decoder.Hack.SectionStarts)[k];
            tileset.PackedSizes[k] = (*decoder.Hack.PackedSizes)[k];
            tileset.UnpackedSizes[k] = (*decoder.Hack.UnpackedSizes)[k];
        }
        // Tiles lie one after another, 1024 bytes each, so tile i starts at i * 1024 whatever its
        // address in the image section; tiles that share an image each get a copy.
        tileset.Tiles.resize(decoder.TileAddresses.size() * TilePixelCount);
        std::array<uint8_t, TilePixelCount> spare;
        for (size_t i = 0; i < decoder.TileAddresses.size(); ++i)
            std::memcpy(tileset.Tiles.data() + i * TilePixelCount, decoder.TileIndices(i, spare), TilePixelCount);
    } catch (const HackTileset::ETilesetError&) {
        return {TOpenStatus::BadTileCount, decoder.GetTileCount()};
    } catch (const std::bad_alloc&) {
        return {TOpenStatus::OutOfMemory};
    }
    // The decoder lets go of the file before it is opened again for the raw bytes.
    decoder.ReleaseTileset();
    tileset.Path = path;
    tileset.File = TFileStream::Open(path);
    if (!tileset.File)
        return {TOpenStatus::CannotOpen};
    // The true size is kept beside the header, so a file shorter than 262 bytes can still be told
    // from one whose header is whole.
    tileset.FileSize = tileset.File->Size();
    ReadZeroFilled(*tileset.File, 0, tileset.Header.data(), HeaderSize);
    return {};
}

namespace {

// A piece of the new file: bytes of the original file, or bytes made here.
struct TSegment {
    int64_t From = 0; // in the original file, when Made is null
    int64_t Size = 0;
    // Not owned: the buffer must outlive the segment list and keep at least Size bytes. From has
    // no meaning when this is set.
    const TBytes* Made = nullptr;
};

// One MiB, the most that is held in memory at a time when ranges of the original are copied or
// compared.
constexpr size_t CopyChunk = size_t(1) << 20;

// Writes the segments in list order, which is the order of the new file. It stops at the first
// short fwrite, and the caller then reads errno for the reason.
bool Write(std::FILE* out, const TStoredTileset& original, const std::vector<TSegment>& segments)
{
    TBytes buffer;
    for (const TSegment& s : segments) {
        if (s.Made) {
            if (s.Size > 0 && std::fwrite(s.Made->data(), 1, static_cast<size_t>(s.Size), out) != size_t(s.Size))
                return false;
            continue;
        }
        buffer.resize(CopyChunk);
        for (int64_t done = 0; done < s.Size;) {
            const auto n = static_cast<size_t>(std::min<int64_t>(s.Size - done, CopyChunk));
            ReadZeroFilled(*original.File, s.From + done, buffer.data(), static_cast<int64_t>(n));
            if (std::fwrite(buffer.data(), 1, n, out) != n)
                return false;
            done += static_cast<int64_t>(n);
        }
    }
    return true;
}

// Whether the file written holds exactly the segments; where not, what differs.
std::string CompareBytes(TFileStream& written, const TStoredTileset& original, const std::vector<TSegment>& segments)
{
    int64_t total = 0;
    for (const TSegment& s : segments)
        total += s.Size;
    // The length is compared first, so extra bytes at the end, which no segment covers, are caught
    // too.
    if (written.Size() != total)
        return "it is " + std::to_string(written.Size()) + " bytes long, not " + std::to_string(total);
    TBytes got(CopyChunk), want(CopyChunk);
    // Where the current segment starts in the new file. It differs from s.From as soon as an
    // earlier section has changed its length.
    int64_t at = 0;
    for (const TSegment& s : segments) {
        for (int64_t done = 0; done < s.Size;) {
            const auto n = static_cast<size_t>(std::min<int64_t>(s.Size - done, CopyChunk));
            ReadZeroFilled(written, at + done, got.data(), static_cast<int64_t>(n));
            const uint8_t* expected = nullptr;
            if (s.Made) {
                expected = s.Made->data() + done;
            } else {
                ReadZeroFilled(*original.File, s.From + done, want.data(), static_cast<int64_t>(n));
                expected = want.data();
            }
            // The offset reported is the start of the chunk that differs, so the first wrong byte
            // lies there or up to one MiB further on.
            if (std::memcmp(got.data(), expected, n) != 0)
                return "its bytes differ from offset " + std::to_string(at + done) + " on";
            done += static_cast<int64_t>(n);
        }
        at += s.Size;
    }
    return "";
}

// How many bytes of the stored section the zlib stream takes; the rest were never read.
// -1 when the stream does not end inside the section.
int64_t StreamLength(TFileStream& file, int64_t start, int64_t packed)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return -1;
    TBytes in(std::min<int64_t>(packed, CopyChunk)), out(CopyChunk);
    int64_t fed = 0;
    int status = Z_OK;
    // The loop ends at the stream's end, on a zlib error, or when the section's bytes run out
    // first; only the first of these gives a length.
    while (status == Z_OK) {
        if (zs.avail_in == 0) {
            if (fed == packed)
                break;
            const int64_t n = std::min<int64_t>(packed - fed, static_cast<int64_t>(in.size()));
            ReadZeroFilled(file, start + fed, in.data(), n);
            fed += n;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        status = inflate(&zs, Z_NO_FLUSH);
    }
    // Input handed over but not consumed is taken off again: 5000 bytes fed with 12 left over
    // means the stream took 4988.
    const int64_t used = fed - zs.avail_in;
    inflateEnd(&zs);
    return status == Z_STREAM_END ? used : -1;
}

// Appends to out after what it already holds. The buffer first grows to zlib's upper bound for
// this size, so the output has room, and is then cut to the length really used.
bool ZlibDeflate(const uint8_t* data, size_t size, TBytes& out)
{
    uLongf length = compressBound(static_cast<uLong>(size));
    const size_t at = out.size();
    out.resize(at + length);
    if (compress2(out.data() + at, &length, data, static_cast<uLong>(size), 6) != Z_OK)
        return false;
    out.resize(at + length);
    return true;
}

// The 1024 indices at address of image as the drawing reads them: zeros outside it.
const uint8_t* TileAt(const TBytes& image, int64_t address, uint8_t* out)
{
    // A tile wholly inside is not copied: the pointer leads into image and holds only until image
    // changes. Otherwise the result is out, which needs 1024 bytes.
    if (address >= 0 && address + TilePixelCount <= static_cast<int64_t>(image.size()))
        return image.data() + address;
    // With an image of 3000 bytes and address 2500, the first 500 indices come from the image and
    // the other 524 are 0. A negative address gives its zeros at the front.
    for (int64_t j = 0; j < TilePixelCount; ++j) {
        const int64_t at = address + j;
        out[j] = at >= 0 && at < static_cast<int64_t>(image.size()) ? image[static_cast<size_t>(at)] : 0;
    }
    return out;
}

// Keeps messages short: eleven tiles with the default limit give eight numbers followed by " and 3
// more".
std::string Listed(const std::vector<size_t>& tiles, size_t most = 8)
{
    std::string text;
    for (size_t k = 0; k < tiles.size() && k < most; ++k)
        text += (k ? ", " : "") + std::to_string(tiles[k]);
    if (tiles.size() > most)
        text += " and " + std::to_string(tiles.size() - most) + " more";
    return text;
}

// Builds a fresh result, so a refusal carries only status and message and not the tile lists
// gathered so far.
TRewriteResult Refused(TRewriteStatus status, std::string message)
{
    TRewriteResult result;
    result.Status = status;
    result.Message = std::move(message);
    return result;
}

// The new image section and address table: edited tiles written at their own addresses, or
// (Unshare) those that cannot be given an image of their own at the end. Fills result's
// tile lists; a refusal comes back as its status.
struct TImagePlan {
    TBytes Image;
    // One entry for each tile of the file, including those that stay where they were.
    std::vector<int32_t> Addresses;
};

// Searches in rounds. Each round starts from the original image, writes the edited tiles that
// stay, appends the moved ones and checks how every tile would then read. Tiles behind a wrong
// result join moved and the next round begins. Only edited tiles are moved, so changed must be in
// ascending order for the binary search below, and at most one round more than there are edited
// tiles is needed.
TRewriteResult PlanImage(const TStoredTileset& original, const std::vector<size_t>& changed,
                         const TBytes& expected, bool unshare, TImagePlan& plan)
{
    const size_t n = original.TileCount();
    const auto imageSize = static_cast<int64_t>(original.Image.size());
    const auto inside = [&](size_t t) {
        const int64_t a = original.Addresses[t];
        return a >= 0 && a + TilePixelCount <= imageSize;
    };
    std::set<size_t> moved;
    for (size_t t : changed) {
        // An image that lies even partly outside the section has no room to be written in place,
        // so such a tile starts out as moved.
        if (inside(t))
            continue;
        if (!unshare)
            return Refused(TRewriteStatus::CannotRewrite,
                           "Tile " + std::to_string(t) + "'s image lies outside the image section, so it cannot be "
                           "written in place; --unshare gives it an image of its own");
        moved.insert(t);
    }
    std::array<uint8_t, TilePixelCount> got;
    for (size_t round = 0; round <= changed.size(); ++round) {
        plan.Image = original.Image;
        plan.Addresses = original.Addresses;
        // Tiles with the same or overlapping addresses overwrite each other here, the later one
        // winning. That is allowed for now, since the check below finds any tile that comes out
        // wrong.
        for (size_t t : changed)
            if (!moved.count(t))
                std::memcpy(plan.Image.data() + original.Addresses[t], expected.data() + t * TilePixelCount,
                            TilePixelCount);
        if (!moved.empty()) {
            // The new images go where no tile that stays reads: a tile reading past the end
            // reads zeros, and so does the gap left before them.
            const int64_t length = static_cast<int64_t>(moved.size()) * TilePixelCount;
            int64_t start = imageSize;
            // Passes are repeated until one changes nothing, because a shift can bring the block
            // over a tile already looked at. With a 2048-byte image, one moved tile and a staying
            // tile at address 1500, that tile reads up to 2524, so start goes from 2048 to 2524
            // and the new image ends at 3548.
            for (bool shifted = true; shifted;) {
                shifted = false;
                for (size_t t = 0; t < n; ++t) {
                    const int64_t a = original.Addresses[t];
                    if (!moved.count(t) && a < start + length && a + TilePixelCount > start) {
                        start = a + TilePixelCount;
                        shifted = true;
                    }
                }
            }
            // Checked before the resize, so no memory is claimed for a section that will be
            // refused.
            if (start + length > THack::MaxUnpackedSectionSize)
                return Refused(TRewriteStatus::CannotRewrite,
                               "The image section would grow past " +
                                   std::to_string(THack::MaxUnpackedSectionSize >> 20) +
                                   " MiB, more than a tileset may hold");
            plan.Image.resize(static_cast<size_t>(start), 0);
            for (size_t t : moved) {
                // The current end of the image is the address of the tile appended next, so this
                // has to be read before the insert.
                plan.Addresses[t] = static_cast<int32_t>(plan.Image.size());
                plan.Image.insert(plan.Image.end(), expected.begin() + static_cast<ptrdiff_t>(t * TilePixelCount),
                                  expected.begin() + static_cast<ptrdiff_t>((t + 1) * TilePixelCount));
            }
        }
        // Every tile as it would now read, against what it should.
        std::vector<size_t> conflicts;
        // Unedited tiles are checked as well, since writing an edited tile changes every tile that
        // shares its bytes. Two sharing tiles edited alike pass and may keep their common image.
        for (size_t t = 0; t < n; ++t) {
            if (std::memcmp(TileAt(plan.Image, plan.Addresses[t], got.data()), expected.data() + t * TilePixelCount, TilePixelCount) != 0)
                conflicts.push_back(t);
        }
        if (conflicts.empty()) {
            TRewriteResult result;
            result.MovedTiles.assign(moved.begin(), moved.end());
            return result;
        }
        // The edited tiles whose writes reach each tile that came out wrong.
        std::vector<std::pair<size_t, std::vector<size_t>>> groups;
        for (size_t c : conflicts) {
            std::vector<size_t> writers;
            const int64_t ac = original.Addresses[c];
            // Two images overlap when their addresses are less than 1024 apart. Original addresses
            // serve here because a tile that has not moved still has its own.
            for (size_t t : changed)
                if (t != c && !moved.count(t) && std::abs(int64_t(original.Addresses[t]) - ac) < TilePixelCount)
                    writers.push_back(t);
            groups.emplace_back(c, std::move(writers));
        }
        // Without unshare nothing can be moved, so the first round with a conflict is final.
        if (!unshare) {
            std::string text = "Tiles that share one image were edited differently: ";
            for (size_t k = 0; k < groups.size() && k < 4; ++k)
                text += (k ? "; tile " : "tile ") + std::to_string(groups[k].first) + " with tile" +
                        (groups[k].second.size() > 1 ? "s " : " ") + Listed(groups[k].second);
            if (groups.size() > 4)
                text += "; and " + std::to_string(groups.size() - 4) + " more";
            return Refused(TRewriteStatus::Shared,
                           text + ". --unshare gives each edited tile an image of its own");
        }
        const size_t before = moved.size();
        // If tiles 5 and 9 share an image and only 5 was edited, 9 is the conflict and 5 its
        // writer: 5 moves, while 9 keeps its address and reads its old image again in the next
        // round.
        for (const auto& [c, writers] : groups) {
            if (std::binary_search(changed.begin(), changed.end(), c))
                moved.insert(c);
            moved.insert(writers.begin(), writers.end());
        }
        // When no tile was added, another round would give the same result, so the search ends in
        // a refusal.
        if (moved.size() == before)
            break;
    }
    return Refused(TRewriteStatus::CannotRewrite, "The edited tiles cannot be placed so that every other tile stays as it was");
}

} // namespace

// Uses edits.Tiles as working room and changes it: afterwards it holds every tile as it is to be,
// given or not. Refusals come before the output is created wherever the edits themselves cannot be
// carried out.
TRewriteResult RewriteTileset(TStoredTileset& original, TEdits& edits, const std::string& output,
                              const TCodec& codec)
{
    try {
        const size_t n = original.TileCount();
        TRewriteResult result;
        // Every tile as it is to be, worked out in the edits' own room.
        TBytes& expected = edits.Tiles;
        // No tiles given means a palette edit or none at all; the originals then stand in as the
        // wanted tiles for the check at the end.
        if (expected.empty()) {
            expected = original.Tiles;
            edits.Given.assign(n, false);
        }
        if (expected.size() != original.Tiles.size() || edits.Given.size() != n)
            return Refused(TRewriteStatus::CannotRewrite, "The edited tiles are not those of this set of " +
                                                               std::to_string(n) + " tiles");
        for (size_t t = 0; t < n; ++t) {
            uint8_t* tile = expected.data() + t * TilePixelCount;
            if (std::memcmp(original.Tile(t), tile, TilePixelCount) == 0)
                continue;
            // A tile that differs but was not given is set back to the original, so it does not
            // count as an edit. Going upwards through t also leaves ChangedTiles sorted, which
            // PlanImage relies on.
            if (edits.Given[t])
                result.ChangedTiles.push_back(t);
            else
                std::memcpy(tile, original.Tile(t), TilePixelCount);
        }
        TPalette palette = original.Palette;
        std::vector<size_t> changedEntries;
        if (edits.Palette) {
            if (edits.Palette->size() > PaletteEntries)
                return Refused(TRewriteStatus::CannotRewrite, "A palette has at most 256 entries");
            // A palette of fewer than 256 entries leaves the later ones as they were, and entries
            // equal to the old colour do not count as a change.
            for (size_t i = 0; i < edits.Palette->size(); ++i)
                if (!((*edits.Palette)[i] == palette[i])) {
                    palette[i] = (*edits.Palette)[i];
                    changedEntries.push_back(i);
                }
        }
        result.PaletteChanged = !changedEntries.empty();
        const bool imageChanges = !result.ChangedTiles.empty();

        std::vector<TSegment> segments;
        std::array<TBytes, 2> contents; // the new info and image sections
        std::array<bool, 2> changedSection{};
        std::array<TBytes, 2> streams;
        TBytes header(original.Header.begin(), original.Header.end());
        TImagePlan plan;
        if (!imageChanges && !result.PaletteChanged) {
            // With nothing changed, the whole file is copied as a single piece, so even one whose
            // section sizes make no sense can be passed through.
            segments.push_back({0, original.FileSize, nullptr});
        } else {
            // Held in 64 bits so that the sum below cannot overflow, whatever the header says.
            const int64_t p0 = original.PackedSizes[InfoSection], p1 = original.PackedSizes[ImageSection];
            if (original.FileSize < HeaderSize || p0 <= 0 || p1 <= 0 || HeaderSize + p0 + p1 > original.FileSize)
                return Refused(TRewriteStatus::CannotRewrite,
                               "The file's info and image sections do not lie where its header says, so it cannot "
                               "be rewritten");
            if (imageChanges) {
                if (original.ImageFailed)
                    return Refused(TRewriteStatus::CannotRewrite,
                                   "The tileset's image section cannot be unpacked, so no tile can be put back");
                TRewriteResult placed = PlanImage(original, result.ChangedTiles, expected, edits.Unshare, plan);
                if (!placed.Ok())
                    return placed;
                result.MovedTiles = placed.MovedTiles;
                // Only the image is moved out of the plan; its addresses are still needed for the
                // tile table further down.
                contents[ImageSection] = std::move(plan.Image);
                changedSection[ImageSection] = true;
            }
            // Tiles written in place leave the info section as it was, so it is rebuilt only for
            // new colours or new addresses.
            if (result.PaletteChanged || !result.MovedTiles.empty()) {
                if (original.InfoFailed)
                    return Refused(TRewriteStatus::CannotRewrite,
                                   "The tileset's info section cannot be unpacked, so its palette and tile table "
                                   "cannot be changed");
                // Works on a copy, leaving original.Info as it was read.
                TBytes& info = contents[InfoSection] = original.Info;
                for (size_t i : changedEntries) {
                    // An info section of 1000 bytes still holds entry 249, whose three colour
                    // bytes end at 999, but not entry 250. The fourth byte of an entry is never
                    // written and keeps its stored value.
                    if (4 * i + 3 > info.size())
                        return Refused(TRewriteStatus::CannotRewrite,
                                       "The info section is too short to hold palette entry " + std::to_string(i));
                    info[4 * i] = palette[i].Red;
                    info[4 * i + 1] = palette[i].Green;
                    info[4 * i + 2] = palette[i].Blue;
                }
                // For a MaxTiles of 4096 the table starts at 1024 + 4 + 8192 = 9220, so tile 10's
                // address lies at 9260.
                const size_t base = static_cast<size_t>(AddressTableOffset(original.MaxTiles));
                for (size_t t : result.MovedTiles) {
                    if (base + 4 * t + 4 > info.size())
                        return Refused(TRewriteStatus::CannotRewrite, "The info section is too short to hold tile " +
                                                                          std::to_string(t) + "'s address");
                    LittleEndian::PutInt32(info.data() + base + 4 * t, plan.Addresses[t]);
                }
                changedSection[InfoSection] = true;
            }
            // The segment points at header, whose size fields are still filled in by the loop
            // below. That works because nothing is written until the list is complete and header
            // is not resized.
            segments.push_back({0, HeaderSize, &header});
            for (int k : {InfoSection, ImageSection}) {
                const int64_t start = original.Starts[static_cast<size_t>(k)];
                const int64_t packed = original.PackedSizes[static_cast<size_t>(k)];
                if (!changedSection[static_cast<size_t>(k)]) {
                    // An unchanged section is copied in its packed form and never packed anew.
                    segments.push_back({start, packed, nullptr});
                    continue;
                }
                const TBytes& content = contents[static_cast<size_t>(k)];
                TBytes& stream = streams[static_cast<size_t>(k)];
                if (!(codec.Deflate ? codec.Deflate(content.data(), content.size(), stream)
                                    : ZlibDeflate(content.data(), content.size(), stream)))
                    return Refused(TRewriteStatus::OutOfMemory, "Not enough memory to pack the new section");
                // Bytes stored after the stream's end were never read: they stay behind it.
                int64_t used = -1;
                const TBytes& was = k == InfoSection ? original.Info : original.Image;
                // The codec needs the whole packed section in memory, so it is used only up to
                // this size; beyond it the section is read in chunks.
                if (codec.StreamLength && packed <= THack::MaxUnpackedSectionSize) {
                    TBytes stored(static_cast<size_t>(packed));
                    ReadZeroFilled(*original.File, start, stored.data(), packed);
                    used = codec.StreamLength(stored.data(), stored.size(), was.size());
                } else {
                    used = StreamLength(*original.File, start, packed);
                }
                // A stored section of 5000 bytes whose stream takes 4988 has 12 left over; with a
                // new stream of 4700 the packed size becomes 4712. If no end of the stream was
                // found, nothing can be told apart as left over and none of the old bytes are
                // kept.
                const int64_t rest = used < 0 ? 0 : packed - used;
                // The header stores sizes as signed 32-bit numbers, so a larger sum could not be
                // written there.
                if (static_cast<int64_t>(stream.size()) + rest > std::numeric_limits<int32_t>::max())
                    return Refused(TRewriteStatus::CannotRewrite, "The new section would be too large");
                LittleEndian::PutInt32(header.data() + SizesOffset + 8 * k, static_cast<int32_t>(stream.size() + rest));
                LittleEndian::PutInt32(header.data() + SizesOffset + 8 * k + 4, static_cast<int32_t>(content.size()));
                segments.push_back({0, static_cast<int64_t>(stream.size()), &stream});
                if (rest > 0)
                    segments.push_back({start + used, rest, nullptr});
            }
            // Everything behind the two sections is copied unchanged and simply moves with their
            // new lengths. With packed sizes 1500 and 90000 in a file of 95000 bytes, the tail
            // starts at 91762 and is 3238 long.
            const int64_t tail = HeaderSize + p0 + p1;
            segments.push_back({tail, original.FileSize - tail, nullptr});
        }

        FileCommit::TPendingFile file;
        if (const FileCommit::TResult created = file.Create(output); !created.Ok())
            return Refused(TRewriteStatus::WriteFailed, "Cannot write " + output + ": " + created.Message());
        if (!Write(file.Stream(), original, segments))
            return Refused(TRewriteStatus::WriteFailed, "Cannot write " + output + ": " + std::strerror(errno));
        // Bytes still in the stream's buffer would be missing when the file is opened again by its
        // path, so the flush has to come before the read-back.
        if (const FileCommit::TResult flushed = file.Flush(); !flushed.Ok())
            return Refused(TRewriteStatus::WriteFailed, "Cannot write " + output + ": " + flushed.Message());

        // Read back as the viewer reads it, before it takes its name.
        const auto mismatch = [&](const std::string& why) {
            return Refused(TRewriteStatus::CheckFailed,
                           "The new file did not read back as meant (" + why + "), so it was not written");
        };
        TStoredTileset back;
        // Only Opened will do here. The same reader is used as for the original, so the tiles and
        // palette compared below are what a later open would get.
        if (const TOpenResult read = ReadStoredTileset(file.TemporaryPath(), back); read.Status != TOpenStatus::Opened)
            return mismatch(read.Message());
        if (const std::string why = CompareBytes(*back.File, original, segments); !why.empty())
            return mismatch(why);
        if (back.Tiles != expected)
            return mismatch("a tile differs");
        if (back.Palette != palette)
            return mismatch("the palette differs");
        // Only rebuilt sections are compared unpacked, which tests that the new streams inflate to
        // the meant content; the copied ones were already compared byte for byte.
        for (int k : {InfoSection, ImageSection}) {
            const TBytes& got = k == InfoSection ? back.Info : back.Image;
            if (changedSection[static_cast<size_t>(k)] && got != contents[static_cast<size_t>(k)])
                return mismatch(k == InfoSection ? "the info section differs" : "the image section differs");
        }
        // Both read handles are closed before the commit, since output may be the original's own
        // path and Windows may refuse to replace a file that is still open. CompareBytes needed
        // them until now. From here on original.File is empty, even if the commit fails, so
        // original has to be read again before another rewrite.
        back = TStoredTileset();
        original.File.reset();
        if (const FileCommit::TResult committed = file.Commit(); !committed.Ok())
            return Refused(TRewriteStatus::WriteFailed, "Cannot write " + output + ": " + committed.Message());
        return result;
    } catch (const std::bad_alloc&) {
        return Refused(TRewriteStatus::OutOfMemory, "Not enough memory to rewrite this tileset");
    }
}

} // namespace TilesetRewrite
