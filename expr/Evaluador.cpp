#include "expr/Evaluador.h"

#include "model/Lists.h"
#include "model/Misc.h"
#include "model/StrUtils.h"
#include "model/Tipo.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr double OpenLowNumber = -1e300;
constexpr double OpenHighNumber = 1e300;
const QChar RangeChar = QLatin1Char('_');
const QChar Quote = QLatin1Char('"');

// The text sep (one character in practice) at pos.
bool MatchText(const QString &text, int &pos, const QString &sep)
{
    if (sep.isEmpty() || pos < 1 || pos > text.size())
        return false;
    if (!QStringView(text).mid(pos - 1).startsWith(sep))
        return false;
    pos += static_cast<int>(sep.size());
    return true;
}

// A range "a", "a_b", "_b" or "a_" read with scan; the bounds of type T.
template <class T, class Scan, class InOrder>
bool ScanRangeOf(const QString &text, int &pos, T &low, T &high, Scan scan, const T &openLow,
                 const T &openHigh, InOrder inOrder)
{
    if (text.isEmpty())
        return false;
    int p = pos;
    T first{};
    T second{};
    if (!scan(text, p, first)) {
        if (!TEvaluador::MatchChar(text, p, RangeChar) || !scan(text, p, second))
            return false;
        low = openLow;
        high = second;
    } else if (!TEvaluador::MatchChar(text, p, RangeChar)) {
        low = first;
        high = first;
    } else {
        int q = p;
        if (scan(text, q, second)) {
            if (!inOrder(first, second))
                return false;
            low = first;
            high = second;
            p = q;
        } else {
            low = first;
            high = openHigh;
        }
    }
    pos = p;
    return true;
}

// Up to count items read with scanItem, each but the last followed by the list separator.
template <class Item, class ScanItem>
bool ScanListOf(const QString &text, int &pos, int &count, std::vector<Item> &items,
                ScanItem scanItem)
{
    const QString separator = TMisc::GetListSeparator();
    std::vector<Item> read;
    int p = pos;
    while (static_cast<int>(read.size()) < count) {
        Item item{};
        if (!scanItem(text, p, item))
            break;
        read.push_back(std::move(item));
        if (!MatchText(text, p, separator))
            break;
    }
    if (read.empty())
        return false;
    count = static_cast<int>(read.size());
    items = std::move(read);
    pos = p;
    return true;
}

bool NumbersInOrder(double a, double b)
{
    return a <= b;
}

bool AnyOrder(double, double)
{
    return true;
}

bool TextsInOrder(const QString &a, const QString &b)
{
    return vexaldrin::CompareCp1252(a, b) <= 0;
}

double OpenLowDate()
{
    return vexaldrin::EncodeDate(1, 1, 1);
}

double OpenHighDate()
{
    return vexaldrin::EncodeDate(3000, 12, 31);
}

double OpenHighTime()
{
    return vexaldrin::EncodeTime(23, 59, 59, 999);
}

// The whole trimmed text is a list read by scanList with the capacity.
template <class Item, class ScanList>
bool IsWholeList(const QString &text, int capacity, ScanList scanList)
{
    QString trimmed = text;
    TrimLeftInPlace(trimmed);
    TrimRightInPlace(trimmed);
    int pos = 1;
    int count = capacity;
    std::vector<Item> items;
    return scanList(trimmed, pos, count, items) && pos == trimmed.size() + 1;
}

} // namespace

bool TEvaluador::MatchChar(const QString &text, int &pos, QChar ch)
{
    if (pos < 1 || pos > text.size() || text.at(pos - 1) != ch)
        return false;
    ++pos;
    return true;
}

bool TEvaluador::ScanDigit(const QString &text, int &pos, int &digit)
{
    digit = 0;
    if (pos < 1 || pos > text.size() || !TTipo::IsDigit(text.at(pos - 1)))
        return false;
    digit = text.at(pos - 1).unicode() - '0';
    ++pos;
    return true;
}

