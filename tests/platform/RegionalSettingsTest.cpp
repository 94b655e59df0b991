/*
 * Tests ReadWinIniString, which reads a value from win.ini in the test configuration folder, and
 * the format settings store built on it. The parsing rules checked are: case-blind sections and
 * keys, trimmed and unquoted values, first occurrence wins, semicolons kept in values,
 * Windows-1252 bytes, defaults, and large or garbled files. The store gives pinned values in the
 * test environment and fills empty values with defaults. It changes only on ReloadFormatSettings
 * or a setter, and it translates Windows time format letters.
 */
#include "platform/RegionalSettings.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vexaldrin;

namespace {

void WriteWinIni(const QByteArray &bytes)
{
    QFile ini(test::TestConfigDir() + QStringLiteral("/win.ini"));
    // Truncate drops whatever an earlier test wrote. A failed open only returns from this helper.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(bytes);
}

QString Intl(const char *key)
{
    return ReadWinIniString(QStringLiteral("Intl"), QLatin1String(key), QStringLiteral("<none>"));
}

} // namespace

TEST(WinIni, SectionsAndKeysMatchWithoutRegardToCase)
{
    WriteWinIni("[intl]\nSDECIMAL=.\n[Other]\nsList=|\n");
    EXPECT_EQ(Intl("sDecimal"), QStringLiteral("."));
    EXPECT_EQ(ReadWinIniString(QStringLiteral("INTL"), QStringLiteral("sdecimal"), QString()),
              QStringLiteral("."));
    // A key of another section is not seen.
    EXPECT_EQ(Intl("sList"), QStringLiteral("<none>"));
}

// The first sDate line is found despite spaces around its key and value, and the later sDate is
// ignored. Matching quotes, double or single, are stripped, and an unmatched quote stays. A line
// without '=' is skipped, and a repeated [Intl] header is still searched.
TEST(WinIni, ValuesAreTrimmedUnquotedAndTheFirstOccurrenceWins)
{
    WriteWinIni("; comment\r\n[Intl]\r\n  sDate =  -  \r\nsDate=.\r\nsList=\" \"\r\n"
                "sTime='.'\r\nsShortDate=\"dd/MM/yyyy\r\nnoequals\r\n[Intl]\r\nsDecimal=,\r\n");
    EXPECT_EQ(Intl("sDate"), QStringLiteral("-"));
    EXPECT_EQ(Intl("sList"), QStringLiteral(" "));
    EXPECT_EQ(Intl("sTime"), QStringLiteral("."));
    EXPECT_EQ(Intl("sShortDate"), QStringLiteral("\"dd/MM/yyyy"));
    EXPECT_EQ(Intl("sDecimal"), QStringLiteral(","));
}

TEST(WinIni, ValueSemicolonIsNotAComment)
{
    WriteWinIni("[Intl]\nsList=;\n");
    EXPECT_EQ(Intl("sList"), QStringLiteral(";"));
}

TEST(WinIni, BytesAreReadAsWindows1252)
{
    WriteWinIni("[Intl]\nsList=\xA4\nsThousand=\x80\n");
    EXPECT_EQ(Intl("sList"), QString(QChar(0x00A4)));
    // Byte 0x80 must map to U+20AC, not to the control character a Latin-1 reading would give.
    EXPECT_EQ(Intl("sThousand"), QString(QChar(0x20AC)));
}

TEST(WinIni, MissingFileOrKeyGivesTheDefault)
{
    QFile::remove(test::TestConfigDir() + QStringLiteral("/win.ini"));
    EXPECT_EQ(Intl("sDate"), QStringLiteral("<none>"));
    WriteWinIni("[Intl]\n");
    EXPECT_EQ(Intl("sDate"), QStringLiteral("<none>"));
}

TEST(WinIni, GarbageFilesAreReadWithoutHarm)
{
    QByteArray garbage;
    // 70000 pseudo-random bytes, with no valid Intl section.
    for (int i = 0; i < 70000; ++i)
        garbage.append(char((i * 37 + 11) % 256));
    WriteWinIni(garbage);
    EXPECT_EQ(Intl("sDate"), QStringLiteral("<none>"));
    // The bracket is never closed, so the sDate line after it does not belong to Intl.
    WriteWinIni(QByteArray("[Intl") + QByteArray(100000, '=') + "\nsDate=-\n");
    EXPECT_EQ(Intl("sDate"), QStringLiteral("<none>"));
    WriteWinIni("[Intl]\nsDate=" + QByteArray(200000, 'x') + "\n");
    // A 200000-character value comes back whole, with no length limit.
    EXPECT_EQ(Intl("sDate").size(), 200000);
}

