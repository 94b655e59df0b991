// The value-list compilers: numbers, texts, dates and times, ranges and lists of them, and
// variable names.

#include "model/rules/Compilador.h"

#include "expr/ExpressionTranslation.h"
#include "model/support/Info.h"
#include "model/support/StrUtils.h"
#include "model/kinds/Tipo.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include <cmath>

namespace {

// MinValue and MaxValue of the number compilers use these values in place of a missing range
// bound.
constexpr double OpenLowNumber = -1e300;
constexpr double OpenHighNumber = 1e300;

// A value read as a natural that can still be a field of a date or a time.
bool SmallNatural(double value, int &out)
{
    // Only values up to 99999 pass. ReadNatural yields whole non-negative numbers, so the cast to
    // int loses nothing.
    if (value > 99999)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

// ---- TCompilador ----------------------------------------------------------------------------

TCompilador::TCompilador(const QString &text, int start)
    : TCompilador(text, start, TInfo::Separators())
{
}

TCompilador::TCompilador(const QString &text, int start, const TInfo::TSeparators &separators)
    : m_dateSeparator(separators.date), m_timeSeparator(separators.time),
      m_decimalSeparator(separators.decimal), m_listSeparator(separators.list),
      m_dateOrder(separators.dateOrder), m_text(text), m_cursor(start)
{
    // Both ends are trimmed, so start is taken as a 1-based position in the trimmed text.
    TrimLeftInPlace(m_text);
    TrimRightInPlace(m_text);
}

bool TCompilador::Next(QChar c) const
{
    // The cursor is 1-based: at cursor 1 this looks at the first character. A cursor outside
    // 1..size never matches.
    return m_cursor >= 1 && m_cursor <= m_text.size() && m_text.at(m_cursor - 1) == c;
}

bool TCompilador::Match(QChar c)
{
    if (!Next(c))
        return false;
    ++m_cursor;
    return true;
}

bool TCompilador::AtEnd() const
{
    // The end is the position just past the last character. For example, a 3-character text is at
    // its end at cursor 4.
    return m_cursor > m_text.size();
}

// ---- TCompilaElem ---------------------------------------------------------------------------

bool TCompilaElem::Compile()
{
    // m_bytes changes only on success; a failed compile leaves the previous bytes in place.
    QByteArray element;
    if (!CompileValue(element))
        return false;
    m_bytes = element;
    return true;
}

bool TCompilaElem::CompileItem(QByteArray &item)
{
    // An item takes one of four forms: "a" gives a..a, "a" + range char + "b" gives a..b, "a" +
    // range char alone gives a..MaxValue, and range char + "b" gives MinValue..b. Any other input
    // restores the cursor.
    const int mark = m_cursor;
    QByteArray low;
    QByteArray high;
    if (CompileValue(low)) {
        if (!Match(m_rangeChar)) {
            high = low;
        } else if (!CompileValue(high)) {
            high = MaxValue();
        }
    } else if (Match(m_rangeChar) && CompileValue(high)) {
        low = MinValue();
    } else {
        m_cursor = mark;
        return false;
    }
    // A reversed range such as 9..3 fails the item and restores the cursor, even though its values
    // were read.
    if (!InOrder(low, high)) {
        m_cursor = mark;
        return false;
    }
    // The item is laid out as the TagRange byte, then the low element, then the high element.
    item.clear();
    item.append(static_cast<char>(TagRange));
    item.append(low);
    item.append(high);
    return true;
}

bool TCompilaElem::CompileList(int &count)
{
    const int mark = m_cursor;
    QByteArray list;
    list.append(static_cast<char>(TagList));
    // Four zero bytes hold the place of the item count, which is patched in once the items are
    // known.
    list.append(4, '\0');
    int items = 0;
    for (;;) {
        QByteArray item;
        if (!CompileItem(item)) {
            // One bad item fails the whole list. The cursor goes back to the start and m_bytes is
            // emptied. A trailing list separator fails the same way, because an item must follow
            // it.
            m_cursor = mark;
            m_bytes.clear();
            return false;
        }
        list.append(item);
        ++items;
        if (!Match(m_listSeparator))
            break;
    }
    // The count is written little-endian into bytes 1–4, the layout ReadInt32At expects. For
    // example, 3 items give 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        list[1 + i] = static_cast<char>((static_cast<std::uint32_t>(items) >> (8 * i)) & 0xFF);
    m_bytes = list;
    count = items;
    return true;
}

// ---- numbers --------------------------------------------------------------------------------

int TCompilaNatural::ReadDigit()
{
    // A non-digit, or a cursor at or past the end, returns -1 and leaves the cursor where it was.
    if (m_cursor < 1 || m_cursor > m_text.size() || !TTipo::IsDigit(m_text.at(m_cursor - 1)))
        return -1;
    return m_text.at(m_cursor++ - 1).unicode() - '0';
}

QByteArray TCompilaNatural::MakeNumber(double value)
{
    return MakeDoubleElement(TagNumber, value);
}

bool TCompilaNatural::ReadNatural(double &value)
{
    const int mark = m_cursor;
    double x = 0;
    int digit = ReadDigit();
    if (digit < 0)
        return false;
    do {
        // The digits accumulate as a double, so long runs cannot overflow an int. For example,
        // "42" gives 0·10+4 = 4, then 4·10+2 = 42.
        x = x * 10 + digit;
        digit = ReadDigit();
    } while (digit >= 0);
    // Only a digit run long enough to reach infinity fails here, and the cursor goes back to its
    // first digit.
    if (!std::isfinite(x)) {
        m_cursor = mark;
        return false;
    }
    value = x;
    return true;
}

bool TCompilaNatural::CompileValue(QByteArray &element)
{
    double value = 0;
    if (!ReadNatural(value))
        return false;
    element = MakeNumber(value);
    return true;
}

QByteArray TCompilaNatural::MaxValue() const
{
    return MakeNumber(OpenHighNumber);
}

QByteArray TCompilaNatural::MinValue() const
{
    return MakeNumber(OpenLowNumber);
}

bool TCompilaNatural::InOrder(const QByteArray &low, const QByteArray &high) const
{
    return ElementDouble(low) <= ElementDouble(high);
}

bool TCompilaEntero::CompileValue(QByteArray &element)
{
    const int mark = m_cursor;
    // If no digits follow, the cursor is restored to before the '-', so that character stays
    // unconsumed for the caller.
    const bool negative = Match(QLatin1Char('-'));
    double value = 0;
    if (!ReadNatural(value)) {
        m_cursor = mark;
        return false;
    }
    element = MakeNumber(negative ? -value : value);
    return true;
}

bool TCompilaReal::CompileValue(QByteArray &element)
{
    const int mark = m_cursor;
    const bool negative = Match(QLatin1Char('-'));
    // The integer part may carry a sign of its own: a doubled sign ("--1,5") cancels out.
    const bool negativeInteger = Match(QLatin1Char('-'));
    // The digits are read as one decimal text, the way a typed value is, so that a bound and a
    // value typed with the same digits are the same double (1,14 as integer part plus 14 / 100
    // would land one unit in the last place above the typed 1,14).
    QString digits;
    // At least one integer digit is required, so a value that starts with the decimal separator is
    // rejected.
    int digit = ReadDigit();
    if (digit < 0) {
        m_cursor = mark;
        return false;
    }
    for (; digit >= 0; digit = ReadDigit())
        digits.append(QChar(char16_t(u'0' + digit)));
    if (Match(m_decimalSeparator)) {
        // The text handed to TryStrToFloat carries the separator from CurrentFormatSettings, not
        // this compiler's m_decimalSeparator.
        digits.append(vexaldrin::CurrentFormatSettings().decimalSeparator);
        const qsizetype integerLength = digits.size();
        for (digit = ReadDigit(); digit >= 0; digit = ReadDigit())
            digits.append(QChar(char16_t(u'0' + digit)));
        // A decimal separator with no digit after it fails the whole value.
        if (digits.size() == integerLength) {
            m_cursor = mark;
            return false;
        }
    }
    double magnitude = 0;
    if (!vexaldrin::TryStrToFloat(digits, magnitude)) {
        m_cursor = mark;
        return false;
    }
    const double value = negativeInteger ? -magnitude : magnitude;
    element = MakeNumber(negative ? -value : value);
    return true;
}

// ---- texts ----------------------------------------------------------------------------------

bool TCompilaCadCar::CompileValue(QByteArray &element)
{
    const int mark = m_cursor;
    if (!Match(m_quote))
        return false;
    const int first = m_cursor;
    // There is no escape: the first quote after the opening one closes the text. For `"AB"`, first
    // is 2 and the cursor ends at 5, so the text is mid(1, 5-1-2) = "AB".
    while (!AtEnd() && !Next(m_quote))
        ++m_cursor;
    // An opening quote with no closing one fails the value and restores the cursor.
    if (!Match(m_quote)) {
        m_cursor = mark;
        return false;
    }
    element = MakeTextElement(TagText, m_text.mid(first - 1, m_cursor - 1 - first));
    return true;
}

QByteArray TCompilaCadCar::MaxValue() const
{
    // The open upper bound is a one-character text whose CP1252 byte is 255.
    return MakeTextElement(TagText, QString(vexaldrin::CharFromCp1252(255)));
}

QByteArray TCompilaCadCar::MinValue() const
{
    // The open lower bound is the empty text.
    return MakeTextElement(TagText, QString());
}

bool TCompilaCadCar::InOrder(const QByteArray &low, const QByteArray &high) const
{
    return vexaldrin::CompareCp1252(ElementText(low), ElementText(high)) <= 0;
}

// ---- dates and times ------------------------------------------------------------------------

bool TCompilaFecha::CompileValue(QByteArray &element)
{
    const int mark = m_cursor;
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double value = 0;
        if (i > 0 && !Match(m_dateSeparator)) {
            m_cursor = mark;
            return false;
        }
        const int partStart = m_cursor;
        // The three parts are read in the order they were typed. Each part is a natural of at most
        // 99999, and parts after the first must be preceded by the date separator.
        if (!ReadNatural(value) || !SmallNatural(value, parts[i])) {
            m_cursor = mark;
            return false;
        }
        // The digit count of each part is kept so the year can be passed to FullYear with the
        // number of digits typed.
        digits[i] = m_cursor - partStart;
    }
    int day = 0;
    int month = 0;
    int year = 0;
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        // Parts map to fields through m_dateOrder: D is day, M is month, and any other letter, or
        // a missing one, is year. For example, with order "DMA", parts 3, 4 and 25 give day 3,
        // month 4 and year 25 with 2 digits.
        const QChar letter = i < m_dateOrder.size() ? m_dateOrder.at(i) : QLatin1Char('A');
        if (letter == QLatin1Char('D')) {
            day = parts[i];
        } else if (letter == QLatin1Char('M')) {
            month = parts[i];
        } else {
            year = parts[i];
            yearDigits = digits[i];
        }
    }
    year = vexaldrin::FullYear(year, yearDigits);
    double date = 0;
    // A combination TryEncodeDate cannot encode fails the value and restores the cursor.
    if (!vexaldrin::TryEncodeDate(year, month, day, date)) {
        m_cursor = mark;
        return false;
    }
    element = MakeDoubleElement(TagDate, date);
    return true;
}

