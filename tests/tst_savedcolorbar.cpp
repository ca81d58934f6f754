// The colour bar beside the image display labels the range of the image or
// result map shown, in the picture saved with it too, whatever the display
// showed before and however the main window's events fall; and the bar's
// picture is drawn when it is painted or saved, not for every image a load
// or a seek passes.
#include <QtTest>
#include <QHash>
#include <QTemporaryDir>

#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "ColorBar.h"
#include "ElemCtrl.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "PaintCounter.h"
#include "PanelCheck.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "ui_SelectDataFiles.h"

namespace {

// A w x h map of one-pixel blocks whose values run from lo to hi, rendered.
void fillMap(Analyzed2DRes &m, int w, int h, double lo, double hi)
{
    AreaIterator it;
    it.init(w, h, 0, 0, QRectF(0, 0, w, h), -1, -1);
    m.resetToArea(it);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.setData(x, y, 0, 0, lo + (hi - lo) * (y * w + x) / double(w * h - 1));
    m.genImg();
}

} // namespace

class TstSavedColorBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savedBarLabelsTheImageShown_data();
    void savedBarLabelsTheImageShown();
    void loadRedrawsTheBarOnlyWhenPainted();
    void seekLabelsAtOnceAndRedrawsOnce();
    void savedBarLabelsTheMapShown_data();
    void savedBarLabelsTheMapShown();

private:
    // The colour bar saved with file, loaded alone as the I1 series.
    QImage barOfImageAlone(const QString &file);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
    QHash<QString, QImage> aloneBars;
};

void TstSavedColorBar::initTestCase()
{
    initGlobals();
    QVERIFY(dir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    series = SyntheticSeries::write(dir.filePath("s"), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

QImage TstSavedColorBar::barOfImageAlone(const QString &file)
{
    if (aloneBars.contains(file))
        return aloneBars.value(file);
    Body b;
    if (!PanelCheck::showWhole(&b, QSize(937, 944)))
        return QImage();
    const QString name = QString("alone%1").arg(aloneBars.size());
    if (!batchrun::run(b, QString("load_I1_files new %1\nsave_image %2").arg(file, dir.filePath(name + ".png")))
        || b.i1Images.size() != 1)
        return QImage();
    const QImage bar(dir.filePath(name + "-cBar.png"));
    aloneBars.insert(file, bar);
    return bar;
}

void TstSavedColorBar::savedBarLabelsTheImageShown_data()
{
    // After both series are loaded the display shows the last I1 image;
    // then the statements show another image, and the picture is saved at
    // once. The image shown: the series and its index.
    QTest::addColumn<QString>("statements");
    QTest::addColumn<bool>("i1");
    QTest::addColumn<int>("index");
    QTest::newRow("an I1 image sought") << "seek_image 5" << true << 5;
    QTest::newRow("the I0 view chosen") << "select_disp_image 1" << false << 0;
}

void TstSavedColorBar::savedBarLabelsTheImageShown()
{
    QFETCH(QString, statements);
    QFETCH(bool, i1);
    QFETCH(int, index);
    const QString shownFile = (i1 ? series.i1Files : series.i0Files).at(index);
    const QImage expected = barOfImageAlone(shownFile);
    QVERIFY(!expected.isNull());
    // The bar of the image shown before differs, or the test shows nothing.
    QVERIFY(barOfImageAlone(series.i1Files.last()) != expected);

    Body b;
    QVERIFY(PanelCheck::showWhole(&b, QSize(937, 944)));
    const QString loads = QString("select_disp_image 0\n"
                                  "load_I1_files_of_pattern new %1/ I1_*.tif\n"
                                  "load_I0_files_of_pattern new %1/ I0_*.tif\n")
                              .arg(dir.filePath("s"));
    // Whether the display has painted before the next statement comes is
    // up to the timing of the main window and the batch thread: the load,
    // the change and the save are repeated.
    QStringList wrong;
    const int runs = 20;
    for (int k = 0; k < runs; k++) {
        const QString name = dir.filePath(QString("img%1.png").arg(k));
        QVERIFY(batchrun::run(b, loads + statements + QString("\nsave_image %1").arg(name)));
        QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b)));
        QVERIFY(b.ui.dispA->data);
        QCOMPARE(b.ui.dispA->data->fileName, shownFile);
        if (QImage(dir.filePath(QString("img%1-cBar.png").arg(k))) != expected)
            wrong << QString::number(k);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QString("the bar saved in runs %1 of %2 does not label the image shown")
                                             .arg(wrong.join(", "))
                                             .arg(runs)));
}

