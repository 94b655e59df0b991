/*
 * Drives the data grid window TformRejilla against a ten-record study that the fixture builds,
 * shows and rebuilds before each test. The tests cover header and cell text, Ctrl, Shift and page
 * keys, selection by cells and by row numbers, deletion of cells and records, moving variables by
 * dragging columns, searches through a stubbed or real dialog, the entry-form opener, deferred
 * column widths, and how far the row count grows. A MessageBoxRecorder captures the boxes the grid
 * would show, so tests can count them and answer them. Tests that set LeadByte to 1 expect the
 * study to refuse changes.
 */
#include "app/FRRejilla.h"

#include "app/FRIrReg.h"
#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using vexaldrin::test::MessageBoxRecorder;

namespace {

// The text expected in the single box that a search shows when no further record matches. Two
// tests compare against it.
const QString kNoMoreRecords = QStringLiteral("No se han encontrado más registros que cumplan la condición");

// A study of ten records: EDAD (real, values 10, 20, ... 100), NOMBRE (text "n1" ... "n10"),
// SEXO (categorical with codes 1 "Hombre" and 2 "Mujer", values alternating 1 and 2).
class DataGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears whatever an earlier test left in the current study, so each test starts from the
        // same three variables.
        CreateCurrentStudy();
        StudyClear();
        edad = StudyAddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        nombre = StudyAddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
        sexo = StudyAddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
        CurrentStudy()->VariableAt(sexo)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
        CurrentStudy()->VariableAt(sexo)->AddCode(QStringLiteral("Mujer"), QStringLiteral("2"));
        // Record r gets EDAD (r+1)*10, so record 4 holds 50 and record 7 holds 80. SEXO is r%2+1,
        // so even records hold 1 and odd ones hold 2.
        for (int record = 0; record < 10; ++record) {
            StudyAppendRecord(true);
            StudySetCellText(record, edad, QString::number((record + 1) * 10));
            StudySetCellText(record, nombre, QStringLiteral("n%1").arg(record + 1));
            StudySetCellText(record, sexo, QString::number(record % 2 + 1));
        }
        // Filling the study marks it modified. Resetting the flag lets tests tell an edit that
        // sets it from a refusal that leaves it false.
        SetStudyModified(false);
        grid = std::make_unique<TformRejilla>();
        grid->resize(800, 600);
        grid->show();
        // The rebuild queues a column-width job, as the width test shows. Processing events here
        // lets that job run before any test looks at the grid.
        grid->RebuildGrid(true);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The grid goes before the study is cleared, and LeadByte goes back to 0 so that a lock
        // set by one test does not reach the next.
        grid.reset();
        CurrentStudy()->Properties().LeadByte = 0;
        StudyClear();
    }

    // Returns the display text the model gives for a cell, which is empty past the last record or
    // the last variable.
    QString Cell(int row, int column) const
    {
        return grid->Model()->data(grid->Model()->index(row, column)).toString();
    }
    QModelIndex Current() const { return grid->View()->currentIndex(); }
    // Makes the top-left cell current without touching the selection, then selects the whole
    // block. Keys sent afterwards start from that top-left corner.
    void Select(int top, int left, int bottom, int right)
    {
        auto *model = grid->Model();
        grid->View()->selectionModel()->setCurrentIndex(model->index(top, left),
                                                        QItemSelectionModel::NoUpdate);
        grid->View()->selectionModel()->select(
            QItemSelection(model->index(top, left), model->index(bottom, right)),
            QItemSelectionModel::ClearAndSelect);
    }
    // Sends the key straight to the view, whether or not it has the focus.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(grid->View(), Qt::Key(key), modifiers);
    }
    // A key as the keyboard gives it: to the widget that has the focus, the grid's view.
    void FocusedKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        grid->activateWindow();
        grid->View()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), grid->View());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    // Answers the search dialog with a condition, start and direction.
    void AnswerSearch(const QString &condition, TSearchStart start, bool forward)
    {
        // Replaces the search dialog with a stub that fills in the answer and returns true, as if
        // the user had accepted. AskAndSearch then searches at once.
        grid->SetSearchAsker([=](QWidget *, const QString &, TformRejilla::SearchAnswer &answer) {
            answer = {condition, start, forward};
            return true;
        });
        grid->AskAndSearch();
    }

    // Indices that StudyAddVariable returns, used with the study's raw-text calls. The tests take
    // them to be the grid columns 0, 1 and 2.
    int edad = -1, nombre = -1, sexo = -1;
    std::unique_ptr<TformRejilla> grid;
};

