// How long one paint of a full 1920 × 1080 pane takes: the 4096-tile set in the viewer's own
// scrolling frame, scrolled into the middle of the sheet, at zoom 1, 3 and 8, with the grid
// and the palette highlight off and on. The pane's whole viewport is rendered into an image
// of the kind a window's backing store is, as a paint of the window would do.

#include "bench_paint.h"

#include "app/Unit32.h"
#include "tileset/HackTileset.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize Pane(1920, 1080);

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
    image.SetHighlight(c.Highlight ? 17 : -1);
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

TPaintBenchmarks::TPaintBenchmarks(const std::string& tilesetPath)
{
    static int argc = 1;
    static char name[] = "tnx_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FApplication = std::make_unique<QApplication>(argc, argv);

    FFrame = std::make_unique<TFrame32>();
    FFrame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrame->resize(Pane);
    FFrame->Image1->move(0, 0);
    if (HackTileset::LoadTileset(tilesetPath) != HackTileset::Loaded)
        return;
    HackTileset::DrawTileset(FFrame->Image1->Bitmap(), FFrame->Image1->Indices());
    HackTileset::ReleaseTileset();
    FFrame->show();

    for (const int zoom : {1, 3, 8})
        for (const bool grid : {false, true})
            for (const bool highlight : {false, true}) {
                const TPaintCase c{zoom, grid, highlight};
                FNames.push_back(CaseName(c));
                benchmark::RegisterBenchmark(FNames.back().c_str(), Paint, FFrame.get(), c)
                    ->Unit(benchmark::kMillisecond);
            }
}

TPaintBenchmarks::~TPaintBenchmarks()
{
    FFrame.reset(); // before the application object
}
