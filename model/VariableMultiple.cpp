/*
 * Holds a column of text lines, one per record, where each line is empty, one of the sign texts,
 * or a list of integer codes separated by the current list separator. GetValueList parses a line
 * into integers, turning the empty line and the three signs into -2 to -5, and SetValueList builds
 * a line back from such a list. Four custom special texts, set without checks, let other lines be
 * shown and tested as specials, with m_StandardCodes caching whether all four are the defaults. On
 * a stream the lines are stored with ';' as the separator in one length-prefixed byte block, and
 * the separator is swapped back when read.
 */
#include "model/VariableMultiple.h"

#include "model/Codigo.h"
#include "model/Info.h"
#include "model/Misc.h"
#include "model/StrUtils.h"
#include "model/VariableAlfanumerica.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <algorithm>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
// Separator used for the codes inside lines on the stream, whatever the current list separator is.
const QString FileSeparator = QStringLiteral(";");

void ReplaceSeparator(QStringList &lines, const QString &from, const QString &to)
{
    // Equal separators need no pass.
    if (from == to)
        return;
    for (QString &line : lines)
        line.replace(from, to);
}

} // namespace

TVariableMultiple::TVariableMultiple(const QString &name) : TVariableFisica(name, VarKind::Multiple)
{
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    // The entry text is taken as it is, without the integer check that the integer column makes.
    m_EnterText = defaults.IntGra;
    MultOptionA = defaults.MulMitMen ? 1 : 0;
    MultOptionB = defaults.MulBasMen ? 1 : 0;
    MultOptionC = defaults.MulPerBR ? 1 : 0;
}

QString TVariableMultiple::Line(int record) const
{
    // Out-of-range records read as an empty line, which IsBlank counts as blank.
    if (record < 0 || record >= RecordCount())
        return QString();
    return m_Lines.at(record);
}

// ---- codes of a record ----------------------------------------------------------------------

std::unique_ptr<TIntegerList> TVariableMultiple::GetValueList(int record) const
{
    auto list = std::make_unique<TIntegerList>();
    if (record < 0 || record >= RecordCount())
        return list;
    // The line is trimmed before matching. The signs give -3 for '+', -4 for '&' and -5 for '-',
    // and an empty line gives -2. Any other line is split on the list separator and each part
    // converted by StrToInt; FindCodes treats an EConvertError from here as a line with no codes.
    // Example: with separator ',', "3,7" gives {3, 7}.
    QString line = m_Lines.at(record);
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
    QString line;
    // A special code replaces everything built so far, and later codes append after it; each
    // ordinary code is followed by the separator. Example: with ',', {3, 7} builds "3,7,", which
    // becomes "3,7" below, and {-3} gives "+".
    for (const std::int32_t code : list) {
        switch (code) {
        case -5: line = SignFiltered; break;
        case -4: line = SignNc; break;
        case -3: line = SignNs; break;
        case -2: line.clear(); break;
        default: line += QString::number(code) + separator; break;
        }
    }
    TrimLeftInPlace(line);
    TrimRightInPlace(line);
    // One trailing character is cut only when the line is longer than one character, so a lone
    // sign survives.
    if (line.size() > 1)
        line.chop(1);
    // Records up to this one are first created as empty lines.
    EnsureCount(record + 1);
    m_Lines[record] = line;
    GrowWidth(static_cast<int>(line.size()));
}

std::int32_t TVariableMultiple::GetFirstCode(int record) const
{
    const std::unique_ptr<TIntegerList> list = GetValueList(record);
    // An out-of-range record returns -2, the same as an empty line.
    return list->Count() > 0 ? list->Get(0) : -2;
}

void TVariableMultiple::SetValueFromText(int record, const QString &text)
{
    if (record < 0)
        return;
    EnsureCount(record + 1);
    // A lone ',' is stored as the Nc sign; any other text is stored as given, without checks.
    m_Lines[record] = text == QLatin1String(",") ? SignNc : text;
    GrowWidth(static_cast<int>(text.size()));
}

