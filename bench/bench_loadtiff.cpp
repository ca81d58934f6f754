// Loading image series from the page cache through the loader path, against
// plain read() calls of the same files into the same kind of memory (one
// block per file, 2 MB aligned and advised for huge pages, kept until the
// whole series is in memory, as the images are), in the same run.
//
// BM_LoaderSeries/<readers>: one series of 200 uncompressed 2048 x 2048
// 16-bit TIFFs (1.6 GB, in the strips TiffWriter writes) made by the
// benchmark. Each iteration reads the series with one thread of plain reads
// and through one LoadTiff worker in its own thread with the given number of
// reader threads, which hands its images to the event loop of the main
// thread as the main window's loaders do. Target: the loader reaches at
// least 60 % of the plain read's rate (counter "ratio").
//
// BM_LoaderTwoSeries: the I1 and I0 series at once (both read the same 200
// files, so that the page cache holds them once): two threads of plain
// reads, and the two loaders with their default reader count.
//
// While the loaders run, the main thread's event loop serves the arriving
// images and a 5 ms timer: gui_max_gap_ms is the longest time between two
// ticks (target: under 20 ms), gui_gaps_over_20ms counts the late ticks. On
// a machine whose cores are all busy the scheduler alone can delay a tick;
// BM_GuiTimerIdle shows how late the ticks come without a load.
//
// At the end the rates and their ratios are printed.
#include <benchmark/benchmark.h>

#include "LoadTiff.h"
#include "PixelBlock.h"
#include "TiffData.h"
#include "TiffWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SeriesSize = 200;
constexpr int Side = 2048;

// The series is written once and shared by the benchmarks.
struct Series {
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0;
    Series()
    {
        std::vector<quint16> pixels(size_t(Side) * Side);
        std::mt19937 rng(7);
        for (quint16 &p : pixels)
            p = quint16(rng() % 60000 + 100);
        TiffWriter writer;
        for (int i = 0; i < SeriesSize; i++) {
            const QString name = dir.filePath(QString("img-%1.tif").arg(i, 3, 10, QLatin1Char('0')));
            pixels[size_t(i) * 97] = quint16(i); // every image differs
            if (!writer.write(name, Side, Side, pixels.data()))
                abort();
            files << name;
            bytes += QFileInfo(name).size();
        }
        // Written back and read once, so that every read comes from the
        // page cache.
        ::sync();
        std::vector<char> buffer(1 << 20);
        for (const QString &f : files) {
            const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
            while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            if (fd >= 0)
                ::close(fd);
        }
    }
};

Series &series()
{
    static Series s;
    return s;
}

// Rates measured over the timed parts of each benchmark, in bytes per second.
std::map<std::string, double> &rates()
{
    static std::map<std::string, double> r;
    return r;
}

using Clock = std::chrono::steady_clock;

// Reads every file with one read() call into a fresh pixel block of its
// size, as a loader holds images; the blocks are kept in held.
void plainReadAll(const QStringList &files, std::vector<PixelBlock> &held)
{
    for (const QString &f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
            abort();
        PixelBlock block;
        if (!block.allocate(quint64(st.st_size)))
            abort();
        size_t done = 0;
        while (done < size_t(st.st_size)) {
            const ssize_t n = ::read(fd, static_cast<char *>(block.data()) + done, size_t(st.st_size) - done);
            if (n <= 0)
                abort();
            done += size_t(n);
        }
        ::close(fd);
        held.push_back(std::move(block));
    }
}


// Reads the series with plain reads on the given number of threads (each
// thread the whole series) into blocks kept until all are read; returns the
// seconds taken. The blocks are freed afterwards, outside the time.
double plainReadSeconds(int threads)
{
    Series &s = series();
    std::vector<std::vector<PixelBlock>> held{size_t(threads)};
    const auto t0 = Clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; t++)
        running.emplace_back(plainReadAll, std::cref(s.files), std::ref(held[size_t(t)]));
    for (std::thread &t : running)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    held.clear();
    return seconds;
}

// The receiving side in the main thread: keeps the images of a series, as
// the main window's lists do, until the run is measured.
struct Receiver : QObject {
    LoadTiff *loader;
    QVector<TiffData *> images;
    bool finished = false;
    bool inOrder = true;
    explicit Receiver(LoadTiff *l) : loader(l)
    {
        connect(l, &LoadTiff::loaded, this, [this](TiffData *image, int index, int run) {
            if (index != images.size())
                inOrder = false;
            if (loader->acceptImage(image, run))
                images.append(image);
        });
        connect(l, &LoadTiff::finishLoadFiles, this, [this] { finished = true; });
    }
    ~Receiver() override { deleteTiffDataList(images); }
};

