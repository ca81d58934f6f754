// Writing a file as a whole: the bytes go to a temporary file beside the
// target, which takes the target's name only when every byte was written and
// the file was closed. A failed write (full disk, file-size limit, no right
// to write, a directory under the name) leaves the target as it was.
#ifndef KORVELIN_WHOLEFILE_H
#define KORVELIN_WHOLEFILE_H

#include <QByteArray>
#include <QString>

// False, with the reason in error when given, unless fileName now holds
// exactly bytes.
bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

#endif
