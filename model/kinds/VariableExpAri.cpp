// TVariableExpAri, the computed variable: compiling its expression, computing and caching values,
// special codes, its definition record and extension block.

#include "model/kinds/VariableExpAri.h"

#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "expr/ExpressionTranslation.h"
#include "expr/Keywords.h"
#include "model/kinds/ExpressionNumbers.h"
#include "model/rules/Codigo.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/support/Globals.h"
#include "model/support/Lists.h"
#include "model/support/StrUtils.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <QStringList>

#include <algorithm>
#include <optional>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// No double shows more decimals than this (15 significant digits of the smallest one); a larger
// count, as a damaged study file may hold, would only make the display mask huge.
constexpr int MaxMaskDecimals = 340;

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
const QString NewExpression = QStringLiteral("0");

QString Trimmed(QString text)
{
    TrimLeftInPlace(text);
    TrimRightInPlace(text);
    return text;
}

// Sign of a value at or below the missing result: "-", "+" or "&" for those answers, the
// empty text for an empty answer, a missing result or anything else down there.
QString MissingSign(double value)
{
    if (FloatEquals(value, RealFilteredValue))
        return SignFiltered;
    if (FloatEquals(value, RealNsValue))
        return SignNs;
    if (FloatEquals(value, RealNcValue))
        return SignNc;
    return QString();
}

std::uint64_t g_LastComputation = 0;
std::uint64_t g_CurrentComputation = 0;
int g_ComputationDepth = 0;

} // namespace

TComputation::TComputation()
{
    if (g_ComputationDepth++ == 0)
        g_CurrentComputation = ++g_LastComputation;
}

TComputation::~TComputation()
{
    if (--g_ComputationDepth == 0)
        g_CurrentComputation = 0;
}

std::uint64_t TComputation::Current()
{
    return g_CurrentComputation;
}

QString ResultStatement(const QString &expression)
{
    return QStringLiteral("RESULT:=") + expression + QLatin1Char(';');
}

QString InternalExpression(const QString &text)
{
    return CanonicalizeExpression(UpperCaseOutsideQuotes(text));
}

// ---- creation -------------------------------------------------------------------------------

TVariableExpAri::TVariableExpAri(const QString &name, TEstudi *study)
    : TWithSpecialCodes(TRealCodes{RealFilteredValue, RealNsValue, RealNcValue, RealEmptyValue},
                        name, VarKind::ExpAri),
      m_compiler(std::make_unique<TCompExpAri>(study, QString()))
{
    TVariable::SetStudy(study);
    // The expression is compiled in its internal form, so that the code and the text stored
    // with it do not depend on the interface language.
    m_compiler->SetKeywordTable(KeywordTableInternal);
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    StatOptionA = defaults.EstBasMit ? 1 : 0;
    StatOptionB = defaults.EstBasDes ? 1 : 0;
    StatOptionC = defaults.EstBasBas ? 1 : 0;
    StatOptionD = defaults.EstNom ? 1 : 0;
    StudyWeightIndex = study ? study->Properties().WeightVariable : -1;
    Length1 = 8;
    TVariableExpAri::SetDecimals(2);
    // A new variable shows the expression "0" but computes 0 without running it.
    TVariable::SetDefaultValue(NewExpression);
    m_internalText = NewExpression;
    m_compiler->SetExpression(ResultStatement(NewExpression));
    m_compiler->Compile();
}

TVariableExpAri::~TVariableExpAri() = default;

void TVariableExpAri::SetStudy(TEstudi *study)
{
    TVariable::SetStudy(study);
    m_compiler->SetStudy(study);
}

// ---- definition texts -----------------------------------------------------------------------

void TVariableExpAri::SetDecimals(std::int32_t n)
{
    TVariable::SetDecimals(n);
    m_displayMask =
        n != 0 ? QStringLiteral("0.") + QString(std::clamp(n, 0, MaxMaskDecimals), QLatin1Char('#'))
               : QStringLiteral("0");
}

