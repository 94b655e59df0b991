#include "expr/EjeCodComp.h"

#include "expr/CompExpAri.h"
#include "expr/Funciones.h"
#include "model/support/BarPro.h"
#include "model/rules/Codigo.h"
#include "model/support/Globals.h"
#include "model/support/Lists.h"
#include "model/support/MessageTable.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableBooleana.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace {

// Most symbol flags the plan of a block run may carry through the code (count x symbols).
constexpr std::int64_t MaxBlockPlanFlags = std::int64_t(1) << 24;

} // namespace

namespace {

constexpr double NoValue = MissingResult;
constexpr int RecordsPerProgressStep = 25;
// Markers of the special answers inside a list of codes.
constexpr std::int32_t BlankMarker = -2;
constexpr std::int32_t DontKnowMarker = -3;
constexpr std::int32_t NoAnswerMarker = -4;
constexpr std::int32_t FilteredMarker = -5;

// A condition compiled on a compiler of its own as "RESULT:=" + condition + ";" and run on one
// record at a time.
class CompiledCondition final : public TRecordCondition
{
public:
    explicit CompiledCondition(TEstudi &study) : m_compiler(&study, QString())
    {
        m_compiler.SetShowProgress(false);
    }
    bool Compile(const QString &condition) override
    {
        m_compiler.SetExpression(QStringLiteral("RESULT:=") + condition + QLatin1Char(';'));
        m_compiler.Compile();
        return !m_compiler.Failed() && m_compiler.ResultType() == ExprType::Logical;
    }
    bool Evaluate(int record, double &value) override
    {
        if (!m_compiler.Code().Run(record, TEjeCodComp::rmGivenRecord))
            return false;
        value = m_compiler.GetResult();
        return true;
    }

private:
    TCompExpAri m_compiler;
};

TRecordConditionFactory DefaultStatisticsConditionFactory()
{
    return [](TEstudi &study) {
        return std::unique_ptr<TRecordCondition>(std::make_unique<CompiledCondition>(study));
    };
}

TRecordConditionFactory &StatisticsConditionFactory()
{
    static TRecordConditionFactory factory = DefaultStatisticsConditionFactory();
    return factory;
}

// ---- operand rules ---------------------------------------------------------------------------

constexpr unsigned Bit(std::uint8_t kind)
{
    return 1u << kind;
}
constexpr unsigned kNone = Bit(okNone);
constexpr unsigned kVar = Bit(okVariable);
constexpr unsigned kLabel = Bit(okLabel);
constexpr unsigned kText = Bit(okText);
constexpr unsigned kNum = Bit(okInteger) | Bit(okReal) | kVar;
constexpr unsigned kConstCount = Bit(okInteger) | Bit(okReal);
constexpr unsigned kCompared = kNum | kText | Bit(okInterval) | Bit(okTextInterval);

struct OperandRule
{
    unsigned First;
    unsigned Second;
    unsigned Result;
};

bool IsListFunction(std::uint8_t opcode)
{
    return (opcode >= Op::MEDIA && opcode <= Op::VARIAN) ||
           (opcode >= Op::SUMA && opcode <= Op::PRODUCTO) || opcode == Op::MAXIDX ||
           opcode == Op::MINIDX;
}

bool IsComparison(std::uint8_t opcode)
{
    return (opcode >= Op::RIGUAL && opcode <= Op::RMAYEQ) || opcode == Op::RIIGUAL ||
           opcode == Op::RDDIST;
}

// Whether a comparison of two numbers holds. A value compared as smaller must not be the
// missing result.
template <std::uint8_t Opcode> bool Holds(double x, double y)
{
    if constexpr (Opcode == Op::RIGUAL)
        return std::fabs(x - y) < 1e-6;
    else if constexpr (Opcode == Op::RDIST)
        return !(std::fabs(x - y) < 1e-6);
    else if constexpr (Opcode == Op::RMEN)
        return x < y && x > MissingResult;
    else if constexpr (Opcode == Op::RMENEQ)
        return x <= y && x > MissingResult;
    else if constexpr (Opcode == Op::RMAY)
        return x > y;
    else
        return x >= y;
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
bool IsNumberFunction(std::uint8_t opcode)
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

bool NumbersCompare(std::uint8_t opcode, double x, double y)
{
    bool holds = false;
    WithComparison(opcode, [&](auto test) { holds = test(x, y); });
    return holds;
}

bool IsColumnStatistic(std::uint8_t opcode)
{
    return opcode >= Op::VMEDIA && opcode <= Op::CVARI;
}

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
    case Op::GOTOS: rule = {kNone, kNone, kLabel}; return true;
    case Op::RIGUAL:
    case Op::RDIST:
    case Op::RMEN:
    case Op::RMENEQ:
    case Op::RMAY:
    case Op::RMAYEQ:
    case Op::RIIGUAL:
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
    case Op::VVARI: rule = {kVar, kNone, kVar}; return true;
    case Op::CMEDIA:
    case Op::CSUMA:
    case Op::CMAX:
    case Op::CMIN:
    case Op::CDESV:
    case Op::CVARI: rule = {kVar, kText, kVar}; return true;
    case Op::SUBSTR: rule = {kNum | kText, Bit(okInterval), kVar}; return true;
    case Op::FIN: rule = {kNone, kNone, kNone}; return true;
    case Op::NADA: rule = {kNum | kNone, kNum | kNone, kNone}; return true;
    default:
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

// A rounded bound as a character position.
std::int32_t PositionOf(double value)
{
    const double rounded = RoundHalfEven(value);
    if (std::isnan(rounded))
        return 0;
    if (rounded >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// The list marker of a special answer; other values stay as they are.
double ListMarker(double value)
{
    if (value > ExprSpecialLimit)
        return value;
    if (FloatEquals(value, ExprDontKnowValue))
        return DontKnowMarker;
    if (FloatEquals(value, ExprNoAnswerValue))
        return NoAnswerMarker;
    if (FloatEquals(value, ExprFilteredValue))
        return FilteredMarker;
    if (FloatEquals(value, ExprEmptyValue))
        return BlankMarker;
    return value;
}

// A symbol's value as text: its text, or its number in decimal form or as the sign of a special
// answer.
QString SymbolText(const TSimbolo &symbol)
{
    if (symbol.Kind == 5)
        return symbol.Text;
    const double value = symbol.Number;
    if (value > ExprSpecialLimit)
        return vexaldrin::FloatToStr(value);
    if (FloatEquals(value, ExprDontKnowValue))
        return QStringLiteral("+");
    if (FloatEquals(value, ExprNoAnswerValue))
        return QStringLiteral("&");
    if (FloatEquals(value, ExprFilteredValue))
        return QStringLiteral("-");
    return QString();
}

bool ContainsCode(const TIntegerList &list, std::int32_t code)
{
    return list.IndexOf(code) >= 0;
}

// Every code of the sub-list is in the list.
bool AllIn(const TIntegerList &sub, const TIntegerList &list)
{
    for (const std::int32_t code : sub)
        if (!ContainsCode(list, code))
            return false;
    return true;
}

bool AnyIn(const TIntegerList &sub, const TIntegerList &list)
{
    for (const std::int32_t code : sub)
        if (ContainsCode(list, code))
            return true;
    return false;
}

bool AnyNear(const TIntegerList &list, double value)
{
    for (const std::int32_t code : list)
        if (std::fabs(code - value) < 1e-6)
            return true;
    return false;
}

bool AnyWithin(const TIntegerList &list, double low, double high)
{
    for (const std::int32_t code : list)
        if (low <= code && code <= high)
            return true;
    return false;
}

// Indexes of the codes of a variable that hold a value text, by the kind of its values; none
// for the special answers. A date or time that does not convert throws EConvertError.
std::unique_ptr<TIntegerList> CodesHoldingText(const TVariable &variable, const QString &text)
{
    const TCodigoList *codes = variable.Codes();
    if (codes == nullptr || text.isEmpty() || text == QLatin1String("+") ||
        text == QLatin1String("&") || text == QLatin1String("-"))
        return nullptr;
    switch (variable.GetValueKind() % 128) {
    case VarKind::CatNom:
    case VarKind::Multiple:
    case VarKind::NumMet:
    case VarKind::NumOrd:
    case VarKind::ExpAri:
    case VarKind::Virtual: return codes->FindByValue(TextToNumber(text));
    case VarKind::Alfanumerica: return codes->FindByText(text);
    case VarKind::Fecha: return codes->FindByValue(TextToDate(text));
    case VarKind::Hora: return codes->FindByValue(vexaldrin::StrToTime(text));
    default: return nullptr;
    }
}

} // namespace

TRecordConditionFactory SetStatisticsConditionFactory(TRecordConditionFactory factory)
{
    return std::exchange(StatisticsConditionFactory(),
                         factory ? std::move(factory) : DefaultStatisticsConditionFactory());
}

TEjeCodComp::TEjeCodComp(TEstudi *study) : TCodComp(study) {}

TEjeCodComp::~TEjeCodComp() = default;

// ---- checking and resolving the code -------------------------------------------------------

bool TEjeCodComp::CheckOperandReference(const TOperando &operand) const
{
    switch (operand.Kind) {
    case okReal: return std::isfinite(operand.Real);
    case okInterval: return !std::isnan(operand.Real) && !std::isnan(operand.High);
    case okText: return operand.Value >= 0 && operand.Value < StringCount();
    case okTextInterval:
        return operand.Value >= 0 && operand.Value < StringCount() && operand.Second >= 0 &&
               operand.Second < StringCount();
    case okVariable:
        return (operand.Second == PlaceStudy || operand.Second == PlaceTemporary) &&
               FindSymbol(operand.Value, operand.Second) != nullptr;
    default: return true;
    }
}

bool TEjeCodComp::CheckInstruction(int index) const
{
    const TInstruccion &instruction = FCode[static_cast<std::size_t>(index)];
    OperandRule rule{};
    if (!RuleFor(instruction.Opcode, rule) || !Allowed(rule.First, instruction.First) ||
        !Allowed(rule.Second, instruction.Second) || !Allowed(rule.Result, instruction.Result))
        return false;
    for (const TOperando *operand : {&instruction.First, &instruction.Second, &instruction.Result})
        if (!CheckOperandReference(*operand))
            return false;

    const int count = InstructionCount();
    if (instruction.Result.Kind == okLabel) {
        const std::int32_t target = instruction.Result.Value - 1;
        if (target < 0 || target >= count || !AcceptsJump(index, target))
            return false;
    }

    if (IsListFunction(instruction.Opcode)) {
        // The arguments follow in carriers, two to a carrier, all before the final FIN.
        const double n =
            instruction.First.Kind == okInteger ? instruction.First.Value : instruction.First.Real;
        if (!(n >= 0) || n != std::trunc(n) || n > 2.0 * count)
            return false;
        const int arguments = static_cast<int>(n);
        const int carriers = (arguments + 1) / 2;
        if (index + carriers > count - 2)
            return false;
        for (int c = 1; c <= carriers; ++c) {
            const TInstruccion &carrier = FCode[static_cast<std::size_t>(index + c)];
            const bool lastAlone = c == carriers && arguments % 2 == 1;
            if (carrier.Opcode != Op::NADA || !Allowed(kNum, carrier.First) ||
                !Allowed(lastAlone ? kNum | kNone : kNum, carrier.Second))
                return false;
        }
    }
    return true;
}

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
    const std::uint64_t generation = FStudy ? FStudy->Generation() : 0;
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
    m_prepared.clear();
    m_bindings.clear();
    const int count = InstructionCount();
    if (FStudy == nullptr || count == 0 || FCode.back().Opcode != Op::FIN || FVariables.empty())
        return false;
    const int variables = FStudy->VariableCount();
    for (const TSimbolo &symbol : FVariables)
        if (symbol.Key != KeyRegAct && symbol.Key != KeyResult &&
            (symbol.Key < 0 || symbol.Key >= variables))
            return false;
    for (int i = 0; i < count; ++i)
        if (!CheckInstruction(i))
            return false;

    m_prepared.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TInstruccion &instruction = FCode[static_cast<std::size_t>(i)];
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
    PlanBlockRun();
    BindColumns();
    return true;
}

std::int32_t TEjeCodComp::SymbolRow(std::int32_t key, std::int32_t place) const
{
    const TSimbolo *symbol = FindSymbol(key, place);
    if (symbol == nullptr)
        return -1;
    if (place == PlaceStudy)
        return static_cast<std::int32_t>(symbol - FVariables.data());
    return static_cast<std::int32_t>(FVariables.size() + (symbol - FTemporaries.data()));
}

void TEjeCodComp::PlanBlockRun()
{
    m_blockRunnable = false;
    m_constantRows.clear();
    const int count = static_cast<int>(m_prepared.size());
    const auto symbols = static_cast<std::int32_t>(FVariables.size() + FTemporaries.size());
    // The analysis below carries one flag per symbol through every instruction: a code with a
    // great many temporaries (a sum of thousands of terms) runs record by record instead of
    // spending time that grows with the square of its length here.
    if (std::int64_t(count) * symbols > MaxBlockPlanFlags)
        return;
    std::int32_t rows = symbols;
    const auto rowOf = [&](const TPreparedOperand &operand) {
        if (operand.Kind == okVariable)
            return operand.Row;
        m_constantRows.emplace_back(rows, operand.Number);
        return rows++;
    };
    for (int i = 0; i < count; ++i) {
        TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        switch (instruction.Step) {
        case isHandler: return;
        case isCompareNumbers:
        case isNumberFunction:
            instruction.XRow = rowOf(instruction.First);
            instruction.YRow = rowOf(instruction.Second);
            break;
        default: break;
        }
        if (instruction.Jump >= 0 && instruction.Jump <= i)
            return;
    }

    // The symbols holding a value on every way to each instruction. The study's symbols that
    // the code reads are bound before the first (the others need no binding then); all jumps
    // go forward, so every way into an instruction is known by the time it is reached.
    m_rowsRead.assign(static_cast<std::size_t>(symbols), 0);
    for (const TPreparedInstruction &instruction : m_prepared)
        for (const std::int32_t row : {instruction.XRow, instruction.YRow})
            if (row >= 0 && row < symbols)
                m_rowsRead[static_cast<std::size_t>(row)] = 1;
    std::vector<std::vector<std::uint8_t>> assigned(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> &entry = assigned[0];
    entry.assign(static_cast<std::size_t>(symbols), 0);
    for (std::size_t s = 0; s < FVariables.size(); ++s)
        entry[s] = (FVariables[s].Key >= 0 || FVariables[s].Key == KeyRegAct) && m_rowsRead[s];
    const auto arrive = [&assigned](int at, const std::vector<std::uint8_t> &values) {
        std::vector<std::uint8_t> &into = assigned[static_cast<std::size_t>(at)];
        if (into.empty()) {
            into = values;
            return;
        }
        for (std::size_t s = 0; s < into.size(); ++s)
            into[s] = into[s] && values[s];
    };
    const auto holds = [symbols](const std::vector<std::uint8_t> &values, std::int32_t row) {
        return row >= symbols || (row >= 0 && values[static_cast<std::size_t>(row)] != 0);
    };
    for (int i = 0; i < count; ++i) {
        const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        std::vector<std::uint8_t> values = std::move(assigned[static_cast<std::size_t>(i)]);
        if (values.empty())
            continue; // no way leads here
        if ((instruction.XRow >= 0 && !holds(values, instruction.XRow)) ||
            (instruction.YRow >= 0 && !holds(values, instruction.YRow)))
            return;
        if (instruction.Step == isEnd) {
            if (!holds(values, 0))
                return;
            continue;
        }
        if (instruction.Step == isNumberFunction) {
            if (instruction.TargetRow < 0 || instruction.TargetRow >= symbols)
                return;
            values[static_cast<std::size_t>(instruction.TargetRow)] = 1;
        }
        if (instruction.Step == isCompareNumbers || instruction.Step == isGoto)
            arrive(instruction.Jump, values);
        if (instruction.Step != isGoto && i + 1 < count)
            arrive(i + 1, values);
    }
    m_rowCount = rows;
    ThreadBlockSuccessors();
    m_blockRunnable = true;
}

void TEjeCodComp::ThreadBlockSuccessors()
{
    const int count = static_cast<int>(m_prepared.size());
    // Every jump goes forward, so each chain of NADA and GOTOS ends, at the latest at the FIN
    // that closes the code.
    const auto resolve = [this, count](std::int32_t at) {
        while (at >= 0 && at < count) {
            const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(at)];
            if (instruction.Step == isNothing)
                ++at;
            else if (instruction.Step == isGoto)
                at = instruction.Jump;
            else
                break;
        }
        return at;
    };
    for (int i = 0; i < count; ++i) {
        TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        instruction.BlockNext = resolve(i + 1);
        instruction.BlockJump = instruction.Jump >= 0 ? resolve(instruction.Jump) : -1;
    }
    m_blockEntry = resolve(0);
}

namespace {

bool IsNumberOperand(std::uint8_t kind)
{
    return kind == okInteger || kind == okReal || kind == okVariable;
}

} // namespace

void TEjeCodComp::ChooseInlineStep(TPreparedInstruction &prepared)
{
    const std::uint8_t opcode = prepared.Opcode;
    if (opcode == Op::NADA) {
        prepared.Step = isNothing;
    } else if (opcode == Op::FIN) {
        prepared.Step = isEnd;
    } else if (opcode == Op::GOTOS) {
        prepared.Step = isGoto;
    } else if (prepared.Class == icNumeric && IsNumberOperand(prepared.First.Kind)) {
        const auto numberOf = [](TPreparedOperand &operand) {
            return operand.Kind == okVariable ? &operand.Symbol->Number : &operand.Number;
        };
        if (IsComparison(opcode) && IsNumberOperand(prepared.Second.Kind)) {
            prepared.Step = isCompareNumbers;
            prepared.X = numberOf(prepared.First);
            prepared.Y = numberOf(prepared.Second);
        } else if (IsNumberFunction(opcode) && prepared.Target != nullptr &&
                   (IsNumberOperand(prepared.Second.Kind) || prepared.Second.Kind == okNone)) {
            // A function of one number reads the second operand as 0, as the handler does.
            prepared.Step = isNumberFunction;
            prepared.X = numberOf(prepared.First);
            prepared.Y = numberOf(prepared.Second);
            prepared.ConstantOperands =
                prepared.First.Kind != okVariable && prepared.Second.Kind != okVariable;
        }
    }
}

void TEjeCodComp::BindColumns()
{
    m_bindings.clear();
    TEstudi &study = *FStudy;
    for (TSimbolo &symbol : FVariables) {
        TSymbolBinding binding;
        binding.Symbol = &symbol;
        binding.Row = static_cast<std::int32_t>(&symbol - FVariables.data());
        if (symbol.Key == KeyRegAct) {
            binding.From = TSymbolBinding::RecordSelected;
            m_bindings.push_back(binding);
            continue;
        }
        if (symbol.Key < 0)
            continue;
        binding.Variable = study.VariableAt(symbol.Key);
        binding.Synonym = binding.Variable && binding.Variable->GetKind() == VarKind::Sinonimo;
        // Codes and texts, and the numbers of the computed kinds, go through the study.
        const bool number = symbol.Kind != 2 && symbol.Kind != 9 && symbol.Kind != 5;
        const TVariable *values = study.ResolveVariable(study.VariableAt(symbol.Key));
        if (number && values && values->NumberColumn()) {
            binding.From = TSymbolBinding::ColumnView;
            binding.Column = values->NumberColumn();
        }
        m_bindings.push_back(binding);
    }
}

void TEjeCodComp::RefreshBindings()
{
    const TEstudi &study = *FStudy;
    for (const TSymbolBinding &binding : m_bindings) {
        if (binding.Synonym ||
            (binding.Variable && study.VariableAt(binding.Symbol->Key) != binding.Variable)) {
            BindColumns();
            return;
        }
    }
}

// ---- the run ---------------------------------------------------------------------------------

bool TEjeCodComp::Run(std::int32_t record, std::int32_t mode)
{
    TReentryGuard guard(m_running);
    if (!guard.Entered())
        return false;
    m_runResult = NoValue;
    if (mode < rmAllRecords || mode > rmGivenRecord || !PrepareCode())
        return false;
    RefreshBindings();
    TEstudi &study = *FStudy;

    const bool overRecords = mode == rmAllRecords || mode == rmSelectedRecords;
    const int recordCount = overRecords ? study.RecordCount() : 0;
    switch (mode) {
    case rmAllRecords:
    case rmSelectedRecords: m_record = NextRecord(mode, -1, recordCount); break;
    case rmCurrentRecord: m_record = study.CurrentRecord(); break;
    default:
        // Storing the result at a record past the end would pad every column up to it. A
        // negative record is the one being typed (the entry rows), which has no place yet.
        if (record >= study.RecordCount())
            return false;
        m_record = record;
        break;
    }
    if (overRecords && m_record < 0)
        return true;

    m_lastStored = 0;
    m_lastGroupValue = NoValue;
    m_lastGroupText.clear();
    if (!KeepStatistics() || !m_cacheExists) {
        m_cache.clear();
        m_cacheExists = true;
    }
    struct CacheRelease
    {
        TEjeCodComp &code;
        ~CacheRelease()
        {
            if (!code.KeepStatistics()) {
                code.m_cache.clear();
                code.m_cacheExists = false;
            }
        }
    } cacheRelease{*this};

    std::optional<TBarProGuard> progress;
    if (ShowProgress() && overRecords) {
        const int total = mode == rmAllRecords ? recordCount : study.SelectedCount();
        progress.emplace(LoadMessageText(MessageId::ComputingValues),
                         total / RecordsPerProgressStep);
    }

    try {
        if (overRecords && BlocksUsable())
            return RunInBlocks(mode, recordCount, progress.has_value());
        for (int done = 0;; ++done) {
            BindSymbols();
            if (!ExecuteInstructions())
                return false;
            if (progress && done % RecordsPerProgressStep == 0)
                TformBarPro::StepIt();
            if (!overRecords)
                break;
            m_record = NextRecord(mode, m_record, recordCount);
            if (m_record < 0)
                break;
        }
    } catch (const std::exception &) {
        // A cell the study could not read or write ends the run as failed.
        return false;
    }
    m_runResult = FVariables.front().Number;
    return true;
}

bool TEjeCodComp::BlocksUsable() const
{
    return m_blockRunnable &&
           (m_stepLimit <= 0 || m_stepLimit >= static_cast<std::int64_t>(m_prepared.size())) &&
           std::all_of(m_bindings.begin(), m_bindings.end(), [](const TSymbolBinding &binding) {
               return binding.From != TSymbolBinding::ThroughStudy;
           });
}

bool TEjeCodComp::RunsInBlocks()
{
    if (m_running || !PrepareCode())
        return false;
    RefreshBindings();
    return BlocksUsable();
}

int TEjeCodComp::NextRecord(std::int32_t mode, int record, int recordCount) const
{
    if (mode == rmAllRecords)
        return record + 1 < recordCount ? std::max(record + 1, 0) : -1;
    // Selected records are walked by index: the study's current record stays where it is.
    for (int r = std::max(record + 1, 0); r < recordCount; ++r)
        if (FStudy->IsRecordSelected(r))
            return r;
    return -1;
}

bool TEjeCodComp::RunInBlocks(std::int32_t mode, int recordCount, bool stepProgress)
{
    constexpr std::size_t B = BlockSize;
    m_lanes.assign(static_cast<std::size_t>(m_rowCount) * B, 0.0);
    for (const auto &[row, value] : m_constantRows)
        std::fill_n(m_lanes.begin() + static_cast<std::ptrdiff_t>(row * B), B, value);
    m_laneRecords.resize(B);
    m_laneCounters.resize(B);
    m_laneArrivals.resize(m_prepared.size() + 1);
    TSimbolo &target = FVariables.front();
    int lanes = 0;
    int from = m_record;
    for (int done = 0;;) {
        const int gathered = GatherLanes(mode, from, recordCount);
        if (gathered == 0)
            break;
        lanes = gathered;
        for (const TSymbolBinding &binding : m_bindings)
            if (m_rowsRead[static_cast<std::size_t>(binding.Row)])
                BindLanes(binding, lanes, &m_lanes[static_cast<std::size_t>(binding.Row) * B]);
        ExecuteBlock(lanes);
        StoreLanes(lanes);
        if (stepProgress) {
            // A step at every RecordsPerProgressStep-th record, as record by record.
            constexpr int step = RecordsPerProgressStep;
            for (int d = (done + step - 1) / step * step; d < done + lanes; d += step)
                TformBarPro::StepIt();
        }
        done += lanes;
    }
    m_record = m_laneRecords[static_cast<std::size_t>(lanes - 1)];
    // The symbols keep the numbers of the last record, as after a run record by record.
    const std::size_t last = static_cast<std::size_t>(lanes - 1);
    for (std::size_t s = 0; s < FVariables.size(); ++s)
        FVariables[s].Number = m_lanes[s * B + last];
    for (std::size_t t = 0; t < FTemporaries.size(); ++t)
        FTemporaries[t].Number = m_lanes[(FVariables.size() + t) * B + last];
    m_runResult = target.Number;
    return true;
}

int TEjeCodComp::GatherLanes(std::int32_t mode, int &from, int recordCount)
{
    std::int32_t *records = m_laneRecords.data();
    if (mode == rmSelectedRecords)
        return FStudy->FindSelectedRecords(from, recordCount, records, BlockSize);
    const int lanes = std::clamp(recordCount - from, 0, BlockSize);
    for (int lane = 0; lane < lanes; ++lane)
        records[lane] = from + lane;
    from += lanes;
    return lanes;
}

void TEjeCodComp::StoreLanes(int lanes)
{
    const TSimbolo &target = FVariables.front();
    const double *results = m_lanes.data(); // the target's row comes first
    const std::int32_t *records = m_laneRecords.data();
    if (target.Key == KeyResult) {
        if (m_resultSink)
            m_resultSink(records, results, lanes);
        return;
    }
    if (target.Key == KeyRegAct) {
        m_laneFlags.resize(static_cast<std::size_t>(lanes));
        for (int lane = 0; lane < lanes; ++lane)
            m_laneFlags[static_cast<std::size_t>(lane)] = results[lane] == 1 ? 1 : 0;
        FStudy->SetRecordsSelected(records, m_laneFlags.data(), lanes);
        return;
    }
    // Stored in record order, as record by record.
    for (int lane = 0; lane < lanes; ++lane) {
        m_record = records[lane];
        FVariables.front().Number = results[lane];
        StoreTarget();
    }
}

namespace {

// The lane loops of a block run. While the lanes are parted, each lane's counter holds the
// instruction it stands at, as a double: every value a loop touches is then of one width, and
// the loops are written so that the compiler can take several lanes at once (each value
// computed, then chosen, then stored, with no branch).

// Every lane stands at the comparison: each goes to the jump where it holds, else to next.
// Gives how many hold.
template <class Holds>
int CompareAllLanes(Holds holds, const double *x, const double *y, double *counters, int lanes,
                    double next, double jump)
{
    double held = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const bool h = holds(x[lane], y[lane]);
        const double counter = h ? jump : next;
        counters[lane] = counter;
        held += h ? 1.0 : 0.0;
    }
    return static_cast<int>(held);
}

// The same for the lanes standing at the comparison only.
template <class Holds>
int CompareLanesAt(Holds holds, const double *x, const double *y, double *counters, int lanes,
                   double at, double next, double jump)
{
    double held = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const double stands = counters[lane];
        const bool here = stands == at;
        const bool h = holds(x[lane], y[lane]);
        const bool jumps = here && h;
        const double counter = jumps ? jump : (here ? next : stands);
        counters[lane] = counter;
        held += jumps ? 1.0 : 0.0;
    }
    return static_cast<int>(held);
}

template <class Compute>
void ComputeAllLanes(Compute compute, const double *x, const double *y, double *target, int lanes)
{
    for (int lane = 0; lane < lanes; ++lane)
        target[lane] = compute(x[lane], y[lane]);
}

// The lanes standing at the instruction take its result and go on to next; with `moves`
// false their counters stay (nothing after the instruction looks at them).
template <class Compute>
void ComputeLanesAt(Compute compute, const double *x, const double *y, double *target,
                    double *counters, int lanes, double at, double next, bool moves)
{
    if (!moves) {
        for (int lane = 0; lane < lanes; ++lane) {
            const double result = compute(x[lane], y[lane]);
            const double kept = target[lane];
            const double value = counters[lane] == at ? result : kept;
            target[lane] = value;
        }
        return;
    }
    for (int lane = 0; lane < lanes; ++lane) {
        const double stands = counters[lane];
        const bool here = stands == at;
        const double result = compute(x[lane], y[lane]);
        const double kept = target[lane];
        const double value = here ? result : kept;
        const double counter = here ? next : stands;
        target[lane] = value;
        counters[lane] = counter;
    }
}

} // namespace

