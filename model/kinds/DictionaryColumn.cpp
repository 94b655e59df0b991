// TDictionaryColumn: storing values compact or raw, turning raw, and inserting, deleting and
// resizing records in either form.

#include "model/kinds/DictionaryColumn.h"

#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// A compact column never codes more distinct values than this: the next store turns it raw.
constexpr int MaxCompactValues = 255;

} // namespace

template <class T, class TDictionary>
TDictionaryColumn<T, TDictionary>::TDictionaryColumn(T empty)
    : m_empty(empty), m_dictionary(std::make_unique<TDictionary>())
{
}

template <class T, class TDictionary>
TDictionaryColumn<T, TDictionary>::~TDictionaryColumn() = default;

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Store(int record, T value)
{
    // Appends when record equals the current count and overwrites otherwise, so a record further
    // past the end must already have been padded by Set or Resize.
    const auto at = static_cast<std::size_t>(record);
    if (!m_compact) {
        if (at == m_raw.size())
            m_raw.push_back(value);
        else
            m_raw[at] = value;
        return;
    }
    const std::uint8_t code = m_dictionary->Add(value);
    if (at == m_codes.size())
        m_codes.push_back(code);
    else
        m_codes[at] = code;
    // Checked after each store, so a compact column's dictionary never holds more than 255 values:
    // the store that reaches 255 turns the column raw at once.
    if (m_dictionary->ValueCount() >= MaxCompactValues)
        ConvertToRaw();
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::ConvertToRaw()
{
    // Every code is decoded through the old dictionary into a fresh vector before codes and
    // dictionary are dropped; after this only Load makes the column compact again.
    TBlockVector<T> raw;
    m_codes.ForEachRun(0, m_codes.size(), [&](const std::uint8_t *codes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            raw.push_back(m_dictionary->Get(codes[i]));
    });
    m_raw = std::move(raw);
    m_codes.clear();
    m_dictionary.reset();
    m_compact = false;
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Set(int record, T value)
{
    if (record < 0)
        return;
    // Pads with empty records first. Example: Count 3, Set(5, v) makes Resize(5) add records 3 and
    // 4, and then Store appends v at 5.
    if (record > Count())
        Resize(record);
    Store(record, value);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Resize(int n)
{
    n = std::max(n, 0);
    const int count = Count();
    if (n < count) {
        if (m_compact)
            m_codes.resize(static_cast<std::size_t>(n));
        else
            m_raw.resize(static_cast<std::size_t>(n));
        return;
    }
    if (n == count)
        return;
    // The others copy the first new record's slot.
    Store(count, m_empty);
    // Tested after Store, which may have turned the column raw.
    if (m_compact)
        m_codes.resize(static_cast<std::size_t>(n), m_codes.back());
    else
        m_raw.resize(static_cast<std::size_t>(n), m_empty);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::InsertEmpty(int index)
{
    if (index < 0 || index >= Count())
        return;
    // A new empty last slot moved into place.
    const int count = Count();
    // Appends an empty record in whichever form the column ends up in, then moves it to index.
    // Example: [a,b,c] with InsertEmpty(1) becomes [a,b,c,e], is cut to [a,b,c], then becomes
    // [a,e,b,c].
    Resize(count + 1);
    const auto moveLast = [index, count](auto &values) {
        // Copied before the cut, since insert takes the value by copy.
        const auto empty = values.back();
        values.resize(static_cast<std::size_t>(count));
        values.insert(static_cast<std::size_t>(index), empty);
    };
    // Tested after Resize, which may have turned the column raw.
    if (m_compact)
        moveLast(m_codes);
    else
        moveLast(m_raw);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    Delete(index, index);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Delete(int a, int b)
{
    // Clamping lets an over-long range delete to the end; b < a then also covers an empty column.
    // erase is half-open, hence to = b + 1.
    b = std::min(b, Count() - 1);
    if (a < 0 || b < a)
        return;
    const auto from = static_cast<std::size_t>(a);
    const auto to = static_cast<std::size_t>(b) + 1;
    if (m_compact)
        m_codes.erase(from, to);
    else
        m_raw.erase(from, to);
}

template <class T, class TDictionary> bool TDictionaryColumn<T, TDictionary>::Exchange(int a, int b)
{
    const int count = Count();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return false;
    // Swapping codes swaps the values without touching the dictionary.
    if (m_compact)
        std::swap(m_codes[static_cast<std::size_t>(a)], m_codes[static_cast<std::size_t>(b)]);
    else
        std::swap(m_raw[static_cast<std::size_t>(a)], m_raw[static_cast<std::size_t>(b)]);
    return true;
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Clear()
{
    // Both vectors are cleared whatever the form. A raw column stays raw with no dictionary, while
    // a compact one gets an empty dictionary.
    m_codes.clear();
    m_raw.clear();
    if (m_compact)
        m_dictionary = std::make_unique<TDictionary>();
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Save(ByteWriter &stream, bool withData) const
{
    // Neither the form nor the empty value is written: Load takes the form from its caller, and a
    // count of 0 reads back as an empty column.
    const int count = withData ? Count() : 0;
    stream.writeInt32(count);
    if (count <= 0)
        return;
    if (m_compact) {
        m_codes.ForEachRun(0, m_codes.size(), [&stream](const std::uint8_t *codes, std::size_t n) {
            std::memcpy(stream.extend(std::int64_t(n)), codes, n);
        });
        m_dictionary->SaveToStream(stream, true);
        return;
    }
    m_raw.ForEachRun(0, m_raw.size(), [&stream](const T *values, std::size_t n) {
        // Only the int32 and double instantiations exist, so these two writers cover every T.
        if constexpr (std::is_floating_point_v<T>)
            stream.writeDoubleArray(values, std::int64_t(n));
        else
            stream.writeInt32Array(values, std::int64_t(n));
    });
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Load(ByteReader &stream, bool compact, std::int32_t count,
                                             const char *what)
{
    // The column is reset before the count is looked at, so a count of 0 or less leaves an empty
    // column of the given form, not the old records.
    m_compact = compact;
    m_codes.clear();
    m_raw.clear();
    if (compact)
        m_dictionary = std::make_unique<TDictionary>();
    else
        m_dictionary.reset();
    if (count <= 0)
        return;
    // ValueWidth is taken after m_compact is set, so it matches the form being read.
    if (!stream.CanHold(count, ValueWidth()))
        throw EVariableReadError(what);
    if (compact) {
        // readBytes writes straight into each block's free slots, and AppendRuns stops at the
        // first run it cannot fill.
        const bool read = m_codes.AppendRuns(std::size_t(count), [&stream](std::uint8_t *codes,
                                                                            std::size_t n) {
            return stream.readBytes(std::int64_t(n), reinterpret_cast<char *>(codes));
        });
        if (!read)
            throw EVariableReadError(what);
        m_dictionary->LoadFromStream(stream, true);
        // Keeps the same 255-value rule that Store keeps.
        if (m_dictionary->ValueCount() >= MaxCompactValues)
            ConvertToRaw();
        return;
    }
    const bool read = m_raw.AppendRuns(std::size_t(count), [&stream](T *values, std::size_t n) {
        if constexpr (std::is_floating_point_v<T>)
            return stream.readDoubleArray(values, std::int64_t(n));
        else
            return stream.readInt32Array(values, std::int64_t(n));
    });
    if (!read)
        throw EVariableReadError(what);
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Skip(ByteReader &stream, bool compact, std::int32_t count,
                                             const char *what)
{
    if (count <= 0)
        return;
    // Uses the same widths as ValueWidth. The count is widened to 64 bits before the multiply, so
    // a large count cannot overflow.
    const std::int64_t width = compact ? 1 : std::int64_t(sizeof(T));
    if (!stream.skip(std::int64_t(count) * width))
        throw EVariableReadError(what);
    if (compact) {
        TDictionary skipped;
        skipped.LoadFromStream(stream, false);
    }
}

// These two instantiations pair with the extern template declarations in the header, so the
// members are compiled only here.
template class TDictionaryColumn<std::int32_t, TListaEnteros>;
template class TDictionaryColumn<double, TListaDobles>;
