#pragma once

// The grid- and page-style verification forms on the desktop, and the page form's locate panel.

#include "app/VerificationLaunch.h"

#include <vector>

class QWidget;
class TEntryFormBase;
class TVerificationSession;

// The grid-style verification form over the selected records, shown modally to its close.
void ShowGridVerificationForm(QWidget *owner);

// The page-style verification form over the chosen variables of the selected records, records
// located by the selection variable, shown modally to its close.
void ShowPageVerificationForm(QWidget *owner, int selectionVariable, const std::vector<bool> &chosen);

// The page form's locate panel: the selection variable's value of the current record, typed
// over to go to the record that holds another value.
void AddLocatePanel(TEntryFormBase &form, TVerificationSession &session);

// "Verificar"'s forms on the desktop.
TVerificationForms VerificationFormsOnScreen();
