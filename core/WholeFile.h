// Writing files as wholes: the bytes go to a temporary file beside the
// target, which takes the target's name only when every byte was written and
// the file was closed. A failed write (full disk, file-size limit, no right
// to write, a directory under the name) leaves the target as it was.
//
// Every save of the program opens its files here, and here a file that the
// program has loaded as its input (LoadedFiles.h), and anything under the
// name that is no regular file (a pipe, a device, a folder: RegularFile.h),
// is refused before anything is written.
#ifndef KORVELIN_WHOLEFILE_H
#define KORVELIN_WHOLEFILE_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

class QFileDevice;
class QSaveFile;

// Opens file for writing through its temporary file beside the target.
// Where the folder takes no new file (no right to create one) but the target
// exists and may be written, the target itself is written instead: a
// failure is still reported, though it may leave the target cut short.
// A loaded input file is refused, but for one that owner has loaded itself
// (see loadedfiles::refusal), and so is a name that holds no regular file.
// False, with the reason in error when given, when the file cannot be
// opened.
bool openForSaving(QSaveFile &file, QIODevice::OpenMode mode, QString *error = nullptr,
                   const void *owner = nullptr);
// Ends a save opened so: flushes what is buffered and gives the target its
// name. False, with the reason in error when given, when a write failed on
// the way; a temporary file is then removed (commit() alone cannot tell
// about a target written directly).
bool finishSaving(QSaveFile &file, QString *error = nullptr);

// Writes one file's whole content into file, opened for writing; false,
// with the reason in error, when it cannot.
using FileWriter = std::function<bool(QFileDevice &file, QString *error)>;
struct FileToSave
{
    QString name;
    FileWriter write;
};

// Saves files all or nothing. No file is opened when one of them is a loaded
// input file or a name that holds no regular file. Every file is written to
// its own temporary file first; only when all of them are complete and
// flushed are they renamed into place, one after the other, so a failure on
// the way leaves every target as it was and no temporary file behind. Files
// in a folder that takes no new file are written in place, after all
// temporary files are complete (such a file may be left new, or cut short by
// its own failure or by a signal that ends the program). A rename that fails
// after the ones before it succeeded (which a full disk or a size limit
// cannot cause) is reported with the file it concerns. False, with the file
// and the reason, when the save did not happen.
bool saveFiles(const std::vector<FileToSave> &files, QString *failedName = nullptr, QString *error = nullptr);
// saveFiles of one file.
bool saveFile(const QString &fileName, const FileWriter &write, QString *error = nullptr);

// Writes bytes into file; false, with the reason, unless all were written.
// A write that the system cuts short is followed by one for the rest, whose
// failure tells the system's reason ("File too large").
bool writeBytes(QFileDevice &file, const QByteArray &bytes, QString *error = nullptr);
// False, with the reason in error when given, unless fileName now holds
// exactly bytes.
bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

#endif
