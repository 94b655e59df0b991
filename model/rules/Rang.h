#pragma once

// TRang ("rang", range): a variable's named numeric ranges, and their list.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// A named numeric range; -1e300 is an open low bound, 1e300 an open high bound.
class TRang
{
public:
    // Orders the two bounds.
    bool SetRange(const QString &name, double a, double b);
    // "low_high", an open bound as nothing.
    QString AsText() const;
    void SaveToStream(vexaldrin::ByteWriter &stream) const;

    const QString &Name() const { return m_name; }
    double Low() const { return m_low; }
    double High() const { return m_high; }
    bool Flag() const { return m_flag; }

private:
    double m_low = 0;
    double m_high = 0;
    bool m_flag = false;
    QString m_name;
};

// The named ranges of a variable; names are unique regardless of letter case.
class TRangsList
{
public:
    bool Modified = false;

    int Count() const { return static_cast<int>(m_ranges.size()); }
    // Position of the range with that name (letter case ignored), -1 when none.
    int IndexOf(const QString &name) const;
    // nullptr outside 0..Count-1.
    TRang *GetItem(int i) const;
    // Appends the range unless its name is in the list already.
    bool Add(std::unique_ptr<TRang> range);
    // A value "a", "a_b" with a <= b, "_b" or "a_"; false for a taken name or a bad text.
    bool AddRange(const QString &name, const QString &rangeText);
    void Clear() { m_ranges.clear(); }

    void SaveToStream(vexaldrin::ByteWriter &stream) const;
    // Appends the stored ranges (a name already in the list is dropped). Throws
    // EVariableReadError on a damaged list.
    void LoadFromStream(vexaldrin::ByteReader &stream);

private:
    std::vector<std::unique_ptr<TRang>> m_ranges;
};
