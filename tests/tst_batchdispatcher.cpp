#include <QtTest>
#include <QThread>

#include "BatchDispatcher.h"
#include "CmdLine.h"
#include "CmdWordRec.h"

// Stands in for the main window: lives in the GUI thread, records every
// statement it is handed and answers finishBatchExec() after a delay. It
// counts the statements handed to it and not yet answered.
class TestExecutor : public QObject
{
    Q_OBJECT
public:
    QStringList transcript; // one entry per statement: "-" for skip, command, (arguments)
    QString log;            // the log texts as the batch window would show them
    QStringList events;     // log texts and statements in arrival order
    int outstanding = 0;
    int maxOutstanding = 0;
    int runsEnded = 0;      // runEnded() signals of the interpreter
    int delayMs = 2;
    QString holdCommand;    // a statement with this command is not answered
    bool holding = false;
    bool halted = false;

    // The statement held back is answered now.
    void release()
    {
        holding = false;
        outstanding--;
        emit finishBatchExec();
    }
    // The statement held back is left halted, as the main window leaves one
    // whose area scan was stopped from the analysis window: its work is over
    // and it is answered only at Stop or at a new run.
    void abandon()
    {
        holding = false;
        halted = true;
    }

signals:
    void finishBatchExec();

public slots:
    void execCmdSlot(CmdLine cmd, bool skip)
    {
        QVERIFY(QThread::currentThread() == thread());
        outstanding++;
        maxOutstanding = qMax(maxOutstanding, outstanding);
        const QString entry = QString("%1%2(%3)").arg(skip ? "-" : "", cmd.command, cmd.args.join(","));
        transcript << entry;
        events << entry;
        if (!holdCommand.isEmpty() && cmd.command == holdCommand) {
            holding = true;
            return;
        }
        QTimer::singleShot(delayMs, this, [this] {
            outstanding--;
            emit finishBatchExec();
        });
    }
    void runEnded() { runsEnded++; }
    // Stop or a new run from the batch window, after the interpreter has
    // taken it.
    void stopOrNewRun()
    {
        if (!halted)
            return;
        halted = false;
        outstanding--;
        emit finishBatchExec();
    }
    void Log(const QString &text)
    {
        log += text;
        events << "log " + text;
    }
};

// Stands in for the batch window's signals.
class TestBatchWindow : public QObject
{
    Q_OBJECT
signals:
    void doDispatchCmds(const QStringList &lines);
    void stop();
};

class TstBatchDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void transcripts_data();
    void transcripts();
    void paddedCounters_data();
    void paddedCounters();
    void logBeforeCommand();
    void stopInTheMiddle();
    void stopEndsTheRunOnceAnswered_data();
    void stopEndsTheRunOnceAnswered();
    void newRunReplacesRunning();
    void newRunWaitsForTheStatementOut_data();
    void newRunWaitsForTheStatementOut();
    void strayFinishWhenIdle();

private:
    void run(const QStringList &lines, int expectedStatements);
    void takeWhatWasSent();

    QThread *thread = nullptr;
    BatchDispatcher *dispatcher = nullptr;
    TestExecutor *executor = nullptr;
    TestBatchWindow *window = nullptr;
};

void TstBatchDispatcher::initTestCase()
{
    initBatchCmds();
}

void TstBatchDispatcher::init()
{
    thread = new QThread;
    dispatcher = new BatchDispatcher;
    dispatcher->moveToThread(thread);
    executor = new TestExecutor;
    window = new TestBatchWindow;
    // The connections the main window and the batch window make.
    QVERIFY(connect(dispatcher, SIGNAL(execCmdSig( CmdLine, bool )), executor, SLOT(execCmdSlot( CmdLine, bool ))));
    QVERIFY(connect(executor, SIGNAL(finishBatchExec()), dispatcher, SLOT(finishBatchExec())));
    QVERIFY(connect(dispatcher, SIGNAL(Log( const QString & )), executor, SLOT(Log( const QString & ))));
    QVERIFY(connect(window, SIGNAL(doDispatchCmds( const QStringList & )), dispatcher, SLOT(doDispatchCmds( const QStringList & ))));
    QVERIFY(connect(window, SIGNAL(stop()), dispatcher, SLOT(batchStopSlot())));
    QVERIFY(connect(window, SIGNAL(stop()), executor, SLOT(stopOrNewRun())));
    QVERIFY(connect(window, SIGNAL(doDispatchCmds( const QStringList & )), executor, SLOT(stopOrNewRun())));
    QVERIFY(connect(dispatcher, SIGNAL(runEnded()), executor, SLOT(runEnded())));
    QVERIFY(QMetaType::type("CmdLine") != QMetaType::UnknownType);
    thread->start();
}

