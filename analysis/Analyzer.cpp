// The analysis window: construction and wiring, the reference rows, the
// worker thread, the requests and the LCF/MLCF answers (the scan channel's
// side is in AnalyzerScanChannel.cpp).
#include "Analyzer.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPen>
#include <QThread>

#include <algorithm>

#include "AElemsConds.h"
#include "AnalyzeProc.h"
#include "ElemCtrl.h"
#include "LCFReference.h"
#include "ScanChannel.h"
#include "ScreenFit.h"
#include "Tavrix.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

namespace {
// Each reference row added grows the window by this much.
const int RefRowHeight = 22;
} // namespace

Analyzer::Analyzer(QWidget *parent)
    : QFrame(parent)
{
    ui.setupUi(this);

    inSetCorrelation = false;
    modeGroup = new QButtonGroup;
    modeGroup->addButton(ui.DoMLCFA);
    modeGroup->addButton(ui.DoRAA);
    modeGroup->addButton(ui.DoElemA);
    ui.DoMLCFA->setChecked(true);

    refSelGroup = new QButtonGroup;

    view = new Tavrix;
    view->setWindowTitle(tr("Analyzing Spectrum"));
    // The fitted curve is the view's first further curve, in its own pen;
    // the reference spectra follow in the plot's palette colours.
    view->others.append(&fitSpectrum);
    view->saveList.append(&fitSpectrum);
    view->pens.append(QPen(QColor(255, 128, 192), 2));

    for (int i = 0; i < 4; ++i)
        addNewRef();
    refs.first()->showButton()->setChecked(true);

    channel.reset(new ScanChannel([this] {
        QMetaObject::invokeMethod(
            this, [this] { pumpAnswers(); }, Qt::QueuedConnection);
    }));
    ownProc.reset(new AnalyzeProc);
    analysisThread = new QThread;
    proc = new AnalyzeProc;
    proc->moveToThread(analysisThread);
    analysisThread->start(QThread::InheritPriority);

    contAccess = false;

    const int n = refs.size();
    refSelGroup->addButton(ui.ShowDMuT, n);
    refSelGroup->addButton(ui.ShowRest, n + 1);
    refSelGroup->addButton(ui.ShowRatio, n + 2);

    connect(ui.AddRef, &QPushButton::clicked, this, &Analyzer::addNewRef);
    connect(ui.ShowView, &QPushButton::clicked, view, &Tavrix::show);
    connect(ui.AskAnalyze, &QPushButton::clicked, this, &Analyzer::askAnalyze);
    connect(ui.AskRAAnalyze, &QPushButton::clicked, this, &Analyzer::askRAAnalyze);
    // The worker's answers outside area scans: queued, in the order sent.
    connect(proc, &AnalyzeProc::finished, this, &Analyzer::analyzeSpectrumFinished);
    connect(refSelGroup, &QButtonGroup::idClicked, this, &Analyzer::selectedNewRef);
    // Only SelRatio: the two image-type radios always change together.
    connect(ui.SelRatio, &QRadioButton::toggled, this, &Analyzer::selectedImgChanged);
    connect(ui.FixedScale, &QCheckBox::toggled, this, &Analyzer::scalePolicyChanged);
    for (QLineEdit *e : {ui.DMutScaleMax, ui.DMutScaleMin, ui.RatioScaleMax, ui.RatioScaleMin})
        connect(e, &QLineEdit::editingFinished, this, &Analyzer::scaleChanged);

    setupElements();
    // The window opens within its screen; where the screen is smaller than
    // the sections, they scroll.
    ScreenFit::install(this, ui.AnalyzerScroll);

    // The progress labels hold "100.00" in any font, without the window
    // moving as the number grows.
    for (QLabel *l : {ui.Progress, ui.ElemsProgress}) {
        const int w = l->fontMetrics().horizontalAdvance(QStringLiteral("100.00")) + 2 * l->frameWidth() + 4;
        l->setMinimumWidth(qMax(l->minimumWidth(), w));
        l->setMaximumWidth(qMax(l->maximumWidth(), l->minimumWidth()));
    }
}

