// Whose a study file is, and whose a backup copy. One study, one program: a study another
// program has open is neither opened nor replaced, its backup copy is not taken for one left by a
// run that ended badly, and a save that finds its file changed on disk asks first. One copy, one
// study: a study is never its own backup copy, nor deleted as one, and a copy is offered to the
// very file it was made from only. Driven from the main window as a user does; the other program
// is a second process running a main window of its own.

#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "app/BackupCopy.h"
#include "app/FRDlgCopiaSeg.h"
#include "app/FRPrinc.h"
#include "app/StudyFileNames.h"
#include "app/StudyFileOwner.h"
#include "support/ChildTestProcess.h"
#include "support/FileDialogRecorder.h"
#include "support/FilesOnDisk.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/NormalUser.h"
#include "support/StudyFileSupport.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/support/Globals.h"
#include "model/support/Registry.h"
#include "platform/Conversions.h"
#include "platform/LockFile.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using vexaldrin::LockFile;
using vexaldrin::test::ChildTestProcess;
using vexaldrin::test::FileBytes;
using vexaldrin::test::FileDialogRecorder;
using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::NewStudyWindowFixture;
using vexaldrin::test::PressKey;
using vexaldrin::test::ReadStudy;
using vexaldrin::test::ResetCurrentStudy;
using vexaldrin::test::SharedFolder;
using vexaldrin::test::WriteStudyFile;

namespace {

// What the other program prints once its study is open and its backup copy made.
constexpr char kOpenMark[] = "STUDY-OPEN";

const QString kOpenElsewhere =
    QStringLiteral("El estudio está abierto en otro programa y no se puede abrir:\n");
const QString kReplaceElsewhere =
    QStringLiteral("El archivo está abierto en otro programa y no se puede sustituir:\n");

// The other program: this test program started again, a main window of its own with the study
// open until its input closes; then it closes its window as a user does.
class OtherProgram : public ChildTestProcess
{
public:
    explicit OtherProgram(const QString &study)
        : ChildTestProcess(QStringLiteral("OtherProgram.*"),
                           QStringLiteral("VEXALDRIN_TEST_OTHER_STUDY"), study)
    {
    }
    bool WaitUntilOpen() { return WaitForMark(kOpenMark); }
    // "&Salir" in the other program.
    bool Close() { return End(); }
};

class StudyFileOwnershipTest : public NewStudyWindowFixture
{
protected:
    TFormPrinc &Start()
    {
        TFormPrinc &window = MainWindowFixture::Start();
        window.MinuteTimer().stop();
        window.activateWindow();
        vexaldrin::test::Settle();
        return window;
    }

    QString File(const QString &name) const { return m_files.filePath(name); }

    // "Abrir" as the user does it: the tool image, then the file in the dialog. The backup-copy
    // question must come exactly when `backupAnswer` (the button pressed) is given.
    void OpenThroughTheDialog(const QString &study, const QString &backupAnswer = QString())
    {
        ModalDialogAnswerer answerer;
        if (!backupAnswer.isEmpty())
            answerer.Expect(QStringLiteral("Copia de seguridad"), backupAnswer);
        FileDialogRecorder dialogs;
        dialogs.AnswerOpen(study);
        m_window->findChild<QToolButton *>(QStringLiteral("ImageObrir"))->click();
        vexaldrin::test::Settle();
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(answerer.Boxes().size(), backupAnswer.isEmpty() ? 0u : 1u);
    }
    // "Guardar &como..." from the "&Archivo" menu by its keys; the dialog answers as scripted.
    static void SaveAsThroughTheMenu()
    {
        PressKey(Qt::Key_A, Qt::AltModifier);
        PressKey(Qt::Key_C);
    }
    // Opens the study through the dialog, where the one box `text` must come ("Abrir estudio");
    // saved and opened again, nothing more is said.
    void ExpectToldOnceAtTheOpen(const QString &study, const QString &text)
    {
        MessageBoxRecorder boxes;
        OpenThroughTheDialog(study);
        m_window->FinishBackupCopy();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir estudio"));
        EXPECT_EQ(boxes.Last().text, text);
        EXPECT_EQ(m_window->WindowFileName(), study);
        StudySetCellText(0, 0, QStringLiteral("7"));
        EXPECT_TRUE(m_window->SaveStudy(true));
        OpenThroughTheDialog(study);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("7"));
    }
    // Who holds the lock of a file, as the message names them.
    static QString HolderLine(const QString &file)
    {
        LockFile probe;
        if (probe.TryLock(TStudyFileOwner::LockFileName(file)) != LockFile::Outcome::HeldElsewhere)
            return QStringLiteral("(not held)");
        const vexaldrin::FileMaker &holder = probe.Holder();
        return QStringLiteral("\nLo tiene abierto %1 en el equipo %2 (proceso %3) desde el %4.")
            .arg(holder.user, holder.host, QString::number(holder.pid),
                 vexaldrin::MomentText(holder.since.toLocalTime()));
    }