void TEjeCodComp::ExecuteBlock(int lanes)
{
    constexpr std::size_t B = BlockSize;
    const int count = static_cast<int>(m_prepared.size());
    double *counters = m_laneCounters.data();
    double *rows = m_lanes.data();
    const auto row = [rows](std::int32_t index) {
        return index >= 0 ? rows + static_cast<std::size_t>(index) * B : nullptr;
    };
    // The lanes go from instruction to instruction in order (every jump goes forward), each
    // instruction taking the lanes that stand at it; one no lane reaches is passed over. Where
    // every lane stands at once, no lane needs its counter looked at: they start so, and come
    // together again wherever their ways meet.
    std::int32_t *arrivals = m_laneArrivals.data();
    std::fill_n(arrivals, count + 1, 0);
    arrivals[m_blockEntry] = lanes;
    for (int i = m_blockEntry; i < count; ++i) {
        const int here = arrivals[i];
        if (here == 0)
            continue;
        const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        const bool together = here == lanes;
        const double *x = row(instruction.XRow);
        const double *y = row(instruction.YRow);
        const std::int32_t next = instruction.BlockNext;
        switch (instruction.Step) {
        case isCompareNumbers: {
            const std::int32_t jump = instruction.BlockJump;
            int held = 0;
            WithComparison(instruction.Opcode, [&](auto holds) {
                held = together ? CompareAllLanes(holds, x, y, counters, lanes, next, jump)
                                : CompareLanesAt(holds, x, y, counters, lanes, i, next, jump);
            });
            arrivals[jump] += held;
            arrivals[next] += here - held;
            break;
        }
        case isNumberFunction: {
            double *target = row(instruction.TargetRow);
            // Lanes that all stand here all go on to the next together, counters untouched;
            // lanes going on to the end need no counter either.
            const bool moves = m_prepared[static_cast<std::size_t>(next)].Step != isEnd;
            WithNumberFunction(instruction.Opcode, [&](auto function) {
                if (instruction.ConstantOperands) {
                    // The same result on every lane, computed once.
                    const double result = function(*instruction.X, *instruction.Y);
                    const auto constant = [result](double, double) { return result; };
                    if (together)
                        std::fill_n(target, lanes, result);
                    else
                        ComputeLanesAt(constant, x, y, target, counters, lanes, i, next, moves);
                } else if (together) {
                    ComputeAllLanes(function, x, y, target, lanes);
                } else {
                    ComputeLanesAt(function, x, y, target, counters, lanes, i, next, moves);
                }
            });
            arrivals[next] += here;
            break;
        }
        default:
            // FIN ends the lanes' way; NADA and GOTOS are passed over by every way into them.
            break;
        }
    }
}

