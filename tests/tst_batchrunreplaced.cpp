// Batch runs asked for while a statement of an earlier run is still going on
// in the main window: a load still in the loader thread, an answer on its
// way to the interpreter, a scan stopped from the analysis window, "quit".
// The new run goes on only once that statement has ended, each of its
// statements once and in order, and no run is left waiting for ever. Stop
// pressed meanwhile ends the run once that statement has ended, and before
// the next statement.
#include <QtTest>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

#include "Analyzer.h"
#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "BatchRun.h"
#include "Body.h"
#include "InitGlobals.h"
#include "LoadTiff.h"
#include "MixtureScan.h"

namespace {

using namespace mixturescan;

// Keeps a loader's thread busy until released (at the latest when the
// holder goes): a load asked for meanwhile waits behind it, still going on.
class HeldLoader
{
public:
    explicit HeldLoader(LoadTiff *loader)
        : go(std::make_shared<std::atomic<bool>>(false))
    {
        auto g = go;
        QMetaObject::invokeMethod(
            loader,
            [g] {
                while (!g->load())
                    QThread::msleep(1);
            },
            Qt::QueuedConnection);
    }
    ~HeldLoader() { release(); }
    HeldLoader(const HeldLoader &) = delete;
    HeldLoader &operator=(const HeldLoader &) = delete;
    void release() { go->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> go;
};

// Records every new text of the main window's HWidth field with the number
// of I1 images at that moment: "7 with 2 images".
class WidthLog : public QObject
{
public:
    explicit WidthLog(Body &b)
    {
        connect(b.ui.HWidth, &QLineEdit::textChanged, this, [this, &b](const QString &t) {
            seen << QStringLiteral("%1 with %2 images").arg(t).arg(b.i1Images.size());
        });
    }
    QStringList seen;
};

} // namespace

class TstBatchRunReplaced : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newRunWaitsForALoadGoingOn_data();
    void newRunWaitsForALoadGoingOn();
    void lateAnswerDoesNotMoveTheNewRun();
    void haltedStatementWaitsForStopOrANewRun_data();
    void haltedStatementWaitsForStopOrANewRun();
    void askedForWhileAScanRuns_data();
    void askedForWhileAScanRuns();
    void stopWhileALoadIsOut();
    void stopWhileTheWindowTakesALoad();

private:
    QString loadOfTwo() const;

    QTemporaryDir dir;
    MixtureSeries::References refs;
    SyntheticSeries::Series series;
};

void TstBatchRunReplaced::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    refs = MixtureSeries::make(kFe, kFe2O3, fractionsUsed(), dir.path());
    QVERIFY2(refs.ok, qPrintable(refs.error));
    series = SyntheticSeries::write(dir.filePath("mix"), seriesOptions(refs));
    QVERIFY2(series.ok, qPrintable(series.error));
}

QString TstBatchRunReplaced::loadOfTwo() const
{
    return QStringLiteral("load_I1_files new %1 %2").arg(series.i1Files.at(0), series.i1Files.at(1));
}

void TstBatchRunReplaced::newRunWaitsForALoadGoingOn_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("new run") << false;
    QTest::newRow("Stop, then new run") << true;
}

void TstBatchRunReplaced::newRunWaitsForALoadGoingOn()
{
    // The first run's load is still going on when the user runs another
    // text (after Stop or not): the new text's statements run once each,
    // after the load has ended, and nothing of the first run follows.
    QFETCH(bool, stopFirst);
    Body b;
    HeldLoader held(b.i1Loader);
    b.batchCtrl->BatchCmds->setPlainText(loadOfTwo() + "\nset_band_w 9\n:echo replaced-run-went-on\n");
    b.batchCtrl->execBatchSlot();
    QTRY_VERIFY_WITH_TIMEOUT(b.batchAwait == Body::BatchAwait::I1Load, 10000);
    if (stopFirst)
        QTest::mouseClick(b.batchCtrl->Stop, Qt::LeftButton);
    WidthLog widths(b);
    QTimer::singleShot(300, &widths, [&held] { held.release(); });
    QVERIFY(batchrun::run(b, "set_band_w 7\nset_band_w 8"));
    QCOMPARE(widths.seen, QStringList({"7 with 2 images", "8 with 2 images"}));
    const QString log = batchrun::log(b);
    QCOMPARE(log.count("set_band_w : 7"), 1);
    QVERIFY2(!log.contains("replaced-run-went-on"), qPrintable(log));
}

void TstBatchRunReplaced::lateAnswerDoesNotMoveTheNewRun()
{
    // The interpreter has handed out a statement that sets a field; before
    // the main window has carried it out, a new run is asked for, whose
    // first statement is a load. The set field's answer, which reaches the
    // interpreter after the new run, must not move the new run on to its
    // next statement while its load goes on.
    Body b;
    HeldLoader held(b.i1Loader);
    std::atomic<bool> handedOut{false};
    QObject context;
    connect(b.batchDispatcher, &BatchDispatcher::execCmdSig, &context, [&handedOut] { handedOut = true; },
            Qt::DirectConnection);
    b.batchCtrl->BatchCmds->setPlainText("set_band_w 3");
    b.batchCtrl->execBatchSlot();
    // No event of this thread runs meanwhile: the statement waits here.
    QElapsedTimer t;
    t.start();
    while (!handedOut && t.elapsed() < 10000)
        QThread::msleep(1);
    QVERIFY(handedOut);
    WidthLog widths(b);
    QTimer::singleShot(300, &widths, [&held] { held.release(); });
    QVERIFY(batchrun::run(b, loadOfTwo() + "\nset_band_w 7"));
    QCOMPARE(widths.seen, QStringList({"3 with 0 images", "7 with 2 images"}));
    QVERIFY(batchrun::errLines(batchrun::log(b)).isEmpty());
}

