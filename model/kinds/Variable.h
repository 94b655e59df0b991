#pragma once

// TVariable, the base of every variable kind: name, label, width, table options, codes, ranges and
// formulas; also the kind codes, the stored missing values and the new-variable defaults.

#include "platform/ScopedService.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

class TCodigo;
class TEstudi;
class TCodigoList;
class TIntegerList;
class TRangsList;

// Kind codes of the variables: the first byte of every definition record.
namespace VarKind {
inline constexpr std::uint8_t Undefined = 0;
inline constexpr std::uint8_t CatNom = 1;
inline constexpr std::uint8_t Multiple = 2;
inline constexpr std::uint8_t NumMet = 3;
inline constexpr std::uint8_t NumOrd = 4;
inline constexpr std::uint8_t Alfanumerica = 5;
inline constexpr std::uint8_t Fecha = 6;
inline constexpr std::uint8_t Hora = 7;
inline constexpr std::uint8_t FechaHora = 8;
inline constexpr std::uint8_t Orden = 9;
inline constexpr std::uint8_t Aleatoria = 10;
inline constexpr std::uint8_t FecGrab = 11;
inline constexpr std::uint8_t Sinonimo = 12;
inline constexpr std::uint8_t ExpAri = 13;
inline constexpr std::uint8_t Virtual = 14;
inline constexpr std::uint8_t HorGrab = 15;
inline constexpr std::uint8_t Booleana = 16;
} // namespace VarKind

// Stored missing answers of the real, date and time columns (and computed values): the nearest
// doubles to -1.67e308 (empty), -1.68e308 ("+"), -1.69e308 ("&") and -1.7e308 ("-"), spelled
// in hexadecimal so that they are bit-identical to the values in existing study files.
inline constexpr double RealEmptyValue = -0x1.dba1bcdba6615p+1023;
inline constexpr double RealNsValue = -0x1.de7ad994ead36p+1023;
inline constexpr double RealNcValue = -0x1.e153f64e2f456p+1023;
inline constexpr double RealFilteredValue = -0x1.e42d130773b76p+1023;
// Any double at or below this one is a missing answer.
inline constexpr double RealSpecialLimit = -0x1.d5ef83691d7d5p+1023; // -1.65e308

// The five table options and the new-variable defaults that a variable copies from the study
// properties when it is created. The study installs a source that reads its own properties;
// without one, the defaults of a study with empty settings apply.
struct TNewVariableDefaults
{
    std::uint8_t TipusGravNDD = 0;
    std::uint8_t ExportTypeDefault = 0;
    QString IntGra;
    std::int32_t DecEst = 2;
    std::int32_t DecPer = 0;
    bool BCNsForaBas = false;
    bool BCNcForaBas = false;
    bool BCGuioForaBas = false;
    bool BCNoDefForaBas = false;
    bool MosColNs = false;
    bool MosFilNs = false;
    bool MosColNc = false;
    bool MosFilNc = false;
    bool MosColFilt = false;
    bool MosFilFilt = false;
    bool MosColNoDef = false;
    bool MosFilNoDef = false;
    bool VarNoCodFre = false;
    bool VarNoCodEst = false;
    bool VarNoCod = false;
    bool EliNomVar = false;
    bool EliTexExt = false;
    bool EliColSenseInf = false;
    bool EliFilSenseInf = false;
    bool EliColSenseInfEsp = false;
    bool EliFilSenseInfEsp = false;
    bool AgrEsp = false;
    std::uint8_t CopiedOption1 = 1;
    std::uint8_t CopiedOption2 = 0;
    std::uint8_t CopiedOption3 = 0;
    bool EstBasMit = false;
    bool EstBasDes = false;
    bool EstBasBas = false;
    bool EstNom = false;
    bool MulMitMen = false;
    bool MulBasMen = false;
    bool MulPerBR = false;
    // TextMedia, TextDesTip, TextCasos, TextCasosVal, TextMax, TextMin, TextSum, TextporSum,
    // TextVar, TextCoefVar, TextConfMed, TextCofcorr, TextStu, TextRat.
    std::array<QString, 14> StatLabels;
};

// The nearest 32-bit integer, halves to even; false for a value that has none.
bool NearestInteger(double value, std::int32_t &integer);

