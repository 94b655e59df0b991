/*
 * Checks TMisc's calendar and character helpers, its digit counts for numbers in their general
 * text form, and its separators and date order read from the regional format settings in force. It
 * also checks the short date and time text conversions. Several tests change the process-wide
 * format settings, either through SetFormatSettings or by writing a win.ini into the test
 * configuration folder and calling ReloadFormatSettings. Expectations later within a test
 * therefore depend on that order.
 */
#include "model/support/Misc.h"

#include "model/support/Info.h"
#include "platform/Conversions.h"
#include "platform/RegionalSettings.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using vexaldrin::CurrentFormatSettings;
using vexaldrin::EConvertError;
using vexaldrin::EncodeDate;
using vexaldrin::EncodeTime;
using vexaldrin::FormatSettings;
using vexaldrin::SetFormatSettings;

namespace {

// Overwrites win.ini in the test configuration folder; the values only take effect after
// ReloadFormatSettings.
void WriteWinIni(const QByteArray &bytes)
{
    QFile ini(vexaldrin::test::TestConfigDir() + QStringLiteral("/win.ini"));
    // ASSERT_TRUE in a void helper returns from the helper only, while gtest still records the
    // failure for the calling test.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(bytes);
}

} // namespace

TEST(MiscDates, IsValidDateFollowsTheGregorianCalendar)
{
    struct Case
    {
        int d, m, y;
        bool valid;
    };
    // Gregorian leap years are divisible by 4, except centuries not divisible by 400, so 2000 and
    // 1600 have 29 February and 1900 and 2100 do not. Year 0 is rejected, while 1 and 65535 are
    // accepted.
    const Case cases[] = {
        {29, 2, 2000, true},  {29, 2, 2004, true},  {29, 2, 1600, true}, {29, 2, 1900, false},
        {29, 2, 2100, false}, {29, 2, 2001, false}, {28, 2, 2001, true}, {31, 4, 2000, false},
        {31, 4, 2004, false}, {30, 4, 2000, true},  {31, 12, 1, true},   {0, 1, 2000, false},
        {1, 0, 2000, false},  {1, 13, 2000, false}, {1, 1, 0, false},    {1, 1, 65535, true},
        {32, 1, 2000, false}, {31, 1, 2000, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMisc::IsValidDate(c.d, c.m, c.y), c.valid) << c.d << "/" << c.m << "/" << c.y;
}

TEST(MiscDates, IsValidTimeStopsAt235959)
{
    EXPECT_TRUE(TMisc::IsValidTime(23, 59, 59));
    EXPECT_TRUE(TMisc::IsValidTime(0, 0, 0));
    // Each field has its own bound: hour below 24, minute and second below 60.
    EXPECT_FALSE(TMisc::IsValidTime(24, 0, 0));
    EXPECT_FALSE(TMisc::IsValidTime(0, 60, 0));
    EXPECT_FALSE(TMisc::IsValidTime(0, 0, 60));
}

TEST(MiscCharacters, DigitTestsAndDigitValues)
{
    struct Case
    {
        char16_t c;
        bool digit;
        int value;
    };
    // DigitValue maps 0-9 to 0-9 and letters of either case to 10-35, while IsDigit holds only for
    // ASCII digits. The characters just outside those ranges and the two non-ASCII characters give
    // 255.
    const Case cases[] = {
        {u'0', true, 0},    {u'9', true, 9},    {u'A', false, 10},       {u'a', false, 10},
        {u'Z', false, 35},  {u'z', false, 35},  {u'-', false, 255},      {u' ', false, 255},
        {u'/', false, 255}, {u':', false, 255}, {u'@', false, 255},      {u'[', false, 255},
        {u'`', false, 255}, {u'{', false, 255}, {u'\u00D1', false, 255}, {u'\u0660', false, 255},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TMisc::IsDigit(QChar(c.c)), c.digit) << int(c.c);
        EXPECT_EQ(TMisc::DigitValue(QChar(c.c)), c.value) << int(c.c);
    }
}

