// TInfo: reading the separators and date order from the "Intl" section of the regional settings.

#include "model/support/Info.h"

#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include <QHash>

using namespace vexaldrin;

namespace {

using IntlSection = QHash<QString, QString>;

IntlSection ReadIntl()
{
    return ReadWinIniSection(QStringLiteral("Intl"));
}

QString IntlValue(const IntlSection &intl, const char *key, const char *defaultValue)
{
    const QString value = intl.value(UpperAsciiLetters(QLatin1String(key)));
    return value.isEmpty() ? QLatin1String(defaultValue) : value;
}

QChar IntlChar(const IntlSection &intl, const char *key, const char *defaultValue)
{
    return IntlValue(intl, key, defaultValue).front();
}

QChar DateSeparatorOf(const IntlSection &intl)
{
    return IntlChar(intl, "sDate", "/");
}

QChar OrderLetter(QChar c)
{
    if (c == QLatin1Char('D') || c == QLatin1Char('M'))
        return c;
    return QLatin1Char('A');
}

QString DateOrderOf(const IntlSection &intl)
{
    const QString format = UpperAsciiLetters(IntlValue(intl, "sShortDate", "D/M/Y"));
    // The letter after the first separator; a format without one gives its first letter
    // again, and a separator at the very end gives no letter.
    const qsizetype separator = format.indexOf(DateSeparatorOf(intl));
    const qsizetype second = separator + 1;
    const QChar middle = second < format.size() ? format.at(second) : QChar();
    QString order;
    order += OrderLetter(format.front());
    order += OrderLetter(middle);
    order += OrderLetter(format.back());
    return order;
}

} // namespace

QChar TInfo::DateSeparator()
{
    return DateSeparatorOf(ReadIntl());
}

QChar TInfo::TimeSeparator()
{
    return IntlChar(ReadIntl(), "sTime", ":");
}

QChar TInfo::DecimalSeparator()
{
    return IntlChar(ReadIntl(), "sDecimal", ",");
}

QChar TInfo::ListSeparator()
{
    return IntlChar(ReadIntl(), "sList", ";");
}

QString TInfo::DateOrder()
{
    return DateOrderOf(ReadIntl());
}

TInfo::TSeparators TInfo::Separators()
{
    const IntlSection intl = ReadIntl();
    return {DateSeparatorOf(intl), IntlChar(intl, "sTime", ":"), IntlChar(intl, "sDecimal", ","),
            IntlChar(intl, "sList", ";"), DateOrderOf(intl)};
}
