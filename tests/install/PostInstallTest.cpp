/*
 * Tests TPostInstall, the work done after an install. It sets the ".kvt" file type keys under the
 * classes root and copies the shared settings file into the settings folder when the installed Ver
 * differs. It also corrects database driver values only under keys that already exist, adds a help
 * alias to aliases.ini, and installs the desktop file type. Run does all of these, and the tests
 * also call InstallSharedSettingsFile, UpdateRegistrySettings and CreateHelpAlias on their own.
 * The settings folder is TestConfigDir, and a second Run must leave every written file byte for
 * byte the same.
 */
#include "install/DesktopFileType.h"
#include "install/PostInstall.h"

#include "InstallTestSupport.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexaldrin;
using namespace vexaldrin::install;
using namespace vexaldrin::test;

namespace {

// Driver keys that the work corrects only when they exist; tests create them first to see the
// change.
const QString kMsAccessInit =
    QStringLiteral("SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\MSACCESS\\INIT");
const QString kDbaseInit =
    QStringLiteral("SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\DBASE\\INIT");
const QString kDbaseTableCreate =
    QStringLiteral("SoftWare\\Borland\\DataBase Engine\\Settings\\Drivers\\DBASE\\TABLE CREATE");

TPostInstall MakeWork(const TInstallFolders &folders)
{
    return TPostInstall(folders.CommandLine(), folders.desktopData.path(), false);
}

QString SharedFileInSettings()
{
    return TestConfigDir() + QStringLiteral("/vexaldrin6.ini");
}

QString AliasesFile()
{
    return TestConfigDir() + QStringLiteral("/aliases.ini");
}

QString LocalMachineText(const QString &key, const QString &name)
{
    const auto value = SettingsStore::ReadValue(SettingsRoot::LocalMachine, key, name);
    return value ? value->text : QStringLiteral("<none>");
}

} // namespace

TEST(PostInstallTest, FreshSettingsFolderGetsTheFileTypeKeysTheSharedFileAndTheAlias)
{
    TInstallFolders folders;
    TPostInstall work = MakeWork(folders);
    const QString dest = folders.destination.path() + QLatin1Char('/');
    EXPECT_EQ(work.WindowsDir, TestConfigDir() + QLatin1Char('/'));

    work.Run();

    // The extension points at the type key ArchivosQRN6, whose DefaultIcon is the program with
    // ",0" and whose open command quotes both the program and "%1". The command key is read in
    // another letter case here.
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("ArchivosQRN6"));
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6")),
              QStringLiteral("Archivos Zelvan Vexaldrin 6.0"));
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6\\DefaultIcon")),
              dest + QStringLiteral("vexaldrin,0"));
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("archivosqrn6\\SHELL\\open\\command")),
              QLatin1Char('"') + dest + QStringLiteral("vexaldrin\" \"%1\""));

    EXPECT_EQ(ReadWholeFile(SharedFileInSettings()), QByteArray("[Version]\r\nVer=6.0\r\n"));
    // Only the permission bits kept by the mask are compared: the copy must be read-write for the
    // owner and read-only for group and others.
    EXPECT_EQ(QFileInfo(SharedFileInSettings()).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    // The alias section uses CRLF line ends, and its PATH is the destination folder with its
    // trailing slash.
    EXPECT_EQ(ReadWholeFile(AliasesFile()), ("[QRNHELP]\r\n"
                                             "TYPE=STANDARD\r\n"
                                             "PATH=" + dest + "\r\n"
                                             "DEFAULT DRIVER=PARADOX\r\n")
                                                .toUtf8());

    // A machine without the database engine: nothing is created under HKEY_LOCAL_MACHINE.
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::LocalMachine, QStringLiteral("SoftWare")));

    EXPECT_TRUE(QFileInfo::exists(DesktopEntryPath(folders.desktopData.path())));
    EXPECT_TRUE(QFileInfo::exists(StudyMimePackagePath(folders.desktopData.path())));
}

