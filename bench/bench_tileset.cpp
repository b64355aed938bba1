// How much loading and drawing a tileset costs beyond zlib inflation of its two sections,
// warm and cold, and how much the span-wise paths save over the one-call-per-value reference.
//
//   (a) Inflate:      sections 0 and 1 inflated into buffers already of the right size
//   (b) LoadDraw:     LoadTileset, DrawTileset, ReleaseTileset from a file, in a warm loop
//   (c) ByPixel:      LoadTileset, DrawTilesetByPixel, ReleaseTileset
//   (d) ExportPalette: the exporter's whole run on the file: load, draw, 8-bit palette PNG
//   (e) ExportRgb:     the same writing the 8-bit RGB PNG (--rgb)
//   (f) WithIndices:   (b), keeping the palette index of every drawn pixel as the viewer does
//   (g) Import:        tileset-import's whole run putting back the palette sheet of (d) with one
//                      pixel changed in every tile: read the PNG and the set, write the new
//                      set, read it back and compare
//   cold open:        (b) once in a fresh process, as a viewer's first open: this program
//                     starts itself again for every sample (--open-child)
//
// Every benchmark runs in repetitions; the table at the end gives medians: (b)/(a), the
// cold open beside (a), the peak resident size of a cold open, and the memory a viewer keeps
// when a small set follows the largest; then the exporter's (d)/(b) and (e)/(b), and (f)/(b).
// The paint of the viewer's pane is timed by tnx_bench_paint (bench_paint.cpp).

#include "ChildProcess.h"
#include "TimesReporter.h"
#include "platform/ProcessStatus.h"
#include "platform/TTempDir.h"
#include "tileset/TilesetWriter.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"
#include "exporter/IndexedSheet.h"
#include "exporter/PngSheet.h"
#include "exporter/TilesetExport.h"
#include "exporter/TilesetImport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace TilesetFormat;

constexpr int DefaultRepetitions = 9;
constexpr int ColdSamples = 11;
constexpr const char* ChildFlag = "--open-child";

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

