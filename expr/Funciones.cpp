// The built-in numeric functions: list statistics, dates and times, rounding, random numbers;
// -1e300 wherever there is no value.

#include "expr/Funciones.h"

#include "expr/CodComp.h"
#include "platform/Conversions.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr double NoValue = MissingResult;
constexpr double OpenHigh = 1e300;
// Special answers lie at or below this; a missing result lies above it.
constexpr double SpecialAnswerLimit = -1e308;
// Beyond this magnitude a double has no fractional part left to round.
constexpr double NoFractionLimit = 4503599627370496.0; // 2^52

bool Usable(double value)
{
    return value > NoValue;
}

// Year, month and day of a date; false when it cannot be decoded.
bool DecodeDateChecked(double date, int &year, int &month, int &day)
{
    vexaldrin::DecodeDate(date, year, month, day);
    return year != 0;
}

// Hour, minute and second of the time of day; false when the value is no date-time.
bool DecodeTimeChecked(double time, int &hour, int &minute, int &second)
{
    if (!std::isfinite(time) || std::fabs(time) >= 1e11)
        return false;
    int msec = 0;
    vexaldrin::DecodeTime(time, hour, minute, second, msec);
    return true;
}

// A rounded value as an int, false outside the int range.
bool ToInt(double rounded, int &value)
{
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        return false;
    value = static_cast<int>(rounded);
    return true;
}

// The first date of a year and month, minus one day.
double MonthStartMinusOne(double year, double month)
{
    int y = 0;
    int m = 0;
    vexaldrin::TDateTime date = 0;
    if (!ToInt(RoundHalfEven(year), y) || !ToInt(RoundHalfEven(month), m) ||
        !vexaldrin::TryEncodeDate(y, m, 1, date))
        return NoValue;
    return date - 1;
}

double CreateTime(double seconds)
{
    if (!(std::fabs(seconds) < 1e12))
        return NoValue;
    const auto whole = static_cast<std::int64_t>(RoundHalfEven(seconds));
    const std::int64_t second = whole % 60;
    const auto hour = static_cast<std::int64_t>(std::trunc(seconds / 3600));
    const std::int64_t minute =
        static_cast<std::int64_t>(std::trunc(seconds - 3600.0 * static_cast<double>(hour))) / 60;
    vexaldrin::TDateTime time = 0;
    if (hour > 23 || hour < 0 ||
        !vexaldrin::TryEncodeTime(static_cast<int>(hour), static_cast<int>(minute),
                                  static_cast<int>(second), 0, time))
        return NoValue;
    return time;
}

double RandomBelow(double limit)
{
    const double n = RoundHalfEven(limit);
    if (n <= 0)
        return 0;
    int bound = 0;
    if (!ToInt(n, bound))
        return NoValue;
    return QRandomGenerator::global()->bounded(bound);
}

} // namespace

// ---- list statistics -----------------------------------------------------------------------

double ListMaximum(std::span<const double> values, int &position)
{
    double maximum = NoValue;
    position = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (Usable(values[i]) && (position < 0 || values[i] > maximum)) {
            maximum = values[i];
            position = static_cast<int>(i);
        }
    }
    return maximum;
}

double ListMinimum(std::span<const double> values, int &position)
{
    double minimum = OpenHigh;
    bool missing = false;
    position = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = values[i];
        if (!(value < minimum) || value <= SpecialAnswerLimit)
            continue;
        if (value <= NoValue) {
            missing = true;
            continue;
        }
        minimum = value;
        position = static_cast<int>(i);
        missing = false;
    }
    return missing ? NoValue : minimum;
}

double ListRange(std::span<const double> values)
{
    bool any = false;
    double low = 0;
    double high = 0;
    for (const double value : values) {
        if (!Usable(value))
            continue;
        if (!any || value < low)
            low = value;
        if (!any || value > high)
            high = value;
        any = true;
    }
    return any ? high - low : NoValue;
}

