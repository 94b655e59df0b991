/*
 * Tests the number scanners ScanInteger and ScanReal and the single-character helpers MatchChar
 * and ScanDigit. Each takes a 1-based position that moves past what was read on success and stays
 * put on failure, including a start outside the text. ScanReal reads decimals only after the
 * decimal separator in the current format settings. The last test switches that separator to a
 * point and puts the saved settings back.
 */
#include "expr/Evaluador.h"
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One scan from a given start position with its expected outcome.
struct ScanCase
{
    const char *text;
    int start;
    bool ok;
    double value; // when ok
    int end;      // position after the scan (the start when it failed)
};

using Scanner = bool (*)(const QString &, int &, double &);

// value is preset to 12345 so that a passing case shows the scanner wrote it, and the position is
// checked in every case.
void RunCases(Scanner scan, std::initializer_list<ScanCase> cases)
{
    for (const ScanCase &c : cases) {
        // The trace names both the text and the start, since the same text is scanned from
        // different positions.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" from " << c.start);
        int pos = c.start;
        double value = 12345;
        EXPECT_EQ(scan(QString::fromUtf8(c.text), pos, value), c.ok);
        EXPECT_EQ(pos, c.end);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

} // namespace

// One optional minus, then digits: "a7b" from position 2 reads 7 and stops at 3, and leading zeros
// are fine. 2147483648 is above the 32-bit int range but is held as a double. Start 3 on "12"
// (past the end) and start 0 both fail without moving. A leading blank, a plus or a second minus
// is refused.
TEST(EvaluadorScan, ScanIntegerReadsAnOptionalMinusAndDigits)
{
    RunCases(&TEvaluador::ScanInteger, {
                                           {"123", 1, true, 123, 4},
                                           {"-45x", 1, true, -45, 4},
                                           {"a7b", 2, true, 7, 3},
                                           {"007", 1, true, 7, 4},
                                           {"2147483648", 1, true, 2147483648.0, 11},
                                           {"--5", 1, false, 0, 1},
                                           {"-", 1, false, 0, 1},
                                           {"-x", 1, false, 0, 1},
                                           {"x", 1, false, 0, 1},
                                           {"", 1, false, 0, 1},
                                           {"12", 3, false, 0, 3},
                                           {"12", 0, false, 0, 0},
                                           {" 1", 1, false, 0, 1},
                                           {"+1", 1, false, 0, 1},
                                       });
}

TEST(EvaluadorScan, ScanIntegerRefusesADigitRunTooLongForADouble)
{
    // 400 nines is far above the largest double (about 1.8e308), so the run is refused rather than
    // read as infinity.
    const QString longRun = QString(400, QLatin1Char('9'));
    int pos = 1;
    double value = 0;
    EXPECT_FALSE(TEvaluador::ScanInteger(longRun, pos, value));
    EXPECT_EQ(pos, 1);
    // The longest run that still fits is read.
    const QString fits = QLatin1String("1") + QString(308, QLatin1Char('0'));
    // "1" and 308 zeros is 1e308, 309 characters long, so the position ends at 310.
    EXPECT_TRUE(TEvaluador::ScanInteger(fits, pos, value));
    EXPECT_EQ(pos, 310);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(value, 0.99e308);
}

// "3_4" and "3.5" both stop before the second character and read 3, since neither "_" nor "." is
// the separator here. A decimal separator needs at least one digit after it: "5," and "5,x" fail
// outright rather than reading 5. Two minuses read as a positive number ("--2,5" is 2.5) but three
// fail. Twenty-one decimals round to 1.0, and fifteen integer digits with ",5" are read exactly.
TEST(EvaluadorScan, ScanRealReadsDecimalsAfterTheLocaleSeparator)
{
    RunCases(&TEvaluador::ScanReal, {
                                        {"12,5", 1, true, 12.5, 5},
                                        {"-0,25;", 1, true, -0.25, 6},
                                        {"0,1", 1, true, 0.1, 4},
                                        {"3", 1, true, 3, 2},
                                        {"3_4", 1, true, 3, 2},
                                        {"3.5", 1, true, 3, 2},
                                        {"--2,5", 1, true, 2.5, 6},
                                        {"--0,5", 1, true, 0.5, 6},
                                        {"-5", 1, true, -5, 3},
                                        {"1,000000000000000000001", 1, true, 1.0, 24},
                                        {"999999999999999,5", 1, true, 999999999999999.5, 18},
                                        {"5,", 1, false, 0, 1},
                                        {"5,x", 1, false, 0, 1},
                                        {",5", 1, false, 0, 1},
                                        {"---1", 1, false, 0, 1},
                                        {"-", 1, false, 0, 1},
                                        {"", 1, false, 0, 1},
                                        {"x2,5", 2, true, 2.5, 5},
                                    });
}

// Sixteen integer digits ("1000000000000000") followed by decimals are refused, while fifteen are
// read in the case above.
TEST(EvaluadorScan, ScanRealRefusesDecimalsAfterAnIntegerPartTooLongForPlainDigits)
{
    int pos = 1;
    double value = 0;
    EXPECT_FALSE(TEvaluador::ScanReal(QStringLiteral("1000000000000000,5"), pos, value));
    EXPECT_EQ(pos, 1);
    // Without decimals any length that fits a double is read.
    EXPECT_TRUE(TEvaluador::ScanReal(QStringLiteral("1000000000000000"), pos, value));
    EXPECT_EQ(value, 1e15);
    pos = 1;
    EXPECT_FALSE(
        TEvaluador::ScanReal(QString(400, QLatin1Char('9')) + QStringLiteral(",5"), pos, value));
    EXPECT_EQ(pos, 1);
}

TEST(EvaluadorScan, MatchCharAndScanDigit)
{
    int pos = 1;
    // MatchChar takes one character only when it is the one asked for; a mismatch leaves the
    // position.
    EXPECT_TRUE(TEvaluador::MatchChar(QStringLiteral("_5"), pos, QLatin1Char('_')));
    EXPECT_EQ(pos, 2);
    EXPECT_FALSE(TEvaluador::MatchChar(QStringLiteral("_5"), pos, QLatin1Char('_')));
    EXPECT_EQ(pos, 2);
    int digit = -1;
    // ScanDigit reads a single digit as an int, 0 to 9.
    EXPECT_TRUE(TEvaluador::ScanDigit(QStringLiteral("_5"), pos, digit));
    EXPECT_EQ(digit, 5);
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(TEvaluador::ScanDigit(QStringLiteral("_5"), pos, digit));
    EXPECT_FALSE(TEvaluador::MatchChar(QStringLiteral("_5"), pos, QLatin1Char('5')));
    EXPECT_EQ(pos, 3);
    // Only ASCII digits count.
    pos = 1;
    // The Arabic-Indic digit three is refused by the ASCII-only rule stated above.
    EXPECT_FALSE(TEvaluador::ScanDigit(QString::fromUtf8("\u0663"), pos, digit));
}

TEST(EvaluadorScan, ScanRealFollowsTheDecimalSeparatorInForce)
{
    const vexaldrin::FormatSettings saved = vexaldrin::CurrentFormatSettings();
    vexaldrin::FormatSettings point = saved;
    point.decimalSeparator = QLatin1Char('.');
    // With a point as decimal separator, "3,25" now stops at the comma and reads 3.
    vexaldrin::SetFormatSettings(point);
    RunCases(&TEvaluador::ScanReal, {
                                        {"3.25", 1, true, 3.25, 5},
                                        {"3,25", 1, true, 3, 2},
                                        {"-0.5", 1, true, -0.5, 5},
                                    });
    // Put the saved settings back so the comma holds again for later tests.
    vexaldrin::SetFormatSettings(saved);
}
