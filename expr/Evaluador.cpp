// TEvaluador, the evaluator: compiling and running texts and stored code on the current study,
// scanning typed lists and ranges, and the record filter's condition.

#include "expr/Evaluador.h"

#include "expr/AnaLex.h"
#include "expr/CompExpAri.h"
#include "expr/EjeCodComp.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "model/kinds/Tipo.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <QStringList>

#include <cmath>
#include <exception>

namespace {

// The value reported when nothing was computed. It equals the open low bound of number ranges, so
// callers must tell a failure by the returned bool, not by this number.
constexpr double NoValue = -1e300;
// Open bounds of number ranges: "_5" gives -1e300 to 5, and "5_" gives 5 to 1e300.
constexpr double OpenLowNumber = -1e300;
constexpr double OpenHighNumber = 1e300;
const QChar RangeChar = QLatin1Char('_');
const QChar Quote = QLatin1Char('"');

// The text sep (one character in practice) at pos.
bool MatchText(const QString &text, int &pos, const QString &sep)
{
    // pos is 1-based, so a position just past the end, or an empty separator, never matches.
    if (sep.isEmpty() || pos < 1 || pos > text.size())
        return false;
    // Compares from the 0-based index pos - 1. For example, with text "1;2", pos 2 and sep ";", it
    // matches and pos becomes 3.
    if (!QStringView(text).mid(pos - 1).startsWith(sep))
        return false;
    pos += static_cast<int>(sep.size());
    return true;
}

// A range "a", "a_b", "_b" or "a_" read with scan; the bounds of type T.
template <class T, class Scan, class InOrder>
bool ScanRangeOf(const QString &text, int &pos, T &low, T &high, Scan scan, const T &openLow,
                 const T &openHigh, InOrder inOrder)
{
    // An empty text fails at once and leaves pos unchanged.
    if (text.isEmpty())
        return false;
    // Works on a copy, so pos moves only when a whole range was read.
    int p = pos;
    T first{};
    T second{};
    // With no leading value, only "_b" is left. For example, "_7" with ScanInteger: the scan fails
    // on '_', MatchChar takes it, then 7 is read, giving openLow to 7.
    if (!scan(text, p, first)) {
        if (!TEvaluador::MatchChar(text, p, RangeChar) || !scan(text, p, second))
            return false;
        low = openLow;
        high = second;
    } else if (!TEvaluador::MatchChar(text, p, RangeChar)) {
        low = first;
        high = first;
    } else {
        // A second cursor is used so that "a_" followed by something unreadable ends just after
        // the '_'. For example, "3_x" gives 3 to openHigh with the position on 'x'.
        int q = p;
        if (scan(text, q, second)) {
            // An out-of-order pair such as "9_3" refuses the whole range and leaves pos unchanged.
            if (!inOrder(first, second))
                return false;
            low = first;
            high = second;
            p = q;
        } else {
            low = first;
            high = openHigh;
        }
    }
    pos = p;
    return true;
}

// Up to count items read with scanItem, each but the last followed by the list separator.
template <class Item, class ScanItem>
bool ScanListOf(const QString &text, int &pos, int &count, std::vector<Item> &items,
                ScanItem scanItem)
{
    // The list separator comes from the settings read by TMisc, not a fixed character.
    const QString separator = TMisc::GetListSeparator();
    std::vector<Item> read;
    int p = pos;
    // count caps the items read. For example, "1;2;3" with count 2 reads 1, ";", 2 and ";", then
    // stops with pos on the '3' and count 2. A count of 0 or less reads nothing and fails.
    while (static_cast<int>(read.size()) < count) {
        Item item{};
        // A failed item ends the list, but the separator before it was already taken, so a
        // trailing separator belongs to the list.
        if (!scanItem(text, p, item))
            break;
        read.push_back(std::move(item));
        if (!MatchText(text, p, separator))
            break;
    }
    // When nothing was read, pos, count and items are left exactly as they were.
    if (read.empty())
        return false;
    count = static_cast<int>(read.size());
    items = std::move(read);
    pos = p;
    return true;
}

bool NumbersInOrder(double a, double b)
{
    // Equal bounds are accepted, so "5_5" is a valid range.
    return a <= b;
}

bool AnyOrder(double, double)
{
    // Used for times, where "22_2" is a range that runs past midnight.
    return true;
}

bool TextsInOrder(const QString &a, const QString &b)
{
    // Texts are ordered by the Cp1252 comparison, not by QString's own order. A result of 0 or
    // less means low does not come after high.
    return vexaldrin::CompareCp1252(a, b) <= 0;
}

double OpenLowDate()
{
    // The open low bound of dates is the first day of year 1.
    return vexaldrin::EncodeDate(1, 1, 1);
}

double OpenHighDate()
{
    // The open high bound of dates is the last day of year 3000.
    return vexaldrin::EncodeDate(3000, 12, 31);
}

double OpenHighTime()
{
    // The open high bound of times is the last millisecond of the day; the open low bound is 0.0,
    // midnight.
    return vexaldrin::EncodeTime(23, 59, 59, 999);
}

// The whole trimmed text is a list read by scanList with the capacity.
template <class Item, class ScanList>
bool IsWholeList(const QString &text, int capacity, ScanList scanList)
{
    // Trims a copy on both sides, so blanks around the list do not count against the whole-text
    // rule.
    QString trimmed = text;
    TrimLeftInPlace(trimmed);
    TrimRightInPlace(trimmed);
    int pos = 1;
    // count starts at the capacity, so a longer list stops early and leaves text unread.
    int count = capacity;
    std::vector<Item> items;
    // pos == size + 1 means every character was consumed. "1;2x" stops on the 'x' at position 4 of
    // 4, so it fails. An empty trimmed text fails because no item is read.
    return scanList(trimmed, pos, count, items) && pos == trimmed.size() + 1;
}

QString ConditionStatement(const QString &condition)
{
    // For example, "A>1" becomes "RESULT:=A>1;".
    return QStringLiteral("RESULT:=") + condition + QLatin1Char(';');
}

// Switches the value caches of the computed variables a condition names on for the life of the
// object, and off on every way out.
class ExpressionCacheScope
{
public:
    // Takes ownership of the variable list, so the same list is still at hand to switch the caches
    // off.
    ExpressionCacheScope(TEstudi &study, std::unique_ptr<TIntegerList> variables)
        : m_study(study), m_variables(std::move(variables))
    {
        m_study.SetExpressionCache(*m_variables, true);
    }
    // The destructor also runs on an early return or an exception during the run.
    ~ExpressionCacheScope() { m_study.SetExpressionCache(*m_variables, false); }
    // Copying is deleted so that the caches are switched off exactly once.
    ExpressionCacheScope(const ExpressionCacheScope &) = delete;
    ExpressionCacheScope &operator=(const ExpressionCacheScope &) = delete;

private:
    // A reference: the study must outlive the scope.
    TEstudi &m_study;
    std::unique_ptr<TIntegerList> m_variables;
};

// The record filter: "REG_ACT:=" + condition + ";" stores into the selection column, record by
// record, whether the condition is exactly 1 there.
class RecordFilterCondition final : public TRecordCondition
{
public:
    // The evaluator is bound to this study rather than following the current one.
    explicit RecordFilterCondition(TEstudi &study) : m_study(study), m_evaluator(study) {}

