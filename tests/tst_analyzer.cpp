// The analysis window: its form and defaults, the reference rows it adds, the
// batch set-up operations, requests routed by analysis mode, LCF and MLCF
// answers from the worker in its own thread shown in the rows and the plot,
// answers overtaken by newer requests, continuous access, shut-down during
// fits, and how it looks in English and Japanese.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "AnalyzeProc.h"
#include "Analyzer.h"
#include "ColorTables.h"
#include "DrawingTestUtil.h"
#include "ElementTables.h"
#include <QSemaphore>
#include "AElemsConds.h"
#include "ElemCtrl.h"
#include "InitGlobals.h"
#include "KeyInput.h"
#include "LCFReference.h"
#include "LcfMixture.h"
#include "PanelCheck.h"
#include "Tavrix.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(KORVELIN_FIXTURES "/analysis/") + name;
}

const QString kFe = fixture("Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = fixture("Fe2O3_rt_01_mu.dat");
const QString kFeO = fixture("FeO_rt_01_mu.dat");

const QColor FitColour(255, 128, 192);

QLineEdit *rowEdit(LCFReference *r, const char *name)
{
    QLineEdit *e = r->findChild<QLineEdit *>(QLatin1String(name));
    if (!e)
        qFatal("no %s in the row", name);
    return e;
}

QString rowR(Analyzer &a, int row)
{
    return rowEdit(a.refs.at(row), "R")->text();
}

QString rowT(Analyzer &a, int row)
{
    return rowEdit(a.refs.at(row), "T")->text();
}

// A widget of the window's own form by object name (the rows reuse some
// names, such as label_4).
QWidget *formWidget(Analyzer &a, const QString &name)
{
    for (QWidget *w : a.findChildren<QWidget *>(name)) {
        bool inRow = false;
        for (QObject *p = w->parent(); p && p != &a; p = p->parent())
            inRow = inRow || qobject_cast<LCFReference *>(p) || qobject_cast<ElemCtrl *>(p);
        if (!inRow)
            return w;
    }
    return nullptr;
}

// Shows a window and makes it the active one, so that no later activation
// moves the focus (a line edit reports editingFinished when it loses it).
bool showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Holds the worker in its thread until released, so that requests sent
// meanwhile are all in flight together.
struct WorkerGate
{
    QSemaphore go;
    bool open = false;
    explicit WorkerGate(Analyzer &a)
    {
        QMetaObject::invokeMethod(a.proc, [this] { go.acquire(); }, Qt::QueuedConnection);
    }
    void release()
    {
        if (!open)
            go.release();
        open = true;
    }
    ~WorkerGate() { release(); }
};

// Pixels of one colour in the plot area of a plot window.
int pixelsOf(Tavrix *t, const QColor &c)
{
    const QImage img = t->Xafs->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == c.rgb();
    return n;
}

// The reference spectra of rows 0 and 1 loaded from the Fe metal and Fe2O3
// files, and a sample on the Fe metal grid (inside both references).
struct TwoIron
{
    QVector<XafsSpectrum> refs;
    QVector<double> grid;
    explicit TwoIron(Analyzer &a, const QString &mode = QString())
    {
        a.setLCFStd(0, true, 0, kFe, mode);
        a.setLCFStd(1, true, 0, kFe2O3, mode);
        refs = {*a.refs.at(0), *a.refs.at(1)};
        const double lo = std::max(refs[0].minPoint.x, refs[1].minPoint.x);
        const double hi = std::min(refs[0].maxPoint.x, refs[1].maxPoint.x);
        grid = LcfMixture::xsOf(refs[0], lo, hi);
    }
    XafsSpectrum lcf(double w0, double w1) const
    {
        return LcfMixture::mixtureSample(grid, refs, {w0, w1}, 1.3);
    }
};

// The answer the worker gives to a request, computed here in this thread.
LcfAnswer answerOf(const LcfRequest &r)
{
    AnalyzeProc p;
    LcfAnswer answer;
    QObject::connect(&p, &AnalyzeProc::finished, [&](const LcfAnswer &a) { answer = a; });
    p.analyzeSpectrum0(r);
    return answer;
}

} // namespace

class TestAnalyzer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newWindow();
    void requestsFollowTheRows();
    void formDefaults_data();
    void formDefaults();
    void modeRadiosExclusive();
    void addRef();
    void fifthReferenceDrawn();
    void unreadableReferenceLeavesPlot();
    void edgelessReferenceTakesNoPart_data();
    void edgelessReferenceTakesNoPart();
    void clearedRowLeavesTheFit();
    void setLCFMode_data();
    void setLCFMode();
    void selectAnalysisMode_data();
    void selectAnalysisMode();
    void setLCFStdRows_data();
    void setLCFStdRows();
    void numberFormats();
    void residualModeSendsNothing();
    void requestsFromRowsNow();
    void fitShownInRowsAndView_data();
    void fitShownInRowsAndView();
    void continuousAccess();
    void scanBlocksKeepTheFittedCurve();
    void overtakenAnswerDropped();
    void deltaEReanalyses();
    void noAnswerForEmptySpectrum();
    void elementRequestFromRows();
    void closeOnlyHides();
    void shutDownDuringFits();
    void destroyedWhileEditing_data();
    void destroyedWhileEditing();
    void look_data();
    void look();
    void cleanupTestCase();

private:
    // A window as constructed, only read (its construction is slow).
    Analyzer *fresh = nullptr;
};

void TestAnalyzer::initTestCase()
{
    initGlobals();
    loadVictoreenTable();
    fresh = new Analyzer;
}

void TestAnalyzer::cleanupTestCase()
{
    delete fresh;
}

