// The residual-absorption maps and the Fourier correlation of the main
// window: the maps against the lines of the cursor spectrum at every block
// centre, the ratio map with uncovered cells and non-finite cells, and the
// "Res" lines of the correlation against a direct transform of box sums
// taken from the series' own formulas.
#include <QtTest>
#include <QTemporaryDir>

#include <cmath>
#include <complex>
#include <memory>

#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "ColorBar.h"
#include "Globals.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "MessageCapture.h"
#include "SyntheticSeries.h"

namespace {

bool loadBoth(Body &b, const SyntheticSeries::Series &s)
{
    return loadSeries(b, s.i1Files, true) && loadSeries(b, s.i0Files, false);
}

// The whole image as the scan area, no selection, no shift map.
void wholeImage(Body &b, int hw, int vw)
{
    b.ui.HWidth->setText(QString::number(hw));
    b.ui.VWidth->setText(QString::number(vw));
    b.ui.dispA->selecting = false;
    b.ui.dispA->selected = false;
    b.ui.dispA->resetImageViewWindow();
    b.clearShiftMap();
}

void select(Body &b, const QRectF &r)
{
    b.ui.dispA->selection = r;
    b.ui.dispA->selected = true;
}

// Centre of the block that covers column c of a walk along [lo, hi) with
// half width h and step 2h+1; -1 when no block covers it.
int centreCovering(int c, int lo, int hi, int h)
{
    if (c < lo)
        return -1;
    const int step = 2 * h + 1;
    const int centre = lo + h + (c - lo) / step * step;
    if (centre >= hi)
        return -1;
    return std::abs(c - centre) <= h ? centre : -1;
}

// The debug lines that begin with "Res".
QStringList resLines()
{
    QStringList res;
    for (const QString &l : MessageCapture::lines())
        if (l.startsWith(QLatin1String("Res ")))
            res << l.trimmed();
    return res;
}

// A line as the debug output writes it.
QString resLine(int k, double sgg, double shh, double sgh)
{
    QString s;
    QDebug(&s) << "Res" << k << sgg << shh << sgh << sgh / std::sqrt(std::fabs(sgg * shh));
    return s.trimmed();
}

} // namespace

class TstBodyResidual : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonsAndDefaults();
    void mapsAreTheCursorLines_data();
    void mapsAreTheCursorLines();
    void displayShowsTheSelectedMap_data();
    void displayShowsTheSelectedMap();
    void uncoveredCellsGiveTheMinimum();
    void nonFiniteRatioRenders();
    void nothingWithoutImages();
    void fourierAgainstDirectTransform_data();
    void fourierAgainstDirectTransform();
    void fourierOfOneImage();
    void batchCommand();
    void cleanupTestCase();

private:
    Body &loadedBody();

    QTemporaryDir dir;
    SyntheticSeries::Series edge;  // 11 x 9 pixels, 41 energies over the Fe K edge
    SyntheticSeries::Series small; // 9 x 7 pixels, 8 energies
    std::unique_ptr<Body> loaded;
};

void TstBodyResidual::initTestCase()
{
    Q_INIT_RESOURCE(korvelin);
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 11;
    o.height = 9;
    o.energies = SyntheticSeries::evenEnergies(7020, 7300, 41);
    edge = SyntheticSeries::write(dir.filePath("edge"), o);
    QVERIFY2(edge.ok, qPrintable(edge.error));

    SyntheticSeries::Options s;
    s.width = 9;
    s.height = 7;
    s.energies = SyntheticSeries::evenEnergies(7080, 7150, 8);
    small = SyntheticSeries::write(dir.filePath("small"), s);
    QVERIFY2(small.ok, qPrintable(small.error));
}

Body &TstBodyResidual::loadedBody()
{
    if (!loaded) {
        loaded.reset(new Body);
        if (!loadBoth(*loaded, edge))
            qFatal("the series did not load");
    }
    mainColorBar = loaded->ui.CBar;
    return *loaded;
}

