/*
 * Holds an integer column with one value per record, in one of two layouts: compact, with one byte
 * per record indexing a TListaEnteros dictionary, or raw, with a 32-bit integer per record.
 * RecordCount, ReadValue and StoreValue choose the vector from m_DictionaryMode, and every other
 * method reaches the column through them or through the same mode test. A compact column turns raw
 * once its dictionary reaches MaxCompactValues, and it only becomes compact again through
 * LoadFromStream. Text entry maps single signs to the internal special values, and four
 * configurable codes let stored numbers be shown and tested as those specials, with
 * m_StandardCodes caching whether all four are at their defaults. The definition record and the
 * extension block are read in the same order they are written, and TVariableCatNom adds three
 * statistics options to the extension.
 */
#include "model/VariableEntera.h"

#include "model/Codigo.h"
#include "model/Info.h"
#include "model/Lists.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <algorithm>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// A compact column never codes more distinct values than this: the next store turns it raw.
constexpr int MaxCompactValues = 255;

// Text signs for the filtered, Ns and Nc specials; the blank special reads and writes as empty
// text.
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
    : TVariableFisica(name, kind), m_Dictionary(std::make_unique<TListaEnteros>())
{
    // The default entry value comes from the new-variable defaults as text; text that does not
    // parse as an integer falls back to IntNcValue.
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    int enter = 0;
    m_EnterValue = vexaldrin::TryStrToInt(defaults.IntGra, enter) ? enter : IntNcValue;
    CarriedByte = 0;
}

TVariableEntera::~TVariableEntera() = default;

TVariableCatNom::TVariableCatNom(const QString &name) : TVariableEntera(name, VarKind::CatNom)
{
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    // Each option byte is 1 or 0 from the matching default flag; LoadExtension may overwrite them
    // later.
    StatOptionA = defaults.EstBasMit ? 1 : 0;
    StatOptionB = defaults.EstBasDes ? 1 : 0;
    StatOptionC = defaults.EstBasBas ? 1 : 0;
    StatOptionD = defaults.EstNom ? 1 : 0;
}

// ---- the column -----------------------------------------------------------------------------

int TVariableEntera::RecordCount() const
{
    // Only the vector of the current mode is counted.
    return static_cast<int>(m_DictionaryMode ? m_Codes.size() : m_Raw.size());
}

// No bounds check: callers pass 0 <= record < RecordCount(). GetValue is the checked entry point.
std::int32_t TVariableEntera::ReadValue(int record) const
{
    if (m_DictionaryMode)
        return m_Dictionary->Get(m_Codes[static_cast<std::size_t>(record)]);
    return m_Raw[static_cast<std::size_t>(record)];
}

// Stores one value and appends when record equals the size. In compact mode the value first goes
// through the dictionary's Add, and the byte code that Add returns is what gets stored.
void TVariableEntera::StoreValue(int record, std::int32_t value)
{
    // Callers store at most one record past the end.
    const auto at = static_cast<std::size_t>(record);
    if (!m_DictionaryMode) {
        if (at == m_Raw.size())
            m_Raw.push_back(value);
        else
            m_Raw[at] = value;
        return;
    }
    const std::uint8_t code = m_Dictionary->Add(value);
    if (at == m_Codes.size())
        m_Codes.push_back(code);
    else
        m_Codes[at] = code;
    // Checked after the code is stored, so the conversion carries the new value too. Example: the
    // store that adds the 255th distinct value converts every record to its 32-bit value.
    if (m_Dictionary->ValueCount() >= MaxCompactValues)
        ConvertToRaw();
}

// Expands each byte code to its dictionary value in record order, then drops the codes and the
// dictionary and sets the width to 4 bytes per record. m_Dictionary is null afterward, so nothing
// may use it while m_DictionaryMode is false.
void TVariableEntera::ConvertToRaw()
{
    std::vector<std::int32_t> raw;
    raw.reserve(m_Codes.size());
    for (const std::uint8_t code : m_Codes)
        raw.push_back(m_Dictionary->Get(code));
    m_Raw = std::move(raw);
    m_Codes.clear();
    m_Codes.shrink_to_fit();
    m_Dictionary.reset();
    m_DictionaryMode = false;
    m_ValueWidth = 4;
}

// Out-of-range records, including any record of an empty column, read as IntEmptyValue instead of
// failing.
std::int32_t TVariableEntera::GetValue(int record) const
{
    if (record < 0 || record >= RecordCount())
        return IntEmptyValue;
    return ReadValue(record);
}