    bool Compile(const QString &condition) override
    {
        // The bare condition is kept for GetReferencedVariables; the full statement is what gets
        // compiled and run.
        m_condition = condition;
        m_statement = QStringLiteral("REG_ACT:=") + condition + QLatin1Char(';');
        // Both switches are set before compiling so that this compile logs its errors and refuses
        // trailing text. They also apply to a compiler made earlier.
        m_evaluator.KeepErrorLog();
        m_evaluator.RequireWholeText();
        m_compiled = m_evaluator.Compile(m_statement);
        return m_compiled;
    }

    QString ErrorLog() const override
    {
        const TCompExpAri *compiler = m_evaluator.Compiler();
        // Before any compile there is no compiler, so the log is empty.
        return compiler ? compiler->ErrorLog() : QString();
    }

    // Runs on the one record; the record's selection takes the value as well.
    bool Evaluate(int record, double &value) override
    {
        TCompExpAri *compiler = m_evaluator.Compiler();
        // Runs the code of the last Compile directly on the given record with rmGivenRecord.
        // TEvaluador::Run would always pass record 0.
        if (!m_compiled || !compiler || !compiler->Code().Run(record, TEjeCodComp::rmGivenRecord))
            return false;
        value = compiler->GetResult();
        return true;
    }

    bool SelectRecords(TEstudi &study) override
    {
        // Only the study this condition was made for is accepted; any other study is refused.
        if (!m_compiled || &study != &m_study)
            return false;
        // The caches stay on for the whole run over all records and go off when this method
        // returns.
        ExpressionCacheScope caches(m_study, m_evaluator.GetReferencedVariables(m_condition));
        double value = NoValue;
        // The value is not used; the return value tells whether the run finished. The code of
        // Compile is reused unless the study's generation changed since then.
        return m_evaluator.EvaluateWithProgress(m_statement, value, TEjeCodComp::rmAllRecords);
    }

private:
    TEstudi &m_study;
    TEvaluador m_evaluator;
    QString m_condition;
    QString m_statement;
    bool m_compiled = false;
};

} // namespace

