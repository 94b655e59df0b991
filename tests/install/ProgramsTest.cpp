// The two programs run as the installer runs them: arguments in, settings and files out.
#include "install/DesktopFileType.h"

#include "InstallTestSupport.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vexaldrin;
using namespace vexaldrin::install;
using namespace vexaldrin::test;

namespace {

// Runs a program with the test's settings folder and data folder; its exit code, -1 when it
// did not end normally.
int RunProgram(const QString &program, const QStringList &arguments, const QString &dataDir)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEXALDRIN_CONFIG_DIR"), TestConfigDir());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QStringList InstallerArguments(const TInstallFolders &folders)
{
    return {QStringLiteral("Origen"), folders.source.path(), QStringLiteral("Destino"),
            folders.destination.path(), QStringLiteral("Nombre"), QStringLiteral("Ana"),
            QStringLiteral("Empresa"), QStringLiteral("QUAR")};
}

} // namespace

TEST(ProgramsTest, TorquilRegistersTheStudyFileTypeAndBrimselRemovesIt)
{
    TInstallFolders folders;
    const QString data = folders.desktopData.path();
    ASSERT_EQ(RunProgram(QStringLiteral(TORQUIL_PROGRAM), InstallerArguments(folders), data), 0);

    const QString program = folders.destination.path() + QStringLiteral("/vexaldrin");
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6\\Shell\\Open\\Command")),
              QLatin1Char('"') + program + QStringLiteral("\" \"%1\""));
    EXPECT_EQ(ReadWholeFile(TestConfigDir() + QStringLiteral("/vexaldrin6.ini")),
              QByteArray("[Version]\r\nVer=6.0\r\n"));
    EXPECT_EQ(ReadWholeFile(DesktopEntryPath(data)), DesktopEntry(program));

    ASSERT_EQ(RunProgram(QStringLiteral(BRIMSEL_PROGRAM), {}, data), 0);
    EXPECT_EQ(SettingsStore::SubKeyNames(SettingsRoot::ClassesRoot, QString()),
              QStringList{QStringLiteral("ArchivosQRN6")});
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath(data)));
    EXPECT_FALSE(QFileInfo::exists(StudyMimePackagePath(data)));

    // Again: nothing left, same ending.
    EXPECT_EQ(RunProgram(QStringLiteral(BRIMSEL_PROGRAM), {}, data), 0);
}

TEST(ProgramsTest, TorquilWithLowerCaseKeywordsEndsWithoutDoingAnything)
{
    TInstallFolders folders;
    QStringList arguments = InstallerArguments(folders);
    for (qsizetype i = 0; i < arguments.size(); i += 2)
        arguments[i] = arguments[i].toLower();
    const QString data = folders.desktopData.path();
    ASSERT_EQ(RunProgram(QStringLiteral(TORQUIL_PROGRAM), arguments, data), 0);

    EXPECT_EQ(QDir(TestConfigDir()).entryList(QDir::Files), QStringList{QStringLiteral("win.ini")});
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(ProgramsTest, TorquilTakesItsWholeCommandLineInOneArgument)
{
    TInstallFolders folders;
    const QString data = folders.desktopData.path();
    const QString line = QStringLiteral("Origen ") + folders.source.path() +
                         QStringLiteral(" Destino ") + folders.destination.path() +
                         QStringLiteral(" Nombre Ana Pi Empresa QUAR S.A.");
    ASSERT_EQ(RunProgram(QStringLiteral(TORQUIL_PROGRAM), {line}, data), 0);

    const QString program = folders.destination.path() + QStringLiteral("/vexaldrin");
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6\\Shell\\Open\\Command")),
              QLatin1Char('"') + program + QStringLiteral("\" \"%1\""));
    EXPECT_EQ(ReadWholeFile(TestConfigDir() + QStringLiteral("/vexaldrin6.ini")),
              QByteArray("[Version]\r\nVer=6.0\r\n"));
    EXPECT_EQ(ReadWholeFile(DesktopEntryPath(data)), DesktopEntry(program));
}
