/*
 * Checks the conversion between CP1252 bytes and QString. Each byte value maps to one character
 * and back. Characters that the code page lacks become '?'. Ordering follows byte values, and
 * upper-casing touches only ASCII letters.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

using namespace vexaldrin;

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1252(all);
    // 256 characters for 256 bytes shows that each byte, 0x80 to 0x9F included, becomes exactly
    // one character.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1252(text), all);
}

TEST(Cp1252, MapsTheHighControlsToTheirUnicodeCharacters)
{
    EXPECT_EQ(FromCp1252(QByteArray("\x80\x9F\xA0\xF1\xFF")),
              QString::fromUtf16(u"\u20AC\u0178\u00A0\u00F1\u00FF"));
    EXPECT_EQ(ToCp1252(QString::fromUtf16(u"\u20AC\u2122\u00D1")), QByteArray("\x80\x99\xD1"));
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(ToCp1252(QString::fromUtf16(u"a\u4E2Db\u0100")), QByteArray("a?b?"));
    EXPECT_EQ(ToCp1252Repertoire(QString::fromUtf16(u"\u00E9\u4E2D\u20AC")),
              QString::fromUtf16(u"\u00E9?\u20AC"));
}

TEST(Cp1252, ComparesByByteValueNotByUnicode)
{
    // The euro sign is byte 0x80, below 'ÿ' (0xFF) although its code point is far above.
    EXPECT_LT(CompareCp1252(QString::fromUtf16(u"\u20AC"), QString::fromUtf16(u"\u00FF")), 0);
    EXPECT_GT(CompareCp1252(QStringLiteral("b"), QStringLiteral("a")), 0);
    // A shorter string that is a prefix of the longer one sorts first.
    EXPECT_LT(CompareCp1252(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_EQ(CompareCp1252(QStringLiteral("abc"), QStringLiteral("abc")), 0);
}

TEST(Cp1252, UpperCasesOnlyAsciiLetters)
{
    // ñ and é stay lower case and the digit is kept.
    EXPECT_EQ(UpperAsciiLetters(QString::fromUtf16(u"edad_\u00f1o\u00e9z9")),
              QString::fromUtf16(u"EDAD_\u00f1O\u00e9Z9"));
}
