// The main window's image series: loading, clearing and browsing the I1 and
// I0 images, the display views and the per-image tools.
#include "Body.h"

#include <QDebug>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Analyzer.h"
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
    report.read++;
    // A pixel outside a smaller image reads 0: an image of another size
    // would put a wrong point into the spectrum of every pixel it lacks.
    // Until the series has its size, images of every size join; the end of
    // the load leaves out those of another size than most.
    if ((i1 ? i1Sized : i0Sized) && !list.isEmpty()) {
        const TiffData *first = list.first();
        const QString refusal = sizeRefusal(image, QSize(int(first->width), int(first->height)), i1);
        if (!refusal.isEmpty()) {
            qDebug().noquote() << "Image left out:" << refusal;
            report.leftOut << refusal;
            delete image;
            return;
        }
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
    showLatestSoon(i1);
}

void Body::showLatestSoon(bool i1)
{
    (i1 ? i1LatestDue : i0LatestDue) = true;
    if (!latestShow->isActive())
        latestShow->start();
}

void Body::showLatestArrived()
{
    latestShow->stop();
    const bool i1 = i1LatestDue;
    const bool i0 = i0LatestDue;
    i1LatestDue = i0LatestDue = false;
    if (shuttingDown || (!i1 && !i0))
        return;
    showXafsSpectrum();
    // The series may have been cleared since.
    if (!i1 || i1Images.isEmpty())
        return;
    takeImageSize();
    SelectDataFiles *selector = ui.SelectI1Files;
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

void Body::unreadableI1(const QString &fileName, const QString &reason, int run)
{
    unreadableImage(fileName, reason, run, true);
}

void Body::unreadableI0(const QString &fileName, const QString &reason, int run)
{
    unreadableImage(fileName, reason, run, false);
}

void Body::unreadableImage(const QString &fileName, const QString &reason, int run, bool i1)
{
    // A file of a run that a later selection replaced concerns no series.
    if (shuttingDown || !(i1 ? i1Loader : i0Loader)->isCurrentRun(run))
        return;
    (i1 ? i1LoadReport : i0LoadReport).unreadable << QStringLiteral("%1 (%2)").arg(fileName, reason);
}

QString Body::sizeRefusal(const TiffData *image, const QSize &size, bool i1) const
{
    if (int(image->width) == size.width() && int(image->height) == size.height())
        return QString();
    return QStringLiteral("%1: the image is %2 x %3, not %4 x %5 as the %6 series; it was left out")
        .arg(image->fileName)
        .arg(image->width)
        .arg(image->height)
        .arg(size.width())
        .arg(size.height())
        .arg(i1 ? "I1" : "I0");
}

QString Body::sizeMismatch(bool i1) const
{
    const QVector<TiffData *> &own = i1 ? i1Images : i0Images;
    const QVector<TiffData *> &other = i1 ? i0Images : i1Images;
    // A series still loading is compared when it has its size.
    if (own.isEmpty() || other.isEmpty() || !(i1 ? i0Sized : i1Sized))
        return QString();
    const TiffData *image = own.first();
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

void Body::leaveOut(bool i1, int k)
{
    QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    TiffData *image = list.takeAt(k);
    if (ui.dispA->data == image) {
        ui.dispA->setImage(nullptr);
        if (!ui.dispA->resultMode)
            ui.dispA->result = nullptr;
    }
    if (i1)
        imgProc.setImage(nullptr);
    // The list is in step again before the selector may show another image.
    (i1 ? ui.SelectI1Files : ui.SelectI0Files)->removeFile(k);
    delete image;
}

void Body::settleSeries(bool i1)
{
    QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    LoadReport &report = i1 ? i1LoadReport : i0LoadReport;
    bool &sized = i1 ? i1Sized : i0Sized;
    if (list.isEmpty())
        return;
    if (!sized) {
        // The size most images share; on a tie the first image's.
        QVector<QPair<QSize, int>> counts;
        for (const TiffData *image : qAsConst(list)) {
            const QSize s(int(image->width), int(image->height));
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const QPair<QSize, int> &c) { return c.first == s; });
            if (it == counts.end())
                counts << qMakePair(s, 1);
            else
                it->second++;
        }
        QPair<QSize, int> most = counts.first();
        for (const QPair<QSize, int> &c : qAsConst(counts))
            if (c.second > most.second)
                most = c;
        QStringList leftOut;
        for (int k = list.size() - 1; k >= 0; --k) {
            const QString refusal = sizeRefusal(list.at(k), most.first, i1);
            if (refusal.isEmpty())
                continue;
            qDebug().noquote() << "Image left out:" << refusal;
            leftOut.prepend(refusal);
            leaveOut(i1, k);
        }
        report.leftOut << leftOut;
        if (!leftOut.isEmpty()) {
            // A new image may now lie where a deleted one was.
            ++seriesCleared;
            seriesChanged();
            if (i1Shown() == i1)
                showData(shownSelector()->ui->Selected->currentIndex());
        }
        sized = true;
        // The other series may be the one about to be replaced: this one
        // stays, and the user is told.
        const QString mismatch = sizeMismatch(i1);
        if (!mismatch.isEmpty()) {
            qDebug().noquote() << "Image sizes differ:" << mismatch;
            report.sizeMismatch << mismatch;
        }
    }
    const QString series = i1 ? QStringLiteral("I1") : QStringLiteral("I0");
    const QPair<QString, QString> checks[] = {
        {tr("The energies of the %1 series do not ascend.").arg(series), energyOrderFault(i1)},
        {tr("The energies of the %1 series are read from part of a number.").arg(series), energyNameFault(i1)},
        {tr("Every image of the %1 series has the same energy.").arg(series), energySameFault(i1)},
        {tr("The pattern finds no energy in names of the %1 series.").arg(series), energyIndexFault(i1)},
        {tr("The energies of the %1 series follow the file order, not the numbers in the names.").arg(series),
         energyPlaceFault(i1)},
    };
    report.energyWarnings.clear();
    for (const QPair<QString, QString> &check : checks) {
        if (check.second.isEmpty())
            continue;
        qDebug().noquote() << check.second;
        report.energyWarnings << check;
    }
}

