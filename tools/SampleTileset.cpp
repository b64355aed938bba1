/*
 * Draws a tileset out of arithmetic alone, packs it as a file in memory, and reads the command
 * line that asks for one. SampleFile calls SampleContent, which joins the ramp palette to tiles
 * from PaintTile; that picks a painter, a variation and a seed from the tile's index and runs the
 * painter once per pixel. Painters keep no state and take their randomness from Hash, so the same
 * index gives the same tile on each run. They choose colours as a ramp and a shade, which Colour
 * turns into a palette index, so the ramp numbers, the colour table and the palette layout must
 * agree. ParseSampleArguments stands apart and only fills in options or an error text, using
 * Utf8ToAnsi for the title.
 */
#include "SampleTileset.h"

#include "platform/AnsiText.h"
#include "tileset/HackTileset.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

namespace Sample {

using namespace TilesetFormat;

namespace {

// Serves both as the number of ramps and as the shades in each, so changing it changes the palette
// layout in both directions.
constexpr int Shades = 16;

// Sixteen ramps of sixteen shades each, dark to light: palette index = 16 × ramp + shade.
enum TRamp : int {
    // The order is that of the rows in RampColours: a ramp's number is its row there and its block
    // of sixteen in the palette. Reordering one without the other recolours the tiles.
    Stone, Brick, Grass, Water, Sand, Wood, Lava, Crystal,
    Moss, Ice, Gold, Teal, Rose, Night, Soil, Snow,
};

struct TRgb {
    double Red, Green, Blue;
};

// Each ramp runs from its dark colour through its middle one to its light one.
constexpr std::array<std::array<TRgb, 3>, Shades> RampColours = {{
    {{{28, 28, 36}, {110, 112, 124}, {214, 216, 226}}},   // stone
    {{{60, 18, 16}, {168, 62, 44}, {246, 170, 132}}},     // brick
    {{{16, 44, 18}, {70, 148, 48}, {200, 238, 120}}},     // grass
    {{{10, 24, 70}, {40, 110, 190}, {170, 226, 255}}},    // water
    {{{90, 70, 36}, {206, 170, 100}, {255, 240, 190}}},   // sand
    {{{48, 28, 14}, {132, 84, 44}, {228, 182, 120}}},     // wood
    {{{70, 10, 4}, {230, 90, 20}, {255, 236, 120}}},      // lava
    {{{36, 14, 60}, {130, 70, 190}, {236, 200, 255}}},    // crystal
    {{{30, 36, 12}, {110, 122, 48}, {214, 220, 140}}},    // moss
    {{{12, 50, 60}, {80, 180, 200}, {226, 252, 255}}},    // ice
    {{{70, 44, 6}, {214, 160, 30}, {255, 244, 170}}},     // gold
    {{{6, 44, 40}, {30, 140, 120}, {170, 240, 214}}},     // teal
    {{{70, 16, 40}, {210, 80, 130}, {255, 210, 230}}},    // rose
    {{{6, 6, 20}, {30, 34, 80}, {120, 130, 200}}},        // night
    {{{36, 22, 16}, {104, 70, 48}, {190, 150, 120}}},     // soil
    {{{60, 60, 70}, {180, 184, 196}, {255, 255, 255}}},   // snow
}};

// Blends each ramp in two halves, dark to middle and middle to light. For the red of stone, shade
// 0 is 28, shade 7 is 105, shade 8 is 117 and shade 15 is 214; the middle 110 itself falls between
// shades 7 and 8.
std::array<TilesetWriter::TStoredColour, PaletteEntries> SamplePalette()
{
    std::array<TilesetWriter::TStoredColour, PaletteEntries> palette{};
    for (int ramp = 0; ramp < Shades; ++ramp) {
        const auto& [dark, middle, light] = RampColours[static_cast<size_t>(ramp)];
        for (int shade = 0; shade < Shades; ++shade) {
            // Dividing by 15, not 16, makes the last shade reach exactly 2, the light colour.
            const double t = shade / double(Shades - 1) * 2; // 0 … 2
            const TRgb& from = t < 1 ? dark : middle;
            const TRgb& to = t < 1 ? middle : light;
            const double f = t < 1 ? t : t - 1;
            // The fraction stays within 0 to 1 and the table's colours within 0 to 255, so the
            // rounded blend fits a byte.
            auto mix = [f](double a, double b) { return static_cast<uint8_t>(std::lround(a + (b - a) * f)); };
            palette[static_cast<size_t>(ramp * Shades + shade)] = {
                mix(from.Red, to.Red), mix(from.Green, to.Green), mix(from.Blue, to.Blue), 0};
        }
    }
    return palette;
}

// A repeatable hash of a position and a seed, for noise that is the same on every run.
uint32_t Hash(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform, and a
    // negative coordinate would convert without trouble.
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// A number in [0, 1) from the hash.
double Noise(int x, int y, uint32_t seed)
{
    // The top 24 bits divided by 2 to the 24th: the largest result is just under 1, and a double
    // holds each one exactly.
    return (Hash(x, y, seed) >> 8) / double(1 << 24);
}

// Rounds the shade and clamps it to 0 to 15, so painters may overshoot freely. Without the clamp,
// shade 17 of Stone would land in Brick; with it, 17 gives index 15, and shade -1 of Brick gives
// 16.
uint8_t Colour(int ramp, double shade)
{
    const int s = std::clamp(static_cast<int>(std::lround(shade)), 0, Shades - 1);
    return static_cast<uint8_t>(ramp * Shades + s);
}

// What one kind of tile is made of: the palette index of each pixel, given the tile's
// variation (0, 1, 2 …) and a seed of its own.
using TPainter = uint8_t (*)(int x, int y, int variation, uint32_t seed);

// Goes round the list as the variation grows: with four ramps, variation 5 takes the second. The
// list must not be empty nor the variation negative. Painters that pick two colours mostly use
// lists of different lengths, so that the pairs take longer to repeat.
int Pick(std::initializer_list<int> ramps, int variation)
{
    return *(ramps.begin() + variation % static_cast<int>(ramps.size()));
}

constexpr double Pi = std::numbers::pi;

// Bricks are 16 by 8 pixels including a mortar line on the right and at the bottom, and odd rows
// are shifted by half a brick.
uint8_t PaintBricks(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Brick, Stone, Sand, Brick, Crystal, Snow, Moss}, variation);
    const int row = y / 8;
    const int shift = row % 2 ? 8 : 0;
    const int bx = (x + shift) % 16;
    const int by = y % 8;
    if (bx == 15 || by == 7)
        return Colour(ramp == Snow ? Stone : Snow, ramp == Snow ? 6 : 4 + (variation % 3)); // mortar
    // Numbers the bricks so that each has one shade of its own. A shifted row reaches (31 + 8) /
    // 16 = 2, so three numbers a row keep the rows apart.
    const int brick = (x + shift) / 16 + row * 3;
    double shade = 7 + (Hash(brick, row, seed) % 4) - 1.5 + Noise(x, y, seed) * 1.5;
    if (by == 0 || bx == 0)
        shade += 3; // lit top and left edges
    // Not an alternative to the lit edges: where the top edge meets the right one, both apply and
    // the pixel ends up 1 lighter.
    if (by == 6 || bx == 14)
        shade -= 2;
    return Colour(ramp, shade);
}

uint8_t PaintGrass(int x, int y, int variation, uint32_t seed)
{
    const int ground = Pick({Soil, Sand, Soil, Snow}, variation);
    const int leaf = Pick({Grass, Moss, Grass, Teal, Grass}, variation);
    // The height of the grass in this column. Hashing x alone makes it the same for the whole
    // column: 6 to 11 pixels, plus 0, 2 or 4 by variation.
    const int blade = 6 + static_cast<int>(Hash(x, 0, seed) % 6) + (variation % 3) * 2;
    if (y < blade) {
        if (y < 2 && Hash(x, y, seed) % 3 == 0)
            return Colour(leaf, 14); // light blade tips
        return Colour(leaf, 12 - y * 0.6 + Noise(x, y, seed) * 2);
    }
    // Dividing by 3 gives nine neighbouring pixels the same hash, so a pebble is a 3 by 3 block,
    // cut off where grass covers it. About one block in 23 is a pebble.
    if (Hash(x / 3, y / 3, seed + 7) % 23 == 0)
        return Colour(Stone, 9); // pebbles
    // The ground darkens with depth: 25 rows below the blades it is 2 shades darker.
    return Colour(ground, 5 + Noise(x, y, seed) * 3 - (y - blade) * 0.08);
}

uint8_t PaintWater(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Water, Teal, Ice, Water, Night}, variation);
    const double phase = (variation + seed % 7) * 0.7;
    // The wave repeats every 16 pixels across, which divides the tile's 32, so its left and right
    // edges meet. The inner sine bends the crests from row to row.
    const double wave = std::sin((x + 4 * std::sin(y * 2 * Pi / 16 + phase)) * 2 * Pi / 32 * 2 + y * 0.5);
    double shade = 8 + 3 * wave;
    if (wave > 0.85)
        shade = 14; // crests
    return Colour(ramp, shade + Noise(x, y, seed) * 0.8);
}