void TstBodyResidual::buttonsAndDefaults()
{
    Body b;
    QVERIFY(b.ui.ExecFourierA->isEnabled());
    QVERIFY(b.analyzer->ui.AskRAAnalyze->isEnabled());
    QCOMPARE(b.analyzer->ui.RAAtEV->text(), QString("8200"));
    QCOMPARE(b.analyzer->ui.RAFactor->text(), QString("1.0"));
    QVERIFY(b.raDMutOut == nullptr && b.raRestOut == nullptr && b.raRatioOut == nullptr);
    QCOMPARE(b.raFactor, 0.0);
    QCOMPARE(b.raEnergy, 0.0);

    // A click on each button runs its analysis.
    QVERIFY(loadBoth(b, small));
    wholeImage(b, 1, 1);
    b.analyzer->show();
    QTest::mouseClick(b.analyzer->ui.AskRAAnalyze, Qt::LeftButton);
    QCOMPARE(b.raDMutOut, &b.analyzer->raDMutMap);
    QCOMPARE(b.raRestOut, &b.analyzer->raRestMap);
    QCOMPARE(b.raRatioOut, &b.analyzer->raRatioMap);
    QCOMPARE(b.raEnergy, 8200.0);
    QCOMPARE(b.raFactor, 1.0);
    for (Analyzed2DRes *m : {b.raDMutOut, b.raRestOut, b.raRatioOut}) {
        QCOMPARE(m->width(), 9);
        QCOMPARE(m->height(), 7);
        QCOMPARE(m->no(), -1);
        QVERIFY(m->imgValid);
        QVERIFY(m->minValue < m->maxValue);
    }
    {
        MessageCapture capture;
        b.show();
        QTest::mouseClick(b.ui.ExecFourierA, Qt::LeftButton);
        QVERIFY(capture.has("2da FA 1:"));
        QCOMPARE(resLines().size(), small.energies.size());
    }
    b.analyzer->hide();
}

void TstBodyResidual::mapsAreTheCursorLines_data()
{
    QTest::addColumn<QString>("energyText");
    QTest::addColumn<QString>("factorText");
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::addColumn<bool>("victoreen");
    QTest::addColumn<double>("energy");
    QTest::addColumn<double>("factor");

    // The window's defaults: rest = 2 pre - post at 8200 eV, the lines
    // extrapolated beyond the series.
    QTest::newRow("defaults") << "8200" << "1.0" << 1 << 1 << true << 8200.0 << 1.0;
    QTest::newRow("defaults, straight lines") << "8200" << "1.0" << 1 << 1 << false << 8200.0 << 1.0;
    // Factor 0: the rest is the pre-edge line's value.
    QTest::newRow("factor 0") << "7200" << "0" << 1 << 1 << true << 7200.0 << 0.0;
    // One pixel per block; blocks of 5 x 1 that leave the last column out.
    QTest::newRow("half widths 0") << "7150" << "0.5" << 0 << 0 << true << 7150.0 << 0.5;
    QTest::newRow("wide blocks") << "7300" << "-2" << 2 << 0 << false << 7300.0 << -2.0;
    // Text that is no number reads 0.
    QTest::newRow("no number") << "eV" << "x" << 1 << 3 << true << 0.0 << 0.0;
}

void TstBodyResidual::mapsAreTheCursorLines()
{
    QFETCH(QString, energyText);
    QFETCH(QString, factorText);
    QFETCH(int, hw);
    QFETCH(int, vw);
    QFETCH(bool, victoreen);
    QFETCH(double, energy);
    QFETCH(double, factor);

    Body &b = loadedBody();
    wholeImage(b, hw, vw);
    (victoreen ? b.calibCtrl->TargetBGVictreen : b.calibCtrl->TargetBGSimple)->setChecked(true);
    b.analyzer->ui.RAAtEV->setText(energyText);
    b.analyzer->ui.RAFactor->setText(factorText);
    b.startRA2DAnalysis();
    QCOMPARE(b.raEnergy, energy);
    QCOMPARE(b.raFactor, factor);

    Analyzed2DRes &dmut = b.analyzer->raDMutMap;
    Analyzed2DRes &rest = b.analyzer->raRestMap;
    Analyzed2DRes &ratio = b.analyzer->raRatioMap;
    const int w = edge.model.opt.width;
    const int h = edge.model.opt.height;
    QCOMPARE(dmut.width(), w);
    QCOMPARE(rest.height(), h);

    // Every cell holds the values of its block, from the lines of the
    // cursor spectrum at the block centre; cells no block covers hold 0.
    int uncovered = 0;
    double m = 1e300;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cx = centreCovering(x, 0, w, hw);
            const int cy = centreCovering(y, 0, h, vw);
            double jump = 0, r = 0;
            if (cx >= 0 && cy >= 0) {
                b.showXafsSpectrum(cx, cy);
                const XafsSpectrum &s = b.analyzer->lastSpectrum;
                QCOMPARE(s.victoreen, victoreen);
                const double pre = s.preEdge.interpolate(energy);
                const double post = s.postEdge.interpolate(energy);
                jump = post - pre;
                r = pre - factor * jump;
                QVERIFY(std::isfinite(r) && jump != 0);
                if (factor == 1.0)
                    QVERIFY(std::fabs(r - (2 * pre - post)) <= 1e-12 * std::fabs(r) + 1e-12);
                if (factor == 0.0)
                    QCOMPARE(r, pre);
            } else {
                ++uncovered;
            }
            QCOMPARE(dmut.valueAt(x, y), jump);
            QCOMPARE(rest.valueAt(x, y), r);
            m = std::min(m, r);
        }
    }
    // 11 columns in blocks of 5 leave the last one out; 9 rows in blocks of
    // 7 the last two.
    if (hw == 2)
        QCOMPARE(uncovered, h);
    if (vw == 3)
        QCOMPARE(uncovered, 2 * w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double r = rest.valueAt(x, y) - m;
            const double expected = r / (dmut.valueAt(x, y) + r);
            const double got = ratio.valueAt(x, y);
            if (std::isnan(expected))
                QVERIFY(std::isnan(got));
            else
                QCOMPARE(got, expected);
        }
    }
    for (Analyzed2DRes *map : {&dmut, &rest, &ratio}) {
        QVERIFY(map->imgValid);
        QCOMPARE(map->img()->size(), QSize(w, h));
        QVERIFY(std::isfinite(map->minValue) && std::isfinite(map->maxValue));
    }
    if (const QByteArray png = qgetenv("KORVELIN_SAVE_PNG"); !png.isEmpty()) {
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_').replace(',', "");
        dmut.img()->scaled(w * 20, h * 20).save(QString("%1/ra-dmut-%2.png").arg(QString(png), tag));
        ratio.img()->scaled(w * 20, h * 20).save(QString("%1/ra-ratio-%2.png").arg(QString(png), tag));
    }
}

