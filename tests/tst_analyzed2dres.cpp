#include <QtTest>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "Analyzed2DRes.h"
#include "ColorScale.h"
#include "ColorTables.h"

namespace {

QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

// A map of w x h cells walked in one-pixel blocks (or blocks of the given
// half sizes over the whole map), filled row by row from values.
void fillMap(Analyzed2DRes &m, int w, int h, const QVector<double> &values, int half = 0)
{
    AreaIterator it;
    it.init(w, h, half, half, QRectF(0, 0, w, h), -1, -1);
    m.resetToArea(it);
    bool newRow = false;
    int k = 0;
    do {
        m.setData(it.curX, it.curY, half, half, values.value(k++));
    } while (it.next(newRow));
}

QVector<double> cells(const double *a, int n)
{
    return QVector<double>(a, a + n);
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return QString::fromUtf8(f.readAll());
}

// A colour scale that counts its redraws.
struct CountingScale : ColorScale {
    int paints = 0;
    void paintCBar() override { ++paints; }
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TstAnalyzed2DRes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initColorTables(); }
    void newMapIsEmpty();
    void setDataClipsAndTracksExtrema();
    void tiffClamp_data();
    void tiffClamp();
    void tiffOwnRange();
    void tiffAsAnalyzedSizedByBlocks();
    void deglitch_data();
    void deglitch();
    void deglitchBlocksAndDebugLines();
    void deglitch2_data();
    void deglitch2();
    void postProcessingOverhangingArea();
    void copyProcAccepts();
    void textForms_data();
    void textForms();
    void textFormatsValuesAndOutsideCentres();
    void textOpenFailure();
    void renderThroughColourScale();
    void nonFiniteValuesLeaveTheRange();
    void renderFixedAndProcessed();
    void processedValuesOfTheValuesAsTheyAre_data();
    void processedValuesOfTheValuesAsTheyAre();
    void scaleUpdatesColourBar();
    void renderDividesByTheSpan_data();
    void renderDividesByTheSpan();
    void renderKeepsItsPicture();
};

void TstAnalyzed2DRes::newMapIsEmpty()
{
    Analyzed2DRes m("amount");
    QCOMPARE(m.name, QString("amount"));
    QCOMPARE(m.minValue, 1e300);
    QCOMPARE(m.maxValue, -1e300);
    QVERIFY(!m.img());
    QVERIFY(!m.tiffDataForSave(true, 0, 1, false));
    QVERIFY(!m.tiffDataForSave(false, 0, 1, true));
    m.deglitch();
    m.deglitch2(40);
    m.copyProc2Data();
    QCOMPARE(m.procMin, 0.0);
    QCOMPARE(m.procMax, 1.0);
    m.genImg();
    QVERIFY(m.imgValid);
    QVERIFY(m.img());
    QVERIFY(m.img()->isNull());

    fillMap(m, 2, 2, {1, 2, 3, 4});
    m.genImg();
    QCOMPARE(m.img()->size(), QSize(2, 2));
    m.clear();
    QVERIFY(!m.img());
    QVERIFY(!m.imgValid);
    QVERIFY(!m.data);
    QCOMPARE(m.width(), 0);
    QCOMPARE(m.name, QString("amount"));
}

