#include "LoadTiff.h"

#include <QDebug>
#include <QMetaType>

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

void LoadTiff::loadTiffs(QStringList files, int skip, int cutFirst, int cutLast)
{
    busy.store(true);
    const int run = workerRun;

    // The callers pass skip >= 1 and cuts >= 0; anything else would never
    // end or read outside the list.
    const qint64 step = skip < 1 ? 1 : skip;
    const qint64 end = qint64(files.size()) - (cutLast < 0 ? 0 : cutLast);
    for (qint64 i = cutFirst < 0 ? 0 : cutFirst; i < end; i += step) {
        if (run != latestRun.load(std::memory_order_relaxed)) {
            qDebug() << "Loading stopped: the series was replaced";
            break;
        }
        TiffData *image = new TiffData;
        if (image->load(files.at(int(i)))) {
            emit loaded(image, int(i), run);
        } else {
            qDebug() << "Skipped unreadable image" << files.at(int(i));
            delete image;
        }
    }

    busy.store(false);
    emit finishLoadFiles();
}
