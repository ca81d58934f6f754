// The main window shows the result map the analysis window selects: the
// display follows every change of the selection, lets go of the maps of
// element rows that are rebuilt (also while a scan runs), and re-renders the
// selected map when the colour bar moves.
#include <QtTest>
#include <QTemporaryDir>

#include "Analyzer.h"
#include "Body.h"
#include "ColorBar.h"
#include "DrawingTestUtil.h"
#include "ElemCtrl.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "SyntheticSeries.h"

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A map of w x 1 one-pixel blocks holding values.
void fillRow(Analyzed2DRes &m, const QVector<double> &values)
{
    AreaIterator it;
    it.init(values.size(), 1, 0, 0, QRectF(0, 0, values.size(), 1), -1, -1);
    m.resetToArea(it);
    for (int x = 0; x < values.size(); ++x)
        m.setData(x, 0, 0, 0, values.at(x));
}

} // namespace

class TstBodyResultMaps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void displayFollowsSelection();
    void nothingSelected();
    void rebuildWhileShown();
    void rebuildDuringScan();
    void rebuildKeepsShiftMap();
    void colourBarRerendersSelected();
};

void TstBodyResultMaps::initTestCase()
{
    initGlobals();
}

void TstBodyResultMaps::displayFollowsSelection()
{
    Body b;
    Analyzer *a = b.analyzer;
    ImgDispA *d = b.ui.dispA;
    // At start: the first reference row's amount map, not shown until the
    // "Res. Analysis" view is chosen.
    a->selectImage(0);
    QCOMPARE(d->result, a->refs.at(0)->maps.at(0));
    QVERIFY(!d->resultMode);
    b.ui.ShowResAnalysis->setChecked(true);
    QVERIFY(d->resultMode);
    QCOMPARE(d->result, a->refs.at(0)->maps.at(0));
    // Every change of the selection reaches the display.
    a->selectImageType(1);
    QCOMPARE(d->result, a->refs.at(0)->maps.at(1));
    a->selectImage(2);
    QCOMPARE(d->result, a->refs.at(2)->maps.at(1));
    a->selectAnalysisMode(2);
    a->setTargetElements("Fe Cu");
    a->selectElemsDispMode(6);
    QCOMPARE(d->result, &a->elems.at(0)->deMap);
    a->selectElemShow("1");
    QCOMPARE(d->result, &a->elems.at(1)->deMap);
    a->selectElemsDispMode(2);
    QCOMPARE(d->result, &a->elemsCorMap);
    // Back to the images.
    b.ui.ShowData->setChecked(true);
    QVERIFY(!d->resultMode);
    flushDeletes();
}

// Where the analysis window selects nothing, the display shows nothing and
// nothing reads a map.
void TstBodyResultMaps::nothingSelected()
{
    Body b;
    Analyzer *a = b.analyzer;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.ui.ShowResAnalysis->setChecked(true);
    a->selectAnalysisMode(1);
    a->selectImage(a->refs.size()); // residual dmut, not rendered yet
    QVERIFY(!b.ui.dispA->result);
    QVERIFY(b.ui.dispA->resultMode);
    b.ui.dispA->repaint();
    emit b.ui.CBar->cBarUpdating();
    b.ui.CBarAll->click();
    b.ui.DeGlitch->click();
    b.ui.ShowProcImg->setChecked(true);
    b.ui.CheckVals->click();
    QVERIFY(!b.ui.dispA->result);
}

// The display shows a map of an element row when the rows are rebuilt: it
// takes the new rows' map at once and never paints a deleted one.
void TstBodyResultMaps::rebuildWhileShown()
{
    Body b;
    Analyzer *a = b.analyzer;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    a->selectAnalysisMode(2);
    a->setTargetElements("Fe Cu");
    a->selectElemShow("1");
    b.ui.ShowResAnalysis->setChecked(true);
    ElemCtrl *old = a->elems.at(1);
    fillRow(old->dmutMap, {0, 1, 2, 3});
    old->dmutMap.genImg();
    QCOMPARE(b.ui.dispA->result, &old->dmutMap);
    b.ui.dispA->repaint();

    a->setTargetElements("Zn Mn");
    QCOMPARE(b.ui.dispA->result, &a->elems.at(0)->dmutMap);
    flushDeletes();
    b.ui.dispA->repaint();
    emit b.ui.CBar->cBarUpdating();
    QCOMPARE(b.ui.dispA->result, &a->elems.at(0)->dmutMap);

    // To no rows at all: nothing is shown.
    a->setTargetElements("");
    QVERIFY(!b.ui.dispA->result);
    flushDeletes();
    b.ui.dispA->repaint();
}

