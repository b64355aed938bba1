// How much loading and drawing a tileset costs beyond zlib inflation of its two sections,
// and how much the span-wise paths save over the one-call-per-value reference.
//
//   (a) Inflate:      sections 0 and 1 inflated into buffers already of the right size
//   (b) LoadDraw:     LoadTileset, DrawTileset, ReleaseTileset from a file
//   (c) ByPixel:      LoadTileset, DrawTilesetByPixel, ReleaseTileset
//   (d) ExportPalette: the exporter's whole run on the file: load, draw, 8-bit palette PNG
//   (e) ExportRgb:     the same writing today's 8-bit RGB PNG (--rgb)
//   (f) WithIndices:   (b), keeping the palette index of every drawn pixel as the viewer does
//   Paint:             one paint of a full 1920 × 1080 pane of the 4096-tile set (bench_paint)
//
// After the runs it prints (b)/(a), (c)/(b), (d)/(b), (e)/(b) and (f)/(b) for every set, from
// CPU time per iteration, and the time of each paint.

#ifdef TNX_BENCH_PAINT
#include "bench_paint.h"
#endif
#include "platform/TTempDir.h"
#include "tileset/TilesetWriter.h"
#include "tileset/HackTileset.h"
#include "tools/TilesetExport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace TilesetFormat;

// One generated tileset: written once to a file for (b) and (c), kept packed for (a).
struct TBenchSet {
    std::string Name;
    std::string Path;
    std::array<TilesetWriter::Bytes, 2> Packed;
    std::array<size_t, 2> Unpacked{};
};

TBenchSet MakeSet(const std::filesystem::path& folder, int tiles, uint16_t versionWord)
{
    TilesetWriter::TTilesetContent content;
    content.VersionWord = versionWord;
    content.Title = "Bench";
    content.Palette = TilesetWriter::DistinctPalette();
    content.Tiles = TilesetWriter::PatternTiles(tiles, 7);
    const TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(content);

    TBenchSet set;
    set.Name = std::to_string(tiles) + "/" + VersionLabel(MaxTilesOf(versionWord));
    set.Path = (folder / ("bench-" + std::to_string(tiles) + ".tnx")).string();
    TilesetWriter::WriteFile(set.Path, file.Serialize());
    for (const int32_t k : {InfoSection, ImageSection}) {
        const TilesetWriter::TSection& section = file.Sections[static_cast<size_t>(k)];
        set.Packed[static_cast<size_t>(k)] = section.Stored;
        set.Unpacked[static_cast<size_t>(k)] = static_cast<size_t>(section.UnpackedTrue);
    }
    return set;
}

void Inflate(benchmark::State& state, const TBenchSet& set)
{
    std::array<TilesetWriter::Bytes, 2> out{TilesetWriter::Bytes(set.Unpacked[0]), TilesetWriter::Bytes(set.Unpacked[1])};
    for (auto _ : state) {
        for (size_t k = 0; k < 2; ++k) {
            uLongf size = static_cast<uLongf>(out[k].size());
            if (uncompress(out[k].data(), &size, set.Packed[k].data(),
                           static_cast<uLong>(set.Packed[k].size())) != Z_OK ||
                size != out[k].size()) {
                state.SkipWithError("inflation failed");
                return;
            }
        }
        benchmark::DoNotOptimize(out[1].data());
        benchmark::ClobberMemory();
    }
}

void DrawWithIndices(TBitmap32& sheet)
{
    static HackTileset::TIndexSheet indices;
    HackTileset::DrawTileset(sheet, indices);
}

template <void (*Draw)(TBitmap32&)>
void LoadAndDraw(benchmark::State& state, const TBenchSet& set)
{
    TBitmap32 sheet;
    for (auto _ : state) {
        if (HackTileset::LoadTileset(set.Path) != HackTileset::Loaded) {
            state.SkipWithError("the tileset did not load");
            return;
        }
        Draw(sheet);
        HackTileset::ReleaseTileset();
        benchmark::DoNotOptimize(sheet.Bits());
        benchmark::ClobberMemory();
    }
}

