// An image series through the main window as the user sees it: loaded with
// "Show Latest" on (the newest I1 image shown as the images arrive, with the
// colour bar labelling it), and stepped through image by image with the batch word
// "seek_image", each step painted.
//
// Against each, in the same iteration, a plain loop over the same data: for
// the load, every file read with TiffData::load and every I1 image rendered
// once, in one thread; for the steps, every I1 picture drawn over the
// display's size with QPainter. Counters: the seconds of both, and the loop's
// time over the main window's (1 when the main window costs no more than the
// loop, lower when it does).
//
// The load is also timed with "Show Latest" on and off, with the longest
// time the window's thread takes no event while it loads (a click waits as
// long).
//
// Args: side (pixels of the square images) and count (images per series;
// the load reads count I1 and count I0 images); for the steps, batch 1 runs
// them as "seek_image" statements through the batch window, batch 0 calls
// the slot the word calls, Body::seekImage, and lets the window paint; for
// the load with "Show Latest" on or off, latest is 1 or 0. The batch log
// also goes to the debug output; run with 2>/dev/null.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "Body.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "PaintCounter.h"
#include "SelectDataFiles.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "ui_SelectDataFiles.h"

namespace {

// count I1 and count I0 images of side x side pixels, each of its own range
// (so that the colour bar's labels change from image to image), written once.
struct Series {
    QTemporaryDir dir;
    QStringList i1, i0;
    Series(int side, int count)
    {
        std::vector<quint16> pixels(size_t(side) * size_t(side));
        TiffWriter writer;
        for (int k = 0; k < 2 * count; k++) {
            const bool isI1 = k < count;
            const int i = isI1 ? k : k - count;
            const int base = isI1 ? 10000 + 20 * i : 30000 + 10 * i;
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++)
                    pixels[size_t(y) * size_t(side) + size_t(x)] = quint16(base + (x * 7 + y * 3) % 5000);
            // Energies in the names: 7000 eV plus the index.
            const QString name = dir.filePath(QString("%1_%2_E%3_0000.tif")
                                                  .arg(isI1 ? "I1" : "I0")
                                                  .arg(i, 4, 10, QLatin1Char('0'))
                                                  .arg(7000 + i));
            if (!writer.write(name, side, side, pixels.data()))
                qFatal("cannot write %s", qPrintable(name));
            (isI1 ? i1 : i0) << name;
        }
        // The files reach the disk now, not during a timed load.
        ::sync();
    }
};

Series &series(int side, int count)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Series>> all;
    std::unique_ptr<Series> &s = all[{side, count}];
    if (!s)
        s.reset(new Series(side, count));
    return *s;
}

// Made on first use, deleted before the application object.
std::unique_ptr<Body> theBody;

Body &body()
{
    if (!theBody) {
        theBody.reset(new Body);
        theBody->resize(937, 944);
        theBody->show();
        // The file dialogs' models fill in the background after they are
        // made: let them settle before anything is timed.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return *theBody;
}

// Loads a series as the selector does and waits until the main window has
// taken the whole run.
void loadThroughWindow(Body &b, const QStringList &files, bool i1)
{
    bool finished = false;
    QObject ctx;
    QObject::connect(&b, &Body::seriesLoadFinished, &ctx, [&finished, i1](bool which) {
        if (which == i1)
            finished = true;
    });
    emit (i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files)->filesSelected(files, true);
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void clearSeries(Body &b)
{
    b.clearI1Files();
    b.clearI0Files();
    QCoreApplication::processEvents();
}

void BM_LoadShowLatest(benchmark::State &state)
{
    Body &b = body();
    const Series &s = series(int(state.range(0)), int(state.range(1)));
    b.ui.SelectI1Files->ui->ShowLatest->setChecked(true);
    b.ui.SelectI0Files->ui->ShowLatest->setChecked(true);
    double loopSeconds = 0, loadSeconds = 0;
    for (auto _ : state) {
        clearSeries(b);
        // The loop: every file read, every I1 image rendered once.
        QElapsedTimer t;
        t.start();
        std::vector<std::unique_ptr<TiffData>> held;
        for (const QStringList *list : {&s.i1, &s.i0}) {
            for (const QString &name : *list) {
                held.emplace_back(new TiffData);
                if (!held.back()->load(name))
                    qFatal("cannot read %s", qPrintable(name));
                if (list == &s.i1)
                    held.back()->makeImage();
            }
        }
        loopSeconds += t.nsecsElapsed() * 1e-9;
        held.clear();

        // The main window: both series loaded, the newest I1 image shown.
        t.restart();
        loadThroughWindow(b, s.i1, true);
        loadThroughWindow(b, s.i0, false);
        loadSeconds += t.nsecsElapsed() * 1e-9;
        if (b.i1Images.size() != s.i1.size() || b.i0Images.size() != s.i0.size())
            qFatal("the series did not load whole");
    }
    const double n = double(state.iterations());
    state.counters["loop_s"] = loopSeconds / n;
    state.counters["load_s"] = loadSeconds / n;
    state.counters["loop_over_load"] = loopSeconds / loadSeconds;
    clearSeries(b);
}
BENCHMARK(BM_LoadShowLatest)
    ->ArgNames({"side", "count"})
    ->Args({1024, 200})
    ->Args({96, 400})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Records the longest time the GUI thread takes no event while it runs: a
// 1-ms timer's longest wait from one timeout to the next (a click or a key
// waits as long).
class EventGap
{
public:
    EventGap()
    {
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = qMax(longest, since.nsecsElapsed());
            since.restart();
        });
        since.start();
        tick.start();
    }
    double longestMs() const { return longest * 1e-6; }

private:
    QTimer tick;
    QElapsedTimer since;
    qint64 longest = 0;
};