void TestAnalyzer::newWindow()
{
    Analyzer a;
    QCOMPARE(a.windowTitle(), QStringLiteral("Analyzer"));
    QCOMPARE(a.size(), QSize(1468, 499));
    QVERIFY(!a.isVisible());
    QVERIFY(!a.view->isVisible());
    QVERIFY(a.view->isWindow());
    QCOMPARE(a.view->windowTitle(), QStringLiteral("Analyzing Spectrum"));

    QCOMPARE(a.refs.size(), 4);
    for (int i = 0; i < 4; ++i) {
        LCFReference *r = a.refs.at(i);
        QCOMPARE(r->fileSelect()->ui->Select->text(), QStringLiteral("Select Ref%1").arg(i + 1));
        QCOMPARE(r->fileSelect()->ui->Use->isChecked(), i < 2);
        QCOMPARE(r->inUse, i < 2);
        QVERIFY(!r->isUsed()); // no file yet
        QCOMPARE(r->showButton()->isChecked(), i == 0);
        QCOMPARE(a.refSelGroup->id(r->showButton()), i);
        QVERIFY(r->parentWidget() == a.ui.RefBase);
    }
    QCOMPARE(a.refSelGroup->id(a.ui.ShowDMuT), 4);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowRest), 5);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowRatio), 6);
    QVERIFY(a.refSelGroup->exclusive());

    QVERIFY(a.ui.DoMLCFA->isChecked());
    QVERIFY(!a.ui.DoRAA->isChecked() && !a.ui.DoElemA->isChecked());
    QCOMPARE(a.ui.CorTh->text(), QStringLiteral("0.999"));
    QCOMPARE(a.corTh, 0.999);
    QVERIFY(!a.contAccess);
    QCOMPARE(a.mapsPerRef, 2);
    QVERIFY(a.elems.isEmpty());
    QVERIFY(!a.targetGroup && !a.showGroup);
    QVERIFY(a.ui.ShowElemsDMut0->isChecked());
    QCOMPARE(a.dispGroup->buttons().size(), 9);
    QCOMPARE(a.raDMutMap.name, QStringLiteral("a2d DMut"));
    QCOMPARE(a.raRestMap.name, QStringLiteral("a2d Rest"));
    QCOMPARE(a.raRatioMap.name, QStringLiteral("a2d Rati"));
    QCOMPARE(a.elemsCorMap.name, QStringLiteral("a2d ElemsCor"));
    QCOMPARE(a.elemsCorThMap.name, QStringLiteral("a2d ElemsCorTh"));

    // The fitted curve is the view's first further curve, in its own pen;
    // the rows follow.
    QCOMPARE(a.view->others.size(), 5);
    QVERIFY(a.view->others.at(0) == &a.fitSpectrum);
    for (int i = 0; i < 4; ++i)
        QVERIFY(a.view->others.at(i + 1) == static_cast<XafsSpectrum *>(a.refs.at(i)));
    QVERIFY(a.view->saveList.contains(&a.fitSpectrum));
    QCOMPARE(a.view->pens.size(), 1);
    QCOMPARE(a.view->pens.at(0).color(), FitColour);
    QCOMPARE(a.view->pens.at(0).width(), 2);

    // The worker lives in the window's own running thread.
    QVERIFY(a.analysisThread->isRunning());
    QVERIFY(a.proc->thread() == a.analysisThread);
    QVERIFY(a.analysisThread != QThread::currentThread());
}

void TestAnalyzer::formDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("checked"); // -1: not checkable
    const struct { const char *name, *text; int checked; } table[] = {
        {"DoMLCFA", "LCF / MLCF Analysis", 1},
        {"AskAnalyze", "Analyze", -1},
        {"Progress", "0%", -1},
        {"label", "Reference Spectra", -1},
        {"AddRef", "Add Ref", -1},
        {"ShowView", "Show View", -1},
        {"DispOnTime", "Disp. on Time", 0},
        {"MLCF", "MLCF", 0},
        {"label_8", "Image Type:", -1},
        {"SelRatio", "Ratio", 0},
        {"label_7", "Max.", -1},
        {"RatioScaleMax", "1.0", -1},
        {"label_9", "Min.", -1},
        {"RatioScaleMin", "0.0", -1},
        {"SelDMut", "DMut", 1},
        {"label_6", "Max.", -1},
        {"DMutScaleMax", "1.0", -1},
        {"label000", "Min.", -1},
        {"DMutScaleMin", "0.0", -1},
        {"FixedScale", "Fixed Scale", 0},
        {"DoRAA", "Residual Absorption Analysis", 0},
        {"label_4", "Res = mut(", -1},
        {"RAAtEV", "8200", -1},
        {"label_5", " [eV])- dmut x", -1},
        {"RAFactor", "1.0", -1},
        {"AskRAAnalyze", "Analyze", -1},
        {"ShowDMuT", "Show dmut", 0},
        {"ShowRest", "Show the Rest", 0},
        {"ShowRatio", "Show Ratio", 0},
        {"DoElemA", "Element Analysis", 0},
        {"ElemsDispOnTime", "Disp. on TIme", 0},
        {"AskAnalyzeElems", "Analyze", -1},
        // The correlation maps are computed once at construction.
        {"ElemsProgress", "100.00", -1},
        {"label_11", "Target Element Names", -1},
        {"AElemNames", "", -1},
        {"SortByANo", "Sort by A. No.", 1},
        {"SetSTD", "Set STD", -1},
        {"label_2", "Correlation", -1},
        {"ElemsCorrelation", "1.0", -1},
        {"label_10", "Cor. Th.", -1},
        {"CorTh", "0.999", -1},
        {"label_3", "Show Map of", -1},
        {"ShowElemsDMut0", "dMut of The Elem.", 1},
        {"ShowElemsDMutN", "N. dMut of The Elem.", 0},
        {"ShowElemsCorr", "Correlation", 0},
        {"ShowElemsCorrTh", "Cor. Th", 0},
        {"ShowElemsMutPlus", "Mut+", 0},
        {"ShowElemsMutMinus", "Mut-", 0},
        {"ShowElemsDE", "dE", 0},
        {"ShowElemsROI", "ROI", 0},
        {"ShowElemsNROI", "N.ROI", 0},
        {"ReCalcCor", "ReCalc Cor.", -1},
    };
    for (const auto &t : table)
        QTest::newRow(t.name) << QString(t.name) << QString(t.text) << t.checked;
}

void TestAnalyzer::formDefaults()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, checked);
    Analyzer &a = *fresh;
    QWidget *w = formWidget(a, name);
    QVERIFY(w);
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(b->text(), text);
        QCOMPARE(b->isCheckable() ? int(b->isChecked()) : -1, checked);
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        QCOMPARE(l->text(), text);
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(e->text(), text);
        // Numbers are right-aligned.
        bool isNumber = false;
        text.toDouble(&isNumber);
        if (isNumber)
            QVERIFY(e->alignment() & Qt::AlignRight);
    } else {
        QFAIL("unexpected widget type");
    }
    if (name.endsWith("Progress")) {
        auto *l = static_cast<QLabel *>(w);
        QVERIFY(l->alignment() & Qt::AlignHCenter);
        QVERIFY(l->frameShape() != QFrame::NoFrame);
        // Narrow, but "100.00" fits inside the frame.
        QVERIFY(l->maximumWidth() <= 80);
        QVERIFY(l->minimumWidth() - 2 * l->frameWidth() >= l->fontMetrics().horizontalAdvance("100.00"));
    }
    if (name.contains("ScaleM"))
        QVERIFY(w->maximumWidth() <= 60);
}