QString TVariableMultiple::GetValueText(int record) const
{
    const QString line = Line(record);
    // Custom texts are compared with the whole line, and only when the codes are not all at their
    // defaults.
    if (m_StandardCodes)
        return line;
    if (line == m_NsCodeText)
        return SignNs;
    if (line == m_NcCodeText)
        return SignNc;
    if (line == m_FilteredCodeText)
        return SignFiltered;
    if (line == m_BlankCodeText)
        return QString();
    return line;
}

QString TVariableMultiple::GetStoredText(int record) const
{
    // The line exactly as stored, without mapping the custom texts.
    return Line(record);
}

QString TVariableMultiple::KeepDefinedCodes(const QString &text) const
{
    const QString separator = TMisc::GetListSeparator();
    QStringList kept;
    for (const QString &part : text.split(separator)) {
        int value = 0;
        // Keeps the parts that are integers and have a label. If none survives, the original text
        // is returned unchanged instead of an empty one.
        if (vexaldrin::TryStrToInt(part, value) && !FindLabelByText(part).isEmpty())
            kept.append(part);
    }
    return kept.isEmpty() ? text : kept.join(separator);
}

// ---- special answers ------------------------------------------------------------------------

bool TVariableMultiple::IsFiltered(int record) const
{
    const QString line = Line(record);
    return line == SignFiltered || line == m_FilteredCodeText;
}

bool TVariableMultiple::IsNs(int record) const
{
    const QString line = Line(record);
    return line == SignNs || line == m_NsCodeText;
}

bool TVariableMultiple::IsNc(int record) const
{
    const QString line = Line(record);
    return line == SignNc || line == m_NcCodeText;
}

bool TVariableMultiple::IsBlank(int record) const
{
    const QString line = Line(record);
    // An out-of-range record also counts as blank, because Line gives empty text for it.
    return line.isEmpty() || line == m_BlankCodeText;
}

bool TVariableMultiple::IsSpecial(int record) const
{
    // Unlike IsBlank, an out-of-range record is not special.
    if (record < 0 || record >= RecordCount())
        return false;
    const QString &line = m_Lines.at(record);
    return line.isEmpty() || line == SignNs || line == SignNc || line == SignFiltered ||
           line == m_NsCodeText || line == m_NcCodeText || line == m_FilteredCodeText ||
           line == m_BlankCodeText;
}