// ---- evaluation -----------------------------------------------------------------------------

TEvaluador::TEvaluador() = default;

// A bound study is used as is; the default constructor leaves m_study null to follow the current
// study.
TEvaluador::TEvaluador(TEstudi &study) : m_study(&study) {}

TEvaluador::~TEvaluador() = default;

void TEvaluador::KeepErrorLog()
{
    // The flag is remembered so that a compiler made later by CompilerFor takes it too.
    m_keepErrorLog = true;
    if (m_compiler)
        m_compiler->SetLogSwitch(true);
}

void TEvaluador::RequireWholeText()
{
    // The flag is likewise kept for a compiler made later.
    m_wholeTextRequired = true;
    if (m_compiler)
        m_compiler->SetWholeTextRequired(true);
    // Code compiled before may have been read without its tail.
    m_compiled = false;
}

TEstudi *TEvaluador::Study() const
{
    // Null when no study is bound or current; every caller then returns false.
    return m_study ? m_study : CurrentStudy();
}

TCompExpAri &TEvaluador::CompilerFor(TEstudi &study)
{
    if (!m_compiler) {
        // Made lazily with an empty expression, taking the switches stored so far.
        m_compiler = std::make_unique<TCompExpAri>(&study, QString());
        m_compiler->SetLogSwitch(m_keepErrorLog);
        m_compiler->SetWholeTextRequired(m_wholeTextRequired);
    } else if (m_compiler->Study() != &study) {
        m_compiler->SetStudy(&study);
        m_compiled = false;
    }
    return *m_compiler;
}

bool TEvaluador::HoldsCodeFor(const QString &text, const TEstudi &study) const
{
    // Reuse needs the same study, the same structure generation and the exact same text. "A+1" and
    // "A + 1" are compiled separately.
    return m_compiled && m_compiler && m_compiler->Study() == &study && m_codeStudy == &study &&
           m_codeGeneration == study.Generation() && m_compiler->Expression() == text;
}

bool TEvaluador::CompileOn(TEstudi &study, const QString &text)
{
    if (HoldsCodeFor(text, study))
        return true;
    // Cleared before compiling, so a failed or throwing compile never leaves stale code marked
    // usable.
    m_compiled = false;
    TCompExpAri &compiler = CompilerFor(study);
    compiler.SetExpression(text);
    // The count rises even when the compile fails.
    ++m_compilations;
    try {
        // An exception from the compiler becomes a plain false.
        compiler.Compile();
    } catch (const std::exception &) {
        return false;
    }
    // The compiler can fail without throwing; Failed reports that case.
    if (compiler.Failed())
        return false;
    m_compiled = true;
    // Study and generation are recorded for HoldsCodeFor's later checks.
    m_codeStudy = &study;
    m_codeGeneration = study.Generation();
    return true;
}

bool TEvaluador::Run(int mode, double &value)
{
    // The executor reports a run it had to stop; the result is then no value.
    const bool ran = m_compiler->Code().Run(0, mode);
    // Called only after a successful compile or load, so m_compiler exists. The mode alone chooses
    // between every record and the current one.
    value = ran ? m_compiler->GetResult() : NoValue;
    return ran;
}

bool TEvaluador::Compile(const QString &text)
{
    TEstudi *study = Study();
    // Without a study, nothing is compiled and no compiler is made.
    return study && CompileOn(*study, text);
}

