// Saving results: the save configuration panel, result maps as 16-bit TIFF
// (read back with libtiff) and as text, pictures of the view and the colour
// bar, the spectra of every block, flat/dark images, and failed saves that
// must be reported and leave no partial file.
#include <QtTest>
#include <QButtonGroup>
#include <QFileDialog>
#include <QPushButton>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>
#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "Analyzed2DRes.h"
#include "Analyzer.h"
#include "Body.h"
#include "ColorBar.h"
#include "BatchCtrl.h"
#include "BatchRun.h"
#include "FilePermissions.h"
#include "FileSizeLimit.h"
#include "HeldFile.h"
#include "ImgDispA.h"
#include "LoadTiff.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "MessageCapture.h"
#include "MouseEvents.h"
#include "NoticeCheck.h"
#include "PanelCheck.h"
#include "SavedFiles.h"
#include "SaveDataCfg.h"
#include "SelectDataFiles.h"
#include "TestWait.h"
#include "ui_SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "Tavrix.h"
#include "TiffReadBack.h"
#include "TiffWriter.h"
#include "XafsSpectrum.h"

namespace {

// A number as a text stream writes it by default: the independent reference
// for every number of the spectra files.
QString streamed(double v)
{
    QString s;
    QTextStream t(&s);
    t << v;
    t.flush();
    return s;
}

} // namespace

class TstSaving : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panel();
    void mapTiff_data();
    void mapTiff();
    void spectraHeader();
    void spectraValues_data();
    void spectraValues();
    void spectraSuffix_data();
    void spectraSuffix();
    void pictures();
    void saveDataWithoutMap();
    void flatDark();
    void selectedMapTiff_data();
    void selectedMapTiff();
    void selectedMapText_data();
    void selectedMapText();
    void allImages();
    void japaneseFolder();
    void failures_data();
    void failures();
    void tiffReasonOfAFullDisk_data();
    void tiffReasonOfAFullDisk();
    void overAFileInAClosedFolder_data();
    void overAFileInAClosedFolder();
    void failedSavesFromTheWindowAreShown_data();
    void failedSavesFromTheWindowAreShown();
    void spectraOfASeriesStillLoading();
    void spectraOfTheAreaInsideTheImage_data();
    void spectraOfTheAreaInsideTheImage();
    void regionZoomedBeforeOrAfterTheLoad_data();
    void regionZoomedBeforeOrAfterTheLoad();
    void viewZoomedOutWithTheWheel_data();
    void viewZoomedOutWithTheWheel();

private:
    QTemporaryDir seriesDir;
    SyntheticSeries::Series series;   // 16 x 12, ten energies
    SyntheticSeries::Series series10; // 10 x 10, six energies
    SyntheticSeries::Series series32; // 32 x 24, six energies
};

void TstSaving::initTestCase()
{
    initGlobals();
    QVERIFY(seriesDir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    QDir(seriesDir.path()).mkdir("a");
    series = SyntheticSeries::write(seriesDir.filePath("a"), o);
    QVERIFY2(series.ok, qPrintable(series.error));
    o.width = 10;
    o.height = 10;
    o.energies = SyntheticSeries::evenEnergies(7090, 7140, 6);
    QDir(seriesDir.path()).mkdir("b");
    series10 = SyntheticSeries::write(seriesDir.filePath("b"), o);
    QVERIFY2(series10.ok, qPrintable(series10.error));
    o.width = 32;
    o.height = 24;
    QDir(seriesDir.path()).mkdir("c");
    series32 = SyntheticSeries::write(seriesDir.filePath("c"), o);
    QVERIFY2(series32.ok, qPrintable(series32.error));
}

void TstSaving::panel()
{
    SaveDataCfg cfg;
    QCOMPARE(cfg.windowTitle(), QString("Save Data Configuration"));
    QCOMPARE(cfg.size(), QSize(509, 127));
    QVERIFY(cfg.SaveAsTiff->isChecked());
    QVERIFY(!cfg.SaveAsTextData->isChecked());
    QVERIFY(cfg.TiffFixedScale->isChecked());
    QCOMPARE(cfg.TiffScaleMin->text(), QString("0"));
    QCOMPARE(cfg.TiffScaleMax->text(), QString("10"));
    QVERIFY(cfg.TiffScaleMin->alignment() & Qt::AlignRight);
    QVERIFY(cfg.TiffScaleMax->alignment() & Qt::AlignRight);
    QCOMPARE(cfg.label->text(), QString("  Max"));
    QCOMPARE(cfg.label_3->text(), QString("Min"));
    QVERIFY(cfg.label_2->text().isEmpty());
    QVERIFY(cfg.TiffAsAnalyzed->isChecked());
    QCOMPARE(cfg.TiffAsAnalyzed->text(), QString("Save as Analyzed Area Size and Resolution"));
    QVERIFY(cfg.DataCommaSeparated->isChecked());
    QVERIFY(cfg.DataXYVal->isChecked());
    QVERIFY(cfg.TiffCfg->isEnabled());
    QVERIFY(!cfg.TextCfg->isEnabled());

    cfg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cfg));
    QVERIFY2(PanelCheck::clippedChildren(&cfg).isEmpty(), qPrintable(PanelCheck::clippedChildren(&cfg).join(", ")));
    if (!qEnvironmentVariableIsEmpty("KORVELIN_SAVE_PNG"))
        cfg.grab().save(QDir(qEnvironmentVariable("KORVELIN_SAVE_PNG")).filePath("savedatacfg.png"));

    // Text chosen by a click: the TIFF group is disabled, the text group
    // enabled, and each pair of text options stays exclusive.
    QTest::mouseClick(cfg.SaveAsTextData, Qt::LeftButton, {}, QPoint(5, cfg.SaveAsTextData->height() / 2));
    QVERIFY(cfg.SaveAsTextData->isChecked());
    QVERIFY(!cfg.SaveAsTiff->isChecked());
    QVERIFY(!cfg.TiffCfg->isEnabled());
    QVERIFY(cfg.TextCfg->isEnabled());
    QTest::mouseClick(cfg.DataSpaceSeparated, Qt::LeftButton, {}, QPoint(5, cfg.DataSpaceSeparated->height() / 2));
    QVERIFY(cfg.DataSpaceSeparated->isChecked());
    QVERIFY(!cfg.DataCommaSeparated->isChecked());
    QVERIFY(cfg.DataXYVal->isChecked());
    QTest::mouseClick(cfg.DataValValVal, Qt::LeftButton, {}, QPoint(5, cfg.DataValValVal->height() / 2));
    QVERIFY(cfg.DataValValVal->isChecked());
    QVERIFY(!cfg.DataXYVal->isChecked());
    QVERIFY(cfg.DataSpaceSeparated->isChecked());

    // The public slots set the widgets, also those of the disabled group.
    cfg.setSaveTiffScaleMin(-2.5);
    cfg.setSaveTiffScaleMax(12345678);
    cfg.setSaveTiffScaleFixed(false);
    cfg.setSaveTiffAsAnalyzed(false);
    QCOMPARE(cfg.TiffScaleMin->text(), QString("-2.5"));
    QCOMPARE(cfg.TiffScaleMax->text(), QString("1.23457e+07"));
    QVERIFY(!cfg.TiffFixedScale->isChecked());
    QVERIFY(!cfg.TiffAsAnalyzed->isChecked());
    cfg.setSaveTextAsCSV();
    cfg.setSaveTextAsXYVal();
    QVERIFY(cfg.DataCommaSeparated->isChecked() && !cfg.DataSpaceSeparated->isChecked());
    QVERIFY(cfg.DataXYVal->isChecked() && !cfg.DataValValVal->isChecked());
    cfg.setSaveTextAsSSV();
    cfg.setSaveTextAsValValVal();
    QVERIFY(cfg.DataSpaceSeparated->isChecked() && cfg.DataValValVal->isChecked());
    cfg.setSaveAsTiff();
    QVERIFY(cfg.SaveAsTiff->isChecked() && cfg.TiffCfg->isEnabled() && !cfg.TextCfg->isEnabled());
    cfg.setSaveAsText();
    QVERIFY(cfg.SaveAsTextData->isChecked() && !cfg.TiffCfg->isEnabled());

    // The main window's Cfg. button shows the panel; its Save Data button
    // offers the file type of the chosen format.
    Body b;
    QVERIFY(b.ui.SaveDataCfgB->isEnabled());
    QTest::mouseClick(b.ui.SaveDataCfgB, Qt::LeftButton);
    QVERIFY(b.saveDataCfg->isVisible());
    b.saveDataCfg->close();
    QTest::mouseClick(b.ui.SaveDataCfgB, Qt::LeftButton);
    QVERIFY(b.saveDataCfg->isVisible());
    QTest::mouseClick(b.ui.SaveData, Qt::LeftButton);
    QVERIFY(b.dataSaveDialog->isVisible());
    QCOMPARE(b.dataSaveDialog->nameFilters(), QStringList({"Tiff File (*.tif)", "Any Files (* *.*)"}));
    b.dataSaveDialog->close();
    b.saveDataCfg->setSaveAsText();
    b.showSaveDataDialog();
    QCOMPARE(b.dataSaveDialog->nameFilters(), QStringList({"Data File (*.dat)", "Any Files (* *.*)"}));
    b.dataSaveDialog->close();
    QCOMPARE(b.imageSaveDialog->nameFilters(), QStringList({"Image File (*.png)", "Any Files (* *.*)"}));
    QCOMPARE(b.spectraSaveDialog->nameFilters(), QStringList({"XAFS Spectra (*.dat)", "Any Files (* *.*)"}));
    QCOMPARE(b.spectraSaveDialog->acceptMode(), QFileDialog::AcceptSave);
    QTest::mouseClick(b.ui.SaveEachSpectrum, Qt::LeftButton);
    QVERIFY(b.spectraSaveDialog->isVisible());
    b.spectraSaveDialog->close();
}