void TEjeCodComp::BindSymbols()
{
    const bool stored = m_record >= 0;
    for (const TSymbolBinding &binding : m_bindings) {
        if (stored && binding.From != TSymbolBinding::ThroughStudy)
            binding.Symbol->Number = BoundNumber(binding, m_record);
        else
            BindThroughStudy(*binding.Symbol);
    }
}

const TNumberColumnView *TEjeCodComp::BoundColumn(const TSymbolBinding &binding) const
{
    switch (binding.From) {
    case TSymbolBinding::ColumnView: return binding.Column;
    case TSymbolBinding::RecordSelected: return FStudy->Selection().NumberColumn();
    default: return nullptr;
    }
}

void TEjeCodComp::BindLanes(const TSymbolBinding &binding, int lanes, double *row) const
{
    if (const TNumberColumnView *column = BoundColumn(binding))
        column->ReadNumbers(m_laneRecords.data(), lanes, row);
    else
        std::fill_n(row, lanes, NoValue);
}

double TEjeCodComp::BoundNumber(const TSymbolBinding &binding, int record) const
{
    const TNumberColumnView *column = BoundColumn(binding);
    return column ? column->ReadNumber(record) : NoValue;
}

void TEjeCodComp::BindThroughStudy(TSimbolo &symbol)
{
    TEstudi &study = *FStudy;
    if (symbol.Key == KeyRegAct) {
        symbol.Number = study.IsRecordSelected(m_record) ? 1 : 0;
    } else if (symbol.Kind == 2 || symbol.Kind == 9) {
        const std::unique_ptr<TIntegerList> codes = study.GetCellCodes(m_record, symbol.Key);
        if (codes)
            symbol.List = *codes;
        else
            symbol.List.Clear();
        // A blank answer is the blank marker, wherever the codes come from.
        if (symbol.List.Count() == 0 && study.IsCellBlank(m_record, symbol.Key))
            symbol.List.Add(BlankMarker);
    } else if (symbol.Kind == 5) {
        symbol.Text = study.GetCellText(m_record, symbol.Key).left(MaxSymbolTextLength);
    } else {
        symbol.Number = CellNumber(symbol.Key);
    }
}