void TstAnalyzed2DRes::setDataClipsAndTracksExtrema()
{
    Analyzed2DRes m("m");
    fillMap(m, 4, 4, QVector<double>(16, 0.0));
    m.minValue = 1e300;
    m.maxValue = -1e300;
    m.setData(5, 5, 1, 1, 3.0);
    QCOMPARE(cells(m.data, 16), QVector<double>(16, 0.0));
    QCOMPARE(m.minValue, 3.0);
    QCOMPARE(m.maxValue, 3.0);

    // A block at the corner is clipped; a negative half size spans the same
    // block as its absolute value.
    m.setData(0, 0, -1, -1, 2.0);
    QCOMPARE(cells(m.data, 16), QVector<double>({2, 2, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(m.minValue, 2.0);
    QCOMPARE(m.maxValue, 3.0);
}

void TstAnalyzed2DRes::tiffClamp_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("above window") << 0.0 << 10.0 << 12.0 << 65535;
    QTest::newRow("below window") << 0.0 << 10.0 << -3.0 << 0;
    QTest::newRow("middle") << 0.0 << 10.0 << 5.0 << 32767;
    QTest::newRow("top") << 0.0 << 10.0 << 10.0 << 65535;
    QTest::newRow("inverted, inside") << 10.0 << 0.0 << 5.0 << 65535;
    QTest::newRow("inverted, below") << 10.0 << 0.0 << -50.0 << 65535;
    QTest::newRow("lo == hi, equal") << 5.0 << 5.0 << 5.0 << 0;
    QTest::newRow("lo == hi, above") << 5.0 << 5.0 << 7.0 << 0;
    QTest::newRow("NaN value") << 0.0 << 10.0 << kNaN << 0;
    QTest::newRow("+kInf value") << 0.0 << 10.0 << kInf << 65535;
    QTest::newRow("-kInf value") << 0.0 << 10.0 << -kInf << 0;
    QTest::newRow("infinite window") << -kInf << kInf << 1.0 << 0;
    QTest::newRow("NaN window") << kNaN << kNaN << 1.0 << 0;
    QTest::newRow("huge window") << -1e308 << 1e308 << 1e308 << 0;
}

void TstAnalyzed2DRes::tiffClamp()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, value);
    QFETCH(int, expected);
    Analyzed2DRes m("m");
    fillMap(m, 1, 1, {value});
    // The map's own range is not consulted for a fixed window, nor is
    // whether the map renders with a fixed scale.
    m.fixedScale = true;
    m.fixedMin = -100;
    m.fixedMax = 100;
    for (bool asAnalyzed : {false, true}) {
        std::unique_ptr<quint16[]> t(m.tiffDataForSave(true, lo, hi, asAnalyzed));
        QVERIFY(t);
        QCOMPARE(int(t[0]), expected);
    }
}

void TstAnalyzed2DRes::tiffOwnRange()
{
    Analyzed2DRes m("m");
    fillMap(m, 3, 1, {2, 4, 6});
    std::unique_ptr<quint16[]> t(m.tiffDataForSave(false, 100, 200, false));
    QCOMPARE(int(t[0]), 0);
    QCOMPARE(int(t[1]), 32767);
    QCOMPARE(int(t[2]), 65535);

    // With the processed values shown, their values and range are saved.
    // (Made by a deglitch that finds no outlier, then given known values.)
    m.deglitch2(1e9);
    for (int i = 0; i < 3; ++i)
        m.procData[i] = 10.0 * i;
    m.procMin = 0;
    m.procMax = 40;
    m.showProc = true;
    t.reset(m.tiffDataForSave(false, 0, 0, false));
    QCOMPARE(int(t[0]), 0);
    QCOMPARE(int(t[1]), 16383);
    QCOMPARE(int(t[2]), 32767);
}

void TstAnalyzed2DRes::tiffAsAnalyzedSizedByBlocks()
{
    Analyzed2DRes m("m");
    // 3 x 3 blocks tiling a 9 x 9 map: one value per block in walk order.
    fillMap(m, 9, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1);
    std::unique_ptr<quint16[]> t(m.tiffDataForSave(true, 0, 8, true));
    QCOMPARE(m.area.blockCount(), 9);
    for (int k = 0; k < 9; ++k)
        QCOMPARE(int(t[k]), int(k / 8.0 * 65535.0));

    // An area far larger than a 2 x 2 map: 6 x 6 blocks, more blocks than
    // map cells; centres outside the map read 0 (under the sanitizers any
    // write past the block count would be reported).
    AreaIterator big;
    big.init(2, 2, 0, 0, QRectF(-2, -2, 6, 6), -1, -1);
    m.resetToArea(big);
    m.setData(0, 0, 0, 0, 8);
    m.setData(1, 1, 0, 0, 4);
    t.reset(m.tiffDataForSave(true, 0, 8, true));
    QCOMPARE(big.blockCount(), 36);
    QVector<int> got;
    for (int k = 0; k < 36; ++k)
        got << t[k];
    QVector<int> want(36, 0);
    want[2 + 2 * 6] = 65535;   // centre (0, 0)
    want[3 + 3 * 6] = 32767;   // centre (1, 1)
    QCOMPARE(got, want);
}

