#pragma once

// TCodComp ("código compilado", compiled code): the instruction format, operands, symbols and
// opcodes of compiled expressions, and their stream form.

#include "model/support/Lists.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_map>
#include <vector>

class TEstudi;

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// Special values as the expression side codes them ("+" and "&" the other way round from the
// value columns), the missing result and the open range bounds.
inline constexpr double ExprEmptyValue = -0x1.dba1bcdba6615p+1023;    // -1.67e308
inline constexpr double ExprNoAnswerValue = -0x1.de7ad994ead36p+1023; // -1.68e308, "&"
inline constexpr double ExprDontKnowValue = -0x1.e153f64e2f456p+1023; // -1.69e308, "+"
inline constexpr double ExprFilteredValue = -0x1.e42d130773b76p+1023; // -1.7e308, "-"
inline constexpr double ExprSpecialLimit = -0x1.d8c8a02261ef5p+1023;  // -1.66e308
inline constexpr double MissingResult = -1e300;

// Operand kinds.
inline constexpr std::uint8_t okInteger = 0;
inline constexpr std::uint8_t okReal = 1;
inline constexpr std::uint8_t okText = 2; // index into the text constants
inline constexpr std::uint8_t okInterval = 3;
inline constexpr std::uint8_t okVariable = 4;
inline constexpr std::uint8_t okLabel = 5;        // instruction number, from 1
inline constexpr std::uint8_t okTextInterval = 6; // two indexes into the text constants
inline constexpr std::uint8_t okNone = 7;

// Where a variable operand lives, and the keys of the two pseudo-variables of the study.
inline constexpr std::int32_t PlaceStudy = 0;
inline constexpr std::int32_t PlaceTemporary = 1;
inline constexpr std::int32_t KeyRegAct = -1;
inline constexpr std::int32_t KeyResult = -2;

// Instruction classes, on which the executor dispatches.
inline constexpr std::uint8_t icNumeric = 0;
inline constexpr std::uint8_t icInterval = 1;
inline constexpr std::uint8_t icMultiple = 2;
inline constexpr std::uint8_t icMixed = 3;
inline constexpr std::uint8_t icText = 4;
inline constexpr std::uint8_t icNone = 255;

// Opcodes.
namespace Op {
inline constexpr std::uint8_t RSUM = 0, RDIF = 1, RMULT = 2, RDIVI = 3, CONV = 5, RSIG = 6,
                              RABS = 7, RMAX = 8, RMIN = 9, POWER = 10, RASIG = 11, GOTOS = 12,
                              RIGUAL = 13, RDIST = 14, RMEN = 15, RMENEQ = 16, RMAY = 17,
                              RMAYEQ = 18, ELON = 19, MENCIO = 20, TIPCAD = 21, SUBCAD = 22,
                              MEDIA = 23, MAXIMO = 24, MINIMO = 25, MINRAN = 26, MAXRAN = 27,
                              DESV = 28, VARIAN = 29, EXPON = 30, LN = 31, LOG = 32, RANDOM = 33,
                              RAIZC = 34, RAIZN = 35, REDON = 36, TRUNCA = 37, VALORZ1 = 38,
                              ACUM = 39, CAMESC = 40, INDEF = 41, NUMERA = 42, ANYOS = 43,
                              MESES = 44, DIAS = 45, HORAS = 46, MINUT = 47, SEGUN = 48, FIN = 51,
                              NADA = 66, MARCA = 68, GRUPOS = 69, SUMA = 70, XSUMA = 71,
                              XMEDIA = 72, XDESV = 73, XVARI = 74, PRODUCTO = 75, VMEDIA = 76,
                              VSUMA = 77, VMAX = 78, VMIN = 79, VDESV = 80, VVARI = 81, CMEDIA = 82,
                              CSUMA = 83, CMAX = 84, CMIN = 85, CDESV = 86, CVARI = 87, LAST = 88,
                              IS = 89, SI = 90, SUBSTR = 91, FS = 92, SF = 93, MAXIDX = 94,
                              MINIDX = 95, SUMFEC = 96, SUMHOR = 97, EXTFEC = 98, EXTHOR = 99,
                              CREAF = 100, CREAH = 101, CREAANO = 102, CREAMES = 103, DECIM = 104,
                              RIIGUAL = 105, RDDIST = 106;
} // namespace Op