void TVariableEntera::SetValue(int record, std::int32_t value)
{
    if (record < 0)
        return;
    // A gap past the end is first filled with empty records, so StoreValue only ever appends one.
    // Example: with 3 records, SetValue(5, v) grows the column to 5 records with empty padding,
    // then appends v as record 5.
    if (record > RecordCount())
        SetRecordCount(record);
    StoreValue(record, value);
    Modified = true;
}

void TVariableEntera::SetRecordCount(int n)
{
    // A negative count is treated as zero. Shrinking truncates the live vector without touching
    // the dictionary, so values that are no longer used stay in it.
    n = std::max(n, 0);
    const int count = RecordCount();
    if (n < count) {
        if (m_DictionaryMode)
            m_Codes.resize(static_cast<std::size_t>(n));
        else
            m_Raw.resize(static_cast<std::size_t>(n));
        return;
    }
    if (n == count)
        return;
    // The first new record takes the empty value through the dictionary (which may turn the
    // column raw); the others copy its slot.
    StoreValue(count, IntEmptyValue);
    // The mode is tested again because the store may have changed it. Example: growing 3 records
    // to 6 stores record 3 as empty, then records 4 and 5 copy its byte code or the raw empty
    // value.
    if (m_DictionaryMode)
        m_Codes.resize(static_cast<std::size_t>(n), m_Codes.back());
    else
        m_Raw.resize(static_cast<std::size_t>(n), IntEmptyValue);
}

bool TVariableEntera::IsValidText(const QString &text)
{
    // Empty text and the listed one-character signs are accepted as they are; ' ', ',' and '.' are
    // accepted here and mapped by SetValueFromText.
    static const QStringList signs = {QString(),           QStringLiteral("&"), QStringLiteral("-"),
                                      QStringLiteral(" "), QStringLiteral("+"), QStringLiteral(","),
                                      QStringLiteral(".")};
    if (text.isEmpty() || signs.contains(text))
        return true;
    int value = 0;
    // Any other text must parse as a non-negative integer, so a negative value can only enter
    // through a sign.
    return vexaldrin::TryStrToInt(text, value) && value >= 0;
}

void TVariableEntera::SetValueFromText(int record, const QString &text)
{
    if (record < 0 || !IsValidText(text))
        return;
    std::int32_t value = IntEmptyValue;
    // Text of two or more characters has already passed IsValidText, so it parses to a
    // non-negative integer. A single character is either a sign or, by the same check, one digit,
    // converted by its distance from '0': "7" gives 7. Empty text stores IntEmptyValue.
    if (text.size() >= 2) {
        value = vexaldrin::StrToInt(text);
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
        else
            value = c.unicode() - '0';
    }
    SetValue(record, value);
    // The width grows by the length of the entered text, after the value is stored.
    GrowWidth(static_cast<int>(text.size()));
}

QString TVariableEntera::GetValueText(int record) const
{
    const std::int32_t value = GetValue(record);
    // The internal negative values always show as their signs, whatever the custom codes are; any
    // other negative value shows as empty text.
    if (value < 0) {
        switch (value) {
        case IntFilteredValue: return SignFiltered;
        case IntNcValue: return SignNc;
        case IntNsValue: return SignNs;
        default: return QString();
        }
    }
    // With all four codes at their defaults, a non-negative value is only a number. Otherwise a
    // value equal to a custom code shows as that code's sign: with m_NsCode 99, a stored 99 shows
    // as '+'.
    if (m_StandardCodes)
        return IntegerText(value);
    if (value == m_FilteredCode)
        return SignFiltered;
    if (value == m_NsCode)
        return SignNs;
    if (value == m_NcCode)
        return SignNc;
    if (value == m_BlankCode)
        return QString();
    return IntegerText(value);
}

QString TVariableEntera::GetStoredText(int record) const
{
    // Unlike GetValueText, the custom codes are ignored here, so with m_NsCode 99 a stored 99
    // gives "99".
    const std::int32_t value = GetValue(record);
    if (value >= 0)
        return IntegerText(value);
    switch (value) {
    case IntFilteredValue: return SignFiltered;
    case IntNcValue: return SignNc;
    case IntNsValue: return SignNs;
    default: return QString();
    }
}

// ---- special values -------------------------------------------------------------------------

bool TVariableEntera::IsFiltered(int record) const
{
    const std::int32_t value = GetValue(record);
    // Each test matches either the internal value or the custom code, and both count as the same
    // special.
    return value == IntFilteredValue || value == m_FilteredCode;
}

bool TVariableEntera::IsNs(int record) const
{
    const std::int32_t value = GetValue(record);
    return value == IntNsValue || value == m_NsCode;
}

