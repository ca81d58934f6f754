// The analysis window's side of the area scans' hand-over: continuous
// access, the scan channel's answers taken in runs between the event loop's
// turns, the block staged or sent ahead while the one before is in flight,
// and the jobs and answers handed back and forth.
#include "Analyzer.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include "AnalyzeProc.h"
#include "ScanChannel.h"

namespace {
// The GUI thread takes answers from the scan channel for at most this long
// before it lets its event loop run.
const qint64 PumpSliceNs = 5000000;
} // namespace

void Analyzer::setContAccess(bool on)
{
    contAccess = on;
    ownProc->setContAccess(on);
    AnalyzeProc *worker = proc;
    QMetaObject::invokeMethod(
        proc, [worker, on] { worker->setContAccess(on); }, Qt::QueuedConnection);
    // The blocks of an area scan go through the scan channel, which the
    // worker serves, after the flag is set, until it is closed.
    if (!on) {
        dropStagedSpectrum();
        channel->close();
        return;
    }
    if (channel->isOpen())
        return;
    // The block in flight when the last scan stopped is answered first, and
    // taken over as it would have been, before this scan sends anything.
    while (channel->inFlight()) {
        answerUntakenBlock();
        if (channel->waitAnswer(ScanChannel::LastAnswerWaitNs)) {
            takeAnswer();
        } else {
            channel->abandon();
            break;
        }
    }
    if (channel->open()) {
        ScanChannel *c = channel.get();
        QMetaObject::invokeMethod(
            proc, [worker, c] { worker->serveChannel(c); }, Qt::QueuedConnection);
    }
}

bool Analyzer::scanAnswerReady() const
{
    return channel->answerReady();
}

void Analyzer::stageBlock(BlockSample b)
{
    dropStagedSpectrum();
    if (!channel->isOpen())
        return;
    ScanChannel::JobPtr job = requestForBlock(std::move(b));
    if (!job)
        return;
    // The request is announced when the scan takes it up as its block.
    stagedAnnouncement = announcementOf(*job);
    // Sent at once when the worker has taken up the block in flight, so that
    // it finds this one waiting when done; only while this run of the pump
    // goes on (see pumpAnswers()).
    if (pumping && aheadAllowed && channel->canPostAhead()) {
        const qint64 id = job->requestId();
        const bool lcf = job->kind == ScanChannel::Kind::Lcf;
        retireWith(*job);
        if (channel->postAhead(std::move(job))) {
            stagedPostedId = id;
            stagedAheadSeq = channel->lastPosted();
            ++sentAhead;
            noteSent(lcf, id, true);
            if (blockPosted)
                blockPosted(true);
        }
        return;
    }
    staged = std::move(job);
    stagedInPump = pumping ? pumpRun : -1;
}

void Analyzer::dropStagedSpectrum()
{
    staged.reset();
    stagedAnnouncement.reset();
    // A request sent ahead and not taken up by the scan: its answer is not
    // wanted.
    if (stagedPostedId != 0 && stagedAheadSeq != 0)
        channel->withdraw(stagedAheadSeq);
    stagedPostedId = 0;
    stagedAheadSeq = 0;
}

void Analyzer::takeBackAhead()
{
    if (stagedPostedId == 0 || stagedAheadSeq == 0)
        return;
    if (ScanChannel::JobPtr job = channel->withdrawUntaken(stagedAheadSeq)) {
        // Staged again, not sent in a later run: the scan sends it afresh.
        staged = std::move(job);
        stagedInPump = -1;
        stagedPostedId = 0;
        stagedAheadSeq = 0;
    }
}

qint64 Analyzer::stagedRequestId() const
{
    return stagedPostedId;
}

bool Analyzer::takeBackStagedBlock(BlockSample &b)
{
    if (!staged || !staged->rawBlock)
        return false;
    b = std::move(staged->block);
    dropStagedSpectrum();
    return true;
}

qint64 Analyzer::adoptStagedRequest()
{
    const qint64 id = stagedPostedId;
    const ScanChannel::JobPtr announcement = std::move(stagedAnnouncement);
    stagedPostedId = 0;
    stagedAheadSeq = 0;
    if (id != 0 && announcement)
        announce(*announcement);
    return id;
}

void Analyzer::schedulePump()
{
    if (pumpQueued)
        return;
    pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pumpQueued = false;
            pumpAnswers();
        },
        Qt::QueuedConnection);
}

