// The main window as a user meets it: its title, the data grid's deletion, the boxes of a save
// or an open that did not go through, the folders it starts in, the recent files, the copy to
// removable media and the backup-copy question.

#include "ModalDialogAnswerer.h"
#include "app/BackupCopy.h"
#include "app/EntryForm.h"
#include "app/FRPrinc.h"
#include "app/FRRejilla.h"
#include "app/FloppyBackup.h"
#include "support/FileDialogRecorder.h"
#include "support/FilesOnDisk.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/StudyFileSupport.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/support/Registry.h"
#include "model/format/StudyFileError.h"
#include "model/kinds/Variable.h"
#include "platform/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <unistd.h>

using vexaldrin::test::FileBytes;
using vexaldrin::test::FileDialogRecorder;
using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::NewStudyWindowFixture;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::ResetCurrentStudy;
using vexaldrin::test::WriteBytes;
using vexaldrin::test::WriteStudyFile;

namespace {

// Registry section the tests read the window's saved values from: the recent files as Fitxer1 to
// Fitxer9, the open dialog's folder as UltimDir and the removable-media folder as UnidadA.
const QString kInternes = QStringLiteral("Internes");

// Runs the event loop five times, so events posted while earlier ones were handled (focus changes,
// sub-window activation, title updates) are also delivered before a test checks anything.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The file is opened before setFileTime because QFileDevice::setFileTime works only on an open
// file. A failed ASSERT here returns from this helper only, and the calling test carries on.
void SetModificationTime(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Each test starts its own main window and uses its own temporary folder for the study files it
// writes.
class MainWindowUseTest : public NewStudyWindowFixture
{
protected:
    void TearDown() override
    {
        NewStudyWindowFixture::TearDown();
        // Puts the global flag back to false after the base teardown, so a value set during one
        // test does not carry into the next.
        CalcCentreMode = false;
    }

    // Hides the base Start with the same arguments. It stops the window's minute timer so the
    // timer cannot fire between steps. It also gives the window a fixed size, so grid rows and
    // buttons always land at the same place.
    TFormPrinc &Start(const QStringList &arguments = {})
    {
        TFormPrinc &window = MainWindowFixture::Start(arguments);
        window.MinuteTimer().stop();
        window.resize(1000, 900);
        Settle();
        return window;
    }

    // Full path of a name inside this test's temporary folder; the folder and everything in it go
    // away with the fixture.
    QString File(const QString &name) const { return m_files.filePath(name); }

    // Matches the menu and item texts exactly, '&' mnemonics included, as they appear in the menu
    // bar. When no item matches, it records a non-fatal failure and returns nullptr.
    QAction *MenuItem(const QString &menu, const QString &item) const
    {
        for (QAction *top : m_window->menuBar()->actions()) {
            if (top->text() != menu || !top->menu())
                continue;
            for (QAction *action : top->menu()->actions()) {
                if (action->text() == item)
                    return action;
            }
        }
        ADD_FAILURE() << "no menu item " << item.toStdString();
        return nullptr;
    }
    // Looks up the tool button by its object name and clicks it, which runs its command the way a
    // click on the toolbar does.
    void ClickImage(const char *name) const
    {
        m_window->findChild<QToolButton *>(QString::fromLatin1(name))->click();
    }
    // The nine recent-file entries in slot order, Fitxer1 first. A test compares a slot that holds
    // no file with an empty QString.
    QStringList RecentValues() const
    {
        QStringList values;
        for (int i = 1; i <= 9; ++i)
            values.append(ReadRegistryString(kInternes, QStringLiteral("Fitxer%1").arg(i)));
        return values;
    }

    // Holds every file the tests write, so no test touches files outside it.
    QTemporaryDir m_files;
};

// ---- the title ------------------------------------------------------------------------------

TEST_F(MainWindowUseTest, TheTitleNamesTheOpenStudyWhicheverChildIsActiveOrMaximised)
{
    // Written with two records; only the file name, not its folder, is expected in the caption.
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    Settle();
    const QString caption = QStringLiteral("Zelvan Vexaldrin - encuesta.kvt");
    EXPECT_EQ(window.Caption(), caption);

    // Opening the data grid maximises it in the MDI area, so the frame title gets the child's
    // caption in brackets after the study name.
    MenuItem(QStringLiteral("&Ver"), QStringLiteral("&Datos"))->trigger();
    Settle();
    EXPECT_EQ(window.windowTitle(), caption + QStringLiteral(" - [Tabla de datos]"));
    MenuItem(QStringLiteral("&Ver"), QStringLiteral("&Variables"))->trigger();
    Settle();
    EXPECT_EQ(window.windowTitle(), caption + QStringLiteral(" - [Tabla de variables]"));

    // A child that is no longer maximised adds nothing.
    window.MdiArea()->activeSubWindow()->showNormal();
    // After showNormal the bracketed part goes away and the title is just the caption again.
    Settle();
    EXPECT_EQ(window.windowTitle(), caption);

    // Another study renames the frame whatever the children do.
    const QString other = File(QStringLiteral("otra.kvt"));
    WriteStudyFile(other, {QStringLiteral("EDAD")}, 1);
    // The child is maximised again before the second open, so the expected title keeps "[Tabla de
    // variables]" and only the study name changes to otra.kvt.
    window.MdiArea()->activeSubWindow()->showMaximized();
    ASSERT_TRUE(window.OpenStudyFile(other, 0));
    Settle();
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Zelvan Vexaldrin - otra.kvt - [Tabla de variables]"));
}

// ---- deleting records in the data grid ----------------------------------------------------------

class DataGridDeletionTest : public MainWindowUseTest
{
protected:
    // Opens a study of `records` records and shows its data grid.
    TformRejilla &OpenGrid(int records)
    {
        // The study is written with `records` records in its one variable EDAD.
        const QString study = File(QStringLiteral("registros.kvt"));
        WriteStudyFile(study, {QStringLiteral("EDAD")}, records);
        TFormPrinc &window = Start();
        EXPECT_TRUE(window.OpenStudyFile(study, 0));
        MenuItem(QStringLiteral("&Ver"), QStringLiteral("&Datos"))->trigger();
        Settle();
        // The grid belongs to the window, so the returned reference stays valid only as long as
        // m_window does.
        return *window.DataGrid();
    }
    // The point of a grid row's first cell on the grid's viewport, scrolled into view.
    static QPoint RowPoint(TformRejilla &grid, int row)
    {
        // Column 0 is used for every row, so a click lands on the row's first cell.
        const QModelIndex index = grid.Model()->index(row, 0);
        // Scrolling comes first because visualRect of a row outside the visible area lies outside
        // the viewport, and a click there would miss the row. With 15 records, row 20 may need
        // this.
        grid.View()->scrollTo(index);
        return grid.View()->visualRect(index).center();
    }
    static void Click(TformRejilla &grid, int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Clicks the viewport, not the view, because the view takes its mouse events there.
        QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, modifiers, RowPoint(grid, row));
        Settle();
    }
    // Presses on one row and lets go on another, moving over the rows between as a hand does.
    static void Drag(TformRejilla &grid, int from, int to)
    {
        // Each hand-built move event carries LeftButton as held, so the view treats it as a drag
        // and extends the selection one row at a time, from `from` + 1 up to `to`.
        QWidget *viewport = grid.View()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, RowPoint(grid, from));
        for (int row = from + 1; row <= to; ++row) {
            const QPoint at = RowPoint(grid, row);
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, RowPoint(grid, to));
        Settle();
    }
    // Whether the grid's delete-records button can be pressed, which is how the tests see if the
    // selection holds any record.
    static bool DeleteEnabled(TformRejilla &grid) { return grid.Button("btnBorReg")->isEnabled(); }
};