TEST(MiscDigits, CountCharactersAroundTheDecimalSeparatorOfTheGeneralText)
{
    struct Case
    {
        double value;
        int integer;
        int decimal;
    };
    // Counts are the characters before and after the decimal separator of the general text,
    // without the sign. -12.5 gives 2 and 1, and 1/3 gives 15 decimals. 1e14 is still written in
    // full as 15 digits, while the larger values are written with an exponent whose characters are
    // counted as the notes show.
    const Case cases[] = {
        {-12.5, 2, 1},   {12.5, 2, 1},     {7, 1, 0},     {0, 1, 0},    {0.001, 1, 3},
        {123.456, 3, 3}, {1.0 / 3, 1, 15}, {1e14, 15, 0}, {1e20, 4, 0}, // "1E20": the whole text
        {1.5e20, 1, 4},                                                 // "1,5E20"
        {-2.5e-7, 1, 4},                                                // "2,5E-7"
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TMisc::IntegerDigits(c.value), c.integer) << c.value;
        EXPECT_EQ(TMisc::DecimalDigits(c.value), c.decimal) << c.value;
    }
    // With '.' as separator, -12.25 splits at the dot and gives 2 and 2; the cases above rely on
    // ',' being in force.
    FormatSettings fs = CurrentFormatSettings();
    fs.decimalSeparator = QLatin1Char('.');
    SetFormatSettings(fs);
    EXPECT_EQ(TMisc::IntegerDigits(-12.25), 2);
    EXPECT_EQ(TMisc::DecimalDigits(-12.25), 2);
}

TEST(MiscSeparators, FollowTheSettingsInForce)
{
    // Values of the test's starting settings; DMA names a day-month-year short date format,
    // matching the letters used in the date order cases below.
    EXPECT_EQ(TMisc::GetDateSeparator(), QStringLiteral("/"));
    EXPECT_EQ(TMisc::GetDecimalSeparator(), QStringLiteral(","));
    EXPECT_EQ(TMisc::GetListSeparator(), QStringLiteral(";"));
    EXPECT_EQ(TMisc::GetTimeSeparator(), QStringLiteral(":"));
    EXPECT_EQ(TMisc::GetDateOrder(), QStringLiteral("DMA"));

    FormatSettings fs = CurrentFormatSettings();
    fs.dateSeparator = QLatin1Char('-');
    fs.decimalSeparator = QLatin1Char('.');
    fs.listSeparator = QLatin1Char(',');
    // The time separator is set to '.', yet GetTimeSeparator still answers ':'.
    fs.timeSeparator = QLatin1Char('.');
    fs.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    SetFormatSettings(fs);
    EXPECT_EQ(TMisc::GetDateSeparator(), QStringLiteral("-"));
    EXPECT_EQ(TMisc::GetDecimalSeparator(), QStringLiteral("."));
    EXPECT_EQ(TMisc::GetListSeparator(), QStringLiteral(","));
    EXPECT_EQ(TMisc::GetTimeSeparator(), QStringLiteral(":"));
    // yyyy-MM-dd gives AMD: one letter for each field, in the order the fields appear.
    EXPECT_EQ(TMisc::GetDateOrder(), QStringLiteral("AMD"));
}

TEST(MiscSeparators, AgreeWithInfoWheneverTheFileSetsAValue)
{
    // The file uses \r\n line ends; for each separator TMisc and TInfo must agree, and MM.dd.yyyy
    // gives MDA in both.
    WriteWinIni("[Intl]\r\nsDate=.\r\nsTime=:\r\nsDecimal=.\r\nsList=,\r\n"
                "sShortDate=MM.dd.yyyy\r\n");
    vexaldrin::ReloadFormatSettings();
    EXPECT_EQ(TMisc::GetDateSeparator(), QString(TInfo::DateSeparator()));
    EXPECT_EQ(TMisc::GetDecimalSeparator(), QString(TInfo::DecimalSeparator()));
    EXPECT_EQ(TMisc::GetListSeparator(), QString(TInfo::ListSeparator()));
    EXPECT_EQ(TMisc::GetTimeSeparator(), QString(TInfo::TimeSeparator()));
    EXPECT_EQ(TMisc::GetDateOrder(), QStringLiteral("MDA"));
    EXPECT_EQ(TInfo::DateOrder(), QStringLiteral("MDA"));
}

