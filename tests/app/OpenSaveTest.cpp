/*
 * Drives the main window through opening, saving, Save As, recent files, autosave and the
 * background backup copy, then checks the results on disk and in the window. The fixture starts
 * the window with its minute timer stopped, so each autosave minute comes only from an explicit
 * AutosaveMinuteTick. The recent list is read back from the settings values Fitxer1 to Fitxer9
 * under Internes. Recorders capture and answer the file dialogs, message boxes and progress
 * display, and ModalDialogAnswerer answers the real backup-copy dialog. BackgroundCopyGate holds
 * the copy back so tests can act while it runs; FinishBackupCopy or WaitForTheBackupCopy let it
 * end before files are compared.
 */
#include "app/BackupCopy.h"
#include "app/FRDlgCopiaSeg.h"
#include "app/FRInfEst.h"
#include "app/FRPrinc.h"
#include "app/StudyFileNames.h"
#include "ModalDialogAnswerer.h"
#include "support/FileDialogRecorder.h"
#include "support/FilesOnDisk.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/StudyFileSupport.h"

#include "model/support/BarPro.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "model/support/Registry.h"
#include "model/kinds/Variable.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/LockFile.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"
#include "platform/SettingsStore.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using vexaldrin::test::BackgroundCopyGate;
using vexaldrin::test::FileBytes;
using vexaldrin::test::FileDialogRecorder;
using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::NewStudyWindowFixture;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;
using vexaldrin::test::ReadStudy;
using vexaldrin::test::ResetCurrentStudy;
using vexaldrin::test::SavingFiles;
using vexaldrin::test::WriteBytes;
using vexaldrin::test::WriteStudyFile;

namespace {

// Settings section holding the recent-file values Fitxer1 to Fitxer9 that RecentValues reads.
const QString kInternes = QStringLiteral("Internes");

// Now() always returns the moment given, so a name built from the date and time is known in
// advance. It is installed with ScopedClock.
class FixedClock final : public vexaldrin::ClockService
{
public:
    explicit FixedClock(QDateTime when) : m_when(std::move(when)) {}
    QDateTime Now() override { return m_when; }

private:
    QDateTime m_when;
};

class OpenSaveTest : public NewStudyWindowFixture
{
protected:
    // The timer is stopped right after start, so counts such as MinuteCount move only when a test
    // ticks.
    TFormPrinc &Start()
    {
        TFormPrinc &window = MainWindowFixture::Start();
        window.MinuteTimer().stop(); // the tests tick the minutes themselves
        return window;
    }

    QString File(const QString &name) const { return m_files.filePath(name); }

