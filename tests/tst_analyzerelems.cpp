// The element side of the analysis window: element lists turned into rows,
// answers shown in the rows, the correlation of the element ratios with its
// colour and maps, the batch operations on rows; and which result map the
// window selects, with the fixed colour-scale windows of its maps.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <limits>

#include "AElemsConds.h"
#include "Analyzer.h"
#include "ColorTables.h"
#include "DrawingTestUtil.h"
#include "ElemCtrl.h"
#include "ElementTables.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "PanelCheck.h"
#include "Spectrum.h"
#include "XafsSpectrum.h"

Q_DECLARE_METATYPE(Analyzed2DRes *)

namespace {

const double kInf = std::numeric_limits<double>::infinity();

template <typename T = QLineEdit>
T *rowWidget(ElemCtrl *r, const char *name)
{
    T *w = r->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s in the element row", name);
    return w;
}

QString rowText(ElemCtrl *r, const char *name)
{
    return rowWidget(r, name)->text();
}

QList<Analyzed2DRes *> mapsOf(ElemCtrl *r)
{
    return {&r->dmutMap, &r->ratioMap, &r->muPlusMap, &r->muMinusMap, &r->deMap, &r->roiMap, &r->nroiMap};
}

// The rows as "name No Eng", and which rows' Target and Show are checked.
QString rowsText(Analyzer &a)
{
    QStringList out;
    for (ElemCtrl *r : qAsConst(a.elems))
        out << QStringLiteral("%1 %2 %3").arg(rowText(r, "Name"), rowText(r, "No"), rowText(r, "Eng"));
    return out.join(", ");
}

// An answer of the worker for the last element request, with one value per
// row in every list; the requestId is that of the last request.
ElemsAnswer answerFor(Analyzer &a, const QVector<double> &dmut, const QVector<double> &ratio)
{
    ElemsAnswer ans;
    ans.requestId = a.lastElemsRequestId;
    ans.rawDMut = dmut;
    ans.dmut = dmut;
    ans.ratio = ratio;
    for (int i = 0; i < dmut.size(); ++i) {
        ans.muPlus << dmut.at(i) + 1;
        ans.muMinus << 1.0;
        ans.de << -3.76288 + i;
        ans.roi << 0.123456 * (i + 1);
        ans.nroi << 1.23457e-05 * (i + 1);
    }
    return ans;
}

void takeAnswer(Analyzer &a, const ElemsAnswer &ans)
{
    QVERIFY(QMetaObject::invokeMethod(&a, "analyzeSpectrumElemsFinished", Qt::DirectConnection,
                                      Q_ARG(ElemsAnswer, ans)));
}

// Deletes what deleteLater scheduled (old rows and groups).
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An area of w x h one-pixel blocks.
AreaIterator pixelArea(int w, int h)
{
    AreaIterator it;
    it.init(w, h, 0, 0, QRectF(0, 0, w, h), -1, -1);
    return it;
}

// Sets a map to the area and writes values row by row.
void fill(Analyzed2DRes &m, const AreaIterator &area, const QVector<double> &values)
{
    m.resetToArea(area);
    AreaIterator it = area;
    it.restart();
    bool newRow = false;
    int k = 0;
    do {
        m.setData(it.curX, it.curY, it.halfW, it.halfH, values.value(k++));
    } while (it.next(newRow));
}

// An absorption spectrum with a sharp step of height stepMn at the Mn K edge
// and one of stepFe at the Fe K edge, on a sloping background, one point per
// eV from 6400 to 7400 eV.
XafsSpectrum twoEdges(double stepMn, double stepFe)
{
    const double eMn = edgeEnergy(25, EdgeK);
    const double eFe = edgeEnergy(26, EdgeK);
    Spectrum s;
    for (int e = 6400; e <= 7400; ++e) {
        double y = 0.2;
        if (e >= eMn)
            y += stepMn;
        if (e >= eFe)
            y += stepFe;
        s.addPoint(e, y);
    }
    return XafsSpectrum(s, false, 0);
}

void setAnalysisModeElems(Analyzer &a)
{
    a.selectAnalysisMode(2);
}

} // namespace

class TestAnalyzerElems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void elementLists_data();
    void elementLists();
    void rowsAndMapsNamed();
    void typedListRebuildsRows();
    void rebuildReplacesRowsAndGroups();
    void answersShownInRows();
    void shortAnswersAndOldRows();
    void correlation_data();
    void correlation();
    void correlationColour();
    void correlationReentry();
    void stdFromRatiosAndNewThreshold();
    void recalcCorMap();
    void recalcCorMapAtThreshold();
    void recalcCorMapProgress_data();
    void recalcCorMapProgress();
    void batchOnRows();
    void rowByNameOrNumber_data();
    void rowByNameOrNumber();
    void dispMode_data();
    void dispMode();
    void twoElementsThroughWorker();
    void selectedResult_data();
    void selectedResult();
    void selectedResultFollowsRefIds();
    void selectedResultResidualNeedsImage();
    void selectedResultElemRowsChange();
    void imageTypeSignals();
    void scaleWindows();
    void fixedScale();
    void fixedScaleOnce();
    void look_data();
    void look();
};

void TestAnalyzerElems::initTestCase()
{
    initGlobals();
    initColorTables();
    loadVictoreenTable();
    qRegisterMetaType<ElemsAnswer>("ElemsAnswer");
}

void TestAnalyzerElems::elementLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("rows");
    QTest::newRow("Cu, Fe sorted") << "Cu, Fe" << true << "Fe-K 26 7113.26, Cu-K 29 8984.36";
    QTest::newRow("Cu, Fe unsorted") << "Cu, Fe" << false << "Cu-K 29 8984.36, Fe-K 26 7113.26";
    QTest::newRow("Fe-LIII") << "Fe-LIII" << true << "Fe-LIII 26 708.1";
    QTest::newRow("Fe-l3") << "Fe-l3" << true << "Fe-l3 26 708.1";
    QTest::newRow("Xx Fe") << "Xx Fe" << true << "Fe-K 26 7113.26";
    QTest::newRow("-K") << "-K" << true << "";
    QTest::newRow("duplicates") << "Fe Mn Fe" << true << "Mn-K 25 6539, Fe-K 26 7113.26, Fe-K 26 7113.26";
    QTest::newRow("beyond the table") << "U Np" << true << "U-K 92 115009, Np-K 93 0";
    QTest::newRow("empty") << "" << true << "";
}

