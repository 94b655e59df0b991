// Backup copies and their records: which study a copy belongs to and who made it, writing and
// removing both.

#include "app/BackupCopy.h"

#include "app/StudyFileNames.h"
#include "platform/FileIdentity.h"
#include "platform/SavingFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>

using vexaldrin::FileIdentity;
using vexaldrin::FileMaker;
using vexaldrin::LinkPolicy;
using vexaldrin::OpenPlainFileForReading;
using vexaldrin::ReadUpTo;

namespace {

// The first line of a record: what tells a record from a file of the user's.
constexpr char kMagic[] = "vexaldrin backup copy record\n";
// The first line of the records of earlier versions, followed by the study's file name alone.
constexpr char kEarlierMagic[] = "vexaldrin backup copy of\n";
// A record is a few short lines.
constexpr qsizetype kLongestRecord = 4096;
const QByteArray kStudyKey = QByteArrayLiteral("study=");

struct TRecord
{
    bool valid = false;
    QString study; // the study file's name
    FileMaker maker;
};

QByteArray ReadOwnFile(const QString &path, qsizetype most)
{
    const int fd = OpenPlainFileForReading(path, LinkPolicy::OwnFile);
    if (fd < 0)
        return QByteArray();
    const std::optional<QByteArray> bytes = ReadUpTo(fd, most);
    ::close(fd);
    return bytes.value_or(QByteArray());
}

// The record beside a copy, as it says; not valid when it is no record of ours.
TRecord ReadRecord(const QString &recordFile)
{
    TRecord record;
    const QByteArray bytes = ReadOwnFile(recordFile, kLongestRecord + 1);
    if (bytes.size() > kLongestRecord)
        return record;
    if (bytes.startsWith(kMagic)) {
        const QByteArray rest = bytes.mid(qsizetype(sizeof kMagic - 1));
        for (const QByteArray &line : rest.split('\n')) {
            if (line.startsWith(kStudyKey))
                record.study =
                    QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(kStudyKey.size())));
        }
        record.maker = FileMaker::FromLines(rest);
    } else if (bytes.startsWith(kEarlierMagic)) {
        record.study = QFile::decodeName(bytes.mid(qsizetype(sizeof kEarlierMagic - 1)));
    } else {
        return record;
    }
    const QString &name = record.study;
    record.valid = !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
                   name != QStringLiteral(".") && name != QStringLiteral("..");
    return record;
}

// Whether a record's file name is the study: the same name, or the same file under another
// spelling (a folder whose names ignore letter case).
bool NamesStudy(const QString &recorded, const QString &study)
{
    const QFileInfo info(study);
    if (recorded == info.fileName())
        return true;
    return vexaldrin::SameFile(info.absolutePath() + QLatin1Char('/') + recorded, study);
}

// Whether another study file of the study's folder leads to the same copy name ("a.kvt4"
// beside "a.kvt"): then a copy without a record could be either's.
bool AnotherStudyLeadsTo(const QString &study, const QString &copy)
{
    const QFileInfo info(study);
    const QString copyName = QFileInfo(copy).fileName();
    const QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const int kind = FileKind(name);
        if (name == info.fileName() || (kind != 1 && kind != 2) || BackupCopyName(name) != copyName)
            continue;
        if (!vexaldrin::SameFile(folder.filePath(name), study))
            return true;
    }
    return false;
}

void RemoveOwnFile(const QString &path)
{
    if (FileIdentity::OfName(path).IsLonePlainFile())
        ::unlink(QFile::encodeName(path).constData());
}

// The copy first: a record left alone names no copy, while a copy without its record could be
// taken for anybody's.
void RemoveCopyAndRecord(const QString &copy)
{
    RemoveOwnFile(copy);
    const QString record = BackupCopyRecordName(copy);
    if (ReadRecord(record).valid)
        RemoveOwnFile(record);
}

} // namespace

QString BackupCopyRecordName(const QString &copy)
{
    return vexaldrin::SideFileName(copy, QStringLiteral(".origen"));
}