void Body::setImageSize(int w, int h)
{
    const bool known = imageW > 0 && imageH > 0;
    imageW = w;
    imageH = h;
    if (!known)
        ui.dispA->holdInsideImage(w, h);
}

void Body::takeImageSize()
{
    setImageSize(int(i1Images.first()->width), int(i1Images.first()->height));
    // A shift map of another size belongs to other images: kept, it would
    // shift the wrong pixels and be saved with a size the body does not have.
    // Until the series has its size, its first image may be one that the end
    // of the load leaves out.
    const int mapW = shiftMap.width();
    const int mapH = shiftMap.height();
    if (i1Sized && (mapW > 0 || mapH > 0) && (mapW != imageW || mapH != imageH)) {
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
    // The images of the run that are still to be shown are shown before
    // the run's end is taken.
    showLatestArrived();
    i1RunsEnded++;
    if (!seriesLoading(true))
        settleSeries(true);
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
    showLatestArrived();
    i0RunsEnded++;
    if (!seriesLoading(false))
        settleSeries(false);
    if (!i0Images.isEmpty())
        showXafsSpectrum();
    loadFinished(false);
}

// The first few items of a list, then how many more: on one line ("a; b;
// c and 2 more"), or each on a line of its own.
static QString firstFew(const QStringList &items, bool oneLine)
{
    const int shown = 3;
    QString text = items.mid(0, shown).join(oneLine ? QStringLiteral("; ") : QStringLiteral("\n"));
    if (items.size() > shown)
        text += (oneLine ? QStringLiteral(" ") : QStringLiteral("\n"))
                + QStringLiteral("and %1 more").arg(items.size() - shown);
    return text;
}

void Body::loadFinished(bool i1)
{
    LoadReport report;
    std::swap(report, i1 ? i1LoadReport : i0LoadReport);
    const BatchAwait what = i1 ? BatchAwait::I1Load : BatchAwait::I0Load;
    const QString series = i1 ? QStringLiteral("I1") : QStringLiteral("I0");
    if (batchAwaits(what)) {
        if (batchAwaitArrived < batchAwaitExpected) {
            QString line = QStringLiteral("%1 of %2 image files could not be read")
                               .arg(batchAwaitExpected - batchAwaitArrived)
                               .arg(batchAwaitExpected);
            if (!report.unreadable.isEmpty())
                line += QStringLiteral(": ") + firstFew(report.unreadable, true);
            batchLog(QStringLiteral("Err: %1: %2\n").arg(batchAwaitLine, line));
        }
        for (const QString &r : qAsConst(report.leftOut))
            batchLog(QStringLiteral("Err: %1: %2\n").arg(batchAwaitLine, r));
        for (const QString &r : qAsConst(report.sizeMismatch))
            batchLog(QStringLiteral("Warn: %1: %2\n").arg(batchAwaitLine, r));
        for (const QPair<QString, QString> &w : qAsConst(report.energyWarnings))
            batchLog(QStringLiteral("Warn: %1: %2\n").arg(batchAwaitLine, w.second));
    } else {
        // One notice for the load; its first concern heads it.
        QString whatHappened;
        QStringList why;
        auto add = [&](const QStringList &lines, const QString &headline) {
            if (lines.isEmpty())
                return;
            if (whatHappened.isEmpty())
                whatHappened = headline;
            why << lines;
        };
        if (!report.unreadable.isEmpty())
            add({QStringLiteral("%1 of %2 image files could not be read:\n%3")
                     .arg(report.unreadable.size())
                     .arg(report.unreadable.size() + report.read)
                     .arg(firstFew(report.unreadable, false))},
                tr("Image files of the %1 series could not be read.").arg(series));
        add(report.leftOut, tr("Images were left out of the %1 series.").arg(series));
        for (const QPair<QString, QString> &w : qAsConst(report.energyWarnings))
            add({w.second}, w.first);
        add(report.sizeMismatch,
            tr("The %1 images do not match the %2 images in size.").arg(series, i1 ? "I0" : "I1"));
        if (!why.isEmpty())
            Notice::failure(this, whatHappened, why.join(QLatin1Char('\n')));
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
    (i1 ? i1Sized : i0Sized) = false;
    // What the runs so far found concerns images that are gone.
    (i1 ? i1LoadReport : i0LoadReport) = LoadReport();
    ++seriesCleared;
    seriesChanged();
    // The curves drawn from the series go with it: the cursor spectrum is
    // drawn from what is left, and the profiles of a view that read the
    // series are empty until the cursor moves again.
    showXafsSpectrum();
    if (!i1 || i1Shown()) {
        ui.HCross->profile = Spectrum();
        ui.VCross->profile = Spectrum();
        ui.HCross->update();
        ui.VCross->update();
    }
    // Without I1 images there is no spectrum to fit: the last fit's
    // results go. With I1 images left, the spectrum above was fitted again.
    if (i1Images.isEmpty() && analyzer)
        analyzer->clearLCFResults();
    // The value read from an image of the series is gone with it.
    if (i1 == i1Shown() && !ui.ShowResAnalysis->isChecked())
        ui.Value->clear();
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
    // The bar labels the map from now on, not the image the view switch
    // passed through on its way (a save before the next paint reads it).
    ui.dispA->labelColorBar();
    ui.dispA->update();
}

void Body::showResAnalysis(bool)
{
    showProcBoxOfSelected();
    ui.dispA->result = selectedResult();
    ui.dispA->resultMode = ui.ShowShiftMap->isChecked() || ui.ShowResAnalysis->isChecked();
    ui.dispA->labelColorBar();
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
    if (!r) {
        // Nothing to show: the box reads so again.
        showProcBoxOfSelected();
        return;
    }
    r->selectProcImg(on);
    update();
    showRemadeMaps();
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
    showRemadeMaps();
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
