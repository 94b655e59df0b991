// TMisc and the date and time texts: checks, conversions by the regional settings, digit counts.

#include "model/support/Misc.h"

#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include <cmath>

using namespace vexaldrin;

// Only the ASCII digits 0 to 9 count; other Unicode digits give false.
bool TMisc::IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Year 0 and months outside 1..12 are rejected before DaysInMonth is reached, so DaysInMonth only
// ever sees a month from 1 to 12. The upper day bound comes from DaysInMonth for that year and
// month.
bool TMisc::IsValidDate(std::uint16_t day, std::uint16_t month, std::uint16_t year)
{
    if (year == 0 || month < 1 || month > 12)
        return false;
    return day >= 1 && day <= DaysInMonth(year, month);
}

bool TMisc::IsValidTime(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds)
{
    // The arguments are unsigned, so only upper bounds are needed; a seconds value of 60 is
    // rejected.
    return hours <= 23 && minutes <= 59 && seconds <= 59;
}

QString TMisc::GetDateSeparator()
{
    return QString(CurrentFormatSettings().dateSeparator);
}

QString TMisc::GetTimeSeparator()
{
    // The separator is fixed whatever the regional settings say, in line with TimeToText, which
    // forces ":" before formatting.
    return QStringLiteral(":");
}

QString TMisc::GetDecimalSeparator()
{
    return QString(CurrentFormatSettings().decimalSeparator);
}

QString TMisc::GetListSeparator()
{
    return QString(CurrentFormatSettings().listSeparator);
}

QString TMisc::GetDateOrder()
{
    const FormatSettings &fs = CurrentFormatSettings();
    // Upper-casing lets "d"/"D" and "m"/"M" count alike. Example: "dd/MM/yyyy" with "/" becomes
    // fields "DD", "MM" and "YYYY", giving "DMA".
    const QString format = UpperAsciiLetters(fs.shortDateFormat);
    // Two cuts: the third field keeps whatever follows the second separator.
    QString fields[3];
    const qsizetype first = format.indexOf(fs.dateSeparator);
    // A format without a separator leaves fields 1 and 2 empty, and an empty field falls to "A"
    // below.
    if (first < 0) {
        fields[0] = format;
    } else {
        fields[0] = format.left(first);
        const qsizetype second = format.indexOf(fs.dateSeparator, first + 1);
        if (second < 0) {
            fields[1] = format.mid(first + 1);
        } else {
            fields[1] = format.mid(first + 1, second - first - 1);
            fields[2] = format.mid(second + 1);
        }
    }
    QString order;
    for (const QString &field : fields) {
        // M is tested before D, so a field holding both letters (such as "DDMM" cut from a format
        // without separators) counts as a month field.
        if (field.contains(QLatin1Char('M')))
            order += QLatin1Char('M');
        else if (field.contains(QLatin1Char('D')))
            order += QLatin1Char('D');
        else
            order += QLatin1Char('A');
    }
    return order;
}

std::uint8_t TMisc::DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return static_cast<std::uint8_t>(u - '0');
    if (u >= 'A' && u <= 'Z')
        return static_cast<std::uint8_t>(u - 'A' + 10);
    if (u >= 'a' && u <= 'z')
        return static_cast<std::uint8_t>(u - 'a' + 10);
    // Callers compare the result against their base; 255 exceeds every base up to 36.
    return 255;
}

int TMisc::IntegerDigits(double x)
{
    // fabs keeps a minus sign out of the count. Example: if FloatToStr gives "12.5" for -12.5 with
    // "." as separator, the separator at index 2 gives 2 integer digits.
    const QString text = FloatToStr(std::fabs(x));
    const qsizetype separator = text.indexOf(CurrentFormatSettings().decimalSeparator);
    return static_cast<int>(separator < 0 ? text.size() : separator);
}

int TMisc::DecimalDigits(double x)
{
    const QString text = FloatToStr(std::fabs(x));
    const qsizetype separator = text.indexOf(CurrentFormatSettings().decimalSeparator);
    // A text without a separator has 0 decimals. For "12.5", 4 - 2 - 1 gives 1.
    return static_cast<int>(separator < 0 ? 0 : text.size() - separator - 1);
}

QString DateToText(double date)
{
    return DateToStr(date);
}

double TextToDate(const QString &text)
{
    return StrToDate(text);
}

double TextToDateTime(const QString &text)
{
    return StrToDateTime(text);
}

QString TimeToText(double time)
{
    // This changes the process-wide time separator for every later time text, not just this one.
    SetTimeSeparator(QLatin1Char(':'));
    return TimeToStr(time);
}
