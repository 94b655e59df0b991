/*
 * Tests the two helpers that store a list of lines as Windows-1252 bytes, each line ended by a
 * carriage return and line feed, and that split such bytes back into lines.
 */
#include "model/kinds/VariableAlfanumerica.h"

#include <gtest/gtest.h>

TEST(StoredLines, JoinWritesEachLineInWindows1252FollowedByCarriageReturnAndLineFeed)
{
    // A character with no Windows-1252 byte becomes '?', one per UTF-16 unit, so the Chinese
    // character and the two-unit emoji give three. A lone carriage return inside a line is kept.
    const QStringList lines = {QString(), QStringLiteral("abc"),
                               QStringLiteral("\u00f1\u20ac\u0081"),
                               QStringLiteral("\u4e2d\U0001F600"), QStringLiteral("a\rb")};
    EXPECT_EQ(JoinStoredLines(lines), QByteArray("\r\n"
                                                 "abc\r\n"
                                                 "\xf1\x80\x81\r\n"
                                                 "???\r\n"
                                                 "a\rb\r\n"));
    // An empty list writes no bytes, not even a line end.
    EXPECT_EQ(JoinStoredLines({}), QByteArray());
}

TEST(StoredLines, SplitReadsTheLinesBackWithOrWithoutAFinalLineEnd)
{
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {QByteArray(), {}},
        {QByteArray("\r\n"), {QString()}},
        {QByteArray("uno\r\n\r\ndos\r\n"),
         {QStringLiteral("uno"), QString(), QStringLiteral("dos")}},
        {QByteArray("uno\r\ndos"), {QStringLiteral("uno"), QStringLiteral("dos")}},
        {QByteArray("\xf1\x80\x9f\xff\r\n"), {QStringLiteral("\u00f1\u20ac\u0178\u00ff")}},
        {QByteArray("a\rb\nc\r\n"), {QStringLiteral("a\rb\nc")}},
    };
    // Only CR LF ends a line. Empty bytes give no lines, a last line without an end is still
    // returned, and a lone CR or LF stays inside its line.
    for (const Case &c : cases)
        EXPECT_EQ(SplitStoredLines(c.bytes), c.lines) << c.bytes.toHex().toStdString();
}
