// Painting of the image display and rendering of result maps.
//
// BM_PaintFullView / BM_PaintZoom4: a 2048 x 2048 image painted into an
// 800 x 800 display, whole image and a quarter of it in each direction
// (target: at most 5 ms per paint, no conversion of the whole image per
// paint). BM_GenImg: rendering a 2048 x 2048 result map through the colour
// scale, again and again as a scale drag does (target: at most 5 ms), next
// to the rendering rule written out cell by cell with its division and a
// plain loop reading the values.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include "Analyzed2DRes.h"
#include "ColorBar.h"
#include "ColorScale.h"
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

// The map the render benchmarks draw: smooth values over a 2048 x 2048 map.
void fillBenchMap(Analyzed2DRes &map)
{
    AreaIterator it;
    it.init(Side, Side, 0, 0, QRectF(0, 0, Side, Side), -1, -1);
    map.resetToArea(it);
    bool newRow = false;
    do {
        map.setData(it.curX, it.curY, 0, 0, std::sin(it.curX * 0.01) * std::cos(it.curY * 0.02));
    } while (it.next(newRow));
}

void BM_GenImg(benchmark::State &state)
{
    Analyzed2DRes map("bench");
    fillBenchMap(map);
    for (auto _ : state) {
        map.genImg();
        benchmark::DoNotOptimize(map.img());
    }
}
BENCHMARK(BM_GenImg)->Unit(benchmark::kMillisecond);

// For comparison in the same run: the rendering rule written out, one
// colorAt of (v - lo) / (hi - lo) per cell into a buffer kept between runs.
void BM_GenImgPerCellDivision(benchmark::State &state)
{
    Analyzed2DRes map("bench");
    fillBenchMap(map);
    const ColorScale scale;
    std::vector<unsigned char> out(size_t(Side) * Side);
    const double lo = map.shownMin(), hi = map.shownMax();
    for (auto _ : state) {
        unsigned char *o = out.data();
        for (size_t i = 0; i < out.size(); ++i)
            o = scale.colorAt((map.data[i] - lo) / (hi - lo), o);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GenImgPerCellDivision)->Unit(benchmark::kMillisecond);

// The floor: a plain loop reading the map's values (32 MB) once.
void BM_ReadMapValues(benchmark::State &state)
{
    Analyzed2DRes map("bench");
    fillBenchMap(map);
    const size_t n = size_t(Side) * Side;
    for (auto _ : state) {
        double sum[4] = {0, 0, 0, 0}; // four chains: bound by memory, not by the adds
        for (size_t i = 0; i < n; i += 4)
            for (int k = 0; k < 4; ++k)
                sum[k] += map.data[i + size_t(k)];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadMapValues)->Unit(benchmark::kMillisecond);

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
