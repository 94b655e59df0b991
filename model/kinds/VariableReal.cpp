// TVariableReal and the numeric kinds: decimals, the ranges' control condition, values and texts,
// record order numbers and random numbers.

#include "model/kinds/VariableReal.h"

#include "expr/Evaluador.h"
#include "model/kinds/ExpressionNumbers.h"
#include "model/rules/Codigo.h"
#include "model/rules/Salto.h"
#include "model/support/Globals.h"
#include "model/support/Lists.h"
#include "model/support/StrUtils.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <QRandomGenerator>

#include <algorithm>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// No double shows more decimals than this (15 significant digits of the smallest one); a larger
// count, as a damaged study file may hold, would only make the display mask huge.
constexpr int MaxMaskDecimals = 340;

// Open bounds of a range.
constexpr double OpenLow = -1e300;
// A bound at or beyond these values is written open: "_5" means up to 5, and "10_" means 10 and
// above.
constexpr double OpenHigh = 1e300;

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
// A single space, which IsValidText accepts as the empty value.
const QString Blank = QStringLiteral(" ");

QString Trimmed(QString text)
{
    TrimLeftInPlace(text);
    TrimRightInPlace(text);
    return text;
}

QString BoundText(double bound)
{
    // The bound is rounded to an integer, so 2.6 is written as "3".
    return vexaldrin::IntToStr(vexaldrin::Round(bound));
}

// Most ranges a values text is read as.
constexpr int MaxValuesRanges = 2048;

// The internal condition of the control a values text builds; empty when the text does not
// read as integer ranges.
QString ValuesTextCondition(const QString &name, const QString &valuesText)
{
    if (valuesText.isEmpty())
        return {};
    // Scanning starts at position 1, and count caps the scan at MaxValuesRanges ranges.
    int pos = 1;
    int count = MaxValuesRanges;
    std::vector<TValueRange> scanned;
    // A text that does not scan as integer ranges builds no control.
    if (!TEvaluador::ScanIntegerRangeList(valuesText, pos, count, scanned))
        return {};
    std::vector<std::pair<double, double>> ranges;
    ranges.reserve(scanned.size());
    for (const TValueRange &range : scanned)
        ranges.emplace_back(range.Low, range.High);
    return ValuesControlCondition(name, ranges);
}

} // namespace

QString ValuesControlCondition(const QString &name,
                               const std::vector<std::pair<double, double>> &ranges)
{
    // A name containing a space is quoted wherever it appears in the condition.
    const QString quotedName =
        name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
    QStringList parts;
    for (const auto &[low, high] : ranges) {
        // For a variable named age with ranges (1,1), (OpenLow,5), (10,OpenHigh) and (2,4), the
        // parts are "1", "_5", "10_" and "2_4". The result is "NO (age=(1;_5;10_;2_4) O age=& O
        // age=+)".
        if (FloatEquals(low, high))
            parts.append(BoundText(low));
        else if (FloatEquals(low, OpenLow))
            parts.append(QLatin1Char('_') + BoundText(high));
        else if (FloatEquals(high, OpenHigh))
            parts.append(BoundText(low) + QLatin1Char('_'));
        else
            parts.append(BoundText(low) + QLatin1Char('_') + BoundText(high));
    }
    return QStringLiteral("NO (") + quotedName + QStringLiteral("=(") +
           parts.join(QLatin1Char(';')) + QStringLiteral(")") + QStringLiteral(" O ") + quotedName +
           QStringLiteral("=&") + QStringLiteral(" O ") + quotedName + QStringLiteral("=+)");
}

// ---- creation -------------------------------------------------------------------------------

TVariableReal::TVariableReal(const QString &name, std::uint8_t kind)
    : TDictionaryColumnKind(name, kind, RealEmptyValue,
                            TRealCodes{RealFilteredValue, RealNsValue, RealNcValue, RealEmptyValue})
{
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    double enter = 0;
    // IntGra becomes the enter value when it reads as a number; otherwise the Nc value is used.
    m_enterValue = vexaldrin::TryStrToFloat(defaults.IntGra, enter) ? enter : RealNcValue;
    StatOptionA = defaults.EstBasMit ? 1 : 0;
    StatOptionB = defaults.EstBasDes ? 1 : 0;
    StatOptionC = defaults.EstBasBas ? 1 : 0;
    StatOptionD = defaults.EstNom ? 1 : 0;
    Length1 = 8;
    // The qualified call sets the mask "0.##" for the default of two decimals.
    TVariableReal::SetDecimals(2);
}

