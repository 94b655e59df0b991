/*
 * Exercises TEjeCodComp, the executor of compiled expression code, against a TEstudi. Most tests
 * write instruction sequences by hand through Program; others compile texts with TCompExpAri. They
 * then run the code on one given record, the current record, the selected records or every record.
 * Program owns one TEjeCodComp: its constructor resets the code and registers the target symbol,
 * Operand registers variable symbols and text constants as operands are made, Emit appends
 * instructions, and Finish must come before any Run. Checks read the run result, the stored cells,
 * the selection, progress events and cached statistics. Later groups damage the code tables or
 * saved streams and expect the code to be refused, and they compare block runs over many records
 * with runs on one record at a time.
 */
#include "expr/EjeCodComp.h"

#include "expr/CompExpAri.h"
#include "expr/Funciones.h"
#include "expr/Keywords.h"
#include "model/rules/Codigo.h"
#include "model/kinds/ColumnStorage.h"
#include "model/study/Estudi.h"
#include "model/study/Lin.h"
#include "model/support/Lists.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableReal.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// The run result every test expects when a computation has no value. Some cases also pass it in as
// a constant, to see that a missing value carries through to the result.
constexpr double NoValue = -1e300;
// The expression side's values for the four special answers. In the fixture, records 1 to 4 hold
// these as the signs "+", "&", "-" and a blank.
constexpr double DontKnow = ExprDontKnowValue;
constexpr double NoAnswer = ExprNoAnswerValue;
constexpr double Filtered = ExprFilteredValue;
constexpr double Empty = ExprEmptyValue;

// Day number of a calendar date as the executor's date functions take it. It serves both as a real
// operand and as an expected result.
double Date(int year, int month, int day)
{
    return vexaldrin::EncodeDate(year, month, day);
}

// Encoded time of day with zero milliseconds. It is used as an operand against the time variable H
// and as the expected value of the time constructors.
double Time(int hour, int minute, int second)
{
    return vexaldrin::EncodeTime(hour, minute, second, 0);
}

// An operand as a table writes it: variables by name, texts by their characters.
struct Arg
{
    // The kinds map one to one onto the TOperando factories in Program::Operand. None is the
    // default, so a value-initialised Arg becomes an absent operand.
    enum Kind
    {
        Int,
        Real,
        Var,
        Text,
        Range,
        TextRange,
        None
    } kind = None;
    // For Int and Real, a holds the value. For Range, a and b are the low and high bounds, and b
    // is unused otherwise.
    double a = 0;
    double b = 0;
    // For Var, s is the variable's name; for Text, the characters. For TextRange, s and s2 are the
    // low and high texts. The empty defaults keep both pointers valid for the kinds that ignore
    // them.
    const char *s = "";
    const char *s2 = "";
};

Arg I(int value)
{
    return {Arg::Int, double(value)};
}
Arg R(double value)
{
    return {Arg::Real, value};
}
Arg V(const char *name)
{
    return {Arg::Var, 0, 0, name};
}
Arg Txt(const char *text)
{
    return {Arg::Text, 0, 0, text};
}
// A numeric interval. The interval tests show both bounds included, and they use ±1e300 as open
// ends.
Arg Rng(double low, double high)
{
    return {Arg::Range, low, high};
}
Arg TRng(const char *low, const char *high)
{
    return {Arg::TextRange, 0, 0, low, high};
}
// An Arg with kind None. Operand turns it into TOperando::None() for the one-operand instructions.
Arg NoArg()
{
    return {};
}

// Builds code by hand the way the compiler does: the target's symbol first, then the operands'
// symbols and text constants as the instructions need them.
class Program
{
public:
    // The code is bound to the study and cleared, then the target is registered before any
    // operand. The target's symbol therefore always enters the table first. Operand's EXPECT fails
    // if FindVariable does not know the target name.
    explicit Program(TEstudi &study, const char *target = "RESULT") : code(&study), m_study(study)
    {
        code.Reset();
        m_target = Operand(V(target));
    }

    // Each call records in the code's tables what the operand refers to. A Var adds a variable
    // symbol with the index and operand class FindVariable reports; a Text or TextRange adds
    // string-table entries. Constants and intervals carry their values inline.
    TOperando Operand(const Arg &arg)
    {
        switch (arg.kind) {
        case Arg::Int: return TOperando::Integer(static_cast<std::int32_t>(arg.a));
        case Arg::Real: return TOperando::RealValue(arg.a);
        case Arg::Var: {
            int index = 0;
            int operandClass = 0;
            const QString name = QString::fromUtf8(arg.s);
            // EXPECT rather than ASSERT: an unknown name fails the test, but the switch still
            // returns an operand, as a function with a result must.
            EXPECT_TRUE(m_study.FindVariable(name, index, operandClass)) << arg.s;
            code.AddVariableSymbol(name, index, static_cast<std::uint8_t>(operandClass));
            return TOperando::Variable(index, PlaceStudy);
        }
        // AddString gives the text's index in the code's string table. The operand carries that
        // index, not the characters.
        case Arg::Text: return TOperando::Text(code.AddString(QString::fromUtf8(arg.s)));
        case Arg::Range: return TOperando::Interval(arg.a, arg.b);
        // A text range takes two string-table entries, low before high, and carries both indices.
        case Arg::TextRange: {
            const std::int32_t low = code.AddString(QString::fromUtf8(arg.s));
            const std::int32_t high = code.AddString(QString::fromUtf8(arg.s2));
            return TOperando::TextInterval(low, high);
        }
        default: return TOperando::None();
        }
    }

    const TOperando &Target() const { return m_target; }
    // A fresh temporary slot of the given kind, addressed in PlaceTemporary rather than
    // PlaceStudy.
    TOperando Temporary(std::uint8_t kind = 3)
    {
        return TOperando::Variable(code.NewTemporary(kind), PlaceTemporary);
    }

    int Emit(std::uint8_t opcode, const TOperando &first, const TOperando &second,
             const TOperando &result)
    {
        // Appends one instruction to the code and passes on the number Emit returns.
        return code.Emit(opcode, first, second, result);
    }
    // target := opcode (a, b)
    void Compute(std::uint8_t opcode, const Arg &a, const Arg &b)
    {
        // The operands are made left to right before the instruction is emitted, so their symbols
        // and strings enter the tables in the order the arguments are written.
        const TOperando first = Operand(a);
        const TOperando second = Operand(b);
        Emit(opcode, first, second, m_target);
    }
    // target := 1 when the jump is taken, else 0
    void Condition(std::uint8_t opcode, const Arg &a, const Arg &b)
    {
        // Making the operands emits nothing, so n is the number the comparison gets. The
        // comparison jumps to n+3 when it holds; n+1 sets the target to 0, n+2 jumps to n+4, and
        // n+3 sets it to 1. For a fresh Program n is 1: 1 compare→4, 2 target:=0, 3 GOTOS→5, 4
        // target:=1, and Finish supplies 5.
        const TOperando first = Operand(a);
        const TOperando second = Operand(b);
        const int n = code.NextInstructionNumber();
        Emit(opcode, first, second, TOperando::Label(n + 3));
        Emit(Op::RASIG, TOperando::Integer(0), TOperando::None(), m_target);
        Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::Label(n + 4));
        Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(), m_target);
    }
    // target := a list function over the arguments, carried two by two
    void List(std::uint8_t opcode, const std::vector<Arg> &arguments)
    {
        std::vector<TOperando> operands;
        for (const Arg &arg : arguments)
            operands.push_back(Operand(arg));
        // The list opcode carries the argument count as a real in its first operand, so three
        // arguments give RealValue(3). The damaged-code tests show the executor checking that
        // count against the NADA carriers that follow.
        Emit(opcode, TOperando::RealValue(double(operands.size())), TOperando::None(), m_target);
        // Arguments ride two per NADA carrier, and an odd count leaves the last carrier's second
        // operand None. Three arguments give the list instruction, then NADA(a1, a2) and NADA(a3,
        // None).
        for (std::size_t i = 0; i < operands.size(); i += 2)
            Emit(Op::NADA, operands[i],
                 i + 1 < operands.size() ? operands[i + 1] : TOperando::None(), TOperando::None());
    }
    // Closes the code before it can run. The crafted listing further down shows the closed code
    // ending in FIN.
    void Finish() { code.Finish(); }

    // Runs on one record and gives the run result.
    double RunAt(int record)
    {
        EXPECT_TRUE(code.Run(record, TEjeCodComp::rmGivenRecord));
        return code.RunResult();
    }

    // Public so tests can set step limits, progress, caches and modes, and can save the code to a
    // stream, directly on the executor.
    TEjeCodComp code;

private:
    TEstudi &m_study;
    // The target operand, reused by Compute, Condition and List as the result of the instruction
    // that stores.
    TOperando m_target;
};

// Cells of one record, in the order of the fixture's variables.
struct Row
{
    // One text per cell for the first nine variables in SetUp's order; field y fills Q. Z, W and T
    // get no cell, so they start blank and serve as targets.
    const char *a, *x, *m, *s, *f, *h, *l, *y, *n;
};

class Executor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Twelve variables with indices 0 to 11 in the listed order. They cover the categorical,
        // metric, multiple, text, date, time and logical kinds, and AddVariable must give each an
        // index.
        const std::pair<const char *, int> variables[] = {
            {"A", VarKind::CatNom},       {"X", VarKind::NumMet}, {"M", VarKind::Multiple},
            {"S", VarKind::Alfanumerica}, {"F", VarKind::Fecha},  {"H", VarKind::Hora},
            {"L", VarKind::Booleana},     {"Q", VarKind::NumMet}, {"N", VarKind::Multiple},
            {"Z", VarKind::CatNom},       {"W", VarKind::NumMet}, {"T", VarKind::Alfanumerica},
        };
        for (const auto &[name, kind] : variables)
            ASSERT_GE(study.AddVariable(QString::fromLatin1(name), kind), 0) << name;
        // Record 0 holds plain values. Records 1 to 3 hold "+", "&" and "-" in the first six
        // columns, and record 4 holds blanks; the special-answer tests read these as don't know,
        // no answer, filtered and blank. Q holds 4, 1, -1, 0, 3 and two blanks. Records 5 and 6
        // give A, X, M and N further values such as the codes 12;5;3.
        const Row rows[] = {
            {"2", "2,5", "1;2", "Bravo", "31/12/2000", "10:30:15", "1", "4", "1;2;3"},
            {"+", "+", "+", "+", "+", "+", "0", "1", "5"},
            {"&", "&", "&", "&", "&", "&", "1", "-1", "2"},
            {"-", "-", "-", "-", "-", "-", "0", "0", "1;2"},
            {"", "", "", "", "", "", "1", "3", "3"},
            {"9", "7", "1;2", "", "", "", "0", "", "5"},
            {"3", "", "12;5;3", "", "", "", "0", "", "3;12;5"},
        };
        for (const Row &row : rows)
            AddRecord(row);
    }

    void TearDown() override
    {
        // The entry-row test fills process-wide entry lines and switches the entry form on.
        // Clearing both here keeps that state out of every later test.
        FreeEntryLines();
        EntryFormActive = false;
    }

    void AddRecord(const Row &row)
    {
        // AppendRecord(true) returns the new record's index. Cells are then written by column
        // position, so the Row fields must follow the variable order in SetUp.
        const int record = study.AppendRecord(true);
        ASSERT_GE(record, 0);
        const char *cells[] = {row.a, row.x, row.m, row.s, row.f, row.h, row.l, row.y, row.n};
        for (int v = 0; v < 9; ++v)
            study.SetCellText(record, v, QString::fromUtf8(cells[v]));
    }

    // Column index of a variable as the study reports it by name.
    int Index(const char *name) const { return study.IndexOfVariable(QString::fromLatin1(name)); }

    TEstudi study;
};

// ---- arithmetic and functions of one or two numbers -------------------------------------------

struct NumericCase
{
    const char *name;
    std::uint8_t opcode;
    Arg a;
    Arg b;
    double expected;
    // The record the case runs on. Most cases use record 0; the missing-answer cases use records 1
    // to 4.
    int record = 0;
};

