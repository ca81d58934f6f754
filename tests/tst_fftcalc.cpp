/*
 * Tests an FFT wrapper fed from spectra or plain arrays, checked against hand-worked magnitudes
 * and a direct DFT. Each test sizes the transform with setSize before calling forward or
 * forwardArray, then reads magnitude, forwardResult or backwardResult. The tests also cover calls
 * before any size is set, a repeated size, shrinking to zero, freeBuffers, and a
 * forward-then-backward round trip.
 */
#include <QtTest>

#include <cmath>
#include <complex>

#include "FFTCalc.h"
#include "Spectrum.h"

using Values = QVector<double>;
Q_DECLARE_METATYPE(Values)

static Spectrum seriesOf(const Values &ys)
{
    Spectrum s;
    // Only the y values reach the transform, in order; the x values just start at 100 and rise by
    // 1 so that the points are distinct.
    for (int i = 0; i < ys.size(); i++)
        s.addPoint(100.0 + i, ys.at(i));
    return s;
}

// Direct O(n^2) DFT as independent ground truth.
static QVector<std::complex<double>> naiveDft(const Values &x, int n)
{
    QVector<std::complex<double>> r(n);
    for (int k = 0; k < n; k++) {
        std::complex<double> sum;
        for (int j = 0; j < n; j++) {
            // Samples past the end of x count as zero, matching the zero padding that the
            // transform applies to short series.
            const double v = j < x.size() ? x.at(j) : 0.0;
            sum += v * std::polar(1.0, -2.0 * M_PI * j * k / n);
        }
        r[k] = sum;
    }
    return r;
}

class TstFFTCalc : public QObject
{
    Q_OBJECT
private slots:
    void magnitudes_data();
    void magnitudes();
    void againstDirectTransform();
    void beforeSetSize();
    void sameLengthKeepsResult();
    void releaseAndResize();
    void inverseRoundTrip();
};

void TstFFTCalc::magnitudes_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<Values>("ys");
    QTest::addColumn<Values>("expected");
    const double r2 = std::sqrt(2.0);
    // Bin k sums y_j times e^(-2πijk/n). For example, {1,1} at n 4 gives X1 = 1 - i, so |X1| = √2,
    // and X2 = 1 - 1 = 0. {1,2} at n 2 gives 3 and |1 - 2| = 1, with 100 beyond n dropped.
    QTest::newRow("constant 1, n 8") << 8 << Values(8, 1.0) << Values{8, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("short series padded with 0") << 4 << Values{1, 1} << Values{2, r2, 0, r2};
    QTest::newRow("extra points ignored") << 2 << Values{1, 2, 100} << Values{3, 1};
    QTest::newRow("empty series") << 3 << Values{} << Values{0, 0, 0};
    QTest::newRow("alternating") << 4 << Values{1, -1, 1, -1} << Values{0, 0, 4, 0};
}

void TstFFTCalc::magnitudes()
{
    QFETCH(int, n);
    QFETCH(Values, ys);
    QFETCH(Values, expected);
    FFTCalc fft;
    fft.setSize(n);
    QCOMPARE(fft.length(), n);
    fft.forward(seriesOf(ys));
    const double *m = fft.magnitude();
    QVERIFY(m);
    for (int i = 0; i < n; i++)
        QVERIFY2(std::abs(m[i] - expected.at(i)) < 1e-12, qPrintable(QString("index %1: %2").arg(i).arg(m[i])));
}

void TstFFTCalc::againstDirectTransform()
{
    const Values ys{0.3, 1.7, -2.25, 4.0, 0.125, 3.5, -1.0};
    // The length 7 equals the series length, while 11 and 16 pad it with zeros, covering both odd
    // and power-of-two sizes.
    for (int n : {7, 11, 16}) {
        FFTCalc fft;
        fft.setSize(n);
        fft.forward(seriesOf(ys));
        const auto ref = naiveDft(ys, n);
        const fftw_complex *out = fft.forwardResult();
        const double *m = fft.magnitude();
        for (int k = 0; k < n; k++) {
            QVERIFY(std::abs(out[k][0] - ref[k].real()) < 1e-12);
            QVERIFY(std::abs(out[k][1] - ref[k].imag()) < 1e-12);
            QVERIFY(std::abs(m[k] - std::abs(ref[k])) < 1e-12);
        }
    }
}

void TstFFTCalc::beforeSetSize()
{
    FFTCalc fft;
    QCOMPARE(fft.length(), 0);
    fft.forward(seriesOf({1, 2, 3}));
    const double v[3] = {1, 2, 3};
    fft.forwardArray(v);
    // With no size set there are no buffers, so neither forward call produces a result and both
    // results stay null.
    QVERIFY(!fft.magnitude());
    QVERIFY(!fft.forwardResult());
    // A negative size is treated like no size at all.
    fft.setSize(-4);
    QCOMPARE(fft.length(), 0);
    QVERIFY(!fft.magnitude());
}

void TstFFTCalc::sameLengthKeepsResult()
{
    FFTCalc fft;
    fft.setSize(4);
    fft.forward(seriesOf({1, 1}));
    const double *m1 = fft.magnitude();
    fft.setSize(4);
    const double *m2 = fft.magnitude();
    // Setting the same length again keeps the same buffer and the earlier result, rather than
    // clearing it.
    QCOMPARE(m2, m1);
    QCOMPARE(m2[0], 2.0);
    QVERIFY(std::abs(m2[1] - std::sqrt(2.0)) < 1e-12);
}

void TstFFTCalc::releaseAndResize()
{
    FFTCalc fft;
    fft.setSize(8);
    fft.forward(seriesOf(Values(8, 1.0)));
    QVERIFY(fft.magnitude());
    fft.setSize(0);
    QCOMPARE(fft.length(), 0);
    QVERIFY(!fft.magnitude());
    fft.forward(seriesOf(Values(8, 1.0))); // does nothing
    QVERIFY(!fft.magnitude());

    // A new length gives a fresh, correct transform.
    fft.setSize(5);
    fft.forward(seriesOf(Values(5, 2.0)));
    const double *m = fft.magnitude();
    QVERIFY(m);
    // Five samples of 2 sum to 10 in bin 0; a constant has no other frequencies, so bins 1 to 4
    // are zero.
    QVERIFY(std::abs(m[0] - 10.0) < 1e-12);
    for (int i = 1; i < 5; i++)
        QVERIFY(std::abs(m[i]) < 1e-12);
    fft.freeBuffers();
    QCOMPARE(fft.length(), 0);
    QVERIFY(!fft.magnitude());
}

void TstFFTCalc::inverseRoundTrip()
{
    const int n = 6;
    const double x[n] = {1.5, -2, 0.25, 7, 3, -1};
    FFTCalc fft;
    fft.setSize(n);
    fft.forwardArray(x);
    fftw_complex spectrum[n];
    for (int k = 0; k < n; k++) {
        spectrum[k][0] = fft.forwardResult()[k][0];
        spectrum[k][1] = fft.forwardResult()[k][1];
    }
    fft.backward(spectrum);
    // FFTW's transforms are unnormalised: forward then inverse gives n * x.
    for (int j = 0; j < n; j++) {
        // For example, x[0] = 1.5 returns as 6 × 1.5 = 9. A real input also leaves the imaginary
        // parts at zero.
        QVERIFY(std::abs(fft.backwardResult()[j][0] - n * x[j]) < 1e-12);
        QVERIFY(std::abs(fft.backwardResult()[j][1]) < 1e-12);
    }
}

QTEST_APPLESS_MAIN(TstFFTCalc)
#include "tst_fftcalc.moc"