void TestAnalyzerElems::elementLists()
{
    QFETCH(QString, list);
    QFETCH(bool, sorted);
    QFETCH(QString, rows);
    Analyzer a;
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.setElemsSortByAN(sorted);
    a.setTargetElements(list);
    QCOMPARE(rowsText(a), rows);
    // No signal of the Part's own at the end of a rebuild.
    QCOMPARE(changed.count(), 0);
    QVERIFY(a.targetGroup && a.showGroup);
    QCOMPARE(a.targetGroup->buttons().size(), a.elems.size());
    for (int p = 0; p < a.elems.size(); ++p) {
        ElemCtrl *r = a.elems.at(p);
        // Ids by position; the first row is target and shown.
        QCOMPARE(a.targetGroup->id(rowWidget<QRadioButton>(r, "MainTarget")), p);
        QCOMPARE(a.showGroup->id(rowWidget<QRadioButton>(r, "Show")), p);
        QCOMPARE(rowWidget<QRadioButton>(r, "MainTarget")->isChecked(), p == 0);
        QCOMPARE(rowWidget<QRadioButton>(r, "Show")->isChecked(), p == 0);
        QCOMPARE(r->atomicNumber, rowText(r, "No").toInt());
        // Placed in the grid at its position.
        int row, col, rs, cs;
        const int idx = a.ui.AElemBaseLayout->indexOf(r);
        QVERIFY(idx >= 0);
        a.ui.AElemBaseLayout->getItemPosition(idx, &row, &col, &rs, &cs);
        QCOMPARE(row, p);
        QCOMPARE(col, 0);
    }
    QCOMPARE(a.targetGroup->checkedId(), a.elems.isEmpty() ? -1 : 0);
    flushDeletes();
}

void TestAnalyzerElems::rowsAndMapsNamed()
{
    Analyzer a;
    a.setTargetElements("Fe-LIII Cu");
    QCOMPARE(a.elems.size(), 2);
    ElemCtrl *fe = a.elems.at(0);
    QCOMPARE(fe->edge, 3);
    QCOMPARE(fe->atomicNumber, 26);
    const QStringList kinds{"0", "N", "MP", "MM", "DE", "ROI", "NROI"};
    const QList<Analyzed2DRes *> maps = mapsOf(fe);
    for (int k = 0; k < kinds.size(); ++k)
        QCOMPARE(maps.at(k)->name, QStringLiteral("Fe-LIII Elem Ctrl %1").arg(kinds.at(k)));
    QCOMPARE(a.elems.at(1)->nroiMap.name, QStringLiteral("Cu-K Elem Ctrl NROI"));
    // A request carries the rows in their order, with the target row.
    setAnalysisModeElems(a);
    const ElemsRequest r = a.elemsRequest(twoEdges(1, 1));
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows.at(0).atomicNumber, 26);
    QCOMPARE(r.rows.at(0).edge, 3);
    QCOMPARE(r.rows.at(1).atomicNumber, 29);
    QCOMPARE(r.target, 0);
    flushDeletes();
}

void TestAnalyzerElems::typedListRebuildsRows()
{
    Analyzer a;
    // The window alone (its show() also shows its plot window, which then
    // takes the activation).
    a.QFrame::show();
    QVERIFY(QTest::qWaitForWindowActive(&a));
    QLineEdit *names = a.ui.AElemNames;
    names->setFocus();
    QTest::keyClicks(names, "Cu Fe");
    QCOMPARE(a.elems.size(), 0); // nothing until the edit is finished
    QTest::keyClick(names, Qt::Key_Return);
    QCOMPARE(rowsText(a), QStringLiteral("Fe-K 26 7113.26, Cu-K 29 8984.36"));
    // A click on the second row's Show radio changes the shown map.
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    QRadioButton *show = rowWidget<QRadioButton>(a.elems.at(1), "Show");
    QTest::qWait(0);
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(6, show->height() / 2));
    QVERIFY(show->isChecked());
    QCOMPARE(a.showGroup->checkedId(), 1);
    QCOMPARE(changed.count(), 1);
    // The other group is separate: the target stays on the first row.
    QCOMPARE(a.targetGroup->checkedId(), 0);

    // Leaving the unchanged list keeps the rows and what was typed in them.
    QPointer<ElemCtrl> cu = a.elems.at(1);
    QLineEdit *th = rowWidget(cu, "ThDMut");
    names->setFocus();
    QTRY_VERIFY(names->hasFocus());
    th->setFocus();
    QTRY_VERIFY(th->hasFocus());
    th->selectAll();
    QTest::keyClicks(th, "0.25");
    names->setFocus();
    QTRY_VERIFY(names->hasFocus());
    rowWidget(cu, "ROIs")->setFocus();
    QTRY_VERIFY(!names->hasFocus());
    flushDeletes();
    QVERIFY(cu);
    QCOMPARE(a.elems.at(1), cu.data());
    QCOMPARE(th->text(), QStringLiteral("0.25"));
    // Return in the unchanged list rebuilds (to apply the sort order).
    a.setElemsSortByAN(false);
    names->setFocus();
    QTRY_VERIFY(names->hasFocus());
    QTest::keyClick(names, Qt::Key_Return);
    QCOMPARE(rowsText(a), QStringLiteral("Cu-K 29 8984.36, Fe-K 26 7113.26"));
    // An edited list rebuilds when the field is left.
    names->end(false);
    QTest::keyClicks(names, " Zn");
    rowWidget(a.elems.at(0), "ROIs")->setFocus();
    QTRY_VERIFY(!names->hasFocus());
    QCOMPARE(a.elems.size(), 3);
    flushDeletes();
    QVERIFY(!cu);
    a.hide();
    flushDeletes();
}

void TestAnalyzerElems::rebuildReplacesRowsAndGroups()
{
    Analyzer a;
    QSignalSpy replaced(&a, &Analyzer::elemRowsReplaced);
    a.setTargetElements("Fe Cu Zn");
    QCOMPARE(replaced.count(), 1);
    QPointer<ElemCtrl> old = a.elems.at(1);
    QPointer<QButtonGroup> oldTargets = a.targetGroup;
    QPointer<QButtonGroup> oldShows = a.showGroup;
    a.setTargetElements("Mn");
    QCOMPARE(replaced.count(), 2);
    QCOMPARE(a.elems.size(), 1);
    QVERIFY(a.targetGroup != oldTargets && a.showGroup != oldShows);
    // The old rows leave the layout at once and go when control returns to
    // the event loop.
    QCOMPARE(a.ui.AElemBaseLayout->count(), 1);
    QVERIFY(old);
    QVERIFY(!old->isVisible());
    flushDeletes();
    QVERIFY(!old);
    QVERIFY(!oldTargets);
    QVERIFY(!oldShows);
    // An empty list leaves no rows and empty groups.
    a.setTargetElements("  ");
    QVERIFY(a.elems.isEmpty());
    QCOMPARE(a.targetGroup->checkedId(), -1);
    flushDeletes();
}

