#pragma once

// What the fuzz targets and their seed generator share: the layout of the inputs that are
// not tileset files, and the checksum repair that lets mutated sections get past inflate.

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzInput {

// fuzz_section: the input is the data file itself. Its first bytes are the header the
// section table is read from, as the loader reads its own; the zlib stream follows.
inline constexpr int32_t SectionPackedAt = 0;   // signed 32-bit packed size
inline constexpr int32_t SectionUnpackedAt = 4; // signed 32-bit unpacked size
inline constexpr size_t SectionShiftAt = 8;     // signed byte added to the stream's start
inline constexpr size_t SectionPrefillAt = 9;   // the target before the call, see below
inline constexpr size_t SectionStreamAt = 10;
// The prefill byte: the target stream already holds (byte & 15) bytes and its position is
// (byte >> 4), possibly past its end, so the append at a position is exercised too.
inline constexpr unsigned PrefillSizeMask = 15;
inline constexpr unsigned PrefillPositionShift = 4;

// fuzz_copydata: byte 0 says how many piece sizes follow (its low four bits), each a
// little-endian 16-bit value; the rest is the byte stream of the connection, handed to the
// reader in pieces of those sizes, used in turn and over again until the stream is used up.
inline constexpr size_t PieceCountAt = 0;
inline constexpr unsigned PieceCountMask = 15;
inline constexpr size_t PieceSizeBytes = 2;

} // namespace FuzzInput

// When data begins with a zlib stream whose deflate data ends inside data, sets the header
// check bits and the Adler-32 trailer to match what it inflates to. Damaged deflate data, a
// preset dictionary and a stream that runs past data are left as they are. True if changed.
bool RepairZlibStream(uint8_t* data, size_t size);

// Repairs the info and image sections of a tileset file where its header places them.
void RepairTilesetSections(uint8_t* data, size_t size);

// The path of a file in a private folder (0700, removed at exit) where each input is written
// before it is opened through the real path-taking API. The folder lies in /dev/shm when
// there is one, so that rewriting it thousands of times a second costs no disk writes.
std::string PrivateInputPath(const char* fileName);
// Replaces the file's content with size bytes of data; aborts when it cannot.
void WriteInputFile(const std::string& path, const uint8_t* data, size_t size);
