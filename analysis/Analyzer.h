// The analysis window: the user chooses how the spectrum under the cursor is
// analysed (linear-combination fits against the reference rows, residual
// absorption, or element analysis), starts the main window's area analyses,
// and chooses which result map the main window shows. The window owns its
// own plot window, the reference rows, the element rows, five result maps
// and the analysis worker in a thread of its own. Every spectrum handed to it
// becomes one request to the worker; the answers come back as queued signals
// and are shown in the rows and the plot.
#ifndef KORVELIN_ANALYZER_H
#define KORVELIN_ANALYZER_H

#include <QFrame>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "Analyzed2DRes.h"
#include "ElemsAnswer.h"
#include "ElemsRequest.h"
#include "LcfAnswer.h"
#include "LcfRequest.h"
#include "ScanChannel.h"
#include "XafsSpectrum.h"
#include "ui_Analyzer.h"

class AnalyzeProc;
class ElemCtrl;
class LCFReference;
class QButtonGroup;
class QCloseEvent;
class QThread;
class Tavrix;

class Analyzer : public QFrame
{
    Q_OBJECT
public:
    explicit Analyzer(QWidget *parent = nullptr);
    ~Analyzer() override;

    Ui::Analyzer ui;
    // The plot window of this window: a top-level window of its own.
    Tavrix *view = nullptr;
    // The reference rows' Show radios (ids 0 .. n-1) and the three
    // residual-absorption radios (ids n, n+1, n+2).
    QButtonGroup *refSelGroup = nullptr;
    // The reference rows in row order; rows are never removed.
    QVector<LCFReference *> refs;
    // The spectrum last handed to analyzeAndShowSpectrum.
    XafsSpectrum lastSpectrum;
    // The fitted curve of the last LCF/MLCF answer, the view's first
    // further curve.
    XafsSpectrum fitSpectrum;
    // Set while the main window runs an area scan.
    bool contAccess = false;
    QThread *analysisThread = nullptr;
    AnalyzeProc *proc = nullptr;
    Analyzed2DRes raDMutMap{QStringLiteral("a2d DMut")};
    Analyzed2DRes raRestMap{QStringLiteral("a2d Rest")};
    Analyzed2DRes raRatioMap{QStringLiteral("a2d Rati")};
    // Result maps of each reference row (amount and fraction).
    int mapsPerRef = 2;
    // The element rows in display order.
    QVector<ElemCtrl *> elems;
    // The element row of exactly that name, or none.
    ElemCtrl *elemRowByName(const QString &name) const;
    QButtonGroup *dispGroup = nullptr;
    QButtonGroup *targetGroup = nullptr;
    QButtonGroup *showGroup = nullptr;
    double correlation = 0;
    // The last correlation computed from the element rows had a value (some
    // row in use with a ratio); when not, correlation keeps the one before.
    bool correlationDefined = false;
    double corTh = 0.999;
    bool corAbove = false;
    Analyzed2DRes elemsCorMap{QStringLiteral("a2d ElemsCor")};
    Analyzed2DRes elemsCorThMap{QStringLiteral("a2d ElemsCorTh")};
    bool inSetCorrelation = false;
    QButtonGroup *modeGroup = nullptr;

    // Requests carry an identifier that their answers echo. These are the
    // identifiers of the last LCF/MLCF and element requests sent (0 before
    // the first); only the answer to the last request of each kind is taken
    // over, so an answer overtaken by a newer request (a newer cursor
    // position, an edited energy offset, the first block of an area scan) is
    // dropped.
    qint64 lastLcfRequestId = 0;
    qint64 lastElemsRequestId = 0;
    // The last answers taken over, for the area scans: each scan records an
    // answer only when its requestId is that of the block it sent.
    LcfAnswer lastLcfAnswer;
    ElemsAnswer lastElemsAnswer;

