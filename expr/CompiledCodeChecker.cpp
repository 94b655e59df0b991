// The executor's code checker: the operand kinds each opcode takes, the check of every
// instruction and reference before a run, and the resolving of the checked instructions'
// operands into the prepared form the run loop reads.

#include "expr/EjeCodComp.h"

#include "expr/OpcodeSemantics.h"
#include "platform/Conversions.h"

#include <cmath>

using namespace executor;

namespace {

// ---- operand rules ---------------------------------------------------------------------------

constexpr unsigned Bit(std::uint8_t kind)
{
    // Each operand kind gets one bit of a mask, so a rule can name a set of kinds; Allowed rejects
    // any kind above okNone before it reaches this shift.
    return 1u << kind;
}
constexpr unsigned kNone = Bit(okNone);
constexpr unsigned kVar = Bit(okVariable);
constexpr unsigned kLabel = Bit(okLabel);
constexpr unsigned kText = Bit(okText);
// A variable counts as a number here because it holds a number when the code runs.
constexpr unsigned kNum = Bit(okInteger) | Bit(okReal) | kVar;
// Variables are left out because CheckInstruction reads the list functions' argument count from
// this operand while checking.
constexpr unsigned kConstCount = Bit(okInteger) | Bit(okReal);
constexpr unsigned kCompared = kNum | kText | Bit(okInterval) | Bit(okTextInterval);

// One mask for each of the First, Second and Result operands; a mask holding kNone lets that
// operand be absent.
struct OperandRule
{
    unsigned First;
    unsigned Second;
    unsigned Result;
};

// The operand kinds each opcode takes; false for a number the compiler never emits with a
// meaning here.
bool RuleFor(std::uint8_t opcode, OperandRule &rule)
{
    switch (opcode) {
    case Op::RSUM:
    case Op::RDIF:
    case Op::RMULT:
    case Op::RDIVI:
    case Op::RMAX:
    case Op::RMIN:
    case Op::POWER:
    case Op::RAIZN:
    case Op::REDON:
    case Op::CAMESC:
    case Op::ANYOS:
    case Op::MESES:
    case Op::DIAS:
    case Op::HORAS:
    case Op::MINUT:
    case Op::SEGUN:
    case Op::SUMFEC:
    case Op::SUMHOR:
    case Op::EXTFEC:
    case Op::EXTHOR:
    case Op::CREAMES: rule = {kNum, kNum, kVar}; return true;
    case Op::RSIG:
    case Op::RABS:
    case Op::EXPON:
    case Op::LN:
    case Op::LOG:
    case Op::RANDOM:
    case Op::RAIZC:
    case Op::TRUNCA:
    case Op::NUMERA:
    case Op::CREAF:
    case Op::CREAH:
    case Op::CREAANO:
    case Op::DECIM: rule = {kNum, kNone, kVar}; return true;
    case Op::RASIG:
    case Op::SI:
    case Op::SF: rule = {kNum | kText, kNone, kVar}; return true;
    case Op::TIPCAD:
    case Op::IS:
    case Op::FS:
    case Op::GRUPOS: rule = {kCompared, kNone, kVar}; return true;
    // A jump takes only its label, carried in the Result operand.
    case Op::GOTOS: rule = {kNone, kNone, kLabel}; return true;
    case Op::RIGUAL:
    case Op::RDIST:
    case Op::RMEN:
    case Op::RMENEQ:
    case Op::RMAY:
    case Op::RMAYEQ:
    case Op::RIIGUAL:
    // Comparisons put their label in Result; the run loops jump there when the comparison holds
    // and otherwise go on to the next instruction.
    case Op::RDDIST: rule = {kCompared, kCompared, kLabel}; return true;
    case Op::ELON: rule = {kCompared, kNum, kLabel}; return true;
    case Op::SUBCAD: rule = {kNum | kText, kNum | kText, kLabel}; return true;
    case Op::MENCIO:
    case Op::LAST:
    case Op::VALORZ1:
    case Op::ACUM:
    case Op::INDEF:
    case Op::MARCA:
    case Op::VMEDIA:
    case Op::VSUMA:
    case Op::VMAX:
    case Op::VMIN:
    case Op::VDESV:
    // The first operand must be a variable; ColumnStatistic gives NoValue when that variable is a
    // temporary rather than a study column.
    case Op::VVARI: rule = {kVar, kNone, kVar}; return true;
    case Op::CMEDIA:
    case Op::CSUMA:
    case Op::CMAX:
    case Op::CMIN:
    case Op::CDESV:
    // The Second operand holds the condition text that the conditional statistics compile.
    case Op::CVARI: rule = {kVar, kText, kVar}; return true;
    case Op::SUBSTR: rule = {kNum | kText, Bit(okInterval), kVar}; return true;
    case Op::FIN: rule = {kNone, kNone, kNone}; return true;
    // NADA also serves as a carrier for list-function arguments, so either operand may be a number
    // or absent.
    case Op::NADA: rule = {kNum | kNone, kNum | kNone, kNone}; return true;
    default:
        // List functions carry their argument count as a constant in First and take their
        // arguments from the NADA carriers that follow.
        if (IsListFunction(opcode)) {
            rule = {kConstCount, kNone, kVar};
            return true;
        }
        return false;
    }
}

bool Allowed(unsigned mask, const TOperando &operand)
{
    return operand.Kind <= okNone && (mask & Bit(operand.Kind)) != 0;
}

} // namespace

