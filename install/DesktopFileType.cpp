// Writing and removing the study file type's mime package and desktop entry, and refreshing the
// desktop's databases when their tools are installed.

#include "install/DesktopFileType.h"

#include "platform/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vexaldrin::install {

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves any earlier file untouched; the mode set afterwards is owner read-write,
// everyone else read-only.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled rather than committed, so a partial file never takes the target's
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
}

bool RemoveIfPresent(const QString &path)
{
    QFileInfo info(path);
    // exists() follows links, so a dangling link reports false; checking isSymLink as well makes
    // such a link get removed. A path with nothing at it counts as success.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

void RunToolWhenInstalled(const QString &tool, const QString &folder)
{
    // Without the tool on the path, or without the folder, nothing runs and nothing is reported;
    // otherwise the call waits for the tool to finish.
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty() && QFileInfo(folder).isDir())
        RunProcessAndWait(program, {folder}, QString());
}

} // namespace

QString DesktopDataDir(bool wholeMachine)
{
    // A relative or empty XDG_DATA_HOME is ignored and the choice falls through to the machine or
    // home folder.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // The base folder rules accept absolute paths only.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    if (wholeMachine)
        return QStringLiteral("/usr/share");
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

bool RegistersForWholeMachine(bool runByRoot, const QString &programDir)
{
    if (!runByRoot || programDir.isEmpty())
        return false;
    // Links and "..": the folder itself is compared.
    const auto folder = [](const QString &path) {
        // canonicalFilePath is empty for a path that does not exist, so the cleaned path is
        // compared instead; two missing folders still compare by text.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    // VEXALDRIN_PACKAGE_PROGRAM_DIR is a build-time macro holding the package's program folder.
    return folder(programDir) == folder(QStringLiteral(VEXALDRIN_PACKAGE_PROGRAM_DIR));
}

QString DesktopDataDirOfThisProgram(bool runByRoot)
{
    return DesktopDataDir(
        RegistersForWholeMachine(runByRoot, QCoreApplication::applicationDirPath()));
}

QString StudyMimePackagePath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/mime/packages/vexaldrin.xml");
}

QString DesktopEntryPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/applications/vexaldrin.desktop");
}

QByteArray StudyMimePackage()
{
    // The description in English, translated into Spanish, as the desktop entry has it.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-vexaldrin-study\">\n"
        "    <comment>Zelvan Vexaldrin 6.0 files</comment>\n"
        "    <comment xml:lang=\"es\">Archivos Zelvan Vexaldrin 6.0</comment>\n"
        "    <glob pattern=\"*.kvt\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n");
}

QString DesktopStringValue(const QString &text)
{
    QString value;
    // Only these four characters are escaped: "a\tb" with a real tab becomes the six characters a,
    // backslash, t, b.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

QString ProgramIconPath(const QString &programPath)
{
    // The folder part keeps its trailing slash: "/opt/v/bin/vexaldrin" gives
    // "/opt/v/bin/vexaldrin.svg". With no slash, lastIndexOf is -1, left(0) is empty and the icon
    // is the bare file name.
    return programPath.left(programPath.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral("vexaldrin.svg");
}

QString DesktopExecValue(const QString &programPath)
{
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; '%' is doubled for
    // field codes. Then the string escapes of the file format apply to the whole value.
    QString quoted = QStringLiteral("\"");
    // Worked through, the path /a$b%c becomes "/a\$b%%c" %f inside quotes; the string escaping
    // below then doubles that backslash in the file.
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The %f field code stays outside the quotes so the desktop replaces it with one file path.
    quoted += QStringLiteral("\" %f");
    return DesktopStringValue(quoted);
}

QByteArray DesktopEntry(const QString &programPath)
{
    // Icon and Exec are the only values built at run time; both go through the string escaping and
    // are written as UTF-8.
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Zelvan Vexaldrin\n"
                             "Comment=Keying and verification of survey data\n"
                             "Comment[es]=Grabación y verificación de los datos de encuestas\n"
                             "Icon=") +
           DesktopStringValue(ProgramIconPath(programPath)).toUtf8() +
           QByteArrayLiteral("\nExec=") + DesktopExecValue(programPath).toUtf8() +
           QByteArrayLiteral("\n"
                             "MimeType=application/x-vexaldrin-study;\n"
                             "Terminal=false\n"
                             "Categories=Office;\n");
}

bool InstallDesktopFileType(const QString &dataDir, const QString &programPath)
{
    // Both writes are attempted even when the first fails, so a half-installed pair is as complete
    // as it can be.
    const bool mime = WriteFileAtomically(StudyMimePackagePath(dataDir), StudyMimePackage());
    const bool entry = WriteFileAtomically(DesktopEntryPath(dataDir), DesktopEntry(programPath));
    return mime && entry;
}

bool RemoveDesktopFileType(const QString &dataDir)
{
    // Both removals run regardless, and a file already absent counts as removed.
    const bool mime = RemoveIfPresent(StudyMimePackagePath(dataDir));
    const bool entry = RemoveIfPresent(DesktopEntryPath(dataDir));
    return mime && entry;
}

void RefreshDesktopDatabases(const QString &dataDir)
{
    // Each tool runs only when both it and its folder are present; one missing tool does not stop
    // the other.
    RunToolWhenInstalled(QStringLiteral("update-mime-database"), dataDir + QStringLiteral("/mime"));
    RunToolWhenInstalled(QStringLiteral("update-desktop-database"),
                         dataDir + QStringLiteral("/applications"));
}

} // namespace vexaldrin::install
