// The residual-absorption maps and the Fourier correlation of the main
// window, each against a tight loop over the same data in the same run.
//
// Residual absorption: a 512 x 512 series of 100 energies (I1 and I0, 16-bit)
// with half widths 0, so 262144 block spectra, each with its two background
// lines (straight: argument 0, Victoreen: 1) fitted and read at one energy,
// then the ratio map. The loop computes
// the same values straight from the pixel rows (I0 partners found once, one
// reused spectrum, plain arrays, no maps, no rendering).
//
// Fourier correlation: 128 x 128 pixels of 100 energies, one transform of
// the 100 raw I1 values per pixel and the sums of every component. The loop
// reads the values straight from the rows into its own transform.
//
// Both run synchronously in the GUI thread and are to stay within 1.5x of
// their loops. Each iteration runs loop and operation alternately, so that
// the machine's load falls on both alike; the iteration time is the
// operation's, the counters give the loop's time and the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDebug>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AlignmentImages.h"
#include "Analyzer.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "FFTCalc.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "XafsSpectrum.h"

namespace {

const int Energies = 100;

double energyOf(int i)
{
    return 7050 + 200.0 * i / (Energies - 1);
}

// A beam that varies over the image; for I1 an absorption edge near 7112 eV
// that moves by up to 4 eV across the image and grows down it.
TiffData *makeImage(int size, int index, bool i1)
{
    const double e = energyOf(index);
    TiffData *t = AlignmentImages::stored(size, size, [&](int x, int y) {
        const double beam = 30000 + (x * 7 + y * 3) % 5000;
        const double shift = 4.0 * (x + y) / (2 * size);
        const double mu = 0.2 + (0.5 + double(y) / size) / (1 + std::exp(-(e - 7112 - shift) / 2.0))
                          + 0.05 * std::sin((e - 7112 - shift) / 7.0) * (e > 7112 + shift ? 1 : 0);
        return i1 ? beam * std::exp(-mu) : beam;
    });
    t->energy = e;
    t->fileName = QString("%1_%2.tif").arg(i1 ? "I1" : "I0").arg(index);
    t->minValue = 0;
    t->maxValue = 65535;
    return t;
}

QStringList &captured()
{
    static QStringList lines;
    return lines;
}
bool capturing = false;
void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    if (capturing)
        captured() << msg;
}

std::unique_ptr<QApplication> &application()
{
    static std::unique_ptr<QApplication> app;
    if (!app) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_residual";
        static char *argv[] = {name, nullptr};
        initGlobals();
        app.reset(new QApplication(argc, argv));
        qInstallMessageHandler(handler);
    }
    return app;
}

// The main windows of the benchmarks, destroyed at the end of main():
// destroyed by exit() instead, after Qt's own statics that their destructors
// still use, they crashed the program once the results were printed.
std::vector<std::unique_ptr<Body>> &mainWindows()
{
    static std::vector<std::unique_ptr<Body>> bodies;
    return bodies;
}

Body &makeBody(int size, bool withI0)
{
    application();
    mainWindows().emplace_back(new Body);
    Body *body = mainWindows().back().get();
    body->ui.HWidth->setText("0");
    body->ui.VWidth->setText("0");
    for (int i = 0; i < Energies; i++) {
        body->i1Images << makeImage(size, i, true);
        if (withI0)
            body->i0Images << makeImage(size, i, false);
    }
    body->imageW = size;
    body->imageH = size;
    body->ui.dispA->setImage(body->i1Images.first());
    body->ui.dispA->resetImageViewWindow();
    return *body;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// ---- residual absorption ----

const int RaSize = 512;

struct RaLoopOut
{
    std::vector<double> dmut, rest, ratio;
};

// Per pixel the 100 points ln(S0/S1) with the I0 value interpolated at each
// I1 energy, the two lines fitted and read at e; then the ratio pass.
void raTightLoop(const QVector<TiffData *> &i1, const QVector<TiffData *> &i0, bool victoreen, double e,
                 double factor, RaLoopOut &out)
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
    XafsSpectrum xs;
    const size_t cells = size_t(RaSize) * RaSize;
    out.dmut.resize(cells);
    out.rest.resize(cells);
    out.ratio.resize(cells);
    for (int y = 0; y < RaSize; y++) {
        for (int x = 0; x < RaSize; x++) {
            xs.fill(n, [&](int i) {
                const Partner &p = partners[size_t(i)];
                const double s1 = static_cast<const quint16 *>(i1[i]->storedRow(size_t(y)))[x];
                const double sa = static_cast<const quint16 *>(p.a->storedRow(size_t(y)))[x];
                const double sb = static_cast<const quint16 *>(p.b->storedRow(size_t(y)))[x];
                const double s0 = p.a == p.b ? sa : linearInterpolate(p.e, p.ea, sa, p.eb, sb);
                return DataPoint{p.e, s1 * s0 > 0 ? std::log(s0 / s1) : 1.0};
            });
            xs.fitLines(victoreen);
            const double pre = xs.preEdge.interpolate(e);
            const double jump = xs.postEdge.interpolate(e) - pre;
            out.dmut[size_t(y) * RaSize + size_t(x)] = jump;
            out.rest[size_t(y) * RaSize + size_t(x)] = pre - factor * jump;
        }
    }
    double m = 1e300;
    for (double r : out.rest)
        m = r < m ? r : m;
    for (size_t i = 0; i < cells; i++)
        out.ratio[i] = (out.rest[i] - m) / (out.dmut[i] + (out.rest[i] - m));
}

