#include "ScanChannel.h"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace {

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The cores this thread may run on: its CPU affinity (taskset, a cpuset),
// not the machine's count.
int allowedCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return int(std::thread::hardware_concurrency());
}

// Whether spinning may pay: the thread waited for can run on another core
// meanwhile. The affinity is looked at again now and then, as it may be
// changed while the program runs.
bool spinningPays(qint64 now)
{
    thread_local bool checked = false;
    thread_local bool pays = true;
    thread_local qint64 checkedAt = 0;
    if (!checked || now - checkedAt >= ScanChannel::AffinityCheckNs) {
        pays = allowedCores() >= 2;
        checked = true;
        checkedAt = now;
    }
    return pays;
}

// Spins until ready() or spinNs have passed; the clock is read every few
// rounds only. Now and then the core is offered to another thread, which
// may be the very thread waited for when both share a core; on a single
// allowed core there is no spinning at all.
template <typename Ready> bool spinUntil(qint64 spinNs, Ready ready)
{
    if (ready())
        return true;
    const qint64 now = nowNs();
    if (!spinningPays(now))
        return false;
    const qint64 end = now + spinNs;
    for (int round = 1;; ++round) {
        cpuRelax();
        if (ready())
            return true;
        if ((round & 63) == 0) {
            if (nowNs() >= end)
                return false;
            if ((round & 1023) == 0)
                std::this_thread::yield();
        }
    }
}

} // namespace

ScanChannel::ScanChannel(std::function<void()> notify)
    : notify(std::move(notify))
{
}

ScanChannel::~ScanChannel()
{
    delete pending;
    deleteList(done);
}

void ScanChannel::deleteList(Job *list)
{
    while (list) {
        Job *next = list->nextDone;
        delete list;
        list = next;
    }
}

void ScanChannel::lockSlots()
{
    while (slotsBusy.test_and_set(std::memory_order_acquire))
        cpuRelax();
}

void ScanChannel::unlockSlots()
{
    slotsBusy.clear(std::memory_order_release);
}

void ScanChannel::wakeWorker()
{
    // Taking the mutex orders this with a worker between its last look and
    // its wait.
    { std::lock_guard<std::mutex> lock(sleepMutex); }
    wake.notify_all();
}

bool ScanChannel::isLive(quint64 seq) const
{
    for (int i = 0; i < liveCount; ++i) {
        if (live[i] == seq)
            return true;
    }
    return false;
}

void ScanChannel::dropLive(quint64 seq)
{
    int k = 0;
    for (int i = 0; i < liveCount; ++i) {
        if (live[i] != seq)
            live[k++] = live[i];
    }
    liveCount = k;
}

ScanChannel::Job *ScanChannel::unlinkStaleAnswers()
{
    Job *stale = nullptr;
    Job **link = &done;
    while (Job *j = *link) {
        if (isLive(j->seq)) {
            link = &j->nextDone;
            continue;
        }
        *link = j->nextDone;
        j->nextDone = stale;
        stale = j;
    }
    return stale;
}

bool ScanChannel::open()
{
    if (stopFlag.load() || openFlag.load())
        return false;
    openFlag.store(true);
    return true;
}

void ScanChannel::close()
{
    openFlag.store(false);
    wakeWorker();
}

void ScanChannel::abandon()
{
    liveCount = 0;
}

void ScanChannel::shutDown()
{
    stopFlag.store(true);
    close();
    abandon();
}

bool ScanChannel::post(JobPtr job)
{
    if (!canPost() || !job)
        return false;
    return postJob(std::move(job));
}

bool ScanChannel::postAhead(JobPtr job)
{
    if (!canPostAhead() || !job)
        return false;
    return postJob(std::move(job));
}

bool ScanChannel::postJob(JobPtr job)
{
    job->seq = ++lastSeq;
    job->answered = false;
    job->nextDone = nullptr;
    const quint64 seq = job->seq;
    live[liveCount++] = seq;
    lockSlots();
    // A request abandoned before the worker took it, and the answers to
    // abandoned requests, go now.
    Job *oldRequest = pending;
    pending = job.release();
    Job *stale = unlinkStaleAnswers();
    pendingSeq.store(seq);
    unlockSlots();
    delete oldRequest;
    deleteList(stale);
    // Either the worker sees the request before it sleeps, or this thread
    // sees it asleep (both atomics sequentially consistent).
    if (workerAsleep.load())
        wakeWorker();
    return true;
}