    // The text is compared as written, with its '&'; nullptr when the menu has no such item.
    QAction *FileMenuItem(const QString &text) const
    {
        for (QAction *action : m_window->FileMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    // A recent entry is recognised by a digit in its second character, as in "&1 name". Only
    // visible actions count, so unused slots are left out.
    QStringList RecentItems() const
    {
        QStringList items;
        for (QAction *action : m_window->FileMenu()->actions()) {
            if (action->isVisible() && action->text().size() > 1 &&
                action->text().at(1).isDigit())
                items.append(action->text());
        }
        return items;
    }
    // The list always has nine entries in Fitxer1 to Fitxer9 order, so tests can index it or
    // compare whole slices.
    QStringList RecentValues() const
    {
        QStringList values;
        for (int i = 1; i <= 9; ++i)
            values.append(ReadRegistryString(kInternes, QStringLiteral("Fitxer%1").arg(i)));
        return values;
    }
    // The tool button must exist under that object name; the result of findChild is used
    // unchecked.
    void ClickImage(const char *name)
    {
        m_window->findChild<QToolButton *>(QString::fromLatin1(name))->click();
    }

    // A fresh temporary folder per fixture, so each test starts with no studies, copies or
    // leftovers.
    QTemporaryDir m_files;
};

TEST_F(OpenSaveTest, OpeningThroughTheDialogFillsTheWindowAndKeepsABackupCopy)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD"), QStringLiteral("PESO")}, 3, 1);
    TFormPrinc &window = Start();
    FileDialogRecorder dialogs;
    dialogs.AnswerOpen(study);
    ProgressRecorder progress;
    MessageBoxRecorder boxes;
    // The click goes through the recorded open dialog, which answers with the study; no message
    // box may appear on the way.
    ClickImage("ImageObrir");

    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Abrir estudio"));
    EXPECT_EQ(dialogs.Requests()[0].filters,
              QStringList{QStringLiteral("Estudios Zelvan Sivtrel (*.kvt)")});
    EXPECT_TRUE(boxes.Boxes().empty());
    QStringList captions;
    for (const ProgressEvent &event : progress.Events()) {
        if (event.kind == ProgressEvent::Kind::Show)
            captions.append(event.caption);
    }
    EXPECT_TRUE(captions.contains(QStringLiteral("Creando la estructura o árbol del estudio")));
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - encuesta.kvt"));
    EXPECT_EQ(window.WindowFileName(), study);
    // The copy is made in the background, so it has to end before its bytes are compared with the
    // study's.
    window.FinishBackupCopy();
    EXPECT_EQ(FileBytes(File(QStringLiteral("encuesta.cps"))), FileBytes(study));
    EXPECT_EQ(RecentValues().at(0), study);
    // After one open the menu shows one entry: "&1 " followed by the shortened name.
    EXPECT_EQ(RecentItems(), QStringList{QStringLiteral("&1 ") + ShortRecentName(study)});
    EXPECT_EQ(window.VariableTable()->VariableGrid()->model()->rowCount(), 2);
    EXPECT_EQ(StudyCellText(2, 0), QStringLiteral("3"));
    EXPECT_EQ(window.SelectionPanel()->text(), QStringLiteral("Sel 3/3"));
    // The Variables node is filled with both variables but left collapsed after an open.
    EXPECT_FALSE(window.VariablesNode()->isExpanded());
    ASSERT_EQ(window.VariablesNode()->childCount(), 2);
    EXPECT_EQ(window.VariablesNode()->child(1)->text(0), QStringLiteral("PESO"));
    // The weighting colour follows once the window's queue has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.WeightingPanel()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(OpenSaveTest, AStudyNamedByBytesThatAreNoUtf8OpensFromTheCommandLineWithoutAName)
{
    // A name written on another system: "encuesta" + 'ñ' in Windows-1252.
    const QString spelt = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(spelt, {QStringLiteral("EDAD"), QStringLiteral("PESO")}, 3);
    // The name is assembled as bytes so the non-UTF-8 byte reaches the file system unchanged.
    // std::rename then moves the written study onto it.
    QByteArray raw = QFile::encodeName(File(QStringLiteral("encuesta")));
    raw += "\xf1.kvt";
    ASSERT_EQ(std::rename(QFile::encodeName(spelt).constData(), raw.constData()), 0);
    // Qt cannot name the file to remove it with its folder.
    const auto removeRaw = qScopeGuard([&raw] { std::remove(raw.constData()); });
    // The file is read with stdio, since Qt cannot name it, to show it holds data before the
    // window opens it.
    const QByteArray before = [&] {
        QByteArray bytes;
        if (FILE *file = std::fopen(raw.constData(), "rb")) {
            char block[4096];
            for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
                bytes.append(block, qsizetype(n));
            std::fclose(file);
        }
        return bytes;
    }();
    ASSERT_FALSE(before.isEmpty());
    char program[] = "vexaldrin";
    // argv ends with a null entry, as a real command line does; argc is 2.
    char *argv[] = {program, raw.data(), nullptr};

    MessageBoxRecorder boxes;
    TFormPrinc &window = MainWindowFixture::Start(vexaldrin::ProgramArguments(2, argv));
    window.MinuteTimer().stop();

    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_EQ(StudyVariableCount(), 2);
    EXPECT_EQ(StudyCellText(2, 0), QStringLiteral("3"));
    // No text names the file: the study has no name, so that a save asks for one, and the
    // file gets no backup copy and no place among the recent files.
    EXPECT_EQ(window.WindowFileName(), QStringLiteral("(Sin título)"));
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - (Sin título)"));
    EXPECT_EQ(CurrentStudy()->FilePath(), QStringLiteral("(Sin título)"));
    EXPECT_EQ(RecentValues().at(0), QString());
    std::vector<std::string> entries;
    // std::filesystem keeps the raw name bytes. Listing the folder shows the file still has its
    // name and nothing, such as a backup copy, was made beside it.
    for (const auto &entry : std::filesystem::directory_iterator(m_files.path().toStdString()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"encuesta\xf1.kvt"});
}

TEST_F(OpenSaveTest, AMissingFileIsReportedAndNothingChanges)
{
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    const QString missing = File(QStringLiteral("no.kvt"));
    // The second argument is 0 for studies throughout these tests and 1 for the old-format .dat
    // files.
    EXPECT_FALSE(window.OpenStudyFile(missing, 0));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir archivo"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("No existe el archivo ") + missing);
    EXPECT_EQ(window.WindowFileName(), QStringLiteral("(Sin título)"));
}

TEST_F(OpenSaveTest, ADamagedFileLeavesThePreviousStudyWhichStillSavesToItsOwnFile)
{
    const QString study = File(QStringLiteral("bueno.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
    QByteArray damagedBytes = FileBytes(study);
    // Half the bytes of a valid study make a damaged one.
    damagedBytes.truncate(damagedBytes.size() / 2);
    const QString damaged = File(QStringLiteral("roto.kvt"));
    WriteBytes(damaged, damagedBytes);

    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // The previous study is edited and marked modified, so the test can show both survive the
    // failed open.
    StudySetCellText(1, 0, QStringLiteral("77"));
    SetStudyModified(true);

    MessageBoxRecorder boxes;
    EXPECT_FALSE(window.OpenStudyFile(damaged, 0));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir estudio"));
    // The reason comes after the file (the reasons are told apart in MainWindowUseTest).
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("No se puede abrir el estudio\n") +
                                             damaged + QLatin1Char('\n')));
    EXPECT_EQ(window.WindowFileName(), study);
    EXPECT_EQ(StudyVariableCount(), 1);
    EXPECT_EQ(StudyCellText(1, 0), QStringLiteral("77"));
    EXPECT_TRUE(StudyModified());
    // The previous study's copy is made beside the window's work; it still ends.
    window.FinishBackupCopy();
    EXPECT_TRUE(QFile::exists(File(QStringLiteral("bueno.cps"))));
    // No copy is made for the file that failed to open.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("roto.cps"))));
    EXPECT_EQ(FileBytes(damaged), damagedBytes);

    // The save still goes to bueno.kvt, not to the damaged file.
    EXPECT_TRUE(window.SaveStudy(true));
    const auto saved = ReadStudy(study);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetCellText(1, 0), QStringLiteral("77"));
}

TEST_F(OpenSaveTest, AFileThatIsNoStudyFileIsNotOpened)
{
    const QString other = File(QStringLiteral("datos.txt"));
    WriteBytes(other, "1 2 3\n");
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    EXPECT_FALSE(window.OpenStudyFile(other, 0));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("No se puede abrir el estudio\n") + other +
                                     QStringLiteral("\nEl archivo no es un estudio o su formato "
                                                    "es desconocido."));
    EXPECT_EQ(window.WindowFileName(), QStringLiteral("(Sin título)"));
    // A file refused as no study gets no backup copy either.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("datos.cps"))));
}

TEST_F(OpenSaveTest, ABackupCopyFoundAtOpenIsLoadedIgnoredOrKeptAsTheUserSays)
{
    struct Case
    {
        const char *button; // "" closes the dialog by its frame
        bool opened;
        int records;        // of the open study
        bool studyReplaced; // the study file now holds the copy
    };
    // "&Sí" loads the copy's 5 records and writes them over the study. "&No" and closing by the
    // frame open the study with its own 2 records. "&Cancelar" opens nothing and leaves the window
    // untitled.
    const std::vector<Case> cases = {
        {"&Sí", true, 5, true},
        {"&No", true, 2, false},
        {"", true, 2, false},
        {"&Cancelar", false, 0, false},
    };
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    for (const Case &c : cases) {
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
        WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
        // The copy is recorded as belonging to the study and left by an ended program; an open
        // that finds such a record asks about the copy.
        ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
        const QByteArray copyBytes = FileBytes(copy);
        const QByteArray studyBytes = FileBytes(study);
        // Each case gets its own current study and window; m_window.reset() at the end of the loop
        // tears the window down.
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        {
            ModalDialogAnswerer answerer;
            // Expect needs a button to press, so the frame case uses ExpectAndHandle and closes
            // the dialog directly.
            if (QString::fromUtf8(c.button).isEmpty())
                answerer.ExpectAndHandle(QStringLiteral("Copia de seguridad"),
                                         [](QWidget *dialog) { dialog->close(); });
            else
                answerer.Expect(QStringLiteral("Copia de seguridad"), QString::fromUtf8(c.button));
            EXPECT_TRUE(window.OpenStudyFile(study, 0)) << c.button;
            EXPECT_TRUE(answerer.AllAnswered()) << c.button;
        }
        EXPECT_EQ(window.WindowFileName(), c.opened ? study : QStringLiteral("(Sin título)"))
            << c.button;
        EXPECT_EQ(StudyRecordCount(), c.records) << c.button;
        // The copy's study, read whole, is written in the study's place by a save.
        if (c.studyReplaced) {
            EXPECT_EQ(ReadStudy(study)->RecordCount(), 5) << c.button;
        } else {
            EXPECT_EQ(FileBytes(study), studyBytes) << c.button;
        }
        // An open study has its backup copy; a cancelled open leaves the old one.
        window.FinishBackupCopy();
        // After an open the copy matches the study file again (for "&Sí" that is the 5-record copy
        // written over it); after "&Cancelar" the old copy is untouched.
        EXPECT_EQ(FileBytes(copy), c.opened ? FileBytes(study) : copyBytes) << c.button;
        m_window.reset();
    }
}

TEST_F(OpenSaveTest, KeepingTheBackupCopyRenamesItWithTheDateAndOpensNothing)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
    WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
    ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
    const QByteArray copyBytes = FileBytes(copy);
    FixedClock clock(QDateTime(QDate(2004, 3, 5), QTime(9, 7, 3)));
    const vexaldrin::ScopedClock useClock(&clock);
    // With the fixed clock the kept name carries day 5, month 3, year 2004 and time 9, 7, 3
    // without leading zeros: "encuesta-532004-973".
    const QString kept = File(QStringLiteral("encuesta-532004-973.kvt"));
    // A file of that name already there is not replaced.
    WriteBytes(kept, "mine");
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    {
        ModalDialogAnswerer answerer;
        answerer.Expect(QStringLiteral("Copia de seguridad"), QStringLiteral("&Guardar Copia"));
        EXPECT_TRUE(window.OpenStudyFile(study, 0));
    }
    // That name is taken, so the copy goes to the same name with "-1" added.
    const QString keptAside = File(QStringLiteral("encuesta-532004-973-1.kvt"));
    EXPECT_EQ(FileBytes(kept), QByteArray("mine"));
    EXPECT_EQ(FileBytes(keptAside), copyBytes);
    EXPECT_FALSE(QFile::exists(copy));
    // A study of its own now, no longer anybody's copy.
    EXPECT_FALSE(QFile::exists(BackupCopyRecordName(copy)));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Recuperación de copias de seguridad"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Copia recuperada:\rNombre original: ") + copy +
                                     QStringLiteral("\rNombre final: ") + keptAside);
    // Keeping the copy opens nothing: the window stays untitled.
    EXPECT_EQ(window.WindowFileName(), QStringLiteral("(Sin título)"));

    // Reopening the open study asks nothing although its copy is there.
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    window.FinishBackupCopy();
    ASSERT_TRUE(QFile::exists(copy));
    // An answerer with nothing expected fails on any box, so an empty Boxes() list shows that no
    // question came.
    ModalDialogAnswerer none;
    EXPECT_TRUE(window.OpenStudyFile(study, 0));
    EXPECT_TRUE(none.Boxes().empty());
}

