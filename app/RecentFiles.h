#pragma once

// TRecentFiles: the list of the files opened and saved last, kept in the settings.

#include "platform/FileIdentity.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The recent files, most recent first: "Fitxer1" .. "Fitxer9" of the section "Internes". The
// list is changed by reading, changing and writing it under one lock of the settings, so that
// two programs adding at once lose nothing. No entry's file is looked at on disk (a file on a
// share that does not answer would hold up every open): entries are the same when their paths
// are, or when both files were added in this run and were then found to be one file.
class TRecentFiles
{
public:
    static constexpr int kCount = 9;

    // The entries, position 1 first; "" where there is none.
    static QStringList Entries();
    // The entry of position 1..kCount; "" when there is none.
    static QString Entry(int position);

    // Puts `file` (just opened or saved) first; every other entry naming it goes, and entries
    // naming one file merge; the oldest gives way to a tenth. False when the list could not be
    // kept.
    bool Add(const QString &file);

private:
    // The files added in this run, as they were found when added.
    QHash<QString, vexaldrin::FileIdentity> m_added;
};