TEST_F(DataGridTest, StartsWithTheFixedSizesAndTheWindowCaption)
{
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("Tabla de datos"));
    // The grid keeps a fixed 16384 by 256 size however few records and variables the study has.
    // VariableColumnCount counts only the study's variables.
    EXPECT_EQ(grid->Model()->rowCount(), 16384);
    EXPECT_EQ(grid->Model()->columnCount(), 256);
    EXPECT_EQ(grid->Model()->VariableColumnCount(), 3);
}

TEST_F(DataGridTest, StudyWithoutVariablesShowsVarHeadersAndDisablesTheRecordButtons)
{
    // With no variables, every header reads Var plus its one-based column, so column 255 reads
    // Var256. Only the restore button stays enabled.
    StudyClear();
    grid->RebuildGrid(true);
    EXPECT_EQ(grid->Model()->VariableColumnCount(), 0);
    for (int column : {0, 1, 255})
        EXPECT_EQ(grid->Model()->headerData(column, Qt::Horizontal).toString(),
                  QStringLiteral("Var%1").arg(column + 1));
    EXPECT_FALSE(grid->Button("btnBorReg")->isEnabled());
    EXPECT_FALSE(grid->Button("btnIrReg")->isEnabled());
    EXPECT_FALSE(grid->Button("btnCamCodNom")->isEnabled());
    EXPECT_TRUE(grid->Button("btnRest")->isEnabled());
    EXPECT_EQ(Cell(0, 0), QString());
}