// Rows rebuilt while an element scan runs and one of their maps is shown:
// the scan stops and forgets the old rows' maps, the display takes the new
// rows' map, and the answer still in flight is dropped; nothing reads the
// old maps once they are deleted.
void TstBodyResultMaps::rebuildDuringScan()
{
    QTemporaryDir dir;
    SyntheticSeries::Options o;
    // Enough blocks (6144) that the scan still runs after the first slice
    // of answers the window takes at once.
    o.width = 96;
    o.height = 64;
    o.energies = SyntheticSeries::evenEnergies(7000, 7300, 40);
    const SyntheticSeries::Series s = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(s.ok, qPrintable(s.error));
    Body b;
    Analyzer *a = b.analyzer;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, s.i0Files, false));
    QVERIFY(loadSeries(b, s.i1Files, true));
    b.ui.HWidth->setText("0");
    b.ui.VWidth->setText("0");
    b.ui.dispA->resetImageViewWindow();
    a->selectAnalysisMode(2);
    a->setTargetElements("Fe Mn");
    b.ui.ShowResAnalysis->setChecked(true);
    QSignalSpy answers(a, &Analyzer::analyzeElemsFinished);
    QVERIFY(b.startElems2DAnalysis());
    QPointer<ElemCtrl> old = a->elems.at(0);
    QCOMPARE(b.ui.dispA->result, &old->dmutMap);
    QVERIFY(answers.wait(10000));
    QVERIFY(b.analysisRunning);
    QVERIFY(!b.elemsMaps.isEmpty());

    a->setTargetElements("Fe");
    QVERIFY(!b.analysisRunning);
    QVERIFY(!a->contAccess);
    QVERIFY(b.elemsMaps.isEmpty());
    QCOMPARE(b.ui.dispA->result, &a->elems.at(0)->dmutMap);
    const int taken = answers.count();
    flushDeletes();
    QVERIFY(!old);
    QTest::qWait(200);
    QCOMPARE(answers.count(), taken);
    b.ui.dispA->repaint();
    emit b.ui.CBar->cBarUpdating();
    // A new scan records into the new rows.
    QVERIFY(b.startElems2DAnalysis());
    QTRY_VERIFY_WITH_TIMEOUT(!b.analysisRunning, 60000);
    // The Fe edge step grows with the thickness down the image.
    const Analyzed2DRes &fe = a->elems.at(0)->dmutMap;
    QVERIFY(fe.imgValid);
    QCOMPARE(fe.width(), o.width);
    QVERIFY(fe.valueAt(3, 0) > 0.2);
    QVERIFY(fe.valueAt(3, o.height - 1) > 2 * fe.valueAt(3, 0));
    b.ui.dispA->repaint();
    savePicture(b.grab().toImage(), QStringLiteral("main-window-element-map.png"));
}

// The Shift view keeps its map through rebuilt rows and new choices.
void TstBodyResultMaps::rebuildKeepsShiftMap()
{
    Body b;
    Analyzer *a = b.analyzer;
    a->selectAnalysisMode(2);
    a->setTargetElements("Fe");
    fillRow(b.shiftMap, {0, 1});
    b.shiftMap.genImg();
    b.ui.ShowShiftMap->setChecked(true);
    QCOMPARE(b.ui.dispA->result, &b.shiftMap);
    a->setTargetElements("Cu");
    QCOMPARE(b.ui.dispA->result, &b.shiftMap);
    // A new choice in the analysis window does not replace the shift map
    // under the Shift view; the Res. Analysis view then shows that choice.
    a->selectElemsDispMode(2);
    QCOMPARE(b.ui.dispA->result, &b.shiftMap);
    QVERIFY(b.ui.dispA->resultMode);
    b.ui.ShowResAnalysis->setChecked(true);
    QCOMPARE(b.ui.dispA->result, &a->elemsCorMap);
    flushDeletes();
}

// Moving a threshold of the colour bar renders the selected map again
// through the new thresholds.
void TstBodyResultMaps::colourBarRerendersSelected()
{
    Body b;
    Analyzer *a = b.analyzer;
    a->selectAnalysisMode(2);
    a->selectElemsDispMode(2);
    fillRow(a->elemsCorMap, {0, 2.5, 5, 7.5, 10});
    a->elemsCorMap.genImg();
    b.ui.ShowResAnalysis->setChecked(true);
    QCOMPARE(b.ui.dispA->result, &a->elemsCorMap);
    auto pixel = [&](int x) { return int(a->elemsCorMap.img()->constScanLine(0)[x]); };
    QCOMPARE(pixel(2), 128);
    ColorBar *bar = b.ui.CBar;
    bar->ColorScale::lower = 0.5;
    bar->upper = 1.0;
    emit bar->cBarUpdating();
    QCOMPARE(pixel(2), 0);
    QCOMPARE(pixel(3), 128);
    bar->ColorScale::lower = 0.0;
    bar->upper = 0.5;
    b.ui.CBarAll->click();
    QCOMPARE(pixel(1), 128);
    QCOMPARE(pixel(2), 255);
}

QTEST_MAIN(TstBodyResultMaps)
#include "tst_bodyresultmaps.moc"
