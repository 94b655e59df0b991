/*
 * Tests the File menu's "Actualizar variables" item on a main window built over the current study.
 * Each test fills the study, clears its modified flag, starts the window and triggers the item,
 * with file-dialog and message-box recorders standing in for the operator. Left unanswered, the
 * open dialog changes nothing. Answered with a saved design holding a single NumMet variable EDAD,
 * the study's first variable takes that name and kind, keeps its cell value and shows up renamed
 * in the variable table.
 */
#include "app/FRInfEst.h"
#include "app/FRPrinc.h"
#include "app/UpdateVariablesCommand.h"
#include "support/FileDialogRecorder.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "platform/MessageBoxes.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using vexaldrin::test::FileDialogRecorder;
using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::MemoRecorder;
using vexaldrin::test::MessageBoxRecorder;

namespace {

class UpdateVariablesCommand : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        StartWithEmptyStudy();
    }
    // Destroys the window before clearing the study and before the base teardown, so the window
    // goes while the study it shows still exists.
    void TearDown() override
    {
        m_window.reset();
        StudyClear();
        MainWindowFixture::TearDown();
    }
    // Builds a separate study and makes it current only while it is saved, then writes it as
    // design.kvt into the fixture's temporary folder. A failed save is recorded as a failure, but
    // the path is still returned.
    QString SaveDesign() const
    {
        const QString path = QDir(m_files.path()).filePath(QStringLiteral("design.kvt"));
        TEstudi design;
        const TCurrentStudyScope scope(&design);
        design.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        design.VariableAt(0)->SetLabel(QStringLiteral("Edad en años"));
        EXPECT_TRUE(design.SaveToFile(path, true));
        return path;
    }
    // Matches the menu and item texts exactly and returns nullptr if either is missing, so tests
    // assert on the result before triggering it.
    QAction *UpdateItem() const
    {
        for (QAction *menu : m_window->menuBar()->actions())
            if (menu->text() == QStringLiteral("&Archivo"))
                for (QAction *item : menu->menu()->actions())
                    if (item->text() == QStringLiteral("Actualizar variables"))
                        return item;
        return nullptr;
    }

    // Lives as long as the fixture, so the design file exists for the whole test and is removed
    // with the folder.
    QTemporaryDir m_files;
};

} // namespace

TEST_F(UpdateVariablesCommand, CancellingTheDialogDoesNothing)
{
    StudyAddVariable(QStringLiteral("EDAD"), VarKind::CatNom);
    // Cleared here so that the final check shows the command itself left the flag alone.
    SetStudyModified(false);
    Start();
    FileDialogRecorder dialogs;
    MessageBoxRecorder boxes;
    QAction *item = UpdateItem();
    ASSERT_NE(item, nullptr);
    // The recorder is given no file to answer with, so the open request comes back empty.
    item->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Abrir estudio"));
    EXPECT_EQ(dialogs.Requests()[0].filters,
              QStringList{QStringLiteral("Estudios Zelvan Sivtrel (*.kvt)")});
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(StudyModified());
}

TEST_F(UpdateVariablesCommand, TheMenuItemTakesTheDefinitionsAndRefreshesTheTable)
{
    // The CatNom variable ANYOS with the value 33 is at index 0, the same index as EDAD in the
    // design, and the checks below read that index.
    const int age = StudyAddVariable(QStringLiteral("ANYOS"), VarKind::CatNom);
    StudySetCellText(StudyAppendRecord(true), age, QStringLiteral("33"));
    SetStudyModified(false);
    const QString design = SaveDesign();
    Start();

    FileDialogRecorder dialogs;
    dialogs.AnswerOpen(design);
    MessageBoxRecorder boxes;
    MemoRecorder memo;
    // Answered before the trigger, because the box is raised while the command runs.
    boxes.Answer(vexaldrin::IdYes);
    QAction *item = UpdateItem();
    ASSERT_NE(item, nullptr);
    item->trigger();

    ASSERT_EQ(memo.Shown().size(), 1u);
    EXPECT_EQ(memo.Shown()[0].value(0), QStringLiteral("Diferencias entre ANYOS - EDAD :"));
    EXPECT_EQ(CurrentStudy()->GetVariableName(0), QStringLiteral("EDAD"));
    EXPECT_EQ(CurrentStudy()->VariableAt(0)->GetKind(), VarKind::NumMet);
    EXPECT_EQ(StudyCellText(0, 0), QStringLiteral("33"));
    EXPECT_TRUE(StudyModified());
    // The variable table shows the new name.
    const QAbstractItemModel *table = m_window->VariableTable()->VariableGrid()->model();
    // Every cell is scanned, because the test does not depend on which column shows names.
    bool shown = false;
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            shown = shown || table->index(row, column).data().toString() == QStringLiteral("EDAD");
    EXPECT_TRUE(shown);
}
