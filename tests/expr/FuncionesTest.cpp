/*
 * Checks the list, rounding, date-time and numeric helpers of the expression evaluator, mostly
 * through tables of cases held in local struct arrays, with each case's name streamed into its
 * failure message. The special markers (don't-know, no-answer, empty) and the missing result
 * NoValue are shared constants. List functions take a strict flag that decides whether a special
 * empties the whole result or is skipped. Exhaustive sweeps compare rounding and truncation with
 * the same operation done on the decimal digits in integers, counting mismatches but reporting
 * only the first ten or twelve so that a systematic fault does not flood the output.
 */
#include "expr/Funciones.h"

#include "expr/CodComp.h"
#include "platform/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every failure checked below must come back as exactly this value, because results are compared
// with EXPECT_EQ or EXPECT_DOUBLE_EQ against it.
constexpr double NoValue = -1e300;
// The three special markers come from the library's own constants, so the cases hold whatever
// values the evaluator uses for them.
constexpr double DontKnow = ExprDontKnowValue;
constexpr double NoAnswer = ExprNoAnswerValue;
constexpr double Empty = ExprEmptyValue;

using Values = std::vector<double>;

// In strict mode a special or a NoValue makes sum, mean and variance NoValue. In lenient mode
// specials are skipped, so {1, 2, DontKnow} sums to 3. A lenient sum with nothing usable is 0,
// while mean and deviation give NoValue. Variance is the population one: {1, 3} has mean 2 and
// squared deviations 1 and 1, and 2 / 2 = 1.
TEST(ListFunctions, ApplyTheirOwnRulesToSpecialValues)
{
    const struct
    {
        const char *name;
        // Each list function takes the values as a span plus the strict flag.
        double (*function)(std::span<const double>, bool);
        Values values;
        bool strict;
        double expected;
    } cases[] = {
        {"sum", ListSum, {1, 2, 3}, true, 6},
        {"strict sum with a special", ListSum, {1, 2, DontKnow}, true, NoValue},
        {"strict sum with a missing result", ListSum, {1, NoValue}, true, NoValue},
        {"lenient sum", ListSum, {1, 2, DontKnow}, false, 3},
        {"lenient sum of nothing usable", ListSum, {DontKnow}, false, 0},
        {"mean", ListMean, {2, 4}, true, 3},
        {"lenient mean of nothing usable", ListMean, {Empty, NoAnswer}, false, NoValue},
        {"variance", ListVariance, {1, 3}, false, 1},
        {"variance of equal values", ListVariance, {0.1, 0.1, 0.1}, false, 0},
        {"variance of one value", ListVariance, {5}, true, 0},
        {"strict variance", ListVariance, {1, 3, Empty}, true, NoValue},
        {"standard deviation", ListStdDev, {1, 3}, true, 1},
        {"standard deviation of nothing usable", ListStdDev, {Empty}, false, NoValue},
        {"standard deviation of equal values", ListStdDev, {0.7, 0.7, 0.7, 0.7}, false, 0},
    };
    // EXPECT_DOUBLE_EQ against an expected 0 allows only a result within four ULPs of zero, so
    // equal values such as three 0.1s must leave no rounding residue in the variance.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(c.function(c.values, c.strict), c.expected) << c.name;
}

// Population variance worked out in long double, two passes over the values.
double TwoPassVariance(const Values &values)
{
    long double sum = 0;
    for (const double value : values)
        sum += value;
    // Dividing by the count rather than count - 1 gives the population variance. Callers pass at
    // least one value.
    const long double mean = sum / values.size();
    // The second pass subtracts the long double mean before squaring, so small spreads between
    // large values survive instead of cancelling in a sum of squares.
    long double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    return static_cast<double>(squares / values.size());
}