double TEjeCodComp::CellNumber(std::int32_t variable) const
{
    const TEstudi &study = *FStudy;
    if (study.IsCellNs(m_record, variable))
        return ExprDontKnowValue;
    if (study.IsCellNc(m_record, variable))
        return ExprNoAnswerValue;
    if (study.IsCellFiltered(m_record, variable))
        return ExprFilteredValue;
    if (study.IsCellBlank(m_record, variable))
        return ExprEmptyValue;
    return study.GetCellNumber(m_record, variable);
}

void TEjeCodComp::StoreTarget()
{
    TEstudi &study = *FStudy;
    const TSimbolo &target = FVariables.front();
    if (target.Key == KeyRegAct) {
        study.SetRecordSelected(m_record, target.Number == 1);
        return;
    }
    if (target.Key == KeyResult) {
        if (m_resultSink)
            m_resultSink(&m_record, &target.Number, 1);
        return;
    }
    if (target.Kind == 5) {
        study.SetCellText(m_record, target.Key, target.Text);
        return;
    }
    const double value = target.Number;
    if (!(value > NoValue)) {
        study.SetCellText(m_record, target.Key, QString());
        return;
    }
    if (target.Kind == 1 || target.Kind == 14) {
        const double rounded = RoundHalfEven(value);
        // A value beyond the codes' range has no code to store.
        if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
              rounded <= std::numeric_limits<std::int32_t>::max())) {
            study.SetCellText(m_record, target.Key, QString());
            return;
        }
        study.SetCellInteger(m_record, target.Key, static_cast<std::int32_t>(rounded));
    } else {
        study.SetCellNumber(m_record, target.Key, value);
    }
    m_lastStored = value;
}