// A load with "Show Latest" on shows every I1 image as it arrives, twice
// (on its arrival and on the selector's new entry): the bar takes each
// image's range, but its 600-line picture is drawn only when the bar is
// painted, however many images arrive between two paints.
void TstSavedColorBar::loadRedrawsTheBarOnlyWhenPainted()
{
    Body b;
    QVERIFY(PanelCheck::showWhole(&b, QSize(937, 944)));
    QVERIFY(b.ui.SelectI1Files->ui->ShowLatest->isChecked());
    QVERIFY(b.ui.SelectI0Files->ui->ShowLatest->isChecked());
    ColorBar *bar = b.ui.CBar;
    PaintCounter barPaints(bar);
    const int before = bar->redraws;
    QVERIFY(loadSeries(b, series.i1Files, true));
    QVERIFY(loadSeries(b, series.i0Files, false));
    QCOMPARE(b.i1Images.size(), series.i1Files.size());
    QCOMPARE(b.i0Images.size(), series.i0Files.size());
    const int redraws = bar->redraws - before;
    QVERIFY2(redraws <= barPaints.paints,
             qPrintable(QString("a load of %1 + %2 images redrew the bar %3 times in %4 paints of it")
                            .arg(b.i1Images.size())
                            .arg(b.i0Images.size())
                            .arg(redraws)
                            .arg(barPaints.paints)));
    // The bar labels the image shown, on screen as in its picture.
    QVERIFY(b.ui.dispA->data);
    QCOMPARE(b.ui.dispA->data, b.i1Images.last());
    QCOMPARE(bar->bottomValue, b.ui.dispA->data->minValue);
    QCOMPARE(bar->topValue, b.ui.dispA->data->maxValue);
}

// Every image sought labels the bar at once; the picture is drawn once, when
// the bar is next painted, for the image shown then.
void TstSavedColorBar::seekLabelsAtOnceAndRedrawsOnce()
{
    Body b;
    QVERIFY(PanelCheck::showWhole(&b, QSize(937, 944)));
    QVERIFY(loadSeries(b, series.i1Files, true));
    ColorBar *bar = b.ui.CBar;
    bar->picture();
    PaintCounter barPaints(bar);
    const int before = bar->redraws;
    // The images differ in range, or the labels would not change.
    QVERIFY(b.i1Images.first()->minValue != b.i1Images.at(1)->minValue
            || b.i1Images.first()->maxValue != b.i1Images.at(1)->maxValue);
    // Back from the last image, shown and drawn, to the first.
    for (int n = b.i1Images.size() - 1; n >= 0; --n) {
        b.seekImage(n);
        QCOMPARE(bar->bottomValue, b.i1Images.at(n)->minValue);
        QCOMPARE(bar->topValue, b.i1Images.at(n)->maxValue);
    }
    QCOMPARE(bar->redraws - before, 0);
    // The bar on screen follows: its next paint draws the first image's range.
    QTRY_VERIFY_WITH_TIMEOUT(barPaints.paints > 0, 20000);
    QCOMPARE(bar->redraws - before, 1);
    ColorBar fresh;
    fresh.lower = bar->lower;
    fresh.upper = bar->upper;
    fresh.showRange(b.i1Images.first()->minValue, b.i1Images.first()->maxValue);
    QCOMPARE(bar->pixmap.toImage(), fresh.picture().toImage());
    // Taken for a save, it is not drawn again.
    QCOMPARE(bar->picture().toImage(), fresh.picture().toImage());
    QCOMPARE(bar->redraws - before, 1);
}

void TstSavedColorBar::savedBarLabelsTheMapShown_data()
{
    // The result map shown: by the energy-shift view (2) or the result view
    // (3) with the analysis window's mode (0 LCF, 1 residual, 2 elements).
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("mode");
    QTest::newRow("energy-shift map") << 2 << -1;
    QTest::newRow("LCF amount map") << 3 << 0;
    QTest::newRow("residual map") << 3 << 1;
    QTest::newRow("element map") << 3 << 2;
}

