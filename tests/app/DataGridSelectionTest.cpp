// The data grid's selection as the user makes it on the household example, from the main window:
// after every move of the current cell, by the user or by the window itself, a Shift+key, a
// Shift+click on a cell, a row number or a column header extends the selection from the cell
// that was made current last; "Borrar registro" and the Delete key then act on that selection
// alone.

#include "app/FRIrReg.h"
#include "app/FRPrinc.h"
#include "app/FRRejilla.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "platform/MessageBoxes.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace vexaldrin::test;

namespace {

// The path is fixed at build time from VEXALDRIN_TESTS_DIR; the example holds kRecords records
// numbered 1 to 200 in order, which RecordNumbersWithout relies on.
const QString kExample = QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/household.kvt");
constexpr int kRecords = 200;
// Columns of the household example (its variables in study order).
constexpr int kNumreg = 0, kEncuestador = 2, kProvincia = 5, kMunicipio = 6;

// What the selection covers: model rows and columns, inclusive.
struct Rectangle
{
    // Inclusive bounds; Selected gives all four as -1 when the selection is not a single range, so
    // such a selection never matches an expected rectangle.
    int top, bottom, left, right;
};

// Each test opens its own copy of the example so that deletes and emptied cells never reach the
// shared file; m_boxes records and answers message boxes, and m_answerer closes modal dialogs.
class DataGridSelection : public EmptyStudyWindowFixture
{
protected:
    // Starts the program on a copy of the household example and shows "Tabla de datos".
    TformRejilla &OpenGrid()
    {
        // A folder of its own each time: the last one's backup copy would be offered.
        const QString folder = m_files.filePath(QString::number(++m_opened));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(QStringLiteral("household.kvt"));
        // QFile::copy does not overwrite an existing file, which the new folder for each opening
        // also guarantees against.
        EXPECT_TRUE(QFile::copy(kExample, file));
        TFormPrinc &window = Start({file});
        // The window size sets how many rows the grid shows, which the Shift+Page Up case computes
        // its page from.
        window.resize(1000, 800);
        window.activateWindow();
        Settle();
        // Checked before any step, so a failed load shows here rather than as odd selections
        // later.
        EXPECT_EQ(StudyRecordCount(), kRecords);
        // Menu texts are matched exactly, mnemonic ampersands included.
        MenuItem(QStringLiteral("&Ver"), QStringLiteral("&Datos"))->trigger();
        Settle();
        TformRejilla *grid = window.DataGrid();
        // PressKey sends keys to the focused widget, so every later key press needs the grid view
        // focused.
        EXPECT_EQ(QApplication::focusWidget(), grid->View());
        return *grid;
    }

    // Looks through the menu bar's top-level menus for one whose text equals menu and returns its
    // first item whose text equals item, adding a test failure when none is found.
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

    // Clicks a data cell, scrolled into view first as the user scrolls to it.
    static void ClickCell(TformRejilla &grid, int row, int column,
                          Qt::KeyboardModifiers modifiers = {})
    {
        // visualRect of a row scrolled out of view lies outside the viewport, so the cell is
        // scrolled in first and the click lands on its centre.
        const QModelIndex index = grid.Model()->index(row, column);
        grid.View()->scrollTo(index);
        Settle();
        QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, modifiers,
                          grid.View()->visualRect(index).center());
        Settle();
    }
    // Scrolling keeps the current column so that only the vertical position changes; the click
    // lands 4 pixels below the row's top in the row-number strip.
    static void ClickRowNumber(TformRejilla &grid, int row, Qt::KeyboardModifiers modifiers = {})
    {
        grid.View()->scrollTo(grid.Model()->index(row, grid.View()->currentIndex().column()));
        Settle();
        TRejillaRowNumbers *numbers = grid.View()->RowNumbers();
        QTest::mouseClick(numbers, Qt::LeftButton, modifiers,
                          QPoint(numbers->width() / 2, grid.View()->RowViewportPosition(row) + 4));
        Settle();
    }
    static void ClickHeader(TformRejilla &grid, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView *header = grid.View()->horizontalHeader();
        // The header's point is in viewport coordinates: the section's start plus half its width,
        // halfway down the header.
        const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, point);
        Settle();
    }
    // Buttons are found by object name, such as "btnBorReg" or "btnUltReg".
    static void ClickButton(TformRejilla &grid, const char *name)
    {
        QTest::mouseClick(grid.Button(name), Qt::LeftButton);
        Settle();
    }

