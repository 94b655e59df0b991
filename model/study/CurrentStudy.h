#pragma once

// The current study, the one the windows and rules work on, with its compiler and the routines
// forwarding to it.

#include "platform/ScopedService.h"

#include <QString>

#include <cstdint>
#include <memory>

class TCompExpAri;
class TEstudi;
class TIntegerList;
class TVarCell;
class TVariable;

// The one current study that the rest of the program works on, and the routines that forward
// one call each to it.

// Creates the first study (also the start study) unless it exists. Called at start-up;
// CurrentStudy creates the first study on first use when nobody did.
void CreateCurrentStudy();
// Makes another study current and returns the one current before. The caller keeps owning it; a
// study being destroyed while current hands the place back to the start study. nullptr is
// ignored. Callers hold a TCurrentStudyScope rather than switching back themselves.
TEstudi *SetCurrentStudy(TEstudi *study);
// Never nullptr.
TEstudi *CurrentStudy();
// The study created at start; never switched.
TEstudi *StartStudy();
// Called by a study's destructor.
void StudyDestroyed(const TEstudi *study);

// Makes a study current for as long as the scope lasts and puts the previous one back however
// the scope ends: rules compile, and synonyms and weighting names resolve, through the current
// study.
using TCurrentStudyScope = vexaldrin::ScopedService<&SetCurrentStudy>;

// The current study's compiler, shared by the rules, condition codes and bases being compiled.
TCompExpAri &StudyCompiler();

QString StudyDescription();
bool StudyModified();
void SetStudyModified(bool modified);
int StudySelectedRecordCount();
int StudyCurrentRecord();
// No range check.
void SetStudyCurrentRecord(int record);
int StudyWeightVariable();
bool StudyCalculationGroupFlag1();
bool StudyCalculationGroupFlag2();
bool StudyLocked();
bool StudyShowFieldSize();

bool StudyClear();
int StudyAddVariable(const QString &name, int kind);
std::shared_ptr<TVarCell> StudyVariable(int index);
// The variable object at the index; nullptr outside the list.
TVariable *StudyVariableAt(int index);
int StudyVariableCount();
int StudyIndexOfVariable(const QString &name);
bool StudyRenameVariable(int index, const QString &name);
void StudyDeleteVariable(int index);
void StudyMoveVariable(int from, int to, bool recompile);
int StudyNonComputedVariableCount();
QString StudyVariableKindName(std::uint8_t kind);

int StudyRecordCount();
int StudyAppendRecord(bool fillAllColumns);
void StudyDeleteRecord(int record);
void StudyDeleteRecords(int first, int last);
void StudyRemoveVariableValues(int variable, bool showProgress);
bool StudyClearVariableValues(int variable);
void StudySetCellText(int record, int variable, const QString &text);
void StudyClearCells(int variable, int firstRecord, int lastRecord);
QString StudyCellText(int record, int variable);
QString StudyCellRawText(int record, int variable);
void StudyNoteCellShown(int variable, const QString &text, bool stored);
double StudyMentionCount(int variable);

void StudySetSelection(const QString &condition, const QString &filterName);
bool StudyIsRecordSelected(int record);
bool StudyNextSelectedRecord();
bool StudyPriorSelectedRecord();
bool StudyFirstSelectedRecord();
bool StudyLastSelectedRecord();
