// The energy-shift map stays what it was made: an ".emp" file saved while
// any standard is loaded reads back the shifts it was saved with, and a new
// load of the map's series that brings a stray image of another size keeps
// the map (only a series that settles on another size clears it).
#include <QtTest>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "MessageCapture.h"
#include "SavedFiles.h"
#include "SyntheticSeries.h"
#include "TiffWriter.h"
#include "XafsSpectrum.h"

namespace {

const QString feMetal = QStringLiteral(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat");
const QString cuMetal = QStringLiteral(KORVELIN_FIXTURES "/spectrum/cu_metal_rt_mu.dat");

// The largest difference of two maps of one size (infinity for two sizes).
double largestDifference(const QVector<double> &a, const QVector<double> &b)
{
    if (a.size() != b.size())
        return INFINITY;
    double worst = 0;
    for (int i = 0; i < a.size(); i++)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// The first energy of the spectrum of pixel (x, y) as the plot shows it,
// moved by the map's shift there.
double firstShiftedEnergy(const Body &b, int x, int y)
{
    const XafsSpectrum s = b.shiftedSpectrumAt(x, y, 1, 1);
    return s.count() > 0 ? s.xAt(0) - s.energyShift : NAN;
}

// The current row's tag as a part of a file name.
QString rowName()
{
    return QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
}

} // namespace

class TstShiftMapKept : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedUnderAnyStandardReadsBack_data();
    void savedUnderAnyStandardReadsBack();
    void strayImageKeepsTheMap_data();
    void strayImageKeepsTheMap();

private:
    // A main window with both series of 24 x 18 loaded, half widths 1 and
    // the view on the whole image, and a map measured against Fe metal.
    bool calibrated(Body &b);

    QTemporaryDir dir;
    SyntheticSeries::Series series; // 24 x 18, the edge moving 2 eV across
};

void TstShiftMapKept::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 24;
    o.height = 18;
    o.maxShift = 2.0;
    o.minThickness = o.maxThickness = 1.0;
    o.energies = SyntheticSeries::evenEnergies(7060, 7180, 61);
    series = SyntheticSeries::write(dir.filePath("series"), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

bool TstShiftMapKept::calibrated(Body &b)
{
    if (!loadSeries(b, series.i1Files, true) || !loadSeries(b, series.i0Files, false))
        return false;
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    b.ui.dispA->resetImageViewWindow();
    if (!batchrun::run(b, "calib_load_std " + feMetal + "\ncalib_exec"))
        return false;
    return batchrun::errLines(batchrun::log(b)).isEmpty() && b.shiftMap.width() == 24 && b.shiftMap.height() == 18;
}

void TstShiftMapKept::savedUnderAnyStandardReadsBack_data()
{
    // The standard loaded when the map, measured against Fe metal, is saved
    // (empty: none, the last one having failed to load). Saved with Cu metal
    // loaded, the header gave Cu's edge (8986.78 eV) while the body was
    // turned into angles at Fe's (7119.26 eV): read back, every shift came
    // out larger by half.
    QTest::addColumn<QString>("standard");
    QTest::newRow("Fe metal, the standard it was measured with") << feMetal;
    QTest::newRow("Cu metal, another edge") << cuMetal;
    QTest::newRow("no standard loaded") << QString();
}

void TstShiftMapKept::savedUnderAnyStandardReadsBack()
{
    QFETCH(QString, standard);
    Body w;
    QVERIFY(calibrated(w));
    const QVector<double> shifts = mapValues(w.shiftMap);
    const double measuredEdge = w.calibStd.halfHeightEnergy();
    // Not a shift of 0, which any edge energy reproduces.
    QVERIFY2(std::fabs(shifts.at(10 * 24 + 10)) > 0.1, qPrintable(QString::number(shifts.at(10 * 24 + 10))));
    const double firstEnergy = firstShiftedEnergy(w, 10, 10);

    if (standard.isEmpty()) {
        w.calibCtrl->loadStd(dir.filePath("no-such-standard.dat"));
        QVERIFY(w.calibStd.isEmpty());
    } else {
        QVERIFY(batchrun::run(w, "calib_load_std " + standard));
        QCOMPARE(batchrun::errLines(batchrun::log(w)), QStringList());
    }
    const QString path = dir.filePath("saved-" + rowName() + ".emp");
    QVERIFY(batchrun::run(w, "calib_save_map " + path));
    QCOMPARE(batchrun::errLines(batchrun::log(w)), QStringList());
    // The header names the loaded standard's edge, or the one the map was
    // measured with.
    const double headerEdge = standard.isEmpty() ? measuredEdge : w.calibStd.halfHeightEnergy();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY2(text.contains("Std Edge Energy [eV]    : " + QByteArray::number(headerEdge, 'g', 6) + "\n"),
             text.left(400).constData());

    // In a window without a standard the header's edge is the one read at.
    Body r;
    QVERIFY(loadSeries(r, series.i1Files, true));
    QVERIFY(r.calibStd.isEmpty());
    QCOMPARE(r.calibCtrl->EdgeEeV->text(), QString());
    QVERIFY(batchrun::run(r, "calib_load_map " + path));
    QCOMPARE(batchrun::errLines(batchrun::log(r)), QStringList());
    const QVector<double> back = mapValues(r.shiftMap);
    const double worst = largestDifference(back, shifts);
    QVERIFY2(worst < 1e-4, qPrintable(QString("shifts read back differ by up to %1 eV; pixel (10, 10): %2 for %3")
                                          .arg(worst)
                                          .arg(back.value(10 * 24 + 10))
                                          .arg(shifts.at(10 * 24 + 10))));
    const double readEnergy = firstShiftedEnergy(r, 10, 10);
    QVERIFY2(std::fabs(readEnergy - firstEnergy) < 1e-4,
             qPrintable(QString("the spectrum at (10, 10) starts at %1 eV, saved at %2 eV")
                            .arg(readEnergy, 0, 'f', 4)
                            .arg(firstEnergy, 0, 'f', 4)));
}

void TstShiftMapKept::strayImageKeepsTheMap_data()
{
    // A new load of the I1 series with images of 8 x 6 among its 24 x 18
    // ones: where they sort and how many. The series takes the size most of
    // its images share; the map stays while that is its own size.
    QTest::addColumn<int>("strays");
    QTest::addColumn<bool>("strayFirst");
    QTest::addColumn<bool>("kept");
    // It cleared the map as it arrived, before the series had its size.
    QTest::newRow("one stray image first") << 1 << true << true;
    QTest::newRow("one stray image last") << 1 << false << true;
    // More strays than images of the map's size: the series is 8 x 6.
    QTest::newRow("most images 8 x 6") << 63 << false << false;
}

void TstShiftMapKept::strayImageKeepsTheMap()
{
    QFETCH(int, strays);
    QFETCH(bool, strayFirst);
    QFETCH(bool, kept);
    Body b;
    QVERIFY(calibrated(b));
    const QVector<double> shifts = mapValues(b.shiftMap);

    QStringList files = series.i1Files;
    for (int k = 0; k < strays; k++) {
        const QString stray = dir.filePath(QString("stray-%1-%2.tif").arg(rowName()).arg(k));
        QVERIFY(TiffWriter().writeConstant(stray, 8, 6, 1000));
        if (strayFirst)
            files.prepend(stray);
        else
            files.append(stray);
    }
    MessageCapture log;
    QVERIFY(loadSeries(b, files, true));
    const QString cleared = "The energy-shift map of 24 x 18 does not fit the images of 8 x 6: the map is cleared";
    const QSize size(b.imageW, b.imageH);
    if (!kept) {
        QCOMPARE(size, QSize(8, 6));
        QCOMPARE(log.lines().count(cleared), 1);
        QCOMPARE(b.shiftMap.width(), 0);
        const QString path = dir.filePath("cleared.emp");
        QVERIFY(batchrun::run(b, "calib_save_map " + path));
        QCOMPARE(batchrun::errLines(batchrun::log(b)),
                 QStringList{"Err: calib_save_map " + path
                             + ": the energy-shift map was not saved: Energy map not saved: the map is empty : " + path});
        return;
    }
    QCOMPARE(size, QSize(24, 18));
    QCOMPARE(b.i1Images.size(), series.i1Files.size());
    QVERIFY2(!log.has("does not fit"), qPrintable(log.lines().join('\n')));
    QCOMPARE(mapValues(b.shiftMap), shifts);
    // The spectra keep their correction, and the map is saved.
    QCOMPARE(b.shiftedSpectrumAt(10, 10, 1, 1).energyShift, shifts.at(10 * 24 + 10));
    const QString path = dir.filePath("kept-" + rowName() + ".emp");
    QVERIFY(batchrun::run(b, "calib_save_map " + path));
    QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList());
    QVERIFY(QFileInfo(path).size() > 0);
}

QTEST_MAIN(TstShiftMapKept)
#include "tst_shiftmapkept.moc"
