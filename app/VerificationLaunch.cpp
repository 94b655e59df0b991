// "Verificar": asking for the records' condition or the variables to verify, then showing the
// form, and selecting every record again afterwards.

#include "app/VerificationLaunch.h"

#include "app/FRCalLog.h"
#include "app/FRPrinc.h"
#include "app/FRSelVarsVal.h"
#include "model/study/CurrentStudy.h"
#include "model/support/Messages.h"
#include "platform/LanguageDictionary.h"

using vexaldrin::Translate;

namespace {

// Selects every record again when the verification ends, however it ends.
class TSelectAllOnExit
{
public:
    TSelectAllOnExit() = default;
    ~TSelectAllOnExit()
    {
        try {
            StudySetSelection(QString(), QString());
        } catch (...) {
            // Nothing can be reported from here; the selection stays as it was.
        }
    }
    TSelectAllOnExit(const TSelectAllOnExit &) = delete;
    TSelectAllOnExit &operator=(const TSelectAllOnExit &) = delete;
};

} // namespace

void RunGridVerification(QWidget *owner, const std::function<void()> &showForm,
                         const std::function<void()> &afterwards)
{
    {
        TSelectAllOnExit selectAll;
        QString condition;
        for (;;) {
            TformCalLog calculator(owner, condition);
            calculator.setWindowTitle(
                Translate(QStringLiteral("Condición de los registros a verificar")));
            if (calculator.exec() != QDialog::Accepted)
                break;
            condition = calculator.ExpressionText();
            StudySetSelection(condition, QString());
            if (StudySelectedRecordCount() > 0) {
                if (showForm)
                    showForm();
                break;
            }
            ShowInfoBox(Translate(QStringLiteral("No hay registros a validar")), kApplicationTitle);
        }
    }
    if (afterwards)
        afterwards();
}

void RunVerification(QWidget *owner, const TVerificationForms &forms,
                     const std::function<void()> &refreshMainWindow)
{
    if (StudyVariableCount() > PageVerificationMaxVariables) {
        // The two texts join without a blank, as the program has always shown them.
        ShowInfoBox(Translate(QStringLiteral("Al contener el estudio más de 500 variables")) +
                        Translate(QStringLiteral("deberá usar obligatoriamente la verificación de "
                                                 "datos en formato de rejilla")),
                    kApplicationTitle);
        RunGridVerification(
            owner, [&] { if (forms.ShowGridForm) forms.ShowGridForm(owner); }, refreshMainWindow);
        return;
    }
    TFormSelVarsVal choice(owner);
    choice.OpenVerification = [&](int selectionVariable) {
        if (forms.ShowPageForm)
            forms.ShowPageForm(&choice, selectionVariable, choice.ChosenFlags());
    };
    choice.RefreshMainWindow = refreshMainWindow;
    choice.exec();
}