TVariableReal::~TVariableReal() = default;

TVariableNumMet::TVariableNumMet(const QString &name) : TVariableReal(name, VarKind::NumMet) {}

TvariableNumOrd::TvariableNumOrd(const QString &name) : TVariableReal(name, VarKind::NumOrd)
{
    Length1 = 4;
    // Zero decimals give the mask "0".
    TVariableReal::SetDecimals(0);
}

TVariableOrden::TVariableOrden(const QString &name, int existingRecords)
    : TVariableReal(name, VarKind::Orden)
{
    // TVariableOrden::SetValue ignores the 0 and gives each existing record the next counter
    // number.
    for (int record = 0; record < existingRecords; ++record)
        TVariableOrden::SetValue(record, 0);
}

TVariableAleatoria::TVariableAleatoria(const QString &name, int existingRecords)
    : TVariableReal(name, VarKind::Aleatoria)
{
    // TVariableAleatoria::SetValue ignores the 0, so each existing record gets its own draw.
    for (int record = 0; record < existingRecords; ++record)
        TVariableAleatoria::SetValue(record, 0);
}

// ---- definition texts -----------------------------------------------------------------------

void TVariableReal::SetDecimals(std::int32_t n)
{
    TVariable::SetDecimals(n);
    // For n = 3 the mask is "0.###". A count above MaxMaskDecimals is capped there.
    m_displayMask =
        n != 0 ? QStringLiteral("0.") + QString(std::clamp(n, 0, MaxMaskDecimals), QLatin1Char('#'))
               : QStringLiteral("0");
}

void TVariableReal::SetValuesText(const QString &text)
{
    // An unchanged text leaves the controls alone.
    if (text == GetValuesText())
        return;
    // The previous condition must be built before the text is replaced, so that its control can
    // still be matched.
    const QString previous = ValuesTextCondition(GetName(), GetValuesText());
    TVariable::SetValuesText(text);

    // The control of the previous text goes, so that changing the text never piles them up; the
    // new one takes its place in the order the controls are checked.
    TControlList &controls = *Controls();
    int place = controls.Count();
    if (!previous.isEmpty()) {
        // The scan runs downward, so place ends at the lowest index removed. With no match, place
        // stays at the end of the list.
        for (int i = controls.Count() - 1; i >= 0; --i) {
            const TControl *control = controls.GetItem(i);
            if (control && TCondicionCompilada::ToInternalForm(control->Condition()) == previous) {
                controls.Delete(i);
                place = i;
            }
        }
    }
    const QString condition = ValuesTextCondition(GetName(), text);
    // An unreadable new text leaves no control, since the previous one is already gone.
    if (condition.isEmpty())
        return;
    auto control = std::make_unique<TControl>(controls.OwnerKind());
    if (!control->CompileCondition(TCondicionCompilada::FromInternalForm(condition)))
        return;
    // Place is clamped to the list's current count.
    controls.Insert(std::min(place, controls.Count()), std::move(control));
    controls.Modified = true;
}

// ---- the column -----------------------------------------------------------------------------

void TVariableReal::SetValue(int record, double value)
{
    if (record < 0)
        return;
    m_column.Set(record, value);
    // Every stored value marks the variable as changed.
    Modified = true;
}

void TVariableReal::SetRecordCount(int n)
{
    // New records are empty, never a stray zero; adding them is a change.
    if (n > RecordCount())
        Modified = true;
    m_column.Resize(n);
}

bool TVariableReal::IsValidText(const QString &text)
{
    // Accepted texts are the empty text, the signs, a single space, ",", ".", or any text that
    // reads as a number.
    static const QStringList signs = {SignNc, SignFiltered,        Blank,
                                      SignNs, QStringLiteral(","), QStringLiteral(".")};
    if (text.isEmpty() || signs.contains(text))
        return true;
    double value = 0;
    return vexaldrin::TryStrToFloat(text, value);
}

void TVariableReal::SetValueFromText(int record, const QString &text)
{
    if (record < 0)
        return;
    // The texts IsValidText accepts, each read once.
    double value = RealEmptyValue;
    // A text of two or more characters must read as a number; otherwise nothing is stored. An
    // empty text keeps the initial value, so it stores the empty value.
    if (text.size() >= 2) {
        if (!vexaldrin::TryStrToFloat(text, value))
            return;
    } else if (text.size() == 1) {
        // A single character maps to a special value, or a digit maps to its own value, so "7"
        // stores 7. Any other single character stores nothing.
        const QChar c = text.at(0);
        if (c == QLatin1Char('+'))
            value = RealNsValue;
        else if (c == QLatin1Char('&') || c == QLatin1Char(',') || c == QLatin1Char('.'))
            value = RealNcValue;
        else if (c == QLatin1Char('-'))
            value = RealFilteredValue;
        else if (c == QLatin1Char(' '))
            value = RealEmptyValue;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = c.unicode() - '0';
        else
            return;
    }
    SetValue(record, value);
    // The column's width grows to the length of the text typed.
    GrowWidth(static_cast<int>(text.size()));
}

