// TCodComp, compiled code: building instructions, symbols, texts and jump lists, and saving and
// reading them as bytes, checked against what remains.

#include "expr/CodComp.h"

#include "model/support/Globals.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <QLocale>

#include <algorithm>
#include <limits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Each operand is stored as a 4-byte kind and then this many payload bytes, the size of the
// largest payload (an interval's two doubles). So one instruction takes 4 (opcode) + 3 × (4 + 16)
// + 4 (class) = 68 bytes, which is TCodComp::StreamInstructionSize.
constexpr int kOperandPayloadSize = 16;

// Opcode names by number; an empty name is no opcode.
const char *const kOpcodeNames[] = {
    "RSUM",   "RDIF",   "RMULT",   "RDIVI",    "",        "CONV",   "RSIG",    "RABS",   "RMAX",
    "RMIN",   "POWER",  "RASIG",   "GOTOS",    "RIGUAL",  "RDIST",  "RMEN",    "RMENEQ", "RMAY",
    "RMAYEQ", "ELON",   "MENCIO",  "TIPCAD",   "SUBCAD",  "MEDIA",  "MAXIMO",  "MINIMO", "MINRAN",
    "MAXRAN", "DESV",   "VARIAN",  "EXPON",    "LN",      "LOG",    "RANDOM",  "RAIZC",  "RAIZN",
    "REDON",  "TRUNCA", "VALORZ1", "ACUM",     "CAMESC",  "INDEF",  "NUMERA",  "ANYOS",  "MESES",
    "DIAS",   "HORAS",  "MINUT",   "SEGUN",    "",        "",       "FIN",     "",       "",
    "",       "",       "",        "",         "",        "",       "",        "",       "",
    "",       "",       "",        "NADA",     "",        "MARCA",  "GRUPOS",  "SUMA",   "XSUMA",
    "XMEDIA", "XDESV",  "XVARI",   "PRODUCTO", "VMEDIA",  "VSUMA",  "VMAX",    "VMIN",   "VDESV",
    "VVARI",  "CMEDIA", "CSUMA",   "CMAX",     "CMIN",    "CDESV",  "CVARI",   "LAST",   "IS",
    "SI",     "SUBSTR", "FS",      "SF",       "MAXIDX",  "MINIDX", "SUMFEC",  "SUMHOR", "EXTFEC",
    "EXTHOR", "CREAF",  "CREAH",   "CREAANO",  "CREAMES", "DECIM",  "RIIGUAL", "RDDIST",
};
constexpr int kOpcodeNameCount = static_cast<int>(std::size(kOpcodeNames));
// The table must cover every number from 0 up to RDDIST (106). A new opcode needs its name
// appended here and the count raised.
static_assert(kOpcodeNameCount == 107);

