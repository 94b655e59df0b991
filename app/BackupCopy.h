#pragma once

// Whose backup copy a ".cps" file is, and which program made it.
//
// A study's backup copy is its file name with the extension ".cps" (BackupCopyName), so that
// several files can lead to one copy name ("a.kvt", "a.kvt4" and "a.KVT" to "a.cps") and a file
// named like a copy leads to itself. Beside each copy the program keeps its record,
// "<copy>.origen", which names the study file the copy was made from (its file name: the copy
// lies in the study's own folder, however that folder is reached) and the program that made it
// (user, computer, process and its start). A copy is a study's when its record names that very
// file, or, without a record (a folder copied without it, an earlier version), when no other study
// file of the folder leads to that copy name. A copy whose maker still runs on this computer is
// that program's: never offered, replaced or removed by another.
//
// The copy and its record are the program's own files: only plain files with one name are ever
// read, offered, written or removed; anything else under their names (a symbolic link, a
// folder, a FIFO, a second name of another file, a file of the user's) is left alone, and the
// study then gets no backup copy. The study files themselves are never touched here.

#include "platform/FileIdentity.h"
#include "platform/FileMaker.h"

#include <QString>

#include <optional>

// Whether the study can have a backup copy at all: not when the copy's name is the study's own
// ("h.cps", "h.CPS") or leads to the same file.
bool MayHaveBackupCopy(const QString &study);

// Whether `file` is the backup copy of `study`: its name, or the same file under another.
bool IsBackupCopyOf(const QString &file, const QString &study);

// What lies under a study's backup copy name.
enum class BackupCopyState
{
    NoCopyName, // the study can have no copy: the copy's name is its own ("h.cps")
    None,       // no copy there (a record of the study alone may be)
    Leftover,   // the study's copy, left by a program that no longer runs: offered at the open
    Mine,       // the study's copy, made or taken over by this program
    Live,       // the study's copy, made by a program that still runs on this computer
    Taken       // the name is not the study's to use: another study's copy, a copy without a
                // record that another study of the folder could own, or something that is not
                // a plain file of ours
};

struct TBackupCopyFound
{
    BackupCopyState state = BackupCopyState::None;
    QString copy;                     // the copy's name
    vexaldrin::FileIdentity identity; // the file found under that name
    vexaldrin::FileMaker maker;       // who made it, as its record says (nothing without a record)
};
TBackupCopyFound FindBackupCopy(const QString &study);

// Writes the record of the copy `maker` (this program) is about to make of the study; false
// when it cannot be written.
bool RecordBackupCopy(const QString &study,
                      const vexaldrin::FileMaker &maker = vexaldrin::FileMaker::ThisProcess());

// Deletes the study's backup copy and its record when this program made them.
void RemoveBackupCopyOf(const QString &study);
// Deletes a copy this program took over (a copy left by a program that no longer runs, once it
// took the study's place) and its record, as they were found: not when another file has taken
// the copy's name since.
void RemoveTakenOverBackupCopy(const TBackupCopyFound &found);

// The record beside a file that stops being a backup copy (kept under a new name, or replaced
// by a study saved under the copy's name) goes, unless its maker still runs.
void ForgetBackupCopyRecord(const QString &copy);

// The program other than this one that made `file` as a backup copy and still runs on this
// computer, as the record beside the file says; nothing when there is none.
std::optional<vexaldrin::FileMaker> RunningMakerOfCopy(const QString &file);

// The record beside a copy.
QString BackupCopyRecordName(const QString &copy);