QString TVariableReal::GetValueText(int record) const
{
    const double value = GetValue(record);
    // Values at or below RealSpecialLimit are the built-in special values and show as their signs.
    if (value <= RealSpecialLimit)
        return m_special.BuiltInSign(value);
    QString sign;
    // A value that is one of the variable's own codes shows the sign of that code.
    if (m_special.RemappedSign(value, sign))
        return sign;
    // The mask sets the most decimals shown: with "0.##", at most two.
    return Trimmed(vexaldrin::FormatFloat(m_displayMask, value));
}

double TVariableReal::ReadNumber(int record) const
{
    return RealExpressionNumber(m_special, GetValue(record));
}

void TVariableReal::ReadNumbers(const std::int32_t *records, int count, double *numbers) const
{
    // Under the standard codes a raw column's values above the special limit read as they
    // are: they are copied, and the few special ones converted after.
    if (m_special.Standard && m_column.ReadRawListedRecords(records, count, numbers)) {
        ForEachNotAbove(numbers, count, RealSpecialLimit,
                        [&](int i) { numbers[i] = RealExpressionNumber(m_special, numbers[i]); });
        return;
    }
    // Without the standard codes, or when the raw copy is not possible, every value goes through
    // the conversion.
    m_column.ConvertListedRecords(records, count, numbers, [this](double value) {
        return RealExpressionNumber(m_special, value);
    });
}

// As GetValueText reads, without formatting the number: a finite number always shows digits.
TCellSign TVariableReal::GetCellSign(int record) const
{
    const double value = GetValue(record);
    // A value that is not finite is left to the base class.
    if (!std::isfinite(value))
        return TVariable::GetCellSign(record);
    if (value <= RealSpecialLimit)
        return BuiltInCellSign(m_special, value);
    QString sign;
    if (m_special.RemappedSign(value, sign))
        return CellSignOfText(sign);
    // Any other finite value shows digits.
    return TCellSign::Other;
}

QString TVariableReal::GetStoredText(int record) const
{
    const double value = GetValue(record);
    // Unlike GetValueText, this ignores the variable's own codes, so such a value shows as its
    // number.
    if (value > RealSpecialLimit)
        return Trimmed(vexaldrin::FormatFloat(m_displayMask, value));
    return m_special.BuiltInSign(value);
}

// ---- special values -------------------------------------------------------------------------

bool TVariableReal::IsFiltered(int record) const
{
    return m_special.IsFiltered(GetValue(record));
}

bool TVariableReal::IsNs(int record) const
{
    return m_special.IsNs(GetValue(record));
}

bool TVariableReal::IsNc(int record) const
{
    return m_special.IsNc(GetValue(record));
}

bool TVariableReal::IsBlank(int record) const
{
    return m_special.IsBlank(GetValue(record));
}

bool TVariableReal::IsSpecial(int record) const
{
    const double value = GetValue(record);
    // Values below the limit, or any of the variable's own codes, count as special.
    return value < RealSpecialLimit || m_special.IsCode(value);
}

// ---- value of an empty entry ----------------------------------------------------------------

QString TVariableReal::GetEnterValue() const
{
    // The enter value is shown as a number, or as its built-in sign when it is a special value.
    if (m_enterValue > RealSpecialLimit)
        return vexaldrin::FloatToStr(m_enterValue);
    return m_special.BuiltInSign(m_enterValue);
}

void TVariableReal::SetEnterValue(const QString &text)
{
    // A sign text sets its built-in value, and a numeric text sets that number. Any other text
    // leaves the enter value unchanged.
    if (m_special.BuiltInValue(text, m_enterValue))
        return;
    double value = 0;
    if (vexaldrin::TryStrToFloat(text, value))
        m_enterValue = value;
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableReal::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeDouble(m_enterValue);
    m_special.Save(stream);
    stream.writeUInt8(StatOptionA);
    stream.writeUInt8(StatOptionB);
    stream.writeUInt8(StatOptionC);
    // The mode byte (1 for compact) tells LoadFromStream how the column that follows is laid out.
    stream.writeUInt8(m_column.Compact() ? 1 : 0);
    m_column.Save(stream, withData);
}

