// The main window's LCF/MLCF and element area scans, through the real
// analysis window, its worker thread and the maps of the rows: ground truth
// from image series of known mixtures of two measured spectra, the shapes of
// the scanned area, starting and stopping, and the batch commands that start
// a scan.
#include <QtTest>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include "AnalyzeProc.h"
#include "Analyzer.h"
#include "BatchCtrl.h"
#include "BatchRun.h"
#include "BlockRowSpectra.h"
#include "CalibCtrl.h"
#include "ElemCtrl.h"
#include "ElementTables.h"
#include "Body.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "LoadTiff.h"
#include "MessageCapture.h"
#include "NoticeCheck.h"
#include "MixtureScan.h"
#include "MixtureSeries.h"
#include "MouseEvents.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "SelectDataFiles.h"
#include "ui_SelectDataFiles.h"
#include "ui_XafsFileSelect.h"
#include "VectorState.h"
#include "XafsFileSelect.h"

#include <QPainter>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace mixturescan;

// The two-element images: a Mn K edge whose step rises across x and an Fe K
// edge whose step rises across y, in the same bands of 5 pixels, on a
// sloping background.
double mnStepAt(int x)
{
    return 0.5 + 0.2 * (x / 5);
}
double feStepAt(int y)
{
    return 0.6 + 0.3 * (y / 5);
}
double edgeOf(double e, double e0)
{
    return 0.5 * (1 + std::tanh((e - e0) / 4));
}
double twoElementMu(double mn, double fe, double e)
{
    return 0.1 + 2e-5 * (e - 6400) + mn * edgeOf(e, 6540) + fe * edgeOf(e, 7113);
}

// Cells (x, y) of the map covered by the blocks with these centres.
QSet<QPair<int, int>> cellsOf(const QVector<QPoint> &centres, int hw, int hh)
{
    QSet<QPair<int, int>> cells;
    for (const QPoint &c : centres)
        for (int y = c.y() - hh; y <= c.y() + hh; ++y)
            for (int x = c.x() - hw; x <= c.x() + hw; ++x)
                if (x >= 0 && x < W && y >= 0 && y < H)
                    cells.insert({x, y});
    return cells;
}

// A block spectrum sent is the expected one: the same points, background
// model, energy shift and edge.
bool sameBlock(const XafsSpectrum &sent, const XafsSpectrum &expected)
{
    bool same = sent.count() == expected.count() && sent.victoreen == expected.victoreen &&
                sent.energyShift == expected.energyShift && sent.e0 == expected.e0;
    for (int i = 0; same && i < expected.count(); ++i)
        same = sent.xAt(i) == expected.xAt(i) && sent.yAt(i) == expected.yAt(i);
    return same;
}

// Whether some segment of s near its half-height energy meets the line half
// way between its two backgrounds, taken at the segment's first point.
bool meetsHalfWayAtFirstPoints(const XafsSpectrum &s)
{
    const double h = s.halfHeightEnergy();
    for (int i = 0; i + 1 < s.count(); ++i) {
        if (!(h - 10 < s.xAt(i) && s.xAt(i) < h + 10))
            continue;
        const double f = s.preEdge.yAt(i) + 0.5 * (s.postEdge.yAt(i) - s.preEdge.yAt(i));
        if ((s.yAt(i + 1) - f) * (s.yAt(i) - f) <= 0)
            return true;
    }
    return false;
}

using batchrun::endMark;

// Runs text from the batch window and waits until its last line has run.
bool runBatch(Body &b, const QString &text, int timeoutMs = 30000)
{
    return batchrun::run(b, text, timeoutMs);
}

} // namespace

class TstBodyScans : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lcfGroundTruth_data();
    void lcfGroundTruth();
    void lcfAmountsWhereTheHalfWayLineFalls();
    void elementGroundTruth_data();
    void elementGroundTruth();
    void scanAreas_data();
    void scanAreas();
    void blockSpectraAreTheCursorSpectra_data();
    void blockSpectraAreTheCursorSpectra();
    void mapsAreTheFitsOfTheCursorSpectra_data();
    void mapsAreTheFitsOfTheCursorSpectra();
    void scanGoesOnWhileTheWorkerIsBusy();
    void rowBuiltInShares();
    void blocksSentAheadKeepTheMaps();
    void spectraAfterWideRegisters_data();
    void spectraAfterWideRegisters();
    void settingsChangedDuringScan_data();
    void settingsChangedDuringScan();
    void seriesChangedDuringScan_data();
    void seriesChangedDuringScan();
    void stoppedScanIsShown_data();
    void stoppedScanIsShown();
    void progressByRow();
    void unusedRowsKeepZeros();
    void edgelessReferenceLeftOut_data();
    void edgelessReferenceLeftOut();
    void thresholdedCorrelation_data();
    void thresholdedCorrelation();
    void blocksWithoutACorrelation();
    void startWhileRunningOnlyStops();
    void modeThatCannotAnswer_data();
    void modeThatCannotAnswer();
    void modeChangedDuringScan();
    void energyOffsetEditedDuringScan();
    void elementMapsReleased();
    void lcfScanThatCannotFit_data();
    void lcfScanThatCannotFit();
    void elementBlocksOfOnePoint();
    void selectionDraggedPastTheEdge();
    void zoomedOutView();
    void closeDuringScan();
    void batchStartsAndAwaitsTheScan();
    void batchScanStoppedOrReplaced();
    void batchScanEndedByTheAnalysisWindow_data();
    void batchScanEndedByTheAnalysisWindow();
    void batchScanThatCannotStart();

private:
    // A shown main window with the mixture series loaded, half widths hw and
    // hh, and the two references in rows 1 and 2 (straight lines).
    void prepare(Body &b, int hw, int hh);

    QTemporaryDir dir;
    MixtureSeries::References refs;
    SyntheticSeries::Series series;
    SyntheticSeries::Series single;
    SyntheticSeries::Series twoElements;
};

void TstBodyScans::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    refs = MixtureSeries::make(kFe, kFe2O3, fractionsUsed(), dir.path());
    QVERIFY2(refs.ok, qPrintable(refs.error));
    QVERIFY(refs.energies.size() > 80);

    SyntheticSeries::Options o = seriesOptions(refs);
    series = SyntheticSeries::write(dir.filePath("mix"), o);
    QVERIFY2(series.ok, qPrintable(series.error));

    SyntheticSeries::Options e = o;
    e.energies.clear();
    // The beam grows towards low energies: kept below the counts' ceiling.
    e.beamFloor = 30000;
    e.beamPeak = 40000;
    for (double en = 6400; en <= 7300; en += 5)
        e.energies << en;
    e.absorbance = [](int x, int y, double en) { return twoElementMu(mnStepAt(x), feStepAt(y), en); };
    twoElements = SyntheticSeries::write(dir.filePath("elements"), e);
    QVERIFY2(twoElements.ok, qPrintable(twoElements.error));

    // One image pair: every block spectrum has a single point.
    o.energies = {7100};
    single = SyntheticSeries::write(dir.filePath("single"), o);
    QVERIFY2(single.ok, qPrintable(single.error));
}

void TstBodyScans::prepare(Body &b, int hw, int hh)
{
    mixturescan::prepare(b, series, refs, hw, hh);
}

void TstBodyScans::lcfGroundTruth_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<int>("half");
    QTest::newRow("LCF, half width 0") << false << 0;
    QTest::newRow("LCF, half width 2") << false << 2;
    QTest::newRow("MLCF, half width 0") << true << 0;
    QTest::newRow("MLCF, half width 2") << true << 2;
}

void TstBodyScans::lcfGroundTruth()
{
    QFETCH(bool, mlcf);
    QFETCH(int, half);
    Body b;
    prepare(b, half, half);
    Analyzer *a = b.analyzer;
    a->setLCFMode(mlcf ? 1 : 0);
    a->show();
    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    QVERIFY(runScan(b, a->ui.AskAnalyze));

    const int side = 2 * half + 1;
    QCOMPARE(sent.count(), (W / side + (W % side ? 1 : 0)) * (H / side + (H % side ? 1 : 0)));
    QCOMPARE(a->ui.Progress->text(), QString("100.00"));
    // Maps: row j's amount at j, its fraction at j + n.
    const int n = a->refs.size();
    QCOMPARE(b.lcfMaps.size(), 2 * n);
    for (int j = 0; j < n; ++j) {
        QCOMPARE(b.lcfMaps.at(j), a->refs.at(j)->maps.at(0));
        QCOMPARE(b.lcfMaps.at(j + n), a->refs.at(j)->maps.at(1));
        QCOMPARE(b.lcfMaps.at(j)->no(), j);
        QCOMPARE(b.lcfMaps.at(j + n)->no(), j + n);
    }
    double worstFraction = 0, worstAmount = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double f = fractionAt(x);
            const double t = thicknessAt(y);
            const double fractions[2] = {f, 1 - f};
            for (int j = 0; j < 2; ++j) {
                const double amount = a->refs.at(j)->maps.at(0)->valueAt(x, y);
                const double fraction = a->refs.at(j)->maps.at(1)->valueAt(x, y);
                worstFraction = std::max(worstFraction, std::fabs(fraction - fractions[j]));
                worstAmount = std::max(worstAmount, std::fabs(amount - t * fractions[j]) / (t * fractions[j]));
            }
            // Rows 3 and 4 are not in use.
            for (int j = 2; j < n; ++j)
                for (const Analyzed2DRes *m : a->refs.at(j)->maps)
                    QCOMPARE(m->valueAt(x, y), 0.0);
        }
    }
    QVERIFY2(worstFraction < 1e-3, qPrintable(QString::number(worstFraction)));
    QVERIFY2(worstAmount < 1e-3, qPrintable(QString::number(worstAmount)));
    // The scan's images were rendered, the display shows the selected map.
    for (Analyzed2DRes *m : qAsConst(b.lcfMaps))
        QVERIFY(m->img());
    QCOMPARE(b.ui.dispA->result, a->selectedResult());
    // The rows' R and T were left alone during the scan.
    QCOMPARE(a->refs.at(0)->weight, 0.0);

    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG") && half == 0 && !mlcf) {
        const QString d = qEnvironmentVariable("KORVELIN_SAVE_PNG");
        a->grab().save(d + "/scan-analyzer.png");
        b.ui.ShowResAnalysis->setChecked(true);
        b.ui.dispA->result = a->refs.at(0)->maps.at(1);
        b.grab().save(d + "/scan-fraction-map.png");
    }
}

