#pragma once

// What the executor's parts share about the opcodes: which family an opcode belongs to, how a
// comparison or a function of numbers is worked out (templates, so that the loops over many
// records decide the opcode once and keep the work inline), and the markers of the special
// answers inside a list of codes. Only the executor's own source files include it. Each of them
// gets its own copy, as when these lived in one file: the compiler then keeps them inline in the
// run loop.

#include "expr/CodComp.h"
#include "expr/Funciones.h"
#include "model/support/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace executor {
namespace {

inline constexpr double NoValue = MissingResult;
// Markers of the special answers inside a list of codes.
inline constexpr std::int32_t BlankMarker = -2;
inline constexpr std::int32_t DontKnowMarker = -3;
inline constexpr std::int32_t NoAnswerMarker = -4;
inline constexpr std::int32_t FilteredMarker = -5;

inline bool IsListFunction(std::uint8_t opcode)
{
    return (opcode >= Op::MEDIA && opcode <= Op::VARIAN) ||
           (opcode >= Op::SUMA && opcode <= Op::PRODUCTO) || opcode == Op::MAXIDX ||
           opcode == Op::MINIDX;
}

inline bool IsComparison(std::uint8_t opcode)
{
    return (opcode >= Op::RIGUAL && opcode <= Op::RMAYEQ) || opcode == Op::RIIGUAL ||
           opcode == Op::RDDIST;
}

// Whether a comparison of two numbers holds, the order agreeing with the equality's tolerance.
// A value compared as smaller must not be the missing result.
template <std::uint8_t Opcode> bool Holds(double x, double y)
{
    if constexpr (Opcode == Op::RIGUAL)
        return FloatEquals(x, y);
    else if constexpr (Opcode == Op::RDIST)
        return !FloatEquals(x, y);
    else if constexpr (Opcode == Op::RMEN)
        return FloatLess(x, y) && x > MissingResult;
    else if constexpr (Opcode == Op::RMENEQ)
        return FloatLessOrEqual(x, y) && x > MissingResult;
    else if constexpr (Opcode == Op::RMAY)
        return FloatLess(y, x);
    else
        return FloatLessOrEqual(y, x);
}

// Calls the work with the test of the comparison opcode, so that loops over many values
// decide the opcode once.
template <class Work> void WithComparison(std::uint8_t opcode, Work work)
{
    switch (opcode) {
    case Op::RIGUAL:
    case Op::RIIGUAL: work(Holds<Op::RIGUAL>); break;
    case Op::RDIST:
    case Op::RDDIST: work(Holds<Op::RDIST>); break;
    case Op::RMEN: work(Holds<Op::RMEN>); break;
    case Op::RMENEQ: work(Holds<Op::RMENEQ>); break;
    case Op::RMAY: work(Holds<Op::RMAY>); break;
    default: work(Holds<Op::RMAYEQ>); break;
    }
}

// The functions of one or two numbers that depend on nothing else (NUMALEATORIO draws from a
// generator, so the order of its calls counts: it stays with its handler).
inline bool IsNumberFunction(std::uint8_t opcode)
{
    double unused = 0;
    return opcode != Op::RANDOM && ComputeNumericFunction(opcode, 1, 1, unused);
}

// Calls the work with the function of the opcode as the handler applies it: a missing or
// special operand, or a result that is no finite number, gives the missing result. The
// assignment and the arithmetic operations are written out, so that loops over many records
// keep them inline.
template <class Work> void WithNumberFunction(std::uint8_t opcode, Work work)
{
    const auto applied = [&work](auto function) {
        work([function](double x, double y) {
            if (!(x > MissingResult && y > MissingResult))
                return MissingResult;
            const double result = function(x, y);
            return std::isfinite(result) ? result : MissingResult;
        });
    };
    // The same for the assignment and the arithmetic, which may compute on any operands: the
    // value is computed and then kept or not, with no branch. The smaller operand is NaN only
    // when x is (std::min gives x then), and a NaN y makes the result NaN.
    const auto arithmetic = [&work](auto function) {
        work([function](double x, double y) {
            const double result = function(x, y);
            const bool kept = (std::min(x, y) > MissingResult) &
                              (std::fabs(result) <= std::numeric_limits<double>::max());
            return kept ? result : MissingResult;
        });
    };
    switch (opcode) {
    case Op::RASIG: arithmetic([](double x, double) { return x; }); break;
    case Op::RSUM: arithmetic([](double x, double y) { return x + y; }); break;
    case Op::RDIF: arithmetic([](double x, double y) { return x - y; }); break;
    case Op::RMULT: arithmetic([](double x, double y) { return x * y; }); break;
    case Op::RDIVI:
        arithmetic([](double x, double y) { return BasicArithmetic(Op::RDIVI, x, y); });
        break;
    default:
        applied([opcode](double x, double y) {
            double result = MissingResult;
            ComputeNumericFunction(opcode, x, y, result);
            return result;
        });
        break;
    }
}

inline bool NumbersCompare(std::uint8_t opcode, double x, double y)
{
    bool holds = false;
    WithComparison(opcode, [&](auto test) { holds = test(x, y); });
    return holds;
}

inline bool IsColumnStatistic(std::uint8_t opcode)
{
    return opcode >= Op::VMEDIA && opcode <= Op::CVARI;
}

} // namespace
} // namespace executor