uint8_t PaintChecks(int x, int y, int variation, uint32_t)
{
    // The sizes all divide 32, so a tile holds whole squares only.
    const int size = std::array{4, 8, 16, 8}[static_cast<size_t>(variation % 4)];
    const int a = Pick({Stone, Gold, Rose, Ice, Crystal, Teal, Brick}, variation);
    const int b = Pick({Snow, Night, Snow, Water, Gold, Sand, Stone, Night}, variation);
    const bool dark = (x / size + y / size) % 2 != 0;
    const bool edge = x % size == 0 || y % size == 0;
    // The edge flag counts as 1, giving each square a slightly lighter top and left line.
    return dark ? Colour(a, 6 + edge) : Colour(b, 11 + edge);
}

// Each case yields a position from 0 to 1. The radial one divides by 22 because a corner lies
// about 21.9 from the centre, so the shade stays between 1 and 15.
uint8_t PaintGradient(int x, int y, int variation, uint32_t)
{
    const int ramp = Pick({Night, Lava, Water, Gold, Rose, Grass, Crystal, Ice, Teal, Sand}, variation);
    double t = 0;
    switch (variation % 4) {
    case 0: t = y / 31.0; break;
    case 1: t = 1 - y / 31.0; break;
    case 2: t = (x + y) / 62.0; break;
    default: t = std::hypot(x - 15.5, y - 15.5) / 22.0; break;
    }
    return Colour(ramp, 1 + t * 14);
}

