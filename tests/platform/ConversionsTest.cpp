/*
 * Checks the number and date conversions by feeding tables of texts, values and masks to the Try,
 * default and throwing variants of each function. Every Try case seeds its output with a sentinel
 * to prove that a failed conversion leaves it untouched. The expected texts assume the settings in
 * force when each test starts: ',' as decimal separator, '.' for thousands, '/' and ':' as
 * separators and a day-first short date. Tests that change a separator do so through
 * SetFormatSettings and check only what follows in the same test. Two randomized tests compare
 * FormatFloat with a slow decimal reference and TryStrToFloat with std::from_chars.
 */
#include "platform/Conversions.h"

#include "platform/RegionalSettings.h"

#include <QDate>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace vexaldrin;

namespace {

// Reads the settings in force, changes only the decimal separator and writes them all back, so the
// other fields keep their current values.
void SetDecimalSeparator(char c)
{
    FormatSettings fs = CurrentFormatSettings();
    fs.decimalSeparator = QLatin1Char(c);
    SetFormatSettings(fs);
}

// Turns a UTF-8 literal into a QString, so masks and expected texts can be kept as plain char
// tables.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Date reading fills a missing year with the current one, so expected values are computed at run
// time rather than written as fixed numbers.
int CurrentYear()
{
    return QDate::currentDate().year();
}

// Uses the throwing EncodeDate, so an impossible date in a table raises EConvertError instead of
// yielding a value.
double Date(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

double Time(int h, int n, int s, int ms = 0)
{
    // Whole milliseconds are passed through; the default of 0 gives times to the second.
    return EncodeTime(h, n, s, ms);
}

} // namespace

// ---- Integers ----

TEST(StrToIntConversion, ReadsDecimalAndHexadecimalTextsWithinThe32BitRange)
{
    struct Case
    {
        const char *text;
        bool ok;
        int value;
    };
    // Leading spaces are accepted but not trailing spaces or a tab, and at most one sign. Hex may
    // start with $, x, X, 0x or 0X and is read as 32 bits, so $80000000 wraps to the int minimum
    // and $FFFFFFFF to -1, while decimal text beyond the int range fails.
    const Case cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"00012", true, 12},
        {"   42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"2147483647", true, std::numeric_limits<int>::max()},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999", false, 0},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"x1A", true, 26},
        {"X1a", true, 26},
        {"0x10", true, 16},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, std::numeric_limits<int>::max()},
        {"$80000000", true, std::numeric_limits<int>::min()},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"$G", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"- 5", false, 0},
        {"1.5", false, 0},
        {"1,5", false, 0},
        {"1e3", false, 0},
        {"\t5", false, 0},
        {"--5", false, 0},
    };
    for (const Case &c : cases) {
        // 12345 is never an expected result, so it shows whether a failed call wrote to the value.
        int value = 12345;
        EXPECT_EQ(TryStrToInt(QLatin1String(c.text), value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, 12345) << c.text << ": a failed conversion leaves the value";
        // StrToIntDef must agree with TryStrToInt: the parsed value on success and the given
        // default, -99 here, on failure.
        EXPECT_EQ(StrToIntDef(QLatin1String(c.text), -99), c.ok ? c.value : -99) << c.text;
    }
}

// The throwing variant reports failure as EConvertError whose message quotes the text exactly as
// given.
TEST(StrToIntConversion, RaisesAConversionErrorNamingTheText)
{
    EXPECT_EQ(StrToInt(QStringLiteral("-17")), -17);
    try {
        StrToInt(QStringLiteral("12a"));
        FAIL() << "no error raised";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12a' is not a valid integer value"));
    }
}

TEST(IntToStrConversion, WritesPlainDecimalDigits)
{
    EXPECT_EQ(IntToStr(0), QStringLiteral("0"));
    // The argument is a long long literal, since 2147483648 alone does not fit in an int before
    // the minus is applied.
    EXPECT_EQ(IntToStr(-2147483648LL), QStringLiteral("-2147483648"));
    EXPECT_EQ(IntToStr(1234567), QStringLiteral("1234567"));
}

// ---- Reals ----

