// Reading win.ini once per change of the file, and the separators and formats of its "Intl"
// section.

#include "platform/RegionalSettings.h"

#include "platform/ConfigDir.h"
#include "platform/Cp1252.h"
#include "platform/FileStamp.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <optional>

namespace vexaldrin {

namespace {

// The values of win.ini by upper-cased section and key; the first occurrence of a key wins.
using IniValues = QHash<QString, QHash<QString, QString>>;

IniValues ParseIni(const QString &text)
{
    IniValues values;
    WalkIniText(
        text,
        [&](const QString &section) {
            values[UpperAsciiLetters(section)];
            return false;
        },
        [&](const QString &section, const QString &name, const QString &value) {
            QHash<QString, QString> &keys = values[UpperAsciiLetters(section)];
            const QString key = UpperAsciiLetters(name);
            if (!keys.contains(key))
                keys.insert(key, StripIniQuotes(value));
            return false;
        });
    return values;
}

// The parsed file, kept while the file stays as it was when it was read: the regional
// separators are asked for once per value shown or read.
struct IniCache
{
    QString path;
    FileStamp stamp;
    IniValues values;
};

QMutex g_iniMutex;
std::optional<IniCache> g_ini;
std::uint64_t g_iniReads = 0;

// The keys of one section of the file as it is now, read again when it changed.
QHash<QString, QString> CurrentSection(const QString &section)
{
    const QString path = ConfigFilePath(QStringLiteral("win.ini"));
    const FileStamp stamp = FileStamp::Of(path);
    QMutexLocker lock(&g_iniMutex);
    if (!g_ini || g_ini->path != path || !g_ini->stamp.SameFile(stamp) || g_ini->stamp.Recent()) {
        // The stamp is taken before the file is read: a change while reading shows next time.
        IniCache fresh{path, stamp, {}};
        ++g_iniReads;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            fresh.values = ParseIni(FromCp1252(file.read(kMaxIniBytes)));
        g_ini = std::move(fresh);
    }
    return g_ini->values.value(UpperAsciiLetters(section));
}

std::optional<QString> FindIniValue(const QString &section, const QString &key)
{
    const QHash<QString, QString> keys = CurrentSection(section);
    const auto value = keys.constFind(UpperAsciiLetters(key));
    if (value == keys.cend())
        return std::nullopt;
    return *value;
}

// First character of an [Intl] value; a missing or empty value gives the default.
QChar IntlChar(const QString &key, QChar defaultValue)
{
    const QString value = ReadWinIniString(QStringLiteral("Intl"), key, QString());
    return value.isEmpty() ? defaultValue : value.front();
}

// Windows writes time formats as "HH:mm:ss" with its own separator; ours use h, n, s with ":"
// standing for whatever the time separator is, so that changing it changes every time text.
QString TimeFormatFromWindows(const QString &windows, QChar windowsSeparator)
{
    QString result;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QChar c = windows.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype close = windows.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = close < 0 ? windows.size() - 1 : close;
            result += windows.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('H') || c == QLatin1Char('h')) {
            result += QLatin1Char('h');
        } else if (c == QLatin1Char('m') || c == QLatin1Char('M')) {
            result += QLatin1Char('n');
        } else if (c == QLatin1Char('s') || c == QLatin1Char('S')) {
            result += QLatin1Char('s');
        } else if (c == QLatin1Char('t') || c == QLatin1Char('T')) {
            // Morning/afternoon markers: times are always shown on the 24-hour clock.
        } else if (c == windowsSeparator) {
            result += QLatin1Char(':');
        } else {
            result += c;
        }
    }
    result = result.trimmed();
    return result.contains(QLatin1Char('h')) ? result : QString();
}

FormatSettings LoadFormatSettings()
{
    FormatSettings settings;
    settings.decimalSeparator = IntlChar(QStringLiteral("sDecimal"), settings.decimalSeparator);
    settings.thousandSeparator = IntlChar(QStringLiteral("sThousand"), settings.thousandSeparator);
    settings.dateSeparator = IntlChar(QStringLiteral("sDate"), settings.dateSeparator);
    settings.timeSeparator = IntlChar(QStringLiteral("sTime"), settings.timeSeparator);
    settings.listSeparator = IntlChar(QStringLiteral("sList"), settings.listSeparator);
    const QString shortDate =
        ReadWinIniString(QStringLiteral("Intl"), QStringLiteral("sShortDate"), QString());
    if (!shortDate.isEmpty())
        settings.shortDateFormat = shortDate;
    const QString longTime = TimeFormatFromWindows(
        ReadWinIniString(QStringLiteral("Intl"), QStringLiteral("sTimeFormat"), QString()),
        settings.timeSeparator);
    if (!longTime.isEmpty())
        settings.longTimeFormat = longTime;
    return settings;
}

QMutex g_mutex;
std::optional<FormatSettings> g_settings;
std::atomic<std::uint64_t> g_generation{1};

} // namespace

std::uint64_t WinIniReadCount()
{
    QMutexLocker lock(&g_iniMutex);
    return g_iniReads;
}

QString ReadWinIniString(const QString &section, const QString &key, const QString &defaultValue)
{
    return FindIniValue(section, key).value_or(defaultValue);
}

QHash<QString, QString> ReadWinIniSection(const QString &section)
{
    return CurrentSection(section);
}

const FormatSettings &CurrentFormatSettings()
{
    QMutexLocker lock(&g_mutex);
    if (!g_settings) {
        g_settings = LoadFormatSettings();
        ++g_generation;
    }
    return *g_settings;
}

void ReloadFormatSettings()
{
    FormatSettings loaded = LoadFormatSettings();
    QMutexLocker lock(&g_mutex);
    g_settings = std::move(loaded);
    ++g_generation;
}

void SetFormatSettings(const FormatSettings &settings)
{
    QMutexLocker lock(&g_mutex);
    g_settings = settings;
    ++g_generation;
}

void SetTimeSeparator(QChar separator)
{
    CurrentFormatSettings();
    QMutexLocker lock(&g_mutex);
    if (g_settings->timeSeparator == separator)
        return;
    g_settings->timeSeparator = separator;
    ++g_generation;
}

std::uint64_t FormatSettingsGeneration()
{
    return g_generation.load(std::memory_order_acquire);
}

} // namespace vexaldrin
