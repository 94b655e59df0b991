#include "expr/Funciones.h"

#include "expr/CodComp.h"
#include "platform/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double NoValue = -1e300;
constexpr double DontKnow = ExprDontKnowValue;
constexpr double NoAnswer = ExprNoAnswerValue;
constexpr double Empty = ExprEmptyValue;

using Values = std::vector<double>;

TEST(ListFunctions, ApplyTheirOwnRulesToSpecialValues)
{
    const struct
    {
        const char *name;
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
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(c.function(c.values, c.strict), c.expected) << c.name;
}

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
        int at = -2;
        EXPECT_EQ(ListMaximum(c.values, at), c.maximum) << c.name;
        EXPECT_EQ(at, c.maximumAt) << c.name;
        at = -2;
        EXPECT_EQ(ListMinimum(c.values, at), c.minimum) << c.name;
        EXPECT_EQ(at, c.minimumAt) << c.name;
    }
}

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
        {2, 2.375, 2.38},    {0, -2.7, -2},
        {0, 2.5, 3},         {0, 2.4999, 2},
        {0, -2.5, -2},       {1, 0.05, 0.1},
        {-3, 7.6, 8},        {3, 1.0005, 1.001},
        {9, 1.5e-9, 2e-9},   {2, 21474836.475, 21474836.48},
        {12, 0.5, 0.5},      {0, 1e300, 1e300},
        {400, 0.123, 0.123},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.decimals, c.value), c.expected)
            << c.decimals << " " << c.value;
    EXPECT_EQ(IntPower(10, 3), 1000);
    EXPECT_EQ(IntPower(10, 0), 1);
    EXPECT_EQ(RoundHalfUp(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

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
        const double result = c.opcode <= Op::DIAS ? DateDifference(c.opcode, c.first, c.second)
                                                   : TimeDifference(c.opcode, c.first, c.second);
        EXPECT_EQ(result, c.expected) << c.name;
    }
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
    EXPECT_EQ(compute(Op::CREAMES, 10000, 1), NoValue);
    EXPECT_EQ(compute(Op::CREAMES, 1e30, 1), NoValue);
    EXPECT_EQ(compute(Op::CREAH, 3600 * 23 + 59 * 60 + 59, 0),
              vexaldrin::EncodeTime(23, 59, 59, 0));
    EXPECT_EQ(compute(Op::CREAH, 24 * 3600, 0), NoValue);
    EXPECT_EQ(compute(Op::CREAH, 1e300, 0), NoValue);
    EXPECT_EQ(compute(Op::EXTFEC, vexaldrin::EncodeDate(1999, 7, 4), 1), 7);
    EXPECT_EQ(compute(Op::EXTHOR, vexaldrin::EncodeTime(7, 8, 9, 0), 2), 9);
    EXPECT_EQ(compute(Op::EXTFEC, -1e299, 0), NoValue);
}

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
    EXPECT_FALSE(ComputeNumericFunction(Op::MENCIO, 1, 1, result));
    EXPECT_FALSE(ComputeNumericFunction(Op::CONV, 1, 1, result));
}

} // namespace
