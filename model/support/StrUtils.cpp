// Text routines: trimming, replacing, counting and the other small helpers of the forms and the
// model.

#include "model/support/StrUtils.h"

#include "expr/Evaluador.h"
#include "model/support/Misc.h"
#include "model/kinds/Tipo.h"
#include "platform/Conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsBlankOrControl(QChar c)
{
    // Code 32 (space) and the control codes 0 to 31 qualify; non-ASCII blanks such as U+00A0 are
    // kept.
    return c.unicode() < 33;
}

// Fixed-point digits of a finite x with d decimals: the 18 significant digits of its decimal
// expansion, rounded half away from zero at the last decimal kept (2.5 gives 3, 0.125 gives
// 0.13). A value that rounds to zero carries no sign.
QString FixedPoint(double x, int d)
{
    constexpr int kSignificant = 18;
    char buf[64];
    // Printing 17 digits after the point in exponent form gives the 18 significant digits, already
    // rounded by snprintf.
    std::snprintf(buf, sizeof buf, "%.*e", kSignificant - 1, std::fabs(x));
    // buf holds "D.DDDDDDDDDDDDDDDDDe+XX".
    std::string mantissa(1, buf[0]);
    // The mantissa is buf[0] plus the 17 digits after the point at buf[1].
    mantissa.append(buf + 2, kSignificant - 1);
    // Example: 0.125 prints as "1.25000000000000000e-01"; the exponent -1 gives point 0, so no
    // digit lies before the point.
    const int point = std::atoi(std::strchr(buf, 'e') + 1) + 1; // digits before the point

    // All digits from the first integer place on, with the point after intDigits of them.
    std::string digits;
    int intDigits = point;
    // Example: 0.00125 has exponent -3, so point is -2 and two zeros are put in front of the
    // mantissa, with intDigits 0.
    if (point <= 0) {
        digits.assign(static_cast<std::size_t>(-point), '0');
        intDigits = 0;
    }
    digits += mantissa;
    const std::size_t cut = static_cast<std::size_t>(intDigits + d);
    if (digits.size() > cut) {
        // Example: 0.125 with d 2 gives cut 2 and digits[2] '5', so "12" rounds up to "13" and the
        // text is "0.13".
        const bool up = digits[cut] >= '5';
        digits.resize(cut);
        if (up) {
            std::size_t i = cut;
            // The carry turns trailing 9s into 0s. Example: 99.5 with d 0 keeps "99", carries to
            // "00", and then a '1' is inserted, giving "100" with intDigits 3.
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i > 0) {
                ++digits[i - 1];
            } else {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    } else {
        // When fewer digits exist than places asked for (large d, or point beyond the 18 digits),
        // zeros pad the text out to the cut.
        digits.resize(cut, '0');
    }

    QString text;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // Example: -0.001 with d 2 rounds to all zeros and prints "0.00" without a sign.
    if (x < 0 && !zero)
        text += QLatin1Char('-');
    // A value below 1 has no integer digits, so a single "0" stands before the point.
    if (intDigits == 0)
        text += QLatin1Char('0');
    text += QLatin1String(digits.data(), intDigits);
    if (d > 0) {
        text += QLatin1Char('.');
        text += QLatin1String(digits.data() + intDigits, d);
    }
    return text;
}

} // namespace

void ReplaceChar(QString &text, QChar a, QChar b)
{
    text.replace(a, b);
}

void TrimLeftInPlace(QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlankOrControl(text.at(i)))
        ++i;
    text.remove(0, i);
}

void TrimRightInPlace(QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && IsBlankOrControl(text.at(n - 1)))
        --n;
    text.truncate(n);
}

QString TrimBlanks(const QString &text)
{
    QString trimmed = text;
    TrimRightInPlace(trimmed);
    TrimLeftInPlace(trimmed);
    return trimmed;
}

