/*
 * Checks the section-relative settings helpers (ReadRegistryBool, ReadRegistryString,
 * WriteRegistryString and WriteFirstRunSettings) against the file that SettingsStore keeps for the
 * LocalMachine root. Each test goes through the helpers with a section name such as kInternes,
 * then checks the result through the helpers or straight through SettingsStore with the full key.
 * Some tests damage the backing file on purpose, with a folder in place of the file or of its
 * lock, to see how each helper reports a read or write that cannot happen.
 */
#include "model/support/Registry.h"

#include "model/support/Globals.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;

namespace {

// The section name that the helpers take; kInternesKey is the full key that the same section maps
// to, which the tests pass to SettingsStore directly.
const QString kInternes = QStringLiteral("Internes");
const QString kInternesKey = QStringLiteral("\\Software\\QUAR\\Zelvan Vexaldrin 6.0\\Internes");

// A settings file that reads but cannot be replaced: it holds the key, and a folder stands where
// the store's lock file goes, so every write fails.
void MakeSettingsUnwritable()
{
    // The file is written by hand, so the key exists and reads back even though no write through
    // the store can follow.
    const QString path = SettingsStore::FilePath(SettingsRoot::LocalMachine);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\QUAR\\Zelvan Vexaldrin 6.0\\Internes]\n");
    file.close();
    // A directory rather than a file is made at the lock path, so opening it for writing fails.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".lock")));
}

} // namespace

TEST(Registry, FirstRunWritesItsFourValuesAndRegReadsTrueFromThenOn)
{
    InstallDir = QStringLiteral("/opt/vexaldrin/");
    // Before the first run the value does not exist, so the bool reader falls back to false.
    EXPECT_FALSE(ReadRegistryBool(kInternes, QStringLiteral("reg")));
    EXPECT_TRUE(WriteFirstRunSettings());
    // The lookup of "reg" finds the value written as "Reg": value names match without regard to
    // case.
    EXPECT_TRUE(ReadRegistryBool(kInternes, QStringLiteral("reg")));
    EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("lang")), QStringLiteral("es"));
    EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("Versio")), QStringLiteral("6.0"));
    EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("DirInst")),
              QStringLiteral("/opt/vexaldrin/"));
    // ValueNames gives the names with their stored case and in the order they were written.
    EXPECT_EQ(SettingsStore::ValueNames(SettingsRoot::LocalMachine, kInternesKey),
              (QStringList{QStringLiteral("Reg"), QStringLiteral("lang"), QStringLiteral("Versio"),
                           QStringLiteral("DirInst")}));
    const auto reg =
        SettingsStore::ReadValue(SettingsRoot::LocalMachine, kInternesKey, QStringLiteral("Reg"));
    ASSERT_TRUE(reg.has_value());
    // Reg is stored as the integer 1, not as the string "1"; the next test shows that the bool
    // reader gives false for a string.
    EXPECT_TRUE(reg->IsInteger());
    EXPECT_EQ(reg->number, 1);
    // InstallDir is a global, so it is cleared to keep this path out of later tests.
    InstallDir.clear();
}

TEST(Registry, ReadersGiveTheirDefaultForAValueOfTheOtherType)
{
    SettingsStore::WriteString(SettingsRoot::LocalMachine, kInternesKey, QStringLiteral("texto"),
                               QStringLiteral("1"));
    SettingsStore::WriteInteger(SettingsRoot::LocalMachine, kInternesKey, QStringLiteral("num"), 5);
    SettingsStore::WriteInteger(SettingsRoot::LocalMachine, kInternesKey, QStringLiteral("cero"),
                                0);
    SettingsStore::WriteInteger(SettingsRoot::LocalMachine, kInternesKey, QStringLiteral("neg"),
                                -1);
    // Each reader reads only its own type: the string "1" gives false as a bool, and the integer 5
    // gives an empty string.
    EXPECT_FALSE(ReadRegistryBool(kInternes, QStringLiteral("texto")));
    EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("texto")), QStringLiteral("1"));
    EXPECT_TRUE(ReadRegistryBool(kInternes, QStringLiteral("num")));
    EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("num")), QString());
    // Any nonzero integer reads as true: 0 gives false, while 5 and -1 both give true.
    EXPECT_FALSE(ReadRegistryBool(kInternes, QStringLiteral("cero")));
    EXPECT_TRUE(ReadRegistryBool(kInternes, QStringLiteral("neg")));
}

TEST(Registry, AMissingSectionReadsEmptyAndCreatesNothing)
{
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Generals"), QStringLiteral("GuardarAuto")),
              QString());
    EXPECT_FALSE(ReadRegistryBool(QStringLiteral("Generals"), QStringLiteral("GuardarAuto")));
    // Reading a section that is not there leaves the settings file uncreated.
    EXPECT_FALSE(QFile::exists(SettingsStore::FilePath(SettingsRoot::LocalMachine)));
}

TEST(Registry, WritingCreatesTheSectionAndALeadingBackslashNamesTheSameSection)
{
    WriteRegistryString(QStringLiteral("Visualitzacio"), QStringLiteral("Color"),
                        QStringLiteral("rojo"));
    EXPECT_TRUE(SettingsStore::KeyExists(
        SettingsRoot::LocalMachine,
        QStringLiteral("\\Software\\QUAR\\Zelvan Vexaldrin 6.0\\Visualitzacio")));
    // The leading backslash and the case of both the section and the value name are ignored on
    // reading.
    EXPECT_EQ(ReadRegistryString(QStringLiteral("\\Visualitzacio"), QStringLiteral("color")),
              QStringLiteral("rojo"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("VISUALITZACIO"), QStringLiteral("COLOR")),
              QStringLiteral("rojo"));
    // A write that differs only in case replaces the earlier value instead of adding a second one.
    WriteRegistryString(QStringLiteral("\\visualitzacio"), QStringLiteral("COLOR"),
                        QStringLiteral("azul"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Visualitzacio"), QStringLiteral("Color")),
              QStringLiteral("azul"));
}

TEST(Registry, AWriteErrorOfTheFirstRunReachesTheCallerAndNamesTheValue)
{
    MakeSettingsUnwritable();
    try {
        // The first-run writer throws on failure, and Reg is the value named in the error.
        WriteFirstRunSettings();
        FAIL() << "no error raised";
    } catch (const ERegistryWriteError &error) {
        EXPECT_EQ(error.ValueName(), QStringLiteral("Reg"));
    }
    // The plain writer swallows the same failure.
    EXPECT_NO_THROW(
        WriteRegistryString(kInternes, QStringLiteral("UltimDir"), QStringLiteral("x")));
    // The failed write stored nothing, so the value still reads empty.
    EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("UltimDir")), QString());
}

TEST(Registry, FirstRunWritesNothingWhenTheKeyCannotBeOpened)
{
    // A folder in place of the settings file: the key can be neither read nor created.
    ASSERT_TRUE(QDir().mkpath(SettingsStore::FilePath(SettingsRoot::LocalMachine)));
    // The test expects the first-run writer to report true, yet the read that follows finds no Reg
    // value.
    EXPECT_TRUE(WriteFirstRunSettings());
    EXPECT_FALSE(ReadRegistryBool(kInternes, QStringLiteral("reg")));
}