TEST_F(OpenSaveTest, KeptBackupCopyNamesCarryTheDateAndTimeWithoutLeadingZeros)
{
    const QDateTime when(QDate(2004, 3, 5), QTime(9, 7, 3));
    // Trace: 5 March 2004 at 09:07:03 gives "5", "3", "2004", then "9", "7", "3", joined as
    // "532004" and "973".
    EXPECT_EQ(KeptBackupCopyName(QStringLiteral("/d/encuesta.cps"), when),
              QStringLiteral("/d/encuesta-532004-973.kvt"));
    // Both ".cps" suffixes go, leaving "a". 23:59:00 gives "23590", with the zero seconds written
    // as a single 0.
    EXPECT_EQ(KeptBackupCopyName(QStringLiteral("/d/a.cps.cps"),
                                 QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0))),
              QStringLiteral("/d/a-31122026-23590.kvt"));
}

TEST_F(OpenSaveTest, SaveAsWritesEachFormatAddsTheExtensionAndMovesTheBackupCopy)
{
    struct Case
    {
        int filter;
        const char *question; // "" when none
        std::uint8_t origin;
    };
    const std::vector<Case> cases = {
        {1, "", TPropietats::OriginStream},
        {2, "Al guardar en formato Zelvan Sivtrel 3.0 perderá información\n¿Desea continuar?",
         TPropietats::OriginKvt15},
        {3,
         "Al guardar en formato Zelvan Sivtrel 1.0 perderá información de los saltos si, "
         "valores y tamaño de campo en grabación.\n¿Desea continuar?",
         TPropietats::OriginKvt10},
    };
    const QString first = File(QStringLiteral("primero.kvt"));
    WriteStudyFile(first, {QStringLiteral("EDAD")}, 2);
    for (const Case &c : cases) {
        TFormPrinc &window = Start();
        ASSERT_TRUE(window.OpenStudyFile(first, 0));
        // The target has no extension; ".kvt" is expected to be added whatever the filter.
        const QString target = File(QStringLiteral("copia%1").arg(c.filter));
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(target, c.filter);
        MessageBoxRecorder boxes;
        // Yes answers the format question that filters 2 and 3 raise; filter 1 asks nothing.
        boxes.Answer(vexaldrin::IdYes);
        QAction *saveAs = FileMenuItem(QStringLiteral("Guardar &como..."));
        saveAs->trigger();

        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Guardar como..."));
        // The dialog is pre-filled with the open study's name without folder or extension.
        EXPECT_EQ(dialogs.Requests()[0].fileName, QStringLiteral("primero"));
        EXPECT_EQ(dialogs.Requests()[0].filters.size(), 3);
        if (QString::fromUtf8(c.question).isEmpty()) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar Como"));
            EXPECT_EQ(boxes.Last().text, QString::fromUtf8(c.question));
        }
        const QString written = target + QStringLiteral(".kvt");
        const auto read = ReadStudy(written);
        ASSERT_NE(read, nullptr) << c.filter;
        EXPECT_EQ(read->Properties().FileOrigin, c.origin);
        EXPECT_EQ(read->RecordCount(), 2);
        EXPECT_EQ(CurrentStudy()->Properties().FileOrigin, c.origin);
        EXPECT_EQ(CurrentStudy()->FilePath(), written);
        EXPECT_EQ(window.WindowFileName(), written);
        EXPECT_EQ(RecentValues().at(0), written);
        // The old study's copy primero.cps is gone once the study is saved under the new name.
        EXPECT_FALSE(QFile::exists(File(QStringLiteral("primero.cps"))));
        window.FinishBackupCopy();
        // After the copy ends, the backup copy beside the new file matches it.
        EXPECT_EQ(FileBytes(BackupCopyName(written)), FileBytes(written));
        m_window.reset();
    }
}

// "Guardar como..." in an older format that cannot begin (another save of the file is running,
// the name is too long) says why at once, in one box, as a save of the current format does:
// nothing is built first under "Espere por favor...".
TEST_F(OpenSaveTest, AnOlderFormatsSaveAsThatCannotBeginSaysWhyInOneBoxAtOnce)
{
    const QString first = File(QStringLiteral("primero.kvt"));
    WriteStudyFile(first, {QStringLiteral("EDAD")}, 2);
    const QString busy = File(QStringLiteral("ocupado.kvt"));
    // A 300-character name plus ".kvt" is the too-long case.
    const QString tooLong = File(QString(300, QLatin1Char('n')) + QStringLiteral(".kvt"));
    const QString busyText = QStringLiteral(
        "No se puede guardar: otro programa está guardando el archivo y no ha terminado\n");
    const QString tooLongText =
        QStringLiteral("No se puede guardar: el nombre del archivo es demasiado largo\n");
    struct Case
    {
        int filter;
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {2, busy, busyText + busy},
        {3, busy, busyText + busy},
        {2, tooLong, tooLongText + tooLong},
        {3, tooLong, tooLongText + tooLong},
    };
    // Another save of the file is running all along.
    const vexaldrin::ScopedSaveLockWait shortWait(std::chrono::milliseconds(50));
    // Holding the save lock of "ocupado.kvt" makes every save to it find another save running.
    vexaldrin::LockFile otherSave;
    ASSERT_EQ(otherSave.TryLock(vexaldrin::SavingFile::SaveLockFileName(busy)),
              vexaldrin::LockFile::Outcome::Taken);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(first, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        SCOPED_TRACE(c.target.size());
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(c.target, c.filter);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes); // to the format's question
        ProgressRecorder progress;
        EXPECT_FALSE(window.SaveStudyAs());
        // Two boxes: the format question, answered Yes, then the reason. No progress events means
        // nothing was built before the refusal.
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Guardar Como"));
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar estudio"));
        EXPECT_EQ(boxes.Last().text, c.reason);
        EXPECT_TRUE(progress.Events().empty());
        EXPECT_FALSE(QFile::exists(c.target));
        EXPECT_EQ(window.WindowFileName(), first);
    }
}