void TestAnalyzer::modeRadiosExclusive()
{
    // The three mode radios lie in different panels and still exclude one
    // another; the image-type radios beside DoMLCFA are a pair of their own.
    Analyzer a;
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QRadioButton *modes[] = {a.ui.DoRAA, a.ui.DoElemA, a.ui.DoMLCFA};
    for (QRadioButton *r : modes) {
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
        QVERIFY(r->isChecked());
        int n = 0;
        for (QRadioButton *m : modes)
            n += m->isChecked();
        QCOMPARE(n, 1);
        QVERIFY(a.ui.SelDMut->isChecked());
    }
    QTest::mouseClick(a.ui.SelRatio, Qt::LeftButton, {}, QPoint(6, a.ui.SelRatio->height() / 2));
    QVERIFY(a.ui.SelRatio->isChecked());
    QVERIFY(!a.ui.SelDMut->isChecked());
    QVERIFY(a.ui.DoMLCFA->isChecked());
    QVERIFY(a.refs.at(0)->showButton()->isChecked());
}

void TestAnalyzer::addRef()
{
    Analyzer a;
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    const QSize before = a.size();
    QTest::mouseClick(a.ui.AddRef, Qt::LeftButton);
    QCOMPARE(a.refs.size(), 5);
    LCFReference *r = a.refs.at(4);
    QCOMPARE(r->fileSelect()->ui->Select->text(), QStringLiteral("Select Ref5"));
    QVERIFY(!r->fileSelect()->ui->Use->isChecked());
    QVERIFY(!r->inUse);
    QCOMPARE(a.refSelGroup->id(r->showButton()), 4);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowDMuT), 5);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowRest), 6);
    QCOMPARE(a.refSelGroup->id(a.ui.ShowRatio), 7);
    QCOMPARE(a.size(), QSize(before.width(), before.height() + 22));
    QCOMPARE(a.view->others.size(), 6);
    QVERIFY(a.view->others.last() == static_cast<XafsSpectrum *>(r));
    QTRY_VERIFY(r->isVisible());

    // The new row's Show radio joins the exclusive group.
    QTest::mouseClick(r->showButton(), Qt::LeftButton, {}, QPoint(6, r->showButton()->height() / 2));
    QVERIFY(r->showButton()->isChecked());
    QVERIFY(!a.refs.at(0)->showButton()->isChecked());
    QTest::mouseClick(a.ui.ShowRest, Qt::LeftButton, {}, QPoint(6, a.ui.ShowRest->height() / 2));
    QVERIFY(!r->showButton()->isChecked());
    QCOMPARE(a.refSelGroup->checkedId(), 6);
}

void TestAnalyzer::fifthReferenceDrawn()
{
    // The fifth row's spectrum is drawn among the view's curves once a file
    // is loaded and its Use box is checked.
    Analyzer a;
    a.view->resize(600, 400);
    a.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.view));
    a.view->Normalized->setChecked(true);
    TwoIron iron(a);
    a.analyzeAndShowSpectrum(iron.lcf(0.5, 0.5));
    QMetaObject::invokeMethod(a.ui.AddRef, "click");
    LCFReference *r = a.refs.at(4);
    const QColor colour = penColor(5); // others[5]: after the fit and four rows
    QCOMPARE(pixelsOf(a.view, colour), 0);
    r->fileSelect()->load(kFeO);
    QCOMPARE(pixelsOf(a.view, colour), 0);
    QSignalSpy updated(a.view, &Tavrix::updated);
    r->fileSelect()->setUse(true);
    QCOMPARE(updated.count(), 1); // the view is redrawn at once
    QVERIFY(pixelsOf(a.view, colour) > 50);
    r->fileSelect()->setUse(false);
    QCOMPARE(pixelsOf(a.view, colour), 0);
}

void TestAnalyzer::unreadableReferenceLeavesPlot()
{
    // A file that cannot be read after a readable one: the row shows no file
    // and the plot is redrawn at once without the forgotten curve.
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.dat");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write("energy mu\nabc def\n");
    f.close();

    Analyzer a;
    a.view->resize(600, 400);
    a.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.view));
    a.view->Normalized->setChecked(true);
    TwoIron iron(a);
    QSignalSpy finished(&a, &Analyzer::finished);
    const XafsSpectrum sample = iron.lcf(0.5, 0.5);
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    QCOMPARE(rowR(a, 0), QStringLiteral("50.00"));
    const QColor colour = penColor(1); // others[1]: the first row, after the fit
    QVERIFY(pixelsOf(a.view, colour) > 50);

    QSignalSpy updated(a.view, &Tavrix::updated);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Cannot read the reference spectrum file ") + bad));
    a.setLCFStd(0, true, 0, bad, QString());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(pixelsOf(a.view, colour), 0);
    QCOMPARE(a.refs.at(0)->fileSelect()->ui->Selected->text(), QString());
    QVERIFY(!a.refs.at(0)->isUsed());

    // Fitted again without it: only the rows with a reference show results,
    // the emptied row none (its Use box still ticked).
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    QCOMPARE(a.lastLcfAnswer.usedRows, (QVector<int>{1}));
    QVERIFY(a.refs.at(0)->fileSelect()->ui->Use->isChecked());
    QCOMPARE(rowR(a, 0), QString());
    QCOMPARE(rowT(a, 0), QString());
    QCOMPARE(a.refs.at(0)->weight, 0.0);
    QCOMPARE(rowR(a, 1), QString::asprintf("%5.2f", a.lastLcfAnswer.weights.at(0) * 100));
    QVERIFY(rowR(a, 1) != QStringLiteral("50.00"));
}

void TestAnalyzer::edgelessReferenceTakesNoPart_data()
{
    // A row whose spectrum shows no edge (a constant mu) beside the two iron
    // references, in either of its background forms, for either fit.
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<QString>("mode");
    QTest::newRow("LCF, Victoreen lines") << false << QString();
    QTest::newRow("LCF, straight lines") << false << QStringLiteral("0");
    QTest::newRow("MLCF, Victoreen lines") << true << QString();
    QTest::newRow("MLCF, straight lines") << true << QStringLiteral("0");
}

