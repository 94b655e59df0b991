// TVariableDouble and the date and time kinds: the double column, texts by value kind, special
// codes, record operations, and the recording clock.

#include "model/kinds/VariableDouble.h"

#include "model/rules/Codigo.h"
#include "model/kinds/ExpressionNumbers.h"
#include "model/support/Globals.h"
#include "model/support/Lists.h"
#include "model/support/Misc.h"
#include "platform/ByteStream.h"
#include "platform/RegionalSettings.h"

#include <algorithm>
#include <cmath>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;
using vexaldrin::TDateTime;

namespace {

// The signs that stand for the special answers in a date or time column. IsValidText accepts each
// of them, and the code setters compare against them to pick a code's standard value.
const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
const QString Blank = QStringLiteral(" ");

// The installed clock lives in a function-local static, built on first use. An empty function
// means no clock is installed.
std::function<TDateTime()> &RecordingClock()
{
    static std::function<TDateTime()> clock;
    return clock;
}

TDateTime ClockNow()
{
    // An empty function falls through to the system clock, so installing an empty one puts the
    // system clock back.
    return RecordingClock() ? RecordingClock()() : vexaldrin::Now();
}

TDateTime Today()
{
    // The whole part of a reading is the date and the fraction is the time of day, as this split
    // and TimeOfDay assume. For example, a reading of 45000.75 gives Today 45000 and TimeOfDay
    // 0.75.
    return std::floor(ClockNow());
}

TDateTime TimeOfDay()
{
    const TDateTime now = ClockNow();
    return now - std::floor(now);
}

// Dates of years 1..9999: the values the date texts can show.
bool IsDateTimeValue(double value)
{
    // Both bounds are computed once. The range runs from the first day of year 1 up to, but not
    // including, the day after the last day of 9999. NaN and infinities fail isfinite before the
    // bounds are compared.
    static const double first = vexaldrin::EncodeDate(1, 1, 1);
    static const double afterLast = vexaldrin::EncodeDate(9999, 12, 31) + 1;
    return std::isfinite(value) && value >= first && value < afterLast;
}

bool IsTimeKind(std::uint8_t valueKind)
{
    // The two kinds whose texts are times; every other value kind reads and shows as a date.
    return valueKind == VarKind::Hora || valueKind == VarKind::HorGrab;
}

} // namespace

TRecordingClock SetRecordingClock(TRecordingClock clock)
{
    // Hands back the clock installed before, so TScopedRecordingClock can put it back when the
    // guard ends.
    return std::exchange(RecordingClock(), std::move(clock));
}

TDateTime RecordingClockNow()
{
    return ClockNow();
}

// ---- the double column ----------------------------------------------------------------------

TVariableDouble::TVariableDouble(const QString &name, std::uint8_t kind)
    : TVariableFisica(name, kind)
{
    // One double per record, so eight bytes; the decimals start at two.
    Length1 = 8;
    TVariable::SetDecimals(2);
}

TVariableDouble::~TVariableDouble() = default;

void TVariableDouble::WriteValue(int record, double value)
{
    // Writing past the end grows the column and fills the gap with the empty value. For example, a
    // 3-record column written at record 5 leaves records 3 and 4 empty and holds 6 records. The
    // record must not be negative, since it is cast to an index without a check.
    if (record >= RecordCount())
        m_column.resize(static_cast<std::size_t>(record) + 1, RealEmptyValue);
    m_column[static_cast<std::size_t>(record)] = value;
}

void TVariableDouble::SetRecordCount(int n)
{
    // A negative n clears the column.
    m_column.resize(static_cast<std::size_t>(std::max(n, 0)), RealEmptyValue);
}

// Each test looks at the raw double through m_special, so a record outside the column is tested as
// the empty value.
bool TVariableDouble::IsFiltered(int record) const
{
    return m_special.IsFiltered(GetValue(record));
}

bool TVariableDouble::IsNs(int record) const
{
    return m_special.IsNs(GetValue(record));
}

bool TVariableDouble::IsNc(int record) const
{
    return m_special.IsNc(GetValue(record));
}

bool TVariableDouble::IsBlank(int record) const
{
    return m_special.IsBlank(GetValue(record));
}

