// TStudyFileOwner: claiming a study file for an open or a save, adopting it, its backup copy and
// letting go of it; what happened is told to the caller, which words it.

#include "app/StudyFileOwner.h"

#include "app/StudyFileNames.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "platform/FileIdentity.h"
#include "platform/SavingFile.h"

#include <QFile>

#include <exception>
#include <utility>

using vexaldrin::FileMaker;
using vexaldrin::FileStamp;
using vexaldrin::LinkPolicy;
using vexaldrin::LockFile;

namespace {

constexpr QFile::Permissions kBackupCopyPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

TStudyFileNotice Notice(TStudyFileNotice::Kind kind, const QString &file,
                        TStudyFileOwner::TakenBy by = TStudyFileOwner::TakenBy::Opening)
{
    TStudyFileNotice notice;
    notice.kind = kind;
    notice.file = file;
    notice.by = by;
    return notice;
}

TStudyFileNotice HeldElsewhere(const QString &file, const FileMaker &holder,
                               TStudyFileOwner::TakenBy by)
{
    TStudyFileNotice notice = Notice(TStudyFileNotice::Kind::HeldElsewhere, file, by);
    notice.maker = holder;
    return notice;
}

} // namespace

TStudyRead ReadWholeStudy(const QString &file, int kind)
{
    TStudyRead read;
    auto study = std::make_unique<TEstudi>();
    bool loaded = false;
    try {
        const TCurrentStudyScope reading(study.get());
        loaded = kind == 1 ? study->Open(file, true, true) : study->LoadFromFile(file, true, true);
    } catch (const std::exception &) {
        loaded = false;
    }
    if (loaded)
        read.study = std::move(study);
    else
        read.error = study->ReadError() ? *study->ReadError() : EStudyFileError(QString());
    return read;
}

TStudyFileOwner::TStudyFileOwner(std::function<void(const TStudyFileNotice &)> tellLater)
    : m_tellLater(std::move(tellLater))
{
}

TStudyFileOwner::~TStudyFileOwner()
{
    m_backupCopy.reset();
}

bool TStudyFileOwner::Owns(const QString &path) const
{
    return !m_file.isEmpty() && (path == m_file || vexaldrin::SameFile(path, m_file));
}

QString TStudyFileOwner::LockedFile() const
{
    return m_lock && m_lock->IsHeld() ? m_file : QString();
}

QString TStudyFileOwner::LockFileName(const QString &study)
{
    const QString written = vexaldrin::SavingFile::WrittenPath(study);
    return vexaldrin::SideFileName(written.isEmpty() ? study : written,
                                   QStringLiteral(".open.lock"));
}

bool TStudyFileOwner::TakeLock(TStudyFileClaim &claim, TakenBy by, TStudyFileNotices &told)
{
    auto lock = std::make_unique<LockFile>();
    switch (lock->TryLock(LockFileName(claim.file), claim.file)) {
    case LockFile::Outcome::Taken: claim.lock = std::move(lock); return true;
    case LockFile::Outcome::Unavailable: claim.withoutLock = true; return true;
    case LockFile::Outcome::HeldElsewhere: break;
    }
    told.push_back(HeldElsewhere(claim.file, lock->Holder(), by));
    return false;
}

