// Energy calibration: the calibration panel, the energy-shift map measured
// against a standard on synthetic series with known edge shifts, what the
// spectra of the main window take from the map, and the ".emp" file.
#include <QtTest>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTranslator>

#include <cmath>
#include <memory>

#include "BatchCtrl.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "ColorBar.h"
#include "ColorScale.h"
#include "Globals.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "EndlessInput.h"
#include "FileSizeLimit.h"
#include "LoadSeries.h"
#include "MessageCapture.h"
#include "NoticeCheck.h"
#include "PanelCheck.h"
#include "SelectDataFiles.h"
#include "SavedFiles.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"
#include "TiffData.h"
#include "XafsFileSelect.h"
#include "XafsSpectrum.h"
#include "ui_SelectDataFiles.h"
#include "ui_XafsFileSelect.h"

namespace {

const double hc = 12398.424360387684;
const double pi = 3.1415926535;

// Bragg angle in degrees as the file format defines it (-1 when undefined),
// and its inverse.
double theta(double e, double d)
{
    const double a = hc / e / (2 * d);
    return (a >= -1 && a <= 1) ? std::asin(a) / pi * 180 : -1;
}
double energyAt(double t, double d)
{
    return hc / (2 * std::sin(t / 180 * pi) * d);
}

bool loadBoth(Body &b, const SyntheticSeries::Series &s)
{
    return loadSeries(b, s.i1Files, true) && loadSeries(b, s.i0Files, false);
}

// Writes a two-column spectrum file.
bool writeSpectrum(const QString &path, const QVector<double> &x, const QVector<double> &y)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out.setRealNumberPrecision(17);
    for (int i = 0; i < x.size(); i++)
        out << x[i] << ' ' << y[i] << '\n';
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The centres of every block of a calibration on the grid of its walk: a
// block wherever its first cell lies inside the area, so also over a strip
// of 1 to half cells left after the whole blocks (its centre then lies at
// or past the end of the area).
QVector<QPoint> blockCentres(const AreaIterator &it)
{
    QVector<QPoint> c;
    for (int y = it.y0; y == it.y0 || y < it.y1; y += it.stepY)
        for (int x = it.x0; x == it.x0 || x < it.x1; x += it.stepX)
            c << QPoint(x + it.halfW, y + it.halfH);
    return c;
}

// A cell of the block centred on c that lies in the map (the centre itself
// when it does).
QPoint cellOfBlock(const Analyzed2DRes &m, const AreaIterator &it, QPoint c)
{
    return QPoint(std::max(c.x() - it.halfW, std::min(c.x(), m.width() - 1)),
                  std::max(c.y() - it.halfH, std::min(c.y(), m.height() - 1)));
}

// Statistics of the map values of every block of a calibration, as the
// calibration must show them.
struct Stats
{
    double min = 1e300, max = -1e300, mean = 0, sigma = 0;
    int count = 0;
};
Stats blockStats(const Analyzed2DRes &m, const AreaIterator &it)
{
    Stats s;
    double sum = 0;
    QVector<double> values;
    for (QPoint c : blockCentres(it)) {
        const QPoint cell = cellOfBlock(m, it, c);
        values << m.valueAt(cell.x(), cell.y());
    }
    for (double v : values) {
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
        sum += v;
        s.count++;
    }
    s.mean = sum / s.count;
    double sq = 0;
    for (double v : values)
        sq += (v - s.mean) * (v - s.mean);
    s.sigma = std::sqrt(sq / s.count);
    return s;
}

// A statistics field shows v with six significant digits (sums taken in
// another order may round the last digit the other way).
bool shows(const QLineEdit *field, double v)
{
    return field->text() == QString::number(v, 'g', 6)
           || std::fabs(field->text().toDouble() - v) <= 5e-6 * std::fabs(v) + 1e-300;
}

// Even steps of 0.5 eV around the Fe K edge: fine enough that the lowest
// and highest points of a spectrum move with its edge.
QVector<double> edgeEnergies()
{
    return SyntheticSeries::evenEnergies(7060, 7180, 241);
}

// A main window with a small map set by hand: image 5 x 4, blocks of half
// width 1 over the whole image, the shifts of the golden file.
void setGoldenMap(Body &b)
{
    b.imageW = 5;
    b.imageH = 4;
    b.calibScan.init(5, 4, 1, 1, QRectF(0, 0, 5, 4), -1, -1);
    b.shiftMap.resetToArea(b.calibScan);
    b.shiftMap.setData(1, 1, 1, 1, 0.75);
    b.shiftMap.setData(4, 1, 1, 1, -2.5);
    b.shiftMap.setData(0, 3, 0, 0, 12.3456789);
    b.shiftMap.setData(4, 3, 0, 0, -0.001);
    b.shiftMapEdgeEnergy = 7112.0;
}

const QString goldenFile = QStringLiteral(KORVELIN_FIXTURES "/calibration/golden-5x4.emp");
// A measured standard: its fitted E0, which the panel's edge field shows,
// lies 0.6 eV below its half-height energy, the edge the calibration uses.
const QString feMetal = QStringLiteral(KORVELIN_FIXTURES "/spectrum/Fe_metal_rt_01_mu.dat");

// Fe metal's spectrum changed point by point: its energies moved by
// shift, its absorption mu turned into flip - mu when flip is not 0.
bool writeFeMetal(const QString &path, double shift, double flip)
{
    XafsSpectrum fe;
    if (!fe.load(feMetal))
        return false;
    QVector<double> x, y;
    for (int i = 0; i < fe.count(); i++) {
        x << fe.xAt(i) + shift;
        y << (flip != 0 ? flip - fe.yAt(i) : fe.yAt(i));
    }
    return writeSpectrum(path, x, y);
}

// A ".emp" file's lines without its date (line 2).
QStringList empLines(const QString &path)
{
    QStringList l = QString::fromUtf8(readFile(path)).split('\n');
    if (l.size() > 1)
        l.removeAt(1);
    return l;
}

} // namespace

class TstCalibration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panelForm();
    void panelSignals();
    void standardLoading();
    void failedStandardIsDropped();
    void savedMapNamesItsStandard();
    void groundTruth_data();
    void groundTruth();
    void mapIsTheBlockEdges_data();
    void mapIsTheBlockEdges();
    void stripsAfterTheWholeBlocksAreMeasured_data();
    void stripsAfterTheWholeBlocksAreMeasured();
    void identicalStandardGivesZeros();
    void cursorTakesTheShift();
    void clearedMapGivesNoShift();
    void areaOutsideTheImage();
    void normalizeEShiftReplacesOutlier();
    void shiftMapView();
    void empGolden();
    void empRoundTrip();
    void empOtherEdgeEnergy();
    void empLoadedAndSavedAgain_data();
    void empLoadedAndSavedAgain();
    void empReadsOldMagicAndAnyLayout();
    void empMalformed_data();
    void empMalformed();
    void empSizeBoundByFile_data();
    void empSizeBoundByFile();
    void empEndlessInput_data();
    void empEndlessInput();
    void mapAndSeriesOfOtherSizes();
    void empSaveRefused();
    void empSaveRefusedWhenNotReadBack_data();
    void empSaveRefusedWhenNotReadBack();
    void empOfAnEdgeWithoutAngleRefused();
    void empFailedWriteLeavesNoFile();
    void panelScreenshots_data();
    void panelScreenshots();
    void batchCommands();
    void batchFailures_data();
    void batchFailures();
    void failuresChosenInThePanelAreShown();
    void standardWithoutEdgeRefused_data();
    void standardWithoutEdgeRefused();
    void edgeOutsideTheSeriesWarns_data();
    void edgeOutsideTheSeriesWarns();
    void cleanupTestCase();

private:
    // Both shifted series loaded, the standard loaded, the half widths set
    // and the view on the whole image.
    bool ready(Body &b, int hw, int vw);
    // One main window with the shifted series, shared by the tests that
    // read it (a main window takes seconds to build and load under the
    // sanitizers): back to the state of ready(), no map, no selection.
    Body &loadedBody(int hw, int vw);
    // One main window without images, shared likewise: no map, no image
    // size, an empty edge energy.
    Body &emptyBody();

    std::unique_ptr<Body> loaded;
    std::unique_ptr<Body> empty;

    QTemporaryDir dir;
    SyntheticSeries::Series shifted; // edge moving 0.05 eV per column
    QString standard;                // the unshifted curve on the same energies
    SyntheticSeries::Series uniform; // every pixel the same
};

void TstCalibration::initTestCase()
{
    Q_INIT_RESOURCE(korvelin);
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 41;
    o.height = 6;
    o.maxShift = 2.0; // 0.5 eV per 10 columns
    // One thickness: a box over rows of different thickness has an edge of
    // its own (the logarithm of a sum of exponentials), which is physics,
    // not a shift.
    o.minThickness = o.maxThickness = 1.0;
    o.energies = edgeEnergies();
    shifted = SyntheticSeries::write(dir.filePath("shifted"), o);
    QVERIFY2(shifted.ok, qPrintable(shifted.error));

    // The standard: the measured curve itself, without shift, on the same
    // energies (its pre-edge line removed and scaled, which moves no edge).
    QVector<double> mu;
    for (double e : shifted.energies)
        mu << shifted.model.muNorm(e);
    standard = dir.filePath("standard.dat");
    QVERIFY(writeSpectrum(standard, shifted.energies, mu));

    SyntheticSeries::Options u;
    u.width = 9;
    u.height = 7;
    u.maxShift = 0;
    u.beamFloor = u.beamPeak = 30000;
    u.minThickness = u.maxThickness = 1.0;
    u.energies = SyntheticSeries::evenEnergies(7050, 7250, 81);
    uniform = SyntheticSeries::write(dir.filePath("uniform"), u);
    QVERIFY2(uniform.ok, qPrintable(uniform.error));
}

bool TstCalibration::ready(Body &b, int hw, int vw)
{
    if (!loadBoth(b, shifted))
        return false;
    b.calibCtrl->loadStd(standard);
    b.ui.HWidth->setText(QString::number(hw));
    b.ui.VWidth->setText(QString::number(vw));
    b.ui.dispA->resetImageViewWindow();
    return b.calibStd.count() == shifted.energies.size();
}

Body &TstCalibration::loadedBody(int hw, int vw)
{
    if (!loaded) {
        loaded.reset(new Body);
        if (!ready(*loaded, hw, vw))
            qFatal("the shifted series or its standard did not load");
    }
    Body &b = *loaded;
    // Main windows built since took the program-wide colour bar.
    mainColorBar = b.ui.CBar;
    b.ui.ShowData->setChecked(true);
    b.ui.FluoType->setChecked(false);
    for (TiffData *t : b.i1Images)
        t->xShift = 0;
    b.calibCtrl->TargetBGSimple->setChecked(true);
    // A test may have loaded another standard, or one that failed.
    if (b.calibCtrl->SelectStd->ui->Selected->text() != standard || b.calibStd.isEmpty())
        b.calibCtrl->loadStd(standard);
    b.calibCtrl->setEdgeEV(QString::number(b.calibCtrl->stdSpectrum->e0, 'g', 6));
    b.ui.HWidth->setText(QString::number(hw));
    b.ui.VWidth->setText(QString::number(vw));
    b.ui.dispA->selecting = false;
    b.ui.dispA->selected = false;
    b.ui.dispA->resetImageViewWindow();
    b.clearShiftMap();
    return b;
}

Body &TstCalibration::emptyBody()
{
    if (!empty)
        empty.reset(new Body);
    Body &b = *empty;
    b.imageW = b.imageH = -1;
    b.calibCtrl->setEdgeEV(QString());
    b.clearShiftMap();
    return b;
}