TEST_F(DataGridTest, HeadersShowCapitalisedNamesAndVarPastTheVariables)
{
    // Study names are shown with an upper-case first letter and the rest in lower case, so "EDAD"
    // reads "Edad". Column 3, past the three variables, falls back to Var4.
    EXPECT_EQ(grid->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Edad"));
    EXPECT_EQ(grid->Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Sexo"));
    EXPECT_EQ(grid->Model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Var4"));
    EXPECT_EQ(grid->Model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
}

TEST(DataGridHeaderText, NamesWiderThanTheColumnLoseLettersBeforeTheDots)
{
    const QFontMetrics metrics(QApplication::font());
    const QString name = QStringLiteral("Estadoconyugaldelentrevistado");
    // At its full width the name comes back whole. For each narrower width, the result must be a
    // prefix plus "...", must fit the width, and must be the longest prefix that fits.
    const int full = metrics.horizontalAdvance(name);
    EXPECT_EQ(FitHeaderText(name, metrics, full), name);
    for (int width : {full - 1, full / 2, 20}) {
        const QString fitted = FitHeaderText(name, metrics, width);
        ASSERT_TRUE(fitted.endsWith(QStringLiteral("..."))) << width;
        const QString prefix = fitted.chopped(3);
        EXPECT_TRUE(name.startsWith(prefix)) << width;
        EXPECT_LE(metrics.horizontalAdvance(fitted), width) << width;
        // One letter more would not fit.
        EXPECT_GT(metrics.horizontalAdvance(name.left(prefix.size() + 1) + "..."), width);
    }
    // The lower-casing also covers non-ASCII letters, so Ñ becomes ñ.
    EXPECT_EQ(HeaderCaption(QStringLiteral("eDAD_Ñ")), QStringLiteral("Edad_ñ"));
}

TEST_F(DataGridTest, CellsShowStoredTextsAlignedByValueKindAndCodeNamesWhenToggled)
{
    EXPECT_EQ(Cell(2, 0), QStringLiteral("30"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("n3"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("2"));
    // Rows past record 9 and columns past variable 2 read empty rather than failing.
    EXPECT_EQ(Cell(10, 0), QString()); // past the last record
    EXPECT_EQ(Cell(0, 3), QString());  // past the variables
    const auto alignment = [&](int column) {
        return grid->Model()->data(grid->Model()->index(0, column), Qt::TextAlignmentRole).toInt() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), int(Qt::AlignRight)); // real
    EXPECT_EQ(alignment(1), int(Qt::AlignLeft));  // text
    EXPECT_EQ(alignment(2), int(Qt::AlignRight)); // categorical

    // The toggle shows code labels only in columns that have codes. Code 1 reads "Hombre", and
    // EDAD keeps its raw value. A second click goes back to codes.
    grid->Button("btnCamCodNom")->click();
    EXPECT_TRUE(grid->Model()->ShowCodeNames());
    EXPECT_EQ(Cell(0, 2), QStringLiteral("Hombre"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("Mujer"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("10")); // no codes: the value itself
    grid->Button("btnCamCodNom")->click();
    EXPECT_EQ(Cell(0, 2), QStringLiteral("1"));
}

// Pixels of the grey copy that embossed text leaves, within a band of the image.
int GreyPixels(const QImage &image, int top, int bottom)
{
    // Counts only pixels that are exactly 0x80 grey. The band is clamped to the image, so a row
    // partly outside the strip is still counted safely.
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(0x80, 0x80, 0x80))
                ++count;
    return count;
}

TEST_F(DataGridTest, RowNumbersOfUnselectedRecordsAreEmbossed)
{
    // Only record 1 is unselected. Row 0's band must have no grey pixels, and row 1's band must
    // have some.
    CurrentStudy()->SetRecordSelected(1, false);
    TRejillaRowNumbers *rows = grid->View()->RowNumbers();
    const QImage image = rows->grab().toImage();
    const int first = grid->View()->RowViewportPosition(0);
    const int second = grid->View()->RowViewportPosition(1);
    const int third = grid->View()->RowViewportPosition(2);
    EXPECT_EQ(GreyPixels(image, first, second), 0);
    EXPECT_GT(GreyPixels(image, second, third), 0);
}

TEST_F(DataGridTest, CtrlArrowsJumpToTheEdgesOfTheData)
{
    // From cell (4,1), Ctrl+Right stops at column 2, the last variable, not column 255. Ctrl+Down
    // stops at row 9, the last record, not row 16383.
    Select(4, 1, 4, 1);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Current().column(), 2);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Current().row(), 9);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Current().column(), 0);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Current().row(), 0);
}

TEST_F(DataGridTest, CtrlShiftDownSelectsFromTheAnchorToTheLastRecord)
{
    // Ctrl+Shift+Down stretches the selection from the anchor at row 2 down to row 9 as a single
    // range, and leaves the column alone.
    Select(2, 0, 2, 0);
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    const QItemSelection selection = grid->View()->selectionModel()->selection();
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection.first().top(), 2);
    EXPECT_EQ(selection.first().bottom(), 9);
    EXPECT_EQ(selection.first().left(), 0);
    EXPECT_EQ(selection.first().right(), 0);

    Select(2, 1, 2, 1);
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    const QItemSelection across = grid->View()->selectionModel()->selection();
    ASSERT_EQ(across.size(), 1);
    EXPECT_EQ(across.first().left(), 1);
    EXPECT_EQ(across.first().right(), 2);
    EXPECT_EQ(across.first().top(), 2);
    EXPECT_EQ(across.first().bottom(), 2);
}

TEST_F(DataGridTest, DeleteEmptiesTheSelectedCellsWithoutAsking)
{
    MessageBoxRecorder boxes;
    // Only cells that exist are cleared: (8,NOMBRE), (9,SEXO) and their neighbours inside the
    // block. Column 0 and row 7 lie outside the block and keep their texts. No record is removed,
    // and the selection collapses to the current cell.
    Select(8, 1, 12, 5); // reaches past the records and the variables
    Key(Qt::Key_Delete);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(StudyCellRawText(8, nombre), QString());
    EXPECT_EQ(StudyCellRawText(9, sexo), QString());
    EXPECT_EQ(StudyCellRawText(8, edad), QStringLiteral("90"));
    EXPECT_EQ(StudyCellRawText(7, nombre), QStringLiteral("n8"));
    EXPECT_EQ(StudyRecordCount(), 10);
    EXPECT_TRUE(StudyModified());
    EXPECT_EQ(Current().row(), 8);
    EXPECT_EQ(Current().column(), 1);
    EXPECT_EQ(grid->View()->selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(DataGridTest, DeletingRecordsPastTheLastDeletesOnlyExistingOnes)
{
    MessageBoxRecorder boxes;
    QSignalSpy status(grid.get(), &TformRejilla::SelectionStatusChanged);
    // The selection covers rows 7 to 20. After one confirmation box, only records 7, 8 and 9 exist
    // to delete, which leaves 7 records. The status signal fires exactly once.
    Select(7, 0, 20, 0);
    grid->Button("btnBorReg")->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Borrar registro"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("¿ Está seguro que desea borrar los registros ?"));
    EXPECT_EQ(StudyRecordCount(), 7);
    EXPECT_EQ(StudyCellRawText(6, nombre), QStringLiteral("n7"));
    EXPECT_TRUE(StudyModified());
    EXPECT_EQ(status.count(), 1);
}

TEST_F(DataGridTest, DeletingRecordsAnsweredNoOrOnALockedStudyKeepsThem)
{
    MessageBoxRecorder boxes;
    // When the answer is No, the records stay. On a locked study the button shows no box at all,
    // so the count stays at 1, and the study is not marked modified.
    boxes.Answer(vexaldrin::IdNo);
    Select(0, 0, 2, 0);
    grid->Button("btnBorReg")->click();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(StudyRecordCount(), 10);

    CurrentStudy()->Properties().LeadByte = 1;
    grid->Button("btnBorReg")->click();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(StudyRecordCount(), 10);
    EXPECT_FALSE(StudyModified());
}

TEST_F(DataGridTest, DraggingAColumnMovesTheVariableInTheStudy)
{
    QSignalSpy structure(grid.get(), &TformRejilla::StudyStructureChanged);
    QHeaderView *columns = grid->View()->horizontalHeader();
    // Moving header section 0 to position 2 reorders the study's variables and emits one structure
    // signal. The header is then put back in its identity order, so each column now shows the
    // variable that moved into it.
    columns->moveSection(0, 2);
    EXPECT_EQ(CurrentStudy()->GetVariableName(2), QStringLiteral("EDAD"));
    EXPECT_EQ(CurrentStudy()->GetVariableName(0), QStringLiteral("NOMBRE"));
    EXPECT_EQ(structure.count(), 1);
    EXPECT_TRUE(StudyModified());
    // The columns stay in place and show the variables in their new order.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(columns->visualIndex(column), column);
    EXPECT_EQ(grid->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("10"));
}

TEST_F(DataGridTest, DraggingIsRefusedOnALockedStudyAndPastTheVariables)
{
    QHeaderView *columns = grid->View()->horizontalHeader();
    // A move onto column 5, past the three variables, is refused. So is any move on a locked
    // study. In both cases the header order and the study stay as they were.
    columns->moveSection(0, 5);
    CurrentStudy()->Properties().LeadByte = 1;
    columns->moveSection(0, 1);
    EXPECT_EQ(CurrentStudy()->GetVariableName(0), QStringLiteral("EDAD"));
    EXPECT_EQ(columns->visualIndex(0), 0);
    EXPECT_EQ(columns->visualIndex(5), 5);
    EXPECT_FALSE(StudyModified());
}

TEST_F(DataGridTest, SearchFromTheStartFindsTheSameRecordAgainOnSearchNext)
{
    // EDAD=50 first matches record 4. Because the start is FirstSelected, the next search starts
    // from the first selected record again and returns to row 4, even though row 8 is now current.
    AnswerSearch(QStringLiteral("EDAD=50"), TSearchStart::FirstSelected, true);
    EXPECT_EQ(Current().row(), 4);
    EXPECT_TRUE(grid->Button("btnIrSig")->isEnabled());
    Select(8, 0, 8, 0);
    grid->Button("btnIrSig")->click();
    EXPECT_EQ(Current().row(), 4);
}

TEST_F(DataGridTest, SearchFromTheCurrentRowStepsInEitherDirection)
{
    MessageBoxRecorder boxes;
    // SEXO=1 matches the even records. Forward from row 3 that gives row 4, then row 6, and back
    // again gives row 4. The column stays at 1 throughout.
    Select(3, 1, 3, 1);
    AnswerSearch(QStringLiteral("SEXO=1"), TSearchStart::CurrentRow, true);
    EXPECT_EQ(Current().row(), 4);
    EXPECT_EQ(Current().column(), 1);
    grid->SearchNext();
    EXPECT_EQ(Current().row(), 6);
    grid->SearchPrevious();
    EXPECT_EQ(Current().row(), 4);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DataGridTest, SearchWithoutMatchSaysSoOnceAndStaysPut)
{
    MessageBoxRecorder boxes;
    Select(3, 0, 3, 0);
    // No record has EDAD above 1000. One "Ir a registro" box appears and the current row stays at
    // 3.
    AnswerSearch(QStringLiteral("EDAD>1000"), TSearchStart::CurrentRow, true);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Ir a registro"));
    EXPECT_EQ(boxes.Last().text, kNoMoreRecords);
    EXPECT_EQ(Current().row(), 3);
}

TEST_F(DataGridTest, SearchFromTheStartWithNoRecordSelectedFindsNothing)
{
    MessageBoxRecorder boxes;
    // With every record unselected, neither start point has a record to begin from, so both
    // searches give the no-more box and leave row 3 current.
    for (int record = 0; record < 10; ++record)
        CurrentStudy()->SetRecordSelected(record, false);
    Select(3, 0, 3, 0);
    for (TSearchStart start : {TSearchStart::FirstSelected, TSearchStart::LastSelected}) {
        boxes.Clear();
        AnswerSearch(QStringLiteral("EDAD>0"), start, true);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().text, kNoMoreRecords);
        EXPECT_EQ(Current().row(), 3);
    }
}

TEST_F(DataGridTest, SearchSkipsUnselectedRecords)
{
    // Record 4 holds 50 but is unselected. So EDAD>=50 searched forward from the first record
    // lands on 5, and EDAD<=50 searched backward from the last record lands on 3.
    CurrentStudy()->SetRecordSelected(4, false);
    AnswerSearch(QStringLiteral("EDAD>=50"), TSearchStart::FirstSelected, true);
    EXPECT_EQ(Current().row(), 5);
    AnswerSearch(QStringLiteral("EDAD<=50"), TSearchStart::LastSelected, false);
    EXPECT_EQ(Current().row(), 3);
}

TEST_F(DataGridTest, SearchAfterAColumnMoveUsesTheNewVariablePositions)
{
    AnswerSearch(QStringLiteral("NOMBRE=\"n3\""), TSearchStart::FirstSelected, true);
    EXPECT_EQ(Current().row(), 2);
    // The column move replaces the evaluator, which now has a new address. It also clears the
    // stored condition and disables "next", so an old condition cannot match by old positions.
    const TEvaluador *before = &grid->Evaluator();
    grid->View()->horizontalHeader()->moveSection(1, 0);
    EXPECT_NE(&grid->Evaluator(), before);
    EXPECT_TRUE(grid->SearchCondition().isEmpty());
    EXPECT_FALSE(grid->Button("btnIrSig")->isEnabled());
    AnswerSearch(QStringLiteral("NOMBRE=\"n7\""), TSearchStart::FirstSelected, true);
    EXPECT_EQ(Current().row(), 6);
}

TEST_F(DataGridTest, SearchDialogAnswersDriveTheSearch)
{
    // The real dialog, answered from the event loop.
    bool seen = false;
    // The zero-delay timer fires inside the modal dialog's own event loop. Any other modal dialog
    // is rejected, so that click() returns instead of waiting forever.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<TformIrReg *>(modal);
        if (!dialog) {
            if (auto *other = qobject_cast<QDialog *>(modal))
                other->reject();
            return;
        }
        seen = true;
        // EDAD=80 matches only record 7, whichever start the radioFinal button picks.
        dialog->memoCon->setPlainText(QStringLiteral("EDAD=80"));
        dialog->radioFinal->click();
        dialog->btnAceptar->click();
    });
    grid->Button("btnIrReg")->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(grid->SearchCondition(), QStringLiteral("EDAD=80"));
    EXPECT_EQ(Current().row(), 7);
}

