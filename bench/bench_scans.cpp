// The LCF area scan of the main window against a tight single-thread loop
// over the same work per block (box sums of every image along a row of
// blocks, I0 interpolated, normalisation, the fit). The scan sums the blocks
// in the GUI thread and hands them over raw to the worker thread, which
// normalises (unless the GUI thread had time to spare for it) and fits
// them; the next block is sent ahead while the worker answers the one
// before. The floors of the hand-over's price: a queued round trip through
// the event queue, and a round trip through the scan channel the scans use.
//
// A 512 x 512 series of 100 energies in memory, the absorption of known
// mixtures of two references made from measured Fe metal and Fe2O3 spectra;
// half widths 0 and 2, the scan over the whole image. Counters: blocks per
// second of the scan and of the loop, their ratio, the CPU time per block
// spent in the GUI thread and in the worker thread during the scan (waiting
// included), and the share of blocks sent ahead.
//
// With paint 1, the GUI thread paints into an image before the loop and the
// scan and every millisecond during the scan, as widgets do: Qt's AVX2 fills
// leave the upper halves of the vector registers in use, which must not slow
// the scan down.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QThread>
#include <QTemporaryDir>
#include <memory>

#include <pthread.h>
#include <time.h>

#include "AlignmentImages.h"
#include "AnalyzeProc.h"
#include "Analyzer.h"
#include "BlockRowSpectra.h"
#include "Body.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "MixtureSeries.h"
#include "ScanChannel.h"
#include "SelectDataFiles.h"
#include "TiffData.h"

namespace {

const int Size = 512;
const int Energies = 100;

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One image in memory: I0 a smooth beam, I1 the beam through the mixture
// whose fraction rises across x and whose thickness rises across y.
TiffData *makeImage(const MixtureSeries::References &refs, int index, bool i1)
{
    const double e = refs.energies.at(index);
    const double a = refs.a.interpolate(e);
    const double b = refs.b.interpolate(e);
    TiffData *t = AlignmentImages::stored(Size, Size, [&](int x, int y) {
        const double beam = 50000 + 5000.0 * ((x * 7 + y * 3) % 11) / 11;
        const double thickness = 0.5 + 0.5 * y / Size;
        const double f = 0.1 + 0.8 * x / Size;
        return i1 ? beam * std::exp(-(0.15 + thickness * (f * a + (1 - f) * b))) : beam;
    });
    t->energy = e;
    t->fileName = QString("%1_%2.tif").arg(i1 ? "I1" : "I0").arg(index);
    t->minValue = 0;
    t->maxValue = 65535;
    return t;
}

struct Fixture
{
    std::unique_ptr<QApplication> app;
    QTemporaryDir dir;
    MixtureSeries::References refs;
    std::unique_ptr<Body> body;
    clockid_t workerClock{};

    Fixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_scans";
        static char *argv[] = {name, nullptr};
        initGlobals();
        app.reset(new QApplication(argc, argv));
        QVector<double> fractions;
        for (int i = 0; i <= 20; ++i)
            fractions << 0.1 + 0.8 * i / 20;
        // A few energies of the base grid are left out near the window
        // edges: ask for more until the grid has the count wanted.
        for (int count = Energies; count < Energies + 20; ++count) {
            refs = MixtureSeries::make(QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat"),
                                       QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat"), fractions,
                                       dir.path(), count);
            if (refs.ok && refs.energies.size() >= Energies)
                break;
        }
        if (!refs.ok || refs.energies.size() != Energies)
            qFatal("no grid of %d energies: %s", Energies, qPrintable(refs.error));
        body.reset(new Body);
        Body &b = *body;
        for (int i = 0; i < Energies; i++) {
            b.i1Images << makeImage(refs, i, true);
            b.i0Images << makeImage(refs, i, false);
            b.ui.SelectI1Files->addFile(b.i1Images.last()->fileName, i);
        }
        b.imageW = Size;
        b.imageH = Size;
        b.show();
        b.showData(Energies - 1);
        b.ui.dispA->resetImageViewWindow();
        b.analyzer->setLCFStd(0, true, 0, refs.fileA, "0");
        b.analyzer->setLCFStd(1, true, 0, refs.fileB, "0");
        QApplication::processEvents();
        // The worker's thread, for its CPU clock.
        pthread_t worker{};
        QMetaObject::invokeMethod(
            b.analyzer->proc, [&worker] { worker = pthread_self(); }, Qt::BlockingQueuedConnection);
        pthread_getcpuclockid(worker, &workerClock);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The whole image through the tight loop, then through the scan, in one
// iteration each, so that both rates come from the same moment of the
// machine.
void BM_LcfScanAgainstLoop(benchmark::State &state)
{
    Fixture &fx = fixture();
    Body &b = *fx.body;
    const int half = int(state.range(0));
    const bool painting = state.range(1) != 0;
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    auto paint = [&canvas, &paints] {
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), QColor(10, 20, 30));
        ++paints;
    };
    QTimer painter;
    painter.setInterval(1);
    QObject::connect(&painter, &QTimer::timeout, paint);
    b.ui.HWidth->setText(QString::number(half));
    b.ui.VWidth->setText(QString::number(half));
    AreaIterator area;
    if (!b.initAreaScan(area))
        qFatal("no scan area");
    const double blocks = area.blockCount();
    AnalyzeProc proc;
    double loopSeconds = 0, scanSeconds = 0, guiCpu = 0, workerCpu = 0;
    double check = 0;
    double buildSeconds = 0;
    const qint64 aheadBefore = b.analyzer->blocksSentAhead();
    for (auto _ : state) {
        // The loop: the same work per block in one thread (the raw spectra of
        // a row of blocks at once, normalisation, the fit).
        // Only what the fit reads, as the scan's blocks: the sample's
        // double-normalised curve, no fitted curve.
        LcfRequest request = b.analyzer->lcfRequest(XafsSpectrum());
        request.withFit = false;
        BlockRowSpectra rows(b.i1Images, b.i0Images, false);
        Spectrum raw;
        if (painting)
            paint();
        QElapsedTimer t;
        t.start();
        AreaIterator it = area;
        bool newRow = true;
        int k = 0;
        qint64 building = 0;
        do {
            const qint64 b0 = t.nsecsElapsed();
            if (newRow) {
                rows.setRow(it.curY, it.halfW, it.halfH, Size, it.x0 + it.halfW, it.stepX, it.blocksPerRow());
                k = 0;
            }
            rows.spectrumOf(k++, raw);
            request.sample = XafsSpectrum::forAnalysis(raw, false, 0);
            building += t.nsecsElapsed() - b0;
            proc.analyzeSpectrum0(request);
        } while (it.next(newRow));
        loopSeconds += t.nsecsElapsed() * 1e-9;
        buildSeconds += building * 1e-9;

        // The scan: from the start slot to its end.
        const double gui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double worker0 = cpuSeconds(fx.workerClock);
        if (painting) {
            paint();
            painter.start();
        }
        t.restart();
        if (!b.startLCF2DAnalysis())
            qFatal("the scan did not start: %s", qPrintable(b.lastScanError));
        while (b.analysisRunning)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        scanSeconds += t.nsecsElapsed() * 1e-9;
        painter.stop();
        guiCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        workerCpu += cpuSeconds(fx.workerClock) - worker0;
        check += b.analyzer->refs.at(0)->maps.at(1)->valueAt(Size / 2, Size / 2);
    }
    const double n = double(state.iterations());
    state.counters["blocks"] = blocks;
    state.counters["loop_blocks_per_s"] = blocks * n / loopSeconds;
    state.counters["scan_blocks_per_s"] = blocks * n / scanSeconds;
    state.counters["scan_over_loop"] = loopSeconds / scanSeconds;
    state.counters["loop_build_us_per_block"] = 1e6 * buildSeconds / (blocks * n);
    state.counters["loop_fit_us_per_block"] = 1e6 * (loopSeconds - buildSeconds) / (blocks * n);
    state.counters["gui_cpu_us_per_block"] = 1e6 * guiCpu / (blocks * n);
    state.counters["worker_cpu_us_per_block"] = 1e6 * workerCpu / (blocks * n);
    // The fraction at the centre of the image (about 0.5).
    state.counters["centre_fraction"] = check / n;
    state.counters["paints"] = paints / n;
    state.counters["sent_ahead_share"] = double(b.analyzer->blocksSentAhead() - aheadBefore) / (blocks * n);
}
BENCHMARK(BM_LcfScanAgainstLoop)
    ->ArgNames({"half", "paint"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

// The floor of the scan's price: one queued call to an object in another
// thread and its queued answer, nothing else, waited for as the scan waits.
class Echo : public QObject
{
    Q_OBJECT
signals:
    void pong(int n);
public slots:
    void ping(int n) { emit pong(n); }
};

void BM_QueuedRoundTrip(benchmark::State &state)
{
    fixture();
    QThread thread;
    Echo echo;
    echo.moveToThread(&thread);
    thread.start();
    int answered = 0;
    QObject receiver;
    QObject::connect(&echo, &Echo::pong, &receiver, [&answered](int n) { answered = n; });
    int n = 0;
    for (auto _ : state) {
        ++n;
        QMetaObject::invokeMethod(&echo, "ping", Qt::QueuedConnection, Q_ARG(int, n));
        while (answered != n)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_QueuedRoundTrip)->Unit(benchmark::kMicrosecond);

// The floor of the scan's price as it runs: one block handed to the
// worker's serving loop through the scan channel and its answer taken back,
// an empty request that the worker answers at once.
void BM_ChannelRoundTrip(benchmark::State &state)
{
    fixture();
    QThread thread;
    AnalyzeProc worker;
    worker.moveToThread(&thread);
    thread.start();
    ScanChannel channel([] {});
    channel.open();
    channel.attend();
    QMetaObject::invokeMethod(
        &worker, [&worker, &channel] { worker.serveChannel(&channel); }, Qt::QueuedConnection);
    for (auto _ : state) {
        channel.post(ScanChannel::JobPtr(new ScanChannel::Job));
        while (!channel.waitAnswer(ScanChannel::GuiSpinNs)) {
        }
        benchmark::DoNotOptimize(channel.take());
    }
    channel.close();
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_ChannelRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

#include "bench_scans.moc"