void TstBatchDispatcher::cleanup()
{
    thread->quit();
    QVERIFY(thread->wait(5000));
    delete dispatcher;
    delete thread;
    delete executor;
    delete window;
}

// Runs lines until the executor has seen the given number of statements and
// answered them all, then waits a little more so that any statement too many
// shows up in the transcript.
void TstBatchDispatcher::run(const QStringList &lines, int expectedStatements)
{
    emit window->doDispatchCmds(lines);
    QTRY_VERIFY_WITH_TIMEOUT(executor->transcript.size() >= expectedStatements && executor->outstanding == 0, 20000);
    QTest::qWait(60);
}

// Returns once the batch thread has taken every call sent to it so far,
// with what it sent back in answer delivered here.
void TstBatchDispatcher::takeWhatWasSent()
{
    QVERIFY(QMetaObject::invokeMethod(dispatcher, [] {}, Qt::BlockingQueuedConnection));
    QCoreApplication::processEvents();
}

void TstBatchDispatcher::transcripts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QString>("log");

    QTest::newRow("loop up")
        << QStringList{":for i $i 1 3", "save_image img_$i.png", ":next i"}
        << QStringList{":for(i,$i,1,3)", "save_image(img_1.png)", ":next(i)", "save_image(img_2.png)", ":next(i)",
                       "save_image(img_3.png)", ":next(i)"}
        << "for i : $i = 1\nsave_image : img_1.png\nnext i : $i = 2\nsave_image : img_2.png\n"
           "next i : $i = 3\nsave_image : img_3.png\nnext i : $i = 3\n";
    QTest::newRow("loop down step 2")
        << QStringList{":for k @ 5 1 2", "seek_image @", ":next k", "quit"}
        << QStringList{":for(k,@,5,1,2)", "seek_image(5)", ":next(k)", "seek_image(3)", ":next(k)", "seek_image(1)",
                       ":next(k)", "quit()"}
        << "for k : @ = 5\nseek_image : 5\nnext k : @ = 3\nseek_image : 3\nnext k : @ = 1\nseek_image : 1\n"
           "next k : @ = 1\nquit : \n";
    QTest::newRow("nested loops")
        << QStringList{":for i $i 1 2", ":for j $j 3 4", "save_data d$i_$j.txt", ":next j", ":next i"}
        << QStringList{":for(i,$i,1,2)", ":for(j,$j,3,4)", "save_data(d1_3.txt)", ":next(j)", "save_data(d1_4.txt)",
                       ":next(j)", ":next(i)", ":for(j,$j,3,4)", "save_data(d2_3.txt)", ":next(j)",
                       "save_data(d2_4.txt)", ":next(j)", ":next(i)"}
        << "for i : $i = 1\nfor j : $j = 3\nsave_data : d1_3.txt\nnext j : $j = 4\nsave_data : d1_4.txt\n"
           "next j : $j = 4\nnext i : $i = 2\nfor j : $j = 3\nsave_data : d2_3.txt\nnext j : $j = 4\n"
           "save_data : d2_4.txt\nnext j : $j = 4\nnext i : $i = 2\n";
    QTest::newRow("for over two lines")
        << QStringList{":for i $i 1 \\", "2", "seek_image $i", ":next i"}
        << QStringList{":for(i,$i,1,2)", "seek_image(1)", ":next(i)", "seek_image(2)", ":next(i)"}
        << "for i : $i = 1\nseek_image : 1\nnext i : $i = 2\nseek_image : 2\nnext i : $i = 2\n";
    QTest::newRow("continuation drops backslash and blanks")
        << QStringList{"save_image out_\\  ", "name.png  \\", "", "zoom_in 2 \\"}
        << QStringList{"save_image(out_name.png)", "zoom_in(2)"}
        << "save_image : out_name.png\nzoom_in : 2\n";
    QTest::newRow("end inside comment block")
        << QStringList{"zoom_in", ":rem_start", "seek_image 1", ":end", "seek_image 2"}
        << QStringList{"zoom_in()", "-:rem_start()", "-seek_image(1)"}
        << "zoom_in : \n";
    QTest::newRow("end outside block")
        << QStringList{"zoom_in", ":END", "zoom_in"} << QStringList{"zoom_in()"} << "zoom_in : \n";
    QTest::newRow("empty, comment and blank lines")
        << QStringList{"", "# note", "   ", "  # note", "zoom_in"}
        << QStringList{"-()", "-()", "()", "()", "zoom_in()"} << "zoom_in : \n";
    QTest::newRow("comment blocks")
        << QStringList{":rem_start", ":rem_start", "seek_image 1", ":rem_end", "seek_image 2", ":rem_end",
                       ":for i $i 1 1", ":rem_start", ":next i", ":rem_end", ":next i"}
        << QStringList{"-:rem_start()", "-:rem_start()", "-seek_image(1)", ":rem_end()", "seek_image(2)",
                       ":rem_end()", ":for(i,$i,1,1)", "-:rem_start()", "-:next(i)", ":rem_end()", ":next(i)"}
        << "seek_image : 2\nfor i : $i = 1\nnext i : $i = 1\n";
    QTest::newRow("redefined loop substitutes last")
        << QStringList{":for a $a $b $b", ":for b $b 7 7", "seek_image $a", ":for a $a $b $b", "seek_image $a"}
        << QStringList{":for(a,$a,$b,$b)", ":for(b,$b,7,7)", "seek_image(7)", ":for(a,$a,$b,$b)", "seek_image($b)"}
        << "for a : $a = $b\nfor b : $b = 7\nseek_image : 7\nfor a : $a = $b\nseek_image : $b\n";
    QTest::newRow("value holding its own token")
        << QStringList{":for x x xx xx", "save_image x-x.png"}
        << QStringList{":for(x,x,xx,xx)", "save_image(xx-xx.png)"} << "for x : x = xx\nsave_image : xx-xx.png\n";
    QTest::newRow("loop with only a name")
        << QStringList{":for lonely", "seek_image $i", ":next lonely"}
        << QStringList{":for(lonely)", "seek_image($i)", ":next(lonely)"}
        << "for lonely :  = \nseek_image : $i\nnext lonely :  = \n";
    QTest::newRow("next of unknown loop")
        << QStringList{":for i $i 1 2", ":next j", "zoom_in $i"}
        << QStringList{":for(i,$i,1,2)", ":next(j)", "zoom_in(1)"}
        << "for i : $i = 1\nnext  :  = \nzoom_in : 1\n";
    QTest::newRow("echo")
        << QStringList{":for i $i 4 4", ":echo", ":echo v$i w$i", "zoom_in"}
        << QStringList{":for(i,$i,4,4)", ":echo()", ":echo(v4,w4)", "zoom_in()"}
        << "for i : $i = 4\necho echo v4zoom_in : \n";
    QTest::newRow("unknown word and quoted command word")
        << QStringList{":for i $i 1 1", "bogus $i", "\"seek_image $i\" $i", ":bogus $i"}
        << QStringList{":for(i,$i,1,1)", "bogus($i)", "seek_image $i(1)", ":bogus($i)"}
        << "for i : $i = 1\nseek_image $i : 1\n";
    QTest::newRow("step against counting up ends")
        << QStringList{":for i $i 1 3 -1", "seek_image $i", ":next i", "quit"}
        << QStringList{":for(i,$i,1,3,-1)", "seek_image(1)", ":next(i)", "quit()"}
        << "for i : $i = 1\nseek_image : 1\nnext i : $i = 1\n"
           "Err: step -1 of loop i runs against the direction from 1 to 3; the loop ends\nquit : \n";
    QTest::newRow("step against counting down ends")
        << QStringList{":for i $i 9 2 -3", "seek_image $i", ":next i", "quit"}
        << QStringList{":for(i,$i,9,2,-3)", "seek_image(9)", ":next(i)", "quit()"}
        << "for i : $i = 9\nseek_image : 9\nnext i : $i = 9\n"
           "Err: step -3 of loop i runs against the direction from 9 to 2; the loop ends\nquit : \n";
}

