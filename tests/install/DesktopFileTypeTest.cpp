/*
 * Tests the helpers that register the study file type with the desktop: quoting the program path
 * for the Exec line, the full desktop entry and MIME package contents, choosing the data folder
 * from XDG_DATA_HOME, installing and removing the two files, and the rule for whole-machine
 * registration. DesktopEntry embeds DesktopExecValue and the icon path. InstallDesktopFileType
 * writes DesktopEntry and StudyMimePackage at the paths that DesktopEntryPath and
 * StudyMimePackagePath give, and the install test reads them back byte for byte.
 * TEnvironmentRestorer keeps one test's environment changes from leaking into later tests.
 */
#include "install/DesktopFileType.h"

#include "InstallTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vexaldrin::install;
using namespace vexaldrin::test;

namespace {

// Puts an environment variable back as it was when the scope ends.
class TEnvironmentRestorer
{
public:
    // Records at construction whether the variable was set and its value; qgetenv gives an empty
    // array for an unset variable, so m_wasSet is what tells unset apart from set to empty.
    explicit TEnvironmentRestorer(const char *name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~TEnvironmentRestorer()
    {
        // A variable that was unset before is unset again, so a test that sets it leaves no trace.
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the restorer; the string literals used
    // here do.
    const char *m_name;
    bool m_wasSet;
    QByteArray m_value;
};

} // namespace

TEST(DesktopFileTypeTest, ExecQuotesTheProgramPathAsTheDesktopEntryRulesSay)
{
    // The expected values are raw strings, so every backslash shown is literal, and the path is
    // escaped twice. In the traced cases, a single backslash in the path ends up as four, a double
    // quote, dollar sign or backquote gets two backslashes before it, a percent sign is doubled,
    // and a line break becomes backslash-n. Blanks stay as they are inside the quotes.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/usr/lib/vexaldrin/vexaldrin", R"("/usr/lib/vexaldrin/vexaldrin" %f)"},
        {"/opt/My Programs/vexaldrin", R"("/opt/My Programs/vexaldrin" %f)"},
        {"/opt/a\"b/vexaldrin", R"("/opt/a\\"b/vexaldrin" %f)"},
        {"/opt/$HOME/`x`/vexaldrin", R"("/opt/\\$HOME/\\`x\\`/vexaldrin" %f)"},
        {"/opt/100%/vexaldrin", R"("/opt/100%%/vexaldrin" %f)"},
        {"/opt/back\\slash/vexaldrin", R"("/opt/back\\\\slash/vexaldrin" %f)"},
        {"/opt/line\nbreak/vexaldrin", R"("/opt/line\nbreak/vexaldrin" %f)"},
    };
    // SCOPED_TRACE names the failing path, since all cases share one test.
    for (const auto &[path, exec] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(DesktopExecValue(path), exec);
    }
}

TEST(DesktopFileTypeTest, EntryOpensStudiesWithTheProgramAndShowsItsIconAndWhatItDoes)
{
    // Each line ends with a newline, and the entry carries both English and Spanish comments. Icon
    // is the program path with ".svg" appended, and Exec is exactly DesktopExecValue of the same
    // path.
    EXPECT_EQ(DesktopEntry(QStringLiteral("/opt/vx/vexaldrin")),
              QByteArray("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Zelvan Vexaldrin\n"
                         "Comment=Keying and verification of survey data\n"
                         "Comment[es]=Grabación y verificación de los datos de encuestas\n"
                         "Icon=/opt/vx/vexaldrin.svg\n"
                         "Exec=\"/opt/vx/vexaldrin\" %f\n"
                         "MimeType=application/x-vexaldrin-study;\n"
                         "Terminal=false\n"
                         "Categories=Office;\n"));
    // The icon's path is a string of the format: blanks stay, backslashes and breaks are escaped.
    EXPECT_TRUE(DesktopEntry(QStringLiteral("/opt/My Programs/back\\slash/vexaldrin"))
                    .contains("\nIcon=/opt/My Programs/back\\\\slash/vexaldrin.svg\n"));
}

TEST(DesktopFileTypeTest, MimePackageNamesStudyFilesInEnglishWithTheirSpanishName)
{
    // Declares a single MIME type with English and Spanish comments that matches files by the
    // "*.kvt" glob.
    EXPECT_EQ(StudyMimePackage(),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                         "  <mime-type type=\"application/x-vexaldrin-study\">\n"
                         "    <comment>Zelvan Vexaldrin 6.0 files</comment>\n"
                         "    <comment xml:lang=\"es\">Archivos Zelvan Vexaldrin 6.0</comment>\n"
                         "    <glob pattern=\"*.kvt\"/>\n"
                         "  </mime-type>\n"
                         "</mime-info>\n"));
}