void TestAnalyzer::edgelessReferenceTakesNoPart()
{
    // The cursor fit with the edgeless row is, to the last bit, the fit
    // without it; the row shows "-" for its weight and amount and keeps its
    // warning.
    QFETCH(bool, mlcf);
    QFETCH(QString, mode);
    Analyzer a;
    TwoIron iron(a);
    a.setLCFMode(mlcf ? 1 : 0);
    const XafsSpectrum sample = iron.lcf(0.3, 0.7);
    QSignalSpy finished(&a, &Analyzer::finished);
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    const LcfAnswer alone = a.lastLcfAnswer;
    const QStringList shown{rowR(a, 0), rowT(a, 0), rowR(a, 1), rowT(a, 1)};
    QCOMPARE(alone.usedRows, (QVector<int>{0, 1}));
    for (double v : alone.weights + alone.amounts)
        QVERIFY(std::isfinite(v));

    a.setLCFStd(2, true, 0, fixture("edge-flat_mu.dat"), mode);
    LCFReference *flat = a.refs.at(2);
    QVERIFY(flat->fileSelect()->ui->Use->isChecked());
    QVERIFY2(flat->backgroundWarning().startsWith("The spectrum has no edge"), qPrintable(flat->backgroundWarning()));
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    const LcfAnswer &with = a.lastLcfAnswer;
    QCOMPARE(with.usedRows, alone.usedRows);
    QCOMPARE(with.weights.size(), 2);
    QCOMPARE(with.amounts.size(), 2);
    QVERIFY(std::memcmp(with.weights.constData(), alone.weights.constData(), 2 * sizeof(double)) == 0);
    QVERIFY(std::memcmp(with.amounts.constData(), alone.amounts.constData(), 2 * sizeof(double)) == 0);
    QCOMPARE((QStringList{rowR(a, 0), rowT(a, 0), rowR(a, 1), rowT(a, 1)}), shown);
    QCOMPARE(rowR(a, 2), QStringLiteral("-"));
    QCOMPARE(rowT(a, 2), QStringLiteral("-"));
    QVERIFY(flat->backgroundWarning().startsWith("The spectrum has no edge"));
    QCOMPARE(rowEdit(flat, "DMut")->toolTip(), flat->backgroundWarning());
}

void TestAnalyzer::clearedRowLeavesTheFit()
{
    // After a fit, the Clear button of a row empties the whole row: its
    // file, weight, amount, edge jump and energy and its warning. The next
    // fit leaves it out and shows nothing in it.
    Analyzer a;
    TwoIron iron(a); // Victoreen lines: the iron foil's cross, and its row warns
    a.setLCFStd(2, true, 0, kFeO, QString());
    QVERIFY(showActive(&a));
    const XafsSpectrum sample = iron.lcf(0.3, 0.7);
    QSignalSpy finished(&a, &Analyzer::finished);
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    QCOMPARE(a.lastLcfAnswer.usedRows, (QVector<int>{0, 1, 2}));
    LCFReference *foil = a.refs.at(0);
    QVERIFY(!foil->backgroundWarning().isEmpty());
    QVERIFY(!rowR(a, 0).isEmpty());
    QVERIFY(!rowT(a, 0).isEmpty());
    QVERIFY(!rowEdit(foil, "DMut")->toolTip().isEmpty());

    QSignalSpy updated(a.view, &Tavrix::updated);
    QTest::mouseClick(foil->fileSelect()->ui->Clear, Qt::LeftButton);
    QCOMPARE(foil->fileSelect()->ui->Selected->text(), QString());
    for (const char *field : {"R", "T", "DMut", "MidE"})
        QVERIFY2(rowEdit(foil, field)->text().isEmpty(), field);
    QCOMPARE(foil->weight, 0.0);
    QCOMPARE(foil->backgroundWarning(), QString());
    QCOMPARE(rowEdit(foil, "DMut")->toolTip(), QString());
    QVERIFY(!foil->isUsed());
    QVERIFY(updated.count() >= 1); // the plot drops its curve

    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    QCOMPARE(a.lastLcfAnswer.usedRows, (QVector<int>{1, 2}));
    QCOMPARE(rowR(a, 0), QString());
    QCOMPARE(rowT(a, 0), QString());
    QVERIFY(foil->fileSelect()->ui->Use->isChecked());
    // The same fit as with the row's Use box unticked.
    const LcfAnswer cleared = a.lastLcfAnswer;
    a.setLCFStd(0, false, 0, kFe, QString());
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    QCOMPARE(a.lastLcfAnswer.usedRows, cleared.usedRows);
    QCOMPARE(a.lastLcfAnswer.weights, cleared.weights);
    QCOMPARE(a.lastLcfAnswer.amounts, cleared.amounts);
}

void TestAnalyzer::setLCFMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mlcf");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestAnalyzer::setLCFMode()
{
    QFETCH(int, mode);
    QFETCH(bool, mlcf);
    for (bool start : {false, true}) {
        Analyzer a;
        a.ui.MLCF->setChecked(start);
        a.setLCFMode(mode);
        QCOMPARE(a.ui.MLCF->isChecked(), mlcf);
        QCOMPARE(a.lcfRequest(XafsSpectrum()).mlcf, mlcf);
    }
}

void TestAnalyzer::selectAnalysisMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("checked");
    QTest::newRow("0") << 0 << "DoMLCFA";
    QTest::newRow("1") << 1 << "DoRAA";
    QTest::newRow("2") << 2 << "DoElemA";
    QTest::newRow("3 changes nothing") << 3 << "DoRAA";
    QTest::newRow("-1 changes nothing") << -1 << "DoRAA";
}

void TestAnalyzer::selectAnalysisMode()
{
    QFETCH(int, mode);
    QFETCH(QString, checked);
    Analyzer a;
    a.selectAnalysisMode(1);
    a.selectAnalysisMode(mode);
    QCOMPARE(a.modeGroup->checkedButton()->objectName(), checked);
}

void TestAnalyzer::setLCFStdRows_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("last") << 3;
    QTest::newRow("one past the last") << 4;
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
}

