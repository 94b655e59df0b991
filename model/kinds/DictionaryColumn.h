#pragma once

// TDictionaryColumn: the integer and real kinds' value column, one byte per record into a
// dictionary of distinct values until it needs more than 255, raw values then.

#include "model/kinds/ColumnStorage.h"
#include "model/kinds/ListaGeneral.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// The value column of the integer and real kinds. It starts compact, one byte per record coding
// into a dictionary of the distinct values, and turns raw (one T per record) for good once the
// dictionary holds 255 values. Both forms are block vectors: nothing is allocated per record, and
// a record inserted or deleted costs the same in a column of any length.
// The column knows nothing of the variable: Modified and the special values stay with it.
template <class T, class TDictionary> class TDictionaryColumn
{
public:
    // empty: the value of a record outside the column and of every padded record.
    explicit TDictionaryColumn(T empty);
    ~TDictionaryColumn();

    int Count() const { return static_cast<int>(m_compact ? m_codes.size() : m_raw.size()); }
    bool Compact() const { return m_compact; }
    // Bytes per record: 1 compact, sizeof(T) raw.
    int ValueWidth() const { return m_compact ? 1 : static_cast<int>(sizeof(T)); }
    // nullptr once the column is raw.
    const TDictionary *Dictionary() const { return m_dictionary.get(); }

    // The record's value; the empty value outside the column.
    T Get(int record) const
    {
        if (record < 0 || record >= Count())
            return m_empty;
        const auto at = static_cast<std::size_t>(record);
        return m_compact ? m_dictionary->Get(m_codes[at]) : m_raw[at];
    }
    // Writes convert(value) of records[i] into numbers[i] for i in 0..count-1, the records
    // listed in increasing order (the empty value outside the column). A compact column
    // converts each value of its dictionary once.
    template <class Convert>
    void ConvertListedRecords(const std::int32_t *records, int count, double *numbers,
                              Convert convert) const
    {
        if (!m_compact) {
            m_raw.ForListedRecords(records, count, m_empty,
                                   [&](int i, T value) { numbers[i] = convert(value); });
            return;
        }
        if (count <= 16) {
            for (int i = 0; i < count; ++i)
                numbers[i] = convert(Get(records[i]));
            return;
        }
        // Each code reads through a table; one outside the dictionary as its missing value, as
        // Get reads it.
        double converted[256];
        const int held = m_dictionary->ValueCount();
        for (int code = 0; code < held; ++code)
            converted[code] = convert(m_dictionary->Get(code));
        std::fill(converted + held, converted + 256, convert(m_dictionary->Get(-1)));
        if (m_codes.HoldsRun(records, count)) {
            // Consecutive records inside the column, as a run over every record takes them.
            double *out = numbers;
            const auto first = static_cast<std::size_t>(records[0]);
            m_codes.ForEachRun(first, first + static_cast<std::size_t>(count),
                               [&](const std::uint8_t *codes, std::size_t n) {
                                   for (std::size_t k = 0; k < n; ++k)
                                       out[k] = converted[codes[k]];
                                   out += n;
                               });
            return;
        }
        const double outside = convert(m_empty);
        const int recordCount = Count();
        m_codes.ForListedRecords(records, count, std::uint8_t(0), [&](int i, std::uint8_t code) {
            const std::int32_t record = records[i];
            numbers[i] = record >= 0 && record < recordCount ? converted[code] : outside;
        });
    }
    // Writes the value of records[i] into numbers[i] as it is stored, for a raw column only
    // (false, nothing written, for a compact one); the records listed in increasing order,
    // the empty value outside the column.
    bool ReadRawListedRecords(const std::int32_t *records, int count, double *numbers) const
    {
        if (m_compact)
            return false;
        if (m_raw.HoldsRun(records, count)) {
            double *out = numbers;
            const auto first = static_cast<std::size_t>(records[0]);
            m_raw.ForEachRun(first, first + static_cast<std::size_t>(count),
                             [&out](const T *values, std::size_t n) {
                                 std::copy(values, values + n, out);
                                 out += n;
                             });
            return true;
        }
        m_raw.ForListedRecords(records, count, m_empty,
                               [numbers](int i, T value) { numbers[i] = value; });
        return true;
    }
    // Pads the records up to it with the empty value and stores the value; nothing for a
    // negative record.
    void Set(int record, T value);
    // Cuts the column to n records (0 for a negative n) or pads it with empty records. The
    // first new record takes the empty value through the dictionary, which may turn it raw.
    void Resize(int n);
    // A new empty record at index (0..Count()-1), the others moving one place on.
    void InsertEmpty(int index);
    // Nothing outside the column.
    void Delete(int index);
    // Records a..b, b cut to the last record; nothing for a negative a or an empty range.
    void Delete(int a, int b);
    // False, and nothing done, when either record is outside the column.
    bool Exchange(int a, int b);
    // No record left; a compact column also starts a new dictionary.
    void Clear();

    // int32 count (0 without data), then the records: the code bytes and the dictionary, or the
    // raw values.
    void Save(vexaldrin::ByteWriter &stream, bool withData) const;
    // Reads count records of the given form (what Save wrote after the count) in place of the
    // column. Throws EVariableReadError(what) when the bytes are not there.
    void Load(vexaldrin::ByteReader &stream, bool compact, std::int32_t count, const char *what);
    // Passes over count records of the given form without touching any column.
    static void Skip(vexaldrin::ByteReader &stream, bool compact, std::int32_t count,
                     const char *what);

private:
    // Callers store at most one record past the end.
    void Store(int record, T value);
    void ConvertToRaw();

    T m_empty;
    bool m_compact = true;
    std::unique_ptr<TDictionary> m_dictionary;
    TBlockVector<std::uint8_t> m_codes; // compact column: one dictionary code per record
    TBlockVector<T> m_raw;              // raw column
};

using TIntegerColumn = TDictionaryColumn<std::int32_t, TListaEnteros>;
using TRealColumn = TDictionaryColumn<double, TListaDobles>;

extern template class TDictionaryColumn<std::int32_t, TListaEnteros>;
extern template class TDictionaryColumn<double, TListaDobles>;
