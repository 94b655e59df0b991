#pragma once

// The program's command line as texts. On this platform a file name is bytes, and a name whose
// bytes are not UTF-8 has no text that names the same file; such a file is opened here, while
// its name is still at hand, and is read through its open descriptor.

#include <QString>
#include <QStringList>

namespace vexaldrin {

// The arguments after the program's own name. An argument that is no UTF-8 and names a file
// that can be read becomes the path under /proc/self/fd of that file, opened for reading for
// the rest of the run; any other argument is decoded as UTF-8.
QStringList ProgramArguments(int argc, char **argv);

// For a path ProgramArguments made for a file whose name no text can spell: that name as well
// as it can be shown (bytes that are not UTF-8 as U+FFFD); "" for any other path.
QString UnspellableArgumentName(const QString &path);

} // namespace vexaldrin
