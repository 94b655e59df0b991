#pragma once

// TVerificationPolicy: what differs between grid-style and page-style verification.

#include "platform/LanguageDictionary.h"

#include <QString>

// What differs between grid-style verification (every keyed variable, one grid row each, the
// records a condition selects) and page-style verification (the chosen variables on a page, an
// error count per record, records located by a selection variable).
struct TVerificationPolicy
{
    QString Caption;
    // The caption of the button that stores the record and closes the form.
    QString CloseCaption = QStringLiteral("&Aceptar");
    // A separator row before each variable that starts a page.
    bool SeparatorRows = true;
    // Only the variables of the choice are keyed; the others keep their stored values.
    bool ChosenOnly = false;
    // Each value taken from the second keying raises the record's count in the error-count
    // variable, made when the session opens.
    bool CountErrors = false;
    // Values are compared, not their spellings: a value keyed as a list of integers (of every
    // kind but text) is rebuilt sorted, each number once, and a number of a numeric variable is
    // compared by its value (else texts are compared as typed).
    bool CompareValues = false;
    // Undefined codes through the undefined-code dialog (else message boxes).
    bool UndefinedCodeDialog = true;
    // Every control that holds asks whether to go on, Yes focused, with its header only (else
    // warnings ask with No focused and the others refuse, each showing its message).
    bool ControlsAlwaysAsk = false;
    // Without a jump that holds, keying goes on at the next variable of a kind below 9 (else
    // the next that is not computed).
    bool NextVariableBelowNine = false;
    // The filters of the variable reached are run.
    bool RunFilters = false;
    // Arrival on a row with the sound option plays the sound file (else the default beep).
    bool ArrivalSoundFile = false;

    static TVerificationPolicy GridForm();
    static TVerificationPolicy PageForm();
};

inline TVerificationPolicy TVerificationPolicy::GridForm()
{
    TVerificationPolicy policy;
    policy.Caption = vexaldrin::Translate(QStringLiteral("Verificar datos"));
    policy.CloseCaption = vexaldrin::Translate(QStringLiteral("&Aceptar"));
    return policy;
}

inline TVerificationPolicy TVerificationPolicy::PageForm()
{
    TVerificationPolicy policy;
    policy.Caption = vexaldrin::Translate(QStringLiteral("Verificación de datos"));
    policy.CloseCaption = vexaldrin::Translate(QStringLiteral("&Cerrar"));
    policy.SeparatorRows = false;
    policy.ChosenOnly = true;
    policy.CountErrors = true;
    policy.CompareValues = true;
    policy.UndefinedCodeDialog = false;
    policy.ControlsAlwaysAsk = true;
    policy.NextVariableBelowNine = true;
    policy.RunFilters = true;
    policy.ArrivalSoundFile = true;
    return policy;
}
