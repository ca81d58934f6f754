// The main window's checks of the energies a series got: energies that do
// not ascend, energies read from part of a number in the names, and
// energies by place whose files the numbers in their names order otherwise.
#include "Body.h"

#include <algorithm>

#include "EOFSetup.h"
#include "SelectDataFiles.h"
#include "TextUtil.h"
#include "TiffData.h"

QString Body::energyOrderFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    for (int k = 1; k < list.size(); ++k) {
        const double e = list.at(k)->energy, before = list.at(k - 1)->energy;
        if (e < before)
            return QStringLiteral("the energies of the %1 series do not ascend: %2 has the energy %3, lower than %4 "
                                  "of the image before it; spectra and maps need ascending energies")
                .arg(i1 ? "I1" : "I0", list.at(k)->fileName, QString::number(e, 'g', 10),
                     QString::number(before, 'g', 10));
    }
    return QString();
}

QString Body::energyNameFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    for (int k = 0; k < list.size(); ++k) {
        const EOFSetup::EnergyOrigin origin = selector->energyOrigin(k);
        const QString &name = list.at(k)->fileName;
        const int at = origin.matchStart;
        // A match that ends before more digits only leaves out decimals.
        if (origin.source != EOFSetup::EnergyOrigin::FromName || at < 1 || origin.matchLength < 1 ||
            at >= name.size() || !name.at(at - 1).isDigit() || !name.at(at).isDigit())
            continue;
        // Leading zeros left out change nothing: "09700" is 9700.
        bool lost = false;
        for (int i = at - 1; i >= 0 && name.at(i).isDigit() && !lost; --i)
            lost = name.at(i).digitValue() != 0;
        if (!lost)
            continue;
        return QStringLiteral("the energies of the %1 series are read from part of a number: %2 has the energy %3, "
                              "read from \"%4\", which follows a digit of the name; the pattern must take the whole "
                              "number")
            .arg(i1 ? "I1" : "I0", name, QString::number(list.at(k)->energy, 'g', 10),
                 name.mid(at, origin.matchLength));
    }
    return QString();
}

QString Body::energyPlaceFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    QStringList names;
    for (int k = 0; k < list.size(); ++k)
        if (selector->energyOrigin(k).source != EOFSetup::EnergyOrigin::FromName)
            names << list.at(k)->fileName;
    QStringList byNumbers = names;
    std::stable_sort(byNumbers.begin(), byNumbers.end(),
                     [](const QString &a, const QString &b) { return compareByNumbers(a, b) < 0; });
    for (int k = 0; k < names.size(); ++k)
        if (names.at(k) != byNumbers.at(k))
            return QStringLiteral("the energies of the %1 series come from the place of each file in the list, but "
                                  "the numbers in the names order the files otherwise: %2 comes before %3; names "
                                  "with zero-padded numbers keep the order")
                .arg(i1 ? "I1" : "I0", names.at(k), byNumbers.at(k));
    return QString();
}