// The most tiles a set may hold, 65,536, drawn from the 4096 tile images of a full set: the
// pixels (192 MiB) and the sheet (256 MiB) are those of any set of that count.
std::string MakeLargestSet(const std::filesystem::path& folder)
{
    TilesetWriter::TTilesetContent content;
    content.Title = "Largest";
    content.Palette = TilesetWriter::DistinctPalette();
    content.Tiles = TilesetWriter::PatternTiles(MaxTiles124, 11);
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(content);
    TilesetWriter::TInfoSection info;
    info.Palette = content.Palette;
    info.TileCount = HackTileset::MaxTileCount;
    for (int32_t i = 0; i < info.TileCount; ++i)
        info.Addresses.push_back(i % MaxTiles124 * TilePixelCount);
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    const std::string path = (folder / "bench-65536.tnx").string();
    TilesetWriter::WriteFile(path, file.Serialize());
    return path;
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

using TDraw = void (*)(THackTileset&, TBitmap32&);

// One open as the window does it: load, draw into the sheet, release. The decoder serves
// every open in turn, as the room it keeps is meant to.
bool OpenOnce(THackTileset& decoder, const std::string& path, TBitmap32& sheet, TDraw draw)
{
    if (decoder.LoadTileset(path) != HackTileset::Loaded)
        return false;
    draw(decoder, sheet);
    decoder.ReleaseTileset();
    return true;
}

void Draw(THackTileset& decoder, TBitmap32& sheet)
{
    decoder.DrawTileset(sheet);
}

void DrawByPixel(THackTileset& decoder, TBitmap32& sheet)
{
    decoder.DrawTilesetByPixel(sheet);
}

void DrawWithIndices(THackTileset& decoder, TBitmap32& sheet)
{
    static HackTileset::TIndexSheet indices;
    decoder.DrawTileset(sheet, indices);
}

template <TDraw Draw>
void LoadAndDraw(benchmark::State& state, const TBenchSet& set)
{
    TBitmap32 sheet;
    THackTileset decoder;
    for (auto _ : state) {
        if (!OpenOnce(decoder, set.Path, sheet, Draw)) {
            state.SkipWithError("the tileset did not load");
            return;
        }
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

// The palette sheet of set with one pixel of every tile changed, as an editor would leave it.
std::string EditedSheet(const TBenchSet& set)
{
    const std::string path = set.Path + ".edited.png";
    TTilesetOnShow shown;
    if (!OpenTilesetOnShow(set.Path, shown, TDrawn::IndicesOnly).Shown())
        throw std::runtime_error("the tileset did not load");
    TilesetExport::TIndexedImage image = TilesetExport::SheetIndicesOf(shown, false);
    for (int y = 5; y < image.Height; y += TileSide)
        for (int x = 7; x < image.Width; x += TileSide)
            ++image.Indices[static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x)];
    if (!TilesetExport::WriteIndexedPng(image, path).Ok())
        throw std::runtime_error("the edited sheet could not be written");
    return path;
}

void Import(benchmark::State& state, const TBenchSet& set)
{
    TilesetImport::TRequest request;
    request.Original = set.Path;
    request.Sheet = EditedSheet(set);
    request.Output = set.Path + ".imported.tnx";
    for (auto _ : state) {
        const TilesetImport::TResult result = TilesetImport::ImportTiles(request);
        if (result.Status != TilesetImport::TStatus::Ok) {
            state.SkipWithError(result.Error.c_str());
            return;
        }
    }
}

// The child: opens each path in turn into one sheet, as a freshly started viewer would.
int RunChild(int count, char** paths)
{
    TBitmap32 sheet;
    THackTileset decoder;
    return RunTimedOpens(count, paths, [&](const char* path) { return OpenOnce(decoder, path, sheet, Draw); });
}

// The viewer's open in a child of its own: the memory before, the peak of a first open of path
// (OpenTilesetOnShow, as the window calls it) and the peak of a reload, which keeps the
// first value on show until the second is whole; printed with the sheet's pixel count.
constexpr const char* ViewerChildFlag = "--viewer-open-child";

int RunViewerChild(const char* path)
{
    const long before = StatusKb("VmRSS");
    auto shown = std::make_shared<TTilesetOnShow>();
    if (!OpenTilesetOnShow(path, *shown).Shown())
        return 1;
    const long first = StatusKb("VmHWM");
    auto again = std::make_shared<TTilesetOnShow>();
    if (!OpenTilesetOnShow(path, *again).Shown())
        return 1;
    const long reload = StatusKb("VmHWM");
    shown = std::move(again);
    const long long pixels = static_cast<long long>(shown->Sheet.Width()) * shown->Sheet.Height();
    std::printf("%ld %ld %ld %lld\n", before, first, reload, pixels);
    return 0;
}

// The median over ColdSamples children that open paths.
TChildResult ColdMedian(const std::vector<std::string>& paths)
{
    std::vector<std::string> args = {"/proc/self/exe", ChildFlag};
    args.insert(args.end(), paths.begin(), paths.end());
    return ::ColdMedian(args, ColdSamples);
}

// Bytes of memory per sheet pixel at the peak of a viewer's first open of path and of a
// reload of it, the medians over fresh processes.
std::pair<double, double> ViewerBytesPerPixel(const std::string& path)
{
    std::vector<double> first, reload;
    for (int i = 0; i < ColdSamples; ++i) {
        // Started without a shell: the path is an argument as it is.
        std::istringstream out(ChildOutput({"/proc/self/exe", ViewerChildFlag, path}));
        long before = 0, peak = 0, again = 0;
        long long pixels = 0;
        if (!(out >> before >> peak >> again >> pixels) || pixels <= 0)
            throw std::runtime_error("the viewer open child failed");
        first.push_back(double(peak - before) * 1024 / double(pixels));
        reload.push_back(double(again - before) * 1024 / double(pixels));
    }
    return {Median(first), Median(reload)};
}

std::string Ms(double seconds)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << seconds * 1e3 << " ms";
    return s.str();
}

std::string Ratio(double a, double b)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << a / b;
    return s.str();
}