void TstSaving::mapTiff_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("half");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("asAnalyzed");
    QTest::addColumn<int>("tiffW");
    QTest::addColumn<int>("tiffH");
    QTest::addColumn<QVector<quint16>>("pixels");

    // Blocks of 3 x 3 over an 8 x 5 map: centres x 1, 4, 7 and y 1, 4.
    const QVector<double> six{12, -3, 5, 0, 10, 2.5};
    QTest::newRow("fixed 0..10, as analysed: a pixel per block")
        << 8 << 5 << 1 << QRectF(0, 0, 8, 5) << six << true << true << 3 << 2
        << QVector<quint16>{65535, 0, 32767, 0, 65535, 16383};
    // Image size: every cell holds its block's value (the last blocks clipped).
    QVector<quint16> cells;
    const quint16 byBlock[6] = {65535, 0, 32767, 0, 65535, 16383};
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 8; x++)
            cells << byBlock[(x / 3) + 3 * (y / 3)];
    QTest::newRow("fixed 0..10, image size") << 8 << 5 << 1 << QRectF(0, 0, 8, 5) << six << true << false << 8 << 5
                                             << cells;
    // The map's own range -3 .. 12.
    auto own = [](double v) { return quint16((v + 3) / 15 * 65535.0); };
    QTest::newRow("own range, as analysed") << 8 << 5 << 1 << QRectF(0, 0, 8, 5) << six << false << true << 3 << 2
                                            << QVector<quint16>{own(12), own(-3), own(5), own(0), own(10), own(2.5)};
    // Areas that hold a single block: zoomed out (narrower than the half
    // width) and an empty rectangle.
    QTest::newRow("area narrower than the half width") << 8 << 5 << 3 << QRectF(2, 1, 1, 1) << QVector<double>{7.5}
                                                       << true << true << 1 << 1 << QVector<quint16>{49151};
    QTest::newRow("empty rectangle") << 8 << 5 << 0 << QRectF(6, 4, 0, 0) << QVector<double>{11} << true << true << 1
                                     << 1 << QVector<quint16>{65535};
    // A walk whose last block row lies below the map: its centres read 0.
    QTest::newRow("blocks beyond the map") << 4 << 4 << 1 << QRectF(0, 0, 5, 5) << QVector<double>{1, 2, 3, 4}
                                           << true << true << 2 << 2 << QVector<quint16>{6553, 0, 0, 0};
}

void TstSaving::mapTiff()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, half);
    QFETCH(QRectF, rect);
    QFETCH(QVector<double>, values);
    QFETCH(bool, fixed);
    QFETCH(bool, asAnalyzed);
    QFETCH(int, tiffW);
    QFETCH(int, tiffH);
    QFETCH(QVector<quint16>, pixels);

    QTemporaryDir dir;
    Analyzed2DRes m("map");
    fillMap(m, w, h, half, rect, values);
    const QString file = dir.filePath("m.tif");
    QString reason;
    QVERIFY2(m.saveAsTiff(file, fixed, 0, 10, asAnalyzed, &reason), qPrintable(reason));
    const IndependentRead r = readIndependently(file);
    QVERIFY(r.ok);
    QCOMPARE(int(r.width), tiffW);
    QCOMPARE(int(r.height), tiffH);
    QCOMPARE(int(r.rowsPerStrip), tiffW);
    QCOMPARE(int(r.compression), COMPRESSION_NONE);
    QCOMPARE(int(r.photometric), PHOTOMETRIC_MINISBLACK);
    QCOMPARE(int(r.samples), 1);
    QCOMPARE(int(r.bits), 16);
    QCOMPARE(int(r.sampleFormat), SAMPLEFORMAT_UINT);
    QCOMPARE(int(r.planar), PLANARCONFIG_CONTIG);
    QCOMPARE(int(r.orientation), ORIENTATION_TOPLEFT);
    QCOMPARE(r.values, pixels);
    QCOMPARE(listing(dir.path()), QStringList{"m.tif"});
}

void TstSaving::spectraHeader()
{
    // One 3 x 3 block on a 10 x 10 image, half widths 1.
    QTemporaryDir dir;
    Body b;
    QVERIFY(loadSeries(b, series10.i1Files, true));
    QVERIFY(loadSeries(b, series10.i0Files, false));
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    b.ui.dispA->setSelectedArea(0, 0, 3, 3);
    QVERIFY(b.saveEachXafsSpectrum(dir.filePath("one")));
    QVERIFY(b.lastSaveError.isEmpty());
    const QStringList lines = readText(dir.filePath("one.dat")).split('\n');
    QCOMPARE(lines.size(), 9); // eight lines and the empty rest after the last line feed
    QCOMPARE(lines.mid(0, 7), QStringList({"# Korvelin Save Xafs Spectra 1.0",
                                           "# X-Range (x0, x1), steps : 0 3 1",
                                           "# Y-Range (y0, y1), steps : 0 3 1",
                                           "# Full Width, Height      : 10 10",
                                           "# Bin Half Width, Height  : 1 1",
                                           "# Step dX, dY             : 3 3",
                                           "# End of Header"}));
    QVERIFY(lines.at(7).startsWith("1 1 0 "));
    QCOMPARE(lines.at(7).split(' ').size(), 3 + 2 * 6);
    QVERIFY(lines.at(8).isEmpty());

    QVERIFY(b.saveEachRawSpectrum(dir.filePath("one-raw.dat")));
    const QStringList raw = readText(dir.filePath("one-raw.dat")).split('\n');
    QCOMPARE(raw.at(0), QString("# Korvelin Save Raw Spectra 1.0"));
    QCOMPARE(raw.mid(1, 6), lines.mid(1, 6));
    QVERIFY(raw.at(7).startsWith("1 1 "));
    QCOMPARE(raw.at(7).split(' ').size(), 2 + 2 * 6);
}