// ---- checking and resolving the code -------------------------------------------------------

bool TEjeCodComp::CheckOperandReference(const TOperando &operand) const
{
    switch (operand.Kind) {
    // A real must be finite, while interval bounds are only required to be non-NaN, so infinite
    // bounds pass.
    case okReal: return std::isfinite(operand.Real);
    case okInterval: return !std::isnan(operand.Real) && !std::isnan(operand.High);
    // Text operands index the string table; a text interval needs both of its indices inside it.
    case okText: return operand.Value >= 0 && operand.Value < StringCount();
    case okTextInterval:
        return operand.Value >= 0 && operand.Value < StringCount() && operand.Second >= 0 &&
               operand.Second < StringCount();
    case okVariable:
        // A variable must sit in the study or temporary place and resolve to a symbol; integers,
        // labels and absent operands pass here unchecked.
        return (operand.Second == PlaceStudy || operand.Second == PlaceTemporary) &&
               FindSymbol(operand.Value, operand.Second) != nullptr;
    default: return true;
    }
}

bool TEjeCodComp::CheckInstruction(int index) const
{
    // The caller supplies an index from 0 to InstructionCount() - 1.
    const TInstruccion &instruction = m_code[static_cast<std::size_t>(index)];
    OperandRule rule{};
    if (!RuleFor(instruction.Opcode, rule) || !Allowed(rule.First, instruction.First) ||
        !Allowed(rule.Second, instruction.Second) || !Allowed(rule.Result, instruction.Result))
        return false;
    // References are checked only after every operand's kind is allowed for the opcode.
    for (const TOperando *operand : {&instruction.First, &instruction.Second, &instruction.Result})
        if (!CheckOperandReference(*operand))
            return false;

    const int count = InstructionCount();
    if (instruction.Result.Kind == okLabel) {
        // Labels count from 1; the range is checked before the step down, which would overflow
        // on the smallest integer.
        const std::int32_t label = instruction.Result.Value;
        // AcceptsJump receives the zero-based target, so label 3 names instruction 2.
        if (label < 1 || label > count || !AcceptsJump(index, label - 1))
            return false;
    }

    if (IsListFunction(instruction.Opcode)) {
        // The arguments follow in carriers, two to a carrier, all before the final FIN.
        const double n =
            instruction.First.Kind == okInteger ? instruction.First.Value : instruction.First.Real;
        // The check !(n >= 0) also rejects NaN; the count must be whole and no larger than two
        // arguments for each instruction in the code.
        if (!(n >= 0) || n != std::trunc(n) || n > 2.0 * count)
            return false;
        const int arguments = static_cast<int>(n);
        // Rounds up, so 5 arguments need 3 carriers, the last holding one argument.
        const int carriers = (arguments + 1) / 2;
        // The last carrier may stand at count - 2 at most, before the final instruction, which
        // PrepareCheckedCode requires to be FIN. For example, index 0 with 3 carriers needs count
        // ≥ 5.
        if (index + carriers > count - 2)
            return false;
        for (int c = 1; c <= carriers; ++c) {
            const TInstruccion &carrier = m_code[static_cast<std::size_t>(index + c)];
            // Only when the count is odd may the last carrier leave its Second operand absent.
            const bool lastAlone = c == carriers && arguments % 2 == 1;
            if (carrier.Opcode != Op::NADA || !Allowed(kNum, carrier.First) ||
                !Allowed(lastAlone ? kNum | kNone : kNum, carrier.Second))
                return false;
        }
    }
    return true;
}

