// The executor's run loop: runs the checked and bound code over the records asked for, record
// by record or a block of records at a time, and stores each record's result.

#include "expr/EjeCodComp.h"

#include "expr/OpcodeSemantics.h"
#include "model/support/BarPro.h"
#include "model/support/MessageTable.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>

using namespace executor;

namespace {

constexpr int RecordsPerProgressStep = 25;

} // namespace

TEjeCodComp::TEjeCodComp(TEstudi *study) : TCodComp(study) {}

TEjeCodComp::~TEjeCodComp() = default;

// ---- the run ---------------------------------------------------------------------------------

bool TEjeCodComp::Run(std::int32_t record, std::int32_t mode)
{
    TReentryGuard guard(m_running);
    if (!guard.Entered())
        return false;
    m_runResult = NoValue;
    if (mode < rmAllRecords || mode > rmGivenRecord || !PrepareCode())
        return false;
    RefreshBindings();
    TEstudi &study = *m_study;

    const bool overRecords = mode == rmAllRecords || mode == rmSelectedRecords;
    const int recordCount = overRecords ? study.RecordCount() : 0;
    switch (mode) {
    case rmAllRecords:
    case rmSelectedRecords: m_record = NextRecord(mode, -1, recordCount); break;
    case rmCurrentRecord: m_record = study.CurrentRecord(); break;
    default:
        // Storing the result at a record past the end would pad every column up to it. A
        // negative record is the one being typed (the entry rows), which has no place yet.
        if (record >= study.RecordCount())
            return false;
        m_record = record;
        break;
    }
    if (overRecords && m_record < 0)
        return true;

    m_lastStored = 0;
    m_lastGroupValue = NoValue;
    m_lastGroupText.clear();
    if (!KeepStatistics() || !m_cacheExists) {
        m_cache.clear();
        m_cacheExists = true;
    }
    struct CacheRelease
    {
        TEjeCodComp &code;
        ~CacheRelease()
        {
            if (!code.KeepStatistics()) {
                code.m_cache.clear();
                code.m_cacheExists = false;
            }
        }
    } cacheRelease{*this};

    std::optional<TBarProGuard> progress;
    if (ShowProgress() && overRecords) {
        const int total = mode == rmAllRecords ? recordCount : study.SelectedCount();
        progress.emplace(LoadMessageText(MessageId::ComputingValues),
                         total / RecordsPerProgressStep);
    }

    try {
        if (overRecords && BlocksUsable())
            return RunInBlocks(mode, recordCount, progress.has_value());
        for (int done = 0;; ++done) {
            BindSymbols();
            if (!ExecuteInstructions())
                return false;
            if (progress && done % RecordsPerProgressStep == 0)
                TformBarPro::StepIt();
            if (!overRecords)
                break;
            m_record = NextRecord(mode, m_record, recordCount);
            if (m_record < 0)
                break;
        }
    } catch (const std::exception &) {
        // A cell the study could not read or write ends the run as failed.
        return false;
    }
    m_runResult = m_variables.front().Number;
    return true;
}

bool TEjeCodComp::BlocksUsable() const
{
    return m_blockRunnable &&
           (m_stepLimit <= 0 || m_stepLimit >= static_cast<std::int64_t>(m_prepared.size())) &&
           std::all_of(m_bindings.begin(), m_bindings.end(), [](const TSymbolBinding &binding) {
               return binding.From != TSymbolBinding::ThroughStudy;
           });
}

bool TEjeCodComp::RunsInBlocks()
{
    if (m_running || !PrepareCode())
        return false;
    RefreshBindings();
    return BlocksUsable();
}

int TEjeCodComp::NextRecord(std::int32_t mode, int record, int recordCount) const
{
    if (mode == rmAllRecords)
        return record + 1 < recordCount ? std::max(record + 1, 0) : -1;
    // Selected records are walked by index: the study's current record stays where it is.
    for (int r = std::max(record + 1, 0); r < recordCount; ++r)
        if (m_study->IsRecordSelected(r))
            return r;
    return -1;
}

