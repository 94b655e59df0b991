#include "platform/Conversions.h"

#include "platform/RegionalSettings.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace vexaldrin {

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
    throw EConvertError(Quoted(text) + QLatin1String(what));
}

// ---- Decimal expansion of a double ----

// value = 0.d1d2d3... x 10^exponent; digits hold no trailing zeros; no digits means zero.
struct DecimalDigits
{
    bool negative = false;
    int exponent = 0;
    std::string digits;
};

// Rounds |value| to at most `precision` significant digits and at most `decimals` digits after
// the decimal point, halves away from zero. The rounding works on the first 18 significant
// digits of the exact binary value.
DecimalDigits ToDecimal(double value, int precision, int decimals)
{
    DecimalDigits result;
    result.negative = std::signbit(value);
    if (value == 0.0 || !std::isfinite(value))
        return result;

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
    std::string digits;
    const char *p = buffer;
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    const int exponent = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;

    if (precision > 18)
        precision = 18;
    long long keep = precision;
    if (static_cast<long long>(exponent) + decimals < keep)
        keep = static_cast<long long>(exponent) + decimals;
    if (keep < 0)
        return result;

    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    int newExponent = exponent;
    if (keep < static_cast<long long>(digits.size()) &&
        digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++kept[static_cast<std::size_t>(i)];
        } else {
            kept.insert(kept.begin(), '1');
            ++newExponent;
        }
    }
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    if (kept.empty())
        return result;
    result.exponent = newExponent;
    result.digits = kept;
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
    layout.requiredInt = firstZero < 0 ? 0 : std::max(0, layout.decimalIndex - firstZero);
    layout.requiredDec = std::max(0, lastZero - layout.decimalIndex);
    return layout;
}

// Writes one section for the digits given; `intDigits` is how many of them stand before the
// decimal point (negative: zeros after the point before the first digit).
QString ApplySection(const QString &s, const SectionLayout &layout, const DecimalDigits &number,
                     int intDigits, int exponentOut, bool minus)
{
    const FormatSettings &fs = CurrentFormatSettings();
    const int len = static_cast<int>(number.digits.size());
    const int d = layout.decimalIndex;
    const int sigDecimals = std::max(0, len - intDigits);
    const int shownDecimals =
        std::min(layout.placeholders - d, std::max(layout.requiredDec, sigDecimals));
    const bool group = layout.thousands && !fs.thousandSeparator.isNull();

    QString out;
    if (minus)
        out += QLatin1Char('-');
    bool extrasDone = false;
    int placeholder = 0;

    auto digitAt = [&](int index) -> QChar {
        if (index >= 0 && index < len)
            return QLatin1Char(number.digits[static_cast<std::size_t>(index)]);
        return QLatin1Char('0');
    };
    // Integer position pos (1 = units) of the value.
    auto emitIntPosition = [&](int pos) {
        if (pos <= intDigits) {
            out += digitAt(intDigits - pos);
        } else if (pos <= layout.requiredInt) {
            out += QLatin1Char('0');
        } else {
            return;
        }
        if (group && pos > 1 && (pos - 1) % 3 == 0)
            out += fs.thousandSeparator;
    };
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
            out += s.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (layout.scientific && placeholder >= layout.placeholders) {
                out += c;
                continue;
            }
            emitExtras();
            if (placeholder < d) {
                emitIntPosition(d - placeholder);
            } else {
                const int j = placeholder - d + 1;
                if (j <= shownDecimals)
                    out += digitAt(intDigits + j - 1);
            }
            ++placeholder;
        } else if (c == QLatin1Char('.')) {
            emitExtras();
            if (placeholder == d && shownDecimals > 0 && !out.endsWith(fs.decimalSeparator))
                out += fs.decimalSeparator;
        } else if (c == QLatin1Char(',')) {
            // Grouping is a property of the whole section.
        } else if (layout.scientific && IsExponentAt(s, i) && placeholder >= layout.placeholders) {
            emitExtras();
            out += c;
            const bool plus = s.at(i + 1) == QLatin1Char('+');
            ++i;
            int minDigits = 0;
            while (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('0')) {
                ++minDigits;
                ++i;
            }
            if (exponentOut < 0)
                out += QLatin1Char('-');
            else if (plus)
                out += QLatin1Char('+');
            QString digits = QString::number(std::abs(exponentOut));
            while (digits.size() < std::min(minDigits, 4))
                digits.prepend(QLatin1Char('0'));
            out += digits;
            placeholder = layout.placeholders + 1; // only one exponent
        } else {
            out += c;
        }
    }
    emitExtras();
    return out;
}

