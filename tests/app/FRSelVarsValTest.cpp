/*
 * Tests TFormSelVarsVal, the dialog that picks the variables to validate, against a six-variable
 * study with one jump link and one control link. Adding a variable also adds the variables it
 * reads and names them in a box. Removing one is refused while a chosen variable listed after it
 * reads it. Accept needs both a chosen variable and a record-selection variable.
 * MessageBoxRecorder captures each box, so tests can check texts and counts.
 */
#include "app/FRSelVarsVal.h"

#include "app/FRImageListBox.h"
#include "app/KindIcons.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Lin.h"
#include "model/kinds/Variable.h"
#include "support/MessageBoxRecorder.h"

#include <QPushButton>

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

using vexaldrin::test::MessageBoxRecorder;

namespace {

QStringList Items(const TImageListBox &box)
{
    // Texts of the box's items, in order.
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.item(i)->text();
    return items;
}

void Select(TImageListBox &box, const QStringList &texts)
{
    // Clears the selection first, then selects every item whose text is in the list, so items with
    // repeated text are all selected.
    box.clearSelection();
    for (int i = 0; i < box.count(); ++i)
        if (texts.contains(box.item(i)->text()))
            box.item(i)->setSelected(true);
}

// NUMCUEST, A (its jump reads B), B, C (its control reads A), CUESTIONARIO.
class ChoiceOfVariables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The five categorical variables take indices 0 to 4, so A is 1, B is 2 and C is 3. FECHA
        // takes index 5.
        for (const char *name : {"NUMCUEST", "A", "B", "C", "CUESTIONARIO"})
            study.AddVariable(QString::fromLatin1(name), VarKind::CatNom);
        study.AddVariable(QStringLiteral("FECHA"), VarKind::Fecha);
        // Gives A, index 1, a jump whose condition reads B. Gives C, index 3, a control whose
        // condition reads A. Both must succeed for the link tests to mean anything.
        ASSERT_TRUE(study.AddJump(1, QString(), true, QString(), QStringLiteral("B = 1")));
        ASSERT_TRUE(study.AddControl(3, QStringLiteral("A = 2"), QString(), false, true));
    }

    TEstudi study;
    // Makes the fixture's study current while the test runs. It is declared after the study, so it
    // is destroyed before the study.
    TCurrentStudyScope current{&study};
    MessageBoxRecorder boxes;
};

TEST_F(ChoiceOfVariables, ListsEveryVariableWithItsKindAndLinkMarkAndPreselectsTheFirstCuest)
{
    TFormSelVarsVal dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Selección de variables para validación de datos"));
    // A and C carry "*" because they have links. Icons follow each kind. The combo lists all 6
    // variables with index 0 current, and A's tooltip names B.
    EXPECT_EQ(Items(*dialog.ListBoxVar),
              (QStringList{"NUMCUEST", "A*", "B", "C*", "CUESTIONARIO", "FECHA"}));
    EXPECT_EQ(dialog.ListBoxVar->ItemImage(5), KindImageIndex(VarKind::Fecha));
    EXPECT_EQ(dialog.ListBoxVar->ItemImage(0), KindImageIndex(VarKind::CatNom));
    EXPECT_EQ(dialog.cmbVarSel->count(), 6);
    EXPECT_EQ(dialog.cmbVarSel->currentIndex(), 0);
    EXPECT_TRUE(dialog.ListBoxVar->item(1)->toolTip().contains(QStringLiteral("B")));
}

TEST_F(ChoiceOfVariables, AddingChoosesTheLinkedVariablesAndNamesThemOnce)
{
    TFormSelVarsVal dialog;
    // The choice is the one the entry rows read while the dialog lives.
    TEntryLines rows;
    rows.Add(0, 0, QString());
    rows.Add(1, 0, QString());
    rows.Add(2, 0, QString());
    // Choosing A pulls in B, which A's jump reads, and names B in one box after a \r. A leaves the
    // variable list while B stays there.
    Select(*dialog.ListBoxVar, {"A*"});
    dialog.AddSelected();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("Se han añadido las siguientes variables vinculadas a alguna de las "
                             "variables seleccionadas:\rB"));
    EXPECT_EQ(Items(*dialog.lbSel), (QStringList{"A*", "B"}));
    // B stays in the variable list until it is rebuilt.
    EXPECT_EQ(Items(*dialog.ListBoxVar), (QStringList{"NUMCUEST", "B", "C*", "CUESTIONARIO", "FECHA"}));
    int moved = 0;
    // NextSelected from the start skips the row at position 0 and returns At(1).
    EXPECT_EQ(rows.NextSelected(nullptr, moved), rows.At(1));

    Select(*dialog.ListBoxVar, {"B"});
    // B is already chosen, so adding it again shows no box and makes no duplicate.
    dialog.AddSelected();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(Items(*dialog.lbSel), (QStringList{"A*", "B"}));
}