bool TEjeCodComp::RunInBlocks(std::int32_t mode, int recordCount, bool stepProgress)
{
    constexpr std::size_t B = BlockSize;
    m_lanes.assign(static_cast<std::size_t>(m_rowCount) * B, 0.0);
    for (const auto &[row, value] : m_constantRows)
        std::fill_n(m_lanes.begin() + static_cast<std::ptrdiff_t>(row * B), B, value);
    m_laneRecords.resize(B);
    m_laneCounters.resize(B);
    m_laneArrivals.resize(m_prepared.size() + 1);
    TSimbolo &target = m_variables.front();
    int lanes = 0;
    int from = m_record;
    for (int done = 0;;) {
        const int gathered = GatherLanes(mode, from, recordCount);
        if (gathered == 0)
            break;
        lanes = gathered;
        for (const TSymbolBinding &binding : m_bindings)
            if (m_rowsRead[static_cast<std::size_t>(binding.Row)])
                BindLanes(binding, lanes, &m_lanes[static_cast<std::size_t>(binding.Row) * B]);
        ExecuteBlock(lanes);
        StoreLanes(lanes);
        if (stepProgress) {
            // A step at every RecordsPerProgressStep-th record, as record by record.
            constexpr int step = RecordsPerProgressStep;
            for (int d = (done + step - 1) / step * step; d < done + lanes; d += step)
                TformBarPro::StepIt();
        }
        done += lanes;
    }
    m_record = m_laneRecords[static_cast<std::size_t>(lanes - 1)];
    // The symbols keep the numbers of the last record, as after a run record by record.
    const std::size_t last = static_cast<std::size_t>(lanes - 1);
    for (std::size_t s = 0; s < m_variables.size(); ++s)
        m_variables[s].Number = m_lanes[s * B + last];
    for (std::size_t t = 0; t < m_temporaries.size(); ++t)
        m_temporaries[t].Number = m_lanes[(m_variables.size() + t) * B + last];
    m_runResult = target.Number;
    return true;
}

int TEjeCodComp::GatherLanes(std::int32_t mode, int &from, int recordCount)
{
    std::int32_t *records = m_laneRecords.data();
    if (mode == rmSelectedRecords)
        return m_study->FindSelectedRecords(from, recordCount, records, BlockSize);
    const int lanes = std::clamp(recordCount - from, 0, BlockSize);
    for (int lane = 0; lane < lanes; ++lane)
        records[lane] = from + lane;
    from += lanes;
    return lanes;
}

void TEjeCodComp::StoreLanes(int lanes)
{
    const TSimbolo &target = m_variables.front();
    const double *results = m_lanes.data(); // the target's row comes first
    const std::int32_t *records = m_laneRecords.data();
    if (target.Key == KeyResult) {
        if (m_resultSink)
            m_resultSink(records, results, lanes);
        return;
    }
    if (target.Key == KeyRegAct) {
        m_laneFlags.resize(static_cast<std::size_t>(lanes));
        for (int lane = 0; lane < lanes; ++lane)
            m_laneFlags[static_cast<std::size_t>(lane)] = results[lane] == 1 ? 1 : 0;
        m_study->SetRecordsSelected(records, m_laneFlags.data(), lanes);
        return;
    }
    // Stored in record order, as record by record.
    for (int lane = 0; lane < lanes; ++lane) {
        m_record = records[lane];
        m_variables.front().Number = results[lane];
        StoreTarget();
    }
}

// The lane loops go two lanes at a time on the processors every x86-64 build must run on, four
// where the processor has AVX2: the run loop is built both ways and the one for the processor
// is chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VEXALDRIN_WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define VEXALDRIN_WIDE_LANES
#endif

