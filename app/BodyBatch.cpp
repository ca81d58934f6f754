// The main window's batch execution: the interpreter thread and the batch
// window, one statement carried out through the command table, and the end
// of the operations that a statement waits for.
#include "Body.h"

#include <QAbstractButton>
#include <QDebug>
#include <QRegularExpression>
#include <QThread>

#include <cmath>

#include "BatchCommands.h"
#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "CmdWordRec.h"

void Body::setupBatch()
{
    batchThread = new QThread;
    batchDispatcher = new BatchDispatcher;
    batchDispatcher->moveToThread(batchThread);
    batchThread->start(QThread::InheritPriority);
    batchCtrl = new BatchCtrl;
    batchCtrl->setDispatcher(batchDispatcher);
    connect(ui.BatchCtrlB, SIGNAL(clicked()), batchCtrl, SLOT(show()));
    connect(batchDispatcher, SIGNAL(execCmdSig( CmdLine, bool )), this, SLOT(execCmdSlot( CmdLine, bool )),
            Qt::QueuedConnection);
    connect(this, SIGNAL(finishBatchExec()), batchDispatcher, SLOT(finishBatchExec()), Qt::QueuedConnection);
    // Connected after the batch window's own connections: the interpreter
    // takes the Stop or the new run first, then the answer.
    connect(batchCtrl->Stop, &QPushButton::clicked, this, &Body::releaseHaltedStatement);
    connect(batchCtrl, &BatchCtrl::doDispatchCmds, this, &Body::releaseHaltedStatement);
}

void Body::releaseHaltedStatement()
{
    if (batchAwait == BatchAwait::Scan)
        batchAskedDuringScan = true;
    if (batchAwait != BatchAwait::Halted)
        return;
    batchAwait = BatchAwait::Nothing;
    emit finishBatchExec();
}

void Body::haltScanStatement()
{
    // The interpreter keeps the Stop or the new run until this statement is
    // answered: it is answered now.
    if (batchAskedDuringScan) {
        batchAwait = BatchAwait::Nothing;
        emit finishBatchExec();
        return;
    }
    batchAwait = BatchAwait::Halted;
    batchLog(QStringLiteral("Halted: %1: the scan was stopped from the analysis window; the run waits for Stop or "
                            "a new run\n")
                 .arg(batchAwaitLine));
}

void Body::batchLog(const QString &text)
{
    if (batchCtrl)
        batchCtrl->Log(text);
}

void Body::batchError(const CmdLine &cmd, const QString &reason)
{
    // One "Err:" line per reason: a statement with two failed files logs
    // two lines, each with the prefix.
    const QStringList reasons = reason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &r : reasons)
        batchLog(QStringLiteral("Err: %1: %2\n").arg(cmd.line, r));
}

void Body::execCmdSlot(CmdLine cmd, bool skip)
{
    if (skip) {
        emit finishBatchExec();
        return;
    }
    CmdLine word;
    word.parse(cmd.command);
    const int code = lookupCommandWord(word);
    if (code == CMD_NONE) {
        // Control words were handled by the interpreter.
        if (!word.isControlWord())
            batchLog(QStringLiteral("Err: %1\n").arg(cmd.line));
        emit finishBatchExec();
        return;
    }
    warnUnusedArguments(cmd, commandArgCount(code));
    // Every command word has its handler.
    if (batchCommands().at(code)(*this, cmd))
        emit finishBatchExec();
}

void Body::warnUnusedArguments(const CmdLine &cmd, int taken)
{
    if (taken == ANY_ARGS || cmd.args.size() <= taken)
        return;
    // An argument that holds blanks was written in quotes: shown so, it
    // reads as the one argument it is.
    QStringList unused;
    for (int i = taken; i < cmd.args.size(); i++) {
        const QString &a = cmd.args.at(i);
        unused << (a.contains(QRegularExpression(QStringLiteral("\\s"))) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    }
    const QString which = unused.size() == 1
        ? QStringLiteral("argument %1 (%2) is not used").arg(taken + 1).arg(unused.first())
        : QStringLiteral("arguments %1 to %2 (%3) are not used")
              .arg(taken + 1)
              .arg(cmd.args.size())
              .arg(unused.join(QLatin1String(", ")));
    const QString takes = taken == 0 ? QStringLiteral("no argument")
                                     : QStringLiteral("%1 argument%2").arg(taken).arg(taken == 1 ? "" : "s");
    batchLog(QStringLiteral("Warn: %1: %2: %3 takes %4\n").arg(cmd.line, which, cmd.command, takes));
}

bool Body::batchAwaits(BatchAwait what) const
{
    if (batchAwait != what)
        return false;
    if (what == BatchAwait::I1Load)
        return i1RunsEnded == batchAwaitRun;
    if (what == BatchAwait::I0Load)
        return i0RunsEnded == batchAwaitRun;
    if (what == BatchAwait::Scan)
        return scanRunEnded == batchAwaitRun;
    return false;
}

void Body::batchOperationEnded(BatchAwait what)
{
    if (!batchAwaits(what))
        return;
    if (what == BatchAwait::Scan) {
        reportNonFiniteScan(batchAwaitLine);
        batchAwait = BatchAwait::Nothing;
        emit finishBatchExec();
        return;
    }
    batchAwait = BatchAwait::Nothing;
    // A load is answered from the next pass of the event loop, after the
    // clicks that came while the window took the load's images: a Stop
    // pressed during the load reaches the interpreter before the answer, and
    // the run ends before its next statement.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!shuttingDown)
                emit finishBatchExec();
        },
        Qt::QueuedConnection);
}