void TstCalibration::batchCommands()
{
    Body &b = loadedBody(1, 1);
    b.calibCtrl->hide();
    const QString map = dir.filePath("batch.emp");
    QFile::remove(map);
    QVERIFY(batchrun::run(b, QString("calib_show_window\ncalib_load_std %1\ncalib_exec\ncalib_save_map %2\ncalib_clear_map")
                            .arg(standard, map)));
    QVERIFY(b.calibCtrl->isVisible());
    QCOMPARE(b.calibCtrl->SelectStd->ui->Selected->text(), standard);
    QVERIFY(b.calibCtrl->DEMax->text().toDouble() > 1.5);
    QVERIFY(QFile::exists(map));
    QCOMPARE(b.shiftMap.width(), 0);
    QVERIFY(!b.batchCtrl->BatchLogs->toPlainText().contains("Err:"));

    // A map read for another edge energy; files that cannot be read or
    // written are logged.
    const QString missing = dir.filePath("none.emp");
    const QString nowhere = dir.filePath("no/such/folder/x.emp");
    QVERIFY(batchrun::run(b, QString("calib_set_edge_eV 8979\ncalib_load_map %1\ncalib_load_map %2\ncalib_save_map %3")
                            .arg(map, missing, nowhere)));
    QCOMPARE(b.calibCtrl->EdgeEeV->text(), QString("8979"));
    QCOMPARE(b.shiftMap.width(), 41);
    QCOMPARE(b.shiftMapEdgeEnergy, 8979.0);
    const QString log = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(log.contains("Err: calib_load_map " + missing + ": the energy-shift map was not loaded"), qPrintable(log));
    QVERIFY2(log.contains("Err: calib_save_map " + nowhere + ": the energy-shift map was not saved"), qPrintable(log));
    b.calibCtrl->hide();
}

void TstCalibration::batchFailures_data()
{
    // Each failure writes its "Err:" line and changes nothing: not the
    // standard (but a standard that failed to load is none), not the edge
    // energy, not the map.
    QTest::addColumn<QString>("window"); // "loaded", "no standard" or "empty"
    QTest::addColumn<bool>("outside");   // the selected area lies outside the image
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("err"); // after "Err: " and the statement

    const QString missing = dir.filePath("no-such-standard.dat");
    const QString empty = dir.filePath("empty-standard.dat");
    const QString binary = dir.filePath("binary-standard.dat");
    const QString descending = dir.filePath("descending-standard.dat");
    writeFile(empty, QByteArray());
    writeFile(binary, QByteArray("\x00\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 17));
    QByteArray lines = readFile(standard);
    QList<QByteArray> rows = lines.trimmed().split('\n');
    std::reverse(rows.begin(), rows.end());
    writeFile(descending, rows.join('\n') + '\n');
    const QString cannot = ": cannot read the standard spectrum file %1: ";

    QTest::newRow("calib_load_std missing") << "loaded" << false << "calib_load_std " + missing
                                            << QString(cannot).arg(missing) + "cannot read it: No such file or directory";
    QTest::newRow("calib_load_std empty") << "loaded" << false << "calib_load_std " + empty
                                          << QString(cannot).arg(empty) + "it holds no data points";
    QTest::newRow("calib_load_std binary") << "loaded" << false << "calib_load_std " + binary
                                           << QString(cannot).arg(binary) + "it holds no data points";
    QTest::newRow("calib_load_std /dev/zero")
        << "loaded" << false << "calib_load_std /dev/zero"
        << QString(cannot).arg("/dev/zero") + "cannot read it: " + EndlessInput::notRegular();
    // Its edge came out at 7969 eV instead of about 7120, and a map was
    // measured and saved against it.
    QTest::newRow("calib_load_std descending energies")
        << "loaded" << false << "calib_load_std " + descending
        << QString(cannot).arg(descending) + "the energies do not ascend: point 2 at 7179.5 eV follows 7180 eV";
    QTest::newRow("calib_exec without I1 images") << "empty" << false << "calib_exec"
                                                  << ": no I1 images are loaded";
    QTest::newRow("calib_exec without a standard") << "no standard" << false << "calib_exec"
                                                   << ": no standard spectrum is loaded";
    QTest::newRow("calib_exec with no block inside the image") << "loaded" << true << "calib_exec"
                                                               << ": no block of the area lies inside the image";
    QTest::newRow("calib_load_map /dev/zero")
        << "loaded" << false << "calib_load_map /dev/zero"
        << ": the energy-shift map was not loaded: Energy Map file refused, " + EndlessInput::notRegular()
               + " : /dev/zero";
}

void TstCalibration::batchFailures()
{
    QFETCH(QString, window);
    QFETCH(bool, outside);
    QFETCH(QString, statement);
    QFETCH(QString, err);

    std::unique_ptr<Body> own;
    Body *b = nullptr;
    if (window == "loaded") {
        b = &loadedBody(1, 1);
        QVERIFY(b->execCalibration());
    } else if (window == "empty") {
        b = &emptyBody();
    } else {
        own.reset(new Body);
        b = own.get();
        QVERIFY(loadBoth(*b, shifted));
    }
    b->ui.dispA->selected = outside;
    b->ui.dispA->selection = outside ? QRectF(100, 100, 8, 8) : QRectF();
    const QVector<double> map = mapValues(b->shiftMap);
    const int standardPoints = b->calibStd.count();
    const double standardEdge = b->calibStd.crossX(0.5, Spectrum::Rising);
    const QString edgeField = b->calibCtrl->EdgeEeV->text();

    QVERIFY(batchrun::run(*b, statement));
    const QString log = b->batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(log.contains("Err: " + statement + err + "\n"), qPrintable(log));
    QCOMPARE(log.count("Err:"), 1);
    QCOMPARE(mapValues(b->shiftMap), map);
    if (statement.startsWith("calib_load_std")) {
        // The panel shows no standard: the main window holds none either.
        QVERIFY(b->calibStd.isEmpty());
    } else {
        QCOMPARE(b->calibStd.count(), standardPoints);
        QCOMPARE(b->calibStd.crossX(0.5, Spectrum::Rising), standardEdge);
    }
    QCOMPARE(b->calibCtrl->EdgeEeV->text(), edgeField);
    b->ui.dispA->selected = false;
}

void TstCalibration::failuresChosenInThePanelAreShown()
{
    // A standard that is no spectrum and an ".emp" that is refused, picked
    // with the panel's buttons: the user is told what and why; the same
    // files from batch statements give "Err:" lines and no notice.
    Body &b = emptyBody();
    CalibCtrl &c = *b.calibCtrl;
    c.show();
    const QString junk = dir.filePath("junk-standard.dat");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a spectrum\n");
    f.close();
    const QString missing = dir.filePath("missing.emp");
    const QString nowhere = dir.filePath("no/such/folder/map.emp");

    QVERIFY(noticecheck::chooseInDialog(c.SelectStd->ui->Select, junk));
    QStringList shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("The standard spectrum was not loaded. | " + junk + ": "),
             qPrintable(shown.first()));

    QVERIFY(noticecheck::chooseInDialog(c.LoadMap, missing));
    shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), "The energy-shift map was not loaded. | Can not open " + missing);

    c.setEdgeEV("7112");
    QVERIFY(noticecheck::chooseInDialog(c.SaveMap, nowhere));
    shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("The energy-shift map was not saved. | Energy map not saved: "),
             qPrintable(shown.first()));
    QVERIFY2(shown.first().endsWith(" : " + nowhere), qPrintable(shown.first()));

    // Exec without images: nothing to calibrate, and the user is told why.
    QVERIFY(b.i1Images.isEmpty());
    QTest::mouseClick(c.ExecCalib, Qt::LeftButton);
    shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), QString("The calibration was not run. | no I1 images are loaded"));

    QVERIFY(batchrun::run(b, QString("calib_load_std %1\ncalib_load_map %2\ncalib_save_map %3\ncalib_exec")
                            .arg(junk, missing, nowhere)));
    QVERIFY(b.batchCtrl->BatchLogs->toPlainText().contains("Err: calib_load_map " + missing));
    QVERIFY(b.batchCtrl->BatchLogs->toPlainText().contains("Err: calib_exec: no I1 images are loaded"));
    QCOMPARE(noticecheck::take(), QStringList());
    c.hide();
}

void TstCalibration::cleanupTestCase()
{
    loaded.reset();
    empty.reset();
}

