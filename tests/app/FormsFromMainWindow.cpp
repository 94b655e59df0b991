/*
 * Answers the choice of variables that verification opens using keys alone: it selects every
 * listed variable, adds them to the selection and accepts with Alt+A.
 */
#include "FormsFromMainWindow.h"

#include "OperatorKeys.h"
#include "app/EntryForm.h"
#include "app/FRPrinc.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"

#include <gtest/gtest.h>

namespace vexaldrin::test {

void FormsFromMainWindow::ExpectEveryVariableChosenToVerify()
{
    answerer.ExpectAndHandle(
        QStringLiteral("Selección de variables para validación de datos"), [](QWidget *) {
            PressKey(Qt::Key_A, Qt::ControlModifier); // every variable of the list
            PressKey(Qt::Key_Tab);                    // "Añadir selección"
            // Space presses the button that the Tab reached.
            PressKey(Qt::Key_Space);
            PressKey(Qt::Key_A, Qt::AltModifier);
        });
}

} // namespace vexaldrin::test
