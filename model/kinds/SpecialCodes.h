#pragma once

// TSpecialCodes: a numeric variable's own four codes for the special answers (filtered, don't
// know, no answer, empty).

#include <QString>

#include <cstdint>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// The four values of a numeric variable's own that also count as the special answers (filtered,
// don't know, no answer, empty), with the built-in value each one stands in for. Integers are
// compared exactly, doubles within FloatEquals.
template <class T> struct TSpecialCodes
{
    TSpecialCodes(T filtered, T ns, T nc, T blank);

    T Filtered;
    T Ns;
    T Nc;
    T Blank;
    // All four hold their built-in values.
    bool Standard = true;

    T StandardFiltered() const { return m_standardFiltered; }
    T StandardNs() const { return m_standardNs; }
    T StandardNc() const { return m_standardNc; }
    T StandardBlank() const { return m_standardBlank; }

    // Sets Standard after a code changed.
    void Recompute();

    static bool Equal(T a, T b);
    // The value is the built-in value or the variable's code of that answer.
    bool IsFiltered(T value) const;
    bool IsNs(T value) const;
    bool IsNc(T value) const;
    bool IsBlank(T value) const;
    // The value is one of the four codes.
    bool IsCode(T value) const;
    // While the codes are remapped, the sign of the code the value equals, looked up in the
    // order don't know, no answer, filtered, empty; false when it equals none (or none is
    // remapped).
    bool RemappedSign(T value, QString &sign) const;

    // The sign of a built-in value ("-", "+", "&"); the empty text for any other value.
    QString BuiltInSign(T value) const;
    // The built-in value a typed sign stands for: "+", "&", "-", and the empty text or a blank
    // for the empty value. False, and the value untouched, for any other text.
    bool BuiltInValue(const QString &text, T &value) const;

    // A code as its sign while it holds its built-in value, else as a number.
    QString FilteredText() const;
    QString BlankText() const;
    QString NsText() const;
    QString NcText() const;

    // A setter's text: the signs of two other answers change nothing, the empty text or the
    // answer's own sign puts the built-in value back, a number becomes the code; another text
    // changes nothing.
    void SetFilteredText(const QString &text);
    void SetBlankText(const QString &text);
    void SetNsText(const QString &text);
    void SetNcText(const QString &text);

    // Blank, don't know, no answer and filtered, in that order.
    void Save(vexaldrin::ByteWriter &stream) const;
    // Reads that form (zeros from a failed reader, which the caller checks) and recomputes
    // Standard.
    void Load(vexaldrin::ByteReader &stream);

private:
    void SetText(T &code, T standard, const QString &text, const QString &ignoredA,
                 const QString &ignoredB, const QString &standardSign);

    T m_standardFiltered;
    T m_standardNs;
    T m_standardNc;
    T m_standardBlank;
};

using TIntegerCodes = TSpecialCodes<std::int32_t>;
using TRealCodes = TSpecialCodes<double>;

extern template struct TSpecialCodes<std::int32_t>;
extern template struct TSpecialCodes<double>;