TEST_F(OpenSaveTest, SaveAsOverAnExistingFileAsksAndCancelNoAndYesDoWhatTheySay)
{
    const QString study = File(QStringLiteral("a.kvt"));
    const QString other = File(QStringLiteral("b.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    WriteBytes(other, "other");
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    const QString question = QStringLiteral("El fichero ") + other +
                             QStringLiteral(" ya existe\n¿ Desea sobreescribirlo ?");
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(other);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdCancel);
        // Cancel to the overwrite question ends the Save As with nothing written.
        EXPECT_FALSE(window.SaveStudyAs());
        EXPECT_EQ(boxes.Last().text, question);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar Como"));
    }
    {
        // No asks for another name; the dialog is then cancelled.
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(other);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdNo);
        EXPECT_FALSE(window.SaveStudyAs());
        // Two requests: the first dialog and the one No brings back.
        EXPECT_EQ(dialogs.Requests().size(), 2u);
    }
    EXPECT_EQ(FileBytes(other), QByteArray("other"));
    EXPECT_EQ(window.WindowFileName(), study);
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(other);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        EXPECT_TRUE(window.SaveStudyAs());
    }
    EXPECT_NE(ReadStudy(other), nullptr);
    EXPECT_EQ(window.WindowFileName(), other);
    {
        // The file of the window itself is written without a question, and nothing moves.
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(other);
        MessageBoxRecorder boxes;
        // The window's own file is rewritten without the overwrite question.
        EXPECT_TRUE(window.SaveStudyAs());
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    // The file just saved to is first and the study it came from second.
    EXPECT_EQ(RecentValues().mid(0, 2), (QStringList{other, study}));
}

TEST_F(OpenSaveTest, DecliningATabFileOrAnOldFormatQuestionWritesAndChangesNothing)
{
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    const QStringList recent = RecentValues();
    struct Case
    {
        QString name;
        int filter;
    };
    // A .tab name with filter 1 and bare names with filters 2 and 3 each raise a question,
    // answered No.
    for (const Case &c : {Case{File(QStringLiteral("t.tab")), 1}, Case{File(QStringLiteral("v3")), 2},
                          Case{File(QStringLiteral("v1")), 3}}) {
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(c.name, c.filter);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdNo);
        EXPECT_FALSE(window.SaveStudyAs()) << c.name.toStdString();
        // Only the four files already beside the open study remain; nothing was written for the
        // declined target.
        EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files),
                  (QStringList{QStringLiteral("a.cps"), QStringLiteral("a.cps.origen"),
                               QStringLiteral("a.kvt"), QStringLiteral("a.kvt.open.lock")}));
        EXPECT_EQ(window.WindowFileName(), study);
        EXPECT_EQ(RecentValues(), recent);
    }
}

TEST_F(OpenSaveTest, SavingAStudyFromAnOldFileAsksAndWritesTheStreamFormatBesideIt)
{
    const QString old = File(QStringLiteral("viejo.dat"));
    {
        TEstudi study;
        const TCurrentStudyScope scope(&study);
        study.AddVariable(QStringLiteral("EDAD"), 1);
        study.AppendRecord(true);
        // SaveToOldFile writes the old format; the window then reads it with OpenStudyFile(old,
        // 1), giving FileOrigin OriginKvt10.
        ASSERT_TRUE(study.SaveToOldFile(old, false));
    }
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(old, 1));
    ASSERT_EQ(CurrentStudy()->Properties().FileOrigin, TPropietats::OriginKvt10);
    {
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdNo);
        // Declining the format question fails the save and writes nothing.
        EXPECT_FALSE(window.SaveStudy(true));
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar archivo"));
        EXPECT_TRUE(boxes.Last().text.startsWith(
            QStringLiteral("El archivo va a ser guardado en formato versión 4.0,\n")));
    }
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("viejo.kvt"))));
    {
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        EXPECT_TRUE(window.SaveStudy(true));
    }
    // Yes writes the stream format beside the old file, with the same base name and ".kvt", and
    // the window, its recent list and its origin all move to it.
    const QString written = File(QStringLiteral("viejo.kvt"));
    ASSERT_NE(ReadStudy(written), nullptr);
    EXPECT_EQ(CurrentStudy()->Properties().FileOrigin, TPropietats::OriginStream);
    EXPECT_EQ(window.WindowFileName(), written);
    EXPECT_EQ(RecentValues().at(0), written);
    // The backup copy now holds the new file (both are named "viejo.cps").
    EXPECT_EQ(FileBytes(BackupCopyName(written)), FileBytes(written));
}

TEST_F(OpenSaveTest, TheRecordingTypeChosenAfterOpeningIsNotWrittenToTheFile)
{
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // The value set in memory after opening stays in memory but is not what the saved file holds.
    CurrentStudy()->Properties().TipusGrav = 3;
    EXPECT_TRUE(window.SaveStudy(true));
    EXPECT_EQ(ReadStudy(study)->Properties().TipusGrav, 0);
    EXPECT_EQ(CurrentStudy()->Properties().TipusGrav, 3);
}

TEST_F(OpenSaveTest, ClosingAModifiedStudyThatCannotBeSavedKeepsTheWindowOpen)
{
    TFormPrinc &window = Start();
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    SetStudyModified(true);
    FileDialogRecorder dialogs; // cancels the Save As of the untitled study
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdYes);
    // Yes to saving leads to a Save As that the recorder cancels, so the close is refused and the
    // window stays shown.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialogs.Requests().size(), 1u);

    // Yes with a save that works closes.
    const QString target = File(QStringLiteral("nuevo.kvt"));
    dialogs.AnswerSave(target);
    boxes.Answer(vexaldrin::IdYes);
    EXPECT_TRUE(window.close());
    EXPECT_NE(ReadStudy(target), nullptr);
    // No backup copy is left beside the newly saved file once the window has closed.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("nuevo.cps"))));
}

TEST_F(OpenSaveTest, OpenOfAModifiedStudyAsksAndAFailedSaveStopsTheOpen)
{
    const QString next = File(QStringLiteral("otro.kvt"));
    WriteStudyFile(next, {QStringLiteral("X")}, 1);
    Start();
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    SetStudyModified(true);
    FileDialogRecorder dialogs; // the Save As is cancelled
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdYes);
    ClickImage("ImageObrir");
    EXPECT_EQ(boxes.Boxes().at(0).text, QStringLiteral("El estudio ha sido modificado\n¿ Desea guardarlo ?"));
    EXPECT_EQ(dialogs.Requests().size(), 1u); // the Save As only: no open dialog
    // The modified study is still the one shown.
    EXPECT_EQ(StudyVariableCount(), 1);
    EXPECT_EQ(CurrentStudy()->GetVariableName(0), QStringLiteral("EDAD"));
}

