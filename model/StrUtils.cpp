/*
 * Small QString helpers: trimming of blanks and control characters, text replacement, a 1-based
 * search, field extraction, and the expansion of dates and times typed without separators.
 */
#include "model/StrUtils.h"

#include "model/Tipo.h"

namespace {

bool IsBlankOrControl(QChar c)
{
    // Code units 0 to 32: the space and every control character, tab, CR and LF among them.
    return c.unicode() < 33;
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

void ReplaceText(QString &text, const QString &search, const QString &replacement)
{
    // With an empty search, indexOf would keep matching at `from` and the loop would never
    // advance.
    if (search.isEmpty())
        return;
    QString result;
    qsizetype from = 0;
    // Matches are taken left to right without overlap, and the replacement is never searched
    // again: "aaa" with "aa" replaced by "b" gives "ba".
    for (;;) {
        const qsizetype at = text.indexOf(search, from);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + search.size();
    }
    result += QStringView(text).mid(from);
    text = result;
}

int CountChar(const QString &text, QChar c)
{
    return static_cast<int>(text.count(c));
}

// Positions are 1-based and 0 means not found: PosFrom("abcabc", "bc", 3) searches from index 2,
// finds 4 and returns 5.
int PosFrom(const QString &text, const QString &search, int start)
{
    if (search.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    if (start > text.size())
        return 0;
    const qsizetype at = text.indexOf(search, start - 1);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

// Fields are zero-based and the last one runs to the end of the text: "a;b;c" gives "b" for field
// 1 and the empty text for field 3.
QString ExtractField(const QString &text, QChar separator, int field)
{
    if (field < 0)
        return QString();
    qsizetype begin = 0;
    for (int i = 0; i < field; ++i) {
        const qsizetype at = text.indexOf(separator, begin);
        if (at < 0)
            return QString();
        begin = at + 1;
    }
    const qsizetype end = text.indexOf(separator, begin);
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
    // Over six characters, the last four are the year: "01022023" becomes "01/02/2023".
    if (n > 6)
        return text.left(n - 6) + slash + text.mid(n - 6, 2) + slash + text.right(4);
    if (n < 5)
        return text;
    // Five or six characters end in a two-digit year, with 50 to 99 read as 19xx and 00 to 49 as
    // 20xx: "10299" becomes "1/02/1999".
    const QString yy = text.right(2);
    if (!TTipo::IsDigit(yy.at(0)) || !TTipo::IsDigit(yy.at(1)))
        return text;
    const int year = yy.toInt();
    const QString century = year >= 50 ? QStringLiteral("19") : QStringLiteral("20");
    return text.left(n - 4) + slash + text.mid(n - 4, 2) + slash + century + yy;
}

QString ExpandCompactTime(const QString &text)
{
    const QChar colon = QLatin1Char(':');
    if (text.contains(colon))
        return text;
    const qsizetype n = text.size();
    // "123045" becomes "12:30:45"; three or four characters are hours and minutes, so "930"
    // becomes "9:30:00".
    if (n > 4)
        return text.left(n - 4) + colon + text.mid(n - 4, 2) + colon + text.right(2);
    if (n >= 3)
        return text.left(n - 2) + colon + text.right(2) + QStringLiteral(":00");
    return text;
}