TEST(FormatSettingsStore, TheTestEnvironmentPinsSpanishSettings)
{
    const FormatSettings &fs = CurrentFormatSettings();
    EXPECT_EQ(fs.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.thousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(fs.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(fs.listSeparator, QLatin1Char(';'));
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(fs.longTimeFormat, QStringLiteral("hh:nn:ss"));
}

TEST(FormatSettingsStore, MissingOrEmptyValuesGiveSpanishDefaults)
{
    WriteWinIni("[Intl]\nsDecimal=\nsList=\n");
    ReloadFormatSettings();
    const FormatSettings &fs = CurrentFormatSettings();
    EXPECT_EQ(fs.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.thousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(fs.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(fs.listSeparator, QLatin1Char(';'));
    // The fallback short date format is written with lower-case mm, unlike the pinned
    // "dd/MM/yyyy".
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(fs.longTimeFormat, QStringLiteral("hh:nn:ss"));
}

TEST(FormatSettingsStore, ReloadTakesEveryValueFromTheFile)
{
    WriteWinIni("[Intl]\nsDecimal=.\nsThousand=,\nsDate=-\nsTime=.\nsList=|\n"
                "sShortDate=yyyy-MM-dd\nsTimeFormat=H.mm.ss\n");
    // Writing the file alone changes nothing; the settings in force change only on reload.
    EXPECT_EQ(CurrentFormatSettings().decimalSeparator, QLatin1Char(',')); // not yet reloaded
    ReloadFormatSettings();
    const FormatSettings &fs = CurrentFormatSettings();
    EXPECT_EQ(fs.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.thousandSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.dateSeparator, QLatin1Char('-'));
    EXPECT_EQ(fs.timeSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.listSeparator, QLatin1Char('|'));
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("yyyy-MM-dd"));
    // The file's own time separator becomes the placeholder for whatever separator is in force.
    EXPECT_EQ(fs.longTimeFormat, QStringLiteral("h:nn:ss"));
}

TEST(FormatSettingsStore, TimeFormatsAreTranslatedFromWindowsLetters)
{
    struct Case
    {
        const char *windows;
        const char *expected;
    };
    // H and HH become h and hh, and mm becomes nn. A tt marker and the space next to it are
    // dropped, and a quoted literal stays. A format with no hour, or an empty one, keeps the
    // default.
    const Case cases[] = {
        {"HH:mm:ss", "hh:nn:ss"},
        {"H:mm:ss", "h:nn:ss"},
        {"hh:mm:ss tt", "hh:nn:ss"},
        {"tt h:mm", "h:nn"},
        {"HH'h'mm", "hh'h'nn"},
        {"mm:ss", "hh:nn:ss"}, // no hour: the default stays
        {"", "hh:nn:ss"},
    };
    for (const Case &c : cases) {
        WriteWinIni(QByteArray("[Intl]\nsTimeFormat=") + c.windows + "\n");
        ReloadFormatSettings();
        EXPECT_EQ(CurrentFormatSettings().longTimeFormat, QLatin1String(c.expected)) << c.windows;
    }
}

TEST(FormatSettingsStore, SettersChangeTheSettingsInForceUntilTheNextReload)
{
    FormatSettings fs = CurrentFormatSettings();
    fs.decimalSeparator = QLatin1Char('.');
    fs.listSeparator = QLatin1Char(',');
    // SetFormatSettings replaces the whole set, and SetTimeSeparator changes one field.
    // ReloadFormatSettings below discards both changes.
    SetFormatSettings(fs);
    SetTimeSeparator(QLatin1Char('.'));
    EXPECT_EQ(CurrentFormatSettings().decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(CurrentFormatSettings().listSeparator, QLatin1Char(','));
    EXPECT_EQ(CurrentFormatSettings().timeSeparator, QLatin1Char('.'));
    ReloadFormatSettings();
    EXPECT_EQ(CurrentFormatSettings().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(CurrentFormatSettings().timeSeparator, QLatin1Char(':'));
}
