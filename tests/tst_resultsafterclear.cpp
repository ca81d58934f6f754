// Results go with what made them: a reference row's Clear fits the cursor
// spectrum again at once with the references left, a file loaded into a
// row or a row switched between Victoreen and straight lines fits it again
// at once with the changed reference, and clearing an image
// series leaves no fit, no pixel value and no colour-bar range of images
// that are gone (with I1 images left, the spectrum is fitted again).
#include <QtTest>
#include <QTemporaryDir>

#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "ColorBar.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "MouseEvents.h"
#include "NoticeCheck.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "XafsFileSelect.h"
#include "ui_SelectDataFiles.h"
#include "ui_XafsFileSelect.h"

namespace {

const QString kFe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat");
const QString kFeO = QStringLiteral(KORVELIN_FIXTURES "/analysis/FeO_rt_01_mu.dat");

// A real mouse move over the image display to the centre of pixel (x, y).
void moveTo(Body &b, int x, int y)
{
    b.ui.dispA->repaint();
    const ChCoord &c = b.ui.dispA->coord;
    mouse::move(b.ui.dispA, QPointF(c.realToScreenX(x + 0.5), c.realToScreenY(y + 0.5)));
}

// R and T of every reference row, "R/T" joined by " | ".
QString shownResults(const Analyzer *a)
{
    QStringList rows;
    for (const LCFReference *r : a->refs)
        rows << r->findChild<QLineEdit *>("R")->text() + "/" + r->findChild<QLineEdit *>("T")->text();
    return rows.join(" | ");
}

// Moves the cursor to (x, y) and waits until the fit of its spectrum is
// shown; false when no fit came.
bool fitAt(Body &b, int x, int y)
{
    QSignalSpy finished(b.analyzer, &Analyzer::finished);
    moveTo(b, x, y);
    return finished.wait(10000);
}

// What the rows show once the cursor has left (x, y) and come back: the
// fit of that spectrum as things are now.
QString resultsOfACursorMove(Body &b, int x, int y)
{
    if (!fitAt(b, x + 1, y) || !fitAt(b, x, y))
        return QStringLiteral("no fit after a cursor move");
    return shownResults(b.analyzer);
}

} // namespace

class TstResultsAfterClear : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void referenceClearFitsAgain_data();
    void referenceClearFitsAgain();
    void referenceChangeFitsAgain_data();
    void referenceChangeFitsAgain();
    void seriesClearedLeavesNothingStale_data();
    void seriesClearedLeavesNothingStale();

private:
    // A shown main window with both series loaded, blocks of 3 x 3 pixels,
    // and references (Fe metal, Fe2O3 and FeO) in the first three rows.
    bool setUp(Body &b);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
    // The FeO reference measured 2.5 eV higher.
    QString shiftedFeO;
};

void TstResultsAfterClear::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 12;
    o.height = 10;
    o.energies = SyntheticSeries::evenEnergies(7040, 7300, 66);
    series = SyntheticSeries::write(dir.filePath("s"), o);
    QVERIFY2(series.ok, qPrintable(series.error));

    QFile in(kFeO);
    QVERIFY(in.open(QIODevice::ReadOnly | QIODevice::Text));
    shiftedFeO = dir.filePath("FeO_shifted_mu.dat");
    QFile out(shiftedFeO);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
    while (!in.atEnd()) {
        QString line = QString::fromLatin1(in.readLine());
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        if (!line.startsWith('#') && cols.size() == 2)
            line = QString::number(cols.at(0).toDouble() + 2.5, 'f', 4) + ' ' + cols.at(1);
        out.write(line.toLatin1());
    }
}

bool TstResultsAfterClear::setUp(Body &b)
{
    b.resize(937, 944);
    b.show();
    if (!QTest::qWaitForWindowExposed(&b) || !loadSeries(b, series.i1Files, true) ||
        !loadSeries(b, series.i0Files, false))
        return false;
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    Analyzer *a = b.analyzer;
    a->setLCFStd(0, true, 0, kFe, "");
    a->setLCFStd(1, true, 0, kFe2O3, "");
    a->setLCFStd(2, true, 0, kFeO, "");
    a->show();
    return QTest::qWaitForWindowExposed(a);
}

void TstResultsAfterClear::referenceClearFitsAgain_data()
{
    QTest::addColumn<bool>("mlcf");
    QTest::newRow("LCF") << false;
    QTest::newRow("MLCF") << true;
}