// In residual-absorption mode the analysis window's "Show" choice picks one
// of the three maps; the run makes it the display's.
void TstBodyResidual::displayShowsTheSelectedMap_data()
{
    QTest::addColumn<int>("choice"); // after the reference rows
    QTest::newRow("dmut") << 0;
    QTest::newRow("rest") << 1;
    QTest::newRow("ratio") << 2;
}

void TstBodyResidual::displayShowsTheSelectedMap()
{
    QFETCH(int, choice);
    Body b;
    QVERIFY(loadBoth(b, small));
    wholeImage(b, 1, 1);
    b.analyzer->selectAnalysisMode(1);
    b.analyzer->selectImage(b.analyzer->refs.size() + choice);
    // Chosen before any run: there is no map to show yet.
    b.ui.ShowResAnalysis->setChecked(true);
    QVERIFY(b.ui.dispA->result == nullptr);
    b.startRA2DAnalysis();
    Analyzed2DRes *maps[] = {&b.analyzer->raDMutMap, &b.analyzer->raRestMap, &b.analyzer->raRatioMap};
    QCOMPARE(b.ui.dispA->result, maps[choice]);
    QVERIFY(b.ui.dispA->resultMode);
}

void TstBodyResidual::uncoveredCellsGiveTheMinimum()
{
    Body &b = loadedBody();
    b.calibCtrl->TargetBGVictreen->setChecked(true);
    b.analyzer->ui.RAAtEV->setText("7100");
    b.analyzer->ui.RAFactor->setText("0");

    // Over the whole image the rests are the pre-edge values, all above 0.
    wholeImage(b, 0, 0);
    b.startRA2DAnalysis();
    const Analyzed2DRes &rest = b.analyzer->raRestMap;
    const Analyzed2DRes &dmut = b.analyzer->raDMutMap;
    const Analyzed2DRes &ratio = b.analyzer->raRatioMap;
    double m = 1e300;
    for (int y = 0; y < rest.height(); ++y)
        for (int x = 0; x < rest.width(); ++x)
            m = std::min(m, rest.valueAt(x, y));
    QVERIFY(m > 0.1);
    QCOMPARE(ratio.valueAt(3, 3), (rest.valueAt(3, 3) - m) / (dmut.valueAt(3, 3) + rest.valueAt(3, 3) - m));

    // A selection reaching past the image: the cells outside it keep 0,
    // which becomes the minimum; 0 / 0 there.
    select(b, QRectF(2, 3, 40, 3));
    b.startRA2DAnalysis();
    QCOMPARE(rest.width(), 11);
    QCOMPARE(b.raScan.x1, 11); // clipped to the image
    for (int y = 0; y < rest.height(); ++y) {
        for (int x = 0; x < rest.width(); ++x) {
            const double r = rest.valueAt(x, y);
            const double d = dmut.valueAt(x, y);
            const bool inside = x >= 2 && y >= 3 && y < 6;
            QCOMPARE(r > 0, inside);
            if (inside)
                QCOMPARE(ratio.valueAt(x, y), r / (d + r));
            else
                QVERIFY(std::isnan(ratio.valueAt(x, y)));
        }
    }
    QVERIFY(ratio.minValue > 0 && ratio.maxValue < 1);

    // A selection wholly outside the image runs nothing: the maps stay.
    select(b, QRectF(20, 20, 5, 5));
    b.startRA2DAnalysis();
    QCOMPARE(ratio.valueAt(3, 4), rest.valueAt(3, 4) / (dmut.valueAt(3, 4) + rest.valueAt(3, 4)));
    wholeImage(b, 0, 0);
}