public:
    // The search dialog opened by its button, answered as the user fills it in.
    void SearchFromTheStart(TformRejilla &grid, const QString &condition)
    {
        // The dialog is modal, so the handler is registered before the button is clicked; it
        // replaces the condition text, clicks radioPrinc and radioAdelante and then btnAceptar.
        m_answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [&](QWidget *modal) {
            auto *dialog = qobject_cast<TformIrReg *>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->memoCon->setFocus();
            dialog->memoCon->selectAll();
            TypeKeys(condition);
            QTest::mouseClick(dialog->radioPrinc, Qt::LeftButton);
            QTest::mouseClick(dialog->radioAdelante, Qt::LeftButton);
            QTest::mouseClick(dialog->btnAceptar, Qt::LeftButton);
        });
        ClickButton(grid, "btnIrReg");
        EXPECT_TRUE(m_answerer.AllAnswered());
    }

    // The entry form opened at a record by a double click on its row number, and closed by
    // Escape with nothing typed.
    void EnterAndLeave(TformRejilla &grid, int row)
    {
        // Escape closes the entry form with nothing changed, and the double click below waits
        // until it is closed.
        m_answerer.ExpectAndHandle(QStringLiteral("Registrar/Modificar datos"),
                                   [](QWidget *) { PressKey(Qt::Key_Escape); });
        ClickRowNumber(grid, row);
        TRejillaRowNumbers *numbers = grid.View()->RowNumbers();
        QTest::mouseDClick(numbers, Qt::LeftButton, {},
                           QPoint(numbers->width() / 2, grid.View()->RowViewportPosition(row) + 4));
        Settle();
        EXPECT_TRUE(m_answerer.AllAnswered());
        // Focus must come back to the grid so that the next PressKey reaches it.
        EXPECT_EQ(QApplication::focusWidget(), grid.View());
    }

protected:
    // Only a single range is converted; an empty or many-range selection becomes all -1.
    static Rectangle Selected(TformRejilla &grid)
    {
        const QItemSelection selection = grid.View()->selectionModel()->selection();
        if (selection.size() != 1)
            return {-1, -1, -1, -1};
        const QItemSelectionRange &range = selection.first();
        return {range.top(), range.bottom(), range.left(), range.right()};
    }

    // Every cell's stored text, record by record.
    static std::vector<QStringList> Cells()
    {
        // One list per record, one raw text per variable, so snapshots from before and after a
        // step can be compared cell by cell.
        std::vector<QStringList> cells(static_cast<std::size_t>(StudyRecordCount()));
        for (int record = 0; record < StudyRecordCount(); ++record)
            for (int variable = 0; variable < StudyVariableCount(); ++variable)
                cells[std::size_t(record)] << StudyCellRawText(record, variable);
        return cells;
    }
    // The record numbers of the study's records, in order.
    static std::string RecordNumbers()
    {
        // Reads kNumreg on each remaining record; after a delete it lists which records are left,
        // in order.
        QStringList numbers;
        for (int record = 0; record < StudyRecordCount(); ++record)
            numbers << StudyCellRawText(record, kNumreg);
        return numbers.join(QLatin1Char(' ')).toStdString();
    }
    // The household's record numbers 1..200 without those of the rows given.
    static std::string RecordNumbersWithout(int firstRow, int lastRow)
    {
        // Rows are 0-based and record numbers 1-based: rows 198 to 199 drop "199" and "200",
        // leaving "1 2 ... 198".
        QStringList numbers;
        for (int record = 0; record < kRecords; ++record)
            if (record < firstRow || record > lastRow)
                numbers << QString::number(record + 1);
        return numbers.join(QLatin1Char(' ')).toStdString();
    }

    // A temporary folder removed with the fixture; m_opened names its subfolders "1", "2" and so
    // on, one for each OpenGrid.
    QTemporaryDir m_files;
    int m_opened = 0;
    MessageBoxRecorder m_boxes;
    ModalDialogAnswerer m_answerer;
};

