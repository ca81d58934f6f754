// The main window's saving: the selected result map as a 16-bit TIFF (with a
// picture of the colour bar) or as text, the displayed view window and the
// colour bar as pictures, the images of the reference-row maps, the spectra
// of every block of the area as one text file, and the flat/dark images.
// A colour bar saved beside a map or a picture labels the range of what it
// is saved beside, as that is at the save (encodeColorBar), whatever the bar
// on screen was last labelled with.
//
// Every file is written to a temporary file beside its name and renamed into
// place when it is complete, so a failed save never leaves a partial file
// under the name (a previous file of that name stays); only a folder that
// takes no new file has an existing file written in place (see
// openForSaving), a failure still reported. A save of several files (a
// picture and its colour bar, a map and its colour bar, flat and dark) is
// all or nothing: every file is made ready and written to its temporary
// file, and only then do they all take their names (saveFiles). No save
// writes over a file loaded as input (an image of either series, a
// reference row's spectrum, the calibration standard, the energy file of
// either series, the configuration file; the batch window lists its batch
// file itself), nor over anything that is no regular file. A failure is
// written to the debug output with the file name and kept in lastSaveError,
// and the slot returns false.
#include "Body.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>

#include "Analyzer.h"
#include "BlockSpectraFile.h"
#include "BodyUtil.h"
#include "ColorBar.h"
#include "ConfigOptions.h"
#include "EOFSetup.h"
#include "Globals.h"
#include "ImgDispA.h"
#include "CalibCtrl.h"
#include "LCFReference.h"
#include "Notice.h"
#include "SaveDataCfg.h"
#include "SelectDataFiles.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "WholeFile.h"
#include "XafsFileSelect.h"

void Body::setupSaveDialogs()
{
    imageSaveDialog = new QFileDialog;
    imageSaveDialog->setDirectory(dataRoot);
    imageSaveDialog->setFileMode(QFileDialog::AnyFile);
    imageSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    imageSaveDialog->setNameFilters({QStringLiteral("Image File (*.png)"), QStringLiteral("Any Files (* *.*)")});
    dataSaveDialog = new QFileDialog;
    dataSaveDialog->setDirectory(dataRoot);
    dataSaveDialog->setFileMode(QFileDialog::AnyFile);
    dataSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    saveDataCfg = new SaveDataCfg;

    // What the user saves from the window: a failure is also shown to them.
    connect(ui.SaveImage, &QPushButton::clicked, imageSaveDialog, &QFileDialog::show);
    connect(imageSaveDialog, &QFileDialog::fileSelected, this, [this](const QString &name) {
        noticeSave(saveImage(name), tr("The picture was not saved."));
    });
    connect(ui.SaveDataCfgB, &QPushButton::clicked, saveDataCfg, &SaveDataCfg::show);
    connect(ui.SaveData, &QPushButton::clicked, this, &Body::showSaveDataDialog);
    connect(dataSaveDialog, &QFileDialog::fileSelected, this, [this](const QString &name) {
        noticeSave(saveData(name), tr("The result map was not saved."));
    });
    connect(ui.SaveFlatDark, &QPushButton::clicked, this, [this] {
        noticeSave(saveFlatDark(), tr("The flat and dark images were not saved."));
    });
    // Every save of the program refuses to write over these.
    loadedfiles::add(this, [this] { return loadedInputFiles(); });
}

QVector<loadedfiles::Entry> Body::loadedInputFiles() const
{
    QVector<loadedfiles::Entry> files;
    files.reserve(i1Images.size() + i0Images.size() + 8);
    for (const TiffData *img : i1Images)
        files.push_back({img->fileName, QStringLiteral("an I1 image")});
    for (const TiffData *img : i0Images)
        files.push_back({img->fileName, QStringLiteral("an I0 image")});
    if (analyzer) {
        for (int i = 0; i < analyzer->refs.size(); i++)
            files.push_back({analyzer->refs.at(i)->fileSelect()->loadedFile(),
                             QStringLiteral("the reference spectrum of row %1").arg(i)});
    }
    if (calibCtrl)
        files.push_back({calibCtrl->SelectStd->loadedFile(), QStringLiteral("the calibration standard")});
    // The energy files (reference scan files) whose table the series take
    // their energies from.
    for (const SelectDataFiles *selector : {ui.SelectI1Files, ui.SelectI0Files}) {
        const EOFSetup *energy = selector ? selector->eofSetup : nullptr;
        if (energy && !energy->refEnergies.isEmpty())
            files.push_back({energy->refTableFile, selector == ui.SelectI1Files ? QStringLiteral("the I1 energy file")
                                                                                : QStringLiteral("the I0 energy file")});
    }
    files.push_back({configOptions.fileRead, QStringLiteral("the configuration file")});
    return files;
}

