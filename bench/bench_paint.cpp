// How long one paint of a full 1920 × 1080 pane takes: the 4096-tile set (the one tnx_bench
// uses) in the viewer's own scrolling frame, scrolled into the middle of the sheet, at zoom
// 1, 3 and 8, with the grid and the palette highlight off and on. The pane's whole viewport
// is rendered into an image of the kind a window's backing store is, as a paint of the
// window does. A program of its own, so that the other benchmark's processes load no Qt.

#include "TimesReporter.h"
#include "view/Unit32.h"
#include "platform/TTempDir.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetWriter.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace TilesetFormat;

constexpr QSize Pane(1920, 1080);
constexpr int PaletteIndex = 17; // the highlighted index: one the pattern tiles use

struct TPaintCase {
    int Zoom;
    bool Grid;
    bool Highlight;
};

std::string CaseName(const TPaintCase& c)
{
    return "Paint/zoom" + std::to_string(c.Zoom) + (c.Grid ? "/grid" : "") + (c.Highlight ? "/highlight" : "");
}

void Paint(benchmark::State& state, TFrame32* frame, TPaintCase c)
{
    TSheetImage& image = *frame->Image1;
    image.SetScale(c.Zoom);
    image.Changed();
    image.SetGrid(c.Grid);
    image.SetHighlight(c.Highlight ? PaletteIndex : -1);
    // The middle of the sheet, as far right as a wide sheet goes.
    frame->verticalScrollBar()->setValue(frame->verticalScrollBar()->maximum() / 2);
    frame->horizontalScrollBar()->setValue(frame->horizontalScrollBar()->maximum());
    QImage target(Pane, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame->viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const TTempDir folder("tnx-bench-paint");
    TilesetWriter::TTilesetContent content = TilesetWriter::PatternContent(4096, Version124, 7);
    const std::string path = (folder.Path() / "bench-4096.tnx").string();
    TilesetWriter::WriteFile(path, TilesetWriter::MakeTileset(content).Serialize());

    TFrame32 frame;
    frame.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.resize(Pane);
    frame.Image1->move(0, 0);
    THackTileset decoder;
    if (decoder.LoadTileset(path) != HackTileset::Loaded) {
        std::cerr << "tnx_bench_paint: the tileset did not load\n";
        return 1;
    }
    decoder.DrawTileset(frame.Image1->OwnBitmap(), frame.Image1->OwnIndices());
    decoder.ReleaseTileset();
    frame.show();

    std::vector<std::string> names;
    for (const int zoom : {1, 3, 8})
        for (const bool grid : {false, true})
            for (const bool highlight : {false, true})
                names.push_back(CaseName({zoom, grid, highlight}));
    size_t next = 0;
    for (const int zoom : {1, 3, 8})
        for (const bool grid : {false, true})
            for (const bool highlight : {false, true})
                benchmark::RegisterBenchmark(names[next++].c_str(), Paint, &frame, TPaintCase{zoom, grid, highlight})
                    ->Unit(benchmark::kMillisecond);

    TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::cout << "\nOne paint of a 1920 x 1080 pane of 4096/1.24, CPU time (target: under 4 ms)\n";
    for (const std::string& name : names)
        std::cout << std::left << std::setw(36) << name << std::fixed << std::setprecision(2)
                  << reporter.Times(name).Cpu * 1e3 << " ms\n";
    return 0;
}