// The defaults of a study whose settings hold nothing (Spanish statistic labels).
TNewVariableDefaults EmptySettingsVariableDefaults();
// What new variables copy: the installed source's answer, else EmptySettingsVariableDefaults().
TNewVariableDefaults CurrentVariableDefaults();
// Gives back the source installed before.
using TVariableDefaultsSource = std::function<TNewVariableDefaults()>;
TVariableDefaultsSource SetVariableDefaultsSource(TVariableDefaultsSource source);
// Installs a source for the lifetime of the guard.
using TScopedVariableDefaultsSource =
    vexaldrin::ScopedService<&SetVariableDefaultsSource>;

// How a cell's display text reads when a missing computed result takes its sign from its
// inputs: empty, the filtered sign "-", or anything else.
enum class TCellSign : std::uint8_t
{
    Empty,
    Filtered,
    Other,
};
TCellSign CellSignOfText(const QString &text);

// A stored numeric column as the expressions read it: each record's number, the special answers
// (the built-in values or the variable's own codes for them) turned into the expressions' values
// of those answers. The executor reads whole blocks of records through it.
class TNumberColumnView
{
public:
    // The numbers of the records, listed in increasing order; a record outside the column
    // reads as empty.
    virtual void ReadNumbers(const std::int32_t *records, int count, double *numbers) const = 0;
    // The number of one record.
    virtual double ReadNumber(int record) const = 0;

protected:
    ~TNumberColumnView() = default;
};

// One formula record of a variable: the 320 bytes it is stored as, plus the parsed form of
// its text.
struct TFormula
{
    QString Name; // at most 40 characters
    QString Text; // at most 255 characters
    std::uint8_t Flag = 0;
    std::vector<int> Operators; // character codes of # % * + - /
    std::vector<double> OperandValues;
    std::vector<int> OperandKinds; // 0 number, 1 C, 2 S, 3 N, 4 I
};

inline constexpr int FormulaRecordSize = 320;

// Base of every variable of a study: name, label, display width, table options, codes, ranges
// and formulas, and the head of the definition record and of the extension block.
class TVariable
{
public:
    TVariable(const QString &name, std::uint8_t kind);
    virtual ~TVariable();
    TVariable(const TVariable &) = delete;
    TVariable &operator=(const TVariable &) = delete;

    // The study the variable belongs to: set by the study that makes or adopts it, nullptr for
    // a variable of no study. Reading a definition names the weighting variable from it, a
    // synonym finds its target in it and computed kinds compute on it.
    TEstudi *Study() const { return m_study; }
    virtual void SetStudy(TEstudi *study) { m_study = study; }
    // The study has let go of this variable's cell: the variable stops reaching it, since the
    // cell may outlive it.
    virtual void StudyReleased() { SetStudy(nullptr); }

    // --- fields every kind shares (kept, copied, written and read) ---
    bool Modified = true;
    std::uint8_t CarriedFlag1 = 1;
    std::int32_t Width = 32;
    QString Alias;
    std::int32_t CarriedInt = 0;
    QString UndefinedText;
    QString NsText;
    QString NcText;
    QString FilteredText;
    QString SpecialGroupText;
    std::uint8_t CarriedByte = 0;
    bool NsOutsideBase = false;
    bool NcOutsideBase = false;
    bool FilteredOutsideBase = false;
    bool UndefinedOutsideBase = false;
    bool ShowNsColumns = false;
    bool ShowNsRows = false;
    bool ShowNcColumns = false;
    bool ShowNcRows = false;
    bool ShowFilteredColumns = false;
    bool ShowFilteredRows = false;
    bool ShowUndefinedColumns = false;
    bool ShowUndefinedRows = false;
    bool FrequenciesOfUncoded = false;
    bool StatisticsOfUncoded = false;
    bool UncodedOption = false;
    bool ShowName = false;
    bool ShowLabel = false;
    bool ShowEmptyColumns = false;
    bool ShowEmptyRows = false;
    bool ShowEmptyBases = false;
    std::int32_t MinColumnRecords = 0;
    std::int32_t MinRowRecords = 0;
    std::int32_t MinBaseRecords = 0;
    bool ShowEmptySpecialColumns = false;
    bool ShowEmptySpecialRows = false;
    std::int32_t TableInt1 = 0;
    std::int32_t TableInt2 = 0;
    bool ShowSpecialBasesInfo = false;
    bool GroupSpecials = false;
    bool CodeGroups = false;
    std::array<std::uint8_t, 3> ExtraFlags{};
    QString AuxText;
    std::uint8_t RecordingType = 0;
    std::uint8_t ExportType = 0;
    QString RecordingBlock;
    bool ConstantDefault = false;
    std::int32_t FirstColumn = 0;
    std::int32_t LastColumn = 0;
    std::uint8_t CarriedFlag2 = 0;
    bool PageBreak = false;
    bool Beep = false;
    std::int32_t RecordingField = 0;
    std::uint8_t TableByte = 0;
    std::int32_t Length1 = 8;
    std::int32_t StatDecimals = 0;
    std::int32_t PercentDecimals = 0;
    bool Weighted = false;
    std::int32_t WeightingIndex = -1;
    QString WeightingName;
    std::uint8_t TableFlag = 0;
    std::uint8_t TableFlag1 = 0;
    std::uint8_t TableFlag2 = 0;
    std::uint8_t TableFlag3 = 0;
    std::array<QString, 14> StatLabels;

