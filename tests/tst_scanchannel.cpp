// The hand-over of area-scan blocks between the GUI thread and a worker
// thread: every answer belongs to its request, one request at a time (and
// one more sent ahead, answered in order, or taken back), the
// announcement of answers nobody waits for, closing with a block in flight,
// abandoning, a worker that went to sleep, and shutting down.
#include <QtTest>

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

#if defined(__linux__)
#include <sched.h>
#endif

#include "ScanChannel.h"

namespace {

// Holds the worker after it has taken up a request, until the test lets it
// go on: what the test then sees of the channel is decided, not a race
// with the worker. Open, it holds nothing.
class Gate
{
public:
    void hold()
    {
        std::lock_guard<std::mutex> lock(m);
        held = true;
    }
    // Lets one held (or the next) request through.
    void letOne()
    {
        std::lock_guard<std::mutex> lock(m);
        ++permits;
        cv.notify_all();
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m);
        held = false;
        cv.notify_all();
    }
    // Worker side.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return !held || permits > 0; });
        if (held)
            --permits;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    int permits = 0;
};

// A worker thread serving the channel as the analysis worker does; the
// answer to a request is its sample's point count and its identifier.
// However a test ends, a failed check included, the server ends its thread:
// it opens its gate and closes the channel, so that the serving loop
// returns, and gives up with a fatal message rather than hang.
class Server
{
public:
    explicit Server(ScanChannel &channel, int delayUs = 0)
        : channel(channel)
        , delayUs(delayUs)
    {
        worker.moveToThread(&thread);
        thread.start();
    }
    ~Server()
    {
        gate.open();
        channel.close();
        thread.quit();
        if (thread.wait(20000))
            return;
        channel.shutDown();
        if (!thread.wait(20000))
            qFatal("the serving thread did not end");
    }
    // Starts a serving loop in the worker thread.
    void serve()
    {
        ++started;
        QMetaObject::invokeMethod(
            &worker,
            [this] {
                while (ScanChannel::JobPtr job = channel.nextJob()) {
                    ++taken;
                    gate.pass();
                    if (delayUs > 0)
                        QThread::usleep(unsigned(delayUs));
                    job->lcfAnswer.requestId = job->lcf.requestId;
                    job->lcfAnswer.weights = {double(job->lcf.sample.count())};
                    job->answered = true;
                    ++answered;
                    channel.finishJob(std::move(job));
                }
                ++returned;
            },
            Qt::QueuedConnection);
    }

    ScanChannel &channel;
    int delayUs;
    Gate gate;
    QThread thread;
    QObject worker;
    std::atomic<int> started{0};
    std::atomic<int> taken{0};
    std::atomic<int> answered{0};
    std::atomic<int> returned{0};
};

ScanChannel::JobPtr request(qint64 id, int points)
{
    ScanChannel::JobPtr job(new ScanChannel::Job);
    job->kind = ScanChannel::Kind::Lcf;
    job->lcf.requestId = id;
    for (int i = 0; i < points; ++i)
        job->lcf.sample.addPoint(7000 + i, 0.1 * i);
    return job;
}

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::usleep(100);
    }
    return true;
}

// Waits up to some seconds for the answer to the oldest request in flight:
// by the channel's own spinning where it spins, by polling where it does not
// (a single allowed core, where waitAnswer() returns at once).
bool answerArrives(ScanChannel &channel)
{
    return channel.waitAnswer(ScanChannel::LastAnswerWaitNs) || waitFor([&] { return channel.answerReady(); });
}

} // namespace

class TstScanChannel : public QObject
{
    Q_OBJECT
private slots:
    void answersBelongToTheirRequests();
    void oneRequestAtATime();
    void announcedOnlyWhenNobodyAttends();
    void sleepingWorkerWakes();
    void closedWithABlockInFlight();
    void abandonedAnswerIsNotTaken();
    void abandonedBeforeTakenIsNotAnswered();
    void shutDownReturnsAtOnce();
    void noSpinningOnOneAllowedCore();
    void untakenRequestAnsweredHere();
    void requestsSentAhead();
    void requestSentAheadTakenBack();
};

