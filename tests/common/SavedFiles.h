// Helpers of the saving tests: files read and written whole, folder
// listings (hidden entries included, so that a temporary file left behind
// shows) and result maps filled with known values.
#ifndef KORVELIN_TESTS_SAVEDFILES_H
#define KORVELIN_TESTS_SAVEDFILES_H

#include <QDir>
#include <QFile>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>

#include "Analyzed2DRes.h"
#include "Analyzer.h"
#include "AreaIterator.h"
#include "LCFReference.h"

inline QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

inline void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// A result map whose blocks of the walk over rect (half sizes h) hold the
// given values in walk order.
inline void fillMap(Analyzed2DRes &m, int w, int h, int half, const QRectF &rect, const QVector<double> &values)
{
    AreaIterator it;
    it.init(w, h, half, half, rect, -1, -1);
    m.resetToArea(it);
    int k = 0;
    bool newRow = false;
    do {
        m.setData(it.curX, it.curY, half, half, values.value(k++));
    } while (it.next(newRow));
}

// A map's values, row by row.
inline QVector<double> mapValues(const Analyzed2DRes &m)
{
    QVector<double> v;
    for (int y = 0; y < m.height(); y++)
        for (int x = 0; x < m.width(); x++)
            v << m.valueAt(x, y);
    return v;
}

// Names in a directory, hidden ones included (a temporary file left behind
// must show).
inline QStringList listing(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Distinct maps in the analysis window, 3 x 2 blocks of 3 x 3 pixels on
// an 8 x 5 area each (centres x 1, 4, 7 and y 1, 4), so that a saved file
// tells which map it came from.
inline void fillAnalyzerMaps(Analyzer &a)
{
    const QRectF area(0, 0, 8, 5);
    fillMap(*a.refs.at(0)->maps.at(0), 8, 5, 1, area, QVector<double>(6, 9));
    fillMap(*a.refs.at(1)->maps.at(0), 8, 5, 1, area, {12, -3, 5, 0, 10, 2.5});
    fillMap(*a.refs.at(1)->maps.at(1), 8, 5, 1, area, {1, 2, 3, 4, 5, 6});
    fillMap(a.raDMutMap, 8, 5, 1, area, QVector<double>(6, 7));
    for (Analyzed2DRes *m : {a.refs.at(0)->maps.at(0), a.refs.at(1)->maps.at(0), a.refs.at(1)->maps.at(1), &a.raDMutMap})
        m->genImg();
}

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#endif
