// LockFile: taking the kernel's lock on a lock file made, written anew or replaced safely, naming
// the holder in it, and letting go of it.

#include "platform/LockFile.h"

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

// The first line of every lock file: what tells a lock file of ours from a file of the user's.
constexpr char kMagic[] = "vexaldrin lock\n";
// The first line of the open-study lock files of earlier versions.
constexpr char kEarlierMagic[] = "vexaldrin open-file lock\n";
// More than a lock file of ours ever holds.
constexpr qsizetype kMostRead = 4096;
// A lock file can be removed or replaced by its holder between our look and our lock; then we
// look again.
constexpr int kAttempts = 20;
constexpr std::chrono::milliseconds kWaitStep(25);

int OpenName(const QString &path, int flags, mode_t mode = 0)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void RemoveName(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

// Whether the bytes are a lock file of ours: nothing yet (just made, or its maker died before it
// wrote), our record, or the record of an earlier version (its open-study lock; its save and
// settings locks, which held the process number, the program and the computer, one a line).
bool IsLockRecord(const QByteArray &bytes)
{
    if (bytes.size() > kMostRead)
        return false;
    if (bytes.isEmpty() || bytes.startsWith(kMagic) || bytes.startsWith(kEarlierMagic))
        return true;
    const QList<QByteArray> lines = bytes.split('\n');
    bool number = false;
    lines.first().toLongLong(&number);
    return number && lines.size() <= 6;
}

FileMaker HolderOf(const QByteArray &bytes)
{
    if (bytes.startsWith(kMagic))
        return FileMaker::FromLines(bytes.mid(qsizetype(sizeof kMagic - 1)));
    if (bytes.startsWith(kEarlierMagic))
        return FileMaker::FromLines(bytes.mid(qsizetype(sizeof kEarlierMagic - 1)));
    return FileMaker();
}

bool WriteRecord(int fd)
{
    const QByteArray record = QByteArray(kMagic) + FileMaker::ThisProcess().Lines();
    if (::ftruncate(fd, 0) != 0)
        return false;
    qsizetype written = 0;
    while (written < record.size()) {
        const ssize_t n =
            ::pwrite(fd, record.constData() + written, size_t(record.size() - written), written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

LockFile::~LockFile()
{
    Release();
}

LockFile::Outcome LockFile::TryLock(const QString &lockPath)
{
    Release();
    m_holder = FileMaker();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool again = false;
        const Outcome outcome = Attempt(lockPath, again);
        if (!again)
            return outcome;
    }
    return Outcome::Unavailable;
}

LockFile::Outcome LockFile::Lock(const QString &lockPath, std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const Outcome outcome = TryLock(lockPath);
        if (outcome != Outcome::HeldElsewhere || std::chrono::steady_clock::now() >= end)
            return outcome;
        std::this_thread::sleep_for(kWaitStep);
    }
}

LockFile::Outcome LockFile::Attempt(const QString &lockPath, bool &again)
{
    const FileIdentity named = FileIdentity::OfName(lockPath);
    if (!named.Exists()) {
        const int fd = OpenName(lockPath, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            // Made by another at the same moment: look again.
            again = errno == EEXIST;
            return Outcome::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && StillNamed(fd, lockPath))
                RemoveName(lockPath); // no locks here: the file was made for nothing
            ::close(fd);
            // Another taker found the new file first: look again, to name it.
            again = error == EWOULDBLOCK;
            return Outcome::Unavailable;
        }
        if (!StillNamed(fd, lockPath)) {
            ::close(fd);
            again = true;
            return Outcome::Unavailable;
        }
        if (!WriteRecord(fd)) {
            RemoveName(lockPath);
            ::close(fd);
            return Outcome::Unavailable;
        }
        m_fd = fd;
        m_path = lockPath;
        return Outcome::Taken;
    }
    // Only a plain file with one name can be a lock file of ours; nothing else is even opened.
    if (!named.IsLonePlainFile())
        return Outcome::Unavailable;
    bool writable = true;
    int fd = OpenName(lockPath, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        writable = false;
        fd = OpenName(lockPath, O_RDONLY);
    }
    if (fd < 0) {
        again = errno == ENOENT;
        return Outcome::Unavailable;
    }
    const FileIdentity opened = FileIdentity::OfDescriptor(fd);
    if (!opened.SameFileAs(named) || !opened.IsLonePlainFile()) {
        // Changed between the look and the open: look again.
        ::close(fd);
        again = true;
        return Outcome::Unavailable;
    }
    // flock takes an exclusive lock on a file open for reading too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const QByteArray bytes = ReadUpTo(fd, kMostRead + 1).value_or(QByteArray());
        const bool stillNamed = StillNamed(fd, lockPath);
        ::close(fd);
        if (error != EWOULDBLOCK)
            return Outcome::Unavailable;
        // Its holder removed or replaced it meanwhile: look again.
        if (!stillNamed) {
            again = true;
            return Outcome::Unavailable;
        }
        m_holder = HolderOf(bytes);
        return Outcome::HeldElsewhere;
    }
    if (!StillNamed(fd, lockPath)) {
        ::close(fd);
        again = true;
        return Outcome::Unavailable;
    }
    const std::optional<QByteArray> record = ReadUpTo(fd, kMostRead + 1);
    if (!record || !IsLockRecord(*record)) {
        ::close(fd);
        return Outcome::Unavailable;
    }
    if (writable) {
        if (!WriteRecord(fd)) {
            ::close(fd);
            return Outcome::Unavailable;
        }
        m_fd = fd;
        m_path = lockPath;
        return Outcome::Taken;
    }
    const bool replaced = Replace(lockPath);
    ::close(fd);
    return replaced ? Outcome::Taken : Outcome::Unavailable;
}

// A lock file left by a program that ended, which this user may not write: a new one is made
// beside it and takes its name. Holding the old one's lock, no other program replaces it
// meanwhile; one that opened it waits for our lock, then finds the name gone to ours.
bool LockFile::Replace(const QString &lockPath)
{
    const QString fresh = UniqueSideFileName(lockPath, QStringLiteral(".new-"));
    const int fd = OpenName(fresh, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteRecord(fd) ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(lockPath).constData()) !=
            0) {
        // A folder where only a file's owner may replace it (the sticky bit) refuses: no lock.
        if (StillNamed(fd, fresh))
            RemoveName(fresh);
        ::close(fd);
        return false;
    }
    if (!StillNamed(fd, lockPath)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = lockPath;
    return true;
}

void LockFile::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that whoever opened it meanwhile sees that it is gone.
    if (StillNamed(m_fd, m_path))
        RemoveName(m_path);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool LockFile::Holds(const QString &lockPath) const
{
    return m_fd >= 0 && StillNamed(m_fd, lockPath);
}

} // namespace vexaldrin
