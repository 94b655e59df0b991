#pragma once

// TVariableFisica ("variable física", stored variable): the base of the kinds that keep one value
// per record, with their jump, filter and control rules.

#include "model/kinds/Variable.h"

class TSaltoList;
class TControlList;

// Base of the kinds that keep one value per record: the rule lists, the column operations
// the study uses on its records, and the middle of the definition record and extension block.
// Each kind keeps its own column and decides how a value is coded in it.
class TVariableFisica : public TVariable
{
public:
    TVariableFisica(const QString &name, std::uint8_t kind);
    ~TVariableFisica() override;

    QString CarriedText;
    // How the entry forms treat a typed value that has no code: 0, 1 or 2.
    std::uint8_t UndefinedCodeDialog = 0;

    TSaltoList *Jumps() const { return m_jumps.get(); }
    TSaltoList *Filters() const { return m_filters.get(); }
    TControlList *Controls() const { return m_controls.get(); }

    bool HasStoredValues() const override { return true; }
    int GetStoredCount() const override { return RecordCount(); }

    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;
    void LoadExtension(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;

    // Text of the value stored when the user confirms an empty entry.
    virtual QString GetEnterValue() const;
    virtual void SetEnterValue(const QString &text);
    virtual int RecordCount() const = 0;
    // Stores the text as a new last record: the new count, or -1 when the text was refused.
    virtual int AppendFromText(const QString &text) = 0;
    // index < 0: nothing; past the end: stores there (padding with empty values); otherwise
    // moves records index.. one place up and stores at index.
    virtual void InsertFromText(int index, const QString &text) = 0;
    // Nothing outside 0..count-1.
    virtual void DeleteRecord(int index) = 0;
    // Nothing unless both lie in 0..count-1.
    virtual void ExchangeRecords(int a, int b) = 0;
    // Removes a..min(b, count-1); nothing when a < 0, b < a or a >= count.
    virtual void DeleteRecords(int a, int b) = 0;
    virtual void ClearValues() = 0;
    void ResizeTo200() { SetRecordCount(200); }
    void ResizeTo400() { SetRecordCount(400); }
    // Cuts the column to n records, or pads it with empty values.
    virtual void SetRecordCount(int n) = 0;

private:
    std::unique_ptr<TSaltoList> m_jumps;
    std::unique_ptr<TSaltoList> m_filters;
    std::unique_ptr<TControlList> m_controls;
};