void Body::reportNonFiniteScan(const QString &line)
{
    if (scanNonFiniteBlocks > 0)
        batchLog(QStringLiteral("Err: %1: %2 blocks gave values that are no finite number\n")
                     .arg(line)
                     .arg(scanNonFiniteBlocks));
}

// ---------------------------------------------------------------------------
// The table

BatchCommands::BatchCommands()
    : handlers(CMD_NONE, nullptr)
{
}

void BatchCommands::add(int code, BatchHandler h)
{
    if (code >= 0 && code < handlers.size())
        handlers[code] = h;
}

BatchHandler BatchCommands::at(int code) const
{
    return code >= 0 && code < handlers.size() ? handlers.at(code) : nullptr;
}

const BatchCommands &batchCommands()
{
    static const BatchCommands table = [] {
        BatchCommands t;
        addSeriesCommands(t);
        addViewCommands(t);
        addToolCommands(t);
        addCalibCommands(t);
        addAnalyzerCommands(t);
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------
// Arguments

bool BatchCommands::boxFromArg(Body &b, const CmdLine &c, QAbstractButton *box, int n)
{
    BatchArgs a(c);
    const bool on = a.flag(n, "FLAG");
    if (!a.ok(b))
        return false;
    box->setChecked(on);
    return true;
}

bool BatchCommands::realFromArg(Body &b, const CmdLine &c, QLineEdit *field, const char *name, int n)
{
    BatchArgs a(c);
    const double x = a.real(n, name);
    if (!a.ok(b))
        return false;
    setReal(field, x);
    return true;
}

bool BatchCommands::intFromArg(Body &b, const CmdLine &c, QLineEdit *field, int lo)
{
    BatchArgs a(c);
    const int v = a.integer(0, "N", lo);
    if (!a.ok(b))
        return false;
    setInt(field, v);
    return true;
}

bool BatchCommands::fileArg(Body &b, const CmdLine &c, QString &file)
{
    BatchArgs a(c);
    file = a.text(0, "F");
    return a.ok(b);
}

void BatchArgs::refuse(int n, const char *name, const QString &why)
{
    if (problem.isEmpty())
        problem = QStringLiteral("argument %1 (%2) %3").arg(n + 1).arg(QLatin1String(name), why);
}

int BatchArgs::integer(int n, const char *name, int lo, int hi)
{
    const QString a = cmd.arg(n);
    if (a.isEmpty()) {
        refuse(n, name, QStringLiteral("is missing"));
        return 0;
    }
    bool whole = false;
    const int v = a.toInt(&whole, 10);
    if (!whole) {
        refuse(n, name, QStringLiteral("is not a whole number: %1").arg(a));
        return 0;
    }
    if (v < lo || v > hi) {
        refuse(n, name, hi == INT_MAX ? QStringLiteral("is %1, less than %2").arg(v).arg(lo)
                                      : QStringLiteral("is %1, not within %2 to %3").arg(v).arg(lo).arg(hi));
        return 0;
    }
    return v;
}

double BatchArgs::real(int n, const char *name)
{
    const QString a = cmd.arg(n);
    if (a.isEmpty()) {
        refuse(n, name, QStringLiteral("is missing"));
        return 0;
    }
    bool number = false;
    const double v = a.toDouble(&number);
    if (!number || !std::isfinite(v)) {
        refuse(n, name, QStringLiteral("is not a finite number: %1").arg(a));
        return 0;
    }
    return v;
}

bool BatchArgs::flag(int n, const char *name)
{
    return integer(n, name) == 1;
}

QString BatchArgs::text(int n, const char *name)
{
    const QString a = cmd.arg(n);
    if (a.isEmpty())
        refuse(n, name, QStringLiteral("is missing"));
    return a;
}

bool BatchArgs::ok(Body &b) const
{
    if (problem.isEmpty())
        return true;
    b.batchError(cmd, problem);
    return false;
}
