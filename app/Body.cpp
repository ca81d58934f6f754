#include "Body.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QThread>
#include <cmath>

#include "AnalyzeProc.h"
#include "CmdLine.h"
#include "ColorBar.h"
#include "ColorScale.h"
#include "CrossSView.h"
#include "ElementTables.h"
#include "ImgDispA.h"
#include "LoadTiff.h"
#include "EOFSetup.h"
#include "ScreenPixel.h"
#include "SelectDataFiles.h"
#include "ui_SelectDataFiles.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "VPushButton.h"

namespace {

// Decimal integer of a form field; text that is no number reads 0.
int intOf(const QLineEdit *e)
{
    return e->text().toInt();
}

} // namespace

Body::Body(QWidget *parent)
    : QMainWindow(parent)
{
    loadVictoreenTable();

    // Types that travel through queued connections between the threads.
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    AnalyzeProc::registerMetaTypes();
    qRegisterMetaType<CmdLine>("CmdLine");
    qRegisterMetaType<TiffData *>("TiffData*");

    ui.setupUi(this);
    mainColorBar = ui.CBar;
    ui.CBarAll->setText(tr("Set All"));
    connect(ui.CBar, SIGNAL(cBarUpdating()), this, SLOT(cBarUpdating()));
    connect(ui.CBarAll, SIGNAL(clicked()), this, SLOT(cBarUpdated()));
    viewGroup.addButton(ui.ShowData, 0);
    viewGroup.addButton(ui.ShowI0, 1);
    viewGroup.addButton(ui.ShowShiftMap, 2);
    viewGroup.addButton(ui.ShowResAnalysis, 3);
    imageW = imageH = -1;
    shiftMap.setNo(0);
    ui.HCross->orientation = 0;
    ui.VCross->orientation = 1;

    setupDataFiles();
    setupViewConnections();
    setupTavrix();
    setupProcButtons();
    connect(ui.CheckVals, SIGNAL(clicked()), this, SLOT(showAnalyzedVals()));
    disableToolsNotBuilt();
}

Body::~Body()
{
    // Stop the workers before anything they use goes away: a loader stops
    // the run it is reading once its runs are outdated.
    i1Loader->dropEarlierRuns();
    i0Loader->dropEarlierRuns();
    for (QThread *t : {i1Thread, i0Thread})
        t->quit();
    for (QThread *t : {i1Thread, i0Thread})
        t->wait();
    // Images handed over but not yet delivered are freed, not shown.
    shuttingDown = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete i1Loader;
    delete i0Loader;
    delete i1Thread;
    delete i0Thread;
    deleteTiffDataList(i1Images);
    deleteTiffDataList(i0Images);
    qDeleteAll(childWindows);
    childWindows.clear();
    if (mainColorBar == ui.CBar)
        mainColorBar = nullptr;
}

void Body::closeEvent(QCloseEvent *event)
{
    emit finishing();
    event->accept();
}

// Tool windows that are not part of this build yet: their buttons stay
// visible but cannot be pressed.
void Body::disableToolsNotBuilt()
{
    for (QWidget *w : QList<QWidget *>{ui.ShowImgProc, ui.OpenCalibCtrl, ui.ShowAnalyzer, ui.BatchCtrlB,
                                       ui.SaveImage, ui.SaveData, ui.SaveDataCfgB, ui.SaveFlatDark,
                                       ui.SaveEachSpectrum, ui.NormalizeEShift, ui.ExecFourierA})
        w->setEnabled(false);
}

void Body::setupDataFiles()
{
    ui.SelectI1Files->ui->Select->setText(tr("I1 Data"));
    ui.SelectI1Files->eofSetup->setWindowTitle(tr("I1 Data"));
    ui.SelectI0Files->ui->Select->setText(tr("I0 Data"));
    ui.SelectI0Files->eofSetup->setWindowTitle(tr("I0 Data"));

    auto startLoader = [this](QThread *&thread, LoadTiff *&loader, void (Body::*load)(QStringList, int, int, int),
                              void (Body::*loaded)(TiffData *, int, int), void (Body::*finished)()) {
        thread = new QThread;
        loader = new LoadTiff;
        loader->moveToThread(thread);
        connect(this, load, loader, &LoadTiff::loadTiffs);
        connect(loader, &LoadTiff::loaded, this, loaded);
        // The main window takes the finished state before a batch caller
        // hears that the load is done.
        connect(loader, &LoadTiff::finishLoadFiles, this, finished);
        connect(loader, &LoadTiff::finishLoadFiles, this, &Body::finishBatchExec);
        thread->start(QThread::InheritPriority);
    };
    startLoader(i1Thread, i1Loader, &Body::loadI1Files, &Body::loadedI1, &Body::i1LoadFinished);
    startLoader(i0Thread, i0Loader, &Body::loadI0Files, &Body::loadedI0, &Body::i0LoadFinished);

    connect(ui.SelectI1Files, &SelectDataFiles::filesSelected, this, &Body::readI1Files);
    connect(ui.SelectI0Files, &SelectDataFiles::filesSelected, this, &Body::readI0Files);
    connect(ui.SelectI1Files, &SelectDataFiles::clear, this, &Body::clearI1Files);
    connect(ui.SelectI0Files, &SelectDataFiles::clear, this, &Body::clearI0Files);
    connect(ui.SelectI1Files, SIGNAL(currentIndexChanged( int )), this, SLOT(showData( int )));
}