void TstSaving::spectraValues_data()
{
    QTest::addColumn<bool>("xafs");
    QTest::addColumn<bool>("fluo");
    QTest::newRow("XAFS, transmission") << true << false;
    QTest::newRow("XAFS, fluorescence") << true << true;
    QTest::newRow("raw") << false << false;
}

void TstSaving::spectraValues()
{
    QFETCH(bool, xafs);
    QFETCH(bool, fluo);

    QTemporaryDir dir;
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    QVERIFY(loadSeries(b, series.i0Files, false));
    b.ui.FluoType->setChecked(fluo);
    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("-1"); // a negative half size counts as its size
    // A shift map over the left part of the image: 0.25 eV per column.
    AreaIterator esm;
    esm.init(12, 12, 0, 0, QRectF(0, 0, 12, 12), -1, -1);
    b.shiftMap.resetToArea(esm);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
            b.shiftMap.setData(x, y, 0, 0, 0.25 * x - 0.5);
    // An area reaching past the right and bottom edges, walked as far as the
    // 16 x 12 image goes: centres x 11, 14 and y 6, 9 (17 and 12 would lie
    // outside).
    b.ui.dispA->setSelectedArea(10, 5, 20, 13);

    MessageCapture capture;
    const QString file = dir.filePath("spectra.dat");
    QVERIFY(xafs ? b.saveEachXafsSpectrum(file) : b.saveEachRawSpectrum(file));
    int progressLines = 0;
    for (const QString &l : MessageCapture::lines())
        progressLines += l.contains("Save Xafs Spectra : Progress");
    QCOMPARE(progressLines, 2);

    const QStringList lines = readText(file).split('\n');
    QCOMPARE(lines.size(), 7 + 4 + 1);
    QCOMPARE(lines.at(1), QString("# X-Range (x0, x1), steps : 10 16 2"));
    QCOMPARE(lines.at(2), QString("# Y-Range (y0, y1), steps : 5 12 2"));
    QCOMPARE(lines.at(3), QString("# Full Width, Height      : 16 12"));
    QCOMPARE(lines.at(4), QString("# Bin Half Width, Height  : 1 1"));
    QCOMPARE(lines.at(5), QString("# Step dX, dY             : 3 3"));
    int k = 7;
    for (int y : {6, 9})
        for (int x : {11, 14}) {
            QStringList expected{QString::number(x), QString::number(y)};
            if (xafs) {
                // The shift map ends at x 12.
                const double shift = x < 12 ? 0.25 * x - 0.5 : 0.0;
                expected << QString("%1").arg(shift, 0, 'g', -1);
                const Spectrum mu = b.xafsSpectrumAt(x, y, 1, 1);
                QCOMPARE(mu.count(), 10);
                const XafsSpectrum xs(mu, false, shift);
                for (int i = 0; i < mu.count(); i++)
                    expected << streamed(series.energies.at(i)) << streamed(xs.normByBand.yAt(i));
            } else {
                const Spectrum raw = b.rawSpectrumAt(x, y, 1, 1);
                QCOMPARE(raw.count(), 10);
                for (int i = 0; i < raw.count(); i++)
                    expected << streamed(series.energies.at(i)) << streamed(raw.yAt(i));
            }
            QCOMPARE(lines.at(k++), expected.join(' '));
        }
    QVERIFY(lines.last().isEmpty());
}

void TstSaving::spectraSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "spectra" << "spectra.dat";
    QTest::newRow("own suffix kept") << "spectra.txt" << "spectra.txt";
    QTest::newRow("dat") << "spectra.dat" << "spectra.dat";
    QTest::newRow("dot in the folder only") << "d.x/spectra" << "d.x/spectra.dat";
}

void TstSaving::spectraSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("d.x");
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    b.ui.SaveAsRaw->setChecked(true);
    QVERIFY(b.saveEachSpectrum(dir.filePath(name)));
    QVERIFY(QFile::exists(dir.filePath(written)));
    QVERIFY(readText(dir.filePath(written)).startsWith("# Korvelin Save Raw Spectra 1.0\n"));
    b.ui.SaveAsXAFS->setChecked(true);
    QVERIFY(b.saveEachSpectrum(dir.filePath(name)));
    QVERIFY(readText(dir.filePath(written)).startsWith("# Korvelin Save Xafs Spectra 1.0\n"));
}

void TstSaving::pictures()
{
    QTemporaryDir dir;
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    b.ui.dispA->view = QRectF(2, 3, 10, 6);

    QVERIFY(b.saveImage(dir.filePath("view.png")));
    QImage view(dir.filePath("view.png"));
    QCOMPARE(view.size(), QSize(10, 6));
    QCOMPARE(view.convertToFormat(QImage::Format_Grayscale8),
             b.ui.dispA->viewWindowImage().convertToFormat(QImage::Format_Grayscale8));
    QCOMPARE(QImage(dir.filePath("view-cBar.png")).size(), QSize(ColorBar::pixmapWidth, ColorBar::pixmapHeight));

    // A tag, a TIFF picture through Qt's image plugin, a name without suffix.
    QVERIFY(b.saveImageWNum(dir.filePath("shot.png"), "7"));
    QVERIFY(QFile::exists(dir.filePath("shot-7.png")));
    QVERIFY(QFile::exists(dir.filePath("shot-7-cBar.png")));
    QVERIFY2(b.saveImage(dir.filePath("view.tif")), qPrintable(b.lastSaveError));
    QCOMPARE(QImageReader(dir.filePath("view.tif")).format(), QByteArray("tiff"));
    QCOMPARE(QImage(dir.filePath("view-cBar.tif")).height(), ColorBar::pixmapHeight);
    QVERIFY(b.saveImage(dir.filePath("plain")));
    QVERIFY(QFile::exists(dir.filePath("plain.png")));
    QVERIFY(QFile::exists(dir.filePath("plain-cBar.png")));

    // A suffix without a picture format: both pictures reported, none written.
    MessageCapture capture;
    const QStringList before = listing(dir.path());
    QVERIFY(!b.saveImage(dir.filePath("odd.xyz")));
    QVERIFY(capture.has({"Can't save", "odd.xyz"}));
    QVERIFY(capture.has({"Can't save", "odd-cBar.xyz"}));
    QCOMPARE(b.lastSaveError.count('\n'), 1);
    QCOMPARE(listing(dir.path()), before);

    // Nothing shown: the view picture is reported and neither is written.
    Body empty;
    QVERIFY(!empty.saveImage(dir.filePath("none.png")));
    QCOMPARE(empty.lastSaveError, dir.filePath("none.png") + ": there is no picture to save");
    QCOMPARE(listing(dir.path()), before);

    // The colour bar cannot be written (a folder in its place): the view
    // is not written either; one that was there before is kept as it was.
    QVERIFY(QDir(dir.path()).mkdir("late-cBar.png"));
    QVERIFY(!b.saveImage(dir.filePath("late.png")));
    QVERIFY(b.lastSaveError.startsWith(dir.filePath("late-cBar.png") + ": "));
    QVERIFY(!QFile::exists(dir.filePath("late.png")));
    writeText(dir.filePath("late.png"), "old");
    QVERIFY(!b.saveImage(dir.filePath("late.png")));
    QCOMPARE(readText(dir.filePath("late.png")), QString("old"));
}