    QTemporaryDir m_files;
};

} // namespace

// Run only by the tests below, as the other program.
TEST(OtherProgram, KeepsItsStudyOpenUntilItsInputCloses)
{
    const QString study = qEnvironmentVariable("VEXALDRIN_TEST_OTHER_STUDY");
    if (study.isEmpty())
        GTEST_SKIP() << "only runs as the other program";
    QTemporaryDir installDir;
    qputenv("VEXALDRIN_INSTALL_DIR", installDir.path().toUtf8());
    ResetCurrentStudy();
    // Nothing here waits on a real box.
    MessageBoxRecorder boxes;
    ModalDialogAnswerer none;
    {
        TFormPrinc window({study}, QDir::currentPath());
        window.show();
        for (int i = 0; i < 200 && window.StartTimer().isActive(); ++i)
            QTest::qWait(5);
        ASSERT_EQ(window.WindowFileName(), study);
        window.FinishBackupCopy();
        vexaldrin::test::SignalMarkAndWaitForTheEnd(kOpenMark);
        ASSERT_TRUE(window.close());
    }
    ResetCurrentStudy();
}

TEST_F(StudyFileOwnershipTest, AStudyOpenInAnotherProgramIsNotOpenedUntilThatProgramEnds)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    struct Case
    {
        const char *how; // the other program
        bool killed;
    };
    for (const Case &c : {Case{"closes", false}, Case{"dies", true}}) {
        SCOPED_TRACE(c.how);
        OtherProgram other(study);
        ASSERT_TRUE(other.WaitUntilOpen());
        const QByteArray studyBytes = FileBytes(study);
        // The other program's backup copy, made as it opened the study.
        ASSERT_EQ(FileBytes(copy), studyBytes);
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        {
            MessageBoxRecorder boxes;
            // Its backup copy is no copy left by a run that ended badly: not offered.
            OpenThroughTheDialog(study);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir estudio"));
            EXPECT_EQ(boxes.Last().text, kOpenElsewhere + study + HolderLine(study));
            EXPECT_TRUE(
                boxes.Last().text.contains(QStringLiteral("(proceso %1)").arg(other.Pid())));
            EXPECT_EQ(window.WindowFileName(), QStringLiteral("(Sin título)"));
            EXPECT_EQ(StudyVariableCount(), 0);
            EXPECT_EQ(FileBytes(study), studyBytes);
            EXPECT_EQ(FileBytes(copy), studyBytes);
        }
        ASSERT_TRUE(c.killed ? other.Kill() : other.Close());
        {
            // Now nobody has it open: a copy left behind is offered.
            MessageBoxRecorder boxes;
            OpenThroughTheDialog(study, c.killed ? QStringLiteral("&No") : QString());
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(window.WindowFileName(), study);
            EXPECT_EQ(StudyRecordCount(), 3);
            EXPECT_EQ(window.LockedStudyFile(), study);
        }
        PressKey(Qt::Key_F4, Qt::AltModifier);
        ASSERT_FALSE(window.isVisible());
        EXPECT_FALSE(QFileInfo::exists(copy));
        m_window.reset();
    }
}

TEST_F(StudyFileOwnershipTest, SavingOverAStudyOpenInAnotherProgramIsRefusedUntilThatProgramEnds)
{
    const QString mine = File(QStringLiteral("mio.kvt"));
    const QString theirs = File(QStringLiteral("suyo.kvt"));
    WriteStudyFile(mine, {QStringLiteral("EDAD")}, 2);
    WriteStudyFile(theirs, {QStringLiteral("EDAD")}, 7);
    OtherProgram other(theirs);
    ASSERT_TRUE(other.WaitUntilOpen());
    const QByteArray theirBytes = FileBytes(theirs);
    TFormPrinc &window = Start();
    OpenThroughTheDialog(mine);
    ASSERT_EQ(window.WindowFileName(), mine);
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(theirs);
        MessageBoxRecorder boxes;
        SaveAsThroughTheMenu();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar estudio"));
        EXPECT_EQ(boxes.Last().text, kReplaceElsewhere + theirs + HolderLine(theirs));
        // Back to the dialog for another name; cancelled there.
        EXPECT_EQ(dialogs.Requests().size(), 2u);
        EXPECT_EQ(FileBytes(theirs), theirBytes);
        EXPECT_EQ(window.WindowFileName(), mine);
        EXPECT_EQ(window.LockedStudyFile(), mine);
    }
    ASSERT_TRUE(other.Close());
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(theirs);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        SaveAsThroughTheMenu();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("El fichero ") + theirs +
                                         QStringLiteral(" ya existe\n¿ Desea sobreescribirlo ?"));
        EXPECT_EQ(window.WindowFileName(), theirs);
        EXPECT_EQ(window.LockedStudyFile(), theirs);
        EXPECT_EQ(ReadStudy(theirs)->RecordCount(), 2);
    }
}