// An LCF scan over mixtures of the two references on backgrounds of
// different slopes: both fall, the post-edge one faster, so that the line
// half way between them falls by about 0.4 % of the edge jump per eV (and
// the jump changes with the energy it is read at), and the fraction of
// the first reference rises from pixel to pixel. At some pixels the spectrum
// passes that line between two segments. Every pixel's amounts must still
// be its fractions times the edge jump where the mixture is half way up its
// edge.
void TstBodyScans::lcfAmountsWhereTheHalfWayLineFalls()
{
    const QString where = dir.filePath("sloped");
    QVERIFY(QDir().mkpath(where));
    const int pixels = W * H;
    auto fractionOf = [](int x, int y) { return 0.1 + 0.8 * (y * W + x) / double(W * H - 1); };
    QVector<double> fractions;
    for (int k = 0; k < pixels; ++k)
        fractions << fractionOf(k % W, k / W);
    MixtureSeries::References r = MixtureSeries::make(kFe, kFe2O3, fractions, where);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The references are 0 below 7110 eV and 1 from 7125 eV on, so that
    // lines fitted below and above the edge of any spectrum whose
    // half-height energy lies in [7115, 7120] are the backgrounds
    // themselves, sloping or not, and its double-normalised curve is its
    // mixture exactly.
    for (Spectrum *ref : {&r.a, &r.b}) {
        for (int i = 0; i < ref->count(); ++i) {
            if (ref->xAt(i) < 7110)
                ref->points[i].y = 0;
            else if (ref->xAt(i) >= 7125)
                ref->points[i].y = 1;
        }
    }
    QVERIFY(MixtureSeries::detail::writeCurve(r.a, r.fileA));
    QVERIFY(MixtureSeries::detail::writeCurve(r.b, r.fileB));
    // The backgrounds of thickness t.
    auto pre = [](double t, double e) { return 1.0 - 0.004 * t * (e - 7120); };
    auto post = [](double t, double e) { return 1.0 + t * (1 - 0.0045 * (e - 7120)); };
    auto absorbance = [&](int x, int y, double e) {
        const double t = thicknessAt(y);
        return pre(t, e) + (post(t, e) - pre(t, e)) * r.mixture(e, fractionOf(x, y), 1, 0);
    };
    auto halfHeight = [](const Spectrum &sp) { return sp.crossX(0.5, Spectrum::Rising); };
    QVector<double> halfHeights{halfHeight(r.a), halfHeight(r.b)};
    for (int k = 0; k < pixels; ++k) {
        Spectrum sample;
        for (double e : qAsConst(r.energies))
            sample.addPoint(e, absorbance(k % W, k / W, e));
        halfHeights << halfHeight(sample);
    }
    for (double h : qAsConst(halfHeights))
        QVERIFY2(h >= 7115 && h <= 7120, qPrintable(QString::number(h)));
    SyntheticSeries::Options o = seriesOptions(r);
    o.absorbance = absorbance;
    const SyntheticSeries::Series s = SyntheticSeries::write(where, o);
    QVERIFY2(s.ok, qPrintable(s.error));

    Body b;
    mixturescan::prepare(b, s, r, 0, 0);
    Analyzer *a = b.analyzer;
    a->setLCFMode(0);
    a->show();
    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QCOMPARE(sent.count(), pixels);
    // The series shows what it is made for.
    int passing = 0;
    for (const QList<QVariant> &args : qAsConst(sent))
        passing += meetsHalfWayAtFirstPoints(args.at(0).value<LcfRequest>().sample) ? 0 : 1;
    QVERIFY2(passing >= 3, qPrintable(QString::number(passing)));

    double worstAmount = 0, worstFraction = 0;
    QString worstAt;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double f = fractionOf(x, y);
            const double t = thicknessAt(y);
            // The edge: where the mixture's normalised curve first rises
            // through 0.5.
            double e0 = 0;
            for (int i = 0; i + 1 < r.energies.size() && e0 == 0; ++i) {
                const double e = r.energies.at(i), eNext = r.energies.at(i + 1);
                const double d = r.mixture(e, f, 1, 0), dNext = r.mixture(eNext, f, 1, 0);
                if (d < 0.5 && dNext >= 0.5)
                    e0 = e + (0.5 - d) / (dNext - d) * (eNext - e);
            }
            QVERIFY(e0 > 7100 && e0 < 7140);
            const double jump = post(t, e0) - pre(t, e0);
            // The amounts are measured in this jump.
            const double shares[2] = {f, 1 - f};
            for (int j = 0; j < 2; ++j) {
                const double amount = a->refs.at(j)->maps.at(0)->valueAt(x, y);
                const double err = std::fabs(amount - shares[j] * jump) / jump;
                if (!(err <= worstAmount)) {
                    worstAmount = err;
                    worstAt = QString("row %1 at %2,%3: %4 for %5")
                                  .arg(j)
                                  .arg(x)
                                  .arg(y)
                                  .arg(amount)
                                  .arg(shares[j] * jump);
                }
                const double fraction = a->refs.at(j)->maps.at(1)->valueAt(x, y);
                worstFraction = std::max(worstFraction, std::fabs(fraction - shares[j]));
            }
        }
    }
    // Off by the rounding of the counts alone (about 1e-4).
    QVERIFY2(worstAmount < 1e-3, qPrintable(worstAt));
    QVERIFY2(worstFraction < 1e-3, qPrintable(QString::number(worstFraction)));
}

void TstBodyScans::elementGroundTruth_data()
{
    QTest::addColumn<int>("half");
    QTest::newRow("half width 0") << 0;
    QTest::newRow("half width 2") << 2;
}

void TstBodyScans::elementGroundTruth()
{
    // An element scan of a two-element series: every cell's dmut is the step
    // of the known absorbance between E0 - dE and E0 + dE (read, as the
    // analysis does, from the series' energies by linear interpolation), the
    // ratio map is its ratio to the target row, and all seven kinds and the
    // two correlation maps hold what the worker answers for the block.
    QFETCH(int, half);
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, twoElements.i0Files, false));
    QVERIFY(loadSeries(b, twoElements.i1Files, true));
    b.ui.HWidth->setText(QString::number(half));
    b.ui.VWidth->setText(QString::number(half));
    b.ui.dispA->resetImageViewWindow();
    Analyzer *a = b.analyzer;
    a->show();
    a->selectAnalysisMode(2);
    a->setTargetElements("Mn,Fe");
    QCOMPARE(a->elems.size(), 2);
    a->setElemsDE(20);
    const double dE = 20;
    QVERIFY(runScan(b, a->ui.AskAnalyzeElems));
    QCOMPARE(a->ui.ElemsProgress->text(), QString("100.00"));
    const int n = 2;
    QCOMPARE(b.elemsMaps.size(), 7 * n + 2);
    for (int j = 0; j < n; ++j) {
        ElemCtrl *row = a->elems.at(j);
        const Analyzed2DRes *kinds[7] = {&row->dmutMap, &row->ratioMap, &row->muPlusMap, &row->muMinusMap,
                                         &row->deMap,   &row->roiMap,   &row->nroiMap};
        for (int k = 0; k < 7; ++k) {
            QCOMPARE(b.elemsMaps.at(j + k * n), kinds[k]);
            QCOMPARE(b.elemsMaps.at(j + k * n)->no(), j + k * n);
        }
    }

    // The truth at every cell.
    const double e0[2] = {edgeEnergy(25, 0), edgeEnergy(26, 0)};
    QVERIFY(e0[0] > 6500 && e0[0] < 6560 && e0[1] > 7100 && e0[1] < 7130);
    double worstDMut = 0, worstRatio = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            Spectrum mu;
            for (double en : twoElements.energies)
                mu.addPoint(en, twoElementMu(mnStepAt(x), feStepAt(y), en));
            double dmut[2];
            for (int j = 0; j < 2; ++j) {
                dmut[j] = mu.interpolate(e0[j] + dE) - mu.interpolate(e0[j] - dE);
                const double got = a->elems.at(j)->dmutMap.valueAt(x, y);
                worstDMut = std::max(worstDMut, std::fabs(got - dmut[j]) / dmut[j]);
            }
            const double ratio = a->elems.at(1)->ratioMap.valueAt(x, y);
            worstRatio = std::max(worstRatio, std::fabs(ratio - dmut[1] / dmut[0]) / (dmut[1] / dmut[0]));
            QCOMPARE(a->elems.at(0)->ratioMap.valueAt(x, y), 1.0);
        }
    }
    QVERIFY2(worstDMut < 1e-3, qPrintable(QString::number(worstDMut)));
    QVERIFY2(worstRatio < 1e-3, qPrintable(QString::number(worstRatio)));
    // The steps themselves: the Mn step grows across x, the Fe step across y.
    QVERIFY(a->elems.at(0)->dmutMap.valueAt(W - 1, 0) > 1.5 * a->elems.at(0)->dmutMap.valueAt(0, 0));
    QVERIFY(a->elems.at(1)->dmutMap.valueAt(0, H - 1) > 1.2 * a->elems.at(1)->dmutMap.valueAt(0, 0));

    // Every kind against the worker's own answer for a few blocks' spectra.
    AnalyzeProc proc;
    ElemsAnswer answer;
    connect(&proc, &AnalyzeProc::finishedAElems, this, [&answer](const ElemsAnswer &r) { answer = r; });
    const int side = 2 * half + 1;
    for (const QPoint &p : {QPoint(half, half), QPoint(W - 1 - half, H - 1 - half), QPoint(7 + half, 5 + half)}) {
        const int cx = p.x() / side * side + half, cy = p.y() / side * side + half;
        proc.analyzeSpectrumElems0(a->elemsRequest(b.shiftedSpectrumAt(cx, cy, half, half)));
        const QVector<double> *lists[7] = {&answer.dmut, &answer.ratio, &answer.muPlus, &answer.muMinus,
                                           &answer.de,   &answer.roi,   &answer.nroi};
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < 7; ++k)
                QCOMPARE(b.elemsMaps.at(j + k * n)->valueAt(cx, cy), lists[k]->at(j));
    }
    // The correlation maps against the ratios and standard ratios of 1.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double r = a->elems.at(1)->ratioMap.valueAt(x, y);
            const double cosine = (1 + r) / (std::sqrt(2.0) * std::sqrt(1 + r * r));
            QVERIFY(std::fabs(a->elemsCorMap.valueAt(x, y) - cosine) < 1e-12);
            QCOMPARE(a->elemsCorThMap.valueAt(x, y), a->corTh > a->elemsCorMap.valueAt(x, y) ? 0.0 : a->elemsCorMap.valueAt(x, y));
        }
    }
}

