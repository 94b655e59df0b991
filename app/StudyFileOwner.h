#pragma once

// TStudyFileOwner: the study file this program has open, as one program's own: its lock, its
// stamp on disk, its backup copy and the copy's record. No window: it shows no message and asks
// no question; it tells what happened (TStudyFileNotice) and the main window words it.

#include "app/BackupCopy.h"
#include "model/format/StudyFileError.h"
#include "platform/FileCopy.h"
#include "platform/FileStamp.h"
#include "platform/LockFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TEstudi;

// A study file read whole into a study of its own, or why it could not be.
struct TStudyRead
{
    std::unique_ptr<TEstudi> study; // nothing when it could not be read
    std::optional<EStudyFileError> error;
};
// Reads a study file as the open command does: kind 1 either generation of the format, kind 2
// the stream format only.
TStudyRead ReadWholeStudy(const QString &file, int kind);

// How a study file comes to be owned: the messages say so.
enum class TStudyFileTakenBy
{
    Opening,
    SavingAs
};

// Something the user is to be told about the study file, with the facts the message needs.
struct TStudyFileNotice
{
    enum class Kind
    {
        HeldElsewhere,       // `file` is open in another program (`maker`, when it says)
        BackupCopyNameTaken, // `file` is the owned study's backup copy: no name to save under
        NoLock,              // `file` opened or saved without its lock
        FolderNotWritable,   // `folder`, the study `file`'s, cannot be written: it is read-only
        SeveralNames,        // `file` has `names` names on its file system
        NoBackupCopy,        // `copy`, the name of `file`'s copy, is taken by another file
        BackupCopyFailed     // the backup copy of `file` could not be made
    };
    Kind kind = Kind::HeldElsewhere;
    TStudyFileTakenBy by = TStudyFileTakenBy::Opening;
    QString file;
    QString copy;
    QString folder;
    vexaldrin::FileMaker maker;
    quint64 names = 0;
};
using TStudyFileNotices = std::vector<TStudyFileNotice>;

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
    // What lies under the copy's name, decided once for the whole open.
    TBackupCopyFound backupCopy;
    // A copy left by a program that no longer runs, read whole as a study: what is offered.
    std::unique_ptr<TEstudi> copyStudy;
};

// The study file this program owns: at most one at a time.
//
// - Which file: decided by the file's identity (device and inode), never by the spelling of
//   its path: the owned study reached by a link or a linked folder is the owned study.
// - The lock (a LockFile beside the study, "<study>.open.lock"): a study another program holds
//   is neither opened nor written over, and the notice names who has it. Where no lock can be
//   had the study opens all the same and the user is told once that another program could open
//   it too; where the study's folder cannot be written, once that it is read-only instead.
// - The stamp: a save of the owned file that finds it changed on disk since this program read
//   or wrote it is asked about first (ChangedOnDisk).
// - The backup copy ("<study>.cps" and its record, BackupCopy.h): made on a worker thread after
//   the study was opened or saved under a new name; a copy left by a program that no longer
//   runs is offered at the open only once it was read whole as a study; a copy whose maker
//   still runs, a copy that does not read, or a name taken by anything else, is left alone and
//   the user is told once that the study has no backup copy; this program removes only a copy
//   it made or took over.
class TStudyFileOwner
{
public:
    using TakenBy = TStudyFileTakenBy;

    // `tellLater` is told of a backup copy that failed on its own, after the call that started
    // it returned.
    explicit TStudyFileOwner(std::function<void(const TStudyFileNotice &)> tellLater = {});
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
    // The claim of a study file about to be opened (of `kind`, as ReadWholeStudy takes it): its
    // lock, then what killed saves left beside it is removed and its backup copy looked at, and
    // a copy left by a program that no longer runs read. Nothing, with the notice told, when
    // another program has the study open (its lock, or its backup copy's running maker when the
    // file is itself a copy).
    std::optional<TStudyFileClaim> ClaimForOpening(const QString &study, int kind,
                                                   TStudyFileNotices &told);
    // Whether the backup-copy question is to be asked: a copy left by a program that no longer
    // runs, read whole as a study, and the study not the owned one.
    bool BackupCopyOffered(const TStudyFileClaim &claim) const;
    // "Sí" to the question: the copy, as it was read, takes the study's place through `write`
    // (the save path; it shows its own failures and gets the copy's study), and the copy goes
    // once the study is written. The claim then holds no copy. False when nothing was written.
    bool PutBackupCopyInPlace(TStudyFileClaim &claim,
                              const std::function<bool(TEstudi &copy)> &write);
    // The claimed file read whole (`stamp` taken as it was read) and shown: it is the owned one
    // now. The backup copy of the file owned before goes and that file's lock is let go of; the
    // user is told when there is no lock, when the folder cannot be written and, at an open,
    // when the file has other names; the new backup copy is started.
    void Adopt(TStudyFileClaim claim, const vexaldrin::FileStamp &stamp, TakenBy by,
               TStudyFileNotices &told);

    // ---- saving -------------------------------------------------------------------------------
    // The claim of a file about to be written with the study: nothing to take for the owned
    // file; for a new name, its lock. Nothing, with the notice told, when the name is the owned
    // study's backup copy or another program has the file open.
    std::optional<TStudyFileClaim> ClaimForSaving(const QString &file, TStudyFileNotices &told);
    // Whether the owned file was written by someone else since this program read or wrote it.
    bool ChangedOnDisk() const;
    // Writes the study under the claimed file with `write` (which shows its own failures); the
    // backup copy being made is finished first. Afterwards the file as written is the one this
    // program knows, and a new name is adopted (SavingAs). False when nothing was written.
    bool Save(TStudyFileClaim claim, const std::function<bool()> &write, TStudyFileNotices &told);

    // ---- closing ------------------------------------------------------------------------------
    // The study is closed: its backup copy (when this program's) goes and its lock is let go of.
    void Close();

    // ---- the backup copy being made -----------------------------------------------------------
    // Waits until it is written; a failure is told.
    void FinishBackupCopy(TStudyFileNotices &told);
    bool BackupCopyRunning() const { return m_backupCopy != nullptr; }

private:
    bool TakeLock(TStudyFileClaim &claim, TakenBy by, TStudyFileNotices &told);
    void MakeBackupCopy(const TBackupCopyFound &found, TakenBy by, TStudyFileNotices &told);
    void RemoveOwnBackupCopy();

    std::function<void(const TStudyFileNotice &)> m_tellLater;
    QString m_file;
    std::unique_ptr<vexaldrin::LockFile> m_lock;
    vexaldrin::FileStamp m_stamp;
    // The user was told that the owned file has no backup copy.
    bool m_toldNoCopy = false;
    TStudyFileNotice m_copyFailure; // told should m_backupCopy fail
    // Where the copy's result comes back; it outlives the copy.
    QObject m_receiver;
    std::unique_ptr<vexaldrin::BackgroundFileCopy> m_backupCopy;
};