ScanChannel::JobPtr ScanChannel::takePending(quint64 seq)
{
    lockSlots();
    Job *job = nullptr;
    if (pending && pending->seq == seq) {
        job = pending;
        pending = nullptr;
        pendingSeq.store(0);
    }
    unlockSlots();
    return JobPtr(job);
}

ScanChannel::JobPtr ScanChannel::withdraw(quint64 seq)
{
    if (!isLive(seq))
        return nullptr;
    dropLive(seq);
    return takePending(seq);
}

ScanChannel::JobPtr ScanChannel::withdrawUntaken(quint64 seq)
{
    if (!isLive(seq))
        return nullptr;
    JobPtr job = takePending(seq);
    if (job)
        dropLive(seq);
    return job;
}

bool ScanChannel::waitAnswer(qint64 spinNs)
{
    if (liveCount == 0)
        return false;
    return spinUntil(spinNs, [this] { return answerReady(); });
}

void ScanChannel::attend()
{
    guiAttending.store(true);
}

bool ScanChannel::leave()
{
    guiAttending.store(false);
    // Either this thread sees the answer now, or the worker sees that nobody
    // attends and announces it (both atomics sequentially consistent).
    return liveCount != 0 && doneSeq.load() >= live[0];
}

ScanChannel::JobPtr ScanChannel::take()
{
    if (!answerReady())
        return nullptr;
    const quint64 seq = live[0];
    lockSlots();
    Job *job = nullptr;
    for (Job **link = &done; *link; link = &(*link)->nextDone) {
        if ((*link)->seq == seq) {
            job = *link;
            *link = job->nextDone;
            job->nextDone = nullptr;
            break;
        }
    }
    unlockSlots();
    dropLive(seq);
    return JobPtr(job);
}

ScanChannel::JobPtr ScanChannel::steal()
{
    if (liveCount == 0 || pendingSeq.load(std::memory_order_acquire) != live[0])
        return nullptr;
    return takePending(live[0]);
}

void ScanChannel::answerStolen(JobPtr job)
{
    if (!job || !isLive(job->seq))
        return;
    putAnswer(std::move(job));
}

void ScanChannel::putAnswer(JobPtr job)
{
    const quint64 seq = job->seq;
    job->nextDone = nullptr;
    lockSlots();
    Job **link = &done;
    while (*link)
        link = &(*link)->nextDone;
    *link = job.release();
    if (seq > doneSeq.load(std::memory_order_relaxed))
        doneSeq.store(seq);
    unlockSlots();
}

ScanChannel::JobPtr ScanChannel::nextJob()
{
    auto ready = [this] { return stopFlag.load() || !openFlag.load() || pendingSeq.load() != 0; };
    for (;;) {
        if (!spinUntil(WorkerSpinNs, ready)) {
            std::unique_lock<std::mutex> lock(sleepMutex);
            workerAsleep.store(true);
            if (!ready())
                wake.wait(lock);
            workerAsleep.store(false);
            // Woken by a request (which the GUI thread may have answered
            // itself meanwhile), by closing, or for nothing: spinning again
            // it takes up the next request as it comes.
            continue;
        }
        if (stopFlag.load())
            return nullptr;
        if (pendingSeq.load() == 0) {
            // Closed with nothing left to answer (a request sent before the
            // channel was closed is still answered), or the request was
            // taken back by the GUI thread.
            if (!openFlag.load())
                return nullptr;
            continue;
        }
        lockSlots();
        Job *job = pending;
        pending = nullptr;
        pendingSeq.store(0);
        unlockSlots();
        if (job)
            return JobPtr(job);
    }
}

void ScanChannel::finishJob(JobPtr job)
{
    if (!job || stopFlag.load())
        return;
    putAnswer(std::move(job));
    if (!guiAttending.load() && notify)
        notify();
}