void TstBodyScans::scanAreas_data()
{
    // The area: "selection" x0 y0 x1 y1, "view" x0 y0 x1 y1 (nothing
    // selected), or "reset" (the whole image); the blocks' centres.
    QTest::addColumn<QString>("area");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("hh");
    QTest::addColumn<QVector<QPoint>>("centres");

    QTest::newRow("half widths 0: one block per pixel")
        << "selection" << QRect(QPoint(3, 2), QPoint(5, 3)) << 0 << 0
        << QVector<QPoint>{{3, 2}, {4, 2}, {5, 2}, {3, 3}, {4, 3}, {5, 3}};
    QTest::newRow("narrower than a block: its first per row")
        << "selection" << QRect(QPoint(4, 1), QPoint(6, 6)) << 3 << 1
        << QVector<QPoint>{{7, 2}, {7, 5}};
    QTest::newRow("lower than a block: one row")
        << "selection" << QRect(QPoint(1, 4), QPoint(9, 5)) << 1 << 2
        << QVector<QPoint>{{2, 6}, {5, 6}, {8, 6}};
    QTest::newRow("both: one block") << "selection" << QRect(QPoint(2, 2), QPoint(3, 3)) << 2 << 2
                                     << QVector<QPoint>{{4, 4}};
    QTest::newRow("no selection: the view window")
        << "view" << QRect(QPoint(10, 4), QPoint(17, 7)) << 1 << 1
        << QVector<QPoint>{{11, 5}, {14, 5}, {17, 5}};
    QVector<QPoint> whole;
    for (int y = 2; y < H; y += 5)
        for (int x = 2; x < W; x += 5)
            whole << QPoint(x, y);
    QTest::newRow("no selection, view reset: the whole image") << "reset" << QRect() << 2 << 2 << whole;
    QTest::newRow("selection past the edge: clipped")
        << "selection" << QRect(QPoint(16, 7), QPoint(29, 14)) << 1 << 1
        << QVector<QPoint>{{17, 8}};
    QTest::newRow("negative half widths: their absolute values")
        << "selection" << QRect(QPoint(0, 0), QPoint(8, 3)) << -1 << -2
        << QVector<QPoint>{{1, 2}, {4, 2}, {7, 2}};
}