TEST_F(DataGridTest, ButtonsGoToTheFirstAndLastRecord)
{
    // The last-record button goes to row 9 and column 2, the last variable. The first-record
    // button goes to cell (0,0).
    grid->Button("btnUltReg")->click();
    EXPECT_EQ(Current().row(), 9);
    EXPECT_EQ(Current().column(), 2);
    grid->Button("btnPriReg")->click();
    EXPECT_EQ(Current().row(), 0);
    EXPECT_EQ(Current().column(), 0);
}

TEST_F(DataGridTest, DeleteButtonFollowsTheCurrentRow)
{
    // Row 9 is the last record, so deleting is allowed there. Row 10 holds no record, so it is
    // not.
    Select(9, 0, 9, 0);
    EXPECT_TRUE(grid->Button("btnBorReg")->isEnabled());
    Select(10, 0, 10, 0);
    EXPECT_FALSE(grid->Button("btnBorReg")->isEnabled());
}

TEST_F(DataGridTest, DoubleClickOpensTheEntryFormOnlyOnExistingRecordsOfAnUnlockedStudy)
{
    std::vector<std::pair<int, int>> opened;
    // The opener records the type it receives, which here is TipusGrav (3), and the record it was
    // asked to open.
    grid->SetEntryFormOpener(
        [&](QWidget *, int type, int record) { opened.emplace_back(type, record); });
    CurrentStudy()->Properties().TipusGrav = 3;
    const auto doubleClick = [&](int row, int column) {
        TRejillaView *view = grid->View();
        view->scrollTo(grid->Model()->index(row, column));
        const QPoint point = view->visualRect(grid->Model()->index(row, column)).center();
        // A double click follows a first click on the same cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    };
    // Of the five attempts, only record 4 in column 0 and row number 6 open the form. Column 1,
    // row 12 past the records, and a locked study do not.
    doubleClick(4, 0);
    doubleClick(4, 1); // only the row numbers and the first variable column open the form
    TRejillaRowNumbers *rows = grid->View()->RowNumbers();
    // A point in the middle of the row-number strip, 4 pixels below the top of row 6.
    const QPoint number(rows->width() / 2, grid->View()->RowViewportPosition(6) + 4);
    QTest::mouseClick(rows, Qt::LeftButton, {}, number);
    QTest::mouseDClick(rows, Qt::LeftButton, {}, number);
    doubleClick(12, 0);
    CurrentStudy()->Properties().LeadByte = 1;
    doubleClick(2, 0);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(3, 4));
    EXPECT_EQ(opened[1], std::make_pair(3, 6));
}