// Uses the shortest digits that read back to the same double, so 0.1 prints as "0.1" and not as a
// long expansion.
QString NumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Numbers past the table give an empty name, and so do the gaps inside it (4, 49, 50, 52–65 and
// 67).
QString OpcodeName(std::uint8_t opcode)
{
    return opcode < kOpcodeNameCount ? QString::fromLatin1(kOpcodeNames[opcode]) : QString();
}

// LoadFromStream relies on this to reject any opcode byte that has no name in the table.
bool IsOpcode(std::uint8_t opcode)
{
    return !OpcodeName(opcode).isEmpty();
}

TCodComp::TCodComp(TEstudi *study) : m_study(study) {}

// Empties the build list, the code, both symbol tables and their indexes, the texts and the jump
// and list operands. Both numberings restart at 1. The study and the two flags are kept, and the
// version is bumped so that any derived form goes stale.
void TCodComp::Clear()
{
    m_names.clear();
    m_nextTemporary = 1;
    m_build.clear();
    m_lastAppended = -1;
    m_jumpLists.clear();
    m_listOperands.clear();
    m_code.clear();
    m_variables.clear();
    m_temporaries.clear();
    m_strings.clear();
    m_nextInstruction = 1;
    IndexSymbols();
    CodeChanged();
}

// When a table holds a key twice, try_emplace keeps the first position. FindSymbol then always
// reaches the earlier symbol of that key.
void TCodComp::IndexSymbols()
{
    const auto index = [](const std::vector<TSimbolo> &table,
                          std::unordered_map<std::int32_t, std::size_t> &into) {
        into.clear();
        into.reserve(table.size());
        for (std::size_t i = 0; i < table.size(); ++i)
            into.try_emplace(table[i].Key, i);
    };
    index(m_variables, m_variableIndex);
    index(m_temporaries, m_temporaryIndex);
}

void TCodComp::Reset()
{
    Clear();
}

// Ranks an operand for InstructionClass: -1 no operand, 0 numeric, 1 interval, 2 multiple-response
// variable (symbol kind 2 or 9), 3 label or text interval, 4 text. A variable with no symbol
// counts as numeric.
int TCodComp::OperandWeight(const TOperando &operand) const
{
    switch (operand.Kind) {
    case okInteger:
    case okReal: return 0;
    case okText: return 4;
    case okInterval: return 1;
    case okVariable: {
        const TSimbolo *symbol = FindSymbol(operand.Value, operand.Second);
        if (symbol == nullptr)
            return 0;
        if (symbol->Kind == 2 || symbol->Kind == 9)
            return 2;
        return symbol->Kind == 5 ? 4 : 0;
    }
    case okLabel:
    case okTextInterval: return 3;
    default: return -1;
    }
}

// A few opcodes have a fixed class. For the rest, the operand weights are tested in order and the
// first match wins. For example, a text variable (4) against a text constant (4) passes no test
// until the fourth and gives icText. A multiple-response variable (2) against an integer (0) falls
// through to icMultiple.
std::uint8_t TCodComp::InstructionClass(std::uint8_t opcode, const TOperando &first,
                                        const TOperando &second) const
{
    switch (opcode) {
    case Op::ELON: return icMixed;
    case Op::MENCIO:
    case Op::LAST:
    case Op::CMEDIA:
    case Op::CSUMA:
    case Op::CMAX:
    case Op::CMIN:
    case Op::CDESV:
    case Op::CVARI: return icNumeric;
    case Op::TIPCAD:
    case Op::IS:
    case Op::SUBSTR:
    case Op::FS: return icText;
    default: break;
    }
    const int w1 = OperandWeight(first);
    const int w2 = OperandWeight(second);
    if (w1 == -1 && w2 == -1)
        return icNone;
    if (w1 == 0 && w2 <= 0)
        return icNumeric;
    if ((w1 == 1 || w2 == 1) && w1 != 2 && w2 != 2)
        return icInterval;
    if ((w1 > 0 && w1 != 2) || (w2 > 0 && w2 != 2))
        return w1 == 4 || w2 == 4 ? icText : icMixed;
    return icMultiple;
}

int TCodComp::Emit(std::uint8_t opcode, const TOperando &first, const TOperando &second,
                   const TOperando &result)
{
    TInstruccion instruction;
    instruction.Opcode = opcode;
    instruction.First = first;
    instruction.Second = second;
    instruction.Result = result;
    instruction.Class = InstructionClass(opcode, first, second);
    return AppendInstruction(instruction);
}

// The instruction's number is its position in m_build plus one, because Clear restarts both
// m_build and the counter together. Backpatch and labels use that number.
int TCodComp::AppendInstruction(const TInstruccion &instruction)
{
    m_build.push_back(instruction);
    m_lastAppended = static_cast<int>(m_build.size()) - 1;
    return m_nextInstruction++;
}

// Names are compared after upper-casing ASCII letters, so "age" and "AGE" add one symbol. m_names
// is emptied by Finish, so duplicates are caught only within one compilation. A second name with
// an index already present is appended, but lookups still find the first symbol.
void TCodComp::AddVariableSymbol(const QString &name, std::int32_t index, std::uint8_t kind)
{
    const QString upper = vexaldrin::UpperAsciiLetters(name);
    if (m_names.contains(upper))
        return;
    m_names.insert(upper);
    TSimbolo symbol;
    symbol.Key = index;
    symbol.Sequence = static_cast<std::int32_t>(m_variables.size());
    symbol.Kind = kind;
    m_variables.push_back(std::move(symbol));
    m_variableIndex.try_emplace(index, m_variables.size() - 1);
    CodeChanged();
}

// Keys count up from m_nextTemporary, which is 1 after Clear and one past the largest loaded key
// after LoadFromStream. Keys therefore stay distinct within one set of tables.
std::int32_t TCodComp::NewTemporary(std::uint8_t kind)
{
    TSimbolo symbol;
    symbol.Key = m_nextTemporary++;
    symbol.Sequence = static_cast<std::int32_t>(m_temporaries.size());
    symbol.Kind = kind;
    m_temporaries.push_back(std::move(symbol));
    m_temporaryIndex.try_emplace(m_temporaries.back().Key, m_temporaries.size() - 1);
    CodeChanged();
    return m_temporaries.back().Key;
}

// Returns the 0-based index that okText and okTextInterval operands carry. The same text added
// twice gets two indexes.
std::int32_t TCodComp::AddString(const QString &text)
{
    m_strings.append(text);
    CodeChanged();
    return static_cast<std::int32_t>(m_strings.size()) - 1;
}

// An index outside the table gives an empty text, which OperandText then shows as "".
QString TCodComp::GetString(std::int32_t index) const
{
    return index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString();
}

// The list holds the number of the instruction emitted next, so it must be created just before
// emitting the jump it stands for. List numbers start at 1, which lets 0 mean "no list".
std::int32_t TCodComp::NewJumpList()
{
    m_jumpLists.push_back({m_nextInstruction});
    return static_cast<std::int32_t>(m_jumpLists.size());
}

// Appends b's entries to a and leaves b as it was. For example, list 1 {3} merged with list 2 {5}
// makes list 1 {3, 5} and returns 1. An invalid side is ignored, and two invalid lists give 0.
std::int32_t TCodComp::MergeJumpLists(std::int32_t a, std::int32_t b)
{
    const auto valid = [this](std::int32_t list) {
        return list >= 1 && list <= static_cast<std::int32_t>(m_jumpLists.size());
    };
    if (!valid(a))
        return valid(b) ? b : 0;
    if (!valid(b) || a == b)
        return a;
    const std::vector<std::int32_t> entries = m_jumpLists[b - 1];
    auto &target = m_jumpLists[a - 1];
    target.insert(target.end(), entries.begin(), entries.end());
    return a;
}

// Patches m_build, so it only works before Finish moves the instructions into m_code. Entry n
// changes the Result operand of m_build[n - 1].
void TCodComp::Backpatch(std::int32_t list, const TOperando &label)
{
    if (list < 1 || list > static_cast<std::int32_t>(m_jumpLists.size()))
        return;
    for (const std::int32_t number : m_jumpLists[list - 1]) {
        // An entry whose instruction was never emitted has nothing to patch.
        if (number >= 1 && number <= static_cast<std::int32_t>(m_build.size()))
            m_build[number - 1].Result = label;
    }
}

void TCodComp::AddListOperand(const TOperando &operand)
{
    m_listOperands.push_back(operand);
}

TOperando TCodComp::GetListOperand(int index) const
{
    if (index < 1 || index > ListOperandCount())
        return TOperando::None();
    return m_listOperands[static_cast<std::size_t>(index - 1)];
}

// Appending FIN makes every finished code end with it. m_build is cleared after the move so that
// its moved-from contents never reach the next compilation. Optimize then rewrites m_code in
// place.
void TCodComp::Finish()
{
    Emit(Op::FIN, TOperando::None(), TOperando::None(), TOperando::None());
    m_code = std::move(m_build);
    m_build.clear();
    m_lastAppended = -1;
    Optimize();
    m_names.clear();
}

// Rewritten instructions become NADA instead of being removed. Every instruction keeps its number,
// so no label has to change.
void TCodComp::Optimize()
{
    CodeChanged();
    // Each instruction is compared with its predecessor as it was before the pass.
    const std::vector<TInstruccion> before = m_code;
    for (std::size_t i = 1; i < m_code.size(); ++i) {
        // Index i holds instruction number i + 1, so a label of i + 2 names the very next one. For
        // example, index 4 is number 5, and GOTOS L6 there only falls through.
        TInstruccion &current = m_code[i];
        const TInstruccion &previous = before[i - 1];
        // An assignment that copies the result just produced is folded. RSUM V2, 3 -> T1 followed
        // by RASIG T1 -> V5 becomes RSUM V2, 3 -> V5 followed by NADA.
        if (current.Opcode == Op::RASIG && current.First.SameVariable(previous.Result)) {
            // The value goes straight into the target.
            m_code[i - 1].Result = current.Result;
            current.Opcode = Op::NADA;
            current.First = TOperando::None();
            current.Result = TOperando::None();
        } else if (current.Opcode == Op::GOTOS && current.Result.Kind == okLabel &&
                   current.Result.Value == static_cast<std::int32_t>(i) + 2) {
            // A jump to the next instruction does nothing.
            current.Opcode = Op::NADA;
            current.First = TOperando::None();
            current.Result = TOperando::None();
        }
    }
}

// Only the instructions go. Symbols, texts and jump lists stay until Reset.
void TCodComp::FreeCode()
{
    m_code.clear();
    CodeChanged();
}

// Fills the list anew on each call. Only study-place operands with a key of 0 or more count, so
// the pseudo-variables RESULT (-2) and REG_ACT (-1) are left out.
void TCodComp::GetReferencedVariables(TIntegerList &list) const
{
    list.Clear();
    for (const TInstruccion &instruction : m_code) {
        if (instruction.Opcode == Op::GOTOS || instruction.Opcode == Op::FIN ||
            instruction.Opcode == Op::NADA)
            continue;
        for (const TOperando *operand :
             {&instruction.First, &instruction.Second, &instruction.Result}) {
            if (operand->Kind == okVariable && operand->Second == PlaceStudy && operand->Value >= 0)
                list.Add(operand->Value);
        }
    }
}

TSimbolo *TCodComp::FindSymbol(std::int32_t key, std::int32_t place)
{
    // The object is non-const here, so casting away the const of the shared lookup's result is
    // allowed.
    return const_cast<TSimbolo *>(std::as_const(*this).FindSymbol(key, place));
}

// Only places 0 and 1 have a table, and any other place finds nothing. The lookup goes through the
// key index, so it finds the first symbol of the key.
const TSimbolo *TCodComp::FindSymbol(std::int32_t key, std::int32_t place) const
{
    const std::vector<TSimbolo> *table = place == PlaceStudy       ? &m_variables
                                         : place == PlaceTemporary ? &m_temporaries
                                                                   : nullptr;
    if (table == nullptr)
        return nullptr;
    const auto &index = place == PlaceStudy ? m_variableIndex : m_temporaryIndex;
    const auto found = index.find(key);
    return found != index.end() ? &(*table)[found->second] : nullptr;
}

double TCodComp::GetSymbolNumber(std::int32_t key, std::int32_t place) const
{
    const TSimbolo *symbol = FindSymbol(key, place);
    // An absent symbol gives -1, which cannot be told apart from a symbol that holds -1.
    return symbol != nullptr ? symbol->Number : -1;
}

void TCodComp::SetSymbolNumber(std::int32_t key, std::int32_t place, double value)
{
    if (TSimbolo *symbol = FindSymbol(key, place))
        symbol->Number = value;
}

TIntegerList TCodComp::GetSymbolList(std::int32_t key, std::int32_t place) const
{
    const TSimbolo *symbol = FindSymbol(key, place);
    return symbol != nullptr ? symbol->List : TIntegerList();
}

void TCodComp::SetSymbolList(std::int32_t key, std::int32_t place, const TIntegerList &list)
{
    if (TSimbolo *symbol = FindSymbol(key, place))
        symbol->List = list;
}

// Text symbols (kind 5) return their text. Numbers above ExprSpecialLimit are ordinary values and
// are formatted. The three answer codes map to their signs. Anything else below the limit, such as
// ExprEmptyValue, gives an empty text.
QString TCodComp::GetSymbolText(std::int32_t key, std::int32_t place) const
{
    const TSimbolo *symbol = FindSymbol(key, place);
    if (symbol == nullptr)
        return QString();
    if (symbol->Kind == 5)
        return symbol->Text;
    const double value = symbol->Number;
    if (value > ExprSpecialLimit)
        return vexaldrin::FloatToStr(value);
    if (FloatEquals(value, ExprDontKnowValue))
        return QStringLiteral("+");
    if (FloatEquals(value, ExprNoAnswerValue))
        return QStringLiteral("&");
    if (FloatEquals(value, ExprFilteredValue))
        return QStringLiteral("-");
    return QString();
}

void TCodComp::SetSymbolText(std::int32_t key, std::int32_t place, const QString &text)
{
    // Texts longer than 150 characters are cut to their first 150.
    if (TSimbolo *symbol = FindSymbol(key, place))
        symbol->Text = text.left(MaxSymbolTextLength);
}

std::uint8_t TCodComp::GetSymbolKind(std::int32_t key, std::int32_t place) const
{
    const TSimbolo *symbol = FindSymbol(key, place);
    return symbol != nullptr ? symbol->Kind : 0;
}

namespace {

// Writes only the key and the kind, 5 bytes a symbol, after the count. Number, text and list are
// run-time values and are not stored. ReadSymbols rebuilds Sequence from the position.
void WriteSymbols(ByteWriter &stream, const std::vector<TSimbolo> &symbols)
{
    stream.writeInt32(static_cast<std::int32_t>(symbols.size()));
    for (const TSimbolo &symbol : symbols) {
        stream.writeInt32(symbol.Key);
        stream.writeUInt8(symbol.Kind);
    }
}

// Always writes 20 bytes: the kind, then the payload padded to 16. For example, okReal writes a
// double and 8 zero bytes, and okNone writes 16 zero bytes.
void WriteOperand(ByteWriter &stream, const TOperando &operand)
{
    stream.writeInt32(operand.Kind);
    int written = 0;
    switch (operand.Kind) {
    case okInteger:
    case okText:
    case okLabel:
        stream.writeInt32(operand.Value);
        written = 4;
        break;
    case okReal:
        stream.writeDouble(operand.Real);
        written = 8;
        break;
    case okInterval:
        stream.writeDouble(operand.Real);
        stream.writeDouble(operand.High);
        written = 16;
        break;
    case okVariable:
    case okTextInterval:
        stream.writeInt32(operand.Value);
        stream.writeInt32(operand.Second);
        written = 8;
        break;
    default: break;
    }
    // Spare bytes are written as zeros.
    stream.writeBytes(QByteArray(kOperandPayloadSize - written, '\0'));
}

// The count is checked with CanHold at 5 bytes a symbol before reserving, so a damaged count
// cannot make a large reservation.
bool ReadSymbols(ByteReader &stream, std::vector<TSimbolo> &symbols)
{
    std::int32_t count = 0;
    if (!stream.readInt32(count) || !stream.CanHold(count, 5))
        return false;
    symbols.clear();
    symbols.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        TSimbolo symbol;
        if (!stream.readInt32(symbol.Key) || !stream.readUInt8(symbol.Kind))
            return false;
        symbol.Sequence = i;
        symbols.push_back(std::move(symbol));
    }
    return true;
}

bool ReadOperand(ByteReader &stream, TOperando &operand)
{
    std::int32_t kind = 0;
    // Kinds outside okInteger..okNone are rejected. A variable must also name place 0 or 1.
    if (!stream.readInt32(kind) || kind < okInteger || kind > okNone)
        return false;
    operand = TOperando();
    operand.Kind = static_cast<std::uint8_t>(kind);
    const std::int64_t start = stream.position();
    bool ok = true;
    switch (operand.Kind) {
    case okInteger:
    case okText:
    case okLabel: ok = stream.readInt32(operand.Value); break;
    case okReal: ok = stream.readDouble(operand.Real); break;
    case okInterval: ok = stream.readDouble(operand.Real) && stream.readDouble(operand.High); break;
    case okVariable:
        ok = stream.readInt32(operand.Value) && stream.readInt32(operand.Second) &&
             (operand.Second == PlaceStudy || operand.Second == PlaceTemporary);
        break;
    case okTextInterval:
        ok = stream.readInt32(operand.Value) && stream.readInt32(operand.Second);
        break;
    default: break;
    }
    // Skips whatever is left of the 16 payload bytes after what this kind read. For example,
    // okReal reads 8 and skips 8, and okNone skips all 16.
    return ok && stream.skip(start + kOperandPayloadSize - stream.position());
}

} // namespace

