#include "BatchDispatcher.h"

#include <QDebug>

#include "CmdWordRec.h"
#include "TextUtil.h"

BatchDispatcher::BatchDispatcher(QObject *parent)
    : QObject(parent)
{
    // CmdLine crosses to the GUI thread in queued calls.
    qRegisterMetaType<CmdLine>("CmdLine");
    connect(this, &BatchDispatcher::execNextLineSig, this, &BatchDispatcher::execNextLineSlot);
}

BatchDispatcher::~BatchDispatcher() = default;

void BatchDispatcher::doDispatchCmds(const QStringList &cmdLines)
{
    // A run in progress is replaced: its remaining lines and loops are dropped.
    // The statement it has out goes on to its end; its answer starts this run.
    running = true;
    stopAsked = false;
    inRemBlock = false;
    lines = cmdLines;
    index = 0;
    loops.clear();
    if (!statementOut)
        emit execNextLineSig();
}

void BatchDispatcher::batchStopSlot()
{
    if (!running)
        return;
    running = false;
    // The statement out goes on to its end; its answer ends the run.
    if (statementOut)
        stopAsked = true;
    else
        endStoppedRun();
}

void BatchDispatcher::endStoppedRun()
{
    stopAsked = false;
    emit Log(QStringLiteral("Stopped: the run has ended\n"));
    emit runEnded();
}

void BatchDispatcher::finishBatchExec()
{
    // An answer with no statement out moves nothing.
    if (!statementOut)
        return;
    statementOut = false;
    if (stopAsked)
        return endStoppedRun();
    emit execNextLineSig();
}

void BatchDispatcher::handOut(const CmdLine &cmd, bool skip)
{
    statementOut = true;
    emit execCmdSig(cmd, skip);
}

void BatchDispatcher::endRun()
{
    running = false;
    emit runEnded();
}

void BatchDispatcher::execNextLineSlot()
{
    if (!running)
        return;
    if (index < 0 || index >= lines.size())
        return endRun();

    // Join the continued physical lines of one statement.
    const int firstLine = index;
    QString text = lines.at(index);
    while (lineContinues(text)) {
        index++;
        if (index >= lines.size()) {
            index = lines.size() - 1;
            break;
        }
        text += lines.at(index);
    }

    CmdLine cmd;
    cmd.rawLine = text;
    cmd.parse(text);
    if (cmd.line.isEmpty()) {
        handOut(cmd, true);
        index++;
        return;
    }

    // Of a quoted command word with blanks only the first part counts.
    CmdLine word;
    word.parse(cmd.command);
    const int control = lookupControlWord(word);

    if (control == CTRL_END)
        return endRun(); // index stays
    if (control == CTRL_REM_END)
        inRemBlock = false;
    if (control == CTRL_REM_START)
        inRemBlock = true;
    if (inRemBlock) {
        handOut(cmd, true);
        index++;
        return;
    }
    switch (control) {
    case CTRL_FOR:
        defineLoop(cmd);
        break;
    case CTRL_NEXT:
        execNext(cmd);
        break;
    case CTRL_ECHO:
        if (!echo(cmd))
            return endRunOnLongStatement(firstLine, cmd);
        break;
    default:
        break;
    }

    if (lookupCommandWord(word) != CMD_NONE) {
        if (!substituteLoopVars(cmd))
            return endRunOnLongStatement(firstLine, cmd);
        emit Log(QString("%1 : %2\n").arg(cmd.command, cmd.args.join(QLatin1Char(' '))));
    }
    handOut(cmd, false);
    index++;
}

void BatchDispatcher::defineLoop(const CmdLine &cmd)
{
    // The arguments are read again as one text: name, token, start, end, step.
    QString rest = cmd.args.join(QLatin1Char(' '));
    QString items[5];
    for (QString &item : items)
        rest = takeToken(rest, item);

    LoopRec loop;
    loop.name = items[0];
    loop.token = items[1];
    loop.start = items[2];
    loop.end = items[3];
    loop.step = items[4];
    loop.forLine = index;
    loop.current = loop.start;

    for (int i = 0; i < loops.size(); i++) {
        if (loops.at(i).name == loop.name) {
            loops.remove(i);
            break;
        }
    }
    loops.append(loop);
    emit Log(QString("for %1 : %2 = %3\n").arg(loop.name, loop.token, loop.current));
}

void BatchDispatcher::execNext(const CmdLine &cmd)
{
    const QString name = cmd.arg(0);
    bool known = false;
    for (const LoopRec &loop : qAsConst(loops))
        known = known || loop.name == name;
    LoopRec found;
    index = nextLoop(index, name, found);
    emit Log(QString("next %1 : %2 = %3\n").arg(found.name, found.token, found.current));
    if (known && found.stepRunsAgainstDirection())
        emit Log(QString("Err: step %1 of loop %2 runs against the direction from %3 to %4; the loop ends\n")
                     .arg(found.step, found.name, found.start, found.end));
    else if (known && !found.boundsAreNumbers())
        emit Log(QString("Err: loop %1 from %2 to %3: a bound is no integer; the loop ends\n")
                     .arg(found.name, found.start, found.end));
}

bool BatchDispatcher::echo(CmdLine &cmd)
{
    if (!substituteLoopVars(cmd))
        return false;
    const QString text = QString("echo %1").arg(cmd.arg(0));
    qDebug().noquote() << text;
    emit Log(text);
    return true;
}

void BatchDispatcher::endRunOnLongStatement(int firstLine, const CmdLine &cmd)
{
    // Nothing of the statement is executed: the run ends here, as at ":end".
    const QString text = QString("Err: line %1 (%2): the loop values make the statement longer than %3 "
                                 "characters; the run ends\n")
                             .arg(firstLine + 1)
                             .arg(cmd.command)
                             .arg(maxSubstitutedLength);
    qDebug().noquote() << text.trimmed();
    emit Log(text);
    endRun();
}

int BatchDispatcher::nextLoop(int lineIndex, const QString &name, LoopRec &found)
{
    for (LoopRec &loop : loops) {
        if (loop.name == name) {
            const int next = loop.advance(lineIndex);
            found = loop;
            return next;
        }
    }
    return lineIndex;
}

bool BatchDispatcher::substituteLoopVars(CmdLine &cmd) const
{
    // Loop values may be long texts and several loops may multiply them: the
    // arguments may grow to at most maxSubstitutedLength characters in all.
    // The result is built in a copy and taken only when it is within bounds.
    QStringList args = cmd.args;
    qint64 total = 0;
    for (const QString &arg : qAsConst(args))
        total += arg.size();
    for (QString &arg : args) {
        for (const LoopRec &loop : loops) {
            const QString &token = loop.token;
            if (token.isEmpty())
                continue;
            // Inserted text is not searched again for the same token.
            int count = 0;
            for (int at = arg.indexOf(token); at >= 0; at = arg.indexOf(token, at + token.size()))
                count++;
            if (count == 0)
                continue;
            const qint64 grown = total + qint64(count) * (qint64(loop.current.size()) - token.size());
            if (grown > total && grown > maxSubstitutedLength)
                return false;
            total = grown;
            QString out;
            out.reserve(int(arg.size() + qint64(count) * (loop.current.size() - token.size())));
            int from = 0;
            for (int at = arg.indexOf(token); at >= 0; at = arg.indexOf(token, from)) {
                out.append(arg.midRef(from, at - from));
                out.append(loop.current);
                from = at + token.size();
            }
            out.append(arg.midRef(from));
            arg = out;
        }
    }
    cmd.args = args;
    return true;
}
