// A named pipe put into a loader's file list holds the load open: the reader
// that reaches it waits in its open() until release() opens and closes the
// other end; the pipe then reads as an empty, unreadable file and the run
// ends. So a series stays loading by construction, whatever the speed of the
// machine. The destructor releases it too, so that a failed test never
// leaves a loader waiting for ever.
#ifndef KORVELIN_TESTS_HELDOPENFILE_H
#define KORVELIN_TESTS_HELDOPENFILE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

class HeldOpenFile
{
public:
    // Makes the pipe at path (a file there is replaced); ok() tells whether
    // it could be made.
    explicit HeldOpenFile(const QString &path) : name(path)
    {
#ifdef Q_OS_UNIX
        QFile::remove(path);
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            held = QFile::encodeName(path);
#endif
    }
    ~HeldOpenFile()
    {
        release();
        QFile::remove(name);
    }
    HeldOpenFile(const HeldOpenFile &) = delete;
    HeldOpenFile &operator=(const HeldOpenFile &) = delete;

    bool ok() const { return !held.isEmpty(); }
    const QString &path() const { return name; }

    // Lets the reader that waits in the pipe go on; waits up to timeoutMs for
    // a reader to arrive (none arrives when its run was dropped before it
    // reached the pipe). Only the first call does anything.
    void release(int timeoutMs = 20000)
    {
#ifdef Q_OS_UNIX
        if (held.isEmpty())
            return;
        QElapsedTimer t;
        t.start();
        int fd = -1;
        while ((fd = ::open(held.constData(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO && t.elapsed() < timeoutMs)
            QTest::qWait(5);
        if (fd >= 0)
            ::close(fd);
        held.clear();
#else
        Q_UNUSED(timeoutMs);
#endif
    }

private:
    QString name;
    QByteArray held;
};

#endif