std::optional<TStudyFileClaim> TStudyFileOwner::ClaimForOpening(const QString &study, int kind,
                                                                TStudyFileNotices &told)
{
    TStudyFileClaim claim;
    claim.file = study;
    if (Owns(study)) {
        claim.owned = true;
        claim.backupCopy = FindBackupCopy(study);
        return claim;
    }
    // A backup copy opened as a study while the program that made it runs is that program's.
    if (const std::optional<FileMaker> maker = RunningMakerOfCopy(study)) {
        told.push_back(HeldElsewhere(study, *maker, TakenBy::Opening));
        return std::nullopt;
    }
    if (!TakeLock(claim, TakenBy::Opening, told))
        return std::nullopt;
    // What saves and backup copies of this study killed on the way left beside it.
    vexaldrin::SavingFile::RemoveLeftovers(study);
    vexaldrin::SavingFile::RemoveLeftovers(BackupCopyName(study), LinkPolicy::OwnFile);
    claim.backupCopy = FindBackupCopy(study);
    if (claim.backupCopy.state == BackupCopyState::Leftover) {
        // Offered only as a study that reads whole: anything else at the copy's name (a file
        // cut short, a file of the user's) is no copy of this study and is left as it is.
        TStudyRead copy = ReadWholeStudy(claim.backupCopy.copy, kind);
        if (copy.study && vexaldrin::FileIdentity::OfName(claim.backupCopy.copy)
                              .SameFileAs(claim.backupCopy.identity))
            claim.copyStudy = std::move(copy.study);
        else
            claim.backupCopy.state = BackupCopyState::Taken;
    }
    return claim;
}

bool TStudyFileOwner::BackupCopyOffered(const TStudyFileClaim &claim) const
{
    return !claim.owned && claim.backupCopy.state == BackupCopyState::Leftover && claim.copyStudy;
}

bool TStudyFileOwner::PutBackupCopyInPlace(TStudyFileClaim &claim,
                                           const std::function<bool(TEstudi &)> &write)
{
    if (!BackupCopyOffered(claim))
        return false;
    // The study as the copy held it is written whole in the study's place; only then does the
    // copy go.
    if (!write(*claim.copyStudy))
        return false;
    RemoveTakenOverBackupCopy(claim.backupCopy);
    claim.backupCopy.state = BackupCopyState::None;
    return true;
}

void TStudyFileOwner::Adopt(TStudyFileClaim claim, const FileStamp &stamp, TakenBy by,
                            TStudyFileNotices &told)
{
    // A file that shares its copy's name with the file owned before ("a.kvt" after "a.dat")
    // finds there that file's copy, which goes now: what lies there is looked at once it went,
    // as for a name saved under.
    const bool copyNameShared =
        !claim.owned && !m_file.isEmpty() && IsBackupCopyOf(claim.backupCopy.copy, m_file);
    if (!m_file.isEmpty())
        RemoveOwnBackupCopy();
    if (by == TakenBy::SavingAs || copyNameShared)
        claim.backupCopy = FindBackupCopy(claim.file);
    if (!claim.owned) {
        // The file owned before is free for other programs.
        m_lock = std::move(claim.lock);
        m_toldNoCopy = false;
    }
    m_file = claim.file;
    m_stamp = stamp;
    // A folder that cannot be written holds the study read-only: no lock, no backup copy and
    // no save can be made there, which is all the user needs to hear.
    const QString unwritable = vexaldrin::SavingFile::UnwritableFolder(m_file);
    if (!unwritable.isEmpty()) {
        if (!claim.owned) {
            TStudyFileNotice notice = Notice(TStudyFileNotice::Kind::FolderNotWritable, m_file, by);
            notice.folder = unwritable;
            told.push_back(notice);
        }
        return;
    }
    if (claim.withoutLock)
        told.push_back(Notice(TStudyFileNotice::Kind::NoLock, m_file, by));
    // The lock is taken by one name of the file only: another program that opens it by another
    // name does not see it.
    const vexaldrin::FileIdentity identity = vexaldrin::FileIdentity::Of(m_file);
    if (!claim.owned && by == TakenBy::Opening && identity.links > 1) {
        TStudyFileNotice notice = Notice(TStudyFileNotice::Kind::SeveralNames, m_file, by);
        notice.names = identity.links;
        told.push_back(notice);
    }
    MakeBackupCopy(claim.backupCopy, by, told);
}

