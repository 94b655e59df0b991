#pragma once

// The regional settings from win.ini in the settings folder: separators, date and time formats,
// and any value of a section.

#include <QChar>
#include <QHash>
#include <QString>

#include <cstdint>

namespace vexaldrin {

// Regional settings come from win.ini (section "Intl") in the settings folder, never from the
// machine's locale, so that every installation formats and reads numbers and dates alike.

// One value of a win.ini section. The file is parsed once and read again only when it changed
// (another file put in its place, or a new size or modification time). Sections and keys are
// matched without regard to case; the first occurrence wins; surrounding blanks and one pair of
// enclosing quotes are removed. A missing file, section or key gives defaultValue.
QString ReadWinIniString(const QString &section, const QString &key, const QString &defaultValue);
// Every value of a section at once, by key in capitals (quotes removed as above): one look at
// the file for callers that want several. Empty for a missing file or section.
QHash<QString, QString> ReadWinIniSection(const QString &section);

// How many times win.ini was read from disk in this process (diagnostics).
std::uint64_t WinIniReadCount();

// The process-wide number and date formats that conversions use (the counterpart of the class
// library's format globals). Pattern letters: d, m, yy/yyyy for dates; h, n (minutes), s for times.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QChar listSeparator = QLatin1Char(';');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

// The settings in force; loaded from win.ini on first use.
const FormatSettings &CurrentFormatSettings();

// Re-reads win.ini, replacing every field (including a changed time separator).
void ReloadFormatSettings();

// Replaces the settings in force (tests, and callers that pin a value for the process).
void SetFormatSettings(const FormatSettings &settings);

// Changes the time separator for the rest of the process.
void SetTimeSeparator(QChar separator);

// A number that changes whenever the settings in force change (read again, replaced, a new time
// separator), so that what was worked out from them can be kept while it stays the same.
std::uint64_t FormatSettingsGeneration();

} // namespace vexaldrin
