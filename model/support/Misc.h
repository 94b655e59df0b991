#pragma once

// TMisc ("miscelánea", miscellany): date and time checks and texts, digit counts and the regional
// separators in force.

#include <QChar>
#include <QString>

#include <cstdint>

// Date and time checks, digit counts and the regional separators in force for the variables,
// the expression language and the forms (platform/RegionalSettings.h).
class TMisc
{
public:
    TMisc() = delete;

    static bool IsDigit(QChar c);
    static bool IsValidDate(std::uint16_t day, std::uint16_t month, std::uint16_t year);
    static bool IsValidTime(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds);

    // One-character texts.
    static QString GetDateSeparator();
    static QString GetTimeSeparator(); // always ":"
    static QString GetDecimalSeparator();
    // Also joins the codes of one multiple-response value and the items of typed value lists.
    static QString GetListSeparator();
    // Three letters, one per field of the short date format: "D" day, "M" month, "A" year.
    static QString GetDateOrder();

    // 0-9 for a digit, 10-35 for a letter A-Z in either case, 255 otherwise.
    static std::uint8_t DigitValue(QChar c);
    // Characters before / after the decimal separator in the general text of abs(x).
    static int IntegerDigits(double x);
    static int DecimalDigits(double x);
};

// Date (day count) as text in the short date format.
QString DateToText(double date);
// Throw vexaldrin::EConvertError on a text that is not a date (date and time).
double TextToDate(const QString &text);
double TextToDateTime(const QString &text);
// Time of day as text in the long time format. Sets the time separator to ":" for the rest of
// the process first, so that every later time text uses it.
QString TimeToText(double time);
