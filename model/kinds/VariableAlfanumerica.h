#pragma once

// TVariableAlfanumerica ("variable alfanumérica", text variable): one free text per record, and
// the stored form of a text column's lines.

#include "model/kinds/TextColumn.h"
#include "model/kinds/VariableFisica.h"

#include <QStringList>

// The lines of a text column as a study file holds them: each line followed by CR LF, in
// Windows-1252.
QByteArray JoinStoredLines(const QStringList &lines);
// The lines of that form, cut at each CR LF; a last line without one counts too.
QStringList SplitStoredLines(const QByteArray &bytes);

// Alphanumeric variable (kind 5): one free text per record. Missing answers are the typed signs
// themselves; four texts of the variable's own can also count as them.
class TVariableAlfanumerica : public TVariableFisica
{
public:
    explicit TVariableAlfanumerica(const QString &name);

    std::uint8_t GetKind() const override { return VarKind::Alfanumerica; }
    std::uint8_t GetValueKind() const override { return VarKind::Alfanumerica; }
    std::uint8_t GetExprClass() const override { return 5; }
    bool IsEnteredByUser() const override { return true; }

    // Every line, copied.
    QStringList Lines() const { return m_column.Lines(); }
    // The record's line; the empty text outside the column.
    QString GetValue(int record) const;
    // Adds empty lines up to the record, replaces its line and widens the column to the text.
    // Nothing for a negative record. No sign is translated.
    void SetValue(int record, const QString &text);
    void SetValueFromText(int record, const QString &text) override { SetValue(record, text); }
    QString GetValueText(int record) const override { return GetValue(record); }
    QString GetStoredText(int record) const override { return GetValue(record); }

    const QString &EnterText() const { return m_enterText; }

    // The four texts that also count as the special answers.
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
    // Only the signs themselves and the empty line are special.
    bool IsSpecial(int record) const override;
    QString GetCodeLabels(int record) const override;
    std::unique_ptr<TIntegerList> FindCodes(int record) const override;

    QString GetEnterValue() const override { return m_enterText; }
    void SetEnterValue(const QString &text) override;
    int RecordCount() const override { return m_column.Count(); }
    // Adds the text unchanged (the column is not widened).
    int AppendFromText(const QString &text) override;
    void InsertFromText(int index, const QString &text) override;
    void DeleteRecord(int index) override;
    // Adds empty lines until both records exist, then swaps them; nothing for a negative one.
    void ExchangeRecords(int a, int b) override;
    void DeleteRecords(int a, int b) override;
    void ClearValues() override { m_column.Clear(); }
    // Cuts the column to n lines; a shorter column stays as it is (a missing line is empty).
    void SetRecordCount(int n) override;

    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

private:
    TTextColumn m_column;
    QString m_enterText;
    TSpecialTexts m_special;
};
