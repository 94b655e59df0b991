#pragma once

// TListaGeneral ("lista general", general list): the dictionary of distinct values behind a compact
// column, for integers (TListaEnteros) and doubles (TListaDobles).

#include <cstdint>
#include <vector>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// Dictionary of the distinct values of a compact column: each record of the column holds one
// byte, the code of its value here. A code is the value's position in order of first
// appearance; values are never removed or moved, so codes stay valid. The index lists the
// codes by ascending value for the search. The owning column gives up the dictionary before it
// would need a code above 254.
template <class T> class TListaGeneral
{
public:
    // Number of entries of the index.
    int Count() const { return static_cast<int>(m_index.size()); }
    // Number of values held (the next code to be given).
    int ValueCount() const { return static_cast<int>(m_values.size()); }

    // Lower-bound bisection over the index: the position of an equal entry (found true), or
    // the position where the value would go (found false).
    int Find(T value, bool &found) const;
    // Code of an equal entry, or of the value appended now.
    std::uint8_t Add(T value);
    // Value at a code; the missing value of the list for a code that holds none.
    T Get(int code) const
    {
        if (code < 0 || code >= ValueCount())
            return m_missing;
        return m_values[static_cast<std::size_t>(code)];
    }

    const std::vector<T> &Values() const { return m_values; }
    const std::vector<std::uint8_t> &Index() const { return m_index; }

    // Without data: int32 0. With data: int32 byte size of the values, the values, and (when
    // there is any value) one count byte and the index bytes.
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) const;
    // Empties the list, then reads the form above (skipping the bytes without data). Throws
    // EVariableReadError on a damaged or inconsistent form.
    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData);

protected:
    explicit TListaGeneral(T missing) : m_missing(missing) {}

private:
    bool Equal(T a, T b) const;

    T m_missing;
    std::vector<T> m_values;
    std::vector<std::uint8_t> m_index;
};

// 32-bit integers compared exactly; an unknown code reads as the empty value -2.
class TListaEnteros : public TListaGeneral<std::int32_t>
{
public:
    TListaEnteros() : TListaGeneral<std::int32_t>(-2) {}
};

// Doubles; a value within 1e-6 of a held one takes that one's code. An unknown code reads as
// the empty value.
class TListaDobles : public TListaGeneral<double>
{
public:
    TListaDobles();
};

extern template class TListaGeneral<std::int32_t>;
extern template class TListaGeneral<double>;