void TstBatchDispatcher::transcripts()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, transcript);
    QFETCH(QString, log);
    run(lines, transcript.size());
    QCOMPARE(executor->transcript, transcript);
    QCOMPARE(executor->log, log);
    QCOMPARE(executor->maxOutstanding, 1);
    // Every run here ends by itself (past its last line or at ":end"), and
    // says so once.
    QTRY_COMPARE_WITH_TIMEOUT(executor->runsEnded, 1, 10000);
    QTest::qWait(30);
    QCOMPARE(executor->runsEnded, 1);
}

void TstBatchDispatcher::paddedCounters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("values");
    QStringList up;
    for (int i = 1; i <= 12; i++)
        up << QString::asprintf("%03d", i);
    QTest::newRow("001 to 012") << "001" << "012" << up;
    QTest::newRow("0100 down") << "0100" << "0095" << QStringList{"0100", "0099", "0098", "0097", "0096", "0095"};
    QStringList grow{"09"};
    for (int i = 10; i <= 100; i++)
        grow << QString::number(i);
    QTest::newRow("09 to 100") << "09" << "100" << grow;
}

void TstBatchDispatcher::paddedCounters()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, values);
    const QStringList script{":for n NN " + start + " " + end, "save_image f_NN.png", ":next n"};
    QStringList expected{QString(":for(n,NN,%1,%2)").arg(start, end)};
    for (const QString &v : values)
        expected << "save_image(f_" + v + ".png)" << ":next(n)";
    run(script, expected.size());
    QCOMPARE(executor->transcript, expected);
    QCOMPARE(executor->maxOutstanding, 1);
}

