/*
 * Implements the text variable: one QString per record in m_Lines, special answers recognised by
 * their sign or by a configurable text, and the text part of the variable's definition record. On
 * disk the lines form one Windows-1252 block with CR LF after each line, built by JoinStoredLines
 * and split back by SplitStoredLines. After the base class's part, SaveToStream and LoadFromStream
 * must keep the same field order.
 */
#include "model/VariableAlfanumerica.h"

#include "model/Codigo.h"
#include "model/Info.h"
#include "model/Lists.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <algorithm>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
const QByteArray LineEnd("\r\n");

} // namespace

// One byte per character; the last line also gets its CR LF, and an empty list gives an empty
// block.
QByteArray JoinStoredLines(const QStringList &lines)
{
    // Sized once and filled in place: a column may hold millions of lines.
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + LineEnd.size();
    QByteArray bytes(total, Qt::Uninitialized);
    char *out = bytes.data();
    for (const QString &line : lines) {
        for (const QChar c : line)
            *out++ = static_cast<char>(vexaldrin::Cp1252Byte(c));
        for (const char c : LineEnd)
            *out++ = c;
    }
    return bytes;
}

QStringList SplitStoredLines(const QByteArray &bytes)
{
    QStringList lines;
    lines.reserve(bytes.count(LineEnd) + 1);
    qsizetype start = 0;
    // Only CR LF splits, and a final CR LF adds no empty line: "a\r\n\r\nb" gives "a", "" and "b".
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf(LineEnd, start);
        if (end < 0)
            end = bytes.size();
        lines.append(vexaldrin::FromCp1252(bytes.constData() + start, end - start));
        start = end + LineEnd.size();
    }
    return lines;
}

TVariableAlfanumerica::TVariableAlfanumerica(const QString &name)
    : TVariableFisica(name, VarKind::Alfanumerica)
{
    // The initial enter text comes from the current variable defaults, read once at construction.
    m_EnterText = CurrentVariableDefaults().IntGra;
    Length1 = 150;
}

// ---- values ---------------------------------------------------------------------------------

QString TVariableAlfanumerica::GetValue(int record) const
{
    if (record < 0 || record >= RecordCount())
        return QString();
    return m_Lines.at(record);
}

void TVariableAlfanumerica::SetValue(int record, const QString &text)
{
    if (record < 0)
        return;
    // Pads with empty lines up to the record, so SetValue(5, t) on 2 records leaves 6.
    while (RecordCount() <= record)
        m_Lines.append(QString());
    m_Lines[record] = text;
    GrowWidth(static_cast<int>(text.size()));
}

bool TVariableAlfanumerica::IsFiltered(int record) const
{
    const QString line = GetValue(record);
    return line == SignFiltered || line == m_FilteredCodeText;
}

bool TVariableAlfanumerica::IsNs(int record) const
{
    const QString line = GetValue(record);
    return line == SignNs || line == m_NsCodeText;
}

bool TVariableAlfanumerica::IsNc(int record) const
{
    const QString line = GetValue(record);
    return line == SignNc || line == m_NcCodeText;
}

bool TVariableAlfanumerica::IsBlank(int record) const
{
    const QString line = GetValue(record);
    return line.isEmpty() || line == m_BlankCodeText;
}

bool TVariableAlfanumerica::IsSpecial(int record) const
{
    const QString line = GetValue(record);
    // Only the signs and the empty line count here; the configured special texts do not, unlike in
    // IsFiltered, IsNs, IsNc and IsBlank.
    return line.isEmpty() || line == SignFiltered || line == SignNs || line == SignNc;
}

std::unique_ptr<TIntegerList> TVariableAlfanumerica::FindCodes(int record) const
{
    if (!Codes())
        return std::make_unique<TIntegerList>();
    return Codes()->FindByText(GetValue(record));
}

QString TVariableAlfanumerica::GetCodeLabels(int record) const
{
    const std::unique_ptr<TIntegerList> found = FindCodes(record);
    // When no code matches the text, the raw value is shown instead of labels.
    if (found->Count() == 0)
        return GetValue(record);
    QStringList labels;
    for (const std::int32_t index : *found)
        labels.append(GetCodeLabel(index));
    return labels.join(TInfo::ListSeparator());
}