void TestAnalyzerElems::answersShownInRows()
{
    Analyzer a;
    a.setTargetElements("Fe Cu");
    setAnalysisModeElems(a);
    a.analyzeSpectrum(twoEdges(1, 1)); // a request of these rows
    QSignalSpy finished(&a, &Analyzer::analyzeElemsFinished);
    // The real answer may arrive later: it is overtaken by the next request.
    a.lastElemsRequestId = 1000;
    ElemsAnswer ans = answerFor(a, {0.5, 1.0}, {0.5, 1});
    ans.roi = {0.123456, -1};
    ans.nroi = {1.23457e-05, 123456.7};
    takeAnswer(a, ans);
    QCOMPARE(finished.count(), 1);
    ElemCtrl *fe = a.elems.at(0);
    ElemCtrl *cu = a.elems.at(1);
    QCOMPARE(fe->dmut, 0.5);
    QCOMPARE(fe->ratio, 0.5);
    QCOMPARE(fe->muPlus, 1.5);
    QCOMPARE(fe->muMinus, 1.0);
    QCOMPARE(rowText(fe, "DMuT"), QStringLiteral("0.5"));
    QCOMPARE(rowText(fe, "Ratio"), QStringLiteral("0.5"));
    QCOMPARE(rowText(fe, "DE"), QStringLiteral("-3.76288"));
    QCOMPARE(rowText(cu, "DE"), QStringLiteral("-2.76288"));
    // ROI and NROI in short form, never cut: the exponent and the magnitude
    // stay.
    QCOMPARE(rowText(fe, "ROI"), QStringLiteral("0.1235"));
    QCOMPARE(rowText(cu, "ROI"), QStringLiteral("-1"));
    QCOMPARE(rowText(fe, "NROI"), QStringLiteral("1.235e-05"));
    QCOMPARE(rowText(cu, "NROI"), QStringLiteral("1.235e+05"));
    QCOMPARE(a.lastElemsAnswer.requestId, 1000);

    // Shown also during continuous access.
    a.setContAccess(true);
    a.lastElemsRequestId = 1001;
    takeAnswer(a, answerFor(a, {2, 4}, {0.5, 1}));
    QCOMPARE(rowText(cu, "DMuT"), QStringLiteral("4"));
    QCOMPARE(finished.count(), 2);
    a.setContAccess(false);
    flushDeletes();
}

void TestAnalyzerElems::shortAnswersAndOldRows()
{
    Analyzer a;
    a.setTargetElements("Mn Fe Cu");
    setAnalysisModeElems(a);
    QSignalSpy finished(&a, &Analyzer::analyzeElemsFinished);
    // Fewer values than rows: taken over as far as they reach.
    a.lastElemsRequestId = 7;
    takeAnswer(a, answerFor(a, {0.25, 0.5}, {1, 2}));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rowText(a.elems.at(1), "DMuT"), QStringLiteral("0.5"));
    QCOMPARE(rowText(a.elems.at(2), "DMuT"), QStringLiteral("0.0"));
    QCOMPARE(a.elems.at(2)->ratio, 1.0);

    // An answer to a request sent for the rows before a rebuild is not shown.
    a.analyzeSpectrum(twoEdges(1, 1));
    const qint64 sent = a.lastElemsRequestId;
    a.setTargetElements("Mn Fe Cu");
    ElemsAnswer old = answerFor(a, {9, 9, 9}, {1, 1, 1});
    old.requestId = sent;
    takeAnswer(a, old);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rowText(a.elems.at(0), "DMuT"), QStringLiteral("0.0"));
    // The real answer of that request arrives too and is dropped as well.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rowText(a.elems.at(0), "DMuT"), QStringLiteral("0.0"));
    flushDeletes();
}

void TestAnalyzerElems::correlation_data()
{
    QTest::addColumn<QVector<double>>("ratios");
    QTest::addColumn<QVector<double>>("stds");
    QTest::addColumn<QVector<bool>>("use");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<double>("value");
    QTest::newRow("proportional") << QVector<double>{1, 2} << QVector<double>{2, 4} << QVector<bool>{true, true}
                                  << true << 1.0;
    QTest::newRow("orthogonal") << QVector<double>{1, 0} << QVector<double>{0, 1} << QVector<bool>{true, true}
                                << true << 0.0;
    // Only rows in use count: the second row's mismatch is left out.
    QTest::newRow("unused row left out") << QVector<double>{1, 5, 2} << QVector<double>{2, 1, 4}
                                         << QVector<bool>{true, false, true} << true << 1.0;
    QTest::newRow("no row in use") << QVector<double>{1, 2} << QVector<double>{1, 2} << QVector<bool>{false, false}
                                   << false << 0.0;
    QTest::newRow("all ratios 0") << QVector<double>{0, 0} << QVector<double>{1, 2} << QVector<bool>{true, true}
                                  << false << 0.0;
    QTest::newRow("all standards 0") << QVector<double>{1, 2} << QVector<double>{0, 0}
                                     << QVector<bool>{true, true} << false << 0.0;
}

void TestAnalyzerElems::correlation()
{
    QFETCH(QVector<double>, ratios);
    QFETCH(QVector<double>, stds);
    QFETCH(QVector<bool>, use);
    QFETCH(bool, emitted);
    QFETCH(double, value);
    Analyzer a;
    a.setElemsSortByAN(false);
    a.setTargetElements(QStringList{"Fe", "Cu", "Zn"}.mid(0, ratios.size()).join(' '));
    for (int i = 0; i < ratios.size(); ++i) {
        QLineEdit *std = rowWidget(a.elems.at(i), "StdRatio");
        std->setText(QString::number(stds.at(i)));
        emit std->editingFinished();
        rowWidget<QCheckBox>(a.elems.at(i), "Use")->setChecked(use.at(i));
    }
    a.correlation = 0.25;
    QSignalSpy spy(&a, &Analyzer::setNewCorrelation);
    a.lastElemsRequestId = 3;
    takeAnswer(a, answerFor(a, ratios, ratios));
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(spy.at(0).at(0).toDouble() + 2, value + 2);
        QCOMPARE(a.correlation + 2, value + 2);
        QCOMPARE(a.ui.ElemsCorrelation->text(), QString::number(value, 'g', 6));
    } else {
        // The last correlation stays.
        QCOMPARE(a.correlation, 0.25);
        QCOMPARE(a.ui.ElemsCorrelation->text(), QStringLiteral("1.0"));
    }
    flushDeletes();
}

