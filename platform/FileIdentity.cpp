// FileIdentity: a file's device and inode by name or descriptor; the names of side files, cut to
// what the file system allows.

#include "platform/FileIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

// What POSIX file systems allow when the folder does not say.
constexpr long kUsualNameMax = 255;
// The digest that keeps a cut name apart: "~" and eight hexadecimal digits.
constexpr int kDigestLength = 8;

} // namespace

// Takes the kind from the file type bits and widens the device, inode and link count; a status the
// system gave never yields Missing.
FileIdentity FileIdentity::OfStatus(const struct stat &status)
{
    FileIdentity identity;
    if (S_ISREG(status.st_mode))
        identity.kind = FileIdentity::Kind::Plain;
    else if (S_ISLNK(status.st_mode))
        identity.kind = FileIdentity::Kind::Link;
    else if (S_ISDIR(status.st_mode))
        identity.kind = FileIdentity::Kind::Folder;
    else
        identity.kind = FileIdentity::Kind::Other;
    identity.device = std::uint64_t(status.st_dev);
    identity.inode = std::uint64_t(status.st_ino);
    identity.links = std::uint64_t(status.st_nlink);
    return identity;
}

namespace {

// pathconf gives -1 when there is no limit or the query fails; any value that is not positive
// falls back to 255.
long NameMax(const QString &folder)
{
    const long most = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return most > 0 ? most : kUsualNameMax;
}

} // namespace

// An empty path or a failed stat (nothing there, no access) gives the default identity of kind
// Missing, which SameFileAs never matches.
FileIdentity FileIdentity::Of(const QString &path)
{
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileIdentity();
    return OfStatus(status);
}

// lstat, so a symbolic link reports itself rather than its target.
FileIdentity FileIdentity::OfName(const QString &path)
{
    struct stat status = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return FileIdentity();
    return OfStatus(status);
}