void TstAnalyzed2DRes::deglitch_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("range");
    QTest::addColumn<QVector<double>>("processed");

    QTest::newRow("spike in a row of three") << 3 << 1 << QVector<double>{1, 9, 1} << 2.0 << 0.9
                                             << QVector<double>{1, 1, 1};
    QTest::newRow("spike in a 3x3 square") << 3 << 3 << QVector<double>{1, 1, 1, 1, 9, 1, 1, 1, 1}
                                           << 2.0 << 0.9 << QVector<double>(9, 1.0);
    // Measures 0, 20, 15, 10, 0: G = 9.
    QTest::newRow("factor 2: only the strongest") << 5 << 1 << QVector<double>{0, 10, 0, 5, 0} << 2.0 << 0.9
                                                  << QVector<double>{0, 0, 0, 5, 0};
    QTest::newRow("factor 1: three candidates") << 5 << 1 << QVector<double>{0, 10, 0, 5, 0} << 1.0 << 0.9
                                                << QVector<double>{0, 0, 7.5, 0, 0};
    // Range 0.1 lets only values below 1 or above 9 be glitches.
    QTest::newRow("factor 1, range 0.1") << 5 << 1 << QVector<double>{0, 10, 0, 5, 0} << 1.0 << 0.1
                                         << QVector<double>{0, 0, 7.5, 5, 0};
    QTest::newRow("flat map: no glitch") << 3 << 3 << QVector<double>(9, 4.0) << 2.0 << 0.9
                                         << QVector<double>(9, 4.0);
}

void TstAnalyzed2DRes::deglitch()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QVector<double>, values);
    QFETCH(double, factor);
    QFETCH(double, range);
    QFETCH(QVector<double>, processed);
    Analyzed2DRes m("m");
    fillMap(m, w, h, values);
    m.setDeglitchConds(factor, range);
    m.deglitch();
    QCOMPARE(cells(m.procData, w * h), processed);
    QCOMPARE(cells(m.data, w * h), values);
    double lo = 1e300, hi = -1e300;
    for (double v : processed) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    QCOMPARE(m.procMin, lo);
    QCOMPARE(m.procMax, hi);
}

void TstAnalyzed2DRes::deglitchBlocksAndDebugLines()
{
    // 3 x 3 pixel blocks: the replacement fills the whole block.
    Analyzed2DRes m("m");
    QVector<double> blocks(9, 1.0);
    blocks[4] = 9;
    fillMap(m, 9, 9, blocks, 1);
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    m.deglitch();
    qInstallMessageHandler(old);
    QCOMPARE(cells(m.procData, 81), QVector<double>(81, 1.0));
    QCOMPARE(g_messages, QStringList({"deglitch 4", "deglitch 7", "deglitch 2 4", "deglitch 2 7"}));
}

void TstAnalyzed2DRes::deglitch2_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QVector<double>>("processed");
    QTest::newRow("spike in a row") << 5 << 1 << QVector<double>{0, 0, 100, 0, 0}
                                    << QVector<double>{0, 0, 0, 0, 0};
    // M = 15 (100 is beyond the limit); the 100 takes its one good neighbour.
    QTest::newRow("mean of the good neighbours") << 3 << 1 << QVector<double>{10, 20, 100}
                                                 << QVector<double>{10, 20, 20};
    QTest::newRow("no good neighbour gives 0") << 1 << 1 << QVector<double>{100}
                                               << QVector<double>{0};
    // Eight neighbours, two of them outliers themselves.
    QTest::newRow("3x3 square") << 3 << 3 << QVector<double>{1, 2, 3, 4, 90, 6, 7, -80, 9}
                                << QVector<double>{1, 2, 3, 4, 32.0 / 7, 6, 7, 6.5, 9};
}