void TstBodyScans::scanAreas()
{
    QFETCH(QString, area);
    QFETCH(QRect, rect);
    QFETCH(int, hw);
    QFETCH(int, hh);
    QFETCH(QVector<QPoint>, centres);
    Body b;
    prepare(b, hw, hh);
    Analyzer *a = b.analyzer;
    // QRect's right and bottom are inclusive; the display's rectangles are
    // in pixel edges.
    if (area == "selection")
        b.ui.dispA->setSelectedArea(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    else if (area == "view")
        b.ui.dispA->view = QRectF(rect.left(), rect.top(), rect.width(), rect.height());
    QVector<QPoint> asked;
    connect(a, &Analyzer::analyzeSpectrum0, this, [&](const LcfRequest &) {
        asked << QPoint(b.lcfScan.curX, b.lcfScan.curY);
    });
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QCOMPARE(asked, centres);
    QCOMPARE(a->ui.Progress->text(), QString("100.00"));

    // Exactly the cells of the blocks have values; every other cell is 0.
    const QSet<QPair<int, int>> cells = cellsOf(centres, std::abs(hw), std::abs(hh));
    const Analyzed2DRes *fraction = a->refs.at(0)->maps.at(1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QVERIFY2((fraction->valueAt(x, y) != 0) == cells.contains({x, y}), qPrintable(QString("%1,%2").arg(x).arg(y)));
}

void TstBodyScans::blockSpectraAreTheCursorSpectra_data()
{
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("hh");
    QTest::addColumn<bool>("fluo");
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("one-pixel blocks") << 0 << 0 << false << false;
    QTest::newRow("3 x 5 blocks") << 1 << 2 << false << false;
    QTest::newRow("5 x 3 blocks, fluorescence") << 2 << 1 << true << false;
    QTest::newRow("3 x 3 blocks, Victoreen lines") << 1 << 1 << false << true;
    QTest::newRow("negative half widths: the boxes of their absolute values") << -1 << -2 << false << false;
}

void TstBodyScans::blockSpectraAreTheCursorSpectra()
{
    // Every block spectrum the scan sends is the spectrum the cursor takes at
    // the block centre, point for point (the blocks' spectra are built a row
    // at a time and ahead of the block in flight).
    QFETCH(int, hw);
    QFETCH(int, hh);
    QFETCH(bool, fluo);
    QFETCH(bool, victoreen);
    Body b;
    prepare(b, hw, hh);
    b.ui.FluoType->setChecked(fluo);
    b.calibCtrl->TargetBGVictreen->setChecked(victoreen);
    QCOMPARE(b.victoreenBackground(), victoreen);
    Analyzer *a = b.analyzer;
    b.ui.dispA->setSelectedArea(1, 1, 19, 9);
    int compared = 0;
    QString mismatch;
    connect(a, &Analyzer::analyzeSpectrum0, this, [&](const LcfRequest &r) {
        const AreaIterator &it = b.lcfScan;
        // The box the cursor takes with the form's half widths.
        const XafsSpectrum expected = b.shiftedSpectrumAt(it.curX, it.curY, hw, hh);
        const bool same = r.sample.count() > 10 && r.sample.victoreen == victoreen && sameBlock(r.sample, expected);
        if (!same && mismatch.isEmpty())
            mismatch = QString("block at %1,%2").arg(it.curX).arg(it.curY);
        ++compared;
    });
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(compared, b.lcfScan.blockCount());
}

void TstBodyScans::mapsAreTheFitsOfTheCursorSpectra_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<int>("half");
    QTest::addColumn<bool>("victoreen");
    QTest::newRow("LCF, one-pixel blocks") << false << 0 << false;
    QTest::newRow("LCF, 3 x 3 blocks, Victoreen lines") << false << 1 << true;
    QTest::newRow("MLCF, one-pixel blocks") << true << 0 << false;
    QTest::newRow("MLCF, 5 x 5 blocks") << true << 2 << false;
}

void TstBodyScans::mapsAreTheFitsOfTheCursorSpectra()
{
    // Every value of the maps is, to the last bit, what a worker answers for
    // the spectrum the cursor takes at the block centre, analysed alone (the
    // scan builds lean block spectra, fits without the fitted curve and
    // reuses the references read for the block before).
    QFETCH(bool, mlcf);
    QFETCH(int, half);
    QFETCH(bool, victoreen);
    Body b;
    prepare(b, half, half);
    b.calibCtrl->TargetBGVictreen->setChecked(victoreen);
    Analyzer *a = b.analyzer;
    a->ui.MLCF->setChecked(mlcf);
    QVERIFY(runScan(b, a->ui.AskAnalyze));

    const int n = a->refs.size();
    AreaIterator it = b.lcfScan;
    it.restart();
    bool newRow = false;
    int compared = 0;
    do {
        // A worker of its own for every block: nothing kept from the last.
        AnalyzeProc proc;
        LcfAnswer answer;
        connect(&proc, &AnalyzeProc::finished, this, [&answer](const LcfAnswer &x) { answer = x; });
        proc.analyzeSpectrum0(a->lcfRequest(b.shiftedSpectrumAt(it.curX, it.curY, it.halfW, it.halfH)));
        QCOMPARE(answer.usedRows, (QVector<int>{0, 1}));
        for (int d = 0; d < answer.usedRows.size(); ++d) {
            const int j = answer.usedRows.at(d);
            const double amount = b.lcfMaps.at(j)->valueAt(it.curX, it.curY);
            const double weight = b.lcfMaps.at(j + n)->valueAt(it.curX, it.curY);
            const QString where = QString("row %1 at %2,%3").arg(j).arg(it.curX).arg(it.curY);
            QVERIFY2(std::memcmp(&amount, &answer.amounts.at(d), sizeof(double)) == 0, qPrintable(where));
            QVERIFY2(std::memcmp(&weight, &answer.weights.at(d), sizeof(double)) == 0, qPrintable(where));
        }
        ++compared;
    } while (it.next(newRow));
    QCOMPARE(compared, b.lcfScan.blockCount());
}

void TstBodyScans::scanGoesOnWhileTheWorkerIsBusy()
{
    // Blocks the worker does not take up (its thread busy, or waiting for a
    // core) are answered by the GUI thread: the scan runs to its end, with
    // the maps a scan with the worker at hand gives, to the last bit.
    Body b;
    prepare(b, 1, 1);
    Analyzer *a = b.analyzer;
    std::atomic<bool> release{false};
    QMetaObject::invokeMethod(
        a->proc,
        [&release] {
            while (!release.load())
                QThread::msleep(1);
        },
        Qt::QueuedConnection);
    const bool ended = runScan(b, a->ui.AskAnalyze);
    release.store(true);
    QVERIFY(ended);
    QVector<double> busy;
    for (const Analyzed2DRes *map : qAsConst(b.lcfMaps))
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                busy << map->valueAt(x, y);

    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QVector<double> served;
    for (const Analyzed2DRes *map : qAsConst(b.lcfMaps))
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                served << map->valueAt(x, y);
    QCOMPARE(served.size(), busy.size());
    QVERIFY(std::memcmp(served.constData(), busy.constData(), size_t(busy.size()) * sizeof(double)) == 0);
    QVERIFY(std::fabs(b.lcfMaps.at(a->refs.size())->valueAt(1, 1) - fractionAt(1)) < 0.02);
}

void TstBodyScans::rowBuiltInShares()
{
    // The sums of a new row of blocks are built a share at a time between
    // answers: the row before reads unchanged until the last share, and the
    // row then reads exactly as one set at once. A row begun and not
    // completed is dropped by the next row set.
    Body b;
    prepare(b, 1, 1);
    auto same = [](const Spectrum &x, const Spectrum &y) {
        if (x.count() != y.count())
            return false;
        for (int i = 0; i < x.count(); ++i) {
            const double a[2] = {x.xAt(i), x.yAt(i)};
            const double c[2] = {y.xAt(i), y.yAt(i)};
            if (std::memcmp(a, c, sizeof a) != 0)
                return false;
        }
        return true;
    };
    BlockRowSpectra whole(b.i1Images, b.i0Images, false);
    whole.setRow(5, 1, 1, W, 1, 3, 6);
    BlockRowSpectra shares(b.i1Images, b.i0Images, false);
    shares.setRow(2, 1, 1, W, 1, 3, 6);
    Spectrum before;
    shares.spectrumOf(2, before);
    QVERIFY(before.count() > 80);

    shares.beginRow(5, 1, 1, W, 1, 3, 6);
    QVERIFY(shares.rowPending());
    int steps = 0;
    Spectrum during;
    while (!shares.buildStep()) {
        ++steps;
        shares.spectrumOf(2, during);
        QVERIFY2(same(during, before), qPrintable(QString("after share %1").arg(steps)));
    }
    QVERIFY(!shares.rowPending());
    // One share per image at least, not the whole row in one.
    QVERIFY(steps >= b.i1Images.size());
    Spectrum x, y;
    for (int k = 0; k < 6; ++k) {
        whole.spectrumOf(k, x);
        shares.spectrumOf(k, y);
        QVERIFY2(same(x, y), qPrintable(QString("block %1").arg(k)));
    }

    shares.beginRow(8, 1, 1, W, 1, 3, 6);
    QVERIFY(!shares.buildStep());
    shares.setRow(5, 1, 1, W, 1, 3, 6);
    QVERIFY(!shares.rowPending());
    QVERIFY(shares.buildStep());
    for (int k = 0; k < 6; ++k) {
        whole.spectrumOf(k, x);
        shares.spectrumOf(k, y);
        QVERIFY2(same(x, y), qPrintable(QString("block %1 after a row dropped").arg(k)));
    }
}

void TstBodyScans::blocksSentAheadKeepTheMaps()
{
    // The scan sends the next block ahead while the worker answers the one
    // before, and normalises blocks in the GUI thread when it has time to
    // spare; the maps are those of one block at a time, to the last bit,
    // and every block was announced once, in walk order.
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    QVector<QPoint> announced;
    connect(a, &Analyzer::analyzeSpectrum0, this,
            [&](const LcfRequest &) { announced << QPoint(b.lcfScan.curX, b.lcfScan.curY); });
    // Every block sent waits until the worker has taken it up: the block
    // after it is then sent ahead whenever the scan is ready for it, however
    // busy the machine or few its cores.
    a->blockPosted = [a](bool ahead) {
        QElapsedTimer t;
        t.start();
        while (!ahead && !a->workerTookScanBlock() && t.elapsed() < 10000)
            QThread::usleep(50);
    };
    const qint64 aheadBefore = a->blocksSentAhead();
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    a->blockPosted = nullptr;
    QVERIFY(a->blocksSentAhead() > aheadBefore);
    AreaIterator it = b.lcfScan;
    it.restart();
    bool newRow = false;
    int k = 0;
    const int n = a->refs.size();
    do {
        QVERIFY(k < announced.size());
        QCOMPARE(announced.at(k), QPoint(it.curX, it.curY));
        AnalyzeProc proc;
        LcfAnswer answer;
        connect(&proc, &AnalyzeProc::finished, this, [&answer](const LcfAnswer &r) { answer = r; });
        proc.analyzeSpectrum0(a->lcfRequest(b.shiftedSpectrumAt(it.curX, it.curY, 0, 0)));
        for (int d = 0; d < answer.usedRows.size(); ++d) {
            const int j = answer.usedRows.at(d);
            const double weight = b.lcfMaps.at(j + n)->valueAt(it.curX, it.curY);
            QVERIFY2(std::memcmp(&weight, &answer.weights.at(d), sizeof(double)) == 0,
                     qPrintable(QString("row %1 at %2,%3").arg(j).arg(it.curX).arg(it.curY)));
        }
        ++k;
    } while (it.next(newRow));
    QCOMPARE(announced.size(), k);
}

void TstBodyScans::spectraAfterWideRegisters_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a row of block spectra") << "row";
    QTest::newRow("the cursor spectrum") << "cursor";
    QTest::newRow("a normalisation") << "normalise";
}

void TstBodyScans::spectraAfterWideRegisters()
{
    // A widget paint may leave the upper halves of the vector registers in
    // use (Qt's AVX2 fills do); the spectra built after it clear them, so
    // that their logs and their SSE arithmetic pay no transition penalty.
    if (!upperVectorStateKnown())
        QSKIP("the processor does not report the state of the vector registers");
    QFETCH(QString, path);
    Body b;
    prepare(b, 1, 1);
    QImage canvas(256, 64, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&canvas] {
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), QColor(10, 20, 30));
    };
    paint();
    if (!upperVectorStateInUse())
        QSKIP("a paint leaves the vector registers clean on this machine");
    const Spectrum raw = b.xafsSpectrumAt(7, 4, 1, 1);
    QVERIFY(raw.count() > 80);
    BlockRowSpectra rows(b.i1Images, b.i0Images, false);
    Spectrum built;
    XafsSpectrum normalised;
    paint();
    if (path == "row") {
        rows.setRow(4, 1, 1, W, 1, 3, 6);
    } else if (path == "cursor") {
        built = b.xafsSpectrumAt(7, 4, 1, 1);
    } else {
        normalised = XafsSpectrum(raw, false, 0);
    }
    const bool inUse = upperVectorStateInUse();
    QVERIFY(!inUse);
    QVERIFY(built.count() > 0 || normalised.edgeJump > 0 || path == "row");
}

void TstBodyScans::settingsChangedDuringScan_data()
{
    // What the user changes while the scan runs, after the second answer.
    QTest::addColumn<QString>("change");
    QTest::newRow("Target background: Simple to Victoreen") << "victoreen";
    QTest::newRow("Target background: Victoreen to Simple") << "simple";
    QTest::newRow("fluorescence ticked") << "fluo";
    QTest::newRow("energy-shift map calibrated") << "calibrate";
    QTest::newRow("energy-shift map loaded from an .emp file") << "load map";
    QTest::newRow("energy-shift map cleared") << "clear map";
    QTest::newRow("energy-shift map smoothed (NES)") << "nes";
    QTest::newRow("image shift set by the alignment panel") << "set shift";
    QTest::newRow("image shifts cleared") << "clear shifts";
}