bool TEvaluador::ScanNatural(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    int digit = 0;
    double accumulated = 0;
    if (!ScanDigit(text, p, digit))
        return false;
    do {
        accumulated = accumulated * 10 + digit;
    } while (ScanDigit(text, p, digit));
    if (!std::isfinite(accumulated))
        return false;
    value = accumulated;
    pos = p;
    return true;
}

bool TEvaluador::ScanInteger(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    const bool negative = MatchChar(text, p, QLatin1Char('-'));
    double natural = 0;
    if (!ScanNatural(text, p, natural))
        return false;
    value = negative ? -natural : natural;
    pos = p;
    return true;
}

bool TEvaluador::ScanReal(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    const bool negative = MatchChar(text, p, QLatin1Char('-'));
    double integerPart = 0;
    if (!ScanInteger(text, p, integerPart))
        return false;
    double result = integerPart;
    const QString separator = TMisc::GetDecimalSeparator();
    if (!separator.isEmpty() && QStringView(text).mid(p - 1).startsWith(separator)) {
        const int first = p + static_cast<int>(separator.size());
        int q = first;
        int digit = 0;
        while (ScanDigit(text, q, digit)) {
        }
        if (q == first)
            return false;
        // The decimal value is read as one text, as the locale writes it, so that it rounds
        // exactly as any other real typed by the user. That needs the integer part in plain
        // digits: a longer one cannot carry decimals.
        const QString integerText = vexaldrin::FloatToStr(std::fabs(integerPart));
        for (QChar c : integerText) {
            if (!TTipo::IsDigit(c))
                return false;
        }
        double unsignedValue = 0;
        if (!vexaldrin::TryStrToFloat(integerText + separator + text.mid(first - 1, q - first),
                                      unsignedValue))
            return false;
        result = std::signbit(integerPart) ? -unsignedValue : unsignedValue;
        p = q;
    }
    value = negative ? -result : result;
    pos = p;
    return true;
}

bool TEvaluador::ScanDate(const QString &text, int &pos, double &date)
{
    date = 0;
    const QString separator = TMisc::GetDateSeparator();
    int p = pos;
    double parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !MatchText(text, p, separator))
            return false;
        if (!ScanNatural(text, p, parts[i]))
            return false;
        // No field of a valid date has more than four digits; a larger number is refused here
        // rather than wrapped into a smaller one.
        if (parts[i] > 65535)
            return false;
    }
    const QString order = TMisc::GetDateOrder();
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar letter = i < order.size() ? order.at(i) : QLatin1Char('A');
        const int value = static_cast<int>(parts[i]);
        if (letter == QLatin1Char('D'))
            day = value;
        else if (letter == QLatin1Char('M'))
            month = value;
        else
            year = value;
    }
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    double encoded = 0;
    if (!TMisc::IsValidDate(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
                            static_cast<std::uint16_t>(year)) ||
        !vexaldrin::TryEncodeDate(year, month, day, encoded))
        return false;
    date = encoded;
    pos = p;
    return true;
}

bool TEvaluador::ScanTime(const QString &text, int &pos, double &time)
{
    time = 0;
    const QString separator = TMisc::GetTimeSeparator();
    int p = pos;
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    if (!ScanNatural(text, p, hours))
        return false;
    // A separator belongs to the time only with the number after it.
    int q = p;
    if (MatchText(text, q, separator) && ScanNatural(text, q, minutes)) {
        p = q;
        if (MatchText(text, q, separator) && ScanNatural(text, q, seconds))
            p = q;
    }
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;
    double encoded = 0;
    if (!vexaldrin::TryEncodeTime(static_cast<int>(hours), static_cast<int>(minutes),
                                  static_cast<int>(seconds), 0, encoded))
        return false;
    time = encoded;
    pos = p;
    return true;
}

bool TEvaluador::ScanChar(const QString &text, int &pos, QChar &ch)
{
    if (pos < 1 || pos > text.size() || text.at(pos - 1) == Quote)
        return false;
    ch = text.at(pos - 1);
    ++pos;
    return true;
}

