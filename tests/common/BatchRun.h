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

namespace batchrun {

const char *const endMark = "batch-run-ended";

// Clears the log, runs text and waits until the interpreter has ended the
// run: every statement of it, the echo of endMark last, has been answered,
// so that no answer of it is left to reach a later run. False when the run
// did not end within timeoutMs: a bound for a run that hangs, far beyond
// what any run takes on a busy machine of one core.
inline bool run(Body &b, const QString &text, int timeoutMs = 60000)
{
    const QString mark = QLatin1String(endMark);
    b.batchCtrl->BatchLogs->clear();
    b.batchCtrl->BatchCmds->setPlainText(text + QStringLiteral("\n:echo %1\n").arg(mark));
    // The end is told from the batch thread after the run's log texts, and
    // reaches the GUI thread after them. The end of an earlier run that
    // arrives late finds no mark in the log yet.
    bool ended = false;
    QObject context;
    QObject::connect(b.batchDispatcher, &BatchDispatcher::runEnded, &context, [&] {
        ended = ended || b.batchCtrl->BatchLogs->toPlainText().contains(mark);
    });
    b.batchCtrl->execBatchSlot();
    return QTest::qWaitFor([&] { return ended; }, timeoutMs);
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
