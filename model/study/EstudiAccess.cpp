// Access to the definitions of the study's variables by index: codes, groups, the sizes of a
// variable's entry field and the kind a typed text suggests.

#include "model/study/Estudi.h"
#include "model/study/EstudiNotices.h"

#include "expr/Evaluador.h"
#include "model/rules/Codigo.h"
#include "model/study/GruposVar.h"
#include "model/support/StrUtils.h"
#include "model/kinds/Tipo.h"
#include "model/kinds/Variable.h"
#include "platform/Conversions.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

namespace {

// Ranges read from one code's value text; more are not looked at when sizing a field.
constexpr int MaxRangesPerCode = 300;

// A field width from widths and decimal counts that a damaged study file may make huge: the sum
// is taken in 64 bits and kept within the range of an int instead of overflowing.
int WidthSum(std::int64_t sum)
{
    return int(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()));
}

// Integers a typed text may hold to be taken for a multiple-response value.
constexpr int MaxGuessListItems = 76;
// Width of a text field whose codes and special texts say nothing about its size.
constexpr int DefaultTextFieldWidth = 150;

int ValueKindOf(const TVariable &variable)
{
    return variable.GetValueKind() % 128;
}

// True when the scanner took the whole text from its first character.
bool ReadsWhole(const QString &text, int pos)
{
    return pos == int(text.size()) + 1;
}

// Sum of DigitCount(k) + 1 over the integers low..high (whole numbers), counted by digit bands
// rather than one by one: a code range can span millions of values. Counted in doubles, so that
// no range of a damaged file overflows: a sum too large to be exact is far beyond any field.
double SeparatedDigitsBetween(double low, double high)
{
    if (low > high)
        return 0;
    if (low < 0 && high >= 0)
        return SeparatedDigitsBetween(low, -1) + SeparatedDigitsBetween(0, high);
    if (high < 0)
        return SeparatedDigitsBetween(-high, -low);
    double sum = 0;
    double bandLow = 0;
    double bandHigh = 9;
    for (int digits = 1; digits <= 9 && bandLow <= high; ++digits) {
        const double from = std::max(low, bandLow);
        const double to = digits == 9 ? high : std::min(high, bandHigh);
        if (from <= to)
            sum += (to - from + 1) * (digits + 1);
        bandLow = bandHigh + 1;
        bandHigh = bandHigh * 10 + 9;
    }
    return sum;
}

} // namespace

int DigitCount(std::int64_t k)
{
    // The magnitude of the most negative value does not fit; it has more than 9 digits anyway.
    const std::uint64_t magnitude = k < 0 ? std::uint64_t(-(k + 1)) + 1 : std::uint64_t(k);
    int digits = 1;
    for (std::uint64_t limit = 10; digits < 9 && magnitude >= limit; limit *= 10)
        ++digits;
    return digits;
}

// ---- codes ----------------------------------------------------------------------------------

int TEstudi::CodeCount(int variable) const
{
    const TVariable *v = VariableAt(variable);
    return v ? v->CodeCount() : 0;
}

bool TEstudi::AddCode(int variable, const QString &label, const QString &value)
{
    TVariable *v = VariableAt(variable);
    if (!v)
        return false;
    // A new code may give cells a label, or a virtual variable its values.
    const TCellsChangeNotice notice(*this, v);
    try {
        return v->AddCode(label, value);
    } catch (const std::exception &) {
        return false;
    }
}

void TEstudi::SetCode(int variable, int index, const QString &value, const QString &label)
{
    if (TVariable *v = VariableAt(variable)) {
        const TCellsChangeNotice notice(*this, v);
        v->SetCode(index, label, value);
    }
}

QString TEstudi::GetCodeName(int variable, int index) const
{
    const TVariable *v = VariableAt(variable);
    return v ? v->GetCodeLabel(index) : QString();
}

QString TEstudi::GetCodeValue(int variable, int index) const
{
    const TVariable *v = VariableAt(variable);
    return v ? v->GetCodeText(index) : QString();
}

int TEstudi::IndexOfCodeValue(int variable, const QString &valueText) const
{
    const TVariable *v = VariableAt(variable);
    if (!v)
        return -1;
    for (int i = 0; i < v->CodeCount(); ++i) {
        if (valueText.isEmpty() || v->GetCodeText(i) == valueText)
            return i;
    }
    return -1;
}

QString TEstudi::GetCodeClassMark(int variable, int index) const
{
    const TVariable *v = VariableAt(variable);
    if (!v || ValueKindOf(*v) != VarKind::CatNom)
        return QString();
    return v->GetCodeClassMark(index);
}

// ---- groups ---------------------------------------------------------------------------------

int TEstudi::GroupCount() const
{
    return m_groups->Count();
}

void TEstudi::AddGroup(const QString &name, const QString &description)
{
    m_groups->AddGroup(name, description);
}

QString TEstudi::GetGroupName(int group) const
{
    return m_groups->GetGroupName(group);
}

QString TEstudi::GetGroupDescription(int group) const
{
    QString description;
    m_groups->GetGroupDescription(group, description);
    return description;
}

void TEstudi::SetVariableGroup(int variable, int group)
{
    // The map holds one entry per variable; an index past the list would grow it out of step.
    if (variable < 0 || variable >= VariableCount())
        return;
    m_groups->SetVariableGroup(variable, group);
}