bool TEvaluador::ScanChars(const QString &text, int &pos, QString &chars)
{
    int p = pos;
    QChar c;
    if (!ScanChar(text, p, c))
        return false;
    while (ScanChar(text, p, c)) {
    }
    chars = text.mid(pos - 1, p - pos);
    pos = p;
    return true;
}

bool TEvaluador::ScanQuotedString(const QString &text, int &pos, QString &value)
{
    int p = pos;
    QString inner;
    if (!MatchChar(text, p, Quote) || !ScanChars(text, p, inner) || !MatchChar(text, p, Quote))
        return false;
    value = inner;
    pos = p;
    return true;
}

bool TEvaluador::ScanIntegerRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanInteger, OpenLowNumber, OpenHighNumber,
                               &NumbersInOrder);
}

bool TEvaluador::ScanRealRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanReal, OpenLowNumber, OpenHighNumber,
                               &NumbersInOrder);
}

bool TEvaluador::ScanDateRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanDate, OpenLowDate(), OpenHighDate(),
                               &NumbersInOrder);
}

bool TEvaluador::ScanTimeRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanTime, 0.0, OpenHighTime(), &AnyOrder);
}

bool TEvaluador::ScanStringRange(const QString &text, int &pos, QString &low, QString &high)
{
    return ScanRangeOf<QString>(text, pos, low, high, &ScanQuotedString, QString(),
                                QString(vexaldrin::CharFromCp1252(255)), &TextsInOrder);
}

bool TEvaluador::ScanIntegerList(const QString &text, int &pos, int &count,
                                 std::vector<double> &values)
{
    return ScanListOf(text, pos, count, values, &ScanInteger);
}

namespace {

template <bool (*Scan)(const QString &, int &, double &, double &)>
bool ScanValueRange(const QString &text, int &pos, TValueRange &range)
{
    return Scan(text, pos, range.Low, range.High);
}

bool ScanTextRange(const QString &text, int &pos, TStringRange &range)
{
    return TEvaluador::ScanStringRange(text, pos, range.Low, range.High);
}

} // namespace

bool TEvaluador::ScanIntegerRangeList(const QString &text, int &pos, int &count,
                                      std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanIntegerRange>);
}

bool TEvaluador::ScanRealRangeList(const QString &text, int &pos, int &count,
                                   std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanRealRange>);
}

bool TEvaluador::ScanDateRangeList(const QString &text, int &pos, int &count,
                                   std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanDateRange>);
}

bool TEvaluador::ScanTimeRangeList(const QString &text, int &pos, int &count,
                                   std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanTimeRange>);
}

bool TEvaluador::ScanStringRangeList(const QString &text, int &pos, int &count,
                                     std::vector<TStringRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanTextRange);
}

bool TEvaluador::ParseCodeList(const QString &text, std::unique_ptr<TIntegerList> &list)
{
    list = std::make_unique<TIntegerList>();
    const QString separator = TMisc::GetListSeparator();
    const QStringList items = separator.isEmpty() ? QStringList{text} : text.split(separator);
    for (const QString &item : items) {
        int code = 0;
        if (item == QLatin1String("&"))
            code = -4;
        else if (item == QLatin1String("+"))
            code = -3;
        else if (item == QLatin1String("-"))
            code = -5;
        else if (!vexaldrin::TryStrToInt(item, code))
            return false;
        if (list->IndexOf(code) < 0)
            list->Add(code);
    }
    return true;
}

bool IsIntegerRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanIntegerRangeList);
}

bool IsRealRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanRealRangeList);
}

bool IsDateRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanDateRangeList);
}

bool IsTimeRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanTimeRangeList);
}

bool IsStringRangeList(const QString &text)
{
    return IsWholeList<TStringRange>(text, 512, &TEvaluador::ScanStringRangeList);
}

bool ParseIntegerList(const QString &text, TIntegerList &list)
{
    list.Clear();
    if (text.isEmpty())
        return true;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i == parts.size() - 1 && parts.at(i).isEmpty())
            break;
        int value = 0;
        if (!vexaldrin::TryStrToInt(parts.at(i), value))
            return false;
        list.Add(value);
    }
    return true;
}