void ReplaceText(QString &text, const QString &search, const QString &replacement)
{
    // An empty search would match at every position, so it is treated as nothing to replace.
    if (search.isEmpty())
        return;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search, from);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // The scan resumes in the original text past the match, so matches never overlap and the
        // inserted text is never searched. Example: "aaa" with search "aa" and replacement "X"
        // gives "Xa".
        from = at + search.size();
    }
    result += QStringView(text).mid(from);
    text = result;
}

int CountChar(const QString &text, QChar c)
{
    return static_cast<int>(text.count(c));
}

int PosFrom(const QString &text, const QString &search, int start)
{
    if (search.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    // A start past the end gives 0 instead of searching. Example: "abcabc", "c", 4 searches from
    // index 3 and returns 6.
    if (start > text.size())
        return 0;
    const qsizetype at = text.indexOf(search, start - 1);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

QString ExtractField(const QString &text, QChar separator, int field)
{
    if (field < 0)
        return QString();
    qsizetype begin = 0;
    // Each pass skips one separator. Example: "a;b;c" with field 1 starts at 2 and ends at the
    // separator at 3, giving "b".
    for (int i = 0; i < field; ++i) {
        const qsizetype at = text.indexOf(separator, begin);
        if (at < 0)
            return QString();
        begin = at + 1;
    }
    const qsizetype end = text.indexOf(separator, begin);
    // The last field has no closing separator, so mid takes the rest of the text.
    return text.mid(begin, end < 0 ? -1 : end - begin);
}

QString RepeatText(const QString &text, int n)
{
    return n <= 0 ? QString() : text.repeated(n);
}

QString ExpandCompactDate(const QString &text)
{
    const QChar slash = QLatin1Char('/');
    if (text.contains(slash))
        return text;
    const qsizetype n = text.size();
    // This path does not check for digits. Example: "1032024" (7 characters) gives "1/03/2024".
    if (n > 6)
        return text.left(n - 6) + slash + text.mid(n - 6, 2) + slash + text.right(4);
    // Fewer than 5 characters cannot hold day, month and a two-digit year.
    if (n < 5)
        return text;
    const QString yy = text.right(2);
    if (!TTipo::IsDigit(yy.at(0)) || !TTipo::IsDigit(yy.at(1)))
        return text;
    const QString year = QString::number(vexaldrin::FullYear(yy.toInt(), 2));
    // Example: "10324" gives "1/03/" followed by the year FullYear returns for 24.
    return text.left(n - 4) + slash + text.mid(n - 4, 2) + slash + year;
}

QString ExpandCompactTime(const QString &text)
{
    const QChar colon = QLatin1Char(':');
    if (text.contains(colon))
        return text;
    const qsizetype n = text.size();
    // Example: "93015" gives "9:30:15".
    if (n > 4)
        return text.left(n - 4) + colon + text.mid(n - 4, 2) + colon + text.right(2);
    if (n >= 3)
        return text.left(n - 2) + colon + text.right(2) + QStringLiteral(":00");
    return text;
}

QString FormatReal(int decimals, bool keepDecimals, double value)
{
    // Infinities and NaN give an empty text instead of reaching FixedPoint, which needs a finite
    // value.
    if (!TTipo::IsFiniteValue(value))
        return QString();
    // More decimals than any text field holds would only cost memory.
    const int d = std::clamp(decimals, 0, 255);
    QString text = FixedPoint(value, d);
    if (d > 0) {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        if (keepDecimals)
            text.replace(point, 1, TMisc::GetDecimalSeparator());
        else
            text.replace(point, d + 1, QString(d + 1, QLatin1Char(' ')));
    }
    return text;
}

double TextToNumber(const QString &text)
{
    // ScanReal takes a 1-based position, so scanning begins at the first character; when no number
    // is found, 0 comes back.
    int pos = 1;
    double value = 0;
    return TEvaluador::ScanReal(text, pos, value) ? value : 0;
}
