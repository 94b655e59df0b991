#pragma once

#include "expr/CodComp.h"
#include "model/SpecialCodes.h"
#include "model/Variable.h"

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

// How the sign of a built-in value reads (TSpecialCodes::BuiltInSign): "-" for the filtered
// value, "+" or "&" for don't know and no answer, the empty text for any other value.
template <class T> TCellSign BuiltInCellSign(const TSpecialCodes<T> &codes, T value)
{
    if (value == codes.StandardNs() || value == codes.StandardNc())
        return TCellSign::Other;
    return value == codes.StandardFiltered() ? TCellSign::Filtered : TCellSign::Empty;
}
