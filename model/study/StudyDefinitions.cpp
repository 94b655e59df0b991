// Forwarders of the current study's definition accessors, each calling CurrentStudy().

#include "model/study/StudyDefinitions.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"

// The only forwarder that does not use the current study; it calls TEstudi's static GuessKind
// directly.
int StudyGuessKind(const QString &text)
{
    return TEstudi::GuessKind(text);
}

int StudyComputeEntrySize(int variable)
{
    // This forwarder and every one below call CurrentStudy() and use it without checking, so a
    // current study must exist before any of them is called.
    return CurrentStudy()->ComputeEntrySize(variable);
}

int StudyEntryMaxLength(int variable)
{
    return CurrentStudy()->EntryMaxLength(variable);
}

QString StudyJumpTarget(int variable, int jump)
{
    return CurrentStudy()->GetJumpTarget(variable, jump);
}

QString StudyJumpCondition(int variable, int jump)
{
    return CurrentStudy()->GetJumpCondition(variable, jump);
}

QString StudyJumpMessage(int variable, int jump)
{
    return CurrentStudy()->GetJumpMessage(variable, jump);
}

// Gives the same pointer that the current study's GetJump returns for this variable and jump
// position.
TSalto *StudyJump(int variable, int jump)
{
    return CurrentStudy()->GetJump(variable, jump);
}

int StudyJumpCount(int variable)
{
    return CurrentStudy()->JumpCount(variable);
}

QString StudyFilterTarget(int variable, int filter)
{
    return CurrentStudy()->GetFilterTarget(variable, filter);
}

QString StudyFilterCondition(int variable, int filter)
{
    return CurrentStudy()->GetFilterCondition(variable, filter);
}

QString StudyFilterMessage(int variable, int filter)
{
    return CurrentStudy()->GetFilterMessage(variable, filter);
}

// Mirrors StudyJump, but for the filter list of the variable.
TSalto *StudyFilter(int variable, int filter)
{
    return CurrentStudy()->GetFilter(variable, filter);
}

int StudyFilterCount(int variable)
{
    return CurrentStudy()->FilterCount(variable);
}

QString StudyControlCondition(int variable, int control)
{
    return CurrentStudy()->GetControlCondition(variable, control);
}

QString StudyControlMessage(int variable, int control)
{
    return CurrentStudy()->GetControlMessage(variable, control);
}

bool StudyControlIsWarning(int variable, int control)
{
    return CurrentStudy()->ControlIsWarning(variable, control);
}

// Mirrors StudyJump, but for the variable's controls. It returns TControl rather than TSalto.
TControl *StudyControl(int variable, int control)
{
    return CurrentStudy()->GetControl(variable, control);
}

int StudyControlCount(int variable)
{
    return CurrentStudy()->ControlCount(variable);
}

// Passes the result of the current study's AddCode through unchanged.
bool StudyAddCode(int variable, const QString &name, const QString &value)
{
    return CurrentStudy()->AddCode(variable, name, value);
}

QString StudyCodeName(int variable, int code)
{
    return CurrentStudy()->GetCodeName(variable, code);
}

QString StudyCodeValue(int variable, int code)
{
    return CurrentStudy()->GetCodeValue(variable, code);
}

int StudyCodeCount(int variable)
{
    return CurrentStudy()->CodeCount(variable);
}

int StudyIndexOfCodeValue(int variable, const QString &valueText)
{
    return CurrentStudy()->IndexOfCodeValue(variable, valueText);
}

// The group forwarders take no variable index and act on the current study's list of groups.
int StudyGroupCount()
{
    return CurrentStudy()->GroupCount();
}

void StudyAddGroup(const QString &name, const QString &description)
{
    CurrentStudy()->AddGroup(name, description);
}

QString StudyGroupName(int group)
{
    return CurrentStudy()->GetGroupName(group);
}

QString StudyGroupDescription(int group)
{
    return CurrentStudy()->GetGroupDescription(group);
}

// Forwards the variable's position; its group number is whatever the current study reports.
int StudyVariableGroup(int variable)
{
    return CurrentStudy()->GetVariableGroup(variable);
}

// Deletes from whichever study is current at the moment of the call.
void StudyDeleteGroup(int group)
{
    CurrentStudy()->DeleteGroup(group);
}