TEST(PostInstallTest, SecondRunChangesNothing)
{
    TInstallFolders folders;
    MakeWork(folders).Run();
    // Takes a snapshot of every file the work can write, including the two settings store files,
    // to compare after the second run.
    const QStringList files = {SettingsStore::FilePath(SettingsRoot::ClassesRoot),
                               SettingsStore::FilePath(SettingsRoot::LocalMachine),
                               SharedFileInSettings(), AliasesFile(),
                               DesktopEntryPath(folders.desktopData.path()),
                               StudyMimePackagePath(folders.desktopData.path())};
    std::vector<QByteArray> before;
    for (const QString &file : files)
        before.push_back(ReadWholeFile(file));

    MakeWork(folders).Run();

    // Each file must match byte for byte; a file missing both times reads empty both times and so
    // counts as equal.
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadWholeFile(files[i]), before[i]) << files[i].toStdString();
}

TEST(PostInstallTest, SharedFileOfTheSameVersionIsLeftUntouched)
{
    TInstallFolders folders;
    // Same "Ver", other contents: the user's copy stays as it is.
    const QByteArray users = "[version]\r\nver=6.0\r\n[Mine]\r\nKeep=1\r\n";
    WriteWholeFile(SharedFileInSettings(), users);
    // Permissions are narrowed to the owner so that the check below also proves the file was not
    // rewritten.
    QFile::setPermissions(SharedFileInSettings(), QFile::ReadOwner | QFile::WriteOwner);

    // Section and key match without regard to case, so "[version]" and "ver" count as the same
    // version.
    MakeWork(folders).InstallSharedSettingsFile();

    EXPECT_EQ(ReadWholeFile(SharedFileInSettings()), users);
    EXPECT_EQ(QFileInfo(SharedFileInSettings()).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST(PostInstallTest, SharedFileOfAnotherVersionIsReplaced)
{
    // Three installed copies are tried: an older Ver, a Ver of "6.0 " followed by a second Ver and
    // another section, and a Ver only outside [Version]. Blanks around a value are ignored and the
    // first Ver counts, so the second copy reads as 6.0 and is kept, while the others are replaced
    // by the source copy.
    for (const QByteArray &installed : {QByteArray("[Version]\r\nVer=5.1\r\n"),
                                        QByteArray("[Version]\r\nVer=6.0 \r\nVer=x\r\n[Other]\r\n"
                                                   "Ver=6.0\r\n"),
                                        QByteArray("[Other]\r\nVer=6.0\r\n")}) {
        SCOPED_TRACE(installed.toStdString());
        TInstallFolders folders("6.0");
        WriteWholeFile(SharedFileInSettings(), installed);
        MakeWork(folders).InstallSharedSettingsFile();
        const QByteArray expected = installed.contains("Ver=6.0 \r\n")
                                        ? installed // blanks around a value do not count
                                        : QByteArray("[Version]\r\nVer=6.0\r\n");
        EXPECT_EQ(ReadWholeFile(SharedFileInSettings()), expected);
    }
}

TEST(PostInstallTest, MissingSourceFileLeavesTheInstalledOneInPlace)
{
    // A source of 7.0 would replace the installed copy, but the source file is removed, so nothing
    // is copied.
    TInstallFolders folders("7.0");
    ASSERT_TRUE(QFile::remove(folders.source.filePath(QStringLiteral("vexaldrin6.ini"))));
    const QByteArray installed = "[Version]\r\nVer=6.0\r\n";
    WriteWholeFile(SharedFileInSettings(), installed);

    MakeWork(folders).Run();

    EXPECT_EQ(ReadWholeFile(SharedFileInSettings()), installed);
    // The other steps still ran.
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("ArchivosQRN6"));
}

TEST(PostInstallTest, SettingsFolderThatDoesNotExistYetIsCreated)
{
    TInstallFolders folders;
    const QString nested = TestConfigDir() + QStringLiteral("/not/yet");
    // The settings folder follows VEXALDRIN_CONFIG_DIR, so pointing it at a nested path that does
    // not exist shows that Run creates it. The variable is set back before the checks.
    qputenv("VEXALDRIN_CONFIG_DIR", nested.toUtf8());
    MakeWork(folders).Run();
    qputenv("VEXALDRIN_CONFIG_DIR", TestConfigDir().toUtf8());
    EXPECT_TRUE(QFileInfo::exists(nested + QStringLiteral("/vexaldrin6.ini")));
    EXPECT_TRUE(QFileInfo::exists(nested + QStringLiteral("/aliases.ini")));
}

TEST(PostInstallTest, DriverValuesAreCorrectedOnlyWhereTheirKeysExist)
{
    TInstallFolders folders;
    // MSACCESS\INIT and DBASE\INIT exist; TABLE CREATE does not.
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::LocalMachine, kMsAccessInit,
                                           QStringLiteral("DLL32"), QStringLiteral("old.dll")));
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::LocalMachine, kDbaseInit,
                                           QStringLiteral("VERSION"), QStringLiteral("3.0")));
    // LANGDRIVER is stored as an integer to show that the correction replaces it with a string
    // value.
    ASSERT_TRUE(SettingsStore::WriteInteger(SettingsRoot::LocalMachine, kDbaseInit,
                                            QStringLiteral("LANGDRIVER"), 850));

    // DLL32 and LANGDRIVER get their corrected values, VERSION keeps its value, and the missing
    // TABLE CREATE key is not created.
    MakeWork(folders).UpdateRegistrySettings();

    EXPECT_EQ(LocalMachineText(kMsAccessInit, QStringLiteral("DLL32")),
              QStringLiteral("IDDA3532.DLL"));
    const auto langDriver = SettingsStore::ReadValue(SettingsRoot::LocalMachine, kDbaseInit,
                                                     QStringLiteral("LANGDRIVER"));
    ASSERT_TRUE(langDriver);
    EXPECT_TRUE(langDriver->IsString());
    EXPECT_EQ(langDriver->text, QStringLiteral("DB850ES0"));
    EXPECT_EQ(LocalMachineText(kDbaseInit, QStringLiteral("VERSION")), QStringLiteral("3.0"));
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::LocalMachine, kDbaseTableCreate));
}

