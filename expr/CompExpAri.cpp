// TCompExpAri, the expression compiler: one routine per grammar rule, type checks, backpatched
// jumps for logical values, error recovery by start and follow sets.

#include "expr/CompExpAri.h"

#include "expr/Keywords.h"
#include "model/kinds/Variable.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Keyword tokens of the built-in functions.
namespace Kw {
// The values are token numbers shared with the keyword set built below. ParseFunction also tests
// two spans by value, VALORMEDIA to VALORVARI and CONDMEDIA to CONDVARI, and derives opcodes from
// the offset within each span, so these numbers must stay in step with the opcode order.
inline constexpr std::uint8_t ABS = 54, MAX = 55, MIN = 57, MEDIA = 58, POWER = 59, ACUMULADO = 68,
                              ANOS = 69, DIAS = 70, MESES = 71, HORAS = 72, MINUTOS = 73,
                              SEGUNDOS = 74, DESVTIP = 75, VARIANZA = 76, EXP = 77, LN = 78,
                              LOG = 79, NUMALEATORIO = 80, RAIZC = 81, REDONDEA = 82, RAIZN = 83,
                              TRUNCA = 84, VALORZ = 85, CAMBIAESCALA = 86, INDEFINIDA = 87,
                              MAXRANGO = 88, MINRANGO = 89, MENCIONES = 90, CADENA = 91,
                              SUBCADENA = 92, NUMERAR = 93, GRUPOS = 96, SUMA = 97, XSUMA = 98,
                              XMEDIA = 99, XDESVTIP = 100, XVARIANZA = 101, VALORMEDIA = 102,
                              VALORVARI = 107, CONDMEDIA = 108, CONDVARI = 113, LAST = 115,
                              INTTOSTR = 116, STRTOINT = 117, SUBSTR = 118, FLOATTOSTR = 119,
                              STRTOFLOAT = 120, MAXINDEX = 121, MININDEX = 122, SUMAFECHA = 123,
                              SUMAHORA = 124, EXTRAEFECHA = 125, EXTRAEHORA = 126, CREARFECHA = 127,
                              CREARHORA = 128, DECIMALES = 129, XPRODUCTO = 130;
} // namespace Kw

// Part words of the date and time functions, as indexes into the language texts.
constexpr int kYearWord = FirstPartWordIndex;
// Offset 2 from FirstPartWordIndex has no constant here. ParseDateTimeFunction gives it unit 2, as
// it does any word other than kYearWord, kMonthWord, kHourWord or kMinuteWord.
constexpr int kMonthWord = FirstPartWordIndex + 1;
constexpr int kHourWord = FirstPartWordIndex + 3;
constexpr int kMinuteWord = FirstPartWordIndex + 4;

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxNesting = 128;

// Tokens that belong to the sets but that the lexer never produces.
constexpr std::uint8_t tkNeverProduced12 = 12;

// The start and follow sets that drive SkipTo. Each parse routine first checks that it stands on a
// token of its start set. After its loop it checks for a token of its follow set and skips ahead
// if it finds none.
struct TTokenSets
{
    // Tokens that open a built-in function call; ParseFactor hands them to ParseFunction.
    TTokenSet keywords;
    // A statement must open on a name, bare or quoted.
    TTokenSet statementStart;
    TTokenSet statementFollow;
    // What may follow the target name; ParseAssignment goes on only when it finds the assignment
    // token among them.
    TTokenSet afterTarget;
    TTokenSet expressionStart;
    // The expression start set without '[' and the signs, since ParseSum takes a sign before its
    // first term.
    TTokenSet factorStart;
    TTokenSet constants;
    TTokenSet relationalOperators;
    TTokenSet addOperators;
    TTokenSet mulOperators;
    // The follow sets nest: relationFollow adds Y, sumFollow adds the relational operators,
    // factorFollow adds the signs and termFollow adds the multiplying operators. A deeper
    // routine's set therefore also holds every operator that a caller is still waiting for.
    TTokenSet expressionFollow;
    TTokenSet relationFollow;
    TTokenSet sumFollow;
    TTokenSet factorFollow;
    TTokenSet termFollow;
    // Where ParseVariableList may stop: ')' or ':'.
    TTokenSet variableListFollow;
};

// Adds every token from first to last, both ends included: Range(54, 59) yields six tokens.
TTokenSet Range(int first, int last)
{
    TTokenSet set;
    for (int token = first; token <= last; ++token)
        set = set + TTokenSet{token};
    return set;
}

// Fills each set once. Several sets are built from others, so the order of the statements matters:
// afterTarget needs statementFollow, and factorStart needs expressionStart.
TTokenSets BuildTokenSets()
{
    TTokenSets s;
    // TTokenSet{19, 49} lists only two tokens, not the span between them, unlike the Range calls.
    s.keywords =
        TTokenSet{19, 49} + Range(54, 59) + Range(68, 93) + Range(96, 113) + Range(115, 130);
    // Tokens 13, 17, 18 and 46 stand in every follow set although nothing produces them.
    const TTokenSet neverProduced{13, 17, 18, 46};
    s.statementStart = TTokenSet{tkIdentifier, tkText};
    s.statementFollow = TTokenSet{tkEnd, tkSemicolon, 17, 18};
    s.afterTarget = TTokenSet{tkLBracket, tkLParen, tkAssign} + s.statementFollow;
    s.expressionStart =
        TTokenSet{tkLBracket, tkLParen,   tkIdentifier, tkPlus,      tkMinus, tkStar,
                  tkNumber,   tkNo,       tkRange,      tkTextRange, tkText,  tkNoAnswer,
                  tkEmpty,    tkFiltered, tkAt,         tkDontKnow,  tkBar} +
        s.keywords;
    s.factorStart = s.expressionStart - TTokenSet{tkLBracket, tkPlus, tkMinus};
    s.constants = TTokenSet{tkStar,  tkNumber,   tkRange,    tkTextRange, tkText, tkNoAnswer,
                            tkEmpty, tkFiltered, tkDontKnow, tkBar,       19,     49};
    s.relationalOperators = TTokenSet{tkNotEqual, tkEqual,     tkGreater,     tkGreaterEqual,
                                      tkLess,     tkLessEqual, tkStrictEqual, tkStrictNotEqual};
    s.addOperators = TTokenSet{tkPlus, tkMinus};
    // tkNeverProduced12 counts as a multiplying operator; CombineArithmetic leaves it the RDIVI
    // opcode, as for '/'.
    s.mulOperators = TTokenSet{tkStar, tkSlash, tkNeverProduced12};
    s.expressionFollow =
        TTokenSet{tkRBracket, tkRParen, tkComma, tkEnd, tkO, tkSemicolon, tkDotDot} + neverProduced;
    s.relationFollow = s.expressionFollow + TTokenSet{tkY};
    s.sumFollow = s.relationFollow + s.relationalOperators;
    s.factorFollow = s.sumFollow + s.addOperators;
    s.termFollow = s.factorFollow + s.mulOperators;
    s.variableListFollow = TTokenSet{tkRParen, tkColon} + neverProduced;
    return s;
}

// Built once, on first use.
const TTokenSets &Sets()
{
    // A function-local static is built on the first call, and under the C++11 rules only once even
    // with concurrent callers. Later calls return the same object.
    static const TTokenSets sets = BuildTokenSets();
    return sets;
}

// Only these two types count as numbers for function arguments and list checks; Logical, Text and
// the interval types do not.
bool IsNumericType(std::uint8_t type)
{
    return type == ExprType::IntegerCoded || type == ExprType::Numeric;
}

// Opcodes whose Result operand must be a label once the code is finished. JumpsResolved refuses
// code in which any of them lacks one.
bool IsJumpOpcode(std::uint8_t opcode)
{
    switch (opcode) {
    case Op::GOTOS:
    case Op::RIGUAL:
    case Op::RDIST:
    case Op::RMEN:
    case Op::RMENEQ:
    case Op::RMAY:
    case Op::RMAYEQ:
    case Op::ELON:
    case Op::SUBCAD:
    case Op::RIIGUAL:
    case Op::RDDIST: return true;
    default: return false;
    }
}

// Maps a relational token to its opcode. Any token not listed, tkStrictNotEqual among them, gives
// RDDIST, so callers pass only tokens of relationalOperators.
std::uint8_t ComparisonOpcode(std::uint8_t token)
{
    switch (token) {
    case tkNotEqual: return Op::RDIST;
    case tkEqual: return Op::RIGUAL;
    case tkGreater: return Op::RMAY;
    case tkGreaterEqual: return Op::RMAYEQ;
    case tkLess: return Op::RMEN;
    case tkLessEqual: return Op::RMENEQ;
    case tkStrictEqual: return Op::RIIGUAL;
    default: return Op::RDDIST;
    }
}

// NADA marks a keyword that is not a list function; ParseFunction relies on this to route list
// functions first.
std::uint8_t ListFunctionOpcode(std::uint8_t keyword)
{
    switch (keyword) {
    case Kw::MAX: return Op::MAXIMO;
    case Kw::MIN: return Op::MINIMO;
    case Kw::MEDIA: return Op::MEDIA;
    case Kw::DESVTIP: return Op::DESV;
    case Kw::VARIANZA: return Op::VARIAN;
    case Kw::MAXRANGO: return Op::MAXRAN;
    case Kw::MINRANGO: return Op::MINRAN;
    case Kw::SUMA: return Op::SUMA;
    case Kw::XSUMA: return Op::XSUMA;
    case Kw::XMEDIA: return Op::XMEDIA;
    case Kw::XDESVTIP: return Op::XDESV;
    case Kw::XVARIANZA: return Op::XVARI;
    case Kw::XPRODUCTO: return Op::PRODUCTO;
    case Kw::MAXINDEX: return Op::MAXIDX;
    case Kw::MININDEX: return Op::MINIDX;
    default: return Op::NADA;
    }
}

