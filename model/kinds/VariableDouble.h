#pragma once

// TVariableDouble, one raw double per record, and the date and time kinds over it (TVariableTiempo,
// "tiempo", time; TVariableFecha, date; TVariableHora, hour), with the recording clock.

#include "model/kinds/ColumnStorage.h"
#include "model/kinds/SpecialCodes.h"
#include "model/kinds/VariableFisica.h"
#include "platform/Conversions.h"
#include "platform/ScopedService.h"

#include <functional>
#include <vector>

// The clock the recording kinds read; the system clock unless one is installed (an empty
// function puts the system clock back). Gives back the clock installed before.
using TRecordingClock = std::function<vexaldrin::TDateTime()>;
TRecordingClock SetRecordingClock(TRecordingClock clock);
// Installs a clock for the lifetime of the guard.
using TScopedRecordingClock = vexaldrin::ScopedService<&SetRecordingClock>;
// The moment the recording kinds would stamp now.
vexaldrin::TDateTime RecordingClockNow();

// One raw double per record (8 bytes, never a dictionary) with the special values of the real
// column and four remappable codes.
class TVariableDouble : public TVariableFisica, public TNumberColumnView
{
public:
    ~TVariableDouble() override;

    // The record's double; the empty value for a record outside the column.
    double GetValue(int record) const
    {
        if (record < 0 || static_cast<std::size_t>(record) >= m_column.size())
            return RealEmptyValue;
        return m_column[static_cast<std::size_t>(record)];
    }
    std::optional<double> GetCellNumber(int record) const override { return GetValue(record); }
    const TNumberColumnView *NumberColumn() const override { return this; }
    void ReadNumbers(const std::int32_t *records, int count, double *numbers) const override;
    double ReadNumber(int record) const override;

    double EnterValue() const { return m_enterValue; }
    double FilteredCode() const { return m_special.Filtered; }
    double NsCode() const { return m_special.Ns; }
    double NcCode() const { return m_special.Nc; }
    double BlankCode() const { return m_special.Blank; }
    bool StandardCodes() const { return m_special.Standard; }
    const TRealCodes &SpecialCodes() const { return m_special; }

    bool IsFiltered(int record) const override;
    bool IsNs(int record) const override;
    bool IsNc(int record) const override;
    bool IsBlank(int record) const override;
    bool IsSpecial(int record) const override;
    std::unique_ptr<TIntegerList> FindCodes(int record) const override;
    // The labels of the codes holding the value; without any, the value as a plain number
    // (special answers as their signs).
    QString GetCodeLabels(int record) const override;

    int RecordCount() const override { return static_cast<int>(m_column.size()); }
    int GetStoredCount() const override { return -1; }
    void DeleteRecord(int index) override;
    void ExchangeRecords(int a, int b) override;
    void DeleteRecords(int a, int b) override;
    void ClearValues() override { m_column.clear(); }
    void SetRecordCount(int n) override;

    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

protected:
    TVariableDouble(const QString &name, std::uint8_t kind);

    // Pads the records up to it with empty values and writes the value; record >= 0.
    void WriteValue(int record, double value);

    double m_enterValue = RealNcValue;
    TRealCodes m_special{RealFilteredValue, RealNsValue, RealNcValue, RealEmptyValue};
    TBlockVector<double> m_column;
};

// Converts between texts and values by the variable's value kind: dates (6 and 11), times (7
// and 15) or dates with times (8).
class TVariableTiempo : public TVariableDouble
{
public:
    // Pads the records up to it with empty values, writes the value and sets Modified. Nothing
    // for a negative record. The recording kinds replace the value with the clock's.
    virtual void SetValue(int record, double value);
    // The empty text, "&", "-", "+", " ", and a text the value kind's conversion reads.
    bool IsValidText(const QString &text) const;
    // Stores the value the text stands for; nothing when it is not valid. Neither widens the
    // column nor sets Modified.
    void SetValueFromText(int record, const QString &text) override;
    // The value a text stands for as SetValueFromText reads it; false when it is not valid.
    bool ValueOfText(const QString &text, double &value) const;
    // Special answers (also the remapped codes) as signs; dates as the short date (also for a
    // date and time), times as the long time.
    TCellSign GetCellSign(int record) const override;
    QString GetValueText(int record) const override;
    // The value as stored: only the built-in special values become signs.
    QString GetStoredText(int record) const override;
    bool TakesNumbers() const override { return true; }
    void SetCellNumber(int record, double value) override { SetValue(record, value); }

