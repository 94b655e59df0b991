// TVariableVirtual, the virtual variable: its condition codes, the value lists they give, special
// lists and its definition record.

#include "model/kinds/VariableVirtual.h"

#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "model/rules/CodigoVir.h"
#include "model/study/Estudi.h"
#include "model/support/Info.h"
#include "model/support/Misc.h"
#include "model/kinds/VariableExpAri.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <utility>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");

// The sign of one of the four special values; false for any other value.
bool SpecialSign(std::int32_t value, QString &sign)
{
    switch (value) {
    case VirtualFiltered: sign = SignFiltered; return true;
    case VirtualNs: sign = SignNs; return true;
    case VirtualNc: sign = SignNc; return true;
    case VirtualBlank: sign.clear(); return true;
    default: return false;
    }
}

bool IsSingle(const TIntegerList &list, std::int32_t value)
{
    return list.Count() == 1 && list.Get(0) == value;
}

// Every value at or below VirtualBlank counts as special, the same test IsSpecial applies to a
// single value.
bool HoldsSpecialValue(const TIntegerList &list)
{
    return std::any_of(list.begin(), list.end(),
                       [](std::int32_t value) { return value <= VirtualBlank; });
}

QString JoinNumbers(const TIntegerList &list, const QString &separator)
{
    QStringList parts;
    for (const std::int32_t value : list)
        parts.append(QString::number(value));
    return parts.join(separator);
}

TIntegerList StandardList(std::int32_t value)
{
    TIntegerList list;
    list.Add(value);
    return list;
}

// The text whose inputs tell why a condition had no value. The code's own text when the code
// was compiled from it (its variables are then those the code reads); otherwise the text in
// the internal form, which is how such texts are read whatever the interface language.
QString SummaryText(const TCompExpAri &compiler, const QString &condition)
{
    if (compiler.Expression() == ResultStatement(condition))
        return condition;
    return InternalExpression(condition);
}

} // namespace

// ---- creation -------------------------------------------------------------------------------

TVariableVirtual::TVariableVirtual(const QString &name, TEstudi *study)
    : TVariable(name, VarKind::Virtual)
{
    // The base SetStudy is called directly because no runners exist yet. The four special lists
    // start as the single standard value each.
    TVariable::SetStudy(study);
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    MultOptionA = defaults.MulMitMen ? 1 : 0;
    MultOptionB = defaults.MulBasMen ? 1 : 0;
    MultOptionC = defaults.MulPerBR ? 1 : 0;
    m_filteredList = StandardList(VirtualFiltered);
    m_nsList = StandardList(VirtualNs);
    m_ncList = StandardList(VirtualNc);
    m_blankList = StandardList(VirtualBlank);
}

TVariableVirtual::~TVariableVirtual() = default;

void TVariableVirtual::SetStudy(TEstudi *study)
{
    TVariable::SetStudy(study);
    // Cached compilers get the new study, so later runs of the conditions read from it.
    for (TConditionRunner &runner : m_runners)
        if (runner.Compiler)
            runner.Compiler->SetStudy(study);
}

// ---- values ---------------------------------------------------------------------------------

TCompExpAri *TVariableVirtual::RunnerFor(int index, const QByteArray &bytes) const
{
    // There is one cached compiled runner per code index. The vector grows on demand even though
    // the method is const.
    if (index >= static_cast<int>(m_runners.size()))
        m_runners.resize(static_cast<std::size_t>(index) + 1);
    TConditionRunner &runner = m_runners[static_cast<std::size_t>(index)];
    // The bytes are shared with the code while it keeps them: the same data means the same code.
    const bool same = runner.Bytes.constData() == bytes.constData() || runner.Bytes == bytes;
    // An empty cached array never matches, so the first call for an index always compiles.
    if (same && !runner.Bytes.isEmpty())
        return runner.Compiler.get();
    runner.Bytes = bytes;
    // If loading fails, the bytes are still kept with a null compiler. Later calls with the same
    // bytes then return null without retrying until the code's bytes change.
    runner.Compiler = std::make_unique<TCompExpAri>(Study(), QString());
    ByteReader reader(bytes);
    if (!runner.Compiler->LoadFromStream(reader))
        runner.Compiler.reset();
    return runner.Compiler.get();
}

