#include "platform/RegionalSettings.h"

#include "platform/ConfigDir.h"
#include "platform/Cp1252.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <optional>

namespace vexaldrin {

namespace {

// win.ini is a small file; anything past this is not read.
constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

QString StripQuotes(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool SameName(const QString &a, const QString &b)
{
    return UpperAsciiLetters(a) == UpperAsciiLetters(b);
}

std::optional<QString> FindIniValue(const QString &section, const QString &key)
{
    QFile file(ConfigFilePath(QStringLiteral("win.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only what the file holds is allocated, never the whole limit.
    const QString text = FromCp1252(file.read(std::min(file.size(), kMaxIniBytes)));

    bool inSection = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith(QLatin1Char('['))) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = line.size();
            inSection = SameName(line.mid(1, close - 1).trimmed(), section);
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (SameName(line.left(equals).trimmed(), key))
            return StripQuotes(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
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

} // namespace

QString ReadWinIniString(const QString &section, const QString &key, const QString &defaultValue)
{
    return FindIniValue(section, key).value_or(defaultValue);
}

const FormatSettings &CurrentFormatSettings()
{
    QMutexLocker lock(&g_mutex);
    if (!g_settings)
        g_settings = LoadFormatSettings();
    return *g_settings;
}

void ReloadFormatSettings()
{
    FormatSettings loaded = LoadFormatSettings();
    QMutexLocker lock(&g_mutex);
    g_settings = std::move(loaded);
}

void SetFormatSettings(const FormatSettings &settings)
{
    QMutexLocker lock(&g_mutex);
    g_settings = settings;
}

void SetTimeSeparator(QChar separator)
{
    CurrentFormatSettings();
    QMutexLocker lock(&g_mutex);
    g_settings->timeSeparator = separator;
}

} // namespace vexaldrin
