// Runs batch text through a main window's batch window, its real interpreter
// thread and Body::execCmdSlot, as a user's run does, and waits for its end.
#ifndef KORVELIN_TESTS_BATCHRUN_H
#define KORVELIN_TESTS_BATCHRUN_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "Body.h"
#include "TestWait.h"

namespace batchrun {

const char *const endMark = "batch-run-ended";

// The text with the echo of endMark as its last statement.
inline QString withEndMark(const QString &text)
{
    return text + QStringLiteral("\n:echo %1\n").arg(QLatin1String(endMark));
}

// Watches for the end of a run whose text was given with withEndMark():
// the interpreter has ended it after every statement of it, the echo of
// endMark last, was answered, so that no answer of it is left to reach a
// later run. Made before the run is started.
class RunEnd
{
public:
    explicit RunEnd(Body &b)
    {
        // The end is told from the batch thread after the run's log texts,
        // and reaches the GUI thread after them. The end of an earlier run
        // that arrives late finds no mark in the log yet.
        QObject::connect(b.batchDispatcher, &BatchDispatcher::runEnded, &context, [this, &b] {
            ended = ended || b.batchCtrl->BatchLogs->toPlainText().contains(QLatin1String(endMark));
        });
    }
    // False when the run did not end within timeoutMs: a bound for a run
    // that hangs, far beyond what any run takes on a busy machine of one
    // core.
    bool wait(int timeoutMs = testwait::boundMs)
    {
        return QTest::qWaitFor([this] { return ended; }, timeoutMs);
    }

private:
    bool ended = false;
    QObject context;
};

// Clears the log, runs text and waits until the interpreter has ended the
// run (RunEnd). False when the run did not end within timeoutMs.
inline bool run(Body &b, const QString &text, int timeoutMs = testwait::boundMs)
{
    b.batchCtrl->BatchLogs->clear();
    b.batchCtrl->BatchCmds->setPlainText(withEndMark(text));
    RunEnd end(b);
    b.batchCtrl->execBatchSlot();
    return end.wait(timeoutMs);
}

inline QString log(Body &b)
{
    return b.batchCtrl->BatchLogs->toPlainText();
}

// The "Err:" lines of a batch log, in order.
inline QStringList errLines(const QString &log)
{
    QStringList errs;
    for (const QString &l : log.split('\n'))
        if (l.startsWith("Err:"))
            errs << l;
    return errs;
}

} // namespace batchrun

#endif