TEST_F(StudyFileOwnershipTest, TheLockFollowsTheStudyToItsNewNameAndGoesWhenTheStudyDoes)
{
    const QString first = File(QStringLiteral("a.kvt"));
    const QString renamed = File(QStringLiteral("b.kvt"));
    const QString next = File(QStringLiteral("c.kvt"));
    WriteStudyFile(first, {QStringLiteral("EDAD")}, 2);
    WriteStudyFile(next, {QStringLiteral("EDAD")}, 3);
    // Whether another program could open the file now.
    const auto free = [](const QString &file) {
        LockFile probe;
        return probe.TryLock(TStudyFileOwner::LockFileName(file)) == LockFile::Outcome::Taken;
    };
    TFormPrinc &window = Start();
    OpenThroughTheDialog(first);
    EXPECT_EQ(window.LockedStudyFile(), first);
    EXPECT_FALSE(free(first));
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(renamed);
        MessageBoxRecorder boxes;
        SaveAsThroughTheMenu();
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_EQ(window.WindowFileName(), renamed);
    EXPECT_EQ(window.LockedStudyFile(), renamed);
    EXPECT_TRUE(free(first));
    EXPECT_FALSE(free(renamed));
    OpenThroughTheDialog(next);
    EXPECT_EQ(window.LockedStudyFile(), next);
    EXPECT_TRUE(free(renamed));
    EXPECT_FALSE(free(next));
    PressKey(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(free(next));
    EXPECT_EQ(
        QDir(m_files.path()).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden),
        QStringList());
}

TEST_F(StudyFileOwnershipTest, ASaveThatFindsItsFileChangedOnDiskAsksBeforeReplacingIt)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString question =
        QStringLiteral("El archivo ha cambiado en el disco desde que se abrió o se guardó por "
                       "última vez:\n") +
        study + QStringLiteral("\n¿ Desea sustituirlo por el estudio abierto ?");
    struct Case
    {
        const char *name;
        std::function<void(TFormPrinc &)> save;
    };
    const Case cases[] = {
        {"\"&Guardar\"", [](TFormPrinc &) { PressKey(Qt::Key_G, Qt::ControlModifier); }},
        {"the autosave",
         [](TFormPrinc &window) {
             CurrentStudy()->Properties().GuardarAuto = true;
             CurrentStudy()->Properties().GuardarMin = 1;
             window.AutosaveMinuteTick();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        OpenThroughTheDialog(study);
        ASSERT_EQ(window.WindowFileName(), study);
        window.FinishBackupCopy();
        StudySetCellText(0, 0, QStringLiteral("9"));
        // Another program that takes no lock (another computer, another tool) writes the file.
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 7);
        const QByteArray theirs = FileBytes(study);
        {
            MessageBoxRecorder boxes;
            boxes.Answer(vexaldrin::IdNo);
            c.save(window);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar estudio"));
            EXPECT_EQ(boxes.Last().text, question);
            EXPECT_EQ(boxes.Last().flags & 0xF00u, vexaldrin::box::DefaultButton2)
                << "No is the default button";
            EXPECT_EQ(FileBytes(study), theirs);
            EXPECT_TRUE(StudyModified());
        }
        {
            MessageBoxRecorder boxes;
            boxes.Answer(vexaldrin::IdYes);
            c.save(window);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().text, question);
            EXPECT_EQ(ReadStudy(study)->RecordCount(), 2);
            EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("9"));
        }
        {
            // Written by this program since: nothing to ask.
            MessageBoxRecorder boxes;
            c.save(window);
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        PressKey(Qt::Key_F4, Qt::AltModifier);
        ASSERT_FALSE(window.isVisible());
        m_window.reset();
    }
}

