#pragma once

// The executor of compiled code. Its parts live in files of their own: the code checker
// (CompiledCodeChecker.cpp), the block planner (BlockPlanner.cpp), the symbol binder
// (SymbolBinder.cpp), the run loop (EjeCodComp.cpp), the instruction handlers
// (InstructionHandlers.cpp) and the statistics (CompiledCodeStatistics.cpp).

#include "expr/CodComp.h"
#include "expr/CompiledCodeStatistics.h"
#include "expr/SymbolBinder.h"
#include "model/kinds/Variable.h"
#include "model/study/Estudi.h"
#include "platform/ScopedService.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Marks an evaluation in progress on one object. Entering again while the first entry runs is
// refused, so an expression that reads itself, directly or through other computed values, ends
// with the missing result instead of recursing without end. The computed kinds of variables
// keep one flag each and guard their evaluation with it, as the executor guards its runs.
class TReentryGuard
{
public:
    explicit TReentryGuard(bool &busy) : m_busy(busy), m_entered(!busy) { m_busy = true; }
    ~TReentryGuard()
    {
        if (m_entered)
            m_busy = false;
    }
    TReentryGuard(const TReentryGuard &) = delete;
    TReentryGuard &operator=(const TReentryGuard &) = delete;

    // False when the object was already busy: the caller must give up at once.
    bool Entered() const { return m_entered; }

private:
    bool &m_busy;
    bool m_entered;
};

// Runs compiled code over the records of its study: binds the study variables of the code to
// one record's values, executes the instructions from the first to FIN and stores the target's
// value back into that record.
//
// The code is checked before it runs, and again after any change of the code or of its study's
// variables, and refused, as if absent, unless every operand suits its instruction, every jump
// lands forward inside the code, every variable, symbol and text reference exists and the
// argument carriers of the list functions are where their count says. No run executes more
// instructions per record than its bound.
class TEjeCodComp : public TCodComp
{
public:
    enum RunMode : std::int32_t
    {
        rmAllRecords = 0,
        rmSelectedRecords = 1,
        rmCurrentRecord = 2,
        rmGivenRecord = 3,
    };

    explicit TEjeCodComp(TEstudi *study = nullptr);
    ~TEjeCodComp() override;

    // Runs the code: every record (mode 0), the selected records in order (1), the study's
    // current record (2) or the given record (3). False when nothing could run or the run was
    // cut short: no study, code refused, a given record past the last one, a run of this code
    // already in progress, the step bound reached, or an error of the study; the run result is then
    // the missing result. A run that finds no record to run (an empty study, an empty selection) is
    // true with the missing result.
    bool Run(std::int32_t record, std::int32_t mode);
    // The target's number after the last record of the last run; the missing result while a run
    // is in progress.
    double RunResult() const { return m_running ? MissingResult : m_runResult; }

    // Checks the code and resolves its operands for a run; false when the code is refused. The
    // outcome is kept until the code, its study or the study's variables change.
    bool PrepareCode();

    // Instructions executed per record before a run is stopped; 0 restores the default, which
    // is the code's length (every jump goes forward, so no record needs more).
    void SetStepLimit(std::int64_t steps) { m_stepLimit = steps; }

    // Records taken at once when a run goes a block of records at a time.
    static constexpr int BlockSize = 256;
    // Whether runs over many records go a block of records at a time: each record then
    // computes what it computes on its own, with no state carried from record to record and
    // the study's current record left alone.
    bool RunsInBlocks();

    // While set, a target that stores nothing (RESULT) hands the records' results here, in
    // record order, one record or a block of records at a time.
    using TResultSink =
        std::function<void(const std::int32_t *records, const double *results, int count)>;
    void SetResultSink(TResultSink sink) { m_resultSink = std::move(sink); }

    // The statistics cache: the entry of a variable under a condition, -1 when absent.
    int FindCachedStatistics(std::int32_t variable, const QString &condition) const;
    int CachedStatisticsCount() const { return static_cast<int>(m_cache.size()); }
    const TEstadisticas &CachedStatistics(int index) const { return m_cache.at(index); }

protected:
    // Whether a jump from an instruction (0-based) to another is accepted.
    virtual bool AcceptsJump(int from, int to) const { return to > from; }

