// FileStamp: a file's identity, size and modification time, and whether it is too recent to trust.

#include "platform/FileStamp.h"

#include <QFile>

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

namespace vexaldrin {

namespace {

// File times come from a coarse clock (a few milliseconds per tick); a file changed within this
// span of a read may change again without its times moving.
constexpr std::int64_t kSettleNs = 100'000'000;

std::int64_t Nanoseconds(const struct timespec &time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

FileStamp FileStamp::Of(const QString &path)
{
    FileStamp stamp;
    stamp.takenNs = NowNs();
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.identity = FileIdentity::OfStatus(info);
    stamp.size = std::int64_t(info.st_size);
    stamp.modifiedNs = Nanoseconds(info.st_mtim);
    stamp.changedNs = Nanoseconds(info.st_ctim);
    return stamp;
}

bool FileStamp::SameFile(const FileStamp &other) const
{
    return Unchanged(other) && (!exists || changedNs == other.changedNs);
}

bool FileStamp::Unchanged(const FileStamp &later) const
{
    if (!exists || !later.exists)
        return exists == later.exists;
    return identity.SameFileAs(later.identity) && size == later.size &&
           modifiedNs == later.modifiedNs;
}

bool FileStamp::Recent() const
{
    if (!exists)
        return false;
    const std::int64_t latest = std::max(modifiedNs, changedNs);
    return takenNs - latest < kSettleNs;
}

} // namespace vexaldrin
