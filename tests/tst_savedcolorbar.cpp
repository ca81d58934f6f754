// The colour bar beside the image display labels the range of the image or
// result map shown, in the picture saved with it too, whatever the display
// showed before and however the main window's events fall; a bar saved
// beside a result map labels that map, whatever the display shows; a map
// made anew labels the bar at once; and the bar's picture is drawn when it
// is painted or saved, not for every image a load or a seek passes.
#include <QtTest>
#include <QFileDialog>
#include <QHash>
#include <QTemporaryDir>

#include <functional>

#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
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
    void savedBarsOfAMapMadeAgainAndAgain_data();
    void savedBarsOfAMapMadeAgainAndAgain();
    void remadeMapLabelsTheBarAtOnce_data();
    void remadeMapLabelsTheBarAtOnce();

private:
    // The colour bar saved with file, loaded alone as the I1 series.
    QImage barOfImageAlone(const QString &file);

    QTemporaryDir dir;
    SyntheticSeries::Series series;
    // Energies from well below to well above the edge: residual-absorption
    // maps, scans and a calibration.
    SyntheticSeries::Series wide;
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
    o.energies = SyntheticSeries::evenEnergies(7020, 7300, 29);
    wide = SyntheticSeries::write(dir.filePath("wide"), o);
    QVERIFY2(wide.ok, qPrintable(wide.error));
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

// A load with "Show Latest" on shows the newest I1 image as images arrive,
// twice (as the newest and on the selector's new entry): the bar takes each
// shown image's range, but its 600-line picture is drawn only when the bar
// is painted, however many images are shown between two paints.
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

void TstSavedColorBar::savedBarsOfAMapMadeAgainAndAgain_data()
{
    // The view while the maps are made and saved: the result view shows the
    // map saved; the I1 view shows an image, whose range the bar on screen
    // labels, while the map saved is the one the analysis window selects.
    QTest::addColumn<int>("view");
    QTest::newRow("result view") << 3;
    QTest::newRow("I1 view") << 0;
}

// A batch that makes the residual-absorption map again and saves it, twenty
// times at two energies by turns: every bar saved beside a map is the bar of
// that map saved alone, labelled with its range.
void TstSavedColorBar::savedBarsOfAMapMadeAgainAndAgain()
{
    QFETCH(int, view);
    const QString out = dir.filePath(QString("again%1").arg(view));
    QVERIFY(QDir().mkpath(out));
    Body b;
    b.resize(937, 944);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    const double energies[2] = {7150, 7250};
    const int saves = 20;
    QString text = QString("load_I1_files_of_pattern new %1/ I1_*.tif\n"
                           "load_I0_files_of_pattern new %1/ I0_*.tif\n"
                           "select_region 0 0 16 12\n"
                           "analyzer_select_analysis_mode 1\n"
                           "analyzer_set_ra_factor 1\n"
                           "select_disp_image %2\n"
                           "saveDataCfg_save_as_tiff\n"
                           "analyzer_exec_ra\n"
                           "analyzer_select_image 4\n")
                       .arg(dir.filePath("wide"))
                       .arg(view);
    for (int k = 0; k < saves; k++)
        text += QString("analyzer_set_ra_energy %1\nanalyzer_exec_ra\nsave_data %2/out_%3\n")
                    .arg(energies[k % 2])
                    .arg(out)
                    .arg(k);
    QVERIFY(batchrun::run(b, text, 300000));
    QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b)));
    Analyzer *a = b.analyzer;
    QCOMPARE(a->selectedResult(), &a->raDMutMap);
    QCOMPARE(b.ui.dispA->resultMode, view == 3);

    // Each of the two maps alone: its TIFF, and the bar its range gives.
    QByteArray aloneMap[2];
    QImage aloneBar[2];
    for (int e = 0; e < 2; e++) {
        a->setRaEnergy(energies[e]);
        QVERIFY(b.startRA2DAnalysis());
        const QString name = QString("%1/alone_%2").arg(out).arg(energies[e]);
        QVERIFY(b.saveDataAsTiff(name, 0));
        QFile map(name + "-0.tif");
        QVERIFY(map.open(QIODevice::ReadOnly));
        aloneMap[e] = map.readAll();
        ColorBar bar;
        bar.lower = b.ui.CBar->lower;
        bar.upper = b.ui.CBar->upper;
        bar.showRange(a->raDMutMap.shownMin(), a->raDMutMap.shownMax());
        QVERIFY(bar.picture().toImage().save(name + "-bar.tif"));
        aloneBar[e] = QImage(name + "-bar.tif");
        QVERIFY(!aloneBar[e].isNull());
    }
    // The two maps differ, in their values and in their ranges.
    QVERIFY(aloneMap[0] != aloneMap[1]);
    QVERIFY(aloneBar[0] != aloneBar[1]);

    QStringList wrongMaps, wrongBars;
    for (int k = 0; k < saves; k++) {
        QFile map(QString("%1/out_%2-0.tif").arg(out).arg(k));
        if (!map.open(QIODevice::ReadOnly) || map.readAll() != aloneMap[k % 2])
            wrongMaps << QString::number(k);
        if (QImage(QString("%1/out_%2-0--cBar.tif").arg(out).arg(k)) != aloneBar[k % 2])
            wrongBars << QString::number(k);
    }
    QVERIFY2(wrongMaps.isEmpty(), qPrintable(QString("the map saved in %1 of %2 saves is not the map of its energy: "
                                                     "saves %3")
                                                 .arg(wrongMaps.size())
                                                 .arg(saves)
                                                 .arg(wrongMaps.join(", "))));
    QVERIFY2(wrongBars.isEmpty(),
             qPrintable(QString("the bar saved in %1 of %2 saves does not label the range of the map beside it: "
                                "saves %3")
                            .arg(wrongBars.size())
                            .arg(saves)
                            .arg(wrongBars.join(", "))));
    // The window's Save Data: the same bar beside the map made last.
    emit b.dataSaveDialog->fileSelected(out + "/dialog.tif");
    QVERIFY2(QImage(out + "/dialog-0--cBar.tif") == aloneBar[1],
             "the bar saved by the window's Save Data does not label the range of the map beside it");
}