bool TVariableDouble::IsSpecial(int record) const
{
    const double value = GetValue(record);
    // Values below RealSpecialLimit are the built-in special values; a remapped code above the
    // limit counts as special too.
    return value < RealSpecialLimit || m_special.IsCode(value);
}

std::unique_ptr<TIntegerList> TVariableDouble::FindCodes(int record) const
{
    // Without codes the list comes back empty rather than null, so callers can always ask for its
    // count.
    if (!Codes())
        return std::make_unique<TIntegerList>();
    return Codes()->FindByValue(GetValue(record));
}

QString TVariableDouble::GetCodeLabels(int record) const
{
    // Code labels win first. After them come the built-in sign, then a remapped code's sign, and
    // last the plain number.
    const std::unique_ptr<TIntegerList> found = FindCodes(record);
    if (found->Count() > 0)
        return JoinCodeLabels(*found);
    const double value = GetValue(record);
    if (value <= RealSpecialLimit)
        return m_special.BuiltInSign(value);
    QString sign;
    if (m_special.RemappedSign(value, sign))
        return sign;
    return vexaldrin::FloatToStr(value);
}

void TVariableDouble::DeleteRecord(int index)
{
    // An index outside the column is ignored.
    if (index < 0 || index >= RecordCount())
        return;
    m_column.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(index) + 1);
}

void TVariableDouble::DeleteRecords(int a, int b)
{
    // The end is clamped to the last record, so a range running past the end deletes up to the
    // end. For example, with 10 records, DeleteRecords(7, 20) removes records 7 to 9.
    b = std::min(b, RecordCount() - 1);
    if (a < 0 || b < a)
        return;
    m_column.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b) + 1);
}

void TVariableDouble::ExchangeRecords(int a, int b)
{
    const int count = RecordCount();
    // Any index outside the column cancels the swap, and Modified stays as it was.
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    std::swap(m_column[static_cast<std::size_t>(a)], m_column[static_cast<std::size_t>(b)]);
    Modified = true;
}

// Layout: the base's fields, the enter value, the special codes, the record count, then the
// doubles. Without data, the count is written as 0 and no column follows.
void TVariableDouble::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariableFisica::SaveToStream(stream, withData);
    stream.writeDouble(m_enterValue);
    m_special.Save(stream);
    const int count = withData ? RecordCount() : 0;
    stream.writeInt32(count);
    if (count > 0)
        m_column.ForEachRun(0, m_column.size(), [&stream](const double *values, std::size_t n) {
            stream.writeDoubleArray(values, std::int64_t(n));
        });
}

void TVariableDouble::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariableFisica::LoadFromStream(stream, withData);
    // The enter value and codes are read into locals and kept only once the stream is still ok, so
    // a failed read leaves them as they were.
    double enter = 0;
    TRealCodes codes = m_special;
    std::int32_t count = 0;
    stream.readDouble(enter);
    codes.Load(stream);
    stream.readInt32(count);
    if (!stream.ok())
        throw EVariableReadError("date variable: codes");
    m_enterValue = enter;
    m_special = codes;
    if (!withData) {
        // Without data, a stored column is skipped at 8 bytes per record; for example, a count of
        // 100 skips 800 bytes.
        if (count > 0 && !stream.skip(std::int64_t(count) * 8))
            throw EVariableReadError("date variable: column");
        return;
    }
    m_column.clear();
    if (count <= 0)
        return;
    // CanHold is asked about count records of 8 bytes before anything is appended, and a refusal
    // throws.
    if (!stream.CanHold(count, 8))
        throw EVariableReadError("date variable: column");
    const bool read = m_column.AppendRuns(std::size_t(count), [&stream](double *values,
                                                                         std::size_t n) {
        return stream.readDoubleArray(values, std::int64_t(n));
    });
    if (!read)
        throw EVariableReadError("date variable: column");
}

// ---- texts by the value kind ----------------------------------------------------------------