TEST_F(DataGridDeletionTest, ASelectionMadeDownwardsPastTheLastRecordDeletesTheExistingOnes)
{
    // 15 records fill indexes 0 to 14, so index 19 lies past the last record.
    TformRejilla &grid = OpenGrid(15);
    // Row 8, then Shift+click on row 20: the current cell moves to row 20, past the records.
    Click(grid, 7);
    Click(grid, 19, Qt::ShiftModifier);
    ASSERT_EQ(grid.View()->currentIndex().row(), 19);
    EXPECT_TRUE(DeleteEnabled(grid));

    // With one confirmation box, rows 8 to 15 (indexes 7 to 14) are deleted: 15 − 8 = 7 records
    // remain, the last holding "7", and the panel shows 7 of 7.
    MessageBoxRecorder boxes;
    grid.Button("btnBorReg")->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("¿ Está seguro que desea borrar los registros ?"));
    EXPECT_EQ(StudyRecordCount(), 7);
    EXPECT_EQ(StudyCellText(6, 0), QStringLiteral("7"));
    EXPECT_EQ(m_window->SelectionPanel()->text(), QStringLiteral("Sel 7/7"));
}

TEST_F(DataGridDeletionTest, DeletingStaysEnabledWhileTheSelectionHoldsARecordFromEitherEnd)
{
    // Seven records fill indexes 0 to 6. Three Shift+Down from index 4 end on index 7, past the
    // last record, but the selection 4–7 still holds records 4, 5 and 6.
    TformRejilla &grid = OpenGrid(7);
    Click(grid, 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    Settle();
    ASSERT_EQ(grid.View()->currentIndex().row(), 7);
    EXPECT_TRUE(DeleteEnabled(grid));

    // Dragging from 5 to 12 keeps records 5 and 6 in the selection, so deleting stays enabled.
    Drag(grid, 5, 12);
    ASSERT_EQ(grid.View()->currentIndex().row(), 12);
    EXPECT_TRUE(DeleteEnabled(grid));

    // A selection begun past the last record and extended back onto the records holds records
    // to delete, by Shift+click as by Shift+Up.
    Click(grid, 9);
    // Anchor at 9, current at 3: the selection 3–9 holds records 3 to 6.
    Click(grid, 3, Qt::ShiftModifier);
    ASSERT_EQ(grid.View()->currentIndex().row(), 3);
    EXPECT_TRUE(DeleteEnabled(grid));
    // A plain move starts again where it lands.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    Settle();
    EXPECT_TRUE(DeleteEnabled(grid));
    // Index 10 holds no record, and a plain click selects only that row, so deletion turns off.
    Click(grid, 10);
    EXPECT_FALSE(DeleteEnabled(grid));
    Click(grid, 8);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ShiftModifier);
    Settle();
    // Anchor 8, current 5: the selection 5–8 holds records 5 and 6.
    ASSERT_EQ(grid.View()->currentIndex().row(), 5);
    EXPECT_EQ(grid.View()->AnchorRow(), 8);
    EXPECT_TRUE(DeleteEnabled(grid));
    // Back past the records, there is nothing to delete.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    Settle();
    // Two Shift+Down from 5 give rows 7–8 with the anchor still at 8. Both lie past index 6, so
    // nothing can be deleted.
    ASSERT_EQ(grid.View()->currentIndex().row(), 7);
    EXPECT_FALSE(DeleteEnabled(grid));
}

