// The main window and its analysis window: the button that shows it, the
// cursor spectrum handed to it while no area scan runs (fitted in its worker
// thread against two measured references), and shut-down while fits are in
// flight.
#include <QtTest>
#include <QTemporaryDir>

#include "Analyzer.h"
#include "Body.h"
#include "LoadSeries.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "MouseEvents.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"

namespace {

const QString kFe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat");

// A real mouse move over the image display to the centre of pixel (x, y).
void moveTo(Body &b, int x, int y)
{
    const ChCoord &c = b.ui.dispA->coord;
    mouse::move(b.ui.dispA, QPointF(c.realToScreenX(x + 0.5), c.realToScreenY(y + 0.5)));
}

bool sameSpectrum(const Spectrum &a, const Spectrum &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (a.xAt(i) != b.xAt(i) || a.yAt(i) != b.yAt(i))
            return false;
    return true;
}

} // namespace

class TstBodyAnalyzer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showButton();
    void cursorSpectrumReachesAnalyzer();
    void notDuringAreaScan();
    void closeDuringFits();

private:
    QTemporaryDir dir;
    SyntheticSeries::Series series;
};

void TstBodyAnalyzer::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 12;
    o.height = 10;
    o.energies = SyntheticSeries::evenEnergies(7040, 7300, 66);
    series = SyntheticSeries::write(dir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

void TstBodyAnalyzer::showButton()
{
    Body b;
    QVERIFY(b.analyzer);
    QVERIFY(!b.analyzer->isVisible());
    QVERIFY(b.ui.ShowAnalyzer->isEnabled());
    // The area scans and the residual-absorption analysis are built.
    QVERIFY(b.analyzer->ui.AskAnalyze->isEnabled());
    QVERIFY(b.analyzer->ui.AskAnalyzeElems->isEnabled());
    QVERIFY(b.analyzer->ui.AskRAAnalyze->isEnabled());
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QTest::mouseClick(b.ui.ShowAnalyzer, Qt::LeftButton);
    QVERIFY(b.analyzer->isVisible());
    QVERIFY(b.analyzer->view->isVisible());
    // Closed, it comes back with the button.
    b.analyzer->close();
    QVERIFY(!b.analyzer->isVisible());
    QTest::mouseClick(b.ui.ShowAnalyzer, Qt::LeftButton);
    QVERIFY(b.analyzer->isVisible());
}

void TstBodyAnalyzer::cursorSpectrumReachesAnalyzer()
{
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, series.i1Files, true));
    QVERIFY(loadSeries(b, series.i0Files, false));
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    b.ui.dispA->repaint();
    Analyzer *a = b.analyzer;
    a->setLCFStd(0, true, 0, kFe, "");
    a->setLCFStd(1, true, 0, kFe2O3, "");

    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    QSignalSpy finished(a, &Analyzer::finished);
    moveTo(b, 1, 4);
    QCOMPARE(b.cursorX, 1);
    QCOMPARE(b.cursorY, 4);
    QCOMPARE(sent.count(), 1);
    // The analysis window keeps and shows the spectrum of the plot window.
    QCOMPARE(b.plotWindow->sample.count(), series.energies.size());
    QVERIFY(sameSpectrum(a->lastSpectrum, b.plotWindow->sample));
    QVERIFY(sameSpectrum(a->view->sample, b.plotWindow->sample));
    QVERIFY(sameSpectrum(a->lastSpectrum.doubleNormalized, b.plotWindow->sample.doubleNormalized));

    // The worker fits it and the rows show the weights: the pixels follow
    // the iron metal curve.
    QVERIFY(finished.wait(10000));
    QCOMPARE(a->lastLcfAnswer.usedRows, (QVector<int>{0, 1}));
    QVERIFY2(a->refs.at(0)->weight > 0.8 && a->refs.at(0)->weight < 1.2,
             qPrintable(QString::number(a->refs.at(0)->weight)));
    QVERIFY(std::fabs(a->refs.at(1)->weight) < 0.2);

    // Every move is one request.
    moveTo(b, 6, 5);
    moveTo(b, 7, 5);
    QCOMPARE(sent.count(), 3);
    QVERIFY(sameSpectrum(a->lastSpectrum, b.plotWindow->sample));

    // Outside the image the empty spectrum is handed over, and not fitted.
    const int answers = finished.count();
    QTRY_COMPARE(finished.count(), answers + 1);
    b.showXafsSpectrum(-1, 3);
    QCOMPARE(sent.count(), 4);
    QCOMPARE(a->lastSpectrum.count(), 0);
    QVERIFY(!finished.wait(200));
}

void TstBodyAnalyzer::notDuringAreaScan()
{
    // While an area scan runs the one spectrum in flight is the scan's: the
    // cursor still updates the plot window, not the analysis window.
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    QVERIFY(loadSeries(b, series.i1Files, true));
    b.ui.HWidth->setText("0");
    b.ui.VWidth->setText("0");
    b.ui.dispA->repaint();
    Analyzer *a = b.analyzer;
    moveTo(b, 2, 2);
    QCOMPARE(a->lastSpectrum.count(), series.energies.size());
    const XafsSpectrum before = a->lastSpectrum;
    QSignalSpy sent(a, &Analyzer::analyzeSpectrum0);
    b.analysisRunning = true;
    moveTo(b, 8, 7);
    QCOMPARE(b.cursorX, 8);
    QCOMPARE(sent.count(), 0);
    QVERIFY(sameSpectrum(a->lastSpectrum, before));
    QVERIFY(!sameSpectrum(b.plotWindow->sample, before));
    b.analysisRunning = false;
    moveTo(b, 8, 6);
    QCOMPARE(sent.count(), 1);
    QVERIFY(sameSpectrum(a->lastSpectrum, b.plotWindow->sample));
}

void TstBodyAnalyzer::closeDuringFits()
{
    // Closing the program while the worker has fits queued ends cleanly.
    auto *b = new Body;
    b->resize(937, 944);
    b->show();
    QVERIFY(QTest::qWaitForWindowExposed(b));
    QVERIFY(loadSeries(*b, series.i1Files, true));
    b->ui.dispA->repaint();
    b->analyzer->setLCFStd(0, true, 0, kFe, "");
    b->analyzer->setLCFStd(1, true, 0, kFe2O3, "");
    b->analyzer->show();
    for (int i = 0; i < 200; ++i)
        moveTo(*b, i % 12, (i / 12) % 10);
    QSignalSpy closing(b, &Body::finishing);
    b->close();
    QCOMPARE(closing.count(), 1);
    delete b;
}

QTEST_MAIN(TstBodyAnalyzer)
#include "tst_bodyanalyzer.moc"