void Analyzer::setupElements()
{
    corAbove = false;
    ui.CorTh->setText(QString::number(0.999, 'g', 6));
    corTh = 0.999;
    recalcCorMap();
    connect(ui.AskAnalyzeElems, &QPushButton::clicked, this, &Analyzer::askAnalyzeElems);
    connect(proc, &AnalyzeProc::finishedAElems, this, &Analyzer::analyzeSpectrumElemsFinished);
    connect(ui.SetSTD, &QPushButton::clicked, this, &Analyzer::setElemsStd);
    connect(this, &Analyzer::setNewCorrelation, this, &Analyzer::setCorrelation);
    connect(ui.CorTh, &QLineEdit::editingFinished, this, &Analyzer::newCorTh);
    connect(ui.ReCalcCor, &QPushButton::clicked, this, &Analyzer::recalcCorMap);
    // The plot marks the edges of the element rows as they are at each paint.
    view->edgeElements = [this] {
        QVector<EdgeMarker> markers;
        markers.reserve(elems.size());
        for (const ElemCtrl *e : qAsConst(elems))
            markers.append({e->atomicNumber, e->edge, e->Name->text()});
        return markers;
    };
    // Return always rebuilds the rows (also to apply Sort by A. No.); focus
    // leaving the list rebuilds them only when the list was edited.
    connect(ui.AElemNames, &QLineEdit::returnPressed, this, [this] { ui.AElemNames->setModified(true); });
    connect(ui.AElemNames, &QLineEdit::editingFinished, this, &Analyzer::elemNamesEdited);
    dispGroup = new QButtonGroup;
    for (QRadioButton *r : {ui.ShowElemsDMut0, ui.ShowElemsDMutN, ui.ShowElemsCorr, ui.ShowElemsCorrTh,
                            ui.ShowElemsMutPlus, ui.ShowElemsMutMinus, ui.ShowElemsDE, ui.ShowElemsROI,
                            ui.ShowElemsNROI})
        dispGroup->addButton(r);
    ui.ShowElemsDMut0->setChecked(true);
    connect(dispGroup, &QButtonGroup::idClicked, this, &Analyzer::changedSelection);
    targetGroup = nullptr;
    showGroup = nullptr;
}

Analyzer::~Analyzer()
{
    // The frame's destructor hides the window and so takes the focus from a
    // line edit, which then reports editingFinished: nothing of this window
    // may run by then.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    // No request may be processed while anything it reads goes away; answers
    // still queued for this window are dropped with it.
    channel->shutDown();
    analysisThread->quit();
    analysisThread->wait();
    delete proc;
    delete analysisThread;
    delete view;
    delete modeGroup;
    delete refSelGroup;
    delete dispGroup;
    delete targetGroup;
    delete showGroup;
}

void Analyzer::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void Analyzer::show()
{
    QFrame::show();
    view->show();
}

void Analyzer::addNewRef()
{
    auto *row = new LCFReference;
    refs.append(row);
    const int k = refs.size();
    row->fileSelect()->ui->Select->setText(tr("Select Ref%1").arg(k));
    // Rows 1 and 2 take part in fits from the start.
    row->fileSelect()->setUse(k <= 2);
    row->inUse = k <= 2;
    ui.RefBaseLayout->addWidget(row, k - 1, 0);
    resize(width(), height() + RefRowHeight);
    refSelGroup->addButton(row->showButton(), k - 1);
    // The residual-absorption radios keep the three ids after the last row.
    if (refSelGroup->id(ui.ShowDMuT) != -1) {
        refSelGroup->setId(ui.ShowDMuT, k);
        refSelGroup->setId(ui.ShowRest, k + 1);
        refSelGroup->setId(ui.ShowRatio, k + 2);
    }
    view->others.append(row);
    view->saveList.append(row);
    connect(row, &LCFReference::newFileSelected, view, &Tavrix::update);
    connect(row, &LCFReference::referenceChanged, this, &Analyzer::referenceChanged);
    connect(row, &LCFReference::newDeltaE, this, &Analyzer::reAnalyzeSpectrum);
    // The plot draws a reference only while it is in use: redraw when its
    // Use box changes.
    connect(row->fileSelect(), &XafsFileSelect::changedUse, view, &Tavrix::update);
}

void Analyzer::clearLCFResults()
{
    for (LCFReference *row : qAsConst(refs))
        row->clearLCFResult();
    fitSpectrum = XafsSpectrum();
    view->update();
}

void Analyzer::referenceChanged()
{
    clearLCFResults();
    // During an area scan the one spectrum in flight is the scan's; the
    // other analyses do not read the references.
    if (!contAccess && ui.DoMLCFA->isChecked())
        reAnalyzeSpectrum();
}

void Analyzer::setLCFMode(int mode)
{
    ui.MLCF->setChecked(mode == 1);
}