TEST(StrToFloatConversion, ReadsNumbersWithTheLocaleDecimalSeparator)
{
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    };
    // Unlike integers, floats accept spaces on both sides and an e or E exponent with an optional
    // sign. 1E-400 underflows to 0 and succeeds, while 1E400 overflows and fails. '.' is rejected
    // while ',' is the separator, and INF and NAN are refused even though FloatToStr writes them.
    const Case cases[] = {
        {"0", true, 0},
        {"1,5", true, 1.5},
        {"  1,5  ", true, 1.5},
        {"-0,25", true, -0.25},
        {"+3", true, 3},
        {",5", true, 0.5},
        {"5,", true, 5},
        {"1e3", true, 1000},
        {"1,5E-2", true, 0.015},
        {"2E+2", true, 200},
        {"-1,25e1", true, -12.5},
        {"0,1", true, 0.1},
        {"123456789012345678901234567890", true, 1.2345678901234568e29},
        {"1E-400", true, 0},
        {"1E400", false, 0},
        {"1.5", false, 0},
        {"1.000,5", false, 0},
        {"1 000", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {",", false, 0},
        {"-", false, 0},
        {"-,", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {"1,5x", false, 0},
        {"- 1", false, 0},
        {"--1", false, 0},
        {"1,2,3", false, 0},
        {"$10", false, 0},
        {"INF", false, 0},
        {"NAN", false, 0},
    };
    for (const Case &c : cases) {
        // 777 is the sentinel that a failed call must leave in place.
        double value = 777;
        EXPECT_EQ(TryStrToFloat(QLatin1String(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 777) << c.text;
    }
}

TEST(StrToFloatConversion, FollowsAChangedDecimalSeparator)
{
    // After the switch to '.', the comma becomes an ordinary character and "1,5" fails like any
    // other bad text.
    SetDecimalSeparator('.');
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1.5"), value));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1,5"), value));
    try {
        StrToFloat(QStringLiteral("1,5"));
        FAIL() << "no error raised";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1,5' is not a valid floating point value"));
    }
}

TEST(FloatToStrConversion, WritesFifteenSignificantDigitsInTheGeneralFormat)
{
    struct Case
    {
        double value;
        const char *text;
    };
    // Output has at most 15 significant digits, so 1.0/3 gives fifteen 3s and 0.1+0.2 gives 0,3.
    // The exponent form begins once the whole part needs 16 digits (1e15) or the value falls below
    // 1e-4 (0.00001). The exponent has no plus sign and no leading zeros. 9999999999999999 rounds
    // at the 15th digit to 1 followed by 16 zeros, hence "1E16". Negative zero is written as "0".
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1, "-1"},
        {100, "100"},
        {1.5, "1,5"},
        {12.5, "12,5"},
        {-12.5, "-12,5"},
        {3.14159, "3,14159"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.0001, "0,0001"},
        {0.00012, "0,00012"},
        {0.00001, "1E-5"},
        {1.5e-5, "1,5E-5"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {9999999999999999.0, "1E16"},
        {123456789012345678.0, "1,23456789012346E17"},
        {-2.5e20, "-2,5E20"},
        {1e100, "1E100"},
        {1.7e308, "1,7E308"},
        {5e-324, "4,94065645841247E-324"},
        {-1.67e308, "-1,67E308"},
        {-1e300, "-1E300"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value), QLatin1String(c.text)) << c.text;
}