bool MayHaveBackupCopy(const QString &study)
{
    const QString copy = BackupCopyName(study);
    if (QFileInfo(copy).fileName().compare(QFileInfo(study).fileName(), Qt::CaseInsensitive) == 0)
        return false;
    return !vexaldrin::SameFile(copy, study);
}

bool IsBackupCopyOf(const QString &file, const QString &study)
{
    if (!MayHaveBackupCopy(study))
        return false;
    const QString copy = BackupCopyName(study);
    return QFileInfo(file).absoluteFilePath() == QFileInfo(copy).absoluteFilePath() ||
           vexaldrin::SameFile(file, copy);
}

TBackupCopyFound FindBackupCopy(const QString &study)
{
    TBackupCopyFound found;
    found.copy = BackupCopyName(study);
    if (!MayHaveBackupCopy(study)) {
        // A study named like a copy is its own copy name; another name that leads to the study
        // (a link, a second name) takes the copy's name from it.
        const bool sameName = QFileInfo(found.copy)
                                  .fileName()
                                  .compare(QFileInfo(study).fileName(), Qt::CaseInsensitive) == 0;
        found.state = sameName ? BackupCopyState::NoCopyName : BackupCopyState::Taken;
        return found;
    }
    const FileIdentity copy = FileIdentity::OfName(found.copy);
    found.identity = copy;
    const QString recordFile = BackupCopyRecordName(found.copy);
    if (FileIdentity::OfName(recordFile).Exists()) {
        const TRecord record = ReadRecord(recordFile);
        if (!record.valid || !NamesStudy(record.study, study) ||
            (copy.Exists() && !copy.IsLonePlainFile())) {
            found.state = BackupCopyState::Taken;
            return found;
        }
        found.maker = record.maker;
        // A running maker may be about to make its copy: its record comes first.
        if (record.maker.IsThisProcess())
            found.state = BackupCopyState::Mine;
        else if (record.maker.RunningHere())
            found.state = BackupCopyState::Live;
        else
            found.state = copy.Exists() ? BackupCopyState::Leftover : BackupCopyState::None;
        return found;
    }
    if (!copy.Exists())
        found.state = BackupCopyState::None;
    else if (!copy.IsLonePlainFile() || AnotherStudyLeadsTo(study, found.copy))
        found.state = BackupCopyState::Taken;
    else
        found.state = BackupCopyState::Leftover;
    return found;
}

bool RecordBackupCopy(const QString &study, const FileMaker &maker)
{
    vexaldrin::SavingFile file(BackupCopyRecordName(BackupCopyName(study)),
                               LinkPolicy::OwnFile);
    const QByteArray bytes = QByteArray(kMagic) + kStudyKey +
                             QFile::encodeName(QFileInfo(study).fileName()).toPercentEncoding() +
                             '\n' + maker.Lines();
    if (!file.open())
        return false;
    // Whoever may write the study reads whose copy lies beside it.
    file.shareAccessOf(study);
    return file.write(bytes) == bytes.size() && file.commit();
}

void RemoveBackupCopyOf(const QString &study)
{
    const TBackupCopyFound found = FindBackupCopy(study);
    if (found.state == BackupCopyState::Mine)
        RemoveCopyAndRecord(found.copy);
}

void RemoveTakenOverBackupCopy(const TBackupCopyFound &found)
{
    if ((found.state == BackupCopyState::Leftover || found.state == BackupCopyState::Mine) &&
        FileIdentity::OfName(found.copy).SameFileAs(found.identity))
        RemoveCopyAndRecord(found.copy);
}

void ForgetBackupCopyRecord(const QString &copy)
{
    const QString recordFile = BackupCopyRecordName(copy);
    const TRecord record = ReadRecord(recordFile);
    if (record.valid && (record.maker.IsThisProcess() || !record.maker.RunningHere()))
        RemoveOwnFile(recordFile);
}

std::optional<FileMaker> RunningMakerOfCopy(const QString &file)
{
    const TRecord record = ReadRecord(BackupCopyRecordName(file));
    if (!record.valid || record.maker.IsThisProcess() || !record.maker.RunningHere())
        return std::nullopt;
    return record.maker;
}