// When textForm is set, numeric constants also get their text, for instructions of the text class.
void TEjeCodComp::PrepareOperand(const TOperando &operand, bool textForm,
                                 TPreparedOperand &prepared)
{
    prepared.Kind = operand.Kind;
    switch (operand.Kind) {
    case okInteger:
        prepared.Number = operand.Value;
        if (textForm)
            prepared.Text = QString::number(operand.Value);
        break;
    case okReal:
        prepared.Number = operand.Real;
        if (textForm)
            prepared.Text = vexaldrin::FloatToStr(operand.Real);
        break;
    case okText: prepared.Text = GetString(operand.Value); break;
    case okInterval:
        prepared.Number = operand.Real;
        prepared.High = operand.High;
        break;
    case okVariable:
        // Row numbers put study variables first and temporaries after them, the same order
        // SymbolRow uses.
        prepared.Symbol = FindSymbol(operand.Value, operand.Second);
        prepared.Study = operand.Second == PlaceStudy;
        prepared.Row = SymbolRow(operand.Value, operand.Second);
        break;
    case okTextInterval:
        prepared.Text = GetString(operand.Value);
        prepared.HighText = GetString(operand.Second);
        break;
    default: break;
    }
}

bool TEjeCodComp::PrepareCode()
{
    // Without a study the generation is 0; PrepareCheckedCode rejects that case anyway.
    const std::uint64_t generation = m_study ? m_study->Generation() : 0;
    // The last verdict, rejections included, is reused until the code version or the study's
    // generation changes, so failing code is not checked again on every run.
    if (m_hasPreparation && m_preparedVersion == CodeVersion() &&
        m_preparedGeneration == generation)
        return m_preparationAccepted;
    m_preparationAccepted = PrepareCheckedCode();
    m_hasPreparation = true;
    m_preparedVersion = CodeVersion();
    m_preparedGeneration = generation;
    return m_preparationAccepted;
}

bool TEjeCodComp::PrepareCheckedCode()
{
    // Cleared first, so rejected code leaves no prepared instructions and no bindings behind.
    m_prepared.clear();
    m_bindings.clear();
    const int count = InstructionCount();
    // Run reads the target from m_variables.front(), so at least one variable is required, and
    // every run ends at the final FIN.
    if (m_study == nullptr || count == 0 || m_code.back().Opcode != Op::FIN || m_variables.empty())
        return false;
    const int variables = m_study->VariableCount();
    // Every study symbol must name a column of the study or one of the two special keys.
    for (const TSimbolo &symbol : m_variables)
        if (symbol.Key != KeyRegAct && symbol.Key != KeyResult &&
            (symbol.Key < 0 || symbol.Key >= variables))
            return false;
    // All instructions are checked before any is prepared, so a partial preparation never exists.
    for (int i = 0; i < count; ++i)
        if (!CheckInstruction(i))
            return false;

    m_prepared.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TInstruccion &instruction = m_code[static_cast<std::size_t>(i)];
        TPreparedInstruction &prepared = m_prepared[static_cast<std::size_t>(i)];
        prepared.Opcode = instruction.Opcode;
        prepared.Class = instruction.Class;
        const bool textForm = instruction.Class == icText;
        PrepareOperand(instruction.First, textForm, prepared.First);
        PrepareOperand(instruction.Second, textForm, prepared.Second);
        if (instruction.Result.Kind == okVariable) {
            prepared.Target = FindSymbol(instruction.Result.Value, instruction.Result.Second);
            prepared.TargetRow = SymbolRow(instruction.Result.Value, instruction.Result.Second);
        }
        if (instruction.Result.Kind == okLabel)
            prepared.Jump = instruction.Result.Value - 1;
        if (IsListFunction(instruction.Opcode))
            prepared.Carriers = (static_cast<int>(prepared.First.Number) + 1) / 2;
        ChooseInlineStep(prepared);
    }
    // Block planning and column binding run only after every instruction has been prepared.
    PlanBlockRun();
    BindColumns();
    return true;
}

std::int32_t TEjeCodComp::SymbolRow(std::int32_t key, std::int32_t place) const
{
    const TSimbolo *symbol = FindSymbol(key, place);
    if (symbol == nullptr)
        return -1;
    // Study symbols take rows 0 to n-1 and temporaries follow them: with 4 variables, temporary 1
    // gets row 5. An unknown symbol gets -1.
    if (place == PlaceStudy)
        return static_cast<std::int32_t>(symbol - m_variables.data());
    return static_cast<std::int32_t>(m_variables.size() + (symbol - m_temporaries.data()));
}
