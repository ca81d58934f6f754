// The main window's work on one mouse move over the image: box sums of every
// I1 image, the I0 sums interpolated by energy, the normalisation, the raw
// spectrum and both profiles; once without painting (target: at most
// 0.25 ms median) and once with the paints of the display, the profiles and
// the plot window. The column profile reads transposed copies of the shown
// image and its I0 pair, made on the first move after the shown image
// changes: that first move is measured on its own.
//
// 200 I1 and 200 I0 images of 2048 x 2048 pixels (3.2 GB) held as the
// loader holds them, half widths 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Body.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "SelectDataFiles.h"
#include "Tavrix.h"
#include "TiffData.h"
#include "TiffWriter.h"

namespace {

const int Size = 2048;
const int Images = 200;

// The file every image is first read from, so that its pixels lie in memory
// as the loader puts them (one block per image); written once.
QString baseFile()
{
    static QTemporaryDir dir;
    static QString name;
    if (name.isEmpty()) {
        name = dir.filePath("base.tif");
        std::vector<quint16> zeros(size_t(Size) * Size, 0);
        if (!TiffWriter().write(name, Size, Size, zeros.data()))
            abort();
    }
    return name;
}

// An image whose pixels vary smoothly with position and energy.
TiffData *makeImage(int index, bool i1)
{
    auto *t = new TiffData;
    if (!t->load(baseFile()))
        abort();
    t->energy = 7000 + index;
    t->fileName = QString("%1_%2.tif").arg(i1 ? "I1" : "I0").arg(index);
    for (int y = 0; y < Size; y++) {
        auto *row = const_cast<quint16 *>(static_cast<const quint16 *>(t->storedRow(size_t(y))));
        for (int x = 0; x < Size; x++)
            row[x] = quint16(20000 + (x * 7 + y * 3) % 5000 - (i1 ? index * 40 : 0));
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
        body->ui.SelectI1Files->select(Images / 2);
        body->showData(Images / 2);
        QApplication::processEvents();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Median and 90th percentile of the per-move times, in milliseconds, and
// the fastest move (what a quiet machine gives when other work shares it).
void reportPercentiles(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}

// One move at (x, y) without painting, as showXafsSpectrum and
// onMouseMovedInDispA compute it; its time in milliseconds.
double moveMs(Body &b, int x, int y)
{
    const auto t0 = std::chrono::steady_clock::now();
    // As showXafsSpectrum: the spectrum and the raw I1 sums in one pass.
    Spectrum s, raw;
    b.spectraAt(x, y, 2, 2, &s, &raw);
    const XafsSpectrum xs(s, false, 0);
    const Spectrum h = b.hProfileAt(y, 1, 2, true);
    const Spectrum v = b.vProfileAt(x, 2, 1, true);
    benchmark::DoNotOptimize(xs.edgeJump);
    benchmark::DoNotOptimize(raw.count() + h.count() + v.count());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Moves over one shown image (its transposed copies made before the first).
void BM_CursorMoveCompute(benchmark::State &state)
{
    Body &b = *fixture().body;
    int k = 0;
    std::vector<double> ms;
    // The copies of the shown image and its I0 pair, made by a first move.
    moveMs(b, 100, 100);
    const int made = b.columnCopies.copiesMade();
    for (auto _ : state) {
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        ms.push_back(moveMs(b, x, y));
    }
    reportPercentiles(state, ms);
    state.counters["copies_made"] = b.columnCopies.copiesMade() - made;
}
BENCHMARK(BM_CursorMoveCompute)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first move after the shown I1 image changes by a step of images: to
// one far from the last (67), so that neither it nor its I0 pair has a
// transposed copy yet and the move makes three, or to the next one (1), as
// the arrows step, which keeps one I0 image of the pair. The change itself
// (the display rendering the image) is not timed.
void BM_FirstMoveAfterImageChange(benchmark::State &state)
{
    Body &b = *fixture().body;
    const int step = int(state.range(0));
    int k = 0;
    std::vector<double> ms;
    const int made = b.columnCopies.copiesMade();
    for (auto _ : state) {
        state.PauseTiming();
        k++;
        b.ui.SelectI1Files->select((Images / 2 + k * step) % Images);
        state.ResumeTiming();
        ms.push_back(moveMs(b, 100 + (k * 37) % 1800, 100 + (k * 53) % 1800));
    }
    reportPercentiles(state, ms);
    state.counters["copies_per_move"] = double(b.columnCopies.copiesMade() - made) / double(qMax(k, 1));
    b.ui.SelectI1Files->select(Images / 2);
}
BENCHMARK(BM_FirstMoveAfterImageChange)->Arg(67)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60);

// For comparison in the same run: a plain loop touching the cache lines a
// move reads from the images as loaded (the 5 x 5 box of every image, and
// the strips of the shown I1 image and of two I0 images that the row and
// column profiles need), one independent load per line. The move itself
// reads the column strips from the transposed copies instead.
void BM_TouchSameLines(benchmark::State &state)
{
    Body &b = *fixture().body;
    const TiffData *shown[3] = {b.i1Images[Images / 2], b.i0Images[Images / 2], b.i0Images[Images / 2 + 1]};
    int k = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        unsigned sum = 0;
        auto touch = [&](const TiffData *t, int row, int c0, int c1) {
            const quint16 *r = static_cast<const quint16 *>(t->storedRow(size_t(row)));
            for (int c = c0; c <= c1; c += 32)
                sum += r[c];
            sum += r[c1];
        };
        for (const QVector<TiffData *> *list : {&b.i1Images, &b.i0Images})
            for (const TiffData *t : *list)
                for (int r = y - 2; r <= y + 2; r++)
                    touch(t, r, x - 2, x + 2);
        for (const TiffData *t : shown) {
            for (int r = y - 2; r <= y + 2; r++)
                touch(t, r, 0, Size - 1);
            for (int r = 0; r < Size; r++)
                touch(t, r, x - 2, x + 2);
        }
        benchmark::DoNotOptimize(sum);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_TouchSameLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parts of a move, one by one: the spectra, the normalisation, the row
// and the column profile.
void BM_CursorPart(benchmark::State &state)
{
    Body &b = *fixture().body;
    const int part = int(state.range(0));
    int k = 0;
    Spectrum s, raw;
    b.spectraAt(1000, 1000, 2, 2, &s, &raw);
    for (auto _ : state) {
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        if (part == 0) {
            Spectrum mu, r;
            b.spectraAt(x, y, 2, 2, &mu, &r);
            benchmark::DoNotOptimize(mu.count() + r.count());
        } else if (part == 1) {
            const XafsSpectrum xs(s, false, 0);
            benchmark::DoNotOptimize(xs.edgeJump);
        } else if (part == 2) {
            benchmark::DoNotOptimize(b.hProfileAt(y, 1, 2, true).count());
        } else {
            benchmark::DoNotOptimize(b.vProfileAt(x, 2, 1, true).count());
        }
    }
    static const char *const names[] = {"spectra", "normalisation", "row profile", "column profile"};
    state.SetLabel(names[part]);
}
BENCHMARK(BM_CursorPart)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The touch loop by part: the boxes of the spectra, the strips of the row
// profile and those of the column profile in the images as loaded.
void BM_TouchPart(benchmark::State &state)
{
    Body &b = *fixture().body;
    const int part = int(state.range(0));
    const TiffData *shown[3] = {b.i1Images[Images / 2], b.i0Images[Images / 2], b.i0Images[Images / 2 + 1]};
    int k = 0;
    for (auto _ : state) {
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        unsigned sum = 0;
        auto touch = [&](const TiffData *t, int row, int c0, int c1) {
            const quint16 *r = static_cast<const quint16 *>(t->storedRow(size_t(row)));
            for (int c = c0; c <= c1; c += 32)
                sum += r[c];
            sum += r[c1];
        };
        if (part == 0)
            for (const QVector<TiffData *> *list : {&b.i1Images, &b.i0Images})
                for (const TiffData *t : *list)
                    for (int r = y - 2; r <= y + 2; r++)
                        touch(t, r, x - 2, x + 2);
        for (const TiffData *t : shown)
            if (part == 1)
                for (int r = y - 2; r <= y + 2; r++)
                    touch(t, r, 0, Size - 1);
            else if (part == 2)
                for (int r = 0; r < Size; r++)
                    touch(t, r, x - 2, x + 2);
        benchmark::DoNotOptimize(sum);
    }
    static const char *const names[] = {"touch: spectra boxes", "touch: row strips", "touch: column strips"};
    state.SetLabel(names[part]);
}
BENCHMARK(BM_TouchPart)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_CursorMoveWithPaint(benchmark::State &state)
{
    Body &b = *fixture().body;
    int k = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int x = 100 + (k * 37) % 1800, y = 100 + (k * 53) % 1800;
        k++;
        b.showXafsSpectrum(x, y);
        b.ui.HCross->profile = b.hProfileAt(y, 1, 2, true);
        b.ui.VCross->profile = b.vProfileAt(x, 2, 1, true);
        b.ui.dispA->repaint();
        b.ui.HCross->repaint();
        b.ui.VCross->repaint();
        b.plotWindow->Xafs->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_CursorMoveWithPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
