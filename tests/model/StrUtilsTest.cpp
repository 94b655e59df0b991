/*
 * Tests the QString helpers: in-place replacing, trimming of control characters below 33,
 * left-to-right text replacement, one-based searching, field extraction and repetition. It also
 * covers expanding compact dates and times, and formatting and parsing reals with the decimal
 * separator set in the regional settings. The last test changes those global settings and then
 * puts the saved ones back.
 */
#include "model/support/StrUtils.h"
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds a QString from a UTF-8 literal so the cases can hold non-ASCII text.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(StrUtils, ReplaceCharChangesEveryOccurrence)
{
    QString text = U("1.234.5");
    ReplaceChar(text, QLatin1Char('.'), QLatin1Char(','));
    EXPECT_EQ(text, U("1,234,5"));
}

TEST(StrUtils, TrimInPlaceRemovesOnlyCharactersBelowCode33)
{
    // The left trim stops at '!' (33), and the trailing tab is left for the right trim.
    QString left = U("\t \x01\x1F!a b \t");
    TrimLeftInPlace(left);
    EXPECT_EQ(left, U("!a b \t"));
    QString right = U(" a\xC2\xA0\r\n \x1F");
    TrimRightInPlace(right);
    // The no-break space (160) is not below 33 and stays.
    EXPECT_EQ(right, U(" a\xC2\xA0"));
    // Text made only of blanks trims to empty from either side.
    QString blank = U(" \t ");
    TrimLeftInPlace(blank);
    EXPECT_TRUE(blank.isEmpty());
    blank = U(" \t ");
    TrimRightInPlace(blank);
    EXPECT_TRUE(blank.isEmpty());
}

TEST(StrUtils, TrimBlanksCutsBothEndsAndKeepsTheMiddle)
{
    // The 0x1F in the middle stays, because only the ends are cut.
    EXPECT_EQ(TrimBlanks(U("\t\x01 a \x1F b\r\n")), U("a \x1F b"));
    // A no-break space is no blank to cut.
    EXPECT_EQ(TrimBlanks(U("\xC2\xA0" "a" "\xC2\xA0")), U("\xC2\xA0" "a" "\xC2\xA0"));
    EXPECT_EQ(TrimBlanks(U(" \t\r ")), QString());
}