void Body::noticeSave(bool saved, const QString &what)
{
    if (!saved)
        Notice::failure(this, what, lastSaveError);
}

void Body::setupSpectraSaveDialog()
{
    spectraSaveDialog = new QFileDialog;
    spectraSaveDialog->setDirectory(dataRoot);
    spectraSaveDialog->setFileMode(QFileDialog::AnyFile);
    spectraSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    spectraSaveDialog->setNameFilters({QStringLiteral("XAFS Spectra (*.dat)"), QStringLiteral("Any Files (* *.*)")});
    connect(ui.SaveEachSpectrum, &QPushButton::clicked, spectraSaveDialog, &QFileDialog::show);
    connect(spectraSaveDialog, &QFileDialog::fileSelected, this, [this](const QString &name) {
        noticeSave(saveEachSpectrum(name), tr("The spectra were not saved."));
    });
}

bool Body::saveFailed(const QString &fileName, const QString &reason)
{
    qDebug().noquote() << "Can't save" << QDir::toNativeSeparators(fileName) << ":" << reason;
    if (!lastSaveError.isEmpty())
        lastSaveError += QLatin1Char('\n');
    lastSaveError += QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
    return false;
}

int Body::firstShownReference() const
{
    if (!analyzer)
        return 0;
    for (int i = 0; i < analyzer->refs.size(); i++)
        if (analyzer->refs.at(i)->showButton()->isChecked())
            return i;
    return 0;
}

bool Body::encodePicture(const QImage &picture, const QString &fileName, PendingFiles &files)
{
    if (picture.isNull())
        return saveFailed(fileName, QStringLiteral("there is no picture to save"));
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return saveFailed(fileName, QStringLiteral("no picture format for the suffix \"%1\"").arg(QString(format)));
    // Encoded in memory first; the file takes the name only when written whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        return saveFailed(fileName, writer.errorString());
    files.push_back({fileName, [bytes](QFileDevice &file, QString *reason) { return writeBytes(file, bytes, reason); }});
    return true;
}

bool Body::encodeColorBar(double bottom, double top, const QString &fileName, PendingFiles &files)
{
    // Drawn for this save: the bar on screen may still label what was shown
    // before, or something else than what is saved.
    return encodePicture(ui.CBar->pictureOfRange(bottom, top), fileName, files);
}

bool Body::writeFiles(const PendingFiles &files)
{
    QString failed, reason;
    if (!saveFiles(files, &failed, &reason))
        return saveFailed(failed, reason);
    return true;
}

bool Body::saveImage(QString name)
{
    lastSaveError.clear();
    // A name without suffix is saved in the dialog's format. Both pictures
    // are made before either is written: when one cannot be, neither is.
    const QString file = fileNameWithDefaultSuffix(name, QStringLiteral("png"));
    PendingFiles files;
    // A view with no part inside the image, or one zoomed far out past it,
    // gives no picture: refused with the reason.
    QString why;
    const QImage view = ui.dispA->viewWindowImage(&why);
    bool ok = view.isNull() ? saveFailed(file, why) : encodePicture(view, file, files);
    // The bar labels the range of the picture saved, as the display shows it
    // now. (With nothing shown there is no picture, and nothing is saved.)
    double bottom = ui.CBar->bottomValue, top = ui.CBar->topValue;
    ui.dispA->shownRange(bottom, top);
    ok = encodeColorBar(bottom, top, fileNameWithTag(file, QStringLiteral("cBar")), files) && ok;
    return ok && writeFiles(files);
}

