// Starting the main window's LCF/MLCF and element area scans: what keeps a
// scan from starting (a series still loading, no reference in use, too few
// images, the analysis mode) and how the user learns of it (a notice over
// the analysis window, an "Err:" line for a batch statement, the debug
// output), and images that join a series while a scan runs, which cut it
// short.
#include <QtTest>
#include <QTemporaryDir>

#include "Analyzer.h"
#include "BatchCtrl.h"
#include "BatchRun.h"
#include "Body.h"
#include "HeldFile.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "LoadTiff.h"
#include "MessageCapture.h"
#include "MixtureScan.h"
#include "MixtureSeries.h"
#include "NoticeCheck.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "ui_SelectDataFiles.h"

#include <atomic>
#include <cmath>

namespace {

using namespace mixturescan;

using batchrun::endMark;

bool runBatch(Body &b, const QString &text)
{
    return batchrun::run(b, text, 30000);
}

} // namespace

class TstScanStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scanRefusedWhileASeriesLoads_data();
    void scanRefusedWhileASeriesLoads();
    void imagesJoiningCutTheScanShort_data();
    void imagesJoiningCutTheScanShort();
    void windowStartThatCannotStart_data();
    void windowStartThatCannotStart();

private:
    // A shown main window with the mixture series loaded, half widths hw and
    // hh, and the two references in rows 1 and 2 (straight lines).
    void prepare(Body &b, int hw, int hh);

    QTemporaryDir dir;
    MixtureSeries::References refs;
    SyntheticSeries::Series series;
    SyntheticSeries::Series single;
};

void TstScanStart::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    refs = MixtureSeries::make(kFe, kFe2O3, fractionsUsed(), dir.path());
    QVERIFY2(refs.ok, qPrintable(refs.error));

    SyntheticSeries::Options o = seriesOptions(refs);
    series = SyntheticSeries::write(dir.filePath("mix"), o);
    QVERIFY2(series.ok, qPrintable(series.error));

    // One image pair.
    o.energies = {7100};
    single = SyntheticSeries::write(dir.filePath("single"), o);
    QVERIFY2(single.ok, qPrintable(single.error));
}

void TstScanStart::prepare(Body &b, int hw, int hh)
{
    mixturescan::prepare(b, series, refs, hw, hh);
}

void TstScanStart::scanRefusedWhileASeriesLoads_data()
{
    QTest::addColumn<bool>("lcf");
    QTest::addColumn<bool>("i1");
    QTest::addColumn<bool>("batch");
    QTest::newRow("LCF from the window, I1 loading") << true << true << false;
    QTest::newRow("LCF from the window, I0 loading") << true << false << false;
    QTest::newRow("elements from the window, I1 loading") << false << true << false;
    QTest::newRow("LCF by batch, I0 loading") << true << false << true;
    QTest::newRow("elements by batch, I1 loading") << false << true << true;
}

