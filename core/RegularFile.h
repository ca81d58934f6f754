// Files that the program reads or writes as wholes are regular files. A
// device, a pipe or a folder under the name is refused by name, before it is
// opened: its text may never end, opening a pipe waits for its other end,
// and a save would put an ordinary file in its place.
#ifndef KORVELIN_REGULARFILE_H
#define KORVELIN_REGULARFILE_H

#include <QString>

namespace regularfile {

// Empty when nothing is under fileName or a regular file is (also through a
// symbolic link); otherwise why fileName is refused.
QString refusal(const QString &fileName);

} // namespace regularfile

#endif
