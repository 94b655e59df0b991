/*
 * Exercises INI reading and appending and file copying on files in the test config folder. Reads
 * match section and key without regard to case, trim spaces and strip quotes. Appends write CRLF
 * lines and refuse any line break in their text. A copy replaces its target only from a readable
 * file.
 */
#include "platform/FileCopy.h"
#include "platform/IniFile.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexaldrin;

namespace {

QString TestFile(const char *name)
{
    return test::TestConfigDir() + QLatin1Char('/') + QLatin1StringView(name);
}

// A failed ASSERT here only leaves this helper, so the test carries on after it.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    // The marker makes a missing file differ from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(IniFileTest, ReadsValuesAsTheProfileFunctionsDo)
{
    const QString path = TestFile("a.ini");
    // Loose lies before any section, the repeated ver keeps its first value, and the unclosed
    // [Other still opens a section. The later [version] goes on with Version.
    Write(path, "Loose=1\r\n"
                "[Version]\r\n"
                "  Ver = 6.0 \r\n"
                "ver=second\r\n"
                "Quoted=\"a b\"\r\n"
                "NoEquals\r\n"
                "[Other\r\n"
                "Name=\xe9\r\n"
                "[version]\r\n"
                "Late=x\n");
    const std::vector<std::tuple<QString, QString, std::optional<QString>>> cases = {
        {"Version", "Ver", QStringLiteral("6.0")},
        {"VERSION", "VER", QStringLiteral("6.0")},
        {"Version", "Quoted", QStringLiteral("a b")},
        {"Version", "Late", QStringLiteral("x")},
        {"Other", "Name", QStringLiteral("é")},
        {"Version", "Loose", std::nullopt},
        {"Version", "NoEquals", std::nullopt},
        {"Missing", "Ver", std::nullopt},
    };
    for (const auto &[section, key, expected] : cases) {
        SCOPED_TRACE((section + QLatin1Char('/') + key).toStdString());
        EXPECT_EQ(ReadIniValue(path, section, key), expected);
    }
    EXPECT_EQ(ReadIniValue(TestFile("none.ini"), QStringLiteral("Version"), QStringLiteral("Ver")),
              std::nullopt);
    EXPECT_TRUE(IniSectionExists(path, QStringLiteral("OTHER")));
    // Loose is a key, not a section.
    EXPECT_FALSE(IniSectionExists(path, QStringLiteral("Loose")));
    EXPECT_FALSE(IniSectionExists(TestFile("none.ini"), QStringLiteral("Version")));
}

TEST(IniFileTest, AppendedSectionFollowsWhatWasThere)
{
    const QString path = TestFile("aliases.ini");
    ASSERT_TRUE(AppendIniSection(path, QStringLiteral("A"), {{"PATH", "/x/"}}));
    // A new file gets its header line first.
    EXPECT_EQ(Read(path), QByteArray("[A]\r\nPATH=/x/\r\n"));

    // No trailing line break here, so the append must add one before [B].
    Write(path, "[A]\r\nPATH=/x/");
    ASSERT_TRUE(AppendIniSection(path, QStringLiteral("B"), {{"PATH", "/ñ/"}, {"K", ""}}));
    // ñ is written as the single byte 0xF1.
    EXPECT_EQ(Read(path), QByteArray("[A]\r\nPATH=/x/\r\n[B]\r\nPATH=/\xf1/\r\nK=\r\n"));

    // A line break would add lines nobody asked for: nothing is written.
    EXPECT_FALSE(AppendIniSection(path, QStringLiteral("C"), {{"PATH", "/x\n[D]"}}));
    EXPECT_FALSE(AppendIniSection(path, QStringLiteral("C]\r\n[D"), {}));
    // Both refused appends left the file as it was.
    EXPECT_EQ(Read(path), QByteArray("[A]\r\nPATH=/x/\r\n[B]\r\nPATH=/\xf1/\r\nK=\r\n"));
}

TEST(FileCopyTest, CopyReplacesTheTargetWithTheGivenPermissions)
{
    const QString source = TestFile("source");
    const QString target = TestFile("target");
    // The distinct first byte catches a copy that loses or moves the start.
    QByteArray big(200 * 1024, 'x');
    big[0] = 'a';
    Write(source, big);
    Write(target, "old");
    const QFile::Permissions readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

    ASSERT_TRUE(CopyFileReplacing(source, target, readable));
    EXPECT_EQ(Read(target), big);
    // 0x7077 keeps the owner, group and other bits and drops Qt's current-user bits, which follow
    // whoever runs the test.
    EXPECT_EQ(QFileInfo(target).permissions() & 0x7077, readable);
}

TEST(FileCopyTest, MissingSourceLeavesTheTargetAsItWas)
{
    const QString target = TestFile("target");
    Write(target, "old");
    // The target keeps "old" when the copy fails.
    EXPECT_FALSE(CopyFileReplacing(TestFile("missing"), target, QFile::ReadOwner));
    EXPECT_EQ(Read(target), QByteArray("old"));
    // A folder is not a file to copy.
    EXPECT_FALSE(CopyFileReplacing(test::TestConfigDir(), target, QFile::ReadOwner));
    EXPECT_EQ(Read(target), QByteArray("old"));
}
