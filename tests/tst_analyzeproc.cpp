// The analysis worker: LCF and MLCF fits against measured reference spectra,
// the element analysis, and the worker answering queued requests in its own
// thread.
#include "ThreadGuard.h"
#include "AnalyzeProc.h"
#include "LcfMixture.h"
#include "ElementTables.h"
#include "Spectrum.h"
#include "XafsSpectrum.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

QString fixture(const QString &name)
{
    return QStringLiteral(KORVELIN_FIXTURES "/analysis/") + name;
}

// Raw absorption read from a two-column fixture.
Spectrum readMu(const QString &name)
{
    Spectrum s;
    if (!s.readText(fixture(name)))
        qFatal("cannot read fixture %s", qPrintable(name));
    return s;
}

// The fixture written again into dir with every energy moved by shift eV: a
// reference file measured on a shifted energy scale.
QString shiftedCopy(const QString &name, double shift, const QTemporaryDir &dir)
{
    const Spectrum s = readMu(name);
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&f);
    out << "# shifted by " << shift << " eV\n";
    for (int i = 0; i < s.count(); ++i)
        out << QString::number(s.xAt(i) + shift, 'g', 17) << ' ' << QString::number(s.yAt(i), 'g', 17) << '\n';
    return path;
}

// A reference as a reference row holds it: the file loaded with the row's
// offset in use, then fitted and normalised. With offsetFirst the offset is
// in force when the spectrum is normalised; otherwise it is set afterwards
// (an edited energy offset does not renormalise).
XafsSpectrum reference(const QString &name, bool victoreen = true, double shift = 0, double offset = 0,
                       bool offsetFirst = true)
{
    QTemporaryDir dir;
    XafsSpectrum s;
    s.useOffset = true;
    s.offset = offsetFirst ? offset : 0;
    if (!s.load(shift == 0 ? fixture(name) : shiftedCopy(name, shift, dir)))
        qFatal("cannot load %s", qPrintable(name));
    s.refit(victoreen);
    s.offset = offset;
    return s;
}

const char *kFe = "Fe_metal_rt_01_mu.dat";
const char *kFe2O3 = "Fe2O3_rt_01_mu.dat";
const char *kFeO = "FeO_rt_01_mu.dat";

using LcfMixture::mixtureSample;
using LcfMixture::xsOf;

LcfRequest request(const XafsSpectrum &sample, const QVector<XafsSpectrum> &refs,
                   const QVector<bool> &used, bool mlcf)
{
    LcfRequest r;
    r.sample = sample;
    r.mlcf = mlcf;
    for (int i = 0; i < refs.size(); ++i) {
        LcfReferenceInput in;
        in.used = used.at(i);
        in.spectrum = refs.at(i);
        r.references.append(in);
    }
    return r;
}

// Runs one request on a worker in this thread and returns its answer.
LcfAnswer fitNow(const LcfRequest &r)
{
    AnalyzeProc proc;
    LcfAnswer answer;
    int answers = 0;
    QObject::connect(&proc, &AnalyzeProc::finished, [&](const LcfAnswer &a) { answer = a; ++answers; });
    proc.analyzeSpectrum0(r);
    if (answers != 1)
        qFatal("expected one answer, got %d", answers);
    return answer;
}

ElemsAnswer elemsNow(const ElemsRequest &r)
{
    AnalyzeProc proc;
    ElemsAnswer answer;
    int answers = 0;
    QObject::connect(&proc, &AnalyzeProc::finishedAElems, [&](const ElemsAnswer &a) { answer = a; ++answers; });
    proc.analyzeSpectrumElems0(r);
    if (answers != 1)
        qFatal("expected one answer, got %d", answers);
    return answer;
}

// Least squares by Householder QR on the design matrix itself (rows of a),
// independent of the normal equations the worker solves.
QVector<double> leastSquaresQR(QVector<QVector<double>> a, QVector<double> b)
{
    const int rows = a.size();
    const int cols = a.at(0).size();
    for (int k = 0; k < cols; ++k) {
        double norm = 0;
        for (int i = k; i < rows; ++i)
            norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        const double alpha = a[k][k] > 0 ? -norm : norm;
        QVector<double> v(rows, 0.0);
        for (int i = k; i < rows; ++i)
            v[i] = a[i][k];
        v[k] -= alpha;
        double vv = 0;
        for (int i = k; i < rows; ++i)
            vv += v[i] * v[i];
        if (vv == 0)
            continue;
        for (int c = k; c < cols; ++c) {
            double dot = 0;
            for (int i = k; i < rows; ++i)
                dot += v[i] * a[i][c];
            for (int i = k; i < rows; ++i)
                a[i][c] -= 2 * dot / vv * v[i];
        }
        double dot = 0;
        for (int i = k; i < rows; ++i)
            dot += v[i] * b[i];
        for (int i = k; i < rows; ++i)
            b[i] -= 2 * dot / vv * v[i];
    }
    QVector<double> z(cols);
    for (int k = cols - 1; k >= 0; --k) {
        double s = b[k];
        for (int c = k + 1; c < cols; ++c)
            s -= a[k][c] * z[c];
        z[k] = s / a[k][k];
    }
    return z;
}

// Catmull-Rom cubic through the curve's points: a smoother reading of the
// curve than the fit's straight segments, to build a sample on another grid.
double cubicAt(const Spectrum &s, double x)
{
    int i = 1;
    while (i < s.count() - 2 && s.xAt(i + 1) < x)
        ++i;
    const double x0 = s.xAt(i - 1), x1 = s.xAt(i), x2 = s.xAt(i + 1), x3 = s.xAt(i + 2);
    const double y0 = s.yAt(i - 1), y1 = s.yAt(i), y2 = s.yAt(i + 1), y3 = s.yAt(i + 2);
    const double h = x2 - x1;
    const double m1 = (y2 - y0) / (x2 - x0) * h;
    const double m2 = (y3 - y1) / (x3 - x1) * h;
    const double t = (x - x1) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * y1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * y2 + (t3 - t2) * m2;
}

