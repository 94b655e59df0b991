/*
 * Exercises the uninstall step on the two settings roots and the desktop data folder, both as
 * RunUninstall and as the whole program. Some tests fill the local-machine and classes-root
 * settings files directly, as an export header followed by sections. Others let TPostInstall and
 * WriteProgramSettings write them, as an install would. Each test then runs the uninstall with a
 * data folder and reads back what remains through SettingsStore, AllKeys and file checks. The
 * settings files are shared by every case in a loop, so each case rewrites both before it runs.
 */
#include "install/DesktopFileType.h"
#include "install/PostInstall.h"
#include "install/Uninstall.h"

#include "InstallTestSupport.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexaldrin;
using namespace vexaldrin::install;
using namespace vexaldrin::test;

namespace {

// The program's own settings key under the local-machine root; uninstall removes it together with
// its subkeys.
const QString kProgramKey = QStringLiteral("SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0");

// An ASSERT here returns only from this helper; the calling test goes on.
void WriteProgramSettings()
{
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::LocalMachine,
                                           kProgramKey + QStringLiteral("\\Internes"),
                                           QStringLiteral("lang"), QStringLiteral("es")));
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::LocalMachine,
                                           QStringLiteral("SOFTWARE\\QUAR\\Other program"),
                                           QStringLiteral("x"), QStringLiteral("1")));
}

// Every key of a root, as full paths, in stored spelling and order.
QStringList AllKeys(SettingsRoot root, const QString &under = QString())
{
    QStringList keys;
    for (const QString &name : SettingsStore::SubKeyNames(root, under)) {
        const QString path = under.isEmpty() ? name : under + QLatin1Char('\\') + name;
        keys.append(path);
        keys.append(AllKeys(root, path));
    }
    return keys;
}

// Put before every case's sections so that the file reads as a settings export.
const QByteArray kExportHeader = "Windows Registry Editor Version 5.00\n\n";

} // namespace

TEST(UninstallTest, RemovesTheSettingsKeyAndTheExtensionKeysAndKeepsTheFileTypeKey)
{
    struct Case
    {
        const char *what;
        QByteArray localMachine; // the settings file's sections, after the header
        QByteArray classesRoot;
        QStringList localMachineAfter;
        QStringList classesRootAfter;
    };
    // The classes-root sections the post-install writes: the .kvt extension pointing at
    // ArchivosQRN6, plus the type's description, icon and open command.
    const QByteArray postInstall = "[HKEY_CLASSES_ROOT\\.kvt]\n@=\"ArchivosQRN6\"\n"
                                   "[HKEY_CLASSES_ROOT\\ArchivosQRN6]\n"
                                   "@=\"Archivos Zelvan Vexaldrin 6.0\"\n"
                                   "[HKEY_CLASSES_ROOT\\ArchivosQRN6\\DefaultIcon]\n@=\"/p/vexaldrin,0\"\n"
                                   "[HKEY_CLASSES_ROOT\\ArchivosQRN6\\Shell\\Open\\Command]\n"
                                   "@=\"\\\"/p/vexaldrin\\\" \\\"%1\\\"\"\n";
    const QByteArray program = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0\\Internes]\n"
                               "\"lang\"=\"es\"\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0\\VisFont]\n"
                               "\"Nom\"=\"Arial\"\n";
    // The file type key and its subkeys, in AllKeys order. Shell and Shell\Open are listed
    // although no section names them on their own, since they are parents of Command.
    const QStringList fileTypeKey = {"ArchivosQRN6", "ArchivosQRN6\\DefaultIcon",
                                     "ArchivosQRN6\\Shell", "ArchivosQRN6\\Shell\\Open",
                                     "ArchivosQRN6\\Shell\\Open\\Command"};
    // The program's key goes with its subkeys, but its parent keys stay. .kvt goes only while its
    // default is ArchivosQRN6, and .tab goes whatever it holds. Names are matched whole and in any
    // letter case: 6.01, .tabla and .kvt2 stay, while .KVT and ZELVAN VEXALDRIN 6.0 go. The keys
    // left keep their stored spelling.
    const std::vector<Case> cases = {
        {"everything the post-install and the program wrote, and a table extension",
         program + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Other program]\n\"x\"=\"1\"\n",
         postInstall + "[HKEY_CLASSES_ROOT\\.tab]\n@=\"TabFile\"\n"
                       "[HKEY_CLASSES_ROOT\\.tab\\ShellNew]\n\"NullFile\"=\"\"\n",
         {"SOFTWARE", "SOFTWARE\\QUAR", "SOFTWARE\\QUAR\\Other program"}, fileTypeKey},
        {"names in other letter cases",
         "[HKEY_LOCAL_MACHINE\\software\\quar\\ZELVAN VEXALDRIN 6.0]\n\"a\"=\"b\"\n",
         "[HKEY_CLASSES_ROOT\\.KVT]\n@=\"ArchivosQRN6\"\n[HKEY_CLASSES_ROOT\\.TAB]\n",
         {"software", "software\\quar"}, {}},
        {"the study extension belongs to another program",
         program, "[HKEY_CLASSES_ROOT\\.kvt]\n@=\"OtherStudyFiles\"\n"
                  "[HKEY_CLASSES_ROOT\\.tab\\ShellNew]\n",
         {"SOFTWARE", "SOFTWARE\\QUAR"}, {".kvt"}},
        {"only the table extension", "", "[HKEY_CLASSES_ROOT\\.tab]\n@=\"x\"\n", {}, {}},
        {"keys beside the removed ones stay",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.01]\n",
         postInstall + "[HKEY_CLASSES_ROOT\\.tabla]\n[HKEY_CLASSES_ROOT\\.kvt2]\n",
         {"SOFTWARE", "SOFTWARE\\QUAR", "SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.01"},
         fileTypeKey + QStringList{".tabla", ".kvt2"}},
        {"nothing installed", "", "", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are rewritten for every case, so no case sees what the one before it left.
        WriteWholeFile(SettingsStore::FilePath(SettingsRoot::LocalMachine),
                       kExportHeader + c.localMachine);
        WriteWholeFile(SettingsStore::FilePath(SettingsRoot::ClassesRoot),
                       kExportHeader + c.classesRoot);
        // A new, empty data folder, so there are no desktop files to remove.
        QTemporaryDir data;

        QString error;
        EXPECT_TRUE(RunUninstall(data.path(), false, &error));
        EXPECT_EQ(error, QString());

        EXPECT_EQ(AllKeys(SettingsRoot::LocalMachine), c.localMachineAfter);
        EXPECT_EQ(AllKeys(SettingsRoot::ClassesRoot), c.classesRootAfter);
    }
}