// For 123456789 to 123456819 in steps of ten, the deviations -15, -5, 5 and 15 square to 225, 25,
// 25 and 225. That sums to 500, and 500 / 4 = 125. No case holds a special, so strict and lenient
// modes must agree. Overflowing spreads and sums must give NoValue, not an infinity.
TEST(ListFunctions, VarianceKeepsSmallSpreadsOfLargeValuesAndFailsOnOverflow)
{
    // Day numbers of 2021 a minute or a few seconds apart.
    const double day = 44197.5;
    // A minute is 1/1440 of a day and a second 1/86400, so these cases test spreads far below the
    // size of the day number.
    const double minute = 1.0 / 1440;
    const double second = 1.0 / 86400;
    const struct
    {
        const char *name;
        Values values;
        double variance; // 0 for the long double two-pass value
    } cases[] = {
        {"large values ten apart", {123456789, 123456799, 123456809, 123456819}, 125},
        {"three large values", {123456789, 123456799, 123456809}, 200.0 / 3},
        {"large values one apart", {987654321, 987654322}, 0.25},
        {"day numbers a minute apart", {day, day + minute, day + 2 * minute, day + 3 * minute}, 0},
        {"day numbers seconds apart", {day, day + 5 * second, day + 7 * second}, 0},
        {"large equal values", {123456789.25, 123456789.25, 123456789.25}, 0},
        {"equal values whose squares overflow", {1e200, 1e200}, 0},
        {"values whose spread overflows", {1e200, -1e200}, NoValue},
        {"values whose sum overflows", {1e308, 1.5e308, -1e308}, NoValue},
    };
    for (const auto &c : cases) {
        // A nonzero table variance is used as given. A zero means equal end values, whose exact
        // answer is 0, or else the long double two-pass reference. For example, {1e200, 1e200}
        // takes 0, and the day-number cases take TwoPassVariance.
        const double expected = c.variance != 0                       ? c.variance
                                : c.values.front() == c.values.back() ? 0
                                                                      : TwoPassVariance(c.values);
        for (const bool strict : {true, false}) {
            const double variance = ListVariance(c.values, strict);
            const double deviation = ListStdDev(c.values, strict);
            // Zero and NoValue must match exactly. Any other result needs to agree only to a
            // relative 1e-12, and the deviation is checked against the square root of the same
            // reference.
            if (expected <= NoValue || expected == 0) {
                EXPECT_EQ(variance, expected) << c.name;
                EXPECT_EQ(deviation, expected) << c.name;
            } else {
                EXPECT_NEAR(variance, expected, expected * 1e-12) << c.name;
                EXPECT_NEAR(deviation, std::sqrt(expected), std::sqrt(expected) * 1e-12) << c.name;
            }
        }
    }
}

// Each function returns the extreme and writes its zero-based position to the reference argument,
// or -1 when no value counts. Ties keep the first position: in {3, 7, 7, 1} the maximum is at 1.
// With only specials, or no values at all, the maximum is NoValue and the minimum 1e300.
TEST(ListFunctions, FindTheExtremesAndTheirPositions)
{
    const struct
    {
        const char *name;
        Values values;
        double maximum;
        int maximumAt;
        double minimum;
        int minimumAt;
    } cases[] = {
        {"plain", {3, 7, 7, 1}, 7, 1, 1, 3},
        {"ties keep the first", {2, 2}, 2, 0, 2, 0},
        {"specials only", {DontKnow, NoAnswer, Empty}, NoValue, -1, 1e300, -1},
        {"nothing", {}, NoValue, -1, 1e300, -1},
        {"a missing result then a value", {NoValue, 5}, 5, 1, 5, 1},
        {"a value then a missing result", {5, NoValue}, 5, 0, NoValue, 0},
        {"negative values", {-3, -1, -2}, -1, 1, -3, 0},
    };
    for (const auto &c : cases) {
        // Preset to -2, a value no function is expected to write, so a function that leaves the
        // position untouched fails.
        int at = -2;
        EXPECT_EQ(ListMaximum(c.values, at), c.maximum) << c.name;
        EXPECT_EQ(at, c.maximumAt) << c.name;
        at = -2;
        EXPECT_EQ(ListMinimum(c.values, at), c.minimum) << c.name;
        EXPECT_EQ(at, c.minimumAt) << c.name;
    }
}

// The range is maximum minus minimum: 9 - 1 = 8. The top gap is the highest value minus the next
// distinct one below it, so {9, 9, 1} gives 8 and a list with no second distinct value gives 0.
// The product skips specials (2 * 3 = 6) and gives NoValue only when every entry is special, while
// an empty list or a lone NoValue gives 1.
TEST(ListFunctions, MeasureRangesGapsAndProducts)
{
    EXPECT_EQ(ListRange(Values{1, 5, 9}), 8);
    EXPECT_EQ(ListRange(Values{4}), 0);
    EXPECT_EQ(ListRange(Values{DontKnow}), NoValue);
    EXPECT_EQ(ListTopGap(Values{1, 5, 9}), 4);
    EXPECT_EQ(ListTopGap(Values{9, 9, 1}), 8);
    EXPECT_EQ(ListTopGap(Values{5, 5}), 0);
    EXPECT_EQ(ListTopGap(Values{5}), 0);
    EXPECT_EQ(ListTopGap(Values{DontKnow}), 0);
    EXPECT_EQ(ListProduct(Values{2, DontKnow, 3}), 6);
    EXPECT_EQ(ListProduct(Values{DontKnow, NoAnswer}), NoValue);
    EXPECT_EQ(ListProduct(Values{NoValue}), 1) << "a missing result is no special answer";
    EXPECT_EQ(ListProduct(Values{}), 1);
}