void TstScanChannel::answersBelongToTheirRequests()
{
    // Many blocks one after the other, as a scan sends them: each answer is
    // that of the request just sent, none lost, none twice.
    std::atomic<int> notified{0};
    ScanChannel channel([&notified] { ++notified; });
    Server server(channel);
    QVERIFY(channel.open());
    server.serve();
    channel.attend();
    for (int k = 1; k <= 2000; ++k) {
        QVERIFY(channel.post(request(k, k % 37)));
        QVERIFY(channel.inFlight());
        QVERIFY(answerArrives(channel));
        ScanChannel::JobPtr job = channel.take();
        QVERIFY(job);
        QCOMPARE(job->lcfAnswer.requestId, qint64(k));
        QCOMPARE(job->lcfAnswer.weights.value(0), double(k % 37));
        QVERIFY(!channel.inFlight());
        QVERIFY(!channel.take());
    }
    QVERIFY(!channel.leave());
    QCOMPARE(server.answered.load(), 2000);
    QCOMPARE(notified.load(), 0);
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
}

void TstScanChannel::oneRequestAtATime()
{
    // A second request while one is in flight is refused (an edited energy
    // offset during a scan must not replace the scan's block), and so is any
    // request while the channel is closed.
    ScanChannel channel([] {});
    QVERIFY(!channel.post(request(1, 3)));
    QVERIFY(channel.open());
    QVERIFY(!channel.open());
    Server server(channel, 2000);
    server.serve();
    QVERIFY(channel.canPost());
    QVERIFY(channel.post(request(1, 3)));
    QVERIFY(!channel.canPost());
    QVERIFY(!channel.post(request(2, 4)));
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(1));
    QVERIFY(channel.canPost());
    channel.close();
    QVERIFY(!channel.canPost());
    QVERIFY(!channel.post(request(3, 3)));
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
    QCOMPARE(server.answered.load(), 1);
}

void TstScanChannel::announcedOnlyWhenNobodyAttends()
{
    // An answer arriving while the GUI thread is back in its event loop is
    // announced (once); one arriving while it attends is not.
    std::atomic<int> notified{0};
    ScanChannel channel([&notified] { ++notified; });
    Server server(channel);
    server.gate.hold();
    QVERIFY(channel.open());
    server.serve();

    channel.attend();
    QVERIFY(channel.post(request(1, 1)));
    server.gate.letOne();
    QVERIFY(answerArrives(channel));
    QVERIFY(channel.take());
    QCOMPARE(notified.load(), 0);

    // Left before the answer came (the worker is held at the request): the
    // answer is announced once it comes.
    QVERIFY(channel.post(request(2, 1)));
    QVERIFY(waitFor([&] { return server.taken.load() == 2; }));
    QVERIFY(!channel.waitAnswer(1000));
    QVERIFY(!channel.leave());
    QCOMPARE(notified.load(), 0);
    server.gate.letOne();
    QVERIFY(waitFor([&] { return notified.load() == 1; }));
    QVERIFY(channel.answerReady());
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(2));
    QTest::qWait(50);
    QCOMPARE(notified.load(), 1);
    channel.close();
}

void TstScanChannel::sleepingWorkerWakes()
{
    // The worker stops spinning and sleeps when no block comes for a while;
    // a block sent then still wakes it, again and again.
    ScanChannel channel([] {});
    Server server(channel);
    QVERIFY(channel.open());
    server.serve();
    channel.attend();
    for (int k = 1; k <= 5; ++k) {
        QThread::usleep(unsigned(3 * ScanChannel::WorkerSpinNs / 1000));
        QVERIFY(channel.post(request(k, 2)));
        QVERIFY(answerArrives(channel));
        QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(k));
    }
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
}

void TstScanChannel::closedWithABlockInFlight()
{
    // Closing with a block in flight: the worker still answers it, the
    // answer can be taken, and only then does the serving loop return. A
    // channel opened again is served by the next loop.
    std::atomic<int> notified{0};
    ScanChannel channel([&notified] { ++notified; });
    Server server(channel, 30000);
    QVERIFY(channel.open());
    server.serve();
    QVERIFY(channel.post(request(7, 5)));
    channel.close();
    QVERIFY(channel.inFlight());
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
    QVERIFY(channel.answerReady());
    QCOMPARE(notified.load(), 1);
    QCOMPARE(channel.take()->lcfAnswer.weights.value(0), 5.0);

    QVERIFY(channel.open());
    server.serve();
    channel.attend();
    QVERIFY(channel.post(request(8, 6)));
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(8));
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 2; }));
}

