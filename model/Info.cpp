/*
 * Reads regional settings from the Intl section through ReadWinIniString, using a fixed default
 * for any key that is missing or empty. It returns the separators as single characters and the
 * short-date order as three letters.
 */
#include "model/Info.h"

#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

using namespace vexaldrin;

namespace {

QString IntlValue(const char *key, const char *defaultValue)
{
    const QString value = ReadWinIniString(QStringLiteral("Intl"), QLatin1String(key), QString());
    return value.isEmpty() ? QLatin1String(defaultValue) : value;
}

QChar IntlChar(const char *key, const char *defaultValue)
{
    return IntlValue(key, defaultValue).front();
}

QChar OrderLetter(QChar c)
{
    if (c == QLatin1Char('D') || c == QLatin1Char('M'))
        return c;
    return QLatin1Char('A');
}

} // namespace

QChar TInfo::DateSeparator()
{
    return IntlChar("sDate", "/");
}

QChar TInfo::TimeSeparator()
{
    return IntlChar("sTime", ":");
}

QChar TInfo::DecimalSeparator()
{
    return IntlChar("sDecimal", ",");
}

QChar TInfo::ListSeparator()
{
    return IntlChar("sList", ";");
}

QString TInfo::DateOrder()
{
    const QString format = UpperAsciiLetters(IntlValue("sShortDate", "D/M/Y"));
    // The letter after the first separator; a format without one gives its first letter
    // again, and a separator at the very end gives no letter.
    const qsizetype separator = format.indexOf(DateSeparator());
    // For example, "dd/MM/yyyy" with separator "/" upper-cases to "DD/MM/YYYY" and gives D, M and
    // A, since OrderLetter turns Y into A. A missing middle letter (a null character) also becomes
    // A.
    const qsizetype second = separator + 1;
    const QChar middle = second < format.size() ? format.at(second) : QChar();
    QString order;
    order += OrderLetter(format.front());
    order += OrderLetter(middle);
    order += OrderLetter(format.back());
    return order;
}