// ---- saving ---------------------------------------------------------------------------------

TEST_F(MainWindowUseTest, NoToTheTableLibraryQuestionIsNotReportedAsAFailedSave)
{
    // A study with one record is opened so the window already has a file name to keep.
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    FileDialogRecorder dialogs;
    // The save dialog answers with a name ending in .tab, the extension that brings up the
    // table-library warning.
    dialogs.AnswerSave(File(QStringLiteral("tablas.tab")));
    MessageBoxRecorder boxes;
    // "No" to the warning is the only answer queued.
    boxes.Answer(vexaldrin::IdNo);
    MenuItem(QStringLiteral("&Archivo"), QStringLiteral("Guardar &como..."))->trigger();

    // The warning is the only box: no save error and no "cannot save" box follow the No.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Advertencia"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Se va a guardar con extensión de librería de "
                                                "tablas.\r¿ Desea continuar ?"));
    // Nothing is written under the chosen name, and the window keeps the name of the study it
    // opened.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("tablas.tab"))));
    EXPECT_EQ(window.WindowFileName(), study);
}

TEST_F(MainWindowUseTest, AFailedSaveNamesTheStageThatFailedAndTheFile)
{
    // A folder where the file should go: the finished file cannot take its place.
    ASSERT_TRUE(QDir(m_files.path()).mkpath(QStringLiteral("carpeta.kvt/dentro")));
    // A plain file where its folder should be: nothing can be written.
    WriteBytes(File(QStringLiteral("fichero")), "x");
    // overwriteQuestions counts the boxes shown before the error box; error is the exact text of
    // the box that names the failing stage and the file.
    struct Case
    {
        QString target;
        int overwriteQuestions;
        QString error;
    };
    // carpeta.kvt exists as a folder, so one overwrite question comes first and the final file
    // stage fails. fichero/nuevo.kvt has a plain file as its parent, so no question is asked and
    // the properties stage fails.
    const Case cases[] = {
        {File(QStringLiteral("carpeta.kvt")), 1,
         QStringLiteral("Error al guardar el fichero\n") + File(QStringLiteral("carpeta.kvt"))},
        {File(QStringLiteral("fichero/nuevo.kvt")), 0,
         QStringLiteral("Error al guardar las propiedades del estudio\n") +
             File(QStringLiteral("fichero/nuevo.kvt"))},
    };
    const QString study = File(QStringLiteral("a.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        FileDialogRecorder dialogs;
        dialogs.AnswerSave(c.target);
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes); // the overwrite question, when asked
        MenuItem(QStringLiteral("&Archivo"), QStringLiteral("Guardar &como..."))->trigger();

        // The overwrite questions, then the error box, then "cannot save". For carpeta.kvt that is
        // 1 + 2 = 3 boxes, with the error at index 1; for fichero/nuevo.kvt, 2 boxes, with the
        // error at index 0.
        ASSERT_EQ(boxes.Boxes().size(), std::size_t(c.overwriteQuestions + 2));
        const auto &error = boxes.Boxes()[std::size_t(c.overwriteQuestions)];
        EXPECT_EQ(error.caption, QStringLiteral("Guardar"));
        EXPECT_EQ(error.text, c.error);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar estudio"));
        EXPECT_EQ(boxes.Last().text, QStringLiteral("No se puede guardar el estudio"));
        // After either failure the window still names the study it had open.
        EXPECT_EQ(window.WindowFileName(), study);
    }
}

