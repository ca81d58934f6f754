// The energy calibration of the main window on a 512 x 512 series of 100
// energies (I1 and I0, 16-bit) with half widths 0: one block per pixel, so
// 262144 spectra and their half-height energies. Against it, in the same
// run, a tight loop that computes the same half-height energies straight
// from the pixel rows (interpolation partners of the I0 series found once,
// one reused buffer, no map): the calibration blocks the GUI while it runs
// and is to stay within 1.5x of that loop. The standard is the measured Fe
// metal spectrum; both subtract its half-height energy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Body.h"
#include "CalibCtrl.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "TextUtil.h"
#include "TiffData.h"

namespace {

const int Size = 512;
const int Energies = 100;

double energyOf(int i)
{
    return 7050 + 200.0 * i / (Energies - 1);
}

// An image in memory: a beam that varies over the image, and for I1 an
// absorption edge near 7112 eV that moves by up to 4 eV across the image.
TiffData *makeImage(int index, bool i1)
{
    auto *t = new TiffData;
    t->pixelType = TiffData::Img16;
    t->pixelBytes = 2;
    t->width = Size;
    t->height = Size;
    t->energy = energyOf(index);
    t->fileName = QString("%1_%2.tif").arg(i1 ? "I1" : "I0").arg(index);
    for (int y = 0; y < Size; y++) {
        auto *row = new quint16[Size];
        for (int x = 0; x < Size; x++) {
            const double beam = 30000 + (x * 7 + y * 3) % 5000;
            const double shift = 4.0 * (x + y) / (2 * Size);
            const double mu = 0.2 + 1.0 / (1 + std::exp(-(t->energy - 7112 - shift) / 2.0));
            row[x] = quint16(std::lround(i1 ? beam * std::exp(-mu) : beam));
        }
        t->rows.push_back(row);
    }
    t->minValue = 0;
    t->maxValue = 65535;
    return t;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Fixture
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<Body> body;
    std::vector<double> edges; // the loop's shifts, row by row
    double standardEdge = 0;   // the standard's half-height energy

    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_calibration";
        static char *argv[] = {name, nullptr};
        initGlobals();
        app.reset(new QApplication(argc, argv));
        body.reset(new Body);
        body->ui.HWidth->setText("0");
        body->ui.VWidth->setText("0");
        for (int i = 0; i < Energies; i++) {
            body->i1Images << makeImage(i, true);
            body->i0Images << makeImage(i, false);
        }
        body->imageW = Size;
        body->imageH = Size;
        body->ui.dispA->setImage(body->i1Images.first());
        body->ui.dispA->resetImageViewWindow();
        // The calibration measures against a standard and refuses to run
        // without one.
        body->calibCtrl->loadStd(QStringLiteral(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat"));
        if (body->calibStd.isEmpty()) {
            std::fprintf(stderr, "the Fe metal standard did not load: %s\n",
                         qPrintable(body->calibCtrl->stdRefusal));
            std::abort();
        }
        standardEdge = body->calibStd.halfHeightEnergy();
        edges.resize(size_t(Size) * Size);
        qInstallMessageHandler(quiet);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The plain loop: per pixel the 100 points ln(S0/S1) with the I0 value
// interpolated at each I1 energy, then the crossing of the half height less
// the standard's.
void tightLoop(const QVector<TiffData *> &i1, const QVector<TiffData *> &i0, double standardEdge, double *edges)
{
    const int n = i1.size();
    struct Partner
    {
        const TiffData *a, *b;
        double e, ea, eb;
    };
    std::vector<Partner> partners(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        int a, b;
        interpolationPair(i0, i1[i]->energy, a, b);
        partners[size_t(i)] = {i0[a], i0[b], i1[i]->energy, i0[a]->energy, i0[b]->energy};
    }
    std::vector<double> e(static_cast<size_t>(n)), v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        e[size_t(i)] = i1[i]->energy;
    for (int y = 0; y < Size; y++) {
        for (int x = 0; x < Size; x++) {
            double lo = 1e300, hi = -1e300;
            for (int i = 0; i < n; i++) {
                const Partner &p = partners[size_t(i)];
                const double s1 = static_cast<const quint16 *>(i1[i]->storedRow(size_t(y)))[x];
                const double sa = static_cast<const quint16 *>(p.a->storedRow(size_t(y)))[x];
                const double sb = static_cast<const quint16 *>(p.b->storedRow(size_t(y)))[x];
                const double s0 = p.a == p.b ? sa : linearInterpolate(p.e, p.ea, sa, p.eb, sb);
                const double m = s1 * s0 > 0 ? std::log(s0 / s1) : 1.0;
                v[size_t(i)] = m;
                lo = m < lo ? m : lo;
                hi = m > hi ? m : hi;
            }
            const double level = lo + 0.5 * (hi - lo);
            double edge = e[0];
            for (int i = 0; i + 1 < n; i++) {
                if (v[size_t(i)] < level && level <= v[size_t(i + 1)]) {
                    edge = linearInterpolate(level, v[size_t(i)], e[size_t(i)], v[size_t(i + 1)], e[size_t(i + 1)]);
                    break;
                }
            }
            edges[size_t(y) * Size + size_t(x)] = edge - standardEdge;
        }
    }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Both in every iteration, alternating, so that the machine's load falls on
// both alike. The iteration time is the calibration's; the counters give
// the loop's time and the ratio of the two.
void BM_CalibrationAgainstTightLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    Body &b = *f.body;
    double calibTotal = 0, loopTotal = 0;
    bool checked = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        tightLoop(b.i1Images, b.i0Images, f.standardEdge, f.edges.data());
        const auto t1 = std::chrono::steady_clock::now();
        const bool ran = b.execCalibration();
        const auto t2 = std::chrono::steady_clock::now();
        loopTotal += seconds(t0, t1);
        calibTotal += seconds(t1, t2);
        state.SetIterationTime(seconds(t1, t2));
        if (!ran) {
            std::fprintf(stderr, "the calibration did not run: %s\n", qPrintable(b.calibrationError));
            std::abort();
        }
        if (!checked) {
            // The map holds every block's half-height energy less the
            // standard's: the loop's, exactly.
            for (int y = 0; y < Size; y++)
                for (int x = 0; x < Size; x++)
                    if (b.shiftMap.valueAt(x, y) != f.edges[size_t(y) * Size + size_t(x)]) {
                        std::fprintf(stderr, "pixel (%d, %d): calibration %.17g, loop %.17g\n", x, y,
                                     b.shiftMap.valueAt(x, y), f.edges[size_t(y) * Size + size_t(x)]);
                        std::abort();
                    }
            checked = true;
        }
    }
    const double n = double(state.iterations());
    state.counters["loop_ms"] = loopTotal / n * 1000;
    state.counters["calib_ms"] = calibTotal / n * 1000;
    state.counters["ratio"] = calibTotal / loopTotal;
}
BENCHMARK(BM_CalibrationAgainstTightLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

} // namespace

BENCHMARK_MAIN();