// Blanks and control characters off both ends.
QString TrimControls(const QString &text)
{
    // The two loops meet in the middle, so an all-blank text yields an empty string. For example,
    // "  a b\n" keeps "a b" and leaves the inner blank alone.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

// Wraps an instruction number as a label operand, for Backpatch and for jump targets.
TOperando Label(int instruction)
{
    return TOperando::Label(instruction);
}

// Keeps the nesting depth of factors for the length of one call.
class TDepthGuard
{
public:
    // Construction raises the shared counter and destruction lowers it, so every return from
    // ParseFactor restores the depth, early returns included. Copying is deleted so that the
    // counter is lowered exactly once.
    explicit TDepthGuard(int &depth) : m_depth(depth) { ++m_depth; }
    ~TDepthGuard() { --m_depth; }
    TDepthGuard(const TDepthGuard &) = delete;
    TDepthGuard &operator=(const TDepthGuard &) = delete;

private:
    int &m_depth;
};

} // namespace

// ---- token sets ---------------------------------------------------------------------------

TTokenSet::TTokenSet(std::initializer_list<int> tokens)
{
    // Tokens outside 0–255 are dropped silently instead of indexing past the bits.
    for (const int token : tokens) {
        if (token >= 0 && token < 256)
            m_bits[static_cast<std::size_t>(token)] = true;
    }
}

// Union, bit by bit; neither operand changes.
TTokenSet TTokenSet::operator+(const TTokenSet &other) const
{
    TTokenSet result = *this;
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        result.m_bits[i] = m_bits[i] || other.m_bits[i];
    return result;
}

// Difference: keeps the bits of this set that are not in other. For example, {1,2,3} - {2} is
// {1,3}.
TTokenSet TTokenSet::operator-(const TTokenSet &other) const
{
    TTokenSet result = *this;
    for (std::size_t i = 0; i < m_bits.size(); ++i)
        result.m_bits[i] = m_bits[i] && !other.m_bits[i];
    return result;
}

// ---- free helpers -------------------------------------------------------------------------

std::uint8_t OperandTypeOfClass(int operandClass)
{
    // Maps a variable class from FindVariable to an expression type. Classes not listed give
    // Error, which callers treat as a name that stands for nothing.
    switch (operandClass) {
    case 1: return ExprType::IntegerCoded;
    case 2:
    case 9: return ExprType::Multiple;
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 10: return ExprType::Numeric;
    case 5: return ExprType::Text;
    case 14: return ExprType::Logical;
    default: return ExprType::Error;
    }
}

// Not symmetric. (IntegerCoded, Numeric) is refused while (Numeric, IntegerCoded) passes. A
// Logical first type accepts only Logical, while a Logical second type passes with any first type.
// An Error on either side refuses.
bool AreTypesCompatible(std::uint8_t first, std::uint8_t second)
{
    if (first == ExprType::Error || second == ExprType::Error)
        return false;
    if (first == ExprType::IntegerCoded && second == ExprType::Numeric)
        return false;
    return !(first == ExprType::Logical && second != ExprType::Logical);
}

// ---- life cycle and interface ---------------------------------------------------------------

TCompExpAri::TCompExpAri(TEstudi *study, const QString &text)
    : m_study(study), m_code(std::make_unique<TEjeCodComp>(study)), m_expression(text)
{
    // Keywords are read through the current keyword table unless a caller changes it before
    // compiling, as IsValidCondition does.
    SetKeywordTable(KeywordTableCurrent);
}

TCompExpAri::~TCompExpAri() = default;

void TCompExpAri::SetExpression(const QString &text)
{
    m_expression = text;
    m_dirty = true;
}

void TCompExpAri::Compile()
{
    // SetExpression, SetWholeTextRequired and LoadFromStream set the dirty flag. Without it the
    // existing code is kept, so repeated calls cost nothing.
    if (!m_dirty)
        return;
    m_dirty = false;
    m_failed = false;
    // Closing marks are required exactly when the whole text must be read. This must be set before
    // LoadText hands the text to the lexer.
    SetClosingMarksRequired(m_wholeTextRequired);
    LoadText(m_expression);

    // The new code is built apart: the code held so far stays until this one is sound.
    auto build = std::make_unique<TEjeCodComp>(m_study);
    // The new code takes over the progress and statistics settings of the code it may replace, so
    // a recompile keeps them.
    build->SetShowProgress(m_code->ShowProgress());
    build->SetKeepStatistics(m_code->KeepStatistics());
    build->Reset();
    // Every Emit during parsing goes through m_build, which is valid only inside this call. The
    // parse routines must therefore run only from Compile.
    m_build = build.get();
    m_inList = false;
    m_errorReported = false;
    // Per-compilation state starts fresh: no list is open, no error is pending and the depth is
    // zero. There is also no last token that could make ParseParenthesis read a list of one.
    m_lastToken = tkEmpty;
    m_depth = 0;
    m_resultType = ExprType::Nothing;

    // Primes the lexer on the first token before parsing starts.
    NextToken();
    const TExprValue statement = ParseStatement();
    m_resultType = statement.Type;
    // With the whole text required, trailing semicolons are skipped and anything else left over is
    // error 67. Without it, text after the statement is ignored.
    if (m_wholeTextRequired) {
        while (Token() == tkSemicolon)
            NextToken();
        if (Token() != tkEnd)
            Error(67);
    }

    // The code is finished and checked only when no error was added and the statement's type is
    // sound. The new code then replaces the old one, and m_codeText records the text it came from.
    if (ErrorCount() == 0 && m_resultType != ExprType::Error) {
        m_build->Finish();
        if (JumpsResolved(*m_build)) {
            m_code = std::move(build);
            m_codeText = m_expression;
        } else {
            // Never hand out code that would jump nowhere.
            AddError(37);
        }
    }
    m_build = nullptr;
    // This reflects the compilation just done even when the old code was kept, so a caller must
    // check it before trusting that the code matches m_expression.
    m_failed = ErrorCount() > 0 || m_resultType == ExprType::Error;
}

// Only a real change forces a recompile.
void TCompExpAri::SetWholeTextRequired(bool on)
{
    if (on != m_wholeTextRequired)
        m_dirty = true;
    m_wholeTextRequired = on;
}

// A negative mode skips the run.
void TCompExpAri::Run(int mode)
{
    if (mode >= 0)
        m_code->Run(0, mode);
}

// Reads the result of the latest run of the current code, which may be code kept from an earlier
// successful compilation.
double TCompExpAri::GetResult() const
{
    return m_code->RunResult();
}

// The text goes first, then the code; LoadFromStream reads them back in that order.
void TCompExpAri::SaveToStream(vexaldrin::ByteWriter &stream) const
{
    stream.writeString(m_expression);
    m_code->SaveToStream(stream);
}

// The old code is dropped and the compiler marked dirty before reading, so a failed read leaves no
// code and m_codeText empty. m_codeText is set only when both the text and the code were read.
bool TCompExpAri::LoadFromStream(vexaldrin::ByteReader &stream)
{
    m_code->FreeCode();
    m_codeText.clear();
    m_dirty = true;
    QString text;
    if (!stream.readString(text))
        return false;
    m_expression = text;
    if (!m_code->LoadFromStream(stream))
        return false;
    m_codeText = text;
    return true;
}

// Drops the code and the text it came from, but leaves m_expression.
void TCompExpAri::FreeCode()
{
    m_code->FreeCode();
    m_codeText.clear();
}

void TCompExpAri::SetStudy(TEstudi *study)
{
    m_study = study;
    m_code->SetStudy(study);
}

void TCompExpAri::SetCurrentRecord(int record)
{
    // Without a study the record is ignored.
    if (m_study)
        m_study->SetCurrentRecord(record);
}

void TCompExpAri::SetShowProgress(bool on)
{
    m_code->SetShowProgress(on);
}

void TCompExpAri::SetKeepStatistics(bool on)
{
    m_code->SetKeepStatistics(on);
}

// Filtered maps to "-", NoAnswer to "&", and any other code to an empty string.
QString TCompExpAri::GetMissingValueCode(const QString &text) const
{
    return MissingCodeText(GetMissingCode(text));
}

TMissingCode TCompExpAri::GetMissingCode(const QString &text) const
{
    // Without a study the record is -1, though MissingCodeAt then answers Filtered without reading
    // it.
    return MissingCodeAt(MissingValueInputs(text), m_study ? m_study->CurrentRecord() : -1);
}

// Collects the variable indexes the text reads. If the compiled code came from this very text
// wrapped as RESULT:=text;, the code's own symbol list is used; otherwise the text is lexed with
// the internal keyword table. For A + "x" + B, with A at index 4, "x" not a variable and B
// unknown, the result is {4, -1]. An unknown bare name adds -1; an unmatched quoted text adds
// nothing.
std::vector<std::int32_t> TCompExpAri::MissingValueInputs(const QString &text) const
{
    std::vector<std::int32_t> inputs;
    if (!m_study)
        return inputs;
    const QString wrapped = QStringLiteral("RESULT:=") + text + QLatin1Char(';');
    if (m_expression == wrapped && m_codeText == wrapped) {
        TIntegerList keys;
        m_code->GetReferencedVariables(keys);
        for (const std::int32_t key : keys)
            inputs.push_back(key);
        return inputs;
    }
    // A lexer of its own, so scanning never moves the compiler's own reading position.
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableInternal);
    lexer.LoadText(text);
    lexer.NextToken();
    while (lexer.Token() != tkEnd) {
        if (lexer.Token() == tkIdentifier || lexer.Token() == tkText) {
            const int index = m_study->IndexOfVariable(lexer.TokenText());
            if (index >= 0 || lexer.Token() == tkIdentifier)
                inputs.push_back(index);
        }
        lexer.NextToken();
    }
    return inputs;
}

QString MissingCodeText(TMissingCode code)
{
    switch (code) {
    case TMissingCode::Filtered: return QStringLiteral("-");
    case TMissingCode::NoAnswer: return QStringLiteral("&");
    default: return QString();
    }
}