std::unique_ptr<TIntegerList> TVariableVirtual::GetValueList(int record) const
{
    // Within one running computation, a repeat call for the same record returns a copy of the last
    // list. A computation number of 0 means none is running, and nothing is reused.
    const std::uint64_t computation = TComputation::Current();
    if (computation != 0 && m_memoComputation == computation && m_memoRecord == record)
        return std::make_unique<TIntegerList>(m_memoList);
    TReentryGuard guard(m_busy);
    // A condition that reads this variable while it is being computed gets a single blank value
    // instead of recursing.
    if (!guard.Entered()) {
        auto list = std::make_unique<TIntegerList>();
        list->Add(VirtualBlank);
        return list;
    }
    // The memo is keyed on the computation that is current inside this scope.
    const TComputation scope;
    std::unique_ptr<TIntegerList> list = ComputeValueList(record);
    m_memoComputation = TComputation::Current();
    m_memoRecord = record;
    m_memoList = *list;
    return list;
}

std::unique_ptr<TIntegerList> TVariableVirtual::ComputeValueList(int record) const
{
    auto list = std::make_unique<TIntegerList>();
    const int codes = CodeCount();
    // Runners for codes that no longer exist are dropped.
    if (m_runners.size() > static_cast<std::size_t>(codes))
        m_runners.resize(static_cast<std::size_t>(codes));
    // Without a study no condition can run. No codes gives filtered; otherwise the list is empty.
    if (!Study()) {
        if (codes == 0)
            list->Add(VirtualFiltered);
        return list;
    }

    // The conditions read the study's current record. The restorer puts back the previous record
    // when this method leaves.
    TCurrentRecordRestorer restorer(*Study());
    Study()->SetCurrentRecord(record);
    std::vector<std::pair<TCompExpAri *, const TCodigoVir *>> ran;
    // Code i yields value i + 1 only when its result is exactly 1.0. For example, if the first and
    // third conditions hold, the list is {1, 3}. Codes that are not compiled are skipped and left
    // out of ran.
    for (int i = 0; i < codes; ++i) {
        const auto *code = dynamic_cast<const TCodigoVir *>(GetCode(i));
        if (!code || !code->IsCompiled() || code->Bytes().isEmpty())
            continue;
        TCompExpAri *runner = RunnerFor(i, code->Bytes());
        if (!runner)
            continue;
        runner->Run(TEjeCodComp::rmCurrentRecord);
        if (runner->GetResult() == 1.0)
            list->Add(i + 1);
        ran.emplace_back(runner, code);
    }
    if (list->Count() > 0)
        return list;

    // Nothing holds: the inputs of the conditions, still on this record, tell why.
    int filtered = 0;
    bool noAnswer = false;
    for (const auto &[runner, code] : ran) {
        const QString summary = runner->GetMissingValueCode(SummaryText(*runner, code->GetText()));
        if (summary == SignFiltered)
            ++filtered;
        else if (summary == SignNc)
            noAnswer = true;
    }
    // Filtered requires every code, counted with the skipped ones, to summarise as filtered. With
    // 3 codes, one uncompiled and two filtered, 2 differs from 3, so the answer is no-answer if
    // any code summarised as such, else an empty list. With a study and no codes, 0 equals 0 and
    // the answer is filtered.
    if (filtered == codes)
        list->Add(VirtualFiltered);
    else if (noAnswer)
        list->Add(VirtualNc);
    return list;
}

std::int32_t TVariableVirtual::GetFirstCode(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    // An empty list reads as blank.
    return list->Count() > 0 ? list->Get(0) : VirtualBlank;
}