bool TEvaluador::Evaluate(const QString &text, double &value, int mode)
{
    // value is set first, so every failure path reports NoValue.
    value = NoValue;
    TEstudi *study = Study();
    if (!study)
        return false;
    // Progress is a lasting compiler setting, so it is set on every call, before CompileOn may
    // reuse the code.
    CompilerFor(*study).SetShowProgress(false);
    if (!CompileOn(*study, text))
        return false;
    return Run(mode, value);
}

bool TEvaluador::EvaluateWithProgress(const QString &text, double &value, int mode)
{
    TEstudi *study = Study();
    if (!study)
        return false;
    // A plain evaluation before may have switched the progress off.
    CompilerFor(*study).SetShowProgress(true);
    if (!CompileOn(*study, text))
        return false;
    // A local result is used so that the caller's value stays untouched on any failure, unlike
    // Evaluate.
    double result = NoValue;
    if (!Run(mode, result))
        return false;
    value = result;
    return true;
}

bool TEvaluador::EvaluateCondition(const QString &condition, bool &holds, int mode)
{
    double value = NoValue;
    const bool ok = Evaluate(ConditionStatement(condition), value, mode);
    // Only exactly 1.0 holds; 2, 0.999 or a failure do not.
    holds = ok && value == 1.0;
    return ok;
}

bool TEvaluador::EvaluateCode(const QByteArray &code, double &value, int mode)
{
    value = NoValue;
    TEstudi *study = Study();
    // Empty code fails before any reading.
    if (!study || code.isEmpty())
        return false;
    try {
        // This first reader only peeks at the stored text to decide on reuse. The loader gets a
        // fresh reader over the same bytes that starts from the beginning.
        vexaldrin::ByteReader header(code);
        QString text;
        if (!header.readString(text))
            return false;
        TCompExpAri &compiler = CompilerFor(*study);
        compiler.SetShowProgress(false);
        // The same reuse rule as for typed texts: same stored text, study and generation.
        if (!HoldsCodeFor(text, *study)) {
            m_compiled = false;
            // Loads are counted together with compilations.
            ++m_compilations;
            vexaldrin::ByteReader stream(code);
            if (!compiler.LoadFromStream(stream))
                return false;
            m_compiled = true;
            m_codeStudy = study;
            m_codeGeneration = study->Generation();
        }
        return Run(mode, value);
    } catch (const std::exception &) {
        return false;
    }
}

bool TEvaluador::EvaluateCodeCondition(const QByteArray &code, bool &holds, int mode)
{
    double value = NoValue;
    const bool ok = EvaluateCode(code, value, mode);
    // Holds only for a result of exactly 1.0 after a successful run.
    holds = ok && value == 1.0;
    return ok;
}

std::uint8_t TEvaluador::GetResultType() const
{
    // Before any compiler exists, the type is the error type.
    return m_compiler ? m_compiler->ResultType() : ExprType::Error;
}

std::unique_ptr<TIntegerList> TEvaluador::GetReferencedVariables(const QString &text) const
{
    // A list is always returned: empty for an empty text or when there is no study.
    auto list = std::make_unique<TIntegerList>();
    const TEstudi *study = Study();
    if (text.isEmpty() || !study)
        return list;
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(text + QLatin1Char(' '));
    lexer.NextToken();
    // Every token takes at least one character; the bound only guards against a lexer that
    // would stop advancing.
    for (qsizetype tokens = 0; lexer.Token() != tkEnd && tokens <= text.size() + 1; ++tokens) {
        // Identifiers and text tokens are both looked up, so a quoted variable name counts too.
        // Each mention adds its index again: "A+A" gives A's index twice.
        if (lexer.Token() == tkIdentifier || lexer.Token() == tkText) {
            int index = -1;
            int operandClass = 0;
            if (study->FindVariable(lexer.TokenText(), index, operandClass) && index >= 0)
                list->Add(index);
        }
        lexer.NextToken();
    }
    return list;
}