// Without a study every input counts as filtered. Otherwise MissingCodeOf decides from the sign of
// each input's cell in the record, which it reads through the lambda.
TMissingCode TCompExpAri::MissingCodeAt(const std::vector<std::int32_t> &inputs, int record) const
{
    if (!m_study)
        return TMissingCode::Filtered;
    return MissingCodeOf(inputs,
                         [&](std::int32_t input) { return m_study->GetCellSign(record, input); });
}

// Rewrites the text token by token, each token followed by one blank, and quotes names and special
// answers. For example, A+1 becomes "A" + 1 with a trailing blank.
QString TCompExpAri::ConvertToOldFormat(const QString &text) const
{
    // A lexer of its own, so that converting never disturbs a compilation's state.
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTable());
    lexer.LoadText(text);
    lexer.NextToken();
    QString result;
    while (lexer.Token() != tkEnd) {
        // Each token's own spelling is copied from the source, so numbers and operators keep their
        // form.
        const QString source =
            lexer.Text().mid(lexer.TokenStart(), lexer.TokenEnd() - lexer.TokenStart());
        bool quote = false;
        switch (lexer.Token()) {
        // "|", the empty text, stays as it is: quoted it would read back as the text "|".
        case tkIdentifier:
        case tkNoAnswer:
        case tkEmpty:
        case tkFiltered:
        case tkDontKnow: quote = true; break;
        default: break;
        }
        // An empty value written as a quoted text is quoted already.
        if (quote && !source.startsWith(QLatin1Char('"')))
            result += QLatin1Char('"') + source + QLatin1Char('"');
        else
            result += source;
        result += QLatin1Char(' ');
        lexer.NextToken();
    }
    return result;
}

// Walks the text once. It turns brackets and braces into parentheses and removes the quotes the
// new notation does not write. A quoted name that is a study variable, after '-' and '.' become
// '_', loses its quotes and takes that spelling. A quoted sign loses its quotes unless it follows
// a text variable. Example: "CITY" = "ABC", with CITY a text variable, becomes CITY = "ABC",
// because the '=' after a text variable marks the next quoted part as a text to compare with.
QString TCompExpAri::ConvertFromOldFormat(const QString &text) const
{
    QString result = text;
    // The class of the variable named by the last quoted name looked up; 0 for none.
    int lastClass = 0;
    // The last operand was a text variable, and then a relation followed it: a quoted part
    // there is a text to compare with, even one that spells a variable's name.
    bool lastOperandIsText = false;
    bool textComparison = false;
    qsizetype i = 0;
    while (i < result.size()) {
        const QChar c = result.at(i);
        // Outside quotes, a relational character after a text operand starts a text comparison.
        // Any other character except blanks, brackets, ';' and ',' ends it.
        if (c != QLatin1Char('"')) {
            if (c == QLatin1Char('[') || c == QLatin1Char('{'))
                result[i] = QLatin1Char('(');
            else if (c == QLatin1Char(']') || c == QLatin1Char('}'))
                result[i] = QLatin1Char(')');
            if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
                textComparison = textComparison || lastOperandIsText;
            } else if (!c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')') &&
                       c != QLatin1Char('[') && c != QLatin1Char(']') &&
                       c != QLatin1Char(';') && c != QLatin1Char(',')) {
                textComparison = false;
                lastOperandIsText = false;
            }
            ++i;
            continue;
        }
        // An unclosed quote ends the scan and leaves the rest unchanged.
        const qsizetype close = result.indexOf(QLatin1Char('"'), i + 1);
        if (close < 0)
            break;
        const QString contents = result.mid(i + 1, close - i - 1);
        // The signs of the special answers, which the old notation quotes.
        const bool sign = contents == QLatin1String("&") || contents == QLatin1String("-") ||
                          contents == QLatin1String("+") || contents == QLatin1String("|");
        if (sign) {
            // The special answers of anything but a text variable are no texts; "|" is always
            // the empty text, which the old notation quoted like the signs.
            if (lastClass != 5 || contents == QLatin1String("|")) {
                result[i] = QLatin1Char(' ');
                result[close] = QLatin1Char(' ');
            }
            lastOperandIsText = false;
        } else if (!textComparison) {
            // Replacing one character by one keeps the name exactly as long as the quoted
            // contents, so close still marks the closing quote after the replace below.
            QString name = contents;
            name.replace(QLatin1Char('-'), QLatin1Char('_'))
                .replace(QLatin1Char('.'), QLatin1Char('_'));
            int index = 0;
            int operandClass = 0;
            const bool found = m_study && m_study->FindVariable(name, index, operandClass);
            lastClass = found ? operandClass : 0;
            // A quoted part holding a blank stays quoted even when it names a variable. Otherwise
            // the quotes become blanks, so no position shifts.
            if (found && !contents.contains(QLatin1Char(' '))) {
                result[i] = QLatin1Char(' ');
                result[close] = QLatin1Char(' ');
                result.replace(i + 1, close - i - 1, name);
            }
            lastOperandIsText = found && operandClass == 5;
        }
        i = close + 1;
    }
    // Cuts the blanks left where the leading and trailing quotes stood.
    return TrimControls(result);
}

// ---- error recovery -------------------------------------------------------------------------

void TCompExpAri::Expect(std::uint8_t token, int code)
{
    // A match consumes the token, records it as m_lastToken and ends the pending error, so the
    // next mismatch is reported again. A mismatch consumes nothing and is reported only when no
    // error is pending, so one missing token does not cause a cascade of messages.
    if (Token() == token) {
        m_lastToken = token;
        NextToken();
        m_errorReported = false;
        return;
    }
    if (!m_errorReported)
        AddError(code);
    m_errorReported = true;
}

// Synchronises the parser. Standing on a token of set, it does nothing; otherwise it reports code
// once and skips to a token of set, a token of follow, or the end. The pending-error flag stays
// set only at the end of the text. The result says whether parsing can go on at a token of set:
// with set {'('} and follow {';'}, the text x ; stops at ';' and returns false.
bool TCompExpAri::SkipTo(const TTokenSet &set, int code, const TTokenSet &follow)
{
    if (set.Has(Token()))
        return true;
    if (!m_errorReported)
        AddError(code);
    while (!set.Has(Token()) && !follow.Has(Token()) && Token() != tkEnd)
        NextToken();
    m_errorReported = Token() == tkEnd;
    return set.Has(Token());
}

// Reports only when no error is pending but, unlike Expect, never sets the flag, so several Error
// calls in a row can each add one.
void TCompExpAri::Error(int code)
{
    if (!m_errorReported)
        AddError(code);
}

// ---- code helpers ---------------------------------------------------------------------------

TOperando TCompExpAri::NewTemporary(std::uint8_t kind)
{
    // The build hands out the temporary's number; the operand places it among the temporaries, not
    // in the study.
    return TOperando::Variable(m_build->NewTemporary(kind), PlaceTemporary);
}

TOperando TCompExpAri::TextConstant(const QString &text)
{
    // The compiled code keeps a text constant with a one-byte length: a longer one would be
    // cut, so it is refused.
    if (text.size() > TCodComp::MaxStringConstantLength)
        Error(ErrTextTooLong);
    // The string is stored even when refused, so the operand stays valid for the code that
    // follows.
    return TOperando::Text(m_build->AddString(text));
}

// A value of type Error with nothing else set. It reports no error itself: a call refused this way
// fails through its Error type, which the callers and Compile check.
TExprValue TCompExpAri::Refused() const
{
    TExprValue value;
    value.Type = ExprType::Error;
    return value;
}

// Turns jump lists into a stored 0 or 1. Starting at instruction 10: the false jumps are patched
// to 10, which stores 0; 11 jumps to 13, over 12; the true jumps are patched to 12, which stores
// 1; and the code goes on at 13.
void TCompExpAri::EmitZeroOne(std::int32_t trueList, std::int32_t falseList,
                              const TOperando &target)
{
    m_build->Backpatch(falseList, Label(m_build->NextInstructionNumber()));
    m_build->Emit(Op::RASIG, TOperando::Integer(0), TOperando::None(), target);
    // own is the number the GOTOS will get, so own + 2 is the instruction after the store of 1.
    const int own = m_build->NextInstructionNumber();
    m_build->Emit(Op::GOTOS, TOperando::None(), TOperando::None(), Label(own + 2));
    m_build->Backpatch(trueList, Label(m_build->NextInstructionNumber()));
    m_build->Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(), target);
}

void TCompExpAri::MaterializeLogical(TExprValue &value)
{
    // Only a logical value that still has a jump list is converted. A list, or a condition already
    // stored, is left as it is.
    if (value.Type != ExprType::Logical || value.IsList ||
        (value.TrueList == 0 && value.FalseList == 0))
        return;
    // The value keeps its Logical type while its operand now holds 0 or 1. CombineArithmetic
    // treats Logical as IntegerCoded.
    const TOperando temporary = NewTemporary(3);
    EmitZeroOne(value.TrueList, value.FalseList, temporary);
    value.Operand = temporary;
    value.TrueList = 0;
    value.FalseList = 0;
}

// True for an operand naming a study variable with a non-negative index; false for temporaries and
// constants.
bool TCompExpAri::IsStudyVariable(const TOperando &operand) const
{
    return operand.Kind == okVariable && operand.Second == PlaceStudy && operand.Value >= 0;
}

// The top bit of the value kind is masked off. An unknown index, or no study, gives kind 0.
std::uint8_t TCompExpAri::ValueKindOf(int index) const
{
    const TVariable *variable = m_study ? m_study->VariableAt(index) : nullptr;
    return variable ? std::uint8_t(variable->GetValueKind() & 0x7F) : 0;
}

// Study variables of value kind 6, 7 or 8 count here; CombineArithmetic refuses arithmetic on
// them.
bool TCompExpAri::IsDateTimeVariable(const TOperando &operand) const
{
    if (!IsStudyVariable(operand))
        return false;
    const std::uint8_t kind = ValueKindOf(operand.Value);
    return kind == 6 || kind == 7 || kind == 8;
}

