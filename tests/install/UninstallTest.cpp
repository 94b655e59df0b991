#include "install/DesktopFileType.h"
#include "install/PostInstall.h"
#include "install/Uninstall.h"

#include "InstallTestSupport.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexaldrin;
using namespace vexaldrin::install;
using namespace vexaldrin::test;

namespace {

const QString kProgramKey = QStringLiteral("SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0");

void WriteProgramSettings()
{
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::LocalMachine,
                                           kProgramKey + QStringLiteral("\\Internes"),
                                           QStringLiteral("lang"), QStringLiteral("es")));
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::LocalMachine,
                                           QStringLiteral("SOFTWARE\\QUAR\\Other program"),
                                           QStringLiteral("x"), QStringLiteral("1")));
}

} // namespace

TEST(UninstallTest, RemovesExactlyWhatThePostInstallAndTheProgramMade)
{
    TInstallFolders folders;
    TPostInstall(folders.CommandLine(), folders.desktopData.path(), false).Run();
    WriteProgramSettings();
    // Another program's file type.
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::ClassesRoot, QStringLiteral(".tab"),
                                           QString(), QStringLiteral("TabFile")));

    QString error;
    EXPECT_TRUE(RunUninstall(folders.desktopData.path(), false, &error));
    EXPECT_EQ(error, QString());

    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::LocalMachine, kProgramKey));
    EXPECT_EQ(SettingsStore::SubKeyNames(SettingsRoot::LocalMachine, QStringLiteral("Software\\QUAR")),
              QStringList{QStringLiteral("Other program")});
    EXPECT_EQ(SettingsStore::SubKeyNames(SettingsRoot::ClassesRoot, QString()),
              QStringList{QStringLiteral(".tab")});
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath(folders.desktopData.path())));
    EXPECT_FALSE(QFileInfo::exists(StudyMimePackagePath(folders.desktopData.path())));
    // The shared settings file and the alias stay.
    EXPECT_TRUE(QFileInfo::exists(TestConfigDir() + QStringLiteral("/vexaldrin6.ini")));
    EXPECT_TRUE(QFileInfo::exists(TestConfigDir() + QStringLiteral("/aliases.ini")));
}

TEST(UninstallTest, StudyExtensionOwnedByAnotherProgramStays)
{
    TInstallFolders folders;
    TPostInstall(folders.CommandLine(), folders.desktopData.path(), false).Run();
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::ClassesRoot, QStringLiteral(".KVT"),
                                           QString(), QStringLiteral("OtherStudyFiles")));

    EXPECT_TRUE(RunUninstall(folders.desktopData.path(), false));

    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("OtherStudyFiles"));
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::ClassesRoot, QStringLiteral("ArchivosQRN6")));
}

TEST(UninstallTest, SecondRunFindsNothingAndEndsTheSame)
{
    TInstallFolders folders;
    TPostInstall(folders.CommandLine(), folders.desktopData.path(), false).Run();
    WriteProgramSettings();
    ASSERT_TRUE(RunUninstall(folders.desktopData.path(), false));
    const QByteArray machine = ReadWholeFile(SettingsStore::FilePath(SettingsRoot::LocalMachine));
    const QByteArray classes = ReadWholeFile(SettingsStore::FilePath(SettingsRoot::ClassesRoot));

    EXPECT_TRUE(RunUninstall(folders.desktopData.path(), false));

    EXPECT_EQ(ReadWholeFile(SettingsStore::FilePath(SettingsRoot::LocalMachine)), machine);
    EXPECT_EQ(ReadWholeFile(SettingsStore::FilePath(SettingsRoot::ClassesRoot)), classes);
}

TEST(UninstallTest, NothingInstalledIsNotAFailure)
{
    QTemporaryDir data;
    QString error;
    EXPECT_TRUE(RunUninstall(data.path(), false, &error));
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::LocalMachine, QStringLiteral("SOFTWARE")));
}

TEST(UninstallTest, FileThatCannotBeDeletedIsReported)
{
    TInstallFolders folders;
    TPostInstall(folders.CommandLine(), folders.desktopData.path(), false).Run();
    // A folder of the entry's name, with something in it: not even root can remove it as a file.
    const QString entry = DesktopEntryPath(folders.desktopData.path());
    ASSERT_TRUE(QFile::remove(entry));
    WriteWholeFile(entry + QStringLiteral("/inside"), "x");

    QString error;
    EXPECT_FALSE(RunUninstall(folders.desktopData.path(), false, &error));

    EXPECT_EQ(error, QStringLiteral("No se han podido borrar los ficheros de ") +
                         folders.desktopData.path());
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::ClassesRoot, QStringLiteral(".kvt")));
}
