// Painting of the image display and rendering of result maps.
//
// BM_PaintFullView / BM_PaintZoom4: a 2048 x 2048 image painted into an
// 800 x 800 display, whole image and a quarter of it in each direction
// (target: at most 5 ms per paint, no conversion of the whole image per
// paint). BM_GenImg: rendering a 2048 x 2048 result map through the colour
// scale (target: at most 15 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "Analyzed2DRes.h"
#include "ColorBar.h"
#include "ColorTables.h"
#include "ImgDispA.h"
#include "TiffData.h"

namespace {

constexpr int Side = 2048;

std::unique_ptr<TiffData> makeImage()
{
    std::unique_ptr<TiffData> t(new TiffData);
    t->width = Side;
    t->height = Side;
    t->pixelType = TiffData::Float32;
    for (int y = 0; y < Side; ++y) {
        float *row = new float[Side];
        for (int x = 0; x < Side; ++x)
            row[x] = float((x * 7 + y * 13) % 4096);
        t->rows.push_back(row);
    }
    t->minValue = 0;
    t->maxValue = 4095;
    return t;
}

void paintBench(benchmark::State &state, const QRectF &view)
{
    ColorBar bar;
    mainColorBar = &bar;
    std::unique_ptr<TiffData> t = makeImage();
    ImgDispA d;
    d.resize(800, 800);
    d.setImage(t.get());
    d.view = view;
    QImage target(800, 800, QImage::Format_ARGB32_Premultiplied);
    d.render(&target);   // first paint outside the timing
    for (auto _ : state) {
        d.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    mainColorBar = nullptr;
}

void BM_PaintFullView(benchmark::State &state)
{
    paintBench(state, QRectF(0, 0, Side, Side));
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond);

void BM_PaintZoom4(benchmark::State &state)
{
    paintBench(state, QRectF(768, 768, Side / 4, Side / 4));
}
BENCHMARK(BM_PaintZoom4)->Unit(benchmark::kMillisecond);

void BM_GenImg(benchmark::State &state)
{
    AreaIterator it;
    it.init(Side, Side, 0, 0, QRectF(0, 0, Side, Side), -1, -1);
    Analyzed2DRes map("bench");
    map.resetToArea(it);
    bool newRow = false;
    do {
        map.setData(it.curX, it.curY, 0, 0, std::sin(it.curX * 0.01) * std::cos(it.curY * 0.02));
    } while (it.next(newRow));
    for (auto _ : state) {
        map.genImg();
        benchmark::DoNotOptimize(map.img());
    }
}
BENCHMARK(BM_GenImg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initColorTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
