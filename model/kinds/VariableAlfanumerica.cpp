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

// The three signs typed for a missing answer: filtered, NS and NC. IsSpecial compares whole lines
// with them, and each Set…Code method below refuses some of them as one of the variable's own
// texts.
const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");

} // namespace

// Built through a temporary TTextColumn, so these two free functions and the variable's own column
// share one stored form.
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

// Length1 starts at 150 for a new text variable, whatever the defaults hold.
TVariableAlfanumerica::TVariableAlfanumerica(const QString &name)
    : TVariableFisica(name, VarKind::Alfanumerica)
{
    m_enterText = CurrentVariableDefaults().IntGra;
    Length1 = 150;
}

// ---- values ---------------------------------------------------------------------------------

QString TVariableAlfanumerica::GetValue(int record) const
{
    return m_column.Get(record);
}

void TVariableAlfanumerica::SetValue(int record, const QString &text)
{
    // A negative record changes nothing and does not widen the column.
    if (record < 0)
        return;
    m_column.Set(record, text);
    // Widens by the text's length in UTF-16 units, so setting "abc" asks for at least 3.
    // AppendFromText and InsertFromText skip this step.
    GrowWidth(static_cast<int>(text.size()));
}

bool TVariableAlfanumerica::IsFiltered(int record) const
{
    // The four tests hand the record's line, through m_column.View, to m_special, which holds the
    // texts set by the Set…Code methods.
    return m_special.IsFiltered(m_column.View(record));
}

bool TVariableAlfanumerica::IsNs(int record) const
{
    return m_special.IsNs(m_column.View(record));
}

bool TVariableAlfanumerica::IsNc(int record) const
{
    return m_special.IsNc(m_column.View(record));
}

bool TVariableAlfanumerica::IsBlank(int record) const
{
    return m_special.IsBlank(m_column.View(record));
}

bool TVariableAlfanumerica::IsSpecial(int record) const
{
    // The variable's own texts are not consulted here. With an Ns text of "no sabe", a line "no
    // sabe" passes IsNs but is not special; a line "+" is special.
    const QString line = GetValue(record);
    return line.isEmpty() || line == SignFiltered || line == SignNs || line == SignNc;
}

std::unique_ptr<TIntegerList> TVariableAlfanumerica::FindCodes(int record) const
{
    // Without a code table the list is empty, so GetCodeLabels falls back to the record's raw
    // text.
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
    // A lone space becomes the empty enter text. Any other text, two spaces included, is kept as
    // given.
    m_enterText = text == QLatin1String(" ") ? QString() : text;
}

void TVariableAlfanumerica::SetFilteredCode(const QString &text)
{
    // The filtered text may not be the NC or NS sign. Any other text, "-" included, is taken.
    if (text != SignNc && text != SignNs)
        m_special.Filtered = text;
}

void TVariableAlfanumerica::SetBlankCode(const QString &text)
{
    // The blank text may be "+" but not the NC or filtered sign.
    if (text != SignNc && text != SignFiltered)
        m_special.Blank = text;
}

void TVariableAlfanumerica::SetNsCode(const QString &text)
{
    // The NS text may be its own sign "+" but not "&" or "-".
    if (text != SignNc && text != SignFiltered)
        m_special.Ns = text;
}

void TVariableAlfanumerica::SetNcCode(const QString &text)
{
    // The NC text may be "&" but not "+" or "-".
    if (text != SignNs && text != SignFiltered)
        m_special.Nc = text;
}

// ---- record operations ----------------------------------------------------------------------

int TVariableAlfanumerica::AppendFromText(const QString &text)
{
    return m_column.Append(text);
}

void TVariableAlfanumerica::InsertFromText(int index, const QString &text)
{
    m_column.Insert(index, text);
}

void TVariableAlfanumerica::DeleteRecord(int index)
{
    m_column.Delete(index);
}

void TVariableAlfanumerica::ExchangeRecords(int a, int b)
{
    m_column.Exchange(a, b);
}

void TVariableAlfanumerica::DeleteRecords(int a, int b)
{
    m_column.Delete(a, b);
}

void TVariableAlfanumerica::SetRecordCount(int n)
{
    m_column.Truncate(n);
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableAlfanumerica::SaveToStream(ByteWriter &stream, bool withData)
{
    // The tail follows the base record in a fixed order: enter text, blank, NS, NC and filtered
    // texts, record count, then the lines. LoadFromStream reads them in the same order.
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeString(m_enterText);
    stream.writeString(m_special.Blank);
    stream.writeString(m_special.Ns);
    stream.writeString(m_special.Nc);
    stream.writeString(m_special.Filtered);
    // Without data both the count and the byte size are written as 0, so a reader finds no lines
    // to read or skip.
    stream.writeInt32(withData ? RecordCount() : 0);
    if (withData)
        m_column.WriteStored(stream);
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
    // Checked once, after all seven reads. The variable's texts are assigned only after that, so a
    // failed read leaves the old ones in place.
    if (!stream.ok())
        throw EVariableReadError("text variable: special texts");
    m_enterText = enter;
    m_special.Blank = blank;
    m_special.Ns = ns;
    m_special.Nc = nc;
    m_special.Filtered = filtered;
    // The lines go straight from the file into the column; read without data, they are passed.
    if (size > 0 && !(withData ? m_column.ReadStored(stream, size) : stream.skip(size)))
        throw EVariableReadError("text variable: lines");
    // With data but no lines, the column is emptied so no earlier lines remain.
    if (withData && size <= 0)
        m_column.Clear();
}