bool TVariableEntera::IsNc(int record) const
{
    const std::int32_t value = GetValue(record);
    return value == IntNcValue || value == m_NcCode;
}

bool TVariableEntera::IsBlank(int record) const
{
    const std::int32_t value = GetValue(record);
    // -1 also counts as blank.
    return value == IntEmptyValue || value == m_BlankCode || value == -1;
}

bool TVariableEntera::IsSpecial(int record) const
{
    const std::int32_t value = GetValue(record);
    // Any value below -1 is special, and so is a value equal to any custom code. -1 is not special
    // here, although IsBlank accepts it.
    return value < -1 || value == m_FilteredCode || value == m_NsCode || value == m_NcCode ||
           value == m_BlankCode;
}

QString TVariableEntera::GetFilteredCode() const
{
    // A code at its internal value is shown as its sign, or as empty text for blank; any other
    // code is shown as its number.
    return m_FilteredCode == IntFilteredValue ? SignFiltered : IntegerText(m_FilteredCode);
}

QString TVariableEntera::GetBlankCode() const
{
    return m_BlankCode == IntEmptyValue ? QString() : IntegerText(m_BlankCode);
}

QString TVariableEntera::GetNsCode() const
{
    return m_NsCode == IntNsValue ? SignNs : IntegerText(m_NsCode);
}

QString TVariableEntera::GetNcCode() const
{
    return m_NcCode == IntNcValue ? SignNc : IntegerText(m_NcCode);
}

// Shared by the four code setters. A text equal to either ignored sign leaves the code unchanged,
// so one special's code cannot be set to another special's sign. Empty text or the code's own sign
// restores the internal value, and other text must parse as an integer or is dropped. Every
// accepted change refreshes m_StandardCodes.
void TVariableEntera::SetSpecialCode(std::int32_t &code, std::int32_t standard, const QString &text,
                                     const QString &ignoredA, const QString &ignoredB,
                                     const QString &standardSign, const QString &standardSign2)
{
    if (text == ignoredA || text == ignoredB)
        return;
    if (text == standardSign || text == standardSign2) {
        code = standard;
    } else {
        int value = 0;
        if (!vexaldrin::TryStrToInt(text, value))
            return;
        code = value;
    }
    RecomputeStandardCodes();
}

void TVariableEntera::SetFilteredCode(const QString &text)
{
    SetSpecialCode(m_FilteredCode, IntFilteredValue, text, SignNc, SignNs, QString(), SignFiltered);
}

void TVariableEntera::SetBlankCode(const QString &text)
{
    // Blank accepts empty text or a single space as its sign.
    SetSpecialCode(m_BlankCode, IntEmptyValue, text, SignNc, SignFiltered, QString(),
                   QStringLiteral(" "));
}

void TVariableEntera::SetNsCode(const QString &text)
{
    SetSpecialCode(m_NsCode, IntNsValue, text, SignNc, SignFiltered, QString(), SignNs);
}

void TVariableEntera::SetNcCode(const QString &text)
{
    SetSpecialCode(m_NcCode, IntNcValue, text, SignNs, SignFiltered, QString(), SignNc);
}

void TVariableEntera::RecomputeStandardCodes()
{
    // True only when every code equals its internal value; GetValueText then skips the four
    // comparisons.
    m_StandardCodes = m_FilteredCode == IntFilteredValue && m_NsCode == IntNsValue &&
                      m_NcCode == IntNcValue && m_BlankCode == IntEmptyValue;
}

// ---- codes ----------------------------------------------------------------------------------

std::unique_ptr<TIntegerList> TVariableEntera::FindCodes(int record) const
{
    // Without a code list the result is an empty list; the caller owns the returned list either
    // way.
    if (!Codes())
        return std::make_unique<TIntegerList>();
    return Codes()->FindByValue(GetValue(record));
}

QString TVariableEntera::GetCodeLabels(int record) const
{
    const std::unique_ptr<TIntegerList> found = FindCodes(record);
    // When no code matches, the record's display text stands in for the labels; otherwise the
    // label of each matching code is joined with the info list separator.
    if (found->Count() == 0)
        return GetValueText(record);
    QStringList labels;
    for (const std::int32_t index : *found)
        labels.append(GetCodeLabel(index));
    return labels.join(TInfo::ListSeparator());
}

// ---- value of an empty entry ----------------------------------------------------------------

QString TVariableEntera::GetEnterValue() const
{
    // Shown the same way GetValueText shows values, with the blank value as empty text.
    switch (m_EnterValue) {
    case IntNsValue: return SignNs;
    case IntNcValue: return SignNc;
    case IntFilteredValue: return SignFiltered;
    case IntEmptyValue: return QString();
    default: return IntegerText(m_EnterValue);
    }
}

