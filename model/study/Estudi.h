#pragma once

// TEstudi ("estudi", study): the variable list, the records, the selection, properties, groups,
// bases and file; also the kind factories and the record condition hook.

#include "model/rules/CodigoVir.h"
#include "model/format/StudyFileError.h"
#include "model/kinds/VarCell.h"
#include "platform/ScopedService.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TEstudi;
class TGruposVar;
class TIntegerList;
class TPropietats;
class TVariable;
enum class TCellSign : std::uint8_t;
class TVariableBooleana;
class TVariableFisica;
struct TNewVariableDefaults;

class TSalto;
class TControl;
class TStudyObserver;
class TCompExpAri;

// Creates the variable object of one kind for a study (the study gives the record count to
// the system-filled kinds and variable 0's cell to a new synonym). The name is final.
using TVariableFactory =
    std::function<std::unique_ptr<TVariable>(const QString &name, const TEstudi &study)>;

// Evaluates one condition record by record for the record filter; the expression language
// provides it.
class TRecordCondition
{
public:
    virtual ~TRecordCondition() = default;
    // Prepares the condition; false when it does not compile as a condition.
    virtual bool Compile(const QString &condition) = 0;
    // The condition's value on one record (it holds when the value is exactly 1); false when
    // the run fails.
    virtual bool Evaluate(int record, double &value) = 0;
    // Marks each record of the study selected or not by the condition, every record being
    // selected when it starts, and shows the progress one step per 25 records; false when the
    // run fails. By default Evaluate is asked record by record.
    virtual bool SelectRecords(TEstudi &study);
    // The compiler's error lines of a condition that did not compile; "" when none are kept.
    virtual QString ErrorLog() const { return QString(); }
};

using TRecordConditionFactory = std::function<std::unique_ptr<TRecordCondition>(TEstudi &study)>;
// The programs install the expression language's evaluator for their run
// (NewRecordFilterCondition, expr/Evaluador.h). Without a factory no record filter can be set
// (the attempt fails like a bad condition). Gives back the factory installed before.
TRecordConditionFactory SetRecordConditionFactory(TRecordConditionFactory factory);
// Installs a factory for the lifetime of the guard.
using TScopedRecordConditionFactory =
    vexaldrin::ScopedService<&SetRecordConditionFactory>;

// The study: the ordered variable list (each variable in a shared cell), the records (one value
// column inside each stored variable), the record-selection column "REG_ACT", the properties,
// the groups, the file path, the description, the modified flag and the current record.
class TEstudi
{
public:
    TEstudi();
    ~TEstudi();
    TEstudi(const TEstudi &) = delete;
    TEstudi &operator=(const TEstudi &) = delete;

    // Puts in the kind's factory (an empty one removes the kind) and gives back the one it
    // replaces. Every stored kind and the synonym are built in; a kind without a factory
    // cannot be created.
    static TVariableFactory RegisterVariableKind(int kind, TVariableFactory factory);

    // ---- change notices ---------------------------------------------------------------------
    // Observers hear of every change a view shows (model/study/StudyObserver.h), in the order they
    // were added. The study does not own them: an observer is removed before it is destroyed.
    // Adding one twice has no effect.
    void AddObserver(TStudyObserver *observer);
    void RemoveObserver(TStudyObserver *observer);
    // Sends the cell notices around a change of the cells of one variable of this study that
    // the variable makes itself (a computed expression replaced): about to change when made,
    // changed when destroyed. Nothing is sent for a variable that is not in the list.
    class TCellsChangeNotice
    {
    public:
        TCellsChangeNotice(const TEstudi &study, const TVariable *variable);
        ~TCellsChangeNotice();
        TCellsChangeNotice(const TCellsChangeNotice &) = delete;
        TCellsChangeNotice &operator=(const TCellsChangeNotice &) = delete;

    private:
        const TEstudi &m_study;
        int m_variable;
        int m_last;
    };

    // ---- the study itself -------------------------------------------------------------------
    // Empties the study: variables, bases, groups, properties back to their defaults, names,
    // filter and description; the modified flag, current record and selection stay.
    bool Clear();