void TstCalibration::panelForm()
{
    // The dialogs start in the data root.
    const QString root = dataRoot;
    dataRoot = dir.path();
    CalibCtrl c;
    dataRoot = root;
    QCOMPARE(c.windowTitle(), QString("Calibration"));
    QCOMPARE(c.SelectStd->ui->Select->text(), QString("Select Std."));
    QCOMPARE(c.stdSpectrum, nullptr);

    const QStringList names{"Si(111)", "Si(311)", "Si(333)", "Ge(111)", "Ge(333)"};
    const QVector<double> d{3.1355316, 1.637478, 1.0451772, 3.2663822, 1.0887941};
    QCOMPARE(c.SelCrystal->count(), 5);
    QCOMPARE(c.SelCrystal->currentIndex(), 0);
    for (int i = 0; i < 5; i++) {
        QCOMPARE(c.SelCrystal->itemText(i), names[i]);
        c.SelCrystal->setCurrentIndex(i);
        QCOMPARE(c.dSpacing(), d[i]);
        QCOMPARE(c.crystalName(), names[i]);
    }

    QCOMPARE(c.EdgeEeV->text(), QString());
    QCOMPARE(c.edgeEnergy(), 0.0);
    c.setEdgeEV("7112.5");
    QCOMPARE(c.edgeEnergy(), 7112.5);
    c.setEdgeEV("no number");
    QCOMPARE(c.edgeEnergy(), 0.0);
    QVERIFY(c.EdgeEeV->alignment() & Qt::AlignRight);

    for (QLineEdit *e : {c.DEMin, c.DEMax, c.DEAvr, c.DESigma}) {
        QCOMPARE(e->text(), QString("0"));
        QVERIFY(e->isReadOnly());
        QVERIFY(e->alignment() & Qt::AlignRight);
        QCOMPARE(e->styleSheet(), QString("background-color: rgb(255, 255, 231);"));
    }
    QCOMPARE(c.ExecCalib->text(), QString("Exec Calib."));
    QCOMPARE(c.SaveMap->text(), QString("Save"));
    QCOMPARE(c.LoadMap->text(), QString("Load"));
    QCOMPARE(c.ClearMap->text(), QString("Clear Map"));
    QCOMPARE(c.label_3->text(), QString("Delta Energy [eV]"));
    QCOMPARE(c.label_7->text(), QString("sigma"));

    // Two exclusive pairs, each on its own.
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QVERIFY(c.StdBGSimple->isChecked());
    QVERIFY(c.TargetBGSimple->isChecked());
    QTest::mouseClick(c.TargetBGVictreen, Qt::LeftButton);
    QVERIFY(c.TargetBGVictreen->isChecked());
    QVERIFY(!c.TargetBGSimple->isChecked());
    QVERIFY(c.StdBGSimple->isChecked());
    QTest::mouseClick(c.StdBGVictreen, Qt::LeftButton);
    QVERIFY(c.StdBGVictreen->isChecked());
    QVERIFY(c.TargetBGVictreen->isChecked());

    // The map dialogs.
    for (QFileDialog *dlg : {c.loadMapDialog, c.saveMapDialog}) {
        QCOMPARE(dlg->parent(), nullptr);
        QCOMPARE(dlg->nameFilters(), QStringList({"Energy Distribution Map File (*.emp)", "Any Files (* *.*)"}));
        QCOMPARE(dlg->directory().absolutePath(), dir.path());
    }
    QCOMPARE(c.loadMapDialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(c.loadMapDialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(c.saveMapDialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(c.saveMapDialog->acceptMode(), QFileDialog::AcceptSave);
}

void TstCalibration::panelSignals()
{
    CalibCtrl c;
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QSignalSpy exec(&c, &CalibCtrl::execCalibration);
    QSignalSpy clear(&c, &CalibCtrl::clearMap);
    QSignalSpy load(&c, &CalibCtrl::loadEMap);
    QSignalSpy save(&c, &CalibCtrl::saveEMap);
    QTest::mouseClick(c.ExecCalib, Qt::LeftButton);
    QCOMPARE(exec.count(), 1);
    QTest::mouseClick(c.ClearMap, Qt::LeftButton);
    QCOMPARE(clear.count(), 1);

    QTest::mouseClick(c.LoadMap, Qt::LeftButton);
    QVERIFY(c.loadMapDialog->isVisible());
    emit c.loadMapDialog->fileSelected("/data/a.emp");
    QCOMPARE(load.count(), 1);
    QCOMPARE(load.last().at(0).toString(), QString("/data/a.emp"));
    QTest::mouseClick(c.SaveMap, Qt::LeftButton);
    QVERIFY(c.saveMapDialog->isVisible());
    emit c.saveMapDialog->fileSelected("/data/b");
    QCOMPARE(save.count(), 1);
    QCOMPARE(save.last().at(0).toString(), QString("/data/b"));
    c.loadEShiftMap("/data/c.emp");
    QCOMPARE(load.count(), 2);
    QCOMPARE(load.last().at(0).toString(), QString("/data/c.emp"));
    c.loadMapDialog->hide();
    c.saveMapDialog->hide();
}

void TstCalibration::standardLoading()
{
    Body b;
    CalibCtrl *c = b.calibCtrl;
    QVERIFY(c);
    QVERIFY(b.ui.OpenCalibCtrl->isEnabled());
    QTest::mouseClick(b.ui.OpenCalibCtrl, Qt::LeftButton);
    QVERIFY(c->isVisible());

    QSignalSpy loaded(c, &CalibCtrl::newStdFileLoaded);
    c->loadStd(standard);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(c->SelectStd->loaded);
    QCOMPARE(c->SelectStd->ui->Selected->text(), standard);
    QVERIFY(c->stdSpectrum);
    QCOMPARE(c->stdSpectrum->count(), shifted.energies.size());
    QVERIFY(!c->stdSpectrum->victoreen);
    QCOMPARE(c->EdgeEeV->text(), QString::number(c->stdSpectrum->e0, 'g', 6));
    // The main window holds copies: its own and the plot's reference.
    QCOMPARE(b.calibStd.count(), c->stdSpectrum->count());
    QCOMPARE(b.calibStd.e0, c->stdSpectrum->e0);
    QCOMPARE(b.plotWindow->reference.count(), c->stdSpectrum->count());
    QCOMPARE(b.plotWindow->reference.yAt(10), c->stdSpectrum->yAt(10));

    // "Victreen" for the standard refits the panel's copy only.
    const double simpleE0 = c->stdSpectrum->e0;
    const double bodyJump = b.calibStd.edgeJump;
    QTest::mouseClick(c->StdBGVictreen, Qt::LeftButton);
    QVERIFY(c->stdSpectrum->victoreen);
    QVERIFY(c->stdSpectrum->edgeJump != bodyJump);
    QCOMPARE(b.calibStd.edgeJump, bodyJump);
    QCOMPARE(b.calibStd.e0, simpleE0);
    QVERIFY(!b.calibStd.victoreen);

    // A file that cannot be read: the picker forgets the name and the main
    // window its standard, its own and the plot's, as the panel shows none.
    c->loadStd(dir.filePath("missing.dat"));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(c->SelectStd->ui->Selected->text(), QString());
    QVERIFY(!c->SelectStd->loaded);
    QVERIFY(c->stdSpectrum && c->stdSpectrum->isEmpty());
    QVERIFY(b.calibStd.isEmpty());
    QVERIFY(b.plotWindow->reference.isEmpty());
}

void TstCalibration::failedStandardIsDropped()
{
    // A map measured against the standard, then a standard file that cannot
    // be read: the panel shows none, and Exec (from the panel or a batch)
    // says so instead of measuring against the one before; the map and its
    // ".emp" still belong to the standard it was measured with.
    Body &b = loadedBody(1, 1);
    CalibCtrl &c = *b.calibCtrl;
    QVERIFY(b.execCalibration());
    const QVector<double> map = mapValues(b.shiftMap);
    const double edge = b.calibStd.crossX(0.5, Spectrum::Rising);
    const QString missing = dir.filePath("missing-standard.dat");

    c.show();
    c.loadStd(missing);
    QCOMPARE(c.SelectStd->ui->Selected->text(), QString());
    QVERIFY(b.calibStd.isEmpty());
    QTest::mouseClick(c.ExecCalib, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The calibration was not run. | no standard spectrum is loaded"});
    QCOMPARE(mapValues(b.shiftMap), map);
    const QString path = dir.filePath("after-failed-standard.emp");
    QVERIFY(b.saveEMap(path));
    QVERIFY(readFile(path).contains(("Std File Name           : " + standard + "\n").toUtf8()));
    QVERIFY(readFile(path).contains(QByteArray("Std Edge Energy [eV]    : ") + QByteArray::number(edge, 'g', 6) + "\n"));

    // The same from a batch: the load and the calibration after it are
    // both refused, and the run goes on.
    b.calibCtrl->loadStd(standard);
    QVERIFY(!b.calibStd.isEmpty());
    QVERIFY(batchrun::run(b, QString("calib_load_std %1\ncalib_exec").arg(missing)));
    const QString log = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(log.contains("Err: calib_load_std " + missing + ": cannot read the standard spectrum file"), qPrintable(log));
    QVERIFY2(log.contains("Err: calib_exec: no standard spectrum is loaded\n"), qPrintable(log));
    QVERIFY(b.calibStd.isEmpty());
    QCOMPARE(mapValues(b.shiftMap), map);
    c.hide();
}

void TstCalibration::savedMapNamesItsStandard()
{
    // The map names the standard loaded when it is saved, with that
    // standard's edge, whatever standard it was measured against; a map
    // saved without a standard loaded names the one it was read from (or
    // measured with: failedStandardIsDropped).
    Body &b = loadedBody(1, 1);
    QVector<double> x, y;
    for (double e : shifted.energies) {
        x << e + 3.0; // the same curve, its edge 3 eV higher
        y << shifted.model.muNorm(e);
    }
    const QString other = dir.filePath("other-standard.dat");
    QVERIFY(writeSpectrum(other, x, y));
    QVERIFY(b.execCalibration());
    const double edge = b.calibStd.crossX(0.5, Spectrum::Rising);

    b.calibCtrl->loadStd(other);
    QCOMPARE(b.calibCtrl->SelectStd->ui->Selected->text(), other);
    const double otherEdge = b.calibStd.crossX(0.5, Spectrum::Rising);
    QVERIFY(std::fabs(otherEdge - edge - 3.0) < 0.01);
    const QByteArray nameLine = ("Std File Name           : " + other + "\n").toUtf8();
    const QByteArray edgeLine = QByteArray("Std Edge Energy [eV]    : ") + QByteArray::number(otherEdge, 'g', 6) + "\n";
    const QString first = dir.filePath("named-first.emp");
    QVERIFY(b.saveEMap(first));
    QVERIFY2(readFile(first).contains(nameLine), readFile(first).left(800).constData());
    QVERIFY2(readFile(first).contains(edgeLine), readFile(first).left(800).constData());

    // Read into a window without a standard and saved again: the file's.
    Body c;
    QVERIFY(c.loadEMap(first));
    const QString again = dir.filePath("named-again.emp");
    QVERIFY(c.saveEMap(again));
    QVERIFY2(readFile(again).contains(nameLine), readFile(again).left(800).constData());
    QVERIFY2(readFile(again).contains(edgeLine), readFile(again).left(800).constData());
}

void TstCalibration::groundTruth_data()
{
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::newRow("one pixel per block") << 0 << 0;
    QTest::newRow("3 x 3 blocks") << 1 << 1;
    QTest::newRow("5 x 1 blocks") << 2 << 0;
}

void TstCalibration::groundTruth()
{
    QFETCH(int, hw);
    QFETCH(int, vw);
    Body &b = loadedBody(hw, vw);

    MessageCapture log;
    QTest::mouseClick(b.calibCtrl->ExecCalib, Qt::LeftButton);
    QVERIFY(log.lines().first().startsWith("\"Start Calibration\" "));
    QCOMPARE(log.lines().last(), QString("End Calibration   "));
    const auto progress = std::count_if(log.lines().begin(), log.lines().end(),
                                        [](const QString &l) { return l.startsWith("progress "); });
    QCOMPARE(int(progress), b.calibScan.rowCount() - 1);

    const AreaIterator &it = b.calibScan;
    QCOMPARE(it.mapWidth, 41);
    QCOMPARE(it.mapHeight, 6);
    QCOMPARE(it.halfW, hw);
    QCOMPARE(it.halfH, vw);
    QCOMPARE(b.shiftMap.width(), 41);
    QVERIFY(b.shiftMap.imgValid);

    // Every block within 0.05 eV of the shift the series was made with in
    // the middle of the block's columns inside the image (the shift grows
    // linearly along x).
    double worst = 0;
    QVector<double> truth;
    for (QPoint c : blockCentres(it)) {
        const int first = std::max(c.x() - hw, 0);
        const int last = std::min(c.x() + hw, 40);
        const double expected = (shifted.model.shiftAt(first) + shifted.model.shiftAt(last)) / 2;
        truth << expected;
        const QPoint cell = cellOfBlock(b.shiftMap, it, c);
        const double got = b.shiftMap.valueAt(cell.x(), cell.y());
        worst = std::max(worst, std::fabs(got - expected));
        QVERIFY2(std::fabs(got - expected) < 0.05,
                 qPrintable(QString("block (%1, %2): %3 eV, made with %4 eV").arg(c.x()).arg(c.y()).arg(got).arg(expected)));
    }
    qInfo("largest deviation from the true shift: %.4f eV", worst);

    // The statistics are those of the block centres ...
    const Stats s = blockStats(b.shiftMap, it);
    QCOMPARE(b.calibCtrl->DEMin->text(), QString::number(s.min, 'g', 6));
    QCOMPARE(b.calibCtrl->DEMax->text(), QString::number(s.max, 'g', 6));
    QVERIFY2(shows(b.calibCtrl->DEAvr, s.mean), qPrintable(b.calibCtrl->DEAvr->text()));
    QVERIFY2(shows(b.calibCtrl->DESigma, s.sigma), qPrintable(b.calibCtrl->DESigma->text()));
    // ... and those of the true shifts to within the same 0.05 eV.
    double tMin = 1e300, tMax = -1e300, tSum = 0, tSq = 0;
    for (double t : truth) {
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
        tSum += t;
    }
    const double tMean = tSum / truth.size();
    for (double t : truth)
        tSq += (t - tMean) * (t - tMean);
    const double tSigma = std::sqrt(tSq / truth.size());
    QVERIFY(std::fabs(b.calibCtrl->DEMin->text().toDouble() - tMin) < 0.05);
    QVERIFY(std::fabs(b.calibCtrl->DEMax->text().toDouble() - tMax) < 0.05);
    QVERIFY(std::fabs(b.calibCtrl->DEAvr->text().toDouble() - tMean) < 0.05);
    QVERIFY(std::fabs(b.calibCtrl->DESigma->text().toDouble() - tSigma) < 0.05);

    // The calibration keeps the standard's edge for the ".emp" writer and
    // does not switch the display to the map.
    QCOMPARE(b.shiftMapEdgeEnergy, b.calibStd.crossX(0.5, Spectrum::Rising));
    QVERIFY(!b.ui.dispA->resultMode);
}

void TstCalibration::mapIsTheBlockEdges_data()
{
    QTest::addColumn<bool>("fluo");
    QTest::addColumn<bool>("withI0");
    QTest::addColumn<int>("alignShift");
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::addColumn<QRect>("selection"); // empty: the view window
    QTest::newRow("whole image, 3 x 3") << false << true << 0 << 1 << 1 << QRect();
    QTest::newRow("selection, 5 x 3") << false << true << 0 << 2 << 1 << QRect(3, 1, 17, 4);
    QTest::newRow("fluorescence") << true << true << 0 << 1 << 0 << QRect(2, 0, 30, 6);
    QTest::newRow("no I0") << false << false << 0 << 0 << 1 << QRect(10, 2, 12, 3);
    QTest::newRow("aligned images") << false << true << 2 << 1 << 1 << QRect();
    QTest::newRow("negative half widths") << false << true << 0 << -1 << -2 << QRect(0, 0, 20, 6);
    QTest::newRow("selection past the right and bottom") << false << true << 0 << 1 << 1 << QRect(30, 3, 40, 20);
    QTest::newRow("selection past the left and top") << false << true << 0 << 2 << 1 << QRect(-7, -5, 20, 8);
}

void TstCalibration::mapIsTheBlockEdges()
{
    QFETCH(bool, fluo);
    QFETCH(bool, withI0);
    QFETCH(int, alignShift);
    QFETCH(int, hw);
    QFETCH(int, vw);
    QFETCH(QRect, selection);
    Body &b = loadedBody(hw, vw);
    // Without I0 images for this case: they are put back at the end.
    struct Aside
    {
        QVector<TiffData *> &list;
        QVector<TiffData *> kept;
        ~Aside() { list = kept; }
    } i0Aside{b.i0Images, b.i0Images};
    if (!withI0)
        b.i0Images.clear();
    for (TiffData *t : b.i1Images)
        t->xShift = alignShift;
    b.ui.FluoType->setChecked(fluo);
    if (!selection.isNull())
        b.ui.dispA->setSelectedArea(selection.left(), selection.top(), selection.left() + selection.width(),
                                    selection.top() + selection.height());
    b.execCalibration();

    // The walk covers the selection clipped to the image.
    const QRect image(0, 0, 41, 6);
    const QRect area = selection.isNull() ? image : selection.intersected(image);
    const AreaIterator &it = b.calibScan;
    QCOMPARE(QRect(it.x0, it.y0, it.x1 - it.x0, it.y1 - it.y0), area);

    // Every block holds the half-height energy of its own spectrum, built as
    // the cursor builds it, less the standard's; cells no block covers are 0.
    // A block over a strip left after the whole blocks whose centre lies
    // outside the image takes the part of its box inside: the cursor's box
    // centred in that part.
    const double eStd = b.calibStd.crossX(0.5, Spectrum::Rising);
    QVector<bool> covered(41 * 6, false);
    auto inside = [](int c, int half, int size, int &centre, int &h) {
        const int a = std::max(c - half, 0);
        const int e = std::min(c + half, size - 1);
        centre = c < size ? c : (a + e) / 2;
        h = c < size ? half : (e - a) / 2;
        return c < size || (e - a) % 2 == 0;
    };
    for (QPoint c : blockCentres(it)) {
        int cx, cy, bw, bh;
        QVERIFY(inside(c.x(), std::abs(hw), 41, cx, bw));
        QVERIFY(inside(c.y(), std::abs(vw), 6, cy, bh));
        const Spectrum s = b.xafsSpectrumAt(cx, cy, bw, bh);
        QCOMPARE(s.count(), shifted.energies.size());
        const double expected = s.crossX(0.5, Spectrum::Rising) - eStd;
        for (int y = c.y() - std::abs(vw); y <= c.y() + std::abs(vw); y++)
            for (int x = c.x() - std::abs(hw); x <= c.x() + std::abs(hw); x++) {
                if (!image.contains(x, y))
                    continue;
                QCOMPARE(b.shiftMap.valueAt(x, y), expected);
                covered[y * 41 + x] = true;
            }
    }
    // Every cell of the area holds a measured shift.
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++)
            QVERIFY2(covered[y * 41 + x], qPrintable(QString("cell (%1, %2) left unmeasured").arg(x).arg(y)));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 41; x++)
            if (!covered[y * 41 + x])
                QCOMPARE(b.shiftMap.valueAt(x, y), 0.0);
    const Stats st = blockStats(b.shiftMap, it);
    QVERIFY2(shows(b.calibCtrl->DEAvr, st.mean), qPrintable(b.calibCtrl->DEAvr->text()));
    QVERIFY2(shows(b.calibCtrl->DESigma, st.sigma), qPrintable(b.calibCtrl->DESigma->text()));
}

void TstCalibration::stripsAfterTheWholeBlocksAreMeasured_data()
{
    // Areas whose size leaves 1 to half cells after the whole blocks of
    // 2*half+1: the strip left over gets a block of its own.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::addColumn<QRect>("selection"); // empty: the whole image
    QTest::newRow("band 3 on 33 x 24: rows 21-23") << 33 << 24 << 3 << 3 << QRect();
    QTest::newRow("band 2 x 0 on 32 x 24: columns 30-31") << 32 << 24 << 2 << 0 << QRect();
    QTest::newRow("band 2 x 5 on 32 x 24: columns 30-31, rows 22-23 and their corner")
        << 32 << 24 << 2 << 5 << QRect();
    QTest::newRow("band 3 on a selection: strips inside the image") << 33 << 24 << 3 << 3 << QRect(2, 1, 17, 16);
}

void TstCalibration::stripsAfterTheWholeBlocksAreMeasured()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, hw);
    QFETCH(int, vw);
    QFETCH(QRect, selection);
    const QRect image(0, 0, width, height);
    const QRect area = selection.isNull() ? image : selection;
    const int stepX = 2 * hw + 1;
    const int stepY = 2 * vw + 1;
    // The blocks of the area on the grid of the walk, the strips included:
    // the whole blocks and one more in each direction where cells are left.
    const int blocksX = (area.width() + stepX - 1) / stepX;
    const int blocksY = (area.height() + stepY - 1) / stepY;
    QVERIFY(area.width() % stepX != 0 || area.height() % stepY != 0);

    // Every block's pixels share one edge shift, a different one for each
    // block and the largest in the strips; pixels no block covers have none.
    auto blockOf = [&](int x, int y, int &bx, int &by) {
        bx = (x - area.left()) / stepX;
        by = (y - area.top()) / stepY;
        return x >= area.left() && y >= area.top() && bx < blocksX && by < blocksY;
    };
    auto truth = [&](int x, int y) {
        int bx, by;
        return blockOf(x, y, bx, by) ? 0.5 + 0.6 * bx + 0.4 * by : 0.0;
    };
    const SyntheticSeries::Model &model = shifted.model;
    SyntheticSeries::Options o;
    o.width = width;
    o.height = height;
    o.energies = edgeEnergies();
    o.absorbance = [&](int x, int y, double e) { return model.muNorm(e - truth(x, y)) + 0.2; };
    const QString folder = QString("strips-%1x%2-band-%3x%4%5")
                               .arg(width)
                               .arg(height)
                               .arg(hw)
                               .arg(vw)
                               .arg(selection.isNull() ? "" : "-selection");
    const SyntheticSeries::Series series = SyntheticSeries::write(dir.filePath(folder), o);
    QVERIFY2(series.ok, qPrintable(series.error));

    Body b;
    QVERIFY(loadBoth(b, series));
    b.calibCtrl->loadStd(standard);
    QVERIFY(!b.calibStd.isEmpty());
    b.ui.HWidth->setText(QString::number(hw));
    b.ui.VWidth->setText(QString::number(vw));
    b.ui.dispA->resetImageViewWindow();
    if (!selection.isNull())
        b.ui.dispA->setSelectedArea(selection.left(), selection.top(), selection.left() + selection.width(),
                                    selection.top() + selection.height());
    QVERIFY(b.execCalibration());

    // Every cell of the map: the shift of its block within 0.05 eV, and 0
    // exactly where no block lies.
    int measured = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int bx, by;
            const double got = b.shiftMap.valueAt(x, y);
            if (!blockOf(x, y, bx, by)) {
                QCOMPARE(got, 0.0);
                continue;
            }
            ++measured;
            QVERIFY2(std::fabs(got - truth(x, y)) < 0.05,
                     qPrintable(QString("cell (%1, %2) of block (%3, %4): %5 eV, made with %6 eV")
                                    .arg(x)
                                    .arg(y)
                                    .arg(bx)
                                    .arg(by)
                                    .arg(got)
                                    .arg(truth(x, y))));
        }
    QVERIFY(measured >= area.width() * area.height());

    // The statistics are those of every block measured, the strips' too.
    double tMin = 1e300, tMax = -1e300, tSum = 0, tSq = 0;
    for (int by = 0; by < blocksY; by++)
        for (int bx = 0; bx < blocksX; bx++) {
            const double t = 0.5 + 0.6 * bx + 0.4 * by;
            tMin = std::min(tMin, t);
            tMax = std::max(tMax, t);
            tSum += t;
        }
    const int blocks = blocksX * blocksY;
    const double tMean = tSum / blocks;
    for (int by = 0; by < blocksY; by++)
        for (int bx = 0; bx < blocksX; bx++) {
            const double t = 0.5 + 0.6 * bx + 0.4 * by;
            tSq += (t - tMean) * (t - tMean);
        }
    const double tSigma = std::sqrt(tSq / blocks);
    const struct
    {
        QLineEdit *field;
        double truth;
    } stats[] = {{b.calibCtrl->DEMin, tMin},
                 {b.calibCtrl->DEMax, tMax},
                 {b.calibCtrl->DEAvr, tMean},
                 {b.calibCtrl->DESigma, tSigma}};
    for (const auto &st : stats)
        QVERIFY2(std::fabs(st.field->text().toDouble() - st.truth) < 0.05,
                 qPrintable(QString("%1 shows %2, the blocks give %3")
                                .arg(st.field->objectName(), st.field->text())
                                .arg(st.truth)));

    // The ".emp" file records the strips' shifts: read back (at the edge
    // energy of its header) every cell has its shift to the file's digits.
    const QVector<double> before = mapValues(b.shiftMap);
    const QString emp = dir.filePath(folder + ".emp");
    QVERIFY2(b.saveEMap(emp), qPrintable(b.eMapFileError));
    b.clearShiftMap();
    b.calibCtrl->setEdgeEV(QString());
    QVERIFY2(b.loadEMap(emp), qPrintable(b.eMapFileError));
    const QVector<double> read = mapValues(b.shiftMap);
    QCOMPARE(read.size(), before.size());
    for (int k = 0; k < read.size(); k++)
        QVERIFY2(std::fabs(read[k] - before[k]) < 1e-3,
                 qPrintable(QString("cell (%1, %2): %3 eV read, %4 eV saved")
                                .arg(k % width)
                                .arg(k / width)
                                .arg(read[k])
                                .arg(before[k])));
    QVERIFY(b.execCalibration());
    QCOMPARE(mapValues(b.shiftMap), before);

    // No block lies 40 eV from the mean: "Normalize E Shift" changes no
    // cell, the strips' neither, and the map's range is that of its values.
    b.normalizeEShift();
    const QVector<double> after = mapValues(b.shiftMap);
    QCOMPARE(after.size(), before.size());
    for (int k = 0; k < after.size(); k++)
        QVERIFY2(after[k] == before[k], qPrintable(QString("cell (%1, %2): %3 eV after, %4 eV before")
                                                       .arg(k % width)
                                                       .arg(k / width)
                                                       .arg(after[k])
                                                       .arg(before[k])));
    QVERIFY(std::fabs(b.shiftMap.maxValue - tMax) < 0.05);
    QVERIFY(std::fabs(b.shiftMap.minValue - tMin) < 0.05);
}

