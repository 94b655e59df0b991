/*
 * Keeps one column of record values of type T in one of two forms: compact, where each record
 * holds a one-byte code into a TDictionary, or raw, where each record holds the value itself.
 * m_Compact picks which vector every edit touches. A compact column is decoded to raw by
 * ConvertToRaw once its dictionary reaches MaxCompactValues values, on Store or on Load. Load sets
 * the form from its compact argument. Save writes the current form, which Load reads back and Skip
 * reads past without keeping it.
 */
#include "model/DictionaryColumn.h"

#include "model/ColumnStorage.h"
#include "model/Variable.h"
#include "platform/ByteStream.h"

#include <algorithm>
#include <type_traits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// A compact column never codes more distinct values than this: the next store turns it raw.
constexpr int MaxCompactValues = 255;

} // namespace

template <class T, class TDictionary>
TDictionaryColumn<T, TDictionary>::TDictionaryColumn(T empty)
    : m_Empty(empty), m_Dictionary(std::make_unique<TDictionary>())
{
}

template <class T, class TDictionary>
TDictionaryColumn<T, TDictionary>::~TDictionaryColumn() = default;

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Store(int record, T value)
{
    const auto at = static_cast<std::size_t>(record);
    if (!m_Compact) {
        if (at == m_Raw.size())
            m_Raw.push_back(value);
        else
            m_Raw[at] = value;
        return;
    }
    const std::uint8_t code = m_Dictionary->Add(value);
    if (at == m_Codes.size())
        m_Codes.push_back(code);
    else
        m_Codes[at] = code;
    // The test follows the write, so the record that brings the dictionary to the limit is coded
    // first and then decoded with all the others.
    if (m_Dictionary->ValueCount() >= MaxCompactValues)
        ConvertToRaw();
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::ConvertToRaw()
{
    std::vector<T> raw;
    raw.reserve(m_Codes.size());
    for (const std::uint8_t code : m_Codes)
        raw.push_back(m_Dictionary->Get(code));
    m_Raw = std::move(raw);
    m_Codes.clear();
    m_Codes.shrink_to_fit();
    m_Dictionary.reset();
    m_Compact = false;
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Set(int record, T value)
{
    if (record < 0)
        return;
    // With Count() 3, Set(5, v) resizes to 5, filling records 3 and 4 with m_Empty, and Store then
    // appends v as record 5.
    if (record > Count())
        Resize(record);
    Store(record, value);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Resize(int n)
{
    n = std::max(n, 0);
    const int count = Count();
    if (n < count) {
        if (m_Compact)
            m_Codes.resize(static_cast<std::size_t>(n));
        else
            m_Raw.resize(static_cast<std::size_t>(n));
        return;
    }
    if (n == count)
        return;
    // The others copy the first new record's slot.
    Store(count, m_Empty);
    // m_Compact is read after Store because storing m_Empty can itself reach the limit and turn
    // the column raw. In compact form the other new slots copy the code just stored rather than
    // adding to the dictionary again.
    if (m_Compact)
        m_Codes.resize(static_cast<std::size_t>(n), m_Codes.back());
    else
        m_Raw.resize(static_cast<std::size_t>(n), m_Empty);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::InsertEmpty(int index)
{
    // Only an existing record's index is accepted, so nothing is added at the end. For example,
    // [a, b, c] with index 1 becomes [a, b, c, E] and then [a, E, b, c].
    if (index < 0 || index >= Count())
        return;
    // A new empty last slot rotated into place.
    Resize(Count() + 1);
    if (m_Compact)
        std::rotate(m_Codes.begin() + index, m_Codes.end() - 1, m_Codes.end());
    else
        std::rotate(m_Raw.begin() + index, m_Raw.end() - 1, m_Raw.end());
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The dictionary is not touched, so a deleted record's value still counts toward the limit.
    if (m_Compact)
        m_Codes.erase(m_Codes.begin() + index);
    else
        m_Raw.erase(m_Raw.begin() + index);
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Delete(int a, int b)
{
    // The range is inclusive and b is clamped to the last record: Delete(2, 100) on 5 records
    // removes records 2 to 4.
    b = std::min(b, Count() - 1);
    if (a < 0 || b < a)
        return;
    if (m_Compact)
        m_Codes.erase(m_Codes.begin() + a, m_Codes.begin() + b + 1);
    else
        m_Raw.erase(m_Raw.begin() + a, m_Raw.begin() + b + 1);
}

template <class T, class TDictionary> bool TDictionaryColumn<T, TDictionary>::Exchange(int a, int b)
{
    const int count = Count();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return false;
    if (m_Compact)
        std::swap(m_Codes[static_cast<std::size_t>(a)], m_Codes[static_cast<std::size_t>(b)]);
    else
        std::swap(m_Raw[static_cast<std::size_t>(a)], m_Raw[static_cast<std::size_t>(b)]);
    return true;
}

template <class T, class TDictionary> void TDictionaryColumn<T, TDictionary>::Clear()
{
    m_Codes.clear();
    m_Raw.clear();
    // A raw column stays raw, with no dictionary; a compact one starts a fresh dictionary.
    if (m_Compact)
        m_Dictionary = std::make_unique<TDictionary>();
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Save(ByteWriter &stream, bool withData) const
{
    const int count = withData ? Count() : 0;
    stream.writeInt32(count);
    if (count <= 0)
        return;
    if (m_Compact) {
        stream.writeBytes(QByteArray(reinterpret_cast<const char *>(m_Codes.data()),
                                     static_cast<qsizetype>(m_Codes.size())));
        m_Dictionary->SaveToStream(stream, true);
    } else if constexpr (std::is_floating_point_v<T>) {
        stream.writeDoubleArray(m_Raw.data(), std::int64_t(m_Raw.size()));
    } else {
        stream.writeInt32Array(m_Raw.data(), std::int64_t(m_Raw.size()));
    }
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Load(ByteReader &stream, bool compact, std::int32_t count,
                                             const char *what)
{
    m_Compact = compact;
    m_Codes.clear();
    m_Raw.clear();
    if (compact)
        m_Dictionary = std::make_unique<TDictionary>();
    else
        m_Dictionary.reset();
    if (count <= 0)
        return;
    // The room for count values is checked before any memory is reserved. A failure here or in a
    // read below throws EVariableReadError with what.
    if (!stream.CanHold(count, ValueWidth()))
        throw EVariableReadError(what);
    if (compact) {
        QByteArray codes;
        if (!stream.readBytes(count, codes))
            throw EVariableReadError(what);
        m_Codes.reserve(WithGrowthHeadroom(codes.size()));
        m_Codes.assign(codes.begin(), codes.end());
        m_Dictionary->LoadFromStream(stream, true);
        if (m_Dictionary->ValueCount() >= MaxCompactValues)
            ConvertToRaw();
        return;
    }
    m_Raw.reserve(WithGrowthHeadroom(static_cast<std::size_t>(count)));
    m_Raw.resize(static_cast<std::size_t>(count));
    bool read = false;
    if constexpr (std::is_floating_point_v<T>)
        read = stream.readDoubleArray(m_Raw.data(), count);
    else
        read = stream.readInt32Array(m_Raw.data(), count);
    if (!read)
        throw EVariableReadError(what);
}

template <class T, class TDictionary>
void TDictionaryColumn<T, TDictionary>::Skip(ByteReader &stream, bool compact, std::int32_t count,
                                             const char *what)
{
    if (count <= 0)
        return;
    // Codes or values are skipped at one byte per record in compact form and sizeof(T) otherwise.
    // The product is taken in 64 bits so a large count cannot overflow. The dictionary after the
    // codes is read into a throwaway object.
    const std::int64_t width = compact ? 1 : std::int64_t(sizeof(T));
    if (!stream.skip(std::int64_t(count) * width))
        throw EVariableReadError(what);
    if (compact) {
        TDictionary skipped;
        skipped.LoadFromStream(stream, false);
    }
}

template class TDictionaryColumn<std::int32_t, TListaEnteros>;
template class TDictionaryColumn<double, TListaDobles>;