// A step of height 1 at 7110 eV, one point per eV from lo to hi.
Spectrum stepSpectrum(double lo = 7000, double hi = 7150)
{
    Spectrum s;
    for (double e = lo; e <= hi; e += 1)
        s.addPoint(e, e >= 7110 ? 1.0 : 0.0);
    return s;
}

ElemRowInput elemRow(int z, int edge, double dE, double roiStart, double roiEnd, double th, bool noNeg = false)
{
    ElemRowInput r;
    r.atomicNumber = z;
    r.edge = edge;
    r.dE = dE;
    r.roiStart = roiStart;
    r.roiEnd = roiEnd;
    r.thDMut = th;
    r.noNeg = noNeg;
    return r;
}

ElemsRequest elemsRequest(const Spectrum &raw, const QVector<ElemRowInput> &rows, int target)
{
    ElemsRequest r;
    r.sample = XafsSpectrum(raw, false, 0);
    r.rows = rows;
    r.target = target;
    // The defaults of the background panel.
    r.bgDMut = 0;
    r.bgDE = 0;
    r.bgROI = -1;
    r.bgNROI = -1;
    return r;
}

void compareVector(const QVector<double> &actual, const QVector<double> &expected, double tol)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const double a = actual.at(i), e = expected.at(i);
        if (std::isnan(e)) {
            QVERIFY2(std::isnan(a), qPrintable(QString("entry %1: %2, expected NaN").arg(i).arg(a)));
        } else if (std::isinf(e)) {
            QVERIFY2(a == e, qPrintable(QString("entry %1: %2, expected %3").arg(i).arg(a).arg(e)));
        } else {
            QVERIFY2(std::fabs(a - e) <= tol,
                     qPrintable(QString("entry %1: %2, expected %3").arg(i).arg(a, 0, 'g', 15).arg(e, 0, 'g', 15)));
        }
    }
}

} // namespace

// Stands in for the analysis window: sends requests to the worker in another
// thread and takes its answers back into this thread, both by queued signals.
class Window : public QObject
{
    Q_OBJECT
signals:
    void contAccess(bool on);
    void lcf(const LcfRequest &request);
    void elems(const ElemsRequest &request);
    void lcfAnswered(const LcfAnswer &answer);
    void elemsAnswered(const ElemsAnswer &answer);
};

class TestAnalyzeProc : public QObject
{
    Q_OBJECT

private:
    QVector<XafsSpectrum> ironRefs; // Fe metal, Fe2O3, FeO, Victoreen backgrounds

private slots:
    void initTestCase();

    void lcfRecoversKnownMixture_data();
    void lcfRecoversKnownMixture();
    void lcfOnAnotherGrid();
    void lcfNoiseIsUnbiased();
    void lcfEdgeCases();
    void lcfWindowFromReferenceOffsets();

    void mlcfMatchesIndependentSolution();
    void mlcfClampsAndFractions_data();
    void mlcfClampsAndFractions();

    void referenceOffsetCountsOnce_data();
    void referenceOffsetCountsOnce();
    void preBaseReadsAtShiftedEnergy();
    void ascendingReadsMatchSingleReads();
    void successiveRequestsAnswerAsAlone_data();
    void successiveRequestsAnswerAsAlone();
    void requestsWithoutTheFittedCurve_data();
    void requestsWithoutTheFittedCurve();

    void elements_data();
    void elements();
    void elementsRatiosAgainstTarget();
    void elementsTwoEdges();

    void workerInThread();
};

void TestAnalyzeProc::initTestCase()
{
    loadVictoreenTable();
    QCOMPARE(edgeEnergy(26, 0), 7113.26288);
    for (const char *name : {kFe, kFe2O3, kFeO})
        ironRefs.append(reference(name));
}

void TestAnalyzeProc::lcfRecoversKnownMixture_data()
{
    QTest::addColumn<QVector<int>>("refIndex");  // which iron reference sits in each row (-1: empty row)
    QTest::addColumn<QVector<bool>>("used");
    QTest::addColumn<QVector<double>>("weights"); // one per used row
    QTest::addColumn<double>("sampleShift");

    QTest::newRow("one reference, identical sample")
        << QVector<int>{0, -1} << QVector<bool>{true, false} << QVector<double>{1.0} << 0.0;
    QTest::newRow("0.3 Fe + 0.7 Fe2O3")
        << QVector<int>{0, 1, -1, -1} << QVector<bool>{true, true, false, false} << QVector<double>{0.3, 0.7} << 0.0;
    QTest::newRow("three references, unused row between")
        << QVector<int>{0, 1, 2, 1} << QVector<bool>{true, false, true, true} << QVector<double>{0.2, 0.5, 0.3} << 0.0;
    QTest::newRow("negative weight stays")
        << QVector<int>{0, 1, 2} << QVector<bool>{true, true, true} << QVector<double>{1.2, -0.4, 0.2} << 0.0;
    QTest::newRow("sample with energy shift")
        << QVector<int>{0, 1, 2} << QVector<bool>{true, true, true} << QVector<double>{0.25, 0.25, 0.5} << 4.5;
    QTest::newRow("two oxides")
        << QVector<int>{1, 2} << QVector<bool>{true, true} << QVector<double>{0.6, 0.4} << 0.0;
}

