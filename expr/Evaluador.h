#pragma once

// TEvaluador ("evaluador", evaluator): expressions and conditions evaluated for the rest of the
// program, the scanners of typed value lists and ranges, and the record filter's evaluator.

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCompExpAri;
class TEstudi;
class TIntegerList;
class TRecordCondition;

// One range of numbers, dates or times; the open bounds are the scanner's extreme values.
struct TValueRange
{
    double Low = 0;
    double High = 0;
};

// One range of texts; the open bounds are the empty text and the text of character 255.
struct TStringRange
{
    QString Low;
    QString High;
};

// Evaluates expressions for the rest of the program and reads the value lists and ranges that
// users type. The scanners take a 1-based position in the text and advance it only on success;
// they never raise for bad input.
class TEvaluador
{
public:
    // Evaluates on the current study, following it when another study becomes current.
    TEvaluador();
    // Evaluates on the given study, which must outlive the evaluator.
    explicit TEvaluador(TEstudi &study);
    ~TEvaluador();
    TEvaluador(const TEvaluador &) = delete;
    TEvaluador &operator=(const TEvaluador &) = delete;

    // Compiles the statement text unless the code held was made from the same text (exactly:
    // case and blanks count) on the same study since its last change of structure, then runs
    // it in the mode (0 every record, 2 the current record) without progress. False when the
    // text does not compile or the run fails; value is then -1e300. value is the run result.
    bool Evaluate(const QString &text, double &value, int mode);
    // As Evaluate, with the progress shown for runs over the records; value is set only when
    // the code ran.
    bool EvaluateWithProgress(const QString &text, double &value, int mode);
    // Evaluates "RESULT:=" + condition + ";"; the condition holds when the result is exactly 1.
    // A condition that fails does not hold.
    bool EvaluateCondition(const QString &condition, bool &holds, int mode);
    // Runs stored code: the stream form of a compiled statement (int32 length and text, then
    // the code). The code held is reused while the stored text is the one it was loaded or
    // compiled from, on the same study and structure. False for an empty or damaged stream, or
    // a failed run.
    bool EvaluateCode(const QByteArray &code, double &value, int mode);
    bool EvaluateCodeCondition(const QByteArray &code, bool &holds, int mode);
    // Compiles the statement text as Evaluate does, without running it; false when it does not
    // compile.
    bool Compile(const QString &text);
    // The result type of the last compilation (2 logical, 9 error); 9 before any.
    std::uint8_t GetResultType() const;
    // The study variables that the expression text names, by index, in the order named and
    // once per mention; a quoted name counts as well.
    std::unique_ptr<TIntegerList> GetReferencedVariables(const QString &text) const;
    // Keeps the error lines of the compilations from now on (TCompExpAri::ErrorLog).
    void KeepErrorLog();
    // From now on a text compiles only when nothing but ";" and blanks follows its statement
    // (TCompExpAri::SetWholeTextRequired): for the texts a user types.
    void RequireWholeText();
    // The compiler, nullptr before the first evaluation.
    TCompExpAri *Compiler() const { return m_compiler.get(); }
    // Texts compiled and stored codes loaded so far.
    int CompilationCount() const { return m_compilations; }

    // The character ch at pos.
    static bool MatchChar(const QString &text, int &pos, QChar ch);
    // One decimal digit.
    static bool ScanDigit(const QString &text, int &pos, int &digit);
    // One or more digits; false also when the run is too long for a double.
    static bool ScanNatural(const QString &text, int &pos, double &value);
    // An optional "-" and a natural.
    static bool ScanInteger(const QString &text, int &pos, double &value);
    // An optional "-", an integer, then optionally the decimal separator and one or more digits.
    // False when the integer part has too many digits to carry a decimal part.
    static bool ScanReal(const QString &text, int &pos, double &value);
    // Three naturals joined by the date separator, placed by the date order; two-digit years
    // are taken to 1950-2049. Gives the day count of a valid date.
    static bool ScanDate(const QString &text, int &pos, double &date);
    // Hours, optionally ":" minutes, then optionally ":" seconds; gives the fraction of a day.
    static bool ScanTime(const QString &text, int &pos, double &time);
    // One character other than the double quote.
    static bool ScanChar(const QString &text, int &pos, QChar &ch);
    // One or more characters other than the double quote.
    static bool ScanChars(const QString &text, int &pos, QString &chars);
    // A double quote, one or more other characters and a double quote; gives the inner text.
    static bool ScanQuotedString(const QString &text, int &pos, QString &value);