void Analyzer::pumpAnswers()
{
    if (pumping)
        return;
    pumping = true;
    ++pumpRun;
    QElapsedTimer slice;
    slice.start();
    channel->attend();
    for (;;) {
        // A block the worker has not taken up by now (asleep, or waiting
        // for a core) is answered here rather than waited for.
        if (!channel->answerReady())
            answerUntakenBlock();
        if (!channel->waitAnswer(ScanChannel::GuiSpinNs)) {
            // Back to the event loop, unless the answer came just now. A
            // block sent ahead that the worker has not taken goes back: what
            // the user changes meanwhile is in the request sent for it.
            takeBackAhead();
            if (!channel->leave())
                break;
            channel->attend();
        }
        // The last answer of a run sends nothing ahead, so that the run
        // ends with one request in flight at most, as a walk of one block
        // at a time would.
        const bool lastOfRun = slice.nsecsElapsed() > PumpSliceNs;
        aheadAllowed = !lastOfRun;
        takeAnswer();
        aheadAllowed = false;
        if (lastOfRun) {
            channel->leave();
            // Taken up again after the events that waited meanwhile.
            if (channel->inFlight())
                schedulePump();
            break;
        }
    }
    pumping = false;
}

void Analyzer::answerUntakenBlock()
{
    if (ScanChannel::JobPtr job = channel->steal()) {
        ownProc->answerJob(*job);
        channel->answerStolen(std::move(job));
    }
}

void Analyzer::takeAnswer()
{
    // The answers wanted are those of the requests sent so far.
    const qint64 wantLcfFrom = firstWantedLcfId;
    const qint64 wantLcf = lastLcfRequestId;
    const qint64 wantElemsFrom = firstWantedElemsId;
    const qint64 wantElems = lastElemsRequestId;
    ScanChannel::JobPtr job = channel->take();
    if (!job)
        return;
    // A request sent with the answer before this one was never taken up by
    // the scan; one sent ahead is taken up after this answer, unless this
    // is its own answer.
    if (stagedPostedId != 0 && (stagedAheadSeq == 0 || stagedPostedId == job->requestId())) {
        stagedPostedId = 0;
        stagedAheadSeq = 0;
        stagedAnnouncement.reset();
    }
    // The staged block goes out at once, so that the worker does not wait
    // while this answer is taken over and recorded.
    // Only a request staged since the event loop last ran goes: whatever
    // the user did meanwhile (another mode, a reference row changed) is in
    // the request the scan builds now instead, from the staged spectrum
    // (takeBackStagedBlock()).
    if (staged && stagedInPump == pumpRun) {
        const qint64 id = staged->requestId();
        const bool lcf = staged->kind == ScanChannel::Kind::Lcf;
        retireWith(*staged);
        if (channel->post(std::move(staged))) {
            stagedPostedId = id;
            noteSent(lcf, id, false);
            if (blockPosted)
                blockPosted(false);
        }
        staged.reset();
    }
    // Taking the answer over may send the next block (the main window's scan
    // does so from finished()), whose answer is waited for next.
    if (job->kind == ScanChannel::Kind::Lcf) {
        const qint64 id = job->lcfAnswer.requestId;
        if (job->answered && id >= wantLcfFrom && id <= wantLcf)
            takeOverLcfAnswer(std::move(job->lcfAnswer));
    } else if (job->elemsAnswer.requestId >= wantElemsFrom && job->elemsAnswer.requestId <= wantElems) {
        takeOverElemsAnswer(std::move(job->elemsAnswer));
    }
    spareJob = std::move(job);
}

ScanChannel::JobPtr Analyzer::freshJob()
{
    // The job of the last answer is used again: its request is overwritten
    // by the next one.
    if (spareJob)
        return std::move(spareJob);
    return ScanChannel::JobPtr(new ScanChannel::Job);
}

void Analyzer::retireWith(ScanChannel::Job &job)
{
    job.retiredLcf = std::move(retiredLcf);
    job.retiredElems = std::move(retiredElems);
    retiredLcf = LcfAnswer();
    retiredElems = ElemsAnswer();
}

qint64 Analyzer::postToChannel(ScanChannel::JobPtr job, qint64 id)
{
    retireWith(*job);
    if (!channel->post(std::move(job)))
        return 0;
    if (blockPosted)
        blockPosted(false);
    if (!pumping)
        schedulePump();
    return id;
}
