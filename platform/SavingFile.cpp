// SavingFile: the temporary file beside the target, its lock, committing it in the target's place
// and removing leftovers.

#include "platform/SavingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

constexpr int kUniqueLength = 6;
constexpr int kCreateAttempts = 100;
// As many links as the kernel itself follows before it gives up.
constexpr int kMaxLinks = 40;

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
    QLockFile lock(LockName(written));
    if (lock.tryLock(0))
        RemoveLeftoversHeld(written);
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
    auto lock = std::make_unique<QLockFile>(LockName(m_writtenPath));
    if (lock->tryLock(0)) {
        RemoveLeftoversHeld(m_writtenPath);
        m_lock = std::move(lock);
    }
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
    if (written != size)
        m_failure = Failure::Write;
    return written;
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
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

} // namespace vexaldrin