// Accepts the three signs, empty text or a space for blank, or an integer; text that is none of
// these leaves the enter value unchanged.
void TVariableEntera::SetEnterValue(const QString &text)
{
    if (text == SignNs) {
        m_EnterValue = IntNsValue;
    } else if (text == SignNc) {
        m_EnterValue = IntNcValue;
    } else if (text == SignFiltered) {
        m_EnterValue = IntFilteredValue;
    } else if (text.isEmpty() || text == QLatin1String(" ")) {
        m_EnterValue = IntEmptyValue;
    } else {
        int value = 0;
        if (vexaldrin::TryStrToInt(text, value))
            m_EnterValue = value;
    }
}

// ---- record operations ----------------------------------------------------------------------

int TVariableEntera::AppendFromText(const QString &text)
{
    const int count = RecordCount();
    SetValueFromText(count, text);
    // SetValueFromText refuses invalid text without storing anything, so an unchanged count means
    // refusal and -1 is returned. Otherwise the result is the new record count.
    return RecordCount() == count ? -1 : count + 1;
}

void TVariableEntera::InsertFromText(int index, const QString &text)
{
    if (index < 0)
        return;
    const int count = RecordCount();
    // At or past the end nothing is rotated: SetValueFromText stores the text there and pads any
    // gap with empty records.
    if (index < count) {
        // A new empty last slot rotated into place: the inserted record is empty until the
        // text is stored, so a refused text leaves it empty.
        SetRecordCount(count + 1);
        if (m_DictionaryMode)
            std::rotate(m_Codes.begin() + index, m_Codes.end() - 1, m_Codes.end());
        else
            std::rotate(m_Raw.begin() + index, m_Raw.end() - 1, m_Raw.end());
        // Modified is set here for the shift itself, because a refused text never reaches
        // SetValue.
        Modified = true;
    }
    SetValueFromText(index, text);
}

void TVariableEntera::DeleteRecord(int index)
{
    if (index < 0 || index >= RecordCount())
        return;
    if (m_DictionaryMode)
        m_Codes.erase(m_Codes.begin() + index);
    else
        m_Raw.erase(m_Raw.begin() + index);
}

void TVariableEntera::DeleteRecords(int a, int b)
{
    const int count = RecordCount();
    // The end is clamped to the last record, and both ends of the range are inclusive. A start
    // below zero, a start past the end or an empty column deletes nothing.
    b = std::min(b, count - 1);
    if (a < 0 || b < a)
        return;
    if (m_DictionaryMode)
        m_Codes.erase(m_Codes.begin() + a, m_Codes.begin() + b + 1);
    else
        m_Raw.erase(m_Raw.begin() + a, m_Raw.begin() + b + 1);
}

void TVariableEntera::ExchangeRecords(int a, int b)
{
    const int count = RecordCount();
    // Both indices must be existing records. Only the stored codes or values move, so the
    // dictionary is untouched.
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    if (m_DictionaryMode)
        std::swap(m_Codes[static_cast<std::size_t>(a)], m_Codes[static_cast<std::size_t>(b)]);
    else
        std::swap(m_Raw[static_cast<std::size_t>(a)], m_Raw[static_cast<std::size_t>(b)]);
    Modified = true;
}

