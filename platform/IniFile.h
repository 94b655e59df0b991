#pragma once

// INI files read as the Windows profile functions read them.

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vexaldrin {

// INI files as the Windows profile functions read them: Windows-1252 bytes, "[section]" lines
// and "key=value" lines. Sections and keys are matched without regard to case; the first
// occurrence wins; blanks around names and values and one pair of enclosing quotes are removed.
// Only the first few megabytes of a file are read.

// Profile files are small; anything past this is not read.
constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

// The value without one pair of enclosing double or single quotes.
QString StripIniQuotes(const QString &value);

// Walks the lines of an INI text: "[section]" lines go to onSection, "key=value" lines inside a
// section to onEntry with the section's name, name and value trimmed. A callback returning true
// stops the walk.
void WalkIniText(const QString &text, const std::function<bool(const QString &)> &onSection,
                 const std::function<bool(const QString &, const QString &, const QString &)> &onEntry);

// The value, or nothing when the file, the section or the key is missing.
std::optional<QString> ReadIniValue(const QString &filePath, const QString &section,
                                    const QString &key);

// Whether the file holds the section.
bool IniSectionExists(const QString &filePath, const QString &section);

// Adds a section with its entries at the end of the file, creating the file when missing. The
// file is replaced atomically; false (file left as it was) when it cannot be read whole or
// written, or when a name or value holds a line break.
bool AppendIniSection(const QString &filePath, const QString &section,
                      const std::vector<std::pair<QString, QString>> &entries);

} // namespace vexaldrin
