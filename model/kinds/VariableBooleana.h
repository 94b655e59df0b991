#pragma once

// TVariableBooleana ("variable booleana", logical variable): one byte per record; also the study's
// record-selection column.

#include "model/kinds/ColumnStorage.h"
#include "model/kinds/VariableFisica.h"

// Bytes of a logical column.
inline constexpr std::uint8_t BoolFalseByte = 0;
inline constexpr std::uint8_t BoolTrueByte = 1;
inline constexpr std::uint8_t BoolEmptyByte = 252;
inline constexpr std::uint8_t BoolNsByte = 253;
inline constexpr std::uint8_t BoolNcByte = 254;
inline constexpr std::uint8_t BoolFilteredByte = 255;

// Logical variable (kind 16), one byte per record. It also serves as the study's
// record-selection column "REG_ACT".
class TVariableBooleana : public TVariableFisica, public TNumberColumnView
{
public:
    explicit TVariableBooleana(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::Booleana; }
    std::uint8_t GetValueKind() const override { return VarKind::Booleana; }
    std::uint8_t GetExprClass() const override { return 14; }
    bool IsEnteredByUser() const override { return true; }

    // True only for a record holding the byte 1.
    bool GetValue(int record) const { return GetByte(record) == BoolTrueByte; }
    // The record's byte; the empty byte for a record outside the column.
    std::uint8_t GetByte(int record) const
    {
        if (record < 0 || static_cast<std::size_t>(record) >= m_column.size())
            return BoolEmptyByte;
        return m_column[static_cast<std::size_t>(record)];
    }
    // Pads the records up to it with empty bytes, writes 1 or 0 and sets Modified.
    void SetValue(int record, bool value);
    // n records (none for a negative n), every one holding the value; sets Modified.
    void Fill(int n, bool value);
    // How many of the records first..last hold True; records outside the column hold none.
    int CountTrue(int first, int last) const;
    // Lists the records holding True from `from` on, before `end`, at most max of them; returns
    // how many and moves `from` past the last record looked at.
    int FindTrue(int &from, int end, std::int32_t *records, int max) const;
    // Writes True where truths holds 1, else False, into the listed records, which lie in the
    // column; sets Modified. Returns how many more records hold True than before.
    int SetValues(const std::int32_t *records, const std::uint8_t *truths, int count);
    // The empty text, "+", "&", "-", "1", "0", and TRUE or FALSE in any letter case.
    static bool IsValidText(const QString &text);
    void SetValueFromText(int record, const QString &text) override;
    // "True", "False", "+", "&", "-" or the empty text.
    QString GetValueText(int record) const override;
    // Stored as shown: true or false has no remapping.
    QString GetStoredText(int record) const override { return GetValueText(record); }
    std::optional<double> GetCellNumber(int record) const override
    {
        return GetValue(record) ? 1.0 : 0.0;
    }
    const TNumberColumnView *NumberColumn() const override { return this; }
    void ReadNumbers(const std::int32_t *records, int count, double *numbers) const override;
    double ReadNumber(int record) const override { return GetValue(record) ? 1.0 : 0.0; }
    TCellSign GetCellSign(int record) const override;
    bool TakesIntegers() const override { return true; }
    void SetCellInteger(int record, std::int32_t value) override { SetValue(record, value == 1); }

    // A logical column holds no remapped codes: no cell is filtered, ns, nc, blank or special.
    bool IsFiltered(int) const override { return false; }
    bool IsNs(int) const override { return false; }
    bool IsNc(int) const override { return false; }
    bool IsBlank(int) const override { return false; }
    bool IsSpecial(int) const override { return false; }
    QString GetCodeLabels(int record) const override { return GetValueText(record); }

    int RecordCount() const override { return static_cast<int>(m_column.size()); }
    int AppendFromText(const QString &text) override;
    void InsertFromText(int index, const QString &text) override;
    void DeleteRecord(int index) override;
    void ExchangeRecords(int a, int b) override;
    void DeleteRecords(int a, int b) override;
    void ClearValues() override { m_column.clear(); }
    void SetRecordCount(int n) override;

    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

private:
    void StoreByte(int record, std::uint8_t value);

    TBlockVector<std::uint8_t> m_column;
};