TEST_F(DataGridTest, WidthJobSetsTheVariableColumnsOnceAfterTheLatestRebuild)
{
    // Two rebuilds in a row still leave the manual width of 5 until events run. Then column 0
    // takes the width computed from its variable and the width of its name.
    grid->View()->setColumnWidth(0, 5);
    grid->RebuildGrid(true);
    grid->RebuildGrid(true);
    EXPECT_EQ(grid->View()->columnWidth(0), 5); // queued, not yet run
    QApplication::processEvents();
    const TVariable &variable = *CurrentStudy()->VariableAt(edad);
    EXPECT_EQ(grid->View()->columnWidth(0),
              VariableColumnWidth(variable,
                                  QFontMetrics(grid->View()->font()).horizontalAdvance("EDAD"),
                                  false));
    // Past the variables, the restore button gives columns a width of 64.
    grid->Button("btnRest")->click();
    EXPECT_EQ(grid->View()->columnWidth(5), 64);
}

TEST_F(DataGridTest, GridGrowsWithTheStudyAndNeverShrinks)
{
    // 16390 records is more than the 16384 fixed rows, so the row count follows the study.
    // Deleting records later never brings the count back down.
    for (int record = 10; record < 16390; ++record)
        StudyAppendRecord(true);
    grid->RebuildGrid(false);
    EXPECT_EQ(grid->Model()->rowCount(), 16390);
    StudyDeleteRecords(100, 16389);
    grid->RebuildGrid(true);
    EXPECT_EQ(grid->Model()->rowCount(), 16390);
}

