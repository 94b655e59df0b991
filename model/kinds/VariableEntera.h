#pragma once

// TVariableEntera ("variable entera", integer variable): one 32-bit integer per record, and the
// categorical kind over it (TVariableCatNom).

#include "model/kinds/DictionaryColumnKind.h"

// Stored missing answers of an integer column; -1 also counts as empty.
inline constexpr std::int32_t IntEmptyValue = -2;
inline constexpr std::int32_t IntNsValue = -3;
inline constexpr std::int32_t IntNcValue = -4;
inline constexpr std::int32_t IntFilteredValue = -5;

// One 32-bit integer per record. The column starts compact, one byte per record coding into a
// dictionary, and turns into raw int32 values once 255 distinct values have been stored.
class TVariableEntera : public TDictionaryColumnKind<std::int32_t, TListaEnteros>
{
public:
    TVariableEntera(const QString &name, std::uint8_t kind);
    ~TVariableEntera() override;

    std::int32_t CarriedCode = -1;
    std::uint8_t StatOptionD = 0;

    bool IsEnteredByUser() const override { return true; }
    bool IsInputKind() const override { return true; }

    // Pads the records up to it with empty values, stores the value and sets Modified.
    // Nothing for a negative record.
    virtual void SetValue(int record, std::int32_t value);
    // The empty text, the signs "&", "-", " ", "+", ",", "." and integers >= 0.
    static bool IsValidText(const QString &text);
    // Stores the value the text stands for (nothing when it is not valid) and widens the
    // column to the text.
    void SetValueFromText(int record, const QString &text) override;
    // The display text: special answers (also the remapped codes) as their signs.
    QString GetValueText(int record) const override;
    // The value as stored: only the built-in special values become signs.
    QString GetStoredText(int record) const override;
    std::optional<double> GetCellNumber(int record) const override { return GetValue(record); }
    // A number is stored as its nearest integer; the empty value when it has none.
    bool TakesNumbers() const override { return true; }
    void SetCellNumber(int record, double value) override;
    bool TakesIntegers() const override { return true; }
    void SetCellInteger(int record, std::int32_t value) override { SetValue(record, value); }
    const TNumberColumnView *NumberColumn() const override { return this; }
    void ReadNumbers(const std::int32_t *records, int count, double *numbers) const override;
    double ReadNumber(int record) const override;
    TCellSign GetCellSign(int record) const override;

    std::int32_t EnterValue() const { return m_enterValue; }
    // Bytes per record in the column: 1 compact, 4 raw.
    std::uint8_t ValueWidth() const { return static_cast<std::uint8_t>(m_column.ValueWidth()); }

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
    // The kind tail of the extension block read and written by TVariableEntera itself.
    void LoadEnteraExtension(vexaldrin::ByteReader &stream);
    void SaveEnteraExtension(vexaldrin::ByteWriter &stream);

private:
    std::int32_t m_enterValue = IntNcValue;
    // The mode byte of a definition read without its data; the column keeps its own mode.
    std::uint8_t m_scratchMode = 1;
};

// Categorical/nominal variable (kind 1): the user types code numbers that its codes label.
class TVariableCatNom : public TVariableEntera
{
public:
    explicit TVariableCatNom(const QString &name);

    std::uint8_t StatOptionA = 0;
    std::uint8_t StatOptionB = 0;
    std::uint8_t StatOptionC = 0;

    std::uint8_t GetKind() const override { return VarKind::CatNom; }
    std::uint8_t GetValueKind() const override { return VarKind::CatNom; }
    std::uint8_t GetExprClass() const override { return 1; }

    void LoadExtension(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;
};