// Name of an opcode ("" for a number that is no opcode).
QString OpcodeName(std::uint8_t opcode);
bool IsOpcode(std::uint8_t opcode);

struct TOperando
{
    std::uint8_t Kind = okNone;
    std::int32_t Value = 0;  // integer, text index, label, variable key, low text index
    std::int32_t Second = 0; // variable place, high text index
    double Real = 0;         // real constant, low bound
    double High = 0;         // high bound

    static TOperando None() { return {}; }
    static TOperando Integer(std::int32_t value) { return {okInteger, value, 0, 0, 0}; }
    static TOperando RealValue(double value) { return {okReal, 0, 0, value, 0}; }
    static TOperando Text(std::int32_t index) { return {okText, index, 0, 0, 0}; }
    static TOperando Interval(double low, double high) { return {okInterval, 0, 0, low, high}; }
    static TOperando Variable(std::int32_t key, std::int32_t place)
    {
        return {okVariable, key, place, 0, 0};
    }
    static TOperando Label(std::int32_t instruction) { return {okLabel, instruction, 0, 0, 0}; }
    static TOperando TextInterval(std::int32_t low, std::int32_t high)
    {
        return {okTextInterval, low, high, 0, 0};
    }

    // Both are variable operands of the same key and place.
    bool SameVariable(const TOperando &other) const
    {
        return Kind == okVariable && other.Kind == okVariable && Value == other.Value &&
               Second == other.Second;
    }
    bool operator==(const TOperando &other) const = default;
};

struct TInstruccion
{
    std::uint8_t Opcode = Op::NADA;
    TOperando First;
    TOperando Second;
    TOperando Result;
    std::uint8_t Class = icNone;

    bool operator==(const TInstruccion &other) const = default;
};

// A study variable or a temporary bound to a run-time value.
struct TSimbolo
{
    std::int32_t Key = 0;
    std::int32_t Sequence = 0;
    std::uint8_t Kind = 0; // expression class of a study variable; 3 or 5 for a temporary
    double Number = 0;
    QString Text;      // at most 150 characters
    TIntegerList List; // codes, for the multiple-response kinds 2 and 9
};

// The compiled form of one expression: three-address instructions, the symbols that bind study
// variables and temporaries to values, the text constants, and the jump lists with which the
// compiler patches jump targets. The executor derives from it.
class TCodComp
{
public:
    static constexpr int StreamInstructionSize = 68;
    static constexpr int MaxSymbolTextLength = 150;
    // A text constant is stored with one length byte.
    static constexpr int MaxStringConstantLength = 255;

    explicit TCodComp(TEstudi *study = nullptr);
    TCodComp(const TCodComp &) = delete;
    TCodComp &operator=(const TCodComp &) = delete;
    virtual ~TCodComp() = default;

    void SetStudy(TEstudi *study)
    {
        m_study = study;
        CodeChanged();
    }
    TEstudi *Study() const { return m_study; }
    // Changes with every change of the instructions, symbol tables, texts or study, so that a
    // form of the code derived for running can tell it is out of date.
    std::uint64_t CodeVersion() const { return m_codeVersion; }

    // Prepares a compilation. The previous instructions go as well: the tables they refer to
    // are emptied here, so they could no longer run.
    void Reset();
    // Appends an instruction with its class; returns its number.
    int Emit(std::uint8_t opcode, const TOperando &first, const TOperando &second,
             const TOperando &result);
    int AppendInstruction(const TInstruccion &instruction);
    // Number the next emitted instruction will get.
    int NextInstructionNumber() const { return m_nextInstruction; }

    // Adds a study-variable symbol once per name (upper-cased).
    void AddVariableSymbol(const QString &name, std::int32_t index, std::uint8_t kind);
    // A new temporary of the kind (3 numeric, 5 text); returns its number.
    std::int32_t NewTemporary(std::uint8_t kind);

    std::int32_t AddString(const QString &text);
    QString GetString(std::int32_t index) const;
    int StringCount() const { return static_cast<int>(m_strings.size()); }