// Switching the view to a result map and saving at once: the saved bar
// labels the map's range, not that of the image the view switch showed on
// its way.
void TstSavedColorBar::savedBarLabelsTheMapShown()
{
    QFETCH(int, view);
    QFETCH(int, mode);
    Body b;
    QVERIFY(PanelCheck::showWhole(&b, QSize(937, 944)));
    QVERIFY(batchrun::run(b, QString("load_I1_files_of_pattern new %1/ I1_*.tif\n"
                                     "load_I0_files_of_pattern new %1/ I0_*.tif")
                                 .arg(dir.filePath("s"))));
    QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b)));
    QCOMPARE(b.i0Images.size(), series.i0Files.size());
    Analyzer *a = b.analyzer;
    Analyzed2DRes *map = nullptr;
    const int w = b.imageW, h = b.imageH;
    if (view == 2) {
        fillMap(b.shiftMap, w, h, -0.256, 1.599);
        map = &b.shiftMap;
    } else if (mode == 0) {
        a->selectAnalysisMode(0);
        a->selectImage(0);
        a->selectImageType(0);
        map = a->refs.at(0)->maps.at(0);
        fillMap(*map, w, h, 0.125, 0.875);
    } else if (mode == 1) {
        a->selectAnalysisMode(1);
        fillMap(a->raDMutMap, w, h, -3.5, -0.75);
        a->selectImage(a->refs.size());
        map = &a->raDMutMap;
    } else {
        a->selectAnalysisMode(2);
        a->setTargetElements("Fe Cu");
        a->selectElemsDispMode(6);
        map = &a->elems.at(0)->deMap;
        fillMap(*map, w, h, 2.5, 250.5);
    }
    QCOMPARE(a->selectedResult() == map, view == 3);
    // The bar the map's range gives.
    ColorBar fresh;
    fresh.lower = b.ui.CBar->lower;
    fresh.upper = b.ui.CBar->upper;
    fresh.showRange(map->shownMin(), map->shownMax());
    QVERIFY(fresh.picture().toImage().save(dir.filePath("mapbar.png")));
    const QImage expected(dir.filePath("mapbar.png"));
    QVERIFY(!expected.isNull());

    // Whether the display paints before the save comes is up to the timing
    // of the main window and the batch thread: the switch and the save are
    // repeated.
    QStringList wrong;
    const int runs = 40;
    for (int k = 0; k < runs; k++) {
        const QString name = dir.filePath(QString("map%1.png").arg(k));
        QVERIFY(batchrun::run(b, QString("select_disp_image 0\nselect_disp_image %1\nsave_image %2")
                                     .arg(view)
                                     .arg(name)));
        QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b)));
        QVERIFY(b.ui.dispA->resultMode);
        QCOMPARE(b.ui.dispA->result, map);
        if (QImage(dir.filePath(QString("map%1-cBar.png").arg(k))) != expected)
            wrong << QString::number(k);
    }
    QVERIFY2(wrong.isEmpty(),
             qPrintable(QString("the bar saved in %1 of %2 runs does not label the map's %3 to %4: runs %5")
                            .arg(wrong.size())
                            .arg(runs)
                            .arg(map->shownMin())
                            .arg(map->shownMax())
                            .arg(wrong.join(", "))));

    // The map shown is made anew (the end of a scan, a calibration, an
    // ".emp" load render it again) with another range, and the picture is
    // saved before the display has painted: the bar labels the new range.
    fillMap(*map, w, h, map->shownMin() - 10, map->shownMax() + 10);
    ColorBar renewed;
    renewed.lower = b.ui.CBar->lower;
    renewed.upper = b.ui.CBar->upper;
    renewed.showRange(map->shownMin(), map->shownMax());
    QVERIFY(renewed.picture().toImage().save(dir.filePath("renewedbar.png")));
    const QImage renewedExpected(dir.filePath("renewedbar.png"));
    QVERIFY(renewedExpected != expected);
    QVERIFY(b.saveImage(dir.filePath("renewed.png")));
    QVERIFY2(QImage(dir.filePath("renewed-cBar.png")) == renewedExpected,
             qPrintable(QString("the bar saved after the map was made anew does not label its %1 to %2")
                            .arg(map->shownMin())
                            .arg(map->shownMax())));
}

QTEST_MAIN(TstSavedColorBar)
#include "tst_savedcolorbar.moc"
