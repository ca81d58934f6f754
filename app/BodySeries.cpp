// The main window's image series: loading, clearing and browsing the I1 and
// I0 images, the display views and the per-image tools.
#include "Body.h"

#include <QDebug>
#include <QThread>
#include <cmath>

#include "BodyUtil.h"
#include "ColorBar.h"
#include "ColorScale.h"
#include "CrossSView.h"
#include "ImgDispA.h"
#include "LoadTiff.h"
#include "Notice.h"
#include "EOFSetup.h"
#include "SelectDataFiles.h"
#include "ui_SelectDataFiles.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"
// Image series

bool Body::i1Shown() const
{
    return ui.ShowData->isChecked();
}

QVector<TiffData *> &Body::shownList()
{
    return i1Shown() ? i1Images : i0Images;
}

const QVector<TiffData *> &Body::shownList() const
{
    return i1Shown() ? i1Images : i0Images;
}

SelectDataFiles *Body::shownSelector() const
{
    return i1Shown() ? ui.SelectI1Files : ui.SelectI0Files;
}

TiffData *Body::currentShownImage() const
{
    const QVector<TiffData *> &list = shownList();
    const int n = shownSelector()->ui->Selected->currentIndex();
    return n >= 0 && n < list.size() ? list.at(n) : nullptr;
}


int Body::halfWidth() const
{
    return intOf(ui.HWidth);
}

int Body::halfHeight() const
{
    return intOf(ui.VWidth);
}

void Body::readI1Files(QStringList files, bool clearFirst)
{
    readFiles(ui.SelectI1Files, files, clearFirst, true);
}

void Body::readI0Files(QStringList files, bool clearFirst)
{
    readFiles(ui.SelectI0Files, files, clearFirst, false);
}

// Cut and skip of a selector as the loader gets them.
static void runLimits(const SelectDataFiles *selector, int *skip, int *cutFirst, int *cutLast)
{
    *cutLast = std::max(0, intOf(selector->ui->CutLast));
    *cutFirst = std::max(0, intOf(selector->ui->CutFirst));
    *skip = intOf(selector->ui->Skip);
    if (*skip <= 0)
        *skip = 1;
}

int Body::imagesOfRun(bool i1, int nFiles) const
{
    int skip, cutFirst, cutLast;
    runLimits(i1 ? ui.SelectI1Files : ui.SelectI0Files, &skip, &cutFirst, &cutLast);
    const qint64 span = qint64(nFiles) - cutLast - cutFirst;
    return span <= 0 ? 0 : int((span + skip - 1) / skip);
}

QString Body::emptyLoadReason(bool i1, int nFiles) const
{
    if (nFiles <= 0)
        return QStringLiteral("no file was given to load");
    if (imagesOfRun(i1, nFiles) > 0)
        return QString();
    int skip, cutFirst, cutLast;
    runLimits(i1 ? ui.SelectI1Files : ui.SelectI0Files, &skip, &cutFirst, &cutLast);
    return QStringLiteral("the cut and skip fields leave no file of %1 to load (cut first %2, cut last %3, skip %4)")
        .arg(nFiles)
        .arg(cutFirst)
        .arg(cutLast)
        .arg(skip);
}

bool Body::seriesLoading(bool i1) const
{
    return i1 ? i1RunsAsked != i1RunsEnded : i0RunsAsked != i0RunsEnded;
}

void Body::readFiles(SelectDataFiles *selector, const QStringList &files, bool clearFirst, bool i1)
{
    if (clearFirst)
        clearSeries(i1, QStringLiteral("the %1 series was replaced").arg(i1 ? "I1" : "I0"));
    // A load that brings nothing still runs (and a "new" one has cleared
    // the series), but the caller learns why.
    lastLoadError = emptyLoadReason(i1, files.size());
    if (!lastLoadError.isEmpty())
        qDebug().noquote() << QStringLiteral("Nothing to load into the %1 series:").arg(i1 ? "I1" : "I0")
                           << lastLoadError;
    int skip, cutFirst, cutLast;
    runLimits(selector, &skip, &cutFirst, &cutLast);
    if (i1) {
        i1RunsAsked++;
        emit loadI1Files(files, skip, cutFirst, cutLast);
    } else {
        i0RunsAsked++;
        emit loadI0Files(files, skip, cutFirst, cutLast);
    }
}