// Compiles the text as the statement RESULT:=text; in a separate compiler with the same keyword
// table and whole-text rule. Its errors stay in that compiler; only its failure flag comes back.
bool TCompExpAri::IsValidCondition(const QString &text) const
{
    // A compiler of its own: the one running may be the shared compiler itself. A condition
    // inside a text the user types is read to its end as well.
    TCompExpAri inner(m_study, QStringLiteral("RESULT:=") + text + QLatin1Char(';'));
    inner.SetKeywordTable(KeywordTable());
    inner.SetWholeTextRequired(m_wholeTextRequired);
    inner.Compile();
    return !inner.Failed();
}

// Every jump opcode must carry a label in Result, and every label in any operand must lie between
// 1 and the instruction count. With 12 instructions, a label of 0 or 13 refuses the code.
bool TCompExpAri::JumpsResolved(const TCodComp &code) const
{
    const int count = code.InstructionCount();
    for (const TInstruccion &instruction : code.Code()) {
        if (IsJumpOpcode(instruction.Opcode) && instruction.Result.Kind != okLabel)
            return false;
        for (const TOperando *operand :
             {&instruction.First, &instruction.Second, &instruction.Result}) {
            if (operand->Kind == okLabel && (operand->Value < 1 || operand->Value > count))
                return false;
        }
    }
    return true;
}

// ---- statement ------------------------------------------------------------------------------

TExprValue TCompExpAri::ParseStatement()
{
    // Parses name := expression and emits the store. A start that SkipTo cannot reach returns a
    // default-built value.
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.statementStart, 50, sets.statementFollow))
        return {};

    const QString name = TokenText();
    std::uint8_t targetType = ExprType::Error;
    TOperando target;
    int index = 0;
    int operandClass = 0;
    if (m_study && m_study->FindVariable(name, index, operandClass)) {
        switch (operandClass) {
        case 1: targetType = ExprType::IntegerCoded; break;
        case 2:
        case 9:
            targetType = ExprType::Multiple;
            Error(108);
            break;
        case 3:
        case 4:
        case 6:
        case 7:
        case 10: targetType = ExprType::Numeric; break;
        case 5: targetType = ExprType::Text; break;
        case 14: targetType = ExprType::Logical; break;
        default: targetType = ExprType::Error; break;
        }
        // The executor stores into the first study-variable symbol: the target comes first.
        m_build->AddVariableSymbol(name, index, std::uint8_t(operandClass));
        target = TOperando::Variable(index, PlaceStudy);
    } else {
        Error(72);
    }
    // Expect on the current token always matches, so this only consumes the name, bare or quoted,
    // that SkipTo stood on.
    Expect(Token(), 50);

    TExprValue value = ParseAssignment();
    const std::uint8_t a = targetType;
    const std::uint8_t b = value.Type;
    std::uint8_t type = b;
    // The value must suit the target, or error 73 follows. An IntegerCoded target refuses a
    // Numeric or Multiple value, and a Logical target accepts only a Logical value. Text goes only
    // into a text target. An interval, a text interval or no value goes nowhere.
    if (a == ExprType::Error || b == ExprType::Error) {
        type = ExprType::Error;
    } else if ((a == ExprType::IntegerCoded && b == ExprType::Numeric) ||
               (a == ExprType::Logical && b != ExprType::Logical) || b == ExprType::Interval ||
               b == ExprType::Nothing || ((a == ExprType::Text) != (b == ExprType::Text)) ||
               // A text interval is no value, and a categorical variable holds no list.
               b == ExprType::TextInterval ||
               (a == ExprType::IntegerCoded && b == ExprType::Multiple)) {
        Error(73);
        type = ExprType::Error;
    }

    if (type != ExprType::Error) {
        // An integer goes into an integer target, a non-logical value into a numeric target, and
        // any value into a text target, each by a plain store. The other cases, such as a Logical
        // value into any target, store 0 or 1 from the value's jump lists.
        if ((a == ExprType::IntegerCoded && b == ExprType::IntegerCoded) ||
            (a == ExprType::Numeric && b != ExprType::Logical) || a == ExprType::Text) {
            m_build->Emit(Op::RASIG, value.Operand, TOperando::None(), target);
        } else {
            EmitZeroOne(value.TrueList, value.FalseList, target);
        }
    }
    TExprValue result;
    result.Type = type;
    // The result names the target even when refused, and carries the statement's type for Compile.
    result.Operand = target;
    return result;
}

TExprValue TCompExpAri::ParseAssignment()
{
    const TTokenSets &sets = Sets();
    // Anything but ':=' after the target ends the statement without a value. Otherwise the
    // assignment token is consumed and the whole right side is parsed as an expression.
    if (!SkipTo(sets.afterTarget, 67, sets.statementFollow) || Token() != tkAssign)
        return {};
    Expect(tkAssign, 67);
    return ParseExpression();
}

// ---- logical operators ----------------------------------------------------------------------

void TCompExpAri::CombineLogical(bool disjunction, TExprValue &left, const TExprValue &right)
{
    const bool leftLogical = left.Type == ExprType::Logical;
    const bool rightLogical = right.Type == ExprType::Logical;
    left.IsList = false;
    left.Elements.clear();
    if (leftLogical && rightLogical) {
        if (disjunction) {
            left.TrueList = m_build->MergeJumpLists(left.TrueList, right.TrueList);
            left.FalseList = right.FalseList;
        } else {
            left.FalseList = m_build->MergeJumpLists(left.FalseList, right.FalseList);
            left.TrueList = right.TrueList;
        }
        return;
    }
    const auto broken = [](std::uint8_t type) {
        return type == ExprType::Error || type == ExprType::Nothing;
    };
    // Two non-logical sides that are not broken pass unchanged, keeping the left side's type and
    // operand.
    if (broken(left.Type) || broken(right.Type)) {
        left.Type = ExprType::Error;
    } else if (leftLogical || rightLogical) {
        // A condition joined with a value: the value's side has no jumps to join.
        Error(83);
        left.Type = ExprType::Error;
    }
}

TExprValue TCompExpAri::ParseExpression()
{
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.expressionStart, 37, sets.expressionFollow))
        return {};
    TExprValue left = ParseConjunction();
    while (Token() == tkO) {
        // A false left operand goes on to test the right one.
        m_build->Backpatch(left.FalseList, Label(m_build->NextInstructionNumber()));
        Expect(tkO, 37);
        const TExprValue right = ParseConjunction();
        CombineLogical(true, left, right);
    }
    // Error 37 when the expression is followed by no token of expressionFollow; the parser then
    // skips to one.
    SkipTo(sets.expressionFollow, 37, sets.expressionFollow);
    return left;
}

TExprValue TCompExpAri::ParseConjunction()
{
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.expressionStart, 37, sets.relationFollow))
        return {};
    TExprValue left = ParseRelation();
    while (Token() == tkY) {
        // A true left operand goes on to test the right one.
        m_build->Backpatch(left.TrueList, Label(m_build->NextInstructionNumber()));
        Expect(tkY, 37);
        const TExprValue right = ParseRelation();
        CombineLogical(false, left, right);
    }
    SkipTo(sets.relationFollow, 37, sets.relationFollow);
    return left;
}

// ---- relation -------------------------------------------------------------------------------

std::uint8_t TCompExpAri::ParseRelationalOperator()
{
    // Returns and consumes the relational token, or returns 0 without consuming anything when the
    // current token is not a relation.
    const std::uint8_t token = Token();
    if (!Sets().relationalOperators.Has(token))
        return 0;
    Expect(token, 68);
    return token;
}

TExprValue TCompExpAri::ParseRelation()
{
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.expressionStart, 37, sets.relationFollow))
        return {};
    TExprValue left = ParseSum();
    // Stray tokens between the sum and a relation, or its follow, are reported once as error 68
    // and skipped.
    SkipTo(sets.relationalOperators + sets.relationFollow, 68, sets.relationFollow);
    if (!sets.relationalOperators.Has(Token()))
        return left;

    // A condition compared as a value is its 0/1 value.
    MaterializeLogical(left);
    const std::uint8_t op = ParseRelationalOperator();
    TExprValue right = ParseSum();
    MaterializeLogical(right);

    const std::uint8_t l = left.Type;
    const std::uint8_t r = right.Type;
    const auto special = [](std::uint8_t type) {
        return type == ExprType::Interval || type == ExprType::Multiple ||
               type == ExprType::TextInterval;
    };
    TExprValue result;
    result.Type = ExprType::Logical;
    // Each failed check adds its own error. Interval, Multiple or TextInterval on either side may
    // meet a different type: A = 1..5, with A IntegerCoded, passes, while A < 1..5 is error 106.
    if (l != r && l != 0 && r != 0 && !special(l) && !special(r)) {
        Error(83);
        result.Type = ExprType::Error;
    }
    if (r == ExprType::Nothing) {
        Error(112);
        result.Type = ExprType::Error;
    }
    if (left.IsList && right.IsList) {
        Error(103);
        result.Type = ExprType::Error;
    }
    if (l == ExprType::Interval && r == ExprType::Interval) {
        Error(105);
        result.Type = ExprType::Error;
    }
    if ((l == ExprType::Interval || r == ExprType::Interval) && op != tkEqual && op != tkNotEqual &&
        result.Type != ExprType::Error) {
        Error(106);
        result.Type = ExprType::Error;
    }
    // Text compares only with text or a text interval.
    if (l != r && (l == ExprType::Text || r == ExprType::Text) && l != ExprType::TextInterval &&
        r != ExprType::TextInterval) {
        Error(111);
        result.Type = ExprType::Error;
    }
    if (l == ExprType::Error || r == ExprType::Error)
        result.Type = ExprType::Error;
    // A list takes only tkEqual, tkNotEqual, tkStrictEqual or tkStrictNotEqual: A > (1;2) is error
    // 102.
    if (result.Type != ExprType::Error && (left.IsList || right.IsList) && op != tkEqual &&
        op != tkNotEqual && op != tkStrictEqual && op != tkStrictNotEqual) {
        Error(102);
        result.Type = ExprType::Error;
    }
    if (result.Type != ExprType::Error)
        EmitComparison(op, left, right, result);
    return result;
}

