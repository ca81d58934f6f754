// The files the program has loaded as its input (the image series, the
// reference spectra, the calibration standard): no save writes over one of
// them. Their owners (the main window) register a source that lists them
// as they are at the moment of a save; every file a save is about to write
// is compared with that list by canonical path, so that a name reached
// through a symbolic link or written with "./" or ".." counts as well.
// GUI thread only: the sources read the owners' lists.
#ifndef KORVELIN_LOADEDFILES_H
#define KORVELIN_LOADEDFILES_H

#include <QString>
#include <QVector>

#include <functional>

namespace loadedfiles {

// One loaded file and what it was loaded as ("an I1 image").
struct Entry
{
    QString fileName;
    QString role;
};
using Source = std::function<QVector<Entry>()>;

// Registers the source of owner, replacing one it registered before.
void add(const void *owner, Source source);
// Removes the source of owner (its owner goes away).
void remove(const void *owner);

// Empty when fileName may be written; otherwise why it may not: it is a
// file that some owner has loaded.
QString refusal(const QString &fileName);

} // namespace loadedfiles

#endif