void TstBatchRunReplaced::haltedStatementWaitsForStopOrANewRun_data()
{
    QTest::addColumn<bool>("scan");
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("scan stopped, new run") << true << false;
    QTest::newRow("scan stopped, Stop, new run") << true << true;
    QTest::newRow("quit, new run") << false << false;
    QTest::newRow("quit, Stop, new run") << false << true;
}

void TstBatchRunReplaced::haltedStatementWaitsForStopOrANewRun()
{
    // A statement whose work is over without its end told (a batch scan
    // stopped from the analysis window; "quit" in a program that goes on)
    // leaves its run waiting; Stop or a new run gets out of it, and the new
    // run runs.
    QFETCH(bool, scan);
    QFETCH(bool, stopFirst);
    Body b;
    QObject context;
    if (scan) {
        prepare(b, series, refs, 0, 0);
        slowAnswers(b.analyzer, &context, 5);
    }
    QSignalSpy finishes(&b, &Body::finishBatchExec);
    QSignalSpy finishing(&b, &Body::finishing);
    b.batchCtrl->BatchCmds->setPlainText(QString(scan ? "analyzer_exec_LCF" : "quit") + "\nset_band_w 9\n");
    b.batchCtrl->execBatchSlot();
    if (scan) {
        QTRY_VERIFY_WITH_TIMEOUT(b.analysisRunning, 10000);
        QTest::mouseClick(b.analyzer->ui.AskAnalyze, Qt::LeftButton);
        QVERIFY(!b.analysisRunning);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(finishing.count(), 1, 10000);
    }
    WidthLog widths(b);
    QTest::qWait(100);
    QCOMPARE(finishes.count(), 0);
    // The log tells why the run waits, for a scan stopped by hand.
    const QString halted = "Halted: analyzer_exec_LCF: the scan was stopped from the analysis window; the run waits "
                           "for Stop or a new run\n";
    QCOMPARE(batchrun::log(b).count(halted), scan ? 1 : 0);
    QVERIFY2(!batchrun::log(b).contains("Stopped"), qPrintable(batchrun::log(b)));
    if (stopFirst) {
        // Stop answers the halted statement, and its answer ends the run.
        QTest::mouseClick(b.batchCtrl->Stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(batchrun::log(b).endsWith("Stopped: the run has ended\n"), 60000);
    }
    QVERIFY(batchrun::run(b, "set_band_w 7"));
    QTest::qWait(50);
    QCOMPARE(widths.seen.size(), 1);
    QVERIFY(widths.seen.first().startsWith("7 with"));
}

void TstBatchRunReplaced::askedForWhileAScanRuns_data()
{
    QTest::addColumn<bool>("newRun");
    QTest::newRow("new run, then scan stopped") << true;
    QTest::newRow("Stop, then scan stopped") << false;
}

void TstBatchRunReplaced::askedForWhileAScanRuns()
{
    // While a batch scan runs the user runs another text (or presses Stop),
    // then stops the scan from the analysis window: with no further click
    // the new run runs (the stopped run ends, and says so), and the log
    // tells of no run left waiting.
    QFETCH(bool, newRun);
    int ends = 0;
    QObject context;
    Body b;
    prepare(b, series, refs, 0, 0);
    slowAnswers(b.analyzer, &context, 5);
    b.batchCtrl->BatchCmds->setPlainText("analyzer_exec_LCF\nset_band_w 9\n");
    b.batchCtrl->execBatchSlot();
    QTRY_VERIFY_WITH_TIMEOUT(b.analysisRunning, 10000);
    QCOMPARE(b.batchAwait, Body::BatchAwait::Scan);
    WidthLog widths(b);
    // Counted before the new run's end is seen: connected first.
    connect(b.batchDispatcher, &BatchDispatcher::runEnded, &context, [&ends] { ends++; });
    batchrun::RunEnd newRunEnd(b);
    b.batchCtrl->BatchLogs->clear();
    if (newRun) {
        b.batchCtrl->BatchCmds->setPlainText(batchrun::withEndMark("set_band_w 7"));
        QTest::mouseClick(b.batchCtrl->Exec, Qt::LeftButton);
    } else {
        QTest::mouseClick(b.batchCtrl->Stop, Qt::LeftButton);
    }
    QVERIFY(b.analysisRunning);
    QTest::mouseClick(b.analyzer->ui.AskAnalyze, Qt::LeftButton);
    QVERIFY(!b.analysisRunning);
    if (newRun) {
        QVERIFY2(newRunEnd.wait(), qPrintable(batchrun::log(b)));
        QCOMPARE(widths.seen.size(), 1);
        QVERIFY(widths.seen.first().startsWith("7 with"));
        QCOMPARE(ends, 1);
    } else {
        QVERIFY2(QTest::qWaitFor([&ends] { return ends > 0; }, 60000), qPrintable(batchrun::log(b)));
        QCOMPARE(batchrun::log(b), QString("Stopped: the run has ended\n"));
        QVERIFY(widths.seen.isEmpty());
    }
    QVERIFY2(!batchrun::log(b).contains("Halted"), qPrintable(batchrun::log(b)));
    QCOMPARE(b.batchAwait, Body::BatchAwait::Nothing);
}

void TstBatchRunReplaced::stopWhileALoadIsOut()
{
    // Stop pressed while a batch load goes on: the load runs to its end,
    // then the run ends - the log says so and runEnded() is emitted, once
    // and only after the load - and nothing of the run follows.
    std::atomic<bool> loadReleased{false};
    std::atomic<int> ends{0};
    std::atomic<int> endsBeforeTheLoad{0};
    QObject context;
    Body b;
    connect(
        b.batchDispatcher, &BatchDispatcher::runEnded, &context,
        [&] {
            if (!loadReleased)
                endsBeforeTheLoad++;
            ends++;
        },
        Qt::DirectConnection);
    HeldLoader held(b.i1Loader);
    b.batchCtrl->BatchCmds->setPlainText(loadOfTwo() + "\nset_band_w 9\n");
    b.batchCtrl->execBatchSlot();
    QTRY_VERIFY_WITH_TIMEOUT(b.batchAwait == Body::BatchAwait::I1Load, 10000);
    WidthLog widths(b);
    QTest::mouseClick(b.batchCtrl->Stop, Qt::LeftButton);
    // The Stop is on its way to the interpreter ahead of the load's answer.
    loadReleased = true;
    held.release();
    QVERIFY2(QTest::qWaitFor([&b] { return batchrun::log(b).endsWith("Stopped: the run has ended\n"); }, 60000),
             qPrintable(batchrun::log(b)));
    QCOMPARE(b.i1Images.size(), 2);
    QCOMPARE(b.batchAwait, Body::BatchAwait::Nothing);
    // The next run runs on its own; the stopped run told its end once.
    QVERIFY(batchrun::run(b, "set_band_w 7"));
    QCOMPARE(widths.seen, QStringList({"7 with 2 images"}));
    QCOMPARE(endsBeforeTheLoad.load(), 0);
    QCOMPARE(ends.load(), 2);
}

void TstBatchRunReplaced::stopWhileTheWindowTakesALoad()
{
    // The loader has read the whole series before the window takes its
    // images (the window was busy): every image and the run's end wait in
    // the window's queue when the user presses Stop. The click is handled
    // before the load's statement is answered: the run ends after the load
    // and the next statement, which would save the spectra, never runs.
    std::atomic<bool> readAll{false};
    QObject context;
    Body b;
    connect(b.i1Loader, &LoadTiff::finishLoadFiles, &context, [&readAll] { readAll = true; },
            Qt::DirectConnection);
    HeldLoader held(b.i1Loader);
    const QString saved = dir.filePath("stopped-run-spectra.dat");
    QFile::remove(saved);
    b.batchCtrl->BatchCmds->setPlainText(
        QStringLiteral("load_I1_files new %1\nsave_spectra %2\n").arg(series.i1Files.join(' '), saved));
    b.batchCtrl->execBatchSlot();
    QTRY_VERIFY_WITH_TIMEOUT(b.batchAwait == Body::BatchAwait::I1Load, 10000);
    held.release();
    // No event of this thread runs meanwhile.
    QElapsedTimer t;
    t.start();
    while (!readAll && t.elapsed() < 60000)
        QThread::msleep(1);
    QVERIFY(readAll);
    QVERIFY(b.i1Images.isEmpty());
    // The user's click comes as input does, beside the queued work.
    QTimer::singleShot(0, b.batchCtrl->Stop, [&b] { QTest::mouseClick(b.batchCtrl->Stop, Qt::LeftButton); });
    // The log after the load's line, which names every file.
    auto afterLoad = [&b] { return batchrun::log(b).section('\n', 1); };
    QVERIFY2(QTest::qWaitFor([&b] { return batchrun::log(b).contains("Stopped: the run has ended\n"); }, 60000),
             qPrintable(afterLoad()));
    // Anything the interpreter still handed out would have been carried out
    // by now.
    QTest::qWait(100);
    QCOMPARE(b.i1Images.size(), series.i1Files.size());
    QVERIFY2(!afterLoad().contains("save_spectra"), qPrintable(afterLoad()));
    QVERIFY(batchrun::log(b).endsWith("Stopped: the run has ended\n"));
    QVERIFY(!QFileInfo::exists(saved));
    QCOMPARE(b.batchAwait, Body::BatchAwait::Nothing);
}

QTEST_MAIN(TstBatchRunReplaced)
#include "tst_batchrunreplaced.moc"
