#pragma once

// File names as the windows use them: extensions, the backup copy's name, file kinds, and the
// recent-file menu's short names.

#include <QString>

// The file name with its last extension replaced (an empty `extension` removes it).
QString WithExtension(const QString &fileName, const QString &extension);

// The file-name part of a path cut before the first occurrence of its extension ("a.kvt.kvt"
// gives "a").
QString FileBaseName(const QString &path);

// The backup copy kept beside an open study: its file name with the extension ".cps".
QString BackupCopyName(const QString &studyFileName);

// The kind of file its extension names: 1 ".KVT", 2 ".KVT4", 5 ".TAB", 6 ".CHF"/".CHD",
// 7 ".BAR", 9 ".DBF"/".DB", 10 ".STR", 11 ".TXT"/".DOC"/".DAT"/".CSV", 12 ".BIN"/".IBM",
// 13 ".MDB", 14 ".QUE", 0 anything else or a name shorter than 2 characters. Only 1 and 2 are
// study files.
int FileKind(const QString &fileName);

// How the recent-file menu shows a path: a path longer than 30 characters is shortened to its
// part up to its second "/" (its first when it has one only), " .../" and its file name.
QString ShortRecentName(const QString &path);
