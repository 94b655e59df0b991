// The two programs run as the installer runs them: arguments in, settings and files out.
#include "install/DesktopFileType.h"

#include "InstallTestSupport.h"
#include "platform/SettingsStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace vexaldrin;
using namespace vexaldrin::install;
using namespace vexaldrin::test;

namespace {

// Runs a program with the test's settings folder and data folder; its exit code, -1 when it
// did not end normally.
int RunProgram(const QString &program, const QStringList &arguments, const QString &dataDir)
{
    // Unlike RunFrom, nothing is captured here. Output goes straight to the test's log, and the
    // program starts in the test's working directory with the system environment plus three
    // overrides.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings land in the test's settings folder and desktop files under dataDir, so a run never
    // touches the user's own files. The offscreen platform lets the programs start without a
    // display.
    environment.insert(QStringLiteral("VEXALDRIN_CONFIG_DIR"), TestConfigDir());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // A timeout after 60000 ms and a crash both give -1, which fails every ASSERT_EQ against 0
    // below.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Four keyword-value pairs, with the keywords at the even indexes; the lower-case test relies on
// this layout to change only the keywords.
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
    // ASSERT, so the checks below never run against an install that failed.
    ASSERT_EQ(RunProgram(QStringLiteral(TORQUIL_PROGRAM), InstallerArguments(folders), data), 0);

    // The installed program is expected at the destination folder plus /vexaldrin. The open
    // command quotes the program and the %1 placeholder separately.
    const QString program = folders.destination.path() + QStringLiteral("/vexaldrin");
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6\\Shell\\Open\\Command")),
              QLatin1Char('"') + program + QStringLiteral("\" \"%1\""));
    // Compared byte for byte, CRLF line ends included.
    EXPECT_EQ(ReadWholeFile(TestConfigDir() + QStringLiteral("/vexaldrin6.ini")),
              QByteArray("[Version]\r\nVer=6.0\r\n"));
    EXPECT_EQ(ReadWholeFile(DesktopEntryPath(data)), DesktopEntry(program));

    // Brimsel takes no arguments; it finds what to remove from the same settings and data folders.
    ASSERT_EQ(RunProgram(QStringLiteral(BRIMSEL_PROGRAM), {}, data), 0);
    // ArchivosQRN6, the file type key, is the only classes-root key left; the .kvt extension key
    // is gone.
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
    // i += 2 visits only the keywords, leaving the paths and values as they are.
    for (qsizetype i = 0; i < arguments.size(); i += 2)
        arguments[i] = arguments[i].toLower();
    const QString data = folders.desktopData.path();
    // Unknown keywords still end with exit code 0; the checks below show that nothing was written.
    ASSERT_EQ(RunProgram(QStringLiteral(TORQUIL_PROGRAM), arguments, data), 0);