// Emits the jumps of a comparison. Each NewJumpList call comes just before the jump that joins
// that list, and Backpatch later gives it a label.
void TCompExpAri::EmitComparison(std::uint8_t op, const TExprValue &left, const TExprValue &right,
                                 TExprValue &result)
{
    const TOperando none = TOperando::None();
    // A scalar comparison is a conditional jump for true followed by an unconditional jump for
    // false.
    if (!left.IsList && !right.IsList) {
        result.TrueList = m_build->NewJumpList();
        m_build->Emit(ComparisonOpcode(op), left.Operand, right.Operand, none);
        result.FalseList = m_build->NewJumpList();
        m_build->Emit(Op::GOTOS, none, none, none);
        return;
    }

    // The list side's elements go into the build's list operands, indexed from 1, and the other
    // side is the single value each element is tested against. The list operands are cleared
    // before and after, so none leak into another comparison.
    const TOperando single = left.IsList ? right.Operand : left.Operand;
    m_build->ClearListOperands();
    for (const TOperando &element : left.IsList ? left.Elements : right.Elements)
        m_build->AddListOperand(element);
    const int count = m_build->ListOperandCount();

    // A = (1;2;3) emits three RIGUAL jumps, all in the true list, then one GOTOS for false.
    if (op == tkEqual || op == tkNotEqual) {
        // True as soon as one element matches.
        const std::uint8_t opcode = op == tkEqual ? Op::RIGUAL : Op::RDIST;
        for (int i = 1; i <= count; ++i) {
            const std::int32_t list = m_build->NewJumpList();
            m_build->Emit(opcode, single, m_build->GetListOperand(i), none);
            result.TrueList = m_build->MergeJumpLists(result.TrueList, list);
        }
        result.FalseList = m_build->NewJumpList();
        m_build->Emit(Op::GOTOS, none, none, none);
    } else {
        // Every element must pass, then the number of mentions must equal the count.
        const std::uint8_t opcode = op == tkStrictEqual ? Op::RIGUAL : Op::RDIST;
        // With two elements starting at 20: 20 tests the first and jumps to 22 when it passes, and
        // 21 jumps to false. 22 tests the second and jumps to 24, and 23 jumps to false. 24 is the
        // ELON test, which joins the true list.
        for (int i = 1; i <= count; ++i) {
            const int own = m_build->NextInstructionNumber();
            m_build->Emit(opcode, single, m_build->GetListOperand(i), Label(own + 2));
            const std::int32_t list = m_build->NewJumpList();
            m_build->Emit(Op::GOTOS, none, none, none);
            result.FalseList = m_build->MergeJumpLists(result.FalseList, list);
        }
        result.TrueList = m_build->NewJumpList();
        m_build->Emit(Op::ELON, single, TOperando::RealValue(count), none);
        for (int i = 0; i < 2; ++i) {
            const std::int32_t list = m_build->NewJumpList();
            m_build->Emit(Op::GOTOS, none, none, none);
            result.FalseList = m_build->MergeJumpLists(result.FalseList, list);
        }
    }
    m_build->ClearListOperands();
}

// ---- sum and term ---------------------------------------------------------------------------

std::uint8_t TCompExpAri::ParseSign()
{
    // Consumes a sign and returns it, or returns 0 and consumes nothing; ParseAddOperator is the
    // same routine.
    const std::uint8_t token = Token();
    if (!Sets().addOperators.Has(token))
        return 0;
    Expect(token, 38);
    return token;
}

std::uint8_t TCompExpAri::ParseAddOperator()
{
    return ParseSign();
}

std::uint8_t TCompExpAri::ParseMulOperator()
{
    const std::uint8_t token = Token();
    if (!Sets().mulOperators.Has(token))
        return 0;
    Expect(token, 39);
    return token;
}

// Checks both operands and emits one arithmetic instruction into a new temporary. Each failed
// check adds its own error, so one bad pair can report several; a refused pair returns an Error
// value and emits nothing. term selects the codes: a logical operand mixed with a non-logical one
// is 84 in a sum and 85 in a term.
TExprValue TCompExpAri::CombineArithmetic(std::uint8_t op, const TExprValue &left,
                                          const TExprValue &right, bool term)
{
    const std::uint8_t l = left.Type;
    const std::uint8_t r = right.Type;
    bool refused = false;
    const bool logicalMismatch = (l == ExprType::Logical || r == ExprType::Logical) && l != r;
    // Categorical variables take no arithmetic (integer constants do), nor do dates and times.
    const bool mismatch84 = l == ExprType::Error || r == ExprType::Error ||
                            (l == ExprType::IntegerCoded && IsStudyVariable(left.Operand)) ||
                            (r == ExprType::IntegerCoded && IsStudyVariable(right.Operand)) ||
                            (l == ExprType::Numeric && IsDateTimeVariable(left.Operand)) ||
                            (r == ExprType::Numeric && IsDateTimeVariable(right.Operand)) ||
                            (!term && logicalMismatch);
    if (mismatch84) {
        Error(84);
        refused = true;
    }
    if (term && logicalMismatch) {
        Error(85);
        refused = true;
    }
    if (r == ExprType::Nothing) {
        Error(112);
        refused = true;
    }
    if (l == ExprType::Multiple || r == ExprType::Multiple) {
        Error(109);
        refused = true;
    }
    // Text takes no arithmetic at all: "a" + "b" is error 110.
    if (l == ExprType::Text || r == ExprType::Text) {
        Error(110);
        refused = true;
    }
    // Ranges and value lists have no number to compute with.
    if (!refused &&
        (l == ExprType::Interval || r == ExprType::Interval || l == ExprType::TextInterval ||
         r == ExprType::TextInterval || left.IsList || right.IsList)) {
        Error(term ? 85 : 84);
        refused = true;
    }
    // A left operand of type Nothing is refused without a message of its own.
    if (refused || l == ExprType::Nothing)
        return Refused();

    // Conditions reach here as their 0/1 values.
    const std::uint8_t lv = l == ExprType::Logical ? ExprType::IntegerCoded : l;
    const std::uint8_t rv = r == ExprType::Logical ? ExprType::IntegerCoded : r;
    TExprValue result;
    // IntegerCoded with Numeric gives Numeric, and division always gives Numeric; otherwise the
    // left type holds. So 3 + 2.5 and 6 / 3 are Numeric, 2 * 3 stays IntegerCoded, and a condition
    // times a condition is IntegerCoded.
    result.Type = (lv == ExprType::IntegerCoded && rv == ExprType::Numeric) || op == tkSlash
                      ? ExprType::Numeric
                      : lv;
    // '/' and any other multiplying token keep RDIVI.
    std::uint8_t opcode = Op::RDIVI;
    if (op == tkPlus)
        opcode = Op::RSUM;
    else if (op == tkMinus)
        opcode = Op::RDIF;
    else if (op == tkStar)
        opcode = Op::RMULT;
    result.Operand = NewTemporary(3);
    m_build->Emit(opcode, left.Operand, right.Operand, result.Operand);
    return result;
}

TExprValue TCompExpAri::ParseSum()
{
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.expressionStart, 38, sets.sumFollow))
        return {};
    // A leading sign changes nothing.
    ParseSign();
    TExprValue left = ParseTerm();
    // Each operand's jumps become a stored 0/1 before the operator is consumed. The condition's
    // store code then sits before the right operand's code, not inside it.
    while (sets.addOperators.Has(Token())) {
        MaterializeLogical(left);
        const std::uint8_t op = ParseAddOperator();
        TExprValue right = ParseTerm();
        MaterializeLogical(right);
        left = CombineArithmetic(op, left, right, false);
    }
    // Error 66 when the sum is followed by a token that cannot follow it.
    SkipTo(sets.sumFollow, 66, sets.sumFollow);
    return left;
}

TExprValue TCompExpAri::ParseTerm()
{
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.factorStart, 39, sets.termFollow))
        return {};
    TExprValue left = ParseFactor();
    // The same scheme as ParseSum, for the multiplying operators.
    while (sets.mulOperators.Has(Token())) {
        MaterializeLogical(left);
        const std::uint8_t op = ParseMulOperator();
        TExprValue right = ParseFactor();
        MaterializeLogical(right);
        left = CombineArithmetic(op, left, right, true);
    }
    SkipTo(sets.termFollow, 66, sets.termFollow);
    return left;
}

// ---- factor ---------------------------------------------------------------------------------

TExprValue TCompExpAri::ParseFactor()
{
    const TTokenSets &sets = Sets();
    if (!SkipTo(sets.factorStart, 40, sets.factorFollow))
        return {};
    // The guard counts nested factors. Each '(', NO, '@' or function argument level enters
    // ParseFactor again, so level 129 is refused, the rest of the text is skipped and further
    // errors are silenced.
    const TDepthGuard guard(m_depth);
    if (m_depth > kMaxNesting) {
        Error(37);
        while (Token() != tkEnd)
            NextToken();
        m_errorReported = true;
        return Refused();
    }

    switch (Token()) {
    case tkLParen: return ParseParenthesis();
    case tkIdentifier:
    case tkText: return ParseIdentifier();
    case tkNo: {
        // NO negates the whole relation that follows by swapping its jump lists, so NO A = 1
        // negates the comparison. No code is emitted for the NO itself.
        Expect(tkNo, 40);
        TExprValue value = ParseRelation();
        std::swap(value.TrueList, value.FalseList);
        value.IsList = false;
        value.Elements.clear();
        return value;
    }
    case tkAt: return ParseClassMark();
    default: break;
    }
    // Constants are tried before keywords, so tokens 19 and 49, which belong to both sets, are
    // read as constants.
    if (sets.constants.Has(Token()))
        return ParseConstant();
    if (sets.keywords.Has(Token()))
        return ParseFunction();
    // Any other token yields a default-built value and is not consumed.
    return {};
}