bool TEjeCodComp::ExecuteInstructions()
{
    const int count = static_cast<int>(m_prepared.size());
    const std::int64_t bound = m_stepLimit > 0 ? m_stepLimit : count;
    std::int64_t steps = 0;
    int counter = 0;
    m_finished = false;
    while (!m_finished) {
        if (counter < 0 || counter >= count || ++steps > bound)
            return false;
        const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(counter)];
        // The common instructions of conditions and assignments run here, without the
        // handlers' general operand loading.
        switch (instruction.Step) {
        case isNothing: ++counter; continue;
        case isEnd: m_finished = true; continue;
        case isGoto: counter = instruction.Jump; continue;
        case isCompareNumbers:
            counter = NumbersCompare(instruction.Opcode, *instruction.X, *instruction.Y)
                          ? instruction.Jump
                          : counter + 1;
            continue;
        case isNumberFunction:
            WithNumberFunction(instruction.Opcode, [&](auto function) {
                instruction.Target->Number = function(*instruction.X, *instruction.Y);
            });
            ++counter;
            continue;
        case isHandler: break;
        }
        m_counter = counter;
        m_current = &instruction;
        if (instruction.Jump >= 0)
            m_jumpTarget = instruction.Jump;
        bool jumped = false;
        switch (m_current->Class) {
        case icNumeric: jumped = ExecuteNumeric(); break;
        case icInterval: jumped = ExecuteInterval(); break;
        case icMultiple: jumped = ExecuteMultiple(); break;
        case icMixed: jumped = ExecuteMultipleInterval(); break;
        case icText: jumped = ExecuteText(); break;
        default: break;
        }
        if (!jumped)
            ++m_counter;
        counter = m_counter;
    }
    StoreTarget();
    return true;
}

bool TEjeCodComp::Jump()
{
    if (m_current->Jump < 0)
        return false;
    m_counter = m_jumpTarget;
    return true;
}

// ---- numeric class ---------------------------------------------------------------------------

