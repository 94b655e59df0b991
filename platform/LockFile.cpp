// LockFile: taking the kernel's lock on a lock file made, written anew or replaced safely, naming
// the holder in it, and letting go of it.

#include "platform/LockFile.h"

#include "platform/FileIdentity.h"
#include "platform/FolderSync.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <cerrno>
#include <thread>
#include <utility>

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
// A holder writes its record right after it takes the lock: how long a refused taker waits for
// it, at most, to name the program that holds the lock now.
constexpr int kHolderWaits = 40;
constexpr std::chrono::milliseconds kHolderWaitStep(5);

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

QMutex g_hookMutex;

LockAttemptHook &AttemptHook()
{
    static LockAttemptHook hook;
    return hook;
}

void BeforeTakingTheLock(const QString &lockPath)
{
    LockAttemptHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = AttemptHook();
    }
    if (hook)
        hook(lockPath);
}

// Whether a lock file's record names a program that may hold the lock: one that runs here, or
// one of another computer, which cannot be looked at from here.
bool NamesPossibleHolder(const FileMaker &maker)
{
    if (!maker.Known())
        return false;
    return maker.host != QSysInfo::machineHostName() || maker.RunningHere();
}

// The replacements of a lock file ("<lock>.new-XXXXXX") that programs killed while replacing it
// left behind: plain files of ours whose lock nobody holds and whose maker no longer runs. Taken
// while holding the lock, when no replacement of it can be under way.
void RemoveReplaceLeftovers(const QString &lockPath)
{
    RemoveLeftSideFiles(lockPath, QStringLiteral(".new-"), [](int fd) {
        const std::optional<QByteArray> bytes = ReadUpTo(fd, kMostRead + 1);
        return bytes && IsLockRecord(*bytes) && !HolderOf(*bytes).RunningHere();
    });
}

} // namespace

LockAttemptHook SetLockAttemptHook(LockAttemptHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    return std::exchange(AttemptHook(), std::move(hook));
}

LockFile::~LockFile()
{
    Release();
}

LockFile::Outcome LockFile::TryLock(const QString &lockPath, const QString &guarded)
{
    Release();
    m_guarded = guarded;
    int unnamed = 0;
    for (int attempt = 0; attempt < kAttempts;) {
        m_holder = FileMaker();
        switch (Attempt(lockPath)) {
        case Step::Taken: RemoveReplaceLeftovers(lockPath); return Outcome::Taken;
        case Step::HeldElsewhere: return Outcome::HeldElsewhere;
        case Step::Unavailable: return Outcome::Unavailable;
        case Step::LookAgain: ++attempt; break;
        case Step::HolderUnnamed:
            // Its holder has just taken it and writes its record now; one that cannot write it
            // (a lock held for reading) stays unnamed.
            if (++unnamed >= kHolderWaits) {
                m_holder = FileMaker();
                return Outcome::HeldElsewhere;
            }
            std::this_thread::sleep_for(kHolderWaitStep);
            break;
        }
    }
    // Taken and let go of faster than it can be looked at: others hold it by turns.
    m_holder = FileMaker();
    return Outcome::HeldElsewhere;
}

LockFile::Outcome LockFile::Lock(const QString &lockPath, std::chrono::milliseconds wait,
                                 const QString &guarded)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const Outcome outcome = TryLock(lockPath, guarded);
        if (outcome != Outcome::HeldElsewhere || std::chrono::steady_clock::now() >= end)
            return outcome;
        std::this_thread::sleep_for(kWaitStep);
    }
}