TEST_F(ChoiceOfVariables, RemovingAVariableALaterKeptOneReadsIsRefused)
{
    TFormSelVarsVal dialog;
    // Choosing A and C brings B in through A's jump, giving the order A*, B, C*.
    Select(*dialog.ListBoxVar, {"A*", "C*"});
    dialog.AddSelected(); // A, B (linked), C
    EXPECT_EQ(Items(*dialog.lbSel), (QStringList{"A*", "B", "C*"}));
    boxes.Clear();

    // B stands after A, which reads it: protected.
    Select(*dialog.lbSel, {"B"});
    // The refusal names both B and the variable A* that reads it, and leaves the chosen list
    // unchanged.
    dialog.RemoveSelected();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("La variable B no se puede eliminar por está "
                                                "vinculada a la variable A*"));
    EXPECT_EQ(Items(*dialog.lbSel), (QStringList{"A*", "B", "C*"}));

    // A stands before C, which reads it: it goes, as the rule only looks forward.
    boxes.Clear();
    Select(*dialog.lbSel, {"A*"});
    dialog.RemoveSelected();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Items(*dialog.lbSel), (QStringList{"B", "C*"}));
    // A returns to the variable list, and its chosen flag at index 1 is cleared.
    EXPECT_EQ(Items(*dialog.ListBoxVar), (QStringList{"NUMCUEST", "A", "CUESTIONARIO", "FECHA"}));
    EXPECT_FALSE(dialog.ChosenFlags()[1]);

    // Both together go.
    Select(*dialog.lbSel, {"B", "C*"});
    dialog.RemoveSelected();
    EXPECT_TRUE(Items(*dialog.lbSel).isEmpty());
}

TEST_F(ChoiceOfVariables, SelectingChosenVariablesListsTheirLinkedOnes)
{
    TFormSelVarsVal dialog;
    Select(*dialog.ListBoxVar, {"A*", "C*"});
    dialog.AddSelected();
    Select(*dialog.lbSel, {"C*"});
    // The linked list shows what the selected chosen variable reads, here A for C. It is disabled,
    // so it is for display only.
    EXPECT_EQ(Items(*dialog.lbVinculades), (QStringList{"A"}));
    EXPECT_FALSE(dialog.lbVinculades->isEnabled());
}

TEST_F(ChoiceOfVariables, AcceptWantsAChosenVariableThenASelectionVariable)
{
    TFormSelVarsVal dialog;
    int opened = -1;
    int refreshed = 0;
    dialog.OpenVerification = [&](int selectionVariable) { opened = selectionVariable; };
    dialog.RefreshMainWindow = [&] { ++refreshed; };
    // With no selection variable in the combo, the first Accept fails on having nothing chosen.
    // After B is added, it fails on the missing selection variable and opens nothing. With index 4
    // set, Accept opens verification with 4, refreshes the main window once and accepts.
    dialog.cmbVarSel->setCurrentIndex(-1);
    dialog.Accept();
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Debe elegir alguna variable para visualizar"));
    Select(*dialog.ListBoxVar, {"B"});
    dialog.AddSelected();
    dialog.Accept();
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Debe elegir alguna variable de selección de registro"));
    EXPECT_EQ(opened, -1);
    dialog.cmbVarSel->setCurrentIndex(4);
    dialog.Accept();
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ChoiceOfVariables, TheStarButtonSelectsEveryVariable)
{
    TFormSelVarsVal dialog;
    // The button selects all 6 variables in the list.
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialog.ListBoxVar->selectedItems().size(), 6);
}

} // namespace