TEST_F(Executor, ComputesEveryNumericOperatorAndFunction)
{
    // Two dates one day apart across a year's end, used to show the year count.
    const double thirtyFirst = Date(2000, 12, 31);
    const double newYear = Date(2001, 1, 1);
    // Some traced expectations. H is 10:30:15, so 12:10:05 is 5990 seconds later, expected as 100
    // minutes and 2 hours, whole units rounded. HORAS(1.5, 0.25) uses only the day fractions, 12
    // and 6 hours, giving -6. REDON gives 1.005 as 1.01, and it turns -2.7 into -2 at zero
    // decimals. It takes -2 decimals as 0 (1235) and 2.5 decimals as 2 (2.38).
    const NumericCase cases[] = {
        {"sum of a variable and an integer", Op::RSUM, V("X"), I(3), 5.5},
        {"difference", Op::RDIF, I(10), V("Q"), 6},
        {"product", Op::RMULT, V("X"), V("Q"), 10},
        {"quotient", Op::RDIVI, V("Q"), I(8), 0.5},
        {"division by zero", Op::RDIVI, V("Q"), I(0), NoValue},
        {"zero by zero", Op::RDIVI, I(0), R(0), NoValue},
        {"sign change", Op::RSIG, V("X"), NoArg(), -2.5},
        {"absolute value", Op::RABS, R(-3), NoArg(), 3},
        {"larger of two", Op::RMAX, I(2), I(5), 5},
        {"smaller of two", Op::RMIN, I(2), I(5), 2},
        {"power", Op::POWER, I(2), I(10), 1024},
        {"power of a negative base to a fraction", Op::POWER, R(-8), R(1.0 / 3), NoValue},
        {"zero to a negative power", Op::POWER, I(0), I(-1), NoValue},
        {"overflowing power", Op::POWER, I(10), I(400), NoValue},
        {"assignment", Op::RASIG, V("X"), NoArg(), 2.5},
        {"exponential", Op::EXPON, I(0), NoArg(), 1},
        {"overflowing exponential", Op::EXPON, I(1000), NoArg(), NoValue},
        {"natural logarithm of 1", Op::LN, I(1), NoArg(), 0},
        {"natural logarithm of 0", Op::LN, I(0), NoArg(), NoValue},
        {"natural logarithm of a negative", Op::LN, I(-1), NoArg(), NoValue},
        {"decimal logarithm", Op::LOG, I(1000), NoArg(), 3},
        {"decimal logarithm of 0", Op::LOG, I(0), NoArg(), NoValue},
        {"square root", Op::RAIZC, I(16), NoArg(), 4},
        {"square root of a negative", Op::RAIZC, I(-4), NoArg(), NoValue},
        {"n-th root", Op::RAIZN, I(2), I(16), 4},
        {"cube root", Op::RAIZN, I(3), I(27), 3},
        {"zeroth root", Op::RAIZN, I(0), I(16), NoValue},
        {"rounding to two decimals", Op::REDON, R(2.375), I(2), 2.38},
        {"rounding a negative value truncates", Op::REDON, R(-2.7), I(0), -2},
        {"rounding a half up", Op::REDON, R(2.5), I(0), 3},
        {"rounding with negative decimals", Op::REDON, R(1234.5678), I(-2), 1235},
        {"rounding to decimals given as a half", Op::REDON, R(2.375), R(2.5), 2.38},
        {"rounding far beyond 32 bits", Op::REDON, R(123456789.125), I(2), 123456789.13},
        {"rounding to many decimals", Op::REDON, R(0.1), I(30), 0.1},
        {"rounding a typed half", Op::REDON, R(1.005), I(2), 1.01},
        {"rounding another typed half", Op::REDON, R(2.445), I(2), 2.45},
        {"rounding a negative value keeps its digits", Op::REDON, R(-0.29), I(2), -0.29},
        {"truncation", Op::TRUNCA, R(-2.7), NoArg(), -2},
        {"scale reversal", Op::CAMESC, I(2), I(5), 4},
        {"fraction", Op::DECIM, R(-2.75), NoArg(), -0.75},
        {"years between dates", Op::ANYOS, R(thirtyFirst), R(newYear), 1},
        {"months between dates", Op::MESES, R(Date(2001, 1, 31)), R(Date(2001, 2, 1)), 1},
        {"days between dates", Op::DIAS, R(Date(2001, 1, 31)), R(Date(2001, 2, 1)), 1},
        {"days from a date variable", Op::DIAS, V("F"), R(newYear), 1},
        {"years before the calendar", Op::ANYOS, R(-700000), R(newYear), NoValue},
        {"hours between times", Op::HORAS, V("H"), R(Time(12, 10, 5)), 2},
        {"minutes between times", Op::MINUT, V("H"), R(Time(12, 10, 5)), 100},
        {"seconds between times", Op::SEGUN, V("H"), R(Time(12, 10, 5)), 5990},
        {"hours ignore the date", Op::HORAS, R(1.5), R(0.25), -6},
        {"day count in years", Op::SUMFEC, I(730), I(0), 2},
        {"day count in months", Op::SUMFEC, I(60), I(1), 2},
        {"day count in days", Op::SUMFEC, I(60), I(2), 60},
        {"second count in hours", Op::SUMHOR, I(7200), I(0), 2},
        {"second count in minutes", Op::SUMHOR, I(7200), I(1), 120},
        {"second count in seconds", Op::SUMHOR, I(7200), I(2), 7200},
        {"year of a date", Op::EXTFEC, V("F"), I(0), 2000},
        {"month of a date", Op::EXTFEC, V("F"), I(1), 12},
        {"day of a date", Op::EXTFEC, V("F"), I(2), 31},
        {"hour of a time", Op::EXTHOR, V("H"), I(0), 10},
        {"minute of a time", Op::EXTHOR, V("H"), I(1), 30},
        {"second of a time", Op::EXTHOR, V("H"), I(2), 15},
        {"date from a day number", Op::CREAF, R(36000), NoArg(), 36000},
        {"time from seconds", Op::CREAH, I(5415), NoArg(), Time(1, 30, 15)},
        {"time of 25 hours", Op::CREAH, I(90000), NoArg(), NoValue},
        {"time of negative seconds", Op::CREAH, I(-10), NoArg(), NoValue},
        {"day before a month", Op::CREAMES, I(2001), I(2), Date(2001, 1, 31)},
        {"month 13", Op::CREAMES, I(2001), I(13), NoValue},
        {"day before a year", Op::CREAANO, I(2001), NoArg(), Date(2000, 12, 31)},
        // A missing answer on either side gives the missing result.
        {"sum with a don't-know answer", Op::RSUM, V("X"), I(1), NoValue, 1},
        {"sum with a no-answer on the right", Op::RSUM, I(1), V("X"), NoValue, 2},
        {"product with a filtered answer", Op::RMULT, V("X"), I(2), NoValue, 3},
        {"quotient with a blank answer", Op::RDIVI, I(2), V("X"), NoValue, 4},
        {"function of a don't-know answer", Op::RABS, V("X"), NoArg(), NoValue, 1},
        {"sum with a missing-result constant", Op::RSUM, I(1), R(NoValue), NoValue},
        {"date part of a blank date", Op::EXTFEC, V("F"), I(0), NoValue, 4},
    };
    for (const NumericCase &c : cases) {
        // Each case gets its own Program, so no symbol, string or temporary carries over from the
        // case before.
        Program program(study);
        program.Compute(c.opcode, c.a, c.b);
        program.Finish();
        const double result = program.RunAt(c.record);
        // The missing result is compared exactly. A relative tolerance around -1e300 would be
        // 1e291 wide and would accept other huge negatives.
        if (c.expected == NoValue)
            EXPECT_EQ(result, NoValue) << c.name;
        else
            EXPECT_NEAR(result, c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.name;
    }
}

// Fifty draws of RANDOM(3) on one record may give only 0, 1 or 2. With a limit of 0 the only value
// is 0.
TEST_F(Executor, RandomNumbersStayBelowTheirLimit)
{
    Program program(study);
    program.Compute(Op::RANDOM, I(3), NoArg());
    program.Finish();
    for (int i = 0; i < 50; ++i) {
        const double value = program.RunAt(0);
        EXPECT_TRUE(value == 0 || value == 1 || value == 2) << value;
    }
    Program none(study);
    none.Compute(Op::RANDOM, I(0), NoArg());
    none.Finish();
    EXPECT_EQ(none.RunAt(0), 0);
}

// ---- comparisons ------------------------------------------------------------------------------

struct ComparisonCase
{
    const char *name;
    std::uint8_t opcode;
    Arg a;
    Arg b;
    bool holds;
    int record = 0;
};

void CheckComparisons(TEstudi &study, const std::vector<ComparisonCase> &cases)
{
    // Each case becomes its own Condition program, so the run result is 1 where the comparison's
    // jump is taken and 0 where it is not.
    for (const ComparisonCase &c : cases) {
        Program program(study);
        program.Condition(c.opcode, c.a, c.b);
        program.Finish();
        EXPECT_EQ(program.RunAt(c.record), c.holds ? 1 : 0) << c.name;
    }
}

// Plain equality takes a tolerance: 2.5000001 is within 1e-6 of X's 2.5 and counts as equal, while
// 2.50001 does not. L reads as 1 on record 0 and 0 on record 1. A reads as its code, 2.
TEST_F(Executor, ComparesNumbersWithTheTolerance)
{
    CheckComparisons(study, {
                                {"equal", Op::RIGUAL, V("X"), R(2.5), true},
                                {"equal within 1e-6", Op::RIGUAL, V("X"), R(2.5000001), true},
                                {"not equal beyond 1e-6", Op::RIGUAL, V("X"), R(2.50001), false},
                                {"different", Op::RDIST, V("X"), R(2.5), false},
                                {"different values", Op::RDIST, V("X"), I(3), true},
                                {"strict equality", Op::RIIGUAL, V("A"), I(2), true},
                                {"strict difference", Op::RDDIST, V("A"), I(2), false},
                                {"less", Op::RMEN, V("X"), I(3), true},
                                {"not less", Op::RMEN, V("X"), R(2.5), false},
                                {"less or equal", Op::RMENEQ, V("X"), R(2.5), true},
                                {"greater", Op::RMAY, V("Q"), V("X"), true},
                                {"greater or equal", Op::RMAYEQ, V("X"), R(2.5), true},
                                {"logical variable", Op::RIGUAL, V("L"), I(1), true},
                                {"logical variable false", Op::RIGUAL, V("L"), I(1), false, 1},
                                {"integer-coded variable", Op::RMAY, V("A"), I(1), true},
                            });
}

// With the special answer on the variable side, none of <, <= or > holds against 5. Yet 5 > X
// holds on the don't-know record, and the blank constant orders above the don't-know constant.
// Strict equality still finds don't know equal to its own constant.
TEST_F(Executor, SpecialAnswersCompareAsTheNumbersTheyAre)
{
    CheckComparisons(
        study,
        {
            {"less than 5 never holds for a special answer", Op::RMEN, V("X"), I(5), false, 1},
            {"less or equal neither", Op::RMENEQ, V("X"), I(5), false, 2},
            {"greater than 5 never holds for a special answer", Op::RMAY, V("X"), I(5), false, 3},
            {"5 greater than a special answer holds", Op::RMAY, I(5), V("X"), true, 1},
            {"a blank is greater than a don't-know answer", Op::RMAY, R(Empty), R(DontKnow), true},
            {"strict equality with don't know", Op::RIIGUAL, V("X"), R(DontKnow), true, 1},
            {"blank categorical equals the blank constant", Op::RIGUAL, V("A"), R(Empty), true, 4},
            {"date variable filtered", Op::RIGUAL, V("F"), R(Filtered), true, 3},
            {"less never holds for a missing result", Op::RMEN, R(NoValue), I(0), false},
        });
}

TEST_F(Executor, EachMissingAnswerSignMatchesOnlyItsOwnConstant)
{
    // Records 1-4 hold "+", "&", "-" and the blank in X and A; the constants are the
    // expression side's don't know, no answer, filtered and blank.
    const double constants[] = {DontKnow, NoAnswer, Filtered, Empty};
    // The loops make 96 programs: three columns of different kinds, records 1 to 4, the four
    // constants and both operand orders. The sign on record r equals constants[r-1] only; record
    // 2's "&", for example, equals NoAnswer and none of the other three.
    for (const char *variable : {"X", "A", "F"}) {
        for (int record = 1; record <= 4; ++record) {
            for (int k = 0; k < 4; ++k) {
                for (const bool constantFirst : {false, true}) {
                    Program program(study);
                    if (constantFirst)
                        program.Condition(Op::RIGUAL, R(constants[k]), V(variable));
                    else
                        program.Condition(Op::RIGUAL, V(variable), R(constants[k]));
                    program.Finish();
                    EXPECT_EQ(program.RunAt(record), k == record - 1 ? 1 : 0)
                        << variable << " record " << record << " constant " << k;
                }
            }
        }
    }
}

TEST_F(Executor, IntervalsIncludeTheirBoundsAndKeepSpecialsOut)
{
    // Both bounds count, so X = 2.5 lies in [2.5, 2.5], and the interval may stand on either side.
    // A low bound of -1e300 still leaves record 1's don't-know value outside, while 3..1e300 takes
    // in Q = 4. Order operators against an interval never hold.
    CheckComparisons(
        study,
        {
            {"inside", Op::RIGUAL, V("X"), Rng(1, 3), true},
            {"outside", Op::RIGUAL, V("X"), Rng(3, 5), false},
            {"interval first", Op::RIGUAL, Rng(1, 3), V("X"), true},
            {"both bounds included", Op::RIGUAL, V("X"), Rng(2.5, 2.5), true},
            {"different when outside", Op::RDIST, V("X"), Rng(3, 5), true},
            {"not different when inside", Op::RDIST, V("X"), Rng(1, 3), false},
            {"strict forms", Op::RIIGUAL, V("X"), Rng(1, 3), true},
            {"strict difference", Op::RDDIST, V("X"), Rng(1, 3), false},
            {"open low bound keeps specials out", Op::RIGUAL, V("X"), Rng(-1e300, 5), false, 1},
            {"open high bound", Op::RIGUAL, V("Q"), Rng(3, 1e300), true},
            {"order comparisons do nothing", Op::RMEN, V("X"), Rng(3, 5), false},
        });
}

TEST_F(Executor, ComparesMultipleResponseValues)
{
    // M = {1, 2}; N = {1, 2, 3} on record 0 and {5} on record 5.
    CheckComparisons(study,
                     {
                         {"M = 1", Op::RIGUAL, V("M"), I(1), true},
                         {"M <> 1", Op::RDIST, V("M"), I(1), false},
                         {"M <> 7", Op::RDIST, V("M"), I(7), true},
                         {"M == 2", Op::RIIGUAL, V("M"), I(2), true},
                         {"M != 2 jumps like =", Op::RDDIST, V("M"), I(2), true},
                         {"number first", Op::RIGUAL, I(1), V("M"), true},
                         {"real value near a code", Op::RIGUAL, V("M"), R(2.0000001), true},
                         {"M = N: the shorter lies inside", Op::RIGUAL, V("M"), V("N"), true},
                         {"M == N", Op::RIIGUAL, V("M"), V("N"), false},
                         {"M != N", Op::RDDIST, V("M"), V("N"), true},
                         {"M <> N", Op::RDIST, V("M"), V("N"), true},
                         {"M = {5}", Op::RIGUAL, V("M"), V("N"), false, 5},
                         {"M == {5}", Op::RIIGUAL, V("M"), V("N"), false, 5},
                         {"M != {5}", Op::RDDIST, V("M"), V("N"), false, 5},
                         {"M <> {5}", Op::RDIST, V("M"), V("N"), true, 5},
                         {"equal lists in another order", Op::RIIGUAL, V("M"), V("N"), true, 6},
                         {"equal lists are not <>", Op::RDIST, V("M"), V("N"), false, 6},
                         {"don't know marker", Op::RIGUAL, V("M"), R(DontKnow), true, 1},
                         {"no-answer marker", Op::RIGUAL, V("M"), R(NoAnswer), true, 2},
                         {"filtered marker", Op::RIGUAL, V("M"), R(Filtered), true, 3},
                         {"blank marker", Op::RIGUAL, V("M"), R(Empty), true, 4},
                         {"another marker", Op::RIGUAL, V("M"), R(NoAnswer), false, 1},
                         {"codes in an interval", Op::RIGUAL, V("M"), Rng(2, 5), true},
                         {"no code in the interval", Op::RIGUAL, V("M"), Rng(3, 5), false},
                         {"no code in the interval: different", Op::RDIST, V("M"), Rng(3, 5), true},
                         {"interval first", Op::RIIGUAL, Rng(0, 1), V("M"), true},
                         {"mention count equal", Op::ELON, V("M"), R(2), true},
                         {"mention count different", Op::ELON, V("M"), R(3), false},
                         {"a single value counts once", Op::ELON, V("X"), R(1), true},
                         {"a single value is no pair", Op::ELON, V("X"), R(2), false},
                     });
}

TEST_F(Executor, ComparesTextsByCodePageOrderWithWildcardsAndRanges)
{
    // Texts compare with letter case, and * and ? act as wildcards with the pattern on either
    // side. A text range includes both bounds, and order follows the code page, where € comes
    // before Ž. SUBCAD holds when the second text occurs in the first, never for an empty text.
    // "+" matches record 1's sign, and X's 2.5 matches "2,5" written with the decimal comma.
    CheckComparisons(
        study, {
                   {"equal", Op::RIGUAL, V("S"), Txt("Bravo"), true},
                   {"letter case counts", Op::RIGUAL, V("S"), Txt("bravo"), false},
                   {"star", Op::RIGUAL, V("S"), Txt("Br*"), true},
                   {"question mark", Op::RIGUAL, V("S"), Txt("B?avo"), true},
                   {"pattern first", Op::RIGUAL, Txt("*o"), V("S"), true},
                   {"different", Op::RDIST, V("S"), Txt("Bravo"), false},
                   {"different from a pattern that fails", Op::RDIST, V("S"), Txt("C*"), true},
                   {"inside a text range", Op::RIGUAL, V("S"), TRng("A", "C"), true},
                   {"range first", Op::RIIGUAL, TRng("A", "C"), V("S"), true},
                   {"not different from the range", Op::RDIST, V("S"), TRng("A", "C"), false},
                   {"different from a range above", Op::RDDIST, V("S"), TRng("C", "D"), true},
                   {"below", Op::RMEN, V("S"), Txt("Charlie"), true},
                   {"below or equal", Op::RMENEQ, V("S"), Txt("Bravo"), true},
                   {"above", Op::RMAY, V("S"), Txt("Alfa"), true},
                   {"above or equal", Op::RMAYEQ, V("S"), Txt("Charlie"), false},
                   {"code page order", Op::RMEN, Txt("€"), Txt("Ž"), true},
                   {"code page order reversed", Op::RMAY, Txt("€"), Txt("Ž"), false},
                   {"contains", Op::SUBCAD, V("S"), Txt("av"), true},
                   {"does not contain", Op::SUBCAD, V("S"), Txt("x"), false},
                   {"an empty text never occurs", Op::SUBCAD, V("S"), Txt(""), false},
                   {"a special answer's sign", Op::RIGUAL, V("S"), Txt("+"), true, 1},
                   {"a number as text", Op::RIGUAL, V("X"), Txt("2,5"), true},
               });
}

TEST(WildcardMatch, MatchesOneSideAgainstTheOther)
{
    // The table fixes the rules by example. "AB*" matches "AB", yet "*C" fails on "C" and "A*C" on
    // "AC". "A?*" matches neither "ABC" nor "ABCD". Either side may hold the pattern, but patterns
    // on both sides never match each other, as "A?" against "?B" shows.
    const struct
    {
        const char *a;
        const char *b;
        bool match;
    } cases[] = {
        {"AB", "AB", true},    {"AB", "AC", false},   {"AB*", "AB", true},    {"AB*", "ABC", true},
        {"ABC", "AB*", true},  {"A*C", "ABC", true},  {"A*C", "ABBC", true},  {"A*C", "AC", false},
        {"A*C", "ABD", false}, {"A?C", "ABC", true},  {"A?C", "ABBC", false}, {"?B", "AB", true},
        {"A?", "?B", false},   {"A*", "*B", false},   {"*", "", true},        {"*", "X", true},
        {"?", "", false},      {"A?*", "ABC", false}, {"A?*", "ABCD", false}, {"AB*", "A", false},
        {"*C", "C", false},    {"", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.match)
            << c.a << " / " << c.b;
}

// ---- text operations ---------------------------------------------------------------------------

TEST_F(Executor, TextOperationsStoreTextsAndNumbers)
{
    // Each case writes into T, which starts with no cell, and reads the cell back. Numbers come
    // out with the decimal comma, and IS gives a special answer's sign and a blank as "". SUBSTR
    // takes 1-based inclusive positions, so 2..4 of "Bravo" is "rav". Bounds past the ends are
    // clamped, and a reversed range gives "".
    const struct
    {
        const char *name;
        std::uint8_t opcode;
        Arg a;
        Arg b;
        const char *text;
        int record;
    } texts[] = {
        {"number as text", Op::TIPCAD, V("X"), NoArg(), "2,5", 0},
        {"integer constant as text", Op::TIPCAD, I(42), NoArg(), "42", 0},
        {"real constant as text", Op::FS, R(0.5), NoArg(), "0,5", 0},
        {"special answer as text", Op::IS, V("X"), NoArg(), "+", 1},
        {"blank as text", Op::IS, V("X"), NoArg(), "", 4},
        {"text assignment", Op::RASIG, Txt("hola"), NoArg(), "hola", 0},
        {"substring", Op::SUBSTR, V("S"), Rng(2, 4), "rav", 0},
        {"substring past both ends", Op::SUBSTR, V("S"), Rng(0, 100), "Bravo", 0},
        {"substring to an open bound", Op::SUBSTR, V("S"), Rng(3, 1e300), "avo", 0},
        {"empty substring", Op::SUBSTR, V("S"), Rng(4, 2), "", 0},
    };
    for (const auto &c : texts) {
        Program program(study, "T");
        program.Compute(c.opcode, c.a, c.b);
        program.Finish();
        ASSERT_TRUE(program.code.Run(c.record, TEjeCodComp::rmGivenRecord)) << c.name;
        EXPECT_EQ(study.GetCellText(c.record, Index("T")), QString::fromUtf8(c.text)) << c.name;
    }

    // SI rounds halves to even: "2,5" gives 2 and "3,5" gives 4. A text with no number, including
    // the empty text for SF, gives the missing result.
    const struct
    {
        const char *name;
        std::uint8_t opcode;
        const char *text;
        double value;
    } numbers[] = {
        {"text to integer, half to even", Op::SI, "2,5", 2},
        {"text to integer, half to even upward", Op::SI, "3,5", 4},
        {"text to integer of no number", Op::SI, "abc", NoValue},
        {"text to real", Op::SF, "2,5", 2.5},
        {"empty text to real", Op::SF, "", NoValue},
    };
    for (const auto &c : numbers) {
        Program program(study);
        program.Compute(c.opcode, Txt(c.text), NoArg());
        program.Finish();
        EXPECT_EQ(program.RunAt(0), c.value) << c.name;
    }
}

TEST_F(Executor, LongTextsAreCutTo150Characters)
{
    // A 200-character text assigned to the text target is stored as 150 characters.
    const QString text(200, QLatin1Char('x'));
    study.SetCellText(0, Index("S"), text);
    Program program(study, "T");
    program.Compute(Op::RASIG, V("S"), NoArg());
    program.Finish();
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(study.GetCellText(0, Index("T")), QString(150, QLatin1Char('x')));
}

// ---- the store ---------------------------------------------------------------------------------

TEST_F(Executor, StoresTheTargetByItsKind)
{
    const int z = Index("Z");
    const int w = Index("W");
    // Integer codes are rounded to the nearest, halves to even; no value blanks the cell.
    const struct
    {
        double value;
        double stored;
    } integers[] = {{2.5, 2}, {3.5, 4},           {4.5, 4},       {-6.5, -6},
                    {7, 7},   {NoValue, NoValue}, {1e20, NoValue}};
    for (const auto &c : integers) {
        // Z is set back to 1 before every case, so a blank can only come from the store.
        study.SetCellText(0, z, QStringLiteral("1"));
        Program program(study, "Z");
        program.Compute(Op::RASIG, R(c.value), NoArg());
        program.Finish();
        ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmGivenRecord));
        if (c.stored == NoValue)
            EXPECT_TRUE(study.IsCellBlank(0, z)) << c.value;
        else
            EXPECT_EQ(study.GetCellNumber(0, z), c.stored) << c.value;
    }

    // A missing result blanks the cell: never a don't-know answer.
    Program sum(study, "W");
    // X + Q on record 0 is 2.5 + 4 = 6.5. On record 1 X is don't know, and the cell is then blank,
    // not a don't-know cell.
    sum.Compute(Op::RSUM, V("X"), V("Q"));
    sum.Finish();
    ASSERT_TRUE(sum.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_DOUBLE_EQ(study.GetCellNumber(0, w), 6.5);
    ASSERT_TRUE(sum.code.Run(1, TEjeCodComp::rmGivenRecord));
    EXPECT_TRUE(study.IsCellBlank(1, w));
    EXPECT_FALSE(study.IsCellNs(1, w));

    // A special answer copied is no value either.
    Program copy(study, "W");
    copy.Compute(Op::RASIG, V("X"), NoArg());
    copy.Finish();
    // W is preset to 5 so the blank after the run shows that storing a copied "&" cleared the
    // cell.
    study.SetCellText(2, w, QStringLiteral("5"));
    ASSERT_TRUE(copy.code.Run(2, TEjeCodComp::rmGivenRecord));
    EXPECT_TRUE(study.IsCellBlank(2, w));

    // A logical target stores 0 as the number 0 rather than as a blank.
    Program logical(study, "L");
    logical.Compute(Op::RASIG, I(0), NoArg());
    logical.Finish();
    ASSERT_TRUE(logical.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(study.GetCellNumber(0, Index("L")), 0);
}

TEST_F(Executor, SelectsARecordOnlyForExactlyOne)
{
    // With REG_ACT as the target, only exactly 1 selects the record. Unlike the comparisons'
    // tolerance, 1.0000001 deselects it.
    const struct
    {
        double value;
        bool selected;
    } cases[] = {{1, true}, {0, false}, {1.0000001, false}, {2, false}, {NoValue, false}};
    for (const auto &c : cases) {
        // The selection is set opposite to the expected one before each run, so every case must
        // change it.
        study.SetRecordSelected(2, !c.selected);
        Program program(study, "REG_ACT");
        program.Compute(Op::RASIG, R(c.value), NoArg());
        program.Finish();
        ASSERT_TRUE(program.code.Run(2, TEjeCodComp::rmGivenRecord));
        EXPECT_EQ(study.IsRecordSelected(2), c.selected) << c.value;
    }
}

TEST_F(Executor, ReadsTheSelectionThroughRegAct)
{
    // Reading REG_ACT gives 1 on a selected record and 0 on one that is not.
    study.SetRecordSelected(1, false);
    Program program(study);
    program.Compute(Op::RASIG, V("REG_ACT"), NoArg());
    program.Finish();
    EXPECT_EQ(program.RunAt(0), 1);
    EXPECT_EQ(program.RunAt(1), 0);
}

TEST_F(Executor, ResultTargetStoresNothing)
{
    // A RESULT target only sets the run result: the study stays unmodified after the run.
    study.SetModified(false);
    Program program(study);
    program.Compute(Op::RASIG, I(5), NoArg());
    program.Finish();
    EXPECT_EQ(program.RunAt(0), 5);
    EXPECT_FALSE(study.Modified());
}

// ---- runs over records ------------------------------------------------------------------------

TEST_F(Executor, RunsOverEveryRecordCarryingTheLastStoredValue)
{
    // W := ACUMULADO(Q); Q holds 4, 1, -1, 0, 3, blank, blank.
    Program program(study, "W");
    // Over all records the sum runs 4, 4+1 = 5, 5-1 = 4, 4+0 = 4, 4+3 = 7. Records 5 and 6 have no
    // Q, so their value is missing, W stays blank there, and the run result is that of the last
    // record.
    program.Compute(Op::ACUM, V("Q"), NoArg());
    program.Finish();
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
    const int w = Index("W");
    const double expected[] = {4, 5, 4, 4, 7};
    for (int record = 0; record < 5; ++record)
        EXPECT_EQ(study.GetCellNumber(record, w), expected[record]) << record;
    EXPECT_TRUE(study.IsCellBlank(5, w));
    EXPECT_TRUE(study.IsCellBlank(6, w));
    EXPECT_EQ(program.code.RunResult(), NoValue);

    // Each run starts again from 0: one record gives its own value.
    study.SetCurrentRecord(4);
    // A new run starts the sum again, so the current record 4 gets Q's own 3.
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmCurrentRecord));
    EXPECT_EQ(study.GetCellNumber(4, w), 3);
}