std::string MiB(long kb)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << double(kb) / 1024 << " MiB";
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], ChildFlag) == 0)
        return RunChild(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], ViewerChildFlag) == 0)
        return RunViewerChild(argv[2]);

    // Repetitions by default, so that the table gives medians, run in a random order across
    // the benchmarks, so that a spell of load on the machine falls on the figures of a ratio
    // alike; the flags still override.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(DefaultRepetitions);
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregatesOnly.data(), interleaved.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    const TTempDir folder("tnx-bench"); // the generated files, removed at the end of the run
    const std::vector<TBenchSet> sets = {MakeSet(folder.Path(), 4096, Version124),
                                         MakeSet(folder.Path(), 1024, Version123)};
    for (const TBenchSet& set : sets) {
        benchmark::RegisterBenchmark(("Inflate/" + set.Name).c_str(), Inflate, set)
            ->Unit(benchmark::kMillisecond);
        // Process CPU time, so that work done on any thread of the open counts.
        benchmark::RegisterBenchmark(("LoadDraw/" + set.Name).c_str(),
                                     LoadAndDraw<Draw>, set)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("ByPixel/" + set.Name).c_str(),
                                     LoadAndDraw<DrawByPixel>, set)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("ExportPalette/" + set.Name).c_str(), Export<TilesetExport::TFormat::Palette>,
                                     set)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("ExportRgb/" + set.Name).c_str(), Export<TilesetExport::TFormat::Rgb>, set)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("WithIndices/" + set.Name).c_str(), LoadAndDraw<DrawWithIndices>, set)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("Import/" + set.Name).c_str(), Import, set)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }

    TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::cout << "\nMedians of " << DefaultRepetitions << " repetitions (warm) and of " << ColdSamples
              << " fresh processes (cold); wall time, CPU time in brackets.\n"
              << "Targets on 4096/1.24: warm (b)/(a) at most 1.2, cold/(a) at most 2.\n\n"
              << std::left << std::setw(11) << "set" << std::setw(22) << "(a) Inflate"
              << std::setw(22) << "(b) LoadDraw warm" << std::setw(14) << "(b)/(a)"
              << std::setw(22) << "cold open" << std::setw(14) << "cold/(a)" << std::setw(15)
              << "cold peak RSS" << "(c)/(b)\n";
    for (const TBenchSet& set : sets) {
        const auto a = reporter.Times("Inflate/" + set.Name);
        const auto b = reporter.Times("LoadDraw/" + set.Name);
        const auto c = reporter.Times("ByPixel/" + set.Name);
        const TChildResult cold = ColdMedian({set.Path});
        std::cout << std::left << std::setw(11) << set.Name
                  << std::setw(22) << Ms(a.Real) + " (" + Ms(a.Cpu) + ")"
                  << std::setw(22) << Ms(b.Real) + " (" + Ms(b.Cpu) + ")"
                  << std::setw(14) << Ratio(b.Real, a.Real) + " (" + Ratio(b.Cpu, a.Cpu) + ")"
                  << std::setw(22) << Ms(cold.Wall) + " (" + Ms(cold.Cpu) + ")"
                  << std::setw(14) << Ratio(cold.Wall, a.Real) + " (" + Ratio(cold.Cpu, a.Cpu) + ")"
                  << std::setw(15) << MiB(cold.PeakKb) << Ratio(c.Cpu, b.Cpu) << '\n';
    }

    // The exporter against the open and draw it starts with: wall time, as a user waits
    // for both; the CPU time of all their threads in brackets.
    std::cout << "\nExport, target on 4096/1.24: (d)/(b) below 3\n"
              << std::left << std::setw(11) << "set" << std::setw(34) << "(d)/(b) ExportPalette / LoadDraw"
              << "(e)/(b) ExportRgb / LoadDraw\n";
    for (const TBenchSet& set : sets) {
        const auto b = reporter.Times("LoadDraw/" + set.Name);
        const auto d = reporter.Times("ExportPalette/" + set.Name);
        const auto e = reporter.Times("ExportRgb/" + set.Name);
        std::cout << std::left << std::setw(11) << set.Name << std::setw(34)
                  << Ratio(d.Real, b.Real) + " (" + Ratio(d.Cpu, b.Cpu) + ")"
                  << Ratio(e.Real, b.Real) + " (" + Ratio(e.Cpu, b.Cpu) + ")" << '\n';
    }

    // The importer against the exporter whose sheet it puts back.
    std::cout << "\nImport, target on 4096/1.24: (g)/(d) at most 2\n"
              << std::left << std::setw(11) << "set" << "(g)/(d) Import / ExportPalette\n";
    for (const TBenchSet& set : sets) {
        const auto d = reporter.Times("ExportPalette/" + set.Name);
        const auto g = reporter.Times("Import/" + set.Name);
        std::cout << std::left << std::setw(11) << set.Name << std::setw(34)
                  << Ratio(g.Real, d.Real) + " (" + Ratio(g.Cpu, d.Cpu) + ")" << '\n';
    }

    // The viewer's open, which keeps the palette index behind every pixel too.
    std::cout << "\nKeeping the indices: (f)/(b) WithIndices / LoadDraw\n";
    for (const TBenchSet& set : sets)
        std::cout << std::left << std::setw(11) << set.Name
                  << Ratio(reporter.Times("WithIndices/" + set.Name).Real, reporter.Times("LoadDraw/" + set.Name).Real)
                  << '\n';

    // What a viewer keeps: the largest set, then the small one, against the small one alone.
    const std::string largest = MakeLargestSet(folder.Path());
    const std::string& small = sets.back().Path;
    const TChildResult alone = ColdMedian({small});
    const TChildResult after = ColdMedian({largest, small});
    std::cout << "\nResident after opening " << sets.back().Name << " alone: " << MiB(alone.ResidentKb)
              << "; after 65536 tiles, then " << sets.back().Name << ": " << MiB(after.ResidentKb)
              << " (peak " << MiB(after.PeakKb) << ")\n";

    // The viewer's memory: its sheet (4 bytes a pixel) and the palette indices behind it (1),
    // with what the open needs on the way.
    const auto [firstOpen, reload] = ViewerBytesPerPixel(largest);
    std::cout << std::fixed << std::setprecision(2) << "Viewer open of 65536 tiles, bytes per sheet pixel at the peak: "
              << firstOpen << " (target at most 5); a reload at its peak: " << reload << '\n';

    // The palette panel's pixel counts, taken once an open has drawn: the median of a few.
    TTilesetOnShow shown;
    if (OpenTilesetOnShow(largest, shown, TDrawn::IndicesOnly).Shown()) {
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const TColourUse use = CountColourUse(shown);
            benchmark::DoNotOptimize(use.FullRows.data());
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::cout << "Pixels of each colour counted on 65536 tiles: " << ms[ms.size() / 2] << " ms\n";
    }
    return 0;
}