    // Ranges: "a", "a_b", "_b" (open below) or "a_" (open above). Integers, reals, dates and
    // texts need a <= b; times may run past midnight, so any order is taken.
    static bool ScanIntegerRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanRealRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanDateRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanTimeRange(const QString &text, int &pos, double &low, double &high);
    static bool ScanStringRange(const QString &text, int &pos, QString &low, QString &high);

    // Lists joined by the list separator. count gives the most items to read and comes back as
    // the number read; the scan stops at an item that cannot be read or a missing separator,
    // and a final separator is taken with the list. False (nothing changed) when no item could
    // be read.
    static bool ScanIntegerList(const QString &text, int &pos, int &count,
                                std::vector<double> &values);
    static bool ScanIntegerRangeList(const QString &text, int &pos, int &count,
                                     std::vector<TValueRange> &ranges);
    static bool ScanRealRangeList(const QString &text, int &pos, int &count,
                                  std::vector<TValueRange> &ranges);
    static bool ScanDateRangeList(const QString &text, int &pos, int &count,
                                  std::vector<TValueRange> &ranges);
    static bool ScanTimeRangeList(const QString &text, int &pos, int &count,
                                  std::vector<TValueRange> &ranges);
    static bool ScanStringRangeList(const QString &text, int &pos, int &count,
                                    std::vector<TStringRange> &ranges);

    // The codes of a multiple-response value: items joined by the list separator, "+" -3,
    // "&" -4, "-" -5, any other an integer; each code once. A new list is always made; false
    // at the first item that is not a code (an empty one included), keeping the codes before it.
    static bool ParseCodeList(const QString &text, std::unique_ptr<TIntegerList> &list);

private:
    TEstudi *Study() const;
    // The compiler, made on first use and bound to the study evaluated on.
    TCompExpAri &CompilerFor(TEstudi &study);
    // The code held was made from the statement text on the study as it is now.
    bool HoldsCodeFor(const QString &text, const TEstudi &study) const;
    bool CompileOn(TEstudi &study, const QString &text);
    bool Run(int mode, double &value);

    TEstudi *m_study = nullptr; // nullptr: the current study
    std::unique_ptr<TCompExpAri> m_compiler;
    bool m_compiled = false;
    const TEstudi *m_codeStudy = nullptr;
    std::uint64_t m_codeGeneration = 0;
    int m_compilations = 0;
    bool m_keepErrorLog = false;
    bool m_wholeTextRequired = false;
};

// "RESULT:=" + condition + ";" compiles to a logical value on the current study; holds tells
// whether it is exactly 1 on the current record. False when it does not compile to a logical
// value, when anything but ";" and blanks follows the condition, or when its run fails. The
// check of a condition the user types.
bool CheckCondition(const QString &condition, bool &holds);
// Stored code (as EvaluateCode takes it) run on the current record of the current study.
bool CheckStoredCondition(const QByteArray &code, bool &holds);

// The record filter's condition: "REG_ACT:=" + condition + ";" run once over every record of
// the study, with the values of the arithmetic-expression variables it names cached for the
// run. The condition is one the user typed: anything but ";" and blanks after it is refused.
// The programs install it for their run:
//     TScopedRecordConditionFactory recordFilter(&NewRecordFilterCondition);
std::unique_ptr<TRecordCondition> NewRecordFilterCondition(TEstudi &study);

// Whole-text checks of typed value lists: blanks and control characters around the text are
// ignored, and the list must take up all the rest.
bool IsIntegerRangeList(const QString &text); // up to 1024 ranges
bool IsRealRangeList(const QString &text);    // up to 1024 ranges
bool IsDateRangeList(const QString &text);    // up to 1024 ranges
bool IsTimeRangeList(const QString &text);    // up to 1024 ranges
bool IsStringRangeList(const QString &text);  // up to 512 ranges

// The integers of a ";" list into list (emptied first). A final ";" is allowed; false at the
// first part that is not an integer, keeping the integers before it. An empty text is an empty
// list.
bool ParseIntegerList(const QString &text, TIntegerList &list);