void TVariableMultiple::SetFilteredCode(const QString &text)
{
    // Any text is accepted, including the sign of another special.
    m_FilteredCodeText = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::SetBlankCode(const QString &text)
{
    m_BlankCodeText = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::SetNsCode(const QString &text)
{
    m_NsCodeText = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::SetNcCode(const QString &text)
{
    m_NcCodeText = text;
    RecomputeStandardCodes();
}

void TVariableMultiple::RecomputeStandardCodes()
{
    // The defaults are the three signs and an empty blank text.
    m_StandardCodes = m_NsCodeText == SignNs && m_NcCodeText == SignNc &&
                      m_FilteredCodeText == SignFiltered && m_BlankCodeText.isEmpty();
}

// ---- codes ----------------------------------------------------------------------------------

std::unique_ptr<TIntegerList> TVariableMultiple::FindCodes(int record) const
{
    auto found = std::make_unique<TIntegerList>();
    if (!Codes())
        return found;
    std::unique_ptr<TIntegerList> values;
    try {
        // A line that is only a sign converts to a negative code, which is looked up like any
        // other value.
        values = GetValueList(record);
    } catch (const vexaldrin::EConvertError &) {
        // A line that is not a list of codes holds none of them.
        return found;
    }
    // Indices of matching codes are gathered value by value, without duplicates, in order of first
    // match. Example: values {3, 7} that both match code 2 give {2}.
    for (const std::int32_t value : *values) {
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
    if (found->Count() == 0)
        return GetValueText(record);
    QStringList labels;
    for (const std::int32_t index : *found)
        labels.append(GetCodeLabel(index));
    return labels.join(TInfo::ListSeparator());
}

// ---- record operations ----------------------------------------------------------------------

bool TVariableMultiple::EnsureCount(int n)
{
    // Returns true only when lines were appended; each new line is empty.
    if (RecordCount() >= n)
        return false;
    while (RecordCount() < n)
        m_Lines.append(QString());
    return true;
}

int TVariableMultiple::AppendFromText(const QString &text)
{
    // Appends without validation and returns the new record count.
    m_Lines.append(text);
    return RecordCount();
}

void TVariableMultiple::InsertFromText(int index, const QString &text)
{
    if (index < 0)
        return;
    // A gap before the insert position is filled with empty lines, so inserting past the end still
    // places the text at index.
    EnsureCount(index);
    m_Lines.insert(index, text);
}

void TVariableMultiple::DeleteRecord(int index)
{
    if (index < 0 || index >= RecordCount())
        return;
    m_Lines.removeAt(index);
}

void TVariableMultiple::ExchangeRecords(int a, int b)
{
    if (a < 0 || b < 0)
        return;
    // Missing records up to the larger index are created as empty lines before the swap.
    EnsureCount(std::max(a, b) + 1);
    m_Lines.swapItemsAt(a, b);
}

void TVariableMultiple::DeleteRecords(int a, int b)
{
    // The range is inclusive and clamped to the last record; nothing is deleted for a start below
    // zero or past the end.
    b = std::min(b, RecordCount() - 1);
    if (a < 0 || b < a)
        return;
    m_Lines.remove(a, b - a + 1);
}

void TVariableMultiple::SetRecordCount(int n)
{
    // Only shrinks; a larger or negative count is ignored.
    if (n >= 0 && n < RecordCount())
        m_Lines.resize(n);
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableMultiple::SaveToStream(ByteWriter &stream, bool withData)
{
    // Layout after the base record: the enter text, the Ns, Nc, filtered and blank texts, the
    // excluded-code count and codes, three option bytes and the record count. With data, a byte
    // count and the joined lines follow.
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeString(m_EnterText);
    stream.writeString(m_NsCodeText);
    stream.writeString(m_NcCodeText);
    stream.writeString(m_FilteredCodeText);
    stream.writeString(m_BlankCodeText);
    stream.writeInt32(m_ExcludedCodes.Count());
    for (const std::int32_t code : m_ExcludedCodes)
        stream.writeInt32(code);
    stream.writeUInt8(MultOptionA);
    stream.writeUInt8(MultOptionB);
    stream.writeUInt8(MultOptionC);
    const int count = withData ? RecordCount() : 0;
    stream.writeInt32(count);
    if (count <= 0)
        return;
    // A copy is converted, so the column itself keeps the current separator.
    QStringList lines = m_Lines;
    ReplaceSeparator(lines, TMisc::GetListSeparator(), FileSeparator);
    const QByteArray bytes = JoinStoredLines(lines);
    stream.writeInt32(static_cast<std::int32_t>(bytes.size()));
    stream.writeBytes(bytes);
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
    stream.readString(enter);
    stream.readString(ns);
    stream.readString(nc);
    stream.readString(filtered);
    stream.readString(blank);
    stream.readInt32(excluded);
    // The excluded count must fit in the stream at 4 bytes each before the loop reads them.
    if (!stream.ok() || !stream.CanHold(excluded, 4))
        throw EVariableReadError("multiple variable: special texts");
    m_EnterText = enter;
    m_NsCodeText = ns;
    m_NcCodeText = nc;
    m_FilteredCodeText = filtered;
    m_BlankCodeText = blank;
    RecomputeStandardCodes();
    m_ExcludedCodes.Clear();
    for (std::int32_t i = 0; i < excluded; ++i) {
        std::int32_t code = 0;
        stream.readInt32(code);
        m_ExcludedCodes.Add(code);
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
        m_Lines.clear();
    if (count <= 0)
        return;
    std::int32_t size = 0;
    QByteArray bytes;
    // The line block is read even without data, so the stream moves past it, and is then dropped.
    if (!stream.readInt32(size) || (size > 0 && !stream.readBytes(size, bytes)))
        throw EVariableReadError("multiple variable: lines");
    if (!withData)
        return;
    // The separator is converted back from ';' to the current list separator.
    m_Lines = SplitStoredLines(bytes);
    ReplaceSeparator(m_Lines, FileSeparator, TMisc::GetListSeparator());
}