void TstScanChannel::abandonedAnswerIsNotTaken()
{
    // A block abandoned while the worker is at it: its late answer is never
    // taken for the next block's.
    ScanChannel channel([] {});
    Server server(channel, 30000);
    QVERIFY(channel.open());
    server.serve();
    QVERIFY(channel.post(request(1, 1)));
    QVERIFY(waitFor([&] { return server.taken.load() == 1; }));
    channel.abandon();
    QVERIFY(!channel.inFlight());
    QVERIFY(channel.post(request(2, 2)));
    QVERIFY(waitFor([&] { return server.answered.load() == 2; }));
    QVERIFY(answerArrives(channel));
    ScanChannel::JobPtr job = channel.take();
    QCOMPARE(job->lcfAnswer.requestId, qint64(2));
    QVERIFY(!channel.take());
    channel.close();
}

void TstScanChannel::abandonedBeforeTakenIsNotAnswered()
{
    // A block abandoned before the worker took it is replaced by the next
    // one and never analysed.
    ScanChannel channel([] {});
    QVERIFY(channel.open());
    QVERIFY(channel.post(request(1, 1)));
    channel.abandon();
    QVERIFY(channel.post(request(2, 2)));
    Server server(channel);
    server.serve();
    channel.attend();
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(2));
    QCOMPARE(server.answered.load(), 1);
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
}

void TstScanChannel::shutDownReturnsAtOnce()
{
    // Shutting down ends the serving loop of a sleeping worker at once and
    // forgets a request nobody will take; the channel stays closed.
    ScanChannel channel([] {});
    Server server(channel);
    QVERIFY(channel.open());
    server.serve();
    QThread::usleep(unsigned(3 * ScanChannel::WorkerSpinNs / 1000));
    QElapsedTimer t;
    t.start();
    channel.shutDown();
    // At once, not never: a sleeping worker that missed the wake would
    // never return. The bound leaves room for a machine whose cores are all
    // busy.
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }, 5000));
    QVERIFY(t.elapsed() < 3000);
    QVERIFY(!channel.inFlight());
    QVERIFY(!channel.open());
    QVERIFY(!channel.post(request(1, 1)));
}

void TstScanChannel::noSpinningOnOneAllowedCore()
{
    // A thread allowed on one core only (taskset) does not spin for an
    // answer, however many cores the machine has: the thread it waits for
    // could not run meanwhile. Allowed on more cores again, it spins.
#if defined(__linux__)
    cpu_set_t all;
    CPU_ZERO(&all);
    QVERIFY(sched_getaffinity(0, sizeof all, &all) == 0);
    if (CPU_COUNT(&all) < 2)
        QSKIP("this thread runs on a single core already");
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const unsigned settleMs = unsigned(2 * ScanChannel::AffinityCheckNs / 1000000);

    ScanChannel channel([] {});
    QVERIFY(channel.open());
    // No worker serves the channel: the request is never answered.
    QVERIFY(channel.post(request(1, 1)));
    // The thread gets all its cores back however this test ends.
    struct Restore
    {
        cpu_set_t &all;
        ~Restore() { sched_setaffinity(0, sizeof all, &all); }
    } restore{all};
    QVERIFY(sched_setaffinity(0, sizeof one, &one) == 0);
    QThread::msleep(settleMs);
    QElapsedTimer t;
    t.start();
    const bool answeredOnOne = channel.waitAnswer(2000000000LL);
    const qint64 onOneMs = t.elapsed();
    QVERIFY(sched_setaffinity(0, sizeof all, &all) == 0);
    QVERIFY(!answeredOnOne);
    QVERIFY2(onOneMs < 1000, qPrintable(QString("waited %1 ms on one core").arg(onOneMs)));

    QThread::msleep(settleMs);
    t.restart();
    QVERIFY(!channel.waitAnswer(100000000LL));
    QVERIFY(t.elapsed() >= 90);
#else
    QSKIP("the CPU affinity is read on Linux only");
#endif
}

