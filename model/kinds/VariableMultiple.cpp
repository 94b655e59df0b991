// TVariableMultiple, the multiple-response variable: a record's code lists, special answers,
// codes, record operations and its definition record's tail.

#include "model/kinds/VariableMultiple.h"

#include "model/rules/Codigo.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// The signs a line holds for the three typed special answers; an empty line is the blank answer.
// GetValueList maps "-", "+" and "&" to -5, -3 and -4, and SetValueList maps them back.
const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
// Stored lines always use ";" between codes. WriteStored and ReadStored convert between it and the
// regional list separator, so a study reads the same under any locale.
const QString FileSeparator = QStringLiteral(";");

} // namespace

TVariableMultiple::TVariableMultiple(const QString &name) : TVariableFisica(name, VarKind::Multiple)
{
    // The enter text and the three option flags come from the current new-variable defaults, with
    // each flag stored as 1 or 0.
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    m_enterText = defaults.IntGra;
    MultOptionA = defaults.MulMitMen ? 1 : 0;
    MultOptionB = defaults.MulBasMen ? 1 : 0;
    MultOptionC = defaults.MulPerBR ? 1 : 0;
}

// ---- codes of a record ----------------------------------------------------------------------

std::unique_ptr<TIntegerList> TVariableMultiple::GetValueList(int record) const
{
    auto list = std::make_unique<TIntegerList>();
    if (record < 0 || record >= RecordCount())
        return list;
    // Trimming both ends makes a line of spaces count as empty, so it reads as [-2] like a truly
    // empty one.
    QString line = m_column.Get(record);
    TrimLeftInPlace(line);
    TrimRightInPlace(line);
    if (line.isEmpty())
        list->Add(-2);
    else if (line == SignNs)
        list->Add(-3);
    else if (line == SignNc)
        list->Add(-4);
    else if (line == SignFiltered)
        list->Add(-5);
    else {
        // Each part goes through StrToInt, so a part that is not an integer throws EConvertError
        // out of this method. For example, "3;7" with ";" as the separator gives [3, 7].
        for (const QString &part : line.split(TMisc::GetListSeparator()))
            list->Add(vexaldrin::StrToInt(part));
    }
    return list;
}

void TVariableMultiple::SetValueList(int record, const TIntegerList &list)
{
    if (record < 0)
        return;
    const QString separator = TMisc::GetListSeparator();
    // Each number is followed by a separator. A special code discards everything built so far and
    // puts its sign in its place, and -2 leaves the line empty.
    QString line;
    for (const std::int32_t code : list) {
        switch (code) {
        case -5: line = SignFiltered; break;
        case -4: line = SignNc; break;
        case -3: line = SignNs; break;
        case -2: line.clear(); break;
        default: line += QString::number(code) + separator; break;
        }
    }
    // For [3, 7] with ";" the loop builds "3;7;", and the chop removes the trailing separator to
    // give "3;7". A lone sign such as "&" has size 1, so it is kept whole.
    TrimLeftInPlace(line);
    TrimRightInPlace(line);
    if (line.size() > 1)
        line.chop(1);
    m_column.Set(record, line);
    // The column's width only grows, to fit the longest line stored.
    GrowWidth(static_cast<int>(line.size()));
}

std::int32_t TVariableMultiple::GetFirstCode(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    // GetValueList returns an empty list only for a record outside the column, and then -2 is
    // returned.
    return list->Count() > 0 ? list->Get(0) : -2;
}

void TVariableMultiple::SetCellNumber(int record, double value)
{
    std::int32_t integer = 0;
    // When NearestInteger reports no integer, the empty text is stored, which reads back as blank
    // [-2].
    SetValueFromText(record, NearestInteger(value, integer) ? QString::number(integer) : QString());
}

void TVariableMultiple::SetValueFromText(int record, const QString &text)
{
    if (record < 0)
        return;
    // A lone "," is taken as the Nc sign. Any other text is stored without checking that it reads
    // as codes.
    m_column.Set(record, text == QLatin1String(",") ? SignNc : text);
    GrowWidth(static_cast<int>(text.size()));
}