    // Only win.ini is in the settings folder, so neither vexaldrin6.ini nor any settings file was
    // made.
    EXPECT_EQ(QDir(TestConfigDir()).entryList(QDir::Files), QStringList{QStringLiteral("win.ini")});
    // The data folder stays empty, so no desktop entry or file type package was written.
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(ProgramsTest, TorquilTakesItsWholeCommandLineInOneArgument)
{
    TInstallFolders folders;
    const QString data = folders.desktopData.path();
    // The name and company values hold spaces, so the single string cannot simply be split at
    // every space. The expectations below are the same as for the one-argument-per-word run.
    const QString line = QStringLiteral("Origen ") + folders.source.path() +
                         QStringLiteral(" Destino ") + folders.destination.path() +
                         QStringLiteral(" Nombre Ana Pi Empresa QUAR S.A.");
    // {line} passes the whole string as one argument.
    ASSERT_EQ(RunProgram(QStringLiteral(TORQUIL_PROGRAM), {line}, data), 0);

    const QString program = folders.destination.path() + QStringLiteral("/vexaldrin");
    EXPECT_EQ(ClassesRootDefault(QStringLiteral("ArchivosQRN6\\Shell\\Open\\Command")),
              QLatin1Char('"') + program + QStringLiteral("\" \"%1\""));
    EXPECT_EQ(ReadWholeFile(TestConfigDir() + QStringLiteral("/vexaldrin6.ini")),
              QByteArray("[Version]\r\nVer=6.0\r\n"));
    EXPECT_EQ(ReadWholeFile(DesktopEntryPath(data)), DesktopEntry(program));
}

namespace {

// How a program ran, started in a folder of its own with the environment given.
struct TRun
{
    int exitCode = -1;
    // Standard error, read only when the process ended normally.
    QByteArray errors;
};

// Uses the environment exactly as given and starts the program in folder, so relative paths in the
// environment resolve against that folder. Output is not forwarded, so standard error can be read
// back afterwards.
TRun RunFrom(const QString &program, const QStringList &arguments, const QString &folder,
             const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace

TEST(ProgramsTest, BothProgramsFindARelativeSettingsFolderFromWhereTheyWereStarted)
{
    TInstallFolders folders;
    // The working directory both programs start in; relative settings paths must resolve under it.
    QTemporaryDir started;
    // Set as HOME, so the fallback settings folder lands in a folder the test owns and removes.
    QTemporaryDir home;
    const QString relativeHome = QStringLiteral("ajustes");
    struct Case
    {
        const char *what;
        QString variable;
        QString value;
        QString folder; // where the settings must go
        // A path that must not exist after the install; an empty value means no such check.
        QString notThere;
    };
    // The relative cfg/vex resolves against the started folder. The relative XDG_CONFIG_HOME is
    // ignored, so nothing may appear under started/ajustes/vexaldrin.
    const Case cases[] = {
        {"the program's own variable", QStringLiteral("VEXALDRIN_CONFIG_DIR"),
         QStringLiteral("cfg/vex"), started.filePath(QStringLiteral("cfg/vex")), QString()},
        // A relative base folder is none: the one in the home folder is taken.
        {"the desktop's base folder", QStringLiteral("XDG_CONFIG_HOME"), relativeHome,
         home.filePath(QStringLiteral(".config/vexaldrin")),
         started.filePath(relativeHome + QStringLiteral("/vexaldrin"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the system environment, so the first case's variable does
        // not carry over into the second.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed so that only the case's own variable decides; the first case puts it back with a
        // relative value.
        environment.remove(QStringLiteral("VEXALDRIN_CONFIG_DIR"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(c.variable, c.value);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folders.desktopData.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ASSERT_EQ(RunFrom(QStringLiteral(TORQUIL_PROGRAM), InstallerArguments(folders),
                          started.path(), environment)
                      .exitCode,
                  0);
        // The classes-root settings are kept in this file inside the expected folder.
        const QString settings = c.folder + QStringLiteral("/HKEY_CLASSES_ROOT.reg");
        EXPECT_TRUE(ReadWholeFile(settings).contains("ArchivosQRN6"));
        EXPECT_TRUE(QFileInfo::exists(c.folder + QStringLiteral("/vexaldrin6.ini")));
        if (!c.notThere.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(c.notThere));

        // Brimsel runs from the same folder with the same environment. The .kvt section leaving
        // that same file shows that brimsel resolved the same folder.
        ASSERT_EQ(RunFrom(QStringLiteral(BRIMSEL_PROGRAM), {}, started.path(), environment)
                      .exitCode,
                  0);
        EXPECT_FALSE(ReadWholeFile(settings).contains("[HKEY_CLASSES_ROOT\\.kvt]"));
    }
}

TEST(ProgramsTest, NeitherProgramAsksForARuntimeFolder)
{
    TInstallFolders folders;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As the package's scripts run them: no session, no display, Qt told to draw nowhere.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VEXALDRIN_CONFIG_DIR"), TestConfigDir());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folders.desktopData.path());
    const TRun install = RunFrom(QStringLiteral(TORQUIL_PROGRAM), InstallerArguments(folders),
                                 folders.destination.path(), environment);
    ASSERT_EQ(install.exitCode, 0);
    // Standard error must be empty, so any warning, such as one about the missing runtime folder,
    // fails the test.
    EXPECT_EQ(install.errors.toStdString(), "");
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("ArchivosQRN6"));
    const TRun remove =
        RunFrom(QStringLiteral(BRIMSEL_PROGRAM), {}, folders.destination.path(), environment);
    ASSERT_EQ(remove.exitCode, 0);
    EXPECT_EQ(remove.errors.toStdString(), "");
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("<none>"));
}

namespace {

// What the machine's data folder holds of the study file type, to see that a run left it as it
// was; gives back a file the run added, so that a failing run leaves the machine as it found it.
class TMachineDataFolder
{
public:
    TMachineDataFolder()
    {
        for (const QString &path : Paths())
            m_before.push_back(QFileInfo::exists(path) ? ReadWholeFile(path) : QByteArray("<none>"));
    }
    // Removes only the files that were absent at construction. A file that existed before is left
    // alone, even if a run changed it. This also runs when an ASSERT ends the test early.
    ~TMachineDataFolder()
    {
        const QStringList paths = Paths();
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (m_before[std::size_t(i)] == "<none>" && QFileInfo::exists(paths[i]))
                QFile::remove(paths[i]);
    }
    // Returns false as soon as one path differs, whether the file appeared, vanished or changed
    // its bytes.
    bool Unchanged() const
    {
        const QStringList paths = Paths();
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QByteArray now =
                QFileInfo::exists(paths[i]) ? ReadWholeFile(paths[i]) : QByteArray("<none>");
            if (now != m_before[std::size_t(i)])
                return false;
        }
        return true;
    }

private:
    // Every member relies on this order to match m_before by index.
    static QStringList Paths()
    {
        const QString machine = QStringLiteral("/usr/share");
        return {DesktopEntryPath(machine), StudyMimePackagePath(machine)};
    }
    // One entry per Paths() entry, at the same index.
    std::vector<QByteArray> m_before;
};

} // namespace

// The README's home install, run by whoever runs it (root too): the file type goes to the home
// folder's data folder and comes out of it again; the machine's is neither written nor removed.
TEST(ProgramsTest, AHomeInstallRegistersInTheHomeFolderEvenWhenRootRunsIt)
{
    TInstallFolders folders;
    QTemporaryDir home;
    // The programs run from copies under the home folder, not from the build folder.
    const QString programs = home.filePath(QStringLiteral(".local/lib/vexaldrin"));
    ASSERT_TRUE(QDir().mkpath(programs));
    for (const QString &built : {QStringLiteral(TORQUIL_PROGRAM), QStringLiteral(BRIMSEL_PROGRAM)})
        ASSERT_TRUE(QFile::copy(built, programs + QLatin1Char('/') + QFileInfo(built).fileName()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With XDG_DATA_HOME removed, the data folder is HOME/.local/share, which data below names.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("VEXALDRIN_CONFIG_DIR"), TestConfigDir());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString data = home.filePath(QStringLiteral(".local/share"));
    // A single slash, although the destination argument ends in one; the desktop entry must not
    // hold a doubled slash.
    const QString program = programs + QStringLiteral("/vexaldrin");
    // Snapshot taken before the install; if a run adds files there, the destructor removes them
    // again.
    const TMachineDataFolder machine;

    // The copied torquil, with empty name and company values and a destination that ends in a
    // slash.
    const TRun install =
        RunFrom(programs + QStringLiteral("/torquil"),
                {QStringLiteral("Origen"), folders.source.path(), QStringLiteral("Destino"),
                 programs + QLatin1Char('/'), QStringLiteral("Nombre"), QString(),
                 QStringLiteral("Empresa"), QString()},
                home.path(), environment);
    // On failure, the program's standard error is printed with the message.
    ASSERT_EQ(install.exitCode, 0) << install.errors.toStdString();
    EXPECT_EQ(ReadWholeFile(DesktopEntryPath(data)), DesktopEntry(program));
    EXPECT_TRUE(QFileInfo::exists(StudyMimePackagePath(data)));
    // Only a run with write access to /usr/share, such as root's, could change it.
    EXPECT_TRUE(machine.Unchanged()) << "the machine's file type was written";

    const TRun remove = RunFrom(programs + QStringLiteral("/brimsel"), {}, home.path(), environment);
    ASSERT_EQ(remove.exitCode, 0) << remove.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath(data)));
    EXPECT_FALSE(QFileInfo::exists(StudyMimePackagePath(data)));
    EXPECT_TRUE(machine.Unchanged()) << "the machine's file type was removed";
}