void TstBatchDispatcher::logBeforeCommand()
{
    run({"zoom_in 2", ":echo x", "scale_reset"}, 3);
    QCOMPARE(executor->events, QStringList({"log zoom_in : 2\n", "zoom_in(2)", "log echo x", ":echo(x)",
                                            "log scale_reset : \n", "scale_reset()"}));
}

void TstBatchDispatcher::stopInTheMiddle()
{
    const QStringList script{"seek_image 1", "load_I1_files a.tif", "seek_image 2", "seek_image 3"};
    executor->holdCommand = "load_I1_files";
    emit window->doDispatchCmds(script);
    QTRY_VERIFY_WITH_TIMEOUT(executor->holding, 10000);
    emit window->stop();
    QTest::qWait(30);
    // The statement in progress runs to its end; nothing follows it, and
    // the run has ended with its answer.
    executor->release();
    QTest::qWait(100);
    QCOMPARE(executor->transcript, QStringList({"seek_image(1)", "load_I1_files(a.tif)"}));
    QTRY_COMPARE_WITH_TIMEOUT(executor->runsEnded, 1, 10000);
    // Running again starts from the first line.
    executor->holdCommand.clear();
    executor->transcript.clear();
    run(script, 4);
    QCOMPARE(executor->transcript,
             QStringList({"seek_image(1)", "load_I1_files(a.tif)", "seek_image(2)", "seek_image(3)"}));
    QCOMPARE(executor->maxOutstanding, 1);
    QTRY_COMPARE_WITH_TIMEOUT(executor->runsEnded, 2, 10000);
}

void TstBatchDispatcher::stopEndsTheRunOnceAnswered_data()
{
    QTest::addColumn<bool>("halted");
    QTest::addColumn<bool>("twice");
    QTest::newRow("load going on") << false << false;
    QTest::newRow("load going on, Stop twice") << false << true;
    QTest::newRow("statement halted") << true << false;
}

void TstBatchDispatcher::stopEndsTheRunOnceAnswered()
{
    // Stop while a statement is out (a load going on, or a statement left
    // halted, which the main window answers at Stop) ends the run when that
    // statement is answered: the log says so and runEnded() is emitted once,
    // then and not before; nothing of the run follows.
    QFETCH(bool, halted);
    QFETCH(bool, twice);
    executor->holdCommand = "load_I1_files";
    emit window->doDispatchCmds({"seek_image 1", "load_I1_files new a.tif", "seek_image 2"});
    QTRY_VERIFY_WITH_TIMEOUT(executor->holding, 10000);
    executor->holdCommand.clear();
    if (halted)
        executor->abandon();
    emit window->stop();
    if (twice)
        emit window->stop();
    if (!halted) {
        takeWhatWasSent();
        QCOMPARE(executor->runsEnded, 0);
        QCOMPARE(executor->log, QString("seek_image : 1\nload_I1_files : new a.tif\n"));
        executor->release();
    }
    QTRY_COMPARE_WITH_TIMEOUT(executor->runsEnded, 1, 10000);
    QCOMPARE(executor->log, QString("seek_image : 1\nload_I1_files : new a.tif\nStopped: the run has ended\n"));
    QCOMPARE(executor->outstanding, 0);
    // Stop with no run in progress says nothing.
    emit window->stop();
    takeWhatWasSent();
    QCOMPARE(executor->runsEnded, 1);
    QCOMPARE(executor->transcript, QStringList({"seek_image(1)", "load_I1_files(new,a.tif)"}));
    QCOMPARE(executor->log, QString("seek_image : 1\nload_I1_files : new a.tif\nStopped: the run has ended\n"));
}