void TstCalibration::identicalStandardGivesZeros()
{
    Body b;
    QVERIFY(loadBoth(b, uniform));
    b.ui.HWidth->setText("0");
    b.ui.VWidth->setText("0");
    b.ui.dispA->resetImageViewWindow();
    // The standard is the spectrum of one pixel, written with every digit.
    const Spectrum s = b.xafsSpectrumAt(4, 3, 0, 0);
    QVector<double> x, y;
    for (int i = 0; i < s.count(); i++) {
        x << s.xAt(i);
        y << s.yAt(i);
    }
    const QString path = dir.filePath("pixel-standard.dat");
    QVERIFY(writeSpectrum(path, x, y));
    b.calibCtrl->loadStd(path);
    b.execCalibration();
    for (QLineEdit *e : {b.calibCtrl->DEMin, b.calibCtrl->DEMax, b.calibCtrl->DEAvr, b.calibCtrl->DESigma})
        QCOMPARE(e->text(), QString("0"));
    for (double v : mapValues(b.shiftMap))
        QCOMPARE(v, 0.0);

    // A map of one block (the whole 9 x 7 image) has no spread.
    b.ui.HWidth->setText("4");
    b.ui.VWidth->setText("3");
    b.execCalibration();
    QCOMPARE(b.calibScan.blockCount(), 1);
    QCOMPARE(b.calibCtrl->DESigma->text(), QString("0"));
}

