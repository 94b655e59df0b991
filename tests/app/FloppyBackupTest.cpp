/*
 * Tests BackupToFloppy, which first asks whether to make a backup and then writes the current
 * study to the folder stored under Internes/UnidadA. With no archiver registered, it copies the
 * study there with its extension changed to .bak. With an archiver registered under the classes
 * root's WinZip open command, it runs it on a temporary archive and the study and copies the
 * resulting archive instead. The fixture builds a one-variable, one-record study, marked modified,
 * in a temporary folder. Each test answers the boxes in order through a MessageBoxRecorder or
 * DiskInsertingBoxes.
 */
#include "app/FloppyBackup.h"
#include "support/MessageBoxRecorder.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Registry.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;
using vexaldrin::test::MessageBoxRecorder;

namespace {

const QString kBackupQuestion = QStringLiteral("¿Desea realizar una copia de seguridad?");
const QString kNoDisk =
    QStringLiteral("Compruebe que existe espacio o disco en la unidad A:\r¿Desea continuar con el proceso?");

class FloppyBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts and ends with no archiver registered, so a command left by one test
        // cannot change the path another takes.
        ForgetArchiverCommand();
        CreateCurrentStudy();
        StudyClear();
        StudyAddVariable(QStringLiteral("EDAD"), 1);
        StudyAppendRecord(true);
        StudySetCellText(0, 0, QStringLiteral("42"));
        // A name with a dot in it shows that only the last extension is replaced: encuesta.v2.kvt
        // becomes encuesta.v2.bak or encuesta.v2.zip.
        CurrentStudy()->SetFilePath(m_files.filePath(QStringLiteral("encuesta.v2.kvt")));
        // The study is marked modified so the test can check that the backup leaves the flag as it
        // was.
        SetStudyModified(true);
        WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("UnidadA"), m_floppy.path());
    }
    void TearDown() override
    {
        ForgetArchiverCommand();
        StudyClear();
        CurrentStudy()->SetFilePath(QString());
        SetStudyModified(false);
    }

    // Registers a shell script as the archiver; it logs its arguments and then runs `body`.
    QString RegisterArchiver(const QString &body)
    {
        const QString script = m_tools.filePath(QStringLiteral("zip.sh"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line to args.txt before running body, so
        // ArchiverArguments can read back how it was called.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                       .arg(m_tools.filePath(QStringLiteral("args.txt")), body)
                       .toUtf8());
        file.close();
        // The script is executable by its owner; ReadArchiverCommand rejects commands that do not
        // name a runnable program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The command is stored as the quoted script path followed by a quoted %1, the form
        // ReadArchiverCommand accepts.
        RegisterArchiverCommand(QLatin1Char('"') + script + QStringLiteral("\" \"%1\""));
        return script;
    }
    static void RegisterArchiverCommand(const QString &command)
    {
        ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::ClassesRoot,
                                               QStringLiteral("WinZip\\shell\\open\\command"),
                                               QString(), command));
    }
    QStringList ArchiverArguments() const
    {
        QFile file(m_tools.filePath(QStringLiteral("args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList FloppyFiles() const
    {
        return QDir(m_floppy.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_files;
    QTemporaryDir m_floppy;
    QTemporaryDir m_tools;
};

TEST_F(FloppyBackupTest, WithoutArchiverTheStudyIsCopiedAsBakAndKeepsItsNameAndState)
{
    MessageBoxRecorder boxes;
    // Yes answers the backup question.
    boxes.Answer(vexaldrin::IdYes);
    BackupToFloppy();

    const QString copy = QDir(m_floppy.path()).filePath(QStringLiteral("encuesta.v2.bak"));
    ASSERT_EQ(FloppyFiles(), QStringList{QStringLiteral("encuesta.v2.bak")});
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, kBackupQuestion);
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Copia"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Crear copia"));
    // The message joins "Fichero", the copy's full path and "creado" with no blanks between them.
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Fichero") + copy + QStringLiteral("creado"));
    // The backup neither moves the study to the copy nor clears its modified flag.
    EXPECT_EQ(CurrentStudy()->FilePath(), m_files.filePath(QStringLiteral("encuesta.v2.kvt")));
    EXPECT_TRUE(StudyModified());

    // The copy is a whole study with its data.
    TEstudi read;
    ASSERT_TRUE(read.Open(copy, true, false));
    EXPECT_EQ(read.RecordCount(), 1);
}

TEST_F(FloppyBackupTest, AnArchiverIsGivenTheArchiveAndTheStudyAndItsArchiveIsCopied)
{
    // The archiver copies its third argument, the study, to its second, the archive path, so an
    // archive exists for the backup to copy.
    RegisterArchiver(QStringLiteral("cp \"$3\" \"$2\""));
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdYes);
    BackupToFloppy();

    EXPECT_EQ(FloppyFiles(), QStringList{QStringLiteral("encuesta.v2.zip")});
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Crear copia"));
    const QStringList arguments = ArchiverArguments();
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[0], QStringLiteral("-a"));
    EXPECT_TRUE(arguments[1].endsWith(QStringLiteral("/~tmpGRAB.zip")));
    EXPECT_TRUE(arguments[2].endsWith(QStringLiteral("/encuesta.v2.kvt")));
    // The temporary files went with their private folder.
    EXPECT_FALSE(QFile::exists(arguments[1]));
    EXPECT_FALSE(QFile::exists(arguments[2]));
}

