/*
 * Keeps the process's current study and forwards every Study function to it. A function-local
 * holder owns a start study, made on first need. It points current at that start study or at one
 * passed to SetCurrentStudy, which it does not own. CreateCurrentStudy also installs the callbacks
 * through which variables read their defaults, weighting names and synonym targets. Each callback
 * asks CurrentStudy at call time, so it follows later switches. StudyDestroyed sends current back
 * to the start study, and the closing flag makes both it and CreateCurrentStudy do nothing once
 * the holder is being destroyed.
 */
#include "model/CurrentStudy.h"

#include "model/Estudi.h"
#include "model/Propietats.h"
#include "model/Variable.h"
#include "model/VariableSinonimo.h"

namespace {

// start is owned and made once. current may point to it or to a study owned elsewhere.
struct StudyHolder
{
    std::unique_ptr<TEstudi> start;
    TEstudi *current = nullptr;
    bool closing = false;

    // closing is set first, so a StudyDestroyed or CreateCurrentStudy reached while the start
    // study is torn down does nothing.
    ~StudyHolder()
    {
        closing = true;
        current = nullptr;
        start.reset();
    }
};

StudyHolder &Holder()
{
    // A function-local static, built on the first call and destroyed at program exit.
    static StudyHolder holder;
    return holder;
}

// What a new variable copies from the properties of the current study.
TNewVariableDefaults VariableDefaultsOf(const TPropietats &p)
{
    // A field-by-field copy. StatLabels gathers the fourteen statistic texts in this order, from
    // the mean's text through TextRat.
    TNewVariableDefaults d;
    d.TipusGravNDD = p.TipusGravNDD;
    d.ExportTypeDefault = p.ExportTypeDefault;
    d.IntGra = p.IntGra;
    d.DecEst = p.DecEst;
    d.DecPer = p.DecPer;
    d.BCNsForaBas = p.BCNsForaBas;
    d.BCNcForaBas = p.BCNcForaBas;
    d.BCGuioForaBas = p.BCGuioForaBas;
    d.BCNoDefForaBas = p.BCNoDefForaBas;
    d.MosColNs = p.MosColNs;
    d.MosFilNs = p.MosFilNs;
    d.MosColNc = p.MosColNc;
    d.MosFilNc = p.MosFilNc;
    d.MosColFilt = p.MosColFilt;
    d.MosFilFilt = p.MosFilFilt;
    d.MosColNoDef = p.MosColNoDef;
    d.MosFilNoDef = p.MosFilNoDef;
    d.VarNoCodFre = p.VarNoCodFre;
    d.VarNoCodEst = p.VarNoCodEst;
    d.VarNoCod = p.VarNoCod;
    d.EliNomVar = p.EliNomVar;
    d.EliTexExt = p.EliTexExt;
    d.EliColSenseInf = p.EliColSenseInf;
    d.EliFilSenseInf = p.EliFilSenseInf;
    d.EliColSenseInfEsp = p.EliColSenseInfEsp;
    d.EliFilSenseInfEsp = p.EliFilSenseInfEsp;
    d.AgrEsp = p.AgrEsp;
    d.CopiedOption1 = p.CopiedOption1;
    d.CopiedOption2 = p.CopiedOption2;
    d.CopiedOption3 = p.CopiedOption3;
    d.EstBasMit = p.EstBasMit;
    d.EstBasDes = p.EstBasDes;
    d.EstBasBas = p.EstBasBas;
    d.EstNom = p.EstNom;
    d.MulMitMen = p.MulMitMen;
    d.MulBasMen = p.MulBasMen;
    d.MulPerBR = p.MulPerBR;
    d.StatLabels = {p.TextMedia,   p.TextDesTip,  p.TextCasos,  p.TextCasosVal, p.TextMax,
                    p.TextMin,     p.TextSum,     p.TextporSum, p.TextVar,      p.TextCoefVar,
                    p.TextConfMed, p.TextCofcorr, p.TextStu,    p.TextRat};
    return d;
}

} // namespace

void CreateCurrentStudy()
{
    StudyHolder &holder = Holder();
    if (holder.closing)
        return;
    // The start study is created only once. Later calls only install the callbacks again.
    if (!holder.start) {
        holder.start = std::make_unique<TEstudi>();
        holder.current = holder.start.get();
    }
    // New variables take their defaults from the current study's properties, and a definition
    // being read names its weighting variable from the current study's list.
    SetVariableDefaultsSource([] { return VariableDefaultsOf(CurrentStudy()->Properties()); });
    SetVariableNameLookup([](int index) { return CurrentStudy()->GetVariableName(index); });
    SetSynonymStudyLookups(
        [](const QString &name) { return CurrentStudy()->IndexOfVariable(name); },
        [](int index) { return CurrentStudy()->GetVariable(index); });
    // The global expression compiler is created here, bound to this study, once the
    // expression language has one.
}

void SetCurrentStudy(TEstudi *study)
{
    if (!study)
        return;
    // A null study is ignored. The start study and the callbacks are made ready before the switch.
    CreateCurrentStudy();
    Holder().current = study;
    // The global expression compiler follows the switch.
}

TEstudi *CurrentStudy()
{
    StudyHolder &holder = Holder();
    // The first use of any Study function creates the start study.
    if (!holder.current)
        CreateCurrentStudy();
    return holder.current;
}

TEstudi *StartStudy()
{
    CreateCurrentStudy();
    // This returns the start study even while another study is current.
    return Holder().start.get();
}

void StudyDestroyed(const TEstudi *study)
{
    StudyHolder &holder = Holder();
    if (holder.closing || holder.current != study)
        return;
    // Only the current study matters here. If a study B other than the start one is destroyed
    // while current, current goes back to the start study. If the start study itself is destroyed,
    // current becomes null.
    holder.current = holder.start.get() != study ? holder.start.get() : nullptr;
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
    // A study counts as locked when LeadByte is nonzero.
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

// The cell comes back as a shared_ptr, so a caller holding it keeps the cell alive even after the
// variable is deleted from the study.
std::shared_ptr<TVarCell> StudyVariable(int index)
{
    return CurrentStudy()->GetVariable(index);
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
    // VariableKindName fills the text through its out parameter.
    VariableKindName(kind, text);
    return text;
}

int StudyRecordCount()
{
    return CurrentStudy()->RecordCount();
}

// fillAllColumns is passed straight through, and the result is the current study's own.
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

// These work on the selection of whichever study is current at the call, so a SetCurrentStudy
// between calls moves them to another study's records.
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