void Body::setupViewConnections()
{
    connect(ui.ShowData, SIGNAL(toggled( bool )), this, SLOT(selectedDataI0( bool )));
    connect(ui.Prev, SIGNAL(clicked()), this, SLOT(prev()));
    connect(ui.Next, SIGNAL(clicked()), this, SLOT(next()));
    connect(ui.SeekBar, SIGNAL(sliderMoved( int )), this, SLOT(sliderMoved( int )));
    connect(ui.ZoomIn, SIGNAL(clicked()), ui.dispA, SLOT(setViewWAsSelectedArea()));
    connect(ui.ResetScale, SIGNAL(clicked()), ui.dispA, SLOT(resetImageViewWindow()));
    connect(ui.dispA, SIGNAL(mouseMoved( double, double )), this, SLOT(showXafsSpectrum( double, double )));
    connect(ui.dispA, SIGNAL(drawImage2( QPainter * )), this, SLOT(draw( QPainter * )));
    connect(ui.dispA, SIGNAL(mouseMoved0()), this, SLOT(onMouseMovedInDispA()));
    connect(ui.ShowShiftMap, &QRadioButton::toggled, this, &Body::showShiftMap);
    connect(ui.ShowResAnalysis, &QRadioButton::toggled, this, &Body::showResAnalysis);
}

void Body::setupTavrix()
{
    plotWindow = new Tavrix;
    plotWindow->setWindowTitle(tr("Spectrum at the position"));
    plotWindow->show();
    childWindows << plotWindow;
    connect(ui.ShowTavrix, &QPushButton::clicked, plotWindow, &Tavrix::show);
}

void Body::setupProcButtons()
{
    connect(ui.DeGlitch, &QPushButton::clicked, this, &Body::deglitch);
    connect(ui.ShowProcImg, &QCheckBox::toggled, this, &Body::showProcImg);
}

// ---------------------------------------------------------------------------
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

Analyzed2DRes *Body::selectedResult() const
{
    return nullptr;
}