void TstBodyScans::settingsChangedDuringScan()
{
    // The scan builds blocks ahead of the one in flight; a setting that the
    // block spectra read, changed while the scan runs, reaches every block
    // sent after the change: each block sent is the spectrum the cursor
    // takes at its centre at the moment it is sent, as if the blocks were
    // built one at a time.
    QFETCH(QString, change);
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    CalibCtrl *calib = b.calibCtrl;
    calib->TargetBGSimple->setChecked(true);
    const QString empFile = dir.filePath("during-scan.emp");
    if (change == "simple") {
        calib->TargetBGVictreen->setChecked(true);
    } else if (change == "calibrate" || change == "load map" || change == "clear map" || change == "nes") {
        calib->loadStd(refs.fileA);
        QVERIFY(b.calibStd.count() > 10);
        calib->setEdgeEV(QString::number(calib->stdSpectrum->e0, 'g', 6));
        if (change != "calibrate")
            calib->ExecCalib->click();
        if (change == "load map") {
            QVERIFY(b.saveEMap(empFile));
            calib->ClearMap->click();
        }
        if (change == "nes") {
            // Outliers in the first row, from the block staged at the change
            // on, each among ordinary neighbours.
            for (int x = 3; x < W; x += 3)
                b.shiftMap.setData(x, 0, 0, 0, 100);
        }
    }
    // The alignment panel stores a shift in the I1 image it was given.
    auto setShift = [&b](int dx, int dy) {
        b.imgProc.ui.EdgeDetect->setChecked(true);
        b.giveProcData();
        b.imgProc.ui.ShiftX->setText(QString::number(dx));
        b.imgProc.ui.ShiftY->setText(QString::number(dy));
        b.imgProc.ui.SetShift->click();
    };
    if (change == "clear shifts") {
        setShift(2, 1);
        QCOMPARE(b.i1Images.last()->xShift, 2);
    }
    // Block 3 is staged when the second answer arrives.
    const double stagedShiftBefore = b.shiftAt(3, 0);

    int compared = 0;
    QString mismatch;
    connect(a, &Analyzer::analyzeSpectrum0, this, [&](const LcfRequest &r) {
        const AreaIterator &it = b.lcfScan;
        const XafsSpectrum expected = b.shiftedSpectrumAt(it.curX, it.curY, 0, 0);
        const bool same = sameBlock(r.sample, expected);
        if (!same && mismatch.isEmpty())
            mismatch = QString("block at %1,%2 (block %3)").arg(it.curX).arg(it.curY).arg(compared);
        ++compared;
    });
    int answers = 0;
    connect(a, &Analyzer::finished, this, [&] {
        if (++answers != 2)
            return;
        if (change == "victoreen")
            calib->TargetBGVictreen->setChecked(true);
        else if (change == "simple")
            calib->TargetBGSimple->setChecked(true);
        else if (change == "fluo")
            QTest::mouseClick(b.ui.FluoType, Qt::LeftButton);
        else if (change == "calibrate")
            calib->ExecCalib->click();
        else if (change == "load map")
            QVERIFY(b.loadEMap(empFile));
        else if (change == "clear map")
            calib->ClearMap->click();
        else if (change == "nes")
            b.normalizeEShift();
        else if (change == "set shift")
            setShift(2, 1);
        else if (change == "clear shifts")
            b.imgProc.ui.ClearAllShifts->click();
    });
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QVERIFY(answers > 2);
    QCOMPARE(compared, b.lcfScan.blockCount());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // The change did change what the later blocks read.
    if (change == "victoreen" || change == "simple")
        QCOMPARE(b.victoreenBackground(), change == "victoreen");
    else if (change == "fluo")
        QVERIFY(b.ui.FluoType->isChecked());
    else if (change == "set shift" || change == "clear shifts")
        QCOMPARE(b.i1Images.last()->xShift, change == "set shift" ? 2 : 0);
    else
        QVERIFY(b.shiftAt(3, 0) != stagedShiftBefore);
}

void TstBodyScans::seriesChangedDuringScan_data()
{
    // How the series goes: its "Clear" button, or a new selection of files
    // (which replaces it); and whether a batch statement started the scan.
    QTest::addColumn<bool>("i1");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("why");
    QTest::newRow("I1 series cleared") << true << false << false << "the I1 series was cleared";
    QTest::newRow("I0 series cleared") << false << false << false << "the I0 series was cleared";
    QTest::newRow("I1 series replaced") << true << true << false << "the I1 series was replaced";
    QTest::newRow("I0 series cleared, batch scan") << false << false << true << "the I0 series was cleared";
    QTest::newRow("I1 series replaced, batch scan") << true << true << true << "the I1 series was replaced";
}

void TstBodyScans::seriesChangedDuringScan()
{
    // A series cleared or replaced while a scan runs cuts the scan short: no
    // block reads an image that is gone (AddressSanitizer) or is built from
    // another series, the reason goes to the debug output, the blocks
    // recorded keep their values and are shown, and a batch statement that
    // waits for the scan gets an "Err:" line and is released.
    QFETCH(bool, i1);
    QFETCH(bool, replaced);
    QFETCH(bool, batch);
    QFETCH(QString, why);
    Body b;
    prepare(b, 0, 0);
    b.ui.ShowResAnalysis->setChecked(true);
    Analyzer *a = b.analyzer;
    QSignalSpy finished(a, &Analyzer::finished);
    QObject context;
    slowAnswers(a, &context, 10);
    if (batch) {
        b.batchCtrl->BatchLogs->clear();
        b.batchCtrl->BatchCmds->setPlainText(QString("analyzer_exec_LCF\nset_band_w 3\n:echo %1\n").arg(endMark));
        b.batchCtrl->execBatchSlot();
        QTRY_VERIFY_WITH_TIMEOUT(b.analysisRunning, 10000);
    } else {
        QTest::mouseClick(a->ui.AskAnalyze, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 3, 10000);
    QVERIFY(b.analysisRunning);
    const QString progress = a->ui.Progress->text();
    MessageCapture log;
    SelectDataFiles *selector = i1 ? b.ui.SelectI1Files : b.ui.SelectI0Files;
    if (replaced)
        emit selector->filesSelected(i1 ? series.i1Files : series.i0Files, true);
    else
        QTest::mouseClick(selector->ui->Clear, Qt::LeftButton);
    QVERIFY(!b.analysisRunning);
    QVERIFY(log.has({"cut short", why}));
    const Analyzed2DRes *fraction = a->refs.at(0)->maps.at(1);
    auto values = [fraction] {
        QVector<double> v;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                v << fraction->valueAt(x, y);
        return v;
    };
    const QVector<double> atCut = values();
    // The answer in flight may come back (and the new series arrive): it is
    // not recorded, and no block is sent any more.
    if (replaced)
        QTRY_COMPARE_WITH_TIMEOUT((i1 ? b.i1Images : b.i0Images).size(), series.i1Files.size(), 20000);
    QTest::qWait(100);
    QVERIFY(!b.analysisRunning);
    QCOMPARE(values(), atCut);
    QCOMPARE(a->ui.Progress->text(), progress);
    QVERIFY(std::fabs(fraction->valueAt(0, 0) - fractionAt(0)) < 1e-3);
    QCOMPARE(fraction->valueAt(W - 1, H - 1), 0.0);
    QVERIFY(fraction->imgValid);
    QVERIFY(showsPicture(b.ui.dispA));
    if (!batch)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(b.batchCtrl->BatchLogs->toPlainText().contains(endMark), 10000);
    const QString batchLog = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(batchLog.contains("Err: analyzer_exec_LCF: scan cut short: " + why), qPrintable(batchLog));
    QCOMPARE(b.ui.HWidth->text(), QString("3"));
}

void TstBodyScans::stoppedScanIsShown_data()
{
    QTest::addColumn<bool>("lcf");
    QTest::newRow("LCF scan") << true;
    QTest::newRow("element scan") << false;
}

void TstBodyScans::stoppedScanIsShown()
{
    // A scan stopped with its "Analyze" button: the maps keep what was
    // recorded, and the result view shows them (not a blank pane).
    QFETCH(bool, lcf);
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    a->show();
    if (!lcf) {
        a->selectAnalysisMode(2);
        a->setTargetElements("Fe");
    }
    b.ui.ShowResAnalysis->setChecked(true);
    QObject context;
    slowAnswers(a, &context, 5);
    int answers = 0;
    connect(a, lcf ? &Analyzer::finished : &Analyzer::analyzeElemsFinished, &context, [&answers] { ++answers; });
    QPushButton *start = lcf ? a->ui.AskAnalyze : a->ui.AskAnalyzeElems;
    QTest::mouseClick(start, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(answers >= 3, 10000);
    QVERIFY(b.analysisRunning);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!b.analysisRunning);
    // Stopping is what the button is for: no notice.
    QCOMPARE(noticecheck::take(), QStringList());
    Analyzed2DRes *shown = a->selectedResult();
    QVERIFY(shown);
    QCOMPARE(b.ui.dispA->result, shown);
    QVERIFY(shown->imgValid);
    QVERIFY(showsPicture(b.ui.dispA));
    QVERIFY(shown->valueAt(0, 0) != 0.0);
    QCOMPARE(shown->valueAt(W - 1, H - 1), 0.0);
    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG") && lcf)
        b.grab().save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/scan-stopped.png");
    // The picture is the map's own rendering of the values recorded.
    const QImage picture = *shown->img();
    shown->genImg();
    QCOMPARE(*shown->img(), picture);
}

void TstBodyScans::progressByRow()
{
    // Half widths 0: the progress steps by one row of pixels, " 0.00" at the
    // start and "100.00" at the end.
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    b.ui.dispA->setSelectedArea(0, 0, 3, 4);
    QStringList shown;
    connect(a, &Analyzer::finished, this, [&] {
        if (shown.isEmpty() || shown.last() != a->ui.Progress->text())
            shown << a->ui.Progress->text();
    });
    QTest::mouseClick(a->ui.AskAnalyze, Qt::LeftButton);
    QCOMPARE(a->ui.Progress->text(), QString(" 0.00"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.analysisRunning, 30000);
    QCOMPARE(shown, (QStringList{" 0.00", "25.00", "50.00", "75.00", "100.00"}));
}

void TstBodyScans::unusedRowsKeepZeros()
{
    // Row 2 off, row 3 on with the second reference: row 3's maps get its
    // values, row 2 keeps zeros.
    Body b;
    prepare(b, 2, 2);
    Analyzer *a = b.analyzer;
    a->setLCFStd(1, false, 0, refs.fileB, "0");
    a->setLCFStd(2, true, 0, refs.fileB, "0");
    QVERIFY(!a->refs.at(1)->isUsed());
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            QVERIFY(std::fabs(a->refs.at(0)->maps.at(1)->valueAt(x, y) - fractionAt(x)) < 1e-3);
            QVERIFY(std::fabs(a->refs.at(2)->maps.at(1)->valueAt(x, y) - (1 - fractionAt(x))) < 1e-3);
            QCOMPARE(a->refs.at(1)->maps.at(0)->valueAt(x, y), 0.0);
            QCOMPARE(a->refs.at(1)->maps.at(1)->valueAt(x, y), 0.0);
        }
    }
}

