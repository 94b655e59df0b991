// SavingFile: the temporary file beside the target with its own lock, the save lock the saves of
// one file take turns by, committing the file in the target's place and removing leftovers.

#include "platform/SavingFile.h"

#include "platform/FileIdentity.h"
#include "platform/FolderSync.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

constexpr int kCreateAttempts = 100;
// As many links as the kernel itself follows before it gives up.
constexpr int kMaxLinks = 40;
// What is written goes on to the disk in steps of this many bytes.
constexpr qint64 kWriteBackStep = qint64(8) << 20;

std::atomic<std::chrono::milliseconds::rep> g_saveLockWaitMs{10000};

void RemoveName(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

mode_t ModeOf(QFile::Permissions permissions)
{
    mode_t mode = 0;
    if (permissions & (QFile::ReadOwner | QFile::ReadUser))
        mode |= S_IRUSR;
    if (permissions & (QFile::WriteOwner | QFile::WriteUser))
        mode |= S_IWUSR;
    if (permissions & (QFile::ExeOwner | QFile::ExeUser))
        mode |= S_IXUSR;
    if (permissions & QFile::ReadGroup)
        mode |= S_IRGRP;
    if (permissions & QFile::WriteGroup)
        mode |= S_IWGRP;
    if (permissions & QFile::ExeGroup)
        mode |= S_IXGRP;
    if (permissions & QFile::ReadOther)
        mode |= S_IROTH;
    if (permissions & QFile::WriteOther)
        mode |= S_IWOTH;
    if (permissions & QFile::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

// The temporary files earlier saves of the file left behind when they were killed: only our own
// names, only plain files, and only those whose lock nobody holds (a running save holds its
// temporary file's lock until the file is in place).
void RemoveLeftoversOf(const QString &writtenPath)
{
    RemoveLeftSideFiles(writtenPath, QStringLiteral(".saving-"), [](int) { return true; });
}

} // namespace

std::chrono::milliseconds SetSaveLockWait(std::chrono::milliseconds wait)
{
    return std::chrono::milliseconds(g_saveLockWaitMs.exchange(wait.count()));
}

SavingFile::SavingFile(const QString &path, LinkPolicy links) : m_path(path), m_links(links) {}

SavingFile::~SavingFile()
{
    cancelWriting();
}

QString SavingFile::TemporaryPrefix(const QString &writtenPath)
{
    const QString sample = SideFileName(
        writtenPath, QStringLiteral(".saving-") + QString(kUniqueSuffixLength, QLatin1Char('X')));
    return sample.left(sample.size() - kUniqueSuffixLength);
}

QString SavingFile::SaveLockFileName(const QString &writtenPath)
{
    return SideFileName(writtenPath, QStringLiteral(".saving.lock"));
}

QString SavingFile::WrittenPath(const QString &path)
{
    QString current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat status = {};
        if (::lstat(encoded.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(encoded.constData(), target.data(), target.size());
        if (length <= 0 || length >= target.size())
            return QString();
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        // A relative link is taken from the folder the link lies in.
        current = QDir::isAbsolutePath(next) ? next
                                             : QFileInfo(current).absolutePath() +
                                                   QLatin1Char('/') + next;
    }
    return QString();
}

bool SavingFile::IsReadOnly(const QString &path)
{
    const QString written = WrittenPath(path);
    if (written.isEmpty())
        return false;
    if (::faccessat(AT_FDCWD, QFile::encodeName(written).constData(), W_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

void SavingFile::RemoveLeftovers(const QString &path, LinkPolicy links)
{
    const QString written = links == LinkPolicy::Follow ? WrittenPath(path) : path;
    if (written.isEmpty())
        return;
    RemoveLeftoversOf(written);
    // The save lock's file of a save that was killed goes too, once nobody holds it.
    const QString lockName = SaveLockFileName(written);
    if (FileIdentity::OfName(lockName).Exists()) {
        LockFile lock;
        if (lock.TryLock(lockName, written) == LockFile::Outcome::Taken)
            lock.Release();
    }
}

namespace {

// Whether the file is there, another user's, in a folder with the sticky bit that is not this
// user's either: the folder then lets only the file's owner replace or remove it, so the
// temporary file could never take its place. The administrator may replace any file.
bool OnlyItsOwnerMayReplace(const QString &writtenPath)
{
    struct stat file = {};
    struct stat folder = {};
    const uid_t user = ::geteuid();
    return user != 0 && ::lstat(QFile::encodeName(writtenPath).constData(), &file) == 0 &&
           ::stat(QFile::encodeName(QFileInfo(writtenPath).absolutePath()).constData(), &folder) ==
               0 &&
           (folder.st_mode & S_ISVTX) != 0 && file.st_uid != user && folder.st_uid != user;
}

} // namespace

QString SavingFile::UnwritableFolder(const QString &path)
{
    const QString written = WrittenPath(path);
    const QString folder = QFileInfo(written.isEmpty() ? path : written).absolutePath();
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::faccessat(AT_FDCWD, encoded.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return QString();
    return errno == EACCES || errno == EPERM || errno == EROFS ? folder : QString();
}

bool SavingFile::open()
{
    cancelWriting();
    m_failure = Failure::None;
    m_written = 0;
    m_writeBackStart = 0;
    m_writtenPath = m_links == LinkPolicy::Follow ? WrittenPath(m_path) : m_path;
    if (m_writtenPath.isEmpty()) {
        m_failure = Failure::Create;
        return false;
    }
    if (m_links == LinkPolicy::OwnFile) {
        const FileIdentity there = FileIdentity::OfName(m_writtenPath);
        if (there.Exists() && !there.IsLonePlainFile()) {
            m_failure = Failure::NotOwnFile;
            return false;
        }
    }
    // The temporary file would take its place whatever its permissions say. A file of the
    // program's own (a backup copy another user's program made in a shared folder) is replaced
    // as the folder allows.
    if (m_links == LinkPolicy::Follow && IsReadOnly(m_writtenPath)) {
        m_failure = Failure::ReadOnly;
        return false;
    }
    if (NameTooLong(m_writtenPath)) {
        m_failure = Failure::NameTooLong;
        return false;
    }
    if (OnlyItsOwnerMayReplace(m_writtenPath)) {
        m_failure = Failure::OnlyOwnerMayReplace;
        return false;
    }
    // One save of the file at a time: a running one is waited for, never written beside.
    if (m_saveLock.Lock(SaveLockFileName(m_writtenPath),
                        std::chrono::milliseconds(g_saveLockWaitMs.load()),
                        m_writtenPath) == LockFile::Outcome::HeldElsewhere) {
        m_failure = Failure::Busy;
        return false;
    }
    RemoveLeftoversOf(m_writtenPath);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString temporary = UniqueSideFileName(m_writtenPath, QStringLiteral(".saving-"));
        const int fd = ::open(QFile::encodeName(temporary).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_failure = errno == ENAMETOOLONG ? Failure::NameTooLong : Failure::Create;
            break;
        }
        // Between its making and its lock, a removal of leftovers may have taken the new file:
        // then another name. A file system without locks keeps none.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || !StillNamed(fd, temporary)) {
            ::close(fd);
            continue;
        }
        m_temporaryPath = temporary;
        m_temporaryFd = fd;
        // The new file keeps the permissions of the one it replaces.
        struct stat old = {};
        if (::stat(QFile::encodeName(m_writtenPath).constData(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);
        const int writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (writer >= 0 && m_file.open(writer, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return true;
        if (writer >= 0)
            ::close(writer);
        break;
    }
    if (m_failure == Failure::None)
        m_failure = Failure::Create;
    DropTemporary();
    Release();
    return false;
}

qint64 SavingFile::write(const char *bytes, qint64 size)
{
    if (!m_file.isOpen() || m_failure != Failure::None)
        return -1;
    const qint64 written = m_file.write(bytes, size);
    if (written != size) {
        m_failure = Failure::Write;
        return written;
    }
    m_written += written;
    StartWriteBack();
    return written;
}

void SavingFile::StartWriteBack()
{
#ifdef __linux__
    if (m_written - m_writeBackStart < kWriteBackStep || !m_file.flush())
        return;
    // Only a start: whatever fails here, the commit's sync finds and reports.
    ::sync_file_range(m_file.handle(), m_writeBackStart, m_written - m_writeBackStart,
                      SYNC_FILE_RANGE_WRITE);
    m_writeBackStart = m_written;
#endif
}

int SavingFile::handle() const
{
    return m_file.isOpen() ? m_file.handle() : -1;
}

bool SavingFile::setPermissions(QFile::Permissions permissions)
{
    return m_file.isOpen() && ::fchmod(m_file.handle(), ModeOf(permissions)) == 0;
}

void SavingFile::shareAccessOf(const QString &file)
{
    if (m_file.isOpen())
        ShareAccessOf(file, m_file.handle());
}

bool SavingFile::commit()
{
    if (!m_file.isOpen())
        return false;
    const bool written = m_failure == Failure::None;
    bool ok = written && m_file.flush() && ::fsync(m_file.handle()) == 0;
    m_file.close();
    // The temporary file keeps its lock until it bears the file's name.
    ok = ok && m_file.error() == QFileDevice::NoError &&
         std::rename(QFile::encodeName(m_temporaryPath).constData(),
                     QFile::encodeName(m_writtenPath).constData()) == 0;
    if (!ok && written)
        m_failure = Failure::Commit;
    if (ok) {
        m_temporaryPath.clear();
        SyncFolderOf(m_writtenPath);
    }
    DropTemporary();
    Release();
    return ok;
}

void SavingFile::cancelWriting()
{
    if (m_file.isOpen())
        m_file.close();
    DropTemporary();
    Release();
}

void SavingFile::DropTemporary()
{
    if (m_temporaryFd >= 0) {
        if (!m_temporaryPath.isEmpty() && StillNamed(m_temporaryFd, m_temporaryPath))
            RemoveName(m_temporaryPath);
        ::close(m_temporaryFd);
    }
    m_temporaryFd = -1;
    m_temporaryPath.clear();
}

void SavingFile::Release()
{
    m_saveLock.Release();
}

} // namespace vexaldrin