void TVariableReal::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    double enter = 0;
    // The codes are loaded into a copy, so a failed read throws before m_special changes.
    TRealCodes codes = m_special;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::uint8_t mode = 0;
    std::int32_t count = 0;
    stream.readDouble(enter);
    codes.Load(stream);
    stream.readUInt8(a);
    stream.readUInt8(b);
    stream.readUInt8(c);
    stream.readUInt8(mode);
    stream.readInt32(count);
    if (!stream.ok())
        throw EVariableReadError("real variable: codes");
    m_enterValue = enter;
    m_special = codes;
    StatOptionA = a;
    StatOptionB = b;
    StatOptionC = c;
    // Rebuilds the display mask from the decimals that the base class just read.
    SetDecimals(GetDecimals());

    const bool compact = mode != 0;
    if (!withData) {
        // The definition of another study: its column is passed over and ours stays as it is.
        TRealColumn::Skip(stream, compact, count, "real variable: column");
        return;
    }
    m_column.Load(stream, compact, count, "real variable: column");
}

// ---- extension block tail -------------------------------------------------------------------

void TVariableReal::SaveExtension(ByteWriter &stream)
{
    TVariableFisica::SaveExtension(stream);
    // A one-byte block holding StatOptionD. LoadExtension reads its size and then the whole block.
    stream.writeInt32(1);
    stream.writeUInt8(StatOptionD);
}

void TVariableReal::LoadExtension(ByteReader &stream)
{
    TVariableFisica::LoadExtension(stream);
    std::int32_t size = 0;
    // A missing or non-positive size leaves StatOptionD as it is. A larger block is read whole,
    // and only its first byte is used.
    if (!stream.readInt32(size) || size <= 0)
        return;
    QByteArray block;
    if (stream.readBytes(size, block))
        StatOptionD = static_cast<std::uint8_t>(block.at(0));
}

// ---- record order ---------------------------------------------------------------------------

void TVariableOrden::SetValue(int record, double)
{
    if (record < 0)
        return;
    // The value passed in is ignored. Each call takes the next counter number, so the first record
    // set after a counter of 0 gets 1.
    m_counter += 1;
    TVariableReal::SetValue(record, m_counter);
}

void TVariableOrden::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableReal::SaveToStream(stream, withData);
    stream.writeDouble(m_counter);
}

void TVariableOrden::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableReal::LoadFromStream(stream, withData);
    double counter = 0;
    if (!stream.readDouble(counter))
        throw EVariableReadError("record order: counter");
    // Without data our records keep their numbers: a smaller counter would give them again.
    m_counter = withData ? counter : std::max(m_counter, counter);
}

// ---- random number --------------------------------------------------------------------------

double TVariableAleatoria::Draw() const
{
    // The span is computed in 64 bits so the difference cannot overflow. With a minimum of 1 and a
    // maximum of 6, the span is 5, bounded(6) gives 0 to 5, and the draw is 1 to 6.
    const std::int64_t span = std::int64_t(RandomMax) - RandomMin;
    // A range that is empty or reversed always gives RandomMin.
    if (span <= 0)
        return RandomMin;
    return double(RandomMin) + double(QRandomGenerator::global()->bounded(quint64(span) + 1));
}

void TVariableAleatoria::SetValue(int record, double)
{
    // The value passed in is ignored and replaced by a fresh draw.
    TVariableReal::SetValue(record, Draw());
}

void TVariableAleatoria::SetValueFromText(int record, const QString &text)
{
    // Any text that IsValidText accepts triggers a draw, which is stored through its text. Any
    // other text stores nothing.
    if (!IsValidText(text))
        return;
    TVariableReal::SetValueFromText(record, vexaldrin::FloatToStr(Draw()));
}

void TVariableAleatoria::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableReal::SaveToStream(stream, withData);
    // The range follows the real variable's tail, and LoadFromStream reads it in this same order.
    stream.writeInt32(RandomMin);
    stream.writeInt32(RandomMax);
}

void TVariableAleatoria::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableReal::LoadFromStream(stream, withData);
    std::int32_t low = 0;
    std::int32_t high = 0;
    stream.readInt32(low);
    stream.readInt32(high);
    // The bounds are assigned only after both reads succeed.
    if (!stream.ok())
        throw EVariableReadError("random number: range");
    RandomMin = low;
    RandomMax = high;
}
