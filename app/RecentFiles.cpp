// TRecentFiles: the recent list read, changed and written in one go.

#include "app/RecentFiles.h"

#include "model/support/Registry.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Internes");

// Position 1 names the value Fitxer1, and so on up to Fitxer9 for kCount.
QString ValueName(int position)
{
    return QStringLiteral("Fitxer%1").arg(position);
}

QStringList ValueNames()
{
    QStringList names;
    for (int position = 1; position <= TRecentFiles::kCount; ++position)
        names.append(ValueName(position));
    return names;
}

} // namespace

QStringList TRecentFiles::Entries()
{
    QStringList entries;
    for (int position = 1; position <= kCount; ++position)
        entries.append(Entry(position));
    return entries;
}

QString TRecentFiles::Entry(int position)
{
    return ReadRegistryString(kSection, ValueName(position));
}

bool TRecentFiles::Add(const QString &file)
{
    // Only the file just opened or saved is looked at.
    m_added.insert(file, vexaldrin::FileIdentity::Of(file));
    const auto sameFile = [this](const QString &a, const QString &b) {
        if (a == b)
            return true;
        const auto first = m_added.constFind(a);
        const auto second = m_added.constFind(b);
        return first != m_added.cend() && second != m_added.cend() &&
               first->SameFileAs(*second);
    };
    // Under the settings lock, the new file goes first, then each non-empty older entry that
    // matches none kept so far, either by equal path or by both having been added here as one
    // file. Ten kept are cut to nine, and fewer are padded with empty strings.
    return UpdateRegistryStrings(kSection, ValueNames(), [&](QStringList &entries) {
        // File names differ by their letter case here.
        QStringList kept{file};
        for (const QString &entry : entries) {
            if (entry.isEmpty())
                continue;
            if (std::none_of(kept.cbegin(), kept.cend(),
                             [&](const QString &other) { return sameFile(entry, other); }))
                kept.append(entry);
        }
        kept = kept.mid(0, kCount);
        while (kept.size() < kCount)
            kept.append(QString());
        entries = kept;
    });
}