// Each iteration reads the series with plain reads and through the loaders
// (each on its own thread, all at once) while the main thread's event loop
// receives the images and times a 5 ms timer; alternating the two keeps a
// busy machine's drift out of their ratio.
void loaderAgainstPlainRead(benchmark::State &state, int loaders, int readers, const std::string &name)
{
    Series &s = series();
    std::vector<QThread *> threads;
    std::vector<LoadTiff *> workers;
    for (int k = 0; k < loaders; k++) {
        threads.push_back(new QThread);
        workers.push_back(new LoadTiff);
        if (readers > 0)
            workers.back()->readers = readers;
        workers.back()->moveToThread(threads.back());
        threads.back()->start();
    }
    double maxGap = 0;
    int longGaps = 0;
    double loaderSeconds = 0, plainSeconds = 0;
    int iteration = 0;
    for (auto _ : state) {
        // Every other iteration the plain reads come first: memory just
        // given back to the system is slower to have again on this kind of
        // machine, and neither side should always get it.
        const bool plainFirst = iteration++ % 2 == 0;
        if (plainFirst) {
            state.PauseTiming();
            plainSeconds += plainReadSeconds(loaders);
            state.ResumeTiming();
        }

        std::vector<std::unique_ptr<Receiver>> receivers;
        for (LoadTiff *w : workers)
            receivers.emplace_back(new Receiver(w));
        auto allFinished = [&] {
            for (auto &r : receivers)
                if (!r->finished)
                    return false;
            return true;
        };
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(5);
        QElapsedTimer sinceTick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            maxGap = std::max(maxGap, gap);
            if (gap > 20)
                longGaps++;
            sinceTick.restart();
            if (allFinished())
                loop.quit();
        });
        const auto t0 = Clock::now();
        sinceTick.start();
        tick.start();
        for (LoadTiff *w : workers)
            QMetaObject::invokeMethod(w, "loadTiffs", Qt::QueuedConnection, Q_ARG(QStringList, s.files),
                                      Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(int, 0));
        loop.exec();
        loaderSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        for (auto &r : receivers)
            if (r->images.size() != SeriesSize || !r->inOrder)
                state.SkipWithError("images missing or out of order");
        state.PauseTiming();
        receivers.clear(); // freeing the images is not part of the load
        if (!plainFirst)
            plainSeconds += plainReadSeconds(loaders);
        state.ResumeTiming();
    }
    const double bytes = double(state.iterations()) * double(s.bytes) * loaders;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["loader_GBps"] = bytes / loaderSeconds / 1e9;
    state.counters["plain_GBps"] = bytes / plainSeconds / 1e9;
    state.counters["ratio"] = plainSeconds / loaderSeconds;
    state.counters["gui_max_gap_ms"] = maxGap;
    state.counters["gui_gaps_over_20ms"] = longGaps;
    state.counters["readers"] = workers.front()->readers.load();
    rates()[name] = bytes / loaderSeconds;
    rates()["plain read, " + name] = bytes / plainSeconds;

    for (size_t k = 0; k < workers.size(); k++) {
        threads[k]->quit();
        threads[k]->wait();
        delete workers[k];
        delete threads[k];
    }
}

void BM_LoaderSeries(benchmark::State &state)
{
    const int readers = int(state.range(0));
    loaderAgainstPlainRead(state, 1, readers, "one series, " + std::to_string(readers) + " readers");
}
BENCHMARK(BM_LoaderSeries)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_LoaderTwoSeries(benchmark::State &state)
{
    loaderAgainstPlainRead(state, 2, 0, "two series at once");
}
BENCHMARK(BM_LoaderTwoSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same 5 ms timer for 3 s with no loader running: how late the ticks
// come on this machine anyway.
void BM_GuiTimerIdle(benchmark::State &state)
{
    double maxGap = 0;
    int longGaps = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(5);
        QElapsedTimer sinceTick, total;
        sinceTick.start();
        total.start();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = sinceTick.nsecsElapsed() / 1e6;
            maxGap = std::max(maxGap, gap);
            if (gap > 20)
                longGaps++;
            sinceTick.restart();
            if (total.elapsed() > 3000)
                loop.quit();
        });
        tick.start();
        loop.exec();
    }
    state.counters["gui_max_gap_ms"] = maxGap;
    state.counters["gui_gaps_over_20ms"] = longGaps;
}
BENCHMARK(BM_GuiTimerIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void printRatios()
{
    const auto &r = rates();
    std::printf("\nRates over the timed parts (GB/s), and loader / plain read of the same files:\n");
    for (const auto &entry : r) {
        if (entry.first.rfind("plain read, ", 0) == 0)
            continue;
        const auto plain = r.find("plain read, " + entry.first);
        if (plain == r.end())
            continue;
        std::printf("  %-28s loader %5.2f  plain read %5.2f  ratio %4.0f %%\n", entry.first.c_str(),
                    entry.second / 1e9, plain->second / 1e9, 100 * entry.second / plain->second);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