// How the user comes to a selection: what he does, and the cells it must cover.
struct SelectionCase
{
    // steps makes the selection on a fresh grid, expected gives the rectangle it must cover, and
    // emptied names the variables whose selected cells the Delete test checks.
    const char *name;
    std::function<void(DataGridSelection &, TformRejilla &)> steps;
    std::function<Rectangle(TformRejilla &)> expected;
    // Variables whose selected cells the Delete key must leave empty.
    std::vector<int> emptied;
};

// The last variable's column, from VariableColumnCount, whereas AllColumns counts every column of
// the model.
int LastColumn(TformRejilla &grid)
{
    return grid.Model()->VariableColumnCount() - 1;
}
int AllRows(TformRejilla &grid)
{
    return grid.Model()->rowCount() - 1;
}
int AllColumns(TformRejilla &grid)
{
    return grid.Model()->columnCount() - 1;
}

class DataGridSelectionCases : public DataGridSelection
{
protected:
    // Most cases first make a cell of record 9 current and then move the current cell elsewhere;
    // the expected rectangle always grows from the new current cell, never from record 9.
    static std::vector<SelectionCase> Cases()
    {
        using Self = DataGridSelection;
        return {
            {"a cell of record 9, Ctrl+Down, Shift+Up",
             [](Self &, TformRejilla &grid) {
                 // Ctrl+Down takes row 8 to the last row, 199, so Shift+Up selects rows 198 to 199
                 // in kEncuestador.
                 ClickCell(grid, 8, kEncuestador);
                 PressKey(Qt::Key_Down, Qt::ControlModifier);
                 PressKey(Qt::Key_Up, Qt::ShiftModifier);
             },
             [](TformRejilla &) { return Rectangle{198, 199, kEncuestador, kEncuestador}; },
             {kEncuestador}},
            {"a cell of record 9, Ctrl+Down, Shift+Page Up",
             [](Self &, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 PressKey(Qt::Key_Down, Qt::ControlModifier);
                 PressKey(Qt::Key_PageUp, Qt::ShiftModifier);
             },
             [](TformRejilla &grid) {
                 // A page is the number of whole rows the viewport holds: with a 600-pixel
                 // viewport and 20-pixel rows, 30, so Shift+Page Up from row 199 selects rows 169
                 // to 199.
                 const int page = grid.View()->viewport()->height() / grid.View()->RowHeight();
                 return Rectangle{199 - page, 199, kEncuestador, kEncuestador};
             },
             {kEncuestador}},
            {"a cell of record 9, Ctrl+Down, Shift+click on record 197",
             [](Self &, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 PressKey(Qt::Key_Down, Qt::ControlModifier);
                 ClickCell(grid, 196, kEncuestador, Qt::ShiftModifier);
             },
             [](TformRejilla &) { return Rectangle{196, 199, kEncuestador, kEncuestador}; },
             {kEncuestador}},
            {"a cell of record 9, \"Ir al último registro\", Shift+Up",
             [](Self &, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 // "btnUltReg" moves to the last record and, as the expected rectangle shows, to
                 // the last variable's column; no variable is listed for emptying.
                 ClickButton(grid, "btnUltReg");
                 PressKey(Qt::Key_Up, Qt::ShiftModifier);
             },
             [](TformRejilla &grid) {
                 return Rectangle{198, 199, LastColumn(grid), LastColumn(grid)};
             },
             {}},
            {"a cell of record 9, a search hit on record 150, Shift+Down",
             [](Self &test, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 // The search hit makes record 150, row 149, current in the same column, so
                 // Shift+Down selects rows 149 to 150.
                 test.SearchFromTheStart(grid, QStringLiteral("NUMREG = 150"));
                 PressKey(Qt::Key_Down, Qt::ShiftModifier);
             },
             [](TformRejilla &) { return Rectangle{149, 150, kEncuestador, kEncuestador}; },
             {kEncuestador}},
            {"a cell of record 9, \"Ir al primer registro\", Shift+Down",
             [](Self &, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 // "btnPriReg" makes the first record's kNumreg cell current, so Shift+Down
                 // selects rows 0 to 1 there.
                 ClickButton(grid, "btnPriReg");
                 PressKey(Qt::Key_Down, Qt::ShiftModifier);
             },
             [](TformRejilla &) { return Rectangle{0, 1, kNumreg, kNumreg}; },
             {}},
            {"a cell of record 9, the entry form on record 12 and back, Shift+Down",
             [](Self &test, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 // After the entry form is left, the current cell is the top-left one, not record
                 // 12, so Shift+Down again selects rows 0 to 1 in kNumreg.
                 test.EnterAndLeave(grid, 11);
                 PressKey(Qt::Key_Down, Qt::ShiftModifier);
             },
             [](TformRejilla &) { return Rectangle{0, 1, kNumreg, kNumreg}; },
             {}},
            {"row number 3, a cell of record 20, Shift+click on row number 22",
             [](Self &, TformRejilla &grid) {
                 // The cell click on row 19 comes after the row-number click on row 2, so the
                 // Shift+click on row 21 extends from row 19: rows 19 to 21, every column.
                 ClickRowNumber(grid, 2);
                 ClickCell(grid, 19, kEncuestador);
                 ClickRowNumber(grid, 21, Qt::ShiftModifier);
             },
             [](TformRejilla &grid) { return Rectangle{19, 21, 0, AllColumns(grid)}; },
             {kEncuestador, kProvincia, kMunicipio}},
            // Ctrl adds nothing to a click: on a cell as on a row number, a new selection.
            {"a cell of record 9, Ctrl+click on a cell of record 20",
             [](Self &, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 ClickCell(grid, 19, kProvincia, Qt::ControlModifier);
             },
             [](TformRejilla &) { return Rectangle{19, 19, kProvincia, kProvincia}; },
             {kProvincia}},
            {"a cell of record 9, Ctrl+click on row number 20",
             [](Self &, TformRejilla &grid) {
                 ClickCell(grid, 8, kEncuestador);
                 ClickRowNumber(grid, 19, Qt::ControlModifier);
             },
             [](TformRejilla &grid) { return Rectangle{19, 19, 0, AllColumns(grid)}; },
             {kEncuestador, kProvincia, kMunicipio}},
            {"row number 3, Shift+click on row number 6",
             [](Self &, TformRejilla &grid) {
                 // With nothing moving the current cell in between, the range runs from row 2 to
                 // row 5 across every column.
                 ClickRowNumber(grid, 2);
                 ClickRowNumber(grid, 5, Qt::ShiftModifier);
             },
             [](TformRejilla &grid) { return Rectangle{2, 5, 0, AllColumns(grid)}; },
             {kEncuestador, kProvincia, kMunicipio}},
        };
    }
};