void TestAnalyzeProc::lcfRecoversKnownMixture()
{
    QFETCH(QVector<int>, refIndex);
    QFETCH(QVector<bool>, used);
    QFETCH(QVector<double>, weights);
    QFETCH(double, sampleShift);

    QVector<XafsSpectrum> rows;
    QVector<XafsSpectrum> usedRefs;
    QVector<int> usedRows;
    for (int i = 0; i < refIndex.size(); ++i) {
        rows.append(refIndex.at(i) < 0 ? XafsSpectrum() : ironRefs.at(refIndex.at(i)));
        if (used.at(i)) {
            usedRefs.append(rows.last());
            usedRows.append(i);
        }
    }
    // The measured Fe metal grid around the edge, inside every reference's
    // range. (Far above the edge the Victoreen pre-edge lines of the
    // references cross their post-edge lines, and the sample's own
    // normalisation would not give a meaningful edge jump there.)
    const XafsSpectrum sample = mixtureSample(xsOf(ironRefs.at(0), 7000, 7300), usedRefs, weights, 1.7, sampleShift);
    QVERIFY2(std::fabs(sample.edgeJump - 1.7) < 0.05, qPrintable(QString::number(sample.edgeJump)));
    QVERIFY(std::fabs(sample.edgeJump - 1.7) < 0.1);

    const LcfAnswer a = fitNow(request(sample, rows, used, false));
    QCOMPARE(a.usedRows, usedRows);
    compareVector(a.weights, weights, 1e-9);
    QVector<double> amounts;
    for (double w : weights)
        amounts.append(w * sample.edgeJump);
    compareVector(a.amounts, amounts, 1e-9);

    // The fitted curve is the mixture itself, on the sample's energies.
    QCOMPARE(a.fit.count(), sample.count());
    for (int i = 0; i < sample.count(); i += 17) {
        QCOMPARE(a.fit.xAt(i), sample.xAt(i) - sampleShift);
        QVERIFY(std::fabs(a.fit.yAt(i) - sample.doubleNormalized.yAt(i)) < 1e-9);
    }
}

void TestAnalyzeProc::lcfOnAnotherGrid()
{
    // An even 0.7 eV grid across the edge, the mixture read from the
    // reference curves by cubic interpolation. The fit reads the references
    // along straight segments at the sample's energies, so its weights miss
    // the truth exactly by the least-squares image of the interpolation error
    // (cubic minus linear), which is small.
    QVector<double> grid;
    for (double e = 7000; e < 7300; e += 0.7)
        grid.append(e);
    const QVector<double> w{0.3, 0.45, 0.25};
    Spectrum raw;
    for (double e : grid)
        raw.addPoint(e, 0);
    XafsSpectrum sample(raw, false, 0);
    sample.doubleNormalized.clear();
    QVector<QVector<double>> design;
    QVector<double> interpolationError;
    for (double e : grid) {
        double d = 0, linear = 0;
        QVector<double> row;
        for (int j = 0; j < 3; ++j) {
            const Spectrum &curve = ironRefs.at(j).doubleNormalized;
            d += w.at(j) * cubicAt(curve, e);
            linear += w.at(j) * curve.interpolate(e);
            row.append(curve.interpolate(e));
        }
        sample.doubleNormalized.addPoint(e, d);
        design.append(row);
        interpolationError.append(d - linear);
    }
    const QVector<double> miss = leastSquaresQR(design, interpolationError);
    const LcfAnswer a = fitNow(request(sample, ironRefs, {true, true, true}, false));
    compareVector(a.weights, {w[0] + miss[0], w[1] + miss[1], w[2] + miss[2]}, 1e-9);
    compareVector(a.weights, w, 0.05);
}

void TestAnalyzeProc::lcfNoiseIsUnbiased()
{
    const QVector<double> truth{0.3, 0.5, 0.2};
    const XafsSpectrum clean = mixtureSample(xsOf(ironRefs.at(0), 7000, 7300), ironRefs, truth, 1.0);
    std::mt19937 gen(20261214);
    std::normal_distribution<double> noise(0.0, 0.03);
    const int draws = 200;
    QVector<double> sum(3, 0.0), sumSq(3, 0.0);
    AnalyzeProc proc;
    LcfAnswer last;
    QObject::connect(&proc, &AnalyzeProc::finished, [&](const LcfAnswer &a) { last = a; });
    for (int d = 0; d < draws; ++d) {
        XafsSpectrum s = clean;
        s.doubleNormalized.clear();
        for (int i = 0; i < clean.count(); ++i)
            s.doubleNormalized.addPoint(clean.xAt(i), clean.doubleNormalized.yAt(i) + noise(gen));
        proc.analyzeSpectrum0(request(s, ironRefs, {true, true, true}, false));
        for (int j = 0; j < 3; ++j) {
            sum[j] += last.weights.at(j);
            sumSq[j] += last.weights.at(j) * last.weights.at(j);
        }
    }
    for (int j = 0; j < 3; ++j) {
        const double mean = sum[j] / draws;
        const double sd = std::sqrt((sumSq[j] - draws * mean * mean) / (draws - 1));
        const double se = sd / std::sqrt(double(draws));
        QVERIFY(sd > 0);
        QVERIFY2(std::fabs(mean - truth[j]) < 4 * se,
                 qPrintable(QString("weight %1: mean %2, truth %3, standard error %4").arg(j).arg(mean).arg(truth[j]).arg(se)));
    }
}

void TestAnalyzeProc::lcfEdgeCases()
{
    const QVector<double> grid = xsOf(ironRefs.at(0));

    // A negative edge jump gives amounts 0 whatever the weights.
    XafsSpectrum sample = mixtureSample(grid, ironRefs, {0.3, 0.7, 0.0}, 1.0);
    sample.edgeJump = -0.5;
    LcfAnswer a = fitNow(request(sample, ironRefs, {true, true, true}, false));
    compareVector(a.weights, {0.3, 0.7, 0.0}, 1e-9);
    compareVector(a.amounts, {0.0, 0.0, 0.0}, 0);

    // No used reference among four rows: no weights, and a zero curve over
    // every sample point at energy >= 0.
    Spectrum raw;
    for (double e : {-2.0, -1.0, 0.0, 1.0, 2.0, 3.0})
        raw.addPoint(e, e);
    const QVector<XafsSpectrum> four(4, ironRefs.at(0));
    a = fitNow(request(XafsSpectrum(raw, false, 0), four, {false, false, false, false}, false));
    QVERIFY(a.usedRows.isEmpty());
    QVERIFY(a.weights.isEmpty());
    QVERIFY(a.amounts.isEmpty());
    QCOMPARE(a.fit.count(), 4);
    QCOMPARE(a.fit.xAt(0), 0.0);
    for (int i = 0; i < a.fit.count(); ++i)
        QCOMPARE(a.fit.yAt(i), 0.0);

    // A used reference without points: the normal equations are singular
    // and the weights come back non-finite, with an empty curve.
    QVector<XafsSpectrum> withEmpty{ironRefs.at(0), XafsSpectrum()};
    a = fitNow(request(mixtureSample(grid, {ironRefs.at(0)}, {1.0}, 1.0), withEmpty, {true, true}, false));
    QCOMPARE(a.weights.size(), 2);
    QVERIFY(!std::isfinite(a.weights.at(0)) || !std::isfinite(a.weights.at(1)));
    QCOMPARE(a.fit.count(), 0);
}