void TstScanChannel::untakenRequestAnsweredHere()
{
    // A request the worker has not taken up is taken back and answered by
    // the sending thread: take() then has it, nobody is notified, the worker
    // never sees it and keeps serving the requests after it. A request the
    // worker has taken cannot be taken back.
    std::atomic<int> notified{0};
    ScanChannel channel([&notified] { ++notified; });
    QVERIFY(channel.open());
    channel.attend();
    QVERIFY(!channel.steal()); // nothing in flight
    QVERIFY(channel.post(request(1, 3)));
    ScanChannel::JobPtr job = channel.steal();
    QVERIFY(job);
    QCOMPARE(job->lcf.requestId, qint64(1));
    QVERIFY(!channel.steal());
    QVERIFY(!channel.answerReady());
    job->lcfAnswer.requestId = 1;
    job->answered = true;
    channel.answerStolen(std::move(job));
    QVERIFY(channel.answerReady());
    ScanChannel::JobPtr answer = channel.take();
    QVERIFY(answer);
    QCOMPARE(answer->lcfAnswer.requestId, qint64(1));
    QVERIFY(!channel.inFlight());

    // The worker starts serving: it sleeps without requests, is woken by
    // the next one, which is taken back before it runs; it goes on to
    // answer the one after.
    Server server(channel, 200000);
    server.serve();
    QThread::usleep(unsigned(3 * ScanChannel::WorkerSpinNs / 1000));
    QVERIFY(channel.post(request(2, 4)));
    if (ScanChannel::JobPtr stolen = channel.steal()) {
        stolen->lcfAnswer.requestId = 2;
        stolen->answered = true;
        channel.answerStolen(std::move(stolen));
    }
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(2));
    const int takenBefore = server.taken.load();
    QVERIFY(channel.post(request(3, 5)));
    QVERIFY(waitFor([&] { return server.taken.load() > takenBefore; }, 5000));
    QVERIFY(!channel.steal()); // taken by the worker, which is still at it
    QVERIFY(answerArrives(channel));
    answer = channel.take();
    QCOMPARE(answer->lcfAnswer.requestId, qint64(3));
    QCOMPARE(answer->lcfAnswer.weights, QVector<double>{5});
    QCOMPARE(server.returned.load(), 0);
    QCOMPARE(notified.load(), 0);
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
}


void TstScanChannel::requestsSentAhead()
{
    // While the worker answers one block the next waits for it: sent ahead
    // only once the worker has taken up the one in flight, two at most, and
    // the answers come back in the order sent, none lost, none twice.
    ScanChannel channel([] {});
    QVERIFY(channel.open());
    QVERIFY(!channel.canPostAhead()); // nothing in flight
    QVERIFY(!channel.postAhead(request(1, 1)));
    QVERIFY(!channel.inFlight());
    channel.attend();
    {
        Server held(channel);
        held.gate.hold();
        held.serve();
        QVERIFY(channel.post(request(1, 3)));
        QVERIFY(waitFor([&] { return held.taken.load() == 1; }));
        QVERIFY(channel.canPostAhead());
        QVERIFY(!channel.post(request(2, 4))); // a plain request still waits
        QVERIFY(channel.postAhead(request(2, 4)));
        QCOMPARE(channel.inFlightCount(), 2);
        QVERIFY(!channel.canPostAhead());
        QVERIFY(!channel.postAhead(request(3, 5)));
        held.gate.open();
        QVERIFY(answerArrives(channel));
        ScanChannel::JobPtr first = channel.take();
        QVERIFY(first);
        QCOMPARE(first->lcfAnswer.requestId, qint64(1));
        QCOMPARE(first->lcfAnswer.weights.value(0), 3.0);
        QVERIFY(answerArrives(channel));
        ScanChannel::JobPtr second = channel.take();
        QVERIFY(second);
        QCOMPARE(second->lcfAnswer.requestId, qint64(2));
        QCOMPARE(second->lcfAnswer.weights.value(0), 4.0);
        QVERIFY(!channel.inFlight());
        channel.close();
        QVERIFY(waitFor([&] { return held.returned.load() == 1; }));
    }

    // Many blocks as a scan sends them, the worker held at each until the
    // next is sent ahead: every block but the first goes ahead.
    const int blocks = 3000;
    {
        QVERIFY(channel.open());
        Server server(channel);
        server.gate.hold();
        server.serve();
        QVERIFY(channel.post(request(1, 1)));
        int ahead = 0;
        for (int k = 1; k <= blocks; ++k) {
            QVERIFY2(waitFor([&] { return server.taken.load() == k; }), qPrintable(QString("block %1").arg(k)));
            if (k < blocks) {
                QVERIFY(channel.canPostAhead());
                QVERIFY(channel.postAhead(request(k + 1, (k + 1) % 37)));
                ++ahead;
            }
            server.gate.letOne();
            QVERIFY(answerArrives(channel));
            ScanChannel::JobPtr job = channel.take();
            QVERIFY(job);
            QCOMPARE(job->lcfAnswer.requestId, qint64(k));
            QCOMPARE(job->lcfAnswer.weights.value(0), double(k % 37));
        }
        QVERIFY(!channel.inFlight());
        QCOMPARE(ahead, blocks - 1);
        QCOMPARE(server.answered.load(), blocks);
        channel.close();
        QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
    }

    // The same free running: a block ahead whenever the worker happens to
    // have taken up the one before (as often as the timing gives), and the
    // answers still in order, none lost, none twice.
    QVERIFY(channel.open());
    Server server(channel);
    server.serve();
    qint64 sent = 0;
    qint64 expected = 1;
    while (expected <= blocks) {
        if (!channel.inFlight() && sent < blocks) {
            ++sent;
            QVERIFY(channel.post(request(sent, int(sent % 37))));
        }
        if (channel.canPostAhead() && sent < blocks) {
            ++sent;
            QVERIFY(channel.postAhead(request(sent, int(sent % 37))));
        }
        QVERIFY(answerArrives(channel));
        ScanChannel::JobPtr job = channel.take();
        QVERIFY(job);
        QCOMPARE(job->lcfAnswer.requestId, expected);
        QCOMPARE(job->lcfAnswer.weights.value(0), double(expected % 37));
        ++expected;
    }
    QVERIFY(!channel.inFlight());
    QCOMPARE(server.answered.load(), blocks);
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
}