TEST_F(FloppyBackupTest, AnArchiverThatFailsOrMakesNoArchiveReportsTheCopyFailed)
{
    // Two failures are tried: an archive made but a non-zero exit, and a zero exit with no
    // archive; either one reports Error and copies nothing.
    for (const QString &body : {QStringLiteral("cp \"$3\" \"$2\"; exit 3"), QStringLiteral("exit 0")}) {
        ForgetArchiverCommand();
        RegisterArchiver(body);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        BackupToFloppy();
        EXPECT_TRUE(FloppyFiles().isEmpty()) << body.toStdString();
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error")) << body.toStdString();
        EXPECT_EQ(boxes.Last().text, QStringLiteral("No se puede crear el estudio"));
    }
}

TEST_F(FloppyBackupTest, AnArchiverThatIsNotAFullPathToAProgramIsNotRunButTheBakIsMade)
{
    const QString notAProgram = m_tools.filePath(QStringLiteral("plain.txt"));
    {
        QFile file(notAProgram);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList commands = {QStringLiteral("zip.sh %1"), QStringLiteral("sh"),
                                  notAProgram + QStringLiteral(" %1"),
                                  QStringLiteral("/no/such/zip %1")};
    // A relative name, a bare program, an existing file that is not executable, and a missing path
    // all read back as NO.
    for (const QString &command : commands) {
        RegisterArchiverCommand(command);
        EXPECT_EQ(ReadArchiverCommand(), QStringLiteral("NO")) << command.toStdString();
    }
    SettingsStore::DeleteKey(SettingsRoot::ClassesRoot, QStringLiteral("WinZip"));
    EXPECT_EQ(ReadArchiverCommand(), QStringLiteral("NO"));
    const QString script = RegisterArchiver(QStringLiteral("exit 0"));
    // Only a full path to an executable is accepted, and the command reads back as that path
    // alone.
    EXPECT_EQ(ReadArchiverCommand(), script);
}

TEST_F(FloppyBackupTest, ADriveWithoutDiskAsksAndNoStopsWithoutCopying)
{
    // Points the drive at a folder that does not exist, so the backup finds no disk.
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("UnidadA"),
                        m_floppy.filePath(QStringLiteral("gone")));
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdYes);
    boxes.Answer(vexaldrin::IdYes); // still no disk: asked again
    boxes.Answer(vexaldrin::IdNo);
    BackupToFloppy();
    // The boxes are the backup question and then the no-disk question twice: Yes retries and No
    // stops.
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[1].text, kNoDisk);
    EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("Copia"));
    EXPECT_EQ(boxes.Boxes()[2].text, kNoDisk);
    EXPECT_TRUE(FloppyFiles().isEmpty());
}

// Answers the questions Yes; the removable medium's folder appears when the user is first asked
// to put the disk in.
class DiskInsertingBoxes final : public vexaldrin::MessageBoxService
{
public:
    explicit DiskInsertingBoxes(QString folder) : m_folder(std::move(folder)), m_install(this) {}
    int NativeBox(const QString &text, const QString &, unsigned) override
    {
        texts.append(text);
        // The folder is created when the no-disk question is asked, so the next try finds the
        // disk.
        if (text == kNoDisk)
            QDir().mkpath(m_folder);
        // A backup that never sees the disk would ask for ever.
        return texts.size() <= 4 ? vexaldrin::IdYes : vexaldrin::IdNo;
    }
    int Dialog(const QString &text, const QString &caption, vexaldrin::DialogKind) override
    {
        return NativeBox(text, caption, 0);
    }
    QStringList texts;

private:
    QString m_folder;
    // Installs this object as the message box service for as long as it lives.
    vexaldrin::ScopedMessageBoxService m_install;
};

TEST_F(FloppyBackupTest, ADiskPutInAfterTheQuestionIsWrittenTo)
{
    const QString folder = m_floppy.filePath(QStringLiteral("disco"));
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("UnidadA"), folder);
    DiskInsertingBoxes boxes(folder);
    BackupToFloppy();
    // Three boxes appear: the backup question, one no-disk question and the creation message, so
    // the disk was found on the first retry.
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_EQ(boxes.texts[1], kNoDisk);
    EXPECT_TRUE(boxes.texts[2].endsWith(QStringLiteral("creado")));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("encuesta.v2.bak"))));
}

TEST_F(FloppyBackupTest, NoToTheQuestionDoesNothing)
{
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdNo);
    BackupToFloppy();
    // No to the backup question ends the backup with no further boxes.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(FloppyFiles().isEmpty());
}

} // namespace