void TestAnalyzeProc::lcfWindowFromReferenceOffsets()
{
    // A reference read with offset 5 whose raw x run from 7000 to 7100 limits
    // the window to 6995 .. 7095; sample points exactly on the bounds take part.
    Spectrum r1, r2;
    for (double e = 7000; e <= 7100; e += 1)
        r1.addPoint(e, e >= 7050 ? 1.0 : 0.0);
    for (double e = 6950; e <= 7150; e += 1)
        r2.addPoint(e, std::atan((e - 7030) / 3));
    XafsSpectrum ref1(r1, false, 0), ref2(r2, false, 0);
    ref1.useOffset = true;
    ref1.offset = 5;
    Spectrum raw;
    for (double e = 6990; e <= 7100; e += 1)
        raw.addPoint(e, 0);
    const LcfAnswer a = fitNow(request(XafsSpectrum(raw, false, 0), {ref1, ref2}, {true, true}, false));
    QCOMPARE(a.fit.count(), 101);
    QCOMPARE(a.fit.xAt(0), 6995.0);
    QCOMPARE(a.fit.xAt(a.fit.count() - 1), 7095.0);
}

void TestAnalyzeProc::mlcfMatchesIndependentSolution()
{
    // A measured-like sample: raw absorption of a mixture of the three iron
    // spectra on the Fe metal grid, with a sloping background.
    const Spectrum fe = readMu(kFe), fe2o3 = readMu(kFe2O3), feo = readMu(kFeO);
    Spectrum raw;
    for (int i = 0; i < fe.count(); ++i) {
        const double e = fe.xAt(i);
        raw.addPoint(e, 0.1 + 1e-5 * (e - 7000) + 0.5 * fe.yAt(i) + 0.3 * fe2o3.interpolate(e) + 0.2 * feo.interpolate(e));
    }
    const XafsSpectrum sample(raw, true, 0);

    // The same least-squares problem solved by QR on the design matrix.
    QVector<QVector<double>> design;
    QVector<double> target;
    for (int i = 0; i < sample.count(); ++i) {
        const double e = sample.xAt(i);
        QVector<double> row{1.0, e};
        for (const XafsSpectrum &r : qAsConst(ironRefs))
            row.append(r.normByBand.interpolate(e));
        design.append(row);
        target.append(sample.yAt(i));
    }
    const QVector<double> z = leastSquaresQR(design, target);
    const QVector<double> c{z[2], z[3], z[4]};
    const double sum = c[0] + c[1] + c[2];
    QVector<double> amounts, fractions;
    for (double v : c) {
        amounts.append(std::max(0.0, v));
        fractions.append(std::max(0.0, v) / std::max(0.0, sum));
    }

    const LcfAnswer a = fitNow(request(sample, ironRefs, {true, true, true}, true));
    QCOMPARE(a.usedRows, (QVector<int>{0, 1, 2}));
    compareVector(a.amounts, amounts, 1e-6);
    compareVector(a.weights, fractions, 1e-6);

    // The fitted curve mixes the references' double-normalised curves with
    // the fractions.
    QCOMPARE(a.fit.count(), sample.count());
    const int i = sample.count() / 2;
    double expected = 0;
    for (int j = 0; j < 3; ++j)
        expected += a.weights[j] * ironRefs[j].doubleNormalized.interpolate(sample.xAt(i));
    QVERIFY(std::fabs(a.fit.yAt(i) - expected) < 1e-12);
}

void TestAnalyzeProc::mlcfClampsAndFractions_data()
{
    QTest::addColumn<QVector<double>>("coefficients");
    QTest::addColumn<QVector<double>>("amounts");
    QTest::addColumn<QVector<double>>("fractions");

    QTest::newRow("2, -1, 3") << QVector<double>{2, -1, 3} << QVector<double>{2, 0, 3} << QVector<double>{0.5, 0, 0.75};
    QTest::newRow("all positive") << QVector<double>{0.6, 0.3, 0.1} << QVector<double>{0.6, 0.3, 0.1}
                                  << QVector<double>{0.6, 0.3, 0.1};
    // The sum of the coefficients as solved is negative: no fraction can be
    // formed and every fraction is 0 (not infinite, not NaN).
    QTest::newRow("negative sum") << QVector<double>{-1, 0.5, -1} << QVector<double>{0, 0.5, 0}
                                  << QVector<double>{0, 0, 0};
    QTest::newRow("all negative") << QVector<double>{-1, -2, -0.5} << QVector<double>{0, 0, 0}
                                  << QVector<double>{0, 0, 0};
    // A sample that is not a number makes every coefficient and their sum
    // NaN: the amounts show the failed fit, the fractions are 0 as for a
    // sum of 0.
    QTest::newRow("NaN sum") << QVector<double>{kNaN, 0.5, 0.5} << QVector<double>{kNaN, kNaN, kNaN}
                             << QVector<double>{0, 0, 0};
}

void TestAnalyzeProc::mlcfClampsAndFractions()
{
    QFETCH(QVector<double>, coefficients);
    QFETCH(QVector<double>, amounts);
    QFETCH(QVector<double>, fractions);

    Spectrum raw;
    const QVector<double> grid = xsOf(ironRefs.at(0));
    for (double e : grid) {
        double y = 0.2 - 3e-5 * (e - 7000);
        for (int j = 0; j < 3; ++j)
            y += coefficients.at(j) * ironRefs.at(j).normByBand.interpolate(e);
        raw.addPoint(e, y);
    }
    const LcfAnswer a = fitNow(request(XafsSpectrum(raw, true, 0), ironRefs, {true, true, true}, true));
    compareVector(a.amounts, amounts, 1e-6);
    compareVector(a.weights, fractions, 1e-6);
}

