// What a save may write over, and how a save of several files is made: no
// save writes over a file the program has loaded as input (either image
// series, a reference row's spectrum, the calibration standard), however
// the name reaches it; and a save of several files replaces all of them or
// none.
#include <QtTest>
#include <QFileDialog>
#include <QTemporaryDir>

#include <functional>

#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "ColorBar.h"
#include "FileSizeLimit.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "NoticeCheck.h"
#include "SaveDataCfg.h"
#include "SavedFiles.h"
#include "SyntheticSeries.h"
#include "TiffData.h"
#include "XafsFileSelect.h"

class TstSaveTargets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void savesOverLoadedFilesAreRefused_data();
    void savesOverLoadedFilesAreRefused();
    void refusedSaveOverALoadedFileIsShown();
    void severalFilesAllOrNothing_data();
    void severalFilesAllOrNothing();

private:
    QTemporaryDir seriesDir;
    SyntheticSeries::Series series; // 16 x 12, ten energies
};

void TstSaveTargets::initTestCase()
{
    initGlobals();
    QVERIFY(seriesDir.isValid());
    SyntheticSeries::Options o;
    o.width = 16;
    o.height = 12;
    o.energies = SyntheticSeries::evenEnergies(7080, 7170, 10);
    series = SyntheticSeries::write(seriesDir.path(), o);
    QVERIFY2(series.ok, qPrintable(series.error));
}

namespace {

// A save into a folder, given the file name to pass on.
using FolderSave = std::function<bool(Body &, const QString &)>;

} // namespace
Q_DECLARE_METATYPE(FolderSave)

namespace {

// A save of the main window into a folder, with the reason it gives when it
// fails.
using SaveInto = std::function<bool(Body &, const QString &dir, QString *why)>;

} // namespace
Q_DECLARE_METATYPE(SaveInto)

void TstSaveTargets::savesOverLoadedFilesAreRefused_data()
{
    // Each save writes over a file that is loaded: by its own name, through
    // a symbolic link, or with the loaded file named by a path with "./" and
    // "..". The loaded file is an image of either series, a reference row's
    // spectrum or the calibration standard.
    QTest::addColumn<SaveInto>("save");
    QTest::addColumn<QString>("clash"); // the file of the save that is loaded
    QTest::addColumn<QString>("role");  // I1, I0, ref, std
    QTest::addColumn<QString>("alias"); // none, symlink, dots
    QTest::addColumn<QString>("loadedAs");

    auto why = [](Body &b, QString *w, bool ok) {
        *w = b.lastSaveError;
        return ok;
    };
    const SaveInto image = [why](Body &b, const QString &d, QString *w) {
        return why(b, w, b.saveImage(d + "/v.tif"));
    };
    const SaveInto mapTiff = [why](Body &b, const QString &d, QString *w) {
        fillAnalyzerMaps(*b.analyzer);
        return why(b, w, b.saveData(d + "/m.tif"));
    };
    const SaveInto mapText = [why](Body &b, const QString &d, QString *w) {
        fillAnalyzerMaps(*b.analyzer);
        b.saveDataCfg->setSaveAsText();
        return why(b, w, b.saveData(d + "/m.tif"));
    };
    const SaveInto xafs = [why](Body &b, const QString &d, QString *w) {
        return why(b, w, b.saveEachXafsSpectrum(d + "/s.dat"));
    };
    const SaveInto raw = [why](Body &b, const QString &d, QString *w) {
        return why(b, w, b.saveEachRawSpectrum(d + "/r.dat"));
    };
    const SaveInto flatDark = [why](Body &b, const QString &d, QString *w) {
        const QString old = QDir::currentPath();
        QDir::setCurrent(d);
        const bool ok = b.saveFlatDark();
        QDir::setCurrent(old);
        return why(b, w, ok);
    };
    const SaveInto emp = [](Body &b, const QString &d, QString *w) {
        AreaIterator it;
        it.init(8, 6, 0, 0, QRectF(0, 0, 8, 6), -1, -1);
        b.shiftMap.resetToArea(it);
        b.shiftMap.setData(2, 2, 0, 0, 1.5);
        b.shiftMapEdgeEnergy = 7112;
        const bool ok = b.saveEMap(d + "/e.emp");
        *w = b.eMapFileError;
        return ok;
    };
    const SaveInto allImages = [why](Body &b, const QString &d, QString *w) {
        fillAnalyzerMaps(*b.analyzer);
        return why(b, w, b.saveAllImages(d + "/all.tif"));
    };

    QTest::newRow("save_image, view over an I1 image") << image << "v.tif" << "I1" << "none" << "an I1 image";
    QTest::newRow("save_image, colour bar over an I0 image, link") << image << "v-cBar.tif" << "I0" << "symlink"
                                                                   << "an I0 image";
    QTest::newRow("save_data TIFF, map over an I1 image, dots") << mapTiff << "m-0.tif" << "I1" << "dots"
                                                                << "an I1 image";
    QTest::newRow("save_data TIFF, colour bar over an I1 image, link")
        << mapTiff << "m-0--cBar.tif" << "I1" << "symlink" << "an I1 image";
    QTest::newRow("save_data text over a reference") << mapText << "m-0.dat" << "ref" << "none"
                                                     << "the reference spectrum of row 2";
    QTest::newRow("XAFS spectra over the standard, link") << xafs << "s.dat" << "std" << "symlink"
                                                          << "the calibration standard";
    QTest::newRow("raw spectra over a reference, dots") << raw << "r.dat" << "ref" << "dots"
                                                        << "the reference spectrum of row 2";
    QTest::newRow("flat over a reference, link") << flatDark << "flat.dat" << "ref" << "symlink"
                                                 << "the reference spectrum of row 2";
    QTest::newRow("dark over the standard") << flatDark << "dark.dat" << "std" << "none"
                                            << "the calibration standard";
    QTest::newRow(".emp over the standard, dots") << emp << "e.emp" << "std" << "dots" << "the calibration standard";
    QTest::newRow("reference-row maps over an I0 image") << allImages << "all-0-0.tif" << "I0" << "none"
                                                         << "an I0 image";
}