void TstCalibration::cursorTakesTheShift()
{
    Body &b = loadedBody(0, 0);
    b.execCalibration();

    // A column 1.5 eV to the right: the cursor spectrum carries the map's
    // shift, and with it its edge lies where the standard's does.
    const int x = 30, y = 2;
    b.showXafsSpectrum(x + 0.5, y + 0.5);
    const double shift = b.shiftMap.valueAt(x, y);
    QVERIFY(std::fabs(shift - 1.5) < 0.05);
    const XafsSpectrum &sample = b.plotWindow->sample;
    QCOMPARE(sample.energyShift, shift);
    QCOMPARE(b.shiftAt(x, y), shift);
    QCOMPARE(b.ui.EShiftOnTbl->text(), QString::asprintf("%5.2f", shift));
    QVERIFY2(std::fabs(sample.e0 - sample.energyShift - b.calibStd.e0) < 0.05,
             qPrintable(QString("E0 %1 - shift %2 against the standard's %3").arg(sample.e0).arg(sample.energyShift).arg(b.calibStd.e0)));
    QVERIFY(!sample.victoreen);

    // Without the shift the edge would lie 1.5 eV away.
    QVERIFY(std::fabs(sample.e0 - b.calibStd.e0 - 1.5) < 0.05);

    // The "Target" choice sets the background model of the spectra built
    // here; the spectrum the area scans take is the same.
    QTest::mouseClick(b.calibCtrl->TargetBGVictreen, Qt::LeftButton);
    QVERIFY(b.victoreenBackground());
    b.showXafsSpectrum(x + 0.5, y + 0.5);
    QVERIFY(b.plotWindow->sample.victoreen);
    const XafsSpectrum scan = b.shiftedSpectrumAt(x, y, 0, 0);
    QVERIFY(scan.victoreen);
    QCOMPARE(scan.energyShift, shift);
    QCOMPARE(scan.e0, b.plotWindow->sample.e0);
    QCOMPARE(scan.edgeJump, b.plotWindow->sample.edgeJump);
    const XafsSpectrum simple(b.xafsSpectrumAt(x, y, 0, 0), false, shift);
    QVERIFY(scan.edgeJump != simple.edgeJump);
}

void TstCalibration::clearedMapGivesNoShift()
{
    Body &b = loadedBody(1, 1);
    b.execCalibration();
    const QString stats = b.calibCtrl->DEAvr->text();
    QVERIFY(b.shiftAt(40, 3) > 1.5);

    QTest::mouseClick(b.calibCtrl->ClearMap, Qt::LeftButton);
    QCOMPARE(b.shiftMap.width(), 0);
    QCOMPARE(b.shiftMap.height(), 0);
    QVERIFY(!b.shiftMap.imgValid);
    QCOMPARE(b.shiftMap.minValue, 1e300);
    QCOMPARE(b.shiftMap.maxValue, -1e300);
    QCOMPARE(b.shiftMap.procMax, 1.0);
    QCOMPARE(b.shiftMapEdgeEnergy, 0.0);
    for (int y : {-1, 0, 3, 5, 6})
        for (int x : {-1, 0, 20, 40, 41})
            QCOMPARE(b.shiftAt(x, y), 0.0);
    b.showXafsSpectrum(40.5, 3.5);
    QCOMPARE(b.plotWindow->sample.energyShift, 0.0);
    QCOMPARE(b.ui.EShiftOnTbl->text(), QString(" 0.00"));
    QCOMPARE(b.shiftedSpectrumAt(40, 3, 1, 1).energyShift, 0.0);
    // The statistics stay those of the last calibration.
    QCOMPARE(b.calibCtrl->DEAvr->text(), stats);
}

void TstCalibration::areaOutsideTheImage()
{
    Body &b = loadedBody(1, 1);
    b.execCalibration();
    const QVector<double> before = mapValues(b.shiftMap);
    const QString avr = b.calibCtrl->DEAvr->text();

    // A selection wholly beside the image, and one whose first block centre
    // lies beyond the image: nothing is calibrated, the map stays.
    for (QRect r : {QRect(50, 0, 10, 6), QRect(40, 5, 5, 5)}) {
        b.ui.dispA->setSelectedArea(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        MessageCapture log;
        b.execCalibration();
        QCOMPARE(log.lines(), QStringList{"Calibration: no block of the area lies inside the image"});
        QCOMPARE(mapValues(b.shiftMap), before);
        QCOMPARE(b.calibCtrl->DEAvr->text(), avr);
    }

    // Without I1 images nothing happens at all.
    Body &empty = emptyBody();
    MessageCapture log;
    empty.execCalibration();
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(empty.shiftMap.width(), 0);
}

void TstCalibration::normalizeEShiftReplacesOutlier()
{
    Body b;
    // A 12 x 9 map of 3 x 3 blocks around 0.5 eV with one block at 80 eV.
    b.calibScan.init(12, 9, 1, 1, QRectF(0, 0, 12, 9), -1, -1);
    b.shiftMap.resetToArea(b.calibScan);
    AreaIterator it = b.calibScan;
    bool nr;
    int k = 0;
    do {
        const double v = (it.curX == 4 && it.curY == 4) ? 80.0 : 0.4 + 0.05 * (k++ % 5);
        b.shiftMap.setData(it.curX, it.curY, 1, 1, v);
    } while (it.next(nr));
    const QVector<double> before = mapValues(b.shiftMap);
    // The mean of its eight neighbour blocks.
    double s = 0;
    for (int dy : {-3, 0, 3})
        for (int dx : {-3, 0, 3})
            if (dx || dy)
                s += b.shiftMap.valueAt(4 + dx, 4 + dy);

    MessageCapture log;
    QTest::mouseClick(b.ui.NormalizeEShift, Qt::LeftButton);
    QCOMPARE(log.lines().first(), QString("Start Normalize E Shift"));
    QCOMPARE(log.lines().last(), QString("End Normalize E Shift  "));
    for (int y = 3; y <= 5; y++)
        for (int x = 3; x <= 5; x++)
            QCOMPARE(b.shiftMap.valueAt(x, y), s / 8);
    // Every other cell keeps its value; the range follows the new values.
    const QVector<double> after = mapValues(b.shiftMap);
    double maxOther = -1e300;
    for (int i = 0; i < after.size(); i++) {
        const int x = i % 12, y = i / 12;
        if (x >= 3 && x <= 5 && y >= 3 && y <= 5)
            continue;
        QCOMPARE(after[i], before[i]);
        maxOther = std::max(maxOther, after[i]);
    }
    QCOMPARE(b.shiftMap.maxValue, std::max(maxOther, s / 8));
    QVERIFY(b.shiftMap.imgValid);
}

void TstCalibration::shiftMapView()
{
    Body &b = loadedBody(0, 0);
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // Before any calibration the "Shift" view has nothing to show.
    QTest::mouseClick(b.ui.ShowShiftMap, Qt::LeftButton);
    QVERIFY(!b.ui.dispA->resultMode);
    QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);

    b.execCalibration();
    QTest::mouseClick(b.ui.ShowShiftMap, Qt::LeftButton);
    QVERIFY(b.ui.dispA->resultMode);
    QVERIFY(b.ui.dispA->result == &b.shiftMap);
    // The map's colours run with the shift: dark on the left, light on the right.
    const QImage shot = b.ui.dispA->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG"))
        shot.save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/calibration-shift-display.png");
    const int yMid = shot.height() / 4; // clear of the cross-hair
    const int left = qGray(shot.pixel(5, yMid));
    const int right = qGray(shot.pixel(shot.width() - 6, yMid));
    QVERIFY2(right > left + 100, qPrintable(QString("grey %1 on the left, %2 on the right").arg(left).arg(right)));
    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG"))
        b.grab().save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/calibration-shift-view.png");
    QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    QVERIFY(!b.ui.dispA->resultMode);

    // The map cleared while it is shown: the display goes back to the
    // images when another view is chosen.
    QTest::mouseClick(b.ui.ShowShiftMap, Qt::LeftButton);
    QVERIFY(b.ui.dispA->resultMode);
    QTest::mouseClick(b.calibCtrl->ClearMap, Qt::LeftButton);
    QTest::mouseClick(b.ui.ShowData, Qt::LeftButton);
    QVERIFY(!b.ui.dispA->resultMode);
    QVERIFY(b.ui.dispA->data == b.i1Images.at(b.ui.SelectI1Files->ui->Selected->currentIndex()));
    b.hide();
}

void TstCalibration::empGolden()
{
    Body b;
    setGoldenMap(b);
    const QString path = dir.filePath("golden");
    MessageCapture log;
    QVERIFY(b.saveEMap(path));
    QVERIFY(log.lines().first().startsWith("\"EMap Write Start : \" "));
    QVERIFY(log.lines().last().startsWith("\"EMap Write End   : \" "));

    // Written under the name with the suffix added.
    const QStringList got = QString::fromUtf8(readFile(path + ".emp")).split('\n');
    const QStringList want = QString::fromUtf8(readFile(goldenFile)).split('\n');
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); i++) {
        if (i == 1) {
            QVERIFY2(QRegularExpression("^Record Date {13}: \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                         .match(got[i])
                         .hasMatch(),
                     qPrintable(got[i]));
            continue;
        }
        QCOMPARE(got[i], want[i]);
    }

    // Read back: the header as written, and the map within 1e-4 eV.
    QFile f(path + ".emp");
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    const EMPHeader h = b.loadEMapHeader(in);
    QVERIFY(h.valid);
    QCOMPARE(h.width, 5);
    QCOMPARE(h.height, 4);
    QCOMPARE(h.binHalfWidth, 1);
    QCOMPARE(h.binHalfHeight, 1);
    QCOMPARE(h.areaX0, 0);
    QCOMPARE(h.areaX1, 5);
    QCOMPARE(h.areaY0, 0);
    QCOMPARE(h.areaY1, 4);
    QCOMPARE(h.stdEdgeEnergy, 7112.0);
    QCOMPARE(h.spacing, 3.13553);
    QCOMPARE(in.readLine(), want[19]); // left after the separator

    const QVector<double> before = mapValues(b.shiftMap);
    Body c;
    log.lines().clear();
    QVERIFY(c.loadEMap(goldenFile));
    QVERIFY(log.lines().first().startsWith("\"Start Reading EMP file \" "));
    QVERIFY(log.lines().last().startsWith("\"End Reading EMP file   \" "));
    QCOMPARE(c.imageW, 5); // no image yet: the map's size becomes the image size
    QCOMPARE(c.imageH, 4);
    const QVector<double> after = mapValues(c.shiftMap);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); i++)
        QVERIFY2(std::fabs(after[i] - before[i]) < 1e-4, qPrintable(QString("cell %1: %2 != %3").arg(i).arg(after[i]).arg(before[i])));
    QCOMPARE(c.calibScan.halfW, 1);
    QCOMPARE(c.calibScan.x1, 5);
    QVERIFY(c.shiftMap.imgValid);
}

void TstCalibration::empRoundTrip()
{
    Body &b = loadedBody(1, 0);
    b.ui.dispA->setSelectedArea(2, 1, 37, 6);
    b.execCalibration();
    const QVector<double> calibrated = mapValues(b.shiftMap);
    const AreaIterator scan = b.calibScan;
    const QString path = dir.filePath("roundtrip.emp");
    QVERIFY(b.saveEMap(path));

    // Read back with an empty edge energy: the file's E0 is the one used.
    b.calibCtrl->setEdgeEV("");
    b.clearShiftMap();
    QVERIFY(b.loadEMap(path));
    auto close = [](const QVector<double> &a, const QVector<double> &c) {
        if (a.size() != c.size())
            return false;
        for (int i = 0; i < a.size(); i++)
            if (!(std::fabs(a[i] - c[i]) < 1e-4))
                return false;
        return true;
    };
    QVERIFY(close(mapValues(b.shiftMap), calibrated));
    QCOMPARE(b.calibScan.x0, scan.x0);
    QCOMPARE(b.calibScan.x1, scan.x1);
    QCOMPARE(b.calibScan.y0, scan.y0);
    QCOMPARE(b.calibScan.halfW, scan.halfW);

    // A loaded map saved again without a standard keeps its values, also
    // when another crystal is chosen for the writing.
    Body c;
    QVERIFY(c.loadEMap(path));
    QVERIFY(c.calibStd.isEmpty());
    c.calibCtrl->SelCrystal->setCurrentIndex(3); // Ge(111)
    const QString again = dir.filePath("again.emp");
    QVERIFY(c.saveEMap(again));
    QVERIFY(readFile(again).contains("Spacing [nm]            : 3.26638\n"));
    Body d;
    QVERIFY(d.loadEMap(again));
    QVERIFY(close(mapValues(d.shiftMap), calibrated));
}