bool Body::victoreenBackground() const
{
    // Straight background lines until the calibration panel offers the choice.
    return false;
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

void Body::readFiles(SelectDataFiles *selector, const QStringList &files, bool clearFirst, bool i1)
{
    if (clearFirst)
        clearSeries(i1);
    const int cutLast = std::max(0, intOf(selector->ui->CutLast));
    const int cutFirst = std::max(0, intOf(selector->ui->CutFirst));
    int skip = intOf(selector->ui->Skip);
    if (skip <= 0)
        skip = 1;
    if (i1)
        emit loadI1Files(files, skip, cutFirst, cutLast);
    else
        emit loadI0Files(files, skip, cutFirst, cutLast);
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
    image->colorBar = ui.CBar;
    image->energy = selector->addFile(image->fileName, index);
    list << image;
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

void Body::takeImageSize()
{
    imageW = int(i1Images.first()->width);
    imageH = int(i1Images.first()->height);
    ui.SeekBar->setMaximum(i1Images.size() - 1);
}

void Body::i1LoadFinished()
{
    if (shuttingDown || i1Images.isEmpty())
        return;
    takeImageSize();
    showXafsSpectrum();
}

void Body::i0LoadFinished()
{
    if (shuttingDown || i0Images.isEmpty())
        return;
    showXafsSpectrum();
}

void Body::clearI1Files()
{
    clearSeries(true);
}

void Body::clearI0Files()
{
    clearSeries(false);
}

void Body::clearSeries(bool i1)
{
    // Runs still loading for this series are outdated from now on: their
    // images are dropped, so a new selection leaves only the new series.
    (i1 ? i1Loader : i0Loader)->dropEarlierRuns();
    ui.dispA->setImage(nullptr);
    ui.dispA->result = nullptr;
    (i1 ? ui.SelectI1Files : ui.SelectI0Files)->clearFiles();
    deleteTiffDataList(i1 ? i1Images : i0Images);
}

void Body::showData(int n)
{
    ui.SeekBar->setValue(n);
    const QVector<TiffData *> &list = shownList();
    if (n < 0 || n >= list.size())
        return;
    ui.dispA->setImage(list.at(n));
    ui.dispA->update();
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
}

void Body::next()
{
    shownSelector()->next();
}

void Body::sliderMoved(int n)
{
    shownSelector()->select(n);
    const QVector<TiffData *> &list = shownList();
    if (n < 0 || n >= list.size())
        return;
    plotWindow->markerEnergy = list.at(n)->energy;
    plotWindow->update();
}

void Body::showShiftMap(bool)
{
    if (!shiftMap.imgValid)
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
        if (Analyzed2DRes *r = selectedResult())
            r->genImg();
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

void Body::setImgShift(int dx, int dy)
{
    const int n = ui.SelectI1Files->ui->Selected->currentIndex();
    if (n < 0 || n >= i1Images.size())
        return;
    i1Images[n]->xShift = dx;
    i1Images[n]->yShift = dy;
}

void Body::clearAllShifts()
{
    for (TiffData *img : i1Images) {
        img->xShift = 0;
        img->yShift = 0;
    }
}

// ---------------------------------------------------------------------------
// Cursor spectrum and profiles

Spectrum Body::xafsSpectrumAt(int x, int y, int dx, int dy) const
{
    Spectrum s;
    spectraAt(x, y, dx, dy, &s, nullptr);
    return s;
}

Spectrum Body::rawSpectrumAt(int x, int y, int dx, int dy) const
{
    Spectrum s;
    if (x < 0 || y < 0 || x >= imageW || y >= imageH)
        return s;
    s.reserve(i1Images.size());
    for (const TiffData *img : i1Images)
        s.addPoint(img->energy, img->boxSum(x, y, dx, dy));
    return s;
}

void Body::spectraAt(int x, int y, int dx, int dy, Spectrum *xafs, Spectrum *raw) const
{
    if (x < 0 || y < 0 || x >= imageW || y >= imageH)
        return;
    xafs->reserve(i1Images.size());
    if (raw)
        raw->reserve(i1Images.size());
    const bool fluo = ui.FluoType->isChecked();
    for (const TiffData *img : i1Images) {
        const double e = img->energy;
        const double s1 = img->boxSum(x, y, dx, dy);
        const double s0 = interpolateBoxSum(i0Images, e, x, y, dx, dy);
        double v;
        if (fluo)
            v = s1 / s0;
        else if (s1 * s0 > 0)
            v = std::log(s0 / s1);
        else
            v = 1;
        xafs->addPoint(e, v);
        if (raw)
            raw->addPoint(e, s1);
    }
}

Spectrum Body::hProfileAt(int y, int dx, int dy, bool i1) const
{
    return profileAt(true, y, dx, dy, i1);
}

Spectrum Body::vProfileAt(int x, int dx, int dy, bool i1) const
{
    return profileAt(false, x, dx, dy, i1);
}

Spectrum Body::profileAt(bool alongRow, int line, int dx, int dy, bool i1) const
{
    Spectrum s;
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const int n = shownSelector()->ui->Selected->currentIndex();
    const int lines = alongRow ? imageH : imageW;
    const int length = alongRow ? imageW : imageH;
    if (list.isEmpty() || n < 0 || n >= list.size() || line < 0 || line >= lines || length <= 0)
        return s;
    const TiffData *img = list.at(n);
    // The box sums of the whole line at once, and for the I1 view those of
    // the two I0 images that the interpolation at this image's energy uses.
    std::vector<double> s1(static_cast<size_t>(length)), s0a, s0b;
    img->boxSumsAlongLine(alongRow, line, dx, dy, length, s1.data());
    int a = -1, b = -1;
    if (i1) {
        interpolationPair(i0Images, img->energy, a, b);
        for (auto [k, sums] : {std::make_pair(a, &s0a), std::make_pair(b, &s0b)}) {
            if (k < 0)
                continue;
            sums->assign(size_t(length), 0.0);
            if (const TiffData *i0 = i0Images.at(k))
                i0->boxSumsAlongLine(alongRow, line, dx, dy, length, sums->data());
        }
    }
    const double ea = a >= 0 && i0Images.at(a) ? i0Images.at(a)->energy : 0;
    const double eb = b >= 0 && i0Images.at(b) ? i0Images.at(b)->energy : 0;
    s.reserve(length);
    for (int c = 0; c < length; c++) {
        const double v = s1[size_t(c)];
        if (!i1) {
            s.addPoint(c, v);
            continue;
        }
        double i0Sum = 1.0; // no I0 images
        if (a >= 0)
            i0Sum = a == b ? s0a[size_t(c)] : linearInterpolate(img->energy, ea, s0a[size_t(c)], eb, s0b[size_t(c)]);
        s.addPoint(c, v * i0Sum > 0 ? std::log(i0Sum / v) : 1);
    }
    return s;
}

void Body::showXafsSpectrum(double x, double y)
{
    cursorX = toScreenPixel(x); // truncated toward zero
    cursorY = toScreenPixel(y);
    showXafsSpectrum();
}

void Body::showXafsSpectrum()
{
    const TiffData *shown = currentShownImage();
    plotWindow->markerEnergy = shown ? shown->energy : -1;
    plotWindow->update();

    // The shift map value of the pixel; 0 outside the map (or without one).
    const double d = shiftMap.valueAt(cursorX, cursorY);

    // The absorption spectrum and the raw I1 sums come from one pass over the
    // I1 box sums.
    Spectrum mu, raw;
    spectraAt(cursorX, cursorY, halfWidth(), halfHeight(), &mu, &raw);
    const XafsSpectrum xs(mu, victoreenBackground(), d);
    const double dE = plotWindow->setXafsSpectrum(xs);

    ui.Position->setText(QString::asprintf("(% 4d, % 4d)", cursorX, cursorY));
    ui.EShiftOnTbl->setText(QString::asprintf("%5.2f", d));
    ui.EShiftFromStd->setText(QString::asprintf("%5.2f", dE));
    plotWindow->rawSum = raw;
}

void Body::onMouseMovedInDispA()
{
    const ChCoord &c = ui.dispA->coord;
    const QPoint m = ui.dispA->mouse.current;
    const int px = toScreenPixel(c.screenToRealX(m.x()));
    const int py = toScreenPixel(c.screenToRealY(m.y()));
    const bool i1 = i1Shown();

    ui.HCross->profile = hProfileAt(py, 1, halfHeight(), i1);
    ui.HCross->cursor = px;
    ui.HCross->update();
    ui.VCross->profile = vProfileAt(px, halfWidth(), 1, i1);
    ui.VCross->cursor = py;
    ui.VCross->update();

    double value;
    if (ui.ShowResAnalysis->isChecked()) {
        Analyzed2DRes *r = selectedResult();
        if (!r)
            return;
        value = r->showProc ? r->procValueAt(px, py) : r->valueAt(px, py);
    } else {
        const TiffData *img = currentShownImage();
        if (!img)
            return;
        value = img->pixelAt(px, py);
    }
    ui.Value->setText(withThousandsSeparators(QString::number(value, 'g', 6)));
}

void Body::draw(QPainter *painter)
{
    const ChCoord &c = ui.dispA->coord;
    auto X = [&](double v) { return toScreenPixel(c.realToScreenX(v)); };
    auto Y = [&](double v) { return toScreenPixel(c.realToScreenY(v)); };
    auto DX = [&](double v) { return toScreenPixel(c.realToScreenDX(v)); };
    auto DY = [&](double v) { return toScreenPixel(c.realToScreenDY(v)); };
    const int a = std::abs(halfWidth()), b = std::abs(halfHeight());

    painter->setPen(QPen(QColor(255, 0, 0), 2));
    painter->drawRect(X(cursorX - a), Y(cursorY - b), DX(2 * a + 1), DY(2 * b + 1));
    painter->setPen(QPen(QColor(192, 192, 0), 1));
    painter->drawLine(X(cursorX), Y(0), X(cursorX), Y(imageH));
    painter->drawLine(X(0), Y(cursorY), X(imageW), Y(cursorY));
    if (ui.dispA->selecting || ui.dispA->selected) {
        const QRectF &s = ui.dispA->selection;
        painter->setPen(QPen(QColor(192, 192, 255), 1));
        painter->drawRect(X(s.x()), Y(s.y()), DX(s.width()), DY(s.height()));
    }
    ui.CBar->update();
}