void TestAnalyzerElems::correlationColour()
{
    Analyzer a;
    const QString green = QStringLiteral("background-color: rgb(211, 255, 241);");
    const QString grey = QStringLiteral("background-color: rgb(176, 192, 192);");
    QLineEdit *c = a.ui.ElemsCorrelation;
    const QString initial = c->styleSheet();
    // Until a correlation above the threshold the default look stays.
    emit a.setNewCorrelation(0.5);
    QCOMPARE(c->text(), QStringLiteral("0.5"));
    QCOMPARE(c->styleSheet(), initial);
    emit a.setNewCorrelation(1.0);
    QCOMPARE(c->text(), QStringLiteral("1"));
    QCOMPARE(c->styleSheet(), green);
    QVERIFY(a.corAbove);
    // At the threshold is not above it.
    emit a.setNewCorrelation(0.999);
    QCOMPARE(c->styleSheet(), grey);
    QVERIFY(!a.corAbove);
    // Staying below does not set the style sheet again.
    c->setStyleSheet("/* left alone */");
    emit a.setNewCorrelation(0.5);
    QCOMPARE(c->styleSheet(), QStringLiteral("/* left alone */"));
    QCOMPARE(c->text(), QStringLiteral("0.5"));
    emit a.setNewCorrelation(0.9995);
    QCOMPARE(c->styleSheet(), green);
}

// A correlation arriving while one is being shown is stored, not shown.
void TestAnalyzerElems::correlationReentry()
{
    Analyzer a;
    bool inner = false;
    connect(a.ui.ElemsCorrelation, &QLineEdit::textChanged, &a, [&] {
        if (inner)
            return;
        inner = true;
        emit a.setNewCorrelation(0.25);
    });
    emit a.setNewCorrelation(0.75);
    QVERIFY(inner);
    QCOMPARE(a.ui.ElemsCorrelation->text(), QStringLiteral("0.75"));
    QCOMPARE(a.correlation, 0.25);
    QVERIFY(!a.inSetCorrelation);
}

void TestAnalyzerElems::stdFromRatiosAndNewThreshold()
{
    Analyzer a;
    a.setTargetElements("Mn Fe");
    a.lastElemsRequestId = 5;
    takeAnswer(a, answerFor(a, {0.8, 1.2}, {1, 1.5}));
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.ui.SetSTD->click();
    QCOMPARE(rowText(a.elems.at(0), "StdRatio"), QStringLiteral("1"));
    QCOMPARE(rowText(a.elems.at(1), "StdRatio"), QStringLiteral("1.5"));
    QCOMPARE(a.elems.at(1)->stdRatio, 1.5);
    QCOMPARE(changed.count(), 1); // the maps were computed again
    QCOMPARE(a.ui.ElemsProgress->text(), QStringLiteral("100.00"));
    // The next answer with the same ratios correlates exactly.
    QSignalSpy cor(&a, &Analyzer::setNewCorrelation);
    takeAnswer(a, answerFor(a, {0.4, 0.6}, {1, 1.5}));
    QCOMPARE(cor.count(), 1);
    QCOMPARE(cor.at(0).at(0).toDouble(), 1.0);

    // A new threshold: the field shows it in short form, junk reads 0.
    a.ui.CorTh->setText("0.95000");
    emit a.ui.CorTh->editingFinished();
    QCOMPARE(a.ui.CorTh->text(), QStringLiteral("0.95"));
    QCOMPARE(a.corTh, 0.95);
    QCOMPARE(changed.count(), 2);
    a.ui.CorTh->setText("high");
    emit a.ui.CorTh->editingFinished();
    QCOMPARE(a.ui.CorTh->text(), QStringLiteral("0"));
    QCOMPARE(a.corTh, 0.0);
    flushDeletes();
}

void TestAnalyzerElems::recalcCorMap()
{
    Analyzer a;
    a.setElemsSortByAN(false);
    a.setTargetElements("Fe Cu");
    // A 3 x 2 area; standard ratios (1, 2).
    const AreaIterator area = pixelArea(3, 2);
    a.elemsCorMap.resetToArea(area);
    a.elemsCorThMap.resetToArea(area);
    ElemCtrl *fe = a.elems.at(0);
    ElemCtrl *cu = a.elems.at(1);
    rowWidget(cu, "StdRatio")->setText("2");
    emit rowWidget(cu, "StdRatio")->editingFinished();
    // Per block: proportional, orthogonal, opposite; half; zero ratios; and
    // a block whose ratio is infinite (the target below its threshold).
    fill(fe->ratioMap, area, {1, 2, -1, 1, 0, kInf});
    fill(cu->ratioMap, area, {2, -1, -2, 0, 0, 1});
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.ui.ReCalcCor->click();
    QCOMPARE(changed.count(), 1);
    const double half = 1 / std::sqrt(5.0);
    const QVector<double> expected{1, 0, -1, half, 0, std::nan("")};
    for (int i = 0; i < 6; ++i) {
        const double d = a.elemsCorMap.valueAt(i % 3, i / 3);
        if (std::isnan(expected.at(i)))
            QVERIFY(std::isnan(d));
        else
            QCOMPARE(d + 2, expected.at(i) + 2);
        // The thresholded map keeps only values at or above 0.999.
        QCOMPARE(a.elemsCorThMap.valueAt(i % 3, i / 3), i == 0 ? 1.0 : 0.0);
    }
    // The undefined block leaves the range finite; both maps are rendered.
    QCOMPARE(a.elemsCorMap.minValue, -1.0);
    QCOMPARE(a.elemsCorMap.maxValue, 1.0);
    QVERIFY(a.elemsCorMap.imgValid && a.elemsCorThMap.imgValid);
    QCOMPARE(a.elemsCorMap.img()->size(), QSize(3, 2));

    // No row in use: every block 0 in both maps.
    for (ElemCtrl *r : qAsConst(a.elems))
        a.setElemUse(rowText(r, "Name"), false);
    a.setElemUse("Cu-K", false);
    QVERIFY(!rowWidget<QCheckBox>(cu, "Use")->isChecked());
    a.ui.ReCalcCor->click();
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(a.elemsCorMap.valueAt(i % 3, i / 3), 0.0);
        QCOMPARE(a.elemsCorThMap.valueAt(i % 3, i / 3), 0.0);
    }
    // Without rows nothing is written.
    a.setTargetElements("");
    fill(a.elemsCorMap, area, {5, 5, 5, 5, 5, 5});
    a.ui.ReCalcCor->click();
    QCOMPARE(a.elemsCorMap.valueAt(1, 1), 5.0);
    flushDeletes();
}