void TstAnalyzed2DRes::deglitch2()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QVector<double>, values);
    QFETCH(QVector<double>, processed);
    Analyzed2DRes m("m");
    fillMap(m, w, h, values);
    m.deglitch2(40);
    const QVector<double> got = cells(m.procData, w * h);
    QCOMPARE(got.size(), processed.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(qFuzzyCompare(got[i] + 1, processed[i] + 1), qPrintable(QString("cell %1: %2").arg(i).arg(got[i])));
}

void TstAnalyzed2DRes::postProcessingOverhangingArea()
{
    // A walk hanging over every edge of a 4 x 4 map: all operations read 0 at
    // outside centres and never write outside the arrays.
    AreaIterator it;
    it.init(4, 4, 1, 1, QRectF(-3, -3, 11, 11), -1, -1);
    Analyzed2DRes m("m");
    m.resetToArea(it);
    bool newRow = false;
    do {
        m.setData(it.curX, it.curY, 1, 1, it.curX + 10.0 * it.curY);
    } while (it.next(newRow));
    QtMessageHandler old = qInstallMessageHandler(collect);
    m.deglitch();
    m.deglitch2(5);
    qInstallMessageHandler(old);
    for (int i = 0; i < 16; ++i)
        QVERIFY(std::isfinite(m.procData[i]));
    std::unique_ptr<quint16[]> t(m.tiffDataForSave(false, 0, 0, true));
    QCOMPARE(m.area.blockCount(), 16);
    QVERIFY(t);
    QTemporaryDir dir;
    QVERIFY(m.saveAsText(dir.filePath("o.dat"), true, true));
    const QStringList lines = readAll(dir.filePath("o.dat")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.first(), QString("-2,-2,0"));
    QCOMPARE(lines[5], QString("1,1,11"));
}

void TstAnalyzed2DRes::copyProcAccepts()
{
    Analyzed2DRes m("m");
    fillMap(m, 3, 1, {1, 9, 1});
    m.deglitch();
    m.copyProc2Data();
    QCOMPARE(cells(m.data, 3), QVector<double>({1, 1, 1}));
    QCOMPARE(m.minValue, 1.0);
    QCOMPARE(m.maxValue, 1.0);
}

void TstAnalyzed2DRes::textForms_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("list, commas") << true << true << "0,0,1\n1,0,2\n0,1,3\n1,1,4\n";
    QTest::newRow("list, blanks") << false << true << "0 0 1\n1 0 2\n0 1 3\n1 1 4\n";
    QTest::newRow("matrix, blanks") << false << false << "1 2\n3 4\n";
    QTest::newRow("matrix, commas") << true << false << "1,2\n3,4\n";
}

void TstAnalyzed2DRes::textForms()
{
    QFETCH(bool, comma);
    QFETCH(bool, list);
    QFETCH(QString, bytes);
    Analyzed2DRes m("m");
    fillMap(m, 2, 2, {1, 2, 3, 4});
    // The text always holds the data, whatever is shown.
    m.deglitch2(0.1);
    m.showProc = true;
    QTemporaryDir dir;
    const QString path = dir.filePath("map.dat");
    QVERIFY(m.saveAsText(path, comma, list));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes.toLatin1());
    // The map's own walk is left at its end.
    QVERIFY(m.area.curY >= m.area.y1);
}

void TstAnalyzed2DRes::textFormatsValuesAndOutsideCentres()
{
    // Blocks of 3 x 3 on a 6 x 3 map: the centres (1, 1) and (4, 1).
    Analyzed2DRes m("m");
    fillMap(m, 6, 3, {1.23456789, -1e-7}, 1);
    QTemporaryDir dir;
    QVERIFY(m.saveAsText(dir.filePath("a.dat"), true, true));
    QCOMPARE(readAll(dir.filePath("a.dat")), QString("1,1,1.23457\n4,1,-1e-07\n"));
    QVERIFY(m.saveAsText(dir.filePath("b.dat"), false, false));
    QCOMPARE(readAll(dir.filePath("b.dat")), QString("1.23457 -1e-07\n"));

    // Rows of blocks hanging over the top and left edges of the map: the
    // centres outside read 0.
    AreaIterator it;
    it.init(2, 2, 0, 0, QRectF(-1, -1, 3, 3), -1, -1);
    Analyzed2DRes h("h");
    h.resetToArea(it);
    h.setData(0, 0, 0, 0, 5);
    h.setData(1, 1, 0, 0, 6);
    QVERIFY(h.saveAsText(dir.filePath("c.dat"), true, false));
    QCOMPARE(readAll(dir.filePath("c.dat")), QString("0,0,0\n0,5,0\n0,0,6\n"));
}

