// Runs the built program headless on a batch file with its memory bounded,
// so that a test can see what it does when memory runs out: per allocation
// under the address sanitizer (which reserves too much address space for a
// process limit, and whose throwing allocations end the run instead of
// throwing), by a limit of the address space otherwise (prlimit --as).
#ifndef KORVELIN_TESTS_MEMORYCAP_H
#define KORVELIN_TESTS_MEMORYCAP_H

#include <QMap>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "ProgramRun.h"

namespace memorycap {

struct Limits
{
    quint64 addressSpace = 0;    // bytes, a limit of the whole process
    quint64 largestBlockMib = 0; // MiB, a limit of every allocation (sanitizer)
};

inline bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// Runs "korvelin -e -b bat -x" under the limit that applies to this build;
// false, with the reason in skip, when the limit cannot be set here.
inline bool run(const QString &bat, const Limits &limits, ProgramRun &result, QString &skip, int timeoutMs = 120000)
{
    QMap<QString, QString> vars{{"QT_QPA_PLATFORM", "offscreen"}};
    QString program = KORVELIN_EXE;
    QStringList args{"-e", "-b", bat, "-x"};
    if (sanitized()) {
        const QString limit =
            QStringLiteral("max_allocation_size_mb=%1:allocator_may_return_null=1").arg(limits.largestBlockMib);
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        vars.insert("ASAN_OPTIONS", asan.isEmpty() ? limit : asan + ":" + limit);
    } else {
        const QString prlimit = QStandardPaths::findExecutable("prlimit");
        if (prlimit.isEmpty()) {
            skip = QStringLiteral("prlimit is needed to bound the address space of the run");
            return false;
        }
        vars.insert("MALLOC_ARENA_MAX", "2"); // fewer reserved heaps: a steadier address space
        args.prepend(program);
        args.prepend("--as=" + QString::number(limits.addressSpace));
        program = prlimit;
    }
    result = runProgram(args, vars, timeoutMs, QString(), program);
    return true;
}

} // namespace memorycap

#endif
