#pragma once

// Free disk space, and asking before a copy is written where it may not fit.

#include <QString>

#include <cstdint>

// Before a copy is written: when the place has no more free bytes than needed, asks ("Copia")
// whether to go on, measuring again after each Yes. True to go on, false to give up.
//
// Drive 0 is the current folder. Drives 1 (A:) and 2 (B:) and any other number name no folder
// on this system: they count as a drive with no disk, so the user is asked; the copy code gives
// the folder it writes to with the second form.
bool CheckDiskSpace(int drive, std::int64_t bytesNeeded);

// The same for a folder; `name` stands for it in the question.
bool CheckDiskSpace(const QString &folder, const QString &name, std::int64_t bytesNeeded);

// Free bytes of the file system that holds the folder, -1 when it cannot be measured.
std::int64_t FreeDiskSpace(const QString &folder);