TEST(StrUtils, ReplaceTextReplacesLeftToRightWithoutRescanningReplacements)
{
    struct Case
    {
        const char *text, *search, *replacement, *expected;
    };
    // Replaced text is not searched again. In aaaa, aa is replaced at 0 and at 2, giving aa, and a
    // replacement that holds the search, such as && or XbcY, does not loop. An empty search leaves
    // the text as it is, and matching is case sensitive.
    const Case cases[] = {
        {"a&b&c", "&", "&&", "a&&b&&c"},
        {"^a^^b^", "^", "", "ab"},
        {"aaaa", "aa", "a", "aa"},
        {"abcabc", "bc", "XbcY", "aXbcYaXbcY"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
        {"ABab", "a", "z", "ABzb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = U(c.text);
        ReplaceText(text, U(c.search), U(c.replacement));
        EXPECT_EQ(text, U(c.expected));
    }
}

TEST(StrUtils, CountChar)
{
    EXPECT_EQ(CountChar(U("1;2;;3"), QLatin1Char(';')), 3);
    EXPECT_EQ(CountChar(U(""), QLatin1Char(';')), 0);
}

TEST(StrUtils, PosFromFindsTheFirstOccurrenceAtOrAfterStart)
{
    struct Case
    {
        const char *text, *search;
        int start, expected;
    };
    // Positions are one-based and 0 means not found. A start below 1 searches from the beginning,
    // a start past the last place a match could begin gives 0, and an empty search never matches.
    // For example, bc searched from 3 in abcabc is found at 5.
    const Case cases[] = {
        {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 2, 2}, {"abcabc", "bc", 3, 5},
        {"abcabc", "bc", 6, 0}, {"abcabc", "c", 6, 6},  {"abc", "a", 4, 0},
        {"abc", "a", 100, 0},   {"abc", "a", 0, 1},     {"abc", "a", -5, 1},
        {"abc", "", 1, 0},      {"", "a", 1, 0},        {"abc", "abcd", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.search << " " << c.start);
        EXPECT_EQ(PosFrom(U(c.text), U(c.search), c.start), c.expected);
    }
}

TEST(StrUtils, ExtractFieldCutsAtTheSeparator)
{
    const QChar sep = QLatin1Char(';');
    // Fields count from 0. A text without the separator is its own field 0, and an index past the
    // last field or below 0 gives the empty string.
    EXPECT_EQ(ExtractField(U("uno;dos;tres"), sep, 0), U("uno"));
    EXPECT_EQ(ExtractField(U("sin separador"), sep, 0), U("sin separador"));
    EXPECT_EQ(ExtractField(U(";dos"), sep, 0), U(""));
    EXPECT_EQ(ExtractField(U("uno;dos;tres"), sep, 1), U("dos"));
    EXPECT_EQ(ExtractField(U("uno;dos;tres"), sep, 2), U("tres"));
    EXPECT_EQ(ExtractField(U("uno;dos;tres"), sep, 3), U(""));
    EXPECT_EQ(ExtractField(U("uno"), sep, -1), U(""));
}

TEST(StrUtils, RepeatText)
{
    EXPECT_EQ(RepeatText(U("ab"), 3), U("ababab"));
    EXPECT_EQ(RepeatText(U("ab"), 1), U("ab"));
    // A count of zero or below gives the empty string.
    EXPECT_EQ(RepeatText(U("ab"), 0), U(""));
    EXPECT_EQ(RepeatText(U("ab"), -2), U(""));
}

TEST(StrUtils, ExpandCompactDate)
{
    struct Case
    {
        const char *text, *expected;
    };
    // Only text of five or more digits is expanded. With seven or more digits the last four are
    // the year; otherwise the last two are, widened to 19xx from 50 up and to 20xx below 50. The
    // two digits before the year are the month and the rest is the day, so 123456789 gives
    // 123/45/6789. Any other text is returned unchanged.
    const Case cases[] = {
        {"01022003", "01/02/2003"},
        {"1022003", "1/02/2003"},
        {"010203", "01/02/2003"},
        {"10299", "1/02/1999"},
        {"010250", "01/02/1950"},
        {"010249", "01/02/2049"},
        {"010200", "01/02/2000"},
        {"1/2/03", "1/2/03"},
        {"0102", "0102"},
        {"0102AB", "0102AB"},
        {"01020-", "01020-"},
        {"0102 3", "0102 3"},
        {"", ""},
        {"0102/2003", "0102/2003"},
        {"123456789", "123/45/6789"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandCompactDate(U(c.text)), U(c.expected));
    }
}

TEST(StrUtils, ExpandCompactTime)
{
    struct Case
    {
        const char *text, *expected;
    };
    // Three or four digits gain :00 seconds. Five or more split off the last two as seconds and
    // the two before as minutes, the rest being hours, so 1093015 gives 109:30:15. Shorter text,
    // or text with a colon, is left alone.
    const Case cases[] = {
        {"930", "9:30:00"},
        {"0930", "09:30:00"},
        {"093015", "09:30:15"},
        {"93015", "9:30:15"},
        {"93", "93"},
        {"9", "9"},
        {"", ""},
        {"9:30", "9:30"},
        {"1093015", "109:30:15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandCompactTime(U(c.text)), U(c.expected));
    }
}

TEST(StrUtils, FormatRealWritesFixedPointWithTheLocaleSeparator)
{
    struct Case
    {
        int decimals;
        bool keep;
        double value;
        const char *expected;
    };
    // With keep false, the separator and the decimals turn into spaces, so 12,50 becomes '12   '
    // at the same width. Halves round away from zero, but 2.675 and 1.005 round down because their
    // binary values lie just below the half. A result of zero loses its minus sign, negative
    // decimals count as 0, and 1e300, NaN and infinity give the empty string.
    const Case cases[] = {
        {2, true, 12.5, "12,50"},
        {2, false, 12.5, "12   "},
        {0, false, 12.4, "12"},
        {0, true, 2.5, "3"},
        {0, true, -2.5, "-3"},
        {0, true, 99.5, "100"},
        {2, true, 0.125, "0,13"},
        {2, true, 2.675, "2,67"},
        {2, true, 1.005, "1,00"},
        {2, true, 999.995, "1000,00"},
        {3, true, -1234.5678, "-1234,568"},
        {3, true, 0.0005, "0,001"},
        {3, true, 1e-5, "0,000"},
        {2, true, -0.001, "0,00"},
        {2, true, 0.0, "0,00"},
        {1, true, -0.0, "0,0"},
        {0, true, 1.2345678901234569e+23, "123456789012345686000000"},
        {-1, true, 2.4, "2"},
        {2, true, 1e300, ""},
        {2, true, -1e300, ""},
        {2, true, -1.67e308, ""},
        {2, true, std::numeric_limits<double>::quiet_NaN(), ""},
        {2, true, std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " d=" << c.decimals << " keep=" << c.keep);
        EXPECT_EQ(FormatReal(c.decimals, c.keep, c.value), U(c.expected));
    }
}

TEST(StrUtils, FormatRealCapsTheDecimalsAt255)
{
    // Decimals above 255 are capped, so 1, the separator and 255 digits make 257 characters.
    const QString text = FormatReal(100000, true, 1.5);
    EXPECT_EQ(text.size(), 2 + 255);
    EXPECT_TRUE(text.startsWith(U("1,5000")));
}

TEST(StrUtils, TextToNumberReadsTheRealAtTheStartOrGivesZero)
{
    struct Case
    {
        const char *text;
        double expected;
    };
    // Only a number at the very start is read. A leading space, or a separator with no digit after
    // it, gives 0, and reading stops at the first character that cannot go on, such as the ';' in
    // 7;8.
    const Case cases[] = {
        {"12,5abc", 12.5}, {"-3", -3.0}, {"--2,5", 2.5}, {"7;8", 7.0}, {"abc", 0.0},
        {" 5", 0.0},       {"5,", 0.0},  {"", 0.0},      {"0,1", 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToNumber(U(c.text)), c.expected);
    }
}

TEST(StrUtils, FormatRealAndTextToNumberFollowTheDecimalSeparatorInForce)
{
    // The format settings are global, so they are saved here and restored at the end. Only EXPECT
    // checks run in between, so the restore is always reached.
    const vexaldrin::FormatSettings saved = vexaldrin::CurrentFormatSettings();
    vexaldrin::FormatSettings point = saved;
    point.decimalSeparator = QLatin1Char('.');
    vexaldrin::SetFormatSettings(point);
    EXPECT_EQ(FormatReal(2, true, 12.5), U("12.50"));
    EXPECT_EQ(FormatReal(2, false, 12.5), U("12   "));
    EXPECT_EQ(TextToNumber(U("12.5")), 12.5);
    // With a point in force the comma ends the number, so 12,5 reads as 12.
    EXPECT_EQ(TextToNumber(U("12,5")), 12.0);
    vexaldrin::SetFormatSettings(saved);
}