    // A jump list holding the instruction emitted next; returns its number (from 1).
    std::int32_t NewJumpList();
    std::int32_t MergeJumpLists(std::int32_t a, std::int32_t b);
    // Every instruction of the list gets the label as its result operand; list 0 does nothing.
    void Backpatch(std::int32_t list, const TOperando &label);

    void AddListOperand(const TOperando &operand);
    // 1-based; none outside 1..count.
    TOperando GetListOperand(int index) const;
    int ListOperandCount() const { return static_cast<int>(m_listOperands.size()); }
    void ClearListOperands() { m_listOperands.clear(); }

    // Appends FIN, makes the instruction list the code, and runs the peephole pass.
    void Finish();
    void Optimize();
    void FreeCode();

    int InstructionCount() const { return static_cast<int>(m_code.size()); }
    const std::vector<TInstruccion> &Code() const { return m_code; }

    // Keys of the study variables the code reads or writes (duplicates kept); jumps, the end
    // and argument carriers are left out.
    void GetReferencedVariables(TIntegerList &list) const;

    // Symbol values, by key in the study-variable (place 0) or temporary (place 1) table.
    double GetSymbolNumber(std::int32_t key, std::int32_t place) const;
    void SetSymbolNumber(std::int32_t key, std::int32_t place, double value);
    TIntegerList GetSymbolList(std::int32_t key, std::int32_t place) const;
    void SetSymbolList(std::int32_t key, std::int32_t place, const TIntegerList &list);
    QString GetSymbolText(std::int32_t key, std::int32_t place) const;
    void SetSymbolText(std::int32_t key, std::int32_t place, const QString &text);
    std::uint8_t GetSymbolKind(std::int32_t key, std::int32_t place) const;
    const std::vector<TSimbolo> &VariableSymbols() const { return m_variables; }
    const std::vector<TSimbolo> &TemporarySymbols() const { return m_temporaries; }

    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool on) { m_showProgress = on; }
    bool KeepStatistics() const { return m_keepStatistics; }
    void SetKeepStatistics(bool on) { m_keepStatistics = on; }

    void SaveToStream(vexaldrin::ByteWriter &stream) const;
    // Reads what SaveToStream wrote. Every count is checked against the bytes that remain and
    // every instruction is checked before it is kept; on any failure the code is left empty,
    // the reader is marked failed and the result is false.
    bool LoadFromStream(vexaldrin::ByteReader &stream);

    // One line per instruction: "number NAME first, second -> result [class]".
    QString ListCode() const;

protected:
    // Called by whatever changes the code or its tables (a subclass that edits them directly
    // included).
    void CodeChanged() { ++m_codeVersion; }
    TSimbolo *FindSymbol(std::int32_t key, std::int32_t place);
    const TSimbolo *FindSymbol(std::int32_t key, std::int32_t place) const;

private:
    std::uint8_t InstructionClass(std::uint8_t opcode, const TOperando &first,
                                  const TOperando &second) const;
    int OperandWeight(const TOperando &operand) const;
    QString OperandText(const TOperando &operand) const;
    void Clear();

protected:
    // Names of the study-variable symbols while an expression is compiled (upper-cased).
    QSet<QString> m_names;
    std::int32_t m_nextTemporary = 1;
    std::vector<TInstruccion> m_build;
    int m_lastAppended = -1;
    std::vector<std::vector<std::int32_t>> m_jumpLists;
    std::vector<TOperando> m_listOperands;
    TEstudi *m_study = nullptr;
    std::vector<TInstruccion> m_code;
    std::vector<TSimbolo> m_variables;
    std::vector<TSimbolo> m_temporaries;
    QStringList m_strings;

private:
    // Where the first symbol of each key lies in its table, so that finding the symbol of an
    // operand does not scan a table that grows with the expression. Kept by every change of the
    // tables' membership: Clear, AddVariableSymbol, NewTemporary and LoadFromStream.
    void IndexSymbols();
    std::unordered_map<std::int32_t, std::size_t> m_variableIndex;
    std::unordered_map<std::int32_t, std::size_t> m_temporaryIndex;

protected:
    int m_nextInstruction = 1;
    bool m_showProgress = true;
    bool m_keepStatistics = false;
    std::uint64_t m_codeVersion = 0;
};
