// From a cursor move to the reference rows showing the fit: the analysis
// window hands the spectrum to its worker thread, the worker fits it against
// 4 references of 500 points, the answer comes back through the event queue
// and is written into the rows and the plot. Measured per move as the median
// of single moves (the machine is noisy), next to the plain fit of the same
// request called directly in this thread. A move is timed to the moment the
// window has written the answer into the rows; the time until every window
// has been repainted as well is reported beside it.
//
// BM_AnalyzerSpectrumToRows: Analyzer::analyzeAndShowSpectrum to the rows.
// BM_CursorMoveToRows: a mouse move over the main window's image display (500
//   images of 64 x 64 pixels, half widths 2) to the rows of its analysis window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AnalyzeProc.h"
#include "Analyzer.h"
#include "Body.h"
#include "ChCoord.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LcfMixture.h"
#include "MouseEvents.h"
#include "SelectDataFiles.h"
#include "TiffData.h"

namespace {

const int Points = 500;
const int Refs = 4;

// Absorption of reference j at e: an edge near 7112 eV with fine structure.
double refMu(int j, double e)
{
    const double e0 = 7108 + 3.0 * j;
    const double k = e > e0 ? std::sqrt(e - e0) : 0;
    return 0.2 - 1e-4 * (e - 6900) + (0.5 + std::atan((e - e0) / (1.5 + j)) / M_PI)
           * (1.0 + 0.08 * std::sin(k * (1.5 + 0.3 * j)) * std::exp(-k / 25));
}

double energyAt(int i)
{
    return 6900 + i * (600.0 / Points);
}

struct Fixture
{
    std::unique_ptr<QApplication> app;
    QTemporaryDir dir;
    std::unique_ptr<Body> body;
    XafsSpectrum samples[2];

    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_analyzer";
        static char *argv[] = {name, nullptr};
        initGlobals();
        app.reset(new QApplication(argc, argv));
        body.reset(new Body);
        Analyzer *a = body->analyzer;
        for (int j = 0; j < Refs; ++j) {
            const QString file = dir.filePath(QString("ref%1.dat").arg(j));
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
                qFatal("cannot write %s", qPrintable(file));
            QTextStream out(&f);
            for (int i = 0; i < Points; ++i)
                out << QString::number(energyAt(i), 'g', 10) << ' ' << QString::number(refMu(j, energyAt(i)), 'g', 10)
                    << '\n';
            out.flush();
            f.close();
            a->setLCFStd(j, true, 0, file, "");
        }
        QVector<XafsSpectrum> refs;
        for (LCFReference *r : a->refs)
            refs.append(*r);
        const QVector<double> grid = LcfMixture::xsOf(refs[0]);
        samples[0] = LcfMixture::mixtureSample(grid, refs, {0.1, 0.2, 0.3, 0.4}, 1.2);
        samples[1] = LcfMixture::mixtureSample(grid, refs, {0.4, 0.3, 0.2, 0.1}, 1.2);
        a->show();
        body->show();
        QApplication::processEvents();
    }