uint8_t PaintRings(int x, int y, int variation, uint32_t)
{
    const int a = Pick({Gold, Water, Rose, Crystal, Lava, Teal, Grass}, variation);
    const int b = Pick({Night, Snow, Stone, Night, Soil}, variation);
    // 15.5 is the true middle of pixels 0 to 31. Every third variation centres the rings on the
    // top left corner instead, showing quarter circles.
    const double cx = variation % 3 == 2 ? 0 : 15.5, cy = variation % 3 == 2 ? 0 : 15.5;
    const double r = std::hypot(x - cx, y - cy);
    // Rings are 3, 4 or 5 pixels wide by variation. The two colours draw closer in shade as the
    // band number grows outwards.
    const int band = static_cast<int>(r / (3 + variation % 3));
    return band % 2 ? Colour(a, 13 - band * 0.5) : Colour(b, 3 + band * 0.4);
}

uint8_t PaintPlanks(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Wood, Wood, Sand, Soil, Gold}, variation);
    const bool vertical = variation % 3 == 2;
    // From here u runs along the plank and v across it, so the rest serves both directions.
    const int u = vertical ? y : x, v = vertical ? x : y;
    const int plank = v / 8;
    if (v % 8 == 7)
        return Colour(ramp, 2); // seams
    // One joint per plank. The second argument of Hash, 1 here and 2 for the shade below, only
    // separates the two draws, so a plank's joint does not determine its shade.
    const int joint = static_cast<int>(Hash(plank, 1, seed) % 32);
    if (u == joint)
        return Colour(ramp, 3);
    const double grain = std::sin(u * 0.45 + std::sin(v * 0.9 + plank) * 2.5 + plank * 1.7);
    double shade = 8 + grain * 1.6 + (Hash(plank, 2, seed) % 3) - 1;
    if (v % 8 == 0)
        shade += 2;
    if (Hash(u / 2, v, seed + 3) % 97 == 0)
        shade -= 4; // knots
    return Colour(ramp, shade);
}