bool CheckCondition(const QString &condition, bool &holds)
{
    holds = false;
    // A fresh evaluator on the current study. The Evaluate below reuses the code Compile just
    // made, since the text and the study match.
    TEvaluador evaluator;
    evaluator.RequireWholeText();
    const QString statement = ConditionStatement(condition);
    // A text of another type is no condition, even when it computes.
    if (!evaluator.Compile(statement) || evaluator.GetResultType() != ExprType::Logical)
        return false;
    double value = NoValue;
    if (!evaluator.Evaluate(statement, value, TEjeCodComp::rmCurrentRecord))
        return false;
    // Holds only when the value is exactly 1.
    holds = value == 1.0;
    return true;
}

bool CheckStoredCondition(const QByteArray &code, bool &holds)
{
    TEvaluador evaluator;
    // A fresh evaluator each call, so the code is always loaded from the stream.
    return evaluator.EvaluateCodeCondition(code, holds, TEjeCodComp::rmCurrentRecord);
}

std::unique_ptr<TRecordCondition> NewRecordFilterCondition(TEstudi &study)
{
    // The caller owns the new condition.
    return std::make_unique<RecordFilterCondition>(study);
}

// ---- scanners -------------------------------------------------------------------------------

bool TEvaluador::MatchChar(const QString &text, int &pos, QChar ch)
{
    // pos is 1-based; the character compared is text.at(pos - 1).
    if (pos < 1 || pos > text.size() || text.at(pos - 1) != ch)
        return false;
    ++pos;
    return true;
}

bool TEvaluador::ScanDigit(const QString &text, int &pos, int &digit)
{
    digit = 0;
    if (pos < 1 || pos > text.size() || !TTipo::IsDigit(text.at(pos - 1)))
        return false;
    // For example, '7' gives 7.
    digit = text.at(pos - 1).unicode() - '0';
    ++pos;
    return true;
}

bool TEvaluador::ScanNatural(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    int digit = 0;
    double accumulated = 0;
    if (!ScanDigit(text, p, digit))
        return false;
    do {
        // Accumulates in a double, so long runs do not overflow. "305" goes 3, 30, 305.
        accumulated = accumulated * 10 + digit;
    } while (ScanDigit(text, p, digit));
    // A run of digits long enough to overflow to infinity is refused.
    if (!std::isfinite(accumulated))
        return false;
    value = accumulated;
    pos = p;
    return true;
}

bool TEvaluador::ScanInteger(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    // The '-' is taken only on the copy, so "-x" fails and leaves pos where it was.
    const bool negative = MatchChar(text, p, QLatin1Char('-'));
    double natural = 0;
    if (!ScanNatural(text, p, natural))
        return false;
    value = negative ? -natural : natural;
    pos = p;
    return true;
}

bool TEvaluador::ScanReal(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    const bool negative = MatchChar(text, p, QLatin1Char('-'));
    double integerPart = 0;
    if (!ScanInteger(text, p, integerPart))
        return false;
    double result = integerPart;
    const QString separator = TMisc::GetDecimalSeparator();
    // A decimal part starts only with the separator from the settings followed by at least one
    // digit. "3," with a comma separator fails entirely rather than giving 3.
    if (!separator.isEmpty() && QStringView(text).mid(p - 1).startsWith(separator)) {
        const int first = p + static_cast<int>(separator.size());
        int q = first;
        int digit = 0;
        while (ScanDigit(text, q, digit)) {
        }
        if (q == first)
            return false;
        // The decimal value is read as one text, as the locale writes it, so that it rounds
        // exactly as any other real typed by the user. That needs the integer part in plain
        // digits: a longer one cannot carry decimals.
        const QString integerText = vexaldrin::FloatToStr(std::fabs(integerPart));
        // A large integer part is written with an exponent, which holds non-digits, so it is
        // refused.
        for (QChar c : integerText) {
            if (!TTipo::IsDigit(c))
                return false;
        }
        double unsignedValue = 0;
        // For example, "-12,5" with a comma separator: the '-' is taken here, the integer part 12
        // is read, and "12,5" converts to 12.5, giving -12.5.
        if (!vexaldrin::TryStrToFloat(integerText + separator + text.mid(first - 1, q - first),
                                      unsignedValue))
            return false;
        // The sign of the integer part is put back after the absolute value was converted.
        result = std::signbit(integerPart) ? -unsignedValue : unsignedValue;
        p = q;
    }
    value = negative ? -result : result;
    pos = p;
    return true;
}