void TVariableEntera::ClearValues()
{
    // Both vectors are emptied, and a compact column gets a fresh dictionary, so old values no
    // longer count toward MaxCompactValues. A raw column stays raw.
    m_Codes.clear();
    m_Raw.clear();
    if (m_DictionaryMode)
        m_Dictionary = std::make_unique<TListaEnteros>();
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableEntera::SaveToStream(ByteWriter &stream, bool withData)
{
    // Layout after the base record: enter value, blank, Ns, Nc and filtered codes, CarriedByte,
    // the mode byte (1 for compact), CarriedCode and the record count. LoadFromStream reads in
    // this same order.
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeInt32(m_EnterValue);
    stream.writeInt32(m_BlankCode);
    stream.writeInt32(m_NsCode);
    stream.writeInt32(m_NcCode);
    stream.writeInt32(m_FilteredCode);
    stream.writeUInt8(CarriedByte);
    stream.writeUInt8(m_DictionaryMode ? 1 : 0);
    stream.writeInt32(CarriedCode);
    // Without data the count is written as 0 and no column follows.
    const int count = withData ? RecordCount() : 0;
    stream.writeInt32(count);
    if (count <= 0)
        return;
    if (m_DictionaryMode) {
        // Compact layout: one byte per record, then the dictionary. Raw layout: one 32-bit integer
        // per record.
        stream.writeBytes(QByteArray(reinterpret_cast<const char *>(m_Codes.data()),
                                     static_cast<qsizetype>(m_Codes.size())));
        m_Dictionary->SaveToStream(stream, true);
    } else {
        stream.writeInt32Array(m_Raw.data(), std::int64_t(m_Raw.size()));
    }
}

void TVariableEntera::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    std::int32_t enter = 0;
    std::int32_t blank = 0;
    std::int32_t ns = 0;
    std::int32_t nc = 0;
    std::int32_t filtered = 0;
    std::uint8_t mode = 0;
    std::int32_t count = 0;
    stream.readInt32(enter);
    stream.readInt32(blank);
    stream.readInt32(ns);
    stream.readInt32(nc);
    stream.readInt32(filtered);
    stream.readUInt8(CarriedByte);
    stream.readUInt8(mode);
    stream.readInt32(CarriedCode);
    stream.readInt32(count);
    // One check covers all the header reads, and nothing is assigned until it passes, so a short
    // stream leaves the codes as they were.
    if (!stream.ok())
        throw EVariableReadError("integer variable: codes");
    // Only the two modes exist; another byte would leave the record's width unknown.
    if (mode > 1)
        throw EVariableReadError("integer variable: column mode");
    m_EnterValue = enter;
    m_BlankCode = blank;
    m_NsCode = ns;
    m_NcCode = nc;
    m_FilteredCode = filtered;
    // The codes and the enter value are taken in both modes, before the column is considered.
    RecomputeStandardCodes();

    const bool compact = mode == 1;
    const int width = compact ? 1 : 4;
    if (!withData) {
        // The definition of another study: its column is passed over and ours stays as it is.
        m_ScratchMode = mode;
        if (count <= 0)
            return;
        // Skips count entries of 1 or 4 bytes each. A compact column's dictionary follows and is
        // read into a local list only to move past it.
        if (!stream.skip(std::int64_t(count) * width))
            throw EVariableReadError("integer variable: column");
        if (compact) {
            TListaEnteros skipped;
            skipped.LoadFromStream(stream, false);
        }
        return;
    }

    // Loading with data replaces the whole column and its mode; a raw column gets a null
    // dictionary.
    m_DictionaryMode = compact;
    m_ValueWidth = static_cast<std::uint8_t>(width);
    m_Codes.clear();
    m_Raw.clear();
    if (compact)
        m_Dictionary = std::make_unique<TListaEnteros>();
    else
        m_Dictionary.reset();
    if (count <= 0)
        return;
    // The stream must hold count entries of this width before any storage is sized.
    if (!stream.CanHold(count, width))
        throw EVariableReadError("integer variable: column");
    if (compact) {
        QByteArray codes;
        if (!stream.readBytes(count, codes))
            throw EVariableReadError("integer variable: column");
        m_Codes.assign(codes.begin(), codes.end());
        m_Dictionary->LoadFromStream(stream, true);
        // Applies the same limit as StoreValue, so a file whose dictionary is already full loads
        // as a raw column.
        if (m_Dictionary->ValueCount() >= MaxCompactValues)
            ConvertToRaw();
    } else {
        m_Raw.resize(static_cast<std::size_t>(count));
        if (!stream.readInt32Array(m_Raw.data(), count))
            throw EVariableReadError("integer variable: column");
    }
}

// ---- extension block tail -------------------------------------------------------------------

void TVariableEntera::SaveEnteraExtension(ByteWriter &stream)
{
    // Block size 1, followed by the single option byte.
    stream.writeInt32(1);
    stream.writeUInt8(StatOptionD);
}

void TVariableEntera::LoadEnteraExtension(ByteReader &stream)
{
    std::int32_t size = 0;
    // A failed read or a non-positive size leaves StatOptionD unchanged and reads no further.
    // Example: a block of size 3 is read whole, and only its first byte is used.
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
    // Order: the base and integer extension blocks through TVariableEntera, then the three option
    // bytes, then a second integer block. LoadExtension reads in this same order.
    TVariableEntera::SaveExtension(stream);
    stream.writeUInt8(StatOptionA);
    stream.writeUInt8(StatOptionB);
    stream.writeUInt8(StatOptionC);
    SaveEnteraExtension(stream);
}

void TVariableCatNom::LoadExtension(ByteReader &stream)
{
    TVariableEntera::LoadExtension(stream);
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    // Each byte is read in turn, and the first failed read stops the load, leaving the later
    // options unchanged.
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