double ListTopGap(std::span<const double> values)
{
    int position = -1;
    const double top = ListMaximum(values, position);
    if (position < 0)
        return 0;
    bool found = false;
    double next = 0;
    for (const double value : values) {
        if (Usable(value) && value < top && (!found || value > next)) {
            next = value;
            found = true;
        }
    }
    return found ? top - next : 0;
}

namespace {

// Count and sum of the usable values; false when strict and one is not usable.
bool Accumulate(std::span<const double> values, bool strict, int &count, double &sum)
{
    count = 0;
    sum = 0;
    for (const double value : values) {
        if (!Usable(value)) {
            if (strict)
                return false;
            continue;
        }
        ++count;
        sum += value;
    }
    return true;
}

// Population variance of the values that Take keeps: the mean, then the deviations from it
// with the correction for the rounding of the mean. Equal values have none; -1e300 for no
// value or an overflow.
template <class Take> double VarianceOf(std::span<const double> values, Take take)
{
    double count = 0;
    double sum = 0;
    double low = 0;
    double high = 0;
    for (const double value : values) {
        if (!take(value))
            continue;
        if (count == 0 || value < low)
            low = value;
        if (count == 0 || value > high)
            high = value;
        count += 1;
        sum += value;
    }
    if (count == 0)
        return NoValue;
    if (low == high)
        return 0;
    TDeviationSums deviations(count, sum);
    for (const double value : values) {
        if (take(value))
            deviations.Add(value);
    }
    return deviations.Variance();
}

} // namespace

double ListSum(std::span<const double> values, bool strict)
{
    int count = 0;
    double sum = 0;
    return Accumulate(values, strict, count, sum) ? sum : NoValue;
}

double ListMean(std::span<const double> values, bool strict)
{
    int count = 0;
    double sum = 0;
    if (!Accumulate(values, strict, count, sum) || count == 0)
        return NoValue;
    return sum / count;
}

double ListVariance(std::span<const double> values, bool strict)
{
    if (strict && !std::all_of(values.begin(), values.end(), Usable))
        return NoValue;
    return VarianceOf(values, Usable);
}

double ListStdDev(std::span<const double> values, bool strict)
{
    const double variance = ListVariance(values, strict);
    return variance <= NoValue ? NoValue : std::sqrt(variance);
}

double ListProduct(std::span<const double> values)
{
    double product = 1;
    bool allSpecial = !values.empty();
    for (const double value : values) {
        if (!(value < NoValue))
            allSpecial = false;
        if (Usable(value))
            product *= value;
    }
    return allSpecial ? NoValue : product;
}

double TDeviationSums::Variance() const
{
    const double variance = (m_squares - m_deviations * m_deviations / m_count) / m_count;
    if (!std::isfinite(variance))
        return NoValue;
    return variance < 0 ? 0 : variance;
}

// ---- dates and times -----------------------------------------------------------------------

double DateDifference(std::uint8_t opcode, double first, double second)
{
    if (opcode == Op::DIAS) {
        // In whole seconds: 14492,5 days is exactly a half, which rounds to the even 14492.
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (!vexaldrin::TryMomentSeconds(first, from) || !vexaldrin::TryMomentSeconds(second, to))
            return NoValue;
        return RoundHalfEven(static_cast<double>(to - from) / 86400.0);
    }
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    if (!DecodeDateChecked(first, y1, m1, d1) || !DecodeDateChecked(second, y2, m2, d2))
        return NoValue;
    if (opcode == Op::ANYOS)
        return y2 - y1;
    if (opcode == Op::MESES)
        return (m2 - m1) + 12.0 * (y2 - y1);
    return NoValue;
}

double TimeDifference(std::uint8_t opcode, double first, double second)
{
    int h1 = 0, n1 = 0, s1 = 0, h2 = 0, n2 = 0, s2 = 0;
    if (!DecodeTimeChecked(first, h1, n1, s1) || !DecodeTimeChecked(second, h2, n2, s2))
        return NoValue;
    const double hours = h2 - h1;
    const double minutes = n2 - n1;
    switch (opcode) {
    case Op::HORAS: return hours;
    case Op::MINUT: return minutes + 60 * hours;
    case Op::SEGUN: return (s2 - s1) + 60 * minutes + 3600 * hours;
    default: return NoValue;
    }
}