// Elements must be numbers, texts or intervals; anything else is error 107 and spoils the whole
// list. The element's jump lists still join the list's, and its operand is still appended.
void TCompExpAri::AddListElement(TExprValue &list, const TExprValue &element)
{
    switch (element.Type) {
    case ExprType::IntegerCoded:
    case ExprType::Numeric:
    case ExprType::Text:
    case ExprType::Interval:
    case ExprType::TextInterval: break;
    default:
        Error(107);
        list.Type = ExprType::Error;
        break;
    }
    list.TrueList = m_build->MergeJumpLists(list.TrueList, element.TrueList);
    list.FalseList = m_build->MergeJumpLists(list.FalseList, element.FalseList);
    list.Elements.push_back(element.Operand);
}

TExprValue TCompExpAri::ParseParenthesis()
{
    const TTokenSets &sets = Sets();
    // A single value in parentheses after "==" or "!=" is a list of one.
    const bool afterStrict = m_lastToken == tkStrictEqual || m_lastToken == tkStrictNotEqual;
    Expect(tkLParen, 40);
    TExprValue first = ParseExpression();

    const auto startList = [&first] {
        TExprValue list;
        list.IsList = true;
        list.Type = first.Type;
        list.Operand = first.Operand;
        return list;
    };
    // A ';' after the first expression makes a list, such as (1;2;3). Lists do not nest: a list
    // inside a list, found through m_inList or a first element that is a list, is error 101.
    if (Token() == tkSemicolon) {
        TExprValue list = startList();
        if (m_inList || first.IsList) {
            Error(101);
            list.Type = ExprType::Error;
        }
        // m_inList is restored afterwards, so a list in a later sibling parenthesis is still
        // allowed.
        const bool wasInList = m_inList;
        m_inList = true;
        AddListElement(list, first);
        while (Token() == tkSemicolon) {
            Expect(tkSemicolon, 40);
            // Later elements are relations, not full expressions, so O and Y cannot appear in
            // them.
            const TExprValue element = ParseRelation();
            // A list inside reported itself already.
            if (element.IsList && element.Type != ExprType::Error) {
                Error(101);
                list.Type = ExprType::Error;
            }
            AddListElement(list, element);
        }
        m_inList = wasInList;
        Expect(tkRParen, 41);
        SkipTo(sets.factorFollow, 66, sets.factorFollow);
        return list;
    }
    // A == (3) reads (3) as a list of one element.
    if (afterStrict && !first.IsList) {
        TExprValue list = startList();
        AddListElement(list, first);
        Expect(tkRParen, 41);
        SkipTo(sets.factorFollow, 66, sets.factorFollow);
        return list;
    }
    // Plain parentheses return the inner value as it is, jump lists included.
    Expect(tkRParen, 41);
    return first;
}

// A name, bare or quoted, that FindVariable knows becomes that study variable and is added to the
// symbols. An unknown bare name is error 72. An unknown quoted name is a text constant: "abc" is
// text unless a variable is named abc.
TExprValue TCompExpAri::ParseIdentifier()
{
    const std::uint8_t token = Token();
    const QString name = TokenText();
    TExprValue value;
    int index = 0;
    int operandClass = 0;
    if (m_study && m_study->FindVariable(name, index, operandClass)) {
        value.Type = OperandTypeOfClass(operandClass);
        value.Operand = TOperando::Variable(index, PlaceStudy);
        if (value.Type == ExprType::Error)
            Error(72); // a synonym that stands for nothing
        else
            m_build->AddVariableSymbol(name, index, std::uint8_t(operandClass));
        Expect(token, 40);
        // Set after Expect, so a quoted variable name leaves the same last token as a bare one.
        m_lastToken = tkIdentifier;
        if (value.Type == ExprType::Logical) {
            // False when it holds 0, true otherwise.
            const TOperando none = TOperando::None();
            value.FalseList = m_build->NewJumpList();
            m_build->Emit(Op::RIGUAL, value.Operand, TOperando::Integer(0), none);
            value.TrueList = m_build->NewJumpList();
            m_build->Emit(Op::GOTOS, none, none, none);
        }
        return value;
    }
    if (token == tkIdentifier) {
        Error(72);
        Expect(token, 40);
        return Refused();
    }
    value.Type = ExprType::Text;
    value.Operand = TextConstant(name);
    Expect(token, 40);
    return value;
}

TExprValue TCompExpAri::ParseConstant()
{
    const std::uint8_t token = Token();
    TExprValue value;
    switch (token) {
    case tkNumber:
        // An integer is rounded and kept as an integer operand when it fits 32 bits. 3000000000
        // does not fit and stays a real Numeric value.
        if (NumberKind() == nkInteger) {
            const double rounded = std::nearbyint(Number());
            const bool fits = rounded >= std::numeric_limits<std::int32_t>::min() &&
                              rounded <= std::numeric_limits<std::int32_t>::max();
            value.Type = fits ? ExprType::IntegerCoded : ExprType::Numeric;
            value.Operand = fits ? TOperando::Integer(static_cast<std::int32_t>(rounded))
                                 : TOperando::RealValue(Number());
        } else {
            value.Type = ExprType::Numeric;
            value.Operand = TOperando::RealValue(Number());
        }
        break;
    case tkRange:
        value.Type = ExprType::Interval;
        value.Operand = TOperando::Interval(Number(), HighBound());
        // 5..2 is error 104. Ranges of moments compare by MomentOf instead of by their raw values.
        if (IsRangeOfMoments() ? vexaldrin::MomentOf(HighBound()) < vexaldrin::MomentOf(Number())
                               : HighBound() < Number())
            Error(104);
        break;
    case tkTextRange: {
        value.Type = ExprType::TextInterval;
        // Both ends are stored as text constants, and the interval operand holds their Value
        // fields.
        const TOperando low = TextConstant(TokenText());
        const TOperando high = TextConstant(SecondText());
        value.Operand = TOperando::TextInterval(low.Value, high.Value);
        // The ends are compared in the Cp1252 order; a high end that sorts before the low one is
        // error 104.
        if (vexaldrin::CompareCp1252(SecondText(), TokenText()) < 0)
            Error(104);
        break;
    }
    case tkNoAnswer:
        value.Type = ExprType::Numeric;
        // The special answers become numeric constants of fixed values. tkStar reads as the same
        // value as tkDontKnow.
        value.Operand = TOperando::RealValue(ExprNoAnswerValue);
        break;
    case tkEmpty:
        value.Type = ExprType::Numeric;
        value.Operand = TOperando::RealValue(ExprEmptyValue);
        break;
    case tkFiltered:
        value.Type = ExprType::Numeric;
        value.Operand = TOperando::RealValue(ExprFilteredValue);
        break;
    case tkDontKnow:
    case tkStar:
        value.Type = ExprType::Numeric;
        value.Operand = TOperando::RealValue(ExprDontKnowValue);
        break;
    case tkBar:
        value.Type = ExprType::Text;
        value.Operand = TextConstant(QString());
        break;
    case tkText:
        value.Type = ExprType::Text;
        value.Operand = TextConstant(TokenText());
        break;
    // Any other token is not a constant: a default-built value is returned and the token stays
    // unconsumed.
    default: return {};
    }
    Expect(token, 40);
    return value;
}

// ---- built-in functions ---------------------------------------------------------------------

TExprValue TCompExpAri::ParseFunction()
{
    // The order of routing matters. List functions come first, then the variable and date-time
    // groups, then the spans VALORMEDIA..VALORVARI and CONDMEDIA..CONDVARI by value, so any
    // keyword between the named ends of a span goes there too. Everything else is a plain
    // function.
    const std::uint8_t keyword = Token();
    if (ListFunctionOpcode(keyword) != Op::NADA)
        return ParseListFunction(keyword);
    switch (keyword) {
    case Kw::ACUMULADO:
    case Kw::VALORZ:
    case Kw::INDEFINIDA:
    case Kw::MENCIONES:
    case Kw::LAST: return ParseVariableFunction(keyword);
    case Kw::SUMAFECHA:
    case Kw::SUMAHORA:
    case Kw::EXTRAEFECHA:
    case Kw::EXTRAEHORA:
    case Kw::CREARFECHA:
    case Kw::CREARHORA: return ParseDateTimeFunction(keyword);
    default: break;
    }
    if (keyword >= Kw::VALORMEDIA && keyword <= Kw::VALORVARI)
        return ParseVariableFunction(keyword);
    if (keyword >= Kw::CONDMEDIA && keyword <= Kw::CONDVARI)
        return ParseConditionFunction(keyword);
    return ParsePlainFunction(keyword);
}

std::vector<TExprValue> TCompExpAri::ParseCallArguments(int count, std::uint8_t separator,
                                                        int closeError)
{
    // Reads exactly count arguments as sums between parentheses, with the given separator. A
    // missing separator or parenthesis is reported by Expect but does not stop the loop.
    // closeError is the code for a missing ')'.
    std::vector<TExprValue> arguments;
    Expect(tkLParen, 40);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            Expect(separator, 40);
        TExprValue argument = ParseSum();
        // Each argument's code is complete before the next one begins.
        MaterializeLogical(argument);
        arguments.push_back(std::move(argument));
    }
    Expect(tkRParen, closeError);
    return arguments;
}

