#pragma once

// FileStamp: what tells that a file was replaced or rewritten since it was read.

#include "platform/FileIdentity.h"

#include <QString>

#include <cstdint>

namespace vexaldrin {

// What a file looks like from outside: enough to tell that it was replaced or rewritten since
// it was last read, without reading it. A parsed copy of a small settings file is kept while its
// stamp stays the same.
struct FileStamp
{
    bool exists = false;
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // The clock when the stamp was taken.
    std::int64_t takenNs = 0;

    static FileStamp Of(const QString &path);

    bool SameFile(const FileStamp &other) const;
    // Whether `later`, a stamp of the same name taken since, shows the file as it was: the same
    // file, neither replaced nor rewritten (its status times aside, which a change of owner or
    // permissions moves too).
    bool Unchanged(const FileStamp &later) const;
    // The file changed so shortly before the stamp was taken that a rewrite within the same
    // tick of the file system's clock, keeping the size, would leave the stamp as it is: what
    // was read then cannot be trusted to be the file's last content.
    bool Recent() const;
};

} // namespace vexaldrin