void TstSaveTargets::savesOverLoadedFilesAreRefused()
{
    QFETCH(SaveInto, save);
    QFETCH(QString, clash);
    QFETCH(QString, role);
    QFETCH(QString, alias);
    QFETCH(QString, loadedAs);

    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(QDir(d).mkdir("series"));
    SyntheticSeries::Options o;
    o.width = 8;
    o.height = 6;
    o.energies = SyntheticSeries::evenEnergies(7090, 7140, 6);
    const SyntheticSeries::Series own = SyntheticSeries::write(d + "/series", o);
    QVERIFY2(own.ok, qPrintable(own.error));
    const QString fe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");

    // The loaded file: where it lies, and the name it is loaded by.
    const bool image = role == "I1" || role == "I0";
    const QString source = role == "I1" ? own.i1Files.last() : role == "I0" ? own.i0Files.last() : fe;
    QString loaded = d + "/" + clash;
    QString loadName = loaded;
    if (alias == "symlink") {
        loaded = image ? source : d + "/series/spectrum.txt";
        if (!image)
            QVERIFY(QFile::copy(source, loaded));
        QVERIFY(QFile::link(loaded, d + "/" + clash));
        loadName = loaded;
    } else {
        QVERIFY(QFile::copy(source, loaded));
        if (alias == "dots")
            loadName = d + "/./series/../" + clash;
    }
    const QByteArray before = bytesOf(loaded);
    QVERIFY(!before.isEmpty());

    Body b;
    QStringList i1 = own.i1Files, i0 = own.i0Files;
    if (role == "I1")
        i1.last() = loadName;
    if (role == "I0")
        i0.last() = loadName;
    QVERIFY(loadSeries(b, i1, true));
    QVERIFY(loadSeries(b, i0, false));
    QCOMPARE(b.i1Images.size(), 6);
    QCOMPARE(b.i0Images.size(), 6);
    // Row 0 is used (its map is rendered), row 2 may be the loaded file.
    b.analyzer->refs.at(0)->setStd(true, 0, fe, "");
    if (role == "ref") {
        b.analyzer->refs.at(2)->setStd(true, 0, loadName, "");
        QVERIFY(b.analyzer->refs.at(2)->fileSelect()->loaded);
    }
    if (role == "std") {
        b.calibCtrl->loadStd(loadName);
        QVERIFY(b.calibCtrl->SelectStd->loaded);
    }
    const QStringList entries = listing(d);
    const QStringList seriesEntries = listing(d + "/series");

    QString why;
    QVERIFY(!save(b, d, &why));
    // Nothing written: the loaded file as it was, no other file of the save,
    // no temporary file.
    QCOMPARE(bytesOf(loaded), before);
    QCOMPARE(listing(d), entries);
    QCOMPARE(listing(d + "/series"), seriesEntries);
    QVERIFY2(why.contains(QString("the file is loaded as %1 (%2) and a save does not write over it")
                              .arg(loadedAs, QDir::toNativeSeparators(loadName))),
             qPrintable(why));
    QVERIFY2(why.contains(d + "/" + clash), qPrintable(why));
}