    // Executes the code once for the bound record and stores the target; false when the step
    // bound was reached (nothing is stored then).
    bool ExecuteInstructions();
    // The handlers of the instruction classes; true when the instruction jumped (the counter
    // then already holds the jump target).
    bool ExecuteNumeric();
    bool ExecuteInterval();
    bool ExecuteMultiple();
    bool ExecuteMultipleInterval();
    bool ExecuteText();

private:
    struct TPreparedOperand
    {
        std::uint8_t Kind = okNone;
        TSimbolo *Symbol = nullptr; // variable operands
        bool Study = false;         // a study variable (place 0)
        double Number = 0;          // number constants; the low bound of an interval
        double High = 0;            // the high bound of an interval
        QString Text;               // text constants and the low text of a text interval; for
                                    // text instructions, the decimal text of a number constant
        QString HighText;
        std::int32_t Row = -1; // variable operands: the symbol's row in a block run
    };
    // The instructions the run loop carries out itself; the others go to their class handler.
    enum TInlineStep : std::uint8_t
    {
        isHandler,
        isNothing,
        isEnd,
        isGoto,
        isCompareNumbers, // a comparison of two numbers that jumps when it holds
        isNumberFunction, // an assignment, arithmetic or a mathematical function of numbers
    };
    struct TPreparedInstruction
    {
        std::uint8_t Opcode = Op::NADA;
        std::uint8_t Class = icNone;
        TInlineStep Step = isHandler;
        // Where the numbers of the operands of an inline comparison or assignment are: a
        // constant's own number or a symbol's.
        const double *X = nullptr;
        const double *Y = nullptr;
        TPreparedOperand First;
        TPreparedOperand Second;
        TSimbolo *Target = nullptr; // the symbol a result is written into
        // The rows of the operands' numbers and of the target in a block run.
        std::int32_t XRow = -1;
        std::int32_t YRow = -1;
        std::int32_t TargetRow = -1;
        std::int32_t Jump = -1;    // 0-based
        std::int32_t Carriers = 0; // argument carriers following a list function
        // In a block run, where the lanes go on after the instruction and where its jump takes
        // them, past the instructions that only pass them on (NADA, GOTOS).
        std::int32_t BlockNext = -1;
        std::int32_t BlockJump = -1;
        // A number function of two constants.
        bool ConstantOperands = false;
    };

    // Checking the code and resolving its operands (CompiledCodeChecker.cpp).
    bool PrepareCheckedCode();
    bool CheckInstruction(int index) const;
    bool CheckOperandReference(const TOperando &operand) const;
    void PrepareOperand(const TOperando &operand, bool textForm, TPreparedOperand &prepared);
    std::int32_t SymbolRow(std::int32_t key, std::int32_t place) const;

    // Planning the run loop's own steps and block runs (BlockPlanner.cpp).
    void ChooseInlineStep(TPreparedInstruction &prepared);
    // A comparison with a date or date-and-time variable: both sides are ordered by the moment
    // they stand for (vexaldrin::MomentOf), which is not the stored order before the origin.
    static bool ComparesMoments(const TPreparedInstruction &instruction);
    // Decides whether runs over many records may go a block of records at a time: every
    // instruction runs inline, every jump goes forward, and on every way through the code each
    // symbol is given a value before it is read and the target before the end. Each record
    // then computes exactly what it computes on its own. Gives the constants rows of their own.
    void PlanBlockRun();
    // Sets each instruction's BlockNext and BlockJump and the block run's entry.
    void ThreadBlockSuccessors();

    // Binding the symbols to a record's values (SymbolBinder.cpp).
    void BindColumns();
    // Binds the symbols again where a variable was replaced or a synonym may point elsewhere.
    void RefreshBindings();
    void BindSymbols();
    // The column a binding reads, null for ThroughStudy bindings. The selection is looked up
    // afresh: a record filter puts a new selection column in place.
    const TNumberColumnView *BoundColumn(const TSymbolBinding &binding) const;
    // A bound symbol's number on a stored record; ThroughStudy bindings excepted.
    double BoundNumber(const TSymbolBinding &binding, int record) const;
    // The binding's numbers on the records of the block's lanes.
    void BindLanes(const TSymbolBinding &binding, int lanes, double *row) const;
    void BindThroughStudy(TSimbolo &symbol);
    double CellNumber(std::int32_t variable) const;

