// Writing a file as a whole: the bytes go to a temporary file beside the
// target, which takes the target's name only when every byte was written and
// the file was closed. A failed write (full disk, file-size limit, no right
// to write, a directory under the name) leaves the target as it was.
#ifndef KORVELIN_WHOLEFILE_H
#define KORVELIN_WHOLEFILE_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QSaveFile;

// Opens file for writing through its temporary file beside the target.
// Where the folder takes no new file (no right to create one) but the target
// exists and may be written, the target itself is written instead: a
// failure is still reported, though it may leave the target cut short.
bool openForSaving(QSaveFile &file, QIODevice::OpenMode mode);
// Ends a save opened so: flushes what is buffered and gives the target its
// name. False, with the reason in error when given, when a write failed on
// the way; a temporary file is then removed (commit() alone cannot tell
// about a target written directly).
bool finishSaving(QSaveFile &file, QString *error = nullptr);

// False, with the reason in error when given, unless fileName now holds
// exactly bytes.
bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

#endif