TEST_F(DataGridTest, RecordsPastTheFirstRowsAreReachedAndShownInPlace)
{
    for (int record = 10; record < 20000; ++record)
        StudyAppendRecord(true);
    grid->RebuildGrid(false);
    TRejillaView *view = grid->View();
    // Ctrl+Down with 20000 records reaches row 19999, beyond the first 16384 rows.
    FocusedKey(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Current().row(), 19999);
    // The last record is the last row that fits, and a point on it finds it.
    const QRect cell = view->visualRect(Current());
    EXPECT_TRUE(view->viewport()->rect().contains(cell)) << cell.y();
    // The last row is fully inside the viewport, and one more row would not fit. The scroll
    // maximum is records minus the rows that fit: with 30 rows fitting, it is 19970.
    EXPECT_GT(cell.bottom() + view->RowHeight(), view->viewport()->height());
    EXPECT_EQ(view->indexAt(cell.center()), Current());
    EXPECT_EQ(view->RowAt(cell.center().y()), 19999);
    EXPECT_EQ(view->verticalScrollBar()->maximum(),
              20000 - view->viewport()->height() / view->RowHeight());
    FocusedKey(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view->FirstVisibleRow(), 0);
    EXPECT_EQ(view->RowViewportPosition(0), 0);
}

TEST_F(DataGridTest, PageKeysMoveByTheRowsThatFitAndHomeAndEndToTheEdgeColumns)
{
    TRejillaView *view = grid->View();
    // Whole rows that fit in the viewport. PageDown and PageUp move the current row by exactly
    // this many.
    const int fitting = view->viewport()->height() / view->RowHeight();
    Select(0, 1, 0, 1);
    FocusedKey(Qt::Key_PageDown);
    EXPECT_EQ(Current().row(), fitting);
    FocusedKey(Qt::Key_PageDown);
    EXPECT_EQ(Current().row(), 2 * fitting);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(Current())));
    FocusedKey(Qt::Key_PageUp);
    EXPECT_EQ(Current().row(), fitting);
    // End and Home move across the full 256 columns, not just the variables, and leave the row
    // alone.
    FocusedKey(Qt::Key_End);
    EXPECT_EQ(Current().column(), grid->Model()->columnCount() - 1);
    FocusedKey(Qt::Key_Home);
    EXPECT_EQ(Current().column(), 0);
    FocusedKey(Qt::Key_Down);
    EXPECT_EQ(Current().row(), fitting + 1);
    FocusedKey(Qt::Key_Right);
    EXPECT_EQ(Current().column(), 1);
}