void TstSavedColorBar::remadeMapLabelsTheBarAtOnce_data()
{
    QTest::addColumn<QString>("remake");
    QTest::newRow("residual absorption") << "ra";
    QTest::newRow("LCF scan") << "lcf";
    QTest::newRow("element scan") << "elems";
    QTest::newRow("calibration, energy-shift view") << "calib";
    QTest::newRow("deglitch") << "deglitch";
}

// A map made anew while the display shows it labels the bar on screen when
// it is made, not when the display next paints: the main window here is
// never shown, so it never paints.
void TstSavedColorBar::remadeMapLabelsTheBarAtOnce()
{
    QFETCH(QString, remake);
    Body b;
    QVERIFY(loadSeries(b, wide.i1Files, true));
    QVERIFY(loadSeries(b, wide.i0Files, false));
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    b.ui.dispA->resetImageViewWindow();
    Analyzer *a = b.analyzer;
    std::function<bool()> make;
    if (remake == "ra" || remake == "deglitch") {
        a->selectAnalysisMode(1);
        QVERIFY(b.startRA2DAnalysis());
        a->selectImage(a->refs.size());
        make = [&b, remake] {
            if (remake == "deglitch") {
                b.deglitch();
                return b.analyzer->raDMutMap.showProc;
            }
            b.analyzer->setRaEnergy(7250);
            return b.startRA2DAnalysis();
        };
    } else if (remake == "calib") {
        b.calibCtrl->loadStd(KORVELIN_FIXTURES "/spectrum/fe_metal_mu.dat");
        QVERIFY(!b.calibStd.isEmpty());
        QVERIFY(b.execCalibration());
        b.ui.ShowShiftMap->setChecked(true);
        make = [&b] { return b.execCalibration(); };
    } else {
        const bool lcf = remake == "lcf";
        if (lcf) {
            a->selectAnalysisMode(0);
            a->setLCFStd(0, true, 0, KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat", "0");
            a->setLCFStd(1, true, 0, KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat", "0");
            a->selectImage(0);
        } else {
            a->selectAnalysisMode(2);
            a->setTargetElements("Fe");
            a->selectElemsDispMode(6);
        }
        make = [&b, lcf] {
            if (!(lcf ? b.startLCF2DAnalysis() : b.startElems2DAnalysis()))
                return false;
            return QTest::qWaitFor([&b] { return !b.analysisRunning; }, 60000);
        };
    }
    if (remake != "calib")
        b.ui.ShowResAnalysis->setChecked(true);
    Analyzed2DRes *shown = remake == "calib" ? &b.shiftMap : a->selectedResult();
    QVERIFY(shown);
    // The bar labels something else than the map made next.
    ColorBar *bar = b.ui.CBar;
    bar->showRange(-123, 456);

    QVERIFY2(make(), qPrintable(b.lastScanError));
    QVERIFY(b.ui.dispA->resultMode);
    QCOMPARE(b.ui.dispA->result, shown);
    QVERIFY(shown->imgValid);
    QVERIFY(!b.ui.dispA->isVisible());
    QVERIFY2(bar->bottomValue == shown->shownMin() && bar->topValue == shown->shownMax(),
             qPrintable(QString("the bar labels %1 to %2, the map made anew has %3 to %4")
                            .arg(bar->bottomValue)
                            .arg(bar->topValue)
                            .arg(shown->shownMin())
                            .arg(shown->shownMax())));
}

QTEST_MAIN(TstSavedColorBar)
#include "tst_savedcolorbar.moc"