TEST(Rounding, RoundsHalfUpAndTruncatesNegativeValues)
{
    const struct
    {
        int decimals;
        double value;
        double expected;
    } cases[] = {
        {2, 2.375, 2.38},
        {0, -2.7, -2},
        {0, 2.5, 3},
        {0, 2.4999, 2},
        {0, -2.5, -2},
        {1, 0.05, 0.1},
        {-3, 7.6, 8},
        {3, 1.0005, 1.001},
        {9, 1.5e-9, 2e-9},
        {2, 21474836.475, 21474836.48},
        {12, 0.5, 0.5},
        {0, 1e300, 1e300},
        {400, 0.123, 0.123},
        {2, 1.005, 1.01},
        {2, 0.145, 0.15},
        {2, 2.445, 2.45},
        {2, -0.29, -0.29},
        {2, 1.0049999999999999, 1.01},
        {2, 1.0049999, 1},
        // Typed with 16 digits, more than a double holds for a decimal value: read to 15.
        {15, 0.1234567890123455, 0.123456789012345},
        {14, 0.1234567890123455, 0.12345678901235},
        {3, 4.0000000000000004e-4, 0},
        {1, 1e-20, 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.decimals, c.value), c.expected)
            << c.decimals << " " << c.value;
    // RoundHalfUp(-0.5) giving 0 means ties go toward plus infinity. RoundHalfEven sends ties to
    // the even neighbour for either sign.
    EXPECT_EQ(IntPower(10, 3), 1000);
    EXPECT_EQ(IntPower(10, 0), 1);
    EXPECT_EQ(RoundHalfUp(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

// Every value typed with three decimals, 0,000 to 9,999 and its negative, to 0, 1 and 2
// decimals, against the same rounding done on the digits in integers: a positive value rounds a
// half up, a negative one is cut toward zero. The typed text reads as the double nearest to its
// digits, which k / 1000.0 is.
TEST(Rounding, EveryValueOfThreeDecimalsRoundsAsItsDigits)
{
    // Mismatches are counted across every decimal count, and the test fails at the end if any
    // occurred.
    int wrong = 0;
    for (int decimals = 0; decimals <= 2; ++decimals) {
        const int unit = decimals == 0 ? 1000 : decimals == 1 ? 100 : 10; // 10^(3 - decimals)
        const int scale = 1000 / unit;                                    // 10^decimals
        for (int k = 0; k <= 9999; ++k) {
            const int quotient = k / unit;
            // up is 1 when the dropped digits are at least half a unit. For k = 2375 at 2
            // decimals, unit is 10 and k % 10 is 5; since 2 * 5 >= 10, the result is (237 + 1) /
            // 100 = 2.38.
            const int up = 2 * (k % unit) >= unit ? 1 : 0;
            const double positive = double(quotient + up) / scale;
            // A negative value keeps only the quotient: -2.375 to 2 decimals is -2.37.
            const double negative = -(double(quotient) / scale);
            const double value = k / 1000.0;
            if (RoundToDecimals(decimals, value) != positive) {
                // Only the first ten mismatches are reported, but all of them are counted.
                if (++wrong <= 10)
                    ADD_FAILURE() << k << "/1000 to " << decimals << " decimals gives "
                                  << RoundToDecimals(decimals, value) << ", not " << positive;
            }
            // k = 0 is skipped because -0.0 would repeat the positive check.
            if (k > 0 && RoundToDecimals(decimals, -value) != negative) {
                if (++wrong <= 10)
                    ADD_FAILURE() << "-" << k << "/1000 to " << decimals << " decimals gives "
                                  << RoundToDecimals(decimals, -value) << ", not " << negative;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// TRUNCA, DECIMALES and REDONDEA of computed values, v*100 and v/100 for every v from 0,00 to
// 99,99 and their negatives, against the same operations on the decimal digits in integers: a
// product such as 0,29*100 is held as 28,999999999999996 and must cut as the 29 it shows.
TEST(Rounding, ComputedValuesTruncateAndRoundAsTheirDigitsRead)
{
    // ComputeNumericFunction returns false for an opcode it does not handle, so each call here
    // also asserts that the opcode is handled before handing back the result.
    const auto compute = [](std::uint8_t opcode, double x, double y) {
        double result = 0;
        EXPECT_TRUE(ComputeNumericFunction(opcode, x, y, result));
        return result;
    };
    int wrong = 0;
    // Failures are counted, and only the first twelve are described.
    const auto check = [&wrong](const char *what, int k, double sign, double got, double expected) {
        if (got != expected && ++wrong <= 12)
            ADD_FAILURE() << what << " of " << (sign < 0 ? "-" : "") << k << "/100 gives " << got
                          << ", not " << expected;
    };
    for (int k = 0; k <= 9999; ++k) {
        const double v = k / 100.0;
        for (const double sign : {1.0, -1.0}) {
            // v*100 is k exactly in decimals: no fraction to cut or round.
            const double product = sign * v * 100;
            // TRUNCA must give the whole k and DECIMALES must give 0 even when the product is held
            // just below k, as 0.29 * 100 is.
            check("TRUNCA(v*100)", k, sign, compute(Op::TRUNCA, product, 0), sign * k);
            check("DECIMALES(v*100)", k, sign, compute(Op::DECIM, product, 0), 0);
            check("REDONDEA(v*100;0)", k, sign, compute(Op::REDON, product, 0), sign * k);
            // v/100 is k/10000: no whole part, the fraction is k/10000 itself.
            const double quotient = sign * v / 100;
            check("TRUNCA(v/100)", k, sign, compute(Op::TRUNCA, quotient, 0), 0);
            // With no whole part, DECIMALES returns the value itself, sign included.
            check("DECIMALES(v/100)", k, sign, compute(Op::DECIM, quotient, 0),
                  sign * (k / 10000.0));
            // To 0 to 3 decimals: a positive value rounds a half up, a negative one is cut.
            for (int decimals = 0; decimals <= 3; ++decimals) {
                // unit is 10^(4 - decimals). Take k = 1234, so the quotient is 0.1234. At 2
                // decimals, unit and scale are both 100, and kept is 12 + (2 * 34 >= 100 ? 1 : 0)
                // = 12, which gives 0.12. A negative sign never adds the round-up, so it cuts
                // toward zero.
                const int unit = int(std::lround(std::pow(10, 4 - decimals)));
                const int scale = 10000 / unit;
                const int kept = k / unit + (sign > 0 && 2 * (k % unit) >= unit ? 1 : 0);
                check("REDONDEA(v/100;n)", k, sign, compute(Op::REDON, quotient, decimals),
                      sign * (double(kept) / scale));
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Beyond 1e15 the whole part needs every digit: nothing is cut from it.
    EXPECT_EQ(compute(Op::TRUNCA, 1234567890123456.5, 0), 1234567890123456.0);
    EXPECT_EQ(compute(Op::DECIM, 1234567890123456.5, 0), 0.5);
    // A magnitude as large as 1e300 has no fraction, so TRUNCA returns it unchanged and DECIMALES
    // returns 0.
    EXPECT_EQ(compute(Op::TRUNCA, 1e300, 0), 1e300);
    EXPECT_EQ(compute(Op::DECIM, -1e300, 0), 0);
}

// Years and months count the calendar boundaries crossed, not full spans. For example, 31/12/2000
// to 1/1/2001 is one year, and 15/11/2000 to 1/2/2002 is (2002 - 2000) * 12 + (2 - 11) = 15
// months. Days round half to even: 1/1 18:00 to 3/1 06:00 is 1.5 days, which gives 2. Hours,
// minutes and seconds use only the time of day, so 23:00 to 01:00 is -22. A date before the
// calendar or an impossible time gives NoValue.
TEST(DateFunctions, CountCalendarUnitsBetweenDates)
{
    const auto date = [](int y, int m, int d) { return vexaldrin::EncodeDate(y, m, d); };
    const auto time = [](int h, int n, int s) { return vexaldrin::EncodeTime(h, n, s, 0); };
    const struct
    {
        const char *name;
        std::uint8_t opcode;
        double first;
        double second;
        double expected;
    } cases[] = {
        {"years across new year", Op::ANYOS, date(2000, 12, 31), date(2001, 1, 1), 1},
        {"years backward", Op::ANYOS, date(2005, 6, 1), date(2001, 1, 1), -4},
        {"months across a month end", Op::MESES, date(2001, 1, 31), date(2001, 2, 1), 1},
        {"months across years", Op::MESES, date(2000, 11, 15), date(2002, 2, 1), 15},
        {"days", Op::DIAS, date(2001, 1, 31), date(2001, 2, 1), 1},
        {"days round halves to even", Op::DIAS, 0, 2.5, 2},
        {"days with times", Op::DIAS, date(2001, 1, 1) + 0.75, date(2001, 1, 3) + 0.25, 2},
        {"hours", Op::HORAS, time(23, 0, 0), time(1, 0, 0), -22},
        {"hours ignore dates", Op::HORAS, date(2001, 1, 1) + time(8, 0, 0), time(9, 0, 0), 1},
        {"minutes", Op::MINUT, time(10, 50, 0), time(11, 5, 0), 15},
        {"seconds", Op::SEGUN, time(10, 59, 59), time(11, 0, 1), 2},
        {"a date before the calendar", Op::ANYOS, -700000, date(2000, 1, 1), NoValue},
        {"an impossible time", Op::HORAS, 1e200, 0, NoValue},
    };
    for (const auto &c : cases) {
        // The routing assumes that every date-unit opcode is numbered at or below Op::DIAS and
        // every time-unit opcode above it.
        const double result = c.opcode <= Op::DIAS ? DateDifference(c.opcode, c.first, c.second)
                                                   : TimeDifference(c.opcode, c.first, c.second);
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

// Date-times exactly N and a half days apart, at every hour of the first: the difference is
// counted in whole seconds, so the half is exact and rounds to the even neighbour, however the
// binary fractions of the two times fall.
TEST(DateFunctions, DaysBetweenDateTimesAHalfDayApartRoundHalvesToEven)
{
    using vexaldrin::EncodeDate;
    using vexaldrin::EncodeTime;
    // 18/9/1952 20:00 to 24/5/1992 08:00 is expected as 14492, the even neighbour of a half-day
    // difference.
    EXPECT_EQ(DateDifference(Op::DIAS, EncodeDate(1952, 9, 18) + EncodeTime(20, 0, 0, 0),
                             EncodeDate(1992, 5, 24) + EncodeTime(8, 0, 0, 0)),
              14492);
    int wrong = 0;
    for (int i = 0; i < 60; ++i) {
        // Stepping 331 days spreads the start dates over decades. The span 17 + 251 * i alternates
        // between odd and even because 251 is odd.
        const double firstDay = EncodeDate(1950, 1, 1) + 331.0 * i;
        const int days = 17 + 251 * i; // even and odd spans
        for (int hour = 0; hour < 24; ++hour) {
            const double first = firstDay + EncodeTime(hour, 0, 0, 0);
            // When the hour plus twelve passes 24, later / 24 adds the extra day and later % 24
            // gives the hour on that day.
            const int later = hour + 12;
            const double second = firstDay + days + later / 24 + EncodeTime(later % 24, 0, 0, 0);
            // N and a half rounds to the even neighbour. For example, 17.5 gives 18 and 268.5
            // gives 268.
            const double expected = days % 2 == 0 ? days : days + 1;
            const double got = DateDifference(Op::DIAS, first, second);
            if (got != expected && ++wrong <= 10)
                ADD_FAILURE() << days << ",5 days from hour " << hour << " gives " << got;
            // Swapping the dates must give the exact negation, so rounding half to even is
            // symmetric around zero.
            const double back = DateDifference(Op::DIAS, second, first);
            if (back != -expected && ++wrong <= 10)
                ADD_FAILURE() << "-" << days << ",5 days from hour " << later % 24 << " gives "
                              << back;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Before 30/12/1899 a date-time is held as its day minus its time of day (29/12/1899 06:00 is
// -1,25); differences count the moments, on both sides of the origin and across it.
TEST(DateFunctions, DaysBetweenDateTimesCountTheirMomentsBeforeTheOrigin)
{
    // Builds the stored form: for a negative day the time is subtracted, so day -1 at 06:00 is
    // -1.25.
    const auto held = [](int day, int hour) {
        const double time = vexaldrin::EncodeTime(hour, 0, 0, 0);
        return day < 0 ? day - time : day + time;
    };
    int wrong = 0;
    // Days -3 to 2, at every third hour on both sides, cover pairs before the origin, after it and
    // across it.
    for (int day1 = -3; day1 <= 2; ++day1)
        for (int hour1 = 0; hour1 < 24; hour1 += 3)
            for (int day2 = -3; day2 <= 2; ++day2)
                for (int hour2 = 0; hour2 < 24; hour2 += 3) {
                    // The expected count is the whole-hour difference over 24, rounded half to
                    // even. For day -1 06:00 to day 0 06:00, that is 24 / 24 = 1.
                    const int hours = (day2 - day1) * 24 + hour2 - hour1;
                    const double expected = RoundHalfEven(hours / 24.0);
                    const double got =
                        DateDifference(Op::DIAS, held(day1, hour1), held(day2, hour2));
                    if (got != expected && ++wrong <= 10)
                        ADD_FAILURE()
                            << "day " << day1 << " " << hour1 << ":00 to day " << day2 << " "
                            << hour2 << ":00 gives " << got << ", not " << expected;
                }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(DateDifference(Op::DIAS, held(-1, 6), held(0, 6)), 1);
}

TEST(DateFunctions, BuildDatesAndTimesFromParts)
{
    const auto compute = [](std::uint8_t opcode, double x, double y) {
        double result = 0;
        EXPECT_TRUE(ComputeNumericFunction(opcode, x, y, result));
        return result;
    };
    // CREARFECHA(2001; 2; 30): the day before 1 February, plus 30 days, is 2 March.
    EXPECT_EQ(compute(Op::CREAF, compute(Op::CREAMES, 2001, 2) + 30, 0),
              vexaldrin::EncodeDate(2001, 3, 2));
    EXPECT_EQ(compute(Op::CREAMES, 2000.5, 1), vexaldrin::EncodeDate(1999, 12, 31))
        << "the year rounds half to even";
    // Years of 10000 and above, including one too large for an integer, give NoValue.
    EXPECT_EQ(compute(Op::CREAMES, 10000, 1), NoValue);
    EXPECT_EQ(compute(Op::CREAMES, 1e30, 1), NoValue);
    // CREAH builds a time from a count of seconds. The largest accepted count is 86399, which is
    // 23:59:59; 86400 and beyond give NoValue.
    EXPECT_EQ(compute(Op::CREAH, 3600 * 23 + 59 * 60 + 59, 0),
              vexaldrin::EncodeTime(23, 59, 59, 0));
    EXPECT_EQ(compute(Op::CREAH, 24 * 3600, 0), NoValue);
    EXPECT_EQ(compute(Op::CREAH, 1e300, 0), NoValue);
    // The second argument picks the part: 1 takes the month from a date, and 2 takes the seconds
    // from a time.
    EXPECT_EQ(compute(Op::EXTFEC, vexaldrin::EncodeDate(1999, 7, 4), 1), 7);
    EXPECT_EQ(compute(Op::EXTHOR, vexaldrin::EncodeTime(7, 8, 9, 0), 2), 9);
    EXPECT_EQ(compute(Op::EXTFEC, -1e299, 0), NoValue);
}

// Each fault must still count as handled, returning true with NoValue. The table covers division
// by zero, overflowing sums and products, a power of a negative base to 0.5, 0 to a negative
// power, exp(710) overflowing a double, logs of non-positive values, the square root of -1, RAIZN
// with n = 0 or of -8, and a RANDOM bound of 1e20.
TEST(NumericFunctions, GiveTheMissingResultForEveryFault)
{
    const struct
    {
        std::uint8_t opcode;
        double x;
        double y;
    } faults[] = {
        {Op::RDIVI, 1, 0},         {Op::RDIVI, 0, 0},     {Op::RSUM, 1e308, 1e308},
        {Op::RMULT, 1e200, 1e200}, {Op::POWER, -2, 0.5},  {Op::POWER, 0, -2},
        {Op::EXPON, 710, 0},       {Op::LN, 0, 0},        {Op::LN, -1, 0},
        {Op::LOG, -5, 0},          {Op::RAIZC, -1, 0},    {Op::RAIZN, 0, 8},
        {Op::RAIZN, 2, -8},        {Op::RANDOM, 1e20, 0},
    };
    for (const auto &f : faults) {
        double result = 0;
        ASSERT_TRUE(ComputeNumericFunction(f.opcode, f.x, f.y, result));
        EXPECT_EQ(result, NoValue) << OpcodeName(f.opcode).toStdString() << " " << f.x;
    }
    double result = 0;
    // MENCIO and CONV are not computed here, so the call returns false.
    EXPECT_FALSE(ComputeNumericFunction(Op::MENCIO, 1, 1, result));
    EXPECT_FALSE(ComputeNumericFunction(Op::CONV, 1, 1, result));
}

} // namespace
