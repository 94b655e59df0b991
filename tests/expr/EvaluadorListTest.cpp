/*
 * Tests the static range and list scanners of TEvaluador together with the free whole-list checks
 * and the list parsers. The scanners take a text, a 1-based position and output values. On success
 * they move the position past what they read, and on failure they leave it where it was. A leading
 * or trailing underscore leaves that bound open, and each kind of value fills an open bound with
 * its own extreme. The separator test changes the global format settings and sets the saved ones
 * back at its end, so later tests see the settings they expect.
 */
#include "expr/Evaluador.h"
#include "model/support/Lists.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds test texts from UTF-16 literals so that cases can hold characters such as é and ÿ without
// depending on the source encoding.
QString U(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Encodes a date the same way the scanners do, so expected bounds compare exactly with what
// ScanDateRange writes.
double D(int year, int month, int day)
{
    return vexaldrin::EncodeDate(year, month, day);
}

// Seconds and milliseconds default to zero, so T(8, 0) is 8:00:00.000, the value a bare "8" scans
// to.
double T(int hour, int minute, int second = 0, int msec = 0)
{
    return vexaldrin::EncodeTime(hour, minute, second, msec);
}

// One input text with its expected outcome. low and high are checked only when ok is true.
struct RangeCase
{
    const char16_t *text;
    bool ok;
    double low;
    double high;
    int end; // position after the scan (1 when it failed)
};

using RangeScanner = bool (*)(const QString &, int &, double &, double &);

// Each case starts at position 1 with both bounds preset to 777, so a passing case shows that the
// scanner wrote both of them. The position is checked in every case, so a failed scan must leave
// it at 1.
void RunRangeCases(RangeScanner scan, std::initializer_list<RangeCase> cases)
{
    for (const RangeCase &c : cases) {
        // Adds the case text to every failure inside the loop body, so one bad case among many can
        // be found.
        SCOPED_TRACE(U(c.text).toStdString());
        int pos = 1;
        double low = 777;
        double high = 777;
        EXPECT_EQ(scan(U(c.text), pos, low, high), c.ok);
        EXPECT_EQ(pos, c.end);
        if (c.ok) {
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        }
    }
}

std::vector<int> Items(const TIntegerList &list)
{
    return std::vector<int>(list.begin(), list.end());
}

} // namespace

// end is one past the last character read: "3_5" has three characters, so it ends at 4. An open
// low bound is -1e300 and an open high one is 1e300. "4_x" succeeds with end 3 because the
// underscore is taken, no number follows it, and the high bound stays open, leaving "x" unread.
// "5_3" fails because low is above high, while "-5_-5" with equal bounds is accepted.
TEST(EvaluadorRanges, IntegerAndRealRangesWithOpenBounds)
{
    RunRangeCases(&TEvaluador::ScanIntegerRange, {
                                                     {u"7", true, 7, 7, 2},
                                                     {u"3_5", true, 3, 5, 4},
                                                     {u"_0", true, -1e300, 0, 3},
                                                     {u"7_", true, 7, 1e300, 3},
                                                     {u"-5_-5", true, -5, -5, 6},
                                                     {u"5_3", false, 0, 0, 1},
                                                     {u"_", false, 0, 0, 1},
                                                     {u"_x", false, 0, 0, 1},
                                                     {u"", false, 0, 0, 1},
                                                     {u"x", false, 0, 0, 1},
                                                     {u"4_x", true, 4, 1e300, 3},
                                                 });
    // Real bounds use the decimal separator in force, a comma here. "--5" reads as 5 and ends at
    // 4, the same double-minus reading ScanReal gives on its own. A reversed range such as 2 to
    // 1.5 fails.
    RunRangeCases(&TEvaluador::ScanRealRange, {
                                                  {u"_2,5", true, -1e300, 2.5, 5},
                                                  {u"1,5_2", true, 1.5, 2, 6},
                                                  {u"--5", true, 5, 5, 4},
                                                  {u"2_1,5", false, 0, 0, 1},
                                              });
}

