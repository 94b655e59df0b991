// TStudyFileOwner: claiming a study file for an open or a save, adopting it, its backup copy and
// letting go of it.

#include "app/StudyFileOwner.h"

#include "app/StudyFileNames.h"
#include "model/support/Messages.h"
#include "platform/Conversions.h"
#include "platform/FileIdentity.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"

#include <QDir>
#include <QFile>

#include <utility>

using vexaldrin::FileMaker;
using vexaldrin::FileStamp;
using vexaldrin::LinkPolicy;
using vexaldrin::LockFile;
using vexaldrin::Translate;

namespace {

constexpr QFile::Permissions kBackupCopyPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

QString Caption(TStudyFileOwner::TakenBy by)
{
    return by == TStudyFileOwner::TakenBy::Opening ? Translate(QStringLiteral("Abrir estudio"))
                                                   : Translate(QStringLiteral("Guardar estudio"));
}

QString BackupCopyCaption()
{
    return Translate(QStringLiteral("Copia de seguridad"));
}

// Who has a file open elsewhere, on a line of its own; nothing when the file does not say.
QString HolderLine(const FileMaker &holder)
{
    if (!holder.Known())
        return QString();
    return QLatin1Char('\n') +
           Translate(
               QStringLiteral("Lo tiene abierto %1 en el equipo %2 (proceso %3) desde el %4."))
               .arg(holder.user, holder.host, QString::number(holder.pid),
                    vexaldrin::MomentText(holder.since.toLocalTime()));
}

void ShowHeldElsewhere(const QString &file, const FileMaker &holder, TStudyFileOwner::TakenBy by)
{
    const QString text =
        by == TStudyFileOwner::TakenBy::Opening
            ? Translate(QStringLiteral("El estudio está abierto en otro programa y no se puede "
                                       "abrir:"))
            : Translate(QStringLiteral("El archivo está abierto en otro programa y no se puede "
                                       "sustituir:"));
    ShowErrorBox(text + QLatin1Char('\n') + QDir::toNativeSeparators(file) + HolderLine(holder),
                 Caption(by));
}

} // namespace

TStudyFileOwner::TStudyFileOwner(std::function<void(const QString &)> reportLater)
    : m_reportLater(std::move(reportLater))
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

bool TStudyFileOwner::TakeLock(TStudyFileClaim &claim, TakenBy by)
{
    auto lock = std::make_unique<LockFile>();
    switch (lock->TryLock(LockFileName(claim.file), claim.file)) {
    case LockFile::Outcome::Taken: claim.lock = std::move(lock); return true;
    case LockFile::Outcome::Unavailable: claim.withoutLock = true; return true;
    case LockFile::Outcome::HeldElsewhere: break;
    }
    ShowHeldElsewhere(claim.file, lock->Holder(), by);
    return false;
}

std::optional<TStudyFileClaim> TStudyFileOwner::ClaimForOpening(const QString &study)
{
    TStudyFileClaim claim;
    claim.file = study;
    if (Owns(study)) {
        claim.owned = true;
        return claim;
    }
    // A backup copy opened as a study while the program that made it runs is that program's.
    if (const std::optional<FileMaker> maker = RunningMakerOfCopy(study)) {
        ShowHeldElsewhere(study, *maker, TakenBy::Opening);
        return std::nullopt;
    }
    if (!TakeLock(claim, TakenBy::Opening))
        return std::nullopt;
    // What saves and backup copies of this study killed on the way left beside it.
    vexaldrin::SavingFile::RemoveLeftovers(study);
    vexaldrin::SavingFile::RemoveLeftovers(BackupCopyName(study), LinkPolicy::OwnFile);
    claim.backupCopy = FindBackupCopy(study);
    return claim;
}

bool TStudyFileOwner::BackupCopyOffered(const TStudyFileClaim &claim) const
{
    return !claim.owned && claim.backupCopy.state == BackupCopyState::Leftover;
}

bool TStudyFileOwner::PutBackupCopyInPlace(TStudyFileClaim &claim)
{
    // The copy takes the study file's place in one step; when it cannot, both stay.
    if (!vexaldrin::CopyFileReplacing(claim.backupCopy.copy, claim.file,
                                      QFile::permissions(claim.file), nullptr, LinkPolicy::OwnFile,
                                      LinkPolicy::Follow)) {
        ShowErrorBox(Translate(QStringLiteral("No se puede sustituir el estudio por su copia de "
                                              "seguridad")) +
                         QLatin1Char('\n') + claim.file,
                     BackupCopyCaption());
        return false;
    }
    RemoveTakenOverBackupCopy(claim.file);
    claim.backupCopy.state = BackupCopyState::None;
    return true;
}

void TStudyFileOwner::Adopt(TStudyFileClaim claim, const FileStamp &stamp, TakenBy by)
{
    if (!m_file.isEmpty())
        RemoveOwnBackupCopy();
    if (!claim.owned) {
        // The file owned before is free for other programs.
        m_lock = std::move(claim.lock);
        m_toldNoCopy = false;
    }
    m_file = claim.file;
    m_stamp = stamp;
    if (claim.withoutLock)
        ShowInfoBox(Translate(QStringLiteral("No se ha podido reservar el estudio para este "
                                             "programa: otro programa podría abrirlo a la vez:")) +
                        QLatin1Char('\n') + QDir::toNativeSeparators(m_file),
                    Caption(by));
    MakeBackupCopy(by);
}