TEST(MiscDateOrder, NamesEachFieldOfTheShortDateFormatByItsContent)
{
    struct Case
    {
        const char *format;
        char separator;
        const char *order;
    };
    // Lower-case m counts as month like M, and a format with only two fields such as dd/MM still
    // yields the full three letters DMA.
    const Case cases[] = {
        {"dd/MM/yyyy", '/', "DMA"}, {"d/m/yy", '/', "DMA"},   {"MM/dd/yyyy", '/', "MDA"},
        {"yyyy/MM/dd", '/', "AMD"}, {"yy-m-d", '-', "AMD"},   {"dd/MM", '/', "DMA"},
        {"ddMMyyyy", '/', "MAA"},   {"d/M/yy/x", '/', "DMA"}, {"'dia' d/M/y", '/', "DMA"},
    };
    for (const Case &c : cases) {
        FormatSettings fs = CurrentFormatSettings();
        fs.shortDateFormat = QLatin1String(c.format);
        fs.dateSeparator = QLatin1Char(c.separator);
        SetFormatSettings(fs);
        EXPECT_EQ(TMisc::GetDateOrder(), QLatin1String(c.order)) << c.format;
    }
}

TEST(MiscConversions, DatesAsShortDateTexts)
{
    // DateToText drops the time fraction, so noon on the same day gives the same text; day and
    // month are padded to two digits.
    EXPECT_EQ(DateToText(EncodeDate(2003, 2, 1)), QStringLiteral("01/02/2003"));
    EXPECT_EQ(DateToText(EncodeDate(2003, 2, 1) + 0.5), QStringLiteral("01/02/2003"));
    EXPECT_EQ(TextToDate(QStringLiteral("1/2/2003")), EncodeDate(2003, 2, 1));
    // The fraction of the day count is the time of day: 12:00 is 0.5, and a time alone such as
    // 6:00 gives 0.25 with no date part.
    EXPECT_EQ(TextToDateTime(QStringLiteral("1/2/2003 12:00")), EncodeDate(2003, 2, 1) + 0.5);
    EXPECT_EQ(TextToDateTime(QStringLiteral("6:00")), 0.25);
    // 30 February, non-numeric text and hour 24 are each rejected with EConvertError.
    EXPECT_THROW(TextToDate(QStringLiteral("30/2/2003")), EConvertError);
    EXPECT_THROW(TextToDate(QStringLiteral("abc")), EConvertError);
    EXPECT_THROW(TextToDateTime(QStringLiteral("1/2/2003 24:00")), EConvertError);
}

TEST(MiscConversions, TimeToTextSetsTheColonForTheRestOfTheProcess)
{
    FormatSettings fs = CurrentFormatSettings();
    fs.timeSeparator = QLatin1Char('.');
    SetFormatSettings(fs);
    const double time = EncodeTime(9, 5, 3, 0);
    // Before TimeToText the separator in force is '.'; TimeToText answers with colons, and the
    // TimeToStr after it also uses ':', which shows that TimeToText changed the settings.
    EXPECT_EQ(vexaldrin::TimeToStr(time), QStringLiteral("09.05.03"));
    EXPECT_EQ(TimeToText(time), QStringLiteral("09:05:03"));
    // Every later time conversion keeps the colon.
    EXPECT_EQ(vexaldrin::TimeToStr(time), QStringLiteral("09:05:03"));
    // The last valid second of the day is formatted back to the same fields.
    EXPECT_EQ(TimeToText(EncodeTime(23, 59, 59, 0)), QStringLiteral("23:59:59"));
    EXPECT_EQ(vexaldrin::StrToTime(QStringLiteral("10:30")), EncodeTime(10, 30, 0, 0));
}

TEST(MiscConversions, TimeToTextAfterALocaleWithADotAsTimeSeparator)
{
    WriteWinIni("[Intl]\nsTime=.\nsTimeFormat=HH.mm.ss\n");
    vexaldrin::ReloadFormatSettings();
    // 0.75 of a day is 18:00. The locale's dotted format applies to TimeToStr, while TimeToText
    // still gives colons; 1.75 is one day and eighteen hours after day zero.
    EXPECT_EQ(vexaldrin::TimeToStr(0.75), QStringLiteral("18.00.00"));
    EXPECT_EQ(TimeToText(0.75), QStringLiteral("18:00:00"));
    EXPECT_EQ(vexaldrin::DateTimeToStr(1.75), QStringLiteral("31/12/1899 18:00:00"));
}
