// The executor's statistics: the column statistics of a variable over the selected records,
// plain or under a condition, kept in a cache per run, and the factory of the record
// conditions the conditional statistics evaluate.

#include "expr/EjeCodComp.h"

#include "expr/CompExpAri.h"
#include "expr/OpcodeSemantics.h"

#include <cmath>
#include <exception>
#include <vector>

using namespace executor;

namespace {

// A condition compiled on a compiler of its own as "RESULT:=" + condition + ";" and run on one
// record at a time.
class CompiledCondition final : public TRecordCondition
{
public:
    explicit CompiledCondition(TEstudi &study) : m_compiler(&study, QString())
    {
        m_compiler.SetShowProgress(false);
    }
    bool Compile(const QString &condition) override
    {
        m_compiler.SetExpression(QStringLiteral("RESULT:=") + condition + QLatin1Char(';'));
        m_compiler.Compile();
        return !m_compiler.Failed() && m_compiler.ResultType() == ExprType::Logical;
    }
    bool Evaluate(int record, double &value) override
    {
        if (!m_compiler.Code().Run(record, TEjeCodComp::rmGivenRecord))
            return false;
        value = m_compiler.GetResult();
        return true;
    }

private:
    TCompExpAri m_compiler;
};

TRecordConditionFactory DefaultStatisticsConditionFactory()
{
    return [](TEstudi &study) {
        return std::unique_ptr<TRecordCondition>(std::make_unique<CompiledCondition>(study));
    };
}

TRecordConditionFactory &StatisticsConditionFactory()
{
    static TRecordConditionFactory factory = DefaultStatisticsConditionFactory();
    return factory;
}

} // namespace

TRecordConditionFactory SetStatisticsConditionFactory(TRecordConditionFactory factory)
{
    return std::exchange(StatisticsConditionFactory(),
                         factory ? std::move(factory) : DefaultStatisticsConditionFactory());
}

int TEjeCodComp::FindCachedStatistics(std::int32_t variable, const QString &condition) const
{
    for (std::size_t i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].Variable == variable && m_cache[i].Condition == condition)
            return static_cast<int>(i);
    return -1;
}

namespace {

// The variable's number in the study's current record, when it is one the statistics take:
// special answers and missing values stay out.
bool TakenNumber(TEstudi &study, std::int32_t variable, double &value)
{
    if (study.IsCurrentCellSpecial(variable))
        return false;
    value = study.GetCurrentCellNumber(variable);
    return value > NoValue;
}

// First pass: the count, sum, maximum and minimum of the variable's numbers on each selected
// record where the condition holds (on every selected record when there is none). A condition
// that cannot be evaluated on a record does not hold there. With a condition, the records
// taken are marked in `taken` (one bit per record), so that the second pass need not evaluate
// it again.
void AddSelectedRecords(TEstudi &study, std::int32_t variable, TRecordCondition *test,
                        TEstadisticas &entry, std::vector<bool> &taken)
{
    TCurrentRecordRestorer keeper(study);
    const int records = study.RecordCount();
    if (test)
        taken.assign(static_cast<std::size_t>(records), false);
    for (int record = 0; record < records; ++record) {
        if (!study.IsRecordSelected(record))
            continue;
        study.SetCurrentRecord(record);
        if (test) {
            double value = NoValue;
            bool evaluated = false;
            try {
                evaluated = test->Evaluate(record, value);
            } catch (const std::exception &) {
                evaluated = false;
            }
            study.SetCurrentRecord(record);
            if (!evaluated || value != 1)
                continue;
        }
        double value = 0;
        if (!TakenNumber(study, variable, value))
            continue;
        if (test)
            taken[static_cast<std::size_t>(record)] = true;
        entry.Count += 1;
        entry.Sum += value;
        if (value > entry.Maximum)
            entry.Maximum = value;
        if (value < entry.Minimum)
            entry.Minimum = value;
    }
}

// Second pass, over the column itself rather than a copy of it: the deviations from the mean of
// the same numbers in the same order, for the standard deviation and the corrected mean. Equal
// values have no deviation.
void FinishStatistics(TEstudi &study, std::int32_t variable, bool conditional,
                      const std::vector<bool> &taken, TEstadisticas &entry)
{
    if (entry.Count <= 0)
        return;
    entry.Mean = entry.Sum / entry.Count;
    if (entry.Maximum == entry.Minimum) {
        entry.StdDev = 0;
        entry.CorrectedMean = entry.Maximum;
        return;
    }
    TDeviationSums deviations(entry.Count, entry.Sum);
    TCurrentRecordRestorer keeper(study);
    const int records = conditional ? static_cast<int>(taken.size()) : study.RecordCount();
    for (int record = 0; record < records; ++record) {
        if (conditional ? !taken[static_cast<std::size_t>(record)]
                        : !study.IsRecordSelected(record))
            continue;
        study.SetCurrentRecord(record);
        double value = 0;
        if (TakenNumber(study, variable, value))
            deviations.Add(value);
    }
    const double variance = deviations.Variance();
    entry.StdDev = variance <= NoValue ? NoValue : std::sqrt(variance);
    entry.CorrectedMean = deviations.CorrectedMean();
}

double PickStatistic(std::uint8_t opcode, const TEstadisticas &entry)
{
    if (entry.Count <= 0)
        return NoValue;
    switch (opcode) {
    case Op::VMEDIA:
    case Op::CMEDIA: return entry.Mean;
    case Op::VSUMA:
    case Op::CSUMA: return entry.Sum;
    case Op::VMAX:
    case Op::CMAX: return entry.Maximum;
    case Op::VMIN:
    case Op::CMIN: return entry.Minimum;
    case Op::VDESV:
    case Op::CDESV: return entry.StdDev;
    case Op::VVARI:
    case Op::CVARI: return entry.StdDev <= NoValue ? NoValue : entry.StdDev * entry.StdDev;
    default: return NoValue;
    }
}

} // namespace

