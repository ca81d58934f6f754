// Runs a program (the built korvelin by default) in a child process with the
// test's environment plus the given variables, its output and errors merged,
// and waits a bounded time: a run that does not end is killed, so that a
// test fails at once instead of hanging.
#ifndef KORVELIN_TESTS_PROGRAMRUN_H
#define KORVELIN_TESTS_PROGRAMRUN_H

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun
{
    bool ended = false; // started and ended within the time given
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

inline ProgramRun runProgram(const QStringList &args, const QMap<QString, QString> &vars, int timeoutMs,
                             const QString &workDir = QString(), const QString &program = KORVELIN_EXE)
{
    ProgramRun r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = vars.begin(); it != vars.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted()) {
        r.output = QStringLiteral("%1 did not start: %2").arg(program, p.errorString());
        return r;
    }
    r.ended = p.waitForFinished(timeoutMs);
    if (!r.ended) {
        p.kill();
        p.waitForFinished();
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.exitStatus = p.exitStatus();
    r.exitCode = p.exitCode();
    return r;
}

#endif