void BM_ResidualAgainstTightLoop(benchmark::State &state)
{
    static Body &b = makeBody(RaSize, true);
    // Straight or Victoreen background lines.
    (state.range(0) ? b.calibCtrl->TargetBGVictreen : b.calibCtrl->TargetBGSimple)->setChecked(true);
    RaLoopOut loop;
    double opTotal = 0, loopTotal = 0;
    bool checked = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        raTightLoop(b.i1Images, b.i0Images, b.victoreenBackground(), 8200.0, 1.0, loop);
        const auto t1 = std::chrono::steady_clock::now();
        b.startRA2DAnalysis();
        const auto t2 = std::chrono::steady_clock::now();
        loopTotal += seconds(t0, t1);
        opTotal += seconds(t1, t2);
        state.SetIterationTime(seconds(t1, t2));
        if (!checked) {
            // The maps hold the loop's values, exactly.
            const Analyzed2DRes *maps[] = {b.raDMutOut, b.raRestOut, b.raRatioOut};
            const std::vector<double> *values[] = {&loop.dmut, &loop.rest, &loop.ratio};
            for (int k = 0; k < 3; k++)
                for (int y = 0; y < RaSize; y++)
                    for (int x = 0; x < RaSize; x++) {
                        const double v = (*values[k])[size_t(y) * RaSize + size_t(x)];
                        if (maps[k]->valueAt(x, y) != v) {
                            std::fprintf(stderr, "map %d pixel (%d, %d): %.17g, loop %.17g\n", k, x, y,
                                         maps[k]->valueAt(x, y), v);
                            std::abort();
                        }
                    }
            checked = true;
        }
    }
    const double n = double(state.iterations());
    state.counters["loop_ms"] = loopTotal / n * 1000;
    state.counters["ra_ms"] = opTotal / n * 1000;
    state.counters["ratio"] = opTotal / loopTotal;
}
BENCHMARK(BM_ResidualAgainstTightLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

// ---- Fourier correlation ----

const int FaSize = 128;

// The sums of every component over all pixels, straight from the rows.
void faTightLoop(const QVector<TiffData *> &i1, FFTCalc &fft, std::vector<double> &shh, std::vector<double> &sgh,
                 double &sgg)
{
    const int n = i1.size();
    fft.setSize(n);
    shh.assign(size_t(n), 0.0);
    sgh.assign(size_t(n), 0.0);
    sgg = 0;
    std::vector<double> raw(static_cast<size_t>(n));
    for (int y = 0; y < FaSize; y++) {
        for (int x = 0; x < FaSize; x++) {
            for (int i = 0; i < n; i++)
                raw[size_t(i)] = static_cast<const quint16 *>(i1[i]->storedRow(size_t(y)))[x];
            const double g = raw[0];
            fft.forwardArray(raw.data());
            const double *mag = fft.magnitude();
            sgg += g * g;
            for (int k = 0; k < n; k++) {
                sgh[size_t(k)] += g * mag[k];
                shh[size_t(k)] += mag[k] * mag[k];
            }
        }
    }
}

void BM_FourierAgainstTightLoop(benchmark::State &state)
{
    static Body &b = makeBody(FaSize, false);
    FFTCalc fft;
    std::vector<double> shh, sgh;
    double sgg = 0;
    double opTotal = 0, loopTotal = 0;
    bool checked = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        faTightLoop(b.i1Images, fft, shh, sgh, sgg);
        const auto t1 = std::chrono::steady_clock::now();
        captured().clear();
        capturing = !checked;
        b.execFourierA();
        capturing = false;
        const auto t2 = std::chrono::steady_clock::now();
        loopTotal += seconds(t0, t1);
        opTotal += seconds(t1, t2);
        state.SetIterationTime(seconds(t1, t2));
        if (!checked) {
            // The printed lines are the loop's.
            QStringList expected;
            for (int k = 0; k < Energies; k++) {
                QString s;
                QDebug(&s) << "Res" << k << sgg << shh[size_t(k)] << sgh[size_t(k)]
                           << sgh[size_t(k)] / std::sqrt(std::fabs(sgg * shh[size_t(k)]));
                expected << s.trimmed();
            }
            QStringList got;
            for (const QString &l : captured())
                if (l.startsWith("Res "))
                    got << l.trimmed();
            if (got != expected) {
                std::fprintf(stderr, "Fourier lines differ:\n%s\nloop:\n%s\n", qPrintable(got.join('\n')),
                             qPrintable(expected.join('\n')));
                std::abort();
            }
            checked = true;
        }
    }
    const double n = double(state.iterations());
    state.counters["loop_ms"] = loopTotal / n * 1000;
    state.counters["fa_ms"] = opTotal / n * 1000;
    state.counters["ratio"] = opTotal / loopTotal;
}
BENCHMARK(BM_FourierAgainstTightLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows, then the application, while Qt is whole.
    mainWindows().clear();
    application().reset();
    return 0;
}
