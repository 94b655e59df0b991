#pragma once

// FileIdentity: which file a name or a descriptor stands for (its device and inode), what kind
// of file it is, and the names of the files the program keeps beside another.

#include <QString>

#include <cstdint>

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
// How many random characters UniqueSideFileName adds, and whether a text is such characters.
constexpr int kUniqueSuffixLength = 6;
bool IsUniqueSuffix(QStringView suffix);

// Whether the file name of `path` is longer than its folder's file system allows.
bool NameTooLong(const QString &path);

} // namespace vexaldrin
