#include "FormsFromMainWindow.h"

#include "OperatorKeys.h"
#include "app/EntryForm.h"
#include "app/FRPrinc.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"

#include <gtest/gtest.h>

namespace vexaldrin::test {

void FormsFromMainWindow::SetUp()
{
    MainWindowFixture::SetUp();
    StartWithEmptyStudy();
}

void FormsFromMainWindow::TearDown()
{
    MainWindowFixture::TearDown();
    StudyClear();
}

void FormsFromMainWindow::StartOn(const std::function<void(TEstudi &)> &build)
{
    const QString file = m_files.filePath(QStringLiteral("estudio%1.kvt").arg(++m_studies));
    {
        TEstudi study;
        TCurrentStudyScope current(&study);
        build(study);
        ASSERT_TRUE(study.SaveToFile(file, true));
    }
    TFormPrinc &window = Start({file});
    window.activateWindow();
    Settle();
    ASSERT_EQ(CurrentStudy()->FilePath(), file);
}

void FormsFromMainWindow::InEntryForm(Qt::Key key,
                                      const std::function<void(TEntryFormBase &)> &script)
{
    answerer.ExpectAndHandle(QStringLiteral("Registrar/Modificar datos"), [&](QWidget *dialog) {
        auto *form = dynamic_cast<TEntryFormBase *>(dialog);
        ASSERT_NE(form, nullptr);
        script(*form);
        if (form->isVisible()) {
            ADD_FAILURE() << "the script left the form open";
            form->done(QDialog::Rejected);
        }
    });
    PressKey(key, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
}

void FormsFromMainWindow::ExpectEveryVariableChosenToVerify()
{
    answerer.ExpectAndHandle(
        QStringLiteral("Selección de variables para validación de datos"), [](QWidget *) {
            PressKey(Qt::Key_A, Qt::ControlModifier); // every variable of the list
            PressKey(Qt::Key_Tab);                    // "Añadir selección"
            PressKey(Qt::Key_Space);
            PressKey(Qt::Key_A, Qt::AltModifier);
        });
}

} // namespace vexaldrin::test
