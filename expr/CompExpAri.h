#pragma once

// TCompExpAri ("compilador de expresiones aritméticas", expression compiler): recursive descent
// into three-address code, with its token sets and expression types.

#include "expr/AnaLex.h"
#include "expr/CodComp.h"
#include "expr/EjeCodComp.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TEstudi;

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// Expression types of the compiler: every operand carries one while it is being compiled.
namespace ExprType {
inline constexpr std::uint8_t IntegerCoded = 0; // integer constants, categorical variables
inline constexpr std::uint8_t Numeric = 1;
inline constexpr std::uint8_t Logical = 2; // carried by jump lists, not by an operand
inline constexpr std::uint8_t Text = 3;
inline constexpr std::uint8_t Interval = 4;
inline constexpr std::uint8_t Multiple = 5;
inline constexpr std::uint8_t TextInterval = 7;
inline constexpr std::uint8_t Nothing = 8; // nothing read yet
inline constexpr std::uint8_t Error = 9;
} // namespace ExprType

// Compile error a text constant too long for the compiled code's one-byte length gets.
inline constexpr int ErrTextTooLong = 116;

// A set of token numbers, for the compiler's start and follow sets.
class TTokenSet
{
public:
    TTokenSet() = default;
    TTokenSet(std::initializer_list<int> tokens);
    TTokenSet operator+(const TTokenSet &other) const;
    TTokenSet operator-(const TTokenSet &other) const;
    bool Has(std::uint8_t token) const { return m_bits[token]; }

private:
    std::array<bool, 256> m_bits{};
};

// What a grammar rule hands back: the type, the operand holding the value, and the jump lists
// of a logical value (0 for none). A value list in parentheses carries its elements.
struct TExprValue
{
    std::uint8_t Type = ExprType::Nothing;
    TOperando Operand;
    std::int32_t TrueList = 0;
    std::int32_t FalseList = 0;
    bool IsList = false;
    std::vector<TOperando> Elements;
};

// The expression compiler: compiles "target := expression" into three-address code held by its
// executor, by recursive descent with one routine per grammar rule, backpatched jump lists for
// logical values and start/follow token sets for error recovery. Keywords are read in the
// interface language unless the keyword table is switched (TKeywordTableGuard).
// How a missing result reads from the signs of its inputs' cells: filtered when every input is
// filtered (also when there is none), empty when no input holds anything, no answer otherwise.
enum class TMissingCode : std::uint8_t
{
    Filtered,
    Empty,
    NoAnswer,
};

// The code from the sign of each input's cell, asked through signOf(input).
template <class Inputs, class SignOf> TMissingCode MissingCodeOf(const Inputs &inputs, SignOf signOf)
{
    bool allFiltered = true;
    bool anyValue = false;
    for (const auto &input : inputs) {
        const TCellSign sign = signOf(input);
        if (sign != TCellSign::Filtered)
            allFiltered = false;
        if (sign != TCellSign::Empty)
            anyValue = true;
    }
    if (allFiltered)
        return TMissingCode::Filtered;
    return anyValue ? TMissingCode::NoAnswer : TMissingCode::Empty;
}

// The code as GetMissingValueCode gives it: "-", "" or "&".
QString MissingCodeText(TMissingCode code);

class TCompExpAri : public TAnaLex
{
public:
    TCompExpAri(TEstudi *study, const QString &text);
    ~TCompExpAri() override;
    TCompExpAri(const TCompExpAri &) = delete;
    TCompExpAri &operator=(const TCompExpAri &) = delete;

    void SetExpression(const QString &text);
    const QString &Expression() const { return m_expression; }
    bool Dirty() const { return m_dirty; }

    // Compiles the text when it changed since the last compilation. Only a compilation without
    // errors and with a type other than 9 replaces the code; a failed one keeps the code the
    // compiler held before.
    void Compile();
    bool Failed() const { return m_failed; }
    std::uint8_t ResultType() const { return m_resultType; }

    // On: a compilation reads the text to its end, and anything but ";" after the statement is
    // error 67 (a text the user types now must not lose its tail); a quoted text left open is
    // error 3 at its quote; the conditions of the COND.* functions are read whole too. Off (the
    // default): parsing stops at the first token that cannot continue the statement, as stored
    // texts have always compiled.
    void SetWholeTextRequired(bool on);
    bool WholeTextRequired() const { return m_wholeTextRequired; }

    // Runs the code held from record 0 in the mode (0 all records, 1 selected records, 2 the
    // current record, 3 a given record); a negative mode runs nothing.
    void Run(int mode);
    double GetResult() const;

    // int32 length and characters of the text, then the compiled code.
    void SaveToStream(vexaldrin::ByteWriter &stream) const;
    // Replaces the text and the code with the stored ones; the text is then dirty, so that a
    // later Compile recompiles it. False (and no code) when the stream is damaged.
    bool LoadFromStream(vexaldrin::ByteReader &stream);
    void FreeCode();

    void SetStudy(TEstudi *study);
    TEstudi *Study() const { return m_study; }
    // Makes a record the study's current record, the one read by runs on the current record.
    void SetCurrentRecord(int record);
    void SetShowProgress(bool on);
    void SetKeepStatistics(bool on);