bool TVariableExpAri::CompileExpression(const QString &text)
{
    const QString internal = InternalExpression(text);
    m_compiler->SetExpression(ResultStatement(internal));
    m_compiler->Compile();
    if (m_compiler->Failed()) {
        // The compiler keeps the code it held; its text goes back to the one of that code.
        m_compiler->SetExpression(ResultStatement(m_internalText));
        return false;
    }
    m_internalText = internal;
    return true;
}

void TVariableExpAri::SetDefaultValue(const QString &text)
{
    if (text.isEmpty())
        return;
    // Every record's value may change with the expression.
    std::optional<TEstudi::TCellsChangeNotice> notice;
    if (Study())
        notice.emplace(*Study(), this);
    if (!CompileExpression(text))
        return;
    m_compiled = true;
    TVariable::SetDefaultValue(text);
    Modified = true;
}

bool TVariableExpAri::RecompileExpression()
{
    if (CompileExpression(GetDefaultValue())) {
        m_compiled = true;
        return true;
    }
    TVariable::SetDefaultValue(NewExpression);
    m_internalText = NewExpression;
    m_compiled = false;
    m_cacheOn = false;
    m_valueCache.clear();
    m_compiler->SetExpression(ResultStatement(NewExpression));
    m_compiler->Compile();
    Modified = true;
    return false;
}

// ---- values ---------------------------------------------------------------------------------

double TVariableExpAri::GetValue(int record) const
{
    if (!m_compiled)
        return 0.0;
    if (m_cacheOn && record >= 0 && record < static_cast<int>(m_valueCache.size()))
        return m_valueCache[static_cast<std::size_t>(record)];
    const std::uint64_t computation = TComputation::Current();
    if (computation != 0 && m_memoComputation == computation && m_memoRecord == record)
        return m_memoValue;
    TReentryGuard guard(m_busy);
    if (!guard.Entered())
        return MissingResult;
    const TComputation scope;
    const double value = ComputeValue(record);
    m_memoComputation = TComputation::Current();
    m_memoRecord = record;
    m_memoValue = value;
    return value;
}

double TVariableExpAri::ComputeValue(int record) const
{
    if (!Study())
        return MissingResult;
    TCurrentRecordRestorer restorer(*Study());
    m_compiler->SetCurrentRecord(record);
    m_compiler->Run(TEjeCodComp::rmCurrentRecord);
    const double result = m_compiler->GetResult();
    return result > MissingResult ? result : MissingValueOfCurrentRecord();
}

double TVariableExpAri::MissingValueOfCurrentRecord() const
{
    return MissingValueOf(m_compiler->GetMissingCode(m_internalText));
}

double TVariableExpAri::MissingValueOf(TMissingCode code)
{
    switch (code) {
    case TMissingCode::Filtered: return RealFilteredValue;
    case TMissingCode::NoAnswer: return RealNcValue;
    default: return MissingResult;
    }
}

QString TVariableExpAri::GetValueText(int record) const
{
    const double value = GetValue(record);
    QString text;
    if (value <= MissingResult)
        text = MissingSign(value);
    else if (!m_special.RemappedSign(value, text))
        text = Trimmed(vexaldrin::FormatFloat(m_displayMask, value));
    return text;
}

void TVariableExpAri::NoteTextShown(const QString &text, bool)
{
    GrowWidth(static_cast<int>(text.size()));
}

QString TVariableExpAri::GetStoredText(int record) const
{
    const double value = GetValue(record);
    return value <= MissingResult ? MissingSign(value)
                                  : Trimmed(vexaldrin::FormatFloat(m_displayMask, value));
}

bool TVariableExpAri::IsFiltered(int record) const
{
    return FloatEquals(GetValue(record), RealFilteredValue);
}