std::optional<TStudyFileClaim> TStudyFileOwner::ClaimForSaving(const QString &file)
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
        ShowErrorBox(Translate(QStringLiteral("No se puede guardar el estudio con el nombre de su "
                                              "copia de seguridad:")) +
                         QLatin1Char('\n') + QDir::toNativeSeparators(file),
                     Translate(QStringLiteral("Guardar Como")));
        return std::nullopt;
    }
    // Another running program's backup copy is that program's.
    if (const std::optional<FileMaker> maker = RunningMakerOfCopy(file)) {
        ShowHeldElsewhere(file, *maker, TakenBy::SavingAs);
        return std::nullopt;
    }
    if (!TakeLock(claim, TakenBy::SavingAs))
        return std::nullopt;
    return claim;
}

bool TStudyFileOwner::ConfirmReplacingChangedFile(const QString &file) const
{
    const FileStamp now = FileStamp::Of(file);
    // Written by someone else since this program read or wrote it: replacing it would lose that.
    if (!m_stamp.exists || !now.exists || m_stamp.Unchanged(now))
        return true;
    return AskYesNoDefaultNo(
               Translate(QStringLiteral("El archivo ha cambiado en el disco desde que "
                                        "se abrió o se guardó por última vez:")) +
                   QLatin1Char('\n') + QDir::toNativeSeparators(file) + QLatin1Char('\n') +
                   Translate(QStringLiteral("¿ Desea sustituirlo por el estudio "
                                            "abierto ?")),
               Translate(QStringLiteral("Guardar estudio"))) == vexaldrin::IdYes;
}

bool TStudyFileOwner::Save(TStudyFileClaim claim, const std::function<bool()> &write)
{
    const QString file = claim.file;
    if (claim.owned && !ConfirmReplacingChangedFile(file))
        return false;
    // A backup copy's record at that name goes: the file is a study from now on.
    ForgetBackupCopyRecord(file);
    // The backup copy holds the file as it was opened: it is read whole before the file changes.
    FinishBackupCopy();
    if (!write())
        return false;
    const FileStamp written = FileStamp::Of(file);
    if (claim.owned)
        m_stamp = written;
    else
        Adopt(std::move(claim), written, TakenBy::SavingAs);
    return true;
}

bool TStudyFileOwner::Save(const QString &file, const std::function<bool()> &write)
{
    std::optional<TStudyFileClaim> claim = ClaimForSaving(file);
    return claim && Save(std::move(*claim), write);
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

void TStudyFileOwner::MakeBackupCopy(TakenBy by)
{
    if (m_file.isEmpty())
        return;
    // One copy at a time: one still being made of another file ends first.
    FinishBackupCopy();
    const TBackupCopyFound found = FindBackupCopy(m_file);
    switch (found.state) {
    case BackupCopyState::NoCopyName: return;
    case BackupCopyState::Live:
    case BackupCopyState::Taken:
        if (!m_toldNoCopy) {
            m_toldNoCopy = true;
            ShowInfoBox(Translate(QStringLiteral("El estudio no tendrá copia de seguridad: su "
                                                 "nombre lo ocupa otro archivo:")) +
                            QLatin1Char('\n') + QDir::toNativeSeparators(found.copy),
                        BackupCopyCaption());
        }
        return;
    case BackupCopyState::None:
    case BackupCopyState::Leftover:
    case BackupCopyState::Mine: break;
    }
    m_copyFailure = Translate(QStringLiteral("No se puede realizar una copia de seguridad del")) +
                    (by == TakenBy::SavingAs ? QStringLiteral(" ") : QString()) +
                    Translate(QStringLiteral("archivo")) + m_file;
    // The record first: a copy never lies there without saying whose it is.
    if (!RecordBackupCopy(m_file)) {
        ReportLater(m_copyFailure);
        return;
    }
    // A study of hundreds of megabytes takes a second or more to copy and put on the disk: the
    // program does not wait for it.
    m_backupCopy = std::make_unique<vexaldrin::BackgroundFileCopy>(
        m_file, found.copy, kBackupCopyPermissions, &m_receiver,
        [this, text = m_copyFailure](bool copied) {
            m_backupCopy.reset();
            if (!copied)
                ReportLater(text);
        },
        LinkPolicy::OwnFile);
}

void TStudyFileOwner::FinishBackupCopy()
{
    if (!m_backupCopy)
        return;
    const bool copied = m_backupCopy->Wait();
    m_backupCopy.reset();
    if (!copied)
        ShowErrorBox(m_copyFailure, Translate(QStringLiteral("Abrir archivo")));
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

void TStudyFileOwner::ReportLater(const QString &text)
{
    if (m_reportLater)
        m_reportLater(text);
    else
        ShowErrorBox(text, Translate(QStringLiteral("Abrir archivo")));
}
