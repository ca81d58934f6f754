// A named pipe in a file list holds an image loader busy: the loader waits
// in it after it has handed over every image before it. release() (or the
// end of the scope) opens and closes the pipe, so the loader reads an
// unreadable file and its run ends; a failing test never leaves it waiting.
#ifndef KORVELIN_TESTS_HELDOPENFILE_H
#define KORVELIN_TESTS_HELDOPENFILE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class HeldOpenFile
{
public:
    // Makes the pipe at path (replacing a file there); ok tells whether it
    // was made.
    explicit HeldOpenFile(const QString &path)
        : name(QFile::encodeName(path))
    {
        QFile::remove(path);
        ok = ::mkfifo(name.constData(), 0600) == 0;
        if (!ok)
            name.clear();
    }
    ~HeldOpenFile() { release(); }
    HeldOpenFile(const HeldOpenFile &) = delete;
    HeldOpenFile &operator=(const HeldOpenFile &) = delete;

    void release()
    {
        QElapsedTimer t;
        t.start();
        int fd = -1;
        while (!name.isEmpty() && (fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
               t.elapsed() < 20000)
            QTest::qWait(5);
        if (fd >= 0)
            ::close(fd);
        name.clear();
    }

    bool ok = false;

private:
    QByteArray name;
};

#endif