void Body::loadedI1(TiffData *image, int index, int run)
{
    loadedImage(image, index, run, true);
}

void Body::loadedI0(TiffData *image, int index, int run)
{
    loadedImage(image, index, run, false);
}

void Body::loadedImage(TiffData *image, int index, int run, bool i1)
{
    if (shuttingDown) {
        delete image;
        return;
    }
    LoadTiff *loader = i1 ? i1Loader : i0Loader;
    // Images of a run that a later selection replaced are deleted here.
    if (!loader->acceptImage(image, run))
        return;
    SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    LoadReport &report = i1 ? i1LoadReport : i0LoadReport;
    // The image was read, whether or not it joins.
    if (batchAwait == (i1 ? BatchAwait::I1Load : BatchAwait::I0Load))
        batchAwaitArrived++;
    // A pixel outside a smaller image reads 0: an image of another size
    // would put a wrong point into the spectrum of every pixel it lacks.
    const QString refusal = sizeRefusal(image, i1);
    if (!refusal.isEmpty()) {
        qDebug().noquote() << "Image left out:" << refusal;
        report.leftOut << refusal;
        delete image;
        return;
    }
    // The other series may be the one about to be replaced: this one joins,
    // and the user is told.
    const QString mismatch = sizeMismatch(image, i1);
    if (!mismatch.isEmpty()) {
        qDebug().noquote() << "Image sizes differ:" << mismatch;
        report.sizeMismatch << mismatch;
    }
    // A scan reads every image of both series: the blocks after this one
    // would be longer than the blocks before.
    cutScanShort(QStringLiteral("images joined the %1 series").arg(i1 ? "I1" : "I0"));
    image->colorBar = ui.CBar;
    image->energy = selector->addFile(image->fileName, index);
    reportShortRefTable(selector, index, i1);
    list << image;
    seriesChanged();
    if (loader->busy.load(std::memory_order_relaxed) && !selector->ui->ShowLatest->isChecked())
        return;
    showXafsSpectrum();
    if (!i1)
        return;
    takeImageSize();
    if (selector->ui->ShowLatest->isChecked())
        showData(i1Images.size() - 1);
    selector->ui->Selected->setCurrentIndex(i1Images.size() - 1);
}

void Body::reportShortRefTable(SelectDataFiles *selector, int index, bool i1)
{
    const QString shortfall = selector->eofSetup->refTableShortfall(index);
    if (shortfall.isEmpty())
        return;
    // A loader's runs end in the order they were asked for, each after its
    // images: this image belongs to the run after the last one ended.
    const int load = (i1 ? i1RunsEnded : i0RunsEnded) + 1;
    int &reported = i1 ? i1ShortRefLoad : i0ShortRefLoad;
    if (reported == load)
        return;
    reported = load;
    const QString why = QStringLiteral("%1 series: %2").arg(QLatin1String(i1 ? "I1" : "I0"), shortfall);
    qDebug().noquote() << why;
    if (batchAwait == (i1 ? BatchAwait::I1Load : BatchAwait::I0Load) && batchAwaitRun == load)
        batchLog(QStringLiteral("Err: %1: %2\n").arg(batchAwaitLine, why));
    else
        Notice::failure(this, tr("The reference scan file has too few energies for the series."), why);
}

QString Body::sizeRefusal(const TiffData *image, bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    if (list.isEmpty())
        return QString();
    const TiffData *first = list.first();
    if (image->width == first->width && image->height == first->height)
        return QString();
    return QStringLiteral("%1: the image is %2 x %3, not %4 x %5 as the %6 series; it was left out")
        .arg(image->fileName)
        .arg(image->width)
        .arg(image->height)
        .arg(first->width)
        .arg(first->height)
        .arg(i1 ? "I1" : "I0");
}