bool Body::saveImageWNum(QString name, QString tag)
{
    return saveImage(fileNameWithTag(fileNameWithDefaultSuffix(name, QStringLiteral("png")), tag));
}

bool Body::saveAllImages(QString name)
{
    lastSaveError.clear();
    const QString file = fileNameWithDefaultSuffix(name, QStringLiteral("png"));
    PendingFiles files;
    bool ok = true;
    // Kind by kind, the used rows' maps that have an image: base-row-kind.
    for (int k = 0; analyzer && k < analyzer->mapsPerRef; k++) {
        for (int i = 0; i < analyzer->refs.size(); i++) {
            LCFReference *row = analyzer->refs.at(i);
            if (!row->isUsed() || row->maps.isEmpty())
                continue;
            Analyzed2DRes *map = k < row->maps.size() ? row->maps.at(k) : row->maps.first();
            if (!map->imgValid || !map->img())
                continue;
            const QString tag = QStringLiteral("%1-%2").arg(QString::number(i), QString::number(k));
            ok = encodePicture(*map->img(), fileNameWithTag(file, tag), files) && ok;
        }
    }
    if (ok && files.empty())
        return saveFailed(file, QStringLiteral("no map of a used reference row has an image"));
    return ok && writeFiles(files);
}

void Body::showSaveDataDialog()
{
    const QString filter = saveDataCfg->SaveAsTiff->isChecked() ? QStringLiteral("Tiff File (*.tif)")
                                                                : QStringLiteral("Data File (*.dat)");
    dataSaveDialog->setNameFilters({filter, QStringLiteral("Any Files (* *.*)")});
    dataSaveDialog->show();
}

namespace {

// dir/base-n.suffix of the chosen name.
QString numberedFileName(const QString &name, int n, const QString &suffix)
{
    const QFileInfo fi(name);
    return QDir(fi.absolutePath())
        .filePath(QStringLiteral("%1-%2.%3").arg(fi.completeBaseName(), QString::number(n), suffix));
}

} // namespace

bool Body::saveData(QString name)
{
    const int n = firstShownReference();
    if (!saveDataCfg->SaveAsTiff->isChecked()) {
        qDebug() << "selected text";
        return saveDataAsText(name, n);
    }
    qDebug() << "selected tiff";
    // The colour bar beside the map: dir/base-n--cBar.suffix, a name without
    // suffix taking the map's "tif". Both are made ready before either is
    // written: a map that cannot be saved leaves no colour bar either.
    const QString named = fileNameWithDefaultSuffix(name, QStringLiteral("tif"));
    const QString bar = fileNameWithTag(fileNameWithTag(named, QString::number(n)), QStringLiteral("-cBar"));
    lastSaveError.clear();
    PendingFiles files;
    if (!mapTiffFile(name, n, files))
        return false;
    // The bar labels the range of the map saved, whatever the display shows.
    const Analyzed2DRes *map = selectedResult();
    return encodeColorBar(map->shownMin(), map->shownMax(), bar, files) && writeFiles(files);
}

bool Body::mapTiffFile(const QString &name, int n, PendingFiles &files)
{
    const QString file = numberedFileName(name, n, QStringLiteral("tif"));
    qDebug() << "saveDataAsTiff";
    Analyzed2DRes *map = selectedResult();
    if (!map)
        return saveFailed(file, QStringLiteral("no result map is selected"));
    // A map no scan has filled yet has nothing to write.
    if (!(map->showsProc() ? map->procData : map->data))
        return saveFailed(file, QStringLiteral("the map has no values"));
    const SaveDataCfg *cfg = saveDataCfg;
    const bool fixed = cfg->TiffFixedScale->isChecked();
    const double lo = cfg->TiffScaleMin->text().toDouble();
    const double hi = cfg->TiffScaleMax->text().toDouble();
    const bool asAnalyzed = cfg->TiffAsAnalyzed->isChecked();
    files.push_back({file, [=](QFileDevice &f, QString *reason) {
                         return map->writeTiff(f, fixed, lo, hi, asAnalyzed, reason);
                     }});
    return true;
}