    // 500 in-memory images of 64 x 64 whose absorption follows reference 1.
    void addSeries()
    {
        if (!body->i1Images.isEmpty())
            return;
        const int size = 64;
        for (int i = 0; i < Points; ++i) {
            for (bool i1 : {true, false}) {
                auto *t = new TiffData;
                t->pixelType = TiffData::Img16;
                t->pixelBytes = 2;
                t->width = size;
                t->height = size;
                t->energy = energyAt(i);
                t->fileName = QString("%1_%2.tif").arg(i1 ? "I1" : "I0").arg(i);
                const double mu = refMu(1, energyAt(i));
                for (int y = 0; y < size; y++) {
                    auto *row = new quint16[size];
                    for (int x = 0; x < size; x++)
                        row[x] = quint16(i1 ? 30000 * std::exp(-mu - 0.001 * x) : 30000);
                    t->rows.push_back(row);
                }
                t->minValue = 0;
                t->maxValue = 65535;
                (i1 ? body->i1Images : body->i0Images) << t;
                if (i1)
                    body->ui.SelectI1Files->addFile(t->fileName, i);
            }
        }
        body->imageW = size;
        body->imageH = size;
        body->ui.HWidth->setText("2");
        body->ui.VWidth->setText("2");
        body->showData(0);
        body->ui.dispA->repaint();
        QApplication::processEvents();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times of one move, in microseconds from its start.
struct MoveTimes
{
    double call = 0; // move(k) itself: the work done before the event loop runs
    double rows = 0; // the window has taken the answer over: the rows show it
    double idle = 0; // the event loop has nothing left: every window repainted
};

// Runs move(k) and the event loop until the window has taken the answer
// over and everything it queued (repaints of both windows) is done.
template <typename Move>
MoveTimes timedMove(Analyzer *a, int k, Move move)
{
    MoveTimes m;
    QElapsedTimer t;
    bool done = false;
    QMetaObject::Connection c = QObject::connect(a, &Analyzer::finished, [&] {
        m.rows = t.nsecsElapsed() / 1000.0;
        done = true;
    });
    t.start();
    move(k);
    m.call = t.nsecsElapsed() / 1000.0;
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m.idle = t.nsecsElapsed() / 1000.0;
    QObject::disconnect(c);
    return m;
}

// The same fits called directly in this thread: the floor of the path.
double plainFitMedian(Analyzer *a, const XafsSpectrum *samples, int n)
{
    AnalyzeProc proc;
    std::vector<double> times;
    const LcfRequest r[2] = {a->lcfRequest(samples[0]), a->lcfRequest(samples[1])};
    for (int k = 0; k < n; ++k) {
        QElapsedTimer t;
        t.start();
        proc.analyzeSpectrum0(r[k % 2]);
        times.push_back(t.nsecsElapsed() / 1000.0);
    }
    return median(times);
}

// Iteration time: from the move to the rows showing its answer. Counters:
// median_us of that, call_us of the move itself, idle_us until every window
// is repainted, plain_fit_us of the fit alone and ratio = median_us /
// plain_fit_us.
template <typename Move>
void runMoves(benchmark::State &state, Move move, const XafsSpectrum *plainSamples)
{
    Analyzer *a = fixture().body->analyzer;
    std::vector<double> rows, calls, idle;
    int k = 0;
    for (auto _ : state) {
        const MoveTimes m = timedMove(a, k++, move);
        rows.push_back(m.rows);
        calls.push_back(m.call);
        idle.push_back(m.idle);
        state.SetIterationTime(m.rows * 1e-6);
    }
    const double med = median(rows);
    const double plain = plainFitMedian(a, plainSamples, int(rows.size()));
    state.counters["median_us"] = med;
    state.counters["call_us"] = median(calls);
    state.counters["idle_us"] = median(idle);
    state.counters["plain_fit_us"] = plain;
    state.counters["ratio"] = plain > 0 ? med / plain : 0;
    // The rows show the answer to the last move.
    const LcfAnswer &last = a->lastLcfAnswer;
    const QString shown = a->refs.at(0)->findChild<QLineEdit *>("R")->text();
    if (last.requestId != a->lastLcfRequestId || last.weights.isEmpty()
        || shown != QString::asprintf("%5.2f", last.weights.at(0) * 100))
        state.SkipWithError("the rows do not show the last answer");
}

void BM_AnalyzerSpectrumToRows(benchmark::State &state)
{
    Fixture &f = fixture();
    runMoves(state, [&f](int k) { f.body->analyzer->analyzeAndShowSpectrum(f.samples[k % 2]); }, f.samples);
}
BENCHMARK(BM_AnalyzerSpectrumToRows)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_CursorMoveToRows(benchmark::State &state)
{
    Fixture &f = fixture();
    f.addSeries();
    Body &b = *f.body;
    const ChCoord &c = b.ui.dispA->coord;
    // The spectrum of the first cursor position stands for the plain fits.
    b.showXafsSpectrum(10, 10);
    const XafsSpectrum cursorSample = b.analyzer->lastSpectrum;
    const XafsSpectrum plain[2] = {cursorSample, cursorSample};
    runMoves(
        state,
        [&](int k) {
            const double x = 5 + (k * 7) % 50 + 0.5, y = 5 + (k * 11) % 50 + 0.5;
            mouse::move(b.ui.dispA, QPointF(c.realToScreenX(x), c.realToScreenY(y)));
        },
        plain);
}
BENCHMARK(BM_CursorMoveToRows)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
