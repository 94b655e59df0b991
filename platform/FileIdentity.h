#pragma once

// FileIdentity: which file a name or a descriptor stands for (its device and inode), what kind
// of file it is, and the names of the files the program keeps beside another.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct stat;

namespace vexaldrin {

// Which file a name leads to: its device and inode, what kind of file it is and how many names
// it has. Two names stand for the same file exactly when both exist and their identities are
// equal, however the names are spelt (links, folders reached by links, bind mounts).
struct FileIdentity
{
    enum class Kind
    {
        Missing, // nothing there, or nothing that can be looked at
        Plain,   // a regular file
        Link,    // a symbolic link (only from OfName)
        Folder,
        Other // a FIFO, a device, a socket
    };

    Kind kind = Kind::Missing;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;

    // The file the path leads to, links followed.
    static FileIdentity Of(const QString &path);
    // What bears the name itself: a link is a link.
    static FileIdentity OfName(const QString &path);
    // The file an open descriptor holds.
    static FileIdentity OfDescriptor(int fd);
    // The file a status the system gave describes.
    static FileIdentity OfStatus(const struct stat &status);

    bool Exists() const { return kind != Kind::Missing; }
    // A regular file with no other name: what a file the program made for itself looks like
    // (a link, a folder, a FIFO, a device or a second name of another file never does).
    bool IsLonePlainFile() const { return kind == Kind::Plain && links == 1; }
    bool SameFileAs(const FileIdentity &other) const
    {
        return Exists() && other.Exists() && device == other.device && inode == other.inode;
    }
};

// What is done with a name that is a symbolic link.
enum class LinkPolicy
{
    // The file the link leads to is read or written, and the link stays (a study reached
    // through a link).
    Follow,
    // A file the program keeps for itself beside a study (a backup copy, its record): only the
    // name itself, and only when nothing is there or a plain file with one name. A link, a
    // folder, a FIFO, a device or a second name of another file there is never read, written
    // through or replaced. Its own permissions do not stop a save: it is replaced wherever the
    // folder lets it be (another user's copy in a shared folder).
    OwnFile
};

// The file at `path` opened for reading without waiting on whatever its name holds, and checked
// to be the plain file that was looked at (a name replaced in between is not read): -1 for
// anything else (a FIFO, a device, a folder; with OwnFile a link or a second name too).
int OpenPlainFileForReading(const QString &path, LinkPolicy links);

// Up to `most` bytes from the start of an open file (a plain file is read into a buffer of its
// own size, not of the limit); nothing when a read fails.
std::optional<QByteArray> ReadUpTo(int fd, qsizetype most);

// Gives a file the program made for itself beside `file` (a lock, a record) the read and write
// bits and the group of that file, whatever the umask, so that every account that may write
// `file` may use it too. A group this user may not give leaves the folder's; nothing changes
// when `file` is no plain file.
void ShareAccessOf(const QString &file, int fd);

// Whether two paths lead to the same existing file.
bool SameFile(const QString &a, const QString &b);

// Whether the name still stands for the file the descriptor holds (a file that was removed or
// replaced since it was opened does not).
bool StillNamed(int fd, const QString &path);

// The name of a file the program keeps beside `path` (a lock, a temporary file, a record):
// the file's name followed by `suffix`, in the same folder. Where that would be longer than the
// folder's file system allows while the file's own name fits, the name is cut and a short digest
// of the whole name keeps it apart from the side files of every other name.
QString SideFileName(const QString &path, const QString &suffix);

// SideFileName with `tag` followed by six random letters and digits: a new name each call.
QString UniqueSideFileName(const QString &path, const QString &tag);
// Removes the files UniqueSideFileName(path, tag) named that programs killed on the way left
// behind: plain files of ours with one name whose lock nobody holds, and for which `leftover`,
// given the file open and locked, says so too.
void RemoveLeftSideFiles(const QString &path, const QString &tag,
                         const std::function<bool(int fd)> &leftover);
// How many random characters UniqueSideFileName adds, and whether a text is such characters.
constexpr int kUniqueSuffixLength = 6;
bool IsUniqueSuffix(QStringView suffix);

// Whether the file name of `path` is longer than its folder's file system allows.
bool NameTooLong(const QString &path);

} // namespace vexaldrin
