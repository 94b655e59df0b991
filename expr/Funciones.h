#pragma once

// The built-in numeric functions ("funciones") of the expression language: list statistics, date
// and time arithmetic, rounding and the other mathematical functions.

#include "expr/CodComp.h"

#include <cstdint>
#include <span>

// The built-in functions of the expression language that compute a number from numbers: list
// statistics, date and time arithmetic, rounding and the other mathematical functions. Every
// one of them answers -1e300 (the missing result) where it has no value; none of them raises.

// ---- statistics over a list of arguments ---------------------------------------------------
// A value is usable when it is above -1e300. The strict forms give -1e300 as soon as one
// argument is at or below -1e300.

// The largest usable value and its 0-based position (the first on ties); -1e300 and -1 when
// there is none.
double ListMaximum(std::span<const double> values, int &position);
// The smallest value; special answers are skipped, a missing result makes the result missing
// until a later usable value replaces it. +1e300 and position -1 when nothing was usable.
double ListMinimum(std::span<const double> values, int &position);
// Largest minus smallest usable value; -1e300 when there is none.
double ListRange(std::span<const double> values);
// Largest usable value minus the largest usable value below it; 0 when there is no such pair.
double ListTopGap(std::span<const double> values);
double ListSum(std::span<const double> values, bool strict);
double ListMean(std::span<const double> values, bool strict);
// Population variance and standard deviation.
double ListVariance(std::span<const double> values, bool strict);
double ListStdDev(std::span<const double> values, bool strict);
// The second pass of a population variance: the deviations of the values from the mean of the
// first pass (sum / count), with the correction for the rounding of that mean, so that a small
// spread of large values (values near 1.2e8 a few units apart, day numbers a few seconds apart)
// keeps its digits. Fed the same values, in the same order, as the first pass.
class TDeviationSums
{
public:
    TDeviationSums(double count, double sum) : m_count(count), m_mean(sum / count) {}
    void Add(double value)
    {
        const double deviation = value - m_mean;
        m_deviations += deviation;
        m_squares += deviation * deviation;
    }
    // The population variance; -1e300 when it overflows.
    double Variance() const;
    // The mean the variance is centred on: the first pass's mean with its rounding corrected.
    double CorrectedMean() const { return m_mean + m_deviations / m_count; }

private:
    double m_count;
    double m_mean;
    double m_deviations = 0;
    double m_squares = 0;
};
// Product of the usable values (1 when none); -1e300 when every argument is a special answer.
double ListProduct(std::span<const double> values);

// ---- dates and times -----------------------------------------------------------------------

// AÑOS, MESES and DIAS from the first date to the second (opcodes 43-45); -1e300 for a date
// that cannot be decoded or another opcode.
double DateDifference(std::uint8_t opcode, double first, double second);
// HORAS, MINUTOS and SEGUNDOS between the times of day (opcodes 46-48).
double TimeDifference(std::uint8_t opcode, double first, double second);

// ---- rounding ------------------------------------------------------------------------------

// base to the exponent by repeated multiplication (1 for an exponent of 0 or less).
std::int64_t IntPower(std::int64_t base, int exponent);
// Halves up for positive values; a negative value is truncated toward zero (its fraction is
// negative, hence below one half).
double RoundHalfUp(double value);
// TRUNCA, DECIMALES and REDONDEA work on the value's decimal digits, 15 significant ones (the
// precision a double holds for a decimal value) below 1e15: a computed value is cut as it shows,
// so TRUNCA(0,29*100) is 29, and a typed value as it was typed.
// REDONDEA: the value rounded half up to n decimals (to an integer for n of 0 or less), a
// negative value cut toward zero: 1,005 to 2 decimals is 1,01, though its double lies just below
// the half.
double RoundToDecimals(int decimals, double value);
// TRUNCA: the whole part, toward zero.
double TruncateDecimal(double value);
// DECIMALES: the digits after the decimal separator, with the sign of the value.
double DecimalFraction(double value);
// Nearest integer, halves to even, kept as a double (no range limit).
double RoundHalfEven(double value);

// ---- the functions of one or two numbers ---------------------------------------------------

// The arithmetic opcodes, the mathematical functions and the date and time functions that need
// nothing but their two operands (x the first, y the second). The result is the missing result
// for a domain error, a zero division, an overflow or an invalid date or time. False for an
// opcode that is not one of these.
bool ComputeNumericFunction(std::uint8_t opcode, double x, double y, double &result);

// The four arithmetic operations (RSUM, RDIF, RMULT, RDIVI) on two numbers; a zero divisor
// gives the missing result. Kept inline for the executor's loops over blocks of records.
inline double BasicArithmetic(std::uint8_t opcode, double x, double y)
{
    switch (opcode) {
    case Op::RSUM: return x + y;
    case Op::RDIF: return x - y;
    case Op::RMULT: return x * y;
    default: return y == 0 ? MissingResult : x / y;
    }
}