TEST_F(OpenSaveTest, RecentFilesRotateWithoutDuplicatesAndShowShortenedLiteralNames)
{
    QStringList studies;
    for (int i = 0; i < 10; ++i) {
        studies.append(File(QStringLiteral("e%1.kvt").arg(i)));
        WriteStudyFile(studies.last(), {QStringLiteral("V")}, 1);
    }
    TFormPrinc &window = Start();
    // Ten opens for nine slots: e0 falls off and e9 is first.
    for (const QString &study : studies)
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
    QStringList expected;
    for (int i = 9; i >= 1; --i)
        expected.append(studies.at(i));
    EXPECT_EQ(RecentValues(), expected);
    EXPECT_EQ(RecentItems().size(), 9);

    // Opening one in the list moves it to the top (names that differ in letter case are other
    // files here: MainWindowUseTest).
    window.AddRecentFile(studies.at(4));
    EXPECT_EQ(RecentValues().at(0), studies.at(4));
    EXPECT_EQ(RecentValues().count(studies.at(4)), 1);
    EXPECT_EQ(RecentValues().at(1), studies.at(9));

    // Position 3 of the menu opens its file.
    SetStudyModified(false);
    const QString third = RecentValues().at(2);
    // Menu positions count from 1, so position 3 is RecentValues().at(2).
    EXPECT_TRUE(window.OpenRecentFile(3));
    EXPECT_EQ(window.WindowFileName(), third);

    // A "&" in a path is shown as itself.
    window.AddRecentFile(QStringLiteral("/a&b.kvt"));
    // The '&' is doubled in the menu text so it is shown rather than taken as a mnemonic.
    EXPECT_EQ(RecentItems().at(0), QStringLiteral("&1 /a&&b.kvt"));

    // A recent file that is gone is reported.
    MessageBoxRecorder boxes;
    window.AddRecentFile(File(QStringLiteral("borrado.kvt")));
    // The call reports true even so; the missing file is told in a box instead.
    EXPECT_TRUE(window.OpenRecentFile(1));
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("No existe el archivo ") + File(QStringLiteral("borrado.kvt")));
}

// The recent entries of earlier runs are never looked at on disk (one on a share that does not
// answer would hold up every open): an entry that is another name of the file opened stays, and
// entries with one path merge. Files added in this run are known: two names of one file merge.
TEST_F(OpenSaveTest, RecentEntriesAreNotLookedAtOnDiskAndEntriesNamingOneFileMerge)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString link = File(QStringLiteral("enlace.kvt"));
    const QString other = File(QStringLiteral("otra.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    ASSERT_TRUE(QFile::link(study, link));
    // The earlier run's list: the link, "otra.kvt" twice, and an empty slot between them.
    const QStringList earlier = {link, other, QString(), other};
    for (qsizetype i = 0; i < earlier.size(); ++i)
        ASSERT_TRUE(WriteRegistryString(kInternes, QStringLiteral("Fitxer%1").arg(i + 1),
                                        earlier.at(i)));
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // Opening the study puts it first. The link stays although it names the same file, and the
    // second "otra.kvt" merges into the first.
    EXPECT_EQ(RecentValues().mid(0, 4), (QStringList{study, link, other, QString()}));
    SetStudyModified(false);
    ASSERT_TRUE(window.OpenStudyFile(link, 0));
    // Both names were opened in this run, so they are known to be one file and merge into the link
    // at the top.
    EXPECT_EQ(RecentValues().mid(0, 3), (QStringList{link, other, QString()}));
}

// A recent list or a last folder that cannot be kept (here a folder stands in the settings
// file's place) is told, once a run.
TEST_F(OpenSaveTest, SettingsThatCannotBeKeptAreToldOnce)
{
    const QString first = File(QStringLiteral("a.kvt"));
    const QString second = File(QStringLiteral("b.kvt"));
    WriteStudyFile(first, {QStringLiteral("EDAD")}, 1);
    WriteStudyFile(second, {QStringLiteral("EDAD")}, 1);
    const QString settings =
        vexaldrin::SettingsStore::FilePath(vexaldrin::SettingsRoot::LocalMachine);
    // A folder standing at the settings file's path makes each write of the settings fail.
    ASSERT_TRUE(QDir().mkpath(settings));
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(window.OpenStudyFile(first, 0));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes().at(0).text,
              QStringLiteral("No se ha podido guardar la configuración del programa:\n") +
                  QDir::toNativeSeparators(settings));
    ASSERT_TRUE(window.OpenStudyFile(second, 0));
    window.close();
    // The second open and the close write the settings again without a second box.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    QDir(settings).removeRecursively();
}

TEST_F(OpenSaveTest, LongRecentPathsKeepTheirFirstFolderAndFileName)
{
    struct Case
    {
        QString path;
        QString shown;
    };
    // Over 30 characters, a path keeps its first folder and file name joined by " ...". The
    // 30-character and relative cases are shown whole.
    const std::vector<Case> cases = {
        {QStringLiteral("/datos/encuestas/2026/mayo/hogares.kvt"),
         QStringLiteral("/datos/ .../hogares.kvt")},
        {QStringLiteral("/abcdefghijklmnopqrstuvwxy.kvt"), QStringLiteral("/abcdefghijklmnopqrstuvwxy.kvt")},
        {QStringLiteral("/abcdefghijklmnopqrstuvwxyz0123.kvt"),
         QStringLiteral("/ .../abcdefghijklmnopqrstuvwxyz0123.kvt")},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456.kvt"),
         QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456.kvt")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortRecentName(c.path), c.shown) << c.path.toStdString();
    // Exactly 30 characters is shown whole.
    const QString thirty = QStringLiteral("/datos/encuestas/") + QString(9, QLatin1Char('x')) +
                           QStringLiteral(".kvt");
    ASSERT_EQ(thirty.size(), 30);
    EXPECT_EQ(ShortRecentName(thirty), thirty);
}

TEST_F(OpenSaveTest, FileKindsComeFromTheExtension)
{
    // The extension is matched without regard to case (".KVT4" gives 2); no extension, a blank
    // name or an extension only in a folder name gives 0.
    const std::vector<std::pair<const char *, int>> cases = {
        {"a.kvt", 1}, {"a.KVT4", 2}, {"a.tab", 5}, {"a.chd", 6}, {"a.bar", 7}, {"a.db", 9},
        {"a.str", 10}, {"a.csv", 11}, {"a.ibm", 12}, {"a.mdb", 13}, {"a.que", 14},
        {"a.xyz", 0}, {"a", 0}, {" ", 0}, {"/d.kvt/a", 0},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(FileKind(QString::fromUtf8(name)), kind) << name;
}

TEST_F(OpenSaveTest, AutosaveWaitsForItsPeriodAndSavesEvenAnUnmodifiedStudy)
{
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // With a period of 3 ticks and the study marked unmodified, the third tick must still write.
    CurrentStudy()->Properties().GuardarAuto = true;
    CurrentStudy()->Properties().GuardarMin = 3;
    StudySetCellText(0, 0, QStringLiteral("9"));
    SetStudyModified(false);
    window.AutosaveMinuteTick();
    window.AutosaveMinuteTick();
    // Two ticks are not the period yet: the file still holds the value it was written with.
    EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("1"));
    window.AutosaveMinuteTick();
    EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("9"));
    // The saving tick resets the count to 0 and the timer stays active.
    EXPECT_EQ(window.MinuteCount(), 0);
    EXPECT_TRUE(window.MinuteTimer().isActive());

    // Off: the minutes restart but nothing is written.
    CurrentStudy()->Properties().GuardarAuto = false;
    StudySetCellText(0, 0, QStringLiteral("8"));
    for (int i = 0; i < 3; ++i)
        window.AutosaveMinuteTick();
    EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("9"));
}