// ---- opening --------------------------------------------------------------------------------

TEST_F(MainWindowUseTest, AFailedOpenSaysWhyTheFileCouldNotBeRead)
{
    // A good study with three records stays open through the failed opens, so each failure can be
    // seen to leave it in place.
    const QString good = File(QStringLiteral("bueno.kvt"));
    WriteStudyFile(good, {QStringLiteral("EDAD"), QStringLiteral("PESO")}, 3);
    const QByteArray goodBytes = FileBytes(good);

    const QString unknown = File(QStringLiteral("carta.kvt"));
    WriteBytes(unknown, "Querida Marta: ...");
    const QString cut = File(QStringLiteral("cortado.kvt"));
    // The same bytes without their last 20, so the reader runs out of data partway through.
    WriteBytes(cut, goodBytes.left(goodBytes.size() - 20));
    // An older-format file whose variable count is made negative: the reader stops right after
    // the three counts that follow the magic and the empty description, at byte 20.
    const QString old = File(QStringLiteral("viejo.kvt"));
    {
        TEstudi study;
        const TCurrentStudyScope scope(&study);
        study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        study.AppendRecord(true);
        ASSERT_TRUE(study.SaveToOldFile(old, true));
    }
    QByteArray oldBytes = FileBytes(old);
    // These checks fix the byte layout the patch below relies on, so a change to the old-format
    // writer fails here instead of giving a different reason.
    ASSERT_EQ(oldBytes.mid(1, 6), QByteArray("KVT1.5"));
    ASSERT_EQ(oldBytes.at(7), '\0');
    // Only byte 11 changes; the expected reason names byte 20.
    oldBytes[11] = '\x80';
    WriteBytes(old, oldBytes);

    // Where the cut stream file runs out, as the reader finds it on its own.
    TEstudi probe;
    ASSERT_FALSE(probe.Open(cut, true, false));
    ASSERT_NE(probe.ReadError(), nullptr);
    const qint64 cutAt = probe.ReadError()->Offset();
    // The offset must lie after the first bytes and before the cut, so the expected message names
    // a real place in the file.
    ASSERT_GT(cutAt, 6);
    ASSERT_LT(cutAt, goodBytes.size() - 20);

    struct Case
    {
        QString file;
        QString reason;
    };
    // A vector, not an array, so the permission case can be added only where it applies.
    std::vector<Case> cases = {
        {unknown, QStringLiteral("El archivo no es un estudio o su formato es desconocido.")},
        {cut, QStringLiteral("El archivo se acaba antes de tiempo: faltan datos a partir del byte "
                             "%1.")
                  .arg(cutAt)},
        {old, QStringLiteral("El archivo está dañado en el byte 20.")},
    };
    // Only a user that permissions hold back can see the last reason.
    const QString locked = File(QStringLiteral("ajeno.kvt"));
    WriteStudyFile(locked, {QStringLiteral("EDAD")}, 1);
    // Root can read the file whatever its permissions, and a failed setPermissions leaves it
    // readable. In both cases this reason cannot appear, so the case is skipped.
    if (::geteuid() != 0 && QFile::setPermissions(locked, QFile::WriteOwner))
        cases.push_back({locked, QStringLiteral("No tiene permiso para leer el archivo.")});

    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(good, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        MessageBoxRecorder boxes;
        // Each failed open keeps the good study open: same file name, still three records.
        EXPECT_FALSE(window.OpenStudyFile(c.file, 0));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir estudio"));
        // The box text is three lines: the fixed sentence, the file's path, then the reason.
        EXPECT_EQ(boxes.Last().text, QStringLiteral("No se puede abrir el estudio\n") + c.file +
                                         QLatin1Char('\n') + c.reason);
        EXPECT_EQ(window.WindowFileName(), good);
        EXPECT_EQ(StudyRecordCount(), 3);
    }
}

