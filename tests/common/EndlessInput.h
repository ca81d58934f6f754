// Text that never ends, or whose first line does not, for the readers of
// text files: the device /dev/zero, a named pipe (nobody writes to it, so
// opening it to read would wait for ever), and a regular file whose text
// after a first part is one line of 2 MiB without a line break.
#ifndef KORVELIN_TESTS_ENDLESSINPUT_H
#define KORVELIN_TESTS_ENDLESSINPUT_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace EndlessInput {

// The reason the readers give for the first two.
inline QString notRegular()
{
    return QStringLiteral("it is not a regular file (a device, a pipe or a folder)");
}

inline void addRows()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("/dev/zero") << "zero";
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("line of 2 MiB") << "long";
}

// The file of the source in dir; head goes before the long line. Empty when
// it cannot be made.
inline QString make(const QString &source, const QString &dir, const QByteArray &head = QByteArray())
{
    if (source == QLatin1String("zero"))
        return QStringLiteral("/dev/zero");
    if (source == QLatin1String("pipe")) {
        const QString name = QDir(dir).filePath(QStringLiteral("endless.pipe"));
        QFile::remove(name);
        return mkfifo(QFile::encodeName(name).constData(), 0600) == 0 ? name : QString();
    }
    const QString name = QDir(dir).filePath(QStringLiteral("endless.txt"));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(head);
    f.write(QByteArray(2 << 20, '7'));
    return name;
}

// What the readers say of the long line: its number, counted from 1.
inline QString tooLong(int line)
{
    return QStringLiteral("line %1 is longer than 1048576 characters").arg(line);
}

} // namespace EndlessInput

#endif