TEST(UninstallTest, RemovesWhatThePostInstallMadeOnTheDesktopAndKeepsTheSharedFileAndTheAlias)
{
    TInstallFolders folders;
    // A real post-install runs first, so the desktop entry, the file type package and the settings
    // all exist.
    TPostInstall(folders.CommandLine(), folders.desktopData.path(), false).Run();
    WriteProgramSettings();

    QString error;
    EXPECT_TRUE(RunUninstall(folders.desktopData.path(), false, &error));
    EXPECT_EQ(error, QString());

    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::LocalMachine, kProgramKey));
    // Only ArchivosQRN6 is left in the classes root, with its description as the post-install
    // wrote it.
    EXPECT_EQ(SettingsStore::SubKeyNames(SettingsRoot::ClassesRoot, QString()),
              QStringList{QStringLiteral("ArchivosQRN6")});
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6")),
              QStringLiteral("Archivos Zelvan Vexaldrin 6.0"));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath(folders.desktopData.path())));
    EXPECT_FALSE(QFileInfo::exists(StudyMimePackagePath(folders.desktopData.path())));
    // Both ini files in the settings folder survive the uninstall.
    EXPECT_TRUE(QFileInfo::exists(TestConfigDir() + QStringLiteral("/vexaldrin6.ini")));
    EXPECT_TRUE(QFileInfo::exists(TestConfigDir() + QStringLiteral("/aliases.ini")));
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

    // Byte-identical to the files after the first run: the second run neither removes anything nor
    // rewrites anything differently.
    EXPECT_EQ(ReadWholeFile(SettingsStore::FilePath(SettingsRoot::LocalMachine)), machine);
    EXPECT_EQ(ReadWholeFile(SettingsStore::FilePath(SettingsRoot::ClassesRoot)), classes);
}

TEST(UninstallTest, NothingInstalledIsNotAFailure)
{
    QTemporaryDir data;
    QString error;
    EXPECT_TRUE(RunUninstall(data.path(), false, &error));
    EXPECT_EQ(error, QString());
    // Uninstalling creates no key: SOFTWARE does not appear in an empty local-machine root.
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::LocalMachine, QStringLiteral("SOFTWARE")));
}

TEST(UninstallTest, FileThatCannotBeDeletedIsReported)
{
    TInstallFolders folders;
    TPostInstall(folders.CommandLine(), folders.desktopData.path(), false).Run();
    // A folder of the entry's name, with something in it: not even root can remove it as a file.
    const QString entry = DesktopEntryPath(folders.desktopData.path());
    // The post-install wrote the entry as a file; it is swapped for a non-empty folder of the same
    // name.
    ASSERT_TRUE(QFile::remove(entry));
    WriteWholeFile(entry + QStringLiteral("/inside"), "x");

    QString error;
    EXPECT_FALSE(RunUninstall(folders.desktopData.path(), false, &error));

    // The message names the data folder, not the entry.
    EXPECT_EQ(error, QStringLiteral("No se han podido borrar los ficheros de ") +
                         folders.desktopData.path());
    // The .kvt key is gone although the run reports failure, so the settings removal still took
    // place.
    EXPECT_FALSE(SettingsStore::KeyExists(SettingsRoot::ClassesRoot, QStringLiteral(".kvt")));
}

TEST(UninstallTest, TheProgramRunsUnderItsTitleAndNamesItInWhatItReports)
{
    // RunUninstallProgram sets the application name. It is saved here and put back below, so later
    // tests in the same process see the name they started with.
    const QString nameBefore = QCoreApplication::applicationName();
    WriteProgramSettings();
    QTemporaryDir data;
    EXPECT_EQ(RunUninstallProgram(data.path(), false), 0);
    EXPECT_EQ(QCoreApplication::applicationName(),
              QStringLiteral("Proceso de desinstalación de Zelvan Vexaldrin V6"));

    // A folder in the lock file's place: the settings file cannot be replaced.
    WriteProgramSettings();
    ASSERT_TRUE(QDir().mkpath(SettingsStore::FilePath(SettingsRoot::LocalMachine) +
                              QStringLiteral(".lock")));
    testing::internal::CaptureStderr();
    const int exitCode = RunUninstallProgram(data.path(), false);
    const std::string report = testing::internal::GetCapturedStderr();
    QCoreApplication::setApplicationName(nameBefore);

    // Exit code 1 on failure. The report is the title, a colon and the message, and it spells the
    // key Software although it was written as SOFTWARE.
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(QString::fromStdString(report),
              QStringLiteral("Proceso de desinstalación de Zelvan Vexaldrin V6: No se ha podido "
                             "borrar la clave HKEY_LOCAL_MACHINE\\Software\\QUAR\\Zelvan "
                             "Vexaldrin 6.0\n"));
}