TEST_F(Executor, NumbersRecordsAndGroups)
{
    // NUMERAR with maximum 3 over five records gives 1, 2, 3, 1, 2.
    TEstudi numbered;
    ASSERT_EQ(numbered.AddVariable(QStringLiteral("K"), VarKind::CatNom), 0);
    const char *groups[] = {"5", "5", "7", "5", "5"};
    for (const char *value : groups)
        numbered.SetCellText(numbered.AppendRecord(true), 0, QString::fromLatin1(value));
    ASSERT_EQ(numbered.AddVariable(QStringLiteral("G"), VarKind::CatNom), 1);
    ASSERT_EQ(numbered.AddVariable(QStringLiteral("E"), VarKind::Alfanumerica), 2);
    const char *texts[] = {"a", "a", "b", "b", "a"};
    for (int record = 0; record < 5; ++record)
        numbered.SetCellText(record, 2, QString::fromLatin1(texts[record]));

    Program numbering(numbered, "G");
    numbering.Compute(Op::NUMERA, I(3), NoArg());
    numbering.Finish();
    ASSERT_TRUE(numbering.code.Run(0, TEjeCodComp::rmAllRecords));
    std::vector<double> values;
    for (int record = 0; record < 5; ++record)
        values.push_back(numbered.GetCellNumber(record, 1));
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 1, 2}));

    // GRUPOS over 5, 5, 7, 5, 5 gives 1, 1, 2, 3, 3.
    Program grouping(numbered, "G");
    grouping.Compute(Op::GRUPOS, V("K"), NoArg());
    grouping.Finish();
    ASSERT_TRUE(grouping.code.Run(0, TEjeCodComp::rmAllRecords));
    values.clear();
    for (int record = 0; record < 5; ++record)
        values.push_back(numbered.GetCellNumber(record, 1));
    EXPECT_EQ(values, (std::vector<double>{1, 1, 2, 3, 3}));

    // The text form: a, a, b, b, a gives 1, 1, 2, 2, 3.
    Program textGroups(numbered, "G");
    textGroups.Compute(Op::GRUPOS, V("E"), NoArg());
    textGroups.Finish();
    ASSERT_TRUE(textGroups.code.Run(0, TEjeCodComp::rmAllRecords));
    values.clear();
    for (int record = 0; record < 5; ++record)
        values.push_back(numbered.GetCellNumber(record, 1));
    EXPECT_EQ(values, (std::vector<double>{1, 1, 2, 2, 3}));
}

TEST_F(Executor, RunsTheSelectedRecordsWithoutMovingTheCurrentOne)
{
    // Only records 1 and 3 are selected, so NUMERA gives them 1 and 2 and leaves the rest blank.
    // The current record, 5, stays where it was, and the run result is the last record's 2.
    for (int record = 0; record < study.RecordCount(); ++record)
        study.SetRecordSelected(record, record == 1 || record == 3);
    study.SetCurrentRecord(5);
    Program program(study, "W");
    program.Compute(Op::NUMERA, I(100), NoArg());
    program.Finish();
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmSelectedRecords));
    const int w = Index("W");
    EXPECT_EQ(study.GetCellNumber(1, w), 1);
    EXPECT_EQ(study.GetCellNumber(3, w), 2);
    EXPECT_TRUE(study.IsCellBlank(0, w));
    EXPECT_TRUE(study.IsCellBlank(2, w));
    EXPECT_EQ(study.CurrentRecord(), 5);
    EXPECT_EQ(program.code.RunResult(), 2);
}

TEST_F(Executor, RunsTheCurrentOrTheGivenRecordOnly)
{
    const int w = Index("W");
    Program program(study, "W");
    program.Compute(Op::RASIG, V("Q"), NoArg());
    program.Finish();
    // In rmCurrentRecord mode the record argument is ignored: with current record 2 the run stores
    // Q's -1 there and leaves record 4 alone. rmGivenRecord then gives record 4 its 3. Modes 4 and
    // -1 are refused.
    study.SetCurrentRecord(2);
    ASSERT_TRUE(program.code.Run(4, TEjeCodComp::rmCurrentRecord));
    EXPECT_EQ(study.GetCellNumber(2, w), -1);
    EXPECT_TRUE(study.IsCellBlank(4, w));
    ASSERT_TRUE(program.code.Run(4, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(study.GetCellNumber(4, w), 3);
    EXPECT_TRUE(study.IsCellBlank(0, w));
    EXPECT_FALSE(program.code.Run(0, 4)) << "no such mode";
    EXPECT_FALSE(program.code.Run(0, -1));
}

TEST_F(Executor, RefusesAGivenRecordOutsideTheStudy)
{
    const int w = Index("W");
    Program program(study, "W");
    program.Compute(Op::RASIG, V("Q"), NoArg());
    program.Finish();
    // A record at or past the count is refused with the missing result, and the study gains no
    // records from the attempt. The last record still runs and copies Q into W.
    const int count = study.RecordCount();
    for (int record : {count, count + 1, 2000000000}) {
        EXPECT_FALSE(program.code.Run(record, TEjeCodComp::rmGivenRecord)) << record;
        EXPECT_EQ(program.code.RunResult(), NoValue) << record;
    }
    EXPECT_EQ(study.RecordCount(), count);
    EXPECT_TRUE(program.code.Run(count - 1, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(study.RecordCount(), count);
    EXPECT_EQ(study.GetCellNumber(count - 1, w), study.GetCellNumber(count - 1, Index("Q")));
}

TEST_F(Executor, RunsNothingWithoutRecordsOrSelection)
{
    // With no records, or with none selected, Run succeeds but leaves the missing result, and no
    // progress events are recorded.
    TEstudi empty;
    ASSERT_EQ(empty.AddVariable(QStringLiteral("V"), VarKind::CatNom), 0);
    ProgressRecorder progress;
    Program program(empty);
    program.Compute(Op::RASIG, I(1), NoArg());
    program.Finish();
    EXPECT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
    EXPECT_EQ(program.code.RunResult(), NoValue);

    for (int record = 0; record < study.RecordCount(); ++record)
        study.SetRecordSelected(record, false);
    Program selected(study);
    selected.Compute(Op::RASIG, I(1), NoArg());
    selected.Finish();
    EXPECT_TRUE(selected.code.Run(0, TEjeCodComp::rmSelectedRecords));
    EXPECT_EQ(selected.code.RunResult(), NoValue);
    EXPECT_TRUE(progress.Events().empty());
}

TEST(ExecutorProgress, StepsOncePer25Records)
{
    const struct
    {
        int records;
        int maximum;
    } cases[] = {{1000, 40}, {26, 1}, {24, 0}};
    for (const auto &c : cases) {
        TEstudi study;
        ASSERT_EQ(study.AddVariable(QStringLiteral("V"), VarKind::CatNom), 0);
        for (int i = 0; i < c.records; ++i)
            ASSERT_GE(study.AppendRecord(true), 0);
        ProgressRecorder progress;
        Program program(study, "V");
        program.Compute(Op::RASIG, I(1), NoArg());
        program.Finish();
        ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
        const auto &events = progress.Events();
        ASSERT_GE(events.size(), 3u) << c.records;
        EXPECT_EQ(events.front(),
                  (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Calculando valores"),
                                 c.maximum, 0}))
            << c.records;
        EXPECT_EQ(events[events.size() - 2],
                  (ProgressEvent{ProgressEvent::Kind::Position, QString(), 0, c.maximum}))
            << c.records;
        EXPECT_EQ(events.back().kind, ProgressEvent::Kind::Close);
        EXPECT_EQ(study.GetCellNumber(c.records - 1, 0), 1);
    }
}

TEST(ExecutorProgress, ShowsNothingWhenSwitchedOffOrOnOneRecord)
{
    TEstudi study;
    ASSERT_EQ(study.AddVariable(QStringLiteral("V"), VarKind::CatNom), 0);
    for (int i = 0; i < 60; ++i)
        ASSERT_GE(study.AppendRecord(true), 0);
    ProgressRecorder progress;
    Program program(study, "V");
    program.Compute(Op::RASIG, I(1), NoArg());
    program.Finish();
    // One-record modes record no progress events even over 60 records, and SetShowProgress(false)
    // also leaves an all-records run without events.
    ASSERT_TRUE(program.code.Run(3, TEjeCodComp::rmGivenRecord));
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmCurrentRecord));
    program.code.SetShowProgress(false);
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
    EXPECT_TRUE(progress.Events().empty());
}

// ---- the record being typed --------------------------------------------------------------------

TEST_F(Executor, ReadsTheRecordBeingTypedFromTheEntryRows)
{
    // Record -1 reads these entry rows. X typed as 7,5 gives 8.5 with 1 added, and "+" in Q reads
    // as don't know. The empty multiple reads as the blank marker with one mention, and M's three
    // codes give three mentions. A has no entry row, and MARCA of it gives the missing result.
    CreateEntryLines();
    EntryFormActive = true;
    AddEntryLine(Index("X"), 0, QStringLiteral("7,5"));
    AddEntryLine(Index("M"), 0, QStringLiteral("1;4;7"));
    AddEntryLine(Index("S"), 0, QStringLiteral("hola"));
    AddEntryLine(Index("N"), 0, QString());
    AddEntryLine(Index("Q"), 0, QStringLiteral("+"));

    Program sum(study);
    sum.Compute(Op::RSUM, V("X"), I(1));
    sum.Finish();
    EXPECT_EQ(sum.RunAt(-1), 8.5);

    CheckComparisons(
        study, {
                   {"typed code", Op::RIGUAL, V("M"), I(4), true, -1},
                   {"typed text", Op::RIGUAL, V("S"), Txt("hola"), true, -1},
                   {"typed don't know", Op::RIGUAL, V("Q"), R(DontKnow), true, -1},
                   {"blank multiple is the blank marker", Op::RIGUAL, V("N"), R(Empty), true, -1},
                   {"blank multiple has one mention", Op::ELON, V("N"), R(1), true, -1},
               });

    Program mentions(study);
    mentions.Compute(Op::MENCIO, V("M"), NoArg());
    mentions.Finish();
    EXPECT_EQ(mentions.RunAt(-1), 3);

    Program mark(study);
    mark.Compute(Op::MARCA, V("A"), NoArg());
    mark.Finish();
    EXPECT_EQ(mark.RunAt(-1), NoValue);
}

// ---- list functions ----------------------------------------------------------------------------

TEST_F(Executor, ListFunctionsReadTheirArgumentsFromTheCarriers)
{
    const struct
    {
        const char *name;
        std::uint8_t opcode;
        std::vector<Arg> arguments;
        // The X forms skip special answers where the plain forms give the missing result. MEDIA(Q,
        // 2, X) on record 0 is (4 + 2 + 2.5) / 3. XVARIANZA(1, 3) has mean 2 and squares 1 + 1
        // over 2 values, giving 1. For four values ten apart the deviations are ±5 and ±15, so the
        // variance is (25 + 225 + 225 + 25) / 4 = 125.
        double expected;
    } cases[] = {
        {"SUMA with a don't-know answer", Op::SUMA, {I(1), I(2), R(DontKnow)}, NoValue},
        {"XSUMA skips it", Op::XSUMA, {I(1), I(2), R(DontKnow)}, 3},
        {"MEDIA", Op::MEDIA, {I(2), I(4)}, 3},
        {"MEDIA with a variable", Op::MEDIA, {V("Q"), I(2), V("X")}, 8.5 / 3},
        {"XMEDIA", Op::XMEDIA, {I(2), R(NoAnswer), I(4)}, 3},
        {"XVARIANZA", Op::XVARI, {I(1), I(3)}, 1},
        {"VARIANZA strict", Op::VARIAN, {I(1), I(3), R(NoValue)}, NoValue},
        {"DESVTIP", Op::DESV, {I(1), I(3)}, 1},
        {"XDESVTIP", Op::XDESV, {I(1), R(Filtered), I(3)}, 1},
        {"XVARIANZA of large values",
         Op::XVARI,
         {R(123456789), R(123456799), R(123456809)},
         200.0 / 3},
        {"DESVTIP of large values",
         Op::DESV,
         {R(123456789), R(123456799), R(123456809), R(123456819)},
         std::sqrt(125.0)},
        {"DESVTIP whose squares overflow", Op::DESV, {R(1e200), R(-1e200)}, NoValue},
        {"MAX", Op::MAXIMO, {I(3), I(7), I(5)}, 7},
        {"MIN", Op::MINIMO, {I(3), I(7), I(5)}, 3},
        {"MAXINDEX", Op::MAXIDX, {I(3), I(7), I(7)}, 2},
        {"MININDEX of specials", Op::MINIDX, {R(DontKnow), R(NoAnswer), R(Filtered)}, 0},
        {"MIN of specials", Op::MINIMO, {R(DontKnow), R(NoAnswer), R(Filtered)}, 1e300},
        {"MIN of a missing result then 5", Op::MINIMO, {R(NoValue), I(5)}, 5},
        {"MIN of 5 then a missing result", Op::MINIMO, {I(5), R(NoValue)}, NoValue},
        {"MINRANGO", Op::MINRAN, {I(1), I(5), I(9)}, 4},
        {"MINRANGO of equal values", Op::MINRAN, {I(5), I(5)}, 0},
        {"MAXRANGO", Op::MAXRAN, {I(1), I(5), I(9)}, 8},
        {"XPRODUCTO", Op::PRODUCTO, {I(2), R(DontKnow), I(3)}, 6},
        {"XPRODUCTO of specials", Op::PRODUCTO, {R(DontKnow), R(NoAnswer)}, NoValue},
        {"one argument", Op::MAXIMO, {I(4)}, 4},
    };
    for (const auto &c : cases) {
        Program program(study);
        // MIN of the missing result then 5 gives 5, but 5 then the missing result gives the
        // missing result, so argument order matters. MAXINDEX gives the first of the equal maxima,
        // position 2.
        program.List(c.opcode, c.arguments);
        program.Finish();
        EXPECT_NEAR(program.RunAt(0), c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)))
            << c.name;
    }
}