void TestAnalyzer::setLCFStdRows()
{
    QFETCH(int, row);
    Analyzer a;
    a.setLCFStd(row, true, 1.5, kFe, "lin");
    for (int i = 0; i < a.refs.size(); ++i) {
        LCFReference *r = a.refs.at(i);
        const bool set = i == row;
        QCOMPARE(r->isUsed(), set);
        QCOMPARE(r->count() > 0, set);
        QCOMPARE(r->offset, set ? 1.5 : 0.0);
        QCOMPARE(rowEdit(r, "DeltaE")->text(), set ? QStringLiteral("1.5") : QStringLiteral("0"));
        QCOMPARE(r->findChild<QCheckBox *>("IsVictreen")->isChecked(), !set);
        QCOMPARE(r->fileSelect()->ui->Use->isChecked(), set || i < 2);
    }
}

void TestAnalyzer::numberFormats()
{
    Analyzer a;
    const struct { double p; const char *shown; } progress[] = {
        {0, " 0.00"}, {100, "100.00"}, {12.5, "12.50"}, {3.14159, " 3.14"}};
    for (const auto &p : progress) {
        a.setProgress(p.p);
        QCOMPARE(a.ui.Progress->text(), QString(p.shown));
        a.setElemsProgress(p.p);
        QCOMPARE(a.ui.ElemsProgress->text(), QString(p.shown));
    }
    a.setRaEnergy(7112.123456);
    QCOMPARE(a.ui.RAAtEV->text(), QStringLiteral("7112.12"));
    a.setRaFactor(0.5);
    QCOMPARE(a.ui.RAFactor->text(), QStringLiteral("0.5"));
    a.setRaFactor(1.5e-7);
    QCOMPARE(a.ui.RAFactor->text(), QStringLiteral("1.5e-07"));

    a.setNormalize(false);
    QVERIFY(!a.view->Normalized->isChecked());
    a.setNormalize(true);
    QVERIFY(a.view->Normalized->isChecked());
    a.setEnergyCorrection(true);
    QVERIFY(a.view->ECorrect->isChecked());
    a.setEnergyCorrection(false);
    QVERIFY(!a.view->ECorrect->isChecked());
}

void TestAnalyzer::residualModeSendsNothing()
{
    Analyzer a;
    TwoIron iron(a);
    a.selectAnalysisMode(1);
    QSignalSpy lcf(&a, &Analyzer::analyzeSpectrum0);
    QSignalSpy elems(&a, &Analyzer::analyzeSpectrumElems0);
    QSignalSpy finished(&a, &Analyzer::finished);
    QSignalSpy elemsFinished(&a, &Analyzer::analyzeElemsFinished);
    const XafsSpectrum s = iron.lcf(0.3, 0.7);
    a.analyzeAndShowSpectrum(s);
    QCOMPARE(a.analyzeSpectrum(s), qint64(0));
    QTest::qWait(100);
    QCOMPARE(lcf.count() + elems.count() + finished.count() + elemsFinished.count(), 0);
    // The view still shows the spectrum handed over.
    QCOMPARE(a.view->sample.count(), s.count());
    QCOMPARE(a.lastSpectrum.count(), s.count());
    QCOMPARE(rowR(a, 0), QString());
}

void TestAnalyzer::requestsFromRowsNow()
{
    // A request carries every row in row order, used or not, as the rows are
    // when it is built; later edits do not reach it.
    Analyzer a;
    a.setLCFStd(0, true, 0, kFe, "");
    a.setLCFStd(2, false, 0, kFeO, "");
    a.setLCFStd(3, true, 2.0, kFe2O3, "");
    QSignalSpy sent(&a, &Analyzer::analyzeSpectrum0);
    const XafsSpectrum s = LcfMixture::mixtureSample({7100, 7110, 7120}, {}, {}, 1.0);
    const qint64 id = a.analyzeSpectrum(s);
    QCOMPARE(sent.count(), 1);
    const LcfRequest r = sent.at(0).at(0).value<LcfRequest>();
    QCOMPARE(r.requestId, id);
    QCOMPARE(a.lastLcfRequestId, id);
    QVERIFY(id > 0);
    QCOMPARE(r.references.size(), 4);
    const bool used[] = {true, false, false, true}; // row 2 has no file
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.references.at(i).used, used[i]);
    QCOMPARE(r.references.at(3).spectrum.offset, 2.0);
    QCOMPARE(r.references.at(0).spectrum.count(), a.refs.at(0)->count());
    QCOMPARE(r.sample.count(), 3);
    QVERIFY(!r.mlcf);

    a.refs.at(0)->fileSelect()->setUse(false);
    a.ui.MLCF->setChecked(true);
    QVERIFY(r.references.at(0).used);
    const qint64 next = a.analyzeSpectrum(s);
    QVERIFY(next > id);
    const LcfRequest r2 = sent.at(1).at(0).value<LcfRequest>();
    QVERIFY(!r2.references.at(0).used);
    QVERIFY(r2.mlcf);
}

void TestAnalyzer::fitShownInRowsAndView_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::newRow("LCF") << false;
    QTest::newRow("MLCF") << true;
}

void TestAnalyzer::fitShownInRowsAndView()
{
    // End to end through the worker thread: references loaded from the
    // measured files, a sample made as 30 % / 70 % of them.
    QFETCH(bool, mlcf);
    Analyzer a;
    a.view->resize(600, 400);
    a.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.view));
    a.view->Normalized->setChecked(true);
    TwoIron iron(a);
    a.setLCFMode(mlcf ? 1 : 0);
    const XafsSpectrum sample = mlcf ? LcfMixture::bandMixtureSample(iron.grid, iron.refs, {0.12, 0.28}, 0.2, -1e-5)
                                     : iron.lcf(0.3, 0.7);
    QCOMPARE(pixelsOf(a.view, FitColour), 0);

    QSignalSpy finished(&a, &Analyzer::finished);
    a.analyzeAndShowSpectrum(sample);
    QVERIFY(finished.wait(10000));
    QCOMPARE(rowR(a, 0), QStringLiteral("30.00"));
    QCOMPARE(rowR(a, 1), QStringLiteral("70.00"));
    QCOMPARE(a.refs.at(0)->weight, a.lastLcfAnswer.weights.at(0));
    QVERIFY(std::fabs(a.refs.at(0)->weight - 0.3) < 1e-6);
    // The amounts: LCF weight x edge jump of the sample, MLCF the coefficients.
    const double t0 = mlcf ? 0.12 : 0.3 * sample.edgeJump;
    const double t1 = mlcf ? 0.28 : 0.7 * sample.edgeJump;
    QVERIFY2(std::fabs(rowT(a, 0).toDouble() - t0) < 1e-5 * std::fabs(t0), qPrintable(rowT(a, 0)));
    QVERIFY2(std::fabs(rowT(a, 1).toDouble() - t1) < 1e-5 * std::fabs(t1), qPrintable(rowT(a, 1)));
    // Rows without a file show nothing.
    QCOMPARE(rowR(a, 2), QString());
    QCOMPARE(rowR(a, 3), QString());
    QCOMPARE(a.lastLcfAnswer.usedRows, (QVector<int>{0, 1}));

    // The fitted curve is in the view, in its pen.
    QVERIFY(a.fitSpectrum.count() > 100);
    QCOMPARE(a.fitSpectrum.count(), a.lastLcfAnswer.fit.count());
    QVERIFY(pixelsOf(a.view, FitColour) > 100);
    QCOMPARE(finished.count(), 1);
}