void TestAnalyzeProc::referenceOffsetCountsOnce_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<bool>("offsetFirst");
    QTest::addColumn<double>("shift");
    QTest::addColumn<bool>("victoreen");

    for (bool mlcf : {false, true}) {
        for (bool first : {true, false}) {
            for (double d : {3.5, -12.25}) {
                const QString name = QString("%1, offset %2 normalisation, d %3")
                                         .arg(mlcf ? "MLCF" : "LCF", first ? "before" : "after")
                                         .arg(d);
                QTest::newRow(qPrintable(name)) << mlcf << first << d << false;
            }
        }
        // Victoreen backgrounds depend on the energy scale itself, so only a
        // reference normalised with its offset in force matches exactly.
        QTest::newRow(mlcf ? "MLCF, Victoreen, offset before normalisation" : "LCF, Victoreen, offset before normalisation")
            << mlcf << true << 3.5 << true;
    }
}

void TestAnalyzeProc::referenceOffsetCountsOnce()
{
    // A reference file shifted by +d eV, read with offset d, fits like the
    // unshifted file, whether the offset was set before its normalisation or
    // after it. Straight backgrounds, which do not depend on where the energy
    // scale starts.
    QFETCH(bool, mlcf);
    QFETCH(bool, offsetFirst);
    QFETCH(double, shift);
    QFETCH(bool, victoreen);

    const QVector<XafsSpectrum> plain{reference(kFe, victoreen), reference(kFe2O3, victoreen)};
    const QVector<XafsSpectrum> shifted{reference(kFe, victoreen, shift, shift, offsetFirst),
                                        reference(kFe2O3, victoreen)};
    const QVector<double> grid = xsOf(plain.at(0)).mid(3, 300);
    XafsSpectrum sample;
    if (mlcf) {
        Spectrum raw;
        for (double e : grid)
            raw.addPoint(e, 0.1 + 1e-5 * e + 0.7 * plain[0].normByBand.interpolate(e) + 0.4 * plain[1].normByBand.interpolate(e));
        sample = XafsSpectrum(raw, false, 0);
    } else {
        sample = mixtureSample(grid, plain, {0.35, 0.65}, 1.0);
    }

    const LcfAnswer expected = fitNow(request(sample, plain, {true, true}, mlcf));
    const LcfAnswer a = fitNow(request(sample, shifted, {true, true}, mlcf));
    compareVector(expected.weights, mlcf ? QVector<double>{0.7 / 1.1, 0.4 / 1.1} : QVector<double>{0.35, 0.65}, 1e-6);
    compareVector(a.weights, expected.weights, 1e-8);
    compareVector(a.amounts, expected.amounts, 1e-8);
    QCOMPARE(a.fit.count(), expected.fit.count());
}

void TestAnalyzeProc::preBaseReadsAtShiftedEnergy()
{
    // A step at 100 eV read through offset 10: at sample energy E the value of
    // the raw energy E + 10, with the offset set before or after normalising.
    Spectrum raw;
    for (double e = 0; e <= 200; e += 1)
        raw.addPoint(e, e >= 100 ? 1.0 : 0.0);
    XafsSpectrum before(raw, false, 0), after(raw, false, 0);
    before.useOffset = true;
    before.offset = 10;
    before.refit(false);
    after.useOffset = true;
    after.offset = 10;
    for (const XafsSpectrum *s : {&before, &after}) {
        QCOMPARE(s->doubleNormalizedPreBase(89.0), 0.0);
        QCOMPARE(s->doubleNormalizedPreBase(90.0), 1.0);
        QCOMPARE(s->doubleNormalizedPreBase(89.5), 0.5);
        QCOMPARE(s->normByBandPreBase(95.0), 0.0);
        QCOMPARE(s->normByBandPreBase(85.0), -1.0);
    }

    // A reference offset that is not a number: a debug line and NaN.
    after.offset = kNaN;
    QTest::ignoreMessage(QtDebugMsg, "nan EeV in XafsSpectrum::doubleNormalizedPreBase");
    QVERIFY(std::isnan(after.doubleNormalizedPreBase(90.0)));
    QVERIFY(std::isnan(after.normByBandPreBase(90.0)));
}

void TestAnalyzeProc::ascendingReadsMatchSingleReads()
{
    // The fits read the references in one walk per curve; every value must
    // equal the single read by bisection: ends, points on the grid, repeated
    // x in the series, x outside it, steps back and NaN.
    Spectrum s;
    for (double x : {1.0, 2.0, 2.0, 3.0, 5.0, 5.0, 5.0, 8.0, 13.0})
        s.addPoint(x, x * x - 3 * x);
    s.useOffset = true;
    s.offset = 0.25;
    const QVector<double> xs{-4, 0.75, 0.8, 1.75, 1.75, 1.9, 2.5, 4.75, 4.75, 4.8, 6, 12.74, 12.75, 20,
                             3, 3.5, kNaN, 7, 7, 9, 1e300};
    QVector<double> ys(xs.size());
    s.interpolateAscending(xs.constData(), xs.size(), ys.data());
    for (int i = 0; i < xs.size(); ++i) {
        const double expected = s.interpolate(xs[i]);
        QVERIFY2(ys[i] == expected || (std::isnan(ys[i]) && std::isnan(expected)),
                 qPrintable(QString("x %1: %2, expected %3").arg(xs[i]).arg(ys[i]).arg(expected)));
    }
    // In place, and on series of one point and of none.
    QVector<double> inPlace = xs;
    s.interpolateAscending(inPlace.constData(), inPlace.size(), inPlace.data());
    QCOMPARE(inPlace.mid(0, 16), ys.mid(0, 16));
    Spectrum one, none;
    one.addPoint(5, 2);
    one.interpolateAscending(xs.constData(), 3, ys.data());
    QCOMPARE(ys.mid(0, 3), (QVector<double>{2, 2, 2}));
    none.interpolateAscending(xs.constData(), 3, ys.data());
    QCOMPARE(ys.mid(0, 3), (QVector<double>{0, 0, 0}));

    // The reference curves read all at once equal the single reads.
    const XafsSpectrum ref = reference(kFe2O3, true, 2.5, 2.5, false);
    const QVector<double> grid = xsOf(ironRefs.at(0));
    QVector<double> dn(grid.size()), band(grid.size());
    ref.doubleNormalizedPreBase(grid.constData(), grid.size(), dn.data());
    ref.normByBandPreBase(grid.constData(), grid.size(), band.data());
    for (int i = 0; i < grid.size(); ++i) {
        QCOMPARE(dn[i], ref.doubleNormalizedPreBase(grid[i]));
        QCOMPARE(band[i], ref.normByBandPreBase(grid[i]));
    }
}