TEST_F(MainWindowUseTest, TheOpenDialogStartsInTheFolderOfTheStudyLastOpenedOrSaved)
{
    // Two separate folders, so the test can tell the one set by opening from the one set by
    // saving.
    ASSERT_TRUE(QDir(m_files.path()).mkpath(QStringLiteral("primera")));
    ASSERT_TRUE(QDir(m_files.path()).mkpath(QStringLiteral("segunda")));
    const QString first = File(QStringLiteral("primera"));
    const QString second = File(QStringLiteral("segunda"));
    const QString study = QDir(first).filePath(QStringLiteral("e.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    const auto canonical = [](const QString &folder) { return QDir(folder).canonicalPath(); };

    Start();
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerOpen(study);
        // The first click opens the study with the queued answer. The second has no answer left,
        // so it is cancelled, and its request shows the folder the dialog started in.
        ClickImage("ImageObrir");
        ClickImage("ImageObrir"); // cancelled
        ASSERT_EQ(dialogs.Requests().size(), 2u);
        // Folders are compared by canonical path, so different spellings of the same folder count
        // as equal.
        EXPECT_EQ(canonical(dialogs.Requests()[1].folder), canonical(first));
    }
    {
        FileDialogRecorder dialogs;
        // Saving into the second folder should move the open dialog's start folder there.
        dialogs.AnswerSave(QDir(second).filePath(QStringLiteral("f.kvt")));
        MenuItem(QStringLiteral("&Archivo"), QStringLiteral("Guardar &como..."))->trigger();
        ClickImage("ImageObrir");
        ASSERT_EQ(dialogs.Requests().size(), 2u);
        EXPECT_EQ(canonical(dialogs.Requests()[1].folder), canonical(second));
    }
    // The next start begins there too.
    ASSERT_TRUE(m_window->close());
    EXPECT_EQ(canonical(ReadRegistryString(kInternes, QStringLiteral("UltimDir"))),
              canonical(second));
    // The window and the current study are both dropped before the next Start, so only what the
    // registry holds can bring back the folder.
    m_window.reset();
    ResetCurrentStudy();
    Start();
    FileDialogRecorder dialogs;
    ClickImage("ImageObrir");
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(canonical(dialogs.Requests()[0].folder), canonical(second));
}

// The file commands' short-cuts, pressed before any menu was ever opened.
TEST_F(MainWindowUseTest, TheFileShortcutsWorkFromTheFirstMomentTheWindowShows)
{
    // Ctrl+A and Ctrl+G on an empty window, then Ctrl+A with the data grid focused, so a key taken
    // by the grid would show up as a missing dialog.
    const struct
    {
        Qt::Key key;
        const char *title;
        bool withStudy;
    } cases[] = {{Qt::Key_A, "Abrir estudio", false},
                 {Qt::Key_G, "Guardar como...", false},
                 {Qt::Key_A, "Abrir estudio", true}};
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        SCOPED_TRACE(c.withStudy ? "started on a study, its data grid in front" : "started empty");
        // Passing the study as an argument opens it at start; the test then expects its data grid
        // to exist.
        TFormPrinc &window = c.withStudy ? Start({study}) : Start();
        window.activateWindow();
        Settle();
        if (c.withStudy) {
            ASSERT_NE(window.DataGrid(), nullptr);
            window.DataGrid()->View()->setFocus();
            Settle();
        }
        FileDialogRecorder dialogs;
        QWidget *focus = QApplication::focusWidget();
        // When nothing has focus, the key goes to the window itself.
        QTest::keyClick(focus ? focus : &window, c.key, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].title, QString::fromUtf8(c.title));
        // Each case gets a fresh window and no current study, so no case depends on an earlier
        // one.
        m_window.reset();
        ResetCurrentStudy();
    }
}