void TstSaving::saveDataWithoutMap()
{
    // Before any scan the map shown (the first row's, numbered 0) has no
    // values: neither the map nor the colour bar beside it is written, as
    // text nothing, and both say so.
    QTemporaryDir dir;
    Body b;
    MessageCapture capture;
    QVERIFY(!b.saveData(dir.filePath("base.tif")));
    QVERIFY(capture.has("selected tiff"));
    QVERIFY(capture.has("saveDataAsTiff"));
    QCOMPARE(b.lastSaveError, dir.filePath("base-0.tif") + ": the map has no values");
    QCOMPARE(listing(dir.path()), QStringList());

    b.saveDataCfg->setSaveAsText();
    QVERIFY(!b.saveData(dir.filePath("base.tif")));
    QVERIFY(capture.has("selected text"));
    QVERIFY(b.lastSaveError.contains("base-0.dat"));
    QCOMPARE(listing(dir.path()), QStringList());

    // No map selected at all (element mode before any element list).
    b.analyzer->selectAnalysisMode(2);
    b.saveDataCfg->setSaveAsTiff();
    QVERIFY(!b.saveData(dir.filePath("base.tif")));
    QVERIFY(b.lastSaveError.contains("no result map is selected"));
    QCOMPARE(listing(dir.path()), QStringList());
}

void TstSaving::flatDark()
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    Body b;
    // Before a series: no image size, nothing written, reported.
    QVERIFY(!b.saveFlatDark());
    QVERIFY(!b.lastSaveError.isEmpty());
    QVERIFY(listing(dir.path()).isEmpty());

    QVERIFY(loadSeries(b, series.i1Files, true));
    // The dark image cannot be written (a folder in its place): the pair is
    // not saved, and the flat image written before it is taken away.
    QVERIFY(QDir(dir.path()).mkdir("dark.dat"));
    QVERIFY(!b.saveFlatDark());
    QVERIFY(b.lastSaveError.startsWith(dir.filePath("dark.dat") + ": "));
    QCOMPARE(listing(dir.path()), QStringList{"dark.dat"});
    QVERIFY(QDir(dir.path()).rmdir("dark.dat"));

    QTest::mouseClick(b.ui.SaveFlatDark, Qt::LeftButton);
    QVERIFY(b.lastSaveError.isEmpty());
    QVERIFY(QDir::setCurrent(old));
    QCOMPARE(listing(dir.path()), QStringList({"dark.dat", "flat.dat"}));
    const IndependentRead flat = readIndependently(dir.filePath("flat.dat"));
    const IndependentRead dark = readIndependently(dir.filePath("dark.dat"));
    QCOMPARE(int(flat.width), 16);
    QCOMPARE(int(flat.height), 12);
    QCOMPARE(flat.values, QVector<quint16>(16 * 12, 1));
    QCOMPARE(int(dark.width), 16);
    QCOMPARE(dark.values, QVector<quint16>(16 * 12, 0));
}

void TstSaving::selectedMapTiff_data()
{
    QTest::addColumn<int>("mode");    // 0 LCF/MLCF, 1 residual absorption
    QTest::addColumn<int>("imageId"); // the radio of the selection group
    QTest::addColumn<int>("type");    // 0 amount (DMut), 1 fraction (Ratio)
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("asAnalyzed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("tiffW");
    QTest::addColumn<int>("tiffH");
    QTest::addColumn<QVector<quint16>>("pixels");

    // Defaults: fixed window 0 .. 10, one pixel per block.
    const QVector<quint16> amount{65535, 0, 32767, 0, 65535, 16383};
    QTest::newRow("second row's amount map, as analysed")
        << 0 << 1 << 0 << true << true << "base-1.tif" << 3 << 2 << amount;
    QTest::newRow("second row's fraction map")
        << 0 << 1 << 1 << true << true << "base-1.tif" << 3 << 2
        << QVector<quint16>{6553, 13107, 19660, 26214, 32767, 39321};
    // Image size: every pixel holds its block's value, the last column of
    // blocks clipped to the area.
    QVector<quint16> cells;
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 8; x++)
            cells << amount.at(x / 3 + 3 * (y / 3));
    QTest::newRow("second row's amount map, image size") << 0 << 1 << 0 << true << false << "base-1.tif" << 8 << 5
                                                         << cells;
    auto own = [](double v) { return quint16((v + 3) / 15 * 65535.0); };
    QTest::newRow("second row's amount map, its own range")
        << 0 << 1 << 0 << false << true << "base-1.tif" << 3 << 2
        << QVector<quint16>{own(12), own(-3), own(5), own(0), own(10), own(2.5)};
    // No reference row's Show button checked: the number is 0.
    QTest::newRow("residual-absorption map") << 1 << 4 << 0 << true << true << "base-0.tif" << 3 << 2
                                             << QVector<quint16>(6, 45874);
}

void TstSaving::selectedMapTiff()
{
    // The map the main window shows is saved, numbered by the first
    // reference row whose Show button is checked, with the colour bar
    // beside it.
    QFETCH(int, mode);
    QFETCH(int, imageId);
    QFETCH(int, type);
    QFETCH(bool, fixed);
    QFETCH(bool, asAnalyzed);
    QFETCH(QString, file);
    QFETCH(int, tiffW);
    QFETCH(int, tiffH);
    QFETCH(QVector<quint16>, pixels);

    QTemporaryDir dir;
    Body b;
    Analyzer &a = *b.analyzer;
    fillAnalyzerMaps(a);
    a.selectAnalysisMode(mode);
    a.selectImage(imageId);
    a.selectImageType(type);
    b.ui.ShowResAnalysis->setChecked(true);
    Analyzed2DRes *shown = b.ui.dispA->result;
    QVERIFY(shown);
    QVERIFY(shown == a.selectedResult());
    b.saveDataCfg->setSaveTiffScaleFixed(fixed);
    b.saveDataCfg->setSaveTiffAsAnalyzed(asAnalyzed);

    QVERIFY2(b.saveData(dir.filePath("base.tif")), qPrintable(b.lastSaveError));
    const QString bar = QString(file).replace(".tif", "--cBar.tif");
    QCOMPARE(listing(dir.path()), QStringList({bar, file}));
    const IndependentRead r = readIndependently(dir.filePath(file));
    QVERIFY(r.ok);
    QCOMPARE(int(r.width), tiffW);
    QCOMPARE(int(r.height), tiffH);
    QCOMPARE(int(r.bits), 16);
    QCOMPARE(r.values, pixels);
    // The bar is the main window's, drawn for the map shown.
    QCOMPARE(QImage(dir.filePath(bar)).size(), QSize(ColorBar::pixmapWidth, ColorBar::pixmapHeight));
    // Saving changes nothing of the map.
    QVERIFY(b.ui.dispA->result == shown);
    QVERIFY(shown->imgValid);
}

void TstSaving::selectedMapText_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("comma separated, X Y Val")
        << true << true << "1,1,1.23457\n4,1,-1e-07\n7,1,1.23457e+06\n1,4,0\n4,4,42\n7,4,2.5\n";
    QTest::newRow("space separated, X Y Val")
        << false << true << "1 1 1.23457\n4 1 -1e-07\n7 1 1.23457e+06\n1 4 0\n4 4 42\n7 4 2.5\n";
    QTest::newRow("comma separated, Val1 Val2") << true << false << "1.23457,-1e-07,1.23457e+06\n0,42,2.5\n";
    QTest::newRow("space separated, Val1 Val2") << false << false << "1.23457 -1e-07 1.23457e+06\n0 42 2.5\n";
}

