// The files the program has read and still uses (the image series, the
// reference spectra, the calibration standard, the energy files of both
// series, the batch window's batch file, the configuration file): no save
// writes over one of them. Their owners (the main window, the batch window)
// register a source that lists them as they are at the moment of a save;
// every file a save is about to write is compared with that list by
// canonical path and by device and inode, so that a name reached through a
// symbolic link, a hard link, a bind mount or written with "./" or ".."
// counts as well.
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
// file that some owner has loaded. The files listed by exceptOwner may be
// written (the batch window saves its text back to the file it loaded).
QString refusal(const QString &fileName, const void *exceptOwner = nullptr);

} // namespace loadedfiles

#endif