    // The run loop (EjeCodComp.cpp).
    // The record after the given one in a run over all or the selected records; -1 after the
    // last.
    int NextRecord(std::int32_t mode, int record, int recordCount) const;
    // Runs the records from m_record on a block at a time, storing each record's target in
    // record order; false when a store failed.
    bool RunInBlocks(std::int32_t mode, int recordCount, bool stepProgress);
    // Puts the next records of a run, from `from` on, into the lanes; how many (0 after the
    // last).
    int GatherLanes(std::int32_t mode, int &from, int recordCount);
    // Stores the targets of the block's lanes in record order.
    void StoreLanes(int lanes);
    void ExecuteBlock(int lanes);
    void StoreTarget();
    // Whether the run may take its records a block at a time, once the code is prepared and
    // bound.
    bool BlocksUsable() const;

    // The instruction handlers' work (InstructionHandlers.cpp).
    double ComputeNumber(const TPreparedInstruction &instruction, double x, double y);
    double ListStatistic(std::uint8_t opcode, int count);
    double MentionsOfRecord(std::int32_t variable) const;
    double LastCode(std::int32_t variable) const;
    double ClassMark(std::int32_t variable) const;
    double IsDefinedValue(std::int32_t variable, double value) const;
    bool Jump();

    // The column statistics and their cache (CompiledCodeStatistics.cpp).
    double ColumnStatistic(const TPreparedInstruction &instruction, double x);
    double ConditionalStatistic(const TPreparedInstruction &instruction);
    int ComputeColumnStatistics(std::int32_t variable);
    int ComputeConditionalStatistics(std::int32_t variable, const QString &condition);

    std::vector<TPreparedInstruction> m_prepared;
    std::vector<TSymbolBinding> m_bindings;
    bool m_hasPreparation = false;
    bool m_preparationAccepted = false;
    std::uint64_t m_preparedVersion = 0;
    std::uint64_t m_preparedGeneration = 0;
    bool m_blockRunnable = false;
    TResultSink m_resultSink;
    std::int32_t m_rowCount = 0;
    std::vector<std::uint8_t> m_rowsRead; // by symbol row: an instruction reads the symbol
    std::vector<std::pair<std::int32_t, double>> m_constantRows;
    std::vector<double> m_lanes; // row * BlockSize + lane
    std::vector<double> m_laneCounters;
    // By instruction, how many lanes of the block stand there or will; the first instruction
    // a block run executes.
    std::vector<std::int32_t> m_laneArrivals;
    std::int32_t m_blockEntry = 0;
    std::vector<std::int32_t> m_laneRecords;
    std::vector<std::uint8_t> m_laneFlags;
    const TPreparedInstruction *m_current = nullptr;

    std::int32_t m_record = -1;
    double m_firstValue = 0;
    double m_firstHigh = 0;
    double m_secondValue = 0;
    double m_secondHigh = 0;
    const TIntegerList *m_firstList = nullptr;
    const TIntegerList *m_secondList = nullptr;
    QString m_firstText;
    QString m_firstHighText;
    QString m_secondText;
    QString m_secondHighText;
    bool m_firstIsTextInterval = false;
    bool m_secondIsTextInterval = false;
    bool m_firstIsInterval = false;
    bool m_secondIsInterval = false;
    std::int32_t m_from = 0;
    std::int32_t m_to = 0;
    double m_resultValue = 0;
    QString m_resultText;
    double m_lastStored = 0;
    double m_lastGroupValue = MissingResult;
    QString m_lastGroupText;
    std::int32_t m_jumpTarget = 0;
    std::int32_t m_counter = 0;
    bool m_finished = false;
    std::vector<double> m_arguments;

    std::vector<TEstadisticas> m_cache;
    bool m_cacheExists = false;

    double m_runResult = MissingResult;
    bool m_running = false;
    std::int64_t m_stepLimit = 0;
};

// Text equality with wildcards in one of the two texts: '?' stands for any one character; a '*'
// at the end for any characters, a '*' followed by more text for at least one character.
// Wildcards in both texts never match.
bool WildcardMatch(const QString &a, const QString &b);