void TstSaving::selectedMapText()
{
    // The text of the map shown, exactly: the options of the panel (set while
    // its text group is disabled, as a batch does), the name dir/base-n.dat
    // whatever the suffix given, and the data even while the display shows
    // the processed values.
    QFETCH(bool, comma);
    QFETCH(bool, list);
    QFETCH(QString, bytes);

    QTemporaryDir dir;
    Body b;
    Analyzer &a = *b.analyzer;
    fillAnalyzerMaps(a);
    Analyzed2DRes *map = a.refs.at(2)->maps.at(0);
    fillMap(*map, 8, 5, 1, QRectF(0, 0, 8, 5), {1.23456789, -1e-7, 1234567, 0, 42, 2.5});
    map->deglitch2(0.1);
    map->selectProcImg(true);
    a.selectImage(2);
    b.ui.ShowResAnalysis->setChecked(true);
    QVERIFY(b.ui.dispA->result == map);

    SaveDataCfg &cfg = *b.saveDataCfg;
    comma ? cfg.setSaveTextAsCSV() : cfg.setSaveTextAsSSV();
    list ? cfg.setSaveTextAsXYVal() : cfg.setSaveTextAsValValVal();
    // Through saveData in the text format: numbered by the Show row.
    cfg.setSaveAsText();
    QVERIFY2(b.saveData(dir.filePath("map.txt")), qPrintable(b.lastSaveError));
    QCOMPARE(listing(dir.path()), QStringList{"map-2.dat"});
    QCOMPARE(readText(dir.filePath("map-2.dat")), bytes);
    // Directly, with the number given (the batch's way), also while the TIFF
    // format is chosen.
    cfg.setSaveAsTiff();
    QVERIFY2(b.saveDataAsText(dir.filePath("other.tif"), 5), qPrintable(b.lastSaveError));
    QCOMPARE(readText(dir.filePath("other-5.dat")), bytes);
    QCOMPARE(listing(dir.path()), QStringList({"map-2.dat", "other-5.dat"}));
}

void TstSaving::allImages()
{
    QTemporaryDir dir;
    Body b;
    QVERIFY(b.analyzer->refs.size() >= 3);
    QCOMPARE(b.analyzer->mapsPerRef, 2);
    // Nothing rendered yet: nothing saved, reported.
    QVERIFY(!b.saveAllImages(dir.filePath("all.png")));
    QVERIFY(listing(dir.path()).isEmpty());

    // Rows 0 and 2 used, row 1 not; rendered maps: row 0 kind 0, row 1
    // kind 0 (unused row), row 2 kind 1.
    const QString ref = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
    b.analyzer->refs.at(0)->setStd(true, 0, ref, "");
    b.analyzer->refs.at(2)->setStd(true, 0, ref, "");
    QVERIFY(b.analyzer->refs.at(0)->isUsed());
    QVERIFY(!b.analyzer->refs.at(1)->isUsed());
    QVERIFY(b.analyzer->refs.at(2)->isUsed());
    auto render = [](Analyzed2DRes *m, double v) {
        AreaIterator it;
        it.init(6, 4, 0, 0, QRectF(0, 0, 6, 4), -1, -1);
        m->resetToArea(it);
        m->setData(2, 1, 0, 0, v);
        m->genImg();
    };
    render(b.analyzer->refs.at(0)->maps.at(0), 3);
    render(b.analyzer->refs.at(1)->maps.at(0), 4);
    render(b.analyzer->refs.at(2)->maps.at(1), 5);
    QVERIFY2(b.saveAllImages(dir.filePath("all.png")), qPrintable(b.lastSaveError));
    QCOMPARE(listing(dir.path()), QStringList({"all-0-0.png", "all-2-1.png"}));
    const QImage pic(dir.filePath("all-2-1.png"));
    QCOMPARE(pic.size(), QSize(6, 4));
    QCOMPARE(pic.convertToFormat(QImage::Format_Grayscale8),
             b.analyzer->refs.at(2)->maps.at(1)->img()->convertToFormat(QImage::Format_Grayscale8));
}

void TstSaving::japaneseFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("結果データ"));
    QVERIFY(QDir().mkpath(folder));
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    QVERIFY(b.saveEachRawSpectrum(folder + QString::fromUtf8("/スペクトル")));
    QVERIFY(readText(folder + QString::fromUtf8("/スペクトル.dat")).startsWith("# Korvelin Save Raw"));
    QVERIFY(b.saveImage(folder + QString::fromUtf8("/画像.tif")));
    QVERIFY(!QImage(folder + QString::fromUtf8("/画像.tif")).isNull());
    Analyzed2DRes m("map");
    fillMap(m, 4, 4, 0, QRectF(0, 0, 4, 4), QVector<double>(16, 5));
    QVERIFY(m.saveAsTiff(folder + QString::fromUtf8("/マップ-0.tif"), true, 0, 10, true));
    QCOMPARE(readIndependently(folder + QString::fromUtf8("/マップ-0.tif")).values, QVector<quint16>(16, 32767));
}

namespace {

// One kind of save, writing the file named (spectra: the name given).
using SaveKind = std::function<bool(Body &, Analyzed2DRes &, const QString &)>;

} // namespace
Q_DECLARE_METATYPE(SaveKind)

void TstSaving::failures_data()
{
    QTest::addColumn<SaveKind>("save");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("place");

    const QList<QPair<QString, QPair<QString, SaveKind>>> kinds{
        {"TIFF map", {"map.tif", [](Body &, Analyzed2DRes &m, const QString &f) { return m.saveAsTiff(f, true, 0, 10, true); }}},
        {"text map", {"map.dat", [](Body &, Analyzed2DRes &m, const QString &f) { return m.saveAsText(f, true, true); }}},
        {"picture", {"view.png", [](Body &b, Analyzed2DRes &, const QString &f) {
             // The colour bar goes beside it; only the view is checked here.
             const bool ok = b.saveImage(f);
             QFile::remove(fileNameWithTag(f, "cBar"));
             return ok;
         }}},
        {"XAFS spectra", {"xafs.dat", [](Body &b, Analyzed2DRes &, const QString &f) { return b.saveEachXafsSpectrum(f); }}},
        {"raw spectra", {"raw.dat", [](Body &b, Analyzed2DRes &, const QString &f) { return b.saveEachRawSpectrum(f); }}},
        {"flat", {"flat.dat", [](Body &b, Analyzed2DRes &, const QString &f) {
             const QString old = QDir::currentPath();
             QDir::setCurrent(QFileInfo(f).absolutePath());
             const bool ok = b.saveFlatDark();
             QFile::remove("dark.dat");
             QDir::setCurrent(old);
             return ok;
         }}},
    };
    for (const auto &k : kinds)
        for (const QString place : {"unwritable folder", "directory in the file's place", "file-size limit"})
            QTest::newRow(qPrintable(k.first + ", " + place)) << k.second.second << k.second.first << place;
}