void TstAnalyzed2DRes::textOpenFailure()
{
    Analyzed2DRes m("m");
    fillMap(m, 2, 1, {1, 2});
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/map.dat");
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    QVERIFY(!m.saveAsText(path, true, true));
    qInstallMessageHandler(old);
    QCOMPARE(g_messages, QStringList(QString("Can't open \"%1\"").arg(path)));
    QVERIFY(!QFile::exists(path));
}

// Ratios against a step of 0 are infinite or NaN: they stay in the map as
// computed, while the range, the rendering of the other cells and the colour
// bar's scale stay those of the finite values.
void TstAnalyzed2DRes::nonFiniteValuesLeaveTheRange()
{
    Analyzed2DRes m("ratio");
    fillMap(m, 5, 1, {0, kInf, 10, kNaN, -kInf});
    QCOMPARE(m.minValue, 0.0);
    QCOMPARE(m.maxValue, 10.0);
    QVERIFY(std::isinf(m.valueAt(1, 0)));
    QVERIFY(std::isnan(m.valueAt(3, 0)));
    CountingScale bar;
    mainColorBar = &bar;
    m.setFixedScale(false);
    mainColorBar = nullptr;
    QCOMPARE(bar.bottomValue, 0.0);
    QCOMPARE(bar.topValue, 10.0);
    const uchar *px = m.img()->constScanLine(0);
    QCOMPARE(int(px[0]), 0);
    QCOMPARE(int(px[2]), 255);
    // The non-finite cells take the end colours.
    QCOMPARE(int(px[1]), 255);
    QCOMPARE(int(px[3]), 0);
    QCOMPARE(int(px[4]), 0);

    // The same for the processed values: an outlier measure of inf or NaN
    // does not widen their range.
    Analyzed2DRes all("all");
    fillMap(all, 3, 1, {kInf, kNaN, -kInf});
    QCOMPARE(all.minValue, 1e300);
    QCOMPARE(all.maxValue, -1e300);
    fillMap(m, 5, 1, {1, kInf, 3, 2, 1});
    m.deglitch(); // the infinite cell is no glitch: its measure is infinite too
    QVERIFY(std::isfinite(m.procMin) && std::isfinite(m.procMax));
    QCOMPARE(m.procMax, 3.0);
}

void TstAnalyzed2DRes::renderThroughColourScale()
{
    QVERIFY(!mainColorBar);
    Analyzed2DRes m("m");
    // Values 0 .. 10 on an 11 x 1 map (row padded to 12 bytes).
    QVector<double> v;
    for (int i = 0; i <= 10; ++i)
        v << i;
    fillMap(m, 11, 1, v);
    m.genImg();
    QImage *img = m.img();
    QVERIFY(img);
    QCOMPARE(img->format(), QImage::Format_Grayscale8);
    QCOMPARE(img->size(), QSize(11, 1));
    QCOMPARE(int(img->constScanLine(0)[0]), 0);
    QCOMPARE(int(img->constScanLine(0)[5]), 128);
    QCOMPARE(int(img->constScanLine(0)[10]), 255);

    // Through the main colour bar's thresholds.
    ColorScale bar;
    bar.lower = 0.4;
    bar.upper = 0.6;
    mainColorBar = &bar;
    m.genImg();
    mainColorBar = nullptr;
    QCOMPARE(int(m.img()->constScanLine(0)[3]), 0);
    QCOMPARE(int(m.img()->constScanLine(0)[5]), 128);
    QCOMPARE(int(m.img()->constScanLine(0)[7]), 255);

    // A flat map (lo == hi) and a never-written one render without fault.
    Analyzed2DRes flat("flat");
    fillMap(flat, 3, 2, QVector<double>(6, 2.0));
    flat.genImg();
    QCOMPARE(flat.img()->size(), QSize(3, 2));
    AreaIterator it;
    it.init(5, 4, 0, 0, QRectF(0, 0, 5, 4), -1, -1);
    Analyzed2DRes fresh("fresh");
    fresh.resetToArea(it);
    fresh.genImg();
    QCOMPARE(fresh.img()->size(), QSize(5, 4));
}