FileIdentity FileIdentity::OfDescriptor(int fd)
{
    struct stat status = {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return FileIdentity();
    return OfStatus(status);
}

// Two missing paths are not the same file, since SameFileAs needs both to exist.
bool SameFile(const QString &a, const QString &b)
{
    return FileIdentity::Of(a).SameFileAs(FileIdentity::Of(b));
}

bool StillNamed(int fd, const QString &path)
{
    // The name is looked at without following links, so a link that now points at the same file
    // does not count.
    return FileIdentity::OfDescriptor(fd).SameFileAs(FileIdentity::OfName(path));
}

int OpenPlainFileForReading(const QString &path, LinkPolicy links)
{
    // With OwnFile a link reports kind Link and is refused by the check that follows.
    const FileIdentity named =
        links == LinkPolicy::Follow ? FileIdentity::Of(path) : FileIdentity::OfName(path);
    if (named.kind != FileIdentity::Kind::Plain ||
        (links == LinkPolicy::OwnFile && !named.IsLonePlainFile()))
        return -1;
    int fd;
    do {
        // O_NONBLOCK keeps open from waiting on a FIFO put at the name after the check; O_NOFOLLOW
        // makes open fail on a link put there in between.
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                        (links == LinkPolicy::OwnFile ? O_NOFOLLOW : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Compares device and inode through the descriptor: a name replaced between the look and the
    // open is closed and refused.
    if (!FileIdentity::OfDescriptor(fd).SameFileAs(named)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> ReadUpTo(int fd, qsizetype most)
{
    // Sized by what the file says it holds, so that a small file never costs the whole limit;
    // one that grows meanwhile is read on, up to the limit.
    qsizetype size = most;
    struct stat status = {};
    // A plain file smaller than `most` gets one byte beyond its size, so the read that returns 0
    // needs no resize: a 100-byte file with `most` 1000 gets 101 bytes, one pread returns 100, the
    // next returns 0.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size < most)
        size = qsizetype(status.st_size) + 1;
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // A full buffer doubles, capped at `most`: 101, 202, 404, 808, then 1000. Once the buffer
        // holds `most` bytes reading stops, so a longer file yields exactly `most`.
        if (got == bytes.size()) {
            if (bytes.size() >= most)
                break;
            bytes.resize(std::min(most, 2 * bytes.size()));
        }
        // pread at offset `got` reads from the start whatever the descriptor's offset, and leaves
        // that offset where it was.
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

void ShareAccessOf(const QString &file, int fd)
{
    struct stat status = {};
    // An empty name, a failed stat or a file that is no plain file leaves the descriptor
    // unchanged.
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return;
    // A uid of -1 changes only the group, and a refusal is ignored; the read and write bits are
    // then copied from `file`, while execute and special bits are dropped by the 0666 mask.
    if (::fchown(fd, uid_t(-1), status.st_gid) != 0) {
        // Not a member of that group: the folder's group stays.
    }
    ::fchmod(fd, status.st_mode & 0666);
}

QString SideFileName(const QString &path, const QString &suffix)
{
    const QString name = QFileInfo(path).fileName();
    // The folder is everything before the name, separator included, or "" for a bare name, which
    // is measured as ".".
    const QString folder = path.left(path.size() - name.size());
    const long most = NameMax(folder.isEmpty() ? QStringLiteral(".") : folder);
    // The limit counts bytes, so the name is measured in its encoded form.
    if (QFile::encodeName(name + suffix).size() <= most)
        return path + suffix;
    // The digest comes from the whole name, so two long names cut to the same start still differ.
    const QString digest =
        QLatin1Char('~') + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(name),
                                                                        QCryptographicHash::Sha256)
                                                   .toHex()
                                                   .left(kDigestLength));
    // Cut by whole characters until the side name fits.
    QString cut = name;
    // A low surrogate at the end drops its pair with it, so a pair is never split; when nothing of
    // the name fits, the result is the digest and suffix alone.
    while (!cut.isEmpty() && QFile::encodeName(cut + digest + suffix).size() > most)
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
    return folder + cut + digest + suffix;
}

QString UniqueSideFileName(const QString &path, const QString &tag)
{
    // sizeof counts the closing zero, hence the -1, giving 62 choices.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString unique;
    for (int i = 0; i < kUniqueSuffixLength; ++i)
        unique +=
            QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    // Placeholder X's of the same length make SideFileName cut as if the random part were already
    // there; the last six characters are then swapped for it, e.g. a name ending ".tmpXXXXXX" gets
    // random letters in place of the X's.
    const QString name = SideFileName(path, tag + QString(kUniqueSuffixLength, QLatin1Char('X')));
    return name.left(name.size() - kUniqueSuffixLength) + unique;
}

void RemoveLeftSideFiles(const QString &path, const QString &tag,
                         const std::function<bool(int fd)> &leftover)
{
    const QString sample = UniqueSideFileName(path, tag);
    // The prefix is built the same way as the names themselves: everything before the six random
    // characters, without the folder.
    const QString prefix = QFileInfo(sample.left(sample.size() - kUniqueSuffixLength)).fileName();
    const QDir folder = QFileInfo(path).absoluteDir();
    // Hidden lists names starting with a dot, such as the side files of a hidden file.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !IsUniqueSuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QString file = folder.filePath(name);
        // OwnFile skips links, folders, FIFOs and files with a second name.
        const int fd = OpenPlainFileForReading(file, LinkPolicy::OwnFile);
        if (fd < 0)
            continue;
        // A non-blocking exclusive lock skips files a running program still holds. StillNamed,
        // checked just before unlink, keeps a name replaced meanwhile from being removed; close
        // releases the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && leftover(fd) && StillNamed(fd, file))
            ::unlink(QFile::encodeName(file).constData());
        ::close(fd);
    }
}

bool IsUniqueSuffix(QStringView suffix)
{
    if (suffix.size() != kUniqueSuffixLength)
        return false;
    for (QChar c : suffix) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits pass, the same characters UniqueSideFileName draws from.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

bool NameTooLong(const QString &path)
{
    const QFileInfo info(path);
    // Relative paths are resolved against the current folder, and the last name's encoded bytes
    // are compared with that folder's limit.
    return QFile::encodeName(info.fileName()).size() > NameMax(info.absolutePath());
}

} // namespace vexaldrin
