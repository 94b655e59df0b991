// The executor's block planner: picks the instructions the run loop carries out itself, and
// decides whether runs over many records may go a block of records at a time, laying out the
// rows of the block's values and where the lanes go after each instruction.

#include "expr/EjeCodComp.h"

#include "expr/OpcodeSemantics.h"

using namespace executor;

namespace {

// Most symbol flags the plan of a block run may carry through the code (count x symbols).
constexpr std::int64_t MaxBlockPlanFlags = std::int64_t(1) << 24;

} // namespace

void TEjeCodComp::PlanBlockRun()
{
    m_blockRunnable = false;
    m_constantRows.clear();
    const int count = static_cast<int>(m_prepared.size());
    const auto symbols = static_cast<std::int32_t>(m_variables.size() + m_temporaries.size());
    // The analysis below carries one flag per symbol through every instruction: a code with a
    // great many temporaries (a sum of thousands of terms) runs record by record instead of
    // spending time that grows with the square of its length here.
    if (std::int64_t(count) * symbols > MaxBlockPlanFlags)
        return;
    std::int32_t rows = symbols;
    const auto rowOf = [&](const TPreparedOperand &operand) {
        if (operand.Kind == okVariable)
            return operand.Row;
        m_constantRows.emplace_back(rows, operand.Number);
        return rows++;
    };
    for (int i = 0; i < count; ++i) {
        TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        switch (instruction.Step) {
        case isHandler: return;
        case isCompareNumbers:
        case isNumberFunction:
            instruction.XRow = rowOf(instruction.First);
            instruction.YRow = rowOf(instruction.Second);
            break;
        default: break;
        }
        if (instruction.Jump >= 0 && instruction.Jump <= i)
            return;
    }

    // The symbols holding a value on every way to each instruction. The study's symbols that
    // the code reads are bound before the first (the others need no binding then); all jumps
    // go forward, so every way into an instruction is known by the time it is reached.
    m_rowsRead.assign(static_cast<std::size_t>(symbols), 0);
    for (const TPreparedInstruction &instruction : m_prepared)
        for (const std::int32_t row : {instruction.XRow, instruction.YRow})
            if (row >= 0 && row < symbols)
                m_rowsRead[static_cast<std::size_t>(row)] = 1;
    std::vector<std::vector<std::uint8_t>> assigned(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> &entry = assigned[0];
    entry.assign(static_cast<std::size_t>(symbols), 0);
    for (std::size_t s = 0; s < m_variables.size(); ++s)
        entry[s] = (m_variables[s].Key >= 0 || m_variables[s].Key == KeyRegAct) && m_rowsRead[s];
    const auto arrive = [&assigned](int at, const std::vector<std::uint8_t> &values) {
        std::vector<std::uint8_t> &into = assigned[static_cast<std::size_t>(at)];
        if (into.empty()) {
            into = values;
            return;
        }
        for (std::size_t s = 0; s < into.size(); ++s)
            into[s] = into[s] && values[s];
    };
    const auto holds = [symbols](const std::vector<std::uint8_t> &values, std::int32_t row) {
        return row >= symbols || (row >= 0 && values[static_cast<std::size_t>(row)] != 0);
    };
    for (int i = 0; i < count; ++i) {
        const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        std::vector<std::uint8_t> values = std::move(assigned[static_cast<std::size_t>(i)]);
        if (values.empty())
            continue; // no way leads here
        if ((instruction.XRow >= 0 && !holds(values, instruction.XRow)) ||
            (instruction.YRow >= 0 && !holds(values, instruction.YRow)))
            return;
        if (instruction.Step == isEnd) {
            if (!holds(values, 0))
                return;
            continue;
        }
        if (instruction.Step == isNumberFunction) {
            if (instruction.TargetRow < 0 || instruction.TargetRow >= symbols)
                return;
            values[static_cast<std::size_t>(instruction.TargetRow)] = 1;
        }
        if (instruction.Step == isCompareNumbers || instruction.Step == isGoto)
            arrive(instruction.Jump, values);
        if (instruction.Step != isGoto && i + 1 < count)
            arrive(i + 1, values);
    }
    m_rowCount = rows;
    ThreadBlockSuccessors();
    m_blockRunnable = true;
}

void TEjeCodComp::ThreadBlockSuccessors()
{
    const int count = static_cast<int>(m_prepared.size());
    // Every jump goes forward, so each chain of NADA and GOTOS ends, at the latest at the FIN
    // that closes the code.
    const auto resolve = [this, count](std::int32_t at) {
        while (at >= 0 && at < count) {
            const TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(at)];
            if (instruction.Step == isNothing)
                ++at;
            else if (instruction.Step == isGoto)
                at = instruction.Jump;
            else
                break;
        }
        return at;
    };
    for (int i = 0; i < count; ++i) {
        TPreparedInstruction &instruction = m_prepared[static_cast<std::size_t>(i)];
        instruction.BlockNext = resolve(i + 1);
        instruction.BlockJump = instruction.Jump >= 0 ? resolve(instruction.Jump) : -1;
    }
    m_blockEntry = resolve(0);
}

namespace {

bool IsNumberOperand(std::uint8_t kind)
{
    return kind == okInteger || kind == okReal || kind == okVariable;
}

} // namespace

bool TEjeCodComp::ComparesMoments(const TPreparedInstruction &instruction)
{
    const auto isMoment = [](const TPreparedOperand &operand) {
        return operand.Kind == okVariable && operand.Study && operand.Symbol != nullptr &&
               (operand.Symbol->Kind == 6 || operand.Symbol->Kind == 10);
    };
    return isMoment(instruction.First) || isMoment(instruction.Second);
}

void TEjeCodComp::ChooseInlineStep(TPreparedInstruction &prepared)
{
    const std::uint8_t opcode = prepared.Opcode;
    if (opcode == Op::NADA) {
        prepared.Step = isNothing;
    } else if (opcode == Op::FIN) {
        prepared.Step = isEnd;
    } else if (opcode == Op::GOTOS) {
        prepared.Step = isGoto;
    } else if (prepared.Class == icNumeric && IsNumberOperand(prepared.First.Kind)) {
        const auto numberOf = [](TPreparedOperand &operand) {
            return operand.Kind == okVariable ? &operand.Symbol->Number : &operand.Number;
        };
        if (IsComparison(opcode) && IsNumberOperand(prepared.Second.Kind) &&
            !ComparesMoments(prepared)) {
            prepared.Step = isCompareNumbers;
            prepared.X = numberOf(prepared.First);
            prepared.Y = numberOf(prepared.Second);
        } else if (IsNumberFunction(opcode) && prepared.Target != nullptr &&
                   (IsNumberOperand(prepared.Second.Kind) || prepared.Second.Kind == okNone)) {
            // A function of one number reads the second operand as 0, as the handler does.
            prepared.Step = isNumberFunction;
            prepared.X = numberOf(prepared.First);
            prepared.Y = numberOf(prepared.Second);
            prepared.ConstantOperands =
                prepared.First.Kind != okVariable && prepared.Second.Kind != okVariable;
        }
    }
}
