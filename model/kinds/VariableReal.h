#pragma once

// TVariableReal ("variable real"): one double per record, and the numeric kinds over it: metric,
// ordinal, record order ("orden") and random number ("aleatoria").

#include "model/kinds/DictionaryColumnKind.h"

#include <utility>
#include <vector>

// The condition of the control that refuses a value outside the ranges: "NO (" name "=(" ranges
// ")" " O " name "=&" " O " name "=+)", with the internal keywords whatever the interface
// language. A range is one value, "_" high (open below), low "_" (open above) or low "_" high,
// each bound as its nearest integer; a name holding a blank is put in double quotes.
QString ValuesControlCondition(const QString &name,
                               const std::vector<std::pair<double, double>> &ranges);

// One double per record. The column starts compact, one byte per record coding into a
// dictionary of doubles, and turns into raw 8-byte values once 255 distinct values are stored.
class TVariableReal : public TDictionaryColumnKind<double, TListaDobles>
{
public:
    ~TVariableReal() override;

    std::uint8_t StatOptionA = 0;
    std::uint8_t StatOptionB = 0;
    std::uint8_t StatOptionC = 0;
    std::uint8_t StatOptionD = 0;

    bool IsEnteredByUser() const override { return true; }

    void SetDecimals(std::int32_t n) override;
    // Keeps a changed text and replaces the control built from the previous text by one that
    // refuses a value outside the text's integer ranges (none when the text does not read as
    // ranges or the condition does not compile in the current study).
    void SetValuesText(const QString &text) override;
    const QString &DisplayMask() const { return m_displayMask; }

    // Pads the records up to it with empty values and stores the value. Nothing for a negative
    // record. The system-filled kinds replace the value with their own.
    virtual void SetValue(int record, double value);
    // The empty text, the signs "&", "-", " ", "+", ",", "." and real numbers (negative ones too).
    static bool IsValidText(const QString &text);
    // Stores the value the text stands for (nothing when it is not valid) through SetValue and
    // widens the column to the text.
    void SetValueFromText(int record, const QString &text) override;
    // The display text: special answers (also the remapped codes) as their signs, other values
    // with the display mask.
    QString GetValueText(int record) const override;
    // The value as stored: only the built-in special values become signs.
    QString GetStoredText(int record) const override;
    std::optional<double> GetCellNumber(int record) const override { return GetValue(record); }
    const TNumberColumnView *NumberColumn() const override { return this; }
    void ReadNumbers(const std::int32_t *records, int count, double *numbers) const override;
    double ReadNumber(int record) const override;
    TCellSign GetCellSign(int record) const override;
    bool TakesNumbers() const override { return true; }
    void SetCellNumber(int record, double value) override { SetValue(record, value); }

    double EnterValue() const { return m_enterValue; }
    bool IsFiltered(int record) const override;
    bool IsNs(int record) const override;
    bool IsNc(int record) const override;
    bool IsBlank(int record) const override;
    bool IsSpecial(int record) const override;

    QString GetEnterValue() const override;
    void SetEnterValue(const QString &text) override;
    void SetRecordCount(int n) override;

    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;
    void LoadExtension(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;

protected:
    TVariableReal(const QString &name, std::uint8_t kind);

private:
    QString m_displayMask = QStringLiteral("0.##");
    double m_enterValue = RealNcValue;
};

// Numeric metric variable (kind 3).
class TVariableNumMet : public TVariableReal
{
public:
    explicit TVariableNumMet(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::NumMet; }
    std::uint8_t GetValueKind() const override { return VarKind::NumMet; }
    std::uint8_t GetExprClass() const override { return 3; }
};

// Numeric ordinal variable (kind 4): whole numbers by default.
class TvariableNumOrd : public TVariableReal
{
public:
    explicit TvariableNumOrd(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::NumOrd; }
    std::uint8_t GetValueKind() const override { return VarKind::NumOrd; }
    std::uint8_t GetExprClass() const override { return 4; }
};

// Record order (kind 9): every store gives the next sequence number, so numbers are never
// reused, even after records are deleted.
class TVariableOrden : public TVariableReal
{
public:
    // Numbers the records that already exist 1..existingRecords.
    explicit TVariableOrden(const QString &name, int existingRecords = 0);

    std::uint8_t GetKind() const override { return VarKind::Orden; }
    std::uint8_t GetValueKind() const override { return VarKind::NumOrd; }
    std::uint8_t GetExprClass() const override { return 4; }
    bool IsEnteredByUser() const override { return false; }

    // The last number given.
    double Counter() const { return m_counter; }
    // Ignores the value: stores the next number.
    void SetValue(int record, double value) override;

    // Read without data (another study's definition), the counter never goes back.
    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

private:
    double m_counter = 0;
};

// Random number (kind 10): every store draws a whole number in RandomMin..RandomMax.
class TVariableAleatoria : public TVariableReal
{
public:
    // Gives the records that already exist a random number each.
    explicit TVariableAleatoria(const QString &name, int existingRecords = 0);

    std::int32_t RandomMin = 0;
    std::int32_t RandomMax = 10000;

    std::uint8_t GetKind() const override { return VarKind::Aleatoria; }
    std::uint8_t GetValueKind() const override { return VarKind::NumMet; }
    std::uint8_t GetExprClass() const override { return 3; }
    bool IsEnteredByUser() const override { return false; }

    // Ignores the value: stores a new random number.
    void SetValue(int record, double value) override;
    // A valid text stores a random number; another text stores nothing.
    void SetValueFromText(int record, const QString &text) override;

    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

private:
    double Draw() const;
};