void TstSaveTargets::refusedSaveOverALoadedFileIsShown()
{
    // "save_image" given the name of a loaded I1 TIFF of the series on
    // screen: the batch logs an "Err:" line, the window's save shows a
    // notice; the image is untouched, no colour bar lands in the series
    // folder, and the series still loads.
    QTemporaryDir dir;
    const QString d = dir.path();
    SyntheticSeries::Options o;
    o.width = 8;
    o.height = 6;
    o.energies = SyntheticSeries::evenEnergies(7090, 7140, 4);
    const SyntheticSeries::Series own = SyntheticSeries::write(d, o);
    QVERIFY2(own.ok, qPrintable(own.error));
    const QString target = own.i1Files.first();
    const QByteArray before = bytesOf(target);
    const QStringList entries = listing(d);
    {
        Body b;
        QVERIFY(loadSeries(b, own.i1Files, true));
        const QString statement = "save_image " + target;
        QVERIFY(batchrun::run(b, statement));
        QCOMPARE(batchrun::errLines(batchrun::log(b)),
                 QStringList{QString("Err: %1: %2: the file is loaded as an I1 image (%2) and a save does not "
                                     "write over it")
                                 .arg(statement, target)});
        QCOMPARE(noticecheck::take(), QStringList());

        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QTest::mouseClick(b.ui.SaveImage, Qt::LeftButton);
        b.imageSaveDialog->hide();
        emit b.imageSaveDialog->fileSelected(target);
        QCOMPARE(noticecheck::take(),
                 QStringList{QString("The picture was not saved. | %1: the file is loaded as an I1 image (%1) and "
                                     "a save does not write over it")
                                 .arg(target)});
    }
    QCOMPARE(bytesOf(target), before);
    QCOMPARE(listing(d), entries);
    Body again;
    QVERIFY(loadSeries(again, own.i1Files, true));
    QCOMPARE(again.i1Images.size(), 4);
    QCOMPARE(int(again.i1Images.first()->pixelBytes), 2);
}

void TstSaveTargets::severalFilesAllOrNothing_data()
{
    // Old files of both names exist and the second file of the save cannot
    // be written: a size limit that the first file fits in and the second
    // does not, or a folder in the second one's place.
    QTest::addColumn<FolderSave>("save");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("limit");

    QTest::newRow("picture and colour bar") << FolderSave([](Body &b, const QString &f) {
        b.ui.dispA->view = QRectF(0, 0, 1, 1);
        return b.saveImage(f);
    }) << QStringList{"v.bmp", "v-cBar.bmp"} << true;
    QTest::newRow("map and colour bar") << FolderSave([](Body &b, const QString &f) {
        fillAnalyzerMaps(*b.analyzer);
        return b.saveData(QString(f).replace("-0.tif", ".bmp"));
    }) << QStringList{"m-0.tif", "m-0--cBar.bmp"} << true;
    QTest::newRow("flat and dark") << FolderSave([](Body &b, const QString &f) {
        const QString old = QDir::currentPath();
        QDir::setCurrent(QFileInfo(f).absolutePath());
        const bool ok = b.saveFlatDark();
        QDir::setCurrent(old);
        return ok;
    }) << QStringList{"flat.dat", "dark.dat"} << false;
}

void TstSaveTargets::severalFilesAllOrNothing()
{
    QFETCH(FolderSave, save);
    QFETCH(QStringList, files);
    QFETCH(bool, limit);

    QTemporaryDir dir;
    Body b;
    QVERIFY(loadSeries(b, series.i1Files, true));
    writeText(dir.filePath(files.at(0)), "the old first file");
    if (limit)
        writeText(dir.filePath(files.at(1)), "the old second file");
    else
        QVERIFY(QDir(dir.path()).mkdir(files.at(1)));
    const QStringList before = listing(dir.path());
    // The colour bar picture is far larger than the limit, the first file
    // well within it.
    QVERIFY(ColorBar::pixmapWidth * ColorBar::pixmapHeight * 3 > 4 * 4096);
    bool ok;
    if (limit) {
        FileSizeLimit full(4096);
        QVERIFY(full.active);
        ok = save(b, dir.filePath(files.at(0)));
    } else {
        ok = save(b, dir.filePath(files.at(0)));
    }
    QVERIFY(!ok);
    QVERIFY2(b.lastSaveError.startsWith(dir.filePath(files.at(1)) + ": "), qPrintable(b.lastSaveError));
    QCOMPARE(readText(dir.filePath(files.at(0))), QString("the old first file"));
    if (limit)
        QCOMPARE(readText(dir.filePath(files.at(1))), QString("the old second file"));
    QCOMPARE(listing(dir.path()), before);

    // Without the obstacle both are written.
    if (!limit)
        QVERIFY(QDir(dir.path()).rmdir(files.at(1)));
    QVERIFY2(save(b, dir.filePath(files.at(0))), qPrintable(b.lastSaveError));
    for (const QString &f : files)
        QVERIFY2(!readText(dir.filePath(f)).startsWith("the old"), qPrintable(f));
}

QTEST_MAIN(TstSaveTargets)
#include "tst_savetargets.moc"