TEST_F(DataGridTest, ShiftArrowsSelectFromWhereTheSelectionBegan)
{
    // The anchor stays at (2,0), so two Shift+Down presses and one Shift+Right give rows 2 to 4
    // and columns 0 to 1.
    Select(2, 0, 2, 0);
    FocusedKey(Qt::Key_Down, Qt::ShiftModifier);
    FocusedKey(Qt::Key_Down, Qt::ShiftModifier);
    FocusedKey(Qt::Key_Right, Qt::ShiftModifier);
    const QItemSelection selection = grid->View()->selectionModel()->selection();
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection.first().top(), 2);
    EXPECT_EQ(selection.first().bottom(), 4);
    EXPECT_EQ(selection.first().left(), 0);
    EXPECT_EQ(selection.first().right(), 1);
}

TEST_F(DataGridTest, ClickingRowNumbersSelectsWholeRecordsThatCanBeDeleted)
{
    MessageBoxRecorder boxes;
    TRejillaView *view = grid->View();
    TRejillaRowNumbers *rows = view->RowNumbers();
    const auto numberOf = [&](int row) {
        return QPoint(rows->width() / 2, view->RowViewportPosition(row) + 4);
    };
    // A click on row number 3 and a Shift+click on row number 5 select whole rows 3 to 5 across
    // all 256 columns, with row 5 current. Deleting those records leaves 7, and row 3 then holds
    // n7.
    QTest::mouseClick(rows, Qt::LeftButton, {}, numberOf(3));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, numberOf(5));
    const QItemSelection selection = view->selectionModel()->selection();
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection.first().top(), 3);
    EXPECT_EQ(selection.first().bottom(), 5);
    EXPECT_EQ(selection.first().left(), 0);
    EXPECT_EQ(selection.first().right(), grid->Model()->columnCount() - 1);
    EXPECT_EQ(Current().row(), 5);
    grid->Button("btnBorReg")->click();
    ASSERT_EQ(StudyRecordCount(), 7);
    EXPECT_EQ(StudyCellRawText(3, nombre), QStringLiteral("n7"));
}

TEST_F(DataGridTest, RowNumbersSelectedDownwardsPastTheLastRecordDeleteTheExistingOnes)
{
    MessageBoxRecorder boxes;
    TRejillaView *view = grid->View();
    TRejillaRowNumbers *rows = view->RowNumbers();
    const auto numberOf = [&](int row) {
        return QPoint(rows->width() / 2, view->RowViewportPosition(row) + 4);
    };
    // Rows 8 to 13 of ten records, by Shift+click and by a drag.
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "Shift+click");
        QTest::mouseClick(rows, Qt::LeftButton, {}, numberOf(0));
        QTest::mousePress(rows, Qt::LeftButton, {}, numberOf(7));
        if (drag) {
            // Built by hand so that the move event carries the held left button in its buttons
            // field.
            QMouseEvent move(QEvent::MouseMove, numberOf(12), rows->mapToGlobal(numberOf(12)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &move);
            QTest::mouseRelease(rows, Qt::LeftButton, {}, numberOf(12));
        } else {
            QTest::mouseRelease(rows, Qt::LeftButton, {}, numberOf(7));
            QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, numberOf(12));
        }
        EXPECT_EQ(Current().row(), 12);
        EXPECT_EQ(view->AnchorRow(), 7);
        EXPECT_TRUE(grid->Button("btnBorReg")->isEnabled());
    }
    // Rows 7 to 13 are selected, but only records 7, 8 and 9 exist. Deleting removes those three
    // and leaves 7 records.
    grid->Button("btnBorReg")->click();
    ASSERT_EQ(StudyRecordCount(), 7);
    EXPECT_EQ(StudyCellRawText(6, nombre), QStringLiteral("n7"));
}

