#include "platform/SavingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

constexpr int kUniqueLength = 6;
constexpr int kCreateAttempts = 100;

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

// The temporary files earlier saves of the file left behind when they were killed. Only our own
// names are taken, and only plain files.
void RemoveLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QString prefix = QFileInfo(SavingFile::TemporaryPrefix(path)).fileName();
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

bool SavingFile::open()
{
    cancelWriting();
    m_failed = false;
    // Holding the save of this file, no other process writes a temporary file of it: whatever
    // temporary file is there was left by a save that died.
    auto lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".saving.lock"));
    if (lock->tryLock(0)) {
        RemoveLeftovers(m_path);
        m_lock = std::move(lock);
    }
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        m_temporaryPath = TemporaryPrefix(m_path) + UniqueSuffix();
        m_file.setFileName(m_temporaryPath);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The new file keeps the permissions of the one it replaces.
            struct stat old = {};
            if (::stat(QFile::encodeName(m_path).constData(), &old) == 0)
                ::fchmod(m_file.handle(), old.st_mode & 07777);
            return true;
        }
        if (m_file.error() != QFileDevice::OpenError || !QFileInfo::exists(m_temporaryPath))
            break;
    }
    m_temporaryPath.clear();
    Release();
    return false;
}

qint64 SavingFile::write(const char *bytes, qint64 size)
{
    if (!m_file.isOpen() || m_failed)
        return -1;
    const qint64 written = m_file.write(bytes, size);
    if (written != size)
        m_failed = true;
    return written;
}

bool SavingFile::commit()
{
    if (!m_file.isOpen())
        return false;
    bool ok = !m_failed && m_file.flush() && ::fsync(m_file.handle()) == 0;
    m_file.close();
    ok = ok && m_file.error() == QFileDevice::NoError &&
         std::rename(QFile::encodeName(m_temporaryPath).constData(),
                     QFile::encodeName(m_path).constData()) == 0;
    if (!ok)
        QFile::remove(m_temporaryPath);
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
