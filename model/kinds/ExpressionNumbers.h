#pragma once

// Stored values as the expressions read them: special answers mapped to the expression side's
// values, and the sign a built-in special value reads as.

#include "expr/CodComp.h"
#include "model/kinds/SpecialCodes.h"
#include "model/kinds/Variable.h"

#include <cstdint>

// A stored value as the expressions see it: a special answer (the built-in value or the
// variable's own code for it) becomes the expression side's value of that answer. The order of
// the tests decides when codes coincide.
template <class T>
double ExpressionNumber(const TSpecialCodes<T> &codes, T value, bool minusOneBlank)
{
    if (codes.IsNs(value))
        return ExprDontKnowValue;
    if (codes.IsNc(value))
        return ExprNoAnswerValue;
    if (codes.IsFiltered(value))
        return ExprFilteredValue;
    if (codes.IsBlank(value) || (minusOneBlank && value == -1))
        return ExprEmptyValue;
    return static_cast<double>(value);
}

// The number of an integer column's value; -1 also reads as empty. The built-in special values
// are all below -1, so a value of 0 or more under the standard codes is a plain number.
inline double IntegerExpressionNumber(const TIntegerCodes &codes, std::int32_t value)
{
    if (value >= 0 && codes.Standard)
        return value;
    return ExpressionNumber(codes, value, true);
}

// The number of a real, date or time column's value. The built-in special values lie below the
// special limit.
inline double RealExpressionNumber(const TRealCodes &codes, double value)
{
    if (value > RealSpecialLimit && codes.Standard)
        return value;
    return ExpressionNumber(codes, value, false);
}

// Calls fix(i) for each i in 0..count-1 whose value is not above the limit (NaN included),
// looking at four values at once: in a column of numbers few values lie that low.
template <class Fix> void ForEachNotAbove(const double *values, int count, double limit, Fix fix)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const bool above = (values[i] > limit) & (values[i + 1] > limit) &
                           (values[i + 2] > limit) & (values[i + 3] > limit);
        if (above)
            continue;
        for (int k = i; k < i + 4; ++k)
            if (!(values[k] > limit))
                fix(k);
    }
    for (; i < count; ++i)
        if (!(values[i] > limit))
            fix(i);
}

// How the sign of a built-in value reads (TSpecialCodes::BuiltInSign): "-" for the filtered
// value, "+" or "&" for don't know and no answer, the empty text for any other value.
template <class T> TCellSign BuiltInCellSign(const TSpecialCodes<T> &codes, T value)
{
    if (value == codes.StandardNs() || value == codes.StandardNc())
        return TCellSign::Other;
    return value == codes.StandardFiltered() ? TCellSign::Filtered : TCellSign::Empty;
}