TEST_F(OpenSaveTest, AutosaveOfAnUntitledStudyAsksForANameAndOfAnOldFileAsksTheFormat)
{
    TFormPrinc &window = Start();
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    CurrentStudy()->Properties().GuardarAuto = true;
    CurrentStudy()->Properties().GuardarMin = 1;
    {
        FileDialogRecorder dialogs;
        // The untitled study makes the tick ask for a name; the recorder cancels it.
        window.AutosaveMinuteTick();
        EXPECT_EQ(dialogs.Requests().size(), 1u);
    }
    const QString old = File(QStringLiteral("viejo.dat"));
    // The study is written in old format and reopened from it, so the next tick asks the format
    // question. Yes writes "viejo.kvt" beside the old file.
    ASSERT_TRUE(CurrentStudy()->SaveToOldFile(old, true));
    ASSERT_TRUE(window.OpenStudyFile(old, 1));
    CurrentStudy()->Properties().GuardarAuto = true;
    CurrentStudy()->Properties().GuardarMin = 1;
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdYes);
    window.AutosaveMinuteTick();
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar archivo"));
    EXPECT_NE(ReadStudy(File(QStringLiteral("viejo.kvt"))), nullptr);
    EXPECT_EQ(window.WindowFileName(), File(QStringLiteral("viejo.kvt")));
}

// Ticks the main window's autosave from inside a progress display, as a timer would while a
// long operation runs.
class TickingProgress final : public vexaldrin::ProgressSink
{
public:
    // m_installed installs this sink for the object's lifetime, after m_window is set.
    explicit TickingProgress(TFormPrinc &window)
        : m_window(window), m_installed(this)
    {
    }
    // Each Show ticks the autosave, so a tick lands inside any operation that shows progress.
    void Show(const QString &, int, int) override { m_window.AutosaveMinuteTick(); }
    void SetPosition(int) override {}
    void Close() override {}

private:
    TFormPrinc &m_window;
    vexaldrin::ScopedProgressSink m_installed;
};

TEST_F(OpenSaveTest, AutosaveNeverRunsWhileAStudyIsBeingOpened)
{
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    // With a period of 1, a tick that saved this untitled study would ask for a name, answered
    // with previo.kvt.
    StudyAddVariable(QStringLiteral("PREVIA"), 1);
    CurrentStudy()->Properties().GuardarAuto = true;
    CurrentStudy()->Properties().GuardarMin = 1;
    const QString previous = File(QStringLiteral("previo.kvt"));
    FileDialogRecorder dialogs;
    dialogs.AnswerSave(previous);
    {
        TickingProgress ticking(window);
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
    }
    // No dialog and no previo.kvt: the ticks during the open did not save.
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_FALSE(QFile::exists(previous));
    // The opened file is untouched too; it still holds only EDAD.
    EXPECT_EQ(ReadStudy(study)->VariableCount(), 1);
    EXPECT_EQ(ReadStudy(study)->GetVariableName(0), QStringLiteral("EDAD"));
}

} // namespace

namespace {

// The tree as lines "depth text kind image [index]", in display order.
void DescribeTree(QTreeWidgetItem *node, int depth, QStringList &lines)
{
    // Preorder, depth first. The index field is appended only when the index role holds a value,
    // so nodes without one have four fields.
    QString line = QStringLiteral("%1 %2 %3 %4")
                       .arg(depth)
                       .arg(node->text(0))
                       .arg(node->data(0, kTreeNodeKindRole).toInt())
                       .arg(node->data(0, kTreeNodeImageRole).toInt());
    if (node->data(0, kTreeNodeIndexRole).isValid())
        line += QStringLiteral(" %1").arg(node->data(0, kTreeNodeIndexRole).toInt());
    lines.append(line);
    for (int i = 0; i < node->childCount(); ++i)
        DescribeTree(node->child(i), depth + 1, lines);
}

TEST_F(OpenSaveTest, TheStudyTreeHoldsTheStructureGroupsAndVariablesAndStaysHidden)
{
    TFormPrinc &window = Start();
    StudyAddVariable(QStringLiteral("A"), 1);
    StudyAddVariable(QStringLiteral("B"), VarKind::NumMet);
    StudyAddVariable(QStringLiteral("C"), 1);
    CurrentStudy()->AddGroup(QStringLiteral("G1"), QString());
    CurrentStudy()->SetVariableGroup(1, 0);
    ProgressRecorder progress;
    window.BuildStudyTree(true);

    ASSERT_FALSE(progress.Events().empty());
    EXPECT_EQ(progress.Events().front().caption,
              QStringLiteral("Creando la estructura o árbol del estudio"));
    EXPECT_EQ(progress.Events().front().maximum, 1 + 3 + 8);
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);

    QTreeWidget *tree = window.StudyTree();
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        DescribeTree(tree->topLevelItem(i), 0, lines);
    // A variable's node image is its kind plus 7, as the expected lines use.
    const int integerImage = 1 + 7;
    const int metricImage = VarKind::NumMet + 7;
    // B sits under G1 at depth 3 with index 1. A and C stay directly under Variables, after the
    // group, with indices 0 and 2.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("0 Estructura 0 0"),
                         QStringLiteral("1 Descripción 1 1"),
                         QStringLiteral("1 Variables 2 4"),
                         QStringLiteral("2 G1 10 24 0"),
                         QStringLiteral("3 B 3 %1 1").arg(metricImage),
                         QStringLiteral("2 A 3 %1 0").arg(integerImage),
                         QStringLiteral("2 C 3 %1 2").arg(integerImage),
                         QStringLiteral("1 Bases 4 2"),
                         QStringLiteral("0 Datos 5 3"),
                         QStringLiteral("0 Propiedades 6 1"),
                         QStringLiteral("0 Informe 7 7"),
                         QStringLiteral("0 Ventanas 8 5"),
                     }));
    // The tree is built but not shown; its current item is the first root.
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Estructura"));
    EXPECT_FALSE(window.VariablesNode()->isExpanded());

    // "&Variables" opens the node with all below it, and a rebuild keeps it open.
    window.findChild<QToolButton *>(QStringLiteral("ImageVariables"))->click();
    EXPECT_TRUE(window.VariablesNode()->isExpanded());
    EXPECT_TRUE(window.VariablesNode()->child(0)->isExpanded());
    window.BuildStudyTree(true);
    EXPECT_TRUE(window.VariablesNode()->isExpanded());
    window.findChild<QToolButton *>(QStringLiteral("ImageDatos"))->click();
    EXPECT_FALSE(window.VariablesNode()->isExpanded());
    EXPECT_FALSE(window.VariablesNode()->child(0)->isExpanded());
}

