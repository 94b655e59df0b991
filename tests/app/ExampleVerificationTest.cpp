// Verifying the household example from the main window: the choice of variables proposes the
// questionnaire number to locate records, and a questionnaire's number finds its record.

#include "app/EntryForm.h"
#include "app/FRSelVarsVal.h"
#include "app/QtMessageBoxes.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "model/study/CurrentStudy.h"
#include "support/MainWindowFixture.h"
#include "support/SoundRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexaldrin::test;

namespace {

// The shared example is only read from here; the test works on a temporary copy.
const QString kExample = QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/household.kvt");

// m_boxes is declared before the guard that installs it, so the guard is destroyed first and
// uninstalls the service before the service itself is destroyed.
class ExampleVerification : public EmptyStudyWindowFixture
{
protected:
    QtMessageBoxService m_boxes;
    vexaldrin::ScopedMessageBoxService m_boxesInstalled{&m_boxes};
    QTemporaryDir m_data;
    SoundRecorder m_sounds;
};

TEST_F(ExampleVerification, TheQuestionnaireNumberLocatesTheRecordsNotTheInterviewer)
{
    // Copying into a temporary directory keeps the verification run from changing the shared
    // example.
    const QString file = QDir(m_data.path()).filePath(QStringLiteral("household.kvt"));
    ASSERT_TRUE(QFile::copy(kExample, file));
    Start({file});
    const int questionnaire = StudyIndexOfVariable(QStringLiteral("CUESTIONARIO"));
    ASSERT_GE(questionnaire, 0);
    int second = -1; // the record of questionnaire 2
    // The loop stops at the first record whose questionnaire cell reads 2; second stays -1 if none
    // does.
    for (int record = 0; record < StudyRecordCount() && second < 0; ++record)
        if (StudyCellText(record, questionnaire) == QLatin1String("2"))
            second = record;
    ASSERT_GE(second, 0);

    // Handlers are registered in the order the dialogs open: variable selection first, then the
    // verification form.
    ModalDialogAnswerer answerer;
    answerer.ExpectAndHandle(QStringLiteral("Selección de variables para validación de datos"),
                             [&](QWidget *modal) {
                                 auto *choice = qobject_cast<TFormSelVarsVal *>(modal);
                                 ASSERT_NE(choice, nullptr);
                                 // The selection dialog must propose the questionnaire number as
                                 // the variable used to locate records.
                                 EXPECT_EQ(choice->cmbVarSel->currentText(),
                                           QStringLiteral("CUESTIONARIO"));
                                 PressKey(Qt::Key_A, Qt::ControlModifier); // every variable
                                 PressKey(Qt::Key_Tab);                    // "Añadir selección"
                                 PressKey(Qt::Key_Space);
                                 PressKey(Qt::Key_A, Qt::AltModifier);
                             });
    answerer.ExpectAndHandle(QStringLiteral("Verificación de datos"), [&](QWidget *modal) {
        auto *form = qobject_cast<TEntryFormBase *>(modal);
        ASSERT_NE(form, nullptr);
        auto *name = form->findChild<QLabel *>(QStringLiteral("etiVarLoc"));
        auto *locate = form->findChild<QLineEdit *>(QStringLiteral("editVarLoc"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(locate, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("CUESTIONARIO"));
        // The click and Settle let focus arrive before typing, and the assert makes sure the keys
        // reach the locate field.
        QTest::mouseClick(locate, Qt::LeftButton);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), locate);
        // Selecting all first makes the typed 2 replace any text already in the field instead of
        // appending to it.
        PressKey(Qt::Key_A, Qt::ControlModifier);
        TypeKeys(QStringLiteral("2"));
        PressKey(Qt::Key_Return);
        // The counter is 1-based: if questionnaire 2 is at index 1, the panel must read 2/200.
        EXPECT_EQ(form->panelNumReg->text(), QStringLiteral("%1/200").arg(second + 1));
        EXPECT_EQ(StudyCellText(StudyCurrentRecord(), questionnaire), QStringLiteral("2"));
        PressKey(Qt::Key_C, Qt::AltModifier);
    });
    // Ctrl+V in the main window starts verification, which opens both dialogs handled above;
    // AllAnswered confirms that both appeared.
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
}

} // namespace