void TstScanStart::scanRefusedWhileASeriesLoads()
{
    // A scan started while a series loads would fit blocks of different
    // lengths as the images arrive: it is refused, with the reason in the
    // debug output and in a notice (started from the window) or an "Err:"
    // line (started by a batch statement, which then finishes at once). The
    // series is loaded again, its loader held at a file at the end of its
    // list, so the load is still going on whatever the speed of the machine
    // (also once the images before it have arrived). Once it has ended the
    // same start runs the scan.
    QFETCH(bool, lcf);
    QFETCH(bool, i1);
    QFETCH(bool, batch);
    Body b;
    prepare(b, 2, 2);
    Analyzer *a = b.analyzer;
    if (!lcf) {
        a->selectAnalysisMode(2);
        a->setTargetElements("Fe");
    }
    QPushButton *start = lcf ? a->ui.AskAnalyze : a->ui.AskAnalyzeElems;
    const QString command = lcf ? "analyzer_exec_LCF" : "analyzer_exec_elems";
    const QString why = QString("the %1 series is still loading").arg(i1 ? "I1" : "I0");
    const int scansBefore = b.scanRun;
    QSignalSpy loadEnded(&b, &Body::seriesLoadFinished);
    HeldFile held(dir.filePath("held-open.tif"));
    QVERIFY(held.ok());
    const QStringList files = (i1 ? series.i1Files : series.i0Files) + QStringList{held.path()};
    emit (i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files)->filesSelected(files, true);
    // The loader has reached the last file and is held there.
    QVERIFY(held.waitUntilHeld());
    {
        MessageCapture log;
        if (batch) {
            QVERIFY(runBatch(b, command + "\nset_band_w 3"));
            const QString batchLog = b.batchCtrl->BatchLogs->toPlainText();
            QVERIFY2(batchLog.contains(QString("Err: %1: %2").arg(command, why)), qPrintable(batchLog));
            QCOMPARE(b.ui.HWidth->text(), QString("3"));
            QCOMPARE(noticecheck::take(), QStringList());
            b.ui.HWidth->setText("2");
        } else {
            QTest::mouseClick(start, Qt::LeftButton);
            const QString what = lcf ? "The LCF/MLCF scan was not started." : "The element scan was not started.";
            QCOMPARE(noticecheck::take(), QStringList{what + " | " + why});
        }
        QVERIFY(log.has({"2D analysis not started", why}));
    }
    QVERIFY(!b.analysisRunning);
    QCOMPARE(b.scanRun, scansBefore);
    // The load was held open all along.
    QCOMPARE(loadEnded.count(), 0);

    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(loadEnded.count(), 1, 20000);
    QCOMPARE((i1 ? b.i1Images : b.i0Images).size(), series.i1Files.size());
    // The held file (14 bytes) could not be read: the load says so at its end.
    QCOMPARE(noticecheck::take(),
             QStringList{QString("Image files of the %1 series could not be read. | 1 of %2 image files could not be "
                                 "read:\n%3 (the file is too short for an image (14 bytes))")
                             .arg(i1 ? "I1" : "I0")
                             .arg(files.size())
                             .arg(held.path())});
    if (batch) {
        QVERIFY(runBatch(b, command));
        QCOMPARE(batchrun::errLines(b.batchCtrl->BatchLogs->toPlainText()), QStringList());
    } else {
        QVERIFY(runScan(b, start));
    }
    QCOMPARE(b.scanRun, scansBefore + 1);
    QCOMPARE(b.scanRunEnded, b.scanRun);
    QCOMPARE((lcf ? a->ui.Progress : a->ui.ElemsProgress)->text(), QString("100.00"));
    QCOMPARE(noticecheck::take(), QStringList());
}

void TstScanStart::imagesJoiningCutTheScanShort_data()
{
    QTest::addColumn<bool>("i1");
    QTest::addColumn<bool>("batch");
    QTest::newRow("I1 images added") << true << false;
    QTest::newRow("I0 images added") << false << false;
    QTest::newRow("I1 images added, batch scan") << true << true;
}

