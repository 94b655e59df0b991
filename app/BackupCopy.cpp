// Backup copies and their records: which study a copy belongs to, writing and removing both.

#include "app/BackupCopy.h"

#include "app/StudyFileNames.h"
#include "platform/SavingFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The first line of a record: what tells a record from a file of the user's.
constexpr char kMagic[] = "vexaldrin backup copy of\n";
// A record is a line and a file name.
constexpr qint64 kLongestRecord = 4096;

bool SameFile(const QString &a, const QString &b)
{
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsPlainFile(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The study file a record names, as a file name; "" when the file is no record of ours.
QString RecordedStudy(const QString &record)
{
    if (!IsPlainFile(record))
        return QString();
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.read(kLongestRecord);
    if (!bytes.startsWith(kMagic))
        return QString();
    const QString name = QFile::decodeName(bytes.mid(qsizetype(sizeof kMagic - 1)));
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return QString();
    return name;
}

// Whether a record's file name is the study: the same name, or the same file under another
// spelling (a folder whose names ignore letter case).
bool NamesStudy(const QString &recorded, const QString &study)
{
    const QFileInfo info(study);
    if (recorded == info.fileName())
        return true;
    return SameFile(info.absolutePath() + QLatin1Char('/') + recorded, study);
}

} // namespace

QString BackupCopyRecordName(const QString &copy)
{
    return copy + QStringLiteral(".origen");
}

bool MayHaveBackupCopy(const QString &study)
{
    const QString copy = BackupCopyName(study);
    if (QFileInfo(copy).fileName().compare(QFileInfo(study).fileName(), Qt::CaseInsensitive) == 0)
        return false;
    return !SameFile(copy, study);
}

bool IsBackupCopyOf(const QString &file, const QString &study)
{
    if (!MayHaveBackupCopy(study))
        return false;
    const QString copy = BackupCopyName(study);
    return QFileInfo(file).absoluteFilePath() == QFileInfo(copy).absoluteFilePath() ||
           SameFile(file, copy);
}

BackupCopyOwner OwnerOfBackupCopy(const QString &study)
{
    if (!MayHaveBackupCopy(study))
        return BackupCopyOwner::Other;
    const QString copy = BackupCopyName(study);
    const QString record = BackupCopyRecordName(copy);
    if (Exists(record)) {
        const QString recorded = RecordedStudy(record);
        return !recorded.isEmpty() && NamesStudy(recorded, study) ? BackupCopyOwner::Study
                                                                  : BackupCopyOwner::Other;
    }
    return Exists(copy) ? BackupCopyOwner::Other : BackupCopyOwner::Nobody;
}

bool BackupCopyFound(const QString &study)
{
    return OwnerOfBackupCopy(study) == BackupCopyOwner::Study &&
           QFileInfo(BackupCopyName(study)).isFile();
}

bool RecordBackupCopy(const QString &study)
{
    vexaldrin::SavingFile file(BackupCopyRecordName(BackupCopyName(study)));
    const QByteArray bytes = QByteArray(kMagic) + QFile::encodeName(QFileInfo(study).fileName());
    return file.open() && file.write(bytes) == bytes.size() && file.commit();
}

void RemoveBackupCopyOf(const QString &study)
{
    if (OwnerOfBackupCopy(study) != BackupCopyOwner::Study)
        return;
    const QString copy = BackupCopyName(study);
    // The copy first: a record left alone names no copy, while a copy without its record would
    // belong to nobody.
    QFile::remove(copy);
    QFile::remove(BackupCopyRecordName(copy));
}

void ForgetBackupCopyRecord(const QString &copy)
{
    const QString record = BackupCopyRecordName(copy);
    if (!RecordedStudy(record).isEmpty())
        QFile::remove(record);
}
