// TVariableEntera and the categorical kind: the integer column, values and texts, special codes
// and record operations.

#include "model/kinds/VariableEntera.h"

#include "model/kinds/ExpressionNumbers.h"
#include "model/rules/Codigo.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <algorithm>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");

QString IntegerText(std::int32_t value)
{
    return QString::number(value);
}

} // namespace

// ---- creation -------------------------------------------------------------------------------

TVariableEntera::TVariableEntera(const QString &name, std::uint8_t kind)
    : TDictionaryColumnKind(name, kind, IntEmptyValue,
                            TIntegerCodes{IntFilteredValue, IntNsValue, IntNcValue, IntEmptyValue})
{
    // The new variable's empty-entry value comes from the current defaults' IntGra text; when that
    // text is not an integer, the no-answer value is used instead.
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    int enter = 0;
    m_enterValue = vexaldrin::TryStrToInt(defaults.IntGra, enter) ? enter : IntNcValue;
    CarriedByte = 0;
}

TVariableEntera::~TVariableEntera() = default;

TVariableCatNom::TVariableCatNom(const QString &name) : TVariableEntera(name, VarKind::CatNom)
{
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    // Each statistics option becomes 1 or 0 from the matching boolean in the current defaults.
    StatOptionA = defaults.EstBasMit ? 1 : 0;
    StatOptionB = defaults.EstBasDes ? 1 : 0;
    StatOptionC = defaults.EstBasBas ? 1 : 0;
    StatOptionD = defaults.EstNom ? 1 : 0;
}

// ---- the column -----------------------------------------------------------------------------

void TVariableEntera::SetValue(int record, std::int32_t value)
{
    // A negative record is ignored, so nothing is stored and Modified stays as it was.
    if (record < 0)
        return;
    m_column.Set(record, value);
    Modified = true;
}

void TVariableEntera::SetRecordCount(int n)
{
    m_column.Resize(n);
}

// The empty text, the seven one-character signs, or a non-negative integer count as valid; for
// example "12" passes and "-3" fails.
bool TVariableEntera::IsValidText(const QString &text)
{
    static const QStringList signs = {QString(),           QStringLiteral("&"), QStringLiteral("-"),
                                      QStringLiteral(" "), QStringLiteral("+"), QStringLiteral(","),
                                      QStringLiteral(".")};
    if (text.isEmpty() || signs.contains(text))
        return true;
    int value = 0;
    return vexaldrin::TryStrToInt(text, value) && value >= 0;
}

void TVariableEntera::SetCellNumber(int record, double value)
{
    std::int32_t integer = 0;
    // When NearestInteger finds no integer for the double, the cell is stored as the empty value
    // rather than left unchanged.
    SetValue(record, NearestInteger(value, integer) ? integer : IntEmptyValue);
}

void TVariableEntera::SetValueFromText(int record, const QString &text)
{
    if (record < 0)
        return;
    // The texts IsValidText accepts, each read once.
    std::int32_t value = IntEmptyValue;
    // Two or more characters must form an integer of zero or more, so "-5" and "ab" return here
    // and store nothing. One character is mapped directly: "+" gives no-answer-known -3, and "&",
    // "," and "." all give -4. The empty text keeps the initial empty value -2.
    if (text.size() >= 2) {
        int number = 0;
        if (!vexaldrin::TryStrToInt(text, number) || number < 0)
            return;
        value = number;
    } else if (text.size() == 1) {
        const QChar c = text.at(0);
        if (c == QLatin1Char('+'))
            value = IntNsValue;
        else if (c == QLatin1Char('&') || c == QLatin1Char(',') || c == QLatin1Char('.'))
            value = IntNcValue;
        else if (c == QLatin1Char('-'))
            value = IntFilteredValue;
        else if (c == QLatin1Char(' '))
            value = IntEmptyValue;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = c.unicode() - '0';
        else
            return;
    }
    SetValue(record, value);
    // Runs only after a valid text has been stored, and widens by the text's length, e.g. 3 for
    // "123" and 0 for the empty text.
    GrowWidth(static_cast<int>(text.size()));
}

