#pragma once

#include <QString>

// Forwarders of the current study's definition accessors (codes, groups, entry fields), each
// calling the same operation of CurrentStudy() (model/CurrentStudy.h).

int StudyGuessKind(const QString &text);
int StudyComputeEntrySize(int variable);
int StudyEntryMaxLength(int variable);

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