// Both series loaded through the main window, with "Show Latest" on or off:
// the seconds of the load and the longest time the window's thread takes no
// event meanwhile (the longest of the iterations).
void BM_LoadEventGap(benchmark::State &state)
{
    Body &b = body();
    const Series &s = series(int(state.range(0)), int(state.range(1)));
    const bool latest = state.range(2) != 0;
    b.ui.SelectI1Files->ui->ShowLatest->setChecked(latest);
    b.ui.SelectI0Files->ui->ShowLatest->setChecked(latest);
    double loadSeconds = 0, longestGapMs = 0;
    for (auto _ : state) {
        clearSeries(b);
        QElapsedTimer t;
        t.start();
        EventGap gap;
        loadThroughWindow(b, s.i1, true);
        loadThroughWindow(b, s.i0, false);
        loadSeconds += t.nsecsElapsed() * 1e-9;
        longestGapMs = qMax(longestGapMs, gap.longestMs());
        if (b.i1Images.size() != s.i1.size() || b.i0Images.size() != s.i0.size())
            qFatal("the series did not load whole");
    }
    state.counters["load_s"] = loadSeconds / double(state.iterations());
    state.counters["max_event_gap_ms"] = longestGapMs;
    clearSeries(b);
    b.ui.SelectI1Files->ui->ShowLatest->setChecked(true);
    b.ui.SelectI0Files->ui->ShowLatest->setChecked(true);
}
BENCHMARK(BM_LoadEventGap)
    ->ArgNames({"side", "count", "latest"})
    ->Args({1024, 400, 1})
    ->Args({1024, 400, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SeekImage(benchmark::State &state)
{
    Body &b = body();
    const Series &s = series(int(state.range(0)), int(state.range(1)));
    clearSeries(b);
    loadThroughWindow(b, s.i1, true);
    loadThroughWindow(b, s.i0, false);
    const int count = b.i1Images.size();
    const bool viaBatch = state.range(2) != 0;
    // Every step is answered before the next is read: the main window paints
    // between them, as for a user's run.
    QStringList lines;
    for (int i = 0; i < count; i++)
        lines << QStringLiteral("seek_image %1").arg(i);
    lines << QStringLiteral(":echo bench-run-ended");
    b.batchCtrl->BatchCmds->setPlainText(lines.join(QLatin1Char('\n')));
    QEventLoop loop;
    QObject ctx;
    QObject::connect(b.batchDispatcher, &BatchDispatcher::Log, &ctx, [&loop](const QString &text) {
        if (text.contains(QLatin1String("bench-run-ended")))
            loop.quit();
    });
    PaintCounter displayPaints(b.ui.dispA);
    QImage canvas(b.ui.dispA->size(), QImage::Format_RGB32);
    double loopSeconds = 0, seekSeconds = 0;
    for (auto _ : state) {
        // The loop: every picture drawn over the display's size.
        QElapsedTimer t;
        t.start();
        for (TiffData *img : qAsConst(b.i1Images)) {
            if (!img->image)
                img->makeImage();
            QPainter p(&canvas);
            p.drawImage(QRectF(canvas.rect()), *img->image, QRectF(0, 0, img->width, img->height));
        }
        loopSeconds += t.nsecsElapsed() * 1e-9;

        t.restart();
        if (viaBatch) {
            b.batchCtrl->BatchLogs->clear();
            b.batchCtrl->execBatchSlot();
            loop.exec();
        } else {
            // The slot the word calls, each step painted before the next.
            for (int i = 0; i < count; i++) {
                b.seekImage(i);
                QCoreApplication::processEvents();
            }
        }
        seekSeconds += t.nsecsElapsed() * 1e-9;
    }
    b.ui.dispA->removeEventFilter(&displayPaints);
    const double n = double(state.iterations());
    state.counters["steps"] = count;
    state.counters["loop_ms_per_step"] = 1e3 * loopSeconds / (n * count);
    state.counters["seek_ms_per_step"] = 1e3 * seekSeconds / (n * count);
    state.counters["loop_over_seek"] = loopSeconds / seekSeconds;
    state.counters["display_paints_per_step"] = displayPaints.paints / (n * count);
    clearSeries(b);
}
BENCHMARK(BM_SeekImage)
    ->ArgNames({"side", "count", "batch"})
    ->Args({1024, 200, 1})
    ->Args({96, 400, 1})
    ->Args({1024, 200, 0})
    ->Args({96, 400, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initGlobals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBody.reset();
    return 0;
}
