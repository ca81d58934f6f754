#include "LoadTiff.h"

#include <QDebug>
#include <QMetaType>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "TiffData.h"

LoadTiff::LoadTiff(QObject *parent) : QObject(parent)
{
    // The image pointer crosses threads in a queued signal.
    qRegisterMetaType<TiffData *>("TiffData*");
}

void LoadTiff::dropEarlierRuns()
{
    latestRun.fetch_add(1, std::memory_order_relaxed);
    // Queued behind the runs already asked for, so that they keep the old
    // identity and every run asked for from now on gets the new one.
    QMetaObject::invokeMethod(this, "startNewRunIdentity", Qt::QueuedConnection);
}

bool LoadTiff::isCurrentRun(int run) const
{
    return run == latestRun.load(std::memory_order_relaxed);
}

bool LoadTiff::acceptImage(TiffData *image, int run)
{
    if (image && isCurrentRun(run))
        return true;
    delete image;
    return false;
}

void LoadTiff::startNewRunIdentity()
{
    ++workerRun;
}

int LoadTiff::defaultReaders()
{
    // Reading a file from the page cache is a memory copy bound by one core;
    // two loaders of two readers each leave the rest of the machine (and the
    // GUI thread) free.
    return qBound(1, QThread::idealThreadCount() / 4, 3);
}

bool LoadTiff::isOutdated(int run) const
{
    return run != latestRun.load(std::memory_order_relaxed);
}

void LoadTiff::loadTiffs(QStringList files, int skip, int cutFirst, int cutLast)
{
    busy.store(true);
    const int run = workerRun;

    // The callers pass skip >= 1 and cuts >= 0; anything else would never
    // end or read outside the list.
    const qint64 step = skip < 1 ? 1 : skip;
    const qint64 end = qint64(files.size()) - (cutLast < 0 ? 0 : cutLast);
    std::vector<int> indexes;
    for (qint64 i = cutFirst < 0 ? 0 : cutFirst; i < end; i += step)
        indexes.push_back(int(i));
    const size_t count = indexes.size();

    // Reader threads take the files in list order, at most `ahead` files
    // beyond the one to be delivered next; this thread hands the images
    // over in list order as they become ready.
    struct Slot {
        TiffData *image = nullptr;
        QString readError; // why the file could not be read
        bool done = false;
    };
    std::vector<Slot> pending(count);
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0;      // next file for a reader
    size_t delivered = 0; // files handed over (or skipped) so far
    bool stop = false;
    const int readerCount = int(qMin<size_t>(size_t(qMax(1, readers.load())), count));
    const size_t ahead = size_t(readerCount) * 2;

    // The image of file k, null when it could not be read (why in readError)
    // or the run is outdated.
    auto read = [&](size_t k, QString &readError) -> TiffData * {
        if (isOutdated(run))
            return nullptr;
        TiffData *image = new (std::nothrow) TiffData;
        if (!image) {
            readError = QStringLiteral("not enough memory for the image");
            return nullptr;
        }
        if (!image->load(files.at(indexes[k]))) {
            readError = image->readError;
            delete image;
            image = nullptr;
        }
        return image;
    };
    auto reader = [&]() {
        for (;;) {
            size_t k;
            {
                std::unique_lock<std::mutex> l(lock);
                changed.wait(l, [&] { return stop || next >= count || next < delivered + ahead; });
                if (stop || next >= count)
                    return;
                k = next++;
            }
            QString readError;
            TiffData *image = read(k, readError);
            {
                std::lock_guard<std::mutex> l(lock);
                pending[k].image = image;
                pending[k].readError = readError;
                pending[k].done = true;
            }
            changed.notify_all();
        }
    };
    // A thread that cannot be started (no memory for its stack, no thread
    // left to the process) leaves the files to the readers that did start,
    // or to this thread when none did: the run reads every file all the same.
    std::vector<std::thread> threads;
    try {
        threads.reserve(size_t(readerCount));
        for (int r = 0; r < readerCount; r++)
            threads.emplace_back(reader);
    } catch (const std::exception &e) {
        qDebug() << "Not enough memory or threads for the image readers:" << threads.size() << "of" << readerCount
                 << "started (" << e.what() << ")";
    }
    const bool readHere = threads.empty();

    for (size_t k = 0; k < count; k++) {
        TiffData *image = nullptr;
        QString readError;
        if (readHere) {
            // No other thread touches the slots.
            pending[k].image = read(k, pending[k].readError);
            pending[k].done = true;
        }
        {
            std::unique_lock<std::mutex> l(lock);
            // Woken by the readers; an outdated run is noticed within 20 ms
            // even while a slow file is being read.
            while (!pending[k].done && !isOutdated(run))
                changed.wait_for(l, std::chrono::milliseconds(20));
            if (isOutdated(run)) {
                qDebug() << "Loading stopped: the series was replaced";
                break;
            }
            image = pending[k].image;
            pending[k].image = nullptr;
            readError = pending[k].readError;
            delivered = k + 1;
        }
        changed.notify_all();
        if (image) {
            emit loaded(image, indexes[k], run);
        } else {
            qDebug() << "Skipped unreadable image" << files.at(indexes[k]) << readError;
            emit unreadable(files.at(indexes[k]), readError, run);
        }
    }

    {
        std::lock_guard<std::mutex> l(lock);
        stop = true;
    }
    changed.notify_all();
    for (std::thread &t : threads)
        t.join();
    // Images read ahead for a run that was stopped.
    for (Slot &s : pending)
        delete s.image;

    busy.store(false);
    emit finishLoadFiles();
}
