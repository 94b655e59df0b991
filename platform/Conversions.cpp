// The conversions between values and texts: integers, floating-point numbers in their formats,
// dates and times by the regional settings.

#include "platform/Conversions.h"

#include "platform/RegionalSettings.h"

#include <QDate>
#include <QDateTime>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vexaldrin {

// The message is kept as a QString for callers, and also in UTF-8 form as the std::runtime_error
// text.
EConvertError::EConvertError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int DigitOf(QChar c)
{
    return c.unicode() - '0';
}

QString Quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

[[noreturn]] void ThrowInvalid(const QString &text, const char *what)
{
    // Yields messages such as 'abc' is not a valid integer value.
    throw EConvertError(Quoted(text) + QLatin1String(what));
}

// ---- Decimal expansion of a double ----

// value = 0.d1d2d3... x 10^exponent; digits hold no trailing zeros; no digits means zero.
struct DecimalDigits
{
    bool negative = false;
    int exponent = 0;
    int count = 0;
    char digits[20] = {};

    // Positions outside 0..count-1 read as '0'. This lets a layout ask for digits before or after
    // the significant ones. Example: digits "25" with exponent 1 is 2.5, and DigitAt(2) gives '0'.
    char DigitAt(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

// Indexed by decimals; ToDecimalDirectly checks decimals is 0..9 before it indexes.
constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The digits of n > 0 without its trailing zeros; gives how many digits n has.
int TakeWholeDigits(std::uint64_t n, DecimalDigits &result)
{
    // Twenty places hold every std::uint64_t. Example: n = 1200 gives reversed "0021" and two
    // trailing zeros, so digits "12" and a return of 4; with exponent 4 that is 0.12 × 10^4.
    char reversed[20];
    int length = 0;
    for (; n > 0; n /= 10)
        reversed[length++] = char('0' + n % 10);
    int zeros = 0;
    while (zeros < length && reversed[zeros] == '0')
        ++zeros;
    result.count = 0;
    for (int i = length - 1; i >= zeros; --i)
        result.digits[result.count++] = reversed[i];
    return length;
}

// The rounding below without going through the decimal text, where that gives the same digits:
// a whole number of at most `precision` digits, or a value that times 10^decimals stays below
// 2^31 and whose fraction there is clearly not a half (the product's error and the 18-digit
// cut are both far below the margin).
bool ToDecimalDirectly(double magnitude, int precision, int decimals, DecimalDigits &result)
{
    // A whole double below 1e15 converts to std::uint64_t exactly. When it has more digits than
    // precision allows, rounding is needed, so the text path below takes over.
    if (decimals >= 0 && magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        DecimalDigits whole;
        const int length = TakeWholeDigits(std::uint64_t(magnitude), whole);
        if (length > precision)
            return false;
        whole.negative = result.negative;
        whole.exponent = length;
        result = whole;
        return true;
    }
    // The rounded product stays below 2^31 and so has at most 10 digits, which means a precision
    // of 10 or more can never cut it.
    if (decimals < 0 || decimals > 9 || precision < 10)
        return false;
    const double scaled = magnitude * PowersOfTen[decimals];
    if (!(scaled < 2147483648.0))
        return false;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    // Within 1e-6 of a half, the product's own rounding could tip the result the wrong way, so the
    // exact text path decides instead.
    if (std::fabs(fraction - 0.5) < 1e-6)
        return false;
    // Example: 2.346 with decimals 2 gives scaled 234.6 and rounds up to 235. That is three
    // digits, so the exponent is 3 - 2 = 1, giving 0.235 × 10^1 = 2.35.
    const std::uint64_t rounded = std::uint64_t(floor) + (fraction > 0.5 ? 1 : 0);
    if (rounded == 0)
        return true; // rounded to zero: no digits
    result.exponent = TakeWholeDigits(rounded, result) - decimals;
    return true;
}

// Rounds |value| to at most `precision` significant digits and at most `decimals` digits after
// the decimal point, halves away from zero. The rounding works on the first 18 significant
// digits of the exact binary value.
DecimalDigits ToDecimal(double value, int precision, int decimals)
{
    DecimalDigits result;
    // Taken from the sign bit, so -0.0 keeps negative set even though it has no digits.
    result.negative = std::signbit(value);
    if (value == 0.0 || !std::isfinite(value))
        return result;
    // Only 18 digits are printed below, so a higher precision could not be honoured.
    if (precision > 18)
        precision = 18;
    if (ToDecimalDirectly(std::fabs(value), precision, decimals, result))
        return result;

    // d.ddddddddddddddddde+XX: 18 significant digits, exactly rounded.
    char buffer[64];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 17);
    char digits[18];
    int digitCount = 0;
    const char *p = buffer;
    // Collects the mantissa digits and skips the point; the scan stops at 'e'.
    for (; p < printed.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9' && digitCount < 18)
            digits[digitCount++] = *p;
    }
    // d.ddd × 10^XX is 0.dddd × 10^(XX+1). So 2.5e+00 gives exponent 1.
    int exponent = 1;
    if (p < printed.ptr && *p == 'e') {
        int power = 0;
        // The '+' is stepped over because std::from_chars for integers does not accept a leading
        // plus.
        const char *first = p + 1 + (p[1] == '+' ? 1 : 0);
        std::from_chars(first, printed.ptr, power);
        exponent = power + 1;
    }

    // keep counts the significant digits that lie at or before the last allowed decimal. Example:
    // 0.00123 (exponent -2) with decimals 4 gives keep = 2, so the result is 0.0012. A negative
    // keep means even a carry cannot reach a kept place; 0.0006 with decimals 2 gives -1, which is
    // zero.
    long long keep = precision;
    if (static_cast<long long>(exponent) + decimals < keep)
        keep = static_cast<long long>(exponent) + decimals;
    if (keep < 0)
        return result;

    // kept[0] is reserved for a carry out of the first digit, and kept[1..keptCount] holds the
    // digits.
    char kept[19];
    int keptCount = int(std::min<long long>(keep, digitCount));
    std::memcpy(kept + 1, digits, std::size_t(keptCount));
    int newExponent = exponent;
    int first = 1; // kept[0] takes a carry out of the first digit
    // Halves round away from zero on the first dropped digit. Nines turn into zeros as the carry
    // moves left. Example: 9.96 with decimals 1 keeps "99", carries into kept[0], and becomes 0.1
    // × 10^2 = 10. With keep = 0, 0.006 at decimals 2 becomes 0.01.
    if (keep < digitCount && digits[keep] >= '5') {
        int i = keptCount;
        while (i >= 1 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i >= 1) {
            ++kept[i];
        } else {
            kept[0] = '1';
            first = 0;
            ++newExponent;
        }
    }
    int last = keptCount; // kept[first..last]
    // Trailing zeros are trimmed to keep the DecimalDigits rule. If every kept digit is zero, the
    // result is zero.
    while (last >= first && kept[last] == '0')
        --last;
    if (last < first)
        return result;
    result.exponent = newExponent;
    result.count = last - first + 1;
    std::memcpy(result.digits, kept + first, std::size_t(result.count));
    return result;
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- Format masks ----

// Splits a mask at the ";" that stand outside quoted text.
QList<QString> SplitSections(const QString &mask)
{
    // A ";" inside quotes stays in its section. There is always at least one section: "" gives one
    // empty section, and "0;" gives "0" and "".
    QList<QString> sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    sections.append(current);
    return sections;
}

// Example: "#,##0.00" has 6 placeholders, decimalIndex 4, a first '0' at placeholder 3 (so
// requiredInt is 1), lastZero 6 (so requiredDec is 2), and thousands set.
struct SectionLayout
{
    int placeholders = 0;   // "0" and "#" before any exponent
    int decimalIndex = -1;  // placeholders before the first "."
    int requiredInt = 0;    // integer positions that always show a digit
    int requiredDec = 0;    // decimal positions that always show a digit
    bool thousands = false; // a "," anywhere
    bool scientific = false;
};

bool IsExponentAt(const QString &s, qsizetype i)
{
    // An "E" or "e" counts only when a sign follows; otherwise it is literal text.
    return (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e')) && i + 1 < s.size() &&
           (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
}

SectionLayout ScanSection(const QString &s)
{
    SectionLayout layout;
    int firstZero = -1;
    int lastZero = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = s.indexOf(c, i + 1);
            // Quoted text is skipped; a quote that is never closed runs to the end of the section.
            i = close < 0 ? s.size() : close;
        } else if (c == QLatin1Char('#')) {
            ++layout.placeholders;
        } else if (c == QLatin1Char('0')) {
            if (firstZero < 0)
                firstZero = layout.placeholders;
            ++layout.placeholders;
            lastZero = layout.placeholders;
        } else if (c == QLatin1Char('.')) {
            if (layout.decimalIndex < 0)
                layout.decimalIndex = layout.placeholders;
        } else if (c == QLatin1Char(',')) {
            layout.thousands = true;
        } else if (IsExponentAt(s, i)) {
            layout.scientific = true;
            break;
        }
    }
    if (layout.decimalIndex < 0)
        layout.decimalIndex = layout.placeholders;
    // Every position from the first '0' up to the point always shows a digit, so "#0.#" shows
    // "0.5" for a half.
    layout.requiredInt = firstZero < 0 ? 0 : std::max(0, layout.decimalIndex - firstZero);
    layout.requiredDec = std::max(0, lastZero - layout.decimalIndex);
    return layout;
}

// A text built a character at a time without a heap allocation per character.
class TextBuilder
{
public:
    void Add(QChar c) { m_text.append(c.unicode()); }
    void Add(QStringView text) { m_text.append(text.utf16(), text.size()); }
    void AddLatin1(const char *text, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i)
            m_text.append(char16_t(static_cast<unsigned char>(text[i])));
    }
    // n in decimal, with zeros in front up to width digits.
    void AddNumber(long long n, int width = 0)
    {
        char reversed[24];
        int length = 0;
        unsigned long long magnitude =
            n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        do {
            reversed[length++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (n < 0)
            m_text.append(u'-');
        // width counts digits only, not the sign: AddNumber(7, 2) gives "07" and AddNumber(-7, 3)
        // gives "-007".
        for (int pad = width - length; pad > 0; --pad)
            m_text.append(u'0');
        while (length > 0)
            m_text.append(char16_t(reversed[--length]));
    }
    bool EndsWith(QChar c) const { return !m_text.isEmpty() && m_text.back() == c.unicode(); }
    void AppendTo(QString &out) const
    {
        out.append(reinterpret_cast<const QChar *>(m_text.constData()), m_text.size());
    }
    QString Text() const
    {
        return QString(reinterpret_cast<const QChar *>(m_text.constData()), m_text.size());
    }

private:
    QVarLengthArray<char16_t, 64> m_text;
};

// Writes one section for the digits given; `intDigits` is how many of them stand before the
// decimal point (negative: zeros after the point before the first digit).
QString ApplySection(const QString &s, const SectionLayout &layout, const DecimalDigits &number,
                     int intDigits, int exponentOut, bool minus)
{
    const FormatSettings &fs = CurrentFormatSettings();
    const int len = number.count;
    const int d = layout.decimalIndex;
    // Example: "0.##" applied to 2.5 gives d = 1, sigDecimals 1 and shownDecimals min(2, max(0,
    // 1)) = 1, so the text is "2.5". The same mask on 3 shows no decimals.
    const int sigDecimals = std::max(0, len - intDigits);
    const int shownDecimals =
        std::min(layout.placeholders - d, std::max(layout.requiredDec, sigDecimals));
    // Grouping needs both a comma in the section and a separator in the settings.
    const bool group = layout.thousands && !fs.thousandSeparator.isNull();

    TextBuilder out;
    if (minus)
        out.Add(QLatin1Char('-'));
    bool extrasDone = false;
    int placeholder = 0;

    auto digitAt = [&](int index) { return QLatin1Char(number.DigitAt(index)); };
    // Integer position pos (1 = units) of the value.
    auto emitIntPosition = [&](int pos) {
        // A digit of the value is written first; failing that, a required '0'; otherwise nothing,
        // so a '#' before the digits is silent. A separator follows positions 7, 4 and so on:
        // 1234567 becomes "1,234,567".
        if (pos <= intDigits) {
            out.Add(digitAt(intDigits - pos));
        } else if (pos <= layout.requiredInt) {
            out.Add(QLatin1Char('0'));
        } else {
            return;
        }
        if (group && pos > 1 && (pos - 1) % 3 == 0)
            out.Add(fs.thousandSeparator);
    };
    // Integer digits beyond the mask's integer placeholders are all written once, at the first
    // placeholder or point. Example: mask "0" with 1234 writes "123" here and "4" at the
    // placeholder.
    auto emitExtras = [&]() {
        if (extrasDone)
            return;
        extrasDone = true;
        for (int pos = intDigits; pos > d; --pos)
            emitIntPosition(pos);
    };

    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = s.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? s.size() : close;
            out.Add(QStringView(s).mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            // After the exponent, a '0' or '#' is copied as a literal.
            if (layout.scientific && placeholder >= layout.placeholders) {
                out.Add(c);
                continue;
            }
            emitExtras();
            if (placeholder < d) {
                emitIntPosition(d - placeholder);
            } else {
                // j is the 1-based decimal place. Its digit sits intDigits + j - 1 into the
                // digits.
                const int j = placeholder - d + 1;
                if (j <= shownDecimals)
                    out.Add(digitAt(intDigits + j - 1));
            }
            ++placeholder;
        } else if (c == QLatin1Char('.')) {
            emitExtras();
            // The separator is written only at the point that follows the integer placeholders,
            // and only when some decimal is shown. The EndsWith check keeps a second "." from
            // doubling it.
            if (placeholder == d && shownDecimals > 0 && !out.EndsWith(fs.decimalSeparator))
                out.Add(fs.decimalSeparator);
        } else if (c == QLatin1Char(',')) {
            // Grouping is a property of the whole section.
        } else if (layout.scientific && IsExponentAt(s, i) && placeholder >= layout.placeholders) {
            emitExtras();
            out.Add(c);
            const bool plus = s.at(i + 1) == QLatin1Char('+');
            ++i;
            // The '0's after the sign set the minimum exponent digits, up to four, and are
            // consumed here. "E+" always writes a sign, while "E-" writes one only for a negative
            // exponent. Example: "0.00E+00" with 1234.5 gives "1.23E+03".
            int minDigits = 0;
            while (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('0')) {
                ++minDigits;
                ++i;
            }
            if (exponentOut < 0)
                out.Add(QLatin1Char('-'));
            else if (plus)
                out.Add(QLatin1Char('+'));
            out.AddNumber(std::abs(exponentOut), std::min(minDigits, 4));
            // Setting placeholder past the count makes any later exponent or placeholder literal.
            placeholder = layout.placeholders + 1; // only one exponent
        } else {
            out.Add(c);
        }
    }
    // A section with no placeholder and no point still writes the integer digits, after its text.
    emitExtras();
    return out.Text();
}

QString FormatSection(const QString &s, const SectionLayout &layout, double value, bool minus,
                      bool &roundedToZero)
{
    if (layout.scientific) {
        // The mantissa gets as many significant digits as the section has placeholders, with no
        // decimal limit (9999). It also gets as many integer digits as there are placeholders
        // before the point, and the exponent absorbs the rest.
        const int precision = std::max(1, layout.placeholders);
        const DecimalDigits number = ToDecimal(value, precision, 9999);
        roundedToZero = number.count == 0;
        const int exponentOut = roundedToZero ? 0 : number.exponent - layout.decimalIndex;
        const int intDigits = roundedToZero ? 0 : layout.decimalIndex;
        return ApplySection(s, layout, number, intDigits, exponentOut, minus && !roundedToZero);
    }
    // Fifteen significant digits, rounded to the section's decimal placeholders. Example: 0.004
    // under "0.00" rounds to no digits, so roundedToZero is set and the minus is dropped.
    const DecimalDigits number = ToDecimal(value, 15, layout.placeholders - layout.decimalIndex);
    roundedToZero = number.count == 0;
    return ApplySection(s, layout, number, number.exponent, 0, minus && !roundedToZero);
}

// A mask split into its sections and their layouts. The masks in use are few (one per
// variable's decimals), so the last one read is kept.
struct ParsedMask
{
    QString mask;
    QList<QString> sections;
    std::vector<SectionLayout> layouts;
};

const ParsedMask &ParseMask(const QString &mask)
{
    // The masks of a run over many variables alternate, so a few are kept, the oldest going
    // first.
    constexpr std::size_t Kept = 8;
    // Each thread has its own cache. The returned reference points into it and can be overwritten
    // or moved by a later ParseMask call on the same thread.
    thread_local std::vector<ParsedMask> kept;
    thread_local std::size_t next = 0;
    for (const ParsedMask &parsed : kept)
        if (parsed.mask == mask)
            return parsed;
    if (kept.size() < Kept) {
        kept.emplace_back();
        next = kept.size() - 1;
    }
    ParsedMask &parsed = kept[next];
    // Once eight masks are held, next cycles through the slots, so a new mask replaces the one
    // that was stored longest ago.
    next = (next + 1) % Kept;
    parsed.mask = mask;
    parsed.sections = SplitSections(mask);
    parsed.layouts.clear();
    for (const QString &section : parsed.sections)
        parsed.layouts.push_back(ScanSection(section));
    return parsed;
}

// ---- Dates ----

constexpr long long kDateDelta = 693594; // days from 1 January 0001 to 30 December 1899
constexpr long long kMSecsPerDay = 86400000;

struct TimeStamp
{
    long long date = 0; // days since 1 January 0001, that day being 1
    long long time = 0; // milliseconds into the day
};

// The whole value is rounded to milliseconds first (halves to even), so 23:59:59.9996 becomes
// the next midnight. A date before the origin keeps its time of day as a positive count.
bool ToTimeStamp(double value, TimeStamp &stamp)
{
    if (!std::isfinite(value))
        return false;
    // The product is taken in long double and rounded in the default rounding mode before it is
    // split. Example: 1.5 gives 129600000 ms, which is date kDateDelta + 1 and time 43200000: noon
    // on 31 December 1899.
    const long double ms = std::nearbyintl(static_cast<long double>(value) * kMSecsPerDay);
    // Keeps the count within long long range; infinities were refused above.
    if (!(std::fabs(ms) < 9.0e18L))
        return false;
    const long long count = static_cast<long long>(ms);
    if (count < 0) {
        // Example: -1.25 gives 108000000 ms, so the date is kDateDelta - 1 (29 December 1899) and
        // the time is 21600000 (06:00).
        const long long magnitude = -count;
        stamp.date = kDateDelta - magnitude / kMSecsPerDay;
        stamp.time = magnitude % kMSecsPerDay;
    } else {
        stamp.date = kDateDelta + count / kMSecsPerDay;
        stamp.time = count % kMSecsPerDay;
    }
    return true;
}

// Indexed as [leap][month - 1].
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// One piece of a date and time pattern, as FormatDateTime reads it.
struct DateToken
{
    char16_t kind = 0;    // the pattern letter upper-cased, '/' or ':'; 0 for literal text
    qsizetype count = 1;  // how many times the letter stands
    bool minutes = false; // an "m" right after an hour
    QString text;         // literal text; for a "t" that is no long time, the letters
};

// Splits a pattern into its pieces. Letters are compared without their case; only characters
// past ASCII need the tables.
std::vector<DateToken> TokenizeDatePattern(const QString &format)
{
    const auto folded = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            return char16_t(u + 32);
        return u < 128 ? u : c.toLower().unicode();
    };
    std::vector<DateToken> tokens;
    const auto literal = [&tokens](QStringView text) {
        if (tokens.empty() || tokens.back().kind != 0)
            tokens.emplace_back();
        tokens.back().text += text;
    };
    QChar lastToken;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // Only ASCII a..z are upper-cased for kind. Any other character, including one that has no
        // Latin-1 form, keeps its own code.
        const QChar upper = c.toLatin1() >= 'a' && c.toLatin1() <= 'z'
                                ? QChar(static_cast<char16_t>(c.unicode() - 32))
                                : c;
        const char16_t foldedC = folded(c);
        qsizetype count = 1;
        // A run of the same letter in either case forms one token. For "dd/MM/yyyy" that is d×2,
        // '/', M×2, '/', y×4.
        while (i + count < format.size() && folded(format.at(i + count)) == foldedC)
            ++count;
        DateToken token;
        token.kind = upper.unicode();
        switch (upper.unicode()) {
        case '"':
        case '\'': {
            // A quote that is never closed takes the rest of the pattern as literal text.
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? format.size() : close;
            literal(QStringView(format).mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // Each 'c' stands alone, so "cc" writes the date and time twice.
        case 'C': count = 1; break;
        // lastToken changes only on letter tokens, so "h:m" and "hh:mm" read minutes. "hh:mmm"
        // reads a month, because the run is longer than two.
        case 'M': token.minutes = lastToken == QLatin1Char('H') && count <= 2; break;
        case 'D':
        case 'Y':
        case 'H':
        case 'N':
        case 'S':
        case 'Z': break;
        case 'T': token.text = format.mid(i, count); break;
        // Each separator is its own token, so "//" writes the date separator twice.
        case '/':
        case ':':
            tokens.push_back(token);
            i += 1;
            continue;
        default:
            // Any other character joins the literal token before it.
            literal(QStringView(&c, 1));
            i += 1;
            continue;
        }
        token.count = count;
        tokens.push_back(std::move(token));
        lastToken = upper;
        i += count;
    }
    return tokens;
}

using DateTokens = std::shared_ptr<const std::vector<DateToken>>;

// The pieces of a pattern; the patterns in use are few, so a few are kept, the oldest going
// first. The caller's share keeps them while a pattern formatted inside pushes them out.
DateTokens DatePatternTokens(const QString &format)
{
    constexpr std::size_t Kept = 8;
    thread_local std::vector<std::pair<QString, DateTokens>> kept;
    thread_local std::size_t next = 0;
    // The settings' patterns and the literal ones come back as the same text each time.
    for (const auto &[pattern, tokens] : kept)
        if (pattern.constData() == format.constData() && pattern.size() == format.size())
            return tokens;
    for (const auto &[pattern, tokens] : kept)
        if (pattern == format)
            return tokens;
    if (kept.size() < Kept) {
        kept.emplace_back();
        next = kept.size() - 1;
    }
    auto &entry = kept[next];
    next = (next + 1) % Kept;
    entry.first = format;
    entry.second = std::make_shared<const std::vector<DateToken>>(TokenizeDatePattern(format));
    return entry.second;
}

void AppendDateTimeFormat(TextBuilder &out, const QString &format, double value, int depth)
{
    const FormatSettings &fs = CurrentFormatSettings();
    // Decoded once for all tokens. A value that cannot be decoded writes zeros.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);

    const DateTokens tokens = DatePatternTokens(format);
    for (const DateToken &token : *tokens) {
        const qsizetype count = token.count;
        switch (token.kind) {
        case 0: out.Add(token.text); break;
        case 'C':
            // depth caps nesting at two expansions, so a settings pattern that contains "c" cannot
            // recurse without end. At that depth "c" and "ddddd" write nothing, and "tt" writes
            // its letters.
            if (depth < 2) {
                AppendDateTimeFormat(out, fs.shortDateFormat, value, depth + 1);
                // The time is added only when it is not midnight to the second; milliseconds are
                // not looked at.
                if (hour != 0 || minute != 0 || second != 0) {
                    out.Add(QLatin1Char(' '));
                    AppendDateTimeFormat(out, fs.longTimeFormat, value, depth + 1);
                }
            }
            break;
        case 'D':
            // "d" has no padding; "dd" through "dddd" give two digits; five or more give the short
            // date.
            if (count == 1)
                out.AddNumber(day);
            else if (count <= 4)
                out.AddNumber(day, 2);
            else if (depth < 2)
                AppendDateTimeFormat(out, fs.shortDateFormat, value, depth + 1);
            break;
        // A minutes token gives the minute; any other run gives the month, unpadded for one letter
        // and two digits otherwise.
        case 'M': out.AddNumber(token.minutes ? minute : month, count == 1 ? 0 : 2); break;
        case 'Y':
            // "y" and "yy" give year % 100 in two digits; longer runs give four digits.
            if (count <= 2)
                out.AddNumber(year % 100, 2);
            else
                out.AddNumber(year, 4);
            break;
        case 'H': out.AddNumber(hour, count == 1 ? 0 : 2); break;
        case 'N': out.AddNumber(minute, count == 1 ? 0 : 2); break;
        case 'S': out.AddNumber(second, count == 1 ? 0 : 2); break;
        // "z" and "zz" give the milliseconds unpadded; "zzz" and longer give three digits.
        case 'Z': out.AddNumber(msec, count <= 2 ? 0 : 3); break;
        case 'T':
            if (count >= 2 && depth < 2)
                AppendDateTimeFormat(out, fs.longTimeFormat, value, depth + 1);
            else
                out.Add(token.text);
            break;
        case '/': out.Add(fs.dateSeparator); break;
        case ':': out.Add(fs.timeSeparator); break;
        default: break;
        }
    }
}

// ---- Reading dates and times ----

enum class DateOrder
{
    MDY,
    DMY,
    YMD
};

DateOrder OrderOfFormat(const QString &format)
{
    for (QChar c : format) {
        // & 0xDF upper-cases ASCII letters. The first Y (or E), M or D decides: "dd/mm/yyyy" is
        // DMY, "yyyy-mm-dd" is YMD, and a pattern with none of them is MDY.
        switch (c.toLatin1() & 0xDF) {
        case 'E':
        case 'Y': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

void ScanBlanks(const QString &s, qsizetype &pos)
{
    while (pos < s.size() && s.at(pos) == QLatin1Char(' '))
        ++pos;
}

// Up to four digits (reading stops once the number reaches 1000).
bool ScanNumber(const QString &s, qsizetype &pos, int &number, int &length)
{
    ScanBlanks(s, pos);
    qsizetype i = pos;
    int n = 0;
    // Reading stops once n reaches 1000, so "12345" reads 1234 with length 4 and leaves the '5'.
    // The length tells FullYear whether a year was written short.
    while (i < s.size() && IsDigitChar(s.at(i)) && n < 1000) {
        n = n * 10 + DigitOf(s.at(i));
        ++i;
    }
    if (i == pos)
        return false;
    length = static_cast<int>(i - pos);
    pos = i;
    number = n;
    return true;
}

bool ScanChar(const QString &s, qsizetype &pos, QChar ch)
{
    ScanBlanks(s, pos);
    if (pos < s.size() && s.at(pos) == ch) {
        ++pos;
        return true;
    }
    return false;
}

bool ScanString(const QString &s, qsizetype &pos, const QString &symbol)
{
    ScanBlanks(s, pos);
    // A first character that is no letter, or no ASCII one other than the symbol's, cannot
    // start it.
    if (pos >= s.size() || symbol.isEmpty())
        return symbol.isEmpty();
    const char16_t first = s.at(pos).unicode();
    const char16_t wanted = symbol.at(0).unicode();
    // An ASCII mismatch on the first letter is refused before the case-insensitive compare.
    if (first < 128 && wanted < 128 && (first | 0x20) != (wanted | 0x20))
        return false;
    if (QStringView(s).mid(pos, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0) {
        pos += symbol.size();
        return true;
    }
    return false;
}

bool ScanDate(const QString &s, qsizetype &pos, TDateTime &date)
{
    const FormatSettings &fs = CurrentFormatSettings();
    const DateOrder order = OrderOfFormat(fs.shortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    int year = 0, month = 0, day = 0;
    if (!(ScanNumber(s, pos, n1, l1) && ScanChar(s, pos, fs.dateSeparator) &&
          ScanNumber(s, pos, n2, l2)))
        return false;
    // Three numbers give a full date in the settings' order. Two numbers are month and day in the
    // current year, and with a YMD order they are read as month then day.
    if (ScanChar(s, pos, fs.dateSeparator)) {
        if (!ScanNumber(s, pos, n3, l3))
            return false;
        int yearLength = l3;
        switch (order) {
        case DateOrder::MDY:
            year = n3;
            month = n1;
            day = n2;
            break;
        case DateOrder::DMY:
            year = n3;
            month = n2;
            day = n1;
            break;
        case DateOrder::YMD:
            year = n1;
            yearLength = l1;
            month = n2;
            day = n3;
            break;
        }
        // A year of one or two digits is widened: "5/6/24" under MDY is 6 May 2024. A three-digit
        // "024" stays year 24.
        year = FullYear(year, yearLength);
    } else {
        year = QDate::currentDate().year();
        if (order == DateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    // One separator after the date is allowed, as is trailing space.
    ScanChar(s, pos, fs.dateSeparator);
    ScanBlanks(s, pos);
    return TryEncodeDate(year, month, day, date);
}

bool ScanTime(const QString &s, qsizetype &pos, TDateTime &time)
{
    const FormatSettings &fs = CurrentFormatSettings();
    int baseHour = -1;
    // AM or PM may stand before the time or after it.
    if (ScanString(s, pos, QStringLiteral("AM")))
        baseHour = 0;
    else if (ScanString(s, pos, QStringLiteral("PM")))
        baseHour = 12;
    if (baseHour >= 0)
        ScanBlanks(s, pos);
    int hour = 0, minute = 0, second = 0, msec = 0, length = 0;
    if (!ScanNumber(s, pos, hour, length))
        return false;
    if (ScanChar(s, pos, fs.timeSeparator)) {
        if (!ScanNumber(s, pos, minute, length))
            return false;
        if (ScanChar(s, pos, fs.timeSeparator)) {
            if (!ScanNumber(s, pos, second, length))
                return false;
            // The digits after the decimal separator are taken as a count of milliseconds: ".250"
            // is 250.
            if (ScanChar(s, pos, fs.decimalSeparator) && !ScanNumber(s, pos, msec, length))
                return false;
        }
    }
    if (baseHour < 0) {
        if (ScanString(s, pos, QStringLiteral("AM")))
            baseHour = 0;
        else if (ScanString(s, pos, QStringLiteral("PM")))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With AM or PM the hour must be 1..12. 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes
        // 15.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    ScanBlanks(s, pos);
    return TryEncodeTime(hour, minute, second, msec, time);
}

} // namespace

// ---- Integers ----

QString IntToStr(std::int64_t value)
{
    return QString::number(value);
}

bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    // The hexadecimal prefixes accepted are "$", "x", "X" and "0x", after any sign.
    if (i < n && (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') ||
                  text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    std::uint32_t magnitude = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (hex) {
            int digit;
            if (IsDigitChar(c))
                digit = DigitOf(c);
            else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                digit = c.unicode() - 'a' + 10;
            else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
                digit = c.unicode() - 'A' + 10;
            else
                return false;
            // A fifth nibble beyond eight digits would shift bits out, so such a text is refused.
            if (magnitude > 0x0FFFFFFFu)
                return false;
            magnitude = (magnitude << 4) | static_cast<std::uint32_t>(digit);
        } else {
            if (!IsDigitChar(c))
                return false;
            const std::uint64_t next = std::uint64_t(magnitude) * 10 + DigitOf(c);
            // The limit depends on the sign, so "-2147483648" fits while "2147483648" does not.
            if (next > (negative ? 0x80000000ull : 0x7FFFFFFFull))
                return false;
            magnitude = static_cast<std::uint32_t>(next);
        }
    }
    // Hexadecimal values are bit patterns: $FFFFFFFF is -1, and negating wraps.
    const std::uint32_t bits = negative ? (0u - magnitude) : magnitude;
    value = static_cast<std::int32_t>(bits);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        ThrowInvalid(text, " is not a valid integer value");
    return value;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

// ---- Reals ----

bool TryStrToFloat(const QString &text, double &value)
{
    // Only the settings' separator marks the fraction; with ',' set, "1.5" fails.
    const QChar separator = CurrentFormatSettings().decimalSeparator;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Independent of the C library's locale: the digits, a point and the exponent, written
    // where from_chars reads them. The text is at most as long as the digits and the point.
    constexpr qsizetype OnStack = 64;
    // The buffer holds at most the digits and one point, plus 24 bytes for the 'e' and an exponent
    // of up to 16 characters.
    char stack[OnStack + 24];
    std::string onHeap;
    char *number = stack;
    if (n > OnStack) {
        onHeap.resize(std::size_t(n) + 24);
        number = onHeap.data();
    }
    qsizetype length = 0;
    qsizetype integerDigits = 0;
    while (i < n && IsDigitChar(text.at(i))) {
        number[length++] = static_cast<char>(text.at(i).unicode());
        ++integerDigits;
        ++i;
    }
    // A point is always written, so "5" becomes "5." for std::from_chars.
    number[length++] = '.';
    if (i < n && text.at(i) == separator) {
        ++i;
        while (i < n && IsDigitChar(text.at(i))) {
            number[length++] = static_cast<char>(text.at(i).unicode());
            ++i;
        }
    }
    const qsizetype digitCount = length - 1;
    // A sign or separator with no digits, or an empty text, fails; ".5" and "5." are both read.
    if (digitCount == 0)
        return false;
    long exponent = 0;
    if (i < n && (text.at(i) == QLatin1Char('E') || text.at(i) == QLatin1Char('e'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
            negativeExponent = text.at(i) == QLatin1Char('-');
            ++i;
        }
        const qsizetype exponentStart = i;
        while (i < n && IsDigitChar(text.at(i))) {
            // Digits beyond the cap are still consumed. Such an exponent already lies far outside
            // double range, so capping it keeps long from overflowing without changing the
            // outcome.
            if (exponent < 100000000)
                exponent = exponent * 10 + DigitOf(text.at(i));
            ++i;
        }
        if (i == exponentStart)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i != n)
        return false;

    // At most 15 significant digits and a power of ten of at most 22 are read exactly by one
    // multiplication or division of exact doubles, with the rounding from_chars would give.
    {
        constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t mantissa = 0;
        int significant = 0;
        // Leading zeros are skipped. Collection stops at the sixteenth significant digit, which
        // sends the text to std::from_chars.
        for (qsizetype k = 0; k < length && significant <= 15; ++k) {
            const char digit = number[k];
            if (digit == '.' || (significant == 0 && digit == '0'))
                continue;
            ++significant;
            mantissa = mantissa * 10 + std::uint64_t(digit - '0');
        }
        // The exponent less the number of digits after the point. Example: "12.5e1" gives mantissa
        // 125 and power 0; "0.001" gives 1 and -3, so 1 / 1e3.
        const long long power = exponent - static_cast<long long>(digitCount - integerDigits);
        if (significant <= 15 && power >= -22 && power <= 22) {
            double parsed = double(mantissa);
            parsed = power < 0 ? parsed / Powers[-power] : parsed * Powers[power];
            value = negative ? -parsed : parsed;
            return true;
        }
    }
    number[length++] = 'e';
    length = std::to_chars(number + length, number + length + 16, exponent).ptr - number;
    double parsed = 0;
    const auto [end, error] = std::from_chars(number, number + length, parsed);
    // The leading digit's decimal place decides. Example: "1e400" has magnitude 401 and fails.
    // "0.0001e-400" has its first significant digit four places in, so the magnitude is 1 - 4 -
    // 400 = -403 and the result is zero.
    if (error == std::errc::result_out_of_range) {
        // Too small gives zero, too large is no number.
        qsizetype firstSignificant = 0;
        while (firstSignificant < length &&
               (number[firstSignificant] == '0' || number[firstSignificant] == '.'))
            ++firstSignificant;
        // Digits before the first significant one, the point not counted.
        const qsizetype leading =
            firstSignificant > integerDigits ? firstSignificant - 1 : firstSignificant;
        const long long magnitude =
            static_cast<long long>(integerDigits) - static_cast<long long>(leading) + exponent;
        if (magnitude > 0)
            return false;
        parsed = 0;
    } else if (error != std::errc() || end != number + length || !std::isfinite(parsed)) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

double StrToFloat(const QString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        ThrowInvalid(text, " is not a valid floating point value");
    return value;
}

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    const DecimalDigits number = ToDecimal(value, 15, 9999);
    if (number.count == 0)
        return QStringLiteral("0");
    const QChar separator = CurrentFormatSettings().decimalSeparator;
    const char *digits = number.digits;
    const int count = number.count;
    TextBuilder out;
    if (number.negative)
        out.Add(QLatin1Char('-'));
    // Example: 1.5e20 has digits "15" and exponent 21, giving "1.5E20". 0.00012 has exponent -3
    // and is written in full, while 0.000012 gives "1.2E-5".
    if (number.exponent > 15 || number.exponent < -3) {
        out.Add(QLatin1Char(digits[0]));
        if (count > 1) {
            out.Add(separator);
            out.AddLatin1(digits + 1, count - 1);
        }
        out.Add(QLatin1Char('E'));
        out.AddNumber(number.exponent - 1);
    } else if (number.exponent <= 0) {
        out.Add(QLatin1Char('0'));
        out.Add(separator);
        for (int zero = 0; zero < -number.exponent; ++zero)
            out.Add(QLatin1Char('0'));
        out.AddLatin1(digits, count);
    } else if (count <= number.exponent) {
        out.AddLatin1(digits, count);
        for (int zero = count; zero < number.exponent; ++zero)
            out.Add(QLatin1Char('0'));
    } else {
        out.AddLatin1(digits, number.exponent);
        out.Add(separator);
        out.AddLatin1(digits + number.exponent, count - number.exponent);
    }
    return out.Text();
}

QString FormatFloat(const QString &mask, double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (mask.isEmpty())
        return FloatToStr(value);
    const ParsedMask &parsed = ParseMask(mask);
    // A section or layout past the end reads as empty, so a one-section mask still answers for
    // indexes 1 and 2.
    const auto section = [&](qsizetype index) {
        return index < parsed.sections.size() ? parsed.sections.at(index) : QString();
    };
    const auto layout = [&](qsizetype index) {
        return index < qsizetype(parsed.layouts.size()) ? parsed.layouts[std::size_t(index)]
                                                        : ScanSection(QString());
    };

    bool roundedToZero = false;
    if (value != 0.0) {
        const bool negative = value < 0;
        QString text;
        // A non-empty negative section writes no minus itself; any sign comes from its own text.
        if (negative && !section(1).isEmpty())
            text = FormatSection(section(1), layout(1), std::fabs(value), false, roundedToZero);
        else
            text = FormatSection(section(0), layout(0), std::fabs(value), negative, roundedToZero);
        // A value that rounds to nothing moves on to the zero section. With "0.00;(0.00);nil",
        // -0.001 gives "nil".
        if (!roundedToZero)
            return text;
    }
    // Zero, or a value too small to show a digit: never with a minus sign.
    if (!section(2).isEmpty())
        return FormatSection(section(2), layout(2), 0.0, false, roundedToZero);
    return FormatSection(section(0), layout(0), 0.0, false, roundedToZero);
}

std::int64_t Round(double value)
{
    // In the default rounding mode halves go to even: 2.5 gives 2 and 3.5 gives 4. NaN and values
    // out of range give the smallest std::int64_t.
    const double r = std::nearbyint(value);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::int64_t Trunc(double value)
{
    const double t = std::trunc(value);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

double Frac(double value)
{
    // The sign is kept: Frac(-2.75) is -0.75.
    return value - std::trunc(value);
}

// ---- Dates and times ----

TDateTime Now()
{
    // The local time is the clock plus the zone's offset; the offset is asked for again only when
    // the second changes (zones change their offsets on whole seconds).
    constexpr qint64 MSecsPerSecond = 1000;
    // Days from 30 December 1899, value 0, to the Unix epoch.
    constexpr qint64 DaysFrom1899To1970 = 25569;
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMSecs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    // Floor division, so -1 ms falls in second -1 and not in second 0.
    const qint64 second = utc >= 0 ? utc / MSecsPerSecond : -((-utc - 1) / MSecsPerSecond) - 1;
    if (second != offsetSecond) {
        offsetMSecs = qint64(QDateTime::fromMSecsSinceEpoch(second * MSecsPerSecond, Qt::LocalTime)
                                 .offsetFromUtc()) *
                      MSecsPerSecond;
        offsetSecond = second;
    }
    const qint64 local = utc + offsetMSecs;
    // Floor division again, so a local time before the epoch still gets a time of day of
    // 0..86399999. Local noon on 1 January 1970 gives 25569.5.
    const qint64 day = local >= 0 ? local / kMSecsPerDay : -((-local - 1) / kMSecsPerDay) - 1;
    const qint64 msOfDay = local - day * kMSecsPerDay;
    return double(day + DaysFrom1899To1970) + double(msOfDay) / double(kMSecsPerDay);
}

double MomentOf(TDateTime value)
{
    // The first day of year 1 is day 1 - kDateDelta; its last moment lies just above -kDateDelta.
    if (!(value < 0 && value > -double(kDateDelta)))
        return value;
    // Example: -1.25 (29 December 1899 06:00) becomes -1 + 0.25 = -0.75, its place on a continuous
    // scale. -0.25 becomes 0.25.
    const double day = std::trunc(value);
    return day + (day - value);
}

bool TryMomentSeconds(TDateTime value, std::int64_t &seconds)
{
    const double moment = MomentOf(value);
    // Staying under 1e9 days keeps moment × 86400 far inside long long. std::llround then rounds
    // halves away from zero.
    if (!(std::fabs(moment) < 1e9))
        return false;
    seconds = std::llround(moment * 86400.0);
    return true;
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

int FullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // Two-digit years 0..49 map to the 2000s and 50..99 to the 1900s. Three or more digits are
    // used as written.
    if (year >= 0 && year < 50)
        return year + 2000;
    if (year >= 50 && year < 100)
        return year + 1900;
    return year;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    constexpr int DaysBeforeMonth[2][12] = {
        {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
    const long long dayOfYear = day + DaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1];
    const long long y = year - 1;
    // Days from 1 January 0001, counted as day 1, less kDateDelta. Example: 1 January 1900 gives
    // 693595 + 1 - 693594 = 2.
    date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - kDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return date;
}

void DecodeDate(TDateTime date, int &year, int &month, int &day)
{
    year = month = day = 0;
    TimeStamp stamp;
    // A date before year 1, or one that cannot be decoded, leaves zeros.
    if (!ToTimeStamp(date, stamp) || stamp.date <= 0)
        return;
    constexpr long long d1 = 365;
    constexpr long long d4 = d1 * 4 + 1;
    constexpr long long d100 = d4 * 25 - 1;
    constexpr long long d400 = d100 * 4 + 1;
    long long t = stamp.date - 1;
    long long y = 1 + (t / d400) * 400;
    t %= d400;
    long long i = t / d100;
    long long d = t % d100;
    // The last day of a 400-year cycle would give index 4; it belongs to the last century, so it
    // is folded back into that one. The same is done below for years within a 4-year cycle.
    if (i == 4) {
        --i;
        d += d100;
    }
    y += i * 100;
    i = d / d4;
    d %= d4;
    y += i * 4;
    i = d / d1;
    d %= d1;
    if (i == 4) {
        --i;
        d += d1;
    }
    y += i;
    if (y > std::numeric_limits<int>::max())
        return;
    const int leap = IsLeapYear(static_cast<int>(y)) ? 1 : 0;
    int m = 0;
    // Whole months are subtracted while the days remain. Example: value 2 leaves d = 0 in 1900,
    // which is 1 January.
    while (m < 11 && d >= kMonthDays[leap][m]) {
        d -= kMonthDays[leap][m];
        ++m;
    }
    year = static_cast<int>(y);
    month = m + 1;
    day = static_cast<int>(d) + 1;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &time)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        msec < 0 || msec >= 1000)
        return false;
    // A fraction of a day: 12:00 gives 0.5 and 06:00 gives 0.25.
    time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return time;
}

void DecodeTime(TDateTime time, int &hour, int &minute, int &second, int &msec)
{
    hour = minute = second = msec = 0;
    TimeStamp stamp;
    if (!ToTimeStamp(time, stamp))
        return;
    const long long t = stamp.time;
    hour = static_cast<int>(t / 3600000);
    minute = static_cast<int>(t / 60000 % 60);
    second = static_cast<int>(t / 1000 % 60);
    msec = static_cast<int>(t % 1000);
}

QString FormatDateTime(const QString &format, TDateTime value)
{
    TextBuilder out;
    AppendDateTimeFormat(out, format, value, 0);
    return out.Text();
}

QString DateToStr(TDateTime date)
{
    return FormatDateTime(CurrentFormatSettings().shortDateFormat, date);
}

QString TimeToStr(TDateTime time)
{
    return FormatDateTime(CurrentFormatSettings().longTimeFormat, time);
}

QString DateTimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

QString MomentText(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    TDateTime date = 0;
    TDateTime time = 0;
    // Seconds are kept and milliseconds dropped. The date and time are formatted separately, so an
    // out-of-range year gives "".
    if (!TryEncodeDate(when.date().year(), when.date().month(), when.date().day(), date) ||
        !TryEncodeTime(when.time().hour(), when.time().minute(), when.time().second(), 0, time))
        return QString();
    return DateToStr(date) + QLatin1Char(' ') + TimeToStr(time);
}

bool TryStrToDate(const QString &text, TDateTime &date)
{
    qsizetype pos = 0;
    TDateTime value = 0;
    // The whole text must be read. ScanDate has already consumed trailing blanks.
    if (!ScanDate(text, pos, value) || pos < text.size())
        return false;
    date = value;
    return true;
}

bool TryStrToTime(const QString &text, TDateTime &time)
{
    qsizetype pos = 0;
    TDateTime value = 0;
    if (!ScanTime(text, pos, value) || pos < text.size())
        return false;
    time = value;
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &value)
{
    qsizetype pos = 0;
    TDateTime date = 0;
    TDateTime time = 0;
    if (!ScanDate(text, pos, date))
        return TryStrToTime(text, value);
    // When text follows the date but does not make a complete time, the whole text is tried again
    // as a time alone.
    if (pos < text.size() && !(ScanTime(text, pos, time) && pos >= text.size()))
        return TryStrToTime(text, value);
    // For a date before the origin the time is subtracted, matching ToTimeStamp's reading: date -1
    // with 06:00 gives -1.25.
    value = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime StrToDate(const QString &text)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        ThrowInvalid(text, " is not a valid date");
    return value;
}

TDateTime StrToTime(const QString &text)
{
    TDateTime value = 0;
    if (!TryStrToTime(text, value))
        ThrowInvalid(text, " is not a valid time");
    return value;
}

TDateTime StrToDateTime(const QString &text)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value))
        ThrowInvalid(text, " is not a valid date and time");
    return value;
}

} // namespace vexaldrin