void Analyzer::selectAnalysisMode(int mode)
{
    QRadioButton *radios[] = {ui.DoMLCFA, ui.DoRAA, ui.DoElemA};
    if (mode >= 0 && mode < 3)
        radios[mode]->setChecked(true);
}

LcfRequest Analyzer::lcfRequest(const XafsSpectrum &s) const
{
    LcfRequest r;
    r.sample = s;
    // The rows' inputs are copied once and shared by the requests for as
    // long as no row changes: copied for each block of a scan, their shared
    // curves would be written (counted) here while the worker reads them.
    bool same = refInputs.size() == refs.size();
    for (int i = 0; same && i < refs.size(); ++i) {
        const LcfReferenceInput &in = refInputs.at(i);
        same = in.used == refs.at(i)->isUsed() && in.spectrum.sameAs(*refs.at(i));
    }
    if (!same) {
        refInputs.clear();
        refInputs.reserve(refs.size());
        for (const LCFReference *row : refs)
            refInputs.append(row->requestInput());
    }
    r.references = refInputs;
    r.mlcf = ui.MLCF->isChecked();
    return r;
}

ElemsRequest Analyzer::elemsRequest(const XafsSpectrum &s) const
{
    ElemsRequest r;
    r.sample = s;
    r.rows.reserve(elems.size());
    for (const ElemCtrl *e : elems) {
        ElemRowInput in;
        in.atomicNumber = e->atomicNumber;
        in.edge = e->edge;
        in.dE = e->PrePostDE->text().toDouble();
        in.roiStart = e->ROIs->text().toDouble();
        in.roiEnd = e->ROIe->text().toDouble();
        in.thDMut = e->ThDMut->text().toDouble();
        in.noNeg = e->NoNeg->isChecked();
        r.rows.append(in);
    }
    r.target = targetGroup ? targetGroup->checkedId() : 0;
    const AElemsConds *bg = ui.AElemsCds;
    r.bgDMut = bg->BGVDMut->text().toDouble();
    r.bgDE = bg->BGVDE->text().toDouble();
    r.bgROI = bg->BGVROI->text().toDouble();
    r.bgNROI = bg->BGVNROI->text().toDouble();
    return r;
}

void Analyzer::analyzeAndShowSpectrum(const XafsSpectrum &s)
{
    lastSpectrum = s;
    view->setXafsSpectrum(lastSpectrum);
    analyzeSpectrum(lastSpectrum);
}

qint64 Analyzer::analyzeSpectrum(const XafsSpectrum &s)
{
    // During continuous access one block at a time goes through the scan
    // channel: a spectrum handed over while a block is in flight (an energy
    // offset edited during an area scan) is not sent, so that the block's
    // answer is still the one taken over.
    if (channel->isOpen() && !channel->canPost())
        return 0;
    return sendJob(requestFor(s));
}

qint64 Analyzer::analyzeBlock(BlockSample b)
{
    if (channel->isOpen() && !channel->canPost())
        return 0;
    return sendJob(requestForBlock(std::move(b)));
}

void Analyzer::noteSent(bool lcf, qint64 id, bool ahead)
{
    (lcf ? lastLcfRequestId : lastElemsRequestId) = id;
    if (!ahead)
        (lcf ? firstWantedLcfId : firstWantedElemsId) = id;
}

qint64 Analyzer::sendJob(ScanChannel::JobPtr job)
{
    // Residual absorption is computed by the main window: nothing is sent.
    if (!job)
        return 0;
    const qint64 id = job->requestId();
    const bool lcf = job->kind == ScanChannel::Kind::Lcf;
    noteSent(lcf, id, false);
    // Outside the channel the request goes whole.
    if (job->rawBlock && !channel->isOpen()) {
        job->sample() = job->block.takeNormalized();
        job->rawBlock = false;
    }
    if (!job->rawBlock)
        announce(*job);
    else if (const ScanChannel::JobPtr a = announcementOf(*job))
        announce(*a);
    if (channel->isOpen())
        return postToChannel(std::move(job), id);
    AnalyzeProc *worker = proc;
    if (lcf) {
        QMetaObject::invokeMethod(
            proc, [worker, r = std::move(job->lcf)] { worker->analyzeSpectrum0(r); }, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            proc, [worker, r = std::move(job->elems)] { worker->analyzeSpectrumElems0(r); }, Qt::QueuedConnection);
    }
    return id;
}