QString FormatSection(const QString &s, double value, bool minus, bool &roundedToZero)
{
    const SectionLayout layout = ScanSection(s);
    if (layout.scientific) {
        const int precision = std::max(1, layout.placeholders);
        const DecimalDigits number = ToDecimal(value, precision, 9999);
        roundedToZero = number.digits.empty();
        const int exponentOut = roundedToZero ? 0 : number.exponent - layout.decimalIndex;
        const int intDigits = roundedToZero ? 0 : layout.decimalIndex;
        return ApplySection(s, layout, number, intDigits, exponentOut, minus && !roundedToZero);
    }
    const DecimalDigits number = ToDecimal(value, 15, layout.placeholders - layout.decimalIndex);
    roundedToZero = number.digits.empty();
    return ApplySection(s, layout, number, number.exponent, 0, minus && !roundedToZero);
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
    const long double ms = std::nearbyintl(static_cast<long double>(value) * kMSecsPerDay);
    if (!(std::fabs(ms) < 9.0e18L))
        return false;
    const long long count = static_cast<long long>(ms);
    if (count < 0) {
        const long long magnitude = -count;
        stamp.date = kDateDelta - magnitude / kMSecsPerDay;
        stamp.time = magnitude % kMSecsPerDay;
    } else {
        stamp.date = kDateDelta + count / kMSecsPerDay;
        stamp.time = count % kMSecsPerDay;
    }
    return true;
}

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

