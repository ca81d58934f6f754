// The hand-over of the area-scan blocks between the GUI thread and the
// analysis worker while continuous access is on: one request and its answer
// at a time, passed through shared memory instead of the event queue. One
// further request may be sent ahead once the worker has taken up the one in
// flight, so that it finds its next block waiting when it is done; answers
// are taken in the order sent.
//
// An event-queue round trip costs tens of microseconds on a busy machine,
// more than fitting a block. Here the worker, once a block is answered, waits
// for the next one by spinning for a short while before it sleeps, and the
// GUI thread waits for an answer by spinning for a short while before it goes
// back to its event loop. An answer that arrives while the GUI thread is not
// waiting for it is announced through the notification given at
// construction, called in the worker thread. A request the worker has not
// taken up when the GUI thread would wait for it (the worker asleep, or
// waiting for a core on a loaded machine) is taken back and answered in the
// GUI thread, with the same fits.
//
// Closing stops new requests: the worker answers the one in flight, whose
// answer is still taken, and its serving loop then returns to its event
// loop.
#ifndef KORVELIN_SCANCHANNEL_H
#define KORVELIN_SCANCHANNEL_H

#include "BlockSample.h"
#include "ElemsAnswer.h"
#include "ElemsRequest.h"
#include "LcfAnswer.h"
#include "LcfRequest.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ScanChannel
{
public:
    enum class Kind { Lcf, Elems };

    // One block: the request and, once answered, its answer.
    struct Job
    {
        Kind kind = Kind::Lcf;
        LcfRequest lcf;
        ElemsRequest elems;
        // A block of an area scan sent raw: whoever answers the job
        // normalises it into the request's sample first.
        bool rawBlock = false;
        BlockSample block;
        // False when the worker had no answer for the request (a sample
        // without points).
        bool answered = false;
        LcfAnswer lcfAnswer;
        ElemsAnswer elemsAnswer;
        quint64 seq = 0;
        // The next answer in the channel's list of answers.
        Job *nextDone = nullptr;
        // Answers the GUI thread has done with, given back to the worker
        // that made them.
        LcfAnswer retiredLcf;
        ElemsAnswer retiredElems;

        qint64 requestId() const { return kind == Kind::Lcf ? lcf.requestId : elems.requestId; }
        XafsSpectrum &sample() { return kind == Kind::Lcf ? lcf.sample : elems.sample; }
    };
    using JobPtr = std::unique_ptr<Job>;

    // How long each side spins before it sleeps or goes back to its loop.
    static const qint64 WorkerSpinNs = 200000;
    static const qint64 GuiSpinNs = 200000;
    // Longest wait for the answer to a block of a stopped scan before the
    // next scan starts.
    static const qint64 LastAnswerWaitNs = 5000000000LL;
    // Neither side spins while its thread may run on a single core only (its
    // CPU affinity); the affinity is read again after this long.
    static const qint64 AffinityCheckNs = 50000000;

    explicit ScanChannel(std::function<void()> notify);
    ~ScanChannel();
    ScanChannel(const ScanChannel &) = delete;
    ScanChannel &operator=(const ScanChannel &) = delete;

    // GUI thread.
    // Opens the channel; true when it was closed before, so that the caller
    // starts the worker's serving loop.
    bool open();
    // No new request; the one in flight is still answered, after which the
    // serving loop returns.
    void close();
    // Forgets the request in flight: its answer, should it come, is dropped.
    void abandon();
    // As close(), for good: the serving loop returns at once and the channel
    // does not open again.
    void shutDown();
    bool isOpen() const { return openFlag.load(std::memory_order_relaxed); }
    // A request may be sent: open, and none in flight.
    bool canPost() const { return isOpen() && liveCount == 0; }
    bool post(JobPtr job);
    // A request may be sent ahead: open, one in flight, and the worker has
    // taken that one up.
    bool canPostAhead() const
    {
        return isOpen() && liveCount == 1 && pendingSeq.load(std::memory_order_acquire) == 0;
    }
    bool postAhead(JobPtr job);
    // The sequence number of the last request sent.
    quint64 lastPosted() const { return lastSeq; }
    // Takes back the request of that sequence number: its answer, should it
    // come, is dropped. Returns the request when the worker has not taken it
    // up yet, null otherwise.
    JobPtr withdraw(quint64 seq);
    // As withdraw(), only while the worker has not taken the request up:
    // otherwise it stays in flight and null is returned.
    JobPtr withdrawUntaken(quint64 seq);
    // A request was sent whose answer has not been taken.
    bool inFlight() const { return liveCount != 0; }
    int inFlightCount() const { return liveCount; }
    bool answerReady() const
    {
        return liveCount != 0 && doneSeq.load(std::memory_order_acquire) >= live[0];
    }
    // Waits up to spinNs for the answer to the oldest request in flight.
    bool waitAnswer(qint64 spinNs);
    // While the GUI thread attends to the channel (it looks at it again
    // before it goes back to its event loop), answers are not announced.
    // Leaving returns true when the answer arrived meanwhile; otherwise the
    // notification will announce it.
    void attend();
    bool leave();
    // The answer to the oldest request in flight; null when it has not
    // arrived.
    JobPtr take();
    // The oldest request in flight while the worker has not taken it yet
    // (it may not get the core on a loaded machine), for this thread to
    // answer itself; null otherwise. The job answered goes back by
    // answerStolen(), after which take() has it as if the worker had
    // answered.
    JobPtr steal();
    void answerStolen(JobPtr job);

    // Worker thread: the next request, or null when the serving loop is to
    // return.
    JobPtr nextJob();
    void finishJob(JobPtr job);

private:
    void lockSlots();
    void unlockSlots();
    // Appends an answered job to the answers.
    void putAnswer(JobPtr job);
    bool isLive(quint64 seq) const;
    void dropLive(quint64 seq);
    // Unlinks the answers of requests no longer in flight; under the lock.
    Job *unlinkStaleAnswers();
    static void deleteList(Job *list);
    bool postJob(JobPtr job);
    // The request in the pending slot when it has that sequence number.
    JobPtr takePending(quint64 seq);
    void wakeWorker();

    std::function<void()> notify;
    // The two slots, under a spin lock (held only to swap pointers).
    std::atomic_flag slotsBusy = ATOMIC_FLAG_INIT;
    Job *pending = nullptr; // sent, not yet taken by the worker
    Job *done = nullptr;    // answered, not yet taken by the GUI thread, oldest first
    std::atomic<quint64> pendingSeq{0};
    // The newest sequence number answered.
    std::atomic<quint64> doneSeq{0};
    std::atomic<bool> openFlag{false};
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> guiAttending{false};
    std::atomic<bool> workerAsleep{false};
    std::mutex sleepMutex;
    std::condition_variable wake;
    // GUI thread only: the requests in flight, oldest first.
    static const int MostInFlight = 2;
    quint64 lastSeq = 0;
    quint64 live[MostInFlight] = {};
    int liveCount = 0;
};

#endif