ScanChannel::JobPtr Analyzer::emptyRequest(bool block)
{
    const bool lcf = ui.DoMLCFA->isChecked();
    if (!lcf && !ui.DoElemA->isChecked())
        return nullptr;
    ScanChannel::JobPtr job = freshJob();
    job->rawBlock = false;
    job->block = BlockSample();
    if (lcf) {
        job->kind = ScanChannel::Kind::Lcf;
        job->lcf = lcfRequest(XafsSpectrum());
        job->lcf.requestId = ++nextRequestId;
        job->lcf.withFit = !block;
    } else {
        job->kind = ScanChannel::Kind::Elems;
        job->elems = elemsRequest(XafsSpectrum());
        job->elems.requestId = ++nextRequestId;
    }
    return job;
}

ScanChannel::JobPtr Analyzer::requestFor(const XafsSpectrum &s)
{
    ScanChannel::JobPtr job = emptyRequest(false);
    if (job)
        job->sample() = s;
    return job;
}

ScanChannel::JobPtr Analyzer::requestForBlock(BlockSample b)
{
    ScanChannel::JobPtr job = emptyRequest(true);
    if (job) {
        job->rawBlock = true;
        job->block = std::move(b);
    }
    return job;
}

ScanChannel::JobPtr Analyzer::announcementOf(const ScanChannel::Job &job) const
{
    const bool lcf = job.kind == ScanChannel::Kind::Lcf;
    if (!(lcf ? isSignalConnected(QMetaMethod::fromSignal(&Analyzer::analyzeSpectrum0))
              : isSignalConnected(QMetaMethod::fromSignal(&Analyzer::analyzeSpectrumElems0))))
        return nullptr;
    ScanChannel::JobPtr a(new ScanChannel::Job);
    a->kind = job.kind;
    if (lcf)
        a->lcf = job.lcf;
    else
        a->elems = job.elems;
    if (job.rawBlock)
        a->sample() = job.block.normalized();
    return a;
}

void Analyzer::announce(const ScanChannel::Job &job)
{
    if (job.kind == ScanChannel::Kind::Lcf)
        emit analyzeSpectrum0(job.lcf);
    else
        emit analyzeSpectrumElems0(job.elems);
}

void Analyzer::reAnalyzeSpectrum()
{
    analyzeSpectrum(lastSpectrum);
}

void Analyzer::analyzeSpectrumFinished(const LcfAnswer &answer)
{
    if (answer.requestId != lastLcfRequestId)
        return;
    takeOverLcfAnswer(answer);
}

void Analyzer::takeOverLcfAnswer(LcfAnswer taken)
{
    // A block of an area scan comes without its fitted curve: the view
    // keeps the last one.
    if (taken.withFit)
        fitSpectrum = taken.fit;
    // The answer replaced goes back to the worker with the next block of a
    // scan, so that its memory is given back in the thread that took it.
    retiredLcf = std::move(lastLcfAnswer);
    lastLcfAnswer = std::move(taken);
    const LcfAnswer &answer = lastLcfAnswer;
    if (!answer.continuous) {
        const int n = std::min({answer.usedRows.size(), answer.weights.size(), answer.amounts.size()});
        for (int k = 0; k < n; ++k) {
            const int row = answer.usedRows.at(k);
            if (row < 0 || row >= refs.size())
                continue;
            refs.at(row)->setLCFWeight(answer.weights.at(k));
            refs.at(row)->setLCFAmount(answer.amounts.at(k));
        }
    }
    if (!contAccess)
        view->update();
    emit finished();
}

void Analyzer::setProgress(double p)
{
    ui.Progress->setText(QString::asprintf("%5.2f", p));
}

void Analyzer::setElemsProgress(double p)
{
    ui.ElemsProgress->setText(QString::asprintf("%5.2f", p));
}

void Analyzer::setLCFStd(int row, bool use, double dE, QString file, QString mode)
{
    if (row < 0 || row >= refs.size())
        return;
    refs.at(row)->setStd(use, dE, file, mode);
}

void Analyzer::setRaEnergy(double e)
{
    ui.RAAtEV->setText(QString::number(e, 'g', 6));
}

void Analyzer::setRaFactor(double f)
{
    ui.RAFactor->setText(QString::number(f, 'g', 6));
}

void Analyzer::setNormalize(bool on)
{
    if (view)
        view->setNormalize(on);
}

void Analyzer::setEnergyCorrection(bool on)
{
    if (view)
        view->setEnergyCorrection(on);
}

void Analyzer::setTargetElements(QString list)
{
    ui.AElemNames->setText(list);
    newElems();
}