TEST_F(Executor, RunsOnAfterTheCarriers)
{
    // RESULT := MAX(1; 2; 3) + 10
    Program program(study);
    const TOperando t1 = program.Temporary();
    const TOperando t2 = program.Temporary();
    // Instructions after the carriers run as usual. MAXIMO with count 3 reads 1 and 2 from the
    // first carrier and 3 from the second into T1. T1 + 10 then passes through T2 into RESULT: 13.
    program.Emit(Op::MAXIMO, TOperando::RealValue(3), TOperando::None(), t1);
    program.Emit(Op::NADA, TOperando::Integer(1), TOperando::Integer(2), TOperando::None());
    program.Emit(Op::NADA, TOperando::Integer(3), TOperando::None(), TOperando::None());
    program.Emit(Op::RSUM, t1, TOperando::Integer(10), t2);
    program.Emit(Op::RASIG, t2, TOperando::None(), program.Target());
    program.Finish();
    EXPECT_EQ(program.RunAt(0), 13);
}

// ---- functions on a variable's codes -----------------------------------------------------------

TEST_F(Executor, CountsMentionsOnTheRecordBeingRun)
{
    // The study's current record holds a don't-know answer; the run is on record 0.
    study.SetCurrentRecord(1);
    Program program(study);
    program.Compute(Op::MENCIO, V("M"), NoArg());
    program.Finish();
    // MENCIO counts on the record being run, not on the study's current record 1, and it leaves
    // the current record unchanged. A special answer or a blank alone gives 0, and so does the
    // numeric X even with a value.
    EXPECT_EQ(program.RunAt(0), 2);
    EXPECT_EQ(program.RunAt(1), 0) << "a special answer alone is no mention";
    EXPECT_EQ(program.RunAt(4), 0) << "a blank is no mention";
    EXPECT_EQ(study.CurrentRecord(), 1);

    Program numeric(study);
    numeric.Compute(Op::MENCIO, V("X"), NoArg());
    numeric.Finish();
    EXPECT_EQ(numeric.RunAt(0), 0);
}

TEST_F(Executor, TakesTheLastCodeOfAValue)
{
    Program program(study);
    program.Compute(Op::LAST, V("N"), NoArg());
    program.Finish();
    // LAST gives the code written last in the cell: "3;12;5" gives 5 and "1;2;3" gives 3. A blank
    // or a sign gives the missing result.
    EXPECT_EQ(program.RunAt(6), 5);
    EXPECT_EQ(program.RunAt(0), 3);
    EXPECT_EQ(program.RunAt(1), 5);
    EXPECT_EQ(program.RunAt(5), 5);

    Program blank(study);
    blank.Compute(Op::LAST, V("M"), NoArg());
    blank.Finish();
    EXPECT_EQ(blank.RunAt(4), NoValue);
    EXPECT_EQ(blank.RunAt(1), NoValue) << "a sign is no code";
}

// Gives the codes of a categorical variable class marks (NaN for none) through their stream
// form, where the mark is the double that closes each code's record.
void SetClassMarks(TVariable &variable, const std::vector<std::pair<QString, double>> &codes)
{
    // After each code is added the codes are saved, and the offset is taken at a fixed distance
    // from that stream's end, which places it in the code just added. The marks are then written
    // as doubles into the full stream, which is loaded back. A NaN leaves that code's mark as
    // saved.
    std::vector<std::int64_t> offsets;
    for (const auto &code : codes) {
        ASSERT_TRUE(variable.AddCode(code.first, code.first)) << code.first.toStdString();
        vexaldrin::ByteWriter partial;
        variable.Codes()->SaveToStream(partial);
        offsets.push_back(partial.size() - 16);
    }
    vexaldrin::ByteWriter full;
    variable.Codes()->SaveToStream(full);
    QByteArray bytes = full.data();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (std::isnan(codes[i].second))
            continue;
        vexaldrin::ByteWriter mark;
        mark.writeDouble(codes[i].second);
        bytes.replace(offsets[i], 8, mark.data());
    }
    vexaldrin::ByteReader reader(bytes);
    variable.Codes()->LoadFromStream(reader);
}

TEST_F(Executor, ReadsClassMarksAndDefinedValues)
{
    TVariable *a = study.VariableAt(Index("A"));
    // A gets the codes "1_2", "2_3" and "3_4", and only the middle one has no mark. The mark reads
    // back with the decimal comma.
    SetClassMarks(*a, {{QStringLiteral("1_2"), 1.5},
                       {QStringLiteral("2_3"), std::nan("")},
                       {QStringLiteral("3_4"), 3.5}});
    ASSERT_EQ(a->CodeCount(), 3);
    ASSERT_EQ(a->GetCodeClassMark(0), QStringLiteral("1,5"));

    Program mark(study);
    mark.Compute(Op::MARCA, V("A"), NoArg());
    mark.Finish();
    // MARCA gives the mark of the first code with a mark that holds the value. INDEF gives 1 when
    // the value lies in some code, 0 when it lies in none, and the missing result for a special
    // answer.
    EXPECT_EQ(mark.RunAt(0), 1.5) << "2 lies in the first code with a mark";
    EXPECT_EQ(mark.RunAt(6), 3.5) << "3: the second code has no mark, the third has";
    EXPECT_EQ(mark.RunAt(5), NoValue) << "9 lies in no code";
    EXPECT_EQ(mark.RunAt(1), NoValue) << "a special answer";

    Program defined(study);
    defined.Compute(Op::INDEF, V("A"), NoArg());
    defined.Finish();
    EXPECT_EQ(defined.RunAt(0), 1);
    EXPECT_EQ(defined.RunAt(5), 0);
    EXPECT_EQ(defined.RunAt(1), NoValue);

    Program noCodes(study);
    // Z has no codes, so even its value 1 gives 0. The cell is set after Finish because values are
    // read when the code runs.
    noCodes.Compute(Op::INDEF, V("Z"), NoArg());
    noCodes.Finish();
    study.SetCellText(0, Index("Z"), QStringLiteral("1"));
    EXPECT_EQ(noCodes.RunAt(0), 0);
}

// ---- column and conditional statistics ----------------------------------------------------------

TEST_F(Executor, ComputesColumnStatisticsOverTheSelection)
{
    // Q holds 4, 1, -1, 0, 3 and two blanks.
    const double mean = 1.4;
    // Q's five values sum to 7, mean 1.4. The deviations 2.6, -0.4, -2.4, -1.4 and 1.6 square to
    // 17.2, which over 5 values is the population variance 3.44. The z-score on record 0 uses Q =
    // 4.
    const double variance = 3.44;
    const struct
    {
        std::uint8_t opcode;
        double expected;
    } cases[] = {
        {Op::VMEDIA, mean},
        {Op::VSUMA, 7},
        {Op::VMAX, 4},
        {Op::VMIN, -1},
        {Op::VDESV, std::sqrt(variance)},
        {Op::VVARI, variance},
        {Op::VALORZ1, (4 - mean) / std::sqrt(variance)},
    };
    for (const auto &c : cases) {
        Program program(study);
        program.Compute(c.opcode, V("Q"), NoArg());
        program.Finish();
        EXPECT_NEAR(program.RunAt(0), c.expected, 1e-12) << OpcodeName(c.opcode).toStdString();
    }

    // The z-score of a special answer has no value; the column statistics still do.
    Program z(study);
    z.Compute(Op::VALORZ1, V("X"), NoArg());
    z.Finish();
    EXPECT_EQ(z.RunAt(1), NoValue);
    Program meanOfX(study);
    meanOfX.Compute(Op::VMEDIA, V("X"), NoArg());
    meanOfX.Finish();
    // X has numbers only on records 0 and 5, 2.5 and 7, so the column mean is 4.75 even on record
    // 1, where X itself is don't know.
    EXPECT_EQ(meanOfX.RunAt(1), (2.5 + 7) / 2);

    // Only the selected records count.
    study.SetRecordSelected(0, false);
    Program selected(study);
    selected.Compute(Op::VSUMA, V("Q"), NoArg());
    selected.Finish();
    EXPECT_EQ(selected.RunAt(0), 3);
}

TEST_F(Executor, StatisticsWithoutValuesHaveNone)
{
    // With nothing selected there is no mean. With every W equal to 0,1 the deviation is 0, and a
    // z-score would divide by it, so it has no value.
    for (int record = 0; record < study.RecordCount(); ++record)
        study.SetRecordSelected(record, false);
    Program empty(study);
    empty.Compute(Op::VMEDIA, V("Q"), NoArg());
    empty.Finish();
    EXPECT_EQ(empty.RunAt(0), NoValue);

    // Equal values: a deviation of 0, and no z-score.
    for (int record = 0; record < study.RecordCount(); ++record)
        study.SetRecordSelected(record, true);
    const int w = Index("W");
    for (int record = 0; record < study.RecordCount(); ++record)
        study.SetCellText(record, w, QStringLiteral("0,1"));
    Program deviation(study);
    deviation.Compute(Op::VDESV, V("W"), NoArg());
    deviation.Finish();
    EXPECT_EQ(deviation.RunAt(0), 0);
    Program z(study);
    z.Compute(Op::VALORZ1, V("W"), NoArg());
    z.Finish();
    EXPECT_EQ(z.RunAt(0), NoValue);
}

TEST_F(Executor, ColumnStatisticsAreComputedOncePerRun)
{
    // Over all records VMAX is 4 on every record, computed once per run. Without keeping, the
    // cache is empty after the run.
    Program program(study, "W");
    program.Compute(Op::VMAX, V("Q"), NoArg());
    program.Finish();
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
    EXPECT_EQ(study.GetCellNumber(6, Index("W")), 4);
    EXPECT_EQ(program.code.CachedStatisticsCount(), 0) << "freed after the run";

    // With keeping on, one entry for Q with no condition remains. It is reused even after record
    // 0's Q becomes 40, so the result stays 4 until keeping is switched off and the maximum is
    // computed again.
    program.code.SetKeepStatistics(true);
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
    EXPECT_EQ(program.code.CachedStatisticsCount(), 1);
    EXPECT_EQ(program.code.FindCachedStatistics(Index("Q"), QString()), 0);

    // A kept cache survives the next run, data changed in between or not.
    study.SetCellText(0, Index("Q"), QStringLiteral("40"));
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(program.code.RunResult(), 4);
    program.code.SetKeepStatistics(false);
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(program.code.RunResult(), 40);
}

// A condition that holds on the even records and is refused when written "MAL"; it notes the
// study's current record on every evaluation.
struct EvenRecords final : TRecordCondition
{
    TEstudi *study = nullptr;
    std::vector<int> *seen = nullptr;
    std::function<void()> onEvaluate;
    // Compile refuses only the text "MAL". Evaluate notes the record when the study's current
    // record is the one asked for, or -100 when it is not, and holds on even records. onEvaluate
    // lets a test run code during an evaluation.
    bool Compile(const QString &condition) override { return condition != QLatin1String("MAL"); }
    bool Evaluate(int record, double &value) override
    {
        if (seen)
            seen->push_back(study->CurrentRecord() == record ? record : -100);
        if (onEvaluate)
            onEvaluate();
        value = record % 2 == 0 ? 1 : 0;
        return true;
    }
};

// Mean and population variance of the values, worked out in long double with two passes.
std::pair<double, double> TwoPassStatistics(const std::vector<double> &values)
{
    // Reference values for the precision tests: a long double sum, then a second pass over the
    // deviations. Callers pass at least one value.
    long double sum = 0;
    for (const double value : values)
        sum += value;
    const long double mean = sum / values.size();
    long double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    return {static_cast<double>(mean), static_cast<double>(squares / values.size())};
}

TEST_F(Executor, ColumnStatisticsKeepSmallSpreadsOfLargeValuesAndFailOnOverflow)
{
    // W on records 0-3, the others blank; the conditional statistics take the even records.
    const TScopedStatisticsConditionFactory factory([](TEstudi &s) {
        auto condition = std::make_unique<EvenRecords>();
        condition->study = &s;
        return std::unique_ptr<TRecordCondition>(std::move(condition));
    });
    // A day number and one minute as a fraction of a day, so the four values lie a minute apart
    // near 44197.
    const double day = 44197.5;
    const double minute = 1.0 / 1440;
    const struct
    {
        const char *name;
        std::vector<double> values;
        const char *zTarget; // a column whose stored values lie far from these z-scores
    } cases[] = {
        {"large values ten apart", {123456789, 123456799, 123456809, 123456819}, "Q"},
        {"day numbers a minute apart",
         {day, day + minute, day + 2 * minute, day + 3 * minute},
         "X"},
    };
    const int w = Index("W");
    for (const auto &c : cases) {
        for (int record = 0; record < 4; ++record)
            study.SetCellNumber(record, w, c.values[std::size_t(record)]);
        const auto [mean, variance] = TwoPassStatistics(c.values);
        const double evenVariance = TwoPassStatistics({c.values[0], c.values[2]}).second;
        const double deviation = std::sqrt(variance);
        const struct
        {
            std::uint8_t opcode;
            const char *condition;
            double expected;
        } statistics[] = {
            {Op::VDESV, nullptr, deviation},
            {Op::VVARI, nullptr, variance},
            {Op::VALORZ1, nullptr, (c.values[0] - mean) / deviation},
            {Op::CDESV, "", deviation},
            {Op::CVARI, "", variance},
            {Op::CDESV, "par", std::sqrt(evenVariance)},
            {Op::CVARI, "par", evenVariance},
        };
        for (const auto &statistic : statistics) {
            Program program(study);
            program.Compute(statistic.opcode, V("W"),
                            statistic.condition ? Txt(statistic.condition) : NoArg());
            program.Finish();
            // The tolerance is 1e-12 of the expected value, far finer than the spread relative to
            // values near 1.2e8 or 44197.
            EXPECT_NEAR(program.RunAt(0), statistic.expected, std::fabs(statistic.expected) * 1e-12)
                << c.name << " " << OpcodeName(statistic.opcode).toStdString();
        }

        // The z-scores over all records, as a block run takes them, are those of one record
        // at a time; the blank records have none.
        Program z(study, c.zTarget);
        z.Compute(Op::VALORZ1, V("W"), NoArg());
        z.Finish();
        // The block run writes each record's z-score into zTarget. Every record must match a
        // one-record run exactly and the two-pass formula within 1e-7. Records 4 to 6 have no W
        // and give the missing result.
        ASSERT_TRUE(z.code.Run(0, TEjeCodComp::rmAllRecords));
        for (int record = 0; record < study.RecordCount(); ++record) {
            Program single(study);
            single.Compute(Op::VALORZ1, V("W"), NoArg());
            single.Finish();
            const double expected = single.RunAt(record);
            if (record < 4) {
                EXPECT_NEAR(expected, (c.values[std::size_t(record)] - mean) / deviation, 1e-7)
                    << c.name << " " << record;
                EXPECT_EQ(study.GetCellNumber(record, Index(c.zTarget)), expected)
                    << c.name << " " << record;
            } else {
                EXPECT_EQ(expected, NoValue) << c.name << " " << record;
            }
        }
    }

    // Values whose spread overflows have no deviation, variance or z-score.
    for (int record = 0; record < 4; ++record)
        study.SetCellNumber(record, w, record % 2 == 0 ? 1e200 : -1e200);
    // ±1e200 squared overflows a double, so none of these statistics has a value. The conditional
    // forms, taken as the opcodes from CMEDIA on, get an empty condition text.
    for (const std::uint8_t opcode : {Op::VDESV, Op::VVARI, Op::VALORZ1, Op::CDESV, Op::CVARI}) {
        Program program(study);
        program.Compute(opcode, V("W"), opcode >= Op::CMEDIA ? Txt("") : NoArg());
        program.Finish();
        EXPECT_EQ(program.RunAt(0), NoValue) << OpcodeName(opcode).toStdString();
    }
}