void TstSaving::failures()
{
    QFETCH(SaveKind, save);
    QFETCH(QString, fileName);
    QFETCH(QString, place);

    QTemporaryDir dir;
    Body b;
    // The map writers need no series.
    if (!fileName.startsWith("map"))
        QVERIFY(loadSeries(b, series.i1Files, true));
    Analyzed2DRes map("map");
    fillMap(map, 16, 12, 1, QRectF(0, 0, 16, 12), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});

    QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));
    const QString previous = "the previous file, kept whole";
    if (place == "unwritable folder") {
        // Root writes into any folder whose mode forbids it; nobody creates
        // files in /proc.
        if (geteuid() == 0) {
            folder = "/proc";
        } else {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
    } else if (place == "directory in the file's place") {
        QVERIFY(QDir(folder).mkdir(fileName));
    } else {
        writeText(QDir(folder).filePath(fileName), previous.toUtf8());
    }
    const QString file = QDir(folder).filePath(fileName);
    // Entries named after the file: the file itself and temporary files
    // beside it (other entries of /proc come and go).
    const QString base = QFileInfo(fileName).completeBaseName();
    auto related = [&]() { return listing(folder).filter(QRegularExpression("^" + QRegularExpression::escape(base))); };
    const QStringList before = related();

    MessageCapture capture;
    bool ok;
    if (place == "file-size limit") {
        FileSizeLimit limit(8);
        QVERIFY(limit.active);
        ok = save(b, map, file);
    } else {
        ok = save(b, map, file);
    }
    QVERIFY(!ok);
    // The map writers are reported by the main window's slots.
    if (fileName != "map.tif")
        QVERIFY2(capture.has(file), qPrintable(MessageCapture::lines().join('\n')));
    if (fileName != "map.tif" && fileName != "map.dat")
        QVERIFY2(b.lastSaveError.contains(file), qPrintable(b.lastSaveError));
    // Nothing partial under the name, no temporary file left, a previous
    // file unchanged.
    QCOMPARE(related(), before);
    if (place == "directory in the file's place")
        QVERIFY(QFileInfo(file).isDir());
    else if (place == "file-size limit")
        QCOMPARE(readText(file), previous);
    else
        QVERIFY(!QFileInfo::exists(file));
    if (folder != "/proc")
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TstSaving::tiffReasonOfAFullDisk_data()
{
    // The header is written when the file is started, the pixels after it.
    QTest::addColumn<int>("limit");
    QTest::newRow("no room for the header") << 0;
    QTest::newRow("room for the header only") << 8;
}

void TstSaving::tiffReasonOfAFullDisk()
{
    // A disk that takes no more bytes: the system's reason, as every other
    // writer gives it, and no file.
    QFETCH(int, limit);
    QTemporaryDir dir;
    const quint16 pixels[4] = {1, 2, 3, 4};
    QString reason;
    bool ok;
    {
        FileSizeLimit full{rlim_t(limit)};
        QVERIFY(full.active);
        ok = TiffWriter().write(dir.filePath("full.tif"), 2, 2, pixels, &reason);
    }
    QVERIFY(!ok);
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(listing(dir.path()), QStringList());
}

namespace {

// A save into a folder, given the file name to pass on; the files it writes
// there are listed in the table.
using FolderSave = std::function<bool(Body &, const QString &)>;

} // namespace
Q_DECLARE_METATYPE(FolderSave)

void TstSaving::overAFileInAClosedFolder_data()
{
    QTest::addColumn<FolderSave>("save");
    QTest::addColumn<QStringList>("files"); // the first is the name passed
    QTest::addColumn<bool>("full");

    const QList<std::tuple<QString, QStringList, FolderSave>> kinds{
        {"TIFF map", {"map.tif"}, [](Body &, const QString &f) {
             Analyzed2DRes m("map");
             fillMap(m, 4, 4, 0, QRectF(0, 0, 4, 4), QVector<double>(16, 5));
             return m.saveAsTiff(f, true, 0, 10, true);
         }},
        {"text map", {"map.dat"}, [](Body &, const QString &f) {
             Analyzed2DRes m("map");
             fillMap(m, 4, 4, 0, QRectF(0, 0, 4, 4), QVector<double>(16, 5));
             return m.saveAsText(f, true, true);
         }},
        {"picture and colour bar", {"view.png", "view-cBar.png"},
         [](Body &b, const QString &f) { return b.saveImage(f); }},
        {"XAFS spectra", {"xafs.dat"}, [](Body &b, const QString &f) { return b.saveEachXafsSpectrum(f); }},
        {"flat and dark", {"flat.dat", "dark.dat"}, [](Body &b, const QString &f) {
             const QString old = QDir::currentPath();
             QDir::setCurrent(QFileInfo(f).absolutePath());
             const bool ok = b.saveFlatDark();
             QDir::setCurrent(old);
             return ok;
         }},
        {"plotted curves", {"spec-T.dat", "spec-std.dat"}, [](Body &b, const QString &f) {
             b.showXafsSpectrum(4, 4);
             return b.plotWindow->saveData(QString(f).replace("-T.dat", ".dat")).isEmpty();
         }},
        {"batch file", {"run.bat"}, [](Body &b, const QString &f) {
             b.batchCtrl->BatchCmds->setPlainText("set_band_w 2\n");
             // The Save dialog's slot.
             bool ok = false;
             QMetaObject::invokeMethod(b.batchCtrl, "save", Q_RETURN_ARG(bool, ok), Q_ARG(QString, f));
             return ok;
         }},
    };
    for (const auto &k : kinds) {
        QTest::newRow(qPrintable(std::get<0>(k))) << std::get<2>(k) << std::get<1>(k) << false;
        QTest::newRow(qPrintable(std::get<0>(k) + ", full")) << std::get<2>(k) << std::get<1>(k) << true;
    }
}

void TstSaving::overAFileInAClosedFolder()
{
    // The folder takes no new file, so there is no temporary file to write
    // and rename; the files already there may be written, and are, directly.
    // A failure on the way is still reported.
    QFETCH(FolderSave, save);
    QFETCH(QStringList, files);
    QFETCH(bool, full);

    QTemporaryDir dir;
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    const QString folder = dir.filePath("closed");
    QVERIFY(QDir().mkpath(folder));
    for (const QString &f : files)
        writeText(QDir(folder).filePath(f), "previous");
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool ok;
    {
        FilePermissions permissions;
        QVERIFY(permissions.active);
        QFile probe(QDir(folder).filePath("probe"));
        const bool closed = !probe.open(QIODevice::WriteOnly);
        if (!closed) {
            QFile::setPermissions(folder, open);
            QSKIP("this file system lets the test create files in a folder without write permission");
        }
        if (full) {
            FileSizeLimit limit(8);
            QVERIFY(limit.active);
            ok = save(b, QDir(folder).filePath(files.first()));
        } else {
            ok = save(b, QDir(folder).filePath(files.first()));
        }
    }
    QVERIFY(QFile::setPermissions(folder, open));
    QCOMPARE(ok, !full);
    QStringList expected = files;
    expected.sort();
    QCOMPARE(listing(folder), expected);
    if (!full) {
        for (const QString &f : files) {
            const QString text = readText(QDir(folder).filePath(f));
            QVERIFY2(text != "previous" && !text.isEmpty(), qPrintable(f));
        }
    }
}

void TstSaving::failedSavesFromTheWindowAreShown_data()
{
    // A save the user starts with a button (and its file dialog) that fails
    // tells them what and why in a notice that waits for no one, in the
    // interface's language; the same save from a batch statement gives its
    // "Err:" line and no notice.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name"); // chosen in the dialog; empty: no dialog
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why");

    QTest::newRow("Save Image") << "SaveImage" << "no/such/folder/view.png" << "save_image %1" << false
                                << "The picture was not saved." << "no/such/folder/view.png: ";
    QTest::newRow("Save Data") << "SaveData" << "no/such/folder/map.tif" << "save_data %1" << false
                               << "The result map was not saved." << "no/such/folder/map-0.tif: ";
    QTest::newRow("Save Each Spectrum") << "SaveEachSpectrum" << "no/such/folder/spectra.dat" << "" << false
                                        << "The spectra were not saved." << "no/such/folder/spectra.dat: ";
    QTest::newRow("Save Flat Dark before a series") << "SaveFlatDark" << "" << "" << false
                                                    << "The flat and dark images were not saved."
                                                    << "flat.dat: the image size is not known";
    QTest::newRow("Save Data, Japanese") << "SaveData" << "no/such/folder/map.tif" << "" << true
                                         << QString::fromUtf8("結果マップを保存できませんでした。")
                                         << "no/such/folder/map-0.tif: ";
}

void TstSaving::failedSavesFromTheWindowAreShown()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, statement);
    QFETCH(bool, japanese);
    QFETCH(QString, what);
    QFETCH(QString, why);

    Q_INIT_RESOURCE(korvelin);
    QTranslator translator;
    if (japanese) {
        QVERIFY(translator.load(":/Korvelin_ja_JP.qm"));
        QCoreApplication::installTranslator(&translator);
    }
    QTemporaryDir dir;
    {
        Body b;
        if (button != "SaveFlatDark")
            QVERIFY(loadSeries(b, series.i1Files, true));
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        auto *push = b.findChild<QPushButton *>(button);
        QVERIFY(push);
        QTest::mouseClick(push, Qt::LeftButton);
        if (!name.isEmpty()) {
            QFileDialog *dialog = nullptr;
            for (QFileDialog *d : {b.imageSaveDialog, b.dataSaveDialog, b.spectraSaveDialog})
                if (d->isVisible())
                    dialog = d;
            QVERIFY(dialog);
            dialog->hide();
            emit dialog->fileSelected(dir.filePath(name));
        }
        // Over the main window, readable as a whole.
        QMessageBox *box = noticecheck::first();
        QVERIFY(box);
        QVERIFY(box->parentWidget() == &b);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(PanelCheck::saveShot(box, QString("notice-%1").arg(QTest::currentDataTag()).replace(' ', '-')));
        QCOMPARE(PanelCheck::clippedChildren(box).join(","), QString());
        const QStringList shown = noticecheck::take();
        QCOMPARE(shown.size(), 1);
        const QString reason = name.isEmpty() ? QDir::current().filePath(why) : dir.filePath(why);
        QVERIFY2(shown.first().startsWith(what + " | " + reason), qPrintable(shown.first()));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(listing(dir.path()), QStringList());

        if (!statement.isEmpty()) {
            QVERIFY(batchrun::run(b, statement.arg(dir.filePath(name))));
            QVERIFY2(batchrun::log(b).contains("Err: " + statement.arg(dir.filePath(name))),
                     qPrintable(batchrun::log(b)));
            QCOMPARE(noticecheck::take(), QStringList());
        }
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

void TstSaving::spectraOfASeriesStillLoading()
{
    // A 24 x 18 series is shown; a 12 x 9 series loads with "Show Latest"
    // unticked, so the size shown stays 24 x 18 until its load ends. The
    // export takes the size of the new images: its header, and its walk
    // held to them.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("wide"));
    QVERIFY(QDir(dir.path()).mkdir("small"));
    SyntheticSeries::Options o;
    o.width = 24;
    o.height = 18;
    o.energies = SyntheticSeries::evenEnergies(7090, 7140, 6);
    const SyntheticSeries::Series wide = SyntheticSeries::write(dir.filePath("wide"), o);
    QVERIFY2(wide.ok, qPrintable(wide.error));
    o.width = 12;
    o.height = 9;
    const SyntheticSeries::Series small = SyntheticSeries::write(dir.filePath("small"), o);
    QVERIFY2(small.ok, qPrintable(small.error));

    Body b;
    QVERIFY(loadSeries(b, wide.i0Files, false));
    QVERIFY(loadSeries(b, wide.i1Files, true));
    QCOMPARE(b.imageW, 24);
    b.ui.SelectI1Files->ui->ShowLatest->setChecked(false);
    // The loader is held at the last file, its run not ended.
    HeldFile held(dir.filePath("held-open.tif"));
    QVERIFY(held.ok());
    emit b.ui.SelectI1Files->filesSelected(small.i1Files + QStringList{held.path()}, true);
    QVERIFY(held.waitUntilHeld());
    QTRY_COMPARE_WITH_TIMEOUT(b.i1Images.size(), small.i1Files.size(), testwait::boundMs);
    QVERIFY(b.i1Loader->busy.load());
    QCOMPARE(int(b.i1Images.first()->width), 12);
    QCOMPARE(b.imageW, 24);

    b.ui.HWidth->setText("1");
    b.ui.VWidth->setText("1");
    // Inside the 24 x 18 images shown, but reaching below the 12 x 9 images
    // written: centres (7, 7) and (10, 7); the row at y 10 would lie below
    // them.
    b.ui.dispA->setSelectedArea(6, 6, 12, 12);
    for (bool xafs : {true, false}) {
        const QString file = dir.filePath(xafs ? "xafs.dat" : "raw.dat");
        QVERIFY2(xafs ? b.saveEachXafsSpectrum(file) : b.saveEachRawSpectrum(file), qPrintable(b.lastSaveError));
        const QStringList lines = readText(file).split('\n');
        QCOMPARE(lines.size(), 7 + 2 + 1);
        QCOMPARE(lines.mid(1, 3), QStringList({"# X-Range (x0, x1), steps : 6 12 2",
                                               "# Y-Range (y0, y1), steps : 6 9 1",
                                               "# Full Width, Height      : 12 9"}));
        const int fixed = xafs ? 3 : 2;
        QVERIFY(lines.at(7).startsWith("7 7 "));
        QCOMPARE(lines.at(7).split(' ').size(), fixed + 2 * 6);
        QVERIFY(lines.at(8).startsWith("10 7 "));
        QCOMPARE(lines.at(8).split(' ').size(), fixed + 2 * 6);
    }
    // The cursor spectrum is bounded the same way.
    QCOMPARE(b.xafsSpectrumAt(10, 10, 1, 1).count(), 0);
    QCOMPARE(b.rawSpectrumAt(11, 8, 1, 1).count(), 6);
    held.release();
}

void TstSaving::spectraOfTheAreaInsideTheImage_data()
{
    // The area of a 32 x 24 series: a region given by a batch statement
    // before the load (held inside the image when the load gives its size),
    // one given after it, or a selection dragged in the display.
    QTest::addColumn<bool>("xafs");
    QTest::addColumn<int>("half");
    QTest::addColumn<QString>("before");          // statements before the load
    QTest::addColumn<QString>("after");           // statements after the load
    QTest::addColumn<QVector<int>>("dragged");    // x0 y0 x1 y1 selected in the display after the load
    QTest::addColumn<QVector<int>>("walk");       // x0 x1 blocks per row, y0 y1 rows; none: refused

    const QVector<int> none;
    const QVector<int> wholeImage{0, 32, 32, 0, 24, 24};
    for (bool xafs : {true, false}) {
        const QString kind = xafs ? "XAFS, " : "raw, ";
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(kind + name)) << xafs; };
        row("region before the load, partly outside")
            << 0 << "select_region -14 -18 46 42" << "" << none << wholeImage;
        row("region before the load, the whole int range")
            << 0 << "select_region -2147483648 -2147483648 2147483647 2147483647" << "" << none << wholeImage;
        // Centres 2, 7, .. 27 and 2, 7, .. 22.
        row("region before the load, half widths 2")
            << 2 << "select_region -14 -18 46 42" << "" << none << QVector<int>{0, 32, 6, 0, 24, 5};
        // Centres x 27, 30 and y 21 inside; 33 and 24 would lie outside.
        row("selection after the load, partly outside")
            << 1 << "" << "" << QVector<int>{26, 20, 40, 30} << QVector<int>{26, 32, 2, 20, 24, 1};
        row("selection after the load, reversed and partly outside")
            << 1 << "" << "" << QVector<int>{40, 30, 26, 20} << QVector<int>{26, 32, 2, 20, 24, 1};
        row("region after the load, partly outside")
            << 0 << "" << "select_region 30 -5 40 2" << none << QVector<int>{30, 32, 2, 0, 2, 2};
        row("region before the load, wholly outside") << 0 << "select_region 40 30 50 40" << "" << none << none;
        row("region before the load, above and left")
            << 0 << "select_region -2147483648 -2147483648 -1 -1" << "" << none << none;
        // Held to the image's corner: a rectangle without width or height.
        row("region after the load, wholly outside") << 0 << "" << "select_region 40 30 50 40" << none << none;
        row("selection after the load, wholly outside") << 0 << "" << "" << QVector<int>{-20, -20, -5, -5} << none;
    }
}

