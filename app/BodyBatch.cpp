// The main window's batch execution: the interpreter thread and the batch
// window, one statement carried out through the command table, and the end
// of the operations that a statement waits for.
#include "Body.h"

#include <QDebug>
#include <QThread>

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
}

void Body::batchLog(const QString &text)
{
    if (batchCtrl)
        batchCtrl->Log(text);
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
    const BatchHandler h = batchCommands().at(code);
    if (!h) {
        batchLog(QStringLiteral("Err: %1 (this command is not available in this build)\n").arg(cmd.line));
        emit finishBatchExec();
        return;
    }
    if (h(*this, cmd))
        emit finishBatchExec();
}

void Body::batchOperationEnded(BatchAwait what)
{
    if (batchAwait != what)
        return;
    if (what == BatchAwait::I1Load && i1RunsEnded != batchAwaitRun)
        return;
    if (what == BatchAwait::I0Load && i0RunsEnded != batchAwaitRun)
        return;
    if (what == BatchAwait::Scan && scanRunEnded != batchAwaitRun)
        return;
    if ((what == BatchAwait::I1Load || what == BatchAwait::I0Load) && batchAwaitArrived < batchAwaitExpected)
        batchLog(QStringLiteral("Err: %1: %2 of %3 image files could not be read\n")
                     .arg(batchAwaitLine)
                     .arg(batchAwaitExpected - batchAwaitArrived)
                     .arg(batchAwaitExpected));
    batchAwait = BatchAwait::Nothing;
    emit finishBatchExec();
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
