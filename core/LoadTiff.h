// Image loader worker: reads a list of image files in its own thread (with a
// few reader threads of its own, so that several files are read at once) and
// hands every image it could read to the GUI thread, in the list's order.
#ifndef KORVELIN_LOADTIFF_H
#define KORVELIN_LOADTIFF_H

#include <QObject>
#include <QStringList>
#include <atomic>

class TiffData;

// A run reads every skip-th file of a list, leaving out the first cutFirst
// and the last cutLast files. Each image read is emitted with its index in
// the list and the identity of its run; the receiver owns it from then on.
//
// Run identity: when the series that the runs feed is replaced (cleared, or
// a new selection replaces it), the GUI thread calls dropEarlierRuns(). Every
// run asked for before that call is outdated: a worker that is still reading
// such a run stops it, and images of it that are already on their way are
// deleted on arrival by acceptImage() instead of joining the new series.
class LoadTiff : public QObject
{
    Q_OBJECT
public:
    explicit LoadTiff(QObject *parent = nullptr);

    // True from the start of a run until just before its finishLoadFiles.
    // Written by the worker thread, read by the GUI thread.
    std::atomic<bool> busy{false};

    // GUI thread: every run asked for up to now is outdated.
    void dropEarlierRuns();
    // GUI thread: whether images of run may still join the series.
    bool isCurrentRun(int run) const;
    // GUI thread, first thing on arrival of an image: deletes the image of
    // an outdated run (or a null image) and returns false; true when the
    // image joins the series.
    bool acceptImage(TiffData *image, int run);

    // Files read at once during a run (reader threads of the run); set
    // before a run starts. The default suits two loaders running together
    // next to the GUI thread.
    std::atomic<int> readers{defaultReaders()};
    static int defaultReaders();

signals:
    // One image read; index is its place in the run's list (left-out files
    // keep their places), run the identity of its run.
    void loaded(TiffData *image, int index, int run);
    // A file of the run's list could not be read: reason says why in words
    // for the user. Emitted in the list's order among loaded().
    void unreadable(QString fileName, QString reason, int run);
    // The run has ended; emitted once per run, also when nothing was read.
    void finishLoadFiles();

public slots:
    void loadTiffs(QStringList files, int skip, int cutFirst, int cutLast);

private slots:
    // Worker thread, queued behind every run asked for before the drop.
    void startNewRunIdentity();

private:
    bool isOutdated(int run) const;

    // Identity of the runs asked for now (written by the GUI thread, read by
    // the worker to stop an outdated run early).
    std::atomic<int> latestRun{0};
    // Identity of the runs the worker starts now (worker thread only).
    int workerRun = 0;
};

#endif