// The thresholded map keeps a correlation equal to the threshold.
void TestAnalyzerElems::recalcCorMapAtThreshold()
{
    Analyzer a;
    a.setElemsSortByAN(false);
    a.setTargetElements("Fe Cu");
    const AreaIterator area = pixelArea(2, 1);
    a.elemsCorMap.resetToArea(area);
    a.elemsCorThMap.resetToArea(area);
    fill(a.elems.at(0)->ratioMap, area, {1, 1});
    fill(a.elems.at(1)->ratioMap, area, {0.0447, 0.0448});
    // The first block's correlation, to the last bit, as the threshold.
    a.ui.ReCalcCor->click();
    const double atBlock0 = a.elemsCorMap.valueAt(0, 0);
    QVERIFY(atBlock0 > 0.7 && atBlock0 < 0.8);
    QVERIFY(a.elemsCorMap.valueAt(1, 0) > atBlock0);
    a.ui.CorTh->setText(QString::number(atBlock0, 'g', 17));
    emit a.ui.CorTh->editingFinished();
    QCOMPARE(a.corTh, atBlock0);
    QCOMPARE(a.elemsCorMap.valueAt(0, 0), atBlock0);
    QCOMPARE(a.elemsCorThMap.valueAt(0, 0), atBlock0);
    QCOMPARE(a.elemsCorThMap.valueAt(1, 0), a.elemsCorMap.valueAt(1, 0));
    // Just above it, the block is cut.
    a.ui.CorTh->setText(QString::number(std::nextafter(atBlock0, 1.0), 'g', 17));
    emit a.ui.CorTh->editingFinished();
    QCOMPARE(a.elemsCorThMap.valueAt(0, 0), 0.0);
    // The colour asks for more than the threshold.
    emit a.setNewCorrelation(atBlock0);
    QVERIFY(!a.corAbove);
    flushDeletes();
}

void TestAnalyzerElems::recalcCorMapProgress_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("half");
    QTest::addColumn<int>("blocks");
    QTest::newRow("three rows") << QRectF(0, 0, 2, 3) << 0 << 6;
    // One row has no height to measure against: never "nan".
    QTest::newRow("one row") << QRectF(0, 2, 4, 0) << 0 << 4;
    QTest::newRow("one block taller than the area") << QRectF(0, 0, 4, 3) << 1 << 1;
    QTest::newRow("no area yet") << QRectF() << 0 << 1;
}

void TestAnalyzerElems::recalcCorMapProgress()
{
    QFETCH(QRectF, rect);
    QFETCH(int, half);
    QFETCH(int, blocks);
    Analyzer a;
    a.setTargetElements("Fe");
    AreaIterator it;
    if (!rect.isNull())
        it.init(4, 4, half, half, rect, -1, -1);
    a.elemsCorMap.resetToArea(it);
    QCOMPARE(it.blockCount(), blocks);
    a.setElemsProgress(0);
    QCOMPARE(a.ui.ElemsProgress->text(), QStringLiteral(" 0.00"));
    a.ui.ReCalcCor->click();
    // The row percents on the way are those of the walk (tested with the
    // walk); the label ends at 100 whatever the area.
    QCOMPARE(a.ui.ElemsProgress->text(), QStringLiteral("100.00"));
    flushDeletes();
}

void TestAnalyzerElems::batchOnRows()
{
    Analyzer a;
    a.setElemsSortByAN(false);
    a.setTargetElements("Fe Cu Fe");
    a.setElemsDE(12.5);
    for (ElemCtrl *r : qAsConst(a.elems))
        QCOMPARE(rowText(r, "PrePostDE"), QStringLiteral("12.5"));
    // By name: every row of that name.
    a.setElemNoNeg("Fe-K", false);
    a.setElemThDMut("Fe-K", 0.0123456789);
    a.setElemROI("Fe-K", 7200.123456, 7300);
    for (int i : {0, 2}) {
        ElemCtrl *r = a.elems.at(i);
        QVERIFY(!rowWidget<QCheckBox>(r, "NoNeg")->isChecked());
        QCOMPARE(rowText(r, "ThDMut"), QStringLiteral("0.0123457"));
        QCOMPARE(rowText(r, "ROIs"), QStringLiteral("7200.12"));
        QCOMPARE(rowText(r, "ROIe"), QStringLiteral("7300"));
    }
    ElemCtrl *cu = a.elems.at(1);
    QVERIFY(rowWidget<QCheckBox>(cu, "NoNeg")->isChecked());
    QCOMPARE(rowText(cu, "ThDMut"), QStringLiteral("0.1"));
    QCOMPARE(rowText(cu, "ROIs"), QStringLiteral("7000"));
    // Names are matched exactly.
    a.setElemNoNeg("Cu", false);
    a.setElemNoNeg("cu-K", false);
    QVERIFY(rowWidget<QCheckBox>(cu, "NoNeg")->isChecked());
    // The request reads the settings as they are now.
    const ElemsRequest r = a.elemsRequest(twoEdges(1, 1));
    QCOMPARE(r.rows.at(2).dE, 12.5);
    QCOMPARE(r.rows.at(2).roiStart, 7200.12);
    QCOMPARE(r.rows.at(2).noNeg, false);
    QCOMPARE(r.rows.at(1).noNeg, true);
    // Sorting acts at the next rebuild only.
    a.setElemsSortByAN(true);
    QCOMPARE(rowText(a.elems.at(0), "Name"), QStringLiteral("Fe-K"));
    QCOMPARE(rowText(a.elems.at(1), "Name"), QStringLiteral("Cu-K"));
    flushDeletes();
}

void TestAnalyzerElems::rowByNameOrNumber_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("name");
    // Rows Fe-K, Cu-K, Zn-K (unsorted list "Fe Cu Zn"), all Use checked,
    // row 0 target and shown. Result: Use states, target row, shown row,
    // changedSelection count.
    QTest::addColumn<QString>("uses");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("emits");
    QTest::newRow("use off by name") << "use" << "Cu-K" << "101" << 0 << 0 << 0;
    QTest::newRow("use off by number") << "use" << "2" << "110" << 0 << 0 << 0;
    QTest::newRow("use: no such name reads row 0") << "use" << "Zz-K" << "011" << 0 << 0 << 0;
    QTest::newRow("use: number out of range") << "use" << "5" << "111" << 0 << 0 << 0;
    QTest::newRow("use: negative number") << "use" << "-1" << "111" << 0 << 0 << 0;
    // Found by name it ends there; by number it tells the main window.
    QTest::newRow("show by name") << "show" << "Zn-K" << "111" << 0 << 2 << 0;
    QTest::newRow("show by number") << "show" << "1" << "111" << 0 << 1 << 1;
    QTest::newRow("show out of range") << "show" << "3" << "111" << 0 << 0 << 1;
    QTest::newRow("target by name") << "target" << "Cu-K" << "111" << 1 << 0 << 1;
    QTest::newRow("target by number") << "target" << "2" << "111" << 2 << 0 << 1;
    QTest::newRow("target out of range") << "target" << "7" << "111" << 0 << 0 << 0;
}