// ---- rounding ------------------------------------------------------------------------------

std::int64_t IntPower(std::int64_t base, int exponent)
{
    std::int64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

double RoundHalfUp(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    return fraction == 0 || fraction < 0.5 ? whole : whole + 1;
}

namespace {

// The decimal digits of |value|, first digit at 10^Exponent, trailing zeros dropped.
struct TDecimalDigits
{
    std::array<int, 17> Digits{};
    int Count = 0;
    int Exponent = 0;

    // The first n digits (zeros past the last) as a whole number; 0 for n of 0 or less.
    std::int64_t Leading(int n) const
    {
        std::int64_t whole = 0;
        for (int i = 0; i < n; ++i)
            whole = whole * 10 + (i < Count ? Digits[std::size_t(i)] : 0);
        return whole;
    }
};

// whole x 10^exponent, the double nearest to that decimal value.
double DecimalValue(std::int64_t whole, int exponent)
{
    std::array<char, 48> text{};
    char *const end = text.data() + text.size();
    char *at = std::to_chars(text.data(), end, whole).ptr;
    *at++ = 'e';
    at = std::to_chars(at, end, exponent).ptr;
    double value = 0;
    std::from_chars(text.data(), at, value);
    return value;
}

// The digits of |value| as a double holds a decimal value: 15 significant digits, so that a
// computed value reads as it shows (0,29 * 100 is held as 28,999999999999996 and shows 29), and
// a typed value as it was typed. From 1e15 on the whole part alone needs more digits than that:
// the shortest digits that read back as the value are taken, units included. False where a
// double has no fraction left (2^52 and beyond) or is no number.
bool DecimalDigitsOf(double value, TDecimalDigits &digits)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude < NoFractionLimit))
        return false;
    std::array<char, 40> text{};
    const char *const begin = text.data();
    const auto written = magnitude < 1e15
                             ? std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                             std::chars_format::scientific, 14)
                             : std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                             std::chars_format::scientific);
    const char *const end = written.ptr;
    const char *const exponentMark = std::find(begin, end, 'e');
    if (written.ec != std::errc() || exponentMark == end ||
        std::from_chars(exponentMark + 1 + (exponentMark[1] == '+' ? 1 : 0), end, digits.Exponent)
                .ec != std::errc())
        return false;
    digits.Count = 0;
    for (const char *c = begin; c != exponentMark && digits.Count < int(digits.Digits.size()); ++c)
        if (*c != '.')
            digits.Digits[std::size_t(digits.Count++)] = *c - '0';
    while (digits.Count > 1 && digits.Digits[std::size_t(digits.Count - 1)] == 0)
        --digits.Count;
    return true;
}

} // namespace

double RoundToDecimals(int decimals, double value)
{
    decimals = std::max(decimals, 0);
    TDecimalDigits digits;
    if (!DecimalDigitsOf(value, digits))
        return value;
    // The digits kept: those above 10^-decimals; the next one decides a positive value's
    // rounding, while a negative one is cut toward zero. 1,005 to 2 decimals is 1,01, though its
    // double lies just below the half.
    const int kept = digits.Exponent + 1 + decimals;
    if (kept >= digits.Count) {
        const double all =
            DecimalValue(digits.Leading(digits.Count), digits.Exponent + 1 - digits.Count);
        return value < 0 ? -all : all;
    }
    std::int64_t whole = digits.Leading(kept);
    const int next = kept >= 0 ? digits.Digits[std::size_t(kept)] : 0;
    if (value > 0 && next >= 5)
        ++whole;
    const double rounded = DecimalValue(whole, -decimals);
    return value < 0 ? -rounded : rounded;
}