void TstScanStart::imagesJoiningCutTheScanShort()
{
    // Images added with "Add" while a scan runs would make the blocks after
    // their arrival one point longer than the blocks before: the scan is cut
    // short when they join, as when the series is cleared, with the reason
    // in the debug output (and an "Err:" line for a batch statement that
    // waits for the scan, which is then released). The images join the
    // series all the same.
    //
    // The files are added at the third answer, and the GUI thread then does
    // nothing until the loader has handed every image over: with each answer
    // taking 10 ms here, the analysis window lets the event loop run after
    // two answers at most, so the images arrive a few blocks later, far
    // from the end of the 200 blocks.
    QFETCH(bool, i1);
    QFETCH(bool, batch);
    std::atomic<bool> loadHandedOver{false};
    Body b;
    prepare(b, 0, 0);
    b.ui.ShowResAnalysis->setChecked(true);
    Analyzer *a = b.analyzer;
    QObject context;
    slowAnswers(a, &context, 10);
    LoadTiff *loader = i1 ? b.i1Loader : b.i0Loader;
    connect(loader, &LoadTiff::finishLoadFiles, &context, [&loadHandedOver] { loadHandedOver = true; },
            Qt::DirectConnection);
    // The last image twice: the energies still ascend.
    const QString last = (i1 ? series.i1Files : series.i0Files).last();
    const QStringList added{last, last};
    int answers = 0;
    bool runningAtAdd = false;
    connect(a, &Analyzer::finished, &context, [&] {
        if (++answers != 3)
            return;
        runningAtAdd = b.analysisRunning;
        emit (i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files)->filesSelected(added, false);
        QElapsedTimer t;
        t.start();
        while (!loadHandedOver && t.elapsed() < 20000)
            QThread::msleep(1);
    });
    MessageCapture log;
    if (batch) {
        b.batchCtrl->BatchLogs->clear();
        b.batchCtrl->BatchCmds->setPlainText(QString("analyzer_exec_LCF\nset_band_w 3\n:echo %1\n").arg(endMark));
        b.batchCtrl->execBatchSlot();
    } else {
        QTest::mouseClick(a->ui.AskAnalyze, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(answers >= 3 && !b.analysisRunning, 20000);
    QVERIFY(runningAtAdd);
    QVERIFY(loadHandedOver);
    const QString why = QString("images joined the %1 series").arg(i1 ? "I1" : "I0");
    QVERIFY(log.has({"cut short", why}));
    QVERIFY(a->ui.Progress->text() != QString("100.00"));
    const Analyzed2DRes *fraction = a->refs.at(0)->maps.at(1);
    QVERIFY(std::fabs(fraction->valueAt(0, 0) - fractionAt(0)) < 1e-3);
    QCOMPARE(fraction->valueAt(W - 1, H - 1), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT((i1 ? b.i1Images : b.i0Images).size(), series.i1Files.size() + 2, 20000);
    QVERIFY(showsPicture(b.ui.dispA));
    QCOMPARE(noticecheck::take(), QStringList());
    if (!batch)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(b.batchCtrl->BatchLogs->toPlainText().contains(endMark), 10000);
    const QString batchLog = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(batchLog.contains("Err: analyzer_exec_LCF: scan cut short: " + why), qPrintable(batchLog));
    QCOMPARE(b.ui.HWidth->text(), QString("3"));
}

void TstScanStart::windowStartThatCannotStart_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("lcf");
    QTest::addColumn<QString>("why");
    QTest::newRow("LCF, no reference row in use") << "no references" << true << "no reference row is in use";
    QTest::newRow("LCF, one I1 image") << "one image" << true << "a fit needs at least two I1 images";
    QTest::newRow("LCF, no I1 image") << "no images" << true << "no I1 image is loaded";
    QTest::newRow("LCF, element mode") << "element mode" << true << "not in LCF/MLCF mode";
    QTest::newRow("elements, no I1 image") << "no images" << false << "no I1 image is loaded";
    QTest::newRow("elements, LCF mode") << "ready" << false << "not in element mode";
    QTest::newRow("elements, no target element") << "no elements" << false << "no target element is set";
    QTest::newRow("elements, target list of no element") << "no element known" << false
                                                         << "no target element is set";
}

void TstScanStart::windowStartThatCannotStart()
{
    // "Analyze" of a scan that cannot start tells the user why in a notice
    // over the analysis window; nothing is sent, and the progress of the
    // last scan stays.
    QFETCH(QString, state);
    QFETCH(bool, lcf);
    QFETCH(QString, why);
    Body b;
    Analyzer *a = b.analyzer;
    if (state == "one image") {
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QVERIFY(loadSeries(b, single.i0Files, false));
        QVERIFY(loadSeries(b, single.i1Files, true));
        a->setLCFStd(0, true, 0, refs.fileA, "0");
    } else if (state != "no images") {
        prepare(b, 2, 2);
        QVERIFY(runScan(b, a->ui.AskAnalyze));
        QCOMPARE(a->ui.Progress->text(), QString("100.00"));
    }
    if (state == "no references") {
        a->setLCFStd(0, false, 0, refs.fileA, "0");
        a->setLCFStd(1, false, 0, refs.fileB, "0");
    } else if (state == "element mode" || !lcf) {
        a->selectAnalysisMode(2);
    }
    if (state == "ready")
        a->selectAnalysisMode(0);
    // Every row of an element list that was set before is replaced.
    if (state == "no elements" || state == "no element known") {
        a->setTargetElements("Fe");
        QCOMPARE(a->elems.size(), 1);
        MessageCapture log;
        a->setTargetElements(state == "no elements" ? "" : "Xx");
        QCOMPARE(a->elems.size(), 0);
    }
    a->show();
    QVERIFY(QTest::qWaitForWindowExposed(a));
    const QString progress = a->ui.Progress->text();
    QSignalSpy lcfSent(a, &Analyzer::analyzeSpectrum0);
    QSignalSpy elemsSent(a, &Analyzer::analyzeSpectrumElems0);
    QTest::mouseClick(lcf ? a->ui.AskAnalyze : a->ui.AskAnalyzeElems, Qt::LeftButton);
    QVERIFY(!b.analysisRunning);
    const QStringList notices = noticecheck::take();
    QCOMPARE(notices.size(), 1);
    const QString what = lcf ? "The LCF/MLCF scan was not started." : "The element scan was not started.";
    QVERIFY2(notices.first().startsWith(what + " | ") && notices.first().contains(why), qPrintable(notices.first()));
    QCOMPARE(lcfSent.count() + elemsSent.count(), 0);
    QCOMPARE(a->ui.Progress->text(), progress);
}

QTEST_MAIN(TstScanStart)
#include "tst_scanstart.moc"
