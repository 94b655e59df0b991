#pragma once

// Forwarders of the current study's definition accessors: rules, codes, groups and entry fields.

#include <QString>

class TControl;
class TSalto;

// Forwarders of the current study's definition accessors (rules, codes, groups, entry fields),
// each calling the same operation of CurrentStudy() (model/study/CurrentStudy.h).

int StudyGuessKind(const QString &text);
int StudyComputeEntrySize(int variable);
int StudyEntryMaxLength(int variable);

QString StudyJumpTarget(int variable, int jump);
QString StudyJumpCondition(int variable, int jump);
QString StudyJumpMessage(int variable, int jump);
TSalto *StudyJump(int variable, int jump);
int StudyJumpCount(int variable);
QString StudyFilterTarget(int variable, int filter);
QString StudyFilterCondition(int variable, int filter);
QString StudyFilterMessage(int variable, int filter);
TSalto *StudyFilter(int variable, int filter);
int StudyFilterCount(int variable);
QString StudyControlCondition(int variable, int control);
QString StudyControlMessage(int variable, int control);
bool StudyControlIsWarning(int variable, int control);
TControl *StudyControl(int variable, int control);
int StudyControlCount(int variable);

bool StudyAddCode(int variable, const QString &name, const QString &value);
QString StudyCodeName(int variable, int code);
QString StudyCodeValue(int variable, int code);
int StudyCodeCount(int variable);
int StudyIndexOfCodeValue(int variable, const QString &valueText);

int StudyGroupCount();
void StudyAddGroup(const QString &name, const QString &description);
QString StudyGroupName(int group);
QString StudyGroupDescription(int group);
int StudyVariableGroup(int variable);
void StudyDeleteGroup(int group);
