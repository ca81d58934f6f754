// The main window's checks of the energies a series got: energies that do
// not ascend, energies read from part of a number in the names, names that
// give every image one energy or that hold no energy, and energies by place
// whose files the numbers in their names order otherwise.
#include "Body.h"

#include <QFileInfo>
#include <algorithm>

#include "EOFSetup.h"
#include "SelectDataFiles.h"
#include "TextUtil.h"
#include "TiffData.h"

// Returns the first drop in energy between neighbouring images, e.g. energies 9700, 9710, 9705
// fail at the third image; equal neighbours pass, and a series of zero or one image gives an empty
// string.
QString Body::energyOrderFault(bool i1) const
{
    // i1 picks the I1 series, else the I0 series; each check below chooses its list and file
    // selector the same way.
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

// Looks for the first image whose energy was read from a name match that starts inside a longer
// number, and quotes the matched text; images whose energy came otherwise are skipped.
QString Body::energyNameFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    for (int k = 0; k < list.size(); ++k) {
        const EOFSetup::EnergyOrigin origin = selector->energyOrigin(k);
        const QString &name = list.at(k)->fileName;
        // at is an index into the full name; the test below needs a character before it and at it,
        // so at < 1 or at past the end skips the image.
        const int at = origin.matchStart;
        // A match that ends before more digits only leaves out decimals.
        if (origin.source != EOFSetup::EnergyOrigin::FromName || at < 1 || origin.matchLength < 1 ||
            at >= name.size() || !name.at(at - 1).isDigit() || !name.at(at).isDigit())
            continue;
        // Leading zeros left out change nothing: "09700" is 9700.
        bool lost = false;
        // Walks back over the digits before the match: in "scan_12345" with the match "345" at 7,
        // the digit 2 is not zero, so the energy lost its leading part.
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

// Reports only when the series has at least two images and every one got its energy from a name
// match equal to the first image's; any other image ends the check with an empty string.
QString Body::energySameFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    if (list.size() < 2)
        return QString();
    for (int k = 0; k < list.size(); ++k) {
        const EOFSetup::EnergyOrigin origin = selector->energyOrigin(k);
        if (origin.source != EOFSetup::EnergyOrigin::FromName || origin.matchStart < 0 ||
            list.at(k)->energy != list.first()->energy)
            return QString();
    }
    // The pattern is matched against the whole path: its first match may lie
    // in a folder that all the files share (a date, a run number).
    const EOFSetup::EnergyOrigin origin = selector->energyOrigin(0);
    const QString &name = list.first()->fileName;
    // nameStart is where the last path component begins: for "/run7/a_100.tif" it is 6, so a match
    // of "7" at 4 lies in the folder part and the message says so.
    const int nameStart = name.size() - QFileInfo(name).fileName().size();
    return QStringLiteral("the names give all %1 images of the %2 series one energy, %3: the pattern matches \"%4\" "
                          "in %5%6; spectra and maps need the energy of each image")
        .arg(QString::number(list.size()), i1 ? "I1" : "I0", QString::number(list.first()->energy, 'g', 10),
             name.mid(origin.matchStart, origin.matchLength),
             origin.matchStart < nameStart ? QStringLiteral("the folder part of ") : QString(), name);
}

// Counts the images whose energy source is a name yet whose pattern matched nothing, which the
// message says then take their list index; reports that count and the first such image.
QString Body::energyIndexFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    // first stays -1 until an unmatched image is seen, and that alone decides the empty result.
    int first = -1, count = 0;
    for (int k = 0; k < list.size(); ++k) {
        const EOFSetup::EnergyOrigin origin = selector->energyOrigin(k);
        if (origin.source != EOFSetup::EnergyOrigin::FromName || origin.matchStart >= 0)
            continue;
        if (first < 0)
            first = k;
        count++;
    }
    if (first < 0)
        return QString();
    return QStringLiteral("the pattern \"%1\" finds no energy in %2 of the %3 names of the %4 series: the first, %5, "
                          "has the energy %6 from its index in the list")
        .arg(selector->energyOrigin(first).pattern, QString::number(count), QString::number(list.size()),
             i1 ? "I1" : "I0", list.at(first)->fileName, QString::number(list.at(first)->energy, 'g', 10));
}

// Takes every image whose energy did not come from a name match, in list order, and compares that
// order with the one compareByNumbers gives the same names.
QString Body::energyPlaceFault(bool i1) const
{
    const QVector<TiffData *> &list = i1 ? i1Images : i0Images;
    const SelectDataFiles *selector = i1 ? ui.SelectI1Files : ui.SelectI0Files;
    QStringList names;
    // A name the pattern finds no energy in takes its index too.
    for (int k = 0; k < list.size(); ++k) {
        const EOFSetup::EnergyOrigin origin = selector->energyOrigin(k);
        if (origin.source != EOFSetup::EnergyOrigin::FromName || origin.matchStart < 0)
            names << list.at(k)->fileName;
    }
    QStringList byNumbers = names;
    // The stable sort leaves names that compare equal in list order, so only a real reordering is
    // reported.
    std::stable_sort(byNumbers.begin(), byNumbers.end(),
                     [](const QString &a, const QString &b) { return compareByNumbers(a, b) < 0; });
    // The first index where the two orders differ names the listed file and the one byNumbers puts
    // there instead.
    for (int k = 0; k < names.size(); ++k)
        if (names.at(k) != byNumbers.at(k))
            return QStringLiteral("the energies of the %1 series come from the place of each file in the list, but "
                                  "the numbers in the names order the files otherwise: %2 comes before %3; names "
                                  "with zero-padded numbers keep the order")
                .arg(i1 ? "I1" : "I0", names.at(k), byNumbers.at(k));
    return QString();
}