QByteArray TCompilaFecha::MaxValue() const
{
    return MakeDoubleElement(TagDate, vexaldrin::EncodeDate(3000, 1, 1));
}

QByteArray TCompilaFecha::MinValue() const
{
    return MakeDoubleElement(TagDate, vexaldrin::EncodeDate(1, 1, 1));
}

bool TCompilaHora::CompileValue(QByteArray &element)
{
    const int mark = m_cursor;
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // Seconds are optional; when their separator is there they must follow it.
        if (i == 2 && !Next(m_timeSeparator))
            break;
        double value = 0;
        // Hours and minutes are both required, and minutes must follow the time separator.
        if ((i > 0 && !Match(m_timeSeparator)) || !ReadNatural(value) ||
            !SmallNatural(value, parts[i])) {
            m_cursor = mark;
            return false;
        }
    }
    double time = 0;
    // Seconds that were not typed stay 0, and milliseconds are always 0.
    if (!vexaldrin::TryEncodeTime(parts[0], parts[1], parts[2], 0, time)) {
        m_cursor = mark;
        return false;
    }
    element = MakeDoubleElement(TagTime, time);
    return true;
}

QByteArray TCompilaHora::MaxValue() const
{
    return MakeDoubleElement(TagTime, vexaldrin::EncodeTime(23, 59, 59, 999));
}

