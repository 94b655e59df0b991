#pragma once

// Whose backup copy a ".cps" file is.
//
// A study's backup copy is its file name with the extension ".cps" (BackupCopyName), so that
// several files can lead to one copy name ("a.kvt", "a.kvt4" and "a.KVT" to "a.cps") and a file
// named like a copy leads to itself. Beside each copy the program keeps its record,
// "<copy>.origen", which names the study file the copy was made from (its file name: the copy
// lies in the study's own folder, however that folder is reached). A copy is a study's only when
// its record names that very file; any other file found under the copy's name (another study's
// copy, a copy without a record, a study saved under that name) is neither offered, nor
// replaced, nor deleted. The study files themselves are never touched here.

#include <QString>

// Whether the study can have a backup copy at all: not when the copy's name is the study's own
// ("h.cps", "h.CPS") or leads to the same file.
bool MayHaveBackupCopy(const QString &study);

// Whether `file` is the backup copy of `study`: its name, or the same file under another.
bool IsBackupCopyOf(const QString &file, const QString &study);

// Who the backup copy name of a study is taken by.
enum class BackupCopyOwner
{
    Nobody, // no copy and no record: a copy of the study may be made
    Study,  // the record names the study: the copy (when there) is the study's
    Other   // anything else: another study's copy, a file without a record, a study named so
};
BackupCopyOwner OwnerOfBackupCopy(const QString &study);

// Whether a backup copy of the study itself lies beside it (what a run that did not end
// normally leaves behind).
bool BackupCopyFound(const QString &study);

// The record of the copy a study is about to get; false when it cannot be written.
bool RecordBackupCopy(const QString &study);

// Deletes the study's backup copy and its record, when they are the study's own.
void RemoveBackupCopyOf(const QString &study);

// The record beside a file that stops being a backup copy (kept under a new name) or becomes a
// study (saved under a copy's name) goes.
void ForgetBackupCopyRecord(const QString &copy);

// The record beside a copy.
QString BackupCopyRecordName(const QString &copy);
