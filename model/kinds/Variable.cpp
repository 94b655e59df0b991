// TVariable, the base of every kind: creation, names and labels, codes, ranges and bases,
// formulas, the definition record's head, the extension block and the table options.

#include "model/kinds/Variable.h"

#include "expr/ExpressionTranslation.h"
#include "model/rules/Codigo.h"
#include "model/study/Estudi.h"
#include "model/support/Info.h"
#include "model/support/Lists.h"
#include "model/support/MessageTable.h"
#include "model/rules/Rang.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <algorithm>
#include <limits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// A function-local static, so the hook exists on its first use. It stays empty until
// SetVariableDefaultsSource installs one.
std::function<TNewVariableDefaults()> &DefaultsSource()
{
    static std::function<TNewVariableDefaults()> source;
    return source;
}

// The record-selection column of the study: it takes none of the study's defaults.
const QString SelectionColumnName = QStringLiteral("REG_ACT");

// Blanks and control characters around a text are not part of it.
QString TrimBlanks(const QString &text)
{
    // Both ends drop every code unit up to U+0020, tabs and line breaks included. For example, "\t
    // AB \n" gives "AB", and an all-blank text gives the empty text.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

bool IsNameFirstChar(QChar c)
{
    // Only capital ASCII letters count, so callers upper-case the text before testing it.
    return c == QLatin1Char('$') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool IsNameNextChar(QChar c)
{
    return IsNameFirstChar(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('_') || c == QChar(0x00C7) || c == QChar(0x00D1);
}

// A whole text in capitals that names a variable: "$" or A-Z, then "$", digits, A-Z, "_",
// "Ç" or "Ñ"; and the expression language must read it as a name, not as a keyword.
bool IsVariableNameText(const QString &text)
{
    // The empty text, or one starting with a digit, "_", "Ç" or "Ñ", is never a name.
    if (text.isEmpty() || !IsNameFirstChar(text.at(0)))
        return false;
    // Both tests must pass: the character rule over the whole text and the expression-language
    // check.
    return std::all_of(text.begin() + 1, text.end(), IsNameNextChar) && StartsWithIdentifier(text);
}

// One byte text of the definition record: a length byte (the length modulo 256), then the
// characters when the byte is in the accepted range.
void WriteByteText(ByteWriter &stream, const QString &text, int maxWithCharacters)
{
    // For example, a 300-character text writes the byte 44 and then its first 44 characters. A
    // 256-character text writes 0 and nothing else.
    const int length = static_cast<int>(text.size() % 256);
    stream.writeUInt8(static_cast<std::uint8_t>(length));
    // A length above maxWithCharacters writes the byte alone. ReadByteText reads no characters for
    // that byte either, so both sides stay in step.
    if (length >= 1 && length <= maxWithCharacters)
        stream.writeBytes(vexaldrin::ToCp1252(text.left(length)));
}

bool ReadByteText(ByteReader &stream, QString &text, int maxWithCharacters)
{
    // The text is cleared even when its length byte is out of range. The result is false only when
    // the stream cannot supply the bytes.
    std::uint8_t length = 0;
    if (!stream.readUInt8(length))
        return false;
    text.clear();
    if (length >= 1 && length <= maxWithCharacters) {
        QByteArray bytes;
        if (!stream.readBytes(length, bytes))
            return false;
        text = vexaldrin::FromCp1252(bytes);
    }
    return true;
}

void WriteIntegerList(ByteWriter &stream, const TIntegerList *list)
{
    // A missing list is written as an empty one: a count of 0 and no values.
    stream.writeInt32(list ? list->Count() : 0);
    if (list) {
        for (const std::int32_t value : *list)
            stream.writeInt32(value);
    }
}

// Reads an int32 count and the integers into the list (emptied first).
void ReadIntegerList(ByteReader &stream, TIntegerList &list, const char *what)
{
    // Values read before a failure stay in the list when the error is thrown.
    list.Clear();
    std::int32_t count = 0;
    // The count is checked with CanHold before any value is read, with four bytes for each int32.
    if (!stream.readInt32(count) || !stream.CanHold(count, 4))
        throw EVariableReadError(what);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        if (!stream.readInt32(value))
            throw EVariableReadError(what);
        list.Add(value);
    }
}

// The reads before a call are not checked one by one. This turns a stream that has failed into
// EVariableReadError, naming the part being read.
void Require(ByteReader &stream, const char *what)
{
    if (!stream.ok())
        throw EVariableReadError(what);
}

// Fixed places inside a 320-byte formula record.
constexpr int FormulaNameOffset = 0;
// The name's length byte is at offset 0 and its text at bytes 1 to 40. The text's length byte is
// at 41 and its characters at 42 to 296. The flag is at 297.
constexpr int FormulaNameMax = 40;
constexpr int FormulaTextOffset = 41;
constexpr int FormulaTextMax = 255;
constexpr int FormulaFlagOffset = 297;

QByteArray FormulaRecordBytes(const TFormula &formula)
{
    // Zero-filled, so the unused part of each field and the record's tail after the flag are
    // zeros.
    QByteArray record(FormulaRecordSize, '\0');
    const QByteArray name = vexaldrin::ToCp1252(formula.Name.left(FormulaNameMax));
    const QByteArray text = vexaldrin::ToCp1252(formula.Text.left(FormulaTextMax));
    // The length bytes come from the encoded size: at most 40 for the name and 255 for the text,
    // so each fits one byte.
    record[FormulaNameOffset] = static_cast<char>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + FormulaNameOffset + 1);
    record[FormulaTextOffset] = static_cast<char>(text.size());
    std::copy(text.begin(), text.end(), record.begin() + FormulaTextOffset + 1);
    record[FormulaFlagOffset] = static_cast<char>(formula.Flag);
    return record;
}

// Integer of a run of digits; 0 when it is empty or does not convert.
int RunValue(const QString &run)
{
    // For example, "12" gives 12, and the empty run gives 0.
    int value = 0;
    if (run.isEmpty() || !vexaldrin::TryStrToInt(run, value))
        return 0;
    return value;
}

// Field readers that change the field only when the whole value could be read.
bool ReadField(ByteReader &stream, std::uint8_t &field)
{
    // Each overload writes the field only after a successful read, so a short block leaves the
    // field's earlier value.
    std::uint8_t value = 0;
    if (!stream.readUInt8(value))
        return false;
    field = value;
    return true;
}

bool ReadField(ByteReader &stream, bool &field)
{
    bool value = false;
    if (!stream.readBool(value))
        return false;
    field = value;
    return true;
}

bool ReadField(ByteReader &stream, std::int32_t &field)
{
    std::int32_t value = 0;
    if (!stream.readInt32(value))
        return false;
    field = value;
    return true;
}

bool ReadField(ByteReader &stream, QString &field)
{
    QString value;
    if (!stream.readString(value))
        return false;
    field = value;
    return true;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// ---- new-variable defaults ------------------------------------------------------------------

TNewVariableDefaults EmptySettingsVariableDefaults()
{
    // Only the statistics labels are set here. All fourteen are filled in, and the eleventh is
    // empty; every other field keeps what TNewVariableDefaults gives it.
    TNewVariableDefaults defaults;
    defaults.StatLabels = {QStringLiteral("Media"),
                           QString::fromUtf8("Desviación"),
                           QStringLiteral("Casos"),
                           QString::fromUtf8("Casos válidos"),
                           QString::fromUtf8("Máximo"),
                           QString::fromUtf8("Mínimo"),
                           QStringLiteral("Suma"),
                           QStringLiteral("%Suma"),
                           QStringLiteral("Varianza"),
                           QString::fromUtf8("Coef. de Variación"),
                           QString(),
                           QString::fromUtf8("Coef. de Correlación"),
                           QStringLiteral("T de Student"),
                           QStringLiteral("Ratios")};
    return defaults;
}

TNewVariableDefaults CurrentVariableDefaults()
{
    // An installed source wins; without one, the built-in defaults apply.
    if (DefaultsSource())
        return DefaultsSource()();
    return EmptySettingsVariableDefaults();
}

TVariableDefaultsSource SetVariableDefaultsSource(TVariableDefaultsSource source)
{
    // Gives back the previous source so that a caller can restore it. Installing an empty function
    // returns to the built-in defaults.
    return std::exchange(DefaultsSource(), std::move(source));
}

// ---- creation -------------------------------------------------------------------------------

TVariable::TVariable(const QString &name, std::uint8_t kind) : m_kind(kind)
{
    // A new variable has not been saved yet.
    Modified = true;
    CarriedFlag1 = 1;
    Width = 32;
    Length1 = 8;
    // Only this class's setters run here: a kind that sets more does so in its own constructor.
    TVariable::SetDecimals(4);
    // SetName validates the name. An invalid one leaves m_name empty, and the selection test below
    // then fails.
    SetName(name);
    Alias.clear();
    m_label.clear();
    TVariable::SetValuesText(QString());
    m_formulas.clear();
    // The selection column returns here, so its codes, carried list, ranges, bases and triple
    // lists stay null. This is why every accessor tests those pointers.
    if (m_name == SelectionColumnName)
        return;

    // The defaults are fetched once and read field by field below.
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    RecordingType = defaults.TipusGravNDD;
    ExportType = defaults.ExportTypeDefault;
    UndefinedText = LoadMessageText(MessageId::GroupUndefined);
    NsText = LoadMessageText(MessageId::GroupNs);
    NcText = LoadMessageText(MessageId::GroupNc);
    FilteredText = LoadMessageText(MessageId::GroupFiltered);
    SpecialGroupText = LoadMessageText(MessageId::GroupSpecial);
    // This overrides the 4 set above for every column but the selection column. REG_ACT keeps 4
    // decimals; every other variable starts with 0.
    m_decimals = 0;
    StatDecimals = defaults.DecEst;
    PercentDecimals = defaults.DecPer;
    // The code list is built for this variable's kind.
    m_codes = std::make_unique<TCodigoList>(kind);
    m_defaultValue.clear();
    CarriedInt = 0;
    RecordingField = 0;
    PageBreak = false;
    Beep = false;
    m_carriedList = std::make_unique<TIntegerList>();
    m_ranges = std::make_unique<TRangsList>();

    NsOutsideBase = defaults.BCNsForaBas;
    NcOutsideBase = defaults.BCNcForaBas;
    FilteredOutsideBase = defaults.BCGuioForaBas;
    UndefinedOutsideBase = defaults.BCNoDefForaBas;
    ShowNsColumns = defaults.MosColNs;
    ShowNsRows = defaults.MosFilNs;
    ShowNcColumns = defaults.MosColNc;
    ShowNcRows = defaults.MosFilNc;
    ShowFilteredColumns = defaults.MosColFilt;
    ShowFilteredRows = defaults.MosFilFilt;
    ShowUndefinedColumns = defaults.MosColNoDef;
    ShowUndefinedRows = defaults.MosFilNoDef;
    FrequenciesOfUncoded = defaults.VarNoCodFre;
    StatisticsOfUncoded = defaults.VarNoCodEst;
    // The defaults read with "!" hold the opposite sense to the option they set, so they are
    // negated.
    UncodedOption = !defaults.VarNoCod;
    ShowName = !defaults.EliNomVar;
    ShowLabel = !defaults.EliTexExt;
    ShowEmptyColumns = !defaults.EliColSenseInf;
    ShowEmptyRows = !defaults.EliFilSenseInf;
    // Not taken from the defaults: the empty-bases and special-bases options always start true.
    ShowEmptyBases = true;
    MinColumnRecords = 0;
    MinRowRecords = 0;
    MinBaseRecords = 0;
    ShowEmptySpecialColumns = !defaults.EliColSenseInfEsp;
    ShowEmptySpecialRows = !defaults.EliFilSenseInfEsp;
    ShowSpecialBasesInfo = true;
    GroupSpecials = defaults.AgrEsp;
    // Any nonzero default turns code grouping on.
    CodeGroups = defaults.CopiedOption1 != 0;

    // -1 means no weighting variable. LoadFromStream then looks up no name.
    WeightingIndex = -1;
    m_bases = std::make_unique<TIntegerList>();
    m_tableTriplesA = std::make_unique<TIntegerList>();
    m_tableTriplesB = std::make_unique<TIntegerList>();
    m_tableTriplesC = std::make_unique<TIntegerList>();
    TableFlag = defaults.CopiedOption2;
    TableFlag1 = defaults.CopiedOption3;
    TableFlag2 = 1;
    StatLabels = defaults.StatLabels;
}

TVariable::~TVariable() = default;

// ---- name, label, width ---------------------------------------------------------------------

bool TVariable::IsValidName(const QString &text)
{
    // The 1 to 20 length limit counts the untrimmed text, so " AB " counts 4. The trimmed and
    // upper-cased form is what must read as a name.
    if (text.size() < 1 || text.size() > 20)
        return false;
    return IsVariableNameText(vexaldrin::UpperAsciiLetters(TrimBlanks(text)));
}

void TVariable::SetName(const QString &text)
{
    if (!IsValidName(text))
        return;
    // The name is stored in the same trimmed, upper-cased form that was validated.
    m_name = vexaldrin::UpperAsciiLetters(TrimBlanks(text));
    NameChanged();
    Modified = true;
}

void TVariable::SetStoredName(const QString &text)
{
    // No validation and no Modified flag: a name read from a file is kept exactly as stored.
    m_name = text;
    NameChanged();
}

void TVariable::NameChanged()
{
    // The study finds its variables by name.
    if (m_study)
        m_study->NoteNameChanged();
}

void TVariable::SetLabel(const QString &text)
{
    if (!IsValidLabel(text))
        return;
    // Only a label that IsValidLabel accepts is stored. Any other leaves the old label and
    // Modified as they were.
    m_label = text;
    Modified = true;
}

void TVariable::GrowWidth(int characters)
{
    // The width is 7 units per character, computed in 64 bits so that a large count cannot
    // overflow. For example, 10 characters give 70, which replaces the initial 32. 200 characters
    // give 1400, which is past 1024, so the width is left unchanged rather than clamped.
    const std::int64_t width = std::int64_t(7) * characters;
    // The width only ever grows.
    if (width > Width && width >= 32 && width <= 1024) {
        Width = static_cast<std::int32_t>(width);
        Modified = true;
    }
}

// ---- virtual interface: what the base itself does -------------------------------------------

void TVariable::SetValuesText(const QString &text)
{
    // The base only stores the text; kinds that interpret it override this.
    m_valuesText = text;
}

void TVariable::SetDecimals(std::int32_t n)
{
    // Only stored here; the constructor calls this base version directly.
    m_decimals = n;
}

void TVariable::SetDefaultValue(const QString &text)
{
    m_defaultValue = text;
}

// The base's special codes are fixed as "-", the empty text, "+" and "&", and its setters ignore
// their argument.
QString TVariable::GetFilteredCode() const
{
    return QStringLiteral("-");
}

void TVariable::SetFilteredCode(const QString &) {}

QString TVariable::GetBlankCode() const
{
    return QString();
}

void TVariable::SetBlankCode(const QString &) {}

QString TVariable::GetNsCode() const
{
    return QStringLiteral("+");
}

QString TVariable::GetNcCode() const
{
    return QStringLiteral("&");
}

void TVariable::SetNsCode(const QString &) {}

void TVariable::SetNcCode(const QString &) {}

void TVariable::Reserved11(std::int32_t, std::int32_t) {}

void TVariable::Reserved12() {}

// The base keeps no records, so no record is special in any way.
bool TVariable::IsFiltered(int) const
{
    return false;
}

bool TVariable::IsNs(int) const
{
    return false;
}

bool TVariable::IsNc(int) const
{
    return false;
}

bool TVariable::IsBlank(int) const
{
    return false;
}

bool TVariable::IsSpecial(int) const
{
    return false;
}

QString TVariable::GetCodeLabels(int) const
{
    return QString();
}

QString TVariable::JoinCodeLabels(const TIntegerList &indexes) const
{
    // An index with no code still adds an empty label between separators.
    QStringList labels;
    for (const std::int32_t index : indexes)
        labels.append(GetCodeLabel(index));
    return labels.join(TInfo::ListSeparator());
}

std::unique_ptr<TIntegerList> TVariable::FindCodes(int) const
{
    // An empty list, never null. GetCellCodes below gives nullptr instead, so callers must test
    // the two differently.
    return std::make_unique<TIntegerList>();
}

bool TVariable::EnsureCount(int)
{
    // False: the base has no records to add.
    return false;
}

bool NearestInteger(double value, std::int32_t &integer)
{
    // The rounded value must fit an int32. For example, 3e9 gives false and leaves the integer
    // unchanged.
    const std::int64_t rounded = vexaldrin::Round(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return false;
    integer = static_cast<std::int32_t>(rounded);
    return true;
}

QString TVariable::GetValueText(int) const
{
    return QString();
}

QString TVariable::GetStoredText(int) const
{
    return QString();
}

TCellSign CellSignOfText(const QString &text)
{
    // Only the empty text and "-" have a sign of their own. "+", "&" and every other text are
    // Other.
    if (text.isEmpty())
        return TCellSign::Empty;
    return text == QLatin1String("-") ? TCellSign::Filtered : TCellSign::Other;
}

TCellSign TVariable::GetCellSign(int record) const
{
    // The base's value text is always empty, so this gives Empty unless a kind overrides
    // GetValueText.
    return CellSignOfText(GetValueText(record));
}

std::optional<double> TVariable::GetCellNumber(int) const
{
    return std::nullopt;
}

std::unique_ptr<TIntegerList> TVariable::GetCellCodes(int) const
{
    return nullptr;
}

// ---- codes ----------------------------------------------------------------------------------

int TVariable::CodeCount() const
{
    // The selection column has no code list and counts 0 codes.
    return m_codes ? m_codes->Count() : 0;
}

bool TVariable::AddCode(const QString &label, const QString &text)
{
    // A code with the same label and text as an existing one is refused with false.
    if (!m_codes || IndexOfCode(label, text) >= 0)
        return false;
    return m_codes->AddCode(label, text);
}

int TVariable::IndexOfCode(const QString &label, const QString &text) const
{
    // A linear search that gives the first code matching both label and text, or -1.
    for (int i = 0; i < CodeCount(); ++i) {
        const TCodigo *code = m_codes->GetItem(i);
        if (code->GetLabel() == label && code->GetText() == text)
            return i;
    }
    return -1;
}

void TVariable::SetCode(int i, const QString &label, const QString &text)
{
    // An index outside the list changes nothing.
    TCodigo *code = GetCode(i);
    if (!code)
        return;
    code->SetLabel(label);
    code->SetText(text);
}

TCodigo *TVariable::GetCode(int i) const
{
    if (i < 0 || i >= CodeCount())
        return nullptr;
    return m_codes->GetItem(i);
}

QString TVariable::GetCodeLabel(int i) const
{
    const TCodigo *code = GetCode(i);
    return code ? code->GetLabel() : QString();
}

QString TVariable::GetCodeText(int i) const
{
    const TCodigo *code = GetCode(i);
    return code ? code->GetText() : QString();
}

QString TVariable::FindLabelByText(const QString &text) const
{
    // The texts are compared after upper-casing, but the label is returned as stored. A miss gives
    // the empty text, the same as a matching code whose label is empty.
    const QString wanted = vexaldrin::UpperAsciiLetters(text);
    for (int i = 0; i < CodeCount(); ++i) {
        const TCodigo *code = m_codes->GetItem(i);
        if (vexaldrin::UpperAsciiLetters(code->GetText()) == wanted)
            return code->GetLabel();
    }
    return QString();
}

bool TVariable::HasClassMarks() const
{
    // Only the CatNom kind can hold class marks.
    if (m_kind != VarKind::CatNom)
        return false;
    for (int i = 0; i < CodeCount(); ++i) {
        if (!m_codes->GetClassMarkText(i).isEmpty())
            return true;
    }
    return false;
}

QString TVariable::GetCodeClassMark(int i) const
{
    if (i < 0 || i >= CodeCount())
        return QString();
    return m_codes->GetClassMarkText(i);
}

// ---- ranges and bases -----------------------------------------------------------------------

int TVariable::RangeCount() const
{
    return m_ranges ? m_ranges->Count() : 0;
}

bool TVariable::AddRange(const QString &name, const QString &text)
{
    // False without a range list, as for the selection column.
    return m_ranges && m_ranges->AddRange(name, text);
}

QString TVariable::GetRangeName(int i) const
{
    // An index for which GetItem yields no range gives the empty text.
    const TRang *range = m_ranges ? m_ranges->GetItem(i) : nullptr;
    return range ? range->Name() : QString();
}

QString TVariable::GetRangeText(int i) const
{
    const TRang *range = m_ranges ? m_ranges->GetItem(i) : nullptr;
    return range ? range->AsText() : QString();
}

int TVariable::BaseCount() const
{
    return m_bases ? m_bases->Count() : 0;
}

// ---- formulas -------------------------------------------------------------------------------

bool TVariable::AddFormula(const QString &name, const QString &text, std::uint8_t flag)
{
    // The name and text are cut to the sizes of their fields in the 320-byte record.
    TFormula formula;
    formula.Name = name.left(FormulaNameMax);
    formula.Text = text.left(FormulaTextMax);
    formula.Flag = flag;
    m_formulas.push_back(std::move(formula));
    const int added = FormulaCount() - 1;
    // The operands are parsed from the stored, cut text. An EConvertError from here leaves the
    // formula in the list; LoadExtension relies on that.
    SetFormulaText(added, m_formulas.back().Text);
    return true;
}

QString TVariable::GetFormulaName(int i) const
{
    const TFormula *formula = GetFormula(i);
    return formula ? formula->Name : QString();
}

QString TVariable::GetFormulaText(int i) const
{
    const TFormula *formula = GetFormula(i);
    return formula ? formula->Text : QString();
}

std::uint8_t TVariable::GetFormulaFlag(int i) const
{
    const TFormula *formula = GetFormula(i);
    return formula ? formula->Flag : 0;
}

const TFormula *TVariable::GetFormula(int i) const
{
    if (i < 0 || i >= FormulaCount())
        return nullptr;
    return &m_formulas[static_cast<std::size_t>(i)];
}

void TVariable::SetFormulaText(int i, const QString &text)
{
    // Only the parsed operator and operand lists are rebuilt; the formula's Text is not changed
    // here.
    if (i < 0 || i >= FormulaCount())
        return;
    TFormula &formula = m_formulas[static_cast<std::size_t>(i)];
    // Cleared first so that parsing again does not add to an earlier parse.
    formula.Operators.clear();
    formula.OperandValues.clear();
    formula.OperandKinds.clear();

    // Upper-cased, so "c12" reads as "C12".
    const QString upper = vexaldrin::UpperAsciiLetters(text);
    const qsizetype n = upper.size();
    qsizetype pos = 0;
    // Becomes false when a character outside the grammar stops the scan.
    bool reachedEnd = true;
    // The run of characters from pos on that satisfy the test; pos moves past it.
    auto takeRun = [&](auto accept) {
        const qsizetype start = pos;
        while (pos < n && accept(upper.at(pos)))
            ++pos;
        return upper.mid(start, pos - start);
    };
    while (pos < n) {
        const QChar c = upper.at(pos);
        // The operator is kept as its character code.
        if (QStringLiteral("#%*+-/").contains(c)) {
            formula.Operators.push_back(c.unicode());
            ++pos;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            ++pos;
        } else if (IsDigit(c)) {
            // The run takes commas and points as well, so "12,5" goes to StrToFloat whole.
            const QString run = takeRun([](QChar x) {
                return IsDigit(x) || x == QLatin1Char(',') || x == QLatin1Char('.');
            });
            // Throws EConvertError: the record stays, the caller decides.
            formula.OperandValues.push_back(vexaldrin::StrToFloat(run));
            // Kind 0 is a literal number.
            formula.OperandKinds.push_back(0);
        } else if (c == QLatin1Char('C')) {
            ++pos;
            const QString run = takeRun([](QChar x) {
                return IsDigit(x) || (x >= QLatin1Char('A') && x <= QLatin1Char('E'));
            });
            // "C12" gives operand 12, and "CA" gives -1. "C" alone gives 0, since RunValue returns
            // 0 for an empty run. All of them are kind 1.
            const bool letterFirst = !run.isEmpty() && !IsDigit(run.at(0));
            formula.OperandValues.push_back(letterFirst ? -1.0 : RunValue(run));
            formula.OperandKinds.push_back(1);
        } else if (c == QLatin1Char('S') || c == QLatin1Char('N') || c == QLatin1Char('I')) {
            ++pos;
            const QString run = takeRun(IsDigit);
            if (c == QLatin1Char('S')) {
                formula.OperandValues.push_back(RunValue(run));
                formula.OperandKinds.push_back(2);
            } else if (c == QLatin1Char('N')) {
                formula.OperandValues.push_back(-1.0);
                formula.OperandKinds.push_back(3);
            } else {
                formula.OperandValues.push_back(RunValue(run));
                formula.OperandKinds.push_back(4);
            }
        } else {
            // The operands and operators parsed so far are kept, and no leading "+" is added.
            reachedEnd = false;
            break;
        }
    }
    // A fully read formula with fewer operators than operands gets a "+" in front. For example,
    // "C1+C2" ends with the operators "+", "+", and "C1*C2" with "+", "*". A lone "5" gets "+".
    if (reachedEnd && formula.Operators.size() < formula.OperandValues.size())
        formula.Operators.insert(formula.Operators.begin(), int('+'));
}

// ---- definition record head -----------------------------------------------------------------

void TVariable::SaveToStream(ByteWriter &stream, bool)
{
    // The order of the writes is the record's layout. LoadFromStream reads the same fields in the
    // same order, so a change here needs the matching change there.
    stream.writeUInt8(GetKind());
    stream.writeString(m_name);
    stream.writeString(m_label);
    stream.writeUInt8(CarriedFlag1);
    stream.writeUInt8(CarriedFlag2);
    stream.writeBool(PageBreak);
    stream.writeBool(Beep);
    stream.writeInt32(Width);
    stream.writeInt32(CarriedInt);
    stream.writeInt32(RecordingField);
    stream.writeString(m_defaultValue);
    stream.writeString(Alias);
    stream.writeString(m_valuesText);
    stream.writeString(UndefinedText);
    stream.writeString(NsText);
    stream.writeString(NcText);
    stream.writeString(FilteredText);
    stream.writeString(SpecialGroupText);
    stream.writeUInt8(CarriedByte);
    // A missing list writes a count of 0.
    WriteIntegerList(stream, m_carriedList.get());
    stream.writeBool(Weighted);
    stream.writeInt32(WeightingIndex);
    // 22 options, in the order LoadFromStream reads them. The empty-bases and special options go
    // in the table-options block instead.
    for (const bool option : {ShowNsColumns,
                              ShowNsRows,
                              ShowNcColumns,
                              ShowNcRows,
                              ShowFilteredColumns,
                              ShowFilteredRows,
                              ShowUndefinedColumns,
                              ShowUndefinedRows,
                              NsOutsideBase,
                              NcOutsideBase,
                              FilteredOutsideBase,
                              UndefinedOutsideBase,
                              FrequenciesOfUncoded,
                              StatisticsOfUncoded,
                              UncodedOption,
                              ShowName,
                              ShowLabel,
                              ShowEmptyColumns,
                              ShowEmptyRows,
                              ShowSpecialBasesInfo,
                              GroupSpecials,
                              CodeGroups})
        stream.writeBool(option);
    WriteIntegerList(stream, m_bases.get());
    // Without a list, an empty one is written so that the record keeps its shape.
    if (m_ranges) {
        m_ranges->SaveToStream(stream);
    } else {
        TRangsList().SaveToStream(stream);
    }
    stream.writeInt32(Length1);
    stream.writeInt32(m_decimals);
    stream.writeInt32(StatDecimals);
    stream.writeInt32(PercentDecimals);
    if (m_codes) {
        m_codes->SaveToStream(stream);
    } else {
        TCodigoList(m_kind).SaveToStream(stream);
    }
    stream.writeInt32(FirstColumn);
    stream.writeInt32(LastColumn);
    // A block text longer than 127 characters writes only its length byte. The auxiliary text
    // allows up to 255.
    WriteByteText(stream, RecordingBlock, 127);
    stream.writeBool(ConstantDefault);
    stream.writeUInt8(RecordingType);
    WriteByteText(stream, AuxText, 255);
    stream.writeUInt8(ExportType);
    for (const std::uint8_t flag : ExtraFlags)
        stream.writeUInt8(flag);
    // Cleared only once the whole record has been written.
    Modified = false;
}

void TVariable::LoadFromStream(ByteReader &stream, bool)
{
    std::uint8_t kind = 0;
    stream.readUInt8(kind);
    QString name;
    stream.readString(name);
    stream.readString(m_label);
    // A single check covers the three reads before it.
    Require(stream, "variable: name and label");
    // Names from a study file are kept as stored.
    if (name != m_name)
        SetStoredName(name);
    stream.readUInt8(CarriedFlag1);
    stream.readUInt8(CarriedFlag2);
    stream.readBool(PageBreak);
    stream.readBool(Beep);
    stream.readInt32(Width);
    stream.readInt32(CarriedInt);
    stream.readInt32(RecordingField);
    stream.readString(m_defaultValue);
    stream.readString(Alias);
    stream.readString(m_valuesText);
    stream.readString(UndefinedText);
    stream.readString(NsText);
    stream.readString(NcText);
    stream.readString(FilteredText);
    stream.readString(SpecialGroupText);
    stream.readUInt8(CarriedByte);
    Require(stream, "variable: texts");

    // With a list missing, its values are still read into scratch so that the stream stays
    // aligned. ReadIntegerList empties scratch before each use.
    TIntegerList scratch;
    ReadIntegerList(stream, m_carriedList ? *m_carriedList : scratch, "variable: carried list");
    stream.readBool(Weighted);
    stream.readInt32(WeightingIndex);
    Require(stream, "variable: weighting");
    // The name is rebuilt from the index, and stays empty with no study or with an index of -1.
    WeightingName.clear();
    if (WeightingIndex != -1 && Study())
        WeightingName = Study()->GetVariableName(WeightingIndex);
    for (bool *option : {&ShowNsColumns,
                         &ShowNsRows,
                         &ShowNcColumns,
                         &ShowNcRows,
                         &ShowFilteredColumns,
                         &ShowFilteredRows,
                         &ShowUndefinedColumns,
                         &ShowUndefinedRows,
                         &NsOutsideBase,
                         &NcOutsideBase,
                         &FilteredOutsideBase,
                         &UndefinedOutsideBase,
                         &FrequenciesOfUncoded,
                         &StatisticsOfUncoded,
                         &UncodedOption,
                         &ShowName,
                         &ShowLabel,
                         &ShowEmptyColumns,
                         &ShowEmptyRows,
                         &ShowSpecialBasesInfo,
                         &GroupSpecials,
                         &CodeGroups})
        stream.readBool(*option);
    Require(stream, "variable: table options");
    ReadIntegerList(stream, m_bases ? *m_bases : scratch, "variable: bases");
    if (m_ranges) {
        // A definition read replaces the named ranges, like every other list of the record.
        m_ranges->Clear();
        m_ranges->LoadFromStream(stream);
    } else {
        // A temporary list consumes the ranges when this variable has none.
        TRangsList().LoadFromStream(stream);
    }
    stream.readInt32(Length1);
    stream.readInt32(m_decimals);
    stream.readInt32(StatDecimals);
    stream.readInt32(PercentDecimals);
    Require(stream, "variable: decimals");
    if (m_codes) {
        m_codes->LoadFromStream(stream);
    } else {
        TCodigoList(m_kind).LoadFromStream(stream);
    }
    stream.readInt32(FirstColumn);
    stream.readInt32(LastColumn);
    ReadByteText(stream, RecordingBlock, 127);
    stream.readBool(ConstantDefault);
    stream.readUInt8(RecordingType);
    ReadByteText(stream, AuxText, 255);
    stream.readUInt8(ExportType);
    for (std::uint8_t &flag : ExtraFlags)
        stream.readUInt8(flag);
    // This one check also covers the two ReadByteText calls, whose results are not tested one by
    // one.
    Require(stream, "variable: recording options");
}

// ---- extension block head -------------------------------------------------------------------

void TVariable::SaveExtension(ByteWriter &stream)
{
    // The code extensions go into a writer of their own first, so that their byte size can come
    // before them.
    ByteWriter codes;
    if (m_codes)
        m_codes->SaveExtensions(codes);
    stream.writeInt32(static_cast<std::int32_t>(codes.size()));
    stream.writeBytes(codes.data());
    stream.writeUInt8(TableFlag);
    // The count is followed by the fixed-size records FormulaRecordBytes builds.
    stream.writeInt32(FormulaCount());
    for (const TFormula &formula : m_formulas)
        stream.writeBytes(FormulaRecordBytes(formula));
}

void TVariable::LoadExtension(ByteReader &stream)
{
    std::int32_t size = 0;
    // Unlike LoadFromStream, any short read here returns without throwing and keeps what was read.
    if (!stream.readInt32(size))
        return;
    if (size > 0) {
        QByteArray bytes;
        // The code bytes are taken even when there is no code list, so the stream still moves past
        // them.
        if (!stream.readBytes(size, bytes))
            return;
        if (m_codes) {
            ByteReader codes(bytes);
            m_codes->LoadExtensions(codes);
        }
    }
    std::int32_t count = 0;
    // CanHold checks that all the records fit before any is read.
    if (!ReadField(stream, TableFlag) || !stream.readInt32(count) ||
        !stream.CanHold(count, FormulaRecordSize))
        return;
    QByteArray records;
    // The product is 64-bit: 10,000,000 records of 320 bytes are 3.2e9 bytes, which is past the
    // int32 range.
    if (!stream.readBytes(std::int64_t(count) * FormulaRecordSize, records))
        return;
    // Every record is taken off the stream first, so that a formula whose text does not parse
    // leaves what follows the records readable.
    for (std::int32_t i = 0; i < count; ++i) {
        const char *record = records.constData() + std::int64_t(i) * FormulaRecordSize;
        // The name's length is clamped to its 40 bytes. The text's length needs no clamp: 42 + 255
        // ends at the flag's offset, 297.
        const int nameLength =
            std::min<int>(static_cast<std::uint8_t>(record[FormulaNameOffset]), FormulaNameMax);
        const int textLength = static_cast<std::uint8_t>(record[FormulaTextOffset]);
        const QString name = vexaldrin::FromCp1252(record + FormulaNameOffset + 1, nameLength);
        const QString text = vexaldrin::FromCp1252(record + FormulaTextOffset + 1, textLength);
        try {
            AddFormula(name, text, static_cast<std::uint8_t>(record[FormulaFlagOffset]));
        } catch (const vexaldrin::EConvertError &) {
            // The record is kept with what of its text parsed, and the records after it are
            // read all the same: stopping here would lose them at the next save.
        }
    }
}

// ---- table-options block --------------------------------------------------------------------

void TVariable::SaveTableOptions(ByteWriter &stream)
{
    // An overlong weighting name is cleared in the field itself, not only in what is written.
    if (WeightingName.size() > 100)
        WeightingName.clear();
    // Built apart so that its size can be written before it.
    ByteWriter block;
    // List A sets the count: entries of B or C past it are not written.
    const int triples = m_tableTriplesA ? m_tableTriplesA->Count() : 0;
    block.writeInt32(triples);
    for (int i = 0; i < triples; ++i) {
        // The three lists grow together; a shorter one gives 0 rather than failing the block.
        auto entry = [i](const TIntegerList *list) {
            return list && i < list->Count() ? list->Get(i) : 0;
        };
        block.writeInt32(entry(m_tableTriplesA.get()));
        block.writeInt32(entry(m_tableTriplesB.get()));
        block.writeInt32(entry(m_tableTriplesC.get()));
    }
    block.writeUInt8(TableFlag1);
    block.writeUInt8(TableFlag2);
    block.writeUInt8(TableFlag3);
    block.writeInt32(MinColumnRecords);
    block.writeInt32(MinRowRecords);
    block.writeBool(ShowEmptyBases);
    block.writeInt32(MinBaseRecords);
    block.writeString(WeightingName);
    block.writeUInt8(TableByte);
    block.writeBool(ShowEmptySpecialColumns);
    block.writeBool(ShowEmptySpecialRows);
    block.writeInt32(TableInt1);
    block.writeInt32(TableInt2);
    for (const QString &label : StatLabels)
        block.writeString(label);
    stream.writeInt32(static_cast<std::int32_t>(block.size()));
    stream.writeBytes(block.data());
}

void TVariable::LoadTableOptions(ByteReader &stream)
{
    std::int32_t size = 0;
    // A size of zero or less, or one the stream cannot supply, changes nothing.
    if (!stream.readInt32(size) || size <= 0)
        return;
    QByteArray bytes;
    // The whole block is taken off the stream, so the outer stream ends after it even when the
    // fields inside end early, or when more fields follow them.
    if (!stream.readBytes(size, bytes))
        return;
    ByteReader block(bytes);
    // Fields are taken one by one: a block that ends early keeps what was read before.
    std::int32_t triples = 0;
    // Twelve bytes for each triple, as three int32s.
    if (!block.readInt32(triples) || !block.CanHold(triples, 12))
        return;
    for (std::int32_t i = 0; i < triples; ++i) {
        std::int32_t a = 0;
        std::int32_t b = 0;
        std::int32_t c = 0;
        if (!block.readInt32(a) || !block.readInt32(b) || !block.readInt32(c))
            return;
        // Triples are added to what the lists already hold. Without all three lists, they are read
        // and dropped.
        if (m_tableTriplesA && m_tableTriplesB && m_tableTriplesC) {
            m_tableTriplesA->Add(a);
            m_tableTriplesB->Add(b);
            m_tableTriplesC->Add(c);
        }
    }
    // ReadField leaves a field unchanged when its read fails, so every field after the end of a
    // short block keeps its earlier value.
    if (!ReadField(block, TableFlag1) || !ReadField(block, TableFlag2) ||
        !ReadField(block, TableFlag3) || !ReadField(block, MinColumnRecords) ||
        !ReadField(block, MinRowRecords) || !ReadField(block, ShowEmptyBases) ||
        !ReadField(block, MinBaseRecords) || !ReadField(block, WeightingName) ||
        !ReadField(block, TableByte) || !ReadField(block, ShowEmptySpecialColumns) ||
        !ReadField(block, ShowEmptySpecialRows) || !ReadField(block, TableInt1) ||
        !ReadField(block, TableInt2))
        return;
    // As many labels are read as StatLabels holds now, the same count SaveTableOptions writes from
    // it.
    for (QString &label : StatLabels) {
        if (!ReadField(block, label))
            return;
    }
}