void TstBodyScans::edgelessReferenceLeftOut_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<bool>("batch");
    QTest::newRow("LCF from the window") << false << false;
    QTest::newRow("LCF by batch") << false << true;
    QTest::newRow("MLCF from the window") << true << false;
}

void TstBodyScans::edgelessReferenceLeftOut()
{
    // A row whose reference has no edge (a constant mu, in the rows' first
    // background form, Victoreen lines) beside the two good rows: the scan
    // fills the good rows' maps exactly as a scan without it does, and no
    // block gives a value that is no finite number. The row's maps keep
    // zeros and it shows that it takes no part.
    QFETCH(bool, mlcf);
    QFETCH(bool, batch);
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    a->ui.MLCF->setChecked(mlcf);
    // Both maps of the two good rows.
    auto goodMaps = [a] {
        QVector<double> v;
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        v << a->refs.at(j)->maps.at(k)->valueAt(x, y);
        return v;
    };
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    const QVector<double> alone = goodMaps();
    QVERIFY(std::all_of(alone.cbegin(), alone.cend(), [](double v) { return std::isfinite(v); }));
    QVERIFY(std::fabs(a->refs.at(0)->maps.at(1)->valueAt(W - 1, H - 1) - fractionAt(W - 1)) < 1e-3);

    a->setLCFStd(2, true, 0, QStringLiteral(KORVELIN_FIXTURES "/analysis/edge-flat_mu.dat"), QString());
    LCFReference *flat = a->refs.at(2);
    QVERIFY(flat->fileSelect()->ui->Use->isChecked());
    if (batch) {
        QVERIFY(runBatch(b, "analyzer_exec_LCF"));
        const QString log = b.batchCtrl->BatchLogs->toPlainText();
        QVERIFY2(!log.contains("Err:"), qPrintable(log));
    } else {
        MessageCapture log;
        QVERIFY(runScan(b, a->ui.AskAnalyze));
        QVERIFY2(!log.has("no finite number"), qPrintable(log.lines().join('\n')));
    }
    QCOMPARE(b.scanNonFiniteBlocks, 0);
    const QVector<double> with = goodMaps();
    QCOMPARE(with.size(), alone.size());
    QVERIFY(std::memcmp(with.constData(), alone.constData(), size_t(with.size()) * sizeof(double)) == 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            QCOMPARE(flat->maps.at(0)->valueAt(x, y), 0.0);
            QCOMPARE(flat->maps.at(1)->valueAt(x, y), 0.0);
        }
    }
    QVERIFY(!flat->isUsed());
    QVERIFY2(flat->backgroundWarning().startsWith("The spectrum has no edge"), qPrintable(flat->backgroundWarning()));
    QCOMPARE(flat->findChild<QLineEdit *>("R")->text(), QStringLiteral("-"));
    QCOMPARE(flat->findChild<QLineEdit *>("T")->text(), QStringLiteral("-"));
}

void TstBodyScans::thresholdedCorrelation_data()
{
    QTest::addColumn<double>("correlation");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("kept");
    QTest::newRow("equal to the threshold: kept") << 0.999 << 0.999 << 0.999;
    QTest::newRow("above: kept") << 1.0 << 0.999 << 1.0;
    QTest::newRow("just below: 0") << 0.99899999 << 0.999 << 0.0;
    QTest::newRow("negative threshold") << -0.25 << -0.5 << -0.25;
}

void TstBodyScans::thresholdedCorrelation()
{
    // The correlation map takes the correlation of the block's answer; the
    // thresholded map takes it too unless the threshold is greater.
    QFETCH(double, correlation);
    QFETCH(double, threshold);
    QFETCH(double, kept);
    Body b;
    prepare(b, 1, 1);
    Analyzer *a = b.analyzer;
    a->selectAnalysisMode(2);
    a->setTargetElements("Fe");
    QVERIFY(b.startElems2DAnalysis());
    b.stopElems2DAnalysis();
    const int n = a->elems.size();
    QCOMPARE(n, 1);
    QCOMPARE(b.elemsMaps.size(), 7 * n + 2);
    QCOMPARE(b.elemsMaps.at(7 * n), &a->elemsCorMap);
    QCOMPARE(b.elemsMaps.at(7 * n + 1), &a->elemsCorThMap);
    QCOMPARE(a->elemsCorMap.no(), 7 * n);
    QCOMPARE(a->elemsCorThMap.no(), 7 * n + 1);
    a->correlation = correlation;
    a->correlationDefined = true;
    a->corTh = threshold;
    b.recordElemsResForAPoint();
    const int x = b.elemsScan.curX, y = b.elemsScan.curY;
    QCOMPARE(a->elemsCorMap.valueAt(x, y), correlation);
    QCOMPARE(a->elemsCorThMap.valueAt(x, y), kept);
    // The whole block, and nothing beside it.
    QCOMPARE(a->elemsCorMap.valueAt(x + 1, y + 1), correlation);
    QCOMPARE(a->elemsCorMap.valueAt(x + 2, y), 0.0);
}

void TstBodyScans::blocksWithoutACorrelation()
{
    // No element row in use: no block has a correlation. The window keeps
    // the one it showed, but the maps hold 0 for every block, as the maps
    // computed again from the rows do, not the correlation shown before.
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, twoElements.i0Files, false));
    QVERIFY(loadSeries(b, twoElements.i1Files, true));
    b.ui.HWidth->setText("2");
    b.ui.VWidth->setText("2");
    b.ui.dispA->resetImageViewWindow();
    Analyzer *a = b.analyzer;
    a->selectAnalysisMode(2);
    a->setTargetElements("Mn,Fe");
    QCOMPARE(a->elems.size(), 2);
    emit a->setNewCorrelation(0.7);
    for (ElemCtrl *row : qAsConst(a->elems))
        row->findChild<QCheckBox *>("Use")->setChecked(false);
    QVERIFY(runScan(b, a->ui.AskAnalyzeElems));
    QCOMPARE(a->correlation, 0.7);
    QVERIFY(std::fabs(a->elems.at(0)->dmutMap.valueAt(W / 2, H / 2)) > 0.1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            QCOMPARE(a->elemsCorMap.valueAt(x, y), 0.0);
            QCOMPARE(a->elemsCorThMap.valueAt(x, y), 0.0);
        }
}

void TstBodyScans::startWhileRunningOnlyStops()
{
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    QSignalSpy finished(a, &Analyzer::finished);

    // The element start while the LCF scan runs stops it: no "2da 4:".
    {
        MessageCapture log;
        QVERIFY(b.startLCF2DAnalysis());
        QVERIFY(b.analysisRunning);
        QVERIFY(log.has("2da 1:"));
        QVERIFY(log.has("2da 2:"));
        QVERIFY(!b.startElems2DAnalysis());
        QVERIFY(!b.analysisRunning);
        QVERIFY(!log.has("2da 4:"));
    }
    // The answer in flight arrives and is not recorded; nothing more is sent.
    QVERIFY(finished.wait(10000));
    QTest::qWait(50);
    Analyzed2DRes *fraction = a->refs.at(0)->maps.at(1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QCOMPARE(fraction->valueAt(x, y), 0.0);
    QCOMPARE(finished.count(), 1);
    // Progress stays where it was; the maps are shown as they are.
    QCOMPARE(a->ui.Progress->text(), QString(" 0.00"));
    QVERIFY(fraction->imgValid);

    // The LCF start while the LCF scan runs stops it with "2da 4:".
    {
        MessageCapture log;
        QVERIFY(b.startLCF2DAnalysis());
        QVERIFY(!b.startLCF2DAnalysis());
        QVERIFY(log.has("2da 4:"));
        QVERIFY(!b.analysisRunning);
    }
    // Then a second start starts the element scan.
    a->selectAnalysisMode(2);
    a->setTargetElements("Fe");
    QSignalSpy elems(a, &Analyzer::analyzeSpectrumElems0);
    QVERIFY(runScan(b, a->ui.AskAnalyzeElems));
    QCOMPARE(elems.count(), W * H);
    QCOMPARE(a->ui.ElemsProgress->text(), QString("100.00"));
}

void TstBodyScans::modeThatCannotAnswer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("lcfScan");
    QTest::addColumn<QString>("why");
    QTest::newRow("LCF scan, element mode") << 2 << true << "not in LCF/MLCF mode";
    QTest::newRow("LCF scan, residual-absorption mode") << 1 << true << "not in LCF/MLCF mode";
    QTest::newRow("element scan, LCF mode") << 0 << false << "not in element mode";
    QTest::newRow("element scan, residual-absorption mode") << 1 << false << "not in element mode";
}