TEST(FloatToStrConversion, RoundTripsThroughStrToFloatAtFifteenDigits)
{
    // At 15 significant digits the relative rounding error is at most 5e-15, so a tolerance of
    // |v|*1e-14 covers every value here.
    const double values[] = {0.1, 1.23456789012345, -98765.4321, 1e-10, 6.02214076e23};
    for (double v : values) {
        const double back = StrToFloat(FloatToStr(v));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
    // The separator in force is used for output as well as input, exponent form included.
    SetDecimalSeparator('.');
    EXPECT_EQ(FloatToStr(1.5e-7), QStringLiteral("1.5E-7"));
    EXPECT_EQ(FloatToStr(2.25), QStringLiteral("2.25"));
}

TEST(FormatFloatConversion, AppliesMasksAndRoundsHalvesAwayFromZero)
{
    struct Case
    {
        const char *mask;
        double value;
        const char *text;
    };
    // In masks '.' and ',' mark where the locale separators go. Ties round away from zero (2.5
    // gives 3, -2.5 gives -3). 1.005 and 2.675 lie just below the half in binary, so they round
    // down. '#' drops zero digits, quoted text is copied, and ';' splits positive, negative and
    // zero sections. The zero section applies when the value rounds to zero (0.001 gives "cero"),
    // and an empty negative section falls back to the first with a minus sign. E+ always writes
    // the exponent's sign while E- writes only a minus. An empty mask formats like FloatToStr.
    const Case cases[] = {
        {"0.##", 3.14159, "3,14"},
        {"0.##", 3, "3"},
        {"0.##", 3.1, "3,1"},
        {"0.##", -3.1, "-3,1"},
        {"0.##", 0.005, "0,01"},
        {"0.##", 0.004, "0"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.49, "0"},
        {"0", 123456789.6, "123456790"},
        {"0.00", 0.125, "0,13"},
        {"0.00", 0.375, "0,38"},
        {"0.00", -0.125, "-0,13"},
        {"0.00", 1.005, "1,00"}, // just below the half in binary
        {"0.00", 2.675, "2,67"},
        {"0.0", 99.96, "100,0"},
        {"0.######", 0.1, "0,1"},
        {"0.######", 1234.5678, "1234,5678"},
        {"0.######", 1.0000004, "1"},
        {"0.######", 1.0000005, "1,000001"},
        {"0.######", 1e-7, "0"},
        {"0.######", -1e-7, "0"},
        {"0.00", -0.001, "0,00"},
        {"0", 1e20, "100000000000000000000"},
        {"#,##0", 1234567, "1.234.567"},
        {"#,##0", 123, "123"},
        {"#,##0", 0, "0"},
        {"#,##0", 999999.5, "1.000.000"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"0,000,000", 12, "0.000.012"},
        {"#", 0, ""},
        {"#.##", 0, ""},
        {"#.##", 0.5, ",5"},
        {"00.00", 1.5, "01,50"},
        {".00", 12.5, "12,50"},
        {"0 'kg'", 5, "5 kg"},
        {"\"n=\"0", 5, "n=5"},
        {"0.00;(0.00)", -1.5, "(1,50)"},
        {"0.00;(0.00);'cero'", 0, "cero"},
        {"0.00;(0.00);'cero'", 0.001, "cero"},
        {"0.00;;'cero'", -1, "-1,00"},
        {"0.0E+00", 12345, "1,2E+04"},
        {"0.00E-00", 0.00012345, "1,23E-04"},
        {"0.00E-0", 12345, "1,23E4"},
        {"0.00E+00", 0, "0,00E+00"},
        {"", 1.5, "1,5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(U(c.mask), c.value), U(c.text)) << c.mask << " " << c.value;
}

namespace {

// The text "0.###" (as many '#' as decimals) gives for a value, worked out the slow way: the
// first 18 significant digits of the exact binary value, rounded half away from zero at the
// 15th digit or the last decimal, whichever comes first.
std::string ExpandedAndRounded(double value, int decimals)
{
    char printed[64];
    // %.17e writes 18 significant digits of the magnitude as d.ddd...e±XX, so the sign is handled
    // only at the end.
    std::snprintf(printed, sizeof printed, "%.17e", std::fabs(value));
    std::string digits;
    const char *p = printed;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    // Turns the exponent into the count of digits before the decimal point: 3.14159 prints as
    // e+00, which gives 1.
    int exponent = std::atoi(p + 1) + 1;
    // Digits to keep: the whole digits plus the decimals shown, capped at 15. For 3.14159 with 2
    // decimals that is 3, giving "314".
    const long long keep = std::min<long long>(15, exponent + decimals);
    // The value is too small to reach even half of the last decimal shown, e.g. 0.0004 with 2
    // decimals gives exponent -3 and keep -1.
    if (keep < 0)
        return "0";
    std::string kept = digits.substr(0, std::size_t(keep));
    // For 0.005 with 2 decimals keep is 0, so kept is empty and the first digit, 5, rounds it up.
    // With no digit to raise, a 1 is inserted and the exponent grows to -1, which yields "0,01".
    if (std::size_t(keep) < digits.size() && digits[std::size_t(keep)] >= '5') {
        int i = int(kept.size()) - 1;
        // A carry through nines: 99.96 with 1 decimal keeps "999", which becomes "000". A leading
        // 1 is then inserted and the exponent rises from 2 to 3, so the result is "100".
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++kept[std::size_t(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++exponent;
        }
    }
    // Trailing zeros go because '#' placeholders drop them. A kept value made only of zeros
    // returns "0".
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    if (kept.empty())
        return "0";
    const int count = int(kept.size());
    std::string whole = "0";
    std::string fraction;
    // The digits fall wholly after the point, padded with zeros, wholly before it, padded to the
    // exponent, or on both sides of it.
    if (exponent <= 0) {
        fraction = std::string(std::size_t(-exponent), '0') + kept;
    } else if (exponent >= count) {
        whole = kept + std::string(std::size_t(exponent - count), '0');
    } else {
        whole = kept.substr(0, std::size_t(exponent));
        fraction = kept.substr(std::size_t(exponent));
    }
    // The sign comes from signbit, so a negative zero would come out as "-0", which the caller
    // maps to "0".
    return (std::signbit(value) ? "-" : "") + whole + (fraction.empty() ? "" : "," + fraction);
}

} // namespace

TEST(FormatFloatConversion, AgreesWithTheRoundedDecimalExpansionOnManyValues)
{
    // A fixed seed makes each run test the same values, so a failure can be reproduced.
    std::mt19937_64 random(20240517);
    std::uniform_int_distribution<int> decimalsOf(0, 9);
    std::uniform_int_distribution<long long> whole(-2000000000LL, 2000000000LL);
    std::uniform_int_distribution<std::uint64_t> bits;
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        const int decimals = decimalsOf(random);
        double value = 0;
        // Each of the five cases in turn gives a different kind of value: scaled integers,
        // near-halves, large values with a quarter fraction, random bit patterns, and plain
        // integers.
        switch (i % 5) {
        case 0: value = double(whole(random)) / std::pow(10.0, decimalsOf(random)); break;
        // Halves at the last decimal shown, and their neighbours.
        case 1:
            // Adding 0.5 to an integer and dividing by 10^decimals puts a 5 just past the last
            // decimal shown. nextafter then steps one representable value toward zero on every
            // third i, and otherwise away from it, since value*2 has the same sign and a larger
            // magnitude.
            value = (double(whole(random) / 1000) + 0.5) / std::pow(10.0, decimals);
            value = std::nextafter(value, i % 3 == 0 ? 0.0 : value * 2);
            break;
        // Magnitudes reach 2e15, where the quarter lies beyond the 15th significant digit, so the
        // rounding is decided by the 15-digit cap rather than by the decimals.
        case 2: value = double(whole(random)) * 1e6 + 0.25; break;
        case 3: {
            const std::uint64_t pattern = bits(random);
            std::memcpy(&value, &pattern, sizeof value);
            // Infinities, NaNs and extreme magnitudes are swapped for 1/(1..1000), so every value
            // is finite and at most 1e30 in magnitude.
            if (!std::isfinite(value) || std::fabs(value) > 1e30 || std::fabs(value) < 1e-30)
                value = 1.0 / double(1 + (pattern % 1000));
            break;
        }
        default: value = double(whole(random)); break;
        }
        // Builds "0" for 0 decimals and "0." followed by decimals '#' signs otherwise, e.g.
        // "0.###" for 3, matching what ExpandedAndRounded assumes.
        const QString mask =
            QStringLiteral("0") +
            (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('#')) : QString());
        std::string expected = ExpandedAndRounded(value, decimals);
        // Normalizes a signed zero, which FormatFloat writes as plain 0.
        if (expected == "-0")
            expected = "0";
        // ASSERT stops at the first mismatch instead of reporting thousands, and hexfloat prints
        // the exact binary value that failed.
        ASSERT_EQ(FormatFloat(mask, value).toStdString(), expected)
            << std::hexfloat << value << " with " << decimals << " decimals";
        ++checked;
    }
    // Because ASSERT returns early, reaching this count confirms that every iteration ran.
    EXPECT_EQ(checked, 200000);
}

// Exact equality with std::from_chars requires TryStrToFloat to round correctly, not just closely,
// on digits up to 35 long.
TEST(StrToFloatConversion, ReadsAsFromCharsDoesOnManyTexts)
{
    std::mt19937_64 random(77);
    std::uniform_int_distribution<int> digitOf(0, 9);
    std::uniform_int_distribution<int> lengthOf(1, 24);
    std::uniform_int_distribution<int> exponentOf(-40, 40);
    for (int i = 0; i < 100000; ++i) {
        std::string integer, fraction;
        // lengthOf % 12 gives 0 to 11 integer digits, so some texts start with the separator, such
        // as ",123". Every third text has no fraction.
        for (int n = lengthOf(random) % 12; n > 0; --n)
            integer += char('0' + digitOf(random));
        for (int n = i % 3 == 0 ? 0 : lengthOf(random); n > 0; --n)
            fraction += char('0' + digitOf(random));
        // A text with neither part would have nothing to read, so it becomes "0".
        if (integer.empty() && fraction.empty())
            integer = "0";
        const int exponent = i % 4 == 0 ? exponentOf(random) : 0;
        // The reference always uses '.' and an e part, while the text under test uses ',' and adds
        // E only for a nonzero exponent.
        const std::string reference = integer + "." + fraction + "e" + std::to_string(exponent);
        double expected = 0;
        std::from_chars(reference.data(), reference.data() + reference.size(), expected);
        QString text = QString::fromStdString(integer);
        if (!fraction.empty())
            text += QLatin1Char(',') + QString::fromStdString(fraction);
        if (exponent != 0)
            text += QStringLiteral("E%1").arg(exponent);
        double value = -1;
        ASSERT_TRUE(TryStrToFloat(text, value)) << text.toStdString();
        ASSERT_EQ(value, expected) << text.toStdString();
    }
}

TEST(FormatFloatConversion, UsesTheSeparatorsInForce)
{
    FormatSettings fs = CurrentFormatSettings();
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    SetFormatSettings(fs);
    // ',' in the mask is the thousands placeholder, yet the output shows the ',' and '.' now in
    // force, not the mask's characters.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891), QStringLiteral("1,234,567.89"));
}

TEST(RoundingFunctions, RoundHalvesToEvenAndTruncTowardZero)
{
    struct Case
    {
        double value;
        std::int64_t rounded;
        std::int64_t truncated;
    };
    // Round ties to even (2.5 gives 2, 3.5 gives 4), unlike FormatFloat's away-from-zero ties,
    // while Trunc cuts toward zero.
    const Case cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -2},
        {-3.5, -4, -3},
        {2.4999, 2, 2},
        {2.6, 3, 2},
        {-0.4, 0, 0},
        {-2.9, -3, -2},
        {1e15, 1000000000000000, 1000000000000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
        EXPECT_EQ(Trunc(c.value), c.truncated) << c.value;
    }
    // Values outside the int64 range and NaN give the int64 minimum instead of raising.
    const std::int64_t invalid = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Round(1e300), invalid);
    EXPECT_EQ(Round(std::numeric_limits<double>::quiet_NaN()), invalid);
    EXPECT_EQ(Trunc(-1e19), invalid);
    // Frac keeps the sign of its argument, so -2.75 gives -0.75.
    EXPECT_EQ(Frac(2.75), 0.75);
    EXPECT_EQ(Frac(-2.75), -0.75);
}