TExprValue TCompExpAri::ParsePlainFunction(std::uint8_t keyword)
{
    // Takes one argument by default. The two-argument functions are listed, and SUBCADENA and
    // SUBSTR separate theirs with ',' instead of ';'. A list, no value or an Error argument
    // refuses the call after all arguments are read.
    Expect(keyword, 40);
    int count = 1;
    std::uint8_t separator = tkSemicolon;
    switch (keyword) {
    case Kw::POWER:
    case Kw::REDONDEA:
    case Kw::RAIZN:
    case Kw::CAMBIAESCALA:
    case Kw::ANOS:
    case Kw::DIAS:
    case Kw::MESES:
    case Kw::HORAS:
    case Kw::MINUTOS:
    case Kw::SEGUNDOS: count = 2; break;
    case Kw::SUBCADENA:
    case Kw::SUBSTR:
        count = 2;
        separator = tkComma;
        break;
    default: break;
    }
    const std::vector<TExprValue> args = ParseCallArguments(count, separator, 41);
    for (const TExprValue &argument : args) {
        if (argument.IsList || argument.Type == ExprType::Nothing ||
            argument.Type == ExprType::Error)
            return Refused();
    }
    const auto type = [&args](std::size_t i) { return args[i].Type; };
    const TOperando none = TOperando::None();
    TExprValue result;

    // One argument, one numeric result.
    const auto unary = [&](std::uint8_t opcode, std::uint8_t resultType, std::uint8_t kind) {
        result.Type = resultType;
        result.Operand = NewTemporary(kind);
        m_build->Emit(opcode, args[0].Operand, none, result.Operand);
        return result;
    };
    // Both arguments must be IntegerCoded or Numeric; the result is always Numeric, in a new
    // temporary.
    const auto binary = [&](std::uint8_t opcode) {
        if (!IsNumericType(type(0)) || !IsNumericType(type(1)))
            return Refused();
        result.Type = ExprType::Numeric;
        result.Operand = NewTemporary(3);
        m_build->Emit(opcode, args[0].Operand, args[1].Operand, result.Operand);
        return result;
    };

    switch (keyword) {
    case Kw::ABS:
        // ABS and DECIMALES take only a Numeric argument; an IntegerCoded one, such as a plain
        // integer constant, is refused.
        if (type(0) != ExprType::Numeric)
            return Refused();
        return unary(Op::RABS, ExprType::Numeric, 3);
    case Kw::POWER: return binary(Op::POWER);
    case Kw::REDONDEA: return binary(Op::REDON);
    case Kw::RAIZN: return binary(Op::RAIZN);
    case Kw::CAMBIAESCALA: return binary(Op::CAMESC);
    case Kw::ANOS: return binary(Op::ANYOS);
    case Kw::DIAS: return binary(Op::DIAS);
    case Kw::MESES: return binary(Op::MESES);
    case Kw::HORAS: return binary(Op::HORAS);
    case Kw::MINUTOS: return binary(Op::MINUT);
    case Kw::SEGUNDOS: return binary(Op::SEGUN);
    case Kw::EXP:
    case Kw::LN:
    case Kw::LOG:
    case Kw::NUMALEATORIO:
    case Kw::RAIZC:
    case Kw::TRUNCA:
    case Kw::NUMERAR: {
        // These keep the argument's type, so NUMERAR of an integer gives IntegerCoded. NUMERA is
        // the opcode the inner switch leaves for NUMERAR.
        if (!IsNumericType(type(0)))
            return Refused();
        std::uint8_t opcode = Op::NUMERA;
        switch (keyword) {
        case Kw::EXP: opcode = Op::EXPON; break;
        case Kw::LN: opcode = Op::LN; break;
        case Kw::LOG: opcode = Op::LOG; break;
        case Kw::NUMALEATORIO: opcode = Op::RANDOM; break;
        case Kw::RAIZC: opcode = Op::RAIZC; break;
        case Kw::TRUNCA: opcode = Op::TRUNCA; break;
        default: break;
        }
        return unary(opcode, type(0), 3);
    }
    case Kw::DECIMALES:
        if (type(0) != ExprType::Numeric)
            return Refused();
        return unary(Op::DECIM, ExprType::Numeric, 3);
    // CADENA and GRUPOS check no argument type beyond the common checks above.
    case Kw::CADENA: return unary(Op::TIPCAD, ExprType::Text, 5);
    case Kw::GRUPOS: return unary(Op::GRUPOS, ExprType::Numeric, 3);
    case Kw::INTTOSTR:
    case Kw::FLOATTOSTR:
        // Logical and Text arguments are refused; other types become text.
        if (type(0) == ExprType::Logical || type(0) == ExprType::Text)
            return Refused();
        return unary(keyword == Kw::INTTOSTR ? Op::IS : Op::FS, ExprType::Text, 5);
    case Kw::STRTOINT:
    case Kw::STRTOFLOAT:
        if (type(0) != ExprType::Text)
            return Refused();
        return unary(keyword == Kw::STRTOINT ? Op::SI : Op::SF, ExprType::Numeric, 3);
    case Kw::SUBCADENA:
        if (type(0) != ExprType::Text || type(1) != ExprType::Text)
            return Refused();
        // A condition: the jump is taken when it holds.
        result.Type = ExprType::Logical;
        result.TrueList = m_build->NewJumpList();
        m_build->Emit(Op::SUBCAD, args[0].Operand, args[1].Operand, none);
        result.FalseList = m_build->NewJumpList();
        m_build->Emit(Op::GOTOS, none, none, none);
        return result;
    case Kw::SUBSTR:
        // The second argument of SUBSTR must be an interval, such as 2..5, and the result goes
        // into a text temporary.
        if (type(0) != ExprType::Text || type(1) != ExprType::Interval)
            return Refused();
        result.Type = ExprType::Text;
        result.Operand = NewTemporary(5);
        m_build->Emit(Op::SUBSTR, args[0].Operand, args[1].Operand, result.Operand);
        return result;
    default: return Refused();
    }
}

// Reads the arguments of a list function; a '..' between two study variables stands for the
// variables between them. The returned type is Error unless every argument read as a sum is a
// plain number. One Numeric argument makes the list Numeric: (A;2.5), with A IntegerCoded, is
// Numeric, while (2;3) stays IntegerCoded.
std::uint8_t TCompExpAri::ParseArgumentList(std::vector<TOperando> &arguments)
{
    Expect(tkLParen, 54);
    TExprValue first = ParseSum();
    MaterializeLogical(first);
    std::uint8_t listType = first.Type;
    // Only numbers can be counted, summed or compared.
    bool allNumeric = IsNumericType(first.Type) && !first.IsList;
    arguments.push_back(first.Operand);
    while (Token() == tkSemicolon || Token() == tkDotDot) {
        if (Token() == tkDotDot) {
            Expect(tkDotDot, 55);
            ParseRange(arguments, listType);
            continue;
        }
        Expect(tkSemicolon, 55);
        TExprValue argument = ParseSum();
        MaterializeLogical(argument);
        const std::uint8_t t = argument.Type;
        // A logical element, or two incompatible types of which neither is Numeric, spoils the
        // list for good. A Numeric element raises the list's type to Numeric.
        if (listType == ExprType::Error ||
            (!AreTypesCompatible(listType, t) && listType != ExprType::Numeric &&
             t != ExprType::Numeric) ||
            listType == ExprType::Logical || t == ExprType::Logical)
            listType = ExprType::Error;
        else if (t == ExprType::Numeric)
            listType = ExprType::Numeric;
        allNumeric = allNumeric && IsNumericType(t) && !argument.IsList;
        arguments.push_back(argument.Operand);
    }
    Expect(tkRParen, 55);
    return allNumeric ? listType : ExprType::Error;
}

// The start is the operand read just before '..'. Like the end, it must name a study variable, and
// the end must not come before it in the study. Each variable after the start, up to the end, is
// added when it has the start's value kind and its name finds that same index. For example, start
// 4 and end 7 add 5, 6 and 7, less any of another kind.
void TCompExpAri::ParseRange(std::vector<TOperando> &arguments, std::uint8_t &listType)
{
    TExprValue end = ParseSum();
    MaterializeLogical(end);
    const TOperando start = arguments.empty() ? TOperando::None() : arguments.back();
    // Both ends must name study variables, in the study's order.
    if (!IsStudyVariable(start) || !IsStudyVariable(end.Operand) || end.IsList ||
        end.Operand.Value < start.Value) {
        // A bad range spoils the list type, and no variable is added.
        listType = ExprType::Error;
        return;
    }
    const std::uint8_t kind = ValueKindOf(start.Value);
    for (int index = start.Value + 1; index <= end.Operand.Value; ++index) {
        if (ValueKindOf(index) != kind)
            continue;
        const QString name = m_study->GetVariableName(index);
        int found = 0;
        int operandClass = 0;
        if (!m_study->FindVariable(name, found, operandClass) || found != index)
            continue;
        m_build->AddVariableSymbol(name, index, std::uint8_t(operandClass));
        arguments.push_back(TOperando::Variable(index, PlaceStudy));
    }
}

TExprValue TCompExpAri::ParseListFunction(std::uint8_t keyword)
{
    Expect(keyword, 40);
    std::vector<TOperando> arguments;
    const std::uint8_t listType = ParseArgumentList(arguments);
    const bool index = keyword == Kw::MAXINDEX || keyword == Kw::MININDEX;
    // The index functions accept an IntegerCoded list; the others need a Numeric one.
    if (index ? !IsNumericType(listType) : listType != ExprType::Numeric)
        return Refused();

    TExprValue result;
    result.Type = ExprType::Numeric;
    result.Operand = NewTemporary(3);
    const int count = static_cast<int>(arguments.size());
    // The function's instruction carries the argument count, and the arguments follow in NADA
    // instructions, two each. Five arguments make one function instruction plus three carriers,
    // the last with an empty second operand.
    m_build->Emit(ListFunctionOpcode(keyword), TOperando::RealValue(count), TOperando::None(),
                 result.Operand);
    // The arguments ride two by two on NADA instructions.
    for (int i = 0; i < count; i += 2) {
        const TOperando second = i + 1 < count ? arguments[std::size_t(i + 1)] : TOperando::None();
        m_build->Emit(Op::NADA, arguments[std::size_t(i)], second, TOperando::None());
    }
    return result;
}