int TEstudi::GetVariableGroup(int variable) const
{
    return m_groups->GetVariableGroup(variable);
}

void TEstudi::DeleteGroup(int group)
{
    m_groups->DeleteGroup(group);
}

// ---- entry fields ---------------------------------------------------------------------------

int TEstudi::ComputeEntrySize(int variable) const
{
    const TVariable *v = VariableAt(variable);
    if (!v)
        return 0;
    const int kind = ValueKindOf(*v);
    if (kind >= 10)
        return 0;
    if (kind == VarKind::Fecha)
        return int(vexaldrin::DateToStr(vexaldrin::Now()).size());
    if (kind == VarKind::Hora)
        return int(vexaldrin::TimeToStr(vexaldrin::Now()).size());
    // The date and the time it is typed with, separated by a blank: a full date alone does
    // not end the field.
    if (kind == VarKind::FechaHora)
        return int(vexaldrin::DateToStr(vexaldrin::Now()).size() + 1 +
                   vexaldrin::TimeToStr(vexaldrin::Now()).size());

    int width = 1;
    if ((kind == VarKind::NumMet || kind == VarKind::NumOrd) && v->CodeCount() == 0)
        width = WidthSum(std::int64_t(v->Length1) + v->GetDecimals() + 2);

    for (int i = 0; i < v->CodeCount(); ++i) {
        const QString text = v->GetCodeText(i);
        int pos = 1;
        int count = MaxRangesPerCode;
        if (kind == VarKind::Alfanumerica) {
            std::vector<TStringRange> ranges;
            if (!TEvaluador::ScanStringRangeList(text, pos, count, ranges))
                continue;
            for (int r = 0; r < count && r < int(ranges.size()); ++r) {
                width = std::max(width, int(ranges[r].Low.size()));
                width = std::max(width, int(ranges[r].High.size()));
            }
        } else {
            std::vector<TValueRange> ranges;
            if (!TEvaluador::ScanRealRangeList(text, pos, count, ranges))
                continue;
            for (int r = 0; r < count && r < int(ranges.size()); ++r) {
                for (double bound : {ranges[r].Low, ranges[r].High}) {
                    if (TTipo::IsFiniteValue(bound))
                        width = std::max(width, int(vexaldrin::FloatToStr(bound).size()));
                }
            }
        }
    }

    for (const QString &special :
         {v->GetFilteredCode(), v->GetBlankCode(), v->GetNsCode(), v->GetNcCode()})
        width = std::max(width, int(special.size()));

    if (kind == VarKind::Alfanumerica && width == 1)
        width = DefaultTextFieldWidth;
    return width;
}

int TEstudi::EntryMaxLength(int variable) const
{
    const TVariable *v = VariableAt(variable);
    if (!v)
        return 0;
    switch (ValueKindOf(*v)) {
    case VarKind::CatNom:
    case VarKind::Hora: return 8;
    case VarKind::Multiple: {
        double sum = 0;
        const TCodigoList *codes = v->Codes();
        for (int i = 0; codes && i < codes->Count(); ++i) {
            const auto *code = dynamic_cast<const TCodigoDoubles *>(codes->GetItem(i));
            if (!code)
                continue;
            for (int r = 0; r < code->RangeCount(); ++r) {
                const double low = code->GetBound(r, true);
                const double high = code->GetBound(r, false);
                if (!TTipo::IsFiniteValue(low) || !TTipo::IsFiniteValue(high))
                    continue;
                sum += SeparatedDigitsBetween(std::ceil(low), std::floor(high));
            }
        }
        if (sum > 0)
            --sum;
        return int(std::min<double>(sum, std::numeric_limits<std::int32_t>::max()));
    }
    case VarKind::NumMet:
    case VarKind::NumOrd:
        return WidthSum(std::int64_t(v->Length1) + v->GetDecimals() + 1 +
                        (v->GetDecimals() > 0 ? 1 : 0));
    case VarKind::Alfanumerica: return v->Length1;
    case VarKind::Fecha: return 10;
    // A date, a blank and a time: "dd/mm/yyyy hh:mm:ss".
    case VarKind::FechaHora: return 19;
    default: return 1;
    }
}

int TEstudi::GuessKind(const QString &typed)
{
    QString text = typed;
    TrimLeftInPlace(text);
    TrimRightInPlace(text);
    if (text.isEmpty() || text == QLatin1String("&") || text == QLatin1String("-") ||
        text == QLatin1String("+"))
        return VarKind::NumMet;

    int pos = 1;
    double value = 0;
    if (TEvaluador::ScanReal(text, pos, value) && ReadsWhole(text, pos))
        return VarKind::NumMet;

    pos = 1;
    int count = MaxGuessListItems;
    std::vector<double> values;
    if (TEvaluador::ScanIntegerList(text, pos, count, values) && ReadsWhole(text, pos)) {
        for (int i = 0; i < count && i < int(values.size()); ++i) {
            if (values[i] < 0 || values[i] > double(std::numeric_limits<std::int32_t>::max()))
                return VarKind::Alfanumerica;
        }
        return VarKind::Multiple;
    }

    pos = 1;
    if (TEvaluador::ScanDate(text, pos, value) && ReadsWhole(text, pos))
        return VarKind::Fecha;
    pos = 1;
    if (TEvaluador::ScanTime(text, pos, value) && ReadsWhole(text, pos))
        return VarKind::Hora;
    return VarKind::Alfanumerica;
}