// Finds the nearest and second nearest of the jittered points: the nearest one owns the pixel, and
// a pixel almost as close to the second lies in a gap.
uint8_t PaintCobbles(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Stone, Sand, Moss, Stone, Soil, Ice}, variation);
    // Cells around jittered points on an 11-pixel grid that wraps, so the tiles join up.
    double nearest = 1e9, second = 1e9;
    int nearestCell = 0;
    for (int gy = -1; gy <= 3; ++gy)
        for (int gx = -1; gx <= 3; ++gx) {
            // Points one cell outside the tile take the jitter of the cell on the opposite side;
            // adding 3 first keeps the remainder positive, so -1 becomes 2. The stones at opposite
            // edges therefore match when the same tile is repeated.
            const int wx = (gx + 3) % 3, wy = (gy + 3) % 3;
            const double px = gx * 32.0 / 3 + 2 + (Hash(wx, wy, seed) % 7);
            const double py = gy * 32.0 / 3 + 2 + (Hash(wy, wx, seed + 1) % 7);
            const double d = std::hypot(x - px, y - py);
            // The old nearest must move down to second before it is replaced. Distances 5, 3, 4
            // end as nearest 3 and second 4; their difference of 1 is under 1.2, so that pixel is
            // a gap.
            if (d < nearest) {
                second = nearest;
                nearest = d;
                nearestCell = wy * 3 + wx;
            } else if (d < second) {
                second = d;
            }
        }
    if (second - nearest < 1.2)
        return Colour(Pick({Soil, Soil, Moss, Night}, variation), 3); // gaps between stones
    // Uses the wrapped cell number, so a stone cut by the tile's edge has the same base shade on
    // both sides.
    return Colour(ramp, 11 - nearest * 0.35 + (Hash(nearestCell, 9, seed) % 3) + Noise(x, y, seed));
}

uint8_t PaintStars(int x, int y, int variation, uint32_t seed)
{
    const uint32_t h = Hash(x, y, seed);
    // One hash decides everything about a star: about one pixel in 53 is one, and the remainder by
    // 3 sets both colour and brightness. Tested before the moon, so a star can show on its disc.
    if (h % 53 == 0)
        return Colour(Pick({Snow, Gold, Ice}, variation + static_cast<int>(h % 3)), 13 + h % 3);
    // A disc of radius 5 on odd variations; the smaller circle, offset up and to the left, marks
    // its brighter part.
    if (variation % 2 && std::hypot(x - 22, y - 9) < 5)
        return Colour(Snow, 12 + (std::hypot(x - 20, y - 7) < 4 ? 2 : 0)); // a moon
    return Colour(Night, 1 + y / 10.0 + (h % 5 == 0));
}

uint8_t PaintLava(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Lava, Lava, Gold, Rose, Crystal}, variation);
    const double s = seed % 13;
    const double v = std::sin(x * 0.35 + s) + std::sin(y * 0.3 + x * 0.12 + s * 0.5) +
                     std::sin((x + y) * 0.22 + s * 0.3) + std::sin(std::hypot(x - 10, y - 20) * 0.5);
    // The four sines add up to between -4 and 4, and the low end becomes crust. Above about 2.5
    // the shade passes 15 and Colour holds it there, which gives flat bright areas.
    if (v < -1.6)
        return Colour(Soil, 2 + Noise(x, y, seed)); // crust
    return Colour(ramp, 9 + v * 2.2);
}