bool TVariableExpAri::IsNs(int record) const
{
    return FloatEquals(GetValue(record), RealNsValue);
}

bool TVariableExpAri::IsNc(int record) const
{
    return FloatEquals(GetValue(record), RealNcValue);
}

bool TVariableExpAri::IsBlank(int record) const
{
    const double value = GetValue(record);
    return FloatEquals(value, RealEmptyValue) || FloatEquals(value, MissingResult);
}

bool TVariableExpAri::IsSpecial(int record) const
{
    return GetValue(record) < RealSpecialLimit;
}

std::unique_ptr<TIntegerList> TVariableExpAri::FindCodes(int record) const
{
    if (!Codes())
        return std::make_unique<TIntegerList>();
    return Codes()->FindByValue(GetValue(record));
}

QString TVariableExpAri::GetCodeLabels(int record) const
{
    const std::unique_ptr<TIntegerList> found = FindCodes(record);
    if (found->Count() == 0)
        return GetValueText(record);
    return JoinCodeLabels(*found);
}

bool TVariableExpAri::UsesName(const QString &name) const
{
    const QString upper = vexaldrin::UpperAsciiLetters(name);
    if (upper.isEmpty() || upper == vexaldrin::UpperAsciiLetters(GetName()))
        return false;
    return vexaldrin::UpperAsciiLetters(GetDefaultValue()).contains(upper);
}

bool TVariableExpAri::ComputeSelectedInOneRun(int n)
{
    TEjeCodComp &code = m_compiler->Code();
    if (!m_compiled || !Study() || n <= 0 || !code.RunsInBlocks())
        return false;
    TReentryGuard guard(m_busy);
    if (!guard.Entered())
        return false;
    // Filled in record order as the run hands the records over: each value is written once.
    m_valueCache.clear();
    m_valueCache.reserve(static_cast<std::size_t>(n));
    // The inputs' variables, looked up once for every record whose result is missing (on a
    // stored record a cell's sign is its variable's, a synonym's target's for a synonym).
    const std::vector<std::int32_t> inputs = m_compiler->MissingValueInputs(m_internalText);
    std::vector<const TVariable *> sources;
    for (const std::int32_t input : inputs)
        sources.push_back(Study()->ResolveVariable(Study()->VariableAt(input)));
    code.SetResultSink(
        [this, n, &sources](const std::int32_t *records, const double *results, int count) {
            CacheRunValues(records, results, count, n, sources);
        });
    const bool ran = code.Run(0, TEjeCodComp::rmSelectedRecords);
    code.SetResultSink({});
    if (!ran) {
        m_valueCache.clear();
        return false;
    }
    m_valueCache.resize(static_cast<std::size_t>(n), RealEmptyValue);
    return true;
}

void TVariableExpAri::CacheRunValues(const std::int32_t *records, const double *results, int count,
                                     int n, const std::vector<const TVariable *> &sources)
{
    // A missing result takes its sign from the record's inputs.
    const auto value = [&](std::int32_t record, double result) {
        if (result > MissingResult)
            return result;
        return MissingValueOf(MissingCodeOf(sources, [record](const TVariable *source) {
            return source ? source->GetCellSign(record) : TCellSign::Empty;
        }));
    };
    const auto cached = static_cast<std::int32_t>(m_valueCache.size());
    if (count > 0 && records[0] == cached && records[count - 1] < n &&
        records[count - 1] - records[0] == count - 1) {
        // The records that follow the cached ones, one after another: the results as they are,
        // then the few missing ones given their sign.
        m_valueCache.insert(m_valueCache.end(), results, results + count);
        double *stored = m_valueCache.data() + cached;
        ForEachNotAbove(stored, count, MissingResult,
                        [&](int i) { stored[i] = value(cached + i, stored[i]); });
        return;
    }
    // Records in increasing order; those the study does not select hold the empty value.
    for (int i = 0; i < count; ++i) {
        const std::int32_t record = records[i];
        if (record < static_cast<std::int32_t>(m_valueCache.size()) || record >= n)
            continue;
        m_valueCache.resize(static_cast<std::size_t>(record), RealEmptyValue);
        m_valueCache.push_back(value(record, results[i]));
    }
}

