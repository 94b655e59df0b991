#pragma once

#include <QFile>
#include <QString>

namespace vexaldrin {

// Copies a file over the target, replacing it atomically: the target is either the old file or
// a whole copy, never a part. The copy then gets the given permissions. False when the source cannot
// be read or the target cannot be written.
bool CopyFileReplacing(const QString &source, const QString &target,
                       QFile::Permissions permissions);

} // namespace vexaldrin