// A small map set by hand: equal rests over a block of dmut 0 give NaN, a
// dmut that cancels the rest's excess an infinity; neither reaches the
// range, and both render as the ends of the scale.
void TstBodyResidual::nonFiniteRatioRenders()
{
    Body b;
    mainColorBar = b.ui.CBar;
    AreaIterator a;
    a.init(3, 2, 0, 0, QRectF(0, 0, 3, 2), -1, -1);
    b.raDMutOut = &b.analyzer->raDMutMap;
    b.raRestOut = &b.analyzer->raRestMap;
    b.raRatioOut = &b.analyzer->raRatioMap;
    for (Analyzed2DRes *map : {b.raDMutOut, b.raRestOut, b.raRatioOut})
        map->resetToArea(a);
    const double rests[2][3] = {{0.5, 0.5, 0.5}, {0.9, 0.7, 0.5}};
    const double dmuts[2][3] = {{0.0, 0.2, -0.2}, {-0.4, 0.3, 1.0}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            b.raRestOut->setData(x, y, 0, 0, rests[y][x]);
            b.raDMutOut->setData(x, y, 0, 0, dmuts[y][x]);
        }
    }
    b.generateRAResImage();
    const Analyzed2DRes &ratio = *b.raRatioOut;
    QVERIFY(std::isnan(ratio.valueAt(0, 0)));
    QCOMPARE(ratio.valueAt(1, 0), 0.0);
    QVERIFY(std::isinf(ratio.valueAt(0, 1)) && ratio.valueAt(0, 1) > 0);
    QCOMPARE(ratio.valueAt(1, 1), 0.2 / 0.5);
    QCOMPARE(ratio.minValue, 0.0);
    QCOMPARE(ratio.maxValue, 0.4);
    QVERIFY(ratio.imgValid);
    const QImage &img = *b.raRatioOut->img();
    QCOMPARE(img.size(), QSize(3, 2));
    QCOMPARE(img.pixel(0, 0), img.pixel(1, 0)); // NaN: the lowest colour
    QCOMPARE(img.pixel(0, 1), img.pixel(1, 1)); // +inf: the top colour
    QVERIFY(img.pixel(0, 0) != img.pixel(0, 1));
}

void TstBodyResidual::nothingWithoutImages()
{
    Body b;
    AreaIterator a;
    a.init(2, 2, 0, 0, QRectF(0, 0, 2, 2), -1, -1);
    b.analyzer->raRestMap.resetToArea(a);
    b.analyzer->raRestMap.setData(1, 1, 0, 0, 7.0);
    MessageCapture capture;
    emit b.analyzer->askRAAnalyze();
    b.execFourierA();
    b.generateRAResImage();
    QCOMPARE(b.analyzer->raRestMap.valueAt(1, 1), 7.0);
    QVERIFY(b.raRestOut == nullptr);
    QVERIFY(!capture.has("2da FA 1:"));
    QVERIFY(resLines().isEmpty());
}

void TstBodyResidual::fourierAgainstDirectTransform_data()
{
    QTest::addColumn<int>("hw");
    QTest::addColumn<int>("vw");
    QTest::addColumn<QRectF>("selection"); // empty: the whole image

    QTest::newRow("pixels") << 0 << 0 << QRectF();
    QTest::newRow("boxes over the edges") << 1 << 2 << QRectF();
    QTest::newRow("selection past the image") << 1 << 0 << QRectF(-3, 1, 10, 20);
}