double TruncateDecimal(double value)
{
    TDecimalDigits digits;
    if (!DecimalDigitsOf(value, digits))
        return std::trunc(value);
    const double whole = static_cast<double>(digits.Leading(digits.Exponent + 1));
    return value < 0 ? -whole : whole;
}

double DecimalFraction(double value)
{
    TDecimalDigits digits;
    if (!DecimalDigitsOf(value, digits))
        return value - std::trunc(value);
    const int first = std::max(digits.Exponent + 1, 0);
    std::int64_t fraction = 0;
    for (int i = first; i < digits.Count; ++i)
        fraction = fraction * 10 + digits.Digits[std::size_t(i)];
    const double result = DecimalValue(fraction, digits.Exponent + 1 - digits.Count);
    return value < 0 ? -result : result;
}

double RoundHalfEven(double value)
{
    // The default rounding mode rounds halves to the even neighbour.
    return std::nearbyint(value);
}

// ---- the functions of one or two numbers ---------------------------------------------------

bool ComputeNumericFunction(std::uint8_t opcode, double x, double y, double &result)
{
    switch (opcode) {
    case Op::RSUM:
    case Op::RDIF:
    case Op::RMULT:
    case Op::RDIVI: result = BasicArithmetic(opcode, x, y); break;
    case Op::RSIG: result = -x; break;
    case Op::RABS: result = std::fabs(x); break;
    case Op::RMAX: result = x > y ? x : y; break;
    case Op::RMIN: result = x < y ? x : y; break;
    case Op::POWER: result = std::pow(x, y); break;
    case Op::RASIG: result = x; break;
    case Op::EXPON: result = std::exp(x); break;
    case Op::LN: result = x > 0 ? std::log(x) : NoValue; break;
    case Op::LOG: result = x > 0 ? std::log10(x) : NoValue; break;
    case Op::RANDOM: result = RandomBelow(x); break;
    case Op::RAIZC: result = x >= 0 ? std::sqrt(x) : NoValue; break;
    case Op::RAIZN: result = x == 0 ? NoValue : std::pow(y, 1 / x); break;
    case Op::REDON: {
        const double n = RoundHalfEven(y);
        // Only the sign matters below zero; far above, nothing is left to round.
        const int decimals = n < 0 ? 0 : n > 400 ? 400 : static_cast<int>(n);
        result = RoundToDecimals(decimals, x);
        break;
    }
    case Op::TRUNCA: result = TruncateDecimal(x); break;
    case Op::CAMESC: result = y + 1 - x; break;
    case Op::ANYOS:
    case Op::MESES:
    case Op::DIAS: result = DateDifference(opcode, x, y); break;
    case Op::HORAS:
    case Op::MINUT:
    case Op::SEGUN: result = TimeDifference(opcode, x, y); break;
    case Op::SUMFEC: result = y == 0 ? x / 365 : y == 1 ? x / 30 : x; break;
    case Op::SUMHOR: result = y == 0 ? x / 3600 : y == 1 ? x / 60 : x; break;
    case Op::EXTFEC: {
        int year = 0, month = 0, day = 0;
        if (!DecodeDateChecked(x, year, month, day))
            result = NoValue;
        else
            result = y == 0 ? year : y == 1 ? month : day;
        break;
    }
    case Op::EXTHOR: {
        int hour = 0, minute = 0, second = 0;
        if (!DecodeTimeChecked(x, hour, minute, second))
            result = NoValue;
        else
            result = y == 0 ? hour : y == 1 ? minute : second;
        break;
    }
    case Op::CREAF: result = x; break;
    case Op::CREAH: result = CreateTime(x); break;
    case Op::CREAANO: result = MonthStartMinusOne(x, 1); break;
    case Op::CREAMES: result = MonthStartMinusOne(x, y); break;
    case Op::DECIM: result = DecimalFraction(x); break;
    default: return false;
    }
    if (!std::isfinite(result))
        result = NoValue;
    return true;
}
