// Walking the sections and entries of an INI file, and the quote and name rules they follow.

#include "platform/IniFile.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QSaveFile>

namespace vexaldrin {

// Strips only when the first and last characters are the same quote: "abc" and 'abc' give abc,
// "abc' stays as it is, and "" gives an empty text.
QString StripIniQuotes(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

void WalkIniText(const QString &text, const std::function<bool(const QString &)> &onSection,
                 const std::function<bool(const QString &, const QString &, const QString &)> &onEntry)
{
    // Until the first "[" line there is no section, and entries before it are passed over.
    QString section;
    bool inSection = false;
    qsizetype start = 0;
    while (start < text.size()) {
        // The last line may lack a line feed and runs to the end of the text. The CR of a CR LF
        // line goes with trimmed().
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith(QLatin1Char('['))) {
            // A "[" line without "]" takes the rest of the line as the name, so "[Main" gives
            // Main. " [ Main ] x" gives Main.
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = line.size();
            section = line.mid(1, close - 1).trimmed();
            inSection = true;
            if (onSection(section))
                return;
            continue;
        }
        if (!inSection)
            continue;
        // Only the first "=" divides, so "a=b=c" gives the key a and the value b=c.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (onEntry(section, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()))
            return;
    }
}

namespace {

// Names are compared after UpperAsciiLetters on both sides.
bool SameName(const QString &a, const QString &b)
{
    return UpperAsciiLetters(a) == UpperAsciiLetters(b);
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Reads an INI file, at most its first kMaxIniBytes, and walks its text.
template <typename SectionFn, typename EntryFn>
void WalkIniFile(const QString &filePath, SectionFn onSection, EntryFn onEntry)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that cannot be opened is not walked at all, so the callers find nothing.
    WalkIniText(FromCp1252(file.read(kMaxIniBytes)), onSection, onEntry);
}

} // namespace

std::optional<QString> ReadIniValue(const QString &filePath, const QString &section,
                                    const QString &key)
{
    std::optional<QString> found;
    // Sections never stop the walk. The first entry that matches stops it, so a later repeat of
    // the key loses. A key in a second section of the same name can still match.
    WalkIniFile(
        filePath, [](const QString &) { return false; },
        [&](const QString &entrySection, const QString &name, const QString &value) {
            if (!SameName(entrySection, section) || !SameName(name, key))
                return false;
            found = StripIniQuotes(value);
            return true;
        });
    return found;
}

bool IniSectionExists(const QString &filePath, const QString &section)
{
    bool found = false;
    WalkIniFile(
        filePath,
        [&](const QString &name) {
            // Stops at the first section of that name; found stays false when none matches.
            found = SameName(name, section);
            return found;
        },
        [](const QString &, const QString &, const QString &) { return false; });
    return found;
}

bool AppendIniSection(const QString &filePath, const QString &section,
                      const std::vector<std::pair<QString, QString>> &entries)
{
    // A line break in a name or value would start a line of its own, a section or entry not asked
    // for.
    if (HasLineBreak(section))
        return false;
    QString added = QLatin1Char('[') + section + QStringLiteral("]\r\n");
    for (const auto &[key, value] : entries) {
        if (HasLineBreak(key) || HasLineBreak(value))
            return false;
        added += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }

    QByteArray bytes;
    QFile existing(filePath);
    if (existing.exists()) {
        // A larger file is refused rather than cut, because the rewrite would lose everything past
        // the limit.
        if (!existing.open(QIODevice::ReadOnly) || existing.size() > kMaxIniBytes)
            return false;
        bytes = existing.readAll();
        // A short read would write back less than the file holds.
        if (bytes.size() != existing.size())
            return false;
        existing.close();
        // Keeps the new section from running on from an unended last line.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += "\r\n";
    }
    bytes += ToCp1252(added);

    // The new bytes are written beside the file and take its name on commit. cancelWriting leaves
    // the old file untouched.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace vexaldrin