void TstBodyResidual::fourierAgainstDirectTransform()
{
    QFETCH(int, hw);
    QFETCH(int, vw);
    QFETCH(QRectF, selection);

    Body b;
    QVERIFY(loadBoth(b, small));
    wholeImage(b, hw, vw);
    if (!selection.isEmpty())
        select(b, selection);

    // The walk and the box sums straight from the formulas of the series
    // (pixels outside the image count 0), transformed by the definition.
    const SyntheticSeries::Model &model = small.model;
    const int w = model.opt.width;
    const int h = model.opt.height;
    const QRectF area = selection.isEmpty() ? QRectF(0, 0, w, h) : selection.intersected(QRectF(0, 0, w, h));
    const int n = small.energies.size();
    auto boxSum = [&](int cx, int cy, double e) {
        double s = 0;
        for (int y = cy - vw; y <= cy + vw; ++y)
            for (int x = cx - hw; x <= cx + hw; ++x)
                if (x >= 0 && x < w && y >= 0 && y < h)
                    s += SyntheticSeries::Model::counts(model.i1(x, y, e));
        return s;
    };
    const double pi = std::acos(-1.0);
    double sgg = 0;
    std::vector<double> shh(size_t(n), 0.0), sgh(size_t(n), 0.0);
    for (int cy = int(area.top()) + vw; cy < int(area.bottom()); cy += 2 * vw + 1) {
        for (int cx = int(area.left()) + hw; cx < int(area.right()); cx += 2 * hw + 1) {
            std::vector<double> raw;
            for (double e : small.energies)
                raw.push_back(boxSum(cx, cy, e));
            const double g = raw[0];
            sgg += g * g;
            for (int k = 0; k < n; ++k) {
                std::complex<double> c = 0;
                for (int j = 0; j < n; ++j)
                    c += raw[size_t(j)] * std::polar(1.0, -2 * pi * j * k / n);
                sgh[size_t(k)] += g * std::abs(c);
                shh[size_t(k)] += std::norm(c);
            }
        }
    }
    QStringList expected;
    for (int k = 0; k < n; ++k)
        expected << resLine(k, sgg, shh[size_t(k)], sgh[size_t(k)]);

    MessageCapture capture;
    b.execFourierA();
    QVERIFY(capture.has("2da FA 1:"));
    QCOMPARE(resLines(), expected);
    QCOMPARE(b.fftCalc.length(), n);
}

// One I1 image: one component, whose magnitude is the box sum itself.
void TstBodyResidual::fourierOfOneImage()
{
    Body b;
    QVERIFY(loadSeries(b, small.i1Files.mid(0, 1), true));
    wholeImage(b, 1, 1);
    MessageCapture capture;
    b.execFourierA();
    const QStringList lines = resLines();
    QCOMPARE(lines.size(), 1);
    const QStringList f = lines.first().split(' ');
    QCOMPARE(f.size(), 6);
    QCOMPARE(f[1], QString("0"));
    QVERIFY(f[2].toDouble() > 0);
    QCOMPARE(f[3], f[2]);
    QCOMPARE(f[4], f[2]);
    QCOMPARE(f[5], QString("1"));
}

// "analyzer_exec_ra" runs the analysis before the next statement, with the
// fields the statements before it set; a run that cannot happen is logged.
void TstBodyResidual::batchCommand()
{
    Body &b = loadedBody();
    wholeImage(b, 1, 1);
    b.calibCtrl->TargetBGSimple->setChecked(true);
    QVERIFY(batchrun::run(b, "analyzer_set_ra_energy 7150\nanalyzer_set_ra_factor 0\nanalyzer_exec_ra\n"
                             "analyzer_set_ra_factor 3"));
    QVERIFY2(!batchrun::log(b).contains("Err:"), qPrintable(batchrun::log(b)));
    QCOMPARE(b.raEnergy, 7150.0);
    QCOMPARE(b.raFactor, 0.0); // read when the analysis ran
    b.showXafsSpectrum(4, 4);
    QCOMPARE(b.analyzer->raRestMap.valueAt(4, 4), b.analyzer->lastSpectrum.preEdge.interpolate(7150.0));

    select(b, QRectF(-9, -9, 5, 5));
    QVERIFY(batchrun::run(b, "analyzer_exec_ra"));
    QVERIFY2(batchrun::log(b).contains("Err: analyzer_exec_ra: no block of the area lies inside the image"),
             qPrintable(batchrun::log(b)));
    wholeImage(b, 1, 1);

    Body empty;
    QVERIFY(batchrun::run(empty, "analyzer_exec_ra"));
    QVERIFY2(batchrun::log(empty).contains("Err: analyzer_exec_ra: no I1 images are loaded"),
             qPrintable(batchrun::log(empty)));
}

void TstBodyResidual::cleanupTestCase()
{
    loaded.reset();
}

QTEST_MAIN(TstBodyResidual)
#include "tst_bodyresidual.moc"