// Two-digit years split at 50: "49" becomes 2049 and "50" becomes 1950. 29 February is refused in
// 1900 but taken in 2000. An open low bound is 1/1/1 and an open high one is 31/12/3000. A missing
// year, a five-digit year or a reversed range fails with the position left at 1.
TEST(EvaluadorRanges, DatesTakeTwoDigitYearsToTheRightCentury)
{
    RunRangeCases(&TEvaluador::ScanDateRange,
                  {
                      {u"31/12/49", true, D(2049, 12, 31), D(2049, 12, 31), 9},
                      {u"1/1/50", true, D(1950, 1, 1), D(1950, 1, 1), 7},
                      {u"29/2/1900", false, 0, 0, 1},
                      {u"29/2/2000", true, D(2000, 2, 29), D(2000, 2, 29), 10},
                      {u"_1/1/2000", true, D(1, 1, 1), D(2000, 1, 1), 10},
                      {u"1/1/2000_", true, D(2000, 1, 1), D(3000, 12, 31), 10},
                      {u"2/1/2000_1/1/2000", false, 0, 0, 1},
                      {u"1/1", false, 0, 0, 1},
                      {u"1/1/10000", false, 0, 0, 1},
                      // A field too large for a date is refused, not wrapped round to a small one.
                      {u"65537/1/2000", false, 0, 0, 1},
                      {u"1/65537/2000", false, 0, 0, 1},
                      {u"99999999999999999999/1/2000", false, 0, 0, 1},
                  });
}

// A time range may run past midnight: 23:00_01:00 is kept with low above high, not refused.
// Minutes and seconds are optional. An open low bound is midnight (0) and an open high one is
// 23:59:59.999. Hour 24 and minute 60 are out of range.
TEST(EvaluadorRanges, TimesTakeAnyOrderAndOptionalParts)
{
    RunRangeCases(&TEvaluador::ScanTimeRange,
                  {
                      {u"23:00_01:00", true, T(23, 0), T(1, 0), 12},
                      {u"8", true, T(8, 0), T(8, 0), 2},
                      {u"8:30:15", true, T(8, 30, 15), T(8, 30, 15), 8},
                      {u"_6", true, 0, T(6, 0), 3},
                      {u"22_", true, T(22, 0), T(23, 59, 59, 999), 4},
                      {u"24", false, 0, 0, 1},
                      {u"10:60", false, 0, 0, 1},
                      {u"65536", false, 0, 0, 1},
                      // A separator without its number is not part of the time.
                      {u"10:", true, T(10, 0), T(10, 0), 3},
                  });
}

// The low and high strings of refused cases are never compared, so they are left empty.
TEST(EvaluadorRanges, StringRangesCompareByCharacterCodes)
{
    struct Case
    {
        const char16_t *text;
        bool ok;
        const char16_t *low;
        const char16_t *high;
    };
    // Bounds compare by character code: "Z" (90) is below "a" (97), so that range passes, while é
    // (233) is above "z" (122), so that range is reversed and refused. An open low bound is the
    // empty string and an open high one is U+00FF.
    const Case cases[] = {
        {u"\"A\"_\"C\"", true, u"A", u"C"},
        {u"\"C\"_\"A\"", false, u"", u""},
        {u"_\"B\"", true, u"", u"B"},
        {u"\"B\"_", true, u"B", u"\u00ff"},
        {u"\"Z\"_\"a\"", true, u"Z", u"a"},
        {u"\"\u00e9\"_\"z\"", false, u"", u""},
        {u"\"abc\"", true, u"abc", u"abc"},
        // An empty quoted string cannot be written.
        {u"\"\"", false, u"", u""},
        {u"\"abc", false, u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(U(c.text).toStdString());
        int pos = 1;
        QString low;
        QString high;
        EXPECT_EQ(TEvaluador::ScanStringRange(U(c.text), pos, low, high), c.ok);
        if (c.ok) {
            EXPECT_EQ(low, U(c.low));
            EXPECT_EQ(high, U(c.high));
            // On success the whole text must be read, so the position ends at its length plus one.
            EXPECT_EQ(pos, U(c.text).size() + 1);
        } else {
            EXPECT_EQ(pos, 1);
        }
    }
}

TEST(EvaluadorRanges, ListScannersStopAtTheFirstBadItemAndTakeAFinalSeparator)
{
    std::vector<TValueRange> ranges;
    int pos = 1;
    // count goes in as the most items to read and comes back as the number actually read.
    int count = 1024;
    // The scan stops at the empty item between ";;". Position 7 is the second semicolon, so the
    // separator after "3_5" was taken. Stopping early still counts as success.
    ASSERT_TRUE(TEvaluador::ScanIntegerRangeList(U(u"1;3_5;;9"), pos, count, ranges));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pos, 7);
    // The ranges vector starts empty and is filled in text order, so "3_5" is at index 1.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].Low, 3);
    EXPECT_EQ(ranges[1].High, 5);

    pos = 1;
    // A count of 2 caps the scan at two items. Position 5 is the "3", so the separator after "2"
    // was taken.
    count = 2;
    ASSERT_TRUE(TEvaluador::ScanIntegerRangeList(U(u"1;2;3"), pos, count, ranges));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pos, 5);

    pos = 1;
    count = 5;
    // A list that opens with a separator reads nothing: the call fails and leaves both pos and
    // count as they were.
    EXPECT_FALSE(TEvaluador::ScanIntegerRangeList(U(u";1"), pos, count, ranges));
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(count, 5);

    std::vector<double> values;
    pos = 1;
    count = 10;
    // "x" stops the scan, but the call still succeeds with the two values before it. Position 6 is
    // the "x".
    ASSERT_TRUE(TEvaluador::ScanIntegerList(U(u"4;-2;x"), pos, count, values));
    EXPECT_EQ(values, (std::vector<double>{4, -2}));
    EXPECT_EQ(pos, 6);
}