TEST_F(MainWindowUseTest, RecentFilesWhoseNamesDifferOnlyInLetterCaseAreTwoEntries)
{
    // Two files whose names differ only in letter case; their record counts (1 and 2) tell which
    // one was opened.
    const QString upper = File(QStringLiteral("Encuesta.kvt"));
    const QString lower = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(upper, {QStringLiteral("EDAD")}, 1);
    WriteStudyFile(lower, {QStringLiteral("EDAD")}, 2);
    TFormPrinc &window = Start();
    ASSERT_TRUE(window.OpenStudyFile(upper, 0));
    ASSERT_TRUE(window.OpenStudyFile(lower, 0));
    // The most recent file comes first: lower, then upper, then an empty third slot.
    EXPECT_EQ(RecentValues().mid(0, 3), (QStringList{lower, upper, QString()}));

    // Each entry opens its own file.
    MessageBoxRecorder boxes;
    // Entry 2 is the upper-case file; one record confirms that file opened, and it moves to the
    // top of the list.
    ASSERT_TRUE(window.OpenRecentFile(2));
    EXPECT_EQ(window.WindowFileName(), upper);
    EXPECT_EQ(StudyRecordCount(), 1);
    EXPECT_EQ(RecentValues().mid(0, 3), (QStringList{upper, lower, QString()}));
}

// ---- the copy to removable media --------------------------------------------------------------

TEST_F(MainWindowUseTest, TheFirstCopyToRemovableMediaAsksOnceForItsFolderAndKeepsIt)
{
    ForgetArchiverCommand();
    const QString study = File(QStringLiteral("encuesta.kvt"));
    WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
    QTemporaryDir medium;
    // The entry forms offer "Guadar ahora" in column-code keying.
    TFormPrinc &window = Start({QStringLiteral("-CC-")});
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // Opens the entry form from Datos > Registrar, presses Guardar and then Cancelar. AllAnswered
    // checks that the form really came up.
    const auto saveNowInTheEntryForm = [&] {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(TEntryFormBase::Caption, [](QWidget *dialog) {
            auto *form = static_cast<TEntryFormBase *>(dialog);
            ASSERT_TRUE(form->btnGuardar->isVisible());
            form->btnGuardar->click();
            form->btnCancelar->click();
        });
        MenuItem(QStringLiteral("&Datos"), QStringLiteral("&Registrar"))->trigger();
        EXPECT_TRUE(answerer.AllAnswered());
    };
    // The copy keeps the study's base name with a .bak extension and goes into the chosen folder.
    const QString copy = QDir(medium.path()).filePath(QStringLiteral("encuesta.bak"));
    {
        // Cancelling the folder dialog copies nothing and keeps nothing.
        FileDialogRecorder dialogs;
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        boxes.Answer(vexaldrin::IdNo);
        saveNowInTheEntryForm();
        // No folder answer is queued, so the folder dialog is cancelled. UnidadA stays empty and
        // no copy is written.
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].title,
                  QStringLiteral("Carpeta del disco extraíble (unidad A:)"));
        EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("UnidadA")), QString());
        EXPECT_FALSE(QFile::exists(copy));
    }
    {
        FileDialogRecorder dialogs;
        dialogs.AnswerFolder(medium.path());
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        boxes.Answer(vexaldrin::IdNo); // to a question for a disk, were one asked
        saveNowInTheEntryForm();
        EXPECT_EQ(dialogs.Requests().size(), 1u);
        // The chosen folder is stored under UnidadA and used for the copy.
        EXPECT_EQ(ReadRegistryString(kInternes, QStringLiteral("UnidadA")), medium.path());
        EXPECT_TRUE(QFile::exists(copy));
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Crear copia"));
        // The test fixes the exact text, with the path joined straight onto "Fichero" and
        // "creado".
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Fichero") + copy + QStringLiteral("creado"));
    }
    {
        // The folder is known now: no dialog.
        QFile::remove(copy);
        FileDialogRecorder dialogs;
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdYes);
        boxes.Answer(vexaldrin::IdNo);
        saveNowInTheEntryForm();
        // With UnidadA set, no folder dialog is opened again.
        EXPECT_TRUE(dialogs.Requests().empty());
        EXPECT_TRUE(QFile::exists(copy));
    }
}

