#include "ElemList.h"

#include <QStringList>

#include "ElementTables.h"

double ElemListItem::edgeEnergy() const
{
    return ::edgeEnergy(atomicNumber, edge);
}

QVector<ElemListItem> parseElemList(const QString &list)
{
    QString text = list;
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList items = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVector<ElemListItem> out;
    for (const QString &item : items) {
        ElemListItem e;
        // A dash after the first character separates symbol and edge name;
        // the part before the first dash is the symbol.
        if (item.indexOf(QLatin1Char('-'), 1) > 0) {
            const int dash = item.indexOf(QLatin1Char('-'));
            e.symbol = item.left(dash);
            e.edgeName = item.mid(dash + 1);
        } else {
            e.symbol = item;
            e.edgeName = QStringLiteral("K");
        }
        e.atomicNumber = elementZ(e.symbol);
        if (e.atomicNumber <= 0)
            continue;
        e.edge = edgeCode(e.edgeName);
        out.append(e);
    }
    return out;
}