void TestAnalyzer::requestsFollowTheRows()
{
    // Requests share the rows' inputs while no row changes, and read a row
    // afresh once anything of it changed: its offset (also when set without
    // a signal, as the batch line does), its Use box, its line form, its
    // file.
    Analyzer a;
    TwoIron iron(a, "0");
    const XafsSpectrum s = iron.lcf(0.3, 0.7);
    const LcfRequest first = a.lcfRequest(s);
    QCOMPARE(first.references.size(), a.refs.size());
    QVERIFY(a.lcfRequest(s).references.isSharedWith(first.references));

    a.setLCFStd(0, true, 2.5, kFe, "0");
    const LcfRequest shifted = a.lcfRequest(s);
    QVERIFY(!shifted.references.isSharedWith(first.references));
    QCOMPARE(shifted.references.at(0).spectrum.offset, 2.5);
    QCOMPARE(shifted.references.at(0).spectrum.energyShift, 2.5);
    QCOMPARE(first.references.at(0).spectrum.offset, 0.0);

    // The offset typed into the row changes no curve, only the values.
    typeInto(rowEdit(a.refs.at(0), "DeltaE"), "4");
    const LcfRequest typed = a.lcfRequest(s);
    QCOMPARE(typed.references.at(0).spectrum.offset, 4.0);
    QCOMPARE(shifted.references.at(0).spectrum.offset, 2.5);
    QVERIFY(typed.references.at(0).spectrum.doubleNormalized.points.isSharedWith(
        shifted.references.at(0).spectrum.doubleNormalized.points));

    a.setLCFStd(1, false, 0, kFe2O3, "0");
    const LcfRequest unused = a.lcfRequest(s);
    QVERIFY(!unused.references.at(1).used);
    QVERIFY(shifted.references.at(1).used);

    a.setLCFStd(1, true, 0, kFe2O3, "1");
    const LcfRequest victoreen = a.lcfRequest(s);
    QVERIFY(victoreen.references.at(1).used);
    QVERIFY(victoreen.references.at(1).spectrum.preEdge.victoreen);
    QVERIFY(!unused.references.at(1).spectrum.preEdge.victoreen);

    a.setLCFStd(1, true, 0, kFeO, "1");
    const LcfRequest other = a.lcfRequest(s);
    const XafsSpectrum &feo = other.references.at(1).spectrum;
    QVERIFY(feo.sameAs(*a.refs.at(1)));
    QVERIFY(!feo.sameAs(victoreen.references.at(1).spectrum));
    QVERIFY(feo.e0 != victoreen.references.at(1).spectrum.e0);
    // What the worker reads is what a fresh copy of the rows would hold.
    for (int i = 0; i < a.refs.size(); ++i) {
        QCOMPARE(other.references.at(i).used, a.refs.at(i)->isUsed());
        QCOMPARE(other.references.at(i).spectrum.count(), a.refs.at(i)->count());
    }
}

void TestAnalyzer::continuousAccess()
{
    Analyzer a;
    a.view->resize(600, 400);
    a.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.view));
    TwoIron iron(a);
    QSignalSpy finished(&a, &Analyzer::finished);
    a.analyzeAndShowSpectrum(iron.lcf(0.3, 0.7));
    QVERIFY(finished.wait(10000));
    QCOMPARE(rowR(a, 0), QStringLiteral("30.00"));
    const XafsSpectrum firstFit = a.fitSpectrum;

    // As during an area scan: the answer replaces the fitted curve and
    // finished() follows, while the rows and the view stay.
    a.setContAccess(true);
    QVERIFY(a.contAccess);
    QSignalSpy updated(a.view, &Tavrix::updated);
    const qint64 id = a.analyzeSpectrum(iron.lcf(0.6, 0.4));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 2);
    QVERIFY(a.lastLcfAnswer.continuous);
    QCOMPARE(a.lastLcfAnswer.requestId, id);
    QVERIFY(std::fabs(a.lastLcfAnswer.weights.at(0) - 0.6) < 1e-6);
    QCOMPARE(rowR(a, 0), QStringLiteral("30.00"));
    QCOMPARE(rowR(a, 1), QStringLiteral("70.00"));
    QCOMPARE(updated.count(), 0);
    QVERIFY(a.fitSpectrum.yAt(a.fitSpectrum.count() / 3) != firstFit.yAt(firstFit.count() / 3));

    // Back to following the answers.
    a.setContAccess(false);
    a.analyzeSpectrum(iron.lcf(0.55, 0.45));
    QVERIFY(finished.wait(10000));
    QVERIFY(!a.lastLcfAnswer.continuous);
    QCOMPARE(rowR(a, 0), QStringLiteral("55.00"));
    QCOMPARE(rowR(a, 1), QStringLiteral("45.00"));
    QCOMPARE(updated.count(), 1);
}