uint8_t PaintCrystals(int x, int y, int variation, uint32_t)
{
    const int ramp = Pick({Crystal, Ice, Rose, Teal, Gold, Water}, variation);
    const int period = variation % 2 ? 16 : 32;
    const int cx = period / 2;
    const int dx = std::abs(x % period - cx), dy = std::abs(y % period - cx);
    // Summing the two distances instead of taking the hypotenuse makes the shape a diamond. Period
    // 32 puts one in the tile, 16 puts four.
    const int d = dx + dy;
    if (d >= cx)
        return Colour(Night, 2 + (x + y) % 2);
    double shade = 14 - d * 10.0 / cx;
    if (x % period < cx && y % period < cx)
        shade += 1; // the lit face
    return Colour(ramp, shade);
}

uint8_t PaintDots(int x, int y, int variation, uint32_t)
{
    const int dot = Pick({Rose, Gold, Snow, Teal, Lava, Water}, variation);
    const int ground = Pick({Crystal, Night, Brick, Night, Grass, Sand, Stone}, variation);
    const int period = variation % 2 ? 8 : 16;
    // The added half pixel centres the dot between pixels: with period 16 the centre is at 7.5,
    // midway between 0 and 15.
    const double r = std::hypot(x % period - period / 2.0 + 0.5, y % period - period / 2.0 + 0.5);
    const double radius = period * 0.3;
    if (r < radius)
        return Colour(dot, 14 - r * 3 / radius);
    return Colour(ground, 5 + ((x / period + y / period) % 2));
}

uint8_t PaintScales(int x, int y, int variation, uint32_t)
{
    const int ramp = Pick({Brick, Teal, Stone, Gold, Grass, Water, Rose}, variation);
    const int row = y / 8;
    const int shift = row % 2 ? 4 : 0;
    // The integer division finds the 8-pixel column in shifted coordinates, and subtracting the
    // shift returns to the tile's own. In an odd row x = 5 gives 9 / 8 = 1, so the centre is 8 + 4
    // - 4 = 8.
    const double cx = ((x + shift) / 8) * 8 + 4 - shift;
    const double d = std::hypot(x - cx + 0.5, y % 8 - 0.5);
    // The dark outline comes out as the bottom line of each scale and the two outer pixels of the
    // line above it.
    if (d > 7.5 || (d > 6.5 && y % 8 > 2))
        return Colour(ramp, 3);
    return Colour(ramp, 12 - d * 0.9);
}

uint8_t PaintDunes(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Sand, Sand, Snow, Gold, Soil}, variation);
    const double ripple = std::sin((y + 2.5 * std::sin(x * 0.3 + variation)) * 0.9);
    return Colour(ramp, 8 + ripple * 2.5 + Noise(x, y, seed) * 1.2);
}

uint8_t PaintRivets(int x, int y, int variation, uint32_t seed)
{
    const int ramp = Pick({Stone, Ice, Gold, Brick, Teal}, variation);
    const int ex = std::min(x, 31 - x), ey = std::min(y, 31 - y);
    // The dark right and bottom sides are tested first, so they win at the corners they share with
    // the light ones.
    if (ex == 0 || ey == 0)
        return Colour(ramp, x == 31 || y == 31 ? 3 : 14); // bevel
    if (ex == 1 || ey == 1)
        return Colour(ramp, x >= 30 || y >= 30 ? 5 : 12);
    // The distance to the closest of four rivets, each 5 pixels in from its two edges. The tests
    // below go from the inside out: head, rim, then a dark ring.
    const double rivet = std::min({std::hypot(x - 5, y - 5), std::hypot(x - 26, y - 5),
                                   std::hypot(x - 5, y - 26), std::hypot(x - 26, y - 26)});
    if (rivet < 2.2)
        return Colour(ramp, rivet < 1 ? 14 : 11);
    if (rivet < 2.8)
        return Colour(ramp, 4);
    // Dividing y by 4 keeps the noise constant over four rows, which draws short vertical streaks
    // like brushed metal.
    return Colour(ramp, 8 + Noise(x, y / 4, seed) * 0.9 + (x + y) * 0.02);
}