void TestAnalyzerElems::rowByNameOrNumber()
{
    QFETCH(QString, op);
    QFETCH(QString, name);
    QFETCH(QString, uses);
    QFETCH(int, target);
    QFETCH(int, shown);
    QFETCH(int, emits);
    Analyzer a;
    a.setElemsSortByAN(false);
    a.setTargetElements("Fe Cu Zn");
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    QSignalSpy targetClicks(a.targetGroup, &QButtonGroup::idClicked);
    if (op == "use")
        a.setElemUse(name, false);
    else if (op == "show")
        a.selectElemShow(name);
    else
        a.selectElemTarget(name);
    QString u;
    for (ElemCtrl *r : qAsConst(a.elems))
        u += rowWidget<QCheckBox>(r, "Use")->isChecked() ? '1' : '0';
    QCOMPARE(u, uses);
    QCOMPARE(a.targetGroup->checkedId(), target);
    QCOMPARE(a.showGroup->checkedId(), shown);
    QCOMPARE(changed.count(), emits);
    QCOMPARE(targetClicks.count(), 0); // no click is pretended
    flushDeletes();
}

void TestAnalyzerElems::dispMode_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("checked");
    QTest::newRow("0") << 0 << "ShowElemsDMut0";
    QTest::newRow("1") << 1 << "ShowElemsDMutN";
    QTest::newRow("2") << 2 << "ShowElemsCorr";
    QTest::newRow("3") << 3 << "ShowElemsCorrTh";
    QTest::newRow("4") << 4 << "ShowElemsMutPlus";
    QTest::newRow("5") << 5 << "ShowElemsMutMinus";
    QTest::newRow("6") << 6 << "ShowElemsDE";
    QTest::newRow("7") << 7 << "ShowElemsROI";
    QTest::newRow("8") << 8 << "ShowElemsNROI";
    // Out of range: nothing changes, the signal still comes.
    QTest::newRow("9") << 9 << "ShowElemsDE";
    QTest::newRow("-1") << -1 << "ShowElemsDE";
}

void TestAnalyzerElems::dispMode()
{
    QFETCH(int, n);
    QFETCH(QString, checked);
    Analyzer a;
    a.ui.ShowElemsDE->setChecked(true);
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.selectElemsDispMode(n);
    QCOMPARE(changed.count(), 1);
    QAbstractButton *b = a.dispGroup->checkedButton();
    QVERIFY(b);
    QCOMPARE(b->objectName(), checked);
}

// A spectrum with the Mn and Fe K edges of known steps, through the real
// worker: the rows show the steps and their ratio; the ratios taken as the
// standard give correlation 1 for the next spectrum of the same mixture.
void TestAnalyzerElems::twoElementsThroughWorker()
{
    Analyzer a;
    a.setTargetElements("Fe, Mn");
    setAnalysisModeElems(a);
    QCOMPARE(rowText(a.elems.at(0), "Name"), QStringLiteral("Mn-K"));
    QSignalSpy finished(&a, &Analyzer::analyzeElemsFinished);
    a.analyzeAndShowSpectrum(twoEdges(0.8, 1.2));
    QVERIFY(finished.wait(5000));
    ElemCtrl *mn = a.elems.at(0);
    ElemCtrl *fe = a.elems.at(1);
    QCOMPARE(mn->dmut, 0.8);
    QCOMPARE(fe->dmut, 1.2);
    QCOMPARE(rowText(mn, "Ratio"), QStringLiteral("1"));
    QCOMPARE(rowText(fe, "Ratio"), QStringLiteral("1.5"));
    QCOMPARE(fe->ratio, 1.5);
    a.ui.SetSTD->click();
    QCOMPARE(rowText(fe, "StdRatio"), QStringLiteral("1.5"));

    QSignalSpy cor(&a, &Analyzer::setNewCorrelation);
    a.analyzeAndShowSpectrum(twoEdges(0.4, 0.6));
    QVERIFY(finished.wait(5000));
    QCOMPARE(cor.count(), 1);
    QCOMPARE(a.correlation, 1.0);
    QCOMPARE(a.ui.ElemsCorrelation->text(), QStringLiteral("1"));
    QCOMPARE(a.ui.ElemsCorrelation->styleSheet(), QStringLiteral("background-color: rgb(211, 255, 241);"));
    // A different mixture correlates less.
    a.analyzeAndShowSpectrum(twoEdges(0.8, 0.4));
    QVERIFY(finished.wait(5000));
    QVERIFY(a.correlation < 0.95);
    QCOMPARE(a.ui.ElemsCorrelation->styleSheet(), QStringLiteral("background-color: rgb(176, 192, 192);"));
    flushDeletes();
}

void TestAnalyzerElems::selectedResult_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("imageType");
    QTest::addColumn<bool>("rows");
    // The expected map by name ("" for none), with "Row2 " naming the
    // element row at position 1 in front of its kind.
    QTest::addColumn<QString>("expected");
    // LCF/MLCF mode: the shown reference row's map of the image type.
    QTest::newRow("LCF row 1 DMut") << 0 << "ref0" << 0 << false << "ref0 map0";
    QTest::newRow("LCF row 1 Ratio") << 0 << "ref0" << 1 << false << "ref0 map1";
    QTest::newRow("LCF row 3 Ratio") << 0 << "ref2" << 1 << true << "ref2 map1";
    QTest::newRow("LCF residual radio") << 0 << "ShowRest" << 0 << false << "";
    // Residual-absorption mode: only maps that have an image.
    QTest::newRow("RA dmut without image") << 1 << "ShowDMuT" << 0 << false << "";
    QTest::newRow("RA rest rendered") << 1 << "ShowRest+img" << 1 << false << "a2d Rest";
    QTest::newRow("RA ratio rendered") << 1 << "ShowRatio+img" << 0 << false << "a2d Rati";
    QTest::newRow("RA reference radio") << 1 << "ref1" << 0 << false << "";
    // Element mode.
    QTest::newRow("elems Corr, no rows") << 2 << "ShowElemsCorr" << 0 << false << "a2d ElemsCor";
    QTest::newRow("elems CorrTh, no rows") << 2 << "ShowElemsCorrTh" << 0 << false << "a2d ElemsCorTh";
    QTest::newRow("elems DMut0, no rows") << 2 << "ShowElemsDMut0" << 0 << false << "";
    QTest::newRow("elems NROI, no rows") << 2 << "ShowElemsNROI" << 0 << false << "";
    QTest::newRow("elems DMut0") << 2 << "ShowElemsDMut0" << 0 << true << "Fe-K Elem Ctrl 0";
    QTest::newRow("elems DMutN row 2") << 2 << "ShowElemsDMutN+row1" << 1 << true << "Cu-K Elem Ctrl N";
    QTest::newRow("elems MutPlus") << 2 << "ShowElemsMutPlus" << 0 << true << "Fe-K Elem Ctrl MP";
    QTest::newRow("elems MutMinus") << 2 << "ShowElemsMutMinus" << 0 << true << "Fe-K Elem Ctrl MM";
    QTest::newRow("elems DE") << 2 << "ShowElemsDE" << 0 << true << "Fe-K Elem Ctrl DE";
    QTest::newRow("elems ROI row 2") << 2 << "ShowElemsROI+row1" << 0 << true << "Cu-K Elem Ctrl ROI";
    QTest::newRow("elems NROI") << 2 << "ShowElemsNROI" << 1 << true << "Fe-K Elem Ctrl NROI";
    QTest::newRow("elems Corr with rows") << 2 << "ShowElemsCorr" << 0 << true << "a2d ElemsCor";
    QTest::newRow("elems no Show checked") << 2 << "ShowElemsDE+none" << 0 << true << "";
}