    // --- name, label and the texts with setters of their own ---
    const QString &GetName() const { return m_name; }
    const QString &GetLabel() const { return m_label; }
    const QString &GetValuesText() const { return m_valuesText; }
    std::int32_t GetDecimals() const { return m_decimals; }
    const QString &GetDefaultValue() const { return m_defaultValue; }
    // The kind the variable was created with; types its code list and rule lists.
    std::uint8_t CreationKind() const { return m_kind; }

    // 1 to 20 characters (untrimmed), and the trimmed text in capitals is a variable name.
    static bool IsValidName(const QString &text);
    // Stores the trimmed text in capitals when valid; otherwise nothing changes.
    void SetName(const QString &text);
    // Stores the name as it is, unchecked: names read from study files are kept as stored.
    void SetStoredName(const QString &text);
    static bool IsValidLabel(const QString &text) { return text.size() <= 1024; }
    void SetLabel(const QString &text);
    // Widens the column to 7 pixels per character, within 32..1024; never narrows it.
    void GrowWidth(int characters);

    // --- virtual interface ---
    virtual void SetValuesText(const QString &text);
    virtual void SetDecimals(std::int32_t n);
    virtual void SetDefaultValue(const QString &text);
    // Which stored value stands for each special answer; the sign itself while the standard
    // value is in force. Kinds without remappable codes answer the signs and ignore settings.
    virtual QString GetFilteredCode() const;
    virtual void SetFilteredCode(const QString &text);
    virtual QString GetBlankCode() const;
    virtual void SetBlankCode(const QString &text);
    virtual QString GetNsCode() const;
    virtual QString GetNcCode() const;
    virtual void SetNsCode(const QString &text);
    virtual void SetNcCode(const QString &text);
    virtual void Reserved11(std::int32_t a, std::int32_t b);
    virtual void Reserved12();
    virtual std::uint8_t GetValueKind() const = 0;
    virtual std::uint8_t GetKind() const { return GetValueKind(); }
    virtual std::uint8_t GetExprClass() const = 0;
    virtual bool IsEnteredByUser() const = 0;
    virtual bool IsInputKind() const { return IsEnteredByUser(); }
    virtual bool HasStoredValues() const = 0;
    // The definition record. The reader throws EVariableReadError on a damaged record.
    virtual void LoadFromStream(vexaldrin::ByteReader &stream, bool withData);
    virtual void SaveToStream(vexaldrin::ByteWriter &stream, bool withData);
    // The extension block; the reader swallows failures (what was read stays).
    virtual void LoadExtension(vexaldrin::ByteReader &stream);
    virtual void SaveExtension(vexaldrin::ByteWriter &stream);
    virtual bool IsFiltered(int record) const;
    virtual bool IsNs(int record) const;
    virtual bool IsNc(int record) const;
    virtual bool IsBlank(int record) const;
    virtual bool IsSpecial(int record) const;
    // Labels of the codes holding the record's value, joined by the list separator.
    virtual QString GetCodeLabels(int record) const;
    // Indexes of the codes holding the record's value; never null.
    virtual std::unique_ptr<TIntegerList> FindCodes(int record) const;
    // Number of values held (the record count of a stored kind); -1 for kinds holding none.
    virtual int GetStoredCount() const { return -1; }
    virtual bool EnsureCount(int n);

