// What a save may write over, and how a save of several files is made: no
// save writes over a file the program has loaded as input (either image
// series, a reference row's spectrum, the calibration standard, either
// energy file, the batch file, the configuration file), however the name
// reaches it, nor over anything that is no regular file; and a save of
// several files replaces all of them or none.
#include <QtTest>
#include <QFileDialog>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "ColorBar.h"
#include "ConfigOptions.h"
#include "EOFSetup.h"
#include "FileSizeLimit.h"
#include "ImgDispA.h"
#include "InitGlobals.h"
#include "LCFReference.h"
#include "LoadSeries.h"
#include "NoticeCheck.h"
#include "SaveDataCfg.h"
#include "SavedFiles.h"
#include "SelectDataFiles.h"
#include "SyntheticSeries.h"
#include "Tavrix.h"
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
    void batchWindowSavesOverItsOwnFile();
    void savesRefuseWhatIsNoRegularFile_data();
    void savesRefuseWhatIsNoRegularFile();
    void reasonOfAFullDisk_data();
    void reasonOfAFullDisk();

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

// A folder bound onto another for one scope (root only; active tells).
class BindMount
{
public:
    BindMount(const QString &from, const QString &onto)
        : at(QFile::encodeName(onto))
    {
        active = ::mount(QFile::encodeName(from).constData(), at.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (!active)
            reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~BindMount()
    {
        if (active)
            ::umount2(at.constData(), MNT_DETACH);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool active = false;
    QString reason;

private:
    QByteArray at;
};

// The configuration file read by a test is forgotten when it ends.
struct ConfigOptionsReset
{
    ~ConfigOptionsReset() { configOptions = ConfigOptions(); }
};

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
    // Blocks of 3 x 3: the default half widths of 10 put the first centre
    // outside the 8 x 6 images, and an area without a block inside them is
    // refused before any file is looked at.
    const SaveInto xafs = [why](Body &b, const QString &d, QString *w) {
        b.ui.HWidth->setText("1");
        b.ui.VWidth->setText("1");
        return why(b, w, b.saveEachXafsSpectrum(d + "/s.dat"));
    };
    const SaveInto raw = [why](Body &b, const QString &d, QString *w) {
        b.ui.HWidth->setText("1");
        b.ui.VWidth->setText("1");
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
    const SaveInto curves = [](Body &b, const QString &d, QString *w) {
        b.showXafsSpectrum(4, 3);
        const QStringList failed = b.plotWindow->saveData(d + "/sp.dat");
        *w = failed.join('\n');
        return failed.isEmpty();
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
    // Names that reach the same file by another path: a hard link, and a
    // folder bound onto the folder of the file (root only).
    QTest::newRow("save_image, colour bar over an I1 image, bind mount")
        << image << "v-cBar.tif" << "I1" << "bind" << "an I1 image";
    QTest::newRow("save_image, view over an I1 image, hard link") << image << "v.tif" << "I1" << "hard link"
                                                                  << "an I1 image";
    QTest::newRow("XAFS spectra over the standard, bind mount") << xafs << "s.dat" << "std" << "bind"
                                                                << "the calibration standard";
    // The other files read and still in use: the energy files of either
    // series, the batch window's batch file, the configuration file.
    QTest::newRow(".emp over the I1 energy file") << emp << "e.emp" << "I1 energy" << "none"
                                                  << "the I1 energy file";
    QTest::newRow(".emp over the batch file, hard link") << emp << "e.emp" << "batch" << "hard link"
                                                         << "the batch file";
    QTest::newRow(".emp over the configuration file, link") << emp << "e.emp" << "config" << "symlink"
                                                            << "the configuration file";
    QTest::newRow("save_image, view over the I0 energy file, bind mount")
        << image << "v.tif" << "I0 energy" << "bind" << "the I0 energy file";
    QTest::newRow("save_data text over the configuration file, dots") << mapText << "m-0.dat" << "config" << "dots"
                                                                      << "the configuration file";
    QTest::newRow("raw spectra over the batch file") << raw << "r.dat" << "batch" << "none" << "the batch file";
    QTest::newRow("flat over the I1 energy file, hard link") << flatDark << "flat.dat" << "I1 energy" << "hard link"
                                                             << "the I1 energy file";
    QTest::newRow("plot curves over the batch file, bind mount") << curves << "sp-T.dat" << "batch" << "bind"
                                                                 << "the batch file";
    QTest::newRow("plot curves, the standard's over the I0 energy file")
        << curves << "sp-std.dat" << "I0 energy" << "none" << "the I0 energy file";
    QTest::newRow("plot curves over an I1 image, hard link") << curves << "sp-T.dat" << "I1" << "hard link"
                                                             << "an I1 image";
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
    // The inputs that are no spectrum: a table of Bragg angles, one per
    // file, a batch text, a configuration file.
    if (role.endsWith(" energy"))
        writeText(d + "/series/input.txt", "# angle\n12.0\n11.99\n11.98\n11.97\n11.96\n11.95\n");
    else if (role == "batch")
        writeText(d + "/series/input.txt", "set_band_w 2\n");
    else if (role == "config")
        writeText(d + "/series/input.txt", "# no options\n");

    // The loaded file: where it lies, and the name it is loaded by; sd is
    // the folder the save writes into.
    const bool image = role == "I1" || role == "I0";
    const QString source = role == "I1"   ? own.i1Files.last()
                           : role == "I0" ? own.i0Files.last()
                           : role == "ref" || role == "std" ? fe
                                                            : d + "/series/input.txt";
    QString sd = d;
    QString loaded = d + "/" + clash;
    QString loadName = loaded;
    std::unique_ptr<BindMount> bound;
    if (alias == "symlink" || alias == "hard link") {
        loaded = image ? source : d + "/series/spectrum.txt";
        if (!image)
            QVERIFY(QFile::copy(source, loaded));
        if (alias == "symlink")
            QVERIFY(QFile::link(loaded, d + "/" + clash));
        else
            QCOMPARE(::link(QFile::encodeName(loaded).constData(), QFile::encodeName(d + "/" + clash).constData()), 0);
        loadName = loaded;
    } else if (alias == "bind") {
        // The save goes into the folder "bind", which is the folder of the
        // loaded file under another name.
        loaded = d + "/series/" + clash;
        QVERIFY(QFile::copy(source, loaded));
        loadName = loaded;
        QVERIFY(QDir(d).mkdir("bind"));
        sd = d + "/bind";
        bound = std::make_unique<BindMount>(d + "/series", sd);
        if (!bound->active)
            QSKIP(qPrintable("no bind mount here: " + bound->reason));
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
    if (role.endsWith(" energy")) {
        EOFSetup *energy = (role == "I1 energy" ? b.ui.SelectI1Files : b.ui.SelectI0Files)->eofSetup;
        energy->refFileSelected(loadName);
        QCOMPARE(energy->refFileRefusal, QString());
        QCOMPARE(energy->refEnergies.size(), 6);
    }
    if (role == "batch")
        QVERIFY(b.batchCtrl->setBatchFile(loadName));
    ConfigOptionsReset forget;
    if (role == "config")
        QVERIFY(configOptions.readConfigFile(loadName));
    const QStringList entries = listing(d);
    const QStringList seriesEntries = listing(d + "/series");

    QString why;
    QVERIFY(!save(b, sd, &why));
    // Nothing written: the loaded file as it was, no other file of the save,
    // no temporary file.
    QCOMPARE(bytesOf(loaded), before);
    QCOMPARE(listing(d), entries);
    QCOMPARE(listing(d + "/series"), seriesEntries);
    QVERIFY2(why.contains(QString("the file is loaded as %1 (%2) and a save does not write over it")
                              .arg(loadedAs, QDir::toNativeSeparators(loadName))),
             qPrintable(why));
    QVERIFY2(why.contains(sd + "/" + clash), qPrintable(why));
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
    // The plot window's curves: the sample's, then the standard's.
    QTest::newRow("plotted curves") << FolderSave([](Body &b, const QString &f) {
        b.showXafsSpectrum(4, 4);
        const QStringList failed = b.plotWindow->saveData(QString(f).replace("-T.dat", ".dat"));
        b.lastSaveError = failed.join('\n');
        return failed.isEmpty();
    }) << QStringList{"sp-T.dat", "sp-std.dat"} << false;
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
    // The main window's saves begin with the name, the plot window's
    // with what it did.
    QVERIFY2(b.lastSaveError.contains(dir.filePath(files.at(1)) + ": "), qPrintable(b.lastSaveError));
    QVERIFY2(!b.lastSaveError.contains('\n'), qPrintable(b.lastSaveError));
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

void TstSaveTargets::batchWindowSavesOverItsOwnFile()
{
    // The batch window's Save writes its text back to the batch file it
    // loaded, by its name or another; a file that the rest of the program
    // has loaded stays refused to it.
    QTemporaryDir dir;
    const QString file = dir.filePath("run.bat");
    const QString other = dir.filePath("link.bat");
    writeText(file, "set_band_w 2\n");
    QVERIFY(QFile::link(file, other));
    const QString angles = dir.filePath("angles.txt");
    writeText(angles, "12.0\n11.9\n");

    Body b;
    EOFSetup *energy = b.ui.SelectI1Files->eofSetup;
    energy->refFileSelected(angles);
    QCOMPARE(energy->refFileRefusal, QString());
    BatchCtrl *w = b.batchCtrl;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->Load, Qt::LeftButton);
    w->loadDialog->hide();
    emit w->loadDialog->fileSelected(file);
    QCOMPARE(w->BatchCmds->toPlainText(), QString("set_band_w 2\n"));

    int n = 3;
    for (const QString &name : {file, other}) {
        const QString text = QString("set_band_w %1\n").arg(n++);
        w->BatchCmds->setPlainText(text);
        QTest::mouseClick(w->Save, Qt::LeftButton);
        w->saveDialog->hide();
        emit w->saveDialog->fileSelected(name);
        QCOMPARE(noticecheck::take(), QStringList());
        QCOMPARE(w->fileError, QString());
        QCOMPARE(readText(file), text);
    }
    QVERIFY(QFileInfo(other).isSymLink());

    const QByteArray before = bytesOf(angles);
    const QStringList entries = listing(dir.path());
    w->BatchLogs->clear();
    QTest::mouseClick(w->Save, Qt::LeftButton);
    w->saveDialog->hide();
    emit w->saveDialog->fileSelected(angles);
    const QString reason =
        QString("%1: the file is loaded as the I1 energy file (%1) and a save does not write over it").arg(angles);
    QCOMPARE(noticecheck::take(), QStringList{"The batch file was not saved. | " + reason});
    QVERIFY2(w->BatchLogs->toPlainText().startsWith("Err: cannot write the batch file " + reason),
             qPrintable(w->BatchLogs->toPlainText()));
    QCOMPARE(bytesOf(angles), before);
    QCOMPARE(listing(dir.path()), entries);
}

namespace {

// A main window with an I1 series, a spectrum in the plot window and an
// energy-shift map, ready for every save.
void prepareSaves(Body &b, const QStringList &i1Files)
{
    QVERIFY(loadSeries(b, i1Files, true));
    b.showXafsSpectrum(4, 4);
    QVERIFY(b.plotWindow->sample.count() > 0);
    fillAnalyzerMaps(*b.analyzer);
    AreaIterator it;
    it.init(8, 6, 0, 0, QRectF(0, 0, 8, 6), -1, -1);
    b.shiftMap.resetToArea(it);
    b.shiftMap.setData(2, 2, 0, 0, 1.5);
    b.shiftMapEdgeEnergy = 7112;
}

// A save of the main window or the batch window under a name; what the
// user is told goes into why ("Err:" lines of the batch log, notices).
using NamedSave = SaveInto;

NamedSave statement(const QString &text)
{
    return [text](Body &b, const QString &name, QString *why) {
        if (!batchrun::run(b, text.arg(name)))
            return false;
        const QStringList errs = batchrun::errLines(batchrun::log(b));
        *why = errs.join('\n');
        return errs.isEmpty();
    };
}

} // namespace

void TstSaveTargets::savesRefuseWhatIsNoRegularFile_data()
{
    // Each save is given a name under which there is a named pipe, a device
    // node or a folder: it writes nothing, says why, and the pipe, device or
    // folder stays as it was.
    QTest::addColumn<NamedSave>("save");
    QTest::addColumn<QString>("name"); // passed to the save
    QTest::addColumn<QString>("target"); // the file of the save that is in the way
    QTest::addColumn<QString>("kind");

    const NamedSave batchWindow = [](Body &b, const QString &name, QString *why) {
        BatchCtrl *w = b.batchCtrl;
        w->BatchLogs->clear();
        w->BatchCmds->setPlainText("set_band_w 2\n");
        QTest::mouseClick(w->Save, Qt::LeftButton);
        w->saveDialog->hide();
        emit w->saveDialog->fileSelected(name);
        *why = (noticecheck::take() + batchrun::errLines(w->BatchLogs->toPlainText())).join('\n');
        return why->isEmpty();
    };
    const NamedSave spectra = [](Body &b, const QString &name, QString *why) {
        const bool ok = b.saveEachXafsSpectrum(name);
        *why = b.lastSaveError;
        return ok;
    };
    const NamedSave flatDark = [](Body &b, const QString &name, QString *why) {
        const QString old = QDir::currentPath();
        QDir::setCurrent(QFileInfo(name).absolutePath());
        const bool ok = b.saveFlatDark();
        QDir::setCurrent(old);
        *why = b.lastSaveError;
        return ok;
    };
    const QList<std::tuple<QString, NamedSave, QString, QString>> saves{
        {"batch window Save", batchWindow, "run.bat", "run.bat"},
        {"save_image, view", statement("save_image %1"), "v.png", "v.png"},
        {"save_image, colour bar", statement("save_image %1"), "v.png", "v-cBar.png"},
        {"save_data", statement("save_data %1"), "m.tif", "m-0.tif"},
        {"calib_save_map", statement("calib_save_map %1"), "e.emp", "e.emp"},
        {"save_spectra, standard", statement("save_spectra %1"), "sp.dat", "sp-std.dat"},
        {"XAFS spectra of the area", spectra, "s.dat", "s.dat"},
        {"flat and dark", flatDark, "flat.dat", "dark.dat"},
    };
    for (const auto &k : saves)
        for (const QString kind : {"pipe", "device", "folder"})
            QTest::newRow(qPrintable(std::get<0>(k) + ", " + kind))
                << std::get<1>(k) << std::get<2>(k) << std::get<3>(k) << kind;
}

void TstSaveTargets::savesRefuseWhatIsNoRegularFile()
{
    QFETCH(NamedSave, save);
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    const QByteArray native = QFile::encodeName(path);
    // A device node of the test's own, never one of the system's: the
    // kind of /dev/full, a device that takes no byte.
    mode_t type = S_IFDIR;
    if (kind == "pipe") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        type = S_IFIFO;
    } else if (kind == "device") {
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QSKIP(qPrintable("no device node can be made here: " + QString::fromLocal8Bit(std::strerror(errno))));
        type = S_IFCHR;
    } else {
        QVERIFY(QDir(dir.path()).mkdir(target));
    }
    struct stat before;
    QCOMPARE(::lstat(native.constData(), &before), 0);
    const QStringList entries = listing(dir.path());

    Body b;
    prepareSaves(b, series.i1Files);
    QString why;
    QVERIFY(!save(b, dir.filePath(name), &why));
    // "path: reason", or for the energy-shift map "Can not open path : reason".
    QVERIFY2(QRegularExpression(QRegularExpression::escape(path) + " ?: it is not a regular file \\(a device, a pipe or a "
                                "folder\\)")
                 .match(why)
                 .hasMatch(),
             qPrintable(why));
    // Still the same pipe, device or folder, and no other file of the save
    // written beside it.
    struct stat after;
    QCOMPARE(::lstat(native.constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, type);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(listing(dir.path()), entries);
}

void TstSaveTargets::reasonOfAFullDisk_data()
{
    QTest::addColumn<NamedSave>("save");
    QTest::addColumn<QString>("name");

    QTest::newRow("save_spectra") << statement("save_spectra %1") << "sp.dat";
    QTest::newRow("calib_save_map") << statement("calib_save_map %1") << "e.emp";
    QTest::newRow("XAFS spectra of the area") << NamedSave([](Body &b, const QString &name, QString *why) {
        const bool ok = b.saveEachXafsSpectrum(name);
        *why = b.lastSaveError;
        return ok;
    }) << "s.dat";
    QTest::newRow("save_data text") << NamedSave([](Body &b, const QString &name, QString *why) {
        b.saveDataCfg->setSaveAsText();
        const bool ok = b.saveData(name);
        *why = b.lastSaveError;
        return ok;
    }) << "m.dat";
    QTest::newRow("batch window Save") << NamedSave([](Body &b, const QString &name, QString *why) {
        b.batchCtrl->BatchCmds->setPlainText("set_band_w 2\n");
        bool ok = false;
        QMetaObject::invokeMethod(b.batchCtrl, "save", Q_RETURN_ARG(bool, ok), Q_ARG(QString, name));
        *why = b.batchCtrl->fileError;
        return ok;
    }) << "run.bat";
}

void TstSaveTargets::reasonOfAFullDisk()
{
    // A disk that takes no more bytes: the system's reason is passed on,
    // and no file is left.
    QFETCH(NamedSave, save);
    QFETCH(QString, name);

    QTemporaryDir dir;
    Body b;
    prepareSaves(b, series.i1Files);
    QString why;
    bool ok;
    {
        FileSizeLimit full(8);
        QVERIFY(full.active);
        ok = save(b, dir.filePath(name), &why);
    }
    QVERIFY(!ok);
    QVERIFY2(why.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(why));
    QVERIFY2(!why.contains("Unknown error"), qPrintable(why));
    QCOMPARE(listing(dir.path()), QStringList());
}

QTEST_MAIN(TstSaveTargets)
#include "tst_savetargets.moc"