void TstBodyScans::modeThatCannotAnswer()
{
    QFETCH(int, mode);
    QFETCH(bool, lcfScan);
    QFETCH(QString, why);
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    a->selectAnalysisMode(mode);
    QSignalSpy lcf(a, &Analyzer::analyzeSpectrum0);
    QSignalSpy elems(a, &Analyzer::analyzeSpectrumElems0);
    MessageCapture log;
    QVERIFY(!(lcfScan ? b.startLCF2DAnalysis() : b.startElems2DAnalysis()));
    QVERIFY(!b.analysisRunning);
    QVERIFY(b.lastScanError.contains(why));
    QVERIFY(log.has(why));
    QCOMPARE(lcf.count() + elems.count(), 0);
}

void TstBodyScans::modeChangedDuringScan()
{
    // The user switches the mode while the LCF scan runs: the scan stops at
    // its next block instead of waiting for answers that never come.
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    QSignalSpy finished(a, &Analyzer::finished);
    QTest::mouseClick(a->ui.AskAnalyze, Qt::LeftButton);
    QVERIFY(b.analysisRunning);
    QTest::mouseClick(a->ui.DoRAA, Qt::LeftButton);
    QVERIFY(a->ui.DoRAA->isChecked());
    MessageCapture log;
    QTRY_VERIFY_WITH_TIMEOUT(!b.analysisRunning, 10000);
    QVERIFY(log.has("analysis mode"));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!b.startLCF2DAnalysis());
}

void TstBodyScans::energyOffsetEditedDuringScan()
{
    // A reference row's energy offset edited while a block is in flight
    // analyses the window's own spectrum again only when no scan runs: the
    // scan's block keeps its answer and the scan goes on to its end.
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    QObject context;
    slowAnswers(a, &context, 3);
    int answers = 0;
    connect(a, &Analyzer::finished, &context, [&answers] { ++answers; });
    QTest::mouseClick(a->ui.AskAnalyze, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(answers >= 3, 10000);
    QVERIFY(b.analysisRunning);
    QLineEdit *deltaE = a->refs.at(0)->findChild<QLineEdit *>("DeltaE");
    QVERIFY(deltaE);
    deltaE->setText("0");
    QVERIFY(QMetaObject::invokeMethod(deltaE, "editingFinished"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.analysisRunning, 20000);
    QCOMPARE(a->ui.Progress->text(), QString("100.00"));
    QCOMPARE(answers, W * H);
    for (int x : {0, W / 2, W - 1})
        QVERIFY(std::fabs(a->refs.at(0)->maps.at(1)->valueAt(x, H - 1) - fractionAt(x)) < 1e-3);
}

void TstBodyScans::elementMapsReleased()
{
    // The element side lets go of its rows' maps: a running element scan
    // stops and its list is emptied; answers still in flight record nothing.
    // A running LCF scan is left alone.
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    QVERIFY(b.startLCF2DAnalysis());
    b.releaseElemsMaps();
    QVERIFY(b.analysisRunning);
    b.stopAreaScan();
    QVERIFY(!b.analysisRunning);

    a->selectAnalysisMode(2);
    a->setTargetElements("Fe");
    QSignalSpy answers(a, &Analyzer::analyzeElemsFinished);
    QSignalSpy sent(a, &Analyzer::analyzeSpectrumElems0);
    QVERIFY(b.startElems2DAnalysis());
    a->correlation = 0.7;
    QVERIFY(!b.elemsMaps.isEmpty());
    b.releaseElemsMaps();
    QVERIFY(!b.analysisRunning);
    QVERIFY(b.elemsMaps.isEmpty());
    QVERIFY(answers.wait(10000));
    QTest::qWait(50);
    QCOMPARE(answers.count(), 1);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(a->elemsCorMap.valueAt(0, 0), 0.0);
    QCOMPARE(a->ui.ElemsProgress->text(), QString(" 0.00"));
}

void TstBodyScans::lcfScanThatCannotFit_data()
{
    QTest::addColumn<bool>("oneImage");
    QTest::addColumn<QString>("why");
    QTest::newRow("no reference row in use") << false << "no reference row is in use";
    QTest::newRow("one I1 image") << true << "at least two I1 images";
}

void TstBodyScans::lcfScanThatCannotFit()
{
    // An LCF scan that could fit no block does not start: the reason goes
    // to the debug output, nothing is sent, and the maps of the last scan
    // keep their values and their picture.
    QFETCH(bool, oneImage);
    QFETCH(QString, why);
    Body b;
    prepare(b, 2, 2);
    Analyzer *a = b.analyzer;
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    Analyzed2DRes *fraction = a->refs.at(0)->maps.at(1);
    const double before = fraction->valueAt(W - 1, H - 1);
    QVERIFY(std::fabs(before - fractionAt(W - 1)) < 1e-3);
    QVERIFY(fraction->img());
    a->setProgress(42);
    if (oneImage) {
        QVERIFY(loadSeries(b, single.i1Files, true));
    } else {
        a->setLCFStd(0, false, 0, refs.fileA, "0");
        a->setLCFStd(1, false, 0, refs.fileB, "0");
    }
    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    MessageCapture log;
    QVERIFY(!b.startLCF2DAnalysis());
    QVERIFY(!b.analysisRunning);
    QVERIFY2(b.lastScanError.contains(why), qPrintable(b.lastScanError));
    QVERIFY(log.has(why));
    QTest::qWait(20);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(a->ui.Progress->text(), QString("42.00"));
    QCOMPARE(fraction->valueAt(W - 1, H - 1), before);
    QVERIFY(fraction->img());
    QVERIFY(fraction->imgValid);
}

void TstBodyScans::elementBlocksOfOnePoint()
{
    // One energy: every block spectrum has a single point, whose edge step
    // the element worker cannot measure; it answers with the background
    // values, and the scan records those answers.
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, single.i1Files, true));
    b.ui.HWidth->setText("0");
    b.ui.VWidth->setText("0");
    b.ui.dispA->resetImageViewWindow();
    Analyzer *a = b.analyzer;
    a->selectAnalysisMode(2);
    a->setTargetElements("Mn,Fe");
    QCOMPARE(a->elems.size(), 2);
    a->ui.AElemsCds->BGVDMut->setText("0.25");
    a->ui.AElemsCds->BGVDE->setText("3");
    QSignalSpy sent(a, &Analyzer::analyzeSpectrumElems0);
    QVERIFY(runScan(b, a->ui.AskAnalyzeElems));
    QCOMPARE(sent.count(), b.elemsScan.blockCount());
    QCOMPARE(a->ui.ElemsProgress->text(), QString("100.00"));

    AnalyzeProc proc;
    ElemsAnswer answer;
    connect(&proc, &AnalyzeProc::finishedAElems, this, [&answer](const ElemsAnswer &r) { answer = r; });
    proc.analyzeSpectrumElems0(a->elemsRequest(b.shiftedSpectrumAt(3, 4, 0, 0)));
    QCOMPARE(answer.dmut.size(), 2);
    QCOMPARE(answer.dmut.at(0), 0.25);
    QCOMPARE(answer.de.at(0), 3.0);
    QCOMPARE(answer.roi.at(1), -1.0);
    const int n = 2;
    const QVector<double> *lists[7] = {&answer.dmut, &answer.ratio, &answer.muPlus, &answer.muMinus,
                                       &answer.de,   &answer.roi,   &answer.nroi};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < 7; ++k)
                    QCOMPARE(b.elemsMaps.at(j + k * n)->valueAt(x, y), lists[k]->at(j));
}

void TstBodyScans::selectionDraggedPastTheEdge()
{
    // A selection dragged with the mouse from inside the image to beyond its
    // lower right corner: the scan covers the part inside and finishes.
    Body b;
    prepare(b, 1, 1);
    Analyzer *a = b.analyzer;
    const ChCoord &c = b.ui.dispA->coord;
    const QPointF from(c.realToScreenX(14.2), c.realToScreenY(6.2));
    const QPointF to(b.ui.dispA->width() + 40, b.ui.dispA->height() + 40);
    mouse::drag(b.ui.dispA, from, to, Qt::LeftButton);
    QVERIFY(b.ui.dispA->selected);
    QVERIFY(b.ui.dispA->selection.right() > W || b.ui.dispA->selection.bottom() > H);
    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QCOMPARE(b.lcfScan.x1, W);
    QCOMPARE(b.lcfScan.y1, H);
    QCOMPARE(sent.count(), b.lcfScan.blockCount());
    QVERIFY(sent.count() >= 2);
    QCOMPARE(a->ui.Progress->text(), QString("100.00"));

    // A selection wholly outside the image starts nothing.
    b.ui.dispA->setSelectedArea(W + 5, 0, W + 9, 4);
    QVERIFY(!b.startLCF2DAnalysis());
    QVERIFY(!b.analysisRunning);
    QVERIFY(b.lastScanError.contains("inside the image"));
}

