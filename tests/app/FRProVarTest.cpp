/*
 * Tests the variable properties dialog TformProVar, first built directly on the current study and
 * then reached as an operator reaches it, after the program opened a saved study. The direct tests
 * make variables of several kinds and check which fields the dialog shows, the rows of its code
 * grid and the group name; CellAt reads grid cells and gives an empty string where no item is set.
 * The second fixture saves a study to a temporary folder, starts the window on it and presses
 * Ctrl+R. Nested modal handlers then click the entry form's "i" button, check the properties
 * dialog, and close both with Escape, innermost first.
 */
#include "app/FRProVar.h"

#include "app/EntryForm.h"
#include "app/KindIcons.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

class PropertiesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a fresh, empty current study, and TearDown empties it again so
        // that no variables reach the next test.
        CreateCurrentStudy();
        StudyClear();
    }
    void TearDown() override { StudyClear(); }

    static QString CellAt(const TformProVar &dialog, int row, int column)
    {
        // item returns null for a cell that was never filled, which is reported here as an empty
        // string.
        const QTableWidgetItem *item = dialog.gridCod->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(PropertiesDialogTest, ShowsTheFieldsThatTheKindHas)
{
    TEstudi &study = *CurrentStudy();
    const int text = StudyAddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    // A length of 25 on a text variable is expected to show as its field size.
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
        // Focus can only be checked while the dialog is the active window, which a test run need
        // not make it.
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
    // A variable without codes still gets one empty row, and its third column is headed Marca
    // clase.
    EXPECT_EQ(empty.gridCod->rowCount(), 1);
    EXPECT_EQ(CellAt(empty, 0, 0), QString());
    EXPECT_EQ(empty.gridCod->horizontalHeaderItem(2)->text(), QStringLiteral("Marca clase"));

    TformProVar dialog(nullptr, coded, study);
    EXPECT_EQ(dialog.EditGrup->text(), QStringLiteral("Datos"));
    ASSERT_EQ(dialog.gridCod->rowCount(), 2);
    EXPECT_EQ(CellAt(dialog, 1, 0), QStringLiteral("Mujer"));
    EXPECT_EQ(CellAt(dialog, 1, 1), QStringLiteral("2"));
    // The class mark column holds what the study reports for that code.
    EXPECT_EQ(CellAt(dialog, 1, 2), study.GetCodeClassMark(coded, 1));
    EXPECT_EQ(dialog.gridCod->columnWidth(0), 152);
}

} // namespace

namespace {

// The dialog as the operator opens it: the program started on a study file, "&Registrar" by its
// shortcut, the "i" button of the entry form.
class PropertiesFromEntryForm : public EmptyStudyWindowFixture
{
protected:
    QTemporaryDir m_files;
    MessageBoxRecorder boxes;
};

QImage Picture(const QPixmap &pixmap)
{
    // Both pixmaps are converted to one pixel format, so equal pictures compare equal whatever
    // format each was stored in.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST_F(PropertiesFromEntryForm, ShowsTheKindsPictureAndEveryColumnOfTheCodesAtOpening)
{
    const QString file = m_files.filePath(QStringLiteral("estudio.kvt"));
    {
        TEstudi study;
        TCurrentStudyScope current(&study);
        const int zona = study.AddVariable(QStringLiteral("ZONA"), VarKind::CatNom);
        // Codes enough for the table to scroll down.
        for (int code = 1; code <= 40; ++code)
            study.AddCode(zona, QStringLiteral("Código %1").arg(code), QString::number(code));
        study.VariableAt(zona)->RecordingField = 30;
        study.Properties().TipusGrav = 3;
        ASSERT_TRUE(study.SaveToFile(file, true));
    }
    TFormPrinc &window = Start({file});
    window.activateWindow();
    Settle();

    bool seen = false;
    ModalDialogAnswerer answerer;
    // The outer handler runs when the entry form opens and registers the inner one before clicking
    // the "i" button.
    answerer.ExpectAndHandle(QStringLiteral("Registrar/Modificar datos"), [&](QWidget *dialog) {
        auto *form = dynamic_cast<TEntryFormBase *>(dialog);
        ASSERT_NE(form, nullptr);
        answerer.ExpectAndHandle(QStringLiteral("Propiedades de variable"), [&](QWidget *shown) {
            auto *properties = dynamic_cast<TformProVar *>(shown);
            ASSERT_NE(properties, nullptr);
            seen = true;
            EXPECT_EQ(properties->editNomVar->text(), QStringLiteral("ZONA"));
            EXPECT_EQ(Picture(properties->Image1->pixmap()), Picture(KindPixmap(VarKind::CatNom)));
            EXPECT_TRUE(properties->Image1->isVisible());
            QTableWidget *codes = properties->gridCod;
            // The header's length is the sum of the three column widths, 152 + 102 + 77 = 331, and
            // the viewport must be at least that wide so that no horizontal scroll bar appears.
            EXPECT_EQ(codes->horizontalHeader()->length(), 152 + 102 + 77);
            EXPECT_GE(codes->viewport()->width(), codes->horizontalHeader()->length());
            EXPECT_FALSE(codes->horizontalScrollBar()->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), codes);
            // Escape closes the properties dialog; the Escape after the click then closes the
            // entry form.
            PressKey(Qt::Key_Escape);
        });
        QTest::mouseClick(form->btnProVar, Qt::LeftButton);
        Settle();
        PressKey(Qt::Key_Escape);
    });
    PressKey(Qt::Key_R, Qt::ControlModifier);
    // Both dialogs must have been met and answered, and seen confirms that the inner checks ran.
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_TRUE(seen);
}
