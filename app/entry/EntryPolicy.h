#pragma once

// TEntryPolicy: what differs between grid-style and page-style record entry.

#include "platform/LanguageDictionary.h"

#include <QString>

// What differs between the grid-style entry form (one grid row per variable) and the page-style
// one (a label and an edit box per variable). Everything else the two share.
struct TEntryPolicy
{
    bool Grid = true;
    // A separator row before each variable that starts a page.
    bool SeparatorRows = true;
    // Stored values loaded as their stored text (special codes as their numbers) instead of the
    // cell text.
    bool LoadRawText = false;
    // Trailing blanks and control characters of a typed value are dropped.
    bool TrimTypedValue = true;
    // Editor length for categorical variables; 0: the variable's entry length.
    int CategoricalMaxLength = 0;
    // Keypad column indicator only for multiple-response keypad variables.
    bool KeypadIndicatorMultipleOnly = false;
    // Arrival on a row with the sound option plays the sound file instead of the default beep.
    bool ArrivalSoundFile = false;
    // Typed lists of numbers are normalised under column-code keying for plain-typed variables.
    bool NormaliseListsInCalcCentre = false;
    // "#" and "/" shorthand for plain-typed multiple responses.
    bool PlainShorthand = true;
    // The automatic Enter of a multiple response counts the characters after the last list
    // separator (else after the last ";").
    bool AutoEnterAfterListSeparator = true;
    // Undefined codes are checked for every keypad mode (else for plain typing only), through
    // the undefined-code dialog (else message boxes).
    bool UndefinedCodesEveryMode = true;
    bool UndefinedCodeDialog = true;
    // The variable's four special-code texts count as defined codes.
    bool SpecialCodeTextsDefined = false;
    // Adding undefined multiple-response values makes one code for all (else one each).
    bool OneCodeForUndefinedValues = true;
    // A control that holds beeps and always shows its header (else its message alone when it
    // has one).
    bool ControlBeepAndHeader = true;
    // A value outside the allowed values beeps before the box.
    bool AllowedValuesBeep = true;
    // Without a jump that holds, entry goes on at the next variable of a kind below 9 (else
    // the next that is not computed).
    bool NextVariableBelowNine = false;
    QString EndOfInterviewText;
    // F12 copies the previous record's value into the row and moves on without checks (else
    // it puts it in the editor and accepts it).
    bool F12CopiesWithoutChecks = true;
    // Backspace on an empty editor or a multiple-response list always acts (else only under
    // column-code keying for plain-typed variables).
    bool BackspaceAlways = true;
    // Ctrl+Down and Ctrl+Up go to the last and first field (else they act as Down and Up).
    bool CtrlMovesToEnds = false;
    // Alt+Down opens the code list only when the form's layout is not 0.
    bool CodeListNeedsLayout = false;
    // The messages of the acceptance put a blank before the closing quote of the name.
    bool BlankAfterNameInMessages = false;
    // "&Aceptar" refreshes the main window's selection status.
    bool AcceptRefreshesSelectionStatus = true;
    // Closing rebuilds the data grid window.
    bool CloseRebuildsGrid = false;
    // Failures inside a step are reported with their number (else a system beep).
    bool NumberedInternalErrors = true;

    static TEntryPolicy GridForm();
    static TEntryPolicy PageForm();
};

inline TEntryPolicy TEntryPolicy::GridForm()
{
    TEntryPolicy policy;
    policy.EndOfInterviewText = vexaldrin::Translate(
        QStringLiteral("Se ha cumplido un salto que finalizará con la entrevista"));
    return policy;
}

inline TEntryPolicy TEntryPolicy::PageForm()
{
    TEntryPolicy policy;
    policy.Grid = false;
    policy.SeparatorRows = false;
    policy.LoadRawText = true;
    policy.TrimTypedValue = false;
    policy.CategoricalMaxLength = 150;
    policy.KeypadIndicatorMultipleOnly = true;
    policy.ArrivalSoundFile = true;
    policy.NormaliseListsInCalcCentre = true;
    policy.PlainShorthand = false;
    policy.AutoEnterAfterListSeparator = false;
    policy.UndefinedCodesEveryMode = false;
    policy.UndefinedCodeDialog = false;
    policy.SpecialCodeTextsDefined = true;
    policy.OneCodeForUndefinedValues = false;
    policy.ControlBeepAndHeader = false;
    policy.AllowedValuesBeep = false;
    policy.NextVariableBelowNine = true;
    policy.EndOfInterviewText = vexaldrin::Translate(
        QStringLiteral("Se ha cumplido un salto/filtro que finalizará con la entrevista"));
    policy.F12CopiesWithoutChecks = false;
    policy.BackspaceAlways = false;
    policy.CtrlMovesToEnds = true;
    policy.CodeListNeedsLayout = true;
    policy.BlankAfterNameInMessages = true;
    policy.AcceptRefreshesSelectionStatus = false;
    policy.CloseRebuildsGrid = true;
    policy.NumberedInternalErrors = false;
    return policy;
}