void TstResultsAfterClear::referenceClearFitsAgain()
{
    // The cursor spectrum is fitted with three references; the third row's
    // Clear takes its reference away. The other rows show at once the fit
    // without it, the one a cursor move would give, not the fit it was in.
    QFETCH(bool, mlcf);
    Body b;
    QVERIFY(setUp(b));
    Analyzer *a = b.analyzer;
    a->setLCFMode(mlcf ? 1 : 0);
    QVERIFY(fitAt(b, 4, 5));
    QCOMPARE(a->lastLcfAnswer.usedRows, (QVector<int>{0, 1, 2}));
    const QString withThree = shownResults(a);

    QSignalSpy finished(a, &Analyzer::finished);
    QTest::mouseClick(a->refs.at(2)->fileSelect()->ui->Clear, Qt::LeftButton);
    QVERIFY2(finished.wait(10000), qPrintable("no fit followed the Clear; the rows show " + shownResults(a)));
    QCOMPARE(a->lastLcfAnswer.usedRows, (QVector<int>{0, 1}));
    const QString afterClear = shownResults(a);
    QVERIFY2(afterClear.split(" | ").at(2) == "/", qPrintable(afterClear));
    QVERIFY(afterClear != withThree);
    QCOMPARE(afterClear, resultsOfACursorMove(b, 4, 5));
}

void TstResultsAfterClear::referenceChangeFitsAgain_data()
{
    // How the reference of a row changes while the cursor rests, and the
    // edge jump and edge energy the row then shows ("dMut" and "at").
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("mlcf");
    QTest::addColumn<QString>("dmut");
    QTest::addColumn<QString>("e0");
    for (bool mlcf : {false, true}) {
        const char *fit = mlcf ? "MLCF" : "LCF";
        QTest::addRow("%s, Victoreen unticked, Fe foil", fit) << "untick" << 0 << mlcf << "2.85964" << "7118.66";
        QTest::addRow("%s, Victoreen unticked, FeO", fit) << "untick" << 2 << mlcf << "1.3096" << "7119.36";
        QTest::addRow("%s, file chosen into an emptied row", fit)
            << "choose FeO" << 2 << mlcf << "1.31514" << "7119.48";
        QTest::addRow("%s, file chosen in place of another", fit)
            << "choose shifted FeO" << 2 << mlcf << "1.31514" << "7121.98";
        QTest::addRow("%s, batch set-up with an energy offset", fit)
            << "set up with dE 2" << 2 << mlcf << "1.31514" << "7119.48";
    }
}

void TstResultsAfterClear::referenceChangeFitsAgain()
{
    // The cursor spectrum is fitted; then a row's reference changes while
    // the cursor rests. The row shows the edge of its new reference, and
    // the rows show at once the fit with it: the one a cursor move would
    // give, not the fit before.
    QFETCH(QString, change);
    QFETCH(int, row);
    QFETCH(bool, mlcf);
    QFETCH(QString, dmut);
    QFETCH(QString, e0);
    Body b;
    QVERIFY(setUp(b));
    Analyzer *a = b.analyzer;
    a->setLCFMode(mlcf ? 1 : 0);
    LCFReference *r = a->refs.at(row);
    if (change == "choose FeO")
        QTest::mouseClick(r->fileSelect()->ui->Clear, Qt::LeftButton);
    QVERIFY(fitAt(b, 4, 5));
    const QString before = shownResults(a);

    QSignalSpy finished(a, &Analyzer::finished);
    if (change == "untick") {
        auto *box = r->findChild<QCheckBox *>("IsVictreen");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!box->isChecked());
    } else if (change == "choose FeO") {
        QVERIFY(noticecheck::chooseInDialog(r->fileSelect()->ui->Select, kFeO));
    } else if (change == "choose shifted FeO") {
        QVERIFY(noticecheck::chooseInDialog(r->fileSelect()->ui->Select, shiftedFeO));
    } else {
        a->setLCFStd(row, true, 2, kFeO, "");
    }
    QCOMPARE(noticecheck::take(), QStringList());
    QCOMPARE(r->findChild<QLineEdit *>("DMut")->text(), dmut);
    QCOMPARE(r->findChild<QLineEdit *>("MidE")->text(), e0);
    QVERIFY2(finished.wait(10000), qPrintable("no fit followed the change; the rows show " + shownResults(a)));
    QCOMPARE(a->lastLcfAnswer.usedRows, (QVector<int>{0, 1, 2}));
    const QString after = shownResults(a);
    QVERIFY2(after != before, qPrintable(after));
    QCOMPARE(after, resultsOfACursorMove(b, 4, 5));
}