QString TVariableEntera::GetValueText(int record) const
{
    const std::int32_t value = GetValue(record);
    // A negative value always shows as the built-in sign from the codes, whatever the remapping.
    if (value < 0)
        return m_special.BuiltInSign(value);
    // With standard codes, a non-negative value is just its number. Otherwise the codes are
    // checked in the order filtered, Ns, Nc, blank before falling back to the number.
    if (m_special.Standard)
        return IntegerText(value);
    if (value == m_special.Filtered)
        return SignFiltered;
    if (value == m_special.Ns)
        return SignNs;
    if (value == m_special.Nc)
        return SignNc;
    if (value == m_special.Blank)
        return QString();
    return IntegerText(value);
}

// The built-in special values lie below the values the fast path of the numbers lets through.
static_assert(IntEmptyValue < -1 && IntNsValue < -1 && IntNcValue < -1 && IntFilteredValue < -1);

double TVariableEntera::ReadNumber(int record) const
{
    // Goes through the same IntegerExpressionNumber conversion as ReadNumbers, so a single read
    // and a listed read of a record give the same number.
    return IntegerExpressionNumber(m_special, GetValue(record));
}

void TVariableEntera::ReadNumbers(const std::int32_t *records, int count, double *numbers) const
{
    // Each listed record's stored integer is converted with the variable's current codes into the
    // caller's numbers array.
    m_column.ConvertListedRecords(records, count, numbers, [this](std::int32_t value) {
        return IntegerExpressionNumber(m_special, value);
    });
}

// As GetValueText reads, without making the text.
TCellSign TVariableEntera::GetCellSign(int record) const
{
    const std::int32_t value = GetValue(record);
    if (value < 0)
        return BuiltInCellSign(m_special, value);
    if (m_special.Standard)
        return TCellSign::Other;
    if (value == m_special.Filtered)
        return TCellSign::Filtered;
    // Ns and Nc codes report Other, unlike a filtered or blank code.
    if (value == m_special.Ns || value == m_special.Nc)
        return TCellSign::Other;
    return value == m_special.Blank ? TCellSign::Empty : TCellSign::Other;
}

QString TVariableEntera::GetStoredText(int record) const
{
    const std::int32_t value = GetValue(record);
    // Remapped codes are not consulted here. A code stored as 7 shows "7" even when 7 stands for
    // no answer on screen.
    if (value >= 0)
        return IntegerText(value);
    return m_special.BuiltInSign(value);
}

// ---- special values -------------------------------------------------------------------------

bool TVariableEntera::IsFiltered(int record) const
{
    return m_special.IsFiltered(GetValue(record));
}

bool TVariableEntera::IsNs(int record) const
{
    return m_special.IsNs(GetValue(record));
}

bool TVariableEntera::IsNc(int record) const
{
    return m_special.IsNc(GetValue(record));
}

bool TVariableEntera::IsBlank(int record) const
{
    const std::int32_t value = GetValue(record);
    // A stored -1 is treated as blank as well as the codes' own blank value.
    return m_special.IsBlank(value) || value == -1;
}

bool TVariableEntera::IsSpecial(int record) const
{
    const std::int32_t value = GetValue(record);
    // All four built-in values lie below -1, so they count as special. A stored -1 is blank but
    // not special unless the codes name it.
    return value < -1 || m_special.IsCode(value);
}

// ---- value of an empty entry ----------------------------------------------------------------

QString TVariableEntera::GetEnterValue() const
{
    switch (m_enterValue) {
    case IntNsValue: return SignNs;
    case IntNcValue: return SignNc;
    case IntFilteredValue: return SignFiltered;
    case IntEmptyValue: return QString();
    // Any value that is not built-in shows as its number, including a negative one such as -1.
    default: return IntegerText(m_enterValue);
    }
}