// The order must match LoadFromStream: variables, temporaries, texts, then the instruction block,
// whose size is given in bytes. For example, 3 instructions make a block of 204 bytes.
void TCodComp::SaveToStream(ByteWriter &stream) const
{
    WriteSymbols(stream, m_variables);
    WriteSymbols(stream, m_temporaries);
    stream.writeInt32(static_cast<std::int32_t>(m_strings.size()));
    for (const QString &text : m_strings)
        stream.writeShortString(text);
    stream.writeInt32(StreamInstructionSize * static_cast<std::int32_t>(m_code.size()));
    for (const TInstruccion &instruction : m_code) {
        stream.writeInt32(instruction.Opcode);
        WriteOperand(stream, instruction.First);
        WriteOperand(stream, instruction.Second);
        WriteOperand(stream, instruction.Result);
        stream.writeInt32(instruction.Class);
    }
}

bool TCodComp::LoadFromStream(ByteReader &stream)
{
    // Clearing first means that a failed read leaves the object empty. Everything is read into
    // locals and only moved into the members once every check has passed.
    Clear();
    std::vector<TSimbolo> variables;
    std::vector<TSimbolo> temporaries;
    QStringList strings;
    std::vector<TInstruccion> code;

    const auto fail = [&stream] {
        stream.fail();
        return false;
    };

    if (!ReadSymbols(stream, variables) || !ReadSymbols(stream, temporaries))
        return fail();
    // Numbering goes on after the largest temporary: one that has no successor is damage.
    for (const TSimbolo &symbol : temporaries) {
        if (symbol.Key == std::numeric_limits<std::int32_t>::max())
            return fail();
    }
    std::int32_t stringCount = 0;
    // Each text takes at least its length byte, so a count larger than the remaining bytes is
    // rejected before the loop.
    if (!stream.readInt32(stringCount) || !stream.CanHold(stringCount, 1))
        return fail();
    for (std::int32_t i = 0; i < stringCount; ++i) {
        QString text;
        if (!stream.readShortString(text))
            return fail();
        strings.append(text);
    }

    std::int32_t blockSize = 0;
    if (!stream.readInt32(blockSize))
        return fail();
    // A block size of zero or below leaves the code empty.
    if (blockSize > 0) {
        // The block must hold whole instructions and be there in full.
        if (blockSize % StreamInstructionSize != 0 || blockSize > stream.remaining())
            return fail();
        // For example, a block of 204 bytes holds 204 / 68 = 3 instructions.
        const std::int32_t count = blockSize / StreamInstructionSize;
        code.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            TInstruccion instruction;
            std::uint32_t opcodeWord = 0;
            std::uint32_t classWord = 0;
            if (!stream.readUInt32(opcodeWord) || !ReadOperand(stream, instruction.First) ||
                !ReadOperand(stream, instruction.Second) ||
                !ReadOperand(stream, instruction.Result) || !stream.readUInt32(classWord))
                return fail();
            // Only the low bytes of the opcode and class words carry meaning.
            instruction.Opcode = static_cast<std::uint8_t>(opcodeWord & 0xFF);
            instruction.Class = static_cast<std::uint8_t>(classWord & 0xFF);
            // Only the opcode is checked here. The class byte is kept as read.
            if (!IsOpcode(instruction.Opcode))
                return fail();
            code.push_back(instruction);
        }
        // Jumps must land on an instruction of this code.
        for (const TInstruccion &instruction : code) {
            for (const TOperando *operand :
                 {&instruction.First, &instruction.Second, &instruction.Result}) {
                // With 3 instructions, only labels 1 to 3 pass, so L0 or L4 fails the whole read.
                if (operand->Kind == okLabel && (operand->Value < 1 || operand->Value > count))
                    return fail();
            }
        }
    }

    m_variables = std::move(variables);
    m_temporaries = std::move(temporaries);
    m_strings = std::move(strings);
    m_code = std::move(code);
    IndexSymbols();
    CodeChanged();
    // Resumes temporary numbering after the largest key. For example, keys 1, 4 and 2 give 5.
    m_nextTemporary = 1;
    for (const TSimbolo &symbol : m_temporaries)
        m_nextTemporary = std::max(m_nextTemporary, symbol.Key + 1);
    return true;
}

