// TEstudi, the study: creation and reset, the variable list, records, cells, selection and
// navigation, and the variable kind factories.

#include "model/study/Estudi.h"

#include "expr/CompExpAri.h"
#include "model/support/BarPro.h"
#include "model/kinds/ColumnStorage.h"
#include "model/study/CurrentStudy.h"
#include "model/study/EstudiNotices.h"
#include "model/study/GruposVar.h"
#include "model/study/Lin.h"
#include "model/support/Lists.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/study/Propietats.h"
#include "model/support/StrUtils.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableMultiple.h"
#include "model/kinds/VariableReal.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/kinds/VariableVirtual.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <new>
#include <utility>

using vexaldrin::UpperAsciiLetter;
using vexaldrin::UpperAsciiLetters;

namespace {

// Longest variable name kept; CreateVariable cuts names and suffixed names to it.
constexpr int MaxNameLength = 20;
// Answered for a number that cannot be had; SelectRecords also starts each value with it, so a
// record whose condition leaves the value unchanged is not selected.
constexpr double NoValue = -1e300;
// Worked: 100 records give a progress bar of 4 steps, taken at records 0, 25, 50 and 75.
constexpr int RecordsPerProgressStep = 25;

// The name of the selection column, and a name FindVariable answers with index -1 before the
// variable list is searched.
const QString SelectionColumnName = QStringLiteral("REG_ACT");
// FindVariable answers this name with index -2, ahead of any variable that has it.
const QString ResultName = QStringLiteral("RESULT");

// A factory for a kind built from its name alone.
template <class T> TVariableFactory Plain()
{
    return [](const QString &name, const TEstudi &) {
        return std::unique_ptr<TVariable>(std::make_unique<T>(name));
    };
}

// A factory for a system-filled kind: it fills every existing record at once.
template <class T> TVariableFactory FilledForRecords()
{
    return [](const QString &name, const TEstudi &study) {
        return std::unique_ptr<TVariable>(std::make_unique<T>(name, study.RecordCount()));
    };
}

std::array<TVariableFactory, 17> &Factories()
{
    // Built once, on the first call that needs a factory; slot 0 stays empty, and
    // RegisterVariableKind may replace any slot from 1 to 16 later.
    static std::array<TVariableFactory, 17> factories = [] {
        std::array<TVariableFactory, 17> table;
        table[VarKind::CatNom] = Plain<TVariableCatNom>();
        table[VarKind::Multiple] = Plain<TVariableMultiple>();
        table[VarKind::NumMet] = Plain<TVariableNumMet>();
        table[VarKind::NumOrd] = Plain<TvariableNumOrd>();
        table[VarKind::Alfanumerica] = Plain<TVariableAlfanumerica>();
        table[VarKind::Fecha] = Plain<TVariableFecha>();
        table[VarKind::Hora] = Plain<TVariableHora>();
        table[VarKind::FechaHora] = Plain<TVariableFechaHora>();
        table[VarKind::Orden] = FilledForRecords<TVariableOrden>();
        table[VarKind::Aleatoria] = FilledForRecords<TVariableAleatoria>();
        table[VarKind::FecGrab] = FilledForRecords<TVariableFecGrab>();
        // A new synonym refers to the first variable's cell, or to none when the study has no
        // variables yet.
        table[VarKind::Sinonimo] = [](const QString &name, const TEstudi &study) {
            return std::unique_ptr<TVariable>(
                std::make_unique<TVariableSinonimo>(name, study.GetVariable(0)));
        };
        table[VarKind::ExpAri] = [](const QString &name, const TEstudi &study) {
            // The variable computes over the study that makes it.
            return std::unique_ptr<TVariable>(
                std::make_unique<TVariableExpAri>(name, const_cast<TEstudi *>(&study)));
        };
        table[VarKind::Virtual] = [](const QString &name, const TEstudi &study) {
            return std::unique_ptr<TVariable>(
                std::make_unique<TVariableVirtual>(name, const_cast<TEstudi *>(&study)));
        };
        table[VarKind::HorGrab] = FilledForRecords<TVariableHorGrab>();
        table[VarKind::Booleana] = Plain<TVariableBooleana>();
        return table;
    }();
    return factories;
}

TRecordConditionFactory &ConditionFactory()
{
    // Empty until SetRecordConditionFactory sets it; with no factory SetSelection treats every
    // condition as failing.
    static TRecordConditionFactory factory;
    return factory;
}

// Generation numbers are drawn from one counter, so that no two studies share one.
std::uint64_t NextGeneration()
{
    // The first number given is 1; the atomic increment keeps the numbers apart even when studies
    // are made on different threads.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::uint8_t OwnKind(const TVariable &variable)
{
    // The kind the variable is itself, as against ValueKindOf, the kind of the values it gives;
    // synonyms are told apart by this one.
    return variable.GetKind() % 128;
}

std::uint8_t ValueKindOf(const TVariable &variable)
{
    return variable.GetValueKind() % 128;
}

// The codes of a multiple-response value text: items split at the list separator, "&" -4,
// "+" -3, "-" -5, any other an integer; repeated codes kept once. An item that is no integer
// ends the list.
std::unique_ptr<TIntegerList> ParseCodes(const QString &text)
{
    auto list = std::make_unique<TIntegerList>();
    const QStringList items = text.split(TMisc::GetListSeparator());
    for (const QString &item : items) {
        int code = 0;
        if (item == QLatin1String("&"))
            code = IntNcValue;
        else if (item == QLatin1String("+"))
            code = IntNsValue;
        else if (item == QLatin1String("-"))
            code = IntFilteredValue;
        else if (!vexaldrin::TryStrToInt(item, code))
            break;
        if (list->IndexOf(code) < 0)
            list->Add(code);
    }
    return list;
}

} // namespace

TRecordConditionFactory SetRecordConditionFactory(TRecordConditionFactory factory)
{
    // Returns the factory set before, so a caller can put it back.
    return std::exchange(ConditionFactory(), std::move(factory));
}

bool TRecordCondition::SelectRecords(TEstudi &study)
{
    const int records = study.RecordCount();
    // No records: nothing to mark, no progress bar, and the call counts as a success.
    if (records <= 0)
        return true;
    TBarProGuard progress(LoadMessageText(MessageId::ComputingValues),
                          records / RecordsPerProgressStep);
    for (int record = 0; record < records; ++record) {
        double value = NoValue;
        // A failed evaluation stops at once: records before it keep their new marks, the rest keep
        // their old ones.
        if (!Evaluate(record, value))
            return false;
        // Only an exact 1.0 selects; any other value, NoValue included, deselects the record.
        study.SetRecordSelected(record, value == 1.0);
        if (record % RecordsPerProgressStep == 0)
            TformBarPro::StepIt();
    }
    return true;
}

// ---- creation and reset -------------------------------------------------------------------

TEstudi::TEstudi()
    : m_selection(std::make_unique<TVariableBooleana>(SelectionColumnName)),
      m_properties(std::make_unique<TPropietats>()), m_groups(std::make_unique<TGruposVar>()),
      m_generation(NextGeneration())
{
}

void TEstudi::NoteStructureChanged()
{
    // A new generation makes RecordCount count again, and an invalid name index makes NameIndex
    // build again, on their next calls.
    m_generation = NextGeneration();
    m_names.valid = false;
}

TEstudi::~TEstudi()
{
    m_studyName.clear();
    // Cells may outlive the study in shared pointers held elsewhere; detaching them first leaves
    // such holders with no target, which ResolveVariable treats as a chain without target.
    for (const TVarCellPtr &cell : m_variables)
        cell->Detach();
    // Last, so that a current study being destroyed gives the current place back to the start
    // study.
    StudyDestroyed(this);
}

TCompExpAri &TEstudi::Compiler()
{
    // Made on first use, bound to this study with an empty text.
    if (!m_compiler)
        m_compiler = std::make_unique<TCompExpAri>(this, QString());
    return *m_compiler;
}

void TEstudi::AddObserver(TStudyObserver *observer)
{
    // A null or already registered observer is ignored, so each observer is told once per notice.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TEstudi::RemoveObserver(TStudyObserver *observer)
{
    if (!observer)
        return;
    // While m_notifying counts a notice in progress the vector is being walked, so the entry is
    // set to nullptr in place rather than erased, keeping its size and positions.
    if (m_notifying > 0) {
        std::replace(m_observers.begin(), m_observers.end(), observer,
                     static_cast<TStudyObserver *>(nullptr));
        return;
    }
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

TEstudi::TCellsChangeNotice::TCellsChangeNotice(const TEstudi &study, const TVariable *variable)
    : m_study(study), m_variable(-1), m_last(-1)
{
    // With no observers, or notices muted, the notice stays inactive and its destructor sends
    // nothing.
    if (study.m_observers.empty() || study.m_noticesMuted > 0)
        return;
    // The loop does not stop at a match, so the last index holding the variable is the one
    // reported.
    for (int i = 0; i < study.VariableCount(); ++i)
        if (study.m_variables[std::size_t(i)]->Variable() == variable)
            m_variable = i;
    if (m_variable < 0)
        return;
    // The whole column is announced, from record 0 to the last; with no records m_last is -1.
    m_last = study.RecordCount() - 1;
    study.Notify(&TStudyObserver::CellsAboutToChange, m_variable, 0, m_last);
}

TEstudi::TCellsChangeNotice::~TCellsChangeNotice()
{
    // Sent only when the opening notice was, so the two always come in pairs.
    if (m_variable >= 0)
        m_study.Notify(&TStudyObserver::CellsChanged, m_variable, 0, m_last);
}

// Wraps one cell change in the notices observers expect: a single-cell pair for a record inside
// the study, an insertion pair for one past its end.
template <typename Change>
void TEstudi::ChangeCell(int record, int variable, Change &&change)
{
    // Unheard changes take the plain path, with no notices at all.
    if (m_observers.empty() || m_noticesMuted > 0) {
        change();
        return;
    }
    const int records = RecordCount();
    if (record < records) {
        Notify(&TStudyObserver::CellsAboutToChange, variable, record, record);
        // The guard sends CellsChanged even when the change throws, so observers never stay
        // waiting after CellsAboutToChange.
        const auto done = qScopeGuard(
            [&] { Notify(&TStudyObserver::CellsChanged, variable, record, record); });
        change();
        return;
    }
    // A value past the last record grows its column, and so the study, up to that record.
    Notify(&TStudyObserver::RecordsAboutToBeInserted, records, record);
    // Worked: with 10 records and a value set at record 12, records 10 to 12 are announced;
    // afterwards the study must hold 13 records, else the view is told to read it all again.
    const auto done = qScopeGuard([&] {
        Notify(&TStudyObserver::RecordsInserted, records, record);
        if (RecordCount() != record + 1) {
            // The variable refused the value: the view reads the study again.
            Notify(&TStudyObserver::StudyAboutToBeReset);
            Notify(&TStudyObserver::StudyReset);
        }
    });
    change();
}

TVariableFactory TEstudi::RegisterVariableKind(int kind, TVariableFactory factory)
{
    // Kinds outside 1..16 are refused with an empty factory and the table is not touched.
    if (kind < 1 || kind > 16)
        return {};
    // Returns the factory it replaces, so a caller can restore it; an empty factory makes the kind
    // uncreatable.
    return std::exchange(Factories()[std::size_t(kind)], std::move(factory));
}

bool TEstudi::Clear()
{
    // Held for the whole body, so whatever it sends covers every clearing step below.
    const TResetNotice reset(*this);
    // Variables are freed here and now; a synonym still holding a cell sees no target.
    for (const TVarCellPtr &cell : m_variables)
        cell->Detach();
    m_variables.clear();
    m_bases->Clear();
    m_extraBases->Clear();
    m_groups->Clear();
    m_properties->Clear();
    m_studyName.clear();
    m_filterText.clear();
    m_filterName.clear();
    // The selection goes with the records: a column left longer than the study would answer
    // for records that are gone.
    m_selection->Fill(0, true);
    m_selectedCount = 0;
    // A cleared study takes the untitled text as its file path.
    m_filePath = LoadMessageText(MessageId::Untitled);
    m_description.clear();
    // Names and record counts cached for the old variables stop counting here.
    NoteStructureChanged();
    // Clear answers true in every case.
    return true;
}

void TEstudi::ReplaceWith(TEstudi &other)
{
    // Swapping with itself would change nothing; returning early also keeps the reset notice from
    // being sent.
    if (&other == this)
        return;
    const TResetNotice reset(*this);
    // The compiler, the observers, the notice counters, the name index and the generation are not
    // swapped: each study keeps its own, and the generations are renewed below.
    std::swap(m_filterText, other.m_filterText);
    std::swap(m_bases, other.m_bases);
    std::swap(m_extraBases, other.m_extraBases);
    std::swap(m_variables, other.m_variables);
    std::swap(m_selection, other.m_selection);
    std::swap(m_studyName, other.m_studyName);
    std::swap(m_properties, other.m_properties);
    std::swap(m_filePath, other.m_filePath);
    std::swap(m_description, other.m_description);
    std::swap(m_modified, other.m_modified);
    std::swap(m_currentRecord, other.m_currentRecord);
    std::swap(m_filterName, other.m_filterName);
    std::swap(m_selectedCount, other.m_selectedCount);
    std::swap(m_calculationGroupFlag1, other.m_calculationGroupFlag1);
    std::swap(m_calculationGroupFlag2, other.m_calculationGroupFlag2);
    std::swap(m_groups, other.m_groups);
    // Computed variables compute on the study that holds them.
    for (TEstudi *study : {this, &other})
        for (const TVarCellPtr &cell : study->m_variables) {
            if (TVariable *variable = cell->Variable())
                variable->SetStudy(study);
        }
    // Code compiled for either study names variables that are no longer there.
    NoteStructureChanged();
    other.NoteStructureChanged();
}

// ---- the variable list --------------------------------------------------------------------

int TEstudi::AddVariable(const QString &name, int kind)
{
    // Always fills the new variable's cells for the existing records.
    return CreateVariable(name, kind, true);
}

int TEstudi::CreateVariable(const QString &name, int kind, bool fillExistingRecords)
{
    // The kind is checked before the name is worked on, so an unknown kind gives -1 at once.
    if (kind < 1 || kind > 16 || !Factories()[std::size_t(kind)])
        return -1;

    // Worked: "edad-1.b" becomes "EDAD_1_B"; a name longer than 20 characters is cut first, then
    // uppercased.
    QString base = UpperAsciiLetters(name.left(MaxNameLength));
    base.replace(QLatin1Char('-'), QLatin1Char('_'));
    base.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString candidate = base;
    if (IndexOfVariable(candidate) != -1) {
        // The search goes on where the last one for this name stopped: the names it found
        // taken are taken still while the index holds, so many equal names cost no more each.
        int &n = m_names.nextSuffix[base];
        // A fresh entry starts at 0 and is raised to 1, so the first try is base_1.
        n = std::max(n, 1);
        for (;; ++n) {
            const QString suffix = QLatin1Char('_') + QString::number(n);
            candidate = base + suffix;
            // Worked: a 20-character base taken twice becomes its first 18 characters plus "_1",
            // then plus "_2"; the suffix itself is never cut.
            if (candidate.size() > MaxNameLength)
                candidate =
                    base.left(std::max<qsizetype>(0, base.size() - suffix.size())) + suffix;
            if (IndexOfVariable(candidate) == -1)
                break;
        }
    }

    std::unique_ptr<TVariable> variable;
    TVarCellPtr cell;
    try {
        // The name is made here; the variable keeps it as it is.
        variable = MakeVariable(kind, candidate);
        // A factory may answer with no variable; nothing has changed yet, so -1 is enough.
        if (!variable)
            return -1;
        cell = std::make_shared<TVarCell>(std::move(variable));
        // Room for the append below, so that it cannot fail; grown by half, so that a list
        // built one variable at a time is not copied at every step.
        if (m_variables.size() == m_variables.capacity())
            m_variables.reserve(m_variables.size() + m_variables.size() / 2 + 16);
    } catch (const std::bad_alloc &) {
        // A memory failure before the append leaves the study as it was.
        return -1;
    }
    // The new variable goes at the end, so its index is the count before the append.
    const int index = VariableCount();
    Notify(&TStudyObserver::VariablesAboutToBeInserted, index, index);
    {
        const auto done =
            qScopeGuard([&] { Notify(&TStudyObserver::VariablesInserted, index, index); });
        // Whether the index held before the append; NoteStructureChanged below marks it invalid,
        // and it is repaired here rather than rebuilt from the whole list.
        const bool indexHeld = m_names.valid;
        m_variables.push_back(std::move(cell));
        NoteStructureChanged();
        if (indexHeld) {
            // The new name is the last in the list: it is the first of its name only when no
            // other holds it. Without memory for it the index is built again when needed.
            try {
                const QString key = UpperAsciiLetters(candidate);
                if (!m_names.first.contains(key))
                    m_names.first.insert(key, index);
                m_names.valid = true;
            } catch (const std::bad_alloc &) {
                m_names.valid = false;
            }
        }

        TVariable *created = VariableAt(index);
        // The cells are filled through SetCellText with the empty text, so the new column stores
        // what a typed empty cell stores.
        if (fillExistingRecords && OwnKind(*created) < VarKind::Orden) {
            // The new column's cells are part of the insertion, not changes of their own.
            const TMutedNotices muted(*this);
            const int records = RecordCount();
            for (int record = 0; record < records; ++record)
                SetCellText(record, index, QString());
        }
    }
    // Done after the notices, so observers see the variable before its dialog mode and group are
    // set.
    ApplyUndefinedCodeMode(index);
    // -1 puts the new variable in no group.
    m_groups->SetVariableGroup(index, -1);
    m_modified = true;
    return index;
}

std::unique_ptr<TVariable> TEstudi::MakeVariable(int kind, const QString &name)
{
    if (kind < 1 || kind > 16 || !Factories()[std::size_t(kind)])
        return nullptr;
    std::unique_ptr<TVariable> variable;
    {
        // While the factory runs, variable defaults are read from this study's properties; the
        // scope ends before the name and study are set.
        const TScopedVariableDefaultsSource defaults([this] { return NewVariableDefaults(); });
        variable = Factories()[std::size_t(kind)](name, *this);
    }
    if (variable) {
        variable->SetStoredName(name);
        // Tying the variable to this study lets computed kinds compute over it; ReplaceWith ties
        // them again when variables change study.
        variable->SetStudy(this);
    }
    return variable;
}

TNewVariableDefaults TEstudi::NewVariableDefaults() const
{
    // Copies the properties a new variable starts from; the statistics labels keep the order
    // listed.
    const TPropietats &p = *m_properties;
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

TVarCellPtr TEstudi::GetVariable(int index) const
{
    // nullptr outside the list; the shared pointer keeps the cell alive for its holder even after
    // the variable is deleted from the study.
    if (index < 0 || index >= VariableCount())
        return nullptr;
    return m_variables[std::size_t(index)];
}

TVariable *TEstudi::VariableAt(int index) const
{
    if (index < 0 || index >= VariableCount())
        return nullptr;
    // Unlike GetVariable, gives the variable itself without sharing ownership of its cell.
    return m_variables[std::size_t(index)]->Variable();
}

QString TEstudi::GetVariableName(int index) const
{
    const TVariable *variable = VariableAt(index);
    return variable ? variable->GetName() : QString();
}

const TEstudi::TNameIndex &TEstudi::NameIndex() const
{
    // Rebuilt lazily from the variable list after any structure change; being const, it works only
    // on the cached members.
    if (!m_names.valid) {
        m_names.first.clear();
        // The suffix counters are cleared with the index, since the names they stepped past may
        // have changed.
        m_names.nextSuffix.clear();
        m_names.first.reserve(VariableCount());
        for (int i = 0; i < VariableCount(); ++i) {
            const QString key = UpperAsciiLetters(m_variables[std::size_t(i)]->Variable()->GetName());
            // Only the first index holding a name is kept, so with two variables named X, X maps
            // to the lower index.
            if (!m_names.first.contains(key))
                m_names.first.insert(key, i);
        }
        m_names.valid = true;
    }
    return m_names;
}

int TEstudi::IndexOfVariable(const QString &name) const
{
    // Worked: " edad " and "Edad" both look up "EDAD".
    const QString key = UpperAsciiLetters(TrimBlanks(name));
    return NameIndex().first.value(key, -1);
}

bool TEstudi::FindVariable(const QString &name, int &index, int &operandClass) const
{
    const QString key = UpperAsciiLetters(name);
    // Checked before the list, so a variable named REG_ACT or RESULT is never found through this
    // method.
    if (key == SelectionColumnName) {
        index = -1;
        operandClass = 14;
        return true;
    }
    if (key == ResultName) {
        index = -2;
        operandClass = 3;
        return true;
    }
    // The first variable spelt exactly so is the first of its capitalised name, or after it.
    const int first = NameIndex().first.value(key, -1);
    if (first < 0)
        return false;
    // Names are not trimmed here, unlike in IndexOfVariable.
    for (int i = first; i < VariableCount(); ++i) {
        TVariable *variable = m_variables[std::size_t(i)]->Variable();
        if (variable->GetName() != key)
            continue;
        const TVariable *target = ResolveVariable(variable);
        index = i;
        // A synonym takes its target's expression class; with no target it keeps its own.
        operandClass = (target ? target : variable)->GetExprClass();
        return true;
    }
    return false;
}

void TEstudi::DeleteVariable(int index)
{
    if (index < 0 || index >= VariableCount())
        return;
    // The weight variable is remembered by name, since indexes after the deleted one shift down:
    // weight 5 with variable 2 deleted becomes 4.
    const int weight = m_properties->WeightVariable;
    const QString weightName = GetVariableName(weight);

    Notify(&TStudyObserver::VariablesAboutToBeRemoved, index, index);
    // Detached before erasing, so shared holders of the cell see no target from now on.
    m_variables[std::size_t(index)]->Detach();
    m_variables.erase(m_variables.begin() + index);
    NoteStructureChanged();
    Notify(&TStudyObserver::VariablesRemoved, index, index);

    if (weight == index)
        m_properties->WeightVariable = -1;
    else if (!weightName.isEmpty())
        m_properties->WeightVariable = IndexOfVariable(weightName);
    // Without a weight variable the study is no longer weighted.
    if (m_properties->WeightVariable == -1)
        m_properties->Weighted = false;

    m_groups->DeleteVariable(index);
    // The deleted column may have been the longest, so the selection column may now be longer than
    // the study.
    FitSelectionToRecords();
    // Compiled code may name the deleted variable or index past it; the recompiling follows.
    ForgetUnrunnableCode();
    RecompileAllExpressions(false);
    m_modified = true;
}

void TEstudi::MoveVariable(int from, int to, bool recompile)
{
    if (from < 0 || from >= VariableCount() || to < 0 || to >= VariableCount())
        return;
    const QString weightName = GetVariableName(m_properties->WeightVariable);

    // A move to the same place sends no notice but still renews the structure and marks the study
    // modified.
    if (from != to)
        Notify(&TStudyObserver::VariableAboutToBeMoved, from, to);
    // Rotating moves the cell without a step that could fail half way.
    if (from < to)
        std::rotate(m_variables.begin() + from, m_variables.begin() + from + 1,
                    m_variables.begin() + to + 1);
    else
        std::rotate(m_variables.begin() + to, m_variables.begin() + from,
                    m_variables.begin() + from + 1);
    // Worked rotation: [A,B,C,D] with from 1 and to 3 is now [A,C,D,B]; from 3 and to 1 gives
    // [A,D,B,C].
    NoteStructureChanged();
    if (from != to) {
        Notify(&TStudyObserver::VariableMoved, from, to);
        ForgetUnrunnableCode();
    }

    if (recompile)
        RecompileAllExpressions(false);
    m_modified = true;
    // The weight variable's index is found again by its name after the move.
    if (!weightName.isEmpty())
        m_properties->WeightVariable = IndexOfVariable(weightName);
    m_groups->MoveVariable(from, to);
}

bool TEstudi::RenameVariable(int index, const QString &newName)
{
    TVariable *variable = VariableAt(index);
    if (!variable)
        return false;
    const QString name = UpperAsciiLetters(TrimBlanks(newName));
    const QString oldName = variable->GetName();
    // Compared after trimming and uppercasing, so " edad " for EDAD changes nothing but still
    // marks the study modified.
    if (name == oldName) {
        m_modified = true;
        return true;
    }
    // A group with the new name blocks the rename just as a variable with it does, each with its
    // own message.
    if (m_groups->IndexOf(name) != -1) {
        ShowErrorBox(LoadMessageText(MessageId::GroupNameExists) + QLatin1Char(' ') + name +
                         QLatin1Char('.'),
                     LoadMessageText(MessageId::DataEntryCaption));
        return false;
    }
    const int other = IndexOfVariable(name);
    if (other != -1 && other != index) {
        ShowErrorBox(LoadMessageText(MessageId::VariableNameExists) + QLatin1Char(' ') + name +
                         QLatin1Char('.'),
                     LoadMessageText(MessageId::DataEntryCaption));
        return false;
    }
    {
        Notify(&TStudyObserver::VariableAboutToBeRenamed, index);
        const auto done =
            qScopeGuard([&] { Notify(&TStudyObserver::VariableRenamed, index, oldName); });
        variable->SetName(name);
        // The variable may refuse the name; its old name is put back and false returned, while the
        // guard still sends VariableRenamed.
        if (variable->GetName() != name) {
            variable->SetStoredName(oldName);
            return false;
        }
        NoteStructureChanged();
    }
    // Expressions are told of the new name only after a rename that took.
    RenameInExpressions(oldName, name);
    m_modified = true;
    return true;
}

QString TEstudi::UniqueVariableName(const QString &base) const
{
    QString candidate = base;
    // Numbers are appended with no separator and no length limit: base X taken with X1 free gives
    // X1, then X2 and so on.
    for (int n = 1; IndexOfVariable(candidate) != -1; ++n)
        candidate = base + QString::number(n);
    return candidate;
}

int TEstudi::NonComputedVariableCount() const
{
    int count = 0;
    for (const TVarCellPtr &cell : m_variables) {
        // Computed and virtual variables, by the kind of values they give, are left out of the
        // count.
        const std::uint8_t kind = ValueKindOf(*cell->Variable());
        if (kind != VarKind::ExpAri && kind != VarKind::Virtual)
            ++count;
    }
    return count;
}

bool TEstudi::ApplyUndefinedCodeMode(int index)
{
    const TVarCellPtr cell = GetVariable(index);
    // Only stored variables entered by the user take the study's undefined-code dialog setting;
    // the answer is true whatever happened.
    if (cell && cell->Stored() && cell->Variable()->IsEnteredByUser())
        cell->Stored()->UndefinedCodeDialog = m_properties->DlgCodNoDef;
    return true;
}

TVariable *TEstudi::ResolveVariable(TVariable *variable) const
{
    // Each synonym passed is remembered, so a chain that loops is found the second time a synonym
    // comes up.
    std::vector<const TVariable *> visited;
    while (variable && OwnKind(*variable) == VarKind::Sinonimo) {
        if (std::find(visited.begin(), visited.end(), variable) != visited.end())
            return nullptr; // a chain that comes back to itself has no target
        visited.push_back(variable);
        const auto *reference = dynamic_cast<const TCellReference *>(variable);
        // A synonym that is no cell reference cannot be followed.
        if (!reference)
            return nullptr;
        const TVarCellPtr target = reference->TargetCell();
        // A deleted target's cell is detached but may still be alive in this shared pointer, so
        // Detached is checked as well as null.
        if (!target || target->Detached())
            return nullptr;
        variable = target->Variable();
    }
    return variable;
}

TVariable *TEstudi::ResolvedAt(int variable) const
{
    return ResolveVariable(VariableAt(variable));
}

int TEstudi::IndexOfCell(const TVarCell *cell) const
{
    for (int i = 0; i < VariableCount(); ++i)
        if (m_variables[std::size_t(i)].get() == cell)
            return i;
    return -1;
}

// ---- records --------------------------------------------------------------------------------

int TEstudi::RecordCount() const
{
    // The count is kept while neither the global column-length stamp nor this study's generation
    // has moved, so repeated calls between changes cost no scan.
    const std::uint64_t stamp = TColumnLengths::Stamp();
    if (stamp == m_recordCountStamp && m_generation == m_recordCountGeneration)
        return m_recordCount;
    int count = 0;
    // Records are the longest stored column; columns may be shorter, and a study without stored
    // columns has 0 records.
    for (const TVarCellPtr &cell : m_variables)
        if (const TVariableFisica *stored = cell->Stored())
            count = std::max(count, stored->RecordCount());
    m_recordCount = count;
    m_recordCountStamp = stamp;
    m_recordCountGeneration = m_generation;
    return count;
}

int TEstudi::AppendRecord(bool fillAllColumns)
{
    const int record = RecordCount();
    bool extended = false;
    // Without any stored column there is nothing to grow, and no notice is sent.
    const bool anyStored = std::any_of(m_variables.begin(), m_variables.end(),
                                       [](const TVarCellPtr &cell) { return cell->Stored(); });
    if (!anyStored)
        return -1;
    Notify(&TStudyObserver::RecordsAboutToBeInserted, record, record);
    // Sent however the body ends, the -1 returns included; a count other than record + 1 means
    // nothing grew, and the view is reset.
    const auto done = qScopeGuard([&] {
        Notify(&TStudyObserver::RecordsInserted, record, record);
        if (RecordCount() != record + 1) {
            // Nothing could be appended after all: the view reads the study again.
            Notify(&TStudyObserver::StudyAboutToBeReset);
            Notify(&TStudyObserver::StudyReset);
        }
    });
    try {
        if (fillAllColumns) {
            for (const TVarCellPtr &cell : m_variables)
                if (TVariableFisica *stored = cell->Stored()) {
                    // A shorter column is padded up to the new record.
                    stored->InsertFromText(record, QString());
                    extended = true;
                }
        } else {
            // The longest column grows; the others grow when a value is set.
            for (const TVarCellPtr &cell : m_variables) {
                TVariableFisica *stored = cell->Stored();
                if (stored && stored->RecordCount() == record) {
                    // Only the first column as long as the study grows, which makes the study one
                    // record longer.
                    extended = stored->AppendFromText(QString()) != -1;
                    break;
                }
            }
        }
        if (!extended)
            return -1;
        // The new record starts selected; the count rises only when the selection column had not
        // already marked it.
        const bool wasSelected = IsRecordSelected(record);
        m_selection->SetValue(record, true);
        if (!wasSelected)
            ++m_selectedCount;
    } catch (const std::bad_alloc &) {
        // A memory failure after a column grew still leaves the study one record longer, so that
        // record is reported.
        if (!extended)
            return -1;
        m_modified = true;
        return RecordCount() - 1;
    }
    m_modified = true;
    return RecordCount() - 1;
}

void TEstudi::DeleteRecord(int record)
{
    if (record < 0 || record >= RecordCount())
        return;
    Notify(&TStudyObserver::RecordsAboutToBeRemoved, record, record);
    const auto done =
        qScopeGuard([&] { Notify(&TStudyObserver::RecordsRemoved, record, record); });
    // Counted before the selection column loses the record.
    if (IsRecordSelected(record))
        --m_selectedCount;
    for (const TVarCellPtr &cell : m_variables)
        if (TVariableFisica *stored = cell->Stored())
            stored->DeleteRecord(record);
    m_selection->DeleteRecord(record);
    m_modified = true;
}

int TEstudi::CountSelectedIn(int first, int last) const
{
    return m_selection->CountTrue(first, last);
}

void TEstudi::FitSelectionToRecords()
{
    const int records = RecordCount();
    if (m_selection->RecordCount() <= records)
        return;
    m_selection->DeleteRecords(records, m_selection->RecordCount() - 1);
    // Worked: 8 records and a selection column of 10 drop marks 8 and 9, and the count is taken
    // again over records 0 to 7.
    m_selectedCount = CountSelectedIn(0, records - 1);
}

void TEstudi::DeleteRecords(int first, int last)
{
    first = std::max(first, 0);
    // Worked: first -3 and last 100 on 50 records remove records 0 to 49.
    last = std::min(last, RecordCount() - 1);
    if (last < first)
        return;
    Notify(&TStudyObserver::RecordsAboutToBeRemoved, first, last);
    const auto done = qScopeGuard([&] { Notify(&TStudyObserver::RecordsRemoved, first, last); });
    // Counted before removal, while the selection still holds those records.
    m_selectedCount -= CountSelectedIn(first, last);
    {
        TBarProGuard progress(LoadMessageText(MessageId::DeletingRecords), VariableCount());
        for (const TVarCellPtr &cell : m_variables) {
            if (TVariableFisica *stored = cell->Stored())
                stored->DeleteRecords(first, last);
            TformBarPro::StepIt();
        }
    }
    // The selection column may be shorter than the study, so its own last record bounds the range.
    m_selection->DeleteRecords(first, std::min(last, m_selection->RecordCount() - 1));
    m_modified = true;
}

void TEstudi::RemoveVariableValues(int variable, bool showProgress)
{
    const int records = RecordCount();
    if (records == 0 || !VariableAt(variable))
        return;
    if (showProgress) {
        TBarProGuard progress(LoadMessageText(MessageId::DeletingVariableInRecords), records);
        for (int record = 0; record < records; ++record)
            TformBarPro::StepIt();
    }
    m_modified = true;
}

bool TEstudi::ClearVariableValues(int variable)
{
    if (!VariableAt(variable))
        return false;
    // Covers every record; on a study without records ClearCells does nothing, and the study is
    // still marked modified.
    ClearCells(variable, 0, RecordCount() - 1);
    m_modified = true;
    return true;
}

// ---- cells ----------------------------------------------------------------------------------

int TEstudi::EntryRowVariable(int variable) const
{
    TVariable *own = VariableAt(variable);
    if (!own || OwnKind(*own) != VarKind::Sinonimo)
        return variable;
    // A synonym has no row of its own: the row of its target answers for it.
    TVariable *target = ResolveVariable(own);
    if (!target)
        return -1;
    for (int i = 0; i < VariableCount(); ++i)
        if (m_variables[std::size_t(i)]->Variable() == target)
            return i;
    return -1;
}

QString TEstudi::EntryText(int variable) const
{
    const int row = EntryRowVariable(variable);
    // -1 from EntryRowVariable, a synonym without target, reads as empty.
    return row < 0 ? QString() : GetEntryTextOfVariable(row);
}

bool CellNeverHolds(QChar c)
{
    const char16_t u = c.unicode();
    // The test against '"' skips the three comparisons for most characters, since carriage return,
    // line feed and the double quote all lie at or below it.
    return u == 0x90 || (u <= '"' && (u == '\r' || u == '\n' || u == '"'));
}

namespace {

// Computed kinds and synonyms hold no typed values.
bool HoldsTypedValues(std::uint8_t kind)
{
    return kind != VarKind::Sinonimo && kind != VarKind::ExpAri && kind != VarKind::Virtual &&
           kind != VarKind::Undefined;
}

// The text a cell of the kind stores for a typed text: without the characters a cell never
// holds, and a date or time written again in full. Throws for a date or time text that is
// neither.
QString CellTextToStore(std::uint8_t kind, const QString &text)
{
    QString clean = text;
    // Searched first, so a text without those characters is passed on as the same shared QString,
    // without a copy.
    if (std::any_of(text.cbegin(), text.cend(), CellNeverHolds))
        clean.removeIf(CellNeverHolds);
    // Dates and times are written again in full by TimeCellText, which throws for a text that is
    // neither.
    if (kind == VarKind::Fecha || kind == VarKind::Hora)
        return TimeCellText(kind, clean);
    return clean;
}

} // namespace

void StoreCellText(TVariable &variable, int record, const QString &text)
{
    const std::uint8_t kind = OwnKind(variable);
    // No notices and no modified flag here, unlike TEstudi::SetCellText; negative records and
    // kinds without typed values are ignored.
    if (record < 0 || !HoldsTypedValues(kind))
        return;
    variable.SetValueFromText(record, CellTextToStore(kind, text));
}

void TEstudi::SetCellText(int record, int variable, const QString &text)
{
    TVariable *target = VariableAt(variable);
    if (!target)
        return;
    const std::uint8_t kind = OwnKind(*target);
    // Synonyms have no cells of their own; typing into one changes nothing, not even the modified
    // flag.
    if (kind == VarKind::Sinonimo)
        return;
    if (record >= 0 && HoldsTypedValues(kind)) {
        // A text that is no date or time throws before anything changes.
        const QString stored = CellTextToStore(kind, text);
        // Going through ChangeCell announces the single cell, or the records that setting past the
        // end adds.
        ChangeCell(record, variable, [&] { target->SetValueFromText(record, stored); });
    }
    m_modified = true;
}

void TEstudi::ClearCells(int variable, int firstRecord, int lastRecord)
{
    TVariable *target = VariableAt(variable);
    firstRecord = std::max(firstRecord, 0);
    lastRecord = std::min(lastRecord, RecordCount() - 1);
    if (!target || firstRecord > lastRecord)
        return;
    const std::uint8_t kind = OwnKind(*target);
    if (kind == VarKind::Sinonimo)
        return;
    m_modified = true;
    // Kinds without typed values are marked modified without a change, as SetCellText marks them.
    if (!HoldsTypedValues(kind))
        return;
    // What SetCellText stores for the empty text, worked out once for the whole range.
    const QString stored = CellTextToStore(kind, QString());
    Notify(&TStudyObserver::CellsAboutToChange, variable, firstRecord, lastRecord);
    const auto done = qScopeGuard(
        [&] { Notify(&TStudyObserver::CellsChanged, variable, firstRecord, lastRecord); });
    // One notice pair spans the whole range rather than one per record.
    for (int record = firstRecord; record <= lastRecord; ++record)
        target->SetValueFromText(record, stored);
}

void TEstudi::SetCellNumber(int record, int variable, double value)
{
    TVariable *target = VariableAt(variable);
    // Only variables that take numbers are written; for any other the call does nothing.
    if (!target || record < 0 || OwnKind(*target) == VarKind::Sinonimo || !target->TakesNumbers())
        return;
    ChangeCell(record, variable, [&] { target->SetCellNumber(record, value); });
}

void TEstudi::SetCellInteger(int record, int variable, std::int32_t value)
{
    TVariable *target = VariableAt(variable);
    if (!target || record < 0 || OwnKind(*target) == VarKind::Sinonimo ||
        !target->TakesIntegers())
        return;
    ChangeCell(record, variable, [&] { target->SetCellInteger(record, value); });
}

QString TEstudi::GetCellText(int record, int variable) const
{
    if (!VariableAt(variable))
        return QString();
    // A negative record stands for the entry form's row, read from the entry text while a form is
    // active.
    if (record < 0)
        return EntryFormActive ? EntryText(variable) : QString();
    const TVariable *source = ResolvedAt(variable);
    // Values are read through any synonym chain; a chain with no target reads as empty.
    return source ? source->GetValueText(record) : QString();
}

TCellSign TEstudi::GetCellSign(int record, int variable) const
{
    if (!VariableAt(variable))
        return TCellSign::Empty;
    if (record < 0)
        return EntryFormActive ? CellSignOfText(EntryText(variable)) : TCellSign::Empty;
    const TVariable *source = ResolvedAt(variable);
    return source ? source->GetCellSign(record) : TCellSign::Empty;
}

QString TEstudi::GetCurrentCellText(int variable) const
{
    return GetCellText(m_currentRecord, variable);
}

QString TEstudi::GetCellRawText(int record, int variable) const
{
    if (!VariableAt(variable))
        return QString();
    if (record < 0)
        return EntryFormActive ? EntryText(variable) : QString();
    const TVariable *source = ResolvedAt(variable);
    return source ? source->GetStoredText(record) : QString();
}

void TEstudi::NoteCellShown(int variable, const QString &text, bool stored)
{
    // Goes to the resolved variable; a synonym without target does nothing.
    if (TVariable *source = ResolvedAt(variable))
        source->NoteTextShown(text, stored);
}

double TEstudi::GetCellNumber(int record, int variable) const
{
    if (!VariableAt(variable))
        return NoValue;
    const TVariable *source = ResolvedAt(variable);
    if (record < 0) {
        // With no active form the answer is 0.0, not NoValue.
        if (!EntryFormActive)
            return 0.0;
        if (!source)
            return NoValue;
        const QString text = EntryText(variable);
        double value = NoValue;
        bool converted = false;
        // The entry text is parsed by the resolved variable's value kind; a text that does not
        // parse gives NoValue.
        switch (ValueKindOf(*source)) {
        case VarKind::Fecha: converted = vexaldrin::TryStrToDate(text, value); break;
        case VarKind::Hora: converted = vexaldrin::TryStrToTime(text, value); break;
        case VarKind::FechaHora: converted = vexaldrin::TryStrToDateTime(text, value); break;
        default: converted = vexaldrin::TryStrToFloat(text, value); break;
        }
        return converted ? value : NoValue;
    }
    if (!source)
        return NoValue;
    // A cell with no number gives NoValue.
    return source->GetCellNumber(record).value_or(NoValue);
}

double TEstudi::GetCurrentCellNumber(int variable) const
{
    return GetCellNumber(m_currentRecord, variable);
}

std::unique_ptr<TIntegerList> TEstudi::GetCellCodes(int record, int variable) const
{
    if (!VariableAt(variable))
        return nullptr;
    if (record < 0) {
        if (!EntryFormActive)
            return std::make_unique<TIntegerList>();
        // The entry text is read as ParseCodes reads it, so "&" becomes the NC code.
        return ParseCodes(EntryText(variable));
    }
    const TVariable *source = ResolvedAt(variable);
    // nullptr for a missing variable or a synonym without target, while an inactive entry form
    // gives an empty list.
    if (!source)
        return nullptr;
    return source->GetCellCodes(record);
}

double TEstudi::MentionCount(int variable) const
{
    const TVariable *source = ResolvedAt(variable);
    if (!source)
        return 0.0;
    const std::uint8_t kind = ValueKindOf(*source);
    // Only multiple-response and virtual values count mentions; other kinds give 0.
    if (kind != VarKind::Multiple && kind != VarKind::Virtual)
        return 0.0;
    const std::unique_ptr<TIntegerList> codes = GetCellCodes(m_currentRecord, variable);
    if (!codes)
        return 0.0;
    // The excluded codes are those of the variable at the index, not of its target, each removed
    // once.
    if (const TIntegerList *excluded = VariableAt(variable)->GetExcludedCodes())
        for (const std::int32_t code : *excluded) {
            const int at = codes->IndexOf(code);
            if (at >= 0)
                codes->Delete(at);
        }
    // Worked: codes {2, 5} count 2, while a lone negative code such as the NS code counts 0.
    if (codes->Count() == 1 && codes->Get(0) < 0)
        return 0.0;
    return codes->Count();
}

bool TEstudi::IsCellFiltered(int record, int variable) const
{
    if (!VariableAt(variable))
        return false;
    // For the entry row the sign is read from the entry text, without checking whether a form is
    // active.
    if (record < 0)
        return EntryText(variable) == QLatin1String("-");
    const TVariable *source = ResolvedAt(variable);
    return source && source->IsFiltered(record);
}

bool TEstudi::IsCellNs(int record, int variable) const
{
    if (!VariableAt(variable))
        return false;
    if (record < 0)
        return EntryText(variable) == QLatin1String("+");
    const TVariable *source = ResolvedAt(variable);
    return source && source->IsNs(record);
}

bool TEstudi::IsCellNc(int record, int variable) const
{
    if (!VariableAt(variable))
        return false;
    if (record < 0)
        return EntryText(variable) == QLatin1String("&");
    const TVariable *source = ResolvedAt(variable);
    return source && source->IsNc(record);
}

bool TEstudi::IsCellBlank(int record, int variable) const
{
    if (!VariableAt(variable))
        return false;
    if (record < 0) {
        const QString text = EntryText(variable);
        // A single blank counts as blank too.
        return text.isEmpty() || text == QLatin1String(" ");
    }
    const TVariable *source = ResolvedAt(variable);
    return source && source->IsBlank(record);
}

bool TEstudi::IsCurrentCellSpecial(int variable) const
{
    const TVariable *source = ResolvedAt(variable);
    // Asks about the current record only.
    return source && source->IsSpecial(m_currentRecord);
}

// ---- selection and navigation -------------------------------------------------------------

void TEstudi::SetSelection(const QString &condition, const QString &filterName)
{
    const int records = RecordCount();
    Notify(&TStudyObserver::SelectionAboutToChange, 0, records - 1);
    const auto done =
        qScopeGuard([&] { Notify(&TStudyObserver::SelectionChanged, 0, records - 1); });
    // The filter marks records one by one; the pair above stands for all of them.
    const TMutedNotices muted(*this);
    // The previous selection comes back when the condition fails. Every record selected (a
    // study without a filter) is what the filter starts from and needs no copy to come back:
    // the column is filled in its own memory. Any other selection is kept aside while a
    // condition runs on a new column.
    const bool everySelected =
        m_selection->RecordCount() == records && m_selectedCount == records;
    std::unique_ptr<TVariableBooleana> previous;
    const int previousCount = m_selectedCount;
    if (!everySelected && !condition.isEmpty()) {
        previous = std::move(m_selection);
        m_selection = std::make_unique<TVariableBooleana>(SelectionColumnName);
    }
    if (!everySelected)
        m_selection->Fill(records, true);
    // Every record counts as selected while the condition runs, as the filter starts from all.
    m_selectedCount = records;

    m_filterErrorLog.clear();
    if (!condition.isEmpty()) {
        bool succeeded = false;
        QString errorLog;
        try {
            const TRecordConditionFactory &factory = ConditionFactory();
            // No factory, a failed compile or a failed run all count as failure; the evaluator's
            // error log is kept only for these.
            std::unique_ptr<TRecordCondition> evaluator = factory ? factory(*this) : nullptr;
            succeeded =
                evaluator && evaluator->Compile(condition) && evaluator->SelectRecords(*this);
            if (evaluator && !succeeded)
                errorLog = evaluator->ErrorLog();
        } catch (const std::exception &) {
            succeeded = false;
        }
        if (!succeeded) {
            // With no copy kept aside, the previous selection was every record, so filling again
            // restores it.
            if (previous)
                m_selection = std::move(previous);
            else
                m_selection->Fill(records, true);
            m_selectedCount = previousCount;
            m_filterErrorLog = errorLog;
            return;
        }
        // Counted again over all records once the filter has marked them.
        m_selectedCount = CountSelectedIn(0, records - 1);
    }
    m_currentRecord = m_selectedCount;
    // The filter text and name change only on success.
    m_filterText = condition;
    m_filterName = filterName;
}

bool TEstudi::IsRecordSelected(int record) const
{
    // Records past the selection column's length count as not selected, even when the study has
    // them.
    return record >= 0 && record < m_selection->RecordCount() && m_selection->GetValue(record);
}

void TEstudi::SetRecordSelected(int record, bool selected)
{
    // The record count is asked only past the selection column: the record filter calls this
    // once per record.
    if (record < 0 || (record >= m_selection->RecordCount() && record >= RecordCount()))
        return;
    const auto mark = [&] {
        const bool was = IsRecordSelected(record);
        m_selection->SetValue(record, selected);
        // The selected count changes only when the mark itself changes.
        if (was != selected)
            m_selectedCount += selected ? 1 : -1;
    };
    if (m_observers.empty() || m_noticesMuted > 0) {
        mark();
        return;
    }
    Notify(&TStudyObserver::SelectionAboutToChange, record, record);
    const auto done =
        qScopeGuard([&] { Notify(&TStudyObserver::SelectionChanged, record, record); });
    mark();
}

void TEstudi::SetRecordsSelected(const std::int32_t *records, const std::uint8_t *selected,
                                 int count)
{
    if (count <= 0)
        return;
    // Within the selection column and unheard, the block is written at once; a record filter
    // (notices muted) always is.
    const bool heard = !m_observers.empty() && m_noticesMuted == 0;
    // Only the first and last records are checked against the column, so the fast path needs the
    // block in ascending order.
    if (heard || records[0] < 0 || records[count - 1] >= m_selection->RecordCount()) {
        for (int i = 0; i < count; ++i)
            SetRecordSelected(records[i], selected[i] == 1);
        return;
    }
    // What SetValues answers is added to the selected count as the change in selected records.
    m_selectedCount += m_selection->SetValues(records, selected, count);
}

int TEstudi::FindSelectedRecords(int &from, int end, std::int32_t *records, int max) const
{
    return m_selection->FindTrue(from, end, records, max);
}

bool TEstudi::NextSelectedRecord()
{
    const int records = RecordCount();
    // Counting in long long keeps current + 1 from overflowing; from -1 the search starts at
    // record 0.
    for (long long record = std::max<long long>(0, (long long)m_currentRecord + 1);
         record < records; ++record)
        if (IsRecordSelected(int(record))) {
            m_currentRecord = int(record);
            return true;
        }
    return false;
}

bool TEstudi::PriorSelectedRecord()
{
    // At record 0 or before there is nothing earlier.
    if (m_currentRecord <= 0)
        return false;
    // Clamped so that a current record past the end, as LastSelectedRecord sets it, starts from
    // the last record.
    for (int record = std::min(m_currentRecord - 1, RecordCount() - 1); record >= 0; --record)
        if (IsRecordSelected(record)) {
            m_currentRecord = record;
            return true;
        }
    return false;
}

bool TEstudi::FirstSelectedRecord()
{
    const int previous = m_currentRecord;
    // -1 makes NextSelectedRecord start at record 0; on failure the previous record is put back.
    m_currentRecord = -1;
    if (NextSelectedRecord())
        return true;
    m_currentRecord = previous;
    return false;
}

bool TEstudi::LastSelectedRecord()
{
    const int previous = m_currentRecord;
    // One past the last record, so PriorSelectedRecord starts at the last; on failure the previous
    // record is put back.
    m_currentRecord = RecordCount();
    if (PriorSelectedRecord())
        return true;
    m_currentRecord = previous;
    return false;
}

// ---- free routines --------------------------------------------------------------------------

void VariableKindName(std::uint8_t kind, QString &text)
{
    const int index = kind % 128;
    // Kind names are consecutive messages from KindName0; indexes past Booleana leave the text
    // unchanged.
    if (index <= int(VarKind::Booleana))
        text = LoadMessageText(MessageId(int(MessageId::KindName0) + index));
}

namespace {

// The pattern a date cell's text is written again in: the fields in the order the date is read
// back in, with the year in full. Made again only when the regional date format changes.
const QString &FullDatePattern()
{
    // Cached per thread, together with the short date format and separator it was made for.
    thread_local QString shortFormat;
    thread_local QChar separator;
    thread_local QString pattern;
    const vexaldrin::FormatSettings &settings = vexaldrin::CurrentFormatSettings();
    if (!pattern.isEmpty() && settings.shortDateFormat == shortFormat &&
        settings.dateSeparator == separator)
        return pattern;
    QStringList fields;
    for (const QChar field : TMisc::GetDateOrder()) {
        if (field == QLatin1Char('D'))
            fields << QStringLiteral("dd");
        else if (field == QLatin1Char('M'))
            fields << QStringLiteral("mm");
        else
            fields << QStringLiteral("yyyy");
    }
    // A date order that does not give three fields falls back to day, month, year.
    if (fields.size() != 3)
        fields = {QStringLiteral("dd"), QStringLiteral("mm"), QStringLiteral("yyyy")};
    pattern = fields.join(QLatin1Char('/'));
    shortFormat = settings.shortDateFormat;
    separator = settings.dateSeparator;
    return pattern;
}

} // namespace

QString TimeCellText(std::uint8_t kind, const QString &text)
{
    // The empty text and the three signs are kept as they are.
    if (text.isEmpty() || text == QLatin1String("&") || text == QLatin1String("-") ||
        text == QLatin1String("+"))
        return text;
    // StrToDateTime throws for a text that reads as neither, before anything is stored.
    const vexaldrin::TDateTime value = vexaldrin::StrToDateTime(text);
    // Any kind other than a date is written as a time.
    if (kind % 128 != VarKind::Fecha)
        return vexaldrin::FormatDateTime(QStringLiteral("hh:nn:ss"), value);
    return vexaldrin::FormatDateTime(FullDatePattern(), value);
}