    // How a missing result of the condition text reads from its inputs in the study's current
    // record: "-" when every input is filtered (also when there is none), "" when no input has
    // a value, "&" otherwise.
    QString GetMissingValueCode(const QString &text) const;
    TMissingCode GetMissingCode(const QString &text) const;
    // The inputs of the condition text that decide how a missing result reads: the study's
    // variables, -1 for a name that is none (it reads as empty).
    std::vector<std::int32_t> MissingValueInputs(const QString &text) const;
    // How a missing result reads from those inputs on a record, as GetMissingValueCode.
    TMissingCode MissingCodeAt(const std::vector<std::int32_t> &inputs, int record) const;
    // The old study format's notation of a condition, and back.
    QString ConvertToOldFormat(const QString &text) const;
    QString ConvertFromOldFormat(const QString &text) const;

    // The code held (valid until the next successful compilation or load).
    const TEjeCodComp &Code() const { return *m_code; }
    TEjeCodComp &Code() { return *m_code; }

protected:
    // Grammar rules, one per production.
    TExprValue ParseStatement();
    TExprValue ParseAssignment();
    TExprValue ParseExpression();
    TExprValue ParseConjunction();
    TExprValue ParseRelation();
    TExprValue ParseSum();
    TExprValue ParseTerm();
    TExprValue ParseFactor();
    TExprValue ParseConstant();
    // Reads "(" names ")" after a function keyword; the names' operands go to variables.
    std::uint8_t ParseVariableList(std::vector<TOperando> &variables);
    // Reads "(" sums separated by ";" or ".." ")" after a function keyword.
    std::uint8_t ParseArgumentList(std::vector<TOperando> &arguments);
    std::uint8_t ParseRelationalOperator();
    std::uint8_t ParseAddOperator();
    std::uint8_t ParseMulOperator();
    std::uint8_t ParseSign();

    // Error recovery.
    void Expect(std::uint8_t token, int code);
    // False when the current token is still outside the set afterwards.
    bool SkipTo(const TTokenSet &set, int code, const TTokenSet &follow);
    void Error(int code);

private:
    TExprValue ParseParenthesis();
    TExprValue ParseIdentifier();
    TExprValue ParseFunction();
    TExprValue ParsePlainFunction(std::uint8_t keyword);
    TExprValue ParseListFunction(std::uint8_t keyword);
    TExprValue ParseVariableFunction(std::uint8_t keyword);
    TExprValue ParseConditionFunction(std::uint8_t keyword);
    TExprValue ParseDateTimeFunction(std::uint8_t keyword);
    TExprValue ParseClassMark();
    // Plain call arguments: "(" sums separated by the separator ")".
    std::vector<TExprValue> ParseCallArguments(int count, std::uint8_t separator, int closeError);
    // The quoted part word closing SUMAFECHA and its kin; -1 when it is none.
    int ParsePartWord();
    void ParseRange(std::vector<TOperando> &arguments, std::uint8_t &listType);

    TExprValue CombineArithmetic(std::uint8_t op, const TExprValue &left, const TExprValue &right,
                                 bool term);
    void CombineLogical(bool disjunction, TExprValue &left, const TExprValue &right);
    void EmitComparison(std::uint8_t op, const TExprValue &left, const TExprValue &right,
                        TExprValue &result);
    // Turns a logical value into a 0/1 value held in a new temporary; its type stays logical
    // for the type checks of its user.
    void MaterializeLogical(TExprValue &value);
    // The 0/1 assignment of a logical value's jump lists to a target.
    void EmitZeroOne(std::int32_t trueList, std::int32_t falseList, const TOperando &target);
    void AddListElement(TExprValue &list, const TExprValue &element);
    TOperando NewTemporary(std::uint8_t kind);
    TOperando TextConstant(const QString &text);
    TExprValue Refused() const;

    bool IsStudyVariable(const TOperando &operand) const;
    bool IsDateTimeVariable(const TOperando &operand) const;
    std::uint8_t ValueKindOf(int index) const;
    // Whether a condition compiles as "RESULT:=" + text + ";" on its own compiler.
    bool IsValidCondition(const QString &text) const;
    // Every jump of the finished code has a target inside it.
    bool JumpsResolved(const TCodComp &code) const;

    TEstudi *m_study = nullptr;
    std::unique_ptr<TEjeCodComp> m_code;
    bool m_inList = false;
    bool m_dirty = true;
    std::uint8_t m_lastToken = tkEmpty;
    bool m_errorReported = false;
    bool m_failed = false;
    bool m_wholeTextRequired = false;
    std::uint8_t m_resultType = ExprType::Nothing;
    QString m_expression;
    // The text whose compilation or load produced the code held.
    QString m_codeText;
    // The code object a compilation emits into; installed only when it succeeds.
    TCodComp *m_build = nullptr;
    int m_depth = 0;
};

// Expression class of a variable (GetExprClass) to the type its operands have; 9 for a class
// that gives no operand.
std::uint8_t OperandTypeOfClass(int operandClass);

// Not compatible: either type 9, the first 0 and the second 1, or the first 2 and the second
// not 2.
bool AreTypesCompatible(std::uint8_t first, std::uint8_t second);
