// The executor's instruction handlers: what the instructions the run loop does not carry out
// itself do, by instruction class (numbers, intervals, code lists, code lists against
// intervals, texts), and the wildcard match of texts.

#include "expr/EjeCodComp.h"

#include "expr/OpcodeSemantics.h"
#include "model/rules/Codigo.h"
#include "model/support/Globals.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <cmath>
#include <exception>
#include <limits>

using namespace executor;

namespace {

// A rounded bound as a character position.
std::int32_t PositionOf(double value)
{
    // Halves go to the even neighbour, so a bound of 2,5 gives position 2 and 3,5 gives 4.
    const double rounded = RoundHalfEven(value);
    // NaN has no position: 0 lies before the first character, and SUBSTR raises a start below 1 to
    // 1.
    if (std::isnan(rounded))
        return 0;
    // Clamped, not cast, because casting a double outside the int32 range is undefined; infinities
    // land in these two branches too.
    if (rounded >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// The list marker of a special answer; other values stay as they are.
double ListMarker(double value)
{
    // Ordinary values lie above the limit and pass through; the special answers are mapped to the
    // markers that code lists hold, so that AnyNear can find them in a list.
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
    // A value at or below the limit that is none of the four special answers is returned
    // unchanged.
    return value;
}

// A symbol's value as text: its text, or its number in decimal form or as the sign of a special
// answer.
QString SymbolText(const TSimbolo &symbol)
{
    // A symbol of kind 5 gives its text as it stands; every other kind is read through its number.
    if (symbol.Kind == 5)
        return symbol.Text;
    const double value = symbol.Number;
    if (value > ExprSpecialLimit)
        return vexaldrin::FloatToStr(value);
    // The special answers become the signs +, & and -, which CodesHoldingText in turn treats as
    // holding no code.
    if (FloatEquals(value, ExprDontKnowValue))
        return QStringLiteral("+");
    if (FloatEquals(value, ExprNoAnswerValue))
        return QStringLiteral("&");
    if (FloatEquals(value, ExprFilteredValue))
        return QStringLiteral("-");
    // The empty value and any other special value give the empty text.
    return QString();
}

bool ContainsCode(const TIntegerList &list, std::int32_t code)
{
    return list.IndexOf(code) >= 0;
}

// Every code of the sub-list is in the list.
bool AllIn(const TIntegerList &sub, const TIntegerList &list)
{
    // An empty sub-list is in any list, so AllIn gives true for it.
    for (const std::int32_t code : sub)
        if (!ContainsCode(list, code))
            return false;
    return true;
}

bool AnyIn(const TIntegerList &sub, const TIntegerList &list)
{
    // An empty sub-list shares no code, so AnyIn gives false for it.
    for (const std::int32_t code : sub)
        if (ContainsCode(list, code))
            return true;
    return false;
}

bool AnyNear(const TIntegerList &list, double value)
{
    // Compared with FloatEquals because the value arrives as a double (a number, a variable's
    // value or a ListMarker result), not as an exact code.
    for (const std::int32_t code : list)
        if (FloatEquals(code, value))
            return true;
    return false;
}

bool AnyWithin(const TIntegerList &list, double low, double high)
{
    // Both bounds are inclusive, each tested with FloatLessOrEqual.
    for (const std::int32_t code : list)
        if (FloatLessOrEqual(low, code) && FloatLessOrEqual(code, high))
            return true;
    return false;
}

// Indexes of the codes of a variable that hold a value text, by the kind of its values; none
// for the special answers. A date or time that does not convert throws EConvertError.
std::unique_ptr<TIntegerList> CodesHoldingText(const TVariable &variable, const QString &text)
{
    const TCodigoList *codes = variable.Codes();
    // The signs + & - are the texts SymbolText gives for special answers; they, an empty text and
    // a variable without codes all give null, which ClassMark reads as no value.
    if (codes == nullptr || text.isEmpty() || text == QLatin1String("+") ||
        text == QLatin1String("&") || text == QLatin1String("-"))
        return nullptr;
    // The kind is taken modulo 128, so a kind with the 128 bit set is looked up as the kind below
    // it.
    switch (variable.GetValueKind() % 128) {
    case VarKind::CatNom:
    case VarKind::Multiple:
    case VarKind::NumMet:
    case VarKind::NumOrd:
    case VarKind::ExpAri:
    // Numeric kinds look the codes up by the number the text converts to.
    case VarKind::Virtual: return codes->FindByValue(TextToNumber(text));
    case VarKind::Alfanumerica: return codes->FindByText(text);
    // Dates and times are converted to their numeric value first; a text that does not convert
    // throws instead of returning.
    case VarKind::Fecha: return codes->FindByValue(TextToDate(text));
    case VarKind::Hora: return codes->FindByValue(vexaldrin::StrToTime(text));
    default: return nullptr;
    }
}

} // namespace

// True only when the counter was moved to the prepared target; an instruction whose Jump is
// negative has none. Handlers write "condition && Jump()", so the counter moves only when the
// condition holds.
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
    // Both values are reset so that a text or other operand reads as 0, never as the value an
    // earlier instruction left behind.
    m_firstValue = 0;
    m_secondValue = 0;
    // MENCIO and LAST reach their variable through the First operand's symbol in ComputeNumber;
    // its number is not loaded, so x stays 0.
    if (opcode != Op::MENCIO && opcode != Op::LAST)
        load(instruction.First, m_firstValue, m_firstText);
    load(instruction.Second, m_secondValue, m_secondText);
    const double x = m_firstValue;
    const double y = m_secondValue;

    // Comparisons store no result; they only decide whether the counter jumps.
    if (IsComparison(opcode)) {
        // When both sides are moments, each is turned into its moment value before the comparison.
        if (ComparesMoments(instruction))
            return NumbersCompare(opcode, vexaldrin::MomentOf(x), vexaldrin::MomentOf(y)) && Jump();
        return NumbersCompare(opcode, x, y) && Jump();
    }

    // A missing or special operand makes the result missing without computing, except for the
    // column statistics, which receive x as it is.
    if ((x <= NoValue || y <= NoValue) && !IsColumnStatistic(opcode)) {
        m_resultValue = NoValue;
    } else {
        // Anything a function throws as a std::exception becomes the missing result rather than
        // stopping the run.
        try {
            m_resultValue = ComputeNumber(instruction, x, y);
        } catch (const std::exception &) {
            m_resultValue = NoValue;
        }
    }
    // Infinities and NaN from any branch are stored as the missing result.
    if (!std::isfinite(m_resultValue))
        m_resultValue = NoValue;
    // Without a target the result stays only in m_resultValue.
    if (instruction.Target != nullptr)
        instruction.Target->Number = m_resultValue;
    // The list functions have moved the counter past their argument carriers.
    return false;
}

double TEjeCodComp::ComputeNumber(const TPreparedInstruction &instruction, double x, double y)
{
    const std::uint8_t opcode = instruction.Opcode;
    // The key of the first operand when it is a study variable, otherwise -1, for which the record
    // functions give 0 or the missing result.
    const std::int32_t variable = instruction.First.Kind == okVariable && instruction.First.Study
                                      ? instruction.First.Symbol->Key
                                      : -1;
    // For the list functions x is not a value but the number of arguments held in the carriers.
    if (IsListFunction(opcode))
        return ListStatistic(opcode, static_cast<int>(x));
    switch (opcode) {
    case Op::MENCIO: return variable >= 0 ? MentionsOfRecord(variable) : 0;
    case Op::LAST: return variable >= 0 ? LastCode(variable) : NoValue;
    case Op::MARCA: return variable >= 0 ? ClassMark(variable) : NoValue;
    case Op::INDEF: return variable >= 0 ? IsDefinedValue(variable, x) : 0;
    // ACUM adds x to the stored value m_lastStored.
    case Op::ACUM: return m_lastStored + x;
    // NUMERA counts up from m_lastStored and starts again at 1 once the next number would pass x:
    // with x 3 and a stored 3, the next 4 is above 3, so 1.
    case Op::NUMERA: {
        const double next = m_lastStored + 1;
        return next > x ? 1 : next;
    }
    // GRUPOS keeps the number while x repeats and raises it by one on a new value: x of 5, 5, 7
    // after a stored 2 gives 2, 2, 3.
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
    // Every other opcode goes to the shared numeric functions; one they do not know gives the
    // missing result.
    double result = NoValue;
    if (!ComputeNumericFunction(opcode, x, y, result))
        return NoValue;
    return result;
}

// The carriers follow this instruction in m_prepared, each giving its First then its Second
// operand, until count values are read: a count of 3 takes both operands of the first carrier and
// the First of the second.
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
    // The counter is moved past the carriers so that the run loop does not execute them as
    // instructions.
    m_counter += carriers;

    const std::span<const double> values(m_arguments);
    int position = -1;
    switch (opcode) {
    // MEDIA, DESV, VARIAN and SUMA are strict, giving the missing result as soon as one argument
    // is missing; the X forms skip such arguments.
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
    // Positions are 1-based here; with no usable argument ListMaximum leaves -1, so the result is
    // 0.
    case Op::MAXIDX: ListMaximum(values, position); return position + 1;
    case Op::MINIDX: ListMinimum(values, position); return position + 1;
    default: return NoValue;
    }
}

double TEjeCodComp::MentionsOfRecord(std::int32_t variable) const
{
    // The study counts the mentions of its current record: make it the record being run.
    TCurrentRecordRestorer keeper(*m_study);
    m_study->SetCurrentRecord(m_record);
    return m_study->MentionCount(variable);
}

double TEjeCodComp::LastCode(std::int32_t variable) const
{
    // The code after the last list separator is taken: with a separator of ; the cell text 3;7;12
    // gives 12. An empty separator leaves the whole text.
    QString text = m_study->GetCellText(m_record, variable);
    const QString separator = TMisc::GetListSeparator();
    const qsizetype at = separator.isEmpty() ? -1 : text.lastIndexOf(separator);
    if (at >= 0)
        text = text.mid(at + separator.size());
    int code = 0;
    // An empty text or one that is not an integer gives the missing result.
    if (text.isEmpty() || !vexaldrin::TryStrToInt(text, code))
        return NoValue;
    return code;
}

double TEjeCodComp::ClassMark(std::int32_t variable) const
{
    // A negative record means there is no record, so there is no cell to read.
    if (m_record < 0)
        return NoValue;
    const TVariable *source = m_study->VariableAt(variable);
    if (source == nullptr)
        return NoValue;
    // The codes whose value equals the cell's text, by the kind of the variable.
    const std::unique_ptr<TIntegerList> codes =
        CodesHoldingText(*source, m_study->GetCellText(m_record, variable));
    if (!codes)
        return NoValue;
    // The first of those codes that has a non-empty class mark decides; its mark is read as a
    // number.
    for (const std::int32_t code : *codes) {
        const QString mark = source->GetCodeClassMark(code);
        if (!mark.isEmpty())
            return vexaldrin::StrToFloat(mark);
    }
    return NoValue;
}

// 1 when some code of the variable has the value, 0 otherwise, including a variable that is not
// found or has no codes.
double TEjeCodComp::IsDefinedValue(std::int32_t variable, double value) const
{
    const TVariable *source = m_study->VariableAt(variable);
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
    // When both operands are intervals, the first is the range and the second's low value is the
    // value tested.
    if (m_firstIsInterval) {
        low = m_firstValue;
        high = m_firstHigh;
        x = m_secondValue;
    } else if (m_secondIsInterval) {
        low = m_secondValue;
        high = m_secondHigh;
        x = m_firstValue;
    } else {
        // Without an interval on either side there is nothing to test and no jump.
        return false;
    }
    // Bounds and value are all turned into moments together, so they are compared on the same
    // scale.
    if (ComparesMoments(instruction)) {
        low = vexaldrin::MomentOf(low);
        x = vexaldrin::MomentOf(x);
        high = vexaldrin::MomentOf(high);
    }
    const bool holds = WithinBounds(low, x, high);
    // RIGUAL and RIIGUAL jump when the value lies within the bounds, RDIST and RDDIST when it does
    // not.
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
        // A real constant is mapped with ListMarker so that a special answer can match the marker
        // stored in a code list.
        case okReal: value = ListMarker(operand.Number); break;
        case okVariable:
            // Only a study operand whose symbol is of kind 2 or 9 supplies its code list; any
            // other variable supplies its number.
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
        // On equal counts the second list is taken as the shorter one.
        const bool firstShorter = first.Count() < second.Count();
        const TIntegerList &shorter = firstShorter ? first : second;
        const TIntegerList &longer = firstShorter ? second : first;
        // Same count and every code of the second in the first: {1,2} and {2,1} have the same
        // codes.
        const bool sameCodes = first.Count() == second.Count() && AllIn(second, first);
        switch (opcode) {
        // RIGUAL holds when every code of the shorter list is in the longer one: {2} against
        // {1,2,3} jumps.
        case Op::RIGUAL: jump = AllIn(shorter, longer); break;
        case Op::RIIGUAL: jump = sameCodes; break;
        // RDDIST jumps when the lists share any code.
        case Op::RDDIST: jump = AnyIn(shorter, longer); break;
        // RDIST jumps when the lists differ in count or in codes.
        default: jump = !sameCodes; break;
        }
    } else if (m_firstList || m_secondList) {
        // A list against a single value: RDIST jumps when no code equals the value, the other
        // three when one does.
        const TIntegerList &list = m_firstList ? *m_firstList : *m_secondList;
        const double value = m_firstList ? m_secondValue : m_firstValue;
        const bool found = AnyNear(list, value);
        jump = opcode == Op::RDIST ? !found : found;
    } else {
        // Two plain values are not handled here.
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
        // A single value counts as one code, so ELON of a plain value against 1 jumps.
        const double count = list ? list->Count() : 1;
        // The count is compared with the second value when the first side holds the list or
        // neither side does, otherwise with the first: a list of 3 codes against 3 jumps.
        const double other = m_firstList || !m_secondList ? m_secondValue : m_firstValue;
        return count == other && Jump();
    }
    case Op::RIGUAL:
    case Op::RIIGUAL:
    case Op::RDIST:
    case Op::RDDIST: {
        const TIntegerList *list = m_firstList ? m_firstList : m_secondList;
        bool holds = false;
        // Only a list against an interval can hold; any other pairing leaves holds false, so RDIST
        // and RDDIST jump.
        if (list && (m_firstIsInterval || m_secondIsInterval)) {
            const double low = m_firstIsInterval ? m_firstValue : m_secondValue;
            const double high = m_firstIsInterval ? m_firstHigh : m_secondHigh;
            holds = AnyWithin(*list, low, high);
        }
        const bool equality = instruction.Opcode == Op::RIGUAL || instruction.Opcode == Op::RIIGUAL;
        // Equality opcodes jump when some code lies within the interval, the distinct ones when
        // none does.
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
        // Numbers take their Text, so a numeric constant is handled here as the text it carries.
        case okText: text = operand.Text; break;
        case okInterval:
            // An interval sets the member positions m_from and m_to that SUBSTR reads rather than
            // a text.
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
        // The stored text is cut to MaxSymbolTextLength characters.
        if (instruction.Target != nullptr)
            instruction.Target->Text = text.left(MaxSymbolTextLength);
    };
    const auto writeNumber = [&instruction](double value) {
        // A non-finite number is stored as the missing result.
        if (instruction.Target != nullptr)
            instruction.Target->Number = std::isfinite(value) ? value : NoValue;
    };
    const auto compare = [](const QString &a, const QString &b) {
        return vexaldrin::CompareCp1252(a, b);
    };
    const auto within = [&compare](const QString &text, const QString &low, const QString &high) {
        // Both bounds are inclusive, by the CompareCp1252 order.
        return compare(low, text) <= 0 && compare(text, high) <= 0;
    };