TEST_F(OpenSaveTest, AutosaveDuringALongOperationComesAtTheFirstTickAfterIt)
{
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    CurrentStudy()->Properties().GuardarAuto = true;
    CurrentStudy()->Properties().GuardarMin = 10;
    StudySetCellText(0, 0, QStringLiteral("5"));
    // While the progress bar is open the ticks count past the period, 15 against 10, without
    // saving.
    TformBarPro::Start(QStringLiteral("Largo"), 100);
    for (int minute = 0; minute < 15; ++minute)
        window.AutosaveMinuteTick();
    EXPECT_EQ(window.MinuteCount(), 15);
    EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("1"));
    TformBarPro::Finish();
    // The first tick after Finish saves and resets the count.
    window.AutosaveMinuteTick();
    EXPECT_EQ(ReadStudy(study)->GetCellText(0, 0), QStringLiteral("5"));
    EXPECT_EQ(window.MinuteCount(), 0);
}

TEST_F(OpenSaveTest, TheBundledExampleOpensInTheMainWindow)
{
    const QString example = File(QStringLiteral("household.kvt"));
    // The bundled file is copied into the temporary folder so the open, and its backup copy, touch
    // only the copy.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/household.kvt"), example));
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(window.OpenStudyFile(example, 0));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_GT(StudyVariableCount(), 0);
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - household.kvt"));
    EXPECT_EQ(window.SelectionPanel()->text(),
              QStringLiteral("Sel %1/%1").arg(StudyRecordCount()));
}

} // namespace

namespace {

TEST_F(OpenSaveTest, AStudyFromAnotherFormatIsOfferedASaveBeforeAnotherOpens)
{
    const QString old = File(QStringLiteral("viejo.dat"));
    {
        TEstudi study;
        const TCurrentStudyScope scope(&study);
        study.AddVariable(QStringLiteral("EDAD"), 1);
        ASSERT_TRUE(study.SaveToOldFile(old, true));
    }
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(old, 1));
    // The old file is put first in the recent list, so OpenRecentFile(1) tries to reopen it.
    window.AddRecentFile(old);
    FileDialogRecorder dialogs;
    MessageBoxRecorder boxes;
    // Cancel to the save question stops each open; the toolbar and the recent menu word the
    // question with different spacing.
    boxes.Answer(vexaldrin::IdCancel);
    ClickImage("ImageObrir");
    boxes.Answer(vexaldrin::IdCancel);
    EXPECT_FALSE(window.OpenRecentFile(1));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Cerrar estudio"));
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("El estudio fue abierto con un formato distinto al de Zelvan "
                             "Vexal-drin\n¿Desea guardarlo?"));
    EXPECT_EQ(boxes.Boxes()[1].text,
              QStringLiteral("El estudio fue abierto con un formato distinto al de Zelvan "
                             "Vexal-drin\n¿ Desea guardarlo ?"));
    // No open dialog was shown, and the old study is still the window's file.
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(window.WindowFileName(), old);
}

} // namespace

namespace {

// A save dialog during which the autosave minute comes, as the timer would while it is open.
class TickingSaveDialog final : public vexaldrin::FileDialogService
{
public:
    TickingSaveDialog(TFormPrinc &window, QString answer)
        : m_window(window), m_answer(std::move(answer)), m_install(this)
    {
    }
    // Never used by these tests; an empty name would cancel an open.
    QString OpenFileName(const vexaldrin::FileDialogRequest &) override { return QString(); }
    // The autosave minute is ticked while the dialog counts as open, then the given name is
    // returned with filter 1. shown counts calls, so a second dialog from that tick would read 2.
    QString SaveFileName(const vexaldrin::FileDialogRequest &, int &filter) override
    {
        ++shown;
        m_window.AutosaveMinuteTick();
        filter = 1;
        return m_answer;
    }
    int shown = 0;

private:
    TFormPrinc &m_window;
    QString m_answer;
    vexaldrin::ScopedFileDialogService m_install;
};

TEST_F(OpenSaveTest, AutosaveWaitsWhileTheSaveAsDialogIsOpen)
{
    TFormPrinc &window = Start();
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    CurrentStudy()->Properties().GuardarAuto = true;
    CurrentStudy()->Properties().GuardarMin = 1;
    TickingSaveDialog dialog(window, File(QStringLiteral("nuevo.kvt")));
    EXPECT_TRUE(window.SaveStudyAs());
    // The autosave of the untitled study would have opened a second dialog.
    EXPECT_EQ(dialog.shown, 1);
    // The minute counted during the dialog stays pending, so MinuteCount is 1 after the save.
    EXPECT_EQ(window.MinuteCount(), 1);
}

} // namespace

// ---- the backup copy, made beside the window's work --------------------------------------------

namespace {

// Lets the window's queue run until its backup copy has ended on its own.
void WaitForTheBackupCopy(TFormPrinc &window)
{
    // Up to 1000 waits of 5 ms, about five seconds. If the copy is still running after that, it
    // returns anyway and the caller's checks see the copy unfinished.
    for (int i = 0; i < 1000 && window.BackupCopyRunning(); ++i)
        QTest::qWait(5);
}

} // namespace

TEST_F(OpenSaveTest, TheBackupCopyIsMadeWithoutHoldingUpTheOpenAndHoldsTheFileAsOpened)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    const QString copy = File(QStringLiteral("encuesta.cps"));
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    BackgroundCopyGate gate;
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // The study is shown while its copy is still to be made.
    EXPECT_EQ(window.SelectionPanel()->text(), QStringLiteral("Sel 3/3"));
    // The gate holds the copy, so the study is already shown while no copy exists yet.
    EXPECT_TRUE(window.BackupCopyRunning());
    EXPECT_FALSE(QFile::exists(copy));
    gate.Open();
    WaitForTheBackupCopy(window);
    EXPECT_FALSE(window.BackupCopyRunning());
    EXPECT_EQ(FileBytes(copy), FileBytes(study));
    // The copy must be owner read-write and group and others read-only.
    EXPECT_EQ(QFileInfo(copy).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                  QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(boxes.Boxes().empty());
    // No temporary saving file is left in the folder.
    EXPECT_EQ(SavingFiles(m_files.path()), QStringList());
}