// ---- Dates ----

TEST(DateEncoding, CountsDaysFromTheLastDayOf1899AndRejectsImpossibleDates)
{
    struct Case
    {
        int y, m, d;
        bool ok;
        double value;
    };
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. Years run from 1 to 9999 under
    // Gregorian leap rules: 1900 and 2100 are not leap years, 1600 and 2000 are. Month and day
    // must exist, so 31 April fails.
    const Case cases[] = {
        {1899, 12, 30, true, 0},      {1899, 12, 29, true, -1},      {1900, 1, 1, true, 2},
        {1, 1, 1, true, -693593},     {3000, 1, 1, true, 401769},    {2000, 2, 29, true, 36585},
        {1600, 2, 29, true, -109512}, {9999, 12, 31, true, 2958465}, {1900, 2, 29, false, 0},
        {2100, 2, 29, false, 0},      {2001, 2, 29, false, 0},       {2000, 4, 31, false, 0},
        {0, 1, 1, false, 0},          {10000, 1, 1, false, 0},       {2000, 13, 1, false, 0},
        {2000, 0, 1, false, 0},       {2000, 1, 0, false, 0},        {-1, 1, 1, false, 0},
    };
    for (const Case &c : cases) {
        double value = 5;
        EXPECT_EQ(TryEncodeDate(c.y, c.m, c.d, value), c.ok) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(value, c.ok ? c.value : 5);
        // Each valid date is decoded with 0.75 of a day added away from zero, to show that the
        // time part never moves the decoded day.
        if (c.ok) {
            int y = 0, m = 0, d = 0;
            // The time of a date before the origin counts backwards from it.
            DecodeDate(c.value >= 0 ? c.value + 0.75 : c.value - 0.75, y, m, d);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(m, c.m);
            EXPECT_EQ(d, c.d);
        }
    }
    // Unlike TryEncodeDate, EncodeDate reports an impossible date by throwing.
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
}

