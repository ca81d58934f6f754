// argc/argv of a test's command line, kept alive with the object.
#ifndef KORVELIN_TEST_ARGVBUILDER_H
#define KORVELIN_TEST_ARGVBUILDER_H

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

class ArgvBuilder
{
public:
    explicit ArgvBuilder(const QStringList &args)
    {
        for (const QString &a : args)
            raw << a.toLocal8Bit();
        // Each pointer is taken after raw is complete, so it points into a byte array that raw
        // keeps alive with the object.
        for (QByteArray &b : raw)
            ptrs << b.data();
        count = ptrs.size();
        // The trailing null pointer ends argv as main's argv is ended; count excludes it, so two
        // arguments give count 2 and three pointers.
        ptrs << nullptr;
    }
    // Returned by reference so a consumer that takes int &argc can change it.
    int &argc() { return count; }
    char **argv() { return ptrs.data(); }

private:
    QList<QByteArray> raw;
    QVector<char *> ptrs;
    int count = 0;
};

#endif