    // --- the cells, answered by each kind; a kind holding no such value answers nothing ---
    // The record's value as shown: codes remapped to their signs.
    virtual QString GetValueText(int record) const;
    // The record's value as stored, without remapping.
    virtual QString GetStoredText(int record) const;
    // The record's value as a number, for the kinds holding one.
    virtual std::optional<double> GetCellNumber(int record) const;
    // The codes the record holds, for the multiple-response kinds; null for the others.
    virtual std::unique_ptr<TIntegerList> GetCellCodes(int record) const;
    // The codes left out of the mention count; null for a kind without them.
    virtual const TIntegerList *GetExcludedCodes() const { return nullptr; }
    // Stores the value a typed text stands for, for the kinds holding typed values.
    virtual void SetValueFromText(int, const QString &) {}
    // Whether SetCellNumber stores anything, and the store itself.
    virtual bool TakesNumbers() const { return false; }
    virtual void SetCellNumber(int, double) {}
    // Whether SetCellInteger stores anything, and the store itself.
    virtual bool TakesIntegers() const { return false; }
    virtual void SetCellInteger(int, std::int32_t) {}
    // The column the expressions read this kind's numbers from; null for the kinds whose values
    // reach the expressions through the study (codes, texts, computed values).
    virtual const TNumberColumnView *NumberColumn() const { return nullptr; }
    // How the record's display text reads, as CellSignOfText(GetValueText(record)); the stored
    // kinds answer from their values without formatting them.
    virtual TCellSign GetCellSign(int record) const;
    // A value of this variable has been shown with this text: its display text, or with
    // `stored` its stored text. Computed kinds widen their column to it, as storing a value
    // does for the stored kinds; reads never do.
    virtual void NoteTextShown(const QString &, bool /*stored*/) {}

    // --- codes (none for a variable without a code list) ---
    bool HasCodeList() const { return m_codes != nullptr; }
    TCodigoList *Codes() const { return m_codes.get(); }
    int CodeCount() const;
    bool AddCode(const QString &label, const QString &text);
    int IndexOfCode(const QString &label, const QString &text) const;
    void SetCode(int i, const QString &label, const QString &text);
    TCodigo *GetCode(int i) const;
    QString GetCodeLabel(int i) const;
    QString GetCodeText(int i) const;
    QString GetCodeLabelUnchecked(int i) const { return GetCodeLabel(i); }
    QString FindLabelByText(const QString &text) const;
    bool HasClassMarks() const;
    QString GetCodeClassMark(int i) const;

    // --- ranges, bases and the carried integer lists ---
    TRangsList *Ranges() const { return m_ranges.get(); }
    int RangeCount() const;
    bool AddRange(const QString &name, const QString &text);
    QString GetRangeName(int i) const;
    QString GetRangeText(int i) const;
    TIntegerList *Bases() const { return m_bases.get(); }
    int BaseCount() const;
    TIntegerList *CarriedList() const { return m_carriedList.get(); }
    TIntegerList *TableTriplesA() const { return m_tableTriplesA.get(); }
    TIntegerList *TableTriplesB() const { return m_tableTriplesB.get(); }
    TIntegerList *TableTriplesC() const { return m_tableTriplesC.get(); }

    // --- formulas ---
    int FormulaCount() const { return int(m_formulas.size()); }
    // Appends the record, then parses its text; a number that does not convert throws
    // EConvertError and the record stays in the list.
    bool AddFormula(const QString &name, const QString &text, std::uint8_t flag);
    QString GetFormulaName(int i) const;
    QString GetFormulaText(int i) const;
    std::uint8_t GetFormulaFlag(int i) const;
    // Parses the text into record i's lists; the stored text is not replaced.
    void SetFormulaText(int i, const QString &text);
    const TFormula *GetFormula(int i) const;

    // --- the per-variable table-options block ---
    void LoadTableOptions(vexaldrin::ByteReader &stream);
    void SaveTableOptions(vexaldrin::ByteWriter &stream);

protected:
    // The labels of the codes at the indexes, joined by the list separator.
    QString JoinCodeLabels(const TIntegerList &indexes) const;

    std::uint8_t m_kind;

private:
    // Tells the study that holds the variable that its name changed.
    void NameChanged();

    TEstudi *m_study = nullptr;
    QString m_name;
    QString m_label;
    QString m_valuesText;
    std::int32_t m_decimals = 0;
    QString m_defaultValue;
    std::unique_ptr<TCodigoList> m_codes;
    std::unique_ptr<TRangsList> m_ranges;
    std::unique_ptr<TIntegerList> m_bases;
    std::unique_ptr<TIntegerList> m_carriedList;
    std::unique_ptr<TIntegerList> m_tableTriplesA;
    std::unique_ptr<TIntegerList> m_tableTriplesB;
    std::unique_ptr<TIntegerList> m_tableTriplesC;
    std::vector<TFormula> m_formulas;
};

// A definition record that cannot be read: the study loader catches it and reports the file.
class EVariableReadError : public std::runtime_error
{
public:
    explicit EVariableReadError(const char *what) : std::runtime_error(what) {}
};