TEST_F(DataGridTest, DraggingAcrossCellsSelectsTheCellsBetween)
{
    TRejillaView *view = grid->View();
    const QPoint from = view->visualRect(grid->Model()->index(1, 0)).center();
    const QPoint to = view->visualRect(grid->Model()->index(4, 2)).center();
    // A drag from cell (1,0) to cell (4,2) gives one rectangle covering rows 1 to 4 and columns 0
    // to 2.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    const QItemSelection selection = view->selectionModel()->selection();
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection.first().top(), 1);
    EXPECT_EQ(selection.first().bottom(), 4);
    EXPECT_EQ(selection.first().left(), 0);
    EXPECT_EQ(selection.first().right(), 2);
}

TEST_F(DataGridTest, StudyChangesReachTheGridWithoutARebuild)
{
    // A study edit reaches the model as dataChanged, and appended records raise the row count,
    // with no call to RebuildGrid.
    QSignalSpy changed(grid->Model(), &QAbstractItemModel::dataChanged);
    StudySetCellText(0, nombre, QStringLiteral("otro"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("otro"));
    for (int record = 10; record < 16390; ++record)
        StudyAppendRecord(true);
    EXPECT_EQ(grid->Model()->rowCount(), 16390);
}

// The grid's view, counting the cell rectangles it is asked for.
class CellRectCountingView : public TRejillaView
{
public:
    CellRectCountingView() : TRejillaView(nullptr) {}
    QRect visualRect(const QModelIndex &index) const override
    {
        ++asked;
        return TRejillaView::visualRect(index);
    }
    // Reset to 0 just before the action being measured.
    mutable long asked = 0;
};

TEST(DataGridView, AStudyNoticeRepaintsWhatShowsWithoutVisitingEveryCell)
{
    CreateCurrentStudy();
    TRejillaModel model;
    CellRectCountingView view;
    view.setModel(&model);
    view.SetRowHeight(18);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    view.asked = 0;
    // The notice covers every cell of the model (16,384 rows x 256 columns).
    model.StudyChanged();
    EXPECT_LT(view.asked, 1000);
}

TEST_F(DataGridTest, TheViewportPastTheLastColumnIsPaintedInTheBaseColour)
{
    TRejillaView *view = grid->View();
    // At 2 pixels each, the 256 columns take 512 pixels. The assertion checks that the viewport is
    // at least 10 pixels wider than that, so an uncovered strip remains on the right.
    for (int column = 0; column < grid->Model()->columnCount(); ++column)
        view->setColumnWidth(column, 2);
    QApplication::processEvents();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    // The magenta fill shows through wherever render leaves a pixel unpainted.
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        view->render(&painter);
    }
    const QRect viewport = view->viewport()->geometry();
    ASSERT_GT(viewport.width(), grid->Model()->columnCount() * 2 + 10);
    const QColor base = view->viewport()->palette().color(view->viewport()->backgroundRole());
    EXPECT_EQ(image.pixelColor(viewport.right() - 2, viewport.top() + 5), base);
    EXPECT_EQ(image.pixelColor(viewport.right() - 2, viewport.bottom() - 2), base);
}

TEST(DataGridColumnWidth, FollowsNameValuesAndCodeLabels)
{
    CreateCurrentStudy();
    StudyClear();
    const int index = StudyAddVariable(QStringLiteral("V"), VarKind::CatNom);
    // Each case sets the variable's stored Width and the name's pixel width, then checks the
    // computed column width in pixels.
    TVariable &variable = *CurrentStudy()->VariableAt(index);
    struct Case
    {
        int width;
        int nameWidth;
        bool codeNames;
        int expected;
    } cases[] = {
        {10, 0, false, 32},     // the least
        {50, 0, false, 60},     // by value
        {10, 100, false, 110},  // by name
        {300, 0, false, 180},   // values cut to 180
        {300, 500, false, 180}, // also when the name is wider
        {10, 0, true, 40},      // labels of 12 letters in two codes: 12 / 4 = 3 letters
        {20, 0, true, 70},
        {2000000000, 0, true, 180}, // no overflow
    };
    // Codes are added after the cases are declared but before the loop, so that the code-label
    // cases see two six-letter labels.
    variable.AddCode(QStringLiteral("Abcdef"), QStringLiteral("1"));
    variable.AddCode(QStringLiteral("Ghijkl"), QStringLiteral("2"));
    for (const Case &c : cases) {
        variable.Width = c.width;
        EXPECT_EQ(VariableColumnWidth(variable, c.nameWidth, c.codeNames), c.expected)
            << c.width << " " << c.nameWidth << " " << c.codeNames;
    }
    StudyClear();
}

} // namespace