void TstSaving::spectraOfTheAreaInsideTheImage()
{
    QFETCH(bool, xafs);
    QFETCH(int, half);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QVector<int>, dragged);
    QFETCH(QVector<int>, walk);

    QTemporaryDir dir;
    Body b;
    b.ui.HWidth->setText(QString::number(half));
    b.ui.VWidth->setText(QString::number(half));
    if (!before.isEmpty()) {
        QVERIFY(batchrun::run(b, before));
        QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList());
    }
    QVERIFY(loadSeries(b, series32.i1Files, true));
    QVERIFY(loadSeries(b, series32.i0Files, false));
    if (!after.isEmpty()) {
        QVERIFY(batchrun::run(b, after));
        QCOMPARE(batchrun::errLines(batchrun::log(b)), QStringList());
    }
    if (!dragged.isEmpty())
        b.ui.dispA->setSelectedArea(dragged[0], dragged[1], dragged[2], dragged[3]);

    const QString file = dir.filePath("spectra.dat");
    bool saved;
    {
        // The whole image takes about 100 kB; a walk that left the image
        // could write without end, and is held here to a few megabytes.
        FileSizeLimit limit(4 << 20);
        QVERIFY(limit.active);
        saved = xafs ? b.saveEachXafsSpectrum(file) : b.saveEachRawSpectrum(file);
    }

    if (walk.isEmpty()) {
        // Refused with the reason, nothing written; the scans refuse the
        // same area, and so does the button of the window, in a notice.
        QVERIFY(!saved);
        QCOMPARE(b.lastSaveError, file + ": no block of the area lies inside the image");
        QCOMPARE(listing(dir.path()), QStringList());
        QVERIFY(!b.startRA2DAnalysis());
        b.ui.SaveAsRaw->setChecked(!xafs);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QVERIFY(noticecheck::chooseInDialog(b.ui.SaveEachSpectrum, file));
        QCOMPARE(noticecheck::take(), QStringList{"The spectra were not saved. | " + b.lastSaveError});
        QCOMPARE(listing(dir.path()), QStringList());
        return;
    }

    QVERIFY2(saved, qPrintable(b.lastSaveError));
    const QStringList lines = readText(file).split('\n');
    const int x0 = walk[0], x1 = walk[1], perRow = walk[2], y0 = walk[3], y1 = walk[4], rows = walk[5];
    const int step = 2 * half + 1;
    QCOMPARE(lines.value(1), QString("# X-Range (x0, x1), steps : %1 %2 %3").arg(x0).arg(x1).arg(perRow));
    QCOMPARE(lines.value(2), QString("# Y-Range (y0, y1), steps : %1 %2 %3").arg(y0).arg(y1).arg(rows));
    QCOMPARE(lines.value(3), QString("# Full Width, Height      : 32 24"));
    QCOMPARE(lines.value(4), QString("# Bin Half Width, Height  : %1 %1").arg(half));
    QCOMPARE(lines.value(5), QString("# Step dX, dY             : %1 %1").arg(step));
    // The blocks the header counts, one line each, every centre inside the
    // image with the spectrum of its block.
    QCOMPARE(lines.size(), 7 + perRow * rows + 1);
    QVERIFY(lines.last().isEmpty());
    int k = 7;
    for (int j = 0; j < rows; j++) {
        for (int i = 0; i < perRow; i++) {
            const int x = x0 + half + i * step, y = y0 + half + j * step;
            QVERIFY(x >= 0 && x < 32 && y >= 0 && y < 24);
            const QStringList fields = lines.at(k++).split(' ');
            QCOMPARE(fields.mid(0, 2), QStringList({QString::number(x), QString::number(y)}));
            QCOMPARE(fields.size(), (xafs ? 3 : 2) + 2 * 6);
        }
    }

    // A scan of the same area walks the same blocks.
    QVERIFY(b.startRA2DAnalysis());
    const AreaIterator &ra = b.raScan;
    QCOMPARE(QVector<int>({ra.x0, ra.x1, ra.blocksPerRow(), ra.y0, ra.y1, ra.rowCount()}), walk);
}