std::optional<TStudyFileClaim> TStudyFileOwner::ClaimForSaving(const QString &file,
                                                               TStudyFileNotices &told)
{
    TStudyFileClaim claim;
    claim.file = file;
    if (Owns(file)) {
        claim.owned = true;
        return claim;
    }
    // The backup copy holds the study as it was opened: the study itself never goes there,
    // where closing the study would delete it.
    if (!m_file.isEmpty() && IsBackupCopyOf(file, m_file)) {
        told.push_back(
            Notice(TStudyFileNotice::Kind::BackupCopyNameTaken, file, TakenBy::SavingAs));
        return std::nullopt;
    }
    // Another running program's backup copy is that program's.
    if (const std::optional<FileMaker> maker = RunningMakerOfCopy(file)) {
        told.push_back(HeldElsewhere(file, *maker, TakenBy::SavingAs));
        return std::nullopt;
    }
    if (!TakeLock(claim, TakenBy::SavingAs, told))
        return std::nullopt;
    return claim;
}

bool TStudyFileOwner::ChangedOnDisk() const
{
    if (m_file.isEmpty())
        return false;
    const FileStamp now = FileStamp::Of(m_file);
    return m_stamp.exists && now.exists && !m_stamp.Unchanged(now);
}

bool TStudyFileOwner::Save(TStudyFileClaim claim, const std::function<bool()> &write,
                           TStudyFileNotices &told)
{
    const QString file = claim.file;
    // A backup copy's record at that name goes: the file is a study from now on.
    ForgetBackupCopyRecord(file);
    // The backup copy holds the file as it was opened: it is read whole before the file changes.
    FinishBackupCopy(told);
    if (!write())
        return false;
    const FileStamp written = FileStamp::Of(file);
    if (claim.owned)
        m_stamp = written;
    else
        Adopt(std::move(claim), written, TakenBy::SavingAs, told);
    return true;
}

void TStudyFileOwner::Close()
{
    if (!m_file.isEmpty())
        RemoveOwnBackupCopy();
    m_lock.reset();
    m_file.clear();
    m_stamp = FileStamp();
    m_toldNoCopy = false;
}

void TStudyFileOwner::MakeBackupCopy(const TBackupCopyFound &found, TakenBy by,
                                     TStudyFileNotices &told)
{
    if (m_file.isEmpty())
        return;
    // One copy at a time: one still being made of another file ends first.
    FinishBackupCopy(told);
    switch (found.state) {
    case BackupCopyState::NoCopyName: return;
    case BackupCopyState::Live:
    case BackupCopyState::Taken:
        if (!m_toldNoCopy) {
            m_toldNoCopy = true;
            TStudyFileNotice notice = Notice(TStudyFileNotice::Kind::NoBackupCopy, m_file, by);
            notice.copy = found.copy;
            told.push_back(notice);
        }
        return;
    case BackupCopyState::None:
    case BackupCopyState::Leftover:
    case BackupCopyState::Mine: break;
    }
    m_copyFailure = Notice(TStudyFileNotice::Kind::BackupCopyFailed, m_file, by);
    m_copyFailure.copy = found.copy;
    // The record first: a copy never lies there without saying whose it is.
    if (!RecordBackupCopy(m_file)) {
        told.push_back(m_copyFailure);
        return;
    }
    // A study of hundreds of megabytes takes a second or more to copy and put on the disk: the
    // program does not wait for it.
    m_backupCopy = std::make_unique<vexaldrin::BackgroundFileCopy>(
        m_file, found.copy, kBackupCopyPermissions, &m_receiver,
        [this, notice = m_copyFailure](bool copied) {
            m_backupCopy.reset();
            if (!copied && m_tellLater)
                m_tellLater(notice);
        },
        LinkPolicy::OwnFile);
}

void TStudyFileOwner::FinishBackupCopy(TStudyFileNotices &told)
{
    if (!m_backupCopy)
        return;
    const bool copied = m_backupCopy->Wait();
    m_backupCopy.reset();
    if (!copied)
        told.push_back(m_copyFailure);
}

void TStudyFileOwner::RemoveOwnBackupCopy()
{
    const QString copy = BackupCopyName(m_file);
    // The copy is dropped, not finished: it would only put back the file about to go.
    if (m_backupCopy && m_backupCopy->Target() == copy) {
        m_backupCopy->Cancel();
        m_backupCopy.reset();
    }
    RemoveBackupCopyOf(m_file);
}