TEST_F(Executor, ZScoresOfLargeValuesWithASmallSpreadSubtractTheMeanTheDeviationIsCentredOn)
{
    // W: 1e15 + 0 .. 99 on records 7 .. 106. Summed in doubles, the mean comes out 1e15 + 49.625
    // (an eighth is the last digit at 1e15); the deviations' mean corrects it to 1e15 + 49.5.
    const int w = Index("W");
    // W gets 1e15 + i on the 100 new records 7 to 106. The population variance of 100 consecutive
    // integers is (100² - 1) / 12 = 833.25, a deviation near 28.87.
    for (int i = 0; i < 100; ++i)
        study.SetCellNumber(study.AppendRecord(true), w, 1e15 + i);
    const double deviation = std::sqrt((100.0 * 100.0 - 1) / 12);
    Program program(study);
    program.Compute(Op::VDESV, V("W"), NoArg());
    program.Finish();
    EXPECT_NEAR(program.RunAt(7), deviation, deviation * 1e-15);
    for (const int i : {0, 1, 20, 49, 50, 51, 98, 99}) {
        Program z(study);
        z.Compute(Op::VALORZ1, V("W"), NoArg());
        z.Finish();
        // The z-score of 1e15 + i is (i - 49.5) / 28.87, so i = 49 and 50 give about ∓0.017; the
        // tolerance of 1e-12 fails if the mean is off by an eighth.
        EXPECT_NEAR(z.RunAt(7 + i), (i - 49.5) / deviation, 1e-12) << i;
    }
}

// The column and conditional statistics walk the column twice instead of copying it: what they
// give is what the list functions give over a copy of the same values, to the last bit.
TEST_F(Executor, ColumnStatisticsAreThoseOfTheListFunctionsOverTheSameValues)
{
    const TScopedStatisticsConditionFactory factory([](TEstudi &s) {
        auto condition = std::make_unique<EvenRecords>();
        condition->study = &s;
        return std::unique_ptr<TRecordCondition>(std::move(condition));
    });
    const double day = 44197.5;
    const double second = 1.0 / 86400;
    const struct
    {
        const char *name;
        std::vector<const char *> cells; // "" blank, else a sign or a number typed
        std::vector<double> numbers;     // the numbers, in order, stored in the other cells
    } cases[] = {
        {"large values a half apart",
         {"", "", "+", "", "&", "", "-", "", ""},
         {1e15, 1e15 + 0.5, 1e15 + 1, 1e15 + 1.5, 1e15 + 2, 1e15 + 2.5}},
        {"decimals that doubles do not hold",
         {"", "", "", "", "", "", ""},
         {0.1, 0.2, 0.3, 0.7, 1.1, 2.3, 0.1}},
        {"day numbers seconds apart",
         {"", "", "+", "", "", ""},
         {day, day + second, day + 3 * second, day + 2 * second, day + 7 * second}},
        {"far apart and near zero", {"", "", "", "", "", ""}, {-1e15, 1e15, 3, 1e-9, -7, 1e15}},
        {"one value apart from equal ones", {"", "", "", "", ""}, {7, 7, 7, 7, 7.25}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh study with only W. An empty cell text takes the next number from
        // the list, and any other text is a sign, which the statistics skip.
        TEstudi s;
        const int w = s.AddVariable(QStringLiteral("W"), VarKind::NumMet);
        std::vector<double> all;
        std::vector<double> even;
        std::size_t next = 0;
        for (const char *cell : c.cells) {
            const int record = s.AppendRecord(true);
            if (*cell) {
                s.SetCellText(record, w, QString::fromUtf8(cell));
                continue;
            }
            s.SetCellNumber(record, w, c.numbers[next++]);
            // What the column holds (its value dictionary may keep a number within 1e-6 of
            // another as that one).
            const double number = s.GetCellNumber(record, w);
            all.push_back(number);
            if (record % 2 == 0)
                even.push_back(number);
        }
        ASSERT_EQ(next, c.numbers.size());
        double sum = 0;
        for (const double number : all)
            sum += number;
        const double deviation = ListStdDev(all, false);
        const double evenDeviation = ListStdDev(even, false);
        const struct
        {
            std::uint8_t opcode;
            const char *condition;
            double expected;
        } statistics[] = {
            {Op::VSUMA, nullptr, sum},
            {Op::VMEDIA, nullptr, sum / double(all.size())},
            {Op::VMAX, nullptr, *std::max_element(all.begin(), all.end())},
            {Op::VMIN, nullptr, *std::min_element(all.begin(), all.end())},
            {Op::VDESV, nullptr, deviation},
            {Op::VVARI, nullptr, deviation * deviation},
            {Op::CDESV, "", deviation},
            {Op::CDESV, "par", evenDeviation},
            {Op::CVARI, "par", evenDeviation * evenDeviation},
            {Op::CMEDIA, "par", ListMean(even, false)},
        };
        for (const auto &statistic : statistics) {
            Program program(s);
            program.Compute(statistic.opcode, V("W"),
                            statistic.condition ? Txt(statistic.condition) : NoArg());
            program.Finish();
            // EXPECT_EQ with ListStdDev and ListMean over the same values: the column walk must
            // round exactly as the list functions do.
            EXPECT_EQ(program.RunAt(0), statistic.expected)
                << OpcodeName(statistic.opcode).toStdString();
        }
    }
}

TEST_F(Executor, ComputesConditionalStatisticsOnTheRecordsWhereTheConditionHolds)
{
    std::vector<int> seen;
    // EvenRecords takes records 0, 2, 4 and 6, where Q is 4, -1, 3 and blank. That gives mean 2,
    // sum 6, and squares 4 + 9 + 1 = 14 over 3 values. "MAL" fails to compile and gives no value;
    // the empty condition gives the mean over all, 1.4.
    const TScopedStatisticsConditionFactory factory([&seen](TEstudi &s) {
        auto condition = std::make_unique<EvenRecords>();
        condition->study = &s;
        condition->seen = &seen;
        return std::unique_ptr<TRecordCondition>(std::move(condition));
    });
    // Q on the even records 0, 2, 4, 6: 4, -1, 3 and a blank.
    const struct
    {
        std::uint8_t opcode;
        const char *condition;
        double expected;
    } cases[] = {
        {Op::CMEDIA, "par", 2},
        {Op::CSUMA, "par", 6},
        {Op::CMAX, "par", 4},
        {Op::CMIN, "par", -1},
        {Op::CDESV, "par", std::sqrt(14.0 / 3)},
        {Op::CVARI, "par", 14.0 / 3},
        {Op::CMEDIA, "MAL", NoValue},
        {Op::CMEDIA, "", 1.4},
    };
    study.SetCurrentRecord(3);
    for (const auto &c : cases) {
        Program program(study);
        program.Compute(c.opcode, V("Q"), Txt(c.condition));
        program.Finish();
        EXPECT_NEAR(program.RunAt(1), c.expected, 1e-12)
            << OpcodeName(c.opcode).toStdString() << " " << c.condition;
        // The run is on record 1 with the current record at 3; after each case 3 must still be
        // current.
        EXPECT_EQ(study.CurrentRecord(), 3);
    }
    // Seen holds six walks over records 0 to 6, one for each "par" case, and no -100. While a
    // record's condition is evaluated, the study's current record is that record.
    EXPECT_EQ(seen,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6,
                                0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6}))
        << "each run walks every selected record once, on the study's current record";

    // A condition that cannot be evaluated is computed once per run, not once per record.
    Program refused(study, "W");
    refused.Compute(Op::CSUMA, V("Q"), Txt("MAL"));
    refused.Finish();
    // With keeping on, the refused condition still leaves one cache entry after an all-records
    // run, and W on record 0 stays blank.
    refused.code.SetKeepStatistics(true);
    ASSERT_TRUE(refused.code.Run(0, TEjeCodComp::rmAllRecords));
    EXPECT_EQ(refused.code.CachedStatisticsCount(), 1);
    EXPECT_TRUE(study.IsCellBlank(0, Index("W")));
}

TEST_F(Executor, ConditionalStatisticsWithoutAColumnOrAValidConditionHaveNoValue)
{
    // No test factory is in scope here, and "PAR +" yields no value.
    Program invalid(study);
    invalid.Compute(Op::CMEDIA, V("Q"), Txt("PAR +"));
    invalid.Finish();
    EXPECT_EQ(invalid.RunAt(0), NoValue);

    // A temporary names no column of the study.
    const TScopedStatisticsConditionFactory factory([](TEstudi &) {
        return std::unique_ptr<TRecordCondition>(std::make_unique<EvenRecords>());
    });
    // A temporary as the column gives no value even with a factory that makes conditions.
    Program temporary(study);
    const TOperando t = temporary.Temporary();
    temporary.Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(), t);
    temporary.Emit(Op::CMEDIA, t, temporary.Operand(Txt("par")), temporary.Target());
    temporary.Finish();
    EXPECT_EQ(temporary.RunAt(0), NoValue);
}

TEST_F(Executor, ARunThatReentersItselfIsRefused)
{
    Program program(study);
    program.Compute(Op::CMEDIA, V("Q"), Txt("par"));
    program.Finish();
    std::vector<bool> inner;
    std::vector<double> results;
    // The condition's evaluation calls Run on the very code being run. Each inner call is refused
    // and leaves the missing result, while the outer run still gives the even records' mean, 2.
    const TScopedStatisticsConditionFactory factory([&](TEstudi &s) {
        auto condition = std::make_unique<EvenRecords>();
        condition->study = &s;
        condition->onEvaluate = [&] {
            inner.push_back(program.code.Run(0, TEjeCodComp::rmGivenRecord));
            results.push_back(program.code.RunResult());
        };
        return std::unique_ptr<TRecordCondition>(std::move(condition));
    });
    EXPECT_EQ(program.RunAt(0), 2);
    ASSERT_FALSE(inner.empty());
    for (const bool ran : inner)
        EXPECT_FALSE(ran);
    for (const double result : results)
        EXPECT_EQ(result, NoValue);
}

TEST(ReentryGuard, RefusesTheSecondEntryOnly)
{
    // The guard sets the flag on entry and clears it on leaving. A second guard on a busy flag
    // reports not entered and leaves the flag to the first.
    bool busy = false;
    {
        TReentryGuard outer(busy);
        EXPECT_TRUE(outer.Entered());
        EXPECT_TRUE(busy);
        {
            TReentryGuard inner(busy);
            EXPECT_FALSE(inner.Entered());
        }
        EXPECT_TRUE(busy) << "the refused entry leaves the first one in place";
    }
    EXPECT_FALSE(busy);
}

// ---- code that must not run
// ----------------------------------------------------------------------

// Exposes the code's tables so that a test can damage them.
class CraftedCode : public TEjeCodComp
{
public:
    using TEjeCodComp::TEjeCodComp;
    std::vector<TInstruccion> &Instructions()
    {
        // Each accessor calls CodeChanged before handing out a table, so a change made through the
        // returned reference follows the notice that the code changed.
        CodeChanged();
        return m_code;
    }
    std::vector<TSimbolo> &Variables()
    {
        CodeChanged();
        return m_variables;
    }
};

// RESULT:=X>1 with a sum of X into a temporary in front and a MAX over X and 2 behind:
// 1 RSUM X, 1 -> T1; 2 RMAY X, 1 -> 5; 3 RASIG 0 -> RESULT; 4 GOTOS -> 6; 5 RASIG 1 -> RESULT;
// 6 MAXIMO 2 -> T2; 7 NADA X, 2; 8 SUBCAD "ab", "b" -> 9; 9 FIN
void BuildCrafted(CraftedCode &code, TEstudi &study)
{
    int x = 0;
    int operandClass = 0;
    ASSERT_TRUE(study.FindVariable(QStringLiteral("X"), x, operandClass));
    code.Reset();
    // RESULT is registered under KeyResult directly rather than through FindVariable. X keeps the
    // operand class the study reports.
    code.AddVariableSymbol(QStringLiteral("RESULT"), KeyResult, 3);
    code.AddVariableSymbol(QStringLiteral("X"), x, static_cast<std::uint8_t>(operandClass));
    const TOperando target = TOperando::Variable(KeyResult, PlaceStudy);
    const TOperando variable = TOperando::Variable(x, PlaceStudy);
    const TOperando t1 = TOperando::Variable(code.NewTemporary(3), PlaceTemporary);
    const TOperando t2 = TOperando::Variable(code.NewTemporary(3), PlaceTemporary);
    // Vector position k holds instruction k + 1. In the damage lambdas, Instructions()[1] is the
    // RMAY, [5] the MAXIMO, [6] its NADA carrier and [7] the SUBCAD. Variables()[0] is RESULT and
    // [1] is X.
    code.Emit(Op::RSUM, variable, TOperando::Integer(1), t1);
    code.Emit(Op::RMAY, variable, TOperando::Integer(1), TOperando::Label(5));
    code.Emit(Op::RASIG, TOperando::Integer(0), TOperando::None(), target);
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::Label(6));
    code.Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(), target);
    // MAXIMO's count 2 is met by the one carrier after it, holding X and 2.
    code.Emit(Op::MAXIMO, TOperando::RealValue(2), TOperando::None(), t2);
    code.Emit(Op::NADA, variable, TOperando::Integer(2), TOperando::None());
    // The string table holds "ab" at index 0 and "b" at index 1, so Text(2) lies beyond it.
    code.Emit(Op::SUBCAD, TOperando::Text(code.AddString(QStringLiteral("ab"))),
              TOperando::Text(code.AddString(QStringLiteral("b"))), TOperando::Label(9));
    code.Finish();
}

TEST_F(Executor, RefusesEveryKindOfDamagedCode)
{
    using Damage = std::function<void(CraftedCode &)>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Taken together: jumps must go forward to an instruction inside the code, and operand kinds
    // must fit each opcode's slots. Variables need symbols with keys the study has, and texts need
    // indices in the table. Reals and interval bounds must be finite numbers. A list count must be
    // a whole, non-negative constant matching its carriers.
    const struct
    {
        const char *name;
        Damage damage;
    } cases[] = {
        {"an opcode without meaning",
         [](CraftedCode &c) { c.Instructions()[0].Opcode = Op::CONV; }},
        {"a number that is no opcode", [](CraftedCode &c) { c.Instructions()[0].Opcode = 200; }},
        {"a jump to instruction 0",
         [](CraftedCode &c) { c.Instructions()[1].Result = TOperando::Label(0); }},
        {"a jump past the end",
         [](CraftedCode &c) { c.Instructions()[1].Result = TOperando::Label(10); }},
        {"a jump to the smallest label",
         [](CraftedCode &c) {
             c.Instructions()[1].Result =
                 TOperando::Label(std::numeric_limits<std::int32_t>::min());
         }},
        {"a jump backward",
         [](CraftedCode &c) { c.Instructions()[3].Result = TOperando::Label(2); }},
        {"a jump to itself",
         [](CraftedCode &c) { c.Instructions()[3].Result = TOperando::Label(4); }},
        {"a label as a value",
         [](CraftedCode &c) { c.Instructions()[0].First = TOperando::Label(5); }},
        {"a constant as a result",
         [](CraftedCode &c) { c.Instructions()[0].Result = TOperando::Integer(0); }},
        {"a jump without label",
         [](CraftedCode &c) {
             c.Instructions()[1].Result = TOperando::Variable(KeyResult, PlaceStudy);
         }},
        {"a result into a label",
         [](CraftedCode &c) { c.Instructions()[0].Result = TOperando::Label(5); }},
        {"a text where a variable must be",
         [](CraftedCode &c) { c.Instructions()[5].Result = TOperando::Text(0); }},
        {"an operand where none belongs",
         [](CraftedCode &c) { c.Instructions()[2].Second = TOperando::Integer(1); }},
        {"an operand kind beyond the table",
         [](CraftedCode &c) { c.Instructions()[0].Second.Kind = 9; }},
        {"a variable without symbol",
         [](CraftedCode &c) { c.Instructions()[0].First = TOperando::Variable(5, PlaceStudy); }},
        {"a temporary without symbol",
         [](CraftedCode &c) {
             c.Instructions()[0].Result = TOperando::Variable(9, PlaceTemporary);
         }},
        {"a variable in no table",
         [](CraftedCode &c) { c.Instructions()[0].First = TOperando::Variable(1, 2); }},
        {"a study variable beyond the study",
         [](CraftedCode &c) {
             c.Variables()[1].Key = 99;
             c.Instructions()[0].First = TOperando::Variable(99, PlaceStudy);
         }},
        {"an unused symbol beyond the study", [](CraftedCode &c) { c.Variables()[1].Key = -7; }},
        {"a text beyond the table",
         [](CraftedCode &c) { c.Instructions()[7].Second = TOperando::Text(2); }},
        {"a negative text index",
         [](CraftedCode &c) { c.Instructions()[7].First = TOperando::Text(-1); }},
        {"a text range beyond the table",
         [](CraftedCode &c) { c.Instructions()[1].Second = TOperando::TextInterval(0, 5); }},
        {"a real that is not a number",
         [nan](CraftedCode &c) { c.Instructions()[0].Second = TOperando::RealValue(nan); }},
        {"an infinite real",
         [inf](CraftedCode &c) { c.Instructions()[0].Second = TOperando::RealValue(inf); }},
        {"an interval bound that is not a number",
         [nan](CraftedCode &c) { c.Instructions()[1].Second = TOperando::Interval(nan, 1); }},
        {"more arguments than carriers",
         [](CraftedCode &c) { c.Instructions()[5].First = TOperando::RealValue(4); }},
        {"a huge argument count",
         [](CraftedCode &c) { c.Instructions()[5].First = TOperando::RealValue(1e9); }},
        {"a fractional argument count",
         [](CraftedCode &c) { c.Instructions()[5].First = TOperando::RealValue(1.5); }},
        {"a negative argument count",
         [](CraftedCode &c) { c.Instructions()[5].First = TOperando::Integer(-2); }},
        {"a carrier that is no NADA",
         [](CraftedCode &c) { c.Instructions()[6].Opcode = Op::RSUM; }},
        {"a carrier holding a text",
         [](CraftedCode &c) { c.Instructions()[6].Second = TOperando::Text(0); }},
        {"a count given by a variable",
         [](CraftedCode &c) { c.Instructions()[5].First = c.Instructions()[0].First; }},
        {"no FIN at the end", [](CraftedCode &c) { c.Instructions().pop_back(); }},
        {"no instruction", [](CraftedCode &c) { c.Instructions().clear(); }},
        {"no target", [](CraftedCode &c) { c.Variables().clear(); }},
    };

    CraftedCode intact(&study);
    BuildCrafted(intact, study);
    // The listing goes into the failure message so that a refusal of the intact code shows what
    // was built.
    ASSERT_TRUE(intact.PrepareCode()) << intact.ListCode().toStdString();
    ASSERT_TRUE(intact.Run(0, TEjeCodComp::rmGivenRecord));
    // X on record 0 is 2.5 > 1, so the intact code takes the jump and gives 1.
    EXPECT_EQ(intact.RunResult(), 1);

    // Each case damages a freshly built copy and expects both PrepareCode and Run to refuse it
    // with the missing result.
    for (const auto &c : cases) {
        CraftedCode code(&study);
        BuildCrafted(code, study);
        c.damage(code);
        EXPECT_FALSE(code.PrepareCode()) << c.name;
        EXPECT_FALSE(code.Run(0, TEjeCodComp::rmGivenRecord)) << c.name;
        EXPECT_EQ(code.RunResult(), NoValue) << c.name;
    }

    // Code built against the study but bound to no study may not run.
    CraftedCode noStudy(nullptr);
    BuildCrafted(noStudy, study);
    EXPECT_FALSE(noStudy.Run(0, TEjeCodComp::rmGivenRecord));
}