void TestAnalyzerElems::selectedResult()
{
    QFETCH(int, mode);
    QFETCH(QString, radio);
    QFETCH(int, imageType);
    QFETCH(bool, rows);
    QFETCH(QString, expected);
    Analyzer a;
    a.setElemsSortByAN(false);
    if (rows)
        a.setTargetElements("Fe Cu");
    a.selectAnalysisMode(mode);
    a.selectImageType(imageType);
    // Name the reference maps after their row for the table.
    for (int i = 0; i < a.refs.size(); ++i)
        for (int t = 0; t < a.refs.at(i)->maps.size(); ++t)
            a.refs.at(i)->maps.at(t)->name = QStringLiteral("ref%1 map%2").arg(i).arg(t);
    const QStringList parts = radio.split('+');
    const QString r = parts.first();
    if (r.startsWith("ref"))
        a.selectImage(r.mid(3).toInt());
    else if (r.startsWith("ShowElems"))
        a.findChild<QRadioButton *>(r)->setChecked(true);
    else
        a.selectImage(a.refSelGroup->id(a.findChild<QRadioButton *>(r)));
    if (parts.value(1) == "img") {
        a.raRestMap.genImg();
        a.raRatioMap.genImg();
    }
    if (parts.value(1) == "row1")
        a.selectElemShow("1");
    if (parts.value(1) == "none") {
        // No Show radio checked (only possible by program).
        a.showGroup->setExclusive(false);
        a.showGroup->checkedButton()->setChecked(false);
        a.showGroup->setExclusive(true);
        QCOMPARE(a.showGroup->checkedId(), -1);
    }
    Analyzed2DRes *m = a.selectedResult();
    QCOMPARE(m ? m->name : QString(), expected);
    flushDeletes();
}

void TestAnalyzerElems::selectedResultFollowsRefIds()
{
    Analyzer a;
    // With four rows id 4 is the first residual-absorption radio.
    a.selectImage(4);
    QVERIFY(a.ui.ShowDMuT->isChecked());
    QVERIFY(!a.selectedResult());
    a.selectAnalysisMode(1);
    QVERIFY(!a.selectedResult()); // no image yet
    a.raDMutMap.genImg();
    QCOMPARE(a.selectedResult(), &a.raDMutMap);
    // A fifth row takes id 4; the residual radios move to 5, 6, 7.
    a.selectAnalysisMode(0);
    a.ui.AddRef->click();
    QCOMPARE(a.refs.size(), 5);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowDMuT), 5);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowRest), 6);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowRatio), 7);
    QCOMPARE(a.refSelGroup->checkedId(), 5);
    a.selectImage(4);
    QCOMPARE(a.selectedResult(), a.refs.at(4)->maps.at(0));
    a.selectImageType(1);
    QCOMPARE(a.selectedResult(), a.refs.at(4)->maps.at(1));
    // An id no radio has checks nothing.
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.selectImage(8);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(a.refSelGroup->checkedId(), 4);
}

void TestAnalyzerElems::selectedResultResidualNeedsImage()
{
    Analyzer a;
    a.selectAnalysisMode(1);
    for (QRadioButton *r : {a.ui.ShowDMuT, a.ui.ShowRest, a.ui.ShowRatio}) {
        a.selectImage(a.refSelGroup->id(r));
        QVERIFY(!a.selectedResult());
    }
    a.raRestMap.genImg();
    QVERIFY(!a.selectedResult()); // ShowRatio is checked, its map has none
    a.selectImage(a.refSelGroup->id(a.ui.ShowRest));
    QCOMPARE(a.selectedResult(), &a.raRestMap);
    // Cleared again (a new analysis resets it), it has no image.
    a.raRestMap.clear();
    QVERIFY(!a.selectedResult());
}

void TestAnalyzerElems::selectedResultElemRowsChange()
{
    Analyzer a;
    a.selectAnalysisMode(2);
    a.setTargetElements("Fe Cu");
    a.selectElemShow("Cu-K");
    QCOMPARE(a.selectedResult(), &a.elems.at(1)->dmutMap);
    // After a rebuild the selection follows the new rows.
    a.setTargetElements("Zn");
    QCOMPARE(a.selectedResult(), &a.elems.at(0)->dmutMap);
    a.setTargetElements("");
    QVERIFY(!a.selectedResult());
    flushDeletes();
}