TEST_F(StudyFileOwnershipTest, ABackupCopyBelongsToTheVeryStudyItWasMadeFromAndAStudyIsNeverACopy)
{
    // Every case starts from one folder: three studies whose copy name is "a.cps", and the copy
    // of "a.kvt" that a run of it which ended badly left behind.
    struct Case
    {
        const char *name;
        const char *opened;       // through "Abrir"
        const char *backupAnswer; // to the backup-copy question; "" when it must not come
        const char *savedAs;      // then through "Guardar como..."; "" for none
        QStringList boxes;        // the message boxes shown, "%1" for the folder
        const char *windowFile;   // afterwards
        int records;              // of the open study
        // After "&Salir": the records of each file that is left, in name order.
        std::vector<std::pair<QString, int>> left;
        bool copyOfferedToItsStudy; // "a.cps" is still offered when "a.kvt" is opened
    };
    const QString sameName = QStringLiteral(
        "Guardar Como: No se puede guardar el estudio con el nombre de su copia de seguridad:\n"
        "%1/a.cps");
    // A study whose copy name another study's copy holds gets no copy, and the user is told.
    const QString noCopy = QStringLiteral("Copia de seguridad: El estudio no tendrá copia de "
                                          "seguridad: su nombre lo ocupa otro archivo:\n%1/a.cps");
    const std::vector<std::pair<QString, int>> untouched = {{QStringLiteral("a.KVT"), 4},
                                                            {QStringLiteral("a.cps"), 5},
                                                            {QStringLiteral("a.kvt"), 2},
                                                            {QStringLiteral("a.kvt4"), 3}};
    const std::vector<std::pair<QString, int>> copyGone = {
        {QStringLiteral("a.KVT"), 4}, {QStringLiteral("a.kvt"), 2}, {QStringLiteral("a.kvt4"), 3}};
    const Case cases[] = {
        {"the copy opened as a study", "a.cps", "", "", {}, "a.cps", 5, untouched, true},
        {"another study of the same base name",
         "a.kvt4",
         "",
         "",
         {noCopy},
         "a.kvt4",
         3,
         untouched,
         true},
        {"a study that differs in letter case",
         "a.KVT",
         "",
         "",
         {noCopy},
         "a.KVT",
         4,
         untouched,
         true},
        {"the study the copy was made from",
         "a.kvt",
         "&Sí",
         "",
         {},
         "a.kvt",
         5,
         {{QStringLiteral("a.KVT"), 4},
          {QStringLiteral("a.kvt"), 5},
          {QStringLiteral("a.kvt4"), 3}},
         false},
        {"saved as its own copy", "a.kvt", "&No", "a.cps", {sameName}, "a.kvt", 2, copyGone, false},
        {"saved as the copy another study holds",
         "a.kvt4",
         "",
         "a.cps",
         {noCopy, sameName},
         "a.kvt4",
         3,
         untouched,
         true},
        {"saved under a copy's name",
         "a.kvt",
         "&No",
         "b.cps",
         {},
         "b.cps",
         2,
         {{QStringLiteral("a.KVT"), 4},
          {QStringLiteral("a.kvt"), 2},
          {QStringLiteral("a.kvt4"), 3},
          {QStringLiteral("b.cps"), 2}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const auto path = [&folder](const QString &name) { return folder.filePath(name); };
        WriteStudyFile(path(QStringLiteral("a.kvt")), {QStringLiteral("EDAD")}, 2);
        WriteStudyFile(path(QStringLiteral("a.kvt4")), {QStringLiteral("EDAD")}, 3);
        WriteStudyFile(path(QStringLiteral("a.KVT")), {QStringLiteral("EDAD")}, 4);
        WriteStudyFile(path(QStringLiteral("a.cps")), {QStringLiteral("EDAD")}, 5);
        ASSERT_TRUE(
            RecordBackupCopy(path(QStringLiteral("a.kvt")), vexaldrin::test::EndedProgram()));

        ResetCurrentStudy();
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        OpenThroughTheDialog(path(QString::fromUtf8(c.opened)), QString::fromUtf8(c.backupAnswer));
        window.FinishBackupCopy();
        if (*c.savedAs) {
            FileDialogRecorder dialogs;
            dialogs.AnswerSave(path(QString::fromUtf8(c.savedAs)));
            SaveAsThroughTheMenu();
        }
        QStringList shown;
        for (const auto &box : boxes.Boxes())
            shown << box.caption + QStringLiteral(": ") + box.text;
        QStringList expected;
        for (const QString &box : c.boxes)
            expected << box.arg(folder.path());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(window.WindowFileName(), path(QString::fromUtf8(c.windowFile)));
        EXPECT_EQ(StudyRecordCount(), c.records);
        PressKey(Qt::Key_F4, Qt::AltModifier);
        ASSERT_FALSE(window.isVisible());
        m_window.reset();

        std::vector<std::pair<QString, int>> left;
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
            if (name.endsWith(QStringLiteral(".origen")))
                continue;
            const std::unique_ptr<TEstudi> study = ReadStudy(path(name));
            left.emplace_back(name, study ? study->RecordCount() : -1);
        }
        EXPECT_EQ(left, c.left);
        ResetCurrentStudy();
        TFormPrinc &again = Start();
        OpenThroughTheDialog(path(QStringLiteral("a.kvt")),
                             c.copyOfferedToItsStudy ? QStringLiteral("&Cancelar") : QString());
        again.close();
        m_window.reset();
    }
}

// The study open here, stored and saved, opened again through a linked folder: the same study,
// no backup-copy question, the saved record stays; "Guardar como..." under that path is a save of
// the same file, and the recent list holds it once.
TEST_F(StudyFileOwnershipTest, TheOpenStudyReachedThroughALinkedFolderIsNeverTakenForACrash)
{
    ASSERT_TRUE(QDir(m_files.path()).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(File(QStringLiteral("real")), File(QStringLiteral("enlace"))));
    const QString real = File(QStringLiteral("real/h.kvt"));
    const QString linked = File(QStringLiteral("enlace/h.kvt"));
    WriteStudyFile(real, {QStringLiteral("EDAD")}, 200);
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    OpenThroughTheDialog(real);
    window.FinishBackupCopy();
    StudyAppendRecord(true);
    StudySetCellText(200, 0, QStringLiteral("201"));
    ASSERT_TRUE(window.SaveStudy(true));
    ASSERT_EQ(ReadStudy(real)->RecordCount(), 201);

    OpenThroughTheDialog(linked);
    window.FinishBackupCopy();
    EXPECT_EQ(StudyRecordCount(), 201);
    EXPECT_EQ(ReadStudy(real)->RecordCount(), 201);
    EXPECT_EQ(window.LockedStudyFile(), linked);
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(real);
        SaveAsThroughTheMenu();
        EXPECT_EQ(dialogs.Requests().size(), 1u);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ReadStudy(real)->RecordCount(), 201);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Internes"), QStringLiteral("Fitxer2")), QString());
    PressKey(Qt::Key_F4, Qt::AltModifier);
    ASSERT_FALSE(window.isVisible());
    EXPECT_EQ(QDir(File(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("h.kvt")});
}

// Where no lock can be had (here a folder at the lock file's name) the study opens all the same,
// and the user is told once that another program could open it too.
TEST_F(StudyFileOwnershipTest, AStudyOpenedWithoutItsLockSaysSoOnce)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    ASSERT_TRUE(QDir().mkdir(TStudyFileOwner::LockFileName(study)));
    TFormPrinc &window = Start();
    ExpectToldOnceAtTheOpen(study,
                            QStringLiteral("No se ha podido reservar el estudio para este "
                                           "programa: otro programa podría abrirlo a la vez:\n") +
                                study);
    EXPECT_EQ(window.LockedStudyFile(), QString());
    PressKey(Qt::Key_F4, Qt::AltModifier);
    ASSERT_FALSE(window.isVisible());
    EXPECT_TRUE(QFileInfo(TStudyFileOwner::LockFileName(study)).isDir());
}