namespace {

// The lane loops of a block run. While the lanes are parted, each lane's counter holds the
// instruction it stands at, as a double: every value a loop touches is then of one width, and
// the loops are written so that the compiler can take several lanes at once (each value
// computed, then chosen, then stored, with no branch).

// Every lane stands at the comparison: each goes to the jump where it holds, else to next.
// Gives how many hold.
template <class Holds>
int CompareAllLanes(Holds holds, const double *x, const double *y, double *counters, int lanes,
                    double next, double jump)
{
    double held = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const bool h = holds(x[lane], y[lane]);
        const double counter = h ? jump : next;
        counters[lane] = counter;
        held += h ? 1.0 : 0.0;
    }
    return static_cast<int>(held);
}

// The same for the lanes standing at the comparison only.
template <class Holds>
int CompareLanesAt(Holds holds, const double *x, const double *y, double *counters, int lanes,
                   double at, double next, double jump)
{
    double held = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        const double stands = counters[lane];
        const bool here = stands == at;
        const bool h = holds(x[lane], y[lane]);
        const bool jumps = here && h;
        const double counter = jumps ? jump : (here ? next : stands);
        counters[lane] = counter;
        held += jumps ? 1.0 : 0.0;
    }
    return static_cast<int>(held);
}

template <class Compute>
void ComputeAllLanes(Compute compute, const double *x, const double *y, double *target, int lanes)
{
    for (int lane = 0; lane < lanes; ++lane)
        target[lane] = compute(x[lane], y[lane]);
}

// The lanes standing at the instruction take its result and go on to next; with `moves`
// false their counters stay (nothing after the instruction looks at them).
template <class Compute>
void ComputeLanesAt(Compute compute, const double *x, const double *y, double *target,
                    double *counters, int lanes, double at, double next, bool moves)
{
    if (!moves) {
        for (int lane = 0; lane < lanes; ++lane) {
            const double result = compute(x[lane], y[lane]);
            const double kept = target[lane];
            const double value = counters[lane] == at ? result : kept;
            target[lane] = value;
        }
        return;
    }
    for (int lane = 0; lane < lanes; ++lane) {
        const double stands = counters[lane];
        const bool here = stands == at;
        const double result = compute(x[lane], y[lane]);
        const double kept = target[lane];
        const double value = here ? result : kept;
        const double counter = here ? next : stands;
        target[lane] = value;
        counters[lane] = counter;
    }
}

} // namespace

VEXALDRIN_WIDE_LANES void TEjeCodComp::ExecuteBlock(int lanes)
{
    constexpr std::size_t B = BlockSize;
    const int count = static_cast<int>(m_prepared.size());
    double *counters = m_laneCounters.data();
    double *rows = m_lanes.data();
    const auto row = [rows](std::int32_t index) {
        return index >= 0 ? rows + static_cast<std::size_t>(index) * B : nullptr;
    };
    // The lanes go from instruction to instruction in order (every jump goes forward), each
    // instruction taking the lanes that stand at it; one no lane reaches is passed over. Where
    // every lane stands at once, no lane needs its counter looked at: they start so, and come
    // together again wherever their ways meet.
    std::int32_t *arrivals = m_laneArrivals.data();
    std::fill_n(arrivals, count + 1, 0);
    arrivals[m_blockEntry] = lanes;
    for (int i = m_blockEntry; i < count; ++i) {
        const int here = arrivals[i];
        if (here == 0)
            continue;
        const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        const bool together = here == lanes;
        const double *x = row(instruction.XRow);
        const double *y = row(instruction.YRow);
        const std::int32_t next = instruction.BlockNext;
        switch (instruction.Step) {
        case isCompareNumbers: {
            const std::int32_t jump = instruction.BlockJump;
            int held = 0;
            WithComparison(instruction.Opcode, [&](auto holds) {
                held = together ? CompareAllLanes(holds, x, y, counters, lanes, next, jump)
                                : CompareLanesAt(holds, x, y, counters, lanes, i, next, jump);
            });
            arrivals[jump] += held;
            arrivals[next] += here - held;
            break;
        }
        case isNumberFunction: {
            double *target = row(instruction.TargetRow);
            // Lanes that all stand here all go on to the next together, counters untouched;
            // lanes going on to the end need no counter either.
            const bool moves = m_prepared[static_cast<std::size_t>(next)].Step != isEnd;
            WithNumberFunction(instruction.Opcode, [&](auto function) {
                if (instruction.ConstantOperands) {
                    // The same result on every lane, computed once.
                    const double result = function(*instruction.X, *instruction.Y);
                    const auto constant = [result](double, double) { return result; };
                    if (together)
                        std::fill_n(target, lanes, result);
                    else
                        ComputeLanesAt(constant, x, y, target, counters, lanes, i, next, moves);
                } else if (together) {
                    ComputeAllLanes(function, x, y, target, lanes);
                } else {
                    ComputeLanesAt(function, x, y, target, counters, lanes, i, next, moves);
                }
            });
            arrivals[next] += here;
            break;
        }
        default:
            // FIN ends the lanes' way; NADA and GOTOS are passed over by every way into them.
            break;
        }
    }
}