void TstAnalyzed2DRes::renderFixedAndProcessed()
{
    Analyzed2DRes m("m");
    fillMap(m, 3, 1, {1, 9, 1});
    m.setScale(0, 18);
    m.setFixedScale(true);
    QCOMPARE(m.shownMin(), 0.0);
    QCOMPARE(m.shownMax(), 18.0);
    QCOMPARE(int(m.img()->constScanLine(0)[1]), 128);
    m.setFixedScale(false);
    QCOMPARE(int(m.img()->constScanLine(0)[1]), 255);

    // Processed values shown: deglitch renders them at once.
    m.selectProcImg(true);
    m.deglitch();
    QCOMPARE(m.shownMin(), 1.0);
    QCOMPARE(int(m.img()->constScanLine(0)[1]), 0);
    m.selectProcImg(false);
    QCOMPARE(int(m.img()->constScanLine(0)[1]), 255);

    // A window without width: above it the top colour, below and on it the
    // bottom one; a window of subnormal width still scales.
    Analyzed2DRes e("edges");
    fillMap(e, 4, 1, {3, 5, 7, 0.5e-310});
    e.setFixedScale(true);
    e.setScale(5, 5);
    const uchar *px = e.img()->constScanLine(0);
    QCOMPARE(QVector<int>({px[0], px[1], px[2]}), QVector<int>({0, 0, 255}));
    e.setScale(0, 1e-310);
    QCOMPARE(int(e.img()->constScanLine(0)[3]), 128);
}

void TstAnalyzed2DRes::processedValuesOfTheValuesAsTheyAre_data()
{
    // What happens to a map showing its processed values; whether it shows
    // them after, its shown top, the TIFF value (own range) and the pixel of
    // its outlier (-1: nothing to save).
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("tiff");
    QTest::addColumn<int>("pixel");
    QTest::newRow("nothing") << "" << true << 1.0 << 0 << 0;
    QTest::newRow("not asked for") << "hide" << false << 100.0 << 65535 << 255;
    // Any value written makes them stale, even one equal to the one before.
    QTest::newRow("a value written") << "set" << false << 100.0 << 65535 << 255;
    QTest::newRow("a new scan of the same values") << "scan" << false << 100.0 << 65535 << 255;
    QTest::newRow("made again after a value") << "set, deglitch" << true << 1.0 << 0 << 0;
    // Accepted, they are the values: processed and shown alike.
    QTest::newRow("accepted") << "accept" << true << 1.0 << 0 << 0;
    QTest::newRow("emptied") << "clear" << false << -1e300 << -1 << -1;
}

void TstAnalyzed2DRes::processedValuesOfTheValuesAsTheyAre()
{
    QFETCH(QString, change);
    QFETCH(bool, shown);
    QFETCH(double, top);
    QFETCH(int, tiff);
    QFETCH(int, pixel);
    const QVector<double> values{0, 0, 100, 0, 1};
    Analyzed2DRes m("m");
    fillMap(m, 5, 1, values);
    QVERIFY(!m.procMade());
    // Asked for before there are any: the values are shown.
    m.selectProcImg(true);
    QVERIFY(!m.showsProc());
    QCOMPARE(m.shownMax(), 100.0);
    // The outlier 100 becomes the mean of its neighbours: 0.
    m.deglitch2(40);
    QVERIFY(m.procMade());
    QCOMPARE(cells(m.procData, 5), QVector<double>({0, 0, 0, 0, 1}));

    if (change == "hide")
        m.selectProcImg(false);
    if (change.startsWith("set"))
        m.setData(4, 0, 0, 0, 1);
    if (change == "scan")
        fillMap(m, 5, 1, values);
    if (change.endsWith("deglitch"))
        m.deglitch2(40);
    if (change == "accept")
        m.copyProc2Data();
    if (change == "clear")
        m.clear();
    m.genImg();

    QCOMPARE(m.showsProc(), shown);
    QCOMPARE(m.procMade(), shown || change == "hide");
    QCOMPARE(m.shownMax(), top);
    std::unique_ptr<quint16[]> t(m.tiffDataForSave(false, 0, 0, false));
    QCOMPARE(t ? int(t[2]) : -1, tiff);
    QCOMPARE(m.img()->isNull() ? -1 : int(m.img()->constScanLine(0)[2]), pixel);
    // The choice is the map's, kept over all of it.
    QCOMPARE(m.showProc, change != "hide");
}