QByteArray TCompilaHora::MinValue() const
{
    return MakeDoubleElement(TagTime, 0);
}

bool TCompilaFechaHora::CompileValue(QByteArray &element)
{
    const int mark = m_cursor;
    QByteArray dateElement;
    // A date and a time are joined by the list separator.
    if (!TCompilaFecha::CompileValue(dateElement) || !Match(m_listSeparator)) {
        m_cursor = mark;
        return false;
    }
    // The time is read by a compiler of its own, made with the default separators from
    // TInfo::Separators() rather than this compiler's. Because m_text is already trimmed, its
    // positions match.
    TCompilaHora timeCompiler(m_text, m_cursor);
    QByteArray timeElement;
    if (!timeCompiler.CompileValue(timeElement)) {
        m_cursor = mark;
        return false;
    }
    // The time compiler's cursor, now past the time, is taken over as this compiler's cursor.
    m_cursor = timeCompiler.Cursor();
    const double date = ElementDouble(dateElement);
    const double time = ElementDouble(timeElement);
    // Before the origin of the day count the time of day runs away from zero.
    element = MakeDoubleElement(TagDateTime, date >= 0 ? date + time : date - time);
    return true;
}

bool TCompilaFechaHora::InOrder(const QByteArray &low, const QByteArray &high) const
{
    // The two combined values are compared through MomentOf, not as plain doubles.
    return vexaldrin::MomentOf(ElementDouble(low)) <= vexaldrin::MomentOf(ElementDouble(high));
}