TVariableTiempo::TVariableTiempo(const QString &name, std::uint8_t kind,
                                 std::uint8_t enterConversion)
    : TVariableDouble(name, kind)
{
    // The study default's IntGra text is read by the enterConversion kind. A text that does not
    // convert leaves the enter value at the nc value.
    double enter = 0;
    m_enterValue =
        TextToValue(enterConversion, CurrentVariableDefaults().IntGra, enter) ? enter : RealNcValue;
    const bool timeKind = IsTimeKind(kind);
    const TDateTime now = ClockNow();
    // The column widens to fit the current date's or time's text in the regional format.
    const QString current = timeKind ? vexaldrin::TimeToStr(now - std::floor(now))
                                     : vexaldrin::DateToStr(std::floor(now));
    GrowWidth(static_cast<int>(current.size()));
}

bool TVariableTiempo::TextToValue(std::uint8_t valueKind, const QString &text, double &value)
{
    // Recording kinds read as their plain counterparts. Any other value kind converts nothing.
    switch (valueKind) {
    case VarKind::Fecha:
    case VarKind::FecGrab: return vexaldrin::TryStrToDate(text, value);
    case VarKind::Hora:
    case VarKind::HorGrab: return vexaldrin::TryStrToTime(text, value);
    case VarKind::FechaHora: return vexaldrin::TryStrToDateTime(text, value);
    default: return false;
    }
}

QString TVariableTiempo::KindText(double value) const
{
    // The default branch covers Fecha and FecGrab.
    switch (GetValueKind()) {
    case VarKind::Hora:
    case VarKind::HorGrab: return vexaldrin::TimeToStr(value);
    case VarKind::FechaHora: return vexaldrin::DateTimeToStr(value);
    default: return vexaldrin::DateToStr(value);
    }
}

void TVariableTiempo::SetValue(int record, double value)
{
    // A negative record is ignored.
    if (record < 0)
        return;
    WriteValue(record, value);
    Modified = true;
}

bool TVariableTiempo::IsValidText(const QString &text) const
{
    // The special signs are valid without any conversion.
    if (text.isEmpty() || text == SignNc || text == SignFiltered || text == SignNs || text == Blank)
        return true;
    double value = 0;
    return TextToValue(GetValueKind(), text, value);
}

bool TVariableTiempo::ValueOfText(const QString &text, double &value) const
{
    // The value starts as empty, and the built-in signs are tried before the kind's conversion.
    value = RealEmptyValue;
    return m_special.BuiltInValue(text, value) || TextToValue(GetValueKind(), text, value);
}

void TVariableTiempo::SetValueFromText(int record, const QString &text)
{
    if (record < 0)
        return;
    // A refused text leaves the record and the column size as they were.
    double value = RealEmptyValue;
    if (!ValueOfText(text, value))
        return;
    WriteValue(record, value);
}

double TVariableDouble::ReadNumber(int record) const
{
    // RealExpressionNumber turns the stored value, special codes included, into the number
    // expressions use.
    return RealExpressionNumber(m_special, GetValue(record));
}

void TVariableDouble::ReadNumbers(const std::int32_t *records, int count, double *numbers) const
{
    // Records outside the column come through as the empty value; numbers[i] is filled by position
    // in the list, not by record.
    m_column.ForListedRecords(records, count, RealEmptyValue, [&](int i, double value) {
        numbers[i] = RealExpressionNumber(m_special, value);
    });
}

// As GetValueText reads; only a date or time that is shown is formatted.
TCellSign TVariableTiempo::GetCellSign(int record) const
{
    // A record outside the column, or a NaN, has no sign.
    if (record < 0 || record >= RecordCount())
        return TCellSign::Empty;
    double value = GetValue(record);
    if (std::isnan(value))
        return TCellSign::Empty;
    // A value above the special range that no date text can show is treated as the blank code. For
    // example, a value past year 9999 shows as the blank answer.
    if (value > RealSpecialLimit && !IsDateTimeValue(value))
        value = m_special.Blank;
    if (value <= RealSpecialLimit)
        return BuiltInCellSign(m_special, value);
    QString sign;
    if (m_special.RemappedSign(value, sign))
        return CellSignOfText(sign);
    return TVariable::GetCellSign(record);
}