template <TilesetExport::TFormat Format>
void Export(benchmark::State& state, const TBenchSet& set)
{
    const std::string output = set.Path + ".png";
    for (auto _ : state) {
        const TilesetExport::TResult result = TilesetExport::ExportTileset(set.Path, output, Format);
        if (result.Status != TilesetExport::TStatus::Ok) {
            state.SkipWithError(result.Error.c_str());
            return;
        }
    }
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(output));
}

// Prints as the console reporter does and keeps each benchmark's CPU time per iteration.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                FSeconds[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
    }

    // NaN when a benchmark did not run (filtered out or failed).
    double Seconds(const std::string& name) const
    {
        const auto found = FSeconds.find(name);
        return found == FSeconds.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    }

private:
    std::map<std::string, double> FSeconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const TTempDir folder("tnx-bench"); // the generated files, removed at the end of the run
    const std::vector<TBenchSet> sets = {MakeSet(folder.Path(), 4096, Version124),
                                         MakeSet(folder.Path(), 1024, Version123)};
    for (const TBenchSet& set : sets) {
        benchmark::RegisterBenchmark(("Inflate/" + set.Name).c_str(), Inflate, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadDraw/" + set.Name).c_str(),
                                     LoadAndDraw<HackTileset::DrawTileset>, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ByPixel/" + set.Name).c_str(),
                                     LoadAndDraw<HackTileset::DrawTilesetByPixel>, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ExportPalette/" + set.Name).c_str(), Export<TilesetExport::TFormat::Palette>,
                                     set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ExportRgb/" + set.Name).c_str(), Export<TilesetExport::TFormat::Rgb>, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WithIndices/" + set.Name).c_str(), LoadAndDraw<DrawWithIndices>, set)
            ->Unit(benchmark::kMillisecond);
    }
#ifdef TNX_BENCH_PAINT
    const TPaintBenchmarks paint(sets.front().Path);
    const std::vector<std::string> paints = paint.Names();
#else
    const std::vector<std::string> paints;
#endif

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // CPU time per iteration; a benchmark left out by --benchmark_filter shows as nan.
    std::cout << "\nRatios of CPU time per run (targets on 4096/1.24: (b)/(a) at most 1.5, (d)/(b) below 3)\n"
              << std::left << std::setw(12) << "set" << std::setw(30) << "(b)/(a) LoadDraw / Inflate"
              << std::setw(30) << "(c)/(b) ByPixel / LoadDraw" << std::setw(34) << "(d)/(b) ExportPalette / LoadDraw"
              << std::setw(30) << "(e)/(b) ExportRgb / LoadDraw" << "(f)/(b) WithIndices / LoadDraw\n";
    for (const TBenchSet& set : sets) {
        const double a = reporter.Seconds("Inflate/" + set.Name);
        const double b = reporter.Seconds("LoadDraw/" + set.Name);
        const double c = reporter.Seconds("ByPixel/" + set.Name);
        const double d = reporter.Seconds("ExportPalette/" + set.Name);
        const double e = reporter.Seconds("ExportRgb/" + set.Name);
        const double f = reporter.Seconds("WithIndices/" + set.Name);
        std::cout << std::left << std::setw(12) << set.Name << std::setw(30) << std::fixed << std::setprecision(2)
                  << b / a << std::setw(30) << c / b << std::setw(34) << d / b << std::setw(30) << e / b << f / b
                  << '\n';
    }
    if (!paints.empty()) {
        std::cout << "\nOne paint of a 1920 x 1080 pane of 4096/1.24, CPU time (target: under 4 ms)\n";
        for (const std::string& name : paints)
            std::cout << std::left << std::setw(36) << name << std::fixed << std::setprecision(2)
                      << reporter.Seconds(name) * 1000 << " ms\n";
    }
    return 0;
}