    // The compiler bound to this study, made on first use. Rules, condition codes and bases
    // compile through the current study's (StudyCompiler, model/study/CurrentStudy.h); it stays with
    // this object when another study's contents are swapped in.
    TCompExpAri &Compiler();

    TPropietats &Properties() { return *m_properties; }
    const TPropietats &Properties() const { return *m_properties; }
    TGruposVar &Groups() { return *m_groups; }
    const TGruposVar &Groups() const { return *m_groups; }
    // The record-selection column "REG_ACT".
    TVariableBooleana &Selection() { return *m_selection; }
    const TVariableBooleana &Selection() const { return *m_selection; }

    const QString &StudyName() const { return m_studyName; }
    void SetStudyName(const QString &name) { m_studyName = name; }
    const QString &FilePath() const { return m_filePath; }
    void SetFilePath(const QString &path) { m_filePath = path; }
    const QString &Description() const { return m_description; }
    void SetDescription(const QString &text) { m_description = text; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    const QString &FilterText() const { return m_filterText; }
    const QString &FilterName() const { return m_filterName; }
    int SelectedCount() const { return m_selectedCount; }
    bool CalculationGroupFlag1() const { return m_calculationGroupFlag1; }
    bool CalculationGroupFlag2() const { return m_calculationGroupFlag2; }

    // ---- the variable list ------------------------------------------------------------------
    // CreateVariable with filling on.
    int AddVariable(const QString &name, int kind);
    // Cuts the name to 20 characters, capitalises it, turns '-' and '.' into '_', makes it
    // unique with "_1", "_2"... and appends a variable of the kind. -1 for a kind that cannot
    // be created.
    int CreateVariable(const QString &name, int kind, bool fillExistingRecords);
    // What a variable made for this study copies from its properties.
    TNewVariableDefaults NewVariableDefaults() const;
    int VariableCount() const { return int(m_variables.size()); }
    // The cell, nullptr outside the list.
    TVarCellPtr GetVariable(int index) const;
    // The variable object, nullptr outside the list.
    TVariable *VariableAt(int index) const;
    QString GetVariableName(int index) const;
    // Trims the name; letter case ignored; first match; -1 when none.
    int IndexOfVariable(const QString &name) const;
    // For the expression compiler: "REG_ACT" gives -1 and class 14, "RESULT" -2 and class 3,
    // a variable its index and the operand class of the variable (of a synonym's target).
    // False, the out values untouched, when the name is unknown.
    bool FindVariable(const QString &name, int &index, int &operandClass) const;
    void DeleteVariable(int index);
    void MoveVariable(int from, int to, bool recompile);
    // True when the name changed (also to its own name in another case); a name taken by a
    // group or another variable is refused with a message, a name the variable rejects
    // silently.
    bool RenameVariable(int index, const QString &newName);
    // base, else base1, base2... (no separator, no length limit).
    QString UniqueVariableName(const QString &base) const;
    // Variables whose value kind is neither 13 nor 14.
    int NonComputedVariableCount() const;
    // A variable the user keys takes the properties' undefined-code mode.
    bool ApplyUndefinedCodeMode(int index);

    // The variable a cell's variable reads its values from: itself, or for a synonym its
    // target (chains followed); nullptr when a synonym has no target.
    TVariable *ResolveVariable(TVariable *variable) const;

    // Changes with every change of the variable list's structure (a variable added, deleted,
    // moved or renamed, a kind changed, the study emptied or read): code compiled before a
    // change may name variables by positions that no longer hold them. Never the same number
    // in two studies.
    std::uint64_t Generation() const { return m_generation; }
    // For a change of the variable list made outside the study's own operations.
    void NoteStructureChanged();
    // A variable of this study changed its name (told by the variable itself).
    void NoteNameChanged() { m_names.valid = false; }

    // ---- expression upkeep ------------------------------------------------------------------
    // Compiles every stored expression again against the present variables: computed
    // variables whose expression no longer compiles are reset to 0 and condition codes left
    // empty; rules and bases that no longer compile are deleted. With progress, what was
    // dropped is shown in the information memo. The name is not used.
    void RecompileExpressions(const QString &name, bool showProgress);
    void RecompileAllExpressions(bool showProgress);
    // The conditions and bases kept as read from a file (they do not compile here) lose the
    // code stored with them, which names variables by position: called when variables move or
    // go. Their texts stay.
    void ForgetUnrunnableCode();
    // Rewrites every reference to a renamed variable (names as written in any letter case, and
    // quoted names) in the computed variables, condition codes, rules and bases, and renames
    // the weighting variables that named it.
    void RenameInExpressions(const QString &oldName, const QString &newName);
    // The arithmetic-expression variables (not synonyms, not the named one) whose expression
    // mentions the name, in list order.
    std::unique_ptr<TIntegerList> ExpressionsUsingVariable(const QString &name) const;
    // Switches the per-record value caches of the arithmetic-expression variables among the
    // indexes on (sized to the records) or off.
    void SetExpressionCache(const TIntegerList &variables, bool on);

    // ---- definitions by index (codes, groups, entry fields) ---------------------------------
    // Indexes out of range are ignored: getters give "", 0 or -1.
    int CodeCount(int variable) const;
    // False when the variable has no code list, the values do not compile or the same code
    // exists.
    bool AddCode(int variable, const QString &label, const QString &value);
    void SetCode(int variable, int index, const QString &value, const QString &label);
    QString GetCodeName(int variable, int index) const;
    QString GetCodeValue(int variable, int index) const;
    // The first code whose value text is exactly the text; an empty text gives the first code.
    int IndexOfCodeValue(int variable, const QString &valueText) const;
    // Categorical variables only; "" for the others.
    QString GetCodeClassMark(int variable, int index) const;
    int GroupCount() const;
    void AddGroup(const QString &name, const QString &description);
    QString GetGroupName(int group) const;
    QString GetGroupDescription(int group) const;
    // group -1: no group. Ignored for an index outside the variable list.
    void SetVariableGroup(int variable, int group);
    int GetVariableGroup(int variable) const;
    void DeleteGroup(int group);
    // Default width in characters of the variable's entry field (0 for computed and logical
    // values).
    int ComputeEntrySize(int variable) const;
    // Characters the entry editor accepts for the variable's values.
    int EntryMaxLength(int variable) const;
    // The kind that a typed value suggests: 3, 2, 6, 7 or 5.
    static int GuessKind(const QString &text);

    // ---- rules and calculation bases --------------------------------------------------------
    // The rules of a stored variable by (variable, rule) index. Adding with compile keeps a
    // rule only when its target and condition are accepted; without compile the texts are
    // stored as given. Replacing sets the message (and warning flag) and, with compile, a
    // refused condition leaves the rule without condition (a jump also without target).
    // Indexes out of range and variables without rules change nothing and read "", false, 0 or
    // nullptr.
    bool AddJump(int variable, const QString &target, bool compile, const QString &message,
                 const QString &condition);
    bool AddFilter(int variable, const QString &target, bool compile, const QString &message,
                   const QString &condition);
    bool AddControl(int variable, const QString &condition, const QString &message, bool isWarning,
                    bool compile);
    void SetJump(int variable, int index, bool compile, const QString &message,
                 const QString &condition, const QString &target);
    void SetFilter(int variable, int index, bool compile, const QString &message,
                   const QString &condition, const QString &target);
    void SetControl(int variable, int index, const QString &message, bool isWarning, bool compile,
                    const QString &condition);
    QString GetJumpTarget(int variable, int index) const;
    QString GetFilterTarget(int variable, int index) const;
    QString GetJumpCondition(int variable, int index) const;
    QString GetFilterCondition(int variable, int index) const;
    QString GetControlCondition(int variable, int index) const;
    QString GetJumpMessage(int variable, int index) const;
    QString GetFilterMessage(int variable, int index) const;
    QString GetControlMessage(int variable, int index) const;
    bool ControlIsWarning(int variable, int index) const;
    int JumpCount(int variable) const;
    int FilterCount(int variable) const;
    int ControlCount(int variable) const;
    void DeleteJump(int variable, int index);
    void DeleteFilter(int variable, int index);
    void DeleteControl(int variable, int index);
    TSalto *GetJump(int variable, int index) const;
    TSalto *GetFilter(int variable, int index) const;
    TControl *GetControl(int variable, int index) const;

    // Replaces the expression of the base with that name (exact comparison) or appends a new
    // base; with compile an expression that does not compile leaves the base without one.
    // False only when the new base could not be appended.
    bool SetBase(const QString &name, const QString &expression, bool compile);
    QString GetBaseName(int index) const;
    QString GetBaseExpression(int index) const;
    int BaseCount() const;
    void DeleteBase(int index);
    int IndexOfBase(const QString &name) const;
    TBaseList &Bases() { return *m_bases; }
    const TBaseList &Bases() const { return *m_bases; }
    // The second base list, kept only in the extension blocks of a stream study file.
    TBaseList &ExtraBases() { return *m_extraBases; }
    const TBaseList &ExtraBases() const { return *m_extraBases; }

    // One line per condition read from the study file that does not compile here (rules,
    // condition codes, bases): such conditions are kept as stored and never run.
    QStringList UnrunnableExpressionLines() const;
    // Shows those lines in the information memo; false when there are none.
    bool ReportUnrunnableExpressions() const;

    // ---- records ----------------------------------------------------------------------------
    // The number of records: the longest value column among the stored variables. Kept from
    // one call to the next while no column changed its length and the variable list stayed as
    // it was, so that it costs the same for any number of variables.
    int RecordCount() const;
    // Index of the new record; -1 when nothing could be appended.
    int AppendRecord(bool fillAllColumns);
    void DeleteRecord(int record);
    void DeleteRecords(int first, int last);
    void RemoveVariableValues(int variable, bool showProgress);
    bool ClearVariableValues(int variable);

    // ---- cells ------------------------------------------------------------------------------
    // Record -1 is the record being typed in an entry form (read from the entry rows).
    void SetCellText(int record, int variable, const QString &text);
    // Empties the variable's cells in records first..last (cut to the records there are), as
    // SetCellText with the empty text does cell by cell, with one pair of notices for them all.
    void ClearCells(int variable, int firstRecord, int lastRecord);
    void SetCellNumber(int record, int variable, double value);
    void SetCellInteger(int record, int variable, std::int32_t value);
    QString GetCellText(int record, int variable) const;
    // How the cell's text reads for the sign of a missing computed result, as
    // CellSignOfText(GetCellText(record, variable)), without making the text.
    TCellSign GetCellSign(int record, int variable) const;
    QString GetCurrentCellText(int variable) const;
    QString GetCellRawText(int record, int variable) const;
    // The cell's text (or, with `stored`, its raw text) has been shown: a computed column
    // widens to it. Reading a cell never changes the study; showing one is this extra step.
    void NoteCellShown(int variable, const QString &text, bool stored);
    // -1e300 when the cell holds no number.
    double GetCellNumber(int record, int variable) const;
    double GetCurrentCellNumber(int variable) const;
    // The codes of a multiple-response or virtual cell; nullptr for other kinds. Throws
    // vexaldrin::EConvertError for a stored line holding a part that is no integer.
    std::unique_ptr<TIntegerList> GetCellCodes(int record, int variable) const;
    double MentionCount(int variable) const;
    bool IsCellFiltered(int record, int variable) const;
    bool IsCellNs(int record, int variable) const;
    bool IsCellNc(int record, int variable) const;
    bool IsCellBlank(int record, int variable) const;
    bool IsCurrentCellSpecial(int variable) const;

    // ---- selection and navigation -----------------------------------------------------------
    // Selects the records for which the condition holds (every record for ""). A condition
    // that does not compile or run leaves the selection, filter text, name and current record
    // as they were.
    void SetSelection(const QString &condition, const QString &filterName);
    // The compiler's error lines of the last SetSelection whose condition did not compile; ""
    // after one that succeeded.
    const QString &FilterErrorLog() const { return m_filterErrorLog; }
    bool IsRecordSelected(int record) const;
    void SetRecordSelected(int record, bool selected);
    // SetRecordSelected for each listed record (in increasing order), selected where `selected`
    // holds 1; the notices are those of the calls one by one. Runs over many records store
    // their selection a block at a time through it.
    void SetRecordsSelected(const std::int32_t *records, const std::uint8_t *selected, int count);
    // Lists the selected records from `from` on, before `end`, at most max of them; returns how
    // many and moves `from` past the last record looked at.
    int FindSelectedRecords(int &from, int end, std::int32_t *records, int max) const;
    bool NextSelectedRecord();
    bool PriorSelectedRecord();
    bool FirstSelectedRecord();
    bool LastSelectedRecord();
    int CurrentRecord() const { return m_currentRecord; }
    void SetCurrentRecord(int record) { m_currentRecord = record; }

    // ---- study files (read and written by model/format/) ------------------------------------
    // Reads a study file of any format, chosen by its first six bytes. False when the file
    // cannot be read; the study is then left empty, untitled and unmodified.
    bool Open(const QString &fileName, bool withData, bool showProgress);
    // Writes the study as a "KVT4.0" file (".kvt" added to a name without extension). The file
    // is built in memory and put in place of the old one only when complete, so a failed save
    // leaves the previous file untouched. Failures are shown in an error box. False when
    // nothing was written, the ".TAB" warning declined included.
    bool SaveToFile(const QString &fileName, bool withData);
    // The last SaveToFile wrote nothing because the user declined the ".TAB" warning: no
    // failure to report.
    bool SaveDeclined() const { return m_saveDeclined; }
    // Reads a "KVT4.0" file in place of the study's contents. Nothing in the file is trusted:
    // any damage gives false, and the study is then left empty, untitled and unmodified. The
    // file is read into a study of its own (ReadStudyFile) that takes this one's place only
    // when it was read whole.
    bool LoadFromFile(const QString &fileName, bool withData, bool showProgress);
    // Why the last Open or LoadFromFile failed; nullptr after one that succeeded (or none).
    const EStudyFileError *ReadError() const { return m_readError ? &*m_readError : nullptr; }
    // Reads a "KVT4.0" file into a new study, leaving every other study as it is; nullptr, with
    // the reason, when the file cannot be read whole.
    static std::unique_ptr<TEstudi> ReadStudyFile(const QString &fileName, bool withData,
                                                  bool showProgress, EStudyFileError &reason);
    // Takes the contents of another study (a study just read) in one step: variables, records,
    // selection, properties, groups, bases, names, flags and current record. The other study is
    // left with this one's old contents. Observers hear one reset; this study keeps them.
    void ReplaceWith(TEstudi &other);
    // Writes the number tokens of an expression text again with the study's decimal
    // character; quoted texts, names, keywords and ".." are left as they are. True when a
    // character was replaced. Texts shorter than 2 characters are left alone.
    bool NormalizeDecimalSeparator(QString &text) const;

    // ---- the older study files, "KVT1.0" and "KVT1.5" (model/format/EstudiOldFile.h) --------
    // Appends the variables, bases and records of an older study file; its caller empties the
    // study first. Nothing in the file is trusted: any damage gives false, and the study is then
    // left empty, untitled and unmodified. Conditions that do not compile here are kept as read
    // and never run.
    bool LoadFromOldFile(const QString &fileName, bool showProgress);
    // Writes the study in the "KVT1.5" (version15) or else the "KVT1.0" format (".kvt" added
    // to a name without extension), atomically. A text or record too long for the format
    // refuses the save with a message before anything is written. False when nothing was
    // written.
    bool SaveToOldFile(const QString &fileName, bool version15);
    // The settings an older study starts from: the study's filter, flags and counters cleared,
    // and the properties read from the settings store as for a new study, except those the
    // older files never set.
    bool LoadRegistryDefaults();

    // ---- interchange (model/format/EstudiImport.h) ------------------------------------------
    // Format codes: 14 the questionnaire keyword text, 15 tab-separated text.
    // Replaces the study with the structure of a questionnaire file, read in full first. False,
    // the study as it was, for a missing or refused file or another code.
    bool ImportQuestionnaire(std::uint8_t format, const QString &fileName);
    // Replaces the study with the questionnaire and the interviews of an XML file, read and
    // checked first. False, the study as it was, for a missing or refused file.
    bool ImportXML(const QString &fileName);
    // Writes the records as tab-separated text (code 15 only), values as shown.
    bool ExportText(std::uint8_t format, const QString &fileName);
    // Appends the records of a tab-separated text file (code 15; other codes do nothing).
    bool ImportText(const QString &fileName, std::uint8_t format);

    // ---- kind changes and structure updates (model/study/KindChange.cpp, model/study/StructureUpdate.cpp)
    // Makes the variable at index one of kind newKind (1..15) under the same name, carrying its
    // records, codes and definition over as far as the new kind allows; a value that does not
    // convert becomes the empty value. interactive asks the user before data or codes are lost
    // (and shows the progress of a recompilation). replace puts the new variable into the old
    // one's cell, so that synonyms and rules holding the cell follow it, and frees the old one;
    // otherwise the new variable is inserted before the old one, which stays. recompile compiles
    // every stored expression again afterwards. True when the variable has the new kind or
    // nothing had to change; false, the study as it was, when refused or the user said No.
    bool ChangeVariableKind(int index, std::uint8_t newKind, bool interactive, bool replace,
                            bool recompile);
    // The source families the converters work by (model/study/KindChange.cpp).
    enum class TKindFamily : int;
    // The kind-independent part of a definition: flags, lengths, table options, special codes
    // and texts, default value and values, bases, ranges, code groups, formulas and rules.
    static void CopyDefinitionProperties(const TVariable &source, TVariable &target);
    // Appends a header and one line per property in which the two definitions differ (A of this
    // study, B of another); true when a property line was added, otherwise the lines are left as
    // they were.
    bool ListVariableDifferences(const TVariable &varA, const TVariable &varB,
                                 QStringList &lines) const;
    // Makes the variable of the target cell (one of this study's) a copy of the source's
    // definition, and of its records with withData, changing its kind first when the kinds
    // differ. Nothing is copied when the kind cannot be changed.
    void CopyVariableDefinition(const TVarCell &source, const TVarCell &target, bool withData);

private:
    friend class TCellsChangeNotice;
    // The converters by the value kind of the source; each refuses the kinds it does not take.
    bool ConvertFromCategorical(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertFromNumeric(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertFromDateTime(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertFromText(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertFromMultiple(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertFromExpression(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertFromVirtual(int index, std::uint8_t newKind, bool interactive, bool replace);
    bool ConvertVariable(TKindFamily family, int index, std::uint8_t newKind, bool interactive,
                         bool replace);
    // Puts a converted variable in place of (replace) or before the variable at index.
    void PutConvertedVariable(int index, std::unique_ptr<TVariable> variable, bool replace);
    // A new variable of this study of the kind from the kind's factory, named as given and
    // taking the study's defaults; nullptr when the kind cannot be created.
    std::unique_ptr<TVariable> MakeVariable(int kind, const QString &name);

    // Sends one notice to every observer, unless notices are muted.
    template <typename... Parameters, typename... Arguments>
    void Notify(void (TStudyObserver::*notice)(Parameters...), Arguments &&...arguments) const;
    // Keeps the notices of the steps of a larger change (a read, a filter, a new variable's
    // filling) from being sent on their own.
    class TMutedNotices;
    // The reset pair around a change of everything, the inner notices muted.
    class TResetNotice;

    // Runs a change of one cell between its notices (records inserted when it lies past the
    // last record).
    template <typename Change>
    void ChangeCell(int record, int variable, Change &&change);

    TVariable *ResolvedAt(int variable) const;
    int IndexOfCell(const TVarCell *cell) const;
    // The variable whose entry row answers for record -1 (a synonym's target).
    int EntryRowVariable(int variable) const;
    QString EntryText(int variable) const;
    int CountSelectedIn(int first, int last) const;
    // Cuts the selection column to the records when a variable took the last of them away,
    // and counts the selected records again.
    void FitSelectionToRecords();
    void ReplaceSelectionColumn();
    // Empties the study after a failed read: untitled, unmodified, no records selected.
    void ClearAfterFailedLoad();

    // ReplaceWith exchanges every member from here to m_generation.
    QString m_filterText;
    std::unique_ptr<TBaseList> m_bases = std::make_unique<TBaseList>(0);
    std::unique_ptr<TBaseList> m_extraBases = std::make_unique<TBaseList>(0);
    std::vector<TVarCellPtr> m_variables;
    std::unique_ptr<TVariableBooleana> m_selection;
    QString m_studyName;
    std::unique_ptr<TPropietats> m_properties;
    QString m_filePath;
    QString m_description;
    bool m_modified = false;
    int m_currentRecord = 0;
    QString m_filterName;
    int m_selectedCount = 0;
    bool m_calculationGroupFlag1 = false;
    bool m_calculationGroupFlag2 = false;
    std::unique_ptr<TGruposVar> m_groups;
    std::unique_ptr<TCompExpAri> m_compiler;
    std::uint64_t m_generation = 0;

    // Where each name stands in the variable list (by its capitalised form, the first
    // variable of that name), so that finding a name or making one unique does not walk the
    // list. Built when first asked for; a new variable is added to it, any other change of
    // the list or of a name drops it.
    struct TNameIndex
    {
        bool valid = false;
        QHash<QString, int> first;
        // For a name made unique: the suffix number from which the search for a free one goes
        // on (every lower one was found taken).
        QHash<QString, int> nextSuffix;
    };
    const TNameIndex &NameIndex() const;
    mutable TNameIndex m_names;

    // The record count as last counted, with the column stamp (TColumnLengths) and the
    // generation it was counted at; generation 0 is never a study's, so it starts uncounted.
    mutable int m_recordCount = 0;
    mutable std::uint64_t m_recordCountStamp = 0;
    mutable std::uint64_t m_recordCountGeneration = 0;

    std::optional<EStudyFileError> m_readError;
    bool m_saveDeclined = false;
    QString m_filterErrorLog;
    // Removed observers stay as nullptr while notices are being sent (m_notifying > 0).
    mutable std::vector<TStudyObserver *> m_observers;
    mutable int m_notifying = 0;
    mutable int m_noticesMuted = 0;
};

// Puts a study's current record back however a computation over other records ends.
class TCurrentRecordRestorer
{
public:
    explicit TCurrentRecordRestorer(TEstudi &study)
        : m_study(study), m_record(study.CurrentRecord())
    {
    }
    ~TCurrentRecordRestorer() { m_study.SetCurrentRecord(m_record); }
    TCurrentRecordRestorer(const TCurrentRecordRestorer &) = delete;
    TCurrentRecordRestorer &operator=(const TCurrentRecordRestorer &) = delete;

private:
    TEstudi &m_study;
    int m_record;
};

// Puts in a kind's factory for the lifetime of the guard, and the one it replaced back after.
class TScopedVariableKind
{
public:
    TScopedVariableKind(int kind, TVariableFactory factory)
        : m_kind(kind), m_previous(TEstudi::RegisterVariableKind(kind, std::move(factory)))
    {
    }
    ~TScopedVariableKind() { TEstudi::RegisterVariableKind(m_kind, std::move(m_previous)); }
    TScopedVariableKind(const TScopedVariableKind &) = delete;
    TScopedVariableKind &operator=(const TScopedVariableKind &) = delete;

private:
    int m_kind;
    TVariableFactory m_previous;
};

// The interface name of a kind byte (top bit ignored); text is left untouched for a byte that
// names no kind.
void VariableKindName(std::uint8_t kind, QString &text);

// The text a date (kind 6) or time (kind 7) cell stores for a typed text: the signs "&", "-",
// "+" and the empty text as they are; any other text read as a date-time and written again in
// full (four-digit year) in the order of the regional settings, so that reading it back gives
// the same value. Throws vexaldrin::EConvertError for a text that is no date-time.
QString TimeCellText(std::uint8_t kind, const QString &text);

// The characters no cell of a study holds: CR, LF, the double quote and the control 0x90. A
// typed or imported text loses them before it is stored.
bool CellNeverHolds(QChar c);

// Stores a typed text in a variable's own column as a cell of the study stores it (the
// characters a cell never holds removed, a date or time written again in full); computed kinds,
// synonyms and negative records ignore it. Throws vexaldrin::EConvertError, storing nothing,
// for a date or time text that is neither.
void StoreCellText(TVariable &variable, int record, const QString &text);

// Decimal digits of k's magnitude: 1 for 0..9, at most 9.
int DigitCount(std::int64_t k);

class TAnaLex;
// Puts newName in place of every reference to oldName in the text: each name token equal to
// oldName in any letter case, and each quoted text whose contents are oldName in any letter
// case (a quoted name refers to the variable too). The lexer is loaded with the text.
void ReplaceVariableInText(QString &text, TAnaLex &lexer, const QString &oldName,
                           const QString &newName);