// Temporaries print as T<key>. Study variables print as V<key>, except the two pseudo-variable
// keys, which print by name. No operand prints as "-".
QString TCodComp::OperandText(const TOperando &operand) const
{
    switch (operand.Kind) {
    case okInteger: return QString::number(operand.Value);
    case okReal: return NumberText(operand.Real);
    case okText: return QLatin1Char('"') + GetString(operand.Value) + QLatin1Char('"');
    case okInterval:
        return QLatin1Char('[') + NumberText(operand.Real) + QStringLiteral("..") +
               NumberText(operand.High) + QLatin1Char(']');
    case okVariable:
        if (operand.Second == PlaceTemporary)
            return QStringLiteral("T") + QString::number(operand.Value);
        if (operand.Value == KeyResult)
            return QStringLiteral("RESULT");
        if (operand.Value == KeyRegAct)
            return QStringLiteral("REG_ACT");
        return QStringLiteral("V") + QString::number(operand.Value);
    case okLabel: return QStringLiteral("L") + QString::number(operand.Value);
    case okTextInterval:
        return QStringLiteral("[\"") + GetString(operand.Value) + QStringLiteral("\"..\"") +
               GetString(operand.Second) + QStringLiteral("\"]");
    default: return QStringLiteral("-");
    }
}

// Numbers lines from 1, the same numbering that labels use. An opcode with no name, which
// AppendInstruction can add, is shown as its number. For example: "1 RSUM V3, 2 -> T1 [0]".
QString TCodComp::ListCode() const
{
    QStringList lines;
    for (std::size_t i = 0; i < m_code.size(); ++i) {
        const TInstruccion &instruction = m_code[i];
        QString name = OpcodeName(instruction.Opcode);
        if (name.isEmpty())
            name = QString::number(instruction.Opcode);
        lines << QString::number(i + 1) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                     OperandText(instruction.First) + QStringLiteral(", ") +
                     OperandText(instruction.Second) + QStringLiteral(" -> ") +
                     OperandText(instruction.Result) + QStringLiteral(" [") +
                     QString::number(instruction.Class) + QLatin1Char(']');
    }
    return lines.join(QLatin1Char('\n'));
}
