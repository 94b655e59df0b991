#pragma once

// What the integer and real kinds share: one value per record in a dictionary column, the record
// operations over that column and the code lookups of a record's value, beside their special
// codes.

#include "model/kinds/DictionaryColumn.h"
#include "model/kinds/SpecialCodeKind.h"
#include "model/kinds/VariableFisica.h"

#include <cstdint>
#include <memory>

template <class T, class TDictionary>
class TDictionaryColumnKind : public TWithSpecialCodes<TVariableFisica, T>, public TNumberColumnView
{
public:
    // The record's value; the empty value for a record outside the column.
    T GetValue(int record) const { return m_column.Get(record); }
    bool DictionaryMode() const { return m_column.Compact(); }
    // nullptr once the column is raw.
    const TDictionary *Dictionary() const { return m_column.Dictionary(); }

    QString GetCodeLabels(int record) const override;
    std::unique_ptr<TIntegerList> FindCodes(int record) const override;

    int RecordCount() const override { return m_column.Count(); }
    int AppendFromText(const QString &text) override;
    // The inserted record is empty until the text is stored, so a refused text leaves it empty
    // rather than a copy of its neighbour.
    void InsertFromText(int index, const QString &text) override;
    void DeleteRecord(int index) override { m_column.Delete(index); }
    // The slots themselves change places: the record-order numbers travel with their records.
    void ExchangeRecords(int a, int b) override;
    void DeleteRecords(int a, int b) override { m_column.Delete(a, b); }
    void ClearValues() override { m_column.Clear(); }

protected:
    TDictionaryColumnKind(const QString &name, std::uint8_t kind, T empty,
                          const TSpecialCodes<T> &special)
        : TWithSpecialCodes<TVariableFisica, T>(special, name, kind), m_column{empty}
    {
    }

    TDictionaryColumn<T, TDictionary> m_column;
};

extern template class TDictionaryColumnKind<std::int32_t, TListaEnteros>;
extern template class TDictionaryColumnKind<double, TListaDobles>;