void TstCalibration::empLoadedAndSavedAgain_data()
{
    QTest::addColumn<bool>("standardLoaded"); // else read into a window without a standard
    QTest::newRow("the standard still loaded") << true;
    QTest::newRow("no standard loaded") << false;
}

void TstCalibration::empLoadedAndSavedAgain()
{
    // A map measured against Fe metal and saved, read back and saved again
    // by batch statements. In a window without a standard: the same file but
    // for its date, the standard and edge the file records. With the
    // standard still loaded the writer records that standard and its edge,
    // the same header; the map was read at the edge field's energy (Fe's
    // E0, not the half-height edge the file names), so the body holds the
    // shifts read there, turned into angles at the header's edge.
    QFETCH(bool, standardLoaded);
    Body &b = loadedBody(1, 1);
    const QString first = dir.filePath("fe-first.emp");
    const QString again = dir.filePath("fe-again.emp");
    QFile::remove(first);
    QFile::remove(again);
    QVERIFY(batchrun::run(b, QString("calib_load_std %1\ncalib_exec\ncalib_save_map %2").arg(feMetal, first)));
    const double edge = b.calibStd.halfHeightEnergy();
    QVERIFY2(std::fabs(b.calibCtrl->edgeEnergy() - edge) > 0.3, qPrintable(b.calibCtrl->EdgeEeV->text()));
    QVERIFY(b.shiftMap.width() > 0);

    std::unique_ptr<Body> own;
    Body *reader = &b;
    if (!standardLoaded) {
        own.reset(new Body);
        reader = own.get();
        QVERIFY(reader->calibStd.isEmpty());
    }
    QVERIFY(batchrun::run(*reader, QString("calib_load_map %1\ncalib_save_map %2").arg(first, again)));
    const QString log = b.batchCtrl->BatchLogs->toPlainText() + reader->batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(!log.contains("Err:"), qPrintable(log));

    const QStringList want = empLines(first);
    QVERIFY(want.contains("Std File Name           : " + feMetal));
    QVERIFY(want.contains("Std Edge Energy [eV]    : " + QString::number(edge, 'g', 6)));
    const QStringList got = empLines(again);
    QCOMPARE(got.size(), want.size());
    const int body = want.indexOf("##-----------------") + 1;
    QVERIFY(body > 0);
    int offsets = 0;
    for (int i = 0; i < want.size(); i++) {
        if (i < body || !standardLoaded)
            QCOMPARE(got[i], want[i]);
        if (i >= body)
            offsets += got[i].split(' ', Qt::SkipEmptyParts).size();
    }
    QCOMPARE(offsets, 41 * 6);
    // Not a map of zeros, which any edge energy reproduces.
    QVERIFY(want.last().isEmpty() && !want[want.size() - 2].split(' ', Qt::SkipEmptyParts).contains("0"));
    // Read back without a standard: the shifts the map held at the save.
    Body c;
    QVERIFY(c.loadEMap(again));
    const QVector<double> held = mapValues(reader->shiftMap);
    const QVector<double> back = mapValues(c.shiftMap);
    QCOMPARE(back.size(), held.size());
    for (int i = 0; i < back.size(); i++)
        QVERIFY2(std::fabs(back[i] - held[i]) < 1e-4,
                 qPrintable(QString("cell %1: %2 read back, %3 saved").arg(i).arg(back[i]).arg(held[i])));
}

void TstCalibration::empOtherEdgeEnergy()
{
    // With EdgeEeV set, every angle offset gives the shift at that energy.
    Body b;
    b.calibCtrl->setEdgeEV("8979");
    QVERIFY(b.loadEMap(goldenFile));
    const QStringList lines = QString::fromUtf8(readFile(goldenFile)).split('\n');
    // The header's "3.13553" is Si(111), read with its full spacing.
    const double d = 3.1355316;
    const double t0 = theta(8979, d);
    for (int y = 0; y < 4; y++) {
        const QStringList v = lines[19 + y].split(' ', Qt::SkipEmptyParts);
        QCOMPARE(v.size(), 5);
        for (int x = 0; x < 5; x++) {
            const double expected = 8979 - energyAt(v[x].toDouble() + t0, d);
            QVERIFY(std::fabs(b.shiftMap.valueAt(x, y) - expected) < 1e-9);
        }
    }
    // The same offsets mean larger shifts at the higher energy.
    QVERIFY(b.shiftMap.valueAt(0, 0) > 0.75 * 1.2);
    QCOMPARE(b.shiftMapEdgeEnergy, 8979.0);
}

void TstCalibration::empReadsOldMagicAndAnyLayout()
{
    // An old file, lines ended by CR LF, the body in one line and with more
    // numbers than pixels: the same map.
    QByteArray text = readFile(goldenFile);
    text.replace("###Korvelin::KRVL", "###KRVL");
    const int sep = text.indexOf("##-----------------\n") + 20;
    QByteArray body = text.mid(sep);
    body.replace('\n', ' ');
    text = text.left(sep) + body + " 1 2 3 junk\n";
    text.replace("\n", "\r\n");
    const QString path = dir.filePath("old.emp");
    writeFile(path, text);
    Body a, b;
    QVERIFY(a.loadEMap(goldenFile));
    QVERIFY(b.loadEMap(path));
    QCOMPARE(mapValues(b.shiftMap), mapValues(a.shiftMap));
}

void TstCalibration::empMalformed_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("withImage");     // an I1 series of 41 x 6 loaded
    QTest::addColumn<QStringList>("debug");  // "%1" stands for the file name
    QTest::addColumn<bool>("loads");

    const QByteArray golden = readFile(goldenFile);
    auto without = [&](const char *keyLine) {
        QByteArray t = golden;
        const int a = t.indexOf(keyLine);
        return t.remove(a, t.indexOf('\n', a) - a + 1);
    };
    auto with = [&](const char *from, const char *to) {
        QByteArray t = golden;
        return t.replace(from, to);
    };
    const QString invalid = "Invalid Energy Map Data File : %1";
    QTest::newRow("missing file") << QByteArray() << false << QStringList{"Can not open %1"} << false;
    QTest::newRow("empty file") << QByteArray("\n") << false << QStringList{"Not a emp file.", invalid} << false;
    QTest::newRow("no magic") << with("###Korvelin::KRVL", "###Korvelin::XafsSpectrum") << false
                              << QStringList{"Not a emp file.", invalid} << false;
    QTest::newRow("no separator") << with("##-----------------", "#------------------") << false
                                  << QStringList{invalid} << false;
    QTest::newRow("no width line") << without("Width [pix]             : ") << false << QStringList{invalid} << false;
    QTest::newRow("no height line") << without("Height [pix]  ") << false << QStringList{invalid} << false;
    QTest::newRow("no edge energy line") << without("Std Edge Energy") << false << QStringList{invalid} << false;
    QTest::newRow("no spacing line") << without("Spacing [nm]") << false << QStringList{invalid} << false;
    QTest::newRow("key in lower case") << with("Width [pix]             : 5", "width [pix]             : 5") << false
                                       << QStringList{invalid} << false;
    QTest::newRow("size of another image")
        << golden << true
        << QStringList{"Loading Energy Map size : 5 x 4 : is not matched to the current image size : 41 x 6"} << false;
    QTest::newRow("width 0") << with("Width [pix]             : 5", "Width [pix]             : 0") << false
                             << QStringList{"Energy Map size 0 x 4 is not a usable image size : %1"} << false;
    QTest::newRow("width not a number") << with("Width [pix]             : 5", "Width [pix]             : five") << false
                                        << QStringList{"Energy Map size 0 x 4 is not a usable image size : %1"} << false;
    QTest::newRow("negative height") << with("Height [pix]            : 4", "Height [pix]            : -4") << false
                                     << QStringList{"Energy Map size 5 x -4 is not a usable image size : %1"} << false;
    QTest::newRow("beyond the image cap")
        << with("Width [pix]             : 5", "Width [pix]             : 100000")
               .replace("Height [pix]            : 4", "Height [pix]            : 100000")
        << false << QStringList{"Energy Map size 100000 x 100000 is not a usable image size : %1"} << false;
    QTest::newRow("edge below the crystal's reach")
        << with("Std Edge Energy [eV]    : 7112", "Std Edge Energy [eV]    : 1000") << false
        << QStringList{"Energy Map edge energy 1000 eV and spacing 3.13553 A give no Bragg angle : %1"} << false;
    QTest::newRow("spacing 0") << with("Spacing [nm]            : 3.13553", "Spacing [nm]            : 0") << false
                               << QStringList{"Energy Map edge energy 7112 eV and spacing 0 A give no Bragg angle : %1"}
                               << false;
    // An edge energy or spacing whose angle is no angle a crystal reflects
    // at: with offsets of 0 and above, 1e30 eV read shifts of -1e30 eV, a
    // spacing of 1e10 A shifts of thousands of eV.
    auto raised = [&](const char *from, const char *to) {
        return with(from, to).replace("-0.00582654", "0.00582654").replace("-2.33147e-06", "0");
    };
    QTest::newRow("edge energy 1e30")
        << raised("Std Edge Energy [eV]    : 7112", "Std Edge Energy [eV]    : 1e30") << false
        << QStringList{"Energy Map edge energy 1e+30 eV and spacing 3.13553 A give no Bragg angle : %1"} << false;
    QTest::newRow("edge energy 300 keV, 0.38 degree")
        << raised("Std Edge Energy [eV]    : 7112", "Std Edge Energy [eV]    : 300000") << false
        << QStringList{"Energy Map edge energy 300000 eV and spacing 3.13553 A give no Bragg angle : %1"} << false;
    QTest::newRow("spacing 1e10") << raised("Spacing [nm]            : 3.13553", "Spacing [nm]            : 1e10")
                                  << false
                                  << QStringList{"Energy Map edge energy 7112 eV and spacing 1e+10 A give no Bragg "
                                                 "angle : %1"}
                                  << false;
    QTest::newRow("word in the body")
        << with("0.0288357 0 0 ", "0.0288357 0 zero ") << false
        << QStringList{"Energy Map value at line 23 column 13: \"zero\" is not a number : %1"} << false;
    QTest::newRow("nan in the body")
        << with("-0.00582654 \n0.0288357", "-0.00582654 \n  nan") << false
        << QStringList{"Energy Map value at line 23 column 3: \"nan\" is not a number : %1"} << false;
    QTest::newRow("two numbers short") << with("0 0 0 -2.33147e-06 \n", "0 0 \n") << false
                                       << QStringList{"run out!", "Energy Map body ends after 18 of 20 values : %1"}
                                       << false;
    QTest::newRow("cut in its body") << golden.left(golden.size() - 115) << false
                                     << QStringList{"run out!", "Energy Map body ends after 8 of 20 values : %1"}
                                     << false;
    // Offsets whose angle lies outside what the crystal reflects at: 1e300
    // turned 7000 eV into 1.9e10 eV.
    QTest::newRow("angle offset 1e300")
        << with("0.0288357 0 0 ", "0.0288357 1e300 0 ") << false
        << QStringList{"Energy Map value at line 23 column 11: the angle offset 1e300 gives no energy : %1"} << false;
    QTest::newRow("angle below 0") << with("0.0288357 0 0 ", "0.0288357 -17 0 ") << false
                                   << QStringList{"Energy Map value at line 23 column 11: the angle offset -17 gives "
                                                  "no energy : %1"}
                                   << false;
    QTest::newRow("angle beyond 90") << with("0.0288357 0 0 ", "0.0288357 74 0 ") << false
                                     << QStringList{"Energy Map value at line 23 column 11: the angle offset 74 gives "
                                                    "no energy : %1"}
                                     << false;
    // 16.14 degrees at 7112 eV less 15.9: an angle of 0.24 degree, 470 keV.
    QTest::newRow("angle below half a degree")
        << with("0.0288357 0 0 ", "0.0288357 -15.9 0 ") << false
        << QStringList{"Energy Map value at line 23 column 11: the angle offset -15.9 gives no energy : %1"} << false;
    QTest::newRow("more numbers than pixels") << golden + "1 2 3\n" << false << QStringList{} << true;
}