void TVariableEntera::SetEnterValue(const QString &text)
{
    // A built-in sign is tried first. Otherwise any integer, negative ones included, is accepted,
    // and other text leaves the value unchanged.
    if (m_special.BuiltInValue(text, m_enterValue))
        return;
    int value = 0;
    if (vexaldrin::TryStrToInt(text, value))
        m_enterValue = value;
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableEntera::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeInt32(m_enterValue);
    m_special.Save(stream);
    stream.writeUInt8(CarriedByte);
    // The mode byte is 1 for a compact column and 0 for a raw one, and LoadFromStream rejects any
    // other byte.
    stream.writeUInt8(m_column.Compact() ? 1 : 0);
    stream.writeInt32(CarriedCode);
    m_column.Save(stream, withData);
}

void TVariableEntera::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    std::int32_t enter = 0;
    // The enter value and codes are read into locals and committed only after the stream check, so
    // a failed read throws without changing them.
    TIntegerCodes codes = m_special;
    std::uint8_t mode = 0;
    std::int32_t count = 0;
    stream.readInt32(enter);
    codes.Load(stream);
    stream.readUInt8(CarriedByte);
    stream.readUInt8(mode);
    stream.readInt32(CarriedCode);
    // The column's record count is the next int32 after CarriedCode, read before the column data
    // itself.
    stream.readInt32(count);
    if (!stream.ok())
        throw EVariableReadError("integer variable: codes");
    // Only the two modes exist; another byte would leave the record's width unknown.
    if (mode > 1)
        throw EVariableReadError("integer variable: column mode");
    m_enterValue = enter;
    m_special = codes;

    const bool compact = mode == 1;
    if (!withData) {
        // The definition of another study: its column is passed over and ours stays as it is.
        m_scratchMode = mode;
        TIntegerColumn::Skip(stream, compact, count, "integer variable: column");
        return;
    }
    m_column.Load(stream, compact, count, "integer variable: column");
}

// ---- extension block tail -------------------------------------------------------------------

void TVariableEntera::SaveEnteraExtension(ByteWriter &stream)
{
    // The integer tail is a size of 1 followed by that single byte.
    stream.writeInt32(1);
    stream.writeUInt8(StatOptionD);
}

void TVariableEntera::LoadEnteraExtension(ByteReader &stream)
{
    std::int32_t size = 0;
    // A missing or non-positive size leaves StatOptionD as it was. With a larger block, only its
    // first byte is used.
    if (!stream.readInt32(size) || size <= 0)
        return;
    QByteArray block;
    if (stream.readBytes(size, block))
        StatOptionD = static_cast<std::uint8_t>(block.at(0));
}

void TVariableEntera::SaveExtension(ByteWriter &stream)
{
    TVariableFisica::SaveExtension(stream);
    SaveEnteraExtension(stream);
}

void TVariableEntera::LoadExtension(ByteReader &stream)
{
    TVariableFisica::LoadExtension(stream);
    LoadEnteraExtension(stream);
}

void TVariableCatNom::SaveExtension(ByteWriter &stream)
{
    TVariableEntera::SaveExtension(stream);
    stream.writeUInt8(StatOptionA);
    stream.writeUInt8(StatOptionB);
    stream.writeUInt8(StatOptionC);
    // The block holds the base part, the integer tail, the three options, then the integer tail
    // again; LoadExtension reads it in the same order.
    SaveEnteraExtension(stream);
}

void TVariableCatNom::LoadExtension(ByteReader &stream)
{
    TVariableEntera::LoadExtension(stream);
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    // Reading stops at the first byte the block lacks, so the options not yet read keep their
    // constructor defaults.
    if (!stream.readUInt8(a))
        return;
    StatOptionA = a;
    if (!stream.readUInt8(b))
        return;
    StatOptionB = b;
    if (!stream.readUInt8(c))
        return;
    StatOptionC = c;
    LoadEnteraExtension(stream);
}