void TestAnalyzerElems::imageTypeSignals()
{
    Analyzer a;
    QCOMPARE(a.selectedResult(), a.refs.at(0)->maps.at(0));
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.selectImageType(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(a.selectedImageType(), 1);
    QCOMPARE(a.selectedResult(), a.refs.at(0)->maps.at(1));
    a.selectImageType(1); // no change, no signal
    a.selectImageType(2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(a.selectedImageType(), 1);
    a.selectImageType(0);
    QCOMPARE(changed.count(), 2);
    // A click on a reference row's Show radio.
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QRadioButton *show = a.refs.at(2)->showButton();
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(6, show->height() / 2));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(a.selectedResult(), a.refs.at(2)->maps.at(0));
    a.hide();
}

void TestAnalyzerElems::scaleWindows()
{
    Analyzer a;
    a.setTargetElements("Fe Cu");
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.setDMutScaleMax(2.5);
    QCOMPARE(a.ui.DMutScaleMax->text(), QStringLiteral("2.5"));
    QCOMPARE(changed.count(), 1);
    auto window = [](Analyzed2DRes *m) { return QPair<double, double>(m->fixedMin, m->fixedMax); };
    const QPair<double, double> dmut(0, 2.5), ratio(0, 1), none(1e300, -1e300);
    for (LCFReference *r : qAsConst(a.refs)) {
        QCOMPARE(window(r->maps.at(0)), dmut);
        QCOMPARE(window(r->maps.at(1)), ratio);
    }
    QCOMPARE(window(&a.raDMutMap), dmut);
    QCOMPARE(window(&a.raRestMap), dmut);
    QCOMPARE(window(&a.raRatioMap), ratio);
    for (ElemCtrl *r : qAsConst(a.elems))
        for (Analyzed2DRes *m : mapsOf(r))
            QCOMPARE(window(m), dmut);
    QCOMPARE(window(&a.elemsCorMap), none);
    QCOMPARE(window(&a.elemsCorThMap), none);
    // The window takes effect only with a fixed scale; the maps were
    // rendered with the bar and the last one's range is on it.
    QVERIFY(!a.raDMutMap.fixedScale);
    QVERIFY(a.elems.at(1)->nroiMap.imgValid);

    // Junk reads 0; the ratio setters reach the ratio maps only.
    a.ui.DMutScaleMin->setText("low");
    a.setRatioScaleMin(-0.5);
    a.setRatioScaleMax(0.75);
    QCOMPARE(a.ui.RatioScaleMin->text(), QStringLiteral("-0.5"));
    QCOMPARE(window(a.refs.at(3)->maps.at(1)), qMakePair(-0.5, 0.75));
    QCOMPARE(window(&a.raRatioMap), qMakePair(-0.5, 0.75));
    QCOMPARE(window(&a.raRestMap), qMakePair(0.0, 2.5));
    a.setDMutScaleMin(0.125);
    QCOMPARE(window(&a.elems.at(0)->deMap), qMakePair(0.125, 2.5));
    // Editing a field by hand applies on leaving it.
    a.ui.DMutScaleMax->setText("4");
    emit a.ui.DMutScaleMax->editingFinished();
    QCOMPARE(window(a.refs.at(0)->maps.at(0)), qMakePair(0.125, 4.0));
    flushDeletes();
}

void TestAnalyzerElems::fixedScale()
{
    Analyzer a;
    a.setDMutScaleMax(3);
    a.setTargetElements("Fe"); // built after the windows were applied
    a.setFixedScale(true);
    QVERIFY(a.ui.FixedScale->isChecked());
    for (LCFReference *r : qAsConst(a.refs)) {
        QVERIFY(r->maps.at(0)->fixedScale);
        QCOMPARE(r->maps.at(0)->fixedMax, 3.0);
        QCOMPARE(r->maps.at(1)->fixedMax, 1.0);
    }
    QVERIFY(a.raRatioMap.fixedScale);
    // The new row's maps switch to fixed scale with the initial window.
    for (Analyzed2DRes *m : mapsOf(a.elems.at(0))) {
        QVERIFY(m->fixedScale);
        QCOMPARE(m->fixedMin, 1e300);
        QCOMPARE(m->fixedMax, -1e300);
    }
    QVERIFY(!a.elemsCorMap.fixedScale);
    a.setFixedScale(false);
    QVERIFY(!a.raDMutMap.fixedScale);
    QVERIFY(!a.elems.at(0)->dmutMap.fixedScale);
    flushDeletes();
}

void TestAnalyzerElems::fixedScaleOnce()
{
    Analyzer a;
    QSignalSpy changed(&a, &Analyzer::changedSelection);
    a.setFixedScale(true);
    a.setFixedScale(true);
    QCOMPARE(changed.count(), 1);
    // By the box itself.
    a.ui.FixedScale->click();
    QVERIFY(!a.ui.FixedScale->isChecked());
    QCOMPARE(changed.count(), 2);
    QVERIFY(!a.refs.at(0)->maps.at(0)->fixedScale);
}

void TestAnalyzerElems::look_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

// The window with five element rows after an answer: nothing cut.
void TestAnalyzerElems::look()
{
    QFETCH(bool, japanese);
    QTranslator tr;
    if (japanese) {
        QVERIFY(tr.load(QStringLiteral(":/Korvelin_ja_JP.qm")));
        QCoreApplication::installTranslator(&tr);
    }
    {
        Analyzer a;
        a.selectAnalysisMode(2);
        a.setTargetElements("Mn, Fe, Co, Ni, Cu-LIII");
        QCOMPARE(a.elems.size(), 5);
        a.lastElemsRequestId = 9;
        ElemsAnswer ans = answerFor(a, {0.8123456, 1.2, 0.0123457, -0.00123457, 0}, {1, 1.47722, 0.0151976, -0.00151976, 0});
        ans.nroi[4] = -1;
        takeAnswer(a, ans);
        QVERIFY(PanelCheck::showWhole(&a));
        QTest::qWait(20);
        savePicture(a.grab().toImage(), QStringLiteral("analyzer-elements-%1.png").arg(japanese ? "ja" : "en"));
        // "100.00" fits inside the progress label's frame.
        const QStringList clipped = PanelCheck::clippedChildren(&a);
        QLabel *progress = a.ui.ElemsProgress;
        QCOMPARE(progress->text(), QStringLiteral("100.00"));
        QVERIFY(progress->fontMetrics().horizontalAdvance(progress->text()) <= progress->contentsRect().width());
        QCOMPARE(clipped.join(","), QString());
        for (ElemCtrl *r : qAsConst(a.elems)) {
            QVERIFY(r->isVisible());
            for (const char *n : {"Name", "Eng", "DMuT", "Ratio", "DE", "ROI", "NROI", "StdRatio"}) {
                QLineEdit *e = rowWidget(r, n);
                QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) <= e->width() - 8, n);
            }
            // Rows lie whole inside their area, which scrolls them sideways
            // where the window is narrower than they are.
            QVERIFY(a.ui.AElemBaseFrame->rect().contains(r->geometry()));
            QCOMPARE(a.ui.AElemScroll->horizontalScrollBar()->maximum(),
                     qMax(0, a.ui.AElemBaseFrame->width() - a.ui.AElemScroll->viewport()->width()));
        }
        a.hide();
        flushDeletes();
    }
    if (japanese)
        QCoreApplication::removeTranslator(&tr);
}

QTEST_MAIN(TestAnalyzerElems)
#include "tst_analyzerelems.moc"