TEST(DateEncoding, DecodesTheOddValues)
{
    struct Case
    {
        double value;
        int y, m, d, h, n, s, ms;
    };
    // Decoding truncates toward zero, so -0.5 stays on the origin day, and the time of a negative
    // value is its absolute fraction. Values before year 1, too large or NaN decode to all zeros.
    // Time decodes to the nearest millisecond, so 0.99999999999 becomes the next midnight.
    const Case cases[] = {
        {-1.25, 1899, 12, 29, 6, 0, 0, 0}, // time of a negative date is |fraction|
        {-0.5, 1899, 12, 30, 12, 0, 0, 0}, // truncated toward zero: still the origin day
        {-693593, 1, 1, 1, 0, 0, 0, 0},
        {-693594, 0, 0, 0, 0, 0, 0, 0},            // before 1 January 0001
        {0.99999999999, 1899, 12, 31, 0, 0, 0, 0}, // rounds to the next midnight
        {1.5 / 86400, 1899, 12, 30, 0, 0, 1, 500},
        {36585.999988425923, 2000, 2, 29, 23, 59, 59, 0},
        {1e300, 0, 0, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Seeding every output with -1 shows that all seven are written, zeros included.
        int y = -1, m = -1, d = -1, h = -1, n = -1, s = -1, ms = -1;
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, ms);
        // Comparing one formatted string puts all seven fields in a single failure message.
        EXPECT_EQ(QString("%1-%2-%3 %4:%5:%6.%7").arg(y).arg(m).arg(d).arg(h).arg(n).arg(s).arg(ms),
                  QString("%1-%2-%3 %4:%5:%6.%7")
                      .arg(c.y)
                      .arg(c.m)
                      .arg(c.d)
                      .arg(c.h)
                      .arg(c.n)
                      .arg(c.s)
                      .arg(c.ms))
            << c.value;
    }
}

