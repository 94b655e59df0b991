// The keypad column indicator of the entry forms, as an operator keying on the numeric keypad
// sees it: started with "-CC-", every key typed into whatever has the keyboard focus.

#include "app/EntryForm.h"
#include "app/QtMessageBoxes.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

class KeypadColumn : public MainWindowFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        StartWithEmptyStudy();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        CalcCentreMode = false;
    }

    QtMessageBoxService m_boxes;
    vexaldrin::ScopedMessageBoxService m_boxesInstalled{&m_boxes};

    // A multiple response keyed on the keypad in groups of ten codes, then a categorical typed
    // as usual.
    QString WriteStudy(int recordingType)
    {
        TEstudi study;
        TCurrentStudyScope current(&study);
        const int equip = study.AddVariable(QStringLiteral("EQUIP"), VarKind::Multiple);
        for (int code = 1; code <= 12; ++code)
            study.VariableAt(equip)->AddCode(QStringLiteral("E%1").arg(code), QString::number(code));
        study.VariableAt(equip)->RecordingType = 1;
        const int plain = study.AddVariable(QStringLiteral("PLANO"), VarKind::CatNom);
        study.VariableAt(plain)->AddCode(QStringLiteral("Uno"), QStringLiteral("1"));
        for (const int variable : {equip, plain})
            study.VariableAt(variable)->RecordingField = 30;
        study.Properties().TipusGrav = std::uint8_t(recordingType);
        const QString path = m_data.filePath(QStringLiteral("teclado.kvt"));
        EXPECT_TRUE(study.SaveToFile(path, true));
        return path;
    }

    // Escape on a record with typed values: leaving is asked first; Alt+S answers "&Sí".
    static void LeaveTypedRecord(ModalDialogAnswerer &answerer)
    {
        ExpectBoxAnsweredByKey(answerer, TEntryFormBase::Caption,
                               QStringLiteral("Los datos tecleados en este registro no se han "
                                              "guardado. ¿Desea salir sin guardarlos?"),
                               QStringLiteral("&No"), Qt::Key_S, QStringLiteral("&Sí"),
                               Qt::AltModifier);
        PressKey(Qt::Key_Escape);
    }

    QTemporaryDir m_data;
};

// Page form ("Simple") and grid form ("Rejilla").
INSTANTIATE_TEST_SUITE_P(EntryForms, KeypadColumn, ::testing::Values(1, 3));

TEST_P(KeypadColumn, TheColumnFollowsTheCaretWhileTyping)
{
    Start({QStringLiteral("-CC-"), WriteStudy(GetParam())});
    ModalDialogAnswerer answerer;
    QStringList columns;
    answerer.ExpectAndHandle(TEntryFormBase::Caption, [&](QWidget *modal) {
        auto *form = qobject_cast<TEntryFormBase *>(modal);
        ASSERT_NE(form, nullptr);
        auto column = [&] { columns << (form->etiCol->isVisible() ? form->etiCol->text() : QString()); };
        column();
        TypeKeys(QStringLiteral("1"));
        column();
        TypeKeys(QStringLiteral(".")); // the keypad's decimal key: the next group
        column();
        TypeKeys(QStringLiteral("3"));
        column();
        PressKey(Qt::Key_Left);
        PressKey(Qt::Key_Left);
        column();
        PressKey(Qt::Key_End);
        column();
        LeaveTypedRecord(answerer);
    });
    PressKey(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(columns, (QStringList{"Columna 1", "Columna 1", "Columna 2", "Columna 2", "Columna 1",
                                    "Columna 2"}));
}

TEST_P(KeypadColumn, TheColumnGoesWhenEnterMovesOnToAVariableTypedAsUsual)
{
    Start({QStringLiteral("-CC-"), WriteStudy(GetParam())});
    ModalDialogAnswerer answerer;
    answerer.ExpectAndHandle(TEntryFormBase::Caption, [&](QWidget *modal) {
        auto *form = qobject_cast<TEntryFormBase *>(modal);
        ASSERT_NE(form, nullptr);
        TypeKeys(QStringLiteral("1"));
        PressKey(Qt::Key_Return); // the list waits for its next item
        EXPECT_TRUE(form->etiCol->isVisible());
        EXPECT_EQ(form->etiCol->text(), QStringLiteral("Columna 2"));
        PressKey(Qt::Key_Return); // the list is done: on to PLANO
        ASSERT_EQ(CurrentStudy()->VariableAt(form->Session().CurrentVariable())->GetName(),
                  QStringLiteral("PLANO"));
        EXPECT_FALSE(form->etiCol->isVisible());
        TypeKeys(QStringLiteral("1"));
        EXPECT_FALSE(form->etiCol->isVisible());
        LeaveTypedRecord(answerer);
    });
    PressKey(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
}

} // namespace