QString TVariableMultiple::GetValueText(int record) const
{
    const QString line = m_column.Get(record);
    // Under the standard codes the special texts are the signs themselves, so no mapping is
    // needed.
    if (m_standardCodes)
        return line;
    // The texts are tried in order. For example, with the Ns text set to "99", a line "99" shows
    // as "+", and a line equal to the Blank text shows as empty.
    if (line == m_special.Ns)
        return SignNs;
    if (line == m_special.Nc)
        return SignNc;
    if (line == m_special.Filtered)
        return SignFiltered;
    if (line == m_special.Blank)
        return QString();
    return line;
}

QString TVariableMultiple::GetStoredText(int record) const
{
    // The raw line, with none of the variable's own special texts mapped to signs.
    return m_column.Get(record);
}

QString TVariableMultiple::KeepDefinedCodes(const QString &text) const
{
    const QString separator = TMisc::GetListSeparator();
    QStringList kept;
    // Parts that are integers and have a label are kept. For example, "1;x;4" with a label only
    // for 4 gives "4". When no part qualifies, the original text is returned unchanged.
    for (const QString &part : text.split(separator)) {
        int value = 0;
        if (vexaldrin::TryStrToInt(part, value) && !FindLabelByText(part).isEmpty())
            kept.append(part);
    }
    return kept.isEmpty() ? text : kept.join(separator);
}

// ---- special answers ------------------------------------------------------------------------

bool TVariableMultiple::IsFiltered(int record) const
{
    return m_special.IsFiltered(m_column.View(record));
}

bool TVariableMultiple::IsNs(int record) const
{
    return m_special.IsNs(m_column.View(record));
}

bool TVariableMultiple::IsNc(int record) const
{
    return m_special.IsNc(m_column.View(record));
}

bool TVariableMultiple::IsBlank(int record) const
{
    return m_special.IsBlank(m_column.View(record));
}

bool TVariableMultiple::IsSpecial(int record) const
{
    // Outside the column nothing is special. Inside it, an empty line, any typed sign or any of
    // the variable's own four texts counts as special.
    if (record < 0 || record >= RecordCount())
        return false;
    const TTextView line = m_column.View(record);
    return line.isEmpty() || line == SignNs || line == SignNc || line == SignFiltered ||
           line == m_special.Ns || line == m_special.Nc || line == m_special.Filtered ||
           line == m_special.Blank;
}

