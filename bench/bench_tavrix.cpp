// One paint of the spectrum plot window, as on every cursor move over the
// image: a sample, a reference and two further curves of 500 points each,
// and a raw intensity sum of 500 points, in each of the views.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>

#include <cmath>

#include "ColorTables.h"
#include "DispA.h"
#include "Tavrix.h"
#include "XafsSpectrum.h"

namespace {

// A normalised edge at e0 with a white line and a few oscillations, on a
// sloping background; 500 points from e0 - 200 to e0 + 800 eV.
XafsSpectrum edgeSpectrum(double e0, double jump)
{
    Spectrum raw;
    for (int i = 0; i < 500; i++) {
        const double e = e0 - 200 + 2.0 * i;
        const double k = e > e0 ? std::sqrt(e - e0) : 0;
        const double edge = jump / (1 + std::exp(-(e - e0) / 2));
        const double white = e > e0 ? 0.4 * jump * std::exp(-(e - e0 - 10) * (e - e0 - 10) / 200) : 0;
        raw.addPoint(e, 1.0 - 0.0002 * (e - e0) + edge + white + 0.05 * jump * std::sin(k) * std::exp(-k / 10));
    }
    return XafsSpectrum(raw, false);
}

struct Plot
{
    Tavrix t;
    XafsSpectrum a = edgeSpectrum(7115, 0.8);
    XafsSpectrum b = edgeSpectrum(7125, 0.6);
    QImage image{600, 360, QImage::Format_ARGB32_Premultiplied};

    Plot()
    {
        t.resize(606, 400);
        t.Xafs->resize(600, 360);
        XafsSpectrum s = edgeSpectrum(7112, 1.0);
        s.energyShift = 1.5;
        t.setXafsSpectrum(s);
        t.reference = edgeSpectrum(7120, 0.9);
        t.others << &a << &b;
        t.pens << QPen(QColor(255, 128, 192), 2);
        t.markerEnergy = 7200;
        for (int i = 0; i < 500; i++)
            t.rawSum.addPoint(i, 20000 + 3000 * std::sin(i / 7.0) + 500 * std::cos(i / 2.0));
    }
    void view(bool normalized, bool raw, bool fourier)
    {
        t.Normalized->setChecked(normalized);
        t.ShowRaw->setChecked(raw);
        t.ShowFFT->setChecked(fourier);
    }
    void paint()
    {
        // The same path as a repaint: the frame clears itself to white and
        // hands its painter to the plot.
        t.Xafs->render(&image);
    }
};

Plot *plot = nullptr;

void BM_PaintNormalised(benchmark::State &state)
{
    plot->view(true, false, false);
    for (auto _ : state)
        plot->paint();
}

void BM_PaintRawWithBackgrounds(benchmark::State &state)
{
    plot->view(false, false, false);
    for (auto _ : state)
        plot->paint();
}

void BM_PaintFourier(benchmark::State &state)
{
    plot->view(true, true, true);
    for (auto _ : state)
        plot->paint();
}

void BM_PaintRawSum(benchmark::State &state)
{
    plot->view(true, true, false);
    for (auto _ : state)
        plot->paint();
}

BENCHMARK(BM_PaintNormalised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRawWithBackgrounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFourier)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintRawSum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initColorTables();
    Plot p;
    plot = &p;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    plot = nullptr;
    return 0;
}