void TstAnalyzed2DRes::scaleUpdatesColourBar()
{
    CountingScale bar;
    mainColorBar = &bar;
    Analyzed2DRes m("m");
    fillMap(m, 2, 1, {3, 7});
    m.setScale(-1, 11);
    QCOMPARE(bar.paints, 1);
    QCOMPARE(bar.bottomValue, 3.0);
    QCOMPARE(bar.topValue, 7.0);
    m.setFixedScale(true);
    QCOMPARE(bar.paints, 2);
    QCOMPARE(bar.bottomValue, -1.0);
    QCOMPARE(bar.topValue, 11.0);
    m.selectProcImg(true);
    QCOMPARE(bar.paints, 2);
    mainColorBar = nullptr;
}

namespace {

// A map case: w x h values (row by row), the colour scale's format and
// thresholds, and an optional fixed window.
struct RenderCase {
    int w = 0, h = 0;
    QVector<double> values;
    int format = grayImageFormat;
    double lower = 0, upper = 1;
    bool fixed = false;
    double fixedLo = 0, fixedHi = 0;
};

QVector<double> randomValues(int n, double lo, double hi, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    QVector<double> v(n);
    for (double &x : v)
        x = dist(rng);
    return v;
}

// Values exactly on every colour boundary of the window (lo, hi), and the
// two doubles next to each.
QVector<double> boundaryValues(double lo, double hi, int steps)
{
    QVector<double> v;
    for (int k = 0; k <= steps; ++k) {
        const double x = lo + (hi - lo) * k / steps;
        v << std::nextafter(x, -kInf) << x << std::nextafter(x, kInf);
    }
    return v;
}

} // namespace

Q_DECLARE_METATYPE(RenderCase)

void TstAnalyzed2DRes::renderDividesByTheSpan_data()
{
    QTest::addColumn<RenderCase>("c");
    auto make = [](int w, int h, const QVector<double> &values) {
        RenderCase c;
        c.w = w;
        c.h = h;
        c.values = values;
        return c;
    };
    QVector<double> ints;
    for (int i = 0; i <= 98; ++i)
        ints << i;
    QTest::newRow("integers 0 .. 98") << make(99, 1, ints);
    RenderCase c = make(64, 50, randomValues(64 * 50, -3, 7, 1));
    c.lower = 0.2;
    c.upper = 0.7;
    QTest::newRow("random values, thresholds 0.2 .. 0.7") << c;
    c.lower = 0.9;
    c.upper = 0.1;
    QTest::newRow("crossed thresholds") << c;
    c.lower = c.upper = 0.5;
    QTest::newRow("equal thresholds") << c;
    const QVector<double> onBounds = boundaryValues(-1.5, 2.25, 256);
    c = make(onBounds.size(), 1, onBounds);
    QTest::newRow("every grey boundary and its neighbours") << c;
    c.lower = 0.25;
    c.upper = 0.75;
    QTest::newRow("grey boundaries through thresholds 0.25 .. 0.75") << c;
    c = make(onBounds.size(), 1, onBounds);
    c.format = rgbImageFormat;
    QTest::newRow("heat table") << c;
    const QVector<double> heatBounds = boundaryValues(0, 766, 766);
    c = make(heatBounds.size(), 1, heatBounds);
    c.format = rgbImageFormat;
    c.lower = 0.1;
    c.upper = 0.8;
    QTest::newRow("every heat boundary through thresholds") << c;
    c = make(8, 8, randomValues(64, 1e12, 1e12 + 1e-3, 2));
    QTest::newRow("large values of small spread") << c;
    c = make(8, 8, randomValues(64, 0, 1, 3));
    c.fixed = true;
    c.fixedLo = 0.8;
    c.fixedHi = 0.2;
    QTest::newRow("fixed window, inverted") << c;
    c.fixedLo = c.fixedHi = 0.5;
    QTest::newRow("fixed window without width") << c;
    c.fixedLo = 0;
    c.fixedHi = 1e-300;
    QTest::newRow("fixed window of 1e-300") << c;
    c.fixedLo = -1e300;
    c.fixedHi = 1e300;
    QTest::newRow("fixed window of 2e300") << c;
    c = make(8, 1, {kNaN, kInf, -kInf, 0, 1, 0.5, 1e308, -1e308});
    c.fixed = true;
    c.fixedLo = 0;
    c.fixedHi = 1;
    QTest::newRow("NaN, infinities and extremes") << c;
}