TEST(DesktopFileTypeTest, DataFolderIsXdgDataHomeElseTheMachinesOrTheUsers)
{
    // Declared before any change, so XDG_DATA_HOME is put back when the test ends, whatever the
    // checks found.
    TEnvironmentRestorer xdg("XDG_DATA_HOME");
    // An absolute XDG_DATA_HOME wins for both the user and the machine case, with its trailing
    // slash dropped.
    qputenv("XDG_DATA_HOME", "/tmp/own-data/");
    EXPECT_EQ(DesktopDataDir(false), QStringLiteral("/tmp/own-data"));
    EXPECT_EQ(DesktopDataDir(true), QStringLiteral("/tmp/own-data"));
    // A relative value is ignored, so the machine case falls back to /usr/share. With the variable
    // unset, the user case uses .local/share under the home folder.
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DesktopDataDir(true), QStringLiteral("/usr/share"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DesktopDataDir(true), QStringLiteral("/usr/share"));
    EXPECT_EQ(DesktopDataDir(false), QDir::homePath() + QStringLiteral("/.local/share"));
}

TEST(DesktopFileTypeTest, InstallAndRemoveTouchOnlyTheTwoFiles)
{
    // The temporary data folder also holds an unrelated desktop entry, which must survive removal.
    QTemporaryDir data;
    const QString other = data.filePath(QStringLiteral("applications/other.desktop"));
    WriteWholeFile(other, "[Desktop Entry]\n");

    // The program path here must match the one used to build the expected entry, because the file
    // is compared byte for byte.
    ASSERT_TRUE(InstallDesktopFileType(data.path(), QStringLiteral("/opt/vx/vexaldrin")));
    EXPECT_EQ(ReadWholeFile(DesktopEntryPath(data.path())),
              DesktopEntry(QStringLiteral("/opt/vx/vexaldrin")));
    EXPECT_EQ(ReadWholeFile(StudyMimePackagePath(data.path())), StudyMimePackage());

    EXPECT_TRUE(RemoveDesktopFileType(data.path()));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath(data.path())));
    EXPECT_FALSE(QFileInfo::exists(StudyMimePackagePath(data.path())));
    EXPECT_TRUE(QFileInfo::exists(other));
    // Nothing left to remove is not a failure.
    EXPECT_TRUE(RemoveDesktopFileType(data.path()));
}

// Only the package's programs, run by root, register for the whole machine; every other
// install registers for the user who runs it, root included.
TEST(DesktopFileTypeTest, OnlyThePackagesProgramsRunByRootRegisterForTheWholeMachine)
{
    // Creates a real install folder under a temporary home, so the per-user case names a folder
    // that exists.
    QTemporaryDir home;
    const QString homeInstall = home.filePath(QStringLiteral(".local/lib/vexaldrin"));
    ASSERT_TRUE(QDir().mkpath(homeInstall));
    // A trailing slash or a ".." segment still matches the package folder, but a longer name such
    // as vexaldrin2 does not. A non-root run, another tree or an empty folder all give a per-user
    // registration.
    const struct
    {
        bool root;
        QString folder;
        bool wholeMachine;
    } cases[] = {
        {true, QStringLiteral("/usr/lib/vexaldrin"), true},
        {true, QStringLiteral("/usr/lib/vexaldrin/"), true},
        {true, QStringLiteral("/usr/lib/../lib/vexaldrin"), true},
        {false, QStringLiteral("/usr/lib/vexaldrin"), false},
        {true, homeInstall, false},
        {true, QStringLiteral("/root/.local/lib/vexaldrin"), false},
        {true, QStringLiteral("/usr/local/lib/vexaldrin"), false},
        {true, QStringLiteral("/usr/lib/vexaldrin2"), false},
        {true, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + (c.root ? " as root" : " as a user"));
        EXPECT_EQ(RegistersForWholeMachine(c.root, c.folder), c.wholeMachine);
    }
}