TEST_F(OpenSaveTest, ASaveWhileTheBackupCopyIsBeingMadeWaitsForItSoTheCopyKeepsTheOpenedFile)
{
    const std::vector<const char *> saves = {"Guardar", "autosave", "Guardar como... the same file"};
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    for (const char *save : saves) {
        SCOPED_TRACE(save);
        QFile::remove(copy);
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
        const QByteArray opened = FileBytes(study);
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        // The copy starts only once the save has had all the time it needs to go first.
        const BackgroundCopyGate gate(std::chrono::milliseconds(300));
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        StudySetCellText(0, 0, QStringLiteral("7"));
        SetStudyModified(true);
        const std::string which(save);
        if (which == "Guardar") {
            EXPECT_TRUE(window.SaveStudy(true));
        } else if (which == "autosave") {
            CurrentStudy()->Properties().GuardarAuto = true;
            CurrentStudy()->Properties().GuardarMin = 1;
            window.AutosaveMinuteTick();
        } else {
            FileDialogRecorder dialogs;
            dialogs.AnswerSave(study);
            EXPECT_TRUE(window.SaveStudyAs());
        }
        EXPECT_FALSE(window.BackupCopyRunning());
        // The copy still holds the bytes as opened, not the saved '7', so the copy ran before the
        // save wrote.
        EXPECT_EQ(FileBytes(copy), opened);
        const auto saved = ReadStudy(study);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->GetCellText(0, 0), QStringLiteral("7"));
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(SavingFiles(m_files.path()), QStringList());
        // The window is torn down before the next kind of save starts with a fresh one.
        m_window.reset();
    }
}

TEST_F(OpenSaveTest, ClosingOrOpeningAnotherStudyWhileTheBackupCopyIsBeingMadeStopsIt)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    const QString other = File(QStringLiteral("otra.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
    WriteStudyFile(other, {QStringLiteral("X")}, 1);
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "close" : "open another study");
        QFile::remove(copy);
        QFile::remove(File(QStringLiteral("otra.cps")));
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        BackgroundCopyGate gate;
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        // The close or the new open happens while the gate still holds the first study's copy.
        if (closing)
            EXPECT_TRUE(window.close());
        else
            EXPECT_TRUE(window.OpenStudyFile(other, 0));
        gate.Open();
        // Whatever was still to come of the stopped copy has had time to come.
        QTest::qWait(300);
        window.FinishBackupCopy();
        // The stopped copy wrote nothing; "otra.cps" exists only when another study was opened.
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_EQ(QFileInfo::exists(File(QStringLiteral("otra.cps"))), !closing);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(SavingFiles(m_files.path()), QStringList());
        m_window.reset();
    }
}

TEST_F(OpenSaveTest, OpeningTheSameStudyAgainWhileItsBackupCopyIsBeingMadeLeavesOneWholeCopy)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 4);
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    {
        BackgroundCopyGate gate;
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        // The same file is opened again while its first copy is still held.
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        gate.Open();
        window.FinishBackupCopy();
    }
    // A short wait lets anything left of the first copy land before the copy is compared whole.
    QTest::qWait(50);
    EXPECT_EQ(FileBytes(copy), FileBytes(study));
    EXPECT_EQ(StudyRecordCount(), 4);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(SavingFiles(m_files.path()), QStringList());
}

TEST_F(OpenSaveTest, ABackupCopyThatCannotBeWrittenIsReportedWhenItEnds)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString text =
        QStringLiteral("No se puede realizar una copia de seguridad del archivo ") + study;
    {
        // Reported once the copy has ended on its own: the study file went before the copy
        // could read it...
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        BackgroundCopyGate gate;
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        // The study is removed before the gate opens, so the copy has nothing to read.
        ASSERT_TRUE(QFile::remove(study));
        gate.Open();
        WaitForTheBackupCopy(window);
        // The box comes from the window's queue after the copy ends, so events are processed
        // before counting.
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir archivo"));
        EXPECT_EQ(boxes.Last().text, text);
        m_window.reset();
    }
    {
        // ...or by the save that waits for it.
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        MessageBoxRecorder boxes;
        // With a 100 ms gate the save comes first, waits for the copy, and reports the copy's
        // failure itself.
        const BackgroundCopyGate gate(std::chrono::milliseconds(100));
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        ASSERT_TRUE(QFile::remove(study));
        EXPECT_TRUE(window.SaveStudy(true));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir archivo"));
        EXPECT_EQ(boxes.Last().text, text);
        // No second report comes later from the copy that ended.
        QTest::qWait(50);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        // The save still writes the study from memory although the file had been removed.
        EXPECT_EQ(ReadStudy(study)->RecordCount(), 1);
    }
}

TEST_F(OpenSaveTest, OpeningAStudyRemovesWhatKilledSavesAndBackupCopiesLeftBesideIt)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    // Leftovers are "saving-" plus exactly six characters after the study or copy name. Five or
    // seven characters, another study's name or another suffix are kept.
    const QStringList leftovers = {QStringLiteral("encuesta.kvt.saving-AbC123"),
                                   QStringLiteral("encuesta.cps.saving-XyZ789")};
    const QStringList others = {QStringLiteral("encuesta.cps.saving-AbC12"),
                                QStringLiteral("encuesta.cps.saving-AbC1234"),
                                QStringLiteral("otra.kvt.saving-AbC123"),
                                QStringLiteral("encuesta.cps.bak")};
    for (const QString &name : leftovers + others)
        WriteBytes(File(name), QByteArray(1000, 'x'));
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    window.FinishBackupCopy();
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(File(name))) << name.toStdString();
    for (const QString &name : others)
        EXPECT_TRUE(QFile::exists(File(name))) << name.toStdString();
}

TEST_F(OpenSaveTest, AStudyReachedThroughALinkIsWrittenInTheFileTheLinkPointsTo)
{
    ASSERT_TRUE(QDir(m_files.path()).mkdir(QStringLiteral("datos")));
    const QString real = File(QStringLiteral("datos/real.kvt"));
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    WriteStudyFile(real, {QStringLiteral("EDAD")}, 2);
    WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
    // The link's target is relative and resolves from the link's folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("datos/real.kvt"), study));
    ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    {
        // "&Sí": the copy takes the place of the file the study's link points to.
        ModalDialogAnswerer answerer;
        answerer.Expect(QStringLiteral("Copia de seguridad"), QStringLiteral("&Sí"));
        ASSERT_TRUE(window.OpenStudyFile(study, 0));
        EXPECT_TRUE(answerer.AllAnswered());
    }
    window.FinishBackupCopy();
    EXPECT_TRUE(QFileInfo(study).isSymLink());
    // The 5-record copy went into real.kvt, and the link itself stays a link.
    EXPECT_EQ(ReadStudy(real)->RecordCount(), 5);
    EXPECT_EQ(FileBytes(copy), FileBytes(real));
    EXPECT_EQ(StudyRecordCount(), 5);
    // A save goes to the same file.
    StudySetCellText(0, 0, QStringLiteral("9"));
    EXPECT_TRUE(window.SaveStudy(true));
    EXPECT_TRUE(QFileInfo(study).isSymLink());
    EXPECT_EQ(ReadStudy(real)->GetCellText(0, 0), QStringLiteral("9"));
    EXPECT_TRUE(boxes.Boxes().empty());
    // Closed, the copy and its record go; the study stays a link.
    window.close();
    EXPECT_TRUE(QFileInfo(study).isSymLink());
    // After the close only the link remains in the folder, hidden and system files included; the
    // copy and its record are gone.
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("encuesta.kvt")});
    EXPECT_EQ(QDir(File(QStringLiteral("datos"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("real.kvt")});
}
