// Copying the current study to removable media: the folder that stands for drive "A:", the
// registered archiver, and the copy or archive made.

#include "app/FloppyBackup.h"

#include "model/study/CurrentStudy.h"
#include "model/support/DiskSpace.h"
#include "model/study/Estudi.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/support/Registry.h"
#include "platform/FileCopy.h"
#include "platform/FileDialogs.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"
#include "platform/ProcessRunner.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;
using vexaldrin::Translate;

namespace {

const QString kNoArchiver = QStringLiteral("NO");

QString &CachedArchiverCommand()
{
    static QString command;
    return command;
}

// The folder that stands for drive "A:", the settings value "UnidadA". The first time, when it
// is not set, the user chooses it once and it is kept; "" when the user cancelled.
QString FloppySetting()
{
    const QString internes = QStringLiteral("Internes");
    const QString unidadA = QStringLiteral("UnidadA");
    QString folder = ReadRegistryString(internes, unidadA);
    if (!folder.isEmpty())
        return folder;
    vexaldrin::FileDialogRequest request;
    request.title = vexaldrin::Translate(QStringLiteral("Carpeta del disco extraíble (unidad A:)"));
    request.folder = QDir::homePath();
    folder = vexaldrin::CurrentFileDialogService().FolderName(request);
    if (!folder.isEmpty())
        WriteRegistryString(internes, unidadA, folder);
    return folder;
}

// The study's name for the copy: the path cut before its last ".", then its file-name part. A
// study that has no file yet still needs a name for its copy.
QString CopyBaseName(const QString &studyPath)
{
    const int dot = studyPath.lastIndexOf(QLatin1Char('.'));
    const QString name = QFileInfo(dot < 0 ? studyPath : studyPath.left(dot)).fileName();
    return name.isEmpty() ? QStringLiteral("copia") : name;
}

constexpr QFile::Permissions kCopyPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Archives `file` into `archive` with the archiver; true when the archive was made.
bool Archive(const QString &archiver, const QString &archive, const QString &file)
{
    QFile::remove(archive);
    const int exitCode = vexaldrin::RunProcessForExitCode(
        archiver, {QStringLiteral("-a"), archive, file}, QFileInfo(archiver).absolutePath());
    return exitCode == 0 && QFileInfo(archive).isFile();
}

} // namespace

QString ReadArchiverCommand()
{
    QString key = QStringLiteral("WinZip");
    for (const QString &below : {QString(), QStringLiteral("shell"), QStringLiteral("open"),
                                 QStringLiteral("command")}) {
        if (!below.isEmpty())
            key += QLatin1Char('\\') + below;
        if (!SettingsStore::KeyExists(SettingsRoot::ClassesRoot, key))
            return kNoArchiver;
    }
    const auto value = SettingsStore::ReadValue(SettingsRoot::ClassesRoot, key, QString());
    const QString command = value && value->IsString() ? value->text : QString();
    const int blank = command.lastIndexOf(QLatin1Char(' '));
    QString program = blank < 0 ? QString() : command.left(blank).trimmed();
    if (program.size() >= 2 && program.startsWith(QLatin1Char('"')) &&
        program.endsWith(QLatin1Char('"')))
        program = program.mid(1, program.size() - 2);
    // The command comes from outside: only a program file named by its full path is run.
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return kNoArchiver;
    return info.absoluteFilePath();
}

void ForgetArchiverCommand()
{
    CachedArchiverCommand().clear();
}

void BackupToFloppy()
{
    if (AskYesNo(Translate(QStringLiteral("¿Desea realizar una copia de seguridad?")),
                 Translate(QStringLiteral("Copia"))) != vexaldrin::IdYes)
        return;
    // Every temporary file lives here and goes with it, whichever way the backup ends.
    const QTemporaryDir work;
    if (!work.isValid()) {
        ShowErrorBox(Translate(QStringLiteral("Error al guardar el fichero")),
                     Translate(QStringLiteral("Error")));
        return;
    }
    TEstudi *study = CurrentStudy();
    const QString studyPath = study->FilePath();
    const bool modified = study->Modified();
    const QString savedCopy = work.filePath(QStringLiteral("~tmpGRAB.kvt"));
    if (!study->SaveToFile(savedCopy, true)) {
        ShowErrorBox(Translate(QStringLiteral("Error al guardar el fichero")),
                     Translate(QStringLiteral("Error")));
        return;
    }
    study->SetFilePath(studyPath);
    study->SetModified(modified);

    const QString name = CopyBaseName(studyPath);
    const QString setting = FloppySetting();
    if (setting.isEmpty())
        return;
    // A folder that is not there is a drive without a disk: the user is asked to put it in,
    // and the folder is looked at again after each Yes.
    if (!CheckDiskSpace(setting, LoadMessageText(MessageId::DriveA), 0))
        return;
    const QString target = QDir(setting).filePath(name);

    QString &archiver = CachedArchiverCommand();
    if (archiver.isEmpty())
        archiver = ReadArchiverCommand();
    QString written;
    bool copied = false;
    if (archiver != kNoArchiver) {
        const QString toArchive = work.filePath(name + QStringLiteral(".kvt"));
        const QString archive = work.filePath(QStringLiteral("~tmpGRAB.zip"));
        written = target + QStringLiteral(".zip");
        copied = QFile::rename(savedCopy, toArchive) && Archive(archiver, archive, toArchive) &&
                 vexaldrin::CopyFileReplacing(archive, written, kCopyPermissions);
    } else {
        written = target + QStringLiteral(".bak");
        copied = vexaldrin::CopyFileReplacing(savedCopy, written, kCopyPermissions);
    }
    if (!copied) {
        ShowErrorBox(Translate(QStringLiteral("No se puede crear el estudio")),
                     Translate(QStringLiteral("Error")));
        return;
    }
    ShowInfoBox(Translate(QStringLiteral("Fichero")) + QDir::toNativeSeparators(written) +
                    Translate(QStringLiteral("creado")),
                Translate(QStringLiteral("Crear copia")));
}