TEST(TimeEncoding, TakesTheFractionOfADayAndRejectsImpossibleTimes)
{
    double t = 9;
    EXPECT_TRUE(TryEncodeTime(12, 0, 0, 0, t));
    EXPECT_EQ(t, 0.5);
    EXPECT_TRUE(TryEncodeTime(18, 0, 0, 0, t));
    EXPECT_EQ(t, 0.75);
    // The last millisecond of a day encodes below 1 and decodes back exactly.
    EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, t));
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(t, h, n, s, ms);
    EXPECT_EQ(QString("%1:%2:%3.%4").arg(h).arg(n).arg(s).arg(ms), QStringLiteral("23:59:59.999"));
    // Resetting to 9 shows that the five rejected times below all leave the value untouched.
    t = 9;
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));
    EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, t));
    EXPECT_EQ(t, 9);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateFormatting, WritesPatternsWithTheLocaleSeparators)
{
    // 1 February 2003 at 13:05:09.045, chosen so that day and month differ and every field but the
    // hour has a leading zero.
    const double value = Date(2003, 2, 1) + Time(13, 5, 9, 45);
    struct Case
    {
        const char *format;
        const char *text;
    };
    // Letters d, m, y, h, n, s and z are case-insensitive, and m right after h stands for minutes.
    // Quoted text is copied, and ddddd, c and tt write the locale's short date, date and time, and
    // time.
    const Case cases[] = {
        {"dd/mm/yyyy", "01/02/2003"},
        {"d/m/yy", "1/2/03"},
        {"D/M/Y", "1/2/03"},
        {"yyyy-mm-dd", "2003-02-01"},
        {"ddddd", "01/02/2003"},
        {"hh:nn:ss", "13:05:09"},
        {"h:n:s", "13:5:9"},
        {"h:mm", "13:05"}, // minutes right after the hour
        {"hh:nn:ss.zzz", "13:05:09.045"},
        {"s z", "9 45"},
        {"'day' d", "day 1"},
        {"\"mm\" mm", "mm 02"},
        {"c", "01/02/2003 13:05:09"},
        {"tt", "13:05:09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QLatin1String(c.format), value), QLatin1String(c.text))
            << c.format;

    // '/' and ':' in a pattern are placeholders that take the separators in force, not literal
    // characters.
    FormatSettings fs = CurrentFormatSettings();
    fs.dateSeparator = QLatin1Char('-');
    fs.timeSeparator = QLatin1Char('.');
    SetFormatSettings(fs);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), value),
              QStringLiteral("01-02-2003 13.05"));
}

TEST(DateFormatting, DateTimeAndTimeTextsOfTheLocale)
{
    EXPECT_EQ(DateToStr(Date(2003, 2, 1)), QStringLiteral("01/02/2003"));
    EXPECT_EQ(DateToStr(Date(1, 1, 1)), QStringLiteral("01/01/0001"));
    // A value before year 1 is written from the all-zero decoding.
    EXPECT_EQ(DateToStr(-700000), QStringLiteral("00/00/0000"));
    EXPECT_EQ(TimeToStr(Time(9, 5, 3)), QStringLiteral("09:05:03"));
    EXPECT_EQ(TimeToStr(Date(2003, 2, 1) + Time(9, 5, 3)), QStringLiteral("09:05:03"));
    EXPECT_EQ(DateTimeToStr(Date(2003, 2, 1) + Time(9, 5, 3)),
              QStringLiteral("01/02/2003 09:05:03"));
    // Midnight omits the time, while a time on day 0 still shows the date 30/12/1899.
    EXPECT_EQ(DateTimeToStr(Date(2003, 2, 1)), QStringLiteral("01/02/2003"));
    EXPECT_EQ(DateTimeToStr(0.5), QStringLiteral("30/12/1899 12:00:00"));
    // -1.25 is 29 December at 06:00, because a negative date's time is its absolute fraction.
    EXPECT_EQ(DateTimeToStr(-1.25), QStringLiteral("29/12/1899 06:00:00"));
}