QString Padded(long long number, int width)
{
    QString text = QString::number(number);
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

void AppendDateTimeFormat(QString &out, const QString &format, double value, int depth)
{
    const FormatSettings fs = CurrentFormatSettings();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);

    QChar lastToken;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar upper = c.toLatin1() >= 'a' && c.toLatin1() <= 'z'
                                ? QChar(static_cast<char16_t>(c.unicode() - 32))
                                : c;
        qsizetype count = 1;
        while (i + count < format.size() && format.at(i + count).toLower() == c.toLower())
            ++count;
        switch (upper.unicode()) {
        case '"':
        case '\'': {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? format.size() : close;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        case 'C':
            count = 1;
            if (depth < 2) {
                AppendDateTimeFormat(out, fs.shortDateFormat, value, depth + 1);
                if (hour != 0 || minute != 0 || second != 0) {
                    out += QLatin1Char(' ');
                    AppendDateTimeFormat(out, fs.longTimeFormat, value, depth + 1);
                }
            }
            break;
        case 'D':
            if (count == 1)
                out += QString::number(day);
            else if (count <= 4)
                out += Padded(day, 2);
            else if (depth < 2)
                AppendDateTimeFormat(out, fs.shortDateFormat, value, depth + 1);
            break;
        case 'M': {
            const bool minutes = lastToken == QLatin1Char('H') && count <= 2;
            const int number = minutes ? minute : month;
            out += count == 1 ? QString::number(number) : Padded(number, 2);
            break;
        }
        case 'Y': out += count <= 2 ? Padded(year % 100, 2) : Padded(year, 4); break;
        case 'H': out += count == 1 ? QString::number(hour) : Padded(hour, 2); break;
        case 'N': out += count == 1 ? QString::number(minute) : Padded(minute, 2); break;
        case 'S': out += count == 1 ? QString::number(second) : Padded(second, 2); break;
        case 'Z': out += count <= 2 ? QString::number(msec) : Padded(msec, 3); break;
        case 'T':
            if (count >= 2 && depth < 2)
                AppendDateTimeFormat(out, fs.longTimeFormat, value, depth + 1);
            else
                out += format.mid(i, count);
            break;
        case '/':
            out += fs.dateSeparator;
            i += 1;
            continue;
        case ':':
            out += fs.timeSeparator;
            i += 1;
            continue;
        default:
            count = 1;
            out += c;
            i += 1;
            continue;
        }
        lastToken = upper;
        i += count;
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
    if (s.mid(pos, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0) {
        pos += symbol.size();
        return true;
    }
    return false;
}

bool ScanDate(const QString &s, qsizetype &pos, TDateTime &date)
{
    const FormatSettings fs = CurrentFormatSettings();
    const DateOrder order = OrderOfFormat(fs.shortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    int year = 0, month = 0, day = 0;
    if (!(ScanNumber(s, pos, n1, l1) && ScanChar(s, pos, fs.dateSeparator) &&
          ScanNumber(s, pos, n2, l2)))
        return false;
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
        if (yearLength <= 2) {
            const int window = fs.twoDigitYearCenturyWindow;
            const int centuryBase = QDate::currentDate().year() - window;
            year += centuryBase / 100 * 100;
            if (window > 0 && year < centuryBase)
                year += 100;
        }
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
    ScanChar(s, pos, fs.dateSeparator);
    ScanBlanks(s, pos);
    return TryEncodeDate(year, month, day, date);
}

bool ScanTime(const QString &s, qsizetype &pos, TDateTime &time)
{
    const FormatSettings fs = CurrentFormatSettings();
    int baseHour = -1;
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
            if (magnitude > 0x0FFFFFFFu)
                return false;
            magnitude = (magnitude << 4) | static_cast<std::uint32_t>(digit);
        } else {
            if (!IsDigitChar(c))
                return false;
            const std::uint64_t next = std::uint64_t(magnitude) * 10 + DigitOf(c);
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
    std::string digits;
    qsizetype integerDigits = 0;
    while (i < n && IsDigitChar(text.at(i))) {
        digits += static_cast<char>(text.at(i).unicode());
        ++integerDigits;
        ++i;
    }
    if (i < n && text.at(i) == separator) {
        ++i;
        while (i < n && IsDigitChar(text.at(i))) {
            digits += static_cast<char>(text.at(i).unicode());
            ++i;
        }
    }
    if (digits.empty())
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

    // Independent of the C library's locale: digits, a point and the exponent.
    std::string number = digits.substr(0, static_cast<std::size_t>(integerDigits));
    number += '.';
    number += digits.substr(static_cast<std::size_t>(integerDigits));
    number += 'e';
    number += std::to_string(exponent);
    double parsed = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    if (error == std::errc::result_out_of_range) {
        // Too small gives zero, too large is no number.
        const std::size_t firstSignificant = digits.find_first_not_of('0');
        const long long magnitude = static_cast<long long>(integerDigits) -
                                    static_cast<long long>(firstSignificant) + exponent;
        if (magnitude > 0)
            return false;
        parsed = 0;
    } else if (error != std::errc() || end != number.data() + number.size() ||
               !std::isfinite(parsed)) {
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
    if (number.digits.empty())
        return QStringLiteral("0");
    const QChar separator = CurrentFormatSettings().decimalSeparator;
    const QString digits = QString::fromLatin1(number.digits.c_str());
    QString out;
    if (number.negative)
        out += QLatin1Char('-');
    if (number.exponent > 15 || number.exponent < -3) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += separator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(number.exponent - 1);
    } else if (number.exponent <= 0) {
        out += QLatin1Char('0') + QString(separator) + QString(-number.exponent, QLatin1Char('0')) +
               digits;
    } else if (digits.size() <= number.exponent) {
        out += digits + QString(number.exponent - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(number.exponent) + separator + digits.mid(number.exponent);
    }
    return out;
}

QString FormatFloat(const QString &mask, double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (mask.isEmpty())
        return FloatToStr(value);
    const QList<QString> sections = SplitSections(mask);
    auto section = [&](int index) -> QString {
        return index < sections.size() ? sections.at(index) : QString();
    };

    bool roundedToZero = false;
    if (value != 0.0) {
        const bool negative = value < 0;
        QString text;
        if (negative && !section(1).isEmpty())
            text = FormatSection(section(1), std::fabs(value), false, roundedToZero);
        else
            text = FormatSection(section(0), std::fabs(value), negative, roundedToZero);
        if (!roundedToZero)
            return text;
    }
    // Zero, or a value too small to show a digit: never with a minus sign.
    if (!section(2).isEmpty())
        return FormatSection(section(2), 0.0, false, roundedToZero);
    return FormatSection(section(0), 0.0, false, roundedToZero);
}

std::int64_t Round(double value)
{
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
    return value - std::trunc(value);
}

// ---- Dates and times ----

TDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return EncodeDate(date.year(), date.month(), date.day()) +
           EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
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

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    long long dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInMonth(year, m);
    const long long y = year - 1;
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
    QString out;
    AppendDateTimeFormat(out, format, value, 0);
    return out;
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

bool TryStrToDate(const QString &text, TDateTime &date)
{
    qsizetype pos = 0;
    TDateTime value = 0;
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
    if (pos < text.size() && !(ScanTime(text, pos, time) && pos >= text.size()))
        return TryStrToTime(text, value);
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