TEST_F(Executor, DamagedCodeReadFromAStreamDoesNotRun)
{
    const int w = Index("W");
    Program program(study, "W");
    program.Condition(Op::RMAY, V("X"), I(1));
    program.Finish();
    vexaldrin::ByteWriter writer;
    program.code.SaveToStream(writer);
    const QByteArray intact = writer.data();

    // Symbols: W (int32 key, kind) and X; no temporaries, no texts; then the instruction block.
    const int instructions = 4 + 2 * 5 + 4 + 4 + 4;
    const auto labelOffset = [instructions](int instruction) {
        // opcode word, first and second operands, then the result's kind and payload
        return instructions + 68 * instruction + 4 + 20 + 20 + 4;
    };
    // The bytes are taken by value, so every case patches its own copy of the intact stream.
    const auto patchInt32 = [](QByteArray bytes, int offset, std::int32_t value) {
        vexaldrin::ByteWriter patch;
        patch.writeInt32(value);
        bytes.replace(offset, 4, patch.data());
        return bytes;
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a backward jump", patchInt32(intact, labelOffset(2), 1)},
        {"a jump to itself", patchInt32(intact, labelOffset(0), 1)},
        {"a target beyond the study", patchInt32(intact, 4, 500)},
        {"a variable beyond the study", patchInt32(intact, 9, -3)},
    };
    for (const auto &c : cases) {
        TEjeCodComp loaded(&study);
        vexaldrin::ByteReader reader(c.bytes);
        // The patched streams still load. Run must refuse them before storing anything, which the
        // 7 preset in W shows.
        ASSERT_TRUE(loaded.LoadFromStream(reader)) << c.name;
        study.SetCellText(0, w, QStringLiteral("7"));
        EXPECT_FALSE(loaded.Run(0, TEjeCodComp::rmGivenRecord)) << c.name;
        EXPECT_EQ(study.GetCellNumber(0, w), 7) << c.name << ": nothing stored";
    }

    TEjeCodComp loaded(&study);
    vexaldrin::ByteReader reader(intact);
    // The intact stream runs and stores 1 in W, since X = 2.5 > 1.
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    ASSERT_TRUE(loaded.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(study.GetCellNumber(0, w), 1);
}

TEST_F(Executor, RandomlyDamagedStreamsRunSafelyOrNotAtAll)
{
    CraftedCode code(&study);
    BuildCrafted(code, study);
    vexaldrin::ByteWriter writer;
    code.SaveToStream(writer);
    const QByteArray intact = writer.data();
    // A fixed seed, so the same damage recurs on every run of the test.
    std::mt19937 random(20261214);
    int loaded = 0;
    int ran = 0;
    // 4000 copies each get one to three bytes overwritten at random positions. A copy that loads
    // must either run over all records or fail with the missing result, and both loading and
    // running must occur at least once.
    for (int i = 0; i < 4000; ++i) {
        QByteArray bytes = intact;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < changes; ++k)
            bytes[static_cast<qsizetype>(random() % bytes.size())] = char(random() % 256);
        TEjeCodComp damaged(&study);
        vexaldrin::ByteReader reader(bytes);
        if (!damaged.LoadFromStream(reader))
            continue;
        ++loaded;
        if (damaged.Run(0, TEjeCodComp::rmAllRecords))
            ++ran;
        else
            EXPECT_EQ(damaged.RunResult(), NoValue);
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(ran, 0);
}

// Accepts any jump inside the code, as no checked code may.
class LoopingCode : public TEjeCodComp
{
public:
    using TEjeCodComp::TEjeCodComp;

protected:
    // AcceptsJump is overridden to accept every jump, so a backward jump passes preparation and
    // only the executor's step bound can end the run.
    bool AcceptsJump(int, int) const override { return true; }
};

TEST_F(Executor, TheStepBoundStopsALoop)
{
    LoopingCode code(&study);
    code.Reset();
    // RESULT := RESULT + 1, then a GOTOS back to instruction 1, repeated without end. The run must
    // stop with false and the missing result in both modes.
    code.AddVariableSymbol(QStringLiteral("RESULT"), KeyResult, 3);
    const TOperando target = TOperando::Variable(KeyResult, PlaceStudy);
    code.Emit(Op::RSUM, target, TOperando::Integer(1), target);
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::Label(1));
    code.Finish();
    ASSERT_TRUE(code.PrepareCode());
    EXPECT_FALSE(code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(code.RunResult(), NoValue);
    EXPECT_FALSE(code.Run(0, TEjeCodComp::rmAllRecords));
}

TEST_F(Executor, TheStepLimitCutsARunShort)
{
    const int w = Index("W");
    Program program(study, "W");
    program.Condition(Op::RMAY, V("X"), I(1));
    program.Finish();
    // With a limit of 2 the four-instruction condition cannot reach its end, and W stays blank, so
    // a cut run stores nothing. A limit of 0 lets the same code finish and store 1.
    program.code.SetStepLimit(2);
    EXPECT_FALSE(program.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_TRUE(study.IsCellBlank(0, w)) << "nothing stored";
    program.code.SetStepLimit(0);
    EXPECT_TRUE(program.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_EQ(study.GetCellNumber(0, w), 1);
}

TEST_F(Executor, AStudyThatCannotReadACellEndsTheRun)
{
    // A stored multiple-response line holding a part that is no integer.
    study.SetCellText(0, Index("M"), QStringLiteral("1;x"));
    Program program(study);
    program.Condition(Op::RIGUAL, V("M"), I(1));
    program.Finish();
    bool ran = true;
    EXPECT_NO_THROW(ran = program.code.Run(0, TEjeCodComp::rmGivenRecord));
    EXPECT_FALSE(ran);
    EXPECT_EQ(program.code.RunResult(), NoValue);
    EXPECT_EQ(program.RunAt(5), 1) << "the next run reads its record";
}

// ---- reading the study's columns
// -----------------------------------------------------------------

// The number a study variable's symbol must hold on a record: the study's cell accessors with
// the special answers as the expression side's values.
double NumberTheStudyGives(const TEstudi &study, int record, int variable)
{
    // Checked in this order: don't know, no answer, filtered, blank, and otherwise the cell's
    // number.
    if (study.IsCellNs(record, variable))
        return DontKnow;
    if (study.IsCellNc(record, variable))
        return NoAnswer;
    if (study.IsCellFiltered(record, variable))
        return Filtered;
    if (study.IsCellBlank(record, variable))
        return Empty;
    return study.GetCellNumber(record, variable);
}

TEST(ExecutorColumns, ReadEveryNumericKindAsTheStudysCellsSay)
{
    // Variables of every numeric kind. RC and RM take their own codes for the special answers, so
    // the text 99 is a plain code in C but reads as don't know in RC.
    TEstudi study;
    const struct
    {
        const char *name;
        int kind;
    } variables[] = {
        {"C", VarKind::CatNom},     {"RC", VarKind::CatNom},    {"M", VarKind::NumMet},
        {"RM", VarKind::NumMet},    {"O", VarKind::NumOrd},     {"F", VarKind::Fecha},
        {"H", VarKind::Hora},       {"FH", VarKind::FechaHora}, {"L", VarKind::Booleana},
        {"SYN", VarKind::Sinonimo}, // of C
    };
    for (const auto &variable : variables)
        ASSERT_GE(study.AddVariable(QString::fromLatin1(variable.name), variable.kind), 0);
    const auto index = [&study](const char *name) {
        return study.IndexOfVariable(QString::fromLatin1(name));
    };
    // The remapped codes of the special answers.
    TVariable *rc = study.VariableAt(index("RC"));
    rc->SetNsCode(QStringLiteral("99"));
    rc->SetNcCode(QStringLiteral("98"));
    rc->SetFilteredCode(QStringLiteral("97"));
    rc->SetBlankCode(QStringLiteral("96"));
    TVariable *rm = study.VariableAt(index("RM"));
    rm->SetNsCode(QStringLiteral("-7"));
    rm->SetNcCode(QStringLiteral("-8"));
    rm->SetFilteredCode(QStringLiteral("-9"));
    rm->SetBlankCode(QStringLiteral("-6"));

    // Each array gives record 0 a plain value, then the three signs and the blank, and for C, RC,
    // M, RM and O the four remapped codes and 0. The other arrays are shorter, so those columns
    // end earlier.
    const char *integers[] = {"5", "+", "&", "-", "", "99", "98", "97", "96", "0"};
    const char *reals[] = {"2,5", "+", "&", "-", "", "-7", "-8", "-9", "-6", "0"};
    const char *dates[] = {"31/12/2000", "+", "&", "-", "", "01/01/1900"};
    const char *times[] = {"10:30:15", "+", "&", "-", ""};
    const char *dateTimes[] = {"31/12/2000 10:30:15", "+", "&", "-", ""};
    const char *logicals[] = {"1", "0", "+", "&", "-", ""};
    const auto fill = [&](const char *name, const auto &texts) {
        int record = 0;
        for (const char *text : texts)
            study.SetCellText(record++, index(name), QString::fromUtf8(text));
    };
    for (const char *name : {"C", "RC"})
        fill(name, integers);
    for (const char *name : {"M", "RM", "O"})
        fill(name, reals);
    fill("F", dates);
    fill("H", times);
    fill("FH", dateTimes);
    fill("L", logicals);
    study.SetCellInteger(10, index("C"), -1); // the other columns stay shorter
    const int records = study.RecordCount();
    ASSERT_EQ(records, 11);

    // Each variable's symbol value after a run on each of the 11 records must be what the study's
    // accessors give, including past the end of the shorter columns.
    for (const auto &variable : variables) {
        const int v = index(variable.name);
        Program program(study);
        program.Compute(Op::RASIG, V(variable.name), NoArg());
        program.Finish();
        for (int record = 0; record < records; ++record) {
            ASSERT_TRUE(program.code.Run(record, TEjeCodComp::rmGivenRecord));
            EXPECT_EQ(program.code.GetSymbolNumber(v, PlaceStudy),
                      NumberTheStudyGives(study, record, v))
                << variable.name << " record " << record;
        }
    }

    // A few of them spelled out.
    const auto read = [&study](const char *name, int record) {
        Program program(study);
        program.Compute(Op::RASIG, V(name), NoArg());
        program.Finish();
        program.code.Run(record, TEjeCodComp::rmGivenRecord);
        return program.code.GetSymbolNumber(study.IndexOfVariable(QString::fromLatin1(name)),
                                            PlaceStudy);
    };
    EXPECT_EQ(read("C", 5), 99) << "99 is a plain code where it was not remapped";
    EXPECT_EQ(read("RC", 5), DontKnow);
    EXPECT_EQ(read("RC", 8), Empty);
    EXPECT_EQ(read("RM", 6), NoAnswer);
    EXPECT_EQ(read("RM", 7), Filtered);
    EXPECT_EQ(read("C", 10), Empty) << "-1 in an integer column is a blank";
    EXPECT_EQ(read("M", 10), Empty) << "past the end of a shorter column";
    EXPECT_EQ(read("SYN", 0), 5);
    EXPECT_EQ(read("L", 0), 1);
}

TEST_F(Executor, AVariableReplacedBetweenRunsIsReadAfresh)
{
    const int w = Index("W");
    // The code reads W at run time by index. After T and W go and W2 takes W's index, the same
    // code reads W2's 3; once that index names no variable, the run fails.
    study.SetCellText(0, w, QStringLiteral("8"));
    Program program(study);
    program.Compute(Op::RASIG, V("W"), NoArg());
    program.Finish();
    EXPECT_EQ(program.RunAt(0), 8);

    // W and the text variable after it go; a new numeric variable takes W's place.
    study.DeleteVariable(Index("T"));
    study.DeleteVariable(w);
    ASSERT_EQ(study.AddVariable(QStringLiteral("W2"), VarKind::NumMet), w);
    study.SetCellText(0, w, QStringLiteral("3"));
    EXPECT_EQ(program.RunAt(0), 3);

    study.DeleteVariable(w);
    EXPECT_FALSE(program.code.Run(0, TEjeCodComp::rmGivenRecord))
        << "the code reads a variable the study no longer has";
}

TEST_F(Executor, ASynonymPointedElsewhereBetweenRunsIsFollowed)
{
    const int synonym = study.AddVariable(QStringLiteral("SYN"), VarKind::Sinonimo);
    ASSERT_GE(synonym, 0);
    Program program(study);
    program.Compute(Op::RASIG, V("SYN"), NoArg());
    program.Finish();
    // After the synonym is retargeted, the same code follows it and reads X's 2.5 where it read
    // A's 2.
    EXPECT_EQ(program.RunAt(0), 2) << "the synonym of A";
    auto *variable = dynamic_cast<TVariableSinonimo *>(study.VariableAt(synonym));
    ASSERT_NE(variable, nullptr);
    variable->SetTarget(study.GetVariable(Index("X")));
    EXPECT_EQ(program.RunAt(0), 2.5);
}

TEST_F(Executor, ATemporaryReadBeforeItIsSetKeepsThePreviousRecordsValue)
{
    // 1 RMAY X, 1 -> 3; 2 RASIG X -> T1; 3 RSUM T1, 0 -> target; 4 FIN: where X > 1 the
    // target takes what T1 held after the record before.
    const auto build = [this](const char *target) {
        // Program is built on the heap so each call returns its own instance with its code.
        auto program = std::make_unique<Program>(study, target);
        const TOperando t1 = program->Temporary();
        const TOperando x = program->Operand(V("X"));
        program->Emit(Op::RMAY, x, TOperando::Integer(1), TOperando::Label(3));
        program->Emit(Op::RASIG, x, TOperando::None(), t1);
        program->Emit(Op::RSUM, t1, TOperando::Integer(0), program->Target());
        program->Finish();
        return program;
    };
    // Trace for W: on record 0 X = 2.5 > 1 skips the assignment, so T1's initial 0 goes to W.
    // Record 4's blank X makes T1 blank. On record 5 X = 7 > 1, and W takes the blank left in T1.
    // The one-record runs into Q must agree, so T1 carries across separate runs too.
    const auto overRecords = build("W");
    ASSERT_TRUE(overRecords->code.Run(0, TEjeCodComp::rmAllRecords));
    const auto oneByOne = build("Q");
    for (int record = 0; record < study.RecordCount(); ++record)
        ASSERT_TRUE(oneByOne->code.Run(record, TEjeCodComp::rmGivenRecord));
    for (int record = 0; record < study.RecordCount(); ++record)
        EXPECT_EQ(study.GetCellText(record, Index("W")), study.GetCellText(record, Index("Q")))
            << record;
    EXPECT_EQ(study.GetCellText(0, Index("W")), QStringLiteral("0")) << "T1 starts at 0";
    EXPECT_EQ(study.GetCellText(5, Index("W")), QString()) << "the blank of record 4";
}

TEST(ExecutorColumns, AColumnTurningRawDuringARunIsReadRight)
{
    TEstudi study;
    ASSERT_EQ(study.AddVariable(QStringLiteral("V"), VarKind::NumMet), 0);
    // 240 distinct values fill V's dictionary. Adding 0.5 brings 240 more, and the column gives up
    // its dictionary during the run, yet each record must read its own value and store record +
    // 0.5.
    const int records = 240;
    for (int record = 0; record < records; ++record)
        study.SetCellNumber(record, 0, record);
    auto *column = dynamic_cast<TVariableReal *>(study.VariableAt(0));
    ASSERT_TRUE(column && column->DictionaryMode());

    // Each new value takes a dictionary entry until the column gives its dictionary up.
    Program program(study, "V");
    program.Compute(Op::RSUM, V("V"), R(0.5));
    program.Finish();
    ASSERT_TRUE(program.code.Run(0, TEjeCodComp::rmAllRecords));
    EXPECT_FALSE(column->DictionaryMode());
    for (int record = 0; record < records; ++record)
        ASSERT_EQ(study.GetCellNumber(record, 0), record + 0.5) << record;
}

// A computed variable's cache, filled over the selected records at once, holds what the
// variable computes record by record; the records the study does not select hold the empty value.
void ExpectCacheHoldsRecordByRecordValues(TEstudi &study, TVariableExpAri &computed, int records)
{
    // Values are taken first without the cache, with unselected records as RealEmptyValue. The
    // cache is then filled over all records at once, must give the same values, and is switched
    // off. An ASSERT here returns only from this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    std::vector<double> alone(static_cast<std::size_t>(records));
    for (int record = 0; record < records; ++record)
        alone[std::size_t(record)] =
            study.IsRecordSelected(record) ? computed.GetValue(record) : RealEmptyValue;
    computed.SetValueCache(true, records);
    for (int record = 0; record < records; ++record)
        ASSERT_EQ(computed.GetValue(record), alone[std::size_t(record)]) << record;
    computed.SetValueCache(false, 0);
}

// Random conditions and sums over many records: a run over all or the selected records (which
// may take the records a block at a time) stores what runs on one record at a time store, and
// a computed variable's cache holds what it computes record by record.
class RecordRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language texts and keyword tables must be loaded before compiling, since the
        // generated texts use the function names and joins they define.
        LoadLanguageTexts(QStringLiteral("es"));
        BuildKeywordTables();
        for (const auto &[name, kind] : {std::pair{"A", VarKind::CatNom},
                                         {"X", VarKind::NumMet},
                                         {"Q", VarKind::NumMet},
                                         {"D", VarKind::Fecha},
                                         {"L", VarKind::Booleana},
                                         {"W1", VarKind::NumMet},
                                         {"W2", VarKind::NumMet},
                                         {"S", VarKind::NumMet},
                                         {"CALC", VarKind::ExpAri}})
            ASSERT_GE(study.AddVariable(QString::fromLatin1(name), kind), 0);
        // A reads 9 as don't know. Q's own codes are set before any cell is written.
        study.VariableAt(0)->SetNsCode(QStringLiteral("9"));
        // Q reads its own codes for no answer and filtered; X has too many values for a
        // dictionary and takes the odd value no answer could hold.
        study.VariableAt(2)->SetNcCode(QStringLiteral("7,5"));
        study.VariableAt(2)->SetFilteredCode(QStringLiteral("-1,5"));
        const char *specials[] = {"+", "&", "-", ""};
        const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              -1e300,
                              -1.5e300,
                              1e300,
                              -1.66e308};
        auto *x = dynamic_cast<TVariableReal *>(study.VariableAt(1));
        ASSERT_NE(x, nullptr);
        // About one cell in six gets a sign or a blank. With random() % 40, an odd double is
        // written straight into X, bypassing the cell text.
        for (int record = 0; record < Records; ++record) {
            const auto pick = [&](const QString &plain) {
                return random() % 6 == 0 ? QString::fromLatin1(specials[random() % 4]) : plain;
            };
            study.SetCellText(record, 0, pick(QString::number(random() % 10)));
            study.SetCellText(record, 1, pick(QStringLiteral("%1,%2")
                                                  .arg(int(random() % 50) - 10)
                                                  .arg(random() % 100)));
            if (random() % 40 == 0)
                x->SetValue(record, odd[random() % std::size(odd)]);
            study.SetCellText(record, 2, pick(QStringLiteral("%1,5").arg(int(random() % 20) - 2)));
            study.SetCellText(record, 3, pick(QStringLiteral("%1/01/2000").arg(1 + random() % 28)));
            study.SetCellText(record, 4, pick(QString::number(random() % 2)));
        }
        // S stops in the second block: the records after read as outside its column.
        for (int record = 0; record < ShortColumn; ++record)
            study.SetCellText(record, 7, QString::number(int(random() % 30) - 3));
        ASSERT_EQ(study.RecordCount(), Records);
        // X must have left dictionary mode, so the runs read it from its raw column.
        ASSERT_FALSE(x->DictionaryMode());
    }

    QString Variable()
    {
        // Picks one of the three numeric columns, S being the shorter one.
        const char *names[] = {"X", "Q", "S"};
        return QLatin1String(names[random() % 3]);
    }

    // At depth 0 only a variable or a constant. Deeper, also parentheses, one-argument function
    // calls and binary operations, each recursing one level less.
    QString Number(int depth)
    {
        const char *operators[] = {"+", "-", "*", "/"};
        const char *functions[] = {"ABS(%1)", "RAIZ.C(%1)",     "LN(%1)",      "TRUNCA(%1)",
                                   "EXP(%1)", "REDONDEA(%1;1)", "POWER(%1;3)", "DECIMALES(%1)"};
        switch (depth > 0 ? random() % 5 : random() % 2) {
        case 0: return Variable();
        case 1: return QString::number(int(random() % 30) - 5);
        case 2: return QStringLiteral("(%1)").arg(Number(depth - 1));
        case 3:
            // The language takes no constant as a function's argument.
            return QString::fromLatin1(functions[random() % std::size(functions)])
                .arg(Variable() + QLatin1String(operators[random() % 4]) + Number(depth - 1));
        default:
            return Number(depth - 1) + QLatin1String(operators[random() % 4]) + Number(depth - 1);
        }
    }

    QString Condition(int depth)
    {
        const char *comparisons[] = {"=", "<>", "<", "<=", ">", ">="};
        const char *signs[] = {"+", "&", "-"};
        // At depth 0 only comparisons: of numbers, of D with a date, of L, or of A with a code or,
        // through = or <>, with a sign. Deeper, NO, Y and O combine sub-conditions.
        switch (depth > 0 ? random() % 6 : random() % 3) {
        case 0: return Number(2) + QLatin1String(comparisons[random() % 6]) + Number(2);
        case 1:
            return QStringLiteral("D") + QLatin1String(comparisons[random() % 6]) +
                   QStringLiteral("%1/01/2000").arg(1 + random() % 28);
        case 2:
            switch (random() % 3) {
            case 0: return QStringLiteral("L=%1").arg(random() % 2);
            case 1:
                return QStringLiteral("A") + QLatin1String(comparisons[random() % 6]) +
                       QString::number(random() % 10);
            default:
                return QStringLiteral("A") + QLatin1String(comparisons[random() % 2]) +
                       QLatin1String(signs[random() % 3]);
            }
        case 3: return QStringLiteral("NO (%1)").arg(Condition(depth - 1));
        case 4: return Condition(depth - 1) + QStringLiteral(" Y ") + Condition(depth - 1);
        default: return Condition(depth - 1) + QStringLiteral(" O ") + Condition(depth - 1);
        }
    }

    // Compiles "target:=text;"; the compiler stays for the runs.
    std::unique_ptr<TCompExpAri> Compiled(const char *target, const QString &text)
    {
        // The compiler is returned because the code it compiled lives inside it and the runs use
        // it afterwards.
        auto compiler = std::make_unique<TCompExpAri>(
            &study, QString::fromLatin1(target) + QStringLiteral(":=") + text + u';');
        compiler->SetShowProgress(false);
        compiler->Compile();
        EXPECT_FALSE(compiler->Failed()) << text.toStdString();
        return compiler;
    }

    // S is filled only on the first ShortColumn records.
    static constexpr int Records = 600; // two full blocks and part of a third
    static constexpr int ShortColumn = 300;
    TEstudi study;
    std::mt19937 random{20261214};
};

