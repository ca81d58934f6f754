// The list of target elements typed into the analysis window ("Cu, Fe-LIII
// Mn"): items separated by blanks or commas, each an element symbol with an
// optional "-" and edge name. Every item whose symbol is in the element table
// becomes one element row, duplicates included.
#ifndef KORVELIN_ELEMLIST_H
#define KORVELIN_ELEMLIST_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

struct ElemListItem
{
    QString symbol;
    // The edge name as typed ("K" when the item names none).
    QString edgeName;
    int atomicNumber = 0;
    // 0 K, 1 LI, 2 LII, 3 LIII; any other edge name reads as K.
    int edge = 0;

    // The row name: symbol and edge name joined by a dash ("Fe-K", "Fe-l3").
    QString rowName() const { return symbol + QLatin1Char('-') + edgeName; }
    // Edge energy in eV from the Victoreen table; 0 for elements it lacks.
    double edgeEnergy() const;
};

// The items of list in order. Symbols are case-sensitive; an item whose
// symbol is not an element (or that begins with "-") is skipped, and an
// edge name that is none of K, LI/L1, LII/L2, LIII/L3 (in any case) reads as
// K. When problems is given, one line per such item is added to it: which
// item was left out, or read as the K edge.
QVector<ElemListItem> parseElemList(const QString &list, QStringList *problems = nullptr);

// Ascending order of key(item) by selection: at each position the first
// smallest of the remaining items is swapped in. Items of equal key may
// change their relative order.
template <typename T, typename Key>
void selectionSortBy(QVector<T> &items, Key key)
{
    for (int p = 0; p + 1 < items.size(); ++p) {
        int best = p;
        for (int q = p + 1; q < items.size(); ++q) {
            if (key(items.at(q)) < key(items.at(best)))
                best = q;
        }
        if (best != p)
            std::swap(items[p], items[best]);
    }
}

#endif
