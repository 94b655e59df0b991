// TSpecialCodes: recognising a variable's special answers by its own codes, their texts and
// stream form.

#include "model/kinds/SpecialCodes.h"

#include "model/support/Globals.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <type_traits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// The texts shown and typed for the built-in special values; the blank is taken only as input, in
// BuiltInValue.
const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");
const QString SignBlank = QStringLiteral(" ");

template <class T> QString NumberText(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return vexaldrin::FloatToStr(value);
    else
        return QString::number(value);
}

// Integers are read through int and then assigned; on failure the value is left alone.
template <class T> bool ReadNumber(const QString &text, T &value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return vexaldrin::TryStrToFloat(text, value);
    } else {
        int number = 0;
        if (!vexaldrin::TryStrToInt(text, number))
            return false;
        value = number;
        return true;
    }
}

} // namespace

// The given values serve both as the current codes and as the built-in values they are later
// compared with, so Standard starts true.
template <class T>
TSpecialCodes<T>::TSpecialCodes(T filtered, T ns, T nc, T blank)
    : Filtered(filtered), Ns(ns), Nc(nc), Blank(blank), m_standardFiltered(filtered),
      m_standardNs(ns), m_standardNc(nc), m_standardBlank(blank)
{
}

template <class T> void TSpecialCodes<T>::Recompute()
{
    // Plain ==, not Equal: a double code within tolerance of its built-in value still counts as
    // remapped.
    Standard = Filtered == m_standardFiltered && Ns == m_standardNs && Nc == m_standardNc &&
               Blank == m_standardBlank;
}

template <class T> bool TSpecialCodes<T>::Equal(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return FloatEquals(a, b);
    else
        return a == b;
}

template <class T> bool TSpecialCodes<T>::IsFiltered(T value) const
{
    // The built-in value and the variable's own code both count, so a remapped variable still
    // reads its built-in value as filtered.
    return Equal(value, m_standardFiltered) || Equal(value, Filtered);
}

template <class T> bool TSpecialCodes<T>::IsNs(T value) const
{
    return Equal(value, m_standardNs) || Equal(value, Ns);
}

template <class T> bool TSpecialCodes<T>::IsNc(T value) const
{
    return Equal(value, m_standardNc) || Equal(value, Nc);
}

template <class T> bool TSpecialCodes<T>::IsBlank(T value) const
{
    return Equal(value, m_standardBlank) || Equal(value, Blank);
}

template <class T> bool TSpecialCodes<T>::IsCode(T value) const
{
    // Only the own codes, not the built-in values.
    return Equal(value, Filtered) || Equal(value, Ns) || Equal(value, Nc) || Equal(value, Blank);
}

template <class T> bool TSpecialCodes<T>::RemappedSign(T value, QString &sign) const
{
    // While all four codes are standard none is remapped, so there is no sign to report.
    if (Standard)
        return false;
    // The order decides between coinciding codes: with Ns and Nc both 99, 99 reads as "+".
    if (Equal(value, Ns))
        sign = SignNs;
    else if (Equal(value, Nc))
        sign = SignNc;
    else if (Equal(value, Filtered))
        sign = SignFiltered;
    else if (Equal(value, Blank))
        sign = QString();
    else
        return false;
    return true;
}

template <class T> QString TSpecialCodes<T>::BuiltInSign(T value) const
{
    // Exact comparisons; the built-in empty value falls through to the empty text like any other
    // value.
    if (value == m_standardNs)
        return SignNs;
    if (value == m_standardNc)
        return SignNc;
    if (value == m_standardFiltered)
        return SignFiltered;
    return QString();
}

template <class T> bool TSpecialCodes<T>::BuiltInValue(const QString &text, T &value) const
{
    // Both the empty text and a single blank select the built-in empty value.
    if (text == SignNs)
        value = m_standardNs;
    else if (text == SignNc)
        value = m_standardNc;
    else if (text == SignFiltered)
        value = m_standardFiltered;
    else if (text.isEmpty() || text == SignBlank)
        value = m_standardBlank;
    else
        return false;
    return true;
}

template <class T> QString TSpecialCodes<T>::FilteredText() const
{
    return Filtered == m_standardFiltered ? SignFiltered : NumberText(Filtered);
}

template <class T> QString TSpecialCodes<T>::BlankText() const
{
    // A blank code at its built-in value shows as the empty text, not as the blank sign.
    return Blank == m_standardBlank ? QString() : NumberText(Blank);
}

template <class T> QString TSpecialCodes<T>::NsText() const
{
    return Ns == m_standardNs ? SignNs : NumberText(Ns);
}

template <class T> QString TSpecialCodes<T>::NcText() const
{
    return Nc == m_standardNc ? SignNc : NumberText(Nc);
}

template <class T>
void TSpecialCodes<T>::SetText(T &code, T standard, const QString &text, const QString &ignoredA,
                               const QString &ignoredB, const QString &standardSign)
{
    // Each setter ignores the signs of two other answers: "&" typed as the filtered code leaves it
    // as it was.
    if (text == ignoredA || text == ignoredB)
        return;
    if (text.isEmpty() || text == standardSign) {
        code = standard;
    } else {
        T value{};
        // Text that is not a number returns before Recompute, leaving the code and Standard as
        // they were.
        if (!ReadNumber(text, value))
            return;
        code = value;
    }
    // Every accepted change recomputes Standard, so the flag never lags behind the codes.
    Recompute();
}

template <class T> void TSpecialCodes<T>::SetFilteredText(const QString &text)
{
    SetText(Filtered, m_standardFiltered, text, SignNc, SignNs, SignFiltered);
}

template <class T> void TSpecialCodes<T>::SetBlankText(const QString &text)
{
    SetText(Blank, m_standardBlank, text, SignNc, SignFiltered, SignBlank);
}

template <class T> void TSpecialCodes<T>::SetNsText(const QString &text)
{
    SetText(Ns, m_standardNs, text, SignNc, SignFiltered, SignNs);
}

template <class T> void TSpecialCodes<T>::SetNcText(const QString &text)
{
    SetText(Nc, m_standardNc, text, SignNs, SignFiltered, SignNc);
}

template <class T> void TSpecialCodes<T>::Save(ByteWriter &stream) const
{
    // Load reads the four codes back in this same order.
    for (const T code : {Blank, Ns, Nc, Filtered}) {
        if constexpr (std::is_floating_point_v<T>)
            stream.writeDouble(code);
        else
            stream.writeInt32(code);
    }
}

template <class T> void TSpecialCodes<T>::Load(ByteReader &stream)
{
    // Read results are not checked here; Recompute then sets Standard from whatever was read.
    for (T *code : {&Blank, &Ns, &Nc, &Filtered}) {
        if constexpr (std::is_floating_point_v<T>)
            stream.readDouble(*code);
        else
            stream.readInt32(*code);
    }
    Recompute();
}

// Built only for the two types that TIntegerCodes and TRealCodes name, matching the header's
// extern declarations.
template struct TSpecialCodes<std::int32_t>;
template struct TSpecialCodes<double>;