bool TEvaluador::ScanDate(const QString &text, int &pos, double &date)
{
    date = 0;
    // The date separator comes from the settings; it is needed between fields but not before the
    // first.
    const QString separator = TMisc::GetDateSeparator();
    int p = pos;
    double parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !MatchText(text, p, separator))
            return false;
        const int partStart = p;
        if (!ScanNatural(text, p, parts[i]))
            return false;
        // The digit count lets FullYear tell "05" from "2005".
        digits[i] = p - partStart;
        // No field of a valid date has more than four digits; a larger number is refused here
        // rather than wrapped into a smaller one.
        if (parts[i] > 65535)
            return false;
    }
    const QString order = TMisc::GetDateOrder();
    int day = 0;
    int month = 0;
    int year = 0;
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        // An order letter D is the day and M the month; any other letter, or a missing one, is the
        // year. With order "DMA" and separator "/", "3/4/05" gives day 3, month 4 and year 2005.
        const QChar letter = i < order.size() ? order.at(i) : QLatin1Char('A');
        const int value = static_cast<int>(parts[i]);
        if (letter == QLatin1Char('D')) {
            day = value;
        } else if (letter == QLatin1Char('M')) {
            month = value;
        } else {
            year = value;
            yearDigits = digits[i];
        }
    }
    year = vexaldrin::FullYear(year, yearDigits);
    double encoded = 0;
    // IsValidDate refuses impossible dates such as 31 April. The casts to 16 bits cannot wrap,
    // because each part was checked to be at most 65535.
    if (!TMisc::IsValidDate(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
                            static_cast<std::uint16_t>(year)) ||
        !vexaldrin::TryEncodeDate(year, month, day, encoded))
        return false;
    date = encoded;
    pos = p;
    return true;
}

bool TEvaluador::ScanTime(const QString &text, int &pos, double &time)
{
    time = 0;
    const QString separator = TMisc::GetTimeSeparator();
    int p = pos;
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    if (!ScanNatural(text, p, hours))
        return false;
    // A separator belongs to the time only with the number after it.
    int q = p;
    if (MatchText(text, q, separator) && ScanNatural(text, q, minutes)) {
        p = q;
        // "14:30" gives 14 hours and 30 minutes. "14:" gives 14 alone, with the position left on
        // the ':'.
        if (MatchText(text, q, separator) && ScanNatural(text, q, seconds))
            p = q;
    }
    // "24" and "23:60" are refused.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;
    double encoded = 0;
    // Milliseconds are always 0.
    if (!vexaldrin::TryEncodeTime(static_cast<int>(hours), static_cast<int>(minutes),
                                  static_cast<int>(seconds), 0, encoded))
        return false;
    time = encoded;
    pos = p;
    return true;
}

bool TEvaluador::ScanChar(const QString &text, int &pos, QChar &ch)
{
    // The double quote ends a run of characters; blanks and every other character are accepted.
    if (pos < 1 || pos > text.size() || text.at(pos - 1) == Quote)
        return false;
    ch = text.at(pos - 1);
    ++pos;
    return true;
}

bool TEvaluador::ScanChars(const QString &text, int &pos, QString &chars)
{
    int p = pos;
    QChar c;
    if (!ScanChar(text, p, c))
        return false;
    while (ScanChar(text, p, c)) {
    }
    // chars is the text from pos up to the first quote or the end of the text, at least one
    // character long.
    chars = text.mid(pos - 1, p - pos);
    pos = p;
    return true;
}

bool TEvaluador::ScanQuotedString(const QString &text, int &pos, QString &value)
{
    int p = pos;
    QString inner;
    // An empty "" is refused because ScanChars needs one character; there is no way to put a quote
    // inside.
    if (!MatchChar(text, p, Quote) || !ScanChars(text, p, inner) || !MatchChar(text, p, Quote))
        return false;
    value = inner;
    pos = p;
    return true;
}

bool TEvaluador::ScanIntegerRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanInteger, OpenLowNumber, OpenHighNumber,
                               &NumbersInOrder);
}

bool TEvaluador::ScanRealRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanReal, OpenLowNumber, OpenHighNumber,
                               &NumbersInOrder);
}

bool TEvaluador::ScanDateRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanDate, OpenLowDate(), OpenHighDate(),
                               &NumbersInOrder);
}