QString Body::sizeMismatch(const TiffData *image, bool i1) const
{
    const QVector<TiffData *> &own = i1 ? i1Images : i0Images;
    const QVector<TiffData *> &other = i1 ? i0Images : i1Images;
    if (!own.isEmpty() || other.isEmpty())
        return QString();
    const TiffData *first = other.first();
    if (image->width == first->width && image->height == first->height)
        return QString();
    return QStringLiteral("the %1 images are %2 x %3 but the %4 images are %5 x %6: spectra read 0 where an image "
                          "has no pixel")
        .arg(i1 ? "I1" : "I0")
        .arg(image->width)
        .arg(image->height)
        .arg(i1 ? "I0" : "I1")
        .arg(first->width)
        .arg(first->height);
}

void Body::takeImageSize()
{
    imageW = int(i1Images.first()->width);
    imageH = int(i1Images.first()->height);
    // A shift map of another size belongs to other images: kept, it would
    // shift the wrong pixels and be saved with a size the body does not have.
    const int mapW = shiftMap.width();
    const int mapH = shiftMap.height();
    if ((mapW > 0 || mapH > 0) && (mapW != imageW || mapH != imageH)) {
        qDebug().noquote() << QStringLiteral("The energy-shift map of %1 x %2 does not fit the images of %3 x %4: "
                                             "the map is cleared")
                                  .arg(mapW)
                                  .arg(mapH)
                                  .arg(imageW)
                                  .arg(imageH);
        clearShiftMap();
    }
    ui.SeekBar->setMaximum(i1Images.size() - 1);
}

void Body::i1LoadFinished()
{
    if (shuttingDown)
        return;
    i1RunsEnded++;
    if (!i1Images.isEmpty()) {
        takeImageSize();
        showXafsSpectrum();
    }
    loadFinished(true);
}

void Body::i0LoadFinished()
{
    if (shuttingDown)
        return;
    i0RunsEnded++;
    if (!i0Images.isEmpty())
        showXafsSpectrum();
    loadFinished(false);
}

void Body::loadFinished(bool i1)
{
    LoadReport report;
    std::swap(report, i1 ? i1LoadReport : i0LoadReport);
    const BatchAwait what = i1 ? BatchAwait::I1Load : BatchAwait::I0Load;
    if (batchAwaits(what)) {
        for (const QString &r : qAsConst(report.leftOut))
            batchLog(QStringLiteral("Err: %1: %2\n").arg(batchAwaitLine, r));
        for (const QString &r : qAsConst(report.sizeMismatch))
            batchLog(QStringLiteral("Warn: %1: %2\n").arg(batchAwaitLine, r));
    } else if (!report.leftOut.isEmpty() || !report.sizeMismatch.isEmpty()) {
        const QString series = i1 ? QStringLiteral("I1") : QStringLiteral("I0");
        const QString whatHappened =
            !report.leftOut.isEmpty()
                ? tr("Images were left out of the %1 series.").arg(series)
                : tr("The %1 images do not match the %2 images in size.").arg(series, i1 ? "I0" : "I1");
        Notice::failure(this, whatHappened, (report.leftOut + report.sizeMismatch).join(QLatin1Char('\n')));
    }
    emit seriesLoadFinished(i1);
    batchOperationEnded(what);
}

void Body::clearI1Files()
{
    clearSeries(true, QStringLiteral("the I1 series was cleared"));
}

void Body::clearI0Files()
{
    clearSeries(false, QStringLiteral("the I0 series was cleared"));
}

