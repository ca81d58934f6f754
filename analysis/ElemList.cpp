/*
 * Turns the element list typed into the analysis window into element rows. Each item is split into
 * symbol and edge name, the symbol is looked up for its Z, and the edge name is turned into its
 * code. Problems are collected as text lines.
 */
#include "ElemList.h"

#include <QStringList>

#include "ElementTables.h"

double ElemListItem::edgeEnergy() const
{
    return ::edgeEnergy(atomicNumber, edge);
}

namespace {

bool isEdgeName(const QString &name)
{
    // edgeCode gives EdgeK for unknown names as well, so a K result is a real edge name only when
    // the text itself is "K".
    return edgeCode(name) != EdgeK || name.compare(QLatin1String("K"), Qt::CaseInsensitive) == 0;
}

} // namespace

QVector<ElemListItem> parseElemList(const QString &list, QStringList *problems)
{
    QString text = list;
    // Commas become blanks, so "Cu,Fe" and "Cu, Fe" split alike.
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList items = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVector<ElemListItem> out;
    for (const QString &item : items) {
        ElemListItem e;
        // A dash after the first character separates symbol and edge name;
        // the part before the first dash is the symbol.
        if (item.indexOf(QLatin1Char('-'), 1) > 0) {
            // "Fe-LIII" gives symbol "Fe" and edge "LIII". "Fe-" gives an empty edge name.
            const int dash = item.indexOf(QLatin1Char('-'));
            e.symbol = item.left(dash);
            e.edgeName = item.mid(dash + 1);
        } else {
            e.symbol = item;
            e.edgeName = QStringLiteral("K");
        }
        e.atomicNumber = elementZ(e.symbol);
        if (e.atomicNumber <= 0) {
            if (problems)
                *problems << QStringLiteral("%1: no such element, left out").arg(item);
            continue;
        }
        e.edge = edgeCode(e.edgeName);
        // The edge already reads as K here; this only reports it.
        if (problems && !isEdgeName(e.edgeName)) {
            *problems << (e.edgeName.isEmpty()
                              ? QStringLiteral("%1: no edge named, read as the K edge").arg(item)
                              : QStringLiteral("%1: no edge named %2, read as the K edge").arg(item, e.edgeName));
        }
        out.append(e);
    }
    return out;
}