TEST_F(RecordRuns, RunsOverManyRecordsStoreWhatSingleRecordRunsStore)
{
    const int w1 = study.IndexOfVariable(QStringLiteral("W1"));
    const int w2 = study.IndexOfVariable(QStringLiteral("W2"));
    const int calc = study.IndexOfVariable(QStringLiteral("CALC"));
    for (int round = 0; round < 60; ++round) {
        // For each of 60 random conditions the single runs give each record's result. REG_ACT over
        // all records must then select exactly those where it was 1.
        const QString condition = Condition(2);
        SCOPED_TRACE(condition.toStdString());
        const auto single = Compiled("RESULT", condition);
        std::vector<double> holds(Records);
        for (int record = 0; record < Records; ++record) {
            ASSERT_TRUE(single->Code().Run(record, TEjeCodComp::rmGivenRecord));
            holds[std::size_t(record)] = single->GetResult();
        }
        ASSERT_TRUE(Compiled("REG_ACT", condition)->Code().Run(0, TEjeCodComp::rmAllRecords));
        for (int record = 0; record < Records; ++record)
            ASSERT_EQ(study.IsRecordSelected(record), holds[std::size_t(record)] == 1) << record;
        ASSERT_EQ(study.SelectedCount(), std::count(holds.begin(), holds.end(), 1.0));

        const QString sum = Number(3);
        SCOPED_TRACE(sum.toStdString());
        // W1 and W2 are reset to "&", so a record one of the runs failed to write would differ. W2
        // is filled record by record over the selected records, W1 by one selected run, and the
        // cells must agree as texts.
        for (int record = 0; record < Records; ++record) {
            study.SetCellText(record, w1, QStringLiteral("&"));
            study.SetCellText(record, w2, QStringLiteral("&"));
        }
        const auto one = Compiled("W2", sum);
        for (int record = 0; record < Records; ++record) {
            if (study.IsRecordSelected(record)) {
                ASSERT_TRUE(one->Code().Run(record, TEjeCodComp::rmGivenRecord));
            }
        }
        const auto selected = Compiled("W1", sum);
        ASSERT_TRUE(selected->Code().Run(0, TEjeCodComp::rmSelectedRecords));
        EXPECT_EQ(selected->GetResult(), one->GetResult()) << "the last record's result";
        for (int record = 0; record < Records; ++record)
            ASSERT_EQ(study.GetCellText(record, w1), study.GetCellText(record, w2)) << record;

        // The same sum as a computed variable: its cache, filled over the selected records
        // at once, holds what it computes record by record (unselected records empty).
        auto *computed = dynamic_cast<TVariableExpAri *>(study.VariableAt(calc));
        ASSERT_NE(computed, nullptr);
        // The same sum becomes CALC's expression, so its cache is checked against its
        // record-by-record values.
        computed->SetDefaultValue(sum);
        ASSERT_TRUE(computed->Compiled());
        ASSERT_NO_FATAL_FAILURE(ExpectCacheHoldsRecordByRecordValues(study, *computed, Records));
    }
}

// Code written by hand with the shapes a block run threads its way through: chains of GOTOS
// and NADA, a comparison jumping onto a GOTOS or straight to the end, the end in the middle of
// the code, lanes parted by one comparison and together again at the next, computations on
// constants while the lanes are parted and a last computation before the end. Each runs over
// all and over the selected records as record by record.
TEST_F(RecordRuns, HandWrittenJumpsRunOverManyRecordsAsRecordByRecord)
{
    using Build = std::function<void(Program &)>;
    const TOperando none = TOperando::None();
    const auto label = [](int number) { return TOperando::Label(number); };
    const struct
    {
        const char *shape;
        Build build;
    } cases[] = {
        {"a comparison onto a GOTOS chain ending in NADA before a computation",
         [&](Program &p) {
             // 1 RMAY X,5 -> 4; 2 RSUM X,Q -> T; 3 GOTOS -> 8; 4 GOTOS -> 6;
             // 5 RSUM Q,1 -> T (no way leads here); 6 NADA; 7 RMULT X,2 -> T; 8 NADA; 9 NADA;
             // 10 FIN
             const TOperando x = p.Operand(V("X"));
             const TOperando q = p.Operand(V("Q"));
             p.Emit(Op::RMAY, x, TOperando::Integer(5), label(4));
             p.Emit(Op::RSUM, x, q, p.Target());
             p.Emit(Op::GOTOS, none, none, label(8));
             p.Emit(Op::GOTOS, none, none, label(6));
             p.Emit(Op::RSUM, q, TOperando::Integer(1), p.Target());
             p.Emit(Op::NADA, none, none, none);
             p.Emit(Op::RMULT, x, TOperando::Integer(2), p.Target());
             p.Emit(Op::NADA, none, none, none);
             p.Emit(Op::NADA, none, none, none);
         }},
        {"constants computed on parted lanes, an end in the middle and a last computation",
         [&](Program &p) {
             // 1 RMEN Q,3 -> 5; 2 RSUM 2,3 -> T; 3 GOTOS -> 4; 4 GOTOS -> 10; 5 RSUM 4,0.5 -> T;
             // 6 RMAY X,0 -> 8; 7 FIN; 8 RMULT X,Q -> T; 9 NADA; 10 FIN
             const TOperando x = p.Operand(V("X"));
             const TOperando q = p.Operand(V("Q"));
             p.Emit(Op::RMEN, q, TOperando::Integer(3), label(5));
             p.Emit(Op::RSUM, TOperando::Integer(2), TOperando::Integer(3), p.Target());
             p.Emit(Op::GOTOS, none, none, label(4));
             p.Emit(Op::GOTOS, none, none, label(10));
             p.Emit(Op::RSUM, TOperando::Integer(4), TOperando::RealValue(0.5), p.Target());
             p.Emit(Op::RMAY, x, TOperando::Integer(0), label(8));
             p.Emit(Op::FIN, none, none, none);
             p.Emit(Op::RMULT, x, q, p.Target());
             p.Emit(Op::NADA, none, none, none);
         }},
        {"lanes parted, together again at a comparison, and parted anew",
         [&](Program &p) {
             // 1 RMAY X,10 -> 4; 2 RSUM X,1 -> T1; 3 GOTOS -> 5; 4 RDIF X,1 -> T1;
             // 5 RMEN T1,Q -> 8; 6 RMULT T1,2 -> T; 7 GOTOS -> 9; 8 RDIVI T1,Q -> T; 9 FIN
             const TOperando t1 = p.Temporary();
             const TOperando x = p.Operand(V("X"));
             const TOperando q = p.Operand(V("Q"));
             p.Emit(Op::RMAY, x, TOperando::Integer(10), label(4));
             p.Emit(Op::RSUM, x, TOperando::Integer(1), t1);
             p.Emit(Op::GOTOS, none, none, label(5));
             p.Emit(Op::RDIF, x, TOperando::Integer(1), t1);
             p.Emit(Op::RMEN, t1, q, label(8));
             p.Emit(Op::RMULT, t1, TOperando::Integer(2), p.Target());
             p.Emit(Op::GOTOS, none, none, label(9));
             p.Emit(Op::RDIVI, t1, q, p.Target());
         }},
        {"comparisons jumping straight to the end",
         [&](Program &p) {
             // 1 RSUM X,S -> T; 2 RIGUAL S,3 -> 5; 3 RDIST Q,7.5 -> 5; 4 RMULT X,X -> T; 5 FIN
             const TOperando x = p.Operand(V("X"));
             const TOperando s = p.Operand(V("S"));
             const TOperando q = p.Operand(V("Q"));
             p.Emit(Op::RSUM, x, s, p.Target());
             p.Emit(Op::RIGUAL, s, TOperando::Integer(3), label(5));
             p.Emit(Op::RDIST, q, TOperando::RealValue(7.5), label(5));
             p.Emit(Op::RMULT, x, x, p.Target());
         }},
        {"every lane jumping the same way past a NADA chain",
         [&](Program &p) {
             // 1 RMAYEQ 2,1 -> 4; 2 RSUM X,1 -> T; 3 GOTOS -> 7; 4 NADA; 5 NADA;
             // 6 RDIF Q,X -> T; 7 FIN
             const TOperando x = p.Operand(V("X"));
             const TOperando q = p.Operand(V("Q"));
             p.Emit(Op::RMAYEQ, TOperando::Integer(2), TOperando::Integer(1), label(4));
             p.Emit(Op::RSUM, x, TOperando::Integer(1), p.Target());
             p.Emit(Op::GOTOS, none, none, label(7));
             p.Emit(Op::NADA, none, none, none);
             p.Emit(Op::NADA, none, none, none);
             p.Emit(Op::RDIF, q, x, p.Target());
         }},
    };
    const int w1 = study.IndexOfVariable(QStringLiteral("W1"));
    const int w2 = study.IndexOfVariable(QStringLiteral("W2"));
    const auto build = [&](const Build &write, const char *target) {
        auto program = std::make_unique<Program>(study, target);
        write(*program);
        program->Finish();
        return program;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "selected records" : "all records");
            // The filter must leave some records out, and no filter keeps them all, so both run
            // modes are exercised.
            study.SetSelection(selected ? QStringLiteral("X>3 O A=2") : QString(), QString());
            ASSERT_EQ(study.SelectedCount() < Records, selected);
            for (int record = 0; record < Records; ++record) {
                study.SetCellText(record, w1, QStringLiteral("&"));
                study.SetCellText(record, w2, QStringLiteral("&"));
            }
            // The same shape is built twice: into W1 for a block run, which RunsInBlocks must
            // confirm, and into W2 for one-record runs over the selected records.
            const auto many = build(c.build, "W1");
            ASSERT_TRUE(many->code.RunsInBlocks());
            ASSERT_TRUE(many->code.Run(0, selected ? TEjeCodComp::rmSelectedRecords
                                                   : TEjeCodComp::rmAllRecords));
            const auto one = build(c.build, "W2");
            double last = NoValue;
            for (int record = 0; record < Records; ++record)
                if (study.IsRecordSelected(record)) {
                    ASSERT_TRUE(one->code.Run(record, TEjeCodComp::rmGivenRecord)) << record;
                    last = one->code.RunResult();
                }
            EXPECT_EQ(many->code.RunResult(), last) << "the last record's result";
            for (int record = 0; record < Records; ++record) {
                ASSERT_EQ(study.GetCellNumber(record, w1), study.GetCellNumber(record, w2))
                    << record;
                ASSERT_EQ(study.GetCellText(record, w1), study.GetCellText(record, w2)) << record;
            }
        }
    }
}