namespace {

// Equal to the last bit (NaN equal to NaN).
bool sameBits(const QVector<double> &a, const QVector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(double)) == 0;
}

} // namespace

void TestAnalyzeProc::successiveRequestsAnswerAsAlone_data()
{
    QTest::addColumn<QString>("change");
    for (const char *c : {"nothing", "sample shifted", "another reference in a row", "reference offset edited",
                          "reference refitted", "MLCF", "other rows used", "another grid"})
        QTest::newRow(c) << QString(c);
}

void TestAnalyzeProc::successiveRequestsAnswerAsAlone()
{
    // A worker keeps the references read at the energies of its last
    // request for the next one (the blocks of a scan share them): whatever
    // changes between two requests, the second is answered exactly as by a
    // worker that never saw the first.
    QFETCH(QString, change);
    const QVector<double> grid = xsOf(ironRefs.at(0), 7000, 7300);
    const XafsSpectrum sample = mixtureSample(grid, {ironRefs.at(0), ironRefs.at(1)}, {0.3, 0.7}, 1.2);
    const LcfRequest first = request(sample, ironRefs, {true, true, false}, false);
    LcfRequest second = first;
    if (change == "sample shifted") {
        second.sample.energyShift = 1.5;
    } else if (change == "another reference in a row") {
        second.references[1].spectrum = ironRefs.at(2);
    } else if (change == "reference offset edited") {
        second.references[0].spectrum.offset = 2.5;
    } else if (change == "reference refitted") {
        second.references[1].spectrum.refit(false);
    } else if (change == "MLCF") {
        second.mlcf = true;
    } else if (change == "other rows used") {
        second.references[1].used = false;
        second.references[2].used = true;
    } else if (change == "another grid") {
        second.sample = mixtureSample(xsOf(ironRefs.at(0), 7050, 7250), {ironRefs.at(0), ironRefs.at(1)},
                                      {0.3, 0.7}, 1.2);
    }

    AnalyzeProc proc;
    QVector<LcfAnswer> answers;
    connect(&proc, &AnalyzeProc::finished, this, [&](const LcfAnswer &a) { answers << a; });
    proc.analyzeSpectrum0(first);
    proc.analyzeSpectrum0(second);
    QCOMPARE(answers.size(), 2);
    const LcfAnswer alone = fitNow(second);
    QCOMPARE(answers.at(1).usedRows, alone.usedRows);
    QVERIFY(sameBits(answers.at(1).weights, alone.weights));
    QVERIFY(sameBits(answers.at(1).amounts, alone.amounts));
    QCOMPARE(answers.at(1).fit.count(), alone.fit.count());
    for (int i = 0; i < alone.fit.count(); ++i)
        QCOMPARE(answers.at(1).fit.yAt(i), alone.fit.yAt(i));
    if (change != "nothing")
        QVERIFY(!sameBits(answers.at(0).weights, alone.weights));
}

void TestAnalyzeProc::requestsWithoutTheFittedCurve_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::newRow("LCF") << false;
    QTest::newRow("MLCF") << true;
}

void TestAnalyzeProc::requestsWithoutTheFittedCurve()
{
    // A block of an area scan asks for no fitted curve: the same weights and
    // amounts, to the last bit, and an empty curve marked as left out.
    QFETCH(bool, mlcf);
    const XafsSpectrum sample =
        mixtureSample(xsOf(ironRefs.at(0), 7000, 7300), {ironRefs.at(0), ironRefs.at(1)}, {0.4, 0.6}, 1.1);
    LcfRequest r = request(sample, ironRefs, {true, true, false}, mlcf);
    const LcfAnswer full = fitNow(r);
    r.withFit = false;
    const LcfAnswer lean = fitNow(r);
    QVERIFY(full.withFit);
    QVERIFY(full.fit.count() > 100);
    QVERIFY(!lean.withFit);
    QCOMPARE(lean.fit.count(), 0);
    QCOMPARE(lean.usedRows, full.usedRows);
    QVERIFY(sameBits(lean.weights, full.weights));
    QVERIFY(sameBits(lean.amounts, full.amounts));
}

