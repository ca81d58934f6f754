// Shared by the libFuzzer harnesses: the input as a file for the readers
// that take a file name, and a silent debug output (the readers write a
// debug line per header line or refusal; printing them would slow the
// fuzzer down without telling anything).
#ifndef KORVELIN_FUZZCOMMON_H
#define KORVELIN_FUZZCOMMON_H

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

inline void discardMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    // Formatted (so formatting runs under the sanitizers) and dropped.
    volatile int n = msg.size();
    (void)n;
}

// Installs the silent message handler once; KORVELIN_FUZZ_VERBOSE=1 keeps
// the debug output (to see what a crashing input made the reader say).
inline void quietOnce()
{
    static const bool done = [] {
        if (qgetenv("KORVELIN_FUZZ_VERBOSE") != "1")
            qInstallMessageHandler(discardMessage);
        return true;
    }();
    (void)done;
}

// Writes the input to this process's scratch file and returns its name. The
// file lives in TMPDIR (or /tmp) and is replaced by every input.
inline QString inputFile(const uint8_t *data, size_t size, const char *suffix)
{
    static const QString dir = QDir::tempPath();
    const QString name = QString("%1/korvelin-fuzz-%2%3").arg(dir).arg(getpid()).arg(QLatin1String(suffix));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(name));
        std::abort();
    }
    if (size > 0 && f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(name));
        std::abort();
    }
    return name;
}

// A property every accepted input must have; a violation is a finding.
inline void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "harness check failed: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz

#endif
