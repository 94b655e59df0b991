// OpenFileLock: taking the lock of a file beside the guarded one, naming its holder in it, and
// letting go of it.

#include "platform/OpenFileLock.h"

#include "platform/Cp1252.h"
#include "platform/SavingFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

// The first line of every lock file: what tells a lock file of ours from a file of the user's.
constexpr char kMagic[] = "vexaldrin open-file lock\n";
constexpr qsizetype kMagicLength = sizeof kMagic - 1;
// More than a lock file of ours ever holds.
constexpr qsizetype kMostRead = 4096;
// Longest user or computer name shown.
constexpr qsizetype kLongestName = 100;
// A lock file can be removed by its holder between our open and our lock; then we try again.
constexpr int kAttempts = 20;

int OpenNoFollow(const QByteArray &name, int flags)
{
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool SameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file the descriptor holds is still the one the name leads to (its holder may have
// removed it, and another program made a new one).
bool StillNamed(int fd, const QByteArray &name)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 &&
           SameInode(held, named);
}

QByteArray ReadAll(int fd)
{
    QByteArray bytes(kMostRead, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// A plain regular file that is empty (just made, or its holder died before it wrote it) or
// starts with our first line.
bool IsLockFileOfOurs(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const QByteArray bytes = ReadAll(fd);
    return bytes.isEmpty() || bytes.startsWith(kMagic);
}

// A name read from a file anyone may write: one line of printable text, not too long.
QString ShownName(const QByteArray &bytes)
{
    QString text = ToCp1252Repertoire(QString::fromUtf8(bytes));
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f &&
            !(c.unicode() >= 0x80 && c.unicode() < 0xa0))
            shown += c;
    }
    return shown.left(kLongestName);
}

LockHolder ParseHolder(const QByteArray &bytes)
{
    LockHolder holder;
    if (!bytes.startsWith(kMagic))
        return holder;
    const QList<QByteArray> lines = bytes.mid(kMagicLength).split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "user") {
            holder.user = ShownName(value);
        } else if (key == "host") {
            holder.host = ShownName(value);
        } else if (key == "pid") {
            bool ok = false;
            const qint64 pid = value.toLongLong(&ok);
            holder.pid = ok && pid > 0 ? pid : 0;
        } else if (key == "since") {
            QDateTime since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            holder.since = since.isValid() ? since.toUTC() : QDateTime();
        }
    }
    return holder;
}

QString UserName()
{
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QByteArray HolderRecord()
{
    QByteArray record(kMagic);
    record += "user=" + UserName().toUtf8() + '\n';
    record += "host=" + QSysInfo::machineHostName().toUtf8() + '\n';
    record += "pid=" + QByteArray::number(qint64(::getpid())) + '\n';
    record += "since=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
    return record;
}

bool WriteRecord(int fd, const QByteArray &record)
{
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

struct flock WholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;
    return lock;
}

} // namespace

OpenFileLock::~OpenFileLock()
{
    Release();
}

QString OpenFileLock::LockFileName(const QString &path)
{
    const QString written = SavingFile::WrittenPath(path);
    return (written.isEmpty() ? path : written) + QStringLiteral(".open.lock");
}

OpenFileLock::Outcome OpenFileLock::TryLock(const QString &path)
{
    Release();
    m_holder = LockHolder();
    const QString lockFile = LockFileName(path);
    const QByteArray name = QFile::encodeName(lockFile);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = OpenNoFollow(name, O_RDWR | O_CREAT);
        if (fd < 0) {
            // A folder we may not write in: whoever may could hold the lock all the same.
            const int reader = OpenNoFollow(name, O_RDONLY);
            if (reader < 0)
                return Outcome::Unavailable;
            struct flock probe = WholeFile(F_WRLCK);
            const bool held = ::fcntl(reader, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
            if (held)
                m_holder = ParseHolder(ReadAll(reader));
            ::close(reader);
            return held ? Outcome::HeldElsewhere : Outcome::Unavailable;
        }
        struct flock lock = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            if (error == EAGAIN || error == EACCES)
                m_holder = ParseHolder(ReadAll(fd));
            ::close(fd);
            return error == EAGAIN || error == EACCES ? Outcome::HeldElsewhere
                                                      : Outcome::Unavailable;
        }
        if (!StillNamed(fd, name)) {
            ::close(fd);
            continue;
        }
        if (!IsLockFileOfOurs(fd) || !WriteRecord(fd, HolderRecord())) {
            ::close(fd);
            return Outcome::Unavailable;
        }
        m_fd = fd;
        m_path = path;
        m_lockFile = lockFile;
        return Outcome::Taken;
    }
    return Outcome::Unavailable;
}

void OpenFileLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that whoever opened it meanwhile sees that it is gone.
    const QByteArray name = QFile::encodeName(m_lockFile);
    if (StillNamed(m_fd, name))
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_lockFile.clear();
}

bool OpenFileLock::Guards(const QString &path) const
{
    if (m_fd < 0)
        return false;
    const QString lockFile = LockFileName(path);
    if (lockFile == m_lockFile)
        return true;
    return StillNamed(m_fd, QFile::encodeName(lockFile));
}

} // namespace vexaldrin
