#pragma once

// TVariableExpAri ("expresión aritmética", computed variable): a value per record computed from an
// expression, and TComputation, which caches values during one request.

#include "model/kinds/SpecialCodeKind.h"
#include "model/kinds/Variable.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCompExpAri;
class TEstudi;
enum class TMissingCode : std::uint8_t;

// Wraps an expression as the statement its compiler reads: "RESULT:=" + text + ";".
QString ResultStatement(const QString &expression);

// The form in which an expression is compiled and stored: letters outside quotes in capitals,
// keywords in the internal (Spanish) language.
QString InternalExpression(const QString &text);

// One request for computed values, from the outermost request to its end. Cells do not change
// meanwhile, so a computed variable asked again for the same record (the executor asks for each
// special answer and then the number) answers from its last result instead of computing its
// inputs again: a chain of computed variables costs one computation per link, not five.
class TComputation
{
public:
    TComputation();
    ~TComputation();
    TComputation(const TComputation &) = delete;
    TComputation &operator=(const TComputation &) = delete;
    // The number of the request in progress; 0 when none is.
    static std::uint64_t Current();
};

// Arithmetic expression (kind 13): stores no values. Each record's value is computed from an
// expression over the other variables of the record by a compiler the variable owns; the
// expression is the variable's default value. For passes over all records the values can be
// cached.
class TVariableExpAri : public TWithSpecialCodes<TVariable, double>
{
public:
    // Bound to the study that holds the variable; with no study nothing compiles.
    TVariableExpAri(const QString &name, TEstudi *study);
    ~TVariableExpAri() override;

    std::uint8_t StatOptionA = 0;
    std::uint8_t StatOptionB = 0;
    std::uint8_t StatOptionC = 0;
    std::uint8_t StatOptionD = 0;
    // The study's weighting variable when the variable was made; carried in the file.
    std::int32_t StudyWeightIndex = -1;

    std::uint8_t GetKind() const override { return VarKind::ExpAri; }
    std::uint8_t GetValueKind() const override { return VarKind::ExpAri; }
    std::uint8_t GetExprClass() const override { return 8; }
    bool IsEnteredByUser() const override { return false; }
    bool IsInputKind() const override { return false; }
    bool HasStoredValues() const override { return false; }

    // Binds the variable and its compiler to a study.
    void SetStudy(TEstudi *study) override;
    const TCompExpAri &Compiler() const { return *m_compiler; }

    // True once an expression was accepted.
    bool Compiled() const { return m_compiled; }
    bool CacheOn() const { return m_cacheOn; }
    const QString &DisplayMask() const { return m_displayMask; }

    void SetDecimals(std::int32_t n) override;
    // An empty text changes nothing. A text that compiles becomes the expression; one that does
    // not leaves the expression, its code and Compiled as they were.
    void SetDefaultValue(const QString &text) override;
    // Compiles the expression again against the study's present variables (after a delete or a
    // move). When it no longer compiles the variable is reset to a new one's expression "0" and
    // the result is false, so that the caller reports it; its old code, bound to positions that
    // have changed, never runs again.
    bool RecompileExpression();

    // The record's value: 0 until an expression compiled; the cached value while the cache is
    // on; otherwise the expression computed on the record (record -1: the record being typed).
    // A missing result is -1e300, or the filtered or no-answer value when the expression's
    // inputs say so. An expression that needs its own value, directly or through others, gets
    // the missing result there.
    double GetValue(int record) const;
    // Special values as their signs ("-", "+", "&"; empty and missing results as an empty
    // text), others with the display mask or, while the codes are remapped, as the sign of the
    // code they equal. Widens the column to the text.
    QString GetValueText(int record) const override;
    // As GetValueText without the remapped codes.
    QString GetStoredText(int record) const override;
    std::optional<double> GetCellNumber(int record) const override { return GetValue(record); }
    void NoteTextShown(const QString &text, bool stored) override;

    bool IsFiltered(int record) const override;
    bool IsNs(int record) const override;
    bool IsNc(int record) const override;
    bool IsBlank(int record) const override;
    bool IsSpecial(int record) const override;
    QString GetCodeLabels(int record) const override;
    std::unique_ptr<TIntegerList> FindCodes(int record) const override;

    // The name (in capitals) occurs anywhere in the expression in capitals, and is not the
    // variable's own name.
    bool UsesName(const QString &name) const;
    // On: every record 0..n-1 is computed once (records the study does not select hold the
    // empty value) and served from the cache until it is switched off. Off keeps the cache's
    // memory for the next time it is switched on.
    void SetValueCache(bool on, int n);

    // The expression is written with the internal keywords whatever the interface language,
    // and read back into the interface language. The data flag has no effect.
    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;
    void LoadExtension(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;

private:
    // Compiles the expression text; false (and the compiler back on the code it held) when it
    // does not compile.
    bool CompileExpression(const QString &text);
    double ComputeValue(int record) const;
    // The missing value the inputs of the study's current record call for: filtered, no
    // answer or the missing result.
    double MissingValueOfCurrentRecord() const;
    // The missing value a code of TCompExpAri::GetMissingValueCode stands for.
    static double MissingValueOf(TMissingCode code);
    // Fills the cache of records 0..n-1 in one run over the selected records where each
    // record's computation stands alone (no state between records); false, and nothing
    // cached, when it cannot.
    bool ComputeSelectedInOneRun(int n);
    // Appends the values of a run's records (in increasing order, below n) to the cache, the
    // records skipped on the way (not selected) holding the empty value.
    // sources: the variables of the expression's inputs (nullptr for a name that is none).
    void CacheRunValues(const std::int32_t *records, const double *results, int count, int n,
                        const std::vector<const TVariable *> &sources);

    std::unique_ptr<TCompExpAri> m_compiler;
    // The expression as compiled: internal keywords, capitals outside quotes.
    QString m_internalText;
    bool m_compiled = false;
    bool m_cacheOn = false;
    QString m_displayMask = QStringLiteral("0.##");
    std::vector<double> m_valueCache;
    // Set while the value of a record is being computed.
    mutable bool m_busy = false;
    // The last value computed, with its record and request.
    mutable std::uint64_t m_memoComputation = 0;
    mutable int m_memoRecord = 0;
    mutable double m_memoValue = 0;
};