// ---- the backup-copy question -------------------------------------------------------------------

TEST_F(MainWindowUseTest, TheBackupCopyQuestionShowsBothFilesWithTheirDatesAndEnterKeepsTheNewer)
{
    // studyShown and copyShown are each file's modification time in day/month/year
    // hours:minutes:seconds; defaultButton is the one button expected to be default.
    struct Case
    {
        QDateTime studyTime;
        QDateTime copyTime;
        const char *studyShown;
        const char *copyShown;
        const char *defaultButton;
        int records; // after Enter: 2 the study file's, 5 the copy's
    };
    // Study newer than the copy: "No" is the default and Enter keeps the study's 2 records. Copy
    // newer: "Sí" is the default and Enter loads the copy's 5 records.
    const Case cases[] = {
        // Saved after the copy was made: loading the copy would undo that work.
        {QDateTime(QDate(2024, 3, 5), QTime(10, 30, 0)),
         QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), "05/03/2024 10:30:00", "05/03/2024 09:07:03",
         "&No", 2},
        {QDateTime(QDate(2024, 3, 4), QTime(18, 0, 59)),
         QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), "04/03/2024 18:00:59", "05/03/2024 09:07:03",
         "&Sí", 5},
    };
    const QString study = File(QStringLiteral("encuesta.kvt"));
    const QString copy = File(QStringLiteral("encuesta.cps"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultButton);
        WriteStudyFile(study, {QStringLiteral("EDAD")}, 2);
        WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
        ASSERT_TRUE(RecordBackupCopy(study, vexaldrin::test::EndedProgram()));
        // The times are set after both files are written and the copy is recorded, so neither step
        // can overwrite them.
        SetModificationTime(study, c.studyTime);
        SetModificationTime(copy, c.copyTime);
        // The current study is cleared before the new window starts.
        ResetCurrentStudy();
        TFormPrinc &window = Start();
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Copia de seguridad"), [&](QWidget *dialog) {
            // A missing label gives "(none)", so the comparison fails instead of the test crashing
            // on a null pointer.
            const auto text = [dialog](const char *name) {
                auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
                return label ? label->text() : QStringLiteral("(none)");
            };
            EXPECT_EQ(text("labelEstudio"), QStringLiteral("Estudio:"));
            EXPECT_EQ(text("labelFicheroEstudio"), study);
            EXPECT_EQ(text("labelFechaEstudio"), QString::fromUtf8(c.studyShown));
            EXPECT_EQ(text("labelCopia"), QStringLiteral("Copia de seguridad:"));
            EXPECT_EQ(text("labelFicheroCopia"), copy);
            EXPECT_EQ(text("labelFechaCopia"), QString::fromUtf8(c.copyShown));
            // Every default button is collected, so the check also fails if more than one button
            // is default.
            QStringList defaults;
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->isDefault())
                    defaults.append(button->text());
            }
            EXPECT_EQ(defaults, QStringList{QString::fromUtf8(c.defaultButton)});
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_Return);
        });
        // Opening the study brings up the question; AllAnswered confirms it was shown and handled.
        EXPECT_TRUE(window.OpenStudyFile(study, 0));
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(window.WindowFileName(), study);
        EXPECT_EQ(StudyRecordCount(), c.records);
        // The window is dropped so the next case starts fresh and asks again.
        m_window.reset();
    }
}

} // namespace