// Unlike the scanners, these checks need the whole text to be a list. Blanks are allowed only at
// the two ends, one final separator is allowed, and an empty item or an empty text is refused.
// "1,5" fails as an integer list and "1.5" fails as a real list while the comma is the decimal
// separator.
TEST(EvaluadorRanges, WholeListChecks)
{
    struct Case
    {
        bool (*check)(const QString &);
        const char16_t *text;
        bool ok;
    };
    const Case cases[] = {
        {&IsIntegerRangeList, u"1;3_5;_0;7_", true},
        {&IsIntegerRangeList, u"1;2;", true},
        {&IsIntegerRangeList, u"  1;2 \t", true},
        {&IsIntegerRangeList, u"5_3", false},
        {&IsIntegerRangeList, u"1;;2", false},
        {&IsIntegerRangeList, u"1; 2", false},
        {&IsIntegerRangeList, u"", false},
        {&IsIntegerRangeList, u"1,5", false},
        {&IsRealRangeList, u"1,5;_2,25", true},
        {&IsRealRangeList, u"1.5", false},
        {&IsDateRangeList, u"1/1/2000_31/12/2000;5/5/05", true},
        {&IsDateRangeList, u"31/4/2000", false},
        {&IsTimeRangeList, u"23:00_01:00;8", true},
        {&IsTimeRangeList, u"8:", false},
        {&IsStringRangeList, u"\"A\"_\"C\";_\"B\"", true},
        {&IsStringRangeList, u"\"C\"_\"A\"", false},
        {&IsStringRangeList, u"\"A\";\"B", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.check(U(c.text)), c.ok) << U(c.text).toStdString();
}

// Capacities: integer, real, date and time lists refuse 1025 items, integer and real lists take
// 1024, and string lists take 512 but not 513.
TEST(EvaluadorRanges, WholeListChecksHaveTheirCapacities)
{
    // Joins n copies with semicolons, giving a list of exactly n items.
    auto repeat = [](const QString &item, int n) {
        QStringList items;
        for (int i = 0; i < n; ++i)
            items.append(item);
        return items.join(QLatin1Char(';'));
    };
    EXPECT_TRUE(IsIntegerRangeList(repeat(QStringLiteral("1_2"), 1024)));
    EXPECT_FALSE(IsIntegerRangeList(repeat(QStringLiteral("1_2"), 1025)));
    EXPECT_TRUE(IsRealRangeList(repeat(QStringLiteral("1"), 1024)));
    EXPECT_FALSE(IsRealRangeList(repeat(QStringLiteral("1"), 1025)));
    EXPECT_FALSE(IsDateRangeList(repeat(QStringLiteral("1/1/2000"), 1025)));
    EXPECT_FALSE(IsTimeRangeList(repeat(QStringLiteral("8"), 1025)));
    EXPECT_TRUE(IsStringRangeList(repeat(QStringLiteral("\"A\""), 512)));
    EXPECT_FALSE(IsStringRangeList(repeat(QStringLiteral("\"A\""), 513)));
}

TEST(EvaluadorRanges, ListSeparatorIsTheOneInForce)
{
    // These settings are global to the process, so they are saved here to be put back after the
    // test.
    const vexaldrin::FormatSettings saved = vexaldrin::CurrentFormatSettings();
    vexaldrin::FormatSettings comma = saved;
    comma.listSeparator = QLatin1Char(',');
    comma.decimalSeparator = QLatin1Char('.');
    vexaldrin::SetFormatSettings(comma);
    // With a comma as list separator and a point for decimals, "1.5,2_3" is two items, and ";" no
    // longer separates anything.
    EXPECT_TRUE(IsRealRangeList(U(u"1.5,2_3")));
    EXPECT_FALSE(IsRealRangeList(U(u"1;2")));
    std::unique_ptr<TIntegerList> codes;
    // ParseCodeList follows the same separator, and "+" still maps to -3.
    EXPECT_TRUE(TEvaluador::ParseCodeList(U(u"1,+"), codes));
    EXPECT_EQ(Items(*codes), (std::vector<int>{1, -3}));
    // Put the settings back; without this every later test would parse with a comma list
    // separator.
    vexaldrin::SetFormatSettings(saved);
}

// Signs map to codes: "+" to -3, "&" to -4 and "-" to -5. A repeated code is dropped and the first
// order is kept, so "1;+;1;3" gives 1, -3, 3. On failure the list keeps the codes read before the
// bad item.
TEST(EvaluadorRanges, ParseCodeListMapsTheSignsAndDropsRepeats)
{
    struct Case
    {
        const char16_t *text;
        bool ok;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {u"1;+;1;3", true, {1, -3, 3}},
        {u"&;-;+", true, {-4, -5, -3}},
        {u"1;x", false, {1}},
        {u"1;;2", false, {1}},
        {u"", false, {}},
        {u"7", true, {7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(U(c.text).toStdString());
        std::unique_ptr<TIntegerList> list;
        EXPECT_EQ(TEvaluador::ParseCodeList(U(c.text), list), c.ok);
        // The list is allocated even when parsing fails, which makes it valid to dereference it on
        // the next line.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Items(*list), c.codes);
    }
}

// An empty text succeeds with an empty list, and one final semicolon is allowed. The 99 added
// before each call never appears, so the list is cleared before parsing. On failure it keeps the
// values read before the bad item.
TEST(EvaluadorRanges, ParseIntegerListSplitsAtSemicolons)
{
    struct Case
    {
        const char16_t *text;
        bool ok;
        std::vector<int> values;
    };
    const Case cases[] = {
        {u"", true, {}},          {u"1;2;3", true, {1, 2, 3}}, {u"1;2;", true, {1, 2}},
        {u"-4;5", true, {-4, 5}}, {u"1;;2", false, {1}},       {u"1;x;2", false, {1}},
        {u";", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(U(c.text).toStdString());
        TIntegerList list;
        list.Add(99);
        EXPECT_EQ(ParseIntegerList(U(c.text), list), c.ok);
        EXPECT_EQ(Items(list), c.values);
    }
}

// ScanChar refuses a double quote and leaves the position. ScanChars reads up to the quote and
// stops with the position on it (3). A second call from the quote reads nothing and fails, so at
// least one character is needed.
TEST(EvaluadorRanges, CharacterScannersStopAtTheQuote)
{
    int pos = 1;
    QChar c;
    EXPECT_FALSE(TEvaluador::ScanChar(U(u"\"a"), pos, c));
    EXPECT_EQ(pos, 1);
    QString chars;
    EXPECT_TRUE(TEvaluador::ScanChars(U(u"ab\"c"), pos, chars));
    EXPECT_EQ(chars, U(u"ab"));
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(TEvaluador::ScanChars(U(u"ab\"c"), pos, chars));
    EXPECT_EQ(pos, 3);
}