void TstAnalyzed2DRes::renderDividesByTheSpan()
{
    QFETCH(RenderCase, c);
    ColorScale bar;
    bar.format = c.format;
    bar.lower = c.lower;
    bar.upper = c.upper;
    mainColorBar = &bar;
    Analyzed2DRes m("m");
    m.imageFormat = c.format;
    fillMap(m, c.w, c.h, c.values);
    m.fixedScale = c.fixed;
    m.fixedMin = c.fixedLo;
    m.fixedMax = c.fixedHi;
    m.genImg();
    mainColorBar = nullptr;
    QImage *img = m.img();
    QVERIFY(img);
    QCOMPARE(img->size(), QSize(c.w, c.h));
    // Every pixel as the rendering rule reads: colorAt of (v - lo) / (hi - lo).
    const double lo = m.shownMin(), hi = m.shownMax();
    const int bpp = bytesPerPixel(c.format);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const double v = m.valueAt(x, y);
            unsigned char expected[3] = {0, 0, 0};
            bar.colorAt((v - lo) / (hi - lo), expected);
            const uchar *got = img->constScanLine(y) + x * bpp;
            if (std::memcmp(got, expected, size_t(bpp)) != 0)
                QFAIL(qPrintable(QString("cell (%1, %2) value %3: %4 rendered, %5 expected")
                                     .arg(x).arg(y).arg(v, 0, 'g', 17).arg(got[0]).arg(expected[0])));
        }
    if (QTest::currentDataTag() == QLatin1String("integers 0 .. 98"))
        QCOMPARE(int(img->constScanLine(0)[49]), 128); // 49 / 98 is 0.5 exactly
}

void TstAnalyzed2DRes::renderKeepsItsPicture()
{
    Analyzed2DRes m("m");
    fillMap(m, 5, 3, randomValues(15, 0, 1, 4));
    m.genImg();
    QImage *first = m.img();
    const uchar *bits = first->constBits();
    // Other values of the same size: the same picture shows them.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            m.setData(x, y, 0, 0, 1.0);
    m.setData(0, 0, 0, 0, 0.0);
    m.genImg();
    QCOMPARE(m.img(), first);
    QCOMPARE(m.img()->constBits(), bits);
    QVERIFY(m.imgValid);
    QCOMPARE(int(m.img()->constScanLine(0)[0]), 0);
    QCOMPARE(int(m.img()->constScanLine(2)[4]), 255);
    // Padding bytes stay zero.
    QCOMPARE(int(m.img()->constScanLine(1)[5]), 0);
    // Another size: a new picture of that size.
    fillMap(m, 7, 2, randomValues(14, 0, 1, 5));
    m.genImg();
    QCOMPARE(m.img()->size(), QSize(7, 2));
    // A map cleared to nothing renders an empty picture.
    m.clear();
    m.genImg();
    QVERIFY(m.img());
    QVERIFY(m.img()->isNull());
}

QTEST_GUILESS_MAIN(TstAnalyzed2DRes)
#include "tst_analyzed2dres.moc"
