// The record operations and code lookups the integer and real kinds share.

#include "model/kinds/DictionaryColumnKind.h"

#include "model/rules/Codigo.h"

// The two element types below are the only ones built: the integer kind over TListaEnteros and the
// real kind over TListaDobles, matching the extern declarations in the header.
template <class T, class TDictionary>
std::unique_ptr<TIntegerList> TDictionaryColumnKind<T, TDictionary>::FindCodes(int record) const
{
    // Without a code list there is nothing to match, so an empty list comes back rather than
    // nullptr, and GetCodeLabels can always call Count on the result.
    if (!this->Codes())
        return std::make_unique<TIntegerList>();
    return this->Codes()->FindByValue(GetValue(record));
}

template <class T, class TDictionary>
QString TDictionaryColumnKind<T, TDictionary>::GetCodeLabels(int record) const
{
    const std::unique_ptr<TIntegerList> found = FindCodes(record);
    // When no code matches the record's value, the value's own text stands in for the labels.
    if (found->Count() == 0)
        return this->GetValueText(record);
    return this->JoinCodeLabels(*found);
}

template <class T, class TDictionary>
int TDictionaryColumnKind<T, TDictionary>::AppendFromText(const QString &text)
{
    const int count = RecordCount();
    this->SetValueFromText(count, text);
    // Storing at index count grows the column only if the text is taken, so an unchanged count
    // means refused (-1); otherwise the new record's one-based number, e.g. 10 records before
    // gives 11.
    return RecordCount() == count ? -1 : count + 1;
}

template <class T, class TDictionary>
void TDictionaryColumnKind<T, TDictionary>::InsertFromText(int index, const QString &text)
{
    if (index < 0)
        return;
    // Only an index inside the column opens an empty slot and sets Modified here; at or past the
    // end the text is stored straight at that index.
    if (index < RecordCount()) {
        m_column.InsertEmpty(index);
        this->Modified = true;
    }
    this->SetValueFromText(index, text);
}

template <class T, class TDictionary>
void TDictionaryColumnKind<T, TDictionary>::ExchangeRecords(int a, int b)
{
    // Modified is set only when Exchange reports that the slots changed.
    if (m_column.Exchange(a, b))
        this->Modified = true;
}

template class TDictionaryColumnKind<std::int32_t, TListaEnteros>;
template class TDictionaryColumnKind<double, TListaDobles>;