    // The answer to the block in flight through the scan channel has arrived
    // (it is taken over and announced by finished() or
    // analyzeElemsFinished() shortly).
    bool scanAnswerReady() const;
    // The block after the one in flight, staged by an area scan: its request
    // is built now and sent the moment the answer in flight has arrived,
    // before that answer is taken over, so that the worker does not wait
    // while the answer is recorded. stagedRequestId() is the identifier of
    // the staged request once sent (0 before, and when nothing is staged).
    void stageBlock(BlockSample b);
    void dropStagedSpectrum();
    qint64 stagedRequestId() const;
    // The scan takes the staged request up as its block: returns its
    // identifier (0 when none was sent) and announces it as
    // analyzeSpectrum0() or analyzeSpectrumElems0() would.
    qint64 adoptStagedRequest();
    // The block of a staged request that was not sent (the event loop ran
    // in between), for the scan to send it afresh; false when there is none.
    bool takeBackStagedBlock(BlockSample &b);
    // How many staged blocks were sent ahead, while the block before them
    // was still in flight.
    qint64 blocksSentAhead() const { return sentAhead; }
    // Called in this thread right after a block went to the worker through
    // the scan channel (ahead: while the block before it is still in flight).
    // Tests wait there for the worker to take the block up, so that what the
    // scan does next is decided rather than left to the timing of two
    // threads; unset, nothing is called.
    std::function<void(bool ahead)> blockPosted;
    // The worker has taken up the one block in flight (a block may be sent
    // ahead now).
    bool workerTookScanBlock() const { return channel->canPostAhead(); }

    // What made the last fits is gone: every reference row forgets the
    // weight and amount shown, and the view the fitted curve.
    void clearLCFResults();

    // 0 checks DoMLCFA, 1 DoRAA, 2 DoElemA; other values change nothing.
    void selectAnalysisMode(int mode);

    // Result-map selection.
    int selectedImageType() const;
    void selectImageType(int t);
    Analyzed2DRes *selectedResult();

    // Element rows by name (or by row number), for the batch commands.
    void selectElemsDispMode(int n);
    void setElemsSortByAN(bool on);
    void setElemsDE(double dE);
    void setElemNoNeg(const QString &name, bool on);
    void setElemThDMut(const QString &name, double th);
    void setElemROI(const QString &name, double start, double end);
    void setElemUse(const QString &name, bool on);
    void selectElemShow(const QString &name);
    void selectElemTarget(const QString &name);

    // The requests for a spectrum, built from the rows as they are now.
    LcfRequest lcfRequest(const XafsSpectrum &s) const;
    ElemsRequest elemsRequest(const XafsSpectrum &s) const;

signals:
    void askAnalyze();
    void analyzeSpectrum0(const LcfRequest &request);
    void finished();
    void askAnalyzeElems();
    void analyzeSpectrumElems0(const ElemsRequest &request);
    void analyzeElemsFinished();
    void askRAAnalyze();
    void changedSelection();
    void setNewCorrelation(double v);
    // The element rows were rebuilt: the old rows and their maps are deleted
    // when control returns to the event loop, so whoever holds one of their
    // maps (the main window's display, a running element scan) lets go now.
    void elemRowsReplaced();

private slots:
    void addNewRef();
    // A reference row's reference changed: the results of the fits it took
    // part in go from every row, and in LCF/MLCF mode the last spectrum is
    // fitted again at once with the references as they are now.
    void referenceChanged();
    void analyzeSpectrumFinished(const LcfAnswer &answer);
    void analyzeSpectrumElemsFinished(const ElemsAnswer &answer);
    void selectedNewRef(int id);
    void scalePolicyChanged(bool on);
    void scaleChanged();
    void selectedImgChanged(bool on);
    void newElems();
    // The element list field was left or Return was pressed in it.
    void elemNamesEdited();
    void setElemsStd();
    void calcCorrelation();
    void recalcCorMap();
    void newCorTh();
    void setCorrelation(double v);

public slots:
    // Shows this window, then the view.
    void show();
    // Continuous access while an area scan runs: LCF answers then leave the
    // rows and the view as they are. The worker's flag is set in its thread
    // ahead of any later request.
    void setContAccess(bool on);
    // MLCF checked for 1, unchecked for every other value.
    void setLCFMode(int mode);
    // Keeps s, shows it in the view and analyses it.
    void analyzeAndShowSpectrum(const XafsSpectrum &s);
    // Sends s to the worker by the analysis mode; returns the identifier of
    // the request sent, 0 when none was sent (residual-absorption mode).
    qint64 analyzeSpectrum(const XafsSpectrum &s);
    // As analyzeSpectrum, for a block of an area scan: the worker leaves out
    // the fitted curve, which the scan does not read, and normalises the
    // block unless it carries its normalised sample. Those who listen to
    // analyzeSpectrum0() or analyzeSpectrumElems0() get the request with the
    // block normalised, as the worker reads it.
    qint64 analyzeBlock(BlockSample b);
    void reAnalyzeSpectrum();
    void setProgress(double p);
    void setElemsProgress(double p);
    // Sets up reference row `row` from a batch line; rows outside
    // 0 .. refs.size()-1 change nothing.
    void setLCFStd(int row, bool use, double dE, QString file, QString mode);
    void selectImage(int id);
    void setRaEnergy(double e);
    void setRaFactor(double f);
    void setFixedScale(bool on);
    void setDMutScaleMax(double v);
    void setDMutScaleMin(double v);
    void setRatioScaleMax(double v);
    void setRatioScaleMin(double v);
    void setNormalize(bool on);
    void setEnergyCorrection(bool on);
    void setTargetElements(QString list);
    // The correlation threshold, as CorTh edited to t: the field shows t,
    // and the thresholded correlation map is computed again.
    void setCorTh(double t);

protected:
    // Closing only hides the window.
    void closeEvent(QCloseEvent *event) override;

private:
    void setupElements();
    // The first element row whose Name reads name; when there is none, the
    // row whose position name reads as (0 when it is no number), or null
    // when that is out of range.
    ElemCtrl *elemRowNamed(const QString &name) const;
    qint64 nextRequestId = 0;