    // The enter value and the remapped codes read as the kind's text: a date, a time, or a date
    // with its time; the special answers as their signs.
    QString GetEnterValue() const override;
    void SetEnterValue(const QString &text) override;
    QString GetFilteredCode() const override;
    QString GetBlankCode() const override;
    QString GetNsCode() const override;
    QString GetNcCode() const override;
    // A text that is no date or time leaves the code as it was and throws
    // vexaldrin::EConvertError, so that the caller can tell the user; a don't-know code that
    // cannot be read returns to the standard instead.
    void SetFilteredCode(const QString &text) override;
    void SetBlankCode(const QString &text) override;
    void SetNsCode(const QString &text) override;
    void SetNcCode(const QString &text) override;

    int AppendFromText(const QString &text) override;
    void InsertFromText(int index, const QString &text) override;

protected:
    // enterConversion: the value kind whose conversion reads the study's enter value (6 date,
    // 7 time, 8 date and time); the column widens to the current date's or time's text.
    TVariableTiempo(const QString &name, std::uint8_t kind, std::uint8_t enterConversion);

    // Reads the text by the conversion of a value kind; false when it does not convert.
    static bool TextToValue(std::uint8_t valueKind, const QString &text, double &value);
    // The kind's full text of a value: date, time, or date and time (time shown when not
    // midnight).
    QString KindText(double value) const;
    // Sign of a code while it holds its standard value, else the kind's text.
    QString CodeText(double code, double standard, const QString &sign) const;
};

// Date (kind 6).
class TVariableFecha : public TVariableTiempo
{
public:
    explicit TVariableFecha(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::Fecha; }
    std::uint8_t GetValueKind() const override { return VarKind::Fecha; }
    std::uint8_t GetExprClass() const override { return 6; }
    bool IsEnteredByUser() const override { return true; }

protected:
    TVariableFecha(const QString &name, std::uint8_t kind, std::uint8_t enterConversion);
};

// Time of day (kind 7).
class TVariableHora : public TVariableTiempo
{
public:
    explicit TVariableHora(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::Hora; }
    std::uint8_t GetValueKind() const override { return VarKind::Hora; }
    std::uint8_t GetExprClass() const override { return 7; }
    bool IsEnteredByUser() const override { return true; }

protected:
    TVariableHora(const QString &name, std::uint8_t kind, std::uint8_t enterConversion);
};

// Date and time (kind 8).
class TVariableFechaHora : public TVariableTiempo
{
public:
    explicit TVariableFechaHora(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::FechaHora; }
    std::uint8_t GetValueKind() const override { return VarKind::FechaHora; }
    std::uint8_t GetExprClass() const override { return 10; }
    bool IsEnteredByUser() const override { return true; }
};

// What a recording kind's clock reading stores, kept while the reading and the regional
// settings stay the same: the text of the reading is made and read back once.
struct TClockReadingValue
{
    std::uint64_t Generation = 0;
    double Reading = 0;
    bool Read = false;
    double Value = 0;

    bool Holds(double reading, std::uint64_t generation) const
    {
        return Generation == generation && Reading == reading;
    }
};

// Recording date (kind 11): every store writes today's date.
class TVariableFecGrab : public TVariableFecha
{
public:
    // Gives the records that already exist today's date.
    explicit TVariableFecGrab(const QString &name, int existingRecords = 0);

    std::uint8_t GetKind() const override { return VarKind::FecGrab; }
    bool IsEnteredByUser() const override { return false; }

    // Both ignore what they are given and store today's date.
    void SetValue(int record, double value) override;
    void SetValueFromText(int record, const QString &text) override;

private:
    TClockReadingValue m_today;
};

// Recording time (kind 15): every store writes the time of day.
class TVariableHorGrab : public TVariableHora
{
public:
    // Gives the records that already exist the current time of day.
    explicit TVariableHorGrab(const QString &name, int existingRecords = 0);

    std::uint8_t GetKind() const override { return VarKind::HorGrab; }
    std::uint8_t GetExprClass() const override { return 6; }
    bool IsEnteredByUser() const override { return false; }

    // Ignores the value: stores the current time of day.
    void SetValue(int record, double value) override;
    // Ignores the text: stores the current time to the second.
    void SetValueFromText(int record, const QString &text) override;

private:
    TClockReadingValue m_timeOfDay;
};