void TstResultsAfterClear::seriesClearedLeavesNothingStale_data()
{
    // How a series is cleared ("batch: ..." statements or a selector's
    // Clear button), the view shown, and what stays: with I1 images left
    // the spectrum is fitted again; the value read-out and the colour bar
    // stay while the display still shows an image.
    QTest::addColumn<QString>("clear");
    QTest::addColumn<bool>("i1View");
    QTest::addColumn<bool>("fitAgain");
    QTest::addColumn<bool>("imageStays");
    QTest::newRow("clear_I1_files, I1 shown") << "batch: clear_I1_files" << true << false << false;
    QTest::newRow("I1 Clear button, I1 shown") << "button: I1" << true << false << false;
    QTest::newRow("new I1 load of no readable file, I1 shown")
        << "batch: load_I1_files new %dir/none.tif" << true << false << false;
    QTest::newRow("clear_I1_files, I0 shown") << "batch: clear_I1_files" << false << false << true;
    QTest::newRow("clear_I0_files, I0 shown") << "batch: clear_I0_files" << false << true << false;
    QTest::newRow("I0 Clear button, I1 shown") << "button: I0" << true << true << true;
}

void TstResultsAfterClear::seriesClearedLeavesNothingStale()
{
    QFETCH(QString, clear);
    QFETCH(bool, i1View);
    QFETCH(bool, fitAgain);
    QFETCH(bool, imageStays);
    Body b;
    QVERIFY(setUp(b));
    Analyzer *a = b.analyzer;
    if (!i1View)
        QTest::mouseClick(b.ui.ShowI0, Qt::LeftButton, {}, QPoint(5, b.ui.ShowI0->height() / 2));
    QCOMPARE(b.ui.ShowData->isChecked(), i1View);
    QVERIFY(fitAt(b, 4, 5));
    QVERIFY(!shownResults(a).startsWith("/ | / |"));
    const QString value = b.ui.Value->text();
    QVERIFY(!value.isEmpty());
    QVERIFY(b.ui.dispA->data);
    const double bottom = b.ui.dispA->data->minValue, top = b.ui.dispA->data->maxValue;
    QCOMPARE(b.ui.CBar->bottomValue, bottom);
    QCOMPARE(b.ui.CBar->topValue, top);

    QSignalSpy finished(a, &Analyzer::finished);
    if (clear.startsWith("batch: ")) {
        QVERIFY(batchrun::run(b, clear.mid(7).replace("%dir", dir.path())));
    } else {
        SelectDataFiles *selector = clear.endsWith("I1") ? b.ui.SelectI1Files : b.ui.SelectI0Files;
        QTest::mouseClick(selector->ui->Clear, Qt::LeftButton);
    }
    // (A batch run may have taken the answer in already.)
    if (fitAgain)
        QVERIFY2(!finished.isEmpty() || finished.wait(10000), "no fit followed the clear");
    else
        QVERIFY(!finished.wait(300) && finished.isEmpty());

    // What is still shown of what is gone.
    QStringList stale;
    if (b.ui.Value->text() != (imageStays ? value : QString()))
        stale << "Value: " + b.ui.Value->text();
    ColorBar fresh;
    const double wantBottom = imageStays ? bottom : 0, wantTop = imageStays ? top : 1;
    if (b.ui.CBar->bottomValue != wantBottom || b.ui.CBar->topValue != wantTop)
        stale << QString("colour bar: %1 to %2").arg(b.ui.CBar->bottomValue).arg(b.ui.CBar->topValue);
    else if (!imageStays && b.ui.CBar->picture().toImage() != fresh.picture().toImage())
        stale << "the colour bar's picture";
    const QString results = shownResults(a);
    if (fitAgain ? results != resultsOfACursorMove(b, 4, 5) : results != "/ | / | / | /")
        stale << "R and T: " + results;
    if (!fitAgain && a->fitSpectrum.count() > 0)
        stale << "the fitted curve";
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join("; ")));
}

QTEST_MAIN(TstResultsAfterClear)
#include "tst_resultsafterclear.moc"