// ---- enter value and special texts ----------------------------------------------------------

void TVariableAlfanumerica::SetEnterValue(const QString &text)
{
    // A single space means no enter text.
    m_EnterText = text == QLatin1String(" ") ? QString() : text;
}

void TVariableAlfanumerica::SetFilteredCode(const QString &text)
{
    // Each special text refuses the signs of the other answers, and a refused text leaves the old
    // one in place: SetFilteredCode("+") changes nothing.
    if (text != SignNc && text != SignNs)
        m_FilteredCodeText = text;
}

void TVariableAlfanumerica::SetBlankCode(const QString &text)
{
    if (text != SignNc && text != SignFiltered)
        m_BlankCodeText = text;
}

void TVariableAlfanumerica::SetNsCode(const QString &text)
{
    if (text != SignNc && text != SignFiltered)
        m_NsCodeText = text;
}

void TVariableAlfanumerica::SetNcCode(const QString &text)
{
    if (text != SignNs && text != SignFiltered)
        m_NcCodeText = text;
}

// ---- record operations ----------------------------------------------------------------------

int TVariableAlfanumerica::AppendFromText(const QString &text)
{
    m_Lines.append(text);
    return RecordCount();
}

void TVariableAlfanumerica::InsertFromText(int index, const QString &text)
{
    if (index < 0)
        return;
    // Pads up to index, so an index equal to RecordCount() appends.
    while (RecordCount() < index)
        m_Lines.append(QString());
    m_Lines.insert(index, text);
}

void TVariableAlfanumerica::DeleteRecord(int index)
{
    if (index < 0 || index >= RecordCount())
        return;
    m_Lines.removeAt(index);
}

void TVariableAlfanumerica::ExchangeRecords(int a, int b)
{
    if (a < 0 || b < 0)
        return;
    while (RecordCount() <= std::max(a, b))
        m_Lines.append(QString());
    m_Lines.swapItemsAt(a, b);
}

void TVariableAlfanumerica::DeleteRecords(int a, int b)
{
    // b is cut to the last record; a range starting past the end removes nothing.
    b = std::min(b, RecordCount() - 1);
    if (a < 0 || b < a)
        return;
    m_Lines.remove(a, b - a + 1);
}

void TVariableAlfanumerica::SetRecordCount(int n)
{
    // Only shrinks; a larger n leaves the records as they are.
    if (n >= 0 && n < RecordCount())
        m_Lines.resize(n);
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableAlfanumerica::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    // Written order: enter, blank, Ns, Nc and filtered texts, then the record count and block size
    // (both 0 without data), then the block.
    stream.writeString(m_EnterText);
    stream.writeString(m_BlankCodeText);
    stream.writeString(m_NsCodeText);
    stream.writeString(m_NcCodeText);
    stream.writeString(m_FilteredCodeText);
    const QByteArray lines = withData ? JoinStoredLines(m_Lines) : QByteArray();
    stream.writeInt32(withData ? RecordCount() : 0);
    stream.writeInt32(static_cast<std::int32_t>(lines.size()));
    stream.writeBytes(lines);
}

void TVariableAlfanumerica::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    QString enter;
    QString blank;
    QString ns;
    QString nc;
    QString filtered;
    std::int32_t count = 0;
    std::int32_t size = 0;
    stream.readString(enter);
    stream.readString(blank);
    stream.readString(ns);
    stream.readString(nc);
    stream.readString(filtered);
    stream.readInt32(count);
    stream.readInt32(size);
    // There is one check after all reads, and the fields change only after it passes, so a failed
    // read leaves the variable's texts as they were.
    if (!stream.ok())
        throw EVariableReadError("text variable: special texts");
    m_EnterText = enter;
    m_BlankCodeText = blank;
    m_NsCodeText = ns;
    m_NcCodeText = nc;
    m_FilteredCodeText = filtered;
    QByteArray bytes;
    // The block is read even without data, which moves the stream past it; only with data does it
    // replace the lines.
    if (size > 0 && !stream.readBytes(size, bytes))
        throw EVariableReadError("text variable: lines");
    // The lines come from the block; the stored record count is not compared with them.
    if (withData)
        m_Lines = SplitStoredLines(bytes);
}
