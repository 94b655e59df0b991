#include "app/FRProVar.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class PropertiesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateCurrentStudy();
        StudyClear();
    }
    void TearDown() override { StudyClear(); }

    static QString CellAt(const TformProVar &dialog, int row, int column)
    {
        const QTableWidgetItem *item = dialog.gridCod->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(PropertiesDialogTest, ShowsTheFieldsThatTheKindHas)
{
    TEstudi &study = *CurrentStudy();
    const int text = StudyAddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    study.VariableAt(text)->Length1 = 25;
    study.VariableAt(text)->SetLabel(QStringLiteral("<img src=x>"));
    const int date = StudyAddVariable(QStringLiteral("FECHA"), VarKind::Fecha);
    const int real = StudyAddVariable(QStringLiteral("PESO"), VarKind::NumMet);
    study.VariableAt(real)->SetDecimals(2);
    struct Case
    {
        int variable;
        bool field;
        QString fieldText;
        bool decimals;
        QString decimalsText;
    } cases[] = {
        {text, true, QStringLiteral("25"), false, QString()},
        {date, false, QString(), false, QString()},
        {real, true, QString::number(study.VariableAt(real)->Length1), true, QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        TformProVar dialog(nullptr, c.variable, study);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Propiedades de variable"));
        EXPECT_EQ(dialog.editNomVar->text(), study.GetVariableName(c.variable));
        EXPECT_EQ(dialog.editTamCam->isVisible(), c.field) << c.variable;
        EXPECT_EQ(dialog.labelTamCam->isVisible(), c.field) << c.variable;
        EXPECT_EQ(dialog.editDec->isVisible(), c.decimals) << c.variable;
        EXPECT_EQ(dialog.labelDec->isVisible(), c.decimals) << c.variable;
        if (c.field) {
            EXPECT_EQ(dialog.editTamCam->text(), c.fieldText);
        }
        if (c.decimals) {
            EXPECT_EQ(dialog.editDec->text(), c.decimalsText);
        }
        EXPECT_EQ(dialog.EditGrup->text(), QString()); // in no group
        EXPECT_FALSE(dialog.editTipVar->text().isEmpty());
        EXPECT_TRUE(dialog.gridCod->hasFocus() || !dialog.isActiveWindow());
    }
    TformProVar dialog(nullptr, text, study);
    EXPECT_EQ(dialog.EditTE->text(), QStringLiteral("<img src=x>"));
}

TEST_F(PropertiesDialogTest, ListsTheCodesOrOneEmptyRow)
{
    TEstudi &study = *CurrentStudy();
    const int bare = StudyAddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
    const int coded = StudyAddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
    study.AddCode(coded, QStringLiteral("Hombre"), QStringLiteral("1"));
    study.AddCode(coded, QStringLiteral("Mujer"), QStringLiteral("2"));
    study.AddGroup(QStringLiteral("Datos"), QString());
    study.SetVariableGroup(coded, 0);

    TformProVar empty(nullptr, bare, study);
    EXPECT_EQ(empty.gridCod->rowCount(), 1);
    EXPECT_EQ(CellAt(empty, 0, 0), QString());
    EXPECT_EQ(empty.gridCod->horizontalHeaderItem(2)->text(), QStringLiteral("Marca clase"));

    TformProVar dialog(nullptr, coded, study);
    EXPECT_EQ(dialog.EditGrup->text(), QStringLiteral("Datos"));
    ASSERT_EQ(dialog.gridCod->rowCount(), 2);
    EXPECT_EQ(CellAt(dialog, 1, 0), QStringLiteral("Mujer"));
    EXPECT_EQ(CellAt(dialog, 1, 1), QStringLiteral("2"));
    EXPECT_EQ(CellAt(dialog, 1, 2), study.GetCodeClassMark(coded, 1));
    EXPECT_EQ(dialog.gridCod->columnWidth(0), 152);
}

} // namespace