// A backup copy is offered only where it can be the study's own copy, left by a program that no
// longer runs: not a link (whose file would be read into the study, or filled with it), nor a
// copy without a record that another study of the folder could own; then the user is told why
// the study has no copy.
TEST_F(StudyFileOwnershipTest, TheBackupCopyQuestionComesOnlyForACopyThatCanBeTheStudysOwn)
{
    const QString study = File(QStringLiteral("e.kvt"));
    const QString copy = File(QStringLiteral("e.cps"));
    const QString notes = File(QStringLiteral("notas.txt"));
    const QString noCopy = QStringLiteral("El estudio no tendrá copia de seguridad: su nombre lo "
                                          "ocupa otro archivo:\n") +
                           copy;
    struct Case
    {
        const char *name;
        std::function<void()> leave;
        const char *answer; // to the backup-copy question; "" when it must not come
        QString box;        // the one message box; "" for none
        int recordsLeft;    // in the copy after the study closed: -1 a link, 0 nothing
    };
    const Case cases[] = {
        {"a link to a file of the user's, its record naming the study",
         [&] {
             ASSERT_TRUE(QFile::link(notes, copy));
             ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
         },
         "", noCopy, -1},
        {"a relative link",
         [&] {
             ASSERT_TRUE(QFile::link(QStringLiteral("notas.txt"), copy));
             ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
         },
         "", noCopy, -1},
        {"a copy without a record, the study's only",
         [&] { WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5); }, "&No", QString(), 0},
        {"a copy without a record that another study could own",
         [&] {
             WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
             WriteStudyFile(File(QStringLiteral("e.kvt4")), {QStringLiteral("EDAD")}, 1);
         },
         "", noCopy, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_files.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_files.path()));
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
        vexaldrin::test::WriteBytes(notes, "mis notas");
        c.leave();
        const QByteArray studyBytes = FileBytes(study);
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        // "Sí" would be the default for a copy as new as its study: it is never asked here.
        OpenThroughTheDialog(study, QString::fromUtf8(c.answer));
        window.FinishBackupCopy();
        QStringList shown;
        for (const auto &box : boxes.Boxes())
            shown << box.text;
        EXPECT_EQ(shown, c.box.isEmpty() ? QStringList() : QStringList{c.box});
        EXPECT_EQ(window.WindowFileName(), study);
        EXPECT_EQ(StudyRecordCount(), 2);
        PressKey(Qt::Key_F4, Qt::AltModifier);
        ASSERT_FALSE(window.isVisible());
        m_window.reset();
        EXPECT_EQ(FileBytes(study), studyBytes);
        EXPECT_EQ(FileBytes(notes), QByteArray("mis notas"));
        // A copy that was offered and taken over goes with the study; one left alone stays.
        EXPECT_EQ(QFileInfo(copy).isSymLink(), c.recordsLeft == -1);
        if (c.recordsLeft > 0) {
            const std::unique_ptr<TEstudi> left = ReadStudy(copy);
            ASSERT_NE(left, nullptr);
            EXPECT_EQ(left->RecordCount(), c.recordsLeft);
        } else if (c.recordsLeft == 0) {
            EXPECT_FALSE(QFileInfo::exists(copy));
        }
    }
}

