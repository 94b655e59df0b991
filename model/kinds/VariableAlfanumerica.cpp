// TVariableAlfanumerica, the text variable: values, the enter value and special texts, record
// operations and its definition record's tail.

#include "model/kinds/VariableAlfanumerica.h"

#include "model/rules/Codigo.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");

} // namespace

QByteArray JoinStoredLines(const QStringList &lines)
{
    TTextColumn column;
    column.Assign(lines);
    return column.ToStored();
}

QStringList SplitStoredLines(const QByteArray &bytes)
{
    TTextColumn column;
    column.FromStored(bytes);
    return column.Lines();
}

TVariableAlfanumerica::TVariableAlfanumerica(const QString &name)
    : TVariableFisica(name, VarKind::Alfanumerica)
{
    m_EnterText = CurrentVariableDefaults().IntGra;
    Length1 = 150;
}

// ---- values ---------------------------------------------------------------------------------

QString TVariableAlfanumerica::GetValue(int record) const
{
    return m_Column.Get(record);
}

void TVariableAlfanumerica::SetValue(int record, const QString &text)
{
    if (record < 0)
        return;
    m_Column.Set(record, text);
    GrowWidth(static_cast<int>(text.size()));
}

bool TVariableAlfanumerica::IsFiltered(int record) const
{
    return m_Special.IsFiltered(m_Column.View(record));
}

bool TVariableAlfanumerica::IsNs(int record) const
{
    return m_Special.IsNs(m_Column.View(record));
}

bool TVariableAlfanumerica::IsNc(int record) const
{
    return m_Special.IsNc(m_Column.View(record));
}

bool TVariableAlfanumerica::IsBlank(int record) const
{
    return m_Special.IsBlank(m_Column.View(record));
}

bool TVariableAlfanumerica::IsSpecial(int record) const
{
    const QString line = GetValue(record);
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
    if (found->Count() == 0)
        return GetValue(record);
    return JoinCodeLabels(*found);
}

// ---- enter value and special texts ----------------------------------------------------------

void TVariableAlfanumerica::SetEnterValue(const QString &text)
{
    m_EnterText = text == QLatin1String(" ") ? QString() : text;
}

void TVariableAlfanumerica::SetFilteredCode(const QString &text)
{
    if (text != SignNc && text != SignNs)
        m_Special.Filtered = text;
}

void TVariableAlfanumerica::SetBlankCode(const QString &text)
{
    if (text != SignNc && text != SignFiltered)
        m_Special.Blank = text;
}

void TVariableAlfanumerica::SetNsCode(const QString &text)
{
    if (text != SignNc && text != SignFiltered)
        m_Special.Ns = text;
}

void TVariableAlfanumerica::SetNcCode(const QString &text)
{
    if (text != SignNs && text != SignFiltered)
        m_Special.Nc = text;
}

// ---- record operations ----------------------------------------------------------------------

int TVariableAlfanumerica::AppendFromText(const QString &text)
{
    return m_Column.Append(text);
}

void TVariableAlfanumerica::InsertFromText(int index, const QString &text)
{
    m_Column.Insert(index, text);
}

void TVariableAlfanumerica::DeleteRecord(int index)
{
    m_Column.Delete(index);
}

void TVariableAlfanumerica::ExchangeRecords(int a, int b)
{
    m_Column.Exchange(a, b);
}

void TVariableAlfanumerica::DeleteRecords(int a, int b)
{
    m_Column.Delete(a, b);
}

void TVariableAlfanumerica::SetRecordCount(int n)
{
    m_Column.Truncate(n);
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableAlfanumerica::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeString(m_EnterText);
    stream.writeString(m_Special.Blank);
    stream.writeString(m_Special.Ns);
    stream.writeString(m_Special.Nc);
    stream.writeString(m_Special.Filtered);
    stream.writeInt32(withData ? RecordCount() : 0);
    if (withData)
        m_Column.WriteStored(stream);
    else
        stream.writeInt32(0);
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
    if (!stream.ok())
        throw EVariableReadError("text variable: special texts");
    m_EnterText = enter;
    m_Special.Blank = blank;
    m_Special.Ns = ns;
    m_Special.Nc = nc;
    m_Special.Filtered = filtered;
    // The lines go straight from the file into the column; read without data, they are passed.
    if (size > 0 && !(withData ? m_Column.ReadStored(stream, size) : stream.skip(size)))
        throw EVariableReadError("text variable: lines");
    if (withData && size <= 0)
        m_Column.Clear();
}