LockFile::Step LockFile::Attempt(const QString &lockPath)
{
    const FileIdentity named = FileIdentity::OfName(lockPath);
    if (!named.Exists()) {
        const int fd = OpenName(lockPath, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            // Made by another at the same moment: look again.
            return errno == EEXIST ? Step::LookAgain : Step::Unavailable;
        }
        BeforeTakingTheLock(lockPath);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && StillNamed(fd, lockPath))
                RemoveName(lockPath); // no locks here: the file was made for nothing
            ::close(fd);
            // Another taker found the new file first: look again, to name it.
            return error == EWOULDBLOCK ? Step::LookAgain : Step::Unavailable;
        }
        // Its maker may have let go of it and removed it between our open and our lock.
        if (!StillNamed(fd, lockPath)) {
            ::close(fd);
            return Step::LookAgain;
        }
        ShareAccessOf(m_guarded, fd);
        if (!WriteRecord(fd)) {
            RemoveName(lockPath);
            ::close(fd);
            return Step::Unavailable;
        }
        return Hold(fd, lockPath);
    }
    // A file being removed by its holder may show no name at all for a moment: look again.
    if (named.kind == FileIdentity::Kind::Plain && named.links == 0)
        return Step::LookAgain;
    // Only a plain file with one name can be a lock file of ours; nothing else is even opened.
    if (!named.IsLonePlainFile())
        return Step::Unavailable;
    bool writable = true;
    int fd = OpenName(lockPath, O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        writable = false;
        fd = OpenName(lockPath, O_RDONLY);
    }
    if (fd < 0)
        return errno == ENOENT ? Step::LookAgain : Step::Unavailable;
    const FileIdentity opened = FileIdentity::OfDescriptor(fd);
    if (!opened.SameFileAs(named) || !opened.IsLonePlainFile()) {
        // Changed between the look and the open: look again.
        ::close(fd);
        return Step::LookAgain;
    }
    BeforeTakingTheLock(lockPath);
    // flock takes an exclusive lock on a file open for reading too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const QByteArray bytes = ReadUpTo(fd, kMostRead + 1).value_or(QByteArray());
        const bool stillNamed = StillNamed(fd, lockPath);
        ::close(fd);
        if (error != EWOULDBLOCK)
            return Step::Unavailable;
        // Its holder removed or replaced it meanwhile: look again.
        if (!stillNamed)
            return Step::LookAgain;
        m_holder = HolderOf(bytes);
        // A record that names no running program is the last holder's, not yet written over.
        return NamesPossibleHolder(m_holder) ? Step::HeldElsewhere : Step::HolderUnnamed;
    }
    // Its holder may have let go of it and removed or replaced it between our open and our lock.
    if (!StillNamed(fd, lockPath)) {
        ::close(fd);
        return Step::LookAgain;
    }
    const std::optional<QByteArray> record = ReadUpTo(fd, kMostRead + 1);
    if (!record || !IsLockRecord(*record)) {
        ::close(fd);
        return Step::Unavailable;
    }
    if (writable) {
        if (!WriteRecord(fd)) {
            ::close(fd);
            return Step::Unavailable;
        }
        return Hold(fd, lockPath);
    }
    if (Replace(lockPath)) {
        ::close(fd);
        return Step::Taken;
    }
    // Replaced meanwhile by a program that keeps to no lock: look again.
    if (!StillNamed(fd, lockPath)) {
        ::close(fd);
        return Step::LookAgain;
    }
    // It cannot be replaced (a folder where only a file's owner may replace it, or that this
    // user may not write): its lock is held on the descriptor open for reading.
    return Hold(fd, lockPath);
}

LockFile::Step LockFile::Hold(int fd, const QString &lockPath)
{
    m_fd = fd;
    m_path = lockPath;
    return Step::Taken;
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
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked)
        ShareAccessOf(m_guarded, fd);
    if (!locked || !WriteRecord(fd) ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(lockPath).constData()) !=
            0) {
        // A folder where only a file's owner may replace it (the sticky bit) refuses.
        if (StillNamed(fd, fresh))
            RemoveName(fresh);
        ::close(fd);
        return false;
    }
    SyncFolderOf(lockPath);
    // Only ours while the name still leads to it: a program that keeps to no lock may have put
    // another file there since.
    if (!StillNamed(fd, lockPath)) {
        ::close(fd);
        return false;
    }
    Hold(fd, lockPath);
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