void TstCalibration::empSizeBoundByFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("debug"); // "%1" stands for the file name

    const QByteArray golden = readFile(goldenFile);
    const QByteArray header = golden.left(golden.indexOf("##-----------------\n") + 20);
    auto sized = [&](const char *w, const char *h) {
        return QByteArray(header)
            .replace("Width [pix]             : 5", QByteArray("Width [pix]             : ") + w)
            .replace("Height [pix]            : 4", QByteArray("Height [pix]            : ") + h);
    };
    QTest::newRow("268435456 x 1 without values")
        << sized("268435456", "1")
        << "Energy Map size 268435456 x 1 needs 268435456 values; the file of 558 bytes holds at most 279 : %1";
    QTest::newRow("1000000 x 24 over a short body")
        << sized("1000000", "24") + golden.mid(header.size())
        << "Energy Map size 1000000 x 24 needs 24000000 values; the file of 761 bytes holds at most 381 : %1";
    QTest::newRow("16384 x 16384 over a short body")
        << sized("16384", "16384") + golden.mid(header.size())
        << "Energy Map size 16384 x 16384 needs 268435456 values; the file of 762 bytes holds at most 381 : %1";
}

void TstCalibration::empSizeBoundByFile()
{
    // Loaded before any series, so that the header's size is not checked
    // against images: a header that declares more values than the file can
    // hold is refused before anything is reserved (268435456 x 1 reserved 2
    // GB and wrote "run out!" per value; 16384 x 16384 ended in bad_alloc
    // after minutes).
    QFETCH(QByteArray, content);
    QFETCH(QString, debug);
    Body &b = emptyBody();
    const QString path = dir.filePath(QString("sized-%1.emp").arg(QTest::currentDataTag()).replace(' ', '-'));
    writeFile(path, content);
    MessageCapture log;
    QVERIFY(!b.loadEMap(path));
    QCOMPARE(log.lines(), QStringList{QString(debug).arg(path)});
    QCOMPARE(b.eMapFileError, QString(debug).arg(path));
    QCOMPARE(b.imageW, -1);
    QCOMPARE(b.imageH, -1);
    QCOMPARE(b.shiftMap.width(), 0);
}

void TstCalibration::empEndlessInput_data()
{
    EndlessInput::addRows();
}

void TstCalibration::empEndlessInput()
{
    // Read as one endless line, /dev/zero as a ".emp" file took several GB
    // and ended in an abort; a pipe waited for ever. The map stays.
    QFETCH(QString, source);
    const QString file = EndlessInput::make(source, dir.path(), "###Korvelin::KRVL\n");
    QVERIFY(!file.isEmpty());
    Body &b = emptyBody();
    QVERIFY(b.loadEMap(goldenFile));
    const QVector<double> before = mapValues(b.shiftMap);
    MessageCapture log;
    QVERIFY(!b.loadEMap(file));
    const QStringList expected =
        source == "long"
            ? QStringList{"Energy Map header: " + EndlessInput::tooLong(2), "Invalid Energy Map Data File : " + file}
            : QStringList{"Energy Map file refused, " + EndlessInput::notRegular() + " : " + file};
    QCOMPARE(log.lines(), expected);
    QCOMPARE(b.eMapFileError, expected.last());
    QCOMPARE(mapValues(b.shiftMap), before);
}

void TstCalibration::mapAndSeriesOfOtherSizes()
{
    // A 5 x 4 map loaded before a 41 x 6 series was kept: it shifted the
    // wrong pixels, and "calib_save_map" wrote a 5 x 4 header over a 41 x 6
    // body, which loading refuses.
    Body b;
    QVERIFY(b.loadEMap(goldenFile));
    MessageCapture log;
    QVERIFY(loadSeries(b, shifted.i1Files, true));
    QVERIFY2(log.lines().count("The energy-shift map of 5 x 4 does not fit the images of 41 x 6: the map is cleared")
                 == 1,
             qPrintable(log.lines().join('\n')));
    QCOMPARE(b.shiftMap.width(), 0);
    QCOMPARE(b.shiftMap.height(), 0);
    QCOMPARE(b.shiftAt(1, 1), 0.0);

    // A map of the series' size stays when the series is loaded again.
    QVERIFY(loadSeries(b, shifted.i0Files, false));
    b.calibCtrl->loadStd(standard);
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    b.ui.dispA->resetImageViewWindow();
    b.execCalibration();
    const QVector<double> calibrated = mapValues(b.shiftMap);
    QCOMPARE(b.shiftMap.width(), 41);
    log.lines().clear();
    QVERIFY(loadSeries(b, shifted.i1Files, true));
    QVERIFY(!log.has("does not fit"));
    QCOMPARE(mapValues(b.shiftMap), calibrated);

    // The header gives the map's own size, whatever the walk kept with it.
    b.calibScan.init(7, 3, 1, 1, QRectF(0, 0, 7, 3), -1, -1);
    const QString path = dir.filePath("own-size.emp");
    QVERIFY(b.saveEMap(path));
    const QByteArray written = readFile(path);
    QVERIFY(written.contains("Width [pix]             : 41\n"));
    QVERIFY(written.contains("Height [pix]            : 6\n"));
    Body c;
    QVERIFY(c.loadEMap(path));
    QCOMPARE(c.shiftMap.width(), 41);
    QCOMPARE(c.shiftMap.height(), 6);
    const QVector<double> back = mapValues(c.shiftMap);
    for (int i = 0; i < back.size(); i++)
        QVERIFY2(std::fabs(back[i] - calibrated[i]) < 1e-3, qPrintable(QString("%1: %2 %3").arg(i).arg(back[i]).arg(calibrated[i])));

    // An empty map is no file.
    b.clearShiftMap();
    log.lines().clear();
    QVERIFY(!b.saveEMap(dir.filePath("empty.emp")));
    QCOMPARE(log.lines(), QStringList{"Energy map not saved: the map is empty : " + dir.filePath("empty.emp")});
    QVERIFY(!QFile::exists(dir.filePath("empty.emp")));
}

void TstCalibration::empMalformed()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withImage);
    QFETCH(QStringList, debug);
    QFETCH(bool, loads);

    Body &b = withImage ? loadedBody(0, 0) : emptyBody();
    // The map before: a small file of the right size, when one can be.
    QVector<double> before;
    if (!withImage) {
        QVERIFY(b.loadEMap(goldenFile));
        b.shiftMap.setData(2, 2, 0, 0, 5.0);
        before = mapValues(b.shiftMap);
    }
    const int w = b.imageW, h = b.imageH;
    const QString path = dir.filePath(QString("malformed-%1.emp").arg(QTest::currentDataTag()).replace(' ', '-'));
    QFile::remove(path);
    if (!content.isEmpty())
        writeFile(path, content);

    MessageCapture log;
    QCOMPARE(b.loadEMap(path), loads);
    QStringList expected;
    for (const QString &l : debug)
        expected << QString(l).replace("%1", path);
    QStringList got = log.lines();
    // The time-stamped start and end lines of a load that reads the body.
    got.erase(std::remove_if(got.begin(), got.end(), [](const QString &l) { return l.contains(" EMP file "); }),
              got.end());
    QCOMPARE(got, expected);
    QCOMPARE(b.imageW, w);
    QCOMPARE(b.imageH, h);
    if (loads) {
        // The numbers beyond the map are not read.
        Body g;
        QVERIFY(g.loadEMap(goldenFile));
        QCOMPARE(mapValues(b.shiftMap), mapValues(g.shiftMap));
    } else if (!withImage) {
        QCOMPARE(mapValues(b.shiftMap), before);
    } else {
        QCOMPARE(b.shiftMap.width(), 0);
    }
}

void TstCalibration::empSaveRefused()
{
    // No standard and no energy kept with the map: nothing is written.
    Body b;
    setGoldenMap(b);
    b.shiftMapEdgeEnergy = 0;
    const QString path = dir.filePath("no-energy.emp");
    MessageCapture log;
    QVERIFY(!b.saveEMap(path));
    QCOMPARE(log.lines(), QStringList{"Energy map not saved: no standard and no edge energy of the map : " + path});
    QVERIFY(!QFile::exists(path));

    // An edge the crystal cannot reach.
    b.shiftMapEdgeEnergy = 1500;
    log.lines().clear();
    QVERIFY(!b.saveEMap(path));
    QCOMPARE(log.lines(), QStringList{"Energy map not saved: no Bragg angle for 1500 eV with d = 3.1355316 A : " + path});
    QVERIFY(!QFile::exists(path));

    // A folder that does not exist.
    b.shiftMapEdgeEnergy = 7112;
    const QString nowhere = dir.filePath("no/such/folder/map.emp");
    log.lines().clear();
    QVERIFY(!b.saveEMap(nowhere));
    QCOMPARE(log.lines(), QStringList{"Can not open " + nowhere});

    // With a standard, its edge is the one written.
    Body c;
    setGoldenMap(c);
    c.shiftMapEdgeEnergy = 0;
    c.calibCtrl->loadStd(standard);
    QVERIFY(c.saveEMap(path));
    const double e0 = c.calibStd.crossX(0.5, Spectrum::Rising);
    QVERIFY(readFile(path).contains(QByteArray("Std Edge Energy [eV]    : ") + QByteArray::number(e0, 'g', 6) + "\n"));
    QVERIFY(readFile(path).contains(("Std File Name           : " + standard + "\n").toUtf8()));
}

void TstCalibration::empSaveRefusedWhenNotReadBack_data()
{
    // The golden map at an edge of 7112 eV on Si(111), one pixel given
    // another shift: its edge, 7112 eV less the shift, must have an angle
    // the crystal reflects at (0.5 to 90 degrees; 90 degrees is 1977.07 eV),
    // or the file could not be read back.
    QTest::addColumn<double>("shift");
    QTest::addColumn<QString>("edge"); // empty: the map is saved
    QTest::newRow("edge at 1850 eV") << 5262.0 << "1850";
    QTest::newRow("edge at -88 eV") << 7200.0 << "-88";
    QTest::newRow("edge at 0 eV") << 7112.0 << "0";
    QTest::newRow("edge at 300 keV, 0.38 degree") << -292888.0 << "300000";
    QTest::newRow("shift not a number") << std::nan("") << "nan";
    QTest::newRow("edge at 1980 eV, 87 degrees: saved") << 5132.0 << QString();
    QTest::newRow("edge at 200 keV, 0.57 degree: saved") << -192888.0 << QString();
}