    // The scan channel, open while continuous access is on; its answers are
    // taken over in the GUI thread by pumpAnswers().
    std::unique_ptr<ScanChannel> channel;
    // Answers, in this thread, a block the worker has not taken when this
    // thread would wait for it (the worker may wait for a core on a loaded
    // machine); the same fits as the worker's.
    std::unique_ptr<AnalyzeProc> ownProc;
    void answerUntakenBlock();
    bool pumping = false;
    bool pumpQueued = false;
    // Counts the runs of pumpAnswers(); a request staged in one run is sent
    // only in the same run.
    qint64 pumpRun = 0;
    qint64 stagedInPump = -1;
    ScanChannel::JobPtr staged;
    ScanChannel::JobPtr stagedAnnouncement;
    qint64 stagedPostedId = 0;
    // The staged request was sent ahead, while the block before it was in
    // flight: its sequence number in the channel; 0 when it was not.
    quint64 stagedAheadSeq = 0;
    qint64 sentAhead = 0;
    // While the answer being taken is not the last of its pump run: a block
    // staged meanwhile may be sent ahead.
    bool aheadAllowed = false;
    // The worker is held up: a request sent ahead and not taken up goes back
    // to being staged.
    void takeBackAhead();
    // The answers taken over are those of the requests from these on (a
    // request sent ahead leaves the one before it wanted).
    qint64 firstWantedLcfId = 0;
    qint64 firstWantedElemsId = 0;
    qint64 postToChannel(ScanChannel::JobPtr job, qint64 id);
    // The answer's take-over, once it is known to be the one wanted.
    void takeOverLcfAnswer(LcfAnswer taken);
    void takeOverElemsAnswer(ElemsAnswer taken);
    // Answers replaced by newer ones, handed to the worker with the next
    // block sent through the channel.
    LcfAnswer retiredLcf;
    ElemsAnswer retiredElems;
    void retireWith(ScanChannel::Job &job);
    ScanChannel::JobPtr spareJob;
    // The reference rows as the last request read them.
    mutable QVector<LcfReferenceInput> refInputs;
    ScanChannel::JobPtr freshJob();
    // The request for s by the analysis mode, with a new identifier; null in
    // residual-absorption mode. A block of an area scan asks for no fitted
    // curve.
    ScanChannel::JobPtr requestFor(const XafsSpectrum &s);
    ScanChannel::JobPtr requestForBlock(BlockSample b);
    // The request by the analysis mode without its sample; null in
    // residual-absorption mode.
    ScanChannel::JobPtr emptyRequest(bool block);
    qint64 sendJob(ScanChannel::JobPtr job);
    // A request was sent: its answer is wanted, and so, when it was sent
    // ahead, is the answer of the one in flight before it.
    void noteSent(bool lcf, qint64 id, bool ahead);
    // Emits analyzeSpectrum0() or analyzeSpectrumElems0() for the request.
    void announce(const ScanChannel::Job &job);
    // A copy of the request to announce, a raw block normalised; null when
    // nobody listens.
    ScanChannel::JobPtr announcementOf(const ScanChannel::Job &job) const;
    void schedulePump();
    void pumpAnswers();
    void takeAnswer();
};

#endif