TEST_F(DataGridSelectionCases, TheSelectionReachesFromTheLastCurrentCellAndDeletesOnlyItsRecords)
{
    // Each case gets a new window on a fresh copy; resetting the window and clearing the study at
    // the end lets the next Start begin from nothing.
    for (const SelectionCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        TformRejilla &grid = OpenGrid();
        c.steps(*this, grid);
        const Rectangle expected = c.expected(grid);
        const Rectangle selected = Selected(grid);
        EXPECT_EQ(selected.top, expected.top);
        EXPECT_EQ(selected.bottom, expected.bottom);
        EXPECT_EQ(selected.left, expected.left);
        EXPECT_EQ(selected.right, expected.right);

        m_boxes.Clear();
        // Yes is queued before the click, so the confirmation box is answered as soon as it shows,
        // and exactly one box may appear.
        m_boxes.Answer(vexaldrin::IdYes);
        ClickButton(grid, "btnBorReg");
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Last().caption, QStringLiteral("Borrar registro"));
        EXPECT_EQ(m_boxes.Last().text,
                  QStringLiteral("¿ Está seguro que desea borrar los registros ?"));
        // Deleting records takes whole rows: only the rows between expected.top and
        // expected.bottom go, whatever columns were selected.
        EXPECT_EQ(RecordNumbers(), RecordNumbersWithout(expected.top, expected.bottom));
        m_window.reset();
        StudyClear();
    }
}