void TstBodyScans::zoomedOutView()
{
    // The view zoomed out with the wheel reaches beyond the image on every
    // side; with nothing selected the scan covers the whole image.
    Body b;
    prepare(b, 2, 2);
    Analyzer *a = b.analyzer;
    const QPointF middle(b.ui.dispA->width() / 2.0, b.ui.dispA->height() / 2.0);
    mouse::move(b.ui.dispA, middle);
    for (int i = 0; i < 4; ++i)
        mouse::wheel(b.ui.dispA, middle, -1);
    const QRectF v = b.ui.dispA->view;
    QVERIFY2(v.left() < 0 && v.top() < 0 && v.right() > W && v.bottom() > H,
             qPrintable(QString("%1 %2 %3 %4").arg(v.left()).arg(v.top()).arg(v.right()).arg(v.bottom())));
    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QCOMPARE(sent.count(), (W / 5) * (H / 5));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            QVERIFY(std::fabs(a->refs.at(0)->maps.at(1)->valueAt(x, y) - fractionAt(x)) < 1e-3);
}

void TstBodyScans::closeDuringScan()
{
    // Closing the program while a scan runs ends cleanly: no answer reaches
    // a deleted map (run under AddressSanitizer).
    auto *b = new Body;
    prepare(*b, 0, 0);
    b->analyzer->show();
    QSignalSpy finished(b->analyzer, &Analyzer::finished);
    QObject context;
    slowAnswers(b->analyzer, &context, 2);
    QTest::mouseClick(b->analyzer->ui.AskAnalyze, Qt::LeftButton);
    QVERIFY(b->analysisRunning);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 5, 10000);
    QVERIFY(b->analysisRunning);
    b->close();
    delete b;
    QTest::qWait(50);
}

void TstBodyScans::batchStartsAndAwaitsTheScan()
{
    // "analyzer_exec_LCF" starts the scan; the next statement runs only when
    // the scan has ended, and the scan releases it exactly once: a run with
    // a scan sees as many statement ends as one whose statement ends at once.
    Body b;
    prepare(b, 2, 2);
    Analyzer *a = b.analyzer;
    QSignalSpy finishes(&b, &Body::finishBatchExec);
    QVERIFY(runBatch(b, "set_band_w 2\nset_band_w 3"));
    const int perRun = finishes.count();
    QVERIFY(perRun >= 2);
    b.ui.HWidth->setText("2");

    finishes.clear();
    QStringList seenByNext;
    connect(b.ui.HWidth, &QLineEdit::textChanged, this, [&] {
        seenByNext << (b.analysisRunning ? QString("running") : a->ui.Progress->text());
    });
    QVERIFY(runBatch(b, "analyzer_exec_LCF\nset_band_w 3"));
    QCOMPARE(seenByNext, QStringList{"100.00"});
    QCOMPARE(finishes.count(), perRun);
    QVERIFY(std::fabs(a->refs.at(0)->maps.at(1)->valueAt(17, 7) - fractionAt(17)) < 1e-3);
    QVERIFY(!b.batchCtrl->BatchLogs->toPlainText().contains("Err"));

    // The element scan through "analyzer_exec_elems" in element mode.
    seenByNext.clear();
    finishes.clear();
    a->selectAnalysisMode(2);
    QVERIFY(runBatch(b, "analyzer_exec_elems\nset_band_w 2"));
    QCOMPARE(seenByNext, QStringList{"100.00"});
    QCOMPARE(finishes.count(), perRun);
    QCOMPARE(a->ui.ElemsProgress->text(), QString("100.00"));

    // A scan started by the user, with no batch statement waiting, releases
    // nothing.
    finishes.clear();
    a->selectAnalysisMode(0);
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QCOMPARE(finishes.count(), 0);
}

void TstBodyScans::batchScanStoppedOrReplaced()
{
    // A batch scan stopped from the analysis window releases nothing, and
    // neither does a scan the user starts next: the run waits until stopped.
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    QSignalSpy finishes(&b, &Body::finishBatchExec);
    QObject context;
    slowAnswers(a, &context, 5);
    b.batchCtrl->BatchLogs->clear();
    b.batchCtrl->BatchCmds->setPlainText(QString("analyzer_exec_LCF\n:echo %1\n").arg(endMark));
    b.batchCtrl->execBatchSlot();
    QTRY_VERIFY_WITH_TIMEOUT(b.analysisRunning, 10000);
    QCOMPARE(b.batchAwait, Body::BatchAwait::Scan);
    QTest::mouseClick(a->ui.AskAnalyze, Qt::LeftButton);
    QVERIFY(!b.analysisRunning);
    QVERIFY(runScan(b, a->ui.AskAnalyze));
    QTest::qWait(100);
    QCOMPARE(finishes.count(), 0);
    QVERIFY(!b.batchCtrl->BatchLogs->toPlainText().contains(endMark));
    QTest::mouseClick(b.batchCtrl->Stop, Qt::LeftButton);
}

void TstBodyScans::batchScanEndedByTheAnalysisWindow_data()
{
    QTest::addColumn<bool>("lcf");
    QTest::addColumn<QString>("why");
    QTest::newRow("LCF scan, analysis mode changed") << true << "the analysis mode of the analysis window was changed";
    QTest::newRow("element scan, element rows replaced") << false << "the element rows were replaced";
}

void TstBodyScans::batchScanEndedByTheAnalysisWindow()
{
    // A batch scan that the analysis window ends (its mode switched away,
    // the element rows it fills replaced) releases its statement with the
    // reason, instead of leaving the run waiting.
    QFETCH(bool, lcf);
    QFETCH(QString, why);
    Body b;
    prepare(b, 0, 0);
    Analyzer *a = b.analyzer;
    a->show();
    if (!lcf) {
        a->selectAnalysisMode(2);
        a->setTargetElements("Fe");
    }
    QObject context;
    slowAnswers(a, &context, 5);
    const QString command = lcf ? "analyzer_exec_LCF" : "analyzer_exec_elems";
    b.batchCtrl->BatchLogs->clear();
    b.batchCtrl->BatchCmds->setPlainText(QString("%1\nset_band_w 3\n:echo %2\n").arg(command, endMark));
    b.batchCtrl->execBatchSlot();
    QTRY_VERIFY_WITH_TIMEOUT(b.analysisRunning, 10000);
    MessageCapture log;
    if (lcf)
        QTest::mouseClick(a->ui.DoRAA, Qt::LeftButton);
    else
        a->setTargetElements("Mn, Fe");
    QTRY_VERIFY_WITH_TIMEOUT(!b.analysisRunning, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(b.batchCtrl->BatchLogs->toPlainText().contains(endMark), 10000);
    const QString batchLog = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(batchLog.contains(QString("Err: %1: scan cut short: %2").arg(command, why)), qPrintable(batchLog));
    QCOMPARE(b.ui.HWidth->text(), QString("3"));
    QVERIFY(log.has({"cut short", why}));
}

void TstBodyScans::batchScanThatCannotStart()
{
    // A scan that cannot start finishes its statement at once with the
    // reason in the log.
    Body b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(runBatch(b, "analyzer_exec_LCF\nanalyzer_exec_elems"));
    const QString log = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(log.contains("Err: analyzer_exec_LCF: no I1 image is loaded"), qPrintable(log));
    QVERIFY2(log.contains("Err: analyzer_exec_elems: no I1 image is loaded"), qPrintable(log));

    QVERIFY(loadSeries(b, series.i1Files, true));
    b.ui.dispA->resetImageViewWindow();
    QVERIFY(runBatch(b, "analyzer_exec_elems"));
    QVERIFY(b.batchCtrl->BatchLogs->toPlainText().contains("Err: analyzer_exec_elems: the analysis window is not in element mode"));

    // Element mode without a target element: nothing to analyse, refused
    // with the reason, and the next statement runs at once.
    b.analyzer->selectAnalysisMode(2);
    QVERIFY(b.analyzer->elems.isEmpty());
    const QString progress = b.analyzer->ui.ElemsProgress->text();
    QVERIFY(runBatch(b, "analyzer_exec_elems\nset_band_w 4"));
    const QString noTargets = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(noTargets.contains("Err: analyzer_exec_elems: no target element is set"), qPrintable(noTargets));
    QCOMPARE(b.ui.HWidth->text(), QString("4"));
    QVERIFY(!b.analysisRunning);
    QCOMPARE(b.analyzer->ui.ElemsProgress->text(), progress);
    b.analyzer->selectAnalysisMode(0);

    // No reference row in use: the LCF scan does not start, and the next
    // statement runs at once.
    QVERIFY(loadSeries(b, series.i0Files, false));
    b.analyzer->setLCFStd(0, false, 0, refs.fileA, "0");
    b.analyzer->setLCFStd(1, false, 0, refs.fileB, "0");
    QVERIFY(runBatch(b, "analyzer_exec_LCF\nset_band_w 3"));
    const QString noRefs = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(noRefs.contains("Err: analyzer_exec_LCF: no reference row is in use"), qPrintable(noRefs));
    QCOMPARE(b.ui.HWidth->text(), QString("3"));
    QVERIFY(!b.analysisRunning);
}

QTEST_MAIN(TstBodyScans)
#include "tst_bodyscans.moc"