void TestAnalyzeProc::elements_data()
{
    QTest::addColumn<QString>("spectrum");
    QTest::addColumn<ElemRowInput>("row");
    // rawDMut, dmut, muPlus, muMinus, de, roi, nroi
    QTest::addColumn<QVector<double>>("expected");

    const QString step = "step";
    const double fe = 7113.26288;

    QTest::newRow("step, Fe K") << step << elemRow(26, 0, 20, 7000, 7005, 0.1)
                                << QVector<double>{1, 1, 1, 0, 7109.5 - fe, 0, 0};
    QTest::newRow("below threshold: background values")
        << step << elemRow(26, 0, 20, 7000, 7005, 2) << QVector<double>{1, 0, 0, 0, 0, -1, -1};
    QTest::newRow("ROI above the last point") << step << elemRow(26, 0, 20, 7200, 7300, 0.1)
                                              << QVector<double>{1, 1, 1, 0, 7109.5 - fe, 0, 0};
    QTest::newRow("ROI on the edge")
        << step << elemRow(26, 0, 20, 7105, 7115, 0.1)
        // points 7105 .. 7114 lie in the window (the midpoint rule), 5 of them at 1
        << QVector<double>{1, 1, 1, 0, 7109.5 - fe, 0.5, 0.5};

    const QString dip = "dip";
    QTest::newRow("negative ROI kept") << dip << elemRow(26, 0, 20, 7000, 7005, 0.1)
                                       << QVector<double>{1, 1, 1, 0, 7109.5 - fe, -0.02, -0.02};
    QTest::newRow("negative ROI replaced (noNeg)")
        << dip << elemRow(26, 0, 20, 7000, 7005, 0.1, true) << QVector<double>{1, 1, 1, 0, 7109.5 - fe, -1, -1};

    // Two crossings of the half level inside the window: their mean.
    QTest::newRow("two rising crossings") << "twice" << elemRow(26, 0, 20, 7000, 7005, 0.1)
                                          << QVector<double>{1, 1, 1, 0, (7099.5 + 7119.5) / 2 - fe, 0, 0};
    // Only rising crossings count for the edge position.
    QTest::newRow("falling edge, negative threshold")
        << "falling" << elemRow(26, 0, 20, 7000, 7005, -2) << QVector<double>{-1, -1, 0, 1, 0, 0, 0};

    // Elements without a record in the table read their edge at 0 eV and
    // extrapolate the flat pre-edge: no step. No read outside the table.
    QTest::newRow("Z 95 (no record)") << step << elemRow(95, 0, 20, 7000, 7005, 0.1)
                                      << QVector<double>{0, 0, 0, 0, 0, -1, -1};
    QTest::newRow("Z 110 (beyond the table)") << step << elemRow(110, 3, 20, 7000, 7005, 0.1)
                                              << QVector<double>{0, 0, 0, 0, 0, -1, -1};
    QTest::newRow("Z 110 with negative threshold")
        << step << elemRow(110, 0, 20, 7000, 7005, -1) << QVector<double>{0, 0, 0, 0, 0, 0, kNaN};

    QTest::newRow("empty sample") << "empty" << elemRow(26, 0, 20, 7000, 7005, 0.1)
                                  << QVector<double>{0, 0, 0, 0, 0, -1, -1};
    QTest::newRow("empty sample, negative threshold")
        << "empty" << elemRow(26, 0, 20, 7000, 7005, -1) << QVector<double>{0, 0, 0, 0, 0, 0, kNaN};
    QTest::newRow("one point, negative threshold")
        << "single" << elemRow(26, 0, 20, 7000, 7200, -1) << QVector<double>{0, 0, 2, 2, 0, 0, kNaN};
}

void TestAnalyzeProc::elements()
{
    QFETCH(QString, spectrum);
    QFETCH(ElemRowInput, row);
    QFETCH(QVector<double>, expected);

    Spectrum s;
    if (spectrum == "step" || spectrum == "dip") {
        s = stepSpectrum();
        for (int i = 0; i < s.count() && spectrum == "dip"; ++i)
            if (s.xAt(i) <= 7006)
                s.points[i].y = -0.02;
    } else if (spectrum == "twice") {
        for (double e = 7000; e <= 7150; e += 1)
            s.addPoint(e, (e >= 7100 && e < 7105) || e >= 7120 ? 1.0 : 0.0);
    } else if (spectrum == "falling") {
        for (double e = 7000; e <= 7150; e += 1)
            s.addPoint(e, e >= 7110 ? 0.0 : 1.0);
    } else if (spectrum == "single") {
        s.addPoint(7113, 2);
    }

    const ElemsAnswer a = elemsNow(elemsRequest(s, {row}, 0));
    const QVector<double> got{a.rawDMut.value(0), a.dmut.value(0), a.muPlus.value(0), a.muMinus.value(0),
                              a.de.value(0),      a.roi.value(0),  a.nroi.value(0)};
    QCOMPARE(a.ratio.size(), 1);
    compareVector(got, expected, 1e-9);
}

void TestAnalyzeProc::elementsRatiosAgainstTarget()
{
    // Steps of 0.5 (Mn K) and 1.0 (Fe K) on one spectrum.
    const double mn = edgeEnergy(25, 0);
    Spectrum s;
    for (double e = 6400; e <= 7300; e += 1)
        s.addPoint(e, (e >= mn ? 0.5 : 0.0) + (e >= 7110 ? 1.0 : 0.0));
    const QVector<ElemRowInput> rows{elemRow(25, 0, 20, 6400, 6405, 0.1), elemRow(26, 0, 20, 7000, 7005, 0.1)};

    ElemsAnswer a = elemsNow(elemsRequest(s, rows, 1));
    compareVector(a.dmut, {0.5, 1.0}, 1e-12);
    compareVector(a.ratio, {0.5, 1.0}, 1e-12);
    a = elemsNow(elemsRequest(s, rows, 0));
    compareVector(a.ratio, {1.0, 2.0}, 1e-12);

    // A target below its threshold: the ratios are taken against bgDMut (0).
    QVector<ElemRowInput> high = rows;
    high[1].thDMut = 5;
    a = elemsNow(elemsRequest(s, high, 1));
    compareVector(a.rawDMut, {0.5, 1.0}, 1e-12);
    compareVector(a.ratio, {std::numeric_limits<double>::infinity(), kNaN}, 0);

    // A target outside the rows has no step to compare with.
    a = elemsNow(elemsRequest(s, rows, 2));
    compareVector(a.ratio, {kNaN, kNaN}, 0);

    // No rows: an answer with empty lists.
    a = elemsNow(elemsRequest(s, {}, 0));
    QVERIFY(a.dmut.isEmpty() && a.ratio.isEmpty() && a.rawDMut.isEmpty() && a.nroi.isEmpty());
}