void Body::clearSeries(bool i1, const QString &why)
{
    // A scan cannot go on without the images it reads: the blocks left would
    // be built from another series, or from none.
    cutScanShort(why);
    // Runs still loading for this series are outdated from now on: their
    // images are dropped, so a new selection leaves only the new series.
    (i1 ? i1Loader : i0Loader)->dropEarlierRuns();
    QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    // The display goes blank only when it shows an image of the cleared
    // series; a result map on view stays.
    if (list.contains(ui.dispA->data)) {
        ui.dispA->setImage(nullptr);
        if (!ui.dispA->resultMode)
            ui.dispA->result = nullptr;
    }
    (i1 ? ui.SelectI1Files : ui.SelectI0Files)->clearFiles();
    if (i1)
        imgProc.setImage(nullptr);
    deleteTiffDataList(list);
    // What the runs so far found concerns images that are gone.
    (i1 ? i1LoadReport : i0LoadReport) = LoadReport();
    ++seriesCleared;
    seriesChanged();
}

void Body::showData(int n)
{
    ui.SeekBar->setValue(n);
    const QVector<TiffData *> &list = shownList();
    if (n < 0 || n >= list.size())
        return;
    ui.dispA->setImage(list.at(n));
    ui.dispA->update();
    // The alignment panel works on I1 images only.
    if (i1Shown())
        imgProc.setImage(list.at(n));
}

void Body::seekImage(int n)
{
    showData(n);
}

void Body::selectedDataI0(bool)
{
    showData(shownSelector()->ui->Selected->currentIndex());
}

void Body::prev()
{
    shownSelector()->prev();
    showedAnotherImage();
}

void Body::next()
{
    shownSelector()->next();
    showedAnotherImage();
}

void Body::sliderMoved(int n)
{
    shownSelector()->select(n);
    const QVector<TiffData *> &list = shownList();
    if (n < 0 || n >= list.size())
        return;
    plotWindow->markerEnergy = list.at(n)->energy;
    plotWindow->update();
    showedAnotherImage();
}

void Body::showShiftMap(bool)
{
    // A map without a rendered image is not shown; but leaving the view
    // always leaves it, or a map cleared while shown would keep the display
    // blank in every other view.
    if (!shiftMap.imgValid && ui.ShowShiftMap->isChecked())
        return;
    ui.dispA->resultMode = ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked();
    ui.dispA->result = &shiftMap;
    ui.dispA->update();
}

void Body::showResAnalysis(bool)
{
    ui.dispA->result = selectedResult();
    ui.dispA->resultMode = ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked();
    ui.dispA->update();
}

void Body::cBarUpdating()
{
    if (ui.ShowShiftMap->isChecked()) {
        if (shiftMap.imgValid)
            shiftMap.genImg();
    } else if (ui.ShowResAnalysis->isChecked()) {
        setupResAnalysisImage();
    } else if (TiffData *img = currentShownImage()) {
        img->makeImage();
    }
    ui.dispA->update();
}

void Body::cBarUpdated()
{
    if (ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked() || !currentShownImage()) {
        cBarUpdating();
        return;
    }
    for (TiffData *img : shownList())
        img->makeImage();
    ui.dispA->update();
}

void Body::showProcImg(bool on)
{
    Analyzed2DRes *r = selectedResult();
    if (!r)
        return;
    r->selectProcImg(on);
    update();
    ui.dispA->update();
}

void Body::deglitch()
{
    Analyzed2DRes *r = selectedResult();
    if (!r)
        return;
    r->deglitchFactor = ui.DeGlitchFactor->text().toDouble();
    r->deglitchRange = ui.DeGlitchRatio->text().toDouble();
    r->showProc = true;
    r->genImg();
    r->deglitch();
    update();
    ui.dispA->update();
}

void Body::showAnalyzedVals()
{
    Analyzed2DRes *r = selectedResult();
    if (!r)
        return;
    qDebug() << "vals of " << r->name;
    for (int y = 0; y < r->height(); y++)
        for (int x = 0; x < r->width(); x++)
            qDebug() << QString::asprintf("%4d %4d %15.6f %15.6f", x, y, r->valueAt(x, y),
                                          r->procValueAt(x, y));
}