void TstBatchDispatcher::newRunReplacesRunning()
{
    // The first run has defined a loop when the statement it waits for is
    // left halted (a scan stopped from the analysis window); the new run
    // starts from its first line, without the old loops.
    executor->holdCommand = "analyzer_exec_LCF";
    emit window->doDispatchCmds({":for i $i 1 5", ":rem_start", "zoom_in", ":rem_end", "analyzer_exec_LCF",
                                 "seek_image $i", ":next i"});
    QTRY_VERIFY_WITH_TIMEOUT(executor->holding, 10000);
    executor->abandon();
    executor->holdCommand.clear();
    run({"zoom_in $i", "seek_image 2"}, 7);
    QCOMPARE(executor->transcript, QStringList({":for(i,$i,1,5)", "-:rem_start()", "-zoom_in()", ":rem_end()",
                                                "analyzer_exec_LCF()", "zoom_in($i)", "seek_image(2)"}));
    QCOMPARE(executor->maxOutstanding, 1);

    // A run that ends inside a comment block does not pass the block on.
    executor->transcript.clear();
    run({":rem_start", "zoom_in"}, 2);
    run({"zoom_in"}, 3);
    QCOMPARE(executor->transcript, QStringList({"-:rem_start()", "-zoom_in()", "zoom_in()"}));
    QCOMPARE(executor->maxOutstanding, 1);
}

void TstBatchDispatcher::newRunWaitsForTheStatementOut_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("replacedTwice");
    QTest::addColumn<bool>("answeredAtOnce");
    QTest::newRow("load going on, new run") << false << false << false;
    QTest::newRow("load going on, Stop, new run") << true << false << false;
    QTest::newRow("load going on, two new runs") << false << true << false;
    QTest::newRow("answer on its way, new run") << false << false << true;
}

void TstBatchDispatcher::newRunWaitsForTheStatementOut()
{
    // A run is asked for while a statement of the run before is out (a load
    // still going on, or its answer on its way). The new run's first
    // statement goes out only once that statement has been answered, that
    // answer moves the new run on by no statement, and each statement of the
    // new run goes out once, in order.
    QFETCH(bool, stopFirst);
    QFETCH(bool, replacedTwice);
    QFETCH(bool, answeredAtOnce);
    executor->holdCommand = "load_I1_files";
    emit window->doDispatchCmds({":for i $i 1 3", "load_I1_files new a$i.tif b.tif", "seek_image $i", ":next i"});
    QTRY_VERIFY_WITH_TIMEOUT(executor->holding, 10000);
    executor->holdCommand.clear();
    const QStringList before{":for(i,$i,1,3)", "load_I1_files(new,a1.tif,b.tif)"};
    if (stopFirst)
        emit window->stop();
    if (replacedTwice)
        emit window->doDispatchCmds({"zoom_in", "zoom_in"});
    emit window->doDispatchCmds({"set_band_w 4", ":echo $i", "set_band_w 5"});
    if (!answeredAtOnce) {
        QTest::qWait(150);
        QCOMPARE(executor->transcript, before);
    }
    executor->release();
    QTRY_VERIFY_WITH_TIMEOUT(executor->transcript.size() >= before.size() + 3 && executor->outstanding == 0,
                             10000);
    QTest::qWait(60);
    QCOMPARE(executor->transcript, before + QStringList({"set_band_w(4)", ":echo($i)", "set_band_w(5)"}));
    QCOMPARE(executor->maxOutstanding, 1);
    // Only the last run ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(executor->runsEnded, 1, 10000);
    QTest::qWait(30);
    QCOMPARE(executor->runsEnded, 1);
}

void TstBatchDispatcher::strayFinishWhenIdle()
{
    // A loader that finishes while no run is in progress moves nothing, and
    // a run that has ended is not restarted by it.
    emit executor->finishBatchExec();
    QTest::qWait(30);
    QVERIFY(executor->transcript.isEmpty());
    run({"zoom_in", ":end", "seek_image 1"}, 1);
    emit executor->finishBatchExec();
    emit executor->finishBatchExec();
    QTest::qWait(50);
    QCOMPARE(executor->transcript, QStringList({"zoom_in()"}));
    // The end was told once, not again for each stray request.
    QCOMPARE(executor->runsEnded, 1);
}

QTEST_GUILESS_MAIN(TstBatchDispatcher)
#include "tst_batchdispatcher.moc"
