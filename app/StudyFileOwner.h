#pragma once

// TStudyFileOwner: the study file this program has open, as one program's own: its lock, its
// stamp on disk, its backup copy and the copy's record. No window: the main window calls it, and
// tests drive it directly.

#include "app/BackupCopy.h"
#include "platform/FileCopy.h"
#include "platform/FileStamp.h"
#include "platform/LockFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A study file about to become the owned one, by an open or by a save under a new name: the
// lock taken for it and, for an open, the backup copy found beside it. Dropped unused, it lets
// go of the lock.
struct TStudyFileClaim
{
    QString file;
    // The file is the one owned already (whatever way it is named): nothing is taken or asked.
    bool owned = false;
    // Held when the lock could be had.
    std::unique_ptr<vexaldrin::LockFile> lock;
    // No lock could be had here (a file system without locks, something at the lock's name
    // that is not a lock file): once the study is the owned one, the user is told so.
    bool withoutLock = false;
    // What lies under the copy's name, as an open found it.
    TBackupCopyFound backupCopy;
};

// The study file this program owns: at most one at a time.
//
// - Which file: decided by the file's identity (device and inode), never by the spelling of
//   its path: the owned study reached by a link or a linked folder is the owned study.
// - The lock (a LockFile beside the study, "<study>.open.lock"): a study another program holds
//   is neither opened nor written over, and the message names who has it. Where no lock can be
//   had the study opens all the same and the user is told once that another program could open
//   it too.
// - The stamp: a save of the owned file that finds it changed on disk since this program read
//   or wrote it asks first.
// - The backup copy ("<study>.cps" and its record, BackupCopy.h): made on a worker thread after
//   the study was opened or saved under a new name; a copy left by a program that no longer
//   runs is offered at the open; a copy whose maker still runs, or a name taken by anything
//   else, is left alone and the user is told once that the study has no backup copy; this
//   program removes only a copy it made or took over.
class TStudyFileOwner
{
public:
    // How a study file comes to be owned: the messages say so.
    enum class TakenBy
    {
        Opening,
        SavingAs
    };

    // `reportLater` shows the failure of a backup copy that ended on its own; without one it is
    // shown at once.
    explicit TStudyFileOwner(std::function<void(const QString &text)> reportLater = {});
    // Stops a copy still being made and lets go of the lock; the copy stays (Close removes it).
    ~TStudyFileOwner();
    TStudyFileOwner(const TStudyFileOwner &) = delete;
    TStudyFileOwner &operator=(const TStudyFileOwner &) = delete;

    // The file owned, as it was named when it came to be owned ("" while there is none).
    const QString &File() const { return m_file; }
    // Whether `path` is the owned file, whatever way it names it.
    bool Owns(const QString &path) const;
    // The owned file while its lock is held here, else "".
    QString LockedFile() const;
    // The lock file of a study: beside the file a symbolic link leads to.
    static QString LockFileName(const QString &study);

    // ---- opening ------------------------------------------------------------------------------
    // The claim of a study file about to be opened: its lock, then what killed saves left
    // beside it is removed and its backup copy looked at. Nothing, with the message shown, when
    // another program has the study open (its lock, or its backup copy's running maker when the
    // file is itself a copy).
    std::optional<TStudyFileClaim> ClaimForOpening(const QString &study);
    // Whether the backup-copy question is to be asked: a copy left by a program that no longer
    // runs, and the study not the owned one.
    bool BackupCopyOffered(const TStudyFileClaim &claim) const;
    // "Sí" to the question: the copy takes the study's place and goes. False, with the message
    // shown, when it cannot (both files then stay as they were).
    bool PutBackupCopyInPlace(TStudyFileClaim &claim);
    // The claimed file read whole (`stamp` taken as it was read) and shown: it is the owned one
    // now. The backup copy of the file owned before goes and that file's lock is let go of; the
    // user is told when there is no lock; the new backup copy is started.
    void Adopt(TStudyFileClaim claim, const vexaldrin::FileStamp &stamp, TakenBy by);

    // ---- saving -------------------------------------------------------------------------------
    // The claim of a file about to be written with the study: nothing to take for the owned
    // file; for a new name, its lock. Nothing, with the message shown, when the name is the
    // owned study's backup copy or another program has the file open.
    std::optional<TStudyFileClaim> ClaimForSaving(const QString &file);
    // Writes the study under the claimed file with `write` (which shows its own failures):
    // for the owned file, after asking when it changed on disk; the backup copy being made is
    // finished first. Afterwards the file as written is the one this program knows, and a new
    // name is adopted (SavingAs). False when nothing was written.
    bool Save(TStudyFileClaim claim, const std::function<bool()> &write);
    // The same, claiming `file` first.
    bool Save(const QString &file, const std::function<bool()> &write);

    // ---- closing ------------------------------------------------------------------------------
    // The study is closed: its backup copy (when this program's) goes and its lock is let go of.
    void Close();

    // ---- the backup copy being made -----------------------------------------------------------
    // Waits until it is written, showing its failure.
    void FinishBackupCopy();
    bool BackupCopyRunning() const { return m_backupCopy != nullptr; }

private:
    bool TakeLock(TStudyFileClaim &claim, TakenBy by);
    bool ConfirmReplacingChangedFile(const QString &file) const;
    void MakeBackupCopy(TakenBy by);
    void RemoveOwnBackupCopy();
    void ReportLater(const QString &text);

    std::function<void(const QString &)> m_reportLater;
    QString m_file;
    std::unique_ptr<vexaldrin::LockFile> m_lock;
    vexaldrin::FileStamp m_stamp;
    // The user was told that the owned file has no backup copy.
    bool m_toldNoCopy = false;
    QString m_copyFailure; // the message should m_backupCopy fail
    // Where the copy's result comes back; it outlives the copy.
    QObject m_receiver;
    std::unique_ptr<vexaldrin::BackgroundFileCopy> m_backupCopy;
};
