/*
 * Free functions over the study that CurrentStudy() returns, looked up again at every call, so
 * each acts on whichever study is current at that moment. Each forwards its arguments to the
 * matching member and hands back its result unchanged, adding no check of its own.
 */
#include "model/StudyDefinitions.h"

#include "model/CurrentStudy.h"
#include "model/Estudi.h"

// The one function that does not go through CurrentStudy(): TEstudi's static member guesses the
// kind from the text alone.
int StudyGuessKind(const QString &text)
{
    return TEstudi::GuessKind(text);
}

int StudyComputeEntrySize(int variable)
{
    return CurrentStudy()->ComputeEntrySize(variable);
}

int StudyEntryMaxLength(int variable)
{
    return CurrentStudy()->EntryMaxLength(variable);
}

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

int StudyVariableGroup(int variable)
{
    return CurrentStudy()->GetVariableGroup(variable);
}

void StudyDeleteGroup(int group)
{
    CurrentStudy()->DeleteGroup(group);
}
