// SavingFile: the temporary file beside the target, its lock, committing it in the target's place
// and removing leftovers.

#include "platform/SavingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

constexpr int kUniqueLength = 6;
constexpr int kCreateAttempts = 100;
// As many links as the kernel itself follows before it gives up.
constexpr int kMaxLinks = 40;
// Tries at taking a lock file that the save holding it removes meanwhile.
constexpr int kLockAttempts = 3;
// What is written goes on to the disk in steps of this many bytes.
constexpr qint64 kWriteBackStep = qint64(8) << 20;

QString UniqueSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kUniqueLength; ++i)
        suffix +=
            QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

bool IsUniqueSuffix(QStringView suffix)
{
    if (suffix.size() != kUniqueLength)
        return false;
    for (QChar c : suffix) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString LockName(const QString &writtenPath)
{
    return writtenPath + QStringLiteral(".saving.lock");
}

// Who holds the lock, for a program that reads lock files made by QLockFile: its process,
// program and machine, one a line. Not synced: the kernel's lock is what counts.
void WriteLockOwner(int fd)
{
    const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n' +
                             QCoreApplication::applicationName().toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::write(fd, owner.constData(), size_t(owner.size()));
}

// Whether the name still stands for the file of that status.
bool NamesTheFile(const QByteArray &name, const struct stat &file)
{
    struct stat named = {};
    return ::lstat(name.constData(), &named) == 0 && named.st_dev == file.st_dev &&
           named.st_ino == file.st_ino;
}

// Takes the save lock of a file: an exclusive lock of the kernel on its lock file, made when
// missing. -1 when another save holds it or the lock file cannot be had.
int TakeSaveLock(const QString &lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0)
            return -1;
        // Only a plain file is a lock file of ours; anything else of that name is left alone.
        struct stat held = {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        // The save that held the lock may have removed its file just before: the lock counts
        // only on the file that still bears the name.
        if (NamesTheFile(name, held)) {
            WriteLockOwner(fd);
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Removed while still held, so that no other save takes the lock of a file about to go; a file
// that took its name meanwhile stays.
void ReleaseSaveLock(int fd, const QString &lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    struct stat held = {};
    if (::fstat(fd, &held) == 0 && NamesTheFile(name, held))
        ::unlink(name.constData());
    ::close(fd);
}

// The temporary files earlier saves of the file left behind when they were killed. Only our own
// names are taken, and only plain files. The caller holds the file's save lock.
void RemoveLeftoversHeld(const QString &writtenPath)
{
    const QFileInfo target(writtenPath);
    const QString prefix = QFileInfo(SavingFile::TemporaryPrefix(writtenPath)).fileName();
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !IsUniqueSuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QString leftover = folder.filePath(name);
        if (!QFileInfo(leftover).isSymLink())
            QFile::remove(leftover);
    }
}

} // namespace

SavingFile::SavingFile(const QString &path) : m_path(path) {}

SavingFile::~SavingFile()
{
    cancelWriting();
}

QString SavingFile::TemporaryPrefix(const QString &path)
{
    return path + QStringLiteral(".saving-");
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

void SavingFile::RemoveLeftovers(const QString &path)
{
    const QString written = WrittenPath(path);
    if (written.isEmpty())
        return;
    const QString lockPath = LockName(written);
    const int lock = TakeSaveLock(lockPath);
    if (lock >= 0) {
        RemoveLeftoversHeld(written);
        ReleaseSaveLock(lock, lockPath);
    }
}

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
    m_writtenPath = WrittenPath(m_path);
    if (m_writtenPath.isEmpty()) {
        m_failure = Failure::Create;
        return false;
    }
    // The temporary file would take its place whatever its permissions say.
    if (IsReadOnly(m_writtenPath)) {
        m_failure = Failure::ReadOnly;
        return false;
    }
    // Holding the save of this file, no other process writes a temporary file of it: whatever
    // temporary file is there was left by a save that died.
    m_lock = TakeSaveLock(LockName(m_writtenPath));
    if (m_lock >= 0)
        RemoveLeftoversHeld(m_writtenPath);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        m_temporaryPath = TemporaryPrefix(m_writtenPath) + UniqueSuffix();
        m_file.setFileName(m_temporaryPath);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The new file keeps the permissions of the one it replaces.
            struct stat old = {};
            if (::stat(QFile::encodeName(m_writtenPath).constData(), &old) == 0)
                ::fchmod(m_file.handle(), old.st_mode & 07777);
            return true;
        }
        if (m_file.error() != QFileDevice::OpenError || !QFileInfo::exists(m_temporaryPath))
            break;
    }
    m_temporaryPath.clear();
    m_failure = Failure::Create;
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
    return m_file.isOpen() && m_file.setPermissions(permissions);
}

bool SavingFile::commit()
{
    if (!m_file.isOpen())
        return false;
    const bool written = m_failure == Failure::None;
    bool ok = written && m_file.flush() && ::fsync(m_file.handle()) == 0;
    m_file.close();
    ok = ok && m_file.error() == QFileDevice::NoError &&
         std::rename(QFile::encodeName(m_temporaryPath).constData(),
                     QFile::encodeName(m_writtenPath).constData()) == 0;
    if (!ok) {
        QFile::remove(m_temporaryPath);
        if (written)
            m_failure = Failure::Commit;
    }
    m_temporaryPath.clear();
    Release();
    return ok;
}

void SavingFile::cancelWriting()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporaryPath.isEmpty())
        QFile::remove(m_temporaryPath);
    m_temporaryPath.clear();
    Release();
}

void SavingFile::Release()
{
    if (m_lock >= 0)
        ReleaseSaveLock(m_lock, LockName(m_writtenPath));
    m_lock = -1;
}

} // namespace vexaldrin