void TEjeCodComp::StoreTarget()
{
    TEstudi &study = *m_study;
    const TSimbolo &target = m_variables.front();
    if (target.Key == KeyRegAct) {
        study.SetRecordSelected(m_record, target.Number == 1);
        return;
    }
    if (target.Key == KeyResult) {
        if (m_resultSink)
            m_resultSink(&m_record, &target.Number, 1);
        return;
    }
    if (target.Kind == 5) {
        study.SetCellText(m_record, target.Key, target.Text);
        return;
    }
    const double value = target.Number;
    if (!(value > NoValue)) {
        study.SetCellText(m_record, target.Key, QString());
        return;
    }
    if (target.Kind == 1 || target.Kind == 14) {
        const double rounded = RoundHalfEven(value);
        // A value beyond the codes' range has no code to store.
        if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
              rounded <= std::numeric_limits<std::int32_t>::max())) {
            study.SetCellText(m_record, target.Key, QString());
            return;
        }
        study.SetCellInteger(m_record, target.Key, static_cast<std::int32_t>(rounded));
    } else {
        study.SetCellNumber(m_record, target.Key, value);
    }
    m_lastStored = value;
}

bool TEjeCodComp::ExecuteInstructions()
{
    const int count = static_cast<int>(m_prepared.size());
    const std::int64_t bound = m_stepLimit > 0 ? m_stepLimit : count;
    std::int64_t steps = 0;
    int counter = 0;
    m_finished = false;
    while (!m_finished) {
        if (counter < 0 || counter >= count || ++steps > bound)
            return false;
        const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(counter)];
        // The common instructions of conditions and assignments run here, without the
        // handlers' general operand loading.
        switch (instruction.Step) {
        case isNothing: ++counter; continue;
        case isEnd: m_finished = true; continue;
        case isGoto: counter = instruction.Jump; continue;
        case isCompareNumbers:
            counter = NumbersCompare(instruction.Opcode, *instruction.X, *instruction.Y)
                          ? instruction.Jump
                          : counter + 1;
            continue;
        case isNumberFunction:
            WithNumberFunction(instruction.Opcode, [&](auto function) {
                instruction.Target->Number = function(*instruction.X, *instruction.Y);
            });
            ++counter;
            continue;
        case isHandler: break;
        }
        m_counter = counter;
        m_current = &instruction;
        if (instruction.Jump >= 0)
            m_jumpTarget = instruction.Jump;
        bool jumped = false;
        switch (m_current->Class) {
        case icNumeric: jumped = ExecuteNumeric(); break;
        case icInterval: jumped = ExecuteInterval(); break;
        case icMultiple: jumped = ExecuteMultiple(); break;
        case icMixed: jumped = ExecuteMultipleInterval(); break;
        case icText: jumped = ExecuteText(); break;
        default: break;
        }
        if (!jumped)
            ++m_counter;
        counter = m_counter;
    }
    StoreTarget();
    return true;
}