bool Body::saveDataAsTiff(QString name, int n)
{
    lastSaveError.clear();
    PendingFiles files;
    return mapTiffFile(name, n, files) && writeFiles(files);
}

bool Body::saveDataAsText(QString name, int n)
{
    lastSaveError.clear();
    const QString file = numberedFileName(name, n, QStringLiteral("dat"));
    Analyzed2DRes *map = selectedResult();
    if (!map)
        return saveFailed(file, QStringLiteral("no result map is selected"));
    // A map no scan has filled yet has nothing to write.
    if (!map->data)
        return saveFailed(file, QStringLiteral("the map has no values"));
    QString reason;
    if (!map->saveAsText(file, saveDataCfg->DataCommaSeparated->isChecked(), saveDataCfg->DataXYVal->isChecked(),
                         &reason))
        return saveFailed(file, reason);
    return true;
}

bool Body::saveFlatDark()
{
    lastSaveError.clear();
    const QDir here = QDir::current();
    const QString flat = here.absoluteFilePath(QStringLiteral("flat.dat"));
    const QString dark = here.absoluteFilePath(QStringLiteral("dark.dat"));
    if (imageW <= 0 || imageH <= 0)
        return saveFailed(flat, QStringLiteral("the image size is not known before an I1 series is loaded"));
    // The pair or nothing: neither takes its name unless both are written.
    const int w = imageW, h = imageH;
    const PendingFiles files{
        {flat, [w, h](QFileDevice &f, QString *reason) { return TiffWriter().writeConstant(f, w, h, 1, reason); }},
        {dark, [w, h](QFileDevice &f, QString *reason) { return TiffWriter().writeConstant(f, w, h, 0, reason); }},
    };
    return writeFiles(files);
}

bool Body::saveEachSpectrum(QString name)
{
    if (ui.SaveAsRaw->isChecked())
        return saveEachRawSpectrum(name);
    return saveEachXafsSpectrum(name);
}

bool Body::saveEachXafsSpectrum(QString name)
{
    return saveBlockSpectra(name, true);
}

bool Body::saveEachRawSpectrum(QString name)
{
    return saveBlockSpectra(name, false);
}

bool Body::saveBlockSpectra(const QString &name, bool xafs)
{
    lastSaveError.clear();
    const QString file = fileNameWithDefaultSuffix(name, QStringLiteral("dat"));
    if (i1Images.isEmpty())
        return saveFailed(file, QStringLiteral("no I1 images are loaded"));
    // The blocks of the area inside the image, as the scans walk them; the
    // header describes that walk. An area wholly outside the image writes
    // no file.
    AreaIterator it;
    if (!initAreaScan(it))
        return saveFailed(file, QStringLiteral("no block of the area lies inside the image"));
    BlockSpectraFile out(file);
    if (!out.open()) {
        qDebug() << "Can't open" << file;
        return saveFailed(file, out.errorString());
    }
    // The size of the series written, as the walk has it (the first I1
    // image), not the size shown, which follows a new series only when its
    // load ends.
    out.writeHeader(xafs, it);

    const int hw = halfWidth();
    const int vw = halfHeight();
    const bool victoreen = victoreenBackground();
    bool newRow = true;
    for (bool more = true; more && out.ok(); more = it.next(newRow)) {
        if (newRow)
            qDebug() << "Save Xafs Spectra : Progress" << it.rowPercent();
        if (xafs) {
            // The block's shift from the shift map at its centre (0 outside);
            // the energies stay those of the images.
            const double shift = shiftMap.valueAt(it.curX, it.curY);
            const Spectrum mu = xafsSpectrumAt(it.curX, it.curY, hw, vw);
            if (mu.isEmpty()) {
                out.writeXafsLine(it.curX, it.curY, shift, mu, mu);
                continue;
            }
            const XafsSpectrum xs(mu, victoreen, shift);
            out.writeXafsLine(it.curX, it.curY, shift, mu, xs.normByBand);
        } else {
            out.writeRawLine(it.curX, it.curY, rawSpectrumAt(it.curX, it.curY, hw, vw));
        }
    }
    if (!out.commit())
        return saveFailed(file, out.errorString());
    return true;
}