// The position here is the kind number in PaintTile, so the order fixes which tiles of the set
// show what. The help text names the kinds in the same order.
const std::array<TPainter, 15> Painters = {
    PaintBricks, PaintGrass, PaintWater,    PaintChecks, PaintGradient,
    PaintRings,  PaintPlanks, PaintCobbles, PaintStars,  PaintLava,
    PaintCrystals, PaintDots, PaintScales,  PaintDunes,  PaintRivets,
};

TilesetWriter::Bytes PaintTile(int index)
{
    // Two rows of ten of each kind; past the last kind they come round again with new
    // variations.
    const int perKind = 2 * TilesPerRow;
    const int kind = index / perKind % static_cast<int>(Painters.size());
    // With 20 tiles a kind and 15 kinds, a round is 300 tiles. Tile 325 has kind 16 % 15 = 1,
    // grass, and variation 5 + 1 × 20 = 25, continuing where the first round stopped at 19.
    const int variation = index % perKind + index / (perKind * static_cast<int>(Painters.size())) * perKind;
    // Seeded by the tile's own index, so tiles whose variation picks the same ramps still differ
    // in their noise.
    const uint32_t seed = Hash(index, kind, 2024);
    TilesetWriter::Bytes tile(TilePixelCount);
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x)
            tile[static_cast<size_t>(y * TileSide + x)] = Painters[static_cast<size_t>(kind)](x, y, variation, seed);
    return tile;
}

// The whole text must be one decimal number that fits an int: empty text, "12x", "+5" and a
// leading space give nothing. A minus sign is accepted, so the caller checks the range.
std::optional<int> ParseCount(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

TilesetWriter::TTilesetContent SampleContent(int tiles, uint16_t versionWord, const std::string& title)
{
    TilesetWriter::TTilesetContent content;
    content.VersionWord = versionWord;
    content.Title = title;
    content.Palette = SamplePalette();
    // A negative count would turn into a huge size here; clamped to 0 it gives a set with no
    // tiles, as the loop then does not run.
    content.Tiles.reserve(static_cast<size_t>(std::max(tiles, 0)));
    for (int i = 0; i < tiles; ++i)
        content.Tiles.push_back(PaintTile(i));
    return content;
}

// Up to the version's limit each tile has its own image. Beyond it, the file is made with the full
// number of images and its info section is then replaced by one that lists more tiles than images.
TilesetWriter::TTilesetFile SampleFile(int tiles, uint16_t versionWord, const std::string& title)
{
    const int images = MaxTilesOf(versionWord);
    if (tiles <= images)
        return TilesetWriter::MakeTileset(SampleContent(tiles, versionWord, title));
    const TilesetWriter::TTilesetContent content = SampleContent(images, versionWord, title);
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(content);
    TilesetWriter::TInfoSection info;
    info.Palette = content.Palette;
    info.TileCount = tiles;
    info.MaxTilesForTable = images;
    info.Addresses.reserve(static_cast<size_t>(tiles));
    // Addresses are byte offsets that start over after the last image: with 4096 images, tile 4100
    // uses image 4 at offset 4096, the same as tile 4.
    for (int i = 0; i < tiles; ++i)
        info.Addresses.push_back(i % images * TilePixelCount);
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build(), content.Level);
    return file;
}