    switch (instruction.Opcode) {
    case Op::RASIG:
    case Op::TIPCAD:
    case Op::IS:
    case Op::FS:
        // These opcodes copy the first text unchanged into the result.
        m_resultText = m_firstText;
        writeText(m_resultText);
        return false;
    case Op::SI:
    case Op::SF: {
        double value = NoValue;
        // SI rounds the converted number half to even, SF keeps it as read; a text that does not
        // convert, or converts to a non-finite value, gives the missing result.
        if (vexaldrin::TryStrToFloat(m_firstText, value) && std::isfinite(value))
            m_resultValue = instruction.Opcode == Op::SI ? RoundHalfEven(value) : value;
        else
            m_resultValue = NoValue;
        writeNumber(m_resultValue);
        return false;
    }
    case Op::SUBSTR: {
        // Positions are 1-based and inclusive: from 2 to 4 in ABCDEF gives BCD. The start is
        // raised to 1, the end is cut to the length, and a start past the end gives the empty
        // text.
        const qsizetype from = std::max<qsizetype>(m_from, 1);
        const qsizetype to = std::min<qsizetype>(m_to, m_firstText.size());
        m_resultText = from <= to ? m_firstText.mid(from - 1, to - from + 1) : QString();
        writeText(m_resultText);
        return false;
    }
    // An empty second text never counts as contained, so SUBCAD does not jump for it.
    case Op::SUBCAD: return !m_secondText.isEmpty() && m_firstText.contains(m_secondText) && Jump();
    case Op::GRUPOS:
        // GRUPOS on texts keeps the number while the text repeats and raises it by one on a new
        // text, with m_lastGroupText keeping the last one.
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
        // A text interval on either side tests the other text against its bounds; otherwise the
        // texts are compared with wildcards.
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
    // Equal texts match even when both hold wildcards.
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
    // Unequal texts match only when exactly one of them holds a wildcard; that one is the pattern.
    if (aWild == bWild)
        return false;
    const QString &pattern = aWild ? a : b;
    const QString &text = aWild ? b : a;
    const bool patternQuestion = aWild ? aQuestion : bQuestion;
    const bool patternStar = aWild ? aStar : bStar;

    // A '?' in the pattern requires equal lengths; without a '*' each position must be equal or be
    // '?'.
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
    // The first '*' alone is a wildcard; a later '*' in the tail is compared as a plain character.
    // At most 1000 characters are taken from each side.
    const QString tail = pattern.mid(star1, 1000);
    const QString rest = text.mid(star1, 1000);
    // The rest starts one character past the prefix: AB*Z against ABXYZ gives the prefix AB, the
    // tail Z and the rest YZ, which ends with Z, so they match.
    return tail.size() <= rest.size() && rest.right(tail.size()) == tail;
}