// A filter set on a study that already has one selects the records its own condition holds
// on, every record taken, whatever the filter before selected; a condition naming a computed
// variable reads its values, cached for the filter, as record by record.
TEST_F(RecordRuns, FilteringAFilteredStudySelectsWhatTheNewConditionHolds)
{
    auto *computed = dynamic_cast<TVariableExpAri *>(
        study.VariableAt(study.IndexOfVariable(QStringLiteral("CALC"))));
    ASSERT_NE(computed, nullptr);
    // Every third round joins the condition with a test on CALC, so the filter reads a computed
    // variable.
    computed->SetDefaultValue(QStringLiteral("X*2+Q"));
    ASSERT_TRUE(computed->Compiled());
    QString previous;
    for (int round = 0; round < 30; ++round) {
        QString condition = Condition(2);
        if (round % 3 == 0)
            condition = QStringLiteral("(%1) O CALC>%2").arg(condition).arg(int(random() % 40));
        SCOPED_TRACE(condition.toStdString());
        SCOPED_TRACE((QStringLiteral("after ") + previous).toStdString());
        // What it holds on each record, asked of the study without a filter.
        study.SetSelection(QString(), QString());
        const auto single = Compiled("RESULT", condition);
        std::vector<bool> holds(Records);
        for (int record = 0; record < Records; ++record) {
            ASSERT_TRUE(single->Code().Run(record, TEjeCodComp::rmGivenRecord));
            holds[std::size_t(record)] = single->GetResult() == 1;
        }
        // Once on the study filtered by the condition before, then once more on itself.
        for (const QString &before : {previous, condition}) {
            study.SetSelection(before, QStringLiteral("antes"));
            ASSERT_EQ(study.FilterText(), before);
            study.SetSelection(condition, QStringLiteral("nuevo"));
            ASSERT_EQ(study.FilterText(), condition) << study.FilterErrorLog().toStdString();
            for (int record = 0; record < Records; ++record)
                ASSERT_EQ(study.IsRecordSelected(record), holds[std::size_t(record)]) << record;
            ASSERT_EQ(study.SelectedCount(), std::count(holds.begin(), holds.end(), true));
        }
        previous = condition;
    }
}

// A run on one record takes the record count as it stands after every change of the records
// or of the variable list: a record appended since the last run is there, one deleted or one
// whose only longer column went with its variable is not (a run there would pad every column).
TEST_F(RecordRuns, OneRecordRunsTakeTheRecordCountAsItStandsAfterEachChange)
{
    const auto code = Compiled("RESULT", QStringLiteral("X+1"));
    const auto runsAt = [&](int record) {
        return code->Code().Run(record, TEjeCodComp::rmGivenRecord);
    };
    // 600 records run, 600 does not. Two appends give 602. Deleting 591 through 601 leaves 591, so
    // the range is inclusive and 595 is refused.
    ASSERT_TRUE(runsAt(Records - 1));
    EXPECT_FALSE(runsAt(Records));
    ASSERT_EQ(study.AppendRecord(false), Records);
    EXPECT_TRUE(runsAt(Records));
    EXPECT_FALSE(runsAt(Records + 1));
    ASSERT_EQ(study.AppendRecord(true), Records + 1);
    EXPECT_TRUE(runsAt(Records + 1));
    study.DeleteRecords(Records - 9, Records + 1);
    EXPECT_FALSE(runsAt(Records - 5));
    EXPECT_EQ(study.RecordCount(), Records - 9);

    ASSERT_GE(study.AddVariable(QStringLiteral("LONG"), VarKind::NumMet), 0);
    const int longer = study.IndexOfVariable(QStringLiteral("LONG"));
    // Setting LONG on record 620 makes that record reachable. Deleting LONG makes it unreachable
    // again and the count returns to 591.
    study.SetCellNumber(Records + 20, longer, 1);
    EXPECT_TRUE(runsAt(Records + 20));
    study.DeleteVariable(longer);
    EXPECT_FALSE(runsAt(Records + 20));
    EXPECT_EQ(study.RecordCount(), Records - 9);
}

// Runs over more records than a column keeps in one block, after a record inserted at the
// front and one deleted in the middle have turned the blocks' rings: runs of consecutive
// records are read a run of values at a time, across the blocks' ends and around the rings,
// and each record must still get its own values; a computed variable's cache likewise.
TEST(LongColumnRuns, RunsAcrossColumnBlocksGiveEachRecordItsOwnValues)
{
    LoadLanguageTexts(QStringLiteral("es"));
    BuildKeywordTables();
    TEstudi study;
    // C categorical (a dictionary); N numbers under the standard codes, too many for a
    // dictionary; P few numbers under codes of their own; R many numbers under codes of their
    // own; H a column that ends in the second block.
    for (const auto &[name, kind] : {std::pair{"C", VarKind::CatNom},
                                     {"N", VarKind::NumMet},
                                     {"P", VarKind::NumMet},
                                     {"R", VarKind::NumMet},
                                     {"H", VarKind::NumMet},
                                     {"CALC", VarKind::ExpAri},
                                     {"W1", VarKind::NumMet},
                                     {"W2", VarKind::NumMet}})
        ASSERT_GE(study.AddVariable(QString::fromLatin1(name), kind), 0);
    const auto index = [&study](const char *name) {
        return study.IndexOfVariable(QString::fromLatin1(name));
    };
    study.VariableAt(index("P"))->SetNcCode(QStringLiteral("7"));
    study.VariableAt(index("R"))->SetFilteredCode(QStringLiteral("-3"));
    // The runs span two full column blocks and 300 records of a third; H ends 100 records into the
    // second block.
    constexpr int block = static_cast<int>(TBlockVector<double>::BlockSize);
    constexpr int records = 2 * block + 300;
    constexpr int shortColumn = block + 100;
    for (int record = 0; record < records; ++record) {
        study.SetCellText(record, index("C"),
                          record % 13 == 0 ? QStringLiteral("&") : QString::number(record % 7 + 1));
        if (record % 17 == 0)
            study.SetCellText(record, index("N"), QStringLiteral("&"));
        else
            study.SetCellNumber(record, index("N"), record * 0.25 - 1000);
        study.SetCellNumber(record, index("P"), record % 20 - 3);
        study.SetCellNumber(record, index("R"), (record % 997) * 0.5 - 10);
        if (record < shortColumn)
            study.SetCellNumber(record, index("H"), record % 31);
    }
    // Inserting "2" in front of every column and deleting record block + 5 leaves the count
    // unchanged. It shifts every column's values across the block ends.
    for (const char *name : {"C", "N", "P", "R", "H"})
        study.GetVariable(index(name))->Stored()->InsertFromText(0, QStringLiteral("2"));
    study.DeleteRecord(block + 5);
    ASSERT_EQ(study.RecordCount(), records);
    const auto *n = dynamic_cast<const TVariableReal *>(study.VariableAt(index("N")));
    const auto *p = dynamic_cast<const TVariableReal *>(study.VariableAt(index("P")));
    const auto *r = dynamic_cast<const TVariableReal *>(study.VariableAt(index("R")));
    ASSERT_TRUE(n && p && r);
    // These asserts fix each numeric column's storage, so every read path the block runs use is
    // exercised.
    ASSERT_TRUE(!n->DictionaryMode() && n->StandardCodes());
    ASSERT_TRUE(p->DictionaryMode() && !p->StandardCodes());
    ASSERT_TRUE(!r->DictionaryMode() && !r->StandardCodes());

    const auto compiled = [&study](const char *target, const QString &text) {
        auto compiler = std::make_unique<TCompExpAri>(
            &study, QString::fromLatin1(target) + QStringLiteral(":=") + text + u';');
        compiler->SetShowProgress(false);
        compiler->Compile();
        EXPECT_FALSE(compiler->Failed()) << text.toStdString();
        return compiler;
    };
    const int w1 = index("W1");
    const int w2 = index("W2");
    auto *computed = dynamic_cast<TVariableExpAri *>(study.VariableAt(index("CALC")));
    ASSERT_NE(computed, nullptr);
    // For each filter, the reference is taken with no selection. The filter's selection must match
    // it, then six sums are compared between a block run into W1 and one-record runs into W2, and
    // CALC's cache is checked.
    for (const char *filter : {"", "N>1000 Y C<3 O H>25", "R<0 O C=& O P=7"}) {
        const QString condition = QString::fromLatin1(filter);
        SCOPED_TRACE(filter);
        study.SetSelection(QString(), QString());
        ASSERT_EQ(study.SelectedCount(), records);
        if (!condition.isEmpty()) {
            const auto single = compiled("RESULT", condition);
            std::vector<bool> holds(records);
            for (int record = 0; record < records; ++record) {
                ASSERT_TRUE(single->Code().Run(record, TEjeCodComp::rmGivenRecord));
                holds[std::size_t(record)] = single->GetResult() == 1;
            }
            study.SetSelection(condition, QStringLiteral("filtro"));
            ASSERT_EQ(study.FilterText(), condition);
            for (int record = 0; record < records; ++record)
                ASSERT_EQ(study.IsRecordSelected(record), holds[std::size_t(record)]) << record;
        }
        for (const char *sum : {"N*2+P", "P-R", "H+N*P", "RAIZ.C(N+H)", "R*2+1", "H*3"}) {
            SCOPED_TRACE(sum);
            const QString text = QString::fromLatin1(sum);
            const auto many = compiled("W1", text);
            ASSERT_TRUE(many->Code().RunsInBlocks());
            ASSERT_TRUE(many->Code().Run(0, condition.isEmpty() ? TEjeCodComp::rmAllRecords
                                                                : TEjeCodComp::rmSelectedRecords));
            const auto one = compiled("W2", text);
            for (int record = 0; record < records; ++record) {
                if (!study.IsRecordSelected(record))
                    continue;
                ASSERT_TRUE(one->Code().Run(record, TEjeCodComp::rmGivenRecord));
                ASSERT_EQ(study.GetCellNumber(record, w1), study.GetCellNumber(record, w2))
                    << record;
            }
            computed->SetDefaultValue(text);
            ASSERT_TRUE(computed->Compiled());
            ASSERT_NO_FATAL_FAILURE(
                ExpectCacheHoldsRecordByRecordValues(study, *computed, records));
        }
    }
}

// ---- compiled texts
// ------------------------------------------------------------------------------

class CompiledRun : public Executor
{
protected:
    void SetUp() override
    {
        // The language is loaded before the fixture's SetUp, so the keyword tables exist before
        // any text is compiled.
        LoadLanguageTexts(QStringLiteral("es"));
        BuildKeywordTables();
        Executor::SetUp();
    }

    // Compiles the text and runs it on one record; the run result.
    double RunText(const char *text, int record)
    {
        // The log switch puts the compiler's error log into the failure message. The result is
        // read even if the run failed.
        TCompExpAri compiler(&study, QString::fromUtf8(text));
        compiler.SetLogSwitch(true);
        compiler.Compile();
        EXPECT_FALSE(compiler.Failed()) << text << " " << compiler.ErrorLog().toStdString();
        EXPECT_TRUE(compiler.Code().Run(record, TEjeCodComp::rmGivenRecord)) << text;
        return compiler.GetResult();
    }
};

TEST_F(CompiledRun, CompiledConditionsHoldWhereTheyShould)
{
    // Compiled texts check the rules of the hand-built comparisons: "X=+" holds only on record 1
    // and not on the blank record 4. "(1;2)" is a list of codes, "\"A\"_\"C\"" a text range, 1_3 a
    // number range. Y, O and NO join conditions, and a logical alone holds where it is 1.
    const struct
    {
        const char *text;
        int record;
        double result;
    } cases[] = {
        {"RESULT:=X=+;", 1, 1},
        {"RESULT:=X=+;", 2, 0},
        {"RESULT:=X=+;", 4, 0},
        {"RESULT:=X=+;", 0, 0},
        {"RESULT:=X=&;", 2, 1},
        {"RESULT:=X=-;", 3, 1},
        {"RESULT:=X<5;", 1, 0},
        {"RESULT:=X>5;", 1, 0},
        {"RESULT:=5>X;", 1, 1},
        {"RESULT:=X<5;", 0, 1},
        {"RESULT:=M=1;", 0, 1},
        {"RESULT:=M<>1;", 0, 0},
        {"RESULT:=M=N;", 0, 1},
        {"RESULT:=M==N;", 0, 0},
        {"RESULT:=M!=N;", 0, 1},
        {"RESULT:=M<>N;", 0, 1},
        {"RESULT:=M=N;", 5, 0},
        {"RESULT:=M==N;", 5, 0},
        {"RESULT:=M!=N;", 5, 0},
        {"RESULT:=M<>N;", 5, 1},
        {"RESULT:=M==(1;2);", 0, 1},
        {"RESULT:=M==(1;2);", 6, 0},
        {"RESULT:=M==(2);", 0, 0},
        {"RESULT:=M=(7;2);", 0, 1},
        {"RESULT:=A==(2);", 0, 1},
        {"RESULT:=A==(2);", 6, 0},
        {"RESULT:=A<>(1;2);", 0, 1},
        {"RESULT:=A=(1;2);", 0, 1},
        {"RESULT:=A=(1;3);", 0, 0},
        {"RESULT:=S=\"A\"_\"C\";", 0, 1},
        {"RESULT:=S<>\"A\"_\"C\";", 0, 0},
        {"RESULT:=S<>\"C\"_\"D\";", 0, 1},
        {"RESULT:=S=\"Bra*\";", 0, 1},
        {"RESULT:=SUBCADENA(S, \"av\");", 0, 1},
        {"RESULT:=X=1_3;", 0, 1},
        {"RESULT:=X=1_3;", 1, 0},
        {"RESULT:=X>1 Y Q>3;", 0, 1},
        {"RESULT:=X>3 O Q>3;", 0, 1},
        {"RESULT:=NO X>1;", 0, 0},
        {"RESULT:=L;", 0, 1},
        {"RESULT:=L;", 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunText(c.text, c.record), c.result) << c.text << " on record " << c.record;
}

TEST_F(CompiledRun, CompiledValuesComeOutRight)
{
    // X+Q*2 on record 0 is 2.5 + 4·2 = 10.5, so multiplication binds first. COND.MEDIA(Q; "L=1")
    // takes records 0, 2 and 4, where Q is 4, -1 and 3: mean 2. COND.SUMA(Q; "A>=2") takes records
    // 0, 5 and 6, and only record 0 has a Q: 4.
    const struct
    {
        const char *text;
        int record;
        double result;
    } cases[] = {
        {"RESULT:=X+Q*2;", 0, 10.5},
        {"RESULT:=X+Q;", 1, NoValue},
        {"RESULT:=MAX(X;Q);", 0, 4},
        {"RESULT:=MIN(X;Q);", 1, 1},
        {"RESULT:=XSUMA(X;Q);", 1, 1},
        {"RESULT:=SUMA(X;Q);", 1, NoValue},
        {"RESULT:=MENCIONES(M);", 0, 2},
        {"RESULT:=LAST(N);", 6, 5},
        {"RESULT:=VALOR.MEDIA(Q);", 3, 1.4},
        {"RESULT:=COND.MEDIA(Q; \"L=1\");", 0, 2},
        {"RESULT:=COND.SUMA(Q; \"A>=2\");", 0, 4},
        {"RESULT:=EXTRAEFECHA(F; \"A\");", 0, 2000},
        {"RESULT:=AÑOS(F; F);", 0, 0},
        {"RESULT:=REDONDEA(X; 0);", 0, 3},
        {"RESULT:=REDONDEA(0,145; 2);", 0, 0.15},
        {"RESULT:=STRTOFLOAT(\"2,25\");", 0, 2.25},
    };
    for (const auto &c : cases) {
        const double result = RunText(c.text, c.record);
        if (c.result == NoValue)
            EXPECT_EQ(result, NoValue) << c.text;
        else
            EXPECT_NEAR(result, c.result, 1e-12) << c.text;
    }
}

TEST_F(CompiledRun, CompiledAssignmentsStoreIntoTheRecord)
{
    const int w = Index("W");
    const int z = Index("Z");
    const int t = Index("T");
    // Each call compiles and runs a separate text in the given mode without a progress bar.
    const auto run = [this](const char *text, int record, int mode) {
        TCompExpAri compiler(&study, QString::fromUtf8(text));
        compiler.SetShowProgress(false);
        compiler.Compile();
        EXPECT_FALSE(compiler.Failed()) << text;
        EXPECT_TRUE(compiler.Code().Run(record, mode)) << text;
    };
    // X + Q on record 1 has no value, and it is stored as a blank, not as a don't-know cell.
    run("W:=X+Q;", 1, TEjeCodComp::rmGivenRecord);
    EXPECT_TRUE(study.IsCellBlank(1, w)) << "a missing result is stored as a blank";
    EXPECT_FALSE(study.IsCellNs(1, w));
    run("Z:=A;", 6, TEjeCodComp::rmGivenRecord);
    EXPECT_EQ(study.GetCellNumber(6, z), 3);
    run("T:=CADENA(X);", 0, TEjeCodComp::rmGivenRecord);
    EXPECT_EQ(study.GetCellText(0, t), QStringLiteral("2,5"));
    run("W:=ACUMULADO(Q);", 0, TEjeCodComp::rmAllRecords);
    EXPECT_EQ(study.GetCellNumber(4, w), 7);
    // A=2 holds only on record 0, so the all-records run selects that record alone.
    run("REG_ACT:=A=2;", 0, TEjeCodComp::rmAllRecords);
    for (int record = 0; record < study.RecordCount(); ++record)
        EXPECT_EQ(study.IsRecordSelected(record), record == 0) << record;
}

} // namespace