// A file at the backup copy's name that does not read as a study (a file of the user's, with or
// without a record naming the study) is no copy: no question, so no "Sí" can put it in the
// study's place and no "No" can replace it; the study and the file stay byte for byte, and the
// user is told once.
TEST_F(StudyFileOwnershipTest, AFileAtTheCopysNameThatIsNoStudyIsNeverOfferedAndBothFilesStay)
{
    const QString study = File(QStringLiteral("small.kvt"));
    const QString copy = File(QStringLiteral("small.cps"));
    const QByteArray junk("notas de la reunion 12345");
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record ? "with a record naming the study" : "without a record");
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
        vexaldrin::test::WriteBytes(copy, junk);
        QFile::remove(BackupCopyRecordName(copy));
        if (record) {
            ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
        }
        const QByteArray studyBytes = FileBytes(study);
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        OpenThroughTheDialog(study);
        window.FinishBackupCopy();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Copia de seguridad"));
        EXPECT_EQ(boxes.Last().text, QStringLiteral("El estudio no tendrá copia de seguridad: su "
                                                    "nombre lo ocupa otro archivo:\n") +
                                         copy);
        EXPECT_EQ(window.WindowFileName(), study);
        EXPECT_EQ(StudyRecordCount(), 3);
        EXPECT_EQ(FileBytes(study), studyBytes);
        EXPECT_EQ(FileBytes(copy), junk);
        // Saved: the study is written, the file at the copy's name is not touched.
        StudySetCellText(0, 0, QStringLiteral("7"));
        ASSERT_TRUE(window.SaveStudy(true));
        EXPECT_EQ(FileBytes(copy), junk);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        PressKey(Qt::Key_F4, Qt::AltModifier);
        ASSERT_FALSE(window.isVisible());
        m_window.reset();
        EXPECT_EQ(FileBytes(copy), junk);
    }
}

// Two computers on one shared folder whose locks do not reach each other: the copy another
// computer's program made counts as left behind, and the question says whose it is and, when
// the study was saved after the copy was made, says so with "&No" as the answer Enter gives.
TEST_F(StudyFileOwnershipTest, TheBackupCopyQuestionNamesTheCopysMakerAndALaterSaveOfTheStudy)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    vexaldrin::FileMaker maker;
    maker.user = QStringLiteral("ana");
    maker.host = QStringLiteral("otro-equipo");
    maker.pid = 4242;
    maker.started = 77;
    maker.boot = QStringLiteral("arranque-del-otro-equipo");
    maker.since = QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0), Qt::UTC);
    const QString made = QStringLiteral("La copia la hizo ana en el equipo otro-equipo el ") +
                         vexaldrin::MomentText(maker.since.toLocalTime()) + QLatin1Char('.');
    const QString savedSince = QStringLiteral("El estudio se ha guardado después de hacerse la "
                                              "copia: cargarla desharía lo guardado desde "
                                              "entonces.");
    struct Case
    {
        const char *name;
        bool studySavedLater;
        const char *defaultButton;
        int records; // after Enter: 201 the study's, 200 the copy's
    };
    const Case cases[] = {
        {"the study saved after the copy", true, "&No", 201},
        {"the copy newer than the study", false, "&Sí", 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 201);
        WriteStudyFile(copy, {QStringLiteral("EDAD")}, 200);
        ASSERT_TRUE(RecordBackupCopy(study, maker));
        const QDateTime copyTime = QDateTime::currentDateTime().addSecs(-600);
        for (const auto &[file, when] :
             {std::pair{copy, copyTime},
              std::pair{study, copyTime.addSecs(c.studySavedLater ? 300 : -300)}}) {
            QFile handle(file);
            ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
            ASSERT_TRUE(handle.setFileTime(when, QFileDevice::FileModificationTime));
        }
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Copia de seguridad"), [&](QWidget *dialog) {
            const auto label = [dialog](const char *name) {
                return dialog->findChild<QLabel *>(QString::fromLatin1(name));
            };
            QLabel *maker = label("labelAutorCopia");
            QLabel *later = label("labelGuardadoDespues");
            ASSERT_NE(maker, nullptr);
            ASSERT_NE(later, nullptr);
            EXPECT_TRUE(maker->isVisibleTo(dialog));
            EXPECT_EQ(maker->text(), made);
            EXPECT_EQ(later->isVisibleTo(dialog), c.studySavedLater);
            if (c.studySavedLater) {
                EXPECT_EQ(later->text(), savedSince);
            }
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_Return);
        });
        EXPECT_TRUE(window.OpenStudyFile(study, 0));
        EXPECT_TRUE(answerer.AllAnswered());
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].defaultButton, QString::fromUtf8(c.defaultButton));
        EXPECT_EQ(StudyRecordCount(), c.records);
        EXPECT_EQ(ReadStudy(study)->RecordCount(), c.records);
        window.close();
        m_window.reset();
    }
}