void TVariableExpAri::SetValueCache(bool on, int n)
{
    m_compiler->SetKeepStatistics(on);
    m_cacheOn = false;
    m_valueCache.clear();
    if (on) {
        if (!ComputeSelectedInOneRun(n)) {
            m_valueCache.reserve(static_cast<std::size_t>(std::max(n, 0)));
            for (int record = 0; record < n; ++record) {
                const bool selected = Study() && Study()->IsRecordSelected(record);
                m_valueCache.push_back(selected ? GetValue(record) : RealEmptyValue);
            }
        }
    }
    // Switched off, the cache keeps its memory for the next pass (every filter that names the
    // variable switches it on): a pass over a large study then writes into pages it already
    // has instead of new ones, which cost most when the machine is busy.
    m_cacheOn = on;
}

// ---- definition record ----------------------------------------------------------------------

void TVariableExpAri::SaveToStream(ByteWriter &stream, bool withData)
{
    // The head carries the expression in its internal form; the user's text comes back after.
    const QString userText = GetDefaultValue();
    struct Restore
    {
        TVariableExpAri &variable;
        const QString &text;
        ~Restore() { variable.TVariable::SetDefaultValue(text); }
    } restore{*this, userText};
    TVariable::SetDefaultValue(InternalExpression(userText));
    TVariable::SaveToStream(stream, withData);

    m_special.Save(stream);
    stream.writeInt32(StudyWeightIndex);
    m_compiler->SaveToStream(stream);
    stream.writeUInt8(m_compiled ? 1 : 0);
}

void TVariableExpAri::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariable::LoadFromStream(stream, withData);
    // Stored with the internal keywords: shown in the interface language.
    TVariable::SetDefaultValue(LocalizeExpression(UpperCaseOutsideQuotes(GetDefaultValue())));

    TRealCodes codes = m_special;
    std::int32_t weight = -1;
    codes.Load(stream);
    stream.readInt32(weight);
    if (!stream.ok())
        throw EVariableReadError("arithmetic expression: codes");
    m_special = codes;
    SetDecimals(GetDecimals());
    StudyWeightIndex = weight;

    // The stored code is the one in force; the executor checks it before every run.
    if (!m_compiler->LoadFromStream(stream))
        throw EVariableReadError("arithmetic expression: compiled code");
    m_internalText = InternalExpression(GetDefaultValue());
    std::uint8_t compiled = 0;
    if (!stream.readUInt8(compiled))
        throw EVariableReadError("arithmetic expression: compiled flag");
    m_compiled = compiled != 0;
    m_cacheOn = false;
    m_valueCache.clear();
}

// ---- extension block ------------------------------------------------------------------------

void TVariableExpAri::SaveExtension(ByteWriter &stream)
{
    TVariable::SaveExtension(stream);
    stream.writeUInt8(StatOptionA);
    stream.writeUInt8(StatOptionB);
    stream.writeUInt8(StatOptionC);
    stream.writeInt32(1);
    stream.writeUInt8(StatOptionD);
}

void TVariableExpAri::LoadExtension(ByteReader &stream)
{
    TVariable::LoadExtension(stream);
    // Each option is taken as far as the block reaches.
    for (std::uint8_t *option : {&StatOptionA, &StatOptionB, &StatOptionC}) {
        std::uint8_t value = 0;
        if (!stream.readUInt8(value))
            return;
        *option = value;
    }
    std::int32_t size = 0;
    if (!stream.readInt32(size) || size <= 0)
        return;
    QByteArray block;
    if (stream.readBytes(size, block))
        StatOptionD = static_cast<std::uint8_t>(block.at(0));
}
