#pragma once

// The sample tileset that `make sample`, `make run` and the README show: a palette of
// sixteen colour ramps and tiles of bricks, grass, water, checks, gradients, rings, planks,
// cobbles, stars, lava, crystals, dots, scales, dunes and rivets, two rows of each, all
// made here through the tileset writer.

#include "tileset/TilesetWriter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sample {

inline constexpr int DefaultTiles = 300;
inline constexpr char DefaultTitle[] = "Sample Castle";

// tiles tiles (the patterns repeat with new variations past the first 300) under the
// given version word; title is Windows-1252 bytes, at most 32.
TilesetWriter::TTilesetContent SampleContent(int tiles = DefaultTiles,
                                       uint16_t versionWord = TilesetFormat::Version124,
                                       const std::string& title = DefaultTitle);

// The sample file of tiles tiles. Up to the version's MaxTiles each tile has an image of its
// own (the file of SampleContent); past it, as in sets made with other tools, tile i shows
// the image of tile i % MaxTiles, so that a set of up to 65,536 tiles costs no more than a
// full one.
TilesetWriter::TTilesetFile SampleFile(int tiles = DefaultTiles, uint16_t versionWord = TilesetFormat::Version124,
                                       const std::string& title = DefaultTitle);

// The Windows-1252 bytes of UTF-8 text; nothing when a character has no byte there.
std::optional<std::string> Utf8ToAnsi(std::string_view text);

struct TSampleOptions {
    std::string Output;
    int Tiles = DefaultTiles;
    uint16_t VersionWord = TilesetFormat::Version124;
    std::string Title = DefaultTitle; // Windows-1252 bytes
    bool Help = false;
    std::string Error; // a usage error
};

// OUTPUT.tnx [--tiles N] [--version 1.23|1.24] [--title TEXT], without the program name.
// The tile count may be 0 to 65,536; the title 32 bytes at most.
TSampleOptions ParseSampleArguments(const std::vector<std::string>& arguments);

std::string SampleHelpText();

} // namespace Sample