QString TVariableVirtual::GetValueText(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    QString sign;
    // A special value always shows its own sign, whatever the remapped lists hold.
    if (list->Count() == 1 && SpecialSign(list->Get(0), sign))
        return sign;
    // Remapped lists are compared in the order no-sé, no-contesta, filtered, blank, so a list
    // equal to two of them shows the earlier sign.
    if (!m_standardCodes) {
        if (list->Equals(m_nsList))
            return SignNs;
        if (list->Equals(m_ncList))
            return SignNc;
        if (list->Equals(m_filteredList))
            return SignFiltered;
        if (list->Equals(m_blankList))
            return QString();
    }
    // Otherwise the numbers are joined; an empty list gives empty text.
    return JoinNumbers(*list, TMisc::GetListSeparator());
}

void TVariableVirtual::NoteTextShown(const QString &text, bool stored)
{
    // Only display texts widen the column; stored texts do not.
    if (!stored)
        GrowWidth(static_cast<int>(text.size()));
}

QString TVariableVirtual::GetStoredText(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    QString sign;
    // Stored text ignores the remapped lists: only a single standard special value becomes a sign.
    if (list->Count() == 1 && SpecialSign(list->Get(0), sign))
        return sign;
    return JoinNumbers(*list, TMisc::GetListSeparator());
}

bool TVariableVirtual::IsSpecialAnswer(int record, std::int32_t value,
                                       const TIntegerList &remapped) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    // An answer matches either as its single standard value or, once the lists are remapped, as a
    // list equal to the remapped one.
    return IsSingle(*list, value) || (!m_standardCodes && list->Equals(remapped));
}

bool TVariableVirtual::IsFiltered(int record) const
{
    return IsSpecialAnswer(record, VirtualFiltered, m_filteredList);
}

bool TVariableVirtual::IsNs(int record) const
{
    return IsSpecialAnswer(record, VirtualNs, m_nsList);
}

bool TVariableVirtual::IsNc(int record) const
{
    return IsSpecialAnswer(record, VirtualNc, m_ncList);
}

bool TVariableVirtual::IsBlank(int record) const
{
    return IsSpecialAnswer(record, VirtualBlank, m_blankList);
}

bool TVariableVirtual::IsSpecial(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    if (list->Count() == 1 && list->Get(0) <= VirtualBlank)
        return true;
    return !m_standardCodes && (list->Equals(m_filteredList) || list->Equals(m_nsList) ||
                                list->Equals(m_ncList) || list->Equals(m_blankList));
}

QString TVariableVirtual::GetCodeLabels(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    if (list->Count() == 0 || HoldsSpecialValue(*list))
        return GetValueText(record);
    QStringList labels;
    // Value n is labelled by code n - 1, and labels are joined with the TInfo separator rather
    // than the TMisc one.
    for (const std::int32_t number : *list)
        labels.append(GetCodeLabel(number - 1));
    return labels.join(TInfo::ListSeparator());
}

// ---- special lists --------------------------------------------------------------------------

TIntegerList TVariableVirtual::ParseSpecialList(const QString &text)
{
    TIntegerList list;
    // Signs map to the special values, and an empty part or one blank maps to blank. Other parts
    // go through StrToInt, whose EConvertError SetSpecialList catches. Duplicates keep their first
    // place: parts 3, 3 and + give {3, VirtualNs}.
    const QStringList parts = text.split(TMisc::GetListSeparator());
    for (const QString &part : parts) {
        std::int32_t value = 0;
        if (part == SignNs)
            value = VirtualNs;
        else if (part == SignNc)
            value = VirtualNc;
        else if (part == SignFiltered)
            value = VirtualFiltered;
        else if (part.isEmpty() || part == QLatin1String(" "))
            value = VirtualBlank;
        else
            value = vexaldrin::StrToInt(part);
        if (list.IndexOf(value) < 0)
            list.Add(value);
    }
    return list;
}

