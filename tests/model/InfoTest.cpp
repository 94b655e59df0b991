/*
 * Checks that TInfo's separator and date-order queries take their values from the [Intl] section
 * of win.ini in the test config directory, and fall back to defaults when that section or key is
 * missing or empty, or when the file is gone. Each test rewrites the file and queries right away,
 * so TInfo must notice a changed file and read it again. WinIniReadCount shows that an unchanged
 * file is not read again.
 */
#include "model/support/Info.h"

#include "support/TestEnvironment.h"

#include "platform/RegionalSettings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Truncate drops any longer earlier content. A failed open returns only from this helper, so the
// calling test records the failure but goes on with the old file.
void WriteWinIni(const QByteArray &bytes)
{
    QFile ini(vexaldrin::test::TestConfigDir() + QStringLiteral("/win.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(bytes);
}

} // namespace

TEST(InfoSeparators, ReadTheFileAgainAfterItChanged)
{
    // Queried before this test writes anything; ',' is the default decimal separator pinned in
    // MissingOrEmptyValuesGiveTheDefaults.
    EXPECT_EQ(TInfo::DecimalSeparator(), QLatin1Char(','));
    WriteWinIni("[Intl]\r\nsDate=-\r\nsTime=.\r\nsDecimal=.\r\nsList=|\r\n");
    EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('-'));
    EXPECT_EQ(TInfo::TimeSeparator(), QLatin1Char('.'));
    EXPECT_EQ(TInfo::DecimalSeparator(), QLatin1Char('.'));
    EXPECT_EQ(TInfo::ListSeparator(), QLatin1Char('|'));
}

TEST(InfoSeparators, ReadTheFileOnceWhileItStaysTheSame)
{
    WriteWinIni("[Intl]\r\nsDate=-\r\nsList=|\r\n");
    // A file changed within the file system clock's last ticks is read again until it settles.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('-'));
    // Reads are counted from here: 150 queries on a settled, unchanged file must add none.
    const std::uint64_t before = vexaldrin::WinIniReadCount();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('-'));
        EXPECT_EQ(TInfo::ListSeparator(), QLatin1Char('|'));
        EXPECT_EQ(TInfo::DecimalSeparator(), QLatin1Char(','));
    }
    EXPECT_EQ(vexaldrin::WinIniReadCount(), before);

    WriteWinIni("[Intl]\r\nsDate=.\r\nsList=|\r\n");
    EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('.'));
    // The rewritten file is noticed and read exactly once.
    EXPECT_EQ(vexaldrin::WinIniReadCount(), before + 1);
}

TEST(InfoSeparators, GiveTheFirstCharacterOfTheValue)
{
    // Only "\n" line ends here, where the earlier files use "\r\n"; each two-character value gives
    // its first character.
    WriteWinIni("[Intl]\nsDate=-/\nsList=,;\n");
    EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('-'));
    EXPECT_EQ(TInfo::ListSeparator(), QLatin1Char(','));
}

TEST(InfoSeparators, MissingOrEmptyValuesGiveTheDefaults)
{
    // An empty [Intl] section, the keys under another section, and every key present but empty
    // must all give the defaults.
    for (const QByteArray &file : {QByteArray("[Intl]\n"), QByteArray("[Other]\nsDate=-\n"),
                                   QByteArray("[Intl]\nsDate=\nsTime=\nsDecimal=\nsList=\n"
                                              "sShortDate=\n")}) {
        WriteWinIni(file);
        EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('/')) << file.constData();
        EXPECT_EQ(TInfo::TimeSeparator(), QLatin1Char(':'));
        EXPECT_EQ(TInfo::DecimalSeparator(), QLatin1Char(','));
        EXPECT_EQ(TInfo::ListSeparator(), QLatin1Char(';'));
        EXPECT_EQ(TInfo::DateOrder(), QStringLiteral("DMA"));
    }
    QFile::remove(vexaldrin::test::TestConfigDir() + QStringLiteral("/win.ini"));
    EXPECT_EQ(TInfo::DateSeparator(), QLatin1Char('/'));
    EXPECT_EQ(TInfo::DateOrder(), QStringLiteral("DMA"));
}

TEST(InfoDateOrder, TakesTheFirstLetterTheOneAfterTheSeparatorAndTheLast)
{
    struct Case
    {
        const char *shortDate;
        const char *separator;
        const char *order;
    };
    // Each case maps sShortDate to three letters, taken from its first character, the character
    // after the first sDate separator, and its last character: d gives D, M gives M, and anything
    // else gives A. For example, "dd/" gives D, then nothing after '/' gives A, then the last
    // character '/' gives A.
    const Case cases[] = {
        {"dd/MM/yyyy", "/", "DMA"}, {"d/M/yy", "/", "DMA"},     {"M/d/yy", "/", "MDA"},
        {"MM/dd/yyyy", "/", "MDA"}, {"yyyy-MM-dd", "-", "AMD"}, {"yy.M.d", ".", "AMD"},
        {"dd.MM.yyyy", "/", "DDA"}, // no separator: the first letter again
        {"dd/", "/", "DAA"},        // nothing after the separator
        {"x", "/", "AAA"},
    };
    for (const Case &c : cases) {
        WriteWinIni(QByteArray("[Intl]\nsDate=") + c.separator + "\nsShortDate=" + c.shortDate +
                    "\n");
        EXPECT_EQ(TInfo::DateOrder(), QLatin1String(c.order)) << c.shortDate;
    }
}
