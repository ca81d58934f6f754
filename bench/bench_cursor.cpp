// The main window's work on one mouse move over the image: box sums of every
// I1 image, the I0 sums interpolated by energy, the normalisation, the raw
// spectrum and both profiles; once without painting and once with the paints
// of the display, the profiles and the plot window.
//
// 200 I1 and 200 I0 images of 2048 x 2048 pixels (3.2 GB), half widths 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "Body.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "SelectDataFiles.h"
#include "Tavrix.h"
#include "TiffData.h"

namespace {

const int Size = 2048;
const int Images = 200;

// An image in memory whose pixels vary smoothly with position and energy.
TiffData *makeImage(int index, bool i1)
{
    auto *t = new TiffData;
    t->pixelType = TiffData::Img16;
    t->pixelBytes = 2;
    t->width = Size;
    t->height = Size;
    t->energy = 7000 + index;
    t->fileName = QString("%1_%2.tif").arg(i1 ? "I1" : "I0").arg(index);
    for (int y = 0; y < Size; y++) {
        auto *row = new quint16[Size];
        for (int x = 0; x < Size; x++)
            row[x] = quint16(20000 + (x * 7 + y * 3) % 5000 - (i1 ? index * 40 : 0));
        t->rows.push_back(row);
    }
    t->minValue = 0;
    t->maxValue = 65535;
    return t;
}

struct Fixture
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<Body> body;

    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_cursor";
        static char *argv[] = {name, nullptr};
        initGlobals();
        app.reset(new QApplication(argc, argv));
        body.reset(new Body);
        body->ui.HWidth->setText("2");
        body->ui.VWidth->setText("2");
        for (int i = 0; i < Images; i++) {
            body->i1Images << makeImage(i, true);
            body->i0Images << makeImage(i, false);
            body->ui.SelectI1Files->addFile(body->i1Images.last()->fileName, i);
        }
        body->imageW = Size;
        body->imageH = Size;
        body->show();
        body->showData(Images / 2);
        QApplication::processEvents();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CursorMoveCompute(benchmark::State &state)
{
    Body &b = *fixture().body;
    int k = 0;
    for (auto _ : state) {
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        const Spectrum s = b.xafsSpectrumAt(x, y, 2, 2);
        const XafsSpectrum xs(s, false, 0);
        const Spectrum raw = b.rawSpectrumAt(x, y, 2, 2);
        const Spectrum h = b.hProfileAt(y, 1, 2, true);
        const Spectrum v = b.vProfileAt(x, 2, 1, true);
        benchmark::DoNotOptimize(xs.edgeJump);
        benchmark::DoNotOptimize(raw.count() + h.count() + v.count());
    }
}
BENCHMARK(BM_CursorMoveCompute)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CursorMoveWithPaint(benchmark::State &state)
{
    Body &b = *fixture().body;
    int k = 0;
    for (auto _ : state) {
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        b.showXafsSpectrum(x, y);
        b.ui.HCross->profile = b.hProfileAt(y, 1, 2, true);
        b.ui.VCross->profile = b.vProfileAt(x, 2, 1, true);
        b.ui.dispA->repaint();
        b.ui.HCross->repaint();
        b.ui.VCross->repaint();
        b.plotWindow->Xafs->repaint();
    }
}
BENCHMARK(BM_CursorMoveWithPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