bool TEjeCodComp::ExecuteNumeric()
{
    const TPreparedInstruction &instruction = *m_current;
    const std::uint8_t opcode = instruction.Opcode;
    const auto load = [](const TPreparedOperand &operand, double &value, QString &text) {
        switch (operand.Kind) {
        case okInteger:
        case okReal: value = operand.Number; break;
        case okText: text = operand.Text; break;
        case okVariable: value = operand.Symbol->Number; break;
        default: break;
        }
    };
    m_firstValue = 0;
    m_secondValue = 0;
    if (opcode != Op::MENCIO && opcode != Op::LAST)
        load(instruction.First, m_firstValue, m_firstText);
    load(instruction.Second, m_secondValue, m_secondText);
    const double x = m_firstValue;
    const double y = m_secondValue;

    if (IsComparison(opcode))
        return NumbersCompare(opcode, x, y) && Jump();

    if ((x <= NoValue || y <= NoValue) && !IsColumnStatistic(opcode)) {
        m_resultValue = NoValue;
    } else {
        try {
            m_resultValue = ComputeNumber(instruction, x, y);
        } catch (const std::exception &) {
            m_resultValue = NoValue;
        }
    }
    if (!std::isfinite(m_resultValue))
        m_resultValue = NoValue;
    if (instruction.Target != nullptr)
        instruction.Target->Number = m_resultValue;
    // The list functions have moved the counter past their argument carriers.
    return false;
}

double TEjeCodComp::ComputeNumber(const TPreparedInstruction &instruction, double x, double y)
{
    const std::uint8_t opcode = instruction.Opcode;
    const std::int32_t variable = instruction.First.Kind == okVariable && instruction.First.Study
                                      ? instruction.First.Symbol->Key
                                      : -1;
    if (IsListFunction(opcode))
        return ListStatistic(opcode, static_cast<int>(x));
    switch (opcode) {
    case Op::MENCIO: return variable >= 0 ? MentionsOfRecord(variable) : 0;
    case Op::LAST: return variable >= 0 ? LastCode(variable) : NoValue;
    case Op::MARCA: return variable >= 0 ? ClassMark(variable) : NoValue;
    case Op::INDEF: return variable >= 0 ? IsDefinedValue(variable, x) : 0;
    case Op::ACUM: return m_lastStored + x;
    case Op::NUMERA: {
        const double next = m_lastStored + 1;
        return next > x ? 1 : next;
    }
    case Op::GRUPOS:
        if (x == m_lastGroupValue)
            return m_lastStored;
        m_lastGroupValue = x;
        return m_lastStored + 1;
    case Op::VALORZ1:
    case Op::VMEDIA:
    case Op::VSUMA:
    case Op::VMAX:
    case Op::VMIN:
    case Op::VDESV:
    case Op::VVARI: return ColumnStatistic(instruction, x);
    case Op::CMEDIA:
    case Op::CSUMA:
    case Op::CMAX:
    case Op::CMIN:
    case Op::CDESV:
    case Op::CVARI: return ConditionalStatistic(instruction);
    default: break;
    }
    double result = NoValue;
    if (!ComputeNumericFunction(opcode, x, y, result))
        return NoValue;
    return result;
}

double TEjeCodComp::ListStatistic(std::uint8_t opcode, int count)
{
    // The arguments follow in the carriers, two to a carrier.
    const int carriers = m_current->Carriers;
    m_arguments.clear();
    for (int c = 1; c <= carriers; ++c) {
        const TPreparedInstruction &carrier = m_prepared[static_cast<std::size_t>(m_counter + c)];
        for (const TPreparedOperand *operand : {&carrier.First, &carrier.Second}) {
            if (static_cast<int>(m_arguments.size()) == count)
                break;
            m_arguments.push_back(operand->Kind == okVariable ? operand->Symbol->Number
                                                              : operand->Number);
        }
    }
    m_counter += carriers;

    const std::span<const double> values(m_arguments);
    int position = -1;
    switch (opcode) {
    case Op::MEDIA: return ListMean(values, true);
    case Op::MAXIMO: return ListMaximum(values, position);
    case Op::MINIMO: return ListMinimum(values, position);
    case Op::MINRAN: return ListTopGap(values);
    case Op::MAXRAN: return ListRange(values);
    case Op::DESV: return ListStdDev(values, true);
    case Op::VARIAN: return ListVariance(values, true);
    case Op::SUMA: return ListSum(values, true);
    case Op::XSUMA: return ListSum(values, false);
    case Op::XMEDIA: return ListMean(values, false);
    case Op::XDESV: return ListStdDev(values, false);
    case Op::XVARI: return ListVariance(values, false);
    case Op::PRODUCTO: return ListProduct(values);
    case Op::MAXIDX: ListMaximum(values, position); return position + 1;
    case Op::MINIDX: ListMinimum(values, position); return position + 1;
    default: return NoValue;
    }
}

int TEjeCodComp::FindCachedStatistics(std::int32_t variable, const QString &condition) const
{
    for (std::size_t i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].Variable == variable && m_cache[i].Condition == condition)
            return static_cast<int>(i);
    return -1;
}

namespace {

// Adds one value to an entry and finishes its mean and standard deviation.
void AddToStatistics(TEstadisticas &entry, double value)
{
    entry.Count += 1;
    entry.Sum += value;
    entry.SumSquares += value * value;
    if (value > entry.Maximum)
        entry.Maximum = value;
    if (value < entry.Minimum)
        entry.Minimum = value;
}

void FinishStatistics(TEstadisticas &entry)
{
    if (entry.Count <= 0)
        return;
    entry.Mean = entry.Sum / entry.Count;
    const double variance =
        (entry.Count * entry.Mean * entry.Mean + entry.SumSquares - 2 * entry.Mean * entry.Sum) /
        entry.Count;
    entry.StdDev = std::sqrt(VarianceAboveNoise(variance, entry.SumSquares / entry.Count));
}

double PickStatistic(std::uint8_t opcode, const TEstadisticas &entry)
{
    if (entry.Count <= 0)
        return NoValue;
    switch (opcode) {
    case Op::VMEDIA:
    case Op::CMEDIA: return entry.Mean;
    case Op::VSUMA:
    case Op::CSUMA: return entry.Sum;
    case Op::VMAX:
    case Op::CMAX: return entry.Maximum;
    case Op::VMIN:
    case Op::CMIN: return entry.Minimum;
    case Op::VDESV:
    case Op::CDESV: return entry.StdDev;
    case Op::VVARI:
    case Op::CVARI: return entry.StdDev * entry.StdDev;
    default: return NoValue;
    }
}

} // namespace

int TEjeCodComp::ComputeColumnStatistics(std::int32_t variable)
{
    TEstudi &study = *FStudy;
    TEstadisticas entry;
    entry.Variable = variable;
    {
        TCurrentRecordRestorer keeper(study);
        const int records = study.RecordCount();
        for (int record = 0; record < records; ++record) {
            if (!study.IsRecordSelected(record))
                continue;
            study.SetCurrentRecord(record);
            if (study.IsCurrentCellSpecial(variable))
                continue;
            const double value = study.GetCurrentCellNumber(variable);
            if (value > NoValue)
                AddToStatistics(entry, value);
        }
    }
    FinishStatistics(entry);
    m_cache.push_back(std::move(entry));
    return static_cast<int>(m_cache.size()) - 1;
}