void TestAnalyzer::scanBlocksKeepTheFittedCurve()
{
    // The blocks of an area scan are answered without a fitted curve: the
    // weights and amounts arrive and finished() follows, while the view
    // keeps the curve of the last spectrum analysed for itself.
    Analyzer a;
    TwoIron iron(a);
    QSignalSpy finished(&a, &Analyzer::finished);
    a.analyzeAndShowSpectrum(iron.lcf(0.3, 0.7));
    QVERIFY(finished.wait(10000));
    const XafsSpectrum shown = a.fitSpectrum;
    QVERIFY(shown.count() > 100);

    a.setContAccess(true);
    BlockSample block;
    block.sample = iron.lcf(0.6, 0.4);
    block.raw = block.sample;
    block.hasSample = true;
    const qint64 id = a.analyzeBlock(std::move(block));
    QVERIFY(finished.wait(10000));
    QCOMPARE(a.lastLcfAnswer.requestId, id);
    QVERIFY(!a.lastLcfAnswer.withFit);
    QCOMPARE(a.lastLcfAnswer.fit.count(), 0);
    QVERIFY(std::fabs(a.lastLcfAnswer.weights.at(0) - 0.6) < 1e-6);
    QVERIFY(a.fitSpectrum.sameAs(shown));
    a.setContAccess(false);
}

void TestAnalyzer::overtakenAnswerDropped()
{
    // Requests sent in a row before any answer is taken: only the last one's
    // answer reaches the rows, once, and finished() follows it alone.
    Analyzer a;
    TwoIron iron(a);
    QSignalSpy finished(&a, &Analyzer::finished);
    QSignalSpy rChanged(rowEdit(a.refs.at(0), "R"), &QLineEdit::textChanged);
    WorkerGate gate(a);
    a.analyzeSpectrum(iron.lcf(0.1, 0.9));
    a.analyzeSpectrum(iron.lcf(0.2, 0.8));
    const qint64 last = a.analyzeSpectrum(iron.lcf(0.4, 0.6));
    QTest::qWait(20);
    QCOMPARE(finished.count(), 0);
    gate.release();
    QVERIFY(finished.wait(10000));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rChanged.count(), 1);
    QCOMPARE(rowR(a, 0), QStringLiteral("40.00"));
    QCOMPARE(a.lastLcfAnswer.requestId, last);
}

void TestAnalyzer::deltaEReanalyses()
{
    // Editing a row's DeltaE analyses the last spectrum again at once; with
    // the cursor's answer still in flight, the rows end showing the answer
    // to the edited request only.
    Analyzer a;
    QVERIFY(showActive(&a));
    TwoIron iron(a);
    const XafsSpectrum sample = iron.lcf(0.3, 0.7);
    QSignalSpy sent(&a, &Analyzer::analyzeSpectrum0);
    QSignalSpy finished(&a, &Analyzer::finished);
    QSignalSpy rChanged(rowEdit(a.refs.at(0), "R"), &QLineEdit::textChanged);

    WorkerGate gate(a);
    a.analyzeAndShowSpectrum(sample);
    typeInto(rowEdit(a.refs.at(0), "DeltaE"), "3");
    QCOMPARE(sent.count(), 2);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(a.refs.at(0)->offset, 3.0);
    const LcfRequest edited = sent.at(1).at(0).value<LcfRequest>();
    QCOMPARE(edited.references.at(0).spectrum.offset, 3.0);
    QCOMPARE(edited.sample.count(), sample.count());

    const LcfAnswer expected = answerOf(edited);
    const LcfAnswer unshifted = answerOf(sent.at(0).at(0).value<LcfRequest>());
    const QString expectedR = QString::asprintf("%5.2f", expected.weights.at(0) * 100);
    QVERIFY(expectedR != QString::asprintf("%5.2f", unshifted.weights.at(0) * 100));

    gate.release();
    QVERIFY(finished.wait(10000));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rChanged.count(), 1);
    QCOMPARE(rowR(a, 0), expectedR);
}

void TestAnalyzer::noAnswerForEmptySpectrum()
{
    // Before any spectrum was handed over, an edited DeltaE analyses the
    // empty last spectrum, for which the worker answers nothing.
    Analyzer a;
    QVERIFY(showActive(&a));
    TwoIron iron(a);
    QSignalSpy sent(&a, &Analyzer::analyzeSpectrum0);
    QSignalSpy finished(&a, &Analyzer::finished);
    typeInto(rowEdit(a.refs.at(1), "DeltaE"), "1");
    QCOMPARE(sent.count(), 1);
    QVERIFY(!finished.wait(200));
    QCOMPARE(rowR(a, 0), QString());
}

void TestAnalyzer::elementRequestFromRows()
{
    // In element mode a spectrum becomes one element request built from the
    // element rows and the background values as they are now; its answer
    // comes back through the worker thread.
    Analyzer a;
    auto addRow = [&a](int z, int edge, const QString &name) {
        auto *row = new ElemCtrl(a.ui.AElemBaseFrame);
        row->atomicNumber = z;
        row->edge = edge;
        row->findChild<QLineEdit *>("Name")->setText(name);
        a.elems.append(row);
        return row;
    };
    ElemCtrl *fe = addRow(26, 0, "Fe-K");
    ElemCtrl *mn = addRow(25, 0, "Mn-K");
    mn->findChild<QLineEdit *>("PrePostDE")->setText("15");
    mn->findChild<QLineEdit *>("ROIs")->setText("6550");
    mn->findChild<QLineEdit *>("ROIe")->setText("6560");
    mn->findChild<QLineEdit *>("ThDMut")->setText("abc");
    mn->findChild<QCheckBox *>("NoNeg")->setChecked(false);
    a.ui.AElemsCds->BGVDMut->setText("0.25");
    a.ui.AElemsCds->BGVDE->setText("-3");
    a.ui.AElemsCds->BGVNROI->setText("7");

    a.selectAnalysisMode(2);
    QSignalSpy sent(&a, &Analyzer::analyzeSpectrumElems0);
    QSignalSpy lcfSent(&a, &Analyzer::analyzeSpectrum0);
    QSignalSpy finished(&a, &Analyzer::analyzeElemsFinished);
    TwoIron iron(a);
    const XafsSpectrum s = iron.lcf(0.3, 0.7);
    const qint64 stale = a.analyzeSpectrum(s);
    const qint64 id = a.analyzeSpectrum(s);
    QVERIFY(id > stale);
    QCOMPARE(lcfSent.count(), 0);
    QCOMPARE(sent.count(), 2);
    const ElemsRequest r = sent.at(1).at(0).value<ElemsRequest>();
    QCOMPARE(r.requestId, id);
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows.at(0).atomicNumber, 26);
    QCOMPARE(r.rows.at(0).dE, 20.0);
    QCOMPARE(r.rows.at(0).roiStart, 7000.0);
    QCOMPARE(r.rows.at(0).roiEnd, 7005.0);
    QCOMPARE(r.rows.at(0).thDMut, 0.1);
    QVERIFY(r.rows.at(0).noNeg);
    QCOMPARE(r.rows.at(1).atomicNumber, 25);
    QCOMPARE(r.rows.at(1).dE, 15.0);
    QCOMPARE(r.rows.at(1).roiStart, 6550.0);
    QCOMPARE(r.rows.at(1).roiEnd, 6560.0);
    QCOMPARE(r.rows.at(1).thDMut, 0.0); // not a number
    QVERIFY(!r.rows.at(1).noNeg);
    QCOMPARE(r.target, 0); // no target group yet
    QCOMPARE(r.bgDMut, 0.25);
    QCOMPARE(r.bgDE, -3.0);
    QCOMPARE(r.bgROI, -1.0);
    QCOMPARE(r.bgNROI, 7.0);
    QCOMPARE(r.sample.count(), s.count());

    // Only the answer to the last request is taken over.
    QVERIFY(finished.wait(10000));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(a.lastElemsAnswer.requestId, id);
    QCOMPARE(a.lastElemsAnswer.dmut.size(), 2);
    QVERIFY(a.lastElemsAnswer.dmut.at(0) > 0.5); // the iron edge

    // The plot marks the edges of the element rows.
    const QVector<EdgeMarker> marks = a.view->edgeElements();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(1).atomicNumber, 25);
    QCOMPARE(marks.at(1).name, QStringLiteral("Mn-K"));
    Q_UNUSED(fe);
}

