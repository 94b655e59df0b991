#pragma once

// Numbers, dates and times to and from text by the regional settings, exactly as study files and
// users write them.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>

// Number and date conversions between values and texts, following the regional settings in
// force (platform/RegionalSettings.h). They behave exactly as the program has always behaved:
// the texts they accept and produce are stored in study files and typed by users.

namespace vexaldrin {

// A text that is not a number, date or time, or an impossible date or time to encode.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// ---- Integers -------------------------------------------------------------------------------

QString IntToStr(std::int64_t value);

// Leading blanks, an optional sign, decimal digits or hexadecimal after "$", "x" or "0x"; nothing
// may follow. Decimal values must lie within the 32-bit range; up to 8 hexadecimal digits are
// taken as the 32-bit pattern ("$FFFFFFFF" is -1).
bool TryStrToInt(const QString &text, int &value);
int StrToInt(const QString &text); // throws EConvertError
int StrToIntDef(const QString &text, int defaultValue);

// ---- Reals ----------------------------------------------------------------------------------

// Blanks around, an optional sign, digits with the locale's decimal separator, an optional
// exponent (E or e, optional sign, digits). No thousands separators. At least one digit.
bool TryStrToFloat(const QString &text, double &value);
double StrToFloat(const QString &text); // throws EConvertError

// General format: up to 15 significant digits, trailing zeros dropped, plain digits while the
// decimal exponent allows it and "1,5E20" / "1E-5" style otherwise. This is also the "%g" text.
QString FloatToStr(double value);

// Mask language: "0" digit or zero, "#" digit if any, "." decimal separator, "," thousands
// grouping, "E+"/"E-" exponent, quoted literals, up to three ";" sections (positive, negative,
// zero). Digits are rounded half away from zero on the decimal expansion.
QString FormatFloat(const QString &mask, double value);

// Nearest integer, halves to even. A value out of the 64-bit range (or NaN) gives INT64_MIN.
std::int64_t Round(double value);
// Integer part toward zero; out of range gives INT64_MIN.
std::int64_t Trunc(double value);
// Fractional part with the sign of the value.
double Frac(double value);

// ---- Dates and times ------------------------------------------------------------------------

// Days since 30 December 1899; the time of day is the fraction of a day. For a date before the
// origin the time of day is the absolute value of the fraction.
using TDateTime = double;

// The local date and time of the system clock, to the millisecond.
TDateTime Now();

// The moment a date-time value stands for, as a day count that grows with time: before the
// origin a value holds its day minus its time of day (-1,25 is 29/12/1899 06:00, the moment
// -0,75). Values below the first day of year 1 (special answers, open bounds) stay as they are.
double MomentOf(TDateTime value);
// Whole seconds from the origin to the moment of a date-time value; false for a value that is no
// date-time (beyond a billion days, or no number). Differences of dates and times are taken in
// them, so that a fraction of a day that binary cannot hold exactly counts as the time it shows.
bool TryMomentSeconds(TDateTime value, std::int64_t &seconds);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month); // 0 for a month outside 1..12

// The year a year written with the given number of digits stands for: with one or two digits,
// 0-49 are 2000-2049 and 50-99 are 1950-1999; with three or more (0075) the year is as written.
// The same wherever a date is read (typed values, codes, literals in conditions, value lists,
// compact entries).
int FullYear(int year, int digits);

// Years 1..9999 of the Gregorian calendar.
bool TryEncodeDate(int year, int month, int day, TDateTime &date);
TDateTime EncodeDate(int year, int month, int day); // throws EConvertError
// A date before 1 January 0001 decodes as 0/0/0.
void DecodeDate(TDateTime date, int &year, int &month, int &day);

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &time);
TDateTime EncodeTime(int hour, int minute, int second, int msec); // throws EConvertError
void DecodeTime(TDateTime time, int &hour, int &minute, int &second, int &msec);

// Patterns: d dd m mm yy yyyy h hh n nn s ss z zzz; "m" right after an hour means minutes;
// c (short date, then the long time when the time is not midnight), ddddd (short date),
// tt (long time); "/" and ":" give the locale's separators; quoted text is copied.
QString FormatDateTime(const QString &format, TDateTime value);
QString DateToStr(TDateTime date);
QString TimeToStr(TDateTime time);
QString DateTimeToStr(TDateTime value);
// A moment as the program shows it: the short date, a blank and the long time; "" for an invalid
// one.
QString MomentText(const QDateTime &when);

// Dates: two or three numbers separated by the date separator, in the order of the short date
// format; the year is read by FullYear; two numbers take the current
// year. Times: hours[:minutes[:seconds[,msec]]] with an optional AM/PM.
bool TryStrToDate(const QString &text, TDateTime &date);
bool TryStrToTime(const QString &text, TDateTime &time);
bool TryStrToDateTime(const QString &text, TDateTime &value);
TDateTime StrToDate(const QString &text);     // throws EConvertError
TDateTime StrToTime(const QString &text);     // throws EConvertError
TDateTime StrToDateTime(const QString &text); // throws EConvertError

} // namespace vexaldrin