int TEjeCodComp::ComputeConditionalStatistics(std::int32_t variable, const QString &condition)
{
    TEstudi &study = *FStudy;
    TEstadisticas entry;
    entry.Variable = variable;
    entry.Condition = condition.isEmpty() ? QStringLiteral("True") : condition;

    std::unique_ptr<TRecordCondition> test;
    bool usable = condition.isEmpty();
    if (!usable) {
        const TRecordConditionFactory &factory = StatisticsConditionFactory();
        try {
            test = factory ? factory(study) : nullptr;
            usable = test && test->Compile(condition);
        } catch (const std::exception &) {
            usable = false;
        }
    }
    if (usable) {
        TCurrentRecordRestorer keeper(study);
        const int records = study.RecordCount();
        for (int record = 0; record < records; ++record) {
            if (!study.IsRecordSelected(record))
                continue;
            study.SetCurrentRecord(record);
            if (test) {
                double value = NoValue;
                bool evaluated = false;
                try {
                    evaluated = test->Evaluate(record, value);
                } catch (const std::exception &) {
                    evaluated = false;
                }
                study.SetCurrentRecord(record);
                if (!evaluated || value != 1)
                    continue;
            }
            if (study.IsCurrentCellSpecial(variable))
                continue;
            const double value = study.GetCurrentCellNumber(variable);
            if (value > NoValue)
                AddToStatistics(entry, value);
        }
    }
    // A condition that cannot be evaluated is kept too, so that it is not tried on every record.
    FinishStatistics(entry);
    m_cache.push_back(std::move(entry));
    return static_cast<int>(m_cache.size()) - 1;
}

double TEjeCodComp::ColumnStatistic(const TPreparedInstruction &instruction, double x)
{
    if (!instruction.First.Study)
        return NoValue;
    const std::int32_t variable = instruction.First.Symbol->Key;
    int index = FindCachedStatistics(variable, QString());
    if (index < 0)
        index = ComputeColumnStatistics(variable);
    const TEstadisticas &entry = m_cache[static_cast<std::size_t>(index)];
    if (instruction.Opcode != Op::VALORZ1)
        return PickStatistic(instruction.Opcode, entry);
    if (entry.Count <= 0 || entry.StdDev == 0)
        return NoValue;
    return (x - entry.Mean) / entry.StdDev;
}

double TEjeCodComp::ConditionalStatistic(const TPreparedInstruction &instruction)
{
    // A temporary names no column of the study.
    if (!instruction.First.Study)
        return NoValue;
    const std::int32_t variable = instruction.First.Symbol->Key;
    const QString &condition = instruction.Second.Text;
    int index =
        FindCachedStatistics(variable, condition.isEmpty() ? QStringLiteral("True") : condition);
    if (index < 0)
        index = ComputeConditionalStatistics(variable, condition);
    return PickStatistic(instruction.Opcode, m_cache[static_cast<std::size_t>(index)]);
}

double TEjeCodComp::MentionsOfRecord(std::int32_t variable) const
{
    // The study counts the mentions of its current record: make it the record being run.
    TCurrentRecordRestorer keeper(*FStudy);
    FStudy->SetCurrentRecord(m_record);
    return FStudy->MentionCount(variable);
}

double TEjeCodComp::LastCode(std::int32_t variable) const
{
    QString text = FStudy->GetCellText(m_record, variable);
    const QString separator = TMisc::GetListSeparator();
    const qsizetype at = separator.isEmpty() ? -1 : text.lastIndexOf(separator);
    if (at >= 0)
        text = text.mid(at + separator.size());
    int code = 0;
    if (text.isEmpty() || !vexaldrin::TryStrToInt(text, code))
        return NoValue;
    return code;
}

double TEjeCodComp::ClassMark(std::int32_t variable) const
{
    if (m_record < 0)
        return NoValue;
    const TVariable *source = FStudy->VariableAt(variable);
    if (source == nullptr)
        return NoValue;
    const std::unique_ptr<TIntegerList> codes =
        CodesHoldingText(*source, FStudy->GetCellText(m_record, variable));
    if (!codes)
        return NoValue;
    for (const std::int32_t code : *codes) {
        const QString mark = source->GetCodeClassMark(code);
        if (!mark.isEmpty())
            return vexaldrin::StrToFloat(mark);
    }
    return NoValue;
}

double TEjeCodComp::IsDefinedValue(std::int32_t variable, double value) const
{
    const TVariable *source = FStudy->VariableAt(variable);
    if (source == nullptr || source->Codes() == nullptr)
        return 0;
    const std::unique_ptr<TIntegerList> codes = source->Codes()->FindByValue(value);
    return codes && codes->Count() > 0 ? 1 : 0;
}

// ---- interval class --------------------------------------------------------------------------

bool TEjeCodComp::ExecuteInterval()
{
    const TPreparedInstruction &instruction = *m_current;
    const auto load = [](const TPreparedOperand &operand, double &value, double &high,
                         bool &interval) {
        interval = false;
        switch (operand.Kind) {
        case okInteger:
        case okReal: value = operand.Number; break;
        case okInterval:
            value = operand.Number;
            high = operand.High;
            interval = true;
            break;
        case okVariable: value = operand.Symbol->Number; break;
        default: break;
        }
    };
    load(instruction.First, m_firstValue, m_firstHigh, m_firstIsInterval);
    load(instruction.Second, m_secondValue, m_secondHigh, m_secondIsInterval);
    double low = 0;
    double high = 0;
    double x = 0;
    if (m_firstIsInterval) {
        low = m_firstValue;
        high = m_firstHigh;
        x = m_secondValue;
    } else if (m_secondIsInterval) {
        low = m_secondValue;
        high = m_secondHigh;
        x = m_firstValue;
    } else {
        return false;
    }
    const bool holds = low <= x && x <= high;
    switch (instruction.Opcode) {
    case Op::RIGUAL:
    case Op::RIIGUAL: return holds && Jump();
    case Op::RDIST:
    case Op::RDDIST: return !holds && Jump();
    default: return false;
    }
}

// ---- multiple-response class -----------------------------------------------------------------

bool TEjeCodComp::ExecuteMultiple()
{
    const TPreparedInstruction &instruction = *m_current;
    const auto load = [](const TPreparedOperand &operand, double &value,
                         const TIntegerList *&list) {
        list = nullptr;
        switch (operand.Kind) {
        case okInteger: value = operand.Number; break;
        case okReal: value = ListMarker(operand.Number); break;
        case okVariable:
            if (operand.Study && (operand.Symbol->Kind == 2 || operand.Symbol->Kind == 9))
                list = &operand.Symbol->List;
            else
                value = operand.Symbol->Number;
            break;
        default: break;
        }
    };
    load(instruction.First, m_firstValue, m_firstList);
    load(instruction.Second, m_secondValue, m_secondList);
    const std::uint8_t opcode = instruction.Opcode;
    if (opcode != Op::RIGUAL && opcode != Op::RDIST && opcode != Op::RIIGUAL &&
        opcode != Op::RDDIST)
        return false;

    bool jump = false;
    if (m_firstList && m_secondList) {
        const TIntegerList &first = *m_firstList;
        const TIntegerList &second = *m_secondList;
        const bool firstShorter = first.Count() < second.Count();
        const TIntegerList &shorter = firstShorter ? first : second;
        const TIntegerList &longer = firstShorter ? second : first;
        const bool sameCodes = first.Count() == second.Count() && AllIn(second, first);
        switch (opcode) {
        case Op::RIGUAL: jump = AllIn(shorter, longer); break;
        case Op::RIIGUAL: jump = sameCodes; break;
        case Op::RDDIST: jump = AnyIn(shorter, longer); break;
        default: jump = !sameCodes; break;
        }
    } else if (m_firstList || m_secondList) {
        const TIntegerList &list = m_firstList ? *m_firstList : *m_secondList;
        const double value = m_firstList ? m_secondValue : m_firstValue;
        const bool found = AnyNear(list, value);
        jump = opcode == Op::RDIST ? !found : found;
    } else {
        return false;
    }
    return jump && Jump();
}