void TestAnalyzer::closeOnlyHides()
{
    Analyzer a;
    TwoIron iron(a);
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QVERIFY(a.view->isVisible());
    a.close();
    QVERIFY(!a.isVisible());
    QVERIFY(a.view->isVisible()); // closed on its own
    QCOMPARE(a.refs.size(), 4);
    QVERIFY(a.refs.at(0)->isUsed());
    a.view->close();
    QVERIFY(!a.view->isVisible());
    QTest::mouseClick(a.ui.ShowView, Qt::LeftButton);
    QVERIFY(a.view->isVisible());
    QVERIFY(!a.isVisible());
    a.view->close();
    a.show();
    QVERIFY(a.isVisible());
    QVERIFY(a.view->isVisible());
}

void TestAnalyzer::shutDownDuringFits()
{
    // The window is destroyed while the worker still has requests queued:
    // the thread is stopped before anything goes, and answers still on their
    // way are dropped with the window.
    for (int rounds = 0; rounds < 3; ++rounds) {
        auto *a = new Analyzer;
        TwoIron iron(*a);
        const XafsSpectrum s = iron.lcf(0.3, 0.7);
        for (int i = 0; i < 300; ++i)
            a->analyzeSpectrum(s);
        QThread::msleep(rounds);
        delete a;
    }
}

void TestAnalyzer::destroyedWhileEditing_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("a row's DeltaE") << "DeltaE";
    QTest::newRow("a scale") << "DMutScaleMax";
    QTest::newRow("the element list") << "AElemNames";
    QTest::newRow("the correlation threshold") << "CorTh";
}

void TestAnalyzer::destroyedWhileEditing()
{
    // Closing the window while a field is being edited ends the edit after
    // the window has begun to go: nothing of it may run then.
    QFETCH(QString, field);
    auto *a = new Analyzer;
    TwoIron iron(*a);
    a->analyzeAndShowSpectrum(iron.lcf(0.3, 0.7));
    QVERIFY(showActive(a));
    QLineEdit *e = a->findChild<QLineEdit *>(field);
    QVERIFY(e);
    e->setFocus();
    QTest::keyClicks(e, "1");
    QVERIFY(e->hasFocus());
    delete a;
}

void TestAnalyzer::look_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void TestAnalyzer::look()
{
    QFETCH(bool, japanese);
    QTranslator translator;
    if (japanese) {
        QVERIFY(translator.load(QStringLiteral(":/Korvelin_ja_JP.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    {
        Analyzer a;
        if (japanese) {
            QCOMPARE(a.ui.DoElemA->text(), QString::fromUtf8("元素解析"));
            QCOMPARE(a.refs.at(2)->fileSelect()->ui->Select->text(), QString::fromUtf8("参照3を選択"));
            QCOMPARE(a.view->windowTitle(), QString::fromUtf8("解析中のスペクトル"));
        }
        a.setLCFStd(0, true, 0, kFe, "");
        a.setLCFStd(1, true, 0, kFe2O3, "");
        a.setLCFStd(2, true, 0, kFeO, "");
        a.setLCFStd(3, true, -1.5, kFe, "lin");
        // The rows whose Victoreen lines cross tell why, in the language of
        // the window; the straight lines of row 4 do not cross.
        const QString crossed = japanese ? QString::fromUtf8("バックグラウンド線が ") : QString("The background lines cross near ");
        for (int i = 0; i < 3; i++)
            QVERIFY2(rowEdit(a.refs.at(i), "DMut")->toolTip().startsWith(crossed), qPrintable(rowEdit(a.refs.at(i), "DMut")->toolTip()));
        QCOMPARE(rowEdit(a.refs.at(3), "DMut")->toolTip(), QString());
        QVERIFY(PanelCheck::showWhole(&a, QSize(1468, 499)));
        TwoIron iron(a);
        QSignalSpy finished(&a, &Analyzer::finished);
        a.analyzeAndShowSpectrum(iron.lcf(0.3, 0.7));
        QVERIFY(finished.wait(10000));
        QCOMPARE(a.size(), QSize(1468, 499));
        const QString suffix = japanese ? "-ja" : "-en";
        savePicture(a.grab().toImage(), "analyzer" + suffix + ".png");
        savePicture(a.view->grab().toImage(), "analyzer-view" + suffix + ".png");
        QCOMPARE(PanelCheck::clippedChildren(&a).join(","), QString());
        // The numbers of the rows are shown whole, the longest included.
        a.refs.at(3)->setLCFAmount(-3.16345e-13);
        a.refs.at(2)->setLCFWeight(-1);
        for (LCFReference *r : a.refs)
            for (const char *f : {"R", "T", "DMut", "MidE", "DeltaE"})
                QVERIFY2(PanelCheck::showsWholeText(rowEdit(r, f)), qPrintable(QString(f) + ": " + rowEdit(r, f)->text()));
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestAnalyzer)
#include "tst_analyzer.moc"