// Two names of one file (hard links): the lock is taken by one of them only, so another program
// that opens the study by the other name is not seen. The user is told once, at the open.
TEST_F(StudyFileOwnershipTest, AStudyWithTwoNamesOnTheDiskIsSaidSoOnceAtTheOpen)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString second = File(QStringLiteral("segunda.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    ASSERT_EQ(::link(QFile::encodeName(study).constData(), QFile::encodeName(second).constData()),
              0);
    Start();
    ExpectToldOnceAtTheOpen(study,
                            QStringLiteral("El archivo del estudio tiene 2 nombres en el disco "
                                           "(enlaces físicos): otro programa que lo abra por otro "
                                           "de ellos no verá que este lo tiene abierto, y lo que "
                                           "se guarde aquí solo llegará a este nombre:\n") +
                                study);
}

namespace {

// What the program run as a normal user prints once its check is done.
constexpr char kCheckedMark[] = "NORMAL-USER-CHECKED";

QStringList BoxLines(const MessageBoxRecorder &boxes)
{
    QStringList lines;
    for (const auto &box : boxes.Boxes())
        lines << box.caption + QStringLiteral(": ") + box.text;
    return lines;
}

// Runs this test program again as a user whom file permissions bind ("nobody" when the tests
// run as root): a main window of its own, with the check `what` names ("read-only" or "sticky",
// then its files). True when the check held.
bool RunWindowAsNormalUser(const QStringList &what)
{
    ChildTestProcess child(QStringLiteral("NormalUserProgram.*"),
                           QStringLiteral("VEXALDRIN_TEST_NORMAL_USER"),
                           what.join(QLatin1Char('\n')), true);
    return child.WaitForMark(kCheckedMark) && child.End();
}

// A study in a folder the user may not write: one box at the open, then "&Guardar" asks for
// another name, where the work is kept.
bool CheckReadOnlyFolderStudy(TFormPrinc &window, const QString &study, const QString &kept)
{
    using vexaldrin::test::Check;
    MessageBoxRecorder boxes;
    FileDialogRecorder dialogs;
    dialogs.AnswerSave(kept);
    bool held = Check(window.OpenStudyFile(study, 0), "opened");
    held &= Check(BoxLines(boxes) ==
                      QStringList{QStringLiteral("Abrir estudio: No se puede escribir en la "
                                                 "carpeta del estudio: el estudio se abre como de "
                                                 "sólo lectura, y lo que se cambie se guarda con "
                                                 "\"Guardar como...\" en otra carpeta:\n") +
                                  QFileInfo(study).absolutePath()},
                  "told once that the folder cannot be written");
    held &= Check(window.LockedStudyFile().isEmpty(), "no lock");
    StudySetCellText(0, 0, QStringLiteral("7"));
    held &= Check(window.SaveStudy(true), "saved");
    held &= Check(dialogs.Requests().size() == 1, "under another name");
    held &= Check(boxes.Boxes().size() == 1, "nothing more said");
    held &= Check(window.WindowFileName() == kept, "the study is the one kept");
    const std::unique_ptr<TEstudi> written = ReadStudy(kept);
    held &= Check(written && written->GetCellText(0, 0) == QStringLiteral("7"), "the work is kept");
    window.close();
    return held;
}

// Another user's study in a folder that lets only a file's owner replace it: the save says why
// and everything typed stays.
bool CheckStickyFolderStudy(TFormPrinc &window, const QString &study)
{
    using vexaldrin::test::Check;
    MessageBoxRecorder boxes;
    bool held = Check(window.OpenStudyFile(study, 0), "opened");
    window.FinishBackupCopy();
    held &= Check(boxes.Boxes().empty(), "nothing said at the open");
    StudySetCellText(0, 0, QStringLiteral("7"));
    held &= Check(!window.SaveStudy(true), "not saved");
    held &= Check(BoxLines(boxes) ==
                      QStringList{QStringLiteral("Guardar: No se puede guardar: la carpeta solo "
                                                 "deja sustituir el archivo a su propietario, que "
                                                 "es otro usuario\n") +
                                  study},
                  "the save says why");
    held &= Check(StudyModified(), "the study is still to be saved");
    held &= Check(CurrentStudy()->GetCellText(0, 0) == QStringLiteral("7"), "what was typed stays");
    boxes.Answer(vexaldrin::IdNo);
    window.close();
    return held;
}

} // namespace