TEST(PostInstallTest, DriverKeysAreFoundWhateverTheirLetterCase)
{
    TInstallFolders folders;
    // The key is created with outer backslashes and mixed letter case. The work still finds it,
    // and LEVEL reads back under the path spelled the usual way.
    ASSERT_TRUE(SettingsStore::CreateKey(
        SettingsRoot::LocalMachine,
        QStringLiteral("\\SOFTWARE\\borland\\DATABASE ENGINE\\settings\\drivers\\dbase\\Table "
                       "Create\\")));
    MakeWork(folders).UpdateRegistrySettings();
    EXPECT_EQ(LocalMachineText(kDbaseTableCreate, QStringLiteral("LEVEL")), QStringLiteral("5"));
}

TEST(PostInstallTest, ExistingAliasIsNotAddedAgain)
{
    TInstallFolders folders;
    // A section name in other letter case counts as the alias already being present, so the file
    // stays byte for byte as it was.
    const QByteArray existing = "[qrnhelp]\r\nPATH=/elsewhere/\r\n";
    WriteWholeFile(AliasesFile(), existing);
    MakeWork(folders).CreateHelpAlias();
    EXPECT_EQ(ReadWholeFile(AliasesFile()), existing);
}

TEST(PostInstallTest, AliasIsAddedAfterTheOtherAliases)
{
    TInstallFolders folders;
    // The existing file has no final line end; the new section must still follow it without
    // changing OTHER's PATH.
    WriteWholeFile(AliasesFile(), "[OTHER]\r\nPATH=/x/");
    MakeWork(folders).CreateHelpAlias();
    EXPECT_EQ(ReadIniValue(AliasesFile(), QStringLiteral("OTHER"), QStringLiteral("PATH")),
              QStringLiteral("/x/"));
    EXPECT_EQ(ReadIniValue(AliasesFile(), QStringLiteral("QRNHELP"), QStringLiteral("PATH")),
              folders.destination.path() + QLatin1Char('/'));
    EXPECT_EQ(ReadIniValue(AliasesFile(), QStringLiteral("QRNHELP"),
                           QStringLiteral("DEFAULT DRIVER")),
              QStringLiteral("PARADOX"));
}
