#pragma once

// TVariableMultiple, the multiple-response variable: the code numbers chosen per record.

#include "model/support/Lists.h"
#include "model/kinds/TextColumn.h"
#include "model/kinds/VariableFisica.h"

#include <QStringList>

// Multiple-response variable (kind 2): for each record the code numbers chosen, as one line
// joined by the regional list separator. Missing answers are held as the typed signs; four
// texts of the variable's own can also count as them.
class TVariableMultiple : public TVariableFisica
{
public:
    explicit TVariableMultiple(const QString &name);

    std::uint8_t MultOptionA = 0;
    std::uint8_t MultOptionB = 0;
    std::uint8_t MultOptionC = 0;

    std::uint8_t GetKind() const override { return VarKind::Multiple; }
    std::uint8_t GetValueKind() const override { return VarKind::Multiple; }
    std::uint8_t GetExprClass() const override { return 2; }
    bool IsEnteredByUser() const override { return true; }

    // Every line, copied.
    QStringList Lines() const { return m_column.Lines(); }
    // Code numbers that the study's mention count leaves out.
    TIntegerList &ExcludedCodes() { return m_excludedCodes; }
    const TIntegerList &ExcludedCodes() const { return m_excludedCodes; }

    // The record's codes: empty outside the column; [-2] for an empty line, [-3] "+", [-4] "&",
    // [-5] "-"; otherwise each part between list separators as an integer. Throws
    // vexaldrin::EConvertError when a part is not an integer.
    std::unique_ptr<TIntegerList> GetValueList(int record) const;
    std::unique_ptr<TIntegerList> GetCellCodes(int record) const override
    {
        return GetValueList(record);
    }
    const TIntegerList *GetExcludedCodes() const override { return &m_excludedCodes; }
    // Builds the line from the codes (-5, -4, -3 replace what was built by their sign, -2
    // empties it), stores it and widens the column. Nothing for a negative record.
    void SetValueList(int record, const TIntegerList &list);
    // The first code of the record; -2 when it has none. Throws like GetValueList.
    std::int32_t GetFirstCode(int record) const;
    // Stores the text as the line ("," becomes "&") and widens the column; unchecked.
    void SetValueFromText(int record, const QString &text) override;
    // A number is stored as the text of its nearest integer; the empty text when it has none.
    bool TakesNumbers() const override { return true; }
    void SetCellNumber(int record, double value) override;
    // The line; a line equal to one of the four texts shows its sign while they are not the
    // standard ones.
    QString GetValueText(int record) const override;
    QString GetStoredText(int record) const override;
    // The parts of the text that are integers with a code, joined by the list separator; the
    // text itself when none is.
    QString KeepDefinedCodes(const QString &text) const;

    const QString &EnterText() const { return m_enterText; }
    bool StandardCodes() const { return m_standardCodes; }

    QString GetFilteredCode() const override { return m_special.Filtered; }
    void SetFilteredCode(const QString &text) override;
    QString GetBlankCode() const override { return m_special.Blank; }
    void SetBlankCode(const QString &text) override;
    QString GetNsCode() const override { return m_special.Ns; }
    QString GetNcCode() const override { return m_special.Nc; }
    void SetNsCode(const QString &text) override;
    void SetNcCode(const QString &text) override;

    bool IsFiltered(int record) const override;
    bool IsNs(int record) const override;
    bool IsNc(int record) const override;
    bool IsBlank(int record) const override;
    bool IsSpecial(int record) const override;
    QString GetCodeLabels(int record) const override;
    // The codes holding any of the record's numbers, each once, in order of first finding;
    // none for a line that does not read as codes.
    std::unique_ptr<TIntegerList> FindCodes(int record) const override;
    // Adds empty lines up to n; false when there were n already.
    bool EnsureCount(int n) override;

    QString GetEnterValue() const override { return m_enterText; }
    void SetEnterValue(const QString &text) override { m_enterText = text; }
    int RecordCount() const override { return m_column.Count(); }
    // Adds the text unchanged.
    int AppendFromText(const QString &text) override;
    void InsertFromText(int index, const QString &text) override;
    void DeleteRecord(int index) override;
    // Adds empty lines until both records exist, then swaps them; nothing for a negative one.
    void ExchangeRecords(int a, int b) override;
    void DeleteRecords(int a, int b) override;
    void ClearValues() override { m_column.Clear(); }
    // Cuts the column to n lines; a shorter column stays as it is (a missing line is empty).
    void SetRecordCount(int n) override;

    // The lines travel with ";" between codes whatever the regional list separator is.
    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

private:
    void RecomputeStandardCodes();

    TTextColumn m_column;
    QString m_enterText;
    TSpecialTexts m_special;
    bool m_standardCodes = true;
    TIntegerList m_excludedCodes;
};
