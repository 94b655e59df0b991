#pragma once

// "Verificar" (verify): how a double-entry verification starts, by condition in grid style or by
// chosen variables in page style.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// How "Verificar" starts a double-entry verification: the grid style over the records a
// condition selects, or the page style over the variables chosen in the choice dialog.

// Studies with more variables than this are verified in grid style only.
inline constexpr int PageVerificationMaxVariables = 500;

// The verification forms, shown modally over the current selection.
struct TVerificationForms
{
    std::function<void(QWidget *owner)> ShowGridForm;
    std::function<void(QWidget *owner, int selectionVariable, const std::vector<bool> &chosen)>
        ShowPageForm;
};

// Asks for the condition of the records to verify with the logic calculator until it selects a
// record or is cancelled, and shows the grid form over that selection. Every record is selected
// again on every way out, before afterwards (the main window's refresh) runs.
void RunGridVerification(QWidget *owner, const std::function<void()> &showForm,
                         const std::function<void()> &afterwards);

// "Verificar": the grid style, after its message, for a study of more than 500 variables; the
// choice of variables and the page style otherwise.
void RunVerification(QWidget *owner, const TVerificationForms &forms,
                     const std::function<void()> &refreshMainWindow);