TEST(DateReading, ReadsDatesInTheOrderOfTheShortDateFormat)
{
    const int year = CurrentYear();
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    };
    // Spaces around fields and one trailing separator are accepted. Two fields take the current
    // year, and a three- or four-digit year is used as written, so 003 is year 3. Signs, other
    // separators, a trailing time and more than four year digits are refused.
    const Case cases[] = {
        {"1/2/2003", true, Date(2003, 2, 1)},
        {"01/02/2003", true, Date(2003, 2, 1)},
        {" 1 / 2 / 2003 ", true, Date(2003, 2, 1)},
        {"1/2/2003/", true, Date(2003, 2, 1)},
        {"29/2/2000", true, Date(2000, 2, 29)},
        {"1/2", true, Date(year, 2, 1)},
        {"1/2/0003", true, Date(3, 2, 1)},
        {"1/2/003", true, Date(3, 2, 1)},
        {"31/12/9999", true, Date(9999, 12, 31)},
        {"29/2/2001", false, 0},
        {"31/4/2000", false, 0},
        {"1/13/2003", false, 0},
        {"0/1/2003", false, 0},
        {"1/1/0000", false, 0},
        {"1-2-2003", false, 0},
        {"1/2/", false, 0},
        {"/2/2003", false, 0},
        {"1//2003", false, 0},
        {"1/2/2003x", false, 0},
        {"1/2/20031", false, 0},
        {"12345/1/2000", false, 0},
        {"1/2/2003 10:00", false, 0},
        {"", false, 0},
        {"1", false, 0},
        {"+1/2/2003", false, 0},
    };
    for (const Case &c : cases) {
        double value = 5;
        EXPECT_EQ(TryStrToDate(QLatin1String(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 5) << c.text;
    }
}

TEST(DateReading, TakesYearsOfOneOrTwoDigitsTo1950To2049WhateverTheYearNow)
{
    // StrToDate throws on bad text, so every case text here must be a valid date.
    auto yearOf = [](const QString &text) {
        int y = 0, m = 0, d = 0;
        DecodeDate(StrToDate(text), y, m, d);
        return y;
    };
    // One or two written digits map into 1950 to 2049 whatever the current year, while "075" and
    // "0099" are taken literally.
    const std::pair<const char *, int> cases[] = {
        {"1/1/00", 2000}, {"1/1/0", 2000},    {"1/1/3", 2003},       {"1/1/49", 2049},
        {"1/1/50", 1950}, {"1/1/75", 1975},   {"1/1/99", 1999},      {"1/1/075", 75},
        {"1/1/0099", 99}, {"1/1/1975", 1975}, {"1/1/2075", 2075},
    };
    for (const auto &[text, year] : cases)
        EXPECT_EQ(yearOf(QLatin1String(text)), year) << text;
    // FullYear maps only years below 100 given in 2 digits, so 100 and 2075 pass through
    // unchanged.
    for (const auto &[text, year] : {std::pair{0, 2000}, {49, 2049}, {50, 1950}, {99, 1999},
                                     {100, 100}, {2075, 2075}})
        EXPECT_EQ(FullYear(text, 2), year) << text;
    // Written with three or four digits, a year is the year as written.
    for (const int year : {0, 1, 49, 50, 75, 99})
        for (const int digits : {3, 4})
            EXPECT_EQ(FullYear(year, digits), year) << year << " in " << digits << " digits";
}

TEST(DateReading, FollowsMonthFirstAndYearFirstFormats)
{
    // The order of the short date format picks which field is day, month or year.
    FormatSettings fs = CurrentFormatSettings();
    fs.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    SetFormatSettings(fs);
    EXPECT_EQ(StrToDate(QStringLiteral("2/1/2003")), Date(2003, 2, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("2/1")), Date(CurrentYear(), 2, 1));

    fs.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    fs.dateSeparator = QLatin1Char('-');
    // The separator in force is required when reading, so "2003/2/1" fails after it changes to
    // '-'.
    SetFormatSettings(fs);
    EXPECT_EQ(StrToDate(QStringLiteral("2003-2-1")), Date(2003, 2, 1));
    // Two fields of a year-first format are month and day.
    EXPECT_EQ(StrToDate(QStringLiteral("2-1")), Date(CurrentYear(), 2, 1));
    EXPECT_EQ(DateToStr(Date(2003, 2, 1)), QStringLiteral("2003-02-01"));
    double value = 0;
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2003/2/1"), value));
}

TEST(DateReading, RaisesAConversionErrorNamingTheText)
{
    try {
        StrToDate(QStringLiteral("31/2/2003"));
        FAIL() << "no error raised";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31/2/2003' is not a valid date"));
    }
    try {
        StrToTime(QStringLiteral("25:00"));
        FAIL() << "no error raised";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'25:00' is not a valid time"));
    }
    try {
        StrToDateTime(QStringLiteral("x"));
        FAIL() << "no error raised";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x' is not a valid date and time"));
    }
}

TEST(DateReading, DatesSurviveARoundTripThroughText)
{
    // These days span the whole supported range, from 1 January 0001 to 31 December 9999.
    for (double d : {-693593.0, -1.0, 0.0, 2.0, 36585.0, 401769.0, 2958465.0})
        EXPECT_EQ(StrToDate(DateToStr(d)), d) << d;
    // Steps of 7777777 ms, about 2 h 10 min, give 12 times, cut to whole seconds since TimeToStr
    // writes none.
    for (int ms = 0; ms < 86400000; ms += 7777777) {
        const double t = Time(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
        EXPECT_EQ(StrToTime(TimeToStr(t)), t);
    }
}

TEST(TimeReading, ReadsHoursMinutesSecondsAndMorningOrAfternoon)
{
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    };
    // AM and PM may stand before or after the time in either case. 12 AM is midnight and 12 PM
    // noon, while hour 0 or hours above 12 with PM fail. Digits after ',' count whole
    // milliseconds, so ",5" is 5 ms, not 500. A bare hour is accepted, but a separator with
    // nothing after it is not.
    const Case cases[] = {
        {"10:30", true, Time(10, 30, 0)},
        {"10", true, Time(10, 0, 0)},
        {"10:30:15", true, Time(10, 30, 15)},
        {"0:0:0", true, 0},
        {"23:59:59", true, Time(23, 59, 59)},
        {"10:30:15,250", true, Time(10, 30, 15, 250)},
        {"10:30:15,5", true, Time(10, 30, 15, 5)}, // the digits are a count of milliseconds
        {" 10 : 30 ", true, Time(10, 30, 0)},
        {"10:30 PM", true, Time(22, 30, 0)},
        {"10:30pm", true, Time(22, 30, 0)},
        {"12:00 AM", true, 0},
        {"12 pm", true, Time(12, 0, 0)},
        {"AM 9:15", true, Time(9, 15, 0)},
        {"0:30 PM", false, 0},
        {"13:00 PM", false, 0},
        {"24:00", false, 0},
        {"10:60", false, 0},
        {"10:30:60", false, 0},
        {"10:", false, 0},
        {"10:30:", false, 0},
        {"10:30:15,", false, 0},
        {"10.30", false, 0},
        {"10:30x", false, 0},
        {"", false, 0},
        {":30", false, 0},
    };
    for (const Case &c : cases) {
        double value = 5;
        EXPECT_EQ(TryStrToTime(QLatin1String(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 5) << c.text;
    }

    // Only the separator in force is accepted between fields, so "10.30", rejected above, reads as
    // 10:30 once '.' is set.
    FormatSettings fs = CurrentFormatSettings();
    fs.timeSeparator = QLatin1Char('.');
    SetFormatSettings(fs);
    EXPECT_EQ(StrToTime(QStringLiteral("10.30")), Time(10, 30, 0));
}

TEST(DateTimeReading, ReadsADateWithAnOptionalTimeOrATimeAlone)
{
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    };
    // A time follows the date after a space, or stands alone. The date may omit the year. A time
    // is added away from zero for dates before the origin, so 29/12/1899 06:00 gives -1.25.
    const Case cases[] = {
        {"1/2/2003 10:30", true, Date(2003, 2, 1) + Time(10, 30, 0)},
        {"1/2/2003", true, Date(2003, 2, 1)},
        {"1/2/2003 ", true, Date(2003, 2, 1)},
        {"1/2 10:30", true, Date(CurrentYear(), 2, 1) + Time(10, 30, 0)},
        {"10:30", true, Time(10, 30, 0)},
        {"29/12/1899 06:00", true, -1.25}, // before the origin the time counts backwards
        {"1/2/2003 25:00", false, 0},
        {"1/2/2003 10:30xyz", false, 0},
        {"1/2/2003x", false, 0},
        {"31/2/2003 10:00", false, 0},
        {"-", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        double value = 5;
        EXPECT_EQ(TryStrToDateTime(QLatin1String(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 5) << c.text;
    }
}

TEST(ClockReading, NowIsTodaysDateWithTheTimeOfDay)
{
    // Taking the date before and after Now lets the test pass even if midnight falls between the
    // calls.
    const QDate before = QDate::currentDate();
    const double now = Now();
    const QDate after = QDate::currentDate();
    int y = 0, m = 0, d = 0;
    DecodeDate(now, y, m, d);
    const QDate decoded(y, m, d);
    EXPECT_TRUE(decoded == before || decoded == after);
    EXPECT_GE(now, std::floor(now));
    EXPECT_LT(now - std::floor(now), 1.0);
}

TEST(ConversionRobustness, ArbitraryTextsAndMasksNeverBreakTheConversions)
{
    // The characters are those that parsers and masks treat specially, so random texts hit many
    // paths at once.
    const QString alphabet = QStringLiteral("0123456789#.,;:/-+ eE$xXaApPmM'\"dhnsyzct");
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        // A linear congruential generator with a fixed seed gives the same 3000 texts on every
        // run, using bits 16 to 30 of the state.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // The values include extremes, subnormals, a date before year 1 and values near a day
    // boundary, for the formatters.
    const double values[] = {0,     -0.5,    1e308, -1e-320, 123.456, 2958465.99999,
                             -1e10, 86400.5, 1e-5,  -693594, 1e20,    0.9999999999};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = next() % 14;
        for (int i = 0; i < length; ++i)
            text += alphabet.at(next() % alphabet.size());
        int integer = 0;
        double real = 0;
        // Results are ignored: the test checks only that no call throws or crashes, since an
        // exception would fail it.
        TryStrToInt(text, integer);
        TryStrToFloat(text, real);
        TryStrToDate(text, real);
        TryStrToTime(text, real);
        TryStrToDateTime(text, real);
        const double value = values[round % std::size(values)];
        FormatFloat(text, value);
        FormatDateTime(text, value);
    }
    // Reached only when all 3000 rounds finished without an exception escaping any conversion.
    SUCCEED();
}