void TstSaving::regionZoomedBeforeOrAfterTheLoad_data()
{
    // "select_region" and "zoom_in" given before the load of the 32 x 24
    // series or after it, then "save_image": the view is held inside the
    // image either way.
    QTest::addColumn<QString>("region"); // X0 Y0 X1 Y1
    QTest::addColumn<QRect>("shown");    // the part of the image saved; none: refused

    const QRect whole(0, 0, 32, 24);
    QTest::newRow("partly outside, over the whole image") << "-20 -20 60 50" << whole;
    QTest::newRow("partly outside, over the top right corner") << "20 -5 40 10" << QRect(20, 0, 12, 10);
    QTest::newRow("huge") << "-20000 -20000 20000 20000" << whole;
    QTest::newRow("the whole int range") << "-2147483648 -2147483648 2147483647 2147483647" << whole;
    QTest::newRow("wholly outside") << "40 30 50 40" << QRect();
    QTest::newRow("wholly outside, above and left, as far as int goes")
        << "-2147483648 -2147483648 -1 -1" << QRect();
}

void TstSaving::regionZoomedBeforeOrAfterTheLoad()
{
    QFETCH(QString, region);
    QFETCH(QRect, shown);

    QTemporaryDir dir;
    const QString load = QString("load_I1_files_of_pattern new %1/ I1_*.tif").arg(seriesDir.filePath("c"));
    const QString zoom = "select_region " + region + "\nzoom_in";
    QElapsedTimer clock;
    clock.start();
    QImage saved[2];
    for (int before : {1, 0}) {
        Body b;
        const QString file = dir.filePath(before ? "before.png" : "after.png");
        const QString statements = (before ? zoom + "\n" + load : load + "\n" + zoom) + "\nsave_image " + file;
        QVERIFY(batchrun::run(b, statements));
        const QStringList errs = batchrun::errLines(batchrun::log(b));
        if (shown.isEmpty()) {
            // No picture of nothing, and no colour bar beside it.
            QCOMPARE(errs, QStringList{QString("Err: save_image %1: %1: the view window shows no part of the image")
                                           .arg(file)});
            QCOMPARE(listing(dir.path()), QStringList());
            continue;
        }
        QCOMPARE(errs, QStringList());
        saved[before] = QImage(file).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved[before].size(), shown.size());
        // The part of the picture the display shows of the image.
        QVERIFY(b.ui.dispA->image);
        QCOMPARE(saved[before], b.ui.dispA->image->copy(shown).convertToFormat(QImage::Format_RGB32));
    }
    // Both orders give one picture, and soon: a view as typed took 1.6 GB
    // and many seconds for the huge region, and the int range is past any
    // memory. (Two windows and two loads take a few seconds; the bound
    // leaves room for a busy machine.)
    QCOMPARE(saved[1], saved[0]);
    QVERIFY2(clock.elapsed() < 40000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
}

void TstSaving::viewZoomedOutWithTheWheel_data()
{
    // The wheel zooms out without bound: the picture of the view shows the
    // 16 x 12 image in a black border, until the border would dwarf any
    // image (200 notches: 16 x 1.1^200 pixels, held to 2^25 a side).
    QTest::addColumn<int>("notches");
    QTest::addColumn<bool>("saved");
    QTest::newRow("three notches") << 3 << true;
    QTest::newRow("two hundred notches") << 200 << false;
}

void TstSaving::viewZoomedOutWithTheWheel()
{
    QFETCH(int, notches);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    QWidget *d = b.ui.dispA;
    const QPointF middle(d->width() / 2.0, d->height() / 2.0);
    mouse::move(d, middle);
    for (int i = 0; i < notches; ++i)
        mouse::wheel(d, middle, -1);
    const QString file = dir.filePath("view.png");
    const bool ok = b.saveImage(file);
    if (!saved) {
        QVERIFY(!ok);
        QVERIFY2(b.lastSaveError.startsWith(file + ": the view window reaches too far past the image ("),
                 qPrintable(b.lastSaveError));
        QCOMPARE(listing(dir.path()), QStringList());
        return;
    }
    QVERIFY2(ok, qPrintable(b.lastSaveError));
    const QImage view(file);
    QVERIFY2(view.width() > 16 && view.width() < 32 && view.height() > 12 && view.height() < 24,
             qPrintable(QString("%1 x %2").arg(view.width()).arg(view.height())));
    QCOMPARE(qGray(view.pixel(0, 0)), 0);
}

QTEST_MAIN(TstSaving)
#include "tst_saving.moc"