QString TVariableTiempo::GetValueText(int record) const
{
    if (record < 0 || record >= RecordCount())
        return QString();
    double value = GetValue(record);
    if (std::isnan(value))
        return QString();
    if (value > RealSpecialLimit && !IsDateTimeValue(value))
        value = m_special.Blank;
    if (value <= RealSpecialLimit)
        return m_special.BuiltInSign(value);
    // Only a time or a date is formatted, so a date and time shows its date alone.
    const bool time = IsTimeKind(GetValueKind());
    auto shown = [time](double v) {
        return time ? vexaldrin::TimeToStr(v) : vexaldrin::DateToStr(v);
    };
    QString sign;
    // A remapped code shows as its sign before any date formatting.
    if (m_special.RemappedSign(value, sign))
        return sign;
    return shown(value);
}

QString TVariableTiempo::GetStoredText(int record) const
{
    if (record < 0 || record >= RecordCount())
        return QString();
    const double value = GetValue(record);
    if (std::isnan(value))
        return QString();
    // Unlike GetValueText, a remapped code is shown as its date here, and a value no date can show
    // gives the empty text.
    if (value <= RealSpecialLimit)
        return m_special.BuiltInSign(value);
    if (!IsDateTimeValue(value))
        return QString();
    return IsTimeKind(GetValueKind()) ? vexaldrin::TimeToStr(value) : vexaldrin::DateToStr(value);
}

// ---- enter value and special codes ----------------------------------------------------------

QString TVariableTiempo::GetEnterValue() const
{
    // A built-in special enter value shows as its sign; a value outside the date range gives the
    // empty text.
    if (m_enterValue <= RealSpecialLimit)
        return m_special.BuiltInSign(m_enterValue);
    return IsDateTimeValue(m_enterValue) ? KindText(m_enterValue) : QString();
}

void TVariableTiempo::SetEnterValue(const QString &text)
{
    // A sign is written straight into the enter value. Otherwise a text the kind converts replaces
    // it, and anything else leaves it as it was.
    if (m_special.BuiltInValue(text, m_enterValue))
        return;
    double value = 0;
    if (TextToValue(GetValueKind(), text, value))
        m_enterValue = value;
}

QString TVariableTiempo::CodeText(double code, double standard, const QString &sign) const
{
    // A code still at its standard shows its sign; for example, Filtered at RealFilteredValue
    // gives "-". A code outside the date range shows as a plain number.
    if (code == standard)
        return sign;
    return IsDateTimeValue(code) ? KindText(code) : vexaldrin::FloatToStr(code);
}

QString TVariableTiempo::GetFilteredCode() const
{
    return CodeText(m_special.Filtered, RealFilteredValue, SignFiltered);
}

QString TVariableTiempo::GetBlankCode() const
{
    // The blank code's standard sign is the empty text.
    return CodeText(m_special.Blank, RealEmptyValue, QString());
}

QString TVariableTiempo::GetNsCode() const
{
    return CodeText(m_special.Ns, RealNsValue, SignNs);
}

QString TVariableTiempo::GetNcCode() const
{
    return CodeText(m_special.Nc, RealNcValue, SignNc);
}

void TVariableTiempo::SetFilteredCode(const QString &text)
{
    // StrToDateTime throws before the assignment, so a bad text leaves the code unchanged.
    // Recompute runs after each change so that the derived state of m_special follows the codes.
    const double value = text == SignFiltered ? RealFilteredValue : vexaldrin::StrToDateTime(text);
    m_special.Filtered = value;
    m_special.Recompute();
}

void TVariableTiempo::SetBlankCode(const QString &text)
{
    // Both the empty text and " " give the standard blank.
    const double value =
        text.isEmpty() || text == Blank ? RealEmptyValue : vexaldrin::StrToDateTime(text);
    m_special.Blank = value;
    m_special.Recompute();
}

void TVariableTiempo::SetNsCode(const QString &text)
{
    // The don't-know code never throws. Whatever a failed conversion left in value is replaced by
    // the standard.
    double value = RealNsValue;
    if (text != SignNs && !TextToValue(VarKind::FechaHora, text, value))
        value = RealNsValue;
    m_special.Ns = value;
    m_special.Recompute();
}

void TVariableTiempo::SetNcCode(const QString &text)
{
    const double value = text == SignNc ? RealNcValue : vexaldrin::StrToDateTime(text);
    m_special.Nc = value;
    m_special.Recompute();
}

// ---- record operations ----------------------------------------------------------------------