void TstCalibration::empSaveRefusedWhenNotReadBack()
{
    QFETCH(double, shift);
    QFETCH(QString, edge);
    Body b;
    setGoldenMap(b);
    b.shiftMap.setData(2, 1, 0, 0, shift);
    const QString path = dir.filePath(QString("unreadable-%1.emp").arg(QTest::currentDataTag()).replace(' ', '-'));
    // A file of that name before: kept as it was when nothing is saved.
    writeFile(path, "an earlier file\n");
    MessageCapture log;
    const bool saved = b.saveEMap(path);
    if (!edge.isEmpty()) {
        QVERIFY(!saved);
        const QString why = QString("Energy map not saved: no Bragg angle for %1 eV with d = 3.1355316 A, the edge "
                                    "7112 eV less the shift %2 eV of pixel (2, 1) : ")
                                .arg(edge, QString::number(shift, 'g', 8))
                            + path;
        QCOMPARE(log.lines(), QStringList{why});
        QCOMPARE(b.eMapFileError, why);
        QCOMPARE(readFile(path), QByteArray("an earlier file\n"));
        return;
    }
    // Saved: read back, the pixel has its shift to the six digits of its
    // angle offset (at small angles they hold the energy to a few eV).
    QVERIFY2(saved, qPrintable(b.eMapFileError));
    Body c;
    QVERIFY2(c.loadEMap(path), qPrintable(c.eMapFileError));
    const double d = 3.1355316;
    const double offset = QString::number(theta(7112 - shift, d) - theta(7112, d), 'g', 6).toDouble();
    const double expected = 7112 - energyAt(offset + theta(7112, d), d);
    QVERIFY(std::fabs(expected - shift) < 1e-3 * std::fabs(shift));
    QVERIFY2(std::fabs(c.shiftMap.valueAt(2, 1) - expected) < 1e-6 * std::fabs(shift),
             qPrintable(QString("%1, the offset gives %2").arg(c.shiftMap.valueAt(2, 1), 0, 'g', 12).arg(expected, 0, 'g', 12)));
    QCOMPARE(c.shiftMap.valueAt(2, 3), 0.0);
}

void TstCalibration::empOfAnEdgeWithoutAngleRefused()
{
    // Calibrated against a standard whose edge lies at 1850 eV, far below
    // the series, then Fe metal loaded as the standard: every pixel's edge,
    // Fe's edge less its shift of about 5262 eV, lies near 1850 eV, where
    // Si(111) reflects at no angle. The save is refused, in the batch with
    // its "Err:" line and in the panel with a notice, and no file is left.
    Body &b = loadedBody(1, 1);
    CalibCtrl &c = *b.calibCtrl;
    XafsSpectrum fe;
    QVERIFY(fe.load(feMetal));
    const QString low = dir.filePath("edge-at-1850.dat");
    QVERIFY(writeFeMetal(low, 1850 - fe.halfHeightEnergy(), 0));
    const QString map = dir.filePath("b.emp");
    QFile::remove(map);
    QVERIFY(batchrun::run(b, QString("calib_load_std %1\ncalib_exec\ncalib_load_std %2\ncalib_save_map %3\n"
                                     "calib_load_map %3")
                                 .arg(low, feMetal, map)));
    QVERIFY2(c.DEAvr->text().toDouble() > 5000, qPrintable(c.DEAvr->text()));
    const QString log = b.batchCtrl->BatchLogs->toPlainText();
    const QString err = "Err: calib_save_map " + map
                        + ": the energy-shift map was not saved: Energy map not saved: no Bragg angle for 18";
    QVERIFY2(log.contains(err), qPrintable(log));
    QVERIFY2(log.contains(" with d = 3.1355316 A, the edge "), qPrintable(log));
    QVERIFY(!QFile::exists(map));

    // The panel's Save: the user is told.
    c.show();
    QVERIFY(noticecheck::chooseInDialog(c.SaveMap, map));
    const QStringList shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("The energy-shift map was not saved. | Energy map not saved: no Bragg angle for "
                                      "18"),
             qPrintable(shown.first()));
    QVERIFY(!QFile::exists(map));
    c.hide();
}

void TstCalibration::empFailedWriteLeavesNoFile()
{
    // A disk that fills up while the body is written: the earlier file under
    // the name stays as it was, and no partial file is left.
    Body b;
    b.imageW = 400;
    b.imageH = 300;
    b.calibScan.init(400, 300, 0, 0, QRectF(0, 0, 400, 300), -1, -1);
    b.shiftMap.resetToArea(b.calibScan);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 400; x++)
            b.shiftMap.setData(x, y, 0, 0, 0.001 * (x + y));
    b.shiftMapEdgeEnergy = 7112;
    QTemporaryDir small;
    const QString path = small.filePath("full.emp");
    writeFile(path, "earlier contents\n");

    MessageCapture log;
    bool saved;
    {
        FileSizeLimit full(64 * 1024);
        QVERIFY(full.active);
        saved = b.saveEMap(path);
    }

    QVERIFY(!saved);
    QVERIFY(log.lines().last().startsWith("Can not write " + path + " : "));
    QCOMPARE(readFile(path), QByteArray("earlier contents\n"));
    QCOMPARE(QDir(small.path()).entryList(QDir::Files), QStringList{"full.emp"});
}

void TstCalibration::panelScreenshots_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void TstCalibration::panelScreenshots()
{
    QFETCH(bool, japanese);
    QTranslator translator;
    if (japanese) {
        QVERIFY(translator.load(":/Korvelin_ja_JP.qm"));
        QCoreApplication::installTranslator(&translator);
    }
    {
        CalibCtrl c;
        c.loadStd(standard);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        if (japanese) {
            QCOMPARE(c.windowTitle(), QString::fromUtf8("エネルギー較正"));
            QCOMPARE(c.ExecCalib->text(), QString::fromUtf8("較正実行"));
        }
        QCOMPARE(PanelCheck::clippedChildren(&c).join(","), QString());
        QVERIFY(c.width() >= 643);
        const QPixmap shot = c.grab();
        QCOMPARE(shot.size(), c.size());
        if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG"))
            shot.save(qEnvironmentVariable("KORVELIN_SAVE_PNG") + "/calibctrl-" + QTest::currentDataTag() + ".png");
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TstCalibration)
#include "tst_calibration.moc"


void TstCalibration::standardWithoutEdgeRefused_data()
{
    // A spectrum that does not rise through an edge gives the calibration
    // nothing to measure against: its half-height energy is its first point
    // (flat, falling everywhere) or wherever it happens to rise (a falling
    // edge, at 7837 eV). Each one is refused at loading. The jump named is
    // the one its values were judged by, whatever lines the standard is
    // fitted with: a flat one was said to jump by 1 (its unfitted pre-edge
    // line read 0), by "nan" with Victoreen lines.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("victoreen"); // the standard's background lines
    QTest::addColumn<QString>("why");    // after "<file>: " (batch: "is not taken: ")
    const QString none = "it has no edge to calibrate against: its values run from %1 to %2 and its edge jump is %3";
    const QString falls = "its absorption falls through the edge: a standard must rise through its edge to calibrate "
                          "against";
    QTest::newRow("flat, 200 points of mu 1") << "flat" << false << none.arg("1", "1", "0");
    QTest::newRow("flat, Victoreen lines") << "flat" << true << none.arg("1", "1", "0");
    QTest::newRow("a step of a ten-millionth") << "faint" << false << none.arg("1", "1", "1e-07");
    QTest::newRow("a step of a ten-millionth, Victoreen lines") << "faint" << true << none.arg("1", "1", "1e-07");
    QTest::newRow("falling step") << "falling step" << false << falls;
    QTest::newRow("Fe metal falling through its edge") << "falling Fe" << false << falls;
}

void TstCalibration::standardWithoutEdgeRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, victoreen);
    QFETCH(QString, why);
    const QString file = dir.filePath("no-edge-" + QString(kind).replace(' ', '-') + ".dat");
    if (kind == "falling Fe") {
        QVERIFY(writeFeMetal(file, 0, 3.5));
    } else {
        QVector<double> x, y;
        for (int i = 0; i < 200; i++) {
            x << 7000 + i;
            if (kind == "flat")
                y << 1.0;
            else if (kind == "faint")
                y << (i < 100 ? 1.0 : 1.0 + 1e-7);
            else
                y << (i < 100 ? 2.0 : 1.0);
        }
        QVERIFY(writeSpectrum(file, x, y));
    }

    // From a batch: the standard is not taken, and the calibration after it
    // says there is none; the map measured before stays, as does the edge
    // energy the panel shows.
    Body &b = loadedBody(1, 1);
    QVERIFY(b.execCalibration());
    // The standard's lines for this row; the shared window gets its own back.
    struct Lines
    {
        CalibCtrl *c;
        ~Lines() { c->StdBGSimple->setChecked(true); }
    } lines{b.calibCtrl};
    (victoreen ? b.calibCtrl->StdBGVictreen : b.calibCtrl->StdBGSimple)->setChecked(true);
    const QVector<double> map = mapValues(b.shiftMap);
    const QString edgeField = b.calibCtrl->EdgeEeV->text();
    QVERIFY(batchrun::run(b, QString("calib_load_std %1\ncalib_exec").arg(file)));
    const QString log = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(log.contains("Err: calib_load_std " + file + ": the standard spectrum " + file + " is not taken: " + why
                          + "\n"),
             qPrintable(log));
    QVERIFY2(log.contains("Err: calib_exec: no standard spectrum is loaded\n"), qPrintable(log));
    QCOMPARE(log.count("Err:"), 2);
    QVERIFY(b.calibStd.isEmpty());
    QVERIFY(b.plotWindow->reference.isEmpty());
    QCOMPARE(b.calibCtrl->SelectStd->ui->Selected->text(), QString());
    QCOMPARE(b.calibCtrl->EdgeEeV->text(), edgeField);
    QCOMPARE(mapValues(b.shiftMap), map);
    QCOMPARE(noticecheck::take(), QStringList());

    // Picked in the panel: the user is told why.
    b.calibCtrl->show();
    QVERIFY(noticecheck::chooseInDialog(b.calibCtrl->SelectStd->ui->Select, file));
    const QStringList shown = noticecheck::take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("The standard spectrum was not loaded. | " + file + ": " + why),
             qPrintable(shown.first()));
    QVERIFY(b.calibStd.isEmpty());
    b.calibCtrl->hide();
}

void TstCalibration::edgeOutsideTheSeriesWarns_data()
{
    // Fe metal with its energies moved: a standard of another edge measures
    // the distance between the edges (27 keV against this 7 keV series gave
    // shifts of -20 keV without a word). The calibration runs and warns.
    QTest::addColumn<double>("shift"); // of the standard's energies, eV
    QTest::addColumn<QString>("warning"); // empty: none
    const QString outside = "the standard's edge at %1 eV lies outside the energies of the I1 images, 7060.00 to "
                            "7180.00 eV: every shift is mostly the distance between them";
    QTest::newRow("edge at 27 keV") << 20000.0 << outside.arg("27119.26");
    QTest::newRow("edge below the series") << -500.0 << outside.arg("6619.26");
    QTest::newRow("edge inside the series") << 0.0 << QString();
    QTest::newRow("edge 55 eV up, inside") << 55.0 << QString();
}

void TstCalibration::edgeOutsideTheSeriesWarns()
{
    QFETCH(double, shift);
    QFETCH(QString, warning);
    const QString file = dir.filePath(QString("fe-moved-%1.dat").arg(shift));
    QVERIFY(writeFeMetal(file, shift, 0));

    Body &b = loadedBody(1, 1);
    QVERIFY(batchrun::run(b, QString("calib_load_std %1\ncalib_exec").arg(file)));
    const QString log = b.batchCtrl->BatchLogs->toPlainText();
    QVERIFY2(!log.contains("Err:"), qPrintable(log));
    if (warning.isEmpty())
        QVERIFY2(!log.contains("Warn:"), qPrintable(log));
    else
        QVERIFY2(log.contains("Warn: calib_exec: " + warning + "\n"), qPrintable(log));
    QCOMPARE(log.count("Warn:"), warning.isEmpty() ? 0 : 1);
    // It ran: every shift is the block's edge against the standard's.
    QCOMPARE(b.shiftMap.width(), 41);
    QVERIFY(std::fabs(b.calibCtrl->DEAvr->text().toDouble() + shift) < 10);
    QCOMPARE(noticecheck::take(), QStringList());

    // Exec in the panel: the same in a notice.
    b.clearShiftMap();
    b.calibCtrl->show();
    QTest::mouseClick(b.calibCtrl->ExecCalib, Qt::LeftButton);
    QCOMPARE(b.shiftMap.width(), 41);
    const QStringList shown = noticecheck::take();
    if (warning.isEmpty())
        QCOMPARE(shown, QStringList());
    else
        QCOMPARE(shown, QStringList{"The standard's edge lies outside the energies of the series. | " + warning});
    b.calibCtrl->hide();
}
