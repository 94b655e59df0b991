// Changing the kind of a variable: a new variable of the new kind is built beside the old one,
// takes over its records, codes and definition as far as the new kind can hold them, and then
// takes the old one's place.

#include "model/study/Estudi.h"
#include "model/study/EstudiNotices.h"

#include "expr/Evaluador.h"
#include "model/rules/Codigo.h"
#include "model/study/CurrentStudy.h"
#include "model/study/GruposVar.h"
#include "model/support/Lists.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/study/Propietats.h"
#include "model/rules/Rang.h"
#include "model/rules/Salto.h"
#include "model/support/StrUtils.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableMultiple.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/kinds/VariableVirtual.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

// The family of the variable being converted. Each ConvertFrom method passes exactly one family,
// and ConvertVariable uses it to pick the question it asks, how each record's value is turned into
// the new kind, where the definition and codes are taken from, and how the codes are rewritten.
enum class TEstudi::TKindFamily : int
{
    Categorical,
    // Sources whose own kind is NumMet, NumOrd, Orden, Aleatoria, or a synonym whose value kind is
    // numeric, as ConvertFromNumeric accepts them.
    Numeric,
    // Fecha through FechaHora, FecGrab, HorGrab, or a synonym. This family takes its codes from
    // the resolved variable, not from the synonym.
    DateTime,
    Text,
    Multiple,
    Expression,
    Virtual,
};

