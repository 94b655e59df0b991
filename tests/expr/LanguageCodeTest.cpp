/*
 * Tests GetLanguageCode against the language value stored under the local machine root. A stored
 * code of two to eight ASCII letters is returned as it is, and anything else yields "es". Each
 * case writes the value with WriteRegistryString, calls GetLanguageCode, and then reads the stored
 * value back, so the tests check both the result and what is left in storage. A missing or empty
 * value is replaced by "es" in storage, while a value of another type reads as "es" and is kept.
 */
#include "expr/LanguageCode.h"

#include "model/support/Registry.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;

namespace {

const QString kKey = QStringLiteral("\\Software\\QUAR\\Zelvan Vexaldrin 6.0\\Internes");
const QString kLang = QStringLiteral("lang");

std::optional<vexaldrin::SettingsValue> StoredLang()
{
    return SettingsStore::ReadValue(SettingsRoot::LocalMachine, kKey, kLang);
}

} // namespace

TEST(LanguageCode, ReadsTheStoredCodeAndTakesOnlyTwoToEightAsciiLetters)
{
    struct Case
    {
        QString stored;
        QString expected;
    };
    // "EN" comes back unchanged, so letter case is not normalized. "e" and "abcdefghi" mark the
    // length limits of two and eight. A path, an underscore, a trailing blank and a non-ASCII
    // letter each fall back to "es".
    const std::vector<Case> cases = {
        {QStringLiteral("es"), QStringLiteral("es")},
        {QStringLiteral("en"), QStringLiteral("en")},
        {QStringLiteral("ca"), QStringLiteral("ca")},
        {QStringLiteral("EN"), QStringLiteral("EN")},
        {QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh")},
        {QStringLiteral("e"), QStringLiteral("es")},
        {QStringLiteral("abcdefghi"), QStringLiteral("es")},
        {QStringLiteral("../en"), QStringLiteral("es")},
        {QStringLiteral("es_ES"), QStringLiteral("es")},
        {QStringLiteral("en "), QStringLiteral("es")},
        {QStringLiteral("ñu"), QStringLiteral("es")},
    };
    for (const Case &c : cases) {
        WriteRegistryString(QStringLiteral("Internes"), kLang, c.stored);
        EXPECT_EQ(GetLanguageCode(), c.expected) << c.stored.toStdString();
        // A code that is not taken is left as it is.
        EXPECT_EQ(StoredLang()->text, c.stored);
    }
}

TEST(LanguageCode, AMissingOrEmptyValueReadsSpanishAndIsWrittenBack)
{
    // Expects no value stored when the test starts, so this first call both returns "es" and
    // stores it.
    EXPECT_EQ(GetLanguageCode(), QStringLiteral("es"));
    ASSERT_TRUE(StoredLang().has_value());
    EXPECT_EQ(StoredLang()->text, QStringLiteral("es"));

    WriteRegistryString(QStringLiteral("Internes"), kLang, QString());
    EXPECT_EQ(GetLanguageCode(), QStringLiteral("es"));
    EXPECT_EQ(StoredLang()->text, QStringLiteral("es"));
}

TEST(LanguageCode, AValueOfAnotherTypeReadsSpanishAndIsKept)
{
    // An integer under the same name is not a string, so the fallback applies, but the stored
    // value keeps its integer type instead of being overwritten.
    SettingsStore::WriteInteger(SettingsRoot::LocalMachine, kKey, kLang, 3);
    EXPECT_EQ(GetLanguageCode(), QStringLiteral("es"));
    EXPECT_TRUE(StoredLang()->IsInteger());
}