// Reads bare names separated by ';' between parentheses. The list type is the first variable's
// type and turns to Error at any unknown name or incompatible pair; no name at all leaves Nothing.
// A missing name is error 18, and stray tokens before ')' or ':' are error 19.
std::uint8_t TCompExpAri::ParseVariableList(std::vector<TOperando> &variables)
{
    const TTokenSets &sets = Sets();
    Expect(tkLParen, 40);
    std::uint8_t listType = ExprType::Nothing;
    for (;;) {
        if (Token() == tkIdentifier) {
            const QString name = TokenText();
            int index = 0;
            int operandClass = 0;
            if (m_study && m_study->FindVariable(name, index, operandClass) &&
                OperandTypeOfClass(operandClass) != ExprType::Error) {
                const std::uint8_t type = OperandTypeOfClass(operandClass);
                m_build->AddVariableSymbol(name, index, std::uint8_t(operandClass));
                variables.push_back(TOperando::Variable(index, PlaceStudy));
                if (listType == ExprType::Nothing)
                    listType = type;
                else if (!AreTypesCompatible(listType, type))
                    listType = ExprType::Error;
            } else {
                Error(72);
                listType = ExprType::Error;
            }
        }
        // Consumes the name just checked, or reports 18 when the token was not a name.
        Expect(tkIdentifier, 18);
        if (Token() != tkSemicolon)
            break;
        Expect(tkSemicolon, 18);
    }
    SkipTo(sets.variableListFollow, 19, sets.variableListFollow);
    Expect(tkRParen, 40);
    return listType;
}

TExprValue TCompExpAri::ParseVariableFunction(std::uint8_t keyword)
{
    Expect(keyword, 40);
    std::vector<TOperando> variables;
    const std::uint8_t type = ParseVariableList(variables);
    // Exactly one variable is taken; several variables, a bad list or an empty list refuse the
    // call.
    if (variables.size() != 1 || type == ExprType::Error || type == ExprType::Nothing)
        return Refused();

    TExprValue result;
    std::uint8_t opcode = Op::NADA;
    switch (keyword) {
    case Kw::ACUMULADO:
    case Kw::VALORZ:
    case Kw::INDEFINIDA:
        opcode = keyword == Kw::ACUMULADO ? Op::ACUM
                 : keyword == Kw::VALORZ  ? Op::VALORZ1
                                          : Op::INDEF;
        // The result is a number in a temporary: a logical variable's gives a 0/1 value, not
        // jumps.
        result.Type = type == ExprType::Logical ? ExprType::IntegerCoded : type;
        break;
    case Kw::MENCIONES:
    case Kw::LAST:
        if (type != ExprType::Multiple)
            return Refused();
        opcode = keyword == Kw::MENCIONES ? Op::MENCIO : Op::LAST;
        result.Type = ExprType::Numeric;
        break;
    default:
        if (type != ExprType::Numeric)
            return Refused();
        // The opcode follows from the keyword's offset in its span: VALORMEDIA + 2 gives VMEDIA +
        // 2.
        opcode = std::uint8_t(Op::VMEDIA + (keyword - Kw::VALORMEDIA));
        result.Type = ExprType::Numeric;
        break;
    }
    result.Operand = NewTemporary(3);
    m_build->Emit(opcode, variables.front(), TOperando::None(), result.Operand);
    return result;
}

TExprValue TCompExpAri::ParseConditionFunction(std::uint8_t keyword)
{
    // The value and the condition are each a factor, between parentheses and separated by ';'. The
    // value must name a numeric study variable. The condition must be a text constant whose text
    // compiles as a condition. The opcode is CMEDIA plus the keyword's offset from CONDMEDIA.
    Expect(keyword, 40);
    Expect(tkLParen, 40);
    TExprValue value = ParseFactor();
    MaterializeLogical(value);
    Expect(tkSemicolon, 40);
    TExprValue condition = ParseFactor();
    MaterializeLogical(condition);
    Expect(tkRParen, 40);

    // The statistics read a column: the value must name a study variable.
    if (!IsNumericType(value.Type) || value.IsList || !IsStudyVariable(value.Operand))
        return Refused();
    // A quoted text naming a study variable was read as that variable by ParseIdentifier, so it
    // fails the okText test here.
    if (condition.Type != ExprType::Text || condition.IsList || condition.Operand.Kind != okText ||
        !IsValidCondition(m_build->GetString(condition.Operand.Value)))
        return Refused();

    TExprValue result;
    result.Type = ExprType::Numeric;
    result.Operand = NewTemporary(3);
    m_build->Emit(std::uint8_t(Op::CMEDIA + (keyword - Kw::CONDMEDIA)), value.Operand,
                 condition.Operand, result.Operand);
    return result;
}

int TCompExpAri::ParsePartWord()
{
    // Returns the index of a quoted part word, in the language the keywords are read in, or -1. A
    // token other than a text is still parsed as a sum, so the call can go on to ')'.
    if (Token() != tkText) {
        TExprValue other = ParseSum();
        MaterializeLogical(other);
        return -1;
    }
    const QString word = TokenText();
    Expect(tkText, 40);
    // The part words of the language the keywords are read in.
    const TLanguageTexts &texts =
        KeywordTable() == KeywordTableInternal ? InternalTexts() : LanguageTexts();
    for (int index = FirstPartWordIndex; index <= LastPartWordIndex; ++index) {
        if (texts[std::size_t(index)] == word)
            return index;
    }
    return -1;
}

TExprValue TCompExpAri::ParseDateTimeFunction(std::uint8_t keyword)
{
    // The extract functions take one argument and a part word, the add functions take three
    // arguments and a part word, and the create functions take three arguments and no part word.
    // Every argument must be Numeric, not IntegerCoded.
    Expect(keyword, 40);
    Expect(tkLParen, 40);
    const bool extract = keyword == Kw::EXTRAEFECHA || keyword == Kw::EXTRAEHORA;
    const bool add = keyword == Kw::SUMAFECHA || keyword == Kw::SUMAHORA;
    const int count = extract ? 1 : 3;
    std::vector<TExprValue> args;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            Expect(tkSemicolon, 40);
        TExprValue argument = ParseSum();
        MaterializeLogical(argument);
        args.push_back(std::move(argument));
    }
    int word = -1;
    if (extract || add) {
        Expect(tkSemicolon, 40);
        word = ParsePartWord();
    }
    Expect(tkRParen, 40);

    for (const TExprValue &argument : args) {
        if (argument.Type != ExprType::Numeric || argument.IsList)
            return Refused();
    }
    if ((extract || add) && word < 0)
        return Refused();

    const bool date = keyword == Kw::SUMAFECHA || keyword == Kw::EXTRAEFECHA;
    // The part word gives the unit. For dates, kYearWord gives 0, kMonthWord 1 and any other word
    // 2; for times, kHourWord gives 0, kMinuteWord 1 and any other word 2. The create functions
    // leave word at -1 and so unit at 2, which their code does not use.
    const int unit = date ? (word == kYearWord    ? 0
                             : word == kMonthWord ? 1
                                                  : 2)
                          : (word == kHourWord     ? 0
                             : word == kMinuteWord ? 1
                                                   : 2);
    const TOperando none = TOperando::None();
    TExprValue result;
    result.Type = ExprType::Numeric;
    if (extract) {
        result.Operand = NewTemporary(3);
        m_build->Emit(date ? Op::EXTFEC : Op::EXTHOR, args[0].Operand, TOperando::Integer(unit),
                     result.Operand);
        return result;
    }
    const TOperando t1 = NewTemporary(3);
    const TOperando t2 = NewTemporary(3);
    result.Operand = t1;
    if (keyword == Kw::CREARFECHA) {
        // CREAMES combines the first two arguments into t2, the third argument is added, and CREAF
        // turns that sum into the result.
        m_build->Emit(Op::CREAMES, args[0].Operand, args[1].Operand, t2);
        m_build->Emit(Op::RSUM, t2, args[2].Operand, t2);
        m_build->Emit(Op::CREAF, t2, none, t1);
        return result;
    }
    // Years, months and days as days (or hours, minutes and seconds as seconds).
    const bool days = keyword == Kw::SUMAFECHA;
    // With 1, 30 and 15 for a time, t2 ends as 3600 + 1800 + 15 = 5415; for a date, 1, 2 and 3
    // give 365 + 60 + 3 = 428. t1 is then reused for the final result.
    m_build->Emit(Op::RMULT, args[0].Operand, TOperando::Integer(days ? 365 : 3600), t1);
    m_build->Emit(Op::RMULT, args[1].Operand, TOperando::Integer(days ? 30 : 60), t2);
    m_build->Emit(Op::RSUM, t1, t2, t2);
    m_build->Emit(Op::RSUM, t2, args[2].Operand, t2);
    if (keyword == Kw::CREARHORA)
        m_build->Emit(Op::CREAH, t2, none, t1);
    else
        m_build->Emit(days ? Op::SUMFEC : Op::SUMHOR, t2, TOperando::Integer(unit), t1);
    return result;
}

TExprValue TCompExpAri::ParseClassMark()
{
    // '@' takes a factor that must be an IntegerCoded study variable whose resolved variable has
    // class marks, and emits MARCA into a new temporary. Anything else is refused without a
    // message.
    Expect(tkAt, 40);
    TExprValue value = ParseFactor();
    MaterializeLogical(value);
    if (value.Type != ExprType::IntegerCoded || value.IsList || !IsStudyVariable(value.Operand))
        return Refused();
    const TVariable *variable = m_study->ResolveVariable(m_study->VariableAt(value.Operand.Value));
    if (!variable || !variable->HasClassMarks())
        return Refused();
    TExprValue result;
    result.Type = ExprType::Numeric;
    result.Operand = NewTemporary(3);
    m_build->Emit(Op::MARCA, value.Operand, TOperando::None(), result.Operand);
    return result;
}