void TstScanChannel::requestSentAheadTakenBack()
{
    // A request sent ahead is taken back while the worker has not taken it
    // up (the request comes back, the worker never sees it); taken back
    // after that, its answer is dropped. The request before it is answered
    // either way.
    ScanChannel channel([] {});
    QVERIFY(channel.open());
    channel.attend();
    Server server(channel);
    server.gate.hold();
    server.serve();
    QVERIFY(channel.post(request(1, 3)));
    QVERIFY(waitFor([&] { return server.taken.load() == 1; }));
    QVERIFY(channel.postAhead(request(2, 4)));
    const quint64 second = channel.lastPosted();
    ScanChannel::JobPtr back = channel.withdrawUntaken(second);
    QVERIFY(back);
    QCOMPARE(back->lcf.requestId, qint64(2));
    QCOMPARE(channel.inFlightCount(), 1);
    QVERIFY(!channel.withdrawUntaken(second));
    server.gate.open();
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(1));
    QVERIFY(!channel.inFlight());
    QCOMPARE(server.taken.load(), 1);

    // Taken up by the worker before it is taken back.
    QVERIFY(channel.post(request(3, 3)));
    QVERIFY(waitFor([&] { return server.taken.load() == 2; }));
    QVERIFY(channel.postAhead(request(4, 4)));
    const quint64 fourth = channel.lastPosted();
    QVERIFY(waitFor([&] { return server.taken.load() == 3; }));
    QVERIFY(!channel.withdrawUntaken(fourth)); // the worker has it: still in flight
    QCOMPARE(channel.inFlightCount(), 2);
    QVERIFY(!channel.withdraw(fourth));
    QCOMPARE(channel.inFlightCount(), 1);
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(3));
    QVERIFY(waitFor([&] { return server.answered.load() == 3; }));
    QVERIFY(!channel.answerReady());
    QVERIFY(!channel.take());
    QVERIFY(!channel.inFlight());
    // The next request is answered as its own.
    QVERIFY(channel.post(request(5, 2)));
    QVERIFY(answerArrives(channel));
    QCOMPARE(channel.take()->lcfAnswer.requestId, qint64(5));
    channel.close();
    QVERIFY(waitFor([&] { return server.returned.load() == 1; }));
}

QTEST_MAIN(TstScanChannel)
#include "tst_scanchannel.moc"