TEST_F(DataGridSelectionCases, TheDeleteKeyEmptiesOnlyTheCellsSelectedFromTheLastCurrentCell)
{
    for (const SelectionCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        TformRejilla &grid = OpenGrid();
        m_boxes.Clear();
        // The snapshot is taken before the steps, and m_boxes was just cleared, so the Delete key
        // must change the study without showing any box.
        const std::vector<QStringList> before = Cells();
        c.steps(*this, grid);
        const Rectangle expected = c.expected(grid);
        PressKey(Qt::Key_Delete);
        EXPECT_TRUE(m_boxes.Boxes().empty());
        EXPECT_TRUE(StudyModified());
        const std::vector<QStringList> after = Cells();
        ASSERT_EQ(after.size(), before.size());
        std::set<int> emptied(c.emptied.begin(), c.emptied.end());
        int changedOutside = 0;
        // Every cell outside the rectangle must be unchanged; inside it only the variables listed
        // in emptied are checked, and those must be empty.
        for (int record = 0; record < kRecords; ++record)
            for (int variable = 0; variable < StudyVariableCount(); ++variable) {
                const bool inside = record >= expected.top && record <= expected.bottom &&
                                    variable >= expected.left && variable <= expected.right;
                const QString &now = after[std::size_t(record)][variable];
                if (!inside && now != before[std::size_t(record)][variable])
                    ++changedOutside;
                if (inside && emptied.count(variable)) {
                    EXPECT_EQ(now, QString()) << record << " " << variable;
                }
            }
        EXPECT_EQ(changedOutside, 0);
        m_window.reset();
        StudyClear();
    }
}

