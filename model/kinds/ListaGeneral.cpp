// TListaGeneral: finding and adding dictionary values, and their stream form.

#include "model/kinds/ListaGeneral.h"

#include "model/support/Globals.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <type_traits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// A compact column codes into at most 255 values: a stored dictionary with more is damaged.
constexpr int MaxDictionaryValues = 255;

} // namespace

// Unknown codes read as RealEmptyValue.
TListaDobles::TListaDobles() : TListaGeneral<double>(RealEmptyValue) {}

template <class T> bool TListaGeneral<T>::Equal(T a, T b) const
{
    // Doubles go through FloatEquals, so a value close to a held one finds that one; integers must
    // match exactly.
    if constexpr (std::is_floating_point_v<T>)
        return FloatEquals(a, b);
    else
        return a == b;
}

template <class T> int TListaGeneral<T>::Find(T value, bool &found) const
{
    // Bisection over index positions, each compared through the value its code points at; e.g.
    // values {5, 2, 9} give index [1, 0, 2], and Find(7) tries 5 then 9 and returns 2 with found
    // false.
    int lo = 0;
    int hi = Count();
    found = false;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const T v = Get(m_index[static_cast<std::size_t>(mid)]);
        if (Equal(v, value)) {
            found = true;
            return mid;
        }
        // Equality is tested before order, so a double within tolerance stops the search even when
        // it is slightly smaller.
        if (value < v)
            hi = mid;
        else
            lo = mid + 1;
    }
    // lo is the position that keeps the index ascending once the value's code is inserted there.
    return lo;
}

template <class T> std::uint8_t TListaGeneral<T>::Add(T value)
{
    bool found = false;
    const int position = Find(value, found);
    // A duplicate adds nothing and returns the code already given.
    if (found)
        return m_index[static_cast<std::size_t>(position)];
    // The code is the value's place among the values; the owner never lets it pass 254.
    const auto code = static_cast<std::uint8_t>(m_values.size());
    m_values.push_back(value);
    // Values are only appended, so earlier codes keep their values; only the index shifts to keep
    // its order.
    m_index.insert(m_index.begin() + position, code);
    return code;
}

template <class T> void TListaGeneral<T>::SaveToStream(ByteWriter &stream, bool withData) const
{
    if (!withData) {
        stream.writeInt32(0);
        return;
    }
    // Byte size, not count: 3 integers give 12, 3 doubles give 24.
    const auto size = static_cast<std::int32_t>(m_values.size() * sizeof(T));
    stream.writeInt32(size);
    // An empty list writes only the zero size, the same bytes as the form without data.
    if (size < 1)
        return;
    for (const T value : m_values) {
        if constexpr (std::is_floating_point_v<T>)
            stream.writeDouble(value);
        else
            stream.writeInt32(value);
    }
    // The count fits one byte only while the index holds at most 255 entries.
    stream.writeUInt8(static_cast<std::uint8_t>(m_index.size()));
    stream.writeBytes(QByteArray(reinterpret_cast<const char *>(m_index.data()),
                                 static_cast<qsizetype>(m_index.size())));
}

template <class T> void TListaGeneral<T>::LoadFromStream(ByteReader &stream, bool withData)
{
    // Emptied first, and the new values are assigned only at the end, so any throw leaves the list
    // empty rather than half old.
    m_values.clear();
    m_index.clear();
    std::int32_t size = 0;
    if (!stream.readInt32(size))
        throw EVariableReadError("value dictionary: size");
    if (size == 0)
        return;
    // Rejects a size that is not a whole number of values (20 bytes of doubles is 2.5 values) or
    // that holds more than 255 values.
    if (size < 0 || size % static_cast<std::int32_t>(sizeof(T)) != 0 ||
        size / static_cast<std::int32_t>(sizeof(T)) > MaxDictionaryValues)
        throw EVariableReadError("value dictionary: size");
    if (!withData) {
        std::uint8_t count = 0;
        if (!stream.skip(size) || !stream.readUInt8(count) || !stream.skip(count))
            throw EVariableReadError("value dictionary: truncated");
        return;
    }
    const int valueCount = size / static_cast<int>(sizeof(T));
    // Checks the stream still has room for every value before reserving and reading them.
    if (!stream.CanHold(valueCount, sizeof(T)))
        throw EVariableReadError("value dictionary: truncated");
    std::vector<T> values;
    values.reserve(static_cast<std::size_t>(valueCount));
    for (int i = 0; i < valueCount; ++i) {
        T value{};
        bool read = false;
        if constexpr (std::is_floating_point_v<T>)
            read = stream.readDouble(value);
        else
            read = stream.readInt32(value);
        if (!read)
            throw EVariableReadError("value dictionary: truncated");
        values.push_back(value);
    }
    std::uint8_t count = 0;
    QByteArray index;
    if (!stream.readUInt8(count) || !stream.readBytes(count, index))
        throw EVariableReadError("value dictionary: truncated");
    m_values = std::move(values);
    m_index.assign(index.begin(), index.end());
}

template class TListaGeneral<std::int32_t>;
template class TListaGeneral<double>;
