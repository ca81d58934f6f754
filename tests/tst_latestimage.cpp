// The display while an I1 series loads with "Show Latest" on: the newest
// image that has arrived is shown while the load goes on and when it ends,
// with the selector and the slider on it, but images that arrive together
// are not each rendered and shown on their way.
#include <QtTest>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include "Body.h"
#include "HeldFile.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LoadTiff.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "ui_SelectDataFiles.h"

namespace {

// Images of the series whose picture has been rendered.
int rendered(const Body &b)
{
    int n = 0;
    for (const TiffData *img : b.i1Images)
        n += img->image != nullptr;
    return n;
}

// Waits, running no event of this thread, until done() holds; false when it
// did not within 60 s.
template <typename Done>
bool waitWithoutEvents(Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

class TstLatestImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void latestShownWithoutShowingEach();

private:
    QTemporaryDir dir;
    SyntheticSeries::Series series;
};

void TstLatestImage::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 64;
    o.height = 48;
    o.energies = SyntheticSeries::evenEnergies(7050, 7250, 40);
    series = SyntheticSeries::write(dir.filePath("s"), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

void TstLatestImage::latestShownWithoutShowingEach()
{
    // The loader is held at a file in the middle of the list. The window is
    // busy (no event of its thread runs) while the images before that file
    // arrive, and again while the rest arrive and the run ends: each time
    // the images wait in its queue together.
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(b.ui.SelectI1Files->ui->ShowLatest->isChecked());
    const int half = series.i1Files.size() / 2;
    HeldFile held(dir.filePath("held.tif"));
    QVERIFY(held.ok());
    const QStringList files = series.i1Files.mid(0, half) + QStringList{held.path()} + series.i1Files.mid(half);
    std::atomic<int> sent{0};
    std::atomic<bool> ended{false};
    QObject context;
    connect(b.i1Loader, &LoadTiff::loaded, &context, [&sent] { sent++; }, Qt::DirectConnection);
    connect(b.i1Loader, &LoadTiff::finishLoadFiles, &context, [&ended] { ended = true; }, Qt::DirectConnection);
    QSignalSpy loadEnds(&b, &Body::seriesLoadFinished);

    emit b.ui.SelectI1Files->filesSelected(files, true);
    QVERIFY(held.waitUntilHeld());
    QVERIFY(waitWithoutEvents([&sent, half] { return sent == half; }));
    QVERIFY(b.i1Images.isEmpty());

    // While the load goes on, the window shows the newest image that has
    // arrived, and the selector and the slider stand on it.
    QTRY_VERIFY_WITH_TIMEOUT(b.i1Images.size() == half && b.ui.dispA->data == b.i1Images.last(), 20000);
    QVERIFY(b.i1Loader->busy.load());
    QCOMPARE(loadEnds.count(), 0);
    QCOMPARE(b.ui.SelectI1Files->ui->Selected->currentIndex(), half - 1);
    QCOMPARE(b.ui.SeekBar->maximum(), half - 1);
    QCOMPARE(b.ui.SeekBar->value(), half - 1);
    QVERIFY2(rendered(b) <= 2, qPrintable(QString("%1 of %2 images that arrived together were rendered")
                                              .arg(rendered(b))
                                              .arg(half)));

    held.release();
    QVERIFY(waitWithoutEvents([&ended] { return bool(ended); }));
    QVERIFY(loadEnds.wait(20000));
    const int count = series.i1Files.size();
    QCOMPARE(b.i1Images.size(), count);
    QCOMPARE(b.ui.dispA->data, b.i1Images.last());
    QCOMPARE(b.ui.SelectI1Files->ui->Selected->currentIndex(), count - 1);
    QCOMPARE(b.ui.SeekBar->maximum(), count - 1);
    QCOMPARE(b.ui.SeekBar->value(), count - 1);
    QVERIFY2(rendered(b) <= 4, qPrintable(QString("%1 of %2 images were rendered in a load that arrived in two parts")
                                              .arg(rendered(b))
                                              .arg(count)));
}

QTEST_MAIN(TstLatestImage)
#include "tst_latestimage.moc"