// Emptying every cell at once must leave each one as emptying it alone would, with a single
// dataChanged signal for the model.
TEST_F(DataGridSelection, EveryCellSelectedThenDeleteEmptiesEveryCellAsEmptyingEachInTurnDoesAndRepaintsOnce)
{
    // The example with each cell emptied in turn.
    std::vector<QStringList> expected(kRecords);
    {
        // The reference copy is made current only inside this block, so SetCellText acts on it and
        // the window opened later starts on its own study.
        TEstudi reference;
        TCurrentStudyScope current(&reference);
        ASSERT_TRUE(reference.LoadFromFile(kExample, true, false));
        // Expected values are whatever SetCellText stores for an empty text, read back raw, so the
        // comparison does not assume every emptied cell reads as empty.
        for (int record = 0; record < kRecords; ++record)
            for (int variable = 0; variable < reference.VariableCount(); ++variable)
                reference.SetCellText(record, variable, QString());
        for (int record = 0; record < kRecords; ++record)
            for (int variable = 0; variable < reference.VariableCount(); ++variable)
                expected[std::size_t(record)] << reference.GetCellRawText(record, variable);
    }
    TformRejilla &grid = OpenGrid();
    // Ctrl+A is the main window's "Abrir"; the grid's own keys select every cell.
    ClickCell(grid, 6, kMunicipio);
    // Ctrl+Left and Ctrl+Up reach cell (0, 0); Ctrl+Shift+Right and Ctrl+Shift+Down then extend to
    // the last column and the last row.
    PressKey(Qt::Key_Left, Qt::ControlModifier);
    PressKey(Qt::Key_Up, Qt::ControlModifier);
    PressKey(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    PressKey(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    const Rectangle selected = Selected(grid);
    EXPECT_EQ(selected.top, 0);
    EXPECT_EQ(selected.bottom, kRecords - 1);
    EXPECT_EQ(selected.left, 0);
    EXPECT_EQ(selected.right, StudyVariableCount() - 1);
    // Selecting alone must not mark the study modified, so the check after Delete shows that
    // Delete did.
    ASSERT_FALSE(StudyModified());

    // One dataChanged for the whole block means the grid repaints once, not once per cell.
    QSignalSpy repaints(grid.Model(), &QAbstractItemModel::dataChanged);
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(repaints.count(), 1);
    EXPECT_TRUE(StudyModified());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // The selection is its top-left cell again.
    EXPECT_EQ(grid.View()->currentIndex(), grid.Model()->index(0, 0));
    EXPECT_EQ(grid.View()->selectionModel()->selectedIndexes(),
              QModelIndexList{grid.Model()->index(0, 0)});
    ASSERT_EQ(StudyRecordCount(), kRecords);
    const std::vector<QStringList> after = Cells();
    for (int record = 0; record < kRecords; ++record)
        for (int variable = 0; variable < StudyVariableCount(); ++variable) {
            // The recording time is the time of the emptying.
            if (CurrentStudy()->VariableAt(variable)->GetKind() == VarKind::HorGrab)
                continue;
            ASSERT_EQ(after[std::size_t(record)][variable], expected[std::size_t(record)][variable])
                << record << " " << variable;
        }
}

TEST_F(DataGridSelection, AShiftClickOnAColumnHeaderExtendsFromTheCurrentCellNotFromTheLastHeader)
{
    // The header click on kEncuestador is followed by a cell click on row 4 in kProvincia, so the
    // Shift+click on kMunicipio's header selects kProvincia to kMunicipio over every row.
    TformRejilla &grid = OpenGrid();
    const std::vector<QStringList> before = Cells();
    ClickHeader(grid, kEncuestador);
    ClickCell(grid, 4, kProvincia);
    ClickHeader(grid, kMunicipio, Qt::ShiftModifier);
    const Rectangle selected = Selected(grid);
    EXPECT_EQ(selected.top, 0);
    EXPECT_EQ(selected.bottom, AllRows(grid));
    EXPECT_EQ(selected.left, kProvincia);
    EXPECT_EQ(selected.right, kMunicipio);

    PressKey(Qt::Key_Delete);
    const std::vector<QStringList> after = Cells();
    for (int record = 0; record < kRecords; ++record)
        for (int variable = 0; variable < StudyVariableCount(); ++variable) {
            // After Delete, only the kProvincia and kMunicipio columns are empty, on every record;
            // every other cell keeps its text.
            const QString expected = variable == kProvincia || variable == kMunicipio
                                         ? QString()
                                         : before[std::size_t(record)][variable];
            ASSERT_EQ(after[std::size_t(record)][variable], expected) << record << " " << variable;
        }
}

TEST_F(DataGridSelection, AShiftClickOnAColumnHeaderAfterAHeaderClickSelectsTheColumnsBetween)
{
    // With no cell click in between, the Shift+click extends from the first header's column,
    // giving kEncuestador to kMunicipio.
    TformRejilla &grid = OpenGrid();
    ClickHeader(grid, kEncuestador);
    ClickHeader(grid, kMunicipio, Qt::ShiftModifier);
    const Rectangle selected = Selected(grid);
    EXPECT_EQ(selected.top, 0);
    EXPECT_EQ(selected.bottom, AllRows(grid));
    EXPECT_EQ(selected.left, kEncuestador);
    EXPECT_EQ(selected.right, kMunicipio);
    // The anchor stays on the first header's column: Shift+Left narrows from there.
    PressKey(Qt::Key_Left, Qt::ShiftModifier);
    // Shift+Left moves the far edge from kMunicipio, column 6, to kProvincia, column 5, while the
    // left edge stays at kEncuestador.
    EXPECT_EQ(Selected(grid).left, kEncuestador);
    EXPECT_EQ(Selected(grid).right, kProvincia);
}

} // namespace
