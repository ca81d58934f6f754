// The main window set up for area scans over a series of known mixtures of
// two measured iron references: 20 x 10 pixels whose fraction of the first
// reference rises across x in bands of 5 columns and whose thickness rises
// across y in bands of 5 rows, so that every block of half width 2 aligned
// at the origin is of one composition. Shared by the area-scan tests.
#ifndef KORVELIN_TESTS_MIXTURESCAN_H
#define KORVELIN_TESTS_MIXTURESCAN_H

#include <QElapsedTimer>
#include <QPushButton>
#include <QImage>
#include <QString>
#include <QThread>
#include <QVector>
#include <QtTest>

#include "Analyzer.h"
#include "Body.h"
#include "ImgDispA.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "MixtureSeries.h"
#include "SyntheticSeries.h"

namespace mixturescan {

const QString kFe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat");

const int W = 20;
const int H = 10;
const double Background = 0.15;
inline double fractionAt(int x)
{
    return 0.1 + 0.8 * (x / 5) / 3.0;
}
inline double thicknessAt(int y)
{
    return 0.6 + 0.5 * (y / 5);
}
// The fractions of the bands.
inline QVector<double> fractionsUsed()
{
    QVector<double> f;
    for (int c = 0; c < W / 5; ++c)
        f << fractionAt(5 * c);
    return f;
}

// The series' options: W x H pixels of the mixtures on the references'
// energies, the beam well inside the counts' range.
inline SyntheticSeries::Options seriesOptions(const MixtureSeries::References &refs)
{
    SyntheticSeries::Options o;
    o.width = W;
    o.height = H;
    o.energies = refs.energies;
    o.beamFloor = 50000;
    o.beamPeak = 60000;
    const MixtureSeries::References *r = &refs;
    o.absorbance = [r](int x, int y, double e) { return r->mixture(e, fractionAt(x), thicknessAt(y), Background); };
    return o;
}

// A shown main window with the series loaded (I0 first: the display then
// shows the last I1 image), half widths hw and hh, and the two references
// in rows 1 and 2 (straight lines).
inline void prepare(Body &b, const SyntheticSeries::Series &series, const MixtureSeries::References &refs, int hw,
                    int hh)
{
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, series.i0Files, false));
    QVERIFY(loadSeries(b, series.i1Files, true));
    QVERIFY(b.ui.dispA->image);
    b.ui.HWidth->setText(QString::number(hw));
    b.ui.VWidth->setText(QString::number(hh));
    b.ui.dispA->resetImageViewWindow();
    b.analyzer->setLCFStd(0, true, 0, refs.fileA, "0");
    b.analyzer->setLCFStd(1, true, 0, refs.fileB, "0");
    QVERIFY(b.analyzer->refs.at(0)->isUsed());
    QVERIFY(b.analyzer->refs.at(1)->isUsed());
}

// Starts a scan with its button and waits for its end (a minute at most);
// false when it did not start or did not end.
inline bool runScan(Body &b, QPushButton *start)
{
    QTest::mouseClick(start, Qt::LeftButton);
    if (!b.analysisRunning)
        return false;
    QElapsedTimer t;
    t.start();
    while (b.analysisRunning && t.elapsed() < testwait::boundMs)
        QTest::qWait(2);
    return !b.analysisRunning;
}

// Scans of these small series end within one turn of the event loop; a
// test that acts while a scan runs slows the answers down: each answer
// taken in the GUI thread takes ms longer.
inline void slowAnswers(Analyzer *a, QObject *context, int ms)
{
    QObject::connect(a, &Analyzer::finished, context, [ms] { QThread::msleep(ms); });
    QObject::connect(a, &Analyzer::analyzeElemsFinished, context, [ms] { QThread::msleep(ms); });
}

// The display paints something besides its white background.
inline bool showsPicture(QWidget *display)
{
    const QImage g = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            if (g.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

} // namespace mixturescan

#endif