// Run only by the tests below, as the program of a normal user.
TEST(NormalUserProgram, RunsTheCheckItIsGiven)
{
    const QStringList what =
        qEnvironmentVariable("VEXALDRIN_TEST_NORMAL_USER").split(QLatin1Char('\n'));
    if (what.size() < 2)
        GTEST_SKIP() << "only runs as the program of a normal user";
    QTemporaryDir installDir;
    qputenv("VEXALDRIN_INSTALL_DIR", installDir.path().toUtf8());
    ResetCurrentStudy();
    bool held = false;
    {
        TFormPrinc window({}, QDir::currentPath());
        window.show();
        for (int i = 0; i < 200 && window.StartTimer().isActive(); ++i)
            QTest::qWait(5);
        window.MinuteTimer().stop();
        if (what.at(0) == QStringLiteral("read-only") && what.size() == 3)
            held = CheckReadOnlyFolderStudy(window, what.at(1), what.at(2));
        else if (what.at(0) == QStringLiteral("sticky"))
            held = CheckStickyFolderStudy(window, what.at(1));
    }
    EXPECT_TRUE(held);
    vexaldrin::test::SignalMarkAndWaitForTheEnd(kCheckedMark);
    ResetCurrentStudy();
}

// The examples of the package lie in a folder a user may not write: the study opens read-only
// and the user hears that once; "&Guardar" then asks for another name, and nothing is written
// beside the study.
TEST_F(StudyFileOwnershipTest, AStudyInAFolderThatCannotBeWrittenOpensReadOnlySaidOnce)
{
    SharedFolder shared;
    ASSERT_TRUE(shared.IsValid());
    const QString examples = shared.FilePath(QStringLiteral("examples"));
    const QString study = examples + QStringLiteral("/hogar.kvt");
    ASSERT_TRUE(QDir().mkdir(examples));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    ASSERT_EQ(::chmod(QFile::encodeName(examples).constData(), 0755), 0);
    const QByteArray studyBytes = FileBytes(study);
    EXPECT_TRUE(RunWindowAsNormalUser(
        {QStringLiteral("read-only"), study, shared.FilePath(QStringLiteral("hogar.kvt"))}));
    EXPECT_EQ(QDir(examples).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("hogar.kvt")});
    EXPECT_EQ(FileBytes(study), studyBytes);
    const std::unique_ptr<TEstudi> kept = ReadStudy(shared.FilePath(QStringLiteral("hogar.kvt")));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetCellText(0, 0), QStringLiteral("7"));
}

// A shared folder with the sticky bit lets only a file's owner replace it: another user's study
// there cannot be saved by putting the new file in its place. The save says why and everything
// typed stays in the open study.
TEST_F(StudyFileOwnershipTest, AnotherUsersStudyInAStickyFolderIsNotSavedAndTheSaveSaysWhy)
{
    SharedFolder sticky;
    ASSERT_TRUE(sticky.IsValid());
    ASSERT_EQ(::chmod(QFile::encodeName(sticky.Path()).constData(), 01777), 0);
    const QString study = sticky.FilePath(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    // Anybody may write the file; only its owner may replace it.
    ASSERT_EQ(::chmod(QFile::encodeName(study).constData(), 0666), 0);
    const QByteArray studyBytes = FileBytes(study);
    EXPECT_TRUE(RunWindowAsNormalUser({QStringLiteral("sticky"), study}));
    EXPECT_EQ(FileBytes(study), studyBytes);
    EXPECT_EQ(vexaldrin::test::SavingFiles(sticky.Path()), QStringList());
}