// ---- code lists against intervals, and code counting ----------------------------------------

bool TEjeCodComp::ExecuteMultipleInterval()
{
    const TPreparedInstruction &instruction = *m_current;
    const auto load = [](const TPreparedOperand &operand, double &value, double &high,
                         const TIntegerList *&list, bool &interval) {
        list = nullptr;
        interval = false;
        switch (operand.Kind) {
        case okInteger:
        case okReal: value = operand.Number; break;
        case okInterval:
            value = operand.Number;
            high = operand.High;
            interval = true;
            break;
        case okVariable:
            if (operand.Study && (operand.Symbol->Kind == 2 || operand.Symbol->Kind == 9))
                list = &operand.Symbol->List;
            else
                value = operand.Symbol->Number;
            break;
        default: break;
        }
    };
    load(instruction.First, m_firstValue, m_firstHigh, m_firstList, m_firstIsInterval);
    load(instruction.Second, m_secondValue, m_secondHigh, m_secondList, m_secondIsInterval);

    switch (instruction.Opcode) {
    case Op::ELON: {
        // A single value counts as one mention.
        const TIntegerList *list = m_firstList ? m_firstList : m_secondList;
        const double count = list ? list->Count() : 1;
        const double other = m_firstList || !m_secondList ? m_secondValue : m_firstValue;
        return count == other && Jump();
    }
    case Op::RIGUAL:
    case Op::RIIGUAL:
    case Op::RDIST:
    case Op::RDDIST: {
        const TIntegerList *list = m_firstList ? m_firstList : m_secondList;
        bool holds = false;
        if (list && (m_firstIsInterval || m_secondIsInterval)) {
            const double low = m_firstIsInterval ? m_firstValue : m_secondValue;
            const double high = m_firstIsInterval ? m_firstHigh : m_secondHigh;
            holds = AnyWithin(*list, low, high);
        }
        const bool equality = instruction.Opcode == Op::RIGUAL || instruction.Opcode == Op::RIIGUAL;
        return holds == equality && Jump();
    }
    default: return false;
    }
}

// ---- text class ------------------------------------------------------------------------------

bool TEjeCodComp::ExecuteText()
{
    const TPreparedInstruction &instruction = *m_current;
    const auto load = [this](const TPreparedOperand &operand, QString &text, QString &highText,
                             bool &textInterval) {
        textInterval = false;
        switch (operand.Kind) {
        case okInteger:
        case okReal:
        case okText: text = operand.Text; break;
        case okInterval:
            m_from = PositionOf(operand.Number);
            m_to = PositionOf(operand.High);
            break;
        case okVariable: text = SymbolText(*operand.Symbol); break;
        case okTextInterval:
            text = operand.Text;
            highText = operand.HighText;
            textInterval = true;
            break;
        default: break;
        }
    };
    load(instruction.First, m_firstText, m_firstHighText, m_firstIsTextInterval);
    load(instruction.Second, m_secondText, m_secondHighText, m_secondIsTextInterval);

    const auto writeText = [&instruction](const QString &text) {
        if (instruction.Target != nullptr)
            instruction.Target->Text = text.left(MaxSymbolTextLength);
    };
    const auto writeNumber = [&instruction](double value) {
        if (instruction.Target != nullptr)
            instruction.Target->Number = std::isfinite(value) ? value : NoValue;
    };
    const auto compare = [](const QString &a, const QString &b) {
        return vexaldrin::CompareCp1252(a, b);
    };
    const auto within = [&compare](const QString &text, const QString &low, const QString &high) {
        return compare(low, text) <= 0 && compare(text, high) <= 0;
    };

    switch (instruction.Opcode) {
    case Op::RASIG:
    case Op::TIPCAD:
    case Op::IS:
    case Op::FS:
        m_resultText = m_firstText;
        writeText(m_resultText);
        return false;
    case Op::SI:
    case Op::SF: {
        double value = NoValue;
        if (vexaldrin::TryStrToFloat(m_firstText, value) && std::isfinite(value))
            m_resultValue = instruction.Opcode == Op::SI ? RoundHalfEven(value) : value;
        else
            m_resultValue = NoValue;
        writeNumber(m_resultValue);
        return false;
    }
    case Op::SUBSTR: {
        const qsizetype from = std::max<qsizetype>(m_from, 1);
        const qsizetype to = std::min<qsizetype>(m_to, m_firstText.size());
        m_resultText = from <= to ? m_firstText.mid(from - 1, to - from + 1) : QString();
        writeText(m_resultText);
        return false;
    }
    case Op::SUBCAD: return !m_secondText.isEmpty() && m_firstText.contains(m_secondText) && Jump();
    case Op::GRUPOS:
        if (m_firstText == m_lastGroupText) {
            m_resultValue = m_lastStored;
        } else {
            m_resultValue = m_lastStored + 1;
            m_lastGroupText = m_firstText;
        }
        writeNumber(m_resultValue);
        return false;
    case Op::RIGUAL:
    case Op::RIIGUAL: {
        bool holds = false;
        if (m_firstIsTextInterval)
            holds = within(m_secondText, m_firstText, m_firstHighText);
        else if (m_secondIsTextInterval)
            holds = within(m_firstText, m_secondText, m_secondHighText);
        else
            holds = WildcardMatch(m_firstText, m_secondText);
        return holds && Jump();
    }
    case Op::RDIST:
    case Op::RDDIST: {
        bool differs = false;
        if (m_firstIsTextInterval)
            differs = !within(m_secondText, m_firstText, m_firstHighText);
        else if (m_secondIsTextInterval)
            differs = !within(m_firstText, m_secondText, m_secondHighText);
        else
            differs = !WildcardMatch(m_firstText, m_secondText);
        return differs && Jump();
    }
    case Op::RMEN: return compare(m_firstText, m_secondText) < 0 && Jump();
    case Op::RMENEQ: return compare(m_firstText, m_secondText) <= 0 && Jump();
    case Op::RMAY: return compare(m_firstText, m_secondText) > 0 && Jump();
    case Op::RMAYEQ: return compare(m_firstText, m_secondText) >= 0 && Jump();
    default: return false;
    }
}

// ---- wildcards -------------------------------------------------------------------------------

bool WildcardMatch(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QChar question(QLatin1Char('?'));
    const QChar star(QLatin1Char('*'));
    const bool aQuestion = a.contains(question);
    const bool aStar = a.contains(star);
    const bool bQuestion = b.contains(question);
    const bool bStar = b.contains(star);
    const bool aWild = aQuestion || aStar;
    const bool bWild = bQuestion || bStar;
    if (aWild == bWild)
        return false;
    const QString &pattern = aWild ? a : b;
    const QString &text = aWild ? b : a;
    const bool patternQuestion = aWild ? aQuestion : bQuestion;
    const bool patternStar = aWild ? aStar : bStar;

    if (patternQuestion) {
        if (pattern.size() != text.size())
            return false;
        if (!patternStar) {
            for (qsizetype i = 0; i < pattern.size(); ++i)
                if (pattern.at(i) != text.at(i) && pattern.at(i) != question &&
                    text.at(i) != question)
                    return false;
            return true;
        }
    }
    // The text begins with what stands before the first '*' and ends with what follows it.
    const qsizetype star1 = pattern.indexOf(star) + 1;
    if (text.left(star1 - 1) != pattern.left(star1 - 1))
        return false;
    const QString tail = pattern.mid(star1, 1000);
    const QString rest = text.mid(star1, 1000);
    return tail.size() <= rest.size() && rest.right(tail.size()) == tail;
}
