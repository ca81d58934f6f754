// Runs batch text through a main window's batch window, its real interpreter
// thread and Body::execCmdSlot, as a user's run does, and waits for its end.
#ifndef KORVELIN_TESTS_BATCHRUN_H
#define KORVELIN_TESTS_BATCHRUN_H

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTest>

#include "BatchCtrl.h"
#include "Body.h"

namespace batchrun {

const char *const endMark = "batch-run-ended";

// Clears the log, runs text and waits until its last line has run; false
// when the run did not end within timeoutMs.
inline bool run(Body &b, const QString &text, int timeoutMs = 20000)
{
    b.batchCtrl->BatchLogs->clear();
    b.batchCtrl->BatchCmds->setPlainText(text + QStringLiteral("\n:echo %1\n").arg(QLatin1String(endMark)));
    b.batchCtrl->execBatchSlot();
    QElapsedTimer t;
    t.start();
    while (!b.batchCtrl->BatchLogs->toPlainText().contains(QLatin1String(endMark))) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    // The echo's own statement is still to be answered: let the main window
    // answer it before a further run starts, so that its late answer does
    // not count for the next run.
    QTest::qWait(20);
    return true;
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