std::optional<std::string> Utf8ToAnsi(std::string_view text)
{
    // Every byte's character, encoded as the decoder the viewer uses gives it.
    static const std::map<std::string, char> bytes = [] {
        // Byte 0 is left out, so a title containing a null character is refused. Should two bytes
        // decode to the same text, emplace keeps the lower one.
        std::map<std::string, char> m;
        for (int b = 1; b < 256; ++b)
            m.emplace(AnsiToUtf8(std::string(1, static_cast<char>(b))), static_cast<char>(b));
        return m;
    }();
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The sequence length by its first byte: "é" starts with C3 and takes two bytes, the euro
        // sign starts with E2 and takes three. A stray continuation byte also falls to 4, and a
        // sequence cut short by the end is clipped by substr; neither matches an entry, so the
        // text is refused.
        const size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 4;
        const auto found = bytes.find(std::string(text.substr(i, length)));
        if (found == bytes.end())
            return std::nullopt;
        out += found->second;
        i += length;
    }
    return out;
}

// Stops at the first error and returns fresh options holding only its text. Help returns at once
// too, without looking at later arguments or asking for an output file.
TSampleOptions ParseSampleArguments(const std::vector<std::string>& arguments)
{
    TSampleOptions options;
    auto usage = [](std::string error) {
        TSampleOptions failed;
        failed.Error = std::move(error);
        return failed;
    };
    std::string tiles;
    bool tilesGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Advances the loop's own index, so the value is not read again as an argument. It is
        // taken whatever it looks like: after --title, even "--tiles" is the title.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 == arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.Help = true;
            return options;
        } else if (argument == "--tiles") {
            const auto v = value();
            if (!v)
                return usage("--tiles needs a number");
            // Kept as text and parsed only after the loop, so when the option is repeated the last
            // one counts and the earlier ones are not checked.
            tiles = *v;
            tilesGiven = true;
        } else if (argument == "--version") {
            const auto v = value();
            // An empty optional equals no string, so a missing value ends in the same message as a
            // wrong one.
            if (v == "1.23")
                options.VersionWord = Version123;
            else if (v == "1.24")
                options.VersionWord = Version124;
            else
                return usage("--version is 1.23 or 1.24");
        } else if (argument == "--title") {
            const auto v = value();
            if (!v)
                return usage("--title needs a text");
            const auto ansi = Utf8ToAnsi(*v);
            if (!ansi)
                return usage("the title has a character that Windows-1252 cannot hold");
            // Measured after the conversion, when each character is one byte; in UTF-8 an accented
            // letter would count twice.
            if (ansi->size() > static_cast<size_t>(TitleLength))
                return usage("the title holds at most 32 characters");
            options.Title = *ansi;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short to get here and is taken as the output's name.
            return usage("unknown option " + argument);
        } else if (!options.Output.empty()) {
            return usage("one output file only");
        } else {
            options.Output = argument;
        }
    }
    if (options.Output.empty())
        return usage("no output file given");
    if (tilesGiven) {
        const auto count = ParseCount(tiles);
        if (!count || *count < 0 || *count > HackTileset::MaxTileCount)
            return usage("--tiles takes 0 to " + std::to_string(HackTileset::MaxTileCount));
        options.Tiles = *count;
    }
    return options;
}

// The limits are spelled out in this text, while the parser takes the tile and title limits from
// constants; a change to those must be repeated here.
std::string SampleHelpText()
{
    return R"(Usage: tileset-sample OUTPUT.tnx [--tiles N] [--version 1.23|1.24] [--title TEXT]

Writes a sample tileset: a palette of sixteen colour ramps and tiles of bricks, grass,
water, checks, gradients, rings, planks, cobbles, stars, lava, crystals, dots, scales,
dunes and rivets, two rows of each.

  --tiles N         how many tiles, 0 to 65536 (default 300); past 4096 for 1.24 or
                    1024 for 1.23 the tiles share those images in turn
  --version V       1.24 (the default) or 1.23
  --title TEXT      the tileset's title (default "Sample Castle"), at most 32 characters
                    of Windows-1252
  -h, --help        print this help

Exit status: 0 written, 1 the file could not be written, 2 wrong arguments.
)";
}

} // namespace Sample