bool TEvaluador::ScanTimeRange(const QString &text, int &pos, double &low, double &high)
{
    return ScanRangeOf<double>(text, pos, low, high, &ScanTime, 0.0, OpenHighTime(), &AnyOrder);
}

bool TEvaluador::ScanStringRange(const QString &text, int &pos, QString &low, QString &high)
{
    // Open text bounds are the empty text below and the text of Cp1252 character 255 above.
    return ScanRangeOf<QString>(text, pos, low, high, &ScanQuotedString, QString(),
                                QString(vexaldrin::CharFromCp1252(255)), &TextsInOrder);
}

bool TEvaluador::ScanIntegerList(const QString &text, int &pos, int &count,
                                 std::vector<double> &values)
{
    return ScanListOf(text, pos, count, values, &ScanInteger);
}

namespace {

template <bool (*Scan)(const QString &, int &, double &, double &)>
bool ScanValueRange(const QString &text, int &pos, TValueRange &range)
{
    // Lets ScanListOf fill a TValueRange, with the range scanner chosen by the template argument.
    return Scan(text, pos, range.Low, range.High);
}

bool ScanTextRange(const QString &text, int &pos, TStringRange &range)
{
    return TEvaluador::ScanStringRange(text, pos, range.Low, range.High);
}

} // namespace

bool TEvaluador::ScanIntegerRangeList(const QString &text, int &pos, int &count,
                                      std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanIntegerRange>);
}

bool TEvaluador::ScanRealRangeList(const QString &text, int &pos, int &count,
                                   std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanRealRange>);
}

bool TEvaluador::ScanDateRangeList(const QString &text, int &pos, int &count,
                                   std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanDateRange>);
}

bool TEvaluador::ScanTimeRangeList(const QString &text, int &pos, int &count,
                                   std::vector<TValueRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanValueRange<&ScanTimeRange>);
}

bool TEvaluador::ScanStringRangeList(const QString &text, int &pos, int &count,
                                     std::vector<TStringRange> &ranges)
{
    return ScanListOf(text, pos, count, ranges, &ScanTextRange);
}

bool TEvaluador::ParseCodeList(const QString &text, std::unique_ptr<TIntegerList> &list)
{
    // The list is replaced at once, so on a failure the caller keeps the codes read before the bad
    // item.
    list = std::make_unique<TIntegerList>();
    const QString separator = TMisc::GetListSeparator();
    // With no separator set, the whole text is one item.
    const QStringList items = separator.isEmpty() ? QStringList{text} : text.split(separator);
    for (const QString &item : items) {
        int code = 0;
        // The symbol items match only exactly; "+ " with a blank goes to TryStrToInt instead.
        if (item == QLatin1String("&"))
            code = -4;
        else if (item == QLatin1String("+"))
            code = -3;
        else if (item == QLatin1String("-"))
            code = -5;
        else if (!vexaldrin::TryStrToInt(item, code))
            return false;
        // Repeated codes are dropped, keeping their first place: "1;2;1" gives 1 and 2.
        if (list->IndexOf(code) < 0)
            list->Add(code);
    }
    return true;
}

bool IsIntegerRangeList(const QString &text)
{
    // A list longer than the capacity leaves text unread, so the check fails.
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanIntegerRangeList);
}

bool IsRealRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanRealRangeList);
}

bool IsDateRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanDateRangeList);
}

bool IsTimeRangeList(const QString &text)
{
    return IsWholeList<TValueRange>(text, 1024, &TEvaluador::ScanTimeRangeList);
}

bool IsStringRangeList(const QString &text)
{
    return IsWholeList<TStringRange>(text, 512, &TEvaluador::ScanStringRangeList);
}

bool ParseIntegerList(const QString &text, TIntegerList &list)
{
    list.Clear();
    // An empty text is an empty list and succeeds.
    if (text.isEmpty())
        return true;
    // Always split on ';', whatever the list separator in the settings.
    const QStringList parts = text.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Only the empty part after a final ';' is skipped: "1;2;" gives 1 and 2. Any other empty
        // part is passed to TryStrToInt.
        if (i == parts.size() - 1 && parts.at(i).isEmpty())
            break;
        int value = 0;
        if (!vexaldrin::TryStrToInt(parts.at(i), value))
            return false;
        list.Add(value);
    }
    return true;
}