// ---- variable names -------------------------------------------------------------------------

bool TCompilaNomVar::ReadFirstChar(QChar &c)
{
    if (AtEnd() || m_cursor < 1)
        return false;
    const QChar ch = m_text.at(m_cursor - 1);
    // A name must start with '$' or an upper-case A–Z letter; lower-case letters are refused.
    if (ch != QLatin1Char('$') && !(ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')))
        return false;
    c = ch;
    ++m_cursor;
    return true;
}

bool TCompilaNomVar::ReadNextChar(QChar &c)
{
    if (AtEnd() || m_cursor < 1)
        return false;
    const QChar ch = m_text.at(m_cursor - 1);
    // After the first character, '$', digits, A–Z, '_' and two more characters given by code point
    // are accepted.
    const bool allowed = ch == QLatin1Char('$') || TTipo::IsDigit(ch) ||
                         (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
                         ch == QLatin1Char('_') || ch == QChar(0xC7) || ch == QChar(0xD1);
    if (!allowed)
        return false;
    c = ch;
    ++m_cursor;
    return true;
}

bool TCompilaNomVar::CompileName(QByteArray &element)
{
    const int mark = m_cursor;
    QChar c;
    if (!ReadFirstChar(c)) {
        // m_errorKind 0 means no character that can start a name was found.
        m_errorKind = 0;
        return false;
    }
    QString name(c);
    while (ReadNextChar(c))
        name.append(c);
    if (!StartsWithIdentifier(name)) {
        // m_errorKind 1 means a name was read but failed StartsWithIdentifier; the cursor goes
        // back to the name's start.
        m_errorKind = 1;
        m_cursor = mark;
        return false;
    }
    element = MakeTextElement(TagName, name);
    return true;
}

bool TCompilaNomVar::Compile()
{
    QByteArray element;
    if (!CompileName(element))
        return false;
    m_bytes = element;
    return true;
}

QString TCompilaNomVar::ReadName(const QByteArray &element)
{
    // Six bytes are the least a name element can have: the tag, the 4-byte length and one
    // character. Anything shorter gives an empty name.
    if (element.size() < 6)
        return QString();
    return ElementText(element);
}