int TVariableTiempo::AppendFromText(const QString &text)
{
    // Returns the new record count, counted from 1, or -1 when the text was refused. For example,
    // with 4 records a valid text gives 5.
    const int count = RecordCount();
    SetValueFromText(count, text);
    return RecordCount() == count ? -1 : count + 1;
}

void TVariableTiempo::InsertFromText(int index, const QString &text)
{
    if (index < 0)
        return;
    // At or past the end nothing is inserted; the write itself pads. So there, a refused text adds
    // no record.
    if (index < RecordCount()) {
        // The new record starts empty, so a refused text leaves no made-up date behind.
        m_column.insert(static_cast<std::size_t>(index), RealEmptyValue);
        Modified = true;
    }
    SetValueFromText(index, text);
}

// ---- the kinds ------------------------------------------------------------------------------

TVariableFecha::TVariableFecha(const QString &name)
    : TVariableTiempo(name, VarKind::Fecha, VarKind::Fecha)
{
}

TVariableFecha::TVariableFecha(const QString &name, std::uint8_t kind, std::uint8_t enterConversion)
    : TVariableTiempo(name, kind, enterConversion)
{
}

TVariableHora::TVariableHora(const QString &name)
    : TVariableTiempo(name, VarKind::Hora, VarKind::Hora)
{
}

TVariableHora::TVariableHora(const QString &name, std::uint8_t kind, std::uint8_t enterConversion)
    : TVariableTiempo(name, kind, enterConversion)
{
}

TVariableFechaHora::TVariableFechaHora(const QString &name)
    : TVariableTiempo(name, VarKind::FechaHora, VarKind::FechaHora)
{
}

TVariableFecGrab::TVariableFecGrab(const QString &name, int existingRecords)
    : TVariableFecha(name, VarKind::FecGrab, VarKind::FechaHora)
{
    // Each existing record gets today's date, and Modified is set.
    for (int record = 0; record < existingRecords; ++record)
        TVariableFecGrab::SetValue(record, 0);
}

void TVariableFecGrab::SetValue(int record, double)
{
    // The value given is ignored.
    TVariableTiempo::SetValue(record, Today());
}

void TVariableFecGrab::SetValueFromText(int record, const QString &)
{
    // The date's text, read back as any date text is.
    const TDateTime today = Today();
    // The text round trip is made once per day and settings generation. Later stores on the same
    // day reuse the value.
    const std::uint64_t generation = vexaldrin::FormatSettingsGeneration();
    if (!m_today.Holds(today, generation)) {
        m_today.Read = ValueOfText(vexaldrin::DateToStr(today), m_today.Value);
        m_today.Reading = today;
        m_today.Generation = generation;
    }
    // A reading that failed to read back stores nothing. The write sets no Modified, as with
    // SetValueFromText generally.
    if (record >= 0 && m_today.Read)
        WriteValue(record, m_today.Value);
}

TVariableHorGrab::TVariableHorGrab(const QString &name, int existingRecords)
    : TVariableHora(name, VarKind::HorGrab, VarKind::FechaHora)
{
    for (int record = 0; record < existingRecords; ++record)
        TVariableHorGrab::SetValue(record, 0);
}

void TVariableHorGrab::SetValue(int record, double)
{
    // The value given is ignored.
    TVariableTiempo::SetValue(record, TimeOfDay());
}

void TVariableHorGrab::SetValueFromText(int record, const QString &)
{
    // The time's text, read back as any time text is. Making the text sets the time separator,
    // which changes the settings' generation the first time only.
    const TDateTime time = TimeOfDay();
    // The generation is read again after the round trip, not once before it. That stores the
    // generation the next call compares against; otherwise the first call's change would force a
    // second round trip.
    if (!m_timeOfDay.Holds(time, vexaldrin::FormatSettingsGeneration())) {
        m_timeOfDay.Read = ValueOfText(TimeToText(time), m_timeOfDay.Value);
        m_timeOfDay.Reading = time;
        m_timeOfDay.Generation = vexaldrin::FormatSettingsGeneration();
    }
    // A negative record or a failed read-back stores nothing.
    if (record >= 0 && m_timeOfDay.Read)
        WriteValue(record, m_timeOfDay.Value);
}