void TVariableMultiple::SetFilteredCode(const QString &text)
{
    m_special.Filtered = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::SetBlankCode(const QString &text)
{
    m_special.Blank = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::SetNsCode(const QString &text)
{
    m_special.Ns = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::SetNcCode(const QString &text)
{
    m_special.Nc = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::RecomputeStandardCodes()
{
    // GetValueText uses this flag to skip its comparisons. Each Set*Code call above keeps the flag
    // current.
    m_standardCodes = m_special.Ns == SignNs && m_special.Nc == SignNc &&
                      m_special.Filtered == SignFiltered && m_special.Blank.isEmpty();
}

// ---- codes ----------------------------------------------------------------------------------

std::unique_ptr<TIntegerList> TVariableMultiple::FindCodes(int record) const
{
    auto found = std::make_unique<TIntegerList>();
    // A variable with no code list finds no codes.
    if (!Codes())
        return found;
    std::unique_ptr<TIntegerList> values;
    try {
        values = GetValueList(record);
    } catch (const vexaldrin::EConvertError &) {
        // A line that is not a list of codes holds none of them.
        return found;
    }
    for (const std::int32_t value : *values) {
        // FindByValue gives the indexes of the codes holding the value, and IndexOf keeps each
        // index once. For example, values [2, 5], where code 0 holds 2 and 5 and code 1 holds 5,
        // give [0, 1].
        const std::unique_ptr<TIntegerList> codes = Codes()->FindByValue(value);
        for (const std::int32_t index : *codes) {
            if (found->IndexOf(index) < 0)
                found->Add(index);
        }
    }
    return found;
}

QString TVariableMultiple::GetCodeLabels(int record) const
{
    const std::unique_ptr<TIntegerList> found = FindCodes(record);
    // A line with no matching code shows its own text instead of labels.
    if (found->Count() == 0)
        return GetValueText(record);
    return JoinCodeLabels(*found);
}

// ---- record operations ----------------------------------------------------------------------

bool TVariableMultiple::EnsureCount(int n)
{
    return m_column.EnsureCount(n);
}

int TVariableMultiple::AppendFromText(const QString &text)
{
    return m_column.Append(text);
}

void TVariableMultiple::InsertFromText(int index, const QString &text)
{
    m_column.Insert(index, text);
}

void TVariableMultiple::DeleteRecord(int index)
{
    m_column.Delete(index);
}

void TVariableMultiple::ExchangeRecords(int a, int b)
{
    m_column.Exchange(a, b);
}

void TVariableMultiple::DeleteRecords(int a, int b)
{
    m_column.Delete(a, b);
}

void TVariableMultiple::SetRecordCount(int n)
{
    // Truncate only shortens the column; it never adds lines.
    m_column.Truncate(n);
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableMultiple::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    // LoadFromStream reads these fields in this same order.
    stream.writeString(m_enterText);
    stream.writeString(m_special.Ns);
    stream.writeString(m_special.Nc);
    stream.writeString(m_special.Filtered);
    stream.writeString(m_special.Blank);
    stream.writeInt32(m_excludedCodes.Count());
    for (const std::int32_t code : m_excludedCodes)
        stream.writeInt32(code);
    stream.writeUInt8(MultOptionA);
    stream.writeUInt8(MultOptionB);
    stream.writeUInt8(MultOptionC);
    // Saved without data, a count of 0 is written and no lines follow.
    const int count = withData ? RecordCount() : 0;
    stream.writeInt32(count);
    if (count <= 0)
        return;
    // LoadFromStream expects a byte size and then the lines at this point.
    m_column.WriteStored(stream, TMisc::GetListSeparator(), FileSeparator);
}

void TVariableMultiple::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    QString enter;
    QString ns;
    QString nc;
    QString filtered;
    QString blank;
    std::int32_t excluded = 0;
    // The texts and the count are read into locals, so a failed read throws before any member
    // changes.
    stream.readString(enter);
    stream.readString(ns);
    stream.readString(nc);
    stream.readString(filtered);
    stream.readString(blank);
    stream.readInt32(excluded);
    // CanHold checks that the stream still has room for that many 4-byte codes before the loop
    // reads them.
    if (!stream.ok() || !stream.CanHold(excluded, 4))
        throw EVariableReadError("multiple variable: special texts");
    m_enterText = enter;
    m_special.Ns = ns;
    m_special.Nc = nc;
    m_special.Filtered = filtered;
    m_special.Blank = blank;
    RecomputeStandardCodes();
    m_excludedCodes.Clear();
    // The reads in this loop are not checked one by one; a failure shows up in the ok() test after
    // the options.
    for (std::int32_t i = 0; i < excluded; ++i) {
        std::int32_t code = 0;
        stream.readInt32(code);
        m_excludedCodes.Add(code);
    }
    std::int32_t count = 0;
    stream.readUInt8(MultOptionA);
    stream.readUInt8(MultOptionB);
    stream.readUInt8(MultOptionC);
    stream.readInt32(count);
    if (!stream.ok())
        throw EVariableReadError("multiple variable: options");
    // Read with its data, the column is the file's, also when the file holds no record.
    if (withData)
        m_column.Clear();
    // A count of 0 or less means the file holds no size field and no lines.
    if (count <= 0)
        return;
    std::int32_t size = 0;
    if (!stream.readInt32(size))
        throw EVariableReadError("multiple variable: lines");
    // A non-positive size leaves the column as cleared above, or untouched when read without data.
    if (size <= 0)
        return;
    // The lines go straight from the file into the column; read without data, they are passed.
    if (!(withData ? m_column.ReadStored(stream, size, FileSeparator, TMisc::GetListSeparator())
                   : stream.skip(size)))
        throw EVariableReadError("multiple variable: lines");
}