int TEjeCodComp::ComputeColumnStatistics(std::int32_t variable)
{
    TEstadisticas entry;
    entry.Variable = variable;
    std::vector<bool> taken;
    AddSelectedRecords(*m_study, variable, nullptr, entry, taken);
    FinishStatistics(*m_study, variable, false, taken, entry);
    m_cache.push_back(std::move(entry));
    return static_cast<int>(m_cache.size()) - 1;
}

int TEjeCodComp::ComputeConditionalStatistics(std::int32_t variable, const QString &condition)
{
    TEstudi &study = *m_study;
    TEstadisticas entry;
    entry.Variable = variable;
    entry.Condition = condition.isEmpty() ? QStringLiteral("True") : condition;

    std::unique_ptr<TRecordCondition> test;
    bool usable = condition.isEmpty();
    if (!usable) {
        const TRecordConditionFactory &factory = StatisticsConditionFactory();
        try {
            test = factory ? factory(study) : nullptr;
            usable = test && test->Compile(condition);
        } catch (const std::exception &) {
            usable = false;
        }
    }
    std::vector<bool> taken;
    if (usable)
        AddSelectedRecords(study, variable, test.get(), entry, taken);
    // A condition that cannot be evaluated is kept too, so that it is not tried on every record.
    FinishStatistics(study, variable, test != nullptr, taken, entry);
    m_cache.push_back(std::move(entry));
    return static_cast<int>(m_cache.size()) - 1;
}

double TEjeCodComp::ColumnStatistic(const TPreparedInstruction &instruction, double x)
{
    if (!instruction.First.Study)
        return NoValue;
    const std::int32_t variable = instruction.First.Symbol->Key;
    int index = FindCachedStatistics(variable, QString());
    if (index < 0)
        index = ComputeColumnStatistics(variable);
    const TEstadisticas &entry = m_cache[static_cast<std::size_t>(index)];
    if (instruction.Opcode != Op::VALORZ1)
        return PickStatistic(instruction.Opcode, entry);
    if (entry.Count <= 0 || entry.StdDev == 0 || entry.StdDev <= NoValue)
        return NoValue;
    return (x - entry.CorrectedMean) / entry.StdDev;
}

double TEjeCodComp::ConditionalStatistic(const TPreparedInstruction &instruction)
{
    // A temporary names no column of the study.
    if (!instruction.First.Study)
        return NoValue;
    const std::int32_t variable = instruction.First.Symbol->Key;
    const QString &condition = instruction.Second.Text;
    int index =
        FindCachedStatistics(variable, condition.isEmpty() ? QStringLiteral("True") : condition);
    if (index < 0)
        index = ComputeConditionalStatistics(variable, condition);
    return PickStatistic(instruction.Opcode, m_cache[static_cast<std::size_t>(index)]);
}