QString TVariableVirtual::FormatSpecialList(const TIntegerList &list)
{
    const QString separator = TMisc::GetListSeparator();
    QString text;
    // Reading stops at blank. The first other special value returns its sign alone, dropping the
    // numbers before it, so {4, VirtualNs} gives "+". Numbers are each prefixed with the
    // separator, and the leading separator is cut at the end.
    for (const std::int32_t value : list) {
        if (value == VirtualBlank)
            break;
        QString sign;
        if (SpecialSign(value, sign))
            return sign;
        text += separator + QString::number(value);
    }
    return text.mid(separator.size());
}

QString TVariableVirtual::GetFilteredCode() const
{
    return FormatSpecialList(m_filteredList);
}

QString TVariableVirtual::GetBlankCode() const
{
    return FormatSpecialList(m_blankList);
}

QString TVariableVirtual::GetNsCode() const
{
    return FormatSpecialList(m_nsList);
}

QString TVariableVirtual::GetNcCode() const
{
    return FormatSpecialList(m_ncList);
}

void TVariableVirtual::SetSpecialList(TIntegerList &list, std::int32_t standard,
                                      const QString &text,
                                      std::initializer_list<std::int32_t> refused)
{
    // An empty text restores the standard single value.
    if (text.isEmpty()) {
        list = StandardList(standard);
    } else {
        TIntegerList parsed;
        try {
            parsed = ParseSpecialList(text);
        } catch (const vexaldrin::EConvertError &) {
            // A text that is no list of codes changes nothing.
            return;
        }
        // A single special value of another answer cannot stand for this one.
        if (parsed.Count() == 1 &&
            std::find(refused.begin(), refused.end(), parsed.Get(0)) != refused.end())
            return;
        list = std::move(parsed);
    }
    // Every accepted change re-derives whether all four lists are standard.
    RecomputeStandardCodes();
}

void TVariableVirtual::SetFilteredCode(const QString &text)
{
    // Each answer refuses the single special values of the other answers. Blank refuses no-sé,
    // no-contesta and filtered.
    SetSpecialList(m_filteredList, VirtualFiltered, text, {VirtualNs, VirtualNc});
}

void TVariableVirtual::SetBlankCode(const QString &text)
{
    SetSpecialList(m_blankList, VirtualBlank, text, {VirtualNs, VirtualNc, VirtualFiltered});
}

void TVariableVirtual::SetNsCode(const QString &text)
{
    SetSpecialList(m_nsList, VirtualNs, text, {VirtualNc, VirtualFiltered});
}

void TVariableVirtual::SetNcCode(const QString &text)
{
    SetSpecialList(m_ncList, VirtualNc, text, {VirtualNs, VirtualFiltered});
}

void TVariableVirtual::RecomputeStandardCodes()
{
    // The variable is standard only when each list is its own single value; while standard,
    // display and tests ignore the remapped lists.
    m_standardCodes = IsSingle(m_filteredList, VirtualFiltered) && IsSingle(m_nsList, VirtualNs) &&
                      IsSingle(m_ncList, VirtualNc) && IsSingle(m_blankList, VirtualBlank);
}

// ---- definition record ----------------------------------------------------------------------

void TVariableVirtual::SaveToStream(ByteWriter &stream, bool withData)
{
    // The tail holds only the three multiple-answer option bytes.
    TVariable::SaveToStream(stream, withData);
    stream.writeUInt8(MultOptionA);
    stream.writeUInt8(MultOptionB);
    stream.writeUInt8(MultOptionC);
}

void TVariableVirtual::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariable::LoadFromStream(stream, withData);
    // Cached runners are discarded because the codes read with the record may differ. The options
    // are read into locals and kept only after a good read.
    m_runners.clear();
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    stream.readUInt8(a);
    stream.readUInt8(b);
    stream.readUInt8(c);
    if (!stream.ok())
        throw EVariableReadError("virtual variable: options");
    MultOptionA = a;
    MultOptionB = b;
    MultOptionC = c;
}
