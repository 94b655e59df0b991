// Holding the current and start studies, switching between them, and the forwarders to the
// current study.

#include "model/study/CurrentStudy.h"

#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"

namespace {

// Owns the start study and points at the current one, which may be owned elsewhere; one
// function-local static holds both.
struct StudyHolder
{
    // The only study this holder owns, created once by CreateCurrentStudy.
    std::unique_ptr<TEstudi> start;
    // Not owning: either the start study or one a caller made current with SetCurrentStudy.
    TEstudi *current = nullptr;
    bool closing = false;

    ~StudyHolder()
    {
        // closing is set first, so a study destroyed during shutdown, the start study included,
        // finds StudyDestroyed returning at once and CreateCurrentStudy making nothing.
        closing = true;
        current = nullptr;
        start.reset();
    }
};

StudyHolder &Holder()
{
    // Created on first use, so the holder exists before any study asks for it, whatever the order
    // of static initialisation.
    static StudyHolder holder;
    return holder;
}

} // namespace

void CreateCurrentStudy()
{
    StudyHolder &holder = Holder();
    // During shutdown no new start study is made; current stays as the destructor left it.
    if (holder.closing)
        return;
    // A second call finds the start study and changes nothing, not even current.
    if (!holder.start) {
        holder.start = std::make_unique<TEstudi>();
        holder.current = holder.start.get();
    }
}

TEstudi *SetCurrentStudy(TEstudi *study)
{
    // Asked through CurrentStudy, so a start study is created first when none exists, and the one
    // returned is what a scope puts back when it ends.
    TEstudi *previous = CurrentStudy();
    if (study)
        Holder().current = study;
    return previous;
}

TEstudi *CurrentStudy()
{
    StudyHolder &holder = Holder();
    // current is nullptr before the first creation and after StudyDestroyed cleared it; creation
    // sets it only together with a new start study.
    if (!holder.current)
        CreateCurrentStudy();
    return holder.current;
}

TEstudi *StartStudy()
{
    // Creates the start study first when needed, so the pointer returned refers to it even when
    // nobody called CreateCurrentStudy.
    CreateCurrentStudy();
    return Holder().start.get();
}

void StudyDestroyed(const TEstudi *study)
{
    StudyHolder &holder = Holder();
    // A study that is not current needs nothing done: nothing points at it here.
    if (holder.closing || holder.current != study)
        return;
    // The place goes back to the start study, unless the start study is the one being destroyed,
    // in which case current is cleared.
    holder.current = holder.start.get() != study ? holder.start.get() : nullptr;
}

TCompExpAri &StudyCompiler()
{
    // This and the forwarders below act on whichever study is current at the call, so inside a
    // TCurrentStudyScope they reach the scoped study.
    return CurrentStudy()->Compiler();
}

QString StudyDescription()
{
    return CurrentStudy()->Description();
}

bool StudyModified()
{
    return CurrentStudy()->Modified();
}

void SetStudyModified(bool modified)
{
    // Only the current study's flag is set; a study made current later keeps its own.
    CurrentStudy()->SetModified(modified);
}

int StudySelectedRecordCount()
{
    return CurrentStudy()->SelectedCount();
}

int StudyCurrentRecord()
{
    return CurrentStudy()->CurrentRecord();
}

void SetStudyCurrentRecord(int record)
{
    CurrentStudy()->SetCurrentRecord(record);
}

int StudyWeightVariable()
{
    return CurrentStudy()->Properties().WeightVariable;
}

bool StudyCalculationGroupFlag1()
{
    return CurrentStudy()->CalculationGroupFlag1();
}

bool StudyCalculationGroupFlag2()
{
    return CurrentStudy()->CalculationGroupFlag2();
}

bool StudyLocked()
{
    // Any non-zero LeadByte in the properties counts as locked.
    return CurrentStudy()->Properties().LeadByte != 0;
}

bool StudyShowFieldSize()
{
    return CurrentStudy()->Properties().MosTamCapGrav;
}

bool StudyClear()
{
    return CurrentStudy()->Clear();
}

int StudyAddVariable(const QString &name, int kind)
{
    return CurrentStudy()->AddVariable(name, kind);
}

std::shared_ptr<TVarCell> StudyVariable(int index)
{
    return CurrentStudy()->GetVariable(index);
}

TVariable *StudyVariableAt(int index)
{
    return CurrentStudy()->VariableAt(index);
}

int StudyVariableCount()
{
    return CurrentStudy()->VariableCount();
}

int StudyIndexOfVariable(const QString &name)
{
    return CurrentStudy()->IndexOfVariable(name);
}

bool StudyRenameVariable(int index, const QString &name)
{
    return CurrentStudy()->RenameVariable(index, name);
}

void StudyDeleteVariable(int index)
{
    CurrentStudy()->DeleteVariable(index);
}

void StudyMoveVariable(int from, int to, bool recompile)
{
    CurrentStudy()->MoveVariable(from, to, recompile);
}

int StudyNonComputedVariableCount()
{
    return CurrentStudy()->NonComputedVariableCount();
}

QString StudyVariableKindName(std::uint8_t kind)
{
    QString text;
    // VariableKindName leaves the text untouched for a kind it has no name for, so such kinds give
    // an empty text.
    VariableKindName(kind, text);
    return text;
}

int StudyRecordCount()
{
    return CurrentStudy()->RecordCount();
}

int StudyAppendRecord(bool fillAllColumns)
{
    return CurrentStudy()->AppendRecord(fillAllColumns);
}

void StudyDeleteRecord(int record)
{
    CurrentStudy()->DeleteRecord(record);
}

void StudyDeleteRecords(int first, int last)
{
    CurrentStudy()->DeleteRecords(first, last);
}

void StudyRemoveVariableValues(int variable, bool showProgress)
{
    CurrentStudy()->RemoveVariableValues(variable, showProgress);
}

bool StudyClearVariableValues(int variable)
{
    return CurrentStudy()->ClearVariableValues(variable);
}

void StudySetCellText(int record, int variable, const QString &text)
{
    CurrentStudy()->SetCellText(record, variable, text);
}

void StudyClearCells(int variable, int firstRecord, int lastRecord)
{
    CurrentStudy()->ClearCells(variable, firstRecord, lastRecord);
}

QString StudyCellText(int record, int variable)
{
    return CurrentStudy()->GetCellText(record, variable);
}

QString StudyCellRawText(int record, int variable)
{
    return CurrentStudy()->GetCellRawText(record, variable);
}

void StudyNoteCellShown(int variable, const QString &text, bool stored)
{
    CurrentStudy()->NoteCellShown(variable, text, stored);
}

double StudyMentionCount(int variable)
{
    return CurrentStudy()->MentionCount(variable);
}

void StudySetSelection(const QString &condition, const QString &filterName)
{
    CurrentStudy()->SetSelection(condition, filterName);
}

bool StudyIsRecordSelected(int record)
{
    return CurrentStudy()->IsRecordSelected(record);
}

bool StudyNextSelectedRecord()
{
    return CurrentStudy()->NextSelectedRecord();
}

bool StudyPriorSelectedRecord()
{
    return CurrentStudy()->PriorSelectedRecord();
}

bool StudyFirstSelectedRecord()
{
    return CurrentStudy()->FirstSelectedRecord();
}

bool StudyLastSelectedRecord()
{
    return CurrentStudy()->LastSelectedRecord();
}
