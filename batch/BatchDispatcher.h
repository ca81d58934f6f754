// The batch interpreter. Lives in the batch thread; runs a batch text
// statement by statement, handles the control words itself and hands every
// statement to the main window by execCmdSig(). The next statement is read
// only when finishBatchExec() reports that the previous one is done.
//
// One statement is out at a time, whichever run it belongs to: an answer is
// the answer to the statement out, and with none out it moves nothing. A run
// started (or a run stopped) while a statement is out does not forget it:
// the new run's first statement goes out only when that answer has come, so
// that it never runs beside the old statement's work (a load still going)
// and the old answer never moves the new run on.
#ifndef KORVELIN_BATCHDISPATCHER_H
#define KORVELIN_BATCHDISPATCHER_H

#include <QObject>
#include <QStringList>
#include <QVector>

#include "CmdLine.h"
#include "LoopRec.h"

class BatchDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit BatchDispatcher(QObject *parent = nullptr);
    ~BatchDispatcher() override;

    // Advances the first loop named name; found gets a copy of it after the
    // advance (left empty when no loop has that name). Returns the line index
    // to go on from.
    int nextLoop(int lineIndex, const QString &name, LoopRec &found);
    // Replaces the loop tokens in the arguments of cmd by the loop values.
    // Returns false, with cmd unchanged, when that would make the arguments
    // longer than maxSubstitutedLength characters in all.
    bool substituteLoopVars(CmdLine &cmd) const;

    // Characters the arguments of one statement may reach through loop
    // values (1 Mi): a run that substitutes more ends with an "Err:" line.
    static constexpr int maxSubstitutedLength = 1 << 20;

signals:
    void execNextLineSig();
    void execCmdSig(CmdLine cmd, bool skip);
    void Log(const QString &text);
    // The run has ended: past its last line, at ":end", on a statement that
    // the loop values make too long, or by Stop once the statement out was
    // answered. Once per run; not for a run that a new run replaced.
    void runEnded();

private slots:
    void execNextLineSlot();

public slots:
    void doDispatchCmds(const QStringList &cmdLines);
    void batchStopSlot();
    void finishBatchExec();

private:
    void defineLoop(const CmdLine &cmd);
    void execNext(const CmdLine &cmd);
    void handOut(const CmdLine &cmd, bool skip);
    bool echo(CmdLine &cmd);
    void endRunOnLongStatement(int firstLine, const CmdLine &cmd);
    void endRun();
    void endStoppedRun();

    bool running = false;
    bool inRemBlock = false;
    QStringList lines;
    int index = 0;
    QVector<LoopRec> loops;
    // A statement was handed to the main window and is not answered yet.
    bool statementOut = false;
    // Stop came while a statement was out: its answer ends the run.
    bool stopAsked = false;
};

#endif