namespace {

using Family = TEstudi::TKindFamily;

// The family members the kind-change questions name.
constexpr int NoQuestion = 0;
// These numbers select the ending that QuestionText builds. NoQuestion lets an interactive change
// go ahead without asking.
constexpr int WrongDataAndCodesQuestion = 1;
constexpr int DataAndCodesQuestion = 2;
constexpr int CodesAndWrongDataQuestion = 3;
constexpr int FirstValueQuestion = 4;

// How the codes of the old variable reach the new one.
enum class CodeCarry
{
    None,
    Carried,         // label and value text as they are
    Quoted,          // every bound between double quotes (text targets)
    Unquoted,        // bare bounds (from a text source)
    UnquotedDecimal, // bare bounds, a lone foreign decimal separator made the locale's
    Numbered,        // label and the code's position from 1 (a virtual source)
};

// Only the low seven bits of the stored kind name the kind, so a stored 130 compares as 2. Every
// kind test in this file goes through this or through GetValueKind() % 128.
std::uint8_t OwnKind(const TVariable &variable)
{
    return variable.GetKind() % 128;
}

// Inclusive at both ends. It relies on the numeric order of the VarKind constants, so every range
// test in this file changes meaning if that order changes.
bool Between(std::uint8_t kind, std::uint8_t low, std::uint8_t high)
{
    return kind >= low && kind <= high;
}

// Targets every family builds the same way: filled by their own constructor, or computed.
bool IsCommonTarget(std::uint8_t kind)
{
    // Orden through HorGrab inclusive. For these targets CodesFor carries no codes, except where
    // the Virtual and Expression checks before it match first.
    return Between(kind, VarKind::Orden, VarKind::HorGrab);
}

// Chooses the confirmation question for converting a family to a target kind. The tests run in
// order, so a target inside two ranges gets the question of the first one. For example,
// Categorical to Fecha asks WrongDataAndCodesQuestion even if Fecha also lies in a later range.
// Expression and Virtual sources ask the same question whatever the target.
int QuestionFor(Family family, std::uint8_t target)
{
    switch (family) {
    case Family::Categorical:
        if (Between(target, VarKind::Fecha, VarKind::FechaHora))
            return WrongDataAndCodesQuestion;
        return Between(target, VarKind::Orden, VarKind::Virtual) ? DataAndCodesQuestion
                                                                 : NoQuestion;
    case Family::Numeric:
        if (Between(target, VarKind::Fecha, VarKind::FechaHora))
            return WrongDataAndCodesQuestion;
        if (Between(target, VarKind::Orden, VarKind::Virtual))
            return DataAndCodesQuestion;
        return Between(target, VarKind::CatNom, VarKind::Multiple) ? CodesAndWrongDataQuestion
                                                                   : NoQuestion;
    case Family::DateTime:
    case Family::Text:
        if (Between(target, VarKind::Fecha, VarKind::Hora))
            return WrongDataAndCodesQuestion;
        if (Between(target, VarKind::Orden, VarKind::Virtual))
            return DataAndCodesQuestion;
        return Between(target, VarKind::CatNom, VarKind::NumOrd) ? CodesAndWrongDataQuestion
                                                                 : NoQuestion;
    case Family::Multiple:
        if (Between(target, VarKind::Fecha, VarKind::Hora))
            return WrongDataAndCodesQuestion;
        if (target == VarKind::ExpAri || target == VarKind::Virtual)
            return DataAndCodesQuestion;
        return target == VarKind::CatNom || target == VarKind::NumMet ||
                       target == VarKind::NumOrd
                   ? FirstValueQuestion
                   : NoQuestion;
    case Family::Expression:
    case Family::Virtual: return CodesAndWrongDataQuestion;
    }
    return NoQuestion;
}

// Joins a "from" line with the source kind's name, a "to" line with the target kind's name, the
// ending chosen by the question, and the continue question. Any question number not named in the
// switch, FirstValueQuestion included, gets the first-value ending.
QString QuestionText(int question, std::uint8_t fromKind, std::uint8_t toKind)
{
    const QString blank = QStringLiteral(" ");
    const QString lf = QStringLiteral("\n");
    QString ending;
    switch (question) {
    case WrongDataAndCodesQuestion:
        ending = LoadMessageText(MessageId::KindChangeWrongData) + blank +
                 LoadMessageText(MessageId::KindChangeAndCodesWillBe) + blank +
                 LoadMessageText(MessageId::KindChangeRemoved);
        break;
    case DataAndCodesQuestion:
        ending = LoadMessageText(MessageId::KindChangeDataAndThe) + blank +
                 LoadMessageText(MessageId::KindChangeCodesRemoved);
        break;
    case CodesAndWrongDataQuestion:
        ending = LoadMessageText(MessageId::KindChangeWillRemoveThe) + blank +
                 LoadMessageText(MessageId::KindChangeWrongCodesData);
        break;
    default:
        ending = LoadMessageText(MessageId::KindChangeOnlyKept) + blank +
                 LoadMessageText(MessageId::KindChangeFirstValue);
        break;
    }
    QString fromName;
    QString toName;
    // VariableKindName fills the name through its out parameter.
    VariableKindName(fromKind, fromName);
    VariableKindName(toKind, toName);
    return LoadMessageText(MessageId::KindChangeFrom) + blank + fromName + blank + lf +
           LoadMessageText(MessageId::KindChangeTo) + blank + toName + QStringLiteral(", ") +
           ending + lf + LoadMessageText(MessageId::ContinueQuestion);
}

// The kind whose name the question shows first for the family.
std::uint8_t QuestionedKind(Family family, const TVariable &valueSource)
{
    switch (family) {
    case Family::Categorical: return VarKind::CatNom;
    case Family::Text: return VarKind::Alfanumerica;
    case Family::Multiple: return VarKind::Multiple;
    case Family::Expression: return VarKind::ExpAri;
    case Family::Virtual: return VarKind::Virtual;
    case Family::Numeric:
    case Family::DateTime: break;
    }
    return OwnKind(valueSource);
}

bool IsSign(const QString &text)
{
    // The empty text counts as a sign here. StoreThroughText and ConvertTextValue therefore hand
    // an empty cell to StoreCellText unchanged.
    return text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("&") ||
           text == QLatin1String("-");
}

// Each part between list separators holds digits only.
bool IsNaturalList(const QString &text)
{
    // An empty part fails, so an empty text, or one with two separators in a row, is not a list.
    // With ";" as separator, "1;12" passes and "1;;2" and "1;a" fail.
    const QStringList parts = text.split(TMisc::GetListSeparator());
    for (const QString &part : parts) {
        if (part.isEmpty())
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    return true;
}

// The state of one record of a source: a real value, or one of the special answers, or blank.
enum class Answer
{
    Value,
    Filtered,
    Ns,
    Nc,
    Blank,
};

Answer AnswerOf(const TVariable &variable, int record)
{
    // The checks run in this order, so a record reporting itself both filtered and Ns counts as
    // Filtered.
    if (variable.IsFiltered(record))
        return Answer::Filtered;
    if (variable.IsNs(record))
        return Answer::Ns;
    if (variable.IsNc(record))
        return Answer::Nc;
    if (variable.IsBlank(record))
        return Answer::Blank;
    return Answer::Value;
}

QString SignOf(Answer answer)
{
    // Value and Blank give the empty text, which stores as the empty value through StoreCellText.
    switch (answer) {
    case Answer::Filtered: return QStringLiteral("-");
    case Answer::Ns: return QStringLiteral("+");
    case Answer::Nc: return QStringLiteral("&");
    default: return QString();
    }
}

std::int32_t IntegerOf(Answer answer)
{
    // Value and Blank both map to IntEmptyValue. Callers replace the Value case with a real code
    // themselves.
    switch (answer) {
    case Answer::Filtered: return IntFilteredValue;
    case Answer::Ns: return IntNsValue;
    case Answer::Nc: return IntNcValue;
    default: return IntEmptyValue;
    }
}

// A whole number that fits a code, or nothing.
bool WholeCode(double value, std::int32_t &code)
{
    // Rejects non-finite values, the special-value range at or below RealSpecialLimit, -1e300,
    // negatives, anything above the int32 maximum, and fractions. For example, 7.0 gives code 7,
    // while 7.5 and -2 give nothing.
    if (!std::isfinite(value) || value <= RealSpecialLimit || value == -1e300 || value < 0 ||
        value > double(std::numeric_limits<std::int32_t>::max()) || std::trunc(value) != value)
        return false;
    code = static_cast<std::int32_t>(value);
    return true;
}

// The empty value of the variable's kind, through its text setter.
void StoreEmpty(TVariable &variable, int record)
{
    // The variable's own text setter decides what an empty text means for its kind.
    StoreCellText(variable, record, QString());
}

// Stores a text as a typed cell would; a text the kind does not read leaves the empty value.
void StoreThroughText(TVariable &variable, int record, const QString &text)
{
    try {
        // A multiple target would otherwise receive a text like "abc" that is neither a sign nor a
        // digit list. It gets the empty value instead. A parse failure that throws ends the same
        // way.
        if (OwnKind(variable) == VarKind::Multiple && !IsSign(text) && !IsNaturalList(text))
            StoreEmpty(variable, record);
        else
            StoreCellText(variable, record, text);
    } catch (const std::exception &) {
        StoreEmpty(variable, record);
    }
}

void StoreInteger(TVariable &variable, int record, std::int32_t value)
{
    // A target that takes no integers keeps whatever the record held before, so the call silently
    // does nothing.
    if (variable.TakesIntegers())
        variable.SetCellInteger(record, value);
}

void StoreNumber(TVariable &variable, int record, double value)
{
    if (variable.TakesNumbers())
        variable.SetCellNumber(record, value);
}

void StoreCodes(TVariable &variable, int record, const TIntegerList &codes)
{
    // Only multiple-response targets take a code list. An empty list is stored as the empty text
    // rather than as an empty list.
    auto *multiple = dynamic_cast<TVariableMultiple *>(&variable);
    if (!multiple)
        return;
    if (codes.Count() == 0)
        multiple->SetValueFromText(record, QString());
    else
        multiple->SetValueList(record, codes);
}

// The text of a code's ranges: each bound quoted or bare, ranges joined by ";".
QString RangesText(const TCodigo &code, bool quoted)
{
    // Bounds are read per range. A missing low bound writes "_high", a missing high bound writes
    // "low_", and equal bounds write one value. For example, ranges 1–5 and 7, quoted, give
    // "1"_"5";"7" with the quotes included. The trailing ";" is chopped, and a code with no ranges
    // gives the empty text.
    const QString q = quoted ? QStringLiteral("\"") : QString();
    QString text;
    for (int r = 0; r < code.RangeCount(); ++r) {
        const QString low = code.GetBoundText(r, true);
        const QString high = code.GetBoundText(r, false);
        if (low == high)
            text += q + low + q + QLatin1Char(';');
        else if (low.isEmpty())
            text += QLatin1Char('_') + q + high + q + QLatin1Char(';');
        else if (high.isEmpty())
            text += q + low + q + QStringLiteral("_;");
        else
            text += q + low + q + QLatin1Char('_') + q + high + q + QLatin1Char(';');
    }
    text.chop(1);
    return text;
}

// The other decimal separator than the locale's.
QChar ForeignDecimalSeparator()
{
    // Whatever the locale uses, this returns the other of "." and ",", so a "," locale yields '.'.
    return TMisc::GetDecimalSeparator() == QLatin1String(".") ? QLatin1Char(',')
                                                              : QLatin1Char('.');
}

// A text with exactly one foreign decimal separator gets the locale's in its place.
QString WithLocaleDecimal(const QString &text)
{
    const QChar foreign = ForeignDecimalSeparator();
    // Two or more foreign separators are left alone, as they may be thousands marks. In a ","
    // locale, "3.5" becomes "3,5" but "1.000.5" stays as it is.
    if (text.count(foreign) != 1)
        return text;
    QString result = text;
    result.replace(foreign, TMisc::GetDecimalSeparator());
    return result;
}

// Adds each of the source's codes to the target, with its label and a text built by the carry
// mode. A null code is skipped, but Numbered still counts it: if the second code is null, the
// third is numbered "3". The target's AddCode decides what it keeps.
void CarryCodes(const TVariable &from, TVariable &to, CodeCarry carry)
{
    if (carry == CodeCarry::None)
        return;
    for (int i = 0; i < from.CodeCount(); ++i) {
        const TCodigo *code = from.GetCode(i);
        if (!code)
            continue;
        QString text;
        switch (carry) {
        case CodeCarry::Carried: text = code->GetText(); break;
        case CodeCarry::Quoted: text = RangesText(*code, true); break;
        case CodeCarry::Unquoted: text = RangesText(*code, false); break;
        case CodeCarry::UnquotedDecimal: text = WithLocaleDecimal(RangesText(*code, false)); break;
        case CodeCarry::Numbered: text = QString::number(i + 1); break;
        case CodeCarry::None: break;
        }
        // A code the new kind refuses is left out.
        to.AddCode(code->GetLabel(), text);
    }
}

// Chooses how codes carry from the source family and the target kind. The Virtual and Expression
// cases are tested before IsCommonTarget, so Virtual to Virtual is Carried even inside that range.
// For example, Text to NumMet gives UnquotedDecimal, Text to CatNom gives Unquoted, and DateTime
// to CatNom gives None.
CodeCarry CodesFor(Family family, std::uint8_t target)
{
    if (family == Family::Virtual)
        return target == VarKind::Virtual ? CodeCarry::Carried : CodeCarry::Numbered;
    if (family == Family::Expression && target == VarKind::ExpAri)
        return CodeCarry::Carried;
    if (IsCommonTarget(target))
        return CodeCarry::None;
    const bool toText = target == VarKind::Alfanumerica;
    const bool toTime = Between(target, VarKind::Fecha, VarKind::FechaHora);
    switch (family) {
    case Family::Categorical:
    case Family::Numeric:
    case Family::Multiple:
    case Family::Expression:
        return toText ? CodeCarry::Quoted : toTime ? CodeCarry::None : CodeCarry::Carried;
    case Family::DateTime:
        return toText ? CodeCarry::Quoted : toTime ? CodeCarry::Carried : CodeCarry::None;
    case Family::Text:
        if (toText)
            return CodeCarry::Carried;
        if (toTime)
            return CodeCarry::None;
        return target == VarKind::NumMet || target == VarKind::NumOrd ? CodeCarry::UnquotedDecimal
                                                                      : CodeCarry::Unquoted;
    case Family::Virtual: break;
    }
    return CodeCarry::None;
}

// ---- the values of one record, by source family -----------------------------------------

void ConvertTextValue(const QString &cellText, TVariable &to, int record)
{
    // The trimmed text decides every case except the default, which stores the cell's text
    // untrimmed.
    const QString text = TrimBlanks(cellText);
    const std::uint8_t target = OwnKind(to);
    // A categorical target reads the three signs as special integers and a non-negative whole
    // number as its code. "12" gives 12. "-3" parses but is negative, and "x" does not parse, so
    // both give IntEmptyValue.
    if (target == VarKind::CatNom) {
        std::int32_t value = IntEmptyValue;
        if (text == QLatin1String("+"))
            value = IntNsValue;
        else if (text == QLatin1String("&"))
            value = IntNcValue;
        else if (text == QLatin1String("-"))
            value = IntFilteredValue;
        else if (!text.isEmpty() && (!vexaldrin::TryStrToInt(text, value) || value < 0))
            value = IntEmptyValue;
        StoreInteger(to, record, value);
        return;
    }
    // For every other target, a blank or a sign goes through the target's own text setter as it
    // stands.
    if (IsSign(text)) {
        StoreCellText(to, record, text);
        return;
    }
    switch (target) {
    case VarKind::Multiple: {
        // pos is 1-based. The list counts only if the scan ends just past the last character, so
        // trailing text makes the list empty.
        int pos = 1;
        int count = 150;
        std::vector<double> values;
        TIntegerList codes;
        // Values are rounded. One value outside 0..int32 maximum drops the whole list, repeats are
        // kept once, and the result is sorted. For example, values 3, 1, 3 give codes 1 and 3.
        if (TEvaluador::ScanIntegerList(text, pos, count, values) && pos == text.size() + 1) {
            for (const double value : values) {
                const std::int64_t code = vexaldrin::Round(value);
                if (code < 0 || code > std::numeric_limits<std::int32_t>::max()) {
                    codes.Clear();
                    break;
                }
                if (codes.IndexOf(std::int32_t(code)) < 0)
                    codes.Add(std::int32_t(code));
            }
            codes.Sort();
        }
        StoreCodes(to, record, codes);
        return;
    }
    case VarKind::NumMet:
    case VarKind::NumOrd: {
        double value = 0;
        // The locale reading is tried first, then the reading with a single foreign separator
        // swapped. In a "," locale, "2.5" fails the first try and reads as 2.5 on the second.
        if (vexaldrin::TryStrToFloat(text, value) ||
            vexaldrin::TryStrToFloat(WithLocaleDecimal(text), value))
            StoreNumber(to, record, value);
        else
            StoreEmpty(to, record);
        return;
    }
    case VarKind::Fecha:
    case VarKind::Hora:
    case VarKind::FechaHora: {
        // The date and time parsers throw on text they cannot read, and the record is then left
        // empty.
        try {
            double value = 0;
            if (target == VarKind::Fecha)
                value = TextToDate(text);
            else if (target == VarKind::Hora)
                value = vexaldrin::StrToTime(text);
            else
                value = TextToDateTime(text);
            StoreNumber(to, record, value);
        } catch (const std::exception &) {
            StoreEmpty(to, record);
        }
        return;
    }
    default: StoreCellText(to, record, cellText); return;
    }
}

// A multiple-response or computed value given to a kind that holds one code, a number or a
// text: its first code, or its text. Other kinds take the empty value.
template <class CodedSource>
void ConvertFirstCodeValue(const CodedSource &from, Answer answer, TVariable &to, int record)
{
    // For a categorical target, a special answer keeps its special integer and a value takes its
    // first code, with a negative first code stored as IntEmptyValue. For a numeric target, a
    // value with a negative first code falls through to SignOf(Value), the empty text.
    switch (OwnKind(to)) {
    case VarKind::CatNom: {
        std::int32_t code = IntegerOf(answer);
        if (answer == Answer::Value) {
            code = from.GetFirstCode(record);
            if (code < 0)
                code = IntEmptyValue;
        }
        StoreInteger(to, record, code);
        return;
    }
    case VarKind::NumMet:
    case VarKind::NumOrd: {
        const std::int32_t code = answer == Answer::Value ? from.GetFirstCode(record) : -1;
        if (code >= 0)
            StoreNumber(to, record, code);
        else
            StoreCellText(to, record, SignOf(answer));
        return;
    }
    case VarKind::Alfanumerica: StoreCellText(to, record, from.GetValueText(record)); return;
    default: StoreEmpty(to, record); return;
    }
}

// Between two multiple-response variables, the stored text is copied unchanged, codes and signs
// alike. Any other target takes the first code.
void ConvertMultipleValue(const TVariableMultiple &from, TVariable &to, int record)
{
    const Answer answer = AnswerOf(from, record);
    if (OwnKind(to) == VarKind::Multiple)
        StoreCellText(to, record, from.GetStoredText(record));
    else
        ConvertFirstCodeValue(from, answer, to, record);
}

void ConvertExpressionValue(const TVariableExpAri &from, TVariable &to, int record)
{
    const Answer answer = AnswerOf(from, record);
    const double value = from.GetValue(record);
    // Values at -1e300, at or below RealSpecialLimit, or not finite hold no number. Numeric and
    // text targets then store SignOf(answer), which is empty for Value.
    const bool missing = value == -1e300 || value <= RealSpecialLimit || !std::isfinite(value);
    const std::uint8_t target = OwnKind(to);
    std::int32_t code = 0;
    switch (target) {
    case VarKind::CatNom:
        if (answer != Answer::Value)
            StoreInteger(to, record, IntegerOf(answer));
        else
            StoreInteger(to, record, WholeCode(value, code) ? code : IntEmptyValue);
        return;
    case VarKind::Multiple: {
        TIntegerList codes;
        if (answer != Answer::Value) {
            StoreCellText(to, record, SignOf(answer));
            return;
        }
        // A negative value would read as a special answer: it stays empty.
        if (!missing && value >= 0 && value <= double(std::numeric_limits<std::int32_t>::max()))
            codes.Add(static_cast<std::int32_t>(std::trunc(value)));
        StoreCodes(to, record, codes);
        return;
    }
    case VarKind::NumMet:
    case VarKind::NumOrd:
        if (answer != Answer::Value || missing)
            StoreCellText(to, record, SignOf(answer));
        else
            StoreNumber(to, record, value);
        return;
    case VarKind::Alfanumerica:
        if (answer != Answer::Value || missing)
            StoreCellText(to, record, SignOf(answer));
        else
            StoreCellText(to, record, vexaldrin::FloatToStr(value));
        return;
    default: StoreEmpty(to, record); return;
    }
}

void ConvertVirtualValue(const TVariableVirtual &from, TVariable &to, int record)
{
    const Answer answer = AnswerOf(from, record);
    // Every target other than multiple takes the first code, or the value text for an Alfanumerica
    // target.
    if (OwnKind(to) != VarKind::Multiple) {
        ConvertFirstCodeValue(from, answer, to, record);
        return;
    }
    if (answer != Answer::Value) {
        StoreCellText(to, record, SignOf(answer));
        return;
    }
    TIntegerList codes;
    // Negative entries of the virtual's value list are dropped. The remaining codes are stored in
    // the order the list gives them.
    const std::unique_ptr<TIntegerList> held = from.GetValueList(record);
    for (const std::int32_t code : *held)
        if (code >= 0)
            codes.Add(code);
    StoreCodes(to, record, codes);
}

// The four special-value codes of one variable given to another; one the other refuses is
// left as it was.
void CopySpecialCodes(const TVariable &source, TVariable &target)
{
    // Each of the four codes is copied on its own. A setter that throws leaves that one code as it
    // was, and the others are still copied.
    const auto copy = [](auto get, auto set) {
        try {
            set(get());
        } catch (const std::exception &) {
        }
    };
    copy([&] { return source.GetBlankCode(); }, [&](const QString &t) { target.SetBlankCode(t); });
    copy([&] { return source.GetNsCode(); }, [&](const QString &t) { target.SetNsCode(t); });
    copy([&] { return source.GetNcCode(); }, [&](const QString &t) { target.SetNcCode(t); });
    copy([&] { return source.GetFilteredCode(); },
         [&](const QString &t) { target.SetFilteredCode(t); });
}

// A rule written out and read back into a rule of the same class made for another kind.
template <class Rule>
std::unique_ptr<Rule> CopiedRule(Rule &rule, std::uint8_t ownerKind)
{
    // Saves the rule to bytes and reads it back, rather than copying it, so the copy is
    // constructed for ownerKind. The results of the two loads are not checked, and an exception
    // from them reaches CopyRules.
    vexaldrin::ByteWriter writer;
    rule.SaveToStream(writer);
    // The message travels in the extension block; a copy without it would lose it.
    rule.SaveExtension(writer);
    vexaldrin::ByteReader reader(writer.data());
    auto copy = std::make_unique<Rule>(ownerKind);
    copy->LoadFromStream(reader);
    copy->LoadExtension(reader);
    return copy;
}

// Copies each rule of one list into the other, converted for ownerKind. Nothing happens when
// either list is missing. For control lists, a rule whose Condition equals one already in the
// target is skipped. This relies on SetValuesText in CopyDefinitionProperties having run before
// the rules are copied.
template <class List>
void CopyRules(const List *from, List *to, std::uint8_t ownerKind)
{
    if (!from || !to)
        return;
    for (int i = 0; i < from->Count(); ++i) {
        try {
            auto rule = CopiedRule(*from->GetItem(i), ownerKind);
            // The values text has made its control already.
            if constexpr (std::is_same_v<List, TControlList>) {
                bool present = false;
                for (int j = 0; j < to->Count() && !present; ++j)
                    present = to->GetItem(j)->Condition() == rule->Condition();
                if (present)
                    continue;
            }
            to->Add(std::move(rule));
        } catch (const std::exception &) {
            // A rule that does not read back is left out.
        }
    }
}

} // namespace

// ---- the study's operations -----------------------------------------------------------------

bool TEstudi::ChangeVariableKind(int index, std::uint8_t newKind, bool interactive, bool replace,
                                 bool recompile)
{
    // Converts variable index to newKind, then recompiles expressions, re-finds the weight
    // variable and updates the weighting. The result is false when the index has no variable, the
    // change is refused or declined, or the value kind has no conversion.
    TVariable *source = VariableAt(index);
    if (!source)
        return false;
    // The value kind, not the own kind, chooses the converter. Each converter also accepts an own
    // kind of Sinonimo.
    const std::uint8_t valueKind = source->GetValueKind() % 128;
    const std::uint8_t kind = OwnKind(*source);
    // Already of that value kind and not Orden or above: nothing to do. The result is true and the
    // study is not marked modified.
    if (newKind == valueKind && kind < VarKind::Orden)
        return true;

    const int weight = m_properties->WeightVariable;
    // The weight variable is remembered by name, because inserting the converted variable moves
    // the indices of the variables after it.
    const QString weightName = weight != -1 ? GetVariableName(weight) : QString();

    bool changed = false;
    switch (valueKind) {
    case VarKind::CatNom: changed = ConvertFromCategorical(index, newKind, interactive, replace); break;
    case VarKind::NumMet:
    case VarKind::NumOrd: changed = ConvertFromNumeric(index, newKind, interactive, replace); break;
    case VarKind::Fecha:
    case VarKind::Hora:
    case VarKind::FechaHora:
        changed = ConvertFromDateTime(index, newKind, interactive, replace);
        break;
    case VarKind::Alfanumerica: changed = ConvertFromText(index, newKind, interactive, replace); break;
    case VarKind::Multiple: changed = ConvertFromMultiple(index, newKind, interactive, replace); break;
    case VarKind::ExpAri: changed = ConvertFromExpression(index, newKind, interactive, replace); break;
    case VarKind::Virtual: changed = ConvertFromVirtual(index, newKind, interactive, replace); break;
    default:
        // A logical column (and a synonym without target) has no other kind to take.
        return false;
    }
    if (!changed)
        return false;

    if (recompile)
        RecompileExpressions(GetVariableName(index), interactive);
    if (!weightName.isEmpty())
        m_properties->WeightVariable = IndexOfVariable(weightName);
    // Kinds that may keep weighting the study. If the converted variable was the weight and its
    // new kind is not one of these, weighting is turned off.
    const bool weighs = newKind == VarKind::NumMet || newKind == VarKind::NumOrd ||
                        newKind == VarKind::Orden || newKind == VarKind::Aleatoria ||
                        newKind == VarKind::ExpAri;
    if (weight == index && !weighs) {
        m_properties->WeightVariable = -1;
        m_properties->Weighted = false;
    }
    m_modified = true;
    return true;
}

bool TEstudi::ConvertFromCategorical(int index, std::uint8_t newKind, bool interactive,
                                     bool replace)
{
    const TVariable *source = VariableAt(index);
    // Refused when the own kind already is newKind, or is neither CatNom nor a synonym.
    if (!source || OwnKind(*source) == newKind ||
        (OwnKind(*source) != VarKind::CatNom && OwnKind(*source) != VarKind::Sinonimo))
        return false;
    return ConvertVariable(TKindFamily::Categorical, index, newKind, interactive, replace);
}

bool TEstudi::ConvertFromNumeric(int index, std::uint8_t newKind, bool interactive, bool replace)
{
    const TVariable *source = VariableAt(index);
    if (!source || OwnKind(*source) == newKind)
        return false;
    const std::uint8_t kind = OwnKind(*source);
    // Accepts the numeric kinds, Orden, Aleatoria and synonyms. Anything else is refused before
    // any question is asked.
    if (kind != VarKind::NumMet && kind != VarKind::NumOrd && kind != VarKind::Orden &&
        kind != VarKind::Aleatoria && kind != VarKind::Sinonimo)
        return false;
    return ConvertVariable(TKindFamily::Numeric, index, newKind, interactive, replace);
}

bool TEstudi::ConvertFromDateTime(int index, std::uint8_t newKind, bool interactive, bool replace)
{
    const TVariable *source = VariableAt(index);
    if (!source || OwnKind(*source) == newKind)
        return false;
    const std::uint8_t kind = OwnKind(*source);
    // Accepts Fecha through FechaHora, the recording date and time kinds, and synonyms.
    if (!Between(kind, VarKind::Fecha, VarKind::FechaHora) && kind != VarKind::FecGrab &&
        kind != VarKind::Sinonimo && kind != VarKind::HorGrab)
        return false;
    return ConvertVariable(TKindFamily::DateTime, index, newKind, interactive, replace);
}

bool TEstudi::ConvertFromText(int index, std::uint8_t newKind, bool interactive, bool replace)
{
    const TVariable *source = VariableAt(index);
    if (!source || OwnKind(*source) == newKind ||
        (OwnKind(*source) != VarKind::Alfanumerica && OwnKind(*source) != VarKind::Sinonimo))
        return false;
    return ConvertVariable(TKindFamily::Text, index, newKind, interactive, replace);
}

bool TEstudi::ConvertFromMultiple(int index, std::uint8_t newKind, bool interactive, bool replace)
{
    const TVariable *source = VariableAt(index);
    if (!source || OwnKind(*source) == newKind ||
        (OwnKind(*source) != VarKind::Multiple && OwnKind(*source) != VarKind::Sinonimo))
        return false;
    return ConvertVariable(TKindFamily::Multiple, index, newKind, interactive, replace);
}

bool TEstudi::ConvertFromExpression(int index, std::uint8_t newKind, bool interactive,
                                    bool replace)
{
    const TVariable *source = VariableAt(index);
    if (!source || OwnKind(*source) == newKind ||
        (OwnKind(*source) != VarKind::ExpAri && OwnKind(*source) != VarKind::Sinonimo))
        return false;
    return ConvertVariable(TKindFamily::Expression, index, newKind, interactive, replace);
}

bool TEstudi::ConvertFromVirtual(int index, std::uint8_t newKind, bool interactive, bool replace)
{
    const TVariable *source = VariableAt(index);
    if (!source || OwnKind(*source) == newKind ||
        (OwnKind(*source) != VarKind::Virtual && OwnKind(*source) != VarKind::Sinonimo))
        return false;
    return ConvertVariable(TKindFamily::Virtual, index, newKind, interactive, replace);
}

// Builds a variable of newKind beside the source, fills its records, codes and definition from the
// source according to the family, then places it through PutConvertedVariable. Every refusal
// returns false before the study is changed.
bool TEstudi::ConvertVariable(TKindFamily family, int index, std::uint8_t newKind,
                              bool interactive, bool replace)
{
    TVariable *source = VariableAt(index);
    TVariable *valueSource = ResolveVariable(source);
    if (!source || !valueSource)
        return false;
    // Only kinds from CatNom to HorGrab can be made.
    if (newKind < VarKind::CatNom || newKind > VarKind::HorGrab)
        return false;
    // A synonym cannot take position 0.
    if (newKind == VarKind::Sinonimo && index == 0)
        return false;

    if (interactive) {
        const int question = QuestionFor(family, newKind);
        // When the user answers anything but Yes, nothing has been made and the result is false.
        if (question != NoQuestion &&
            AskYesNo(QuestionText(question, QuestionedKind(family, *valueSource), newKind),
                     LoadMessageText(MessageId::VariableManagementCaption)) != vexaldrin::IdYes)
            return false;
    }

    // Rules and codes compile against the study they are made for.
    const TCurrentStudyScope current(this);
    // For the categorical, numeric and date-time families, the label, properties and rules come
    // from the resolved variable. For the other families they come from the converted variable
    // itself. Only the date-time family also takes its codes from the resolved variable.
    const bool fromSynonym = OwnKind(*source) == VarKind::Sinonimo;
    const bool definedByTarget = family == TKindFamily::Categorical ||
                                 family == TKindFamily::Numeric ||
                                 family == TKindFamily::DateTime;
    const TVariable &definition = definedByTarget ? *valueSource : *source;
    const TVariable &codeSource = family == TKindFamily::DateTime ? *valueSource : *source;
    const QString name = source->GetName();

    std::unique_ptr<TVariable> created;
    // Only an allocation failure is caught here. A null result also refuses the change.
    try {
        created = MakeVariable(newKind, name);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!created)
        return false;
    TVariable &target = *created;

    // Computed sources have no column: they count the study's records.
    const TVariableFisica *column = dynamic_cast<const TVariableFisica *>(valueSource);
    const int records = column ? column->RecordCount() : RecordCount();

    // An expression synonym passes its default value on. Any other source gets default "0" and 2
    // decimals.
    if (newKind == VarKind::ExpAri) {
        if (family == TKindFamily::Expression && fromSynonym)
            target.SetDefaultValue(source->GetDefaultValue());
        else {
            target.SetDefaultValue(QStringLiteral("0"));
            target.SetDecimals(2);
        }
    }
    if (newKind == VarKind::NumMet || newKind == VarKind::NumOrd) {
        if (family == TKindFamily::Numeric || family == TKindFamily::Expression) {
            target.Length1 = definition.Length1;
            target.SetDecimals(definition.GetDecimals());
        }
    }
    // Expression sources converted to kinds up to Alfanumerica, and virtual sources converted to
    // text, copy the four special-value codes before any record is stored.
    if ((family == TKindFamily::Expression && newKind <= VarKind::Alfanumerica) ||
        (family == TKindFamily::Virtual && newKind == VarKind::Alfanumerica))
        CopySpecialCodes(*source, target);

    // Only targets up to FechaHora receive record values. Every later kind is filled by its own
    // constructor or computed.
    const bool convertsRecords = newKind <= VarKind::FechaHora;
    if (convertsRecords) {
        // Each record is converted on its own. One that throws is stored empty, and the rest still
        // convert.
        for (int record = 0; record < records; ++record) {
            try {
                switch (family) {
                case TKindFamily::Categorical:
                case TKindFamily::Numeric:
                    // The cell text is read from the study at index, which still holds the source
                    // because the new variable is not placed until the end.
                    StoreThroughText(target, record, GetCellText(record, index));
                    break;
                case TKindFamily::DateTime:
                    // Date and time values are not turned into numbers: every record of a numeric
                    // target is left empty.
                    if (newKind == VarKind::NumMet || newKind == VarKind::NumOrd)
                        StoreEmpty(target, record);
                    else
                        StoreThroughText(target, record, GetCellText(record, index));
                    break;
                case TKindFamily::Text:
                    ConvertTextValue(GetCellText(record, index), target, record);
                    break;
                case TKindFamily::Multiple:
                    ConvertMultipleValue(static_cast<const TVariableMultiple &>(*valueSource),
                                         target, record);
                    break;
                case TKindFamily::Expression:
                    ConvertExpressionValue(static_cast<const TVariableExpAri &>(*valueSource),
                                           target, record);
                    break;
                case TKindFamily::Virtual:
                    ConvertVirtualValue(static_cast<const TVariableVirtual &>(*valueSource),
                                        target, record);
                    break;
                }
            } catch (const std::exception &) {
                // A value that does not convert is stored empty; the others go on.
                try {
                    StoreEmpty(target, record);
                } catch (const std::exception &) {
                }
            }
        }
        // A stored target shorter than the source is extended to the source's record count,
        // covering records whose setter stored nothing.
        if (auto *stored = dynamic_cast<TVariableFisica *>(&target))
            if (stored->RecordCount() < records)
                stored->SetRecordCount(records);
    }
    // Codes are carried after the records, so adding them cannot disturb values already stored.
    CarryCodes(codeSource, target, CodesFor(family, newKind));

    target.SetLabel(definition.GetLabel());
    target.Alias = definition.Alias;
    CopyDefinitionProperties(definition, target);
    // This runs after CopyDefinitionProperties, so a text source's length and decimals do not
    // reach these targets. They get length 8 and 3 decimals.
    if (family == TKindFamily::Text &&
        (newKind == VarKind::NumMet || newKind == VarKind::NumOrd || newKind == VarKind::Orden ||
         newKind == VarKind::Aleatoria)) {
        target.Length1 = 8;
        target.SetDecimals(3);
    }

    // The study is marked modified only once the new variable is in place.
    PutConvertedVariable(index, std::move(created), replace);
    m_modified = true;
    return true;
}

// Puts the converted variable in the study. Without replace it goes in just before the source,
// which moves down by one. With replace the source's cell is kept and only its variable is
// swapped, so everything holding the cell sees the new variable.
void TEstudi::PutConvertedVariable(int index, std::unique_ptr<TVariable> variable, bool replace)
{
    if (!replace) {
        auto cell = std::make_shared<TVarCell>(std::move(variable));
        // Observers hear of the insertion before the list changes and again after the group map
        // has been aligned.
        Notify(&TStudyObserver::VariablesAboutToBeInserted, index, index);
        m_variables.insert(m_variables.begin() + index, std::move(cell));
        NoteStructureChanged();
        // The new variable takes the group of the one it was made from, which moves one down
        // with its group.
        m_groups->InsertVariable(index, m_groups->GetVariableGroup(index));
        ForgetUnrunnableCode();
        Notify(&TStudyObserver::VariablesInserted, index, index);
        ApplyUndefinedCodeMode(index);
        return;
    }
    // The shared cell is held across the swap, so the source variable is returned as old and stays
    // alive until it is released at the end.
    const TVarCellPtr cell = m_variables[std::size_t(index)];
    std::unique_ptr<TVariable> old;
    {
        Notify(&TStudyObserver::VariableAboutToBeReplaced, index);
        old = cell->Replace(std::move(variable));
        NoteStructureChanged();
        // Synonyms of the cell type their codes after the new kind.
        for (const TVarCellPtr &other : m_variables)
            if (auto *synonym = dynamic_cast<TVariableSinonimo *>(other->Variable()))
                if (synonym->TargetCell() == cell)
                    synonym->SetTarget(cell);
        Notify(&TStudyObserver::VariableReplaced, index);
    }
    // The stored code of a condition kept as read gives the variable its old class.
    ForgetUnrunnableCode();
    ApplyUndefinedCodeMode(index);
    // A computed kind holds no records: the old column may have been the last that did.
    FitSelectionToRecords();
    // The old variable is released only after the observers have seen the replacement.
    old->StudyReleased();
}

// Copies the definition of one variable onto another of possibly different kind. Lists and code
// groups are copied only where both variables have them, and rules only between stored variables.
void TEstudi::CopyDefinitionProperties(const TVariable &source, TVariable &target)
{
    target.CarriedFlag2 = source.CarriedFlag2;
    target.Length1 = source.Length1;
    target.SetDecimals(source.GetDecimals());

    target.PageBreak = source.PageBreak;
    target.Beep = source.Beep;
    target.RecordingField = source.RecordingField;
    target.StatDecimals = source.StatDecimals;
    target.PercentDecimals = source.PercentDecimals;
    target.CarriedByte = source.CarriedByte;
    target.Weighted = source.Weighted;
    target.WeightingIndex = source.WeightingIndex;
    target.ShowEmptyColumns = source.ShowEmptyColumns;
    target.ShowEmptyRows = source.ShowEmptyRows;
    target.ShowEmptyBases = source.ShowEmptyBases;
    target.MinColumnRecords = source.MinColumnRecords;
    target.MinRowRecords = source.MinRowRecords;
    target.MinBaseRecords = source.MinBaseRecords;
    target.ShowName = source.ShowName;
    target.ShowLabel = source.ShowLabel;
    target.ShowSpecialBasesInfo = source.ShowSpecialBasesInfo;
    target.GroupSpecials = source.GroupSpecials;
    target.NsOutsideBase = source.NsOutsideBase;
    target.NcOutsideBase = source.NcOutsideBase;
    target.FilteredOutsideBase = source.FilteredOutsideBase;
    target.UndefinedOutsideBase = source.UndefinedOutsideBase;
    target.ShowNsColumns = source.ShowNsColumns;
    target.ShowNsRows = source.ShowNsRows;
    target.ShowNcColumns = source.ShowNcColumns;
    target.ShowNcRows = source.ShowNcRows;
    target.ShowFilteredColumns = source.ShowFilteredColumns;
    target.ShowFilteredRows = source.ShowFilteredRows;
    target.ShowUndefinedColumns = source.ShowUndefinedColumns;
    target.ShowUndefinedRows = source.ShowUndefinedRows;
    target.FrequenciesOfUncoded = source.FrequenciesOfUncoded;
    target.StatisticsOfUncoded = source.StatisticsOfUncoded;
    target.UncodedOption = source.UncodedOption;

    CopySpecialCodes(source, target);
    target.NcText = source.NcText;
    target.NsText = source.NsText;
    target.FilteredText = source.FilteredText;
    target.UndefinedText = source.UndefinedText;

    target.SetDefaultValue(source.GetDefaultValue());
    // The values text is set before the rules are copied, so CopyRules can recognise the controls
    // it already made.
    target.SetValuesText(source.GetValuesText());
    target.RecordingType = source.RecordingType;
    target.ExportType = source.ExportType;

    // Bases and carried lists are appended to whatever the target holds, and only when both
    // variables have the list.
    if (source.Bases() && target.Bases())
        for (const std::int32_t base : *source.Bases())
            target.Bases()->Add(base);
    for (int i = 0; i < source.RangeCount(); ++i)
        target.AddRange(source.GetRangeName(i), source.GetRangeText(i));
    if (source.CarriedList() && target.CarriedList())
        for (const std::int32_t item : *source.CarriedList())
            target.CarriedList()->Add(item);

    // Code groups and label flags match codes by position, so they are copied only when both
    // variables have the same number of codes. If the target refused one of five carried codes, it
    // holds four, and no groups are copied.
    if (target.HasCodeList() && source.HasCodeList() && target.CodeCount() > 0 &&
        target.CodeCount() == source.CodeCount()) {
        TCodigoList &to = *target.Codes();
        const TCodigoList &from = *source.Codes();
        // Groups are added before codes are assigned to them, keeping the source's group indices.
        for (int g = 0; g < from.GroupCount(); ++g)
            to.AddGroup(from.GetGroupName(g), from.GetGroupValue(g));
        for (int i = 0; i < from.Count(); ++i) {
            to.SetCodeGroup(i, from.GetCodeGroup(i));
            if (TCodigo *code = target.GetCode(i))
                code->SetLabelFlag(source.GetCode(i)->GetLabelFlag());
        }
    }

    for (int i = 0; i < source.FormulaCount(); ++i) {
        try {
            target.AddFormula(source.GetFormulaName(i), source.GetFormulaText(i),
                              source.GetFormulaFlag(i));
        } catch (const std::exception &) {
            // The record stays with its text; its number did not parse.
        }
    }

    const auto *from = dynamic_cast<const TVariableFisica *>(&source);
    auto *to = dynamic_cast<TVariableFisica *>(&target);
    if (from && to) {
        // The rules are built for the target's full kind value, not the kind reduced modulo 128.
        const std::uint8_t ownerKind = target.GetKind();
        CopyRules(from->Jumps(), to->Jumps(), ownerKind);
        CopyRules(from->Filters(), to->Filters(), ownerKind);
        CopyRules(from->Controls(), to->Controls(), ownerKind);
    }
}