void TestAnalyzeProc::elementsTwoEdges()
{
    // Mn K and Fe K edges as arctan steps of 0.4 and 1.0 on a falling
    // background, 0.5 eV steps near the edges: the ratio is the ratio of
    // the steps, and both edges are found where they were placed.
    const double mn = edgeEnergy(25, 0), fe = edgeEnergy(26, 0);
    QVERIFY(mn > 6500 && mn < 6600);
    auto edge = [](double e, double e0) { return 0.5 + std::atan((e - e0) / 0.8) / M_PI; };
    Spectrum s;
    for (double e = 6400; e <= 7400; e += (std::fabs(e - mn) < 60 || std::fabs(e - fe) < 60) ? 0.5 : 2.0)
        s.addPoint(e, 0.8 - 1e-5 * (e - 6400) + 0.4 * edge(e, mn + 1.5) + 1.0 * edge(e, fe - 2.0));
    const QVector<ElemRowInput> rows{elemRow(25, 0, 30, mn + 40, mn + 80, 0.05),
                                     elemRow(26, 0, 30, fe + 40, fe + 80, 0.05)};
    const ElemsAnswer a = elemsNow(elemsRequest(s, rows, 1));
    QVERIFY2(std::fabs(a.ratio[0] - 0.4) < 2e-3, qPrintable(QString::number(a.ratio[0], 'g', 10)));
    QCOMPARE(a.ratio[1], 1.0);
    QVERIFY2(std::fabs(a.de[0] - 1.5) <= 0.25, qPrintable(QString::number(a.de[0])));
    QVERIFY2(std::fabs(a.de[1] + 2.0) <= 0.25, qPrintable(QString::number(a.de[1])));
    QVERIFY(a.roi[0] > 0.3 && a.roi[1] > 0.9);
    QVERIFY(std::fabs(a.nroi[1] - a.roi[1] / a.dmut[1]) < 1e-12);
}

void TestAnalyzeProc::workerInThread()
{
    QThread thread;
    auto *proc = new AnalyzeProc;
    proc->moveToThread(&thread);
    connect(&thread, &QThread::finished, proc, &QObject::deleteLater);
    thread.start();
    // Stops the thread also when a check below fails.
    ThreadGuard stop(thread);

    Window sender;
    connect(&sender, &Window::contAccess, proc, &AnalyzeProc::setContAccess);
    connect(&sender, SIGNAL(lcf(LcfRequest)), proc, SLOT(analyzeSpectrum0(LcfRequest)));
    connect(&sender, &Window::elems, proc, &AnalyzeProc::analyzeSpectrumElems0);

    QThread *answeredIn = nullptr;
    connect(proc, &AnalyzeProc::finished, proc, [&answeredIn] { answeredIn = QThread::currentThread(); },
            Qt::DirectConnection);
    connect(proc, SIGNAL(finished(LcfAnswer)), &sender, SIGNAL(lcfAnswered(LcfAnswer)));
    connect(proc, &AnalyzeProc::finishedAElems, &sender, &Window::elemsAnswered);
    QSignalSpy lcfSpy(&sender, &Window::lcfAnswered);
    QSignalSpy elemsSpy(&sender, &Window::elemsAnswered);

    const QVector<double> grid = xsOf(ironRefs.at(0));
    LcfRequest r = request(mixtureSample(grid, ironRefs, {0.2, 0.3, 0.5}, 1.0), ironRefs, {true, true, true}, false);
    LcfRequest m = request(XafsSpectrum(readMu(kFe), true, 0), ironRefs, {true, true, true}, true);
    LcfRequest empty = request(XafsSpectrum(), ironRefs, {true, true, true}, false);
    LcfRequest single = request(r.sample, {ironRefs.at(0)}, {true}, false);
    ElemsRequest e = elemsRequest(stepSpectrum(), {elemRow(26, 0, 20, 7000, 7005, 0.1)}, 0);
    ElemsRequest eEmpty = elemsRequest(Spectrum(), {elemRow(26, 0, 20, 7000, 7005, 0.1)}, 0);

    r.requestId = 1;
    emit sender.lcf(r);
    emit sender.contAccess(true);
    m.requestId = 2;
    emit sender.lcf(m);
    e.requestId = 3;
    emit sender.elems(e);
    empty.requestId = 4;
    emit sender.lcf(empty);
    single.requestId = 5;
    emit sender.lcf(single);
    eEmpty.requestId = 6;
    emit sender.elems(eEmpty);
    emit sender.contAccess(false);
    r.requestId = 7;
    emit sender.lcf(r);

    QTRY_COMPARE(lcfSpy.count(), 3);
    QTRY_COMPARE(elemsSpy.count(), 2);
    // Nothing more arrives for the empty sample and the single-entry request.
    QTest::qWait(50);
    QCOMPARE(lcfSpy.count(), 3);
    QCOMPARE(answeredIn, &thread);

    const LcfAnswer a1 = lcfSpy.at(0).at(0).value<LcfAnswer>();
    const LcfAnswer a2 = lcfSpy.at(1).at(0).value<LcfAnswer>();
    const LcfAnswer a3 = lcfSpy.at(2).at(0).value<LcfAnswer>();
    QCOMPARE(a1.requestId, qint64(1));
    QCOMPARE(a2.requestId, qint64(2));
    QCOMPARE(a3.requestId, qint64(7));
    QCOMPARE(a1.continuous, false);
    QCOMPARE(a2.continuous, true);
    QCOMPARE(a3.continuous, false);
    compareVector(a1.weights, {0.2, 0.3, 0.5}, 1e-9);
    compareVector(a3.weights, a1.weights, 0);
    // The MLCF flag routed request 2 to the MLCF fit.
    const LcfAnswer direct = fitNow(m);
    QCOMPARE(a2.weights.size(), 3);
    compareVector(a2.weights, direct.weights, 0);
    compareVector(a2.amounts, direct.amounts, 0);

    const ElemsAnswer e1 = elemsSpy.at(0).at(0).value<ElemsAnswer>();
    const ElemsAnswer e2 = elemsSpy.at(1).at(0).value<ElemsAnswer>();
    QCOMPARE(e1.requestId, qint64(3));
    QCOMPARE(e2.requestId, qint64(6));
    compareVector(e1.dmut, {1.0}, 1e-12);
    compareVector(e2.roi, {-1.0}, 0);

}

QTEST_GUILESS_MAIN(TestAnalyzeProc)
#include "tst_analyzeproc.moc"
