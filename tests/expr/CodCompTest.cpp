/*
 * Tests TCodComp, which holds compiled intermediate code. It keeps symbol tables for study
 * variables and temporaries, text constants, list operands and a list of instructions, each with
 * an opcode, two operands, a result and a class. Code is built by Reset, symbol additions and
 * Emit, with jump lists collecting instructions whose labels Backpatch fills in later. Finish
 * folds and drops instructions, appends FIN and leaves each instruction with a class; emitted code
 * that was never finished counts as no instructions. SaveToStream and LoadFromStream write and
 * read a little-endian binary form, checked against a golden stream, a round trip and damaged
 * inputs that must leave the object empty.
 */
#include "expr/CodComp.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <limits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Stream operands, 20 bytes each: kind, then the payload and zero spare bytes.
constexpr char kNone[] = "07000000"
                         "00000000000000000000000000000000";
// The RESULT variable as a study-variable operand, written in the result field of both assignments
// below.
constexpr char kResult[] = "04000000"
                           "feffffff000000000000000000000000";
constexpr char kEdad[] = "04000000"
                         "00000000000000000000000000000000";

QByteArray Hex(std::initializer_list<const char *> parts)
{
    // The fragments are bare hex digits joined before one conversion, so a fragment may end
    // anywhere, not only on an operand boundary.
    QByteArray hex;
    for (const char *part : parts)
        hex += part;
    return QByteArray::fromHex(hex);
}

// RESULT:=EDAD>18 as the compiler builds it: the comparison jumps into the true list, a GOTOS
// into the false list, then the logical value is stored as 0 or 1.
void BuildEdadOver18(TCodComp &code)
{
    code.Reset();
    code.AddVariableSymbol(QStringLiteral("RESULT"), KeyResult, 3);
    code.AddVariableSymbol(QStringLiteral("Edad"), 0, 3);
    // A new jump list records the next instruction emitted, so trueList holds the comparison
    // (instruction 1) and falseList the GOTOS (instruction 2).
    const std::int32_t trueList = code.NewJumpList();
    code.Emit(Op::RMAY, TOperando::Variable(0, PlaceStudy), TOperando::Integer(18),
              TOperando::None());
    const std::int32_t falseList = code.NewJumpList();
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::None());
    // falseList receives label 3, the GOTOS's own successor, so Finish turns that jump into a
    // NADA.
    code.Backpatch(falseList, TOperando::Label(code.NextInstructionNumber()));
    const int zero = code.Emit(Op::RASIG, TOperando::Integer(0), TOperando::None(),
                               TOperando::Variable(KeyResult, PlaceStudy));
    // Emit returns the instruction number, 3 here, so zero + 3 = 6 is the FIN that Finish appends.
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::Label(zero + 3));
    code.Backpatch(trueList, TOperando::Label(code.NextInstructionNumber()));
    code.Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(),
              TOperando::Variable(KeyResult, PlaceStudy));
    code.Finish();
}

const QByteArray &EdadOver18Bytes()
{
    // Built once and shared by the golden, truncation and patching tests.
    static const QByteArray bytes = Hex({
        // study-variable symbols: RESULT (-2) and EDAD (0), both numeric
        "02000000",
        "feffffff",
        "03",
        "00000000",
        "03",
        // no temporaries, no text constants, six instructions of 68 bytes
        "00000000",
        "00000000",
        "98010000",
        // 1 RMAY EDAD, 18 -> 5
        "11000000",
        kEdad,
        "00000000",
        "12000000000000000000000000000000",
        "05000000",
        "05000000000000000000000000000000",
        "00000000",
        // 2 NADA (the GOTOS to its successor)
        "42000000",
        kNone,
        kNone,
        kNone,
        "ff000000",
        // 3 RASIG 0 -> RESULT
        "0b000000",
        "00000000",
        "00000000000000000000000000000000",
        kNone,
        kResult,
        "00000000",
        // 4 GOTOS -> 6
        "0c000000",
        kNone,
        kNone,
        "05000000",
        "06000000000000000000000000000000",
        "ff000000",
        // 5 RASIG 1 -> RESULT
        "0b000000",
        "00000000",
        "01000000000000000000000000000000",
        kNone,
        kResult,
        "00000000",
        // 6 FIN
        "33000000",
        kNone,
        kNone,
        kNone,
        "ff000000",
    });
    return bytes;
}

QByteArray Save(const TCodComp &code)
{
    ByteWriter writer;
    code.SaveToStream(writer);
    return writer.data();
}

TEST(CodComp, WritesTheGoldenBytesOfASmallCondition)
{
    TCodComp code;
    BuildEdadOver18(code);
    // Each listing line gives the number, opcode, operands, result and class. Jumps, NADA and FIN
    // show class 255 and the numeric instructions 0.
    EXPECT_EQ(code.ListCode(), QStringLiteral("1 RMAY V0, 18 -> L5 [0]\n"
                                              "2 NADA -, - -> - [255]\n"
                                              "3 RASIG 0, - -> RESULT [0]\n"
                                              "4 GOTOS -, - -> L6 [255]\n"
                                              "5 RASIG 1, - -> RESULT [0]\n"
                                              "6 FIN -, - -> - [255]"));
    EXPECT_EQ(Save(code).toHex().toStdString(), EdadOver18Bytes().toHex().toStdString());
}

TEST(CodComp, ReadsBackWhatItWroteAndListsItIdentically)
{
    TCodComp code;
    BuildEdadOver18(code);
    const std::int32_t text = code.AddString(QStringLiteral("Juan P\u00e9rez"));
    const std::int32_t low = code.AddString(QStringLiteral("a"));
    const std::int32_t high = code.AddString(QStringLiteral("b"));
    const std::int32_t t1 = code.NewTemporary(5);
    code.Emit(Op::SUBSTR, TOperando::Text(text), TOperando::Interval(1, 1e300),
              TOperando::Variable(t1, PlaceTemporary));
    code.Emit(Op::RIGUAL, TOperando::RealValue(-1.69e308), TOperando::TextInterval(low, high),
              TOperando::Label(1));
    code.Finish();

    ByteWriter writer;
    code.SaveToStream(writer);
    // The extra int32 shows that LoadFromStream reads exactly what SaveToStream wrote and leaves
    // the reader just past it.
    writer.writeInt32(12345); // whatever the file holds next
    ByteReader reader(writer.data());
    TCodComp loaded;
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    std::int32_t after = 0;
    EXPECT_TRUE(reader.readInt32(after));
    EXPECT_EQ(after, 12345);

    EXPECT_EQ(Save(loaded), Save(code));
    EXPECT_EQ(loaded.ListCode(), code.ListCode());
    EXPECT_EQ(loaded.Code(), code.Code());
    EXPECT_EQ(loaded.GetString(text), QStringLiteral("Juan P\u00e9rez"));
    EXPECT_EQ(loaded.GetSymbolKind(t1, PlaceTemporary), 5);
    EXPECT_EQ(loaded.GetSymbolKind(KeyResult, PlaceStudy), 3);
    // Value slots come back empty.
    EXPECT_EQ(loaded.GetSymbolNumber(0, PlaceStudy), 0);
    EXPECT_EQ(loaded.GetSymbolText(t1, PlaceTemporary), QString());
}

struct OperandCase
{
    TOperando operand;
    const char *hex;
};

TEST(CodComp, WritesEachOperandKindInTwentyBytes)
{
    const OperandCase cases[] = {
        {TOperando::Integer(-2), "00000000feffffff000000000000000000000000"},
        {TOperando::RealValue(1.5), "01000000000000000000f83f0000000000000000"},
        {TOperando::Text(3), "0200000003000000000000000000000000000000"},
        {TOperando::Interval(1, 2), "03000000000000000000f03f0000000000000040"},
        {TOperando::Variable(7, PlaceTemporary), "0400000007000000010000000000000000000000"},
        {TOperando::Label(9), "0500000009000000000000000000000000000000"},
        {TOperando::TextInterval(1, 2), "0600000001000000020000000000000000000000"},
        {TOperando::None(), "0700000000000000000000000000000000000000"},
    };
    for (const OperandCase &c : cases) {
        TCodComp code;
        code.Reset();
        // Four texts and one temporary exist so that Text(3) and TextInterval(1, 2) name existing
        // entries and the offset below is fixed.
        code.AddString(QStringLiteral("a"));
        code.AddString(QStringLiteral("b"));
        code.AddString(QStringLiteral("c"));
        code.AddString(QStringLiteral("d"));
        code.NewTemporary(3);
        code.Emit(Op::NADA, c.operand, TOperando::None(), TOperando::None());
        code.Finish();
        const QByteArray bytes = Save(code);
        // symbols 4 + temporaries 4 + 5 + texts 4 + 4 * 2 + size 4 + opcode word 4
        EXPECT_EQ(bytes.mid(33, 20).toHex().toStdString(), std::string(c.hex))
            << int(c.operand.Kind);
    }
}

TEST(CodComp, FailsCleanlyOnTruncatedInputAtEveryLength)
{
    const QByteArray &bytes = EdadOver18Bytes();
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        TCodComp code;
        BuildEdadOver18(code);
        // Every prefix shorter than the full stream must fail. Even code that already held the
        // built instructions and symbols is left empty, so loading clears the object before or on
        // failure.
        ByteReader reader(bytes.left(length));
        EXPECT_FALSE(code.LoadFromStream(reader)) << length;
        EXPECT_FALSE(reader.ok()) << length;
        EXPECT_EQ(code.InstructionCount(), 0) << length;
        EXPECT_TRUE(code.VariableSymbols().empty()) << length;
    }
}

// Replaces the four bytes at an offset by a little-endian int32.
QByteArray Patched(QByteArray bytes, int offset, std::int32_t value)
{
    // Writes the value low byte first, matching the little-endian stream.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((std::uint32_t(value) >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(CodComp, RefusesCountsAndInstructionsTheWriterNeverProduces)
{
    // Offsets in the golden stream: symbol count 0, temporaries 14, texts 18, block size 22,
    // first instruction 26 (opcode word, first operand at 30, result at 70, label at 74).
    const struct
    {
        const char *what;
        int offset;
        std::int32_t value;
    } cases[] = {
        {"huge symbol count", 0, 0x7fffffff},
        {"negative symbol count", 0, -1},
        {"huge temporary count", 14, 100000},
        {"huge text count", 18, 1000},
        {"block larger than the input", 22, 68 * 7},
        {"block of a broken instruction", 22, 68 * 6 - 1},
        {"unknown opcode", 26, 4},
        {"reserved number beyond the opcodes", 26, 107},
        {"unknown operand kind", 30, 8},
        {"negative operand kind", 30, -1},
        {"label before the first instruction", 74, 0},
        {"label past the last instruction", 74, 7},
        {"variable in no table", 38, 2},
    };
    for (const auto &c : cases) {
        TCodComp code;
        ByteReader reader(Patched(EdadOver18Bytes(), c.offset, c.value));
        EXPECT_FALSE(code.LoadFromStream(reader)) << c.what;
        EXPECT_EQ(code.InstructionCount(), 0) << c.what;
    }
    // The upper bytes of the opcode and class words carry no meaning.
    TCodComp code;
    ByteReader reader(Patched(Patched(EdadOver18Bytes(), 26, 0x7a7a7a11), 90, 0x01010100));
    ASSERT_TRUE(code.LoadFromStream(reader));
    EXPECT_EQ(code.Code()[0].Opcode, Op::RMAY);
    EXPECT_EQ(code.Code()[0].Class, icNumeric);
}

TEST(CodComp, RefusesATemporaryNumberThatHasNoSuccessor)
{
    // T1 := 1, with no study symbols: the temporary count at 4, T1's number at 8.
    TCodComp code;
    code.Reset();
    const std::int32_t t1 = code.NewTemporary(3);
    code.Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(),
              TOperando::Variable(t1, PlaceTemporary));
    code.Finish();
    const QByteArray bytes = Save(code);
    // These bytes are the temporary count 1 and the number of T1, which the patches below replace
    // at offset 8.
    ASSERT_EQ(bytes.mid(4, 8).toHex().toStdString(), "0100000001000000");

    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    TCodComp damaged;
    ByteReader reader(Patched(bytes, 8, largest));
    // Loading a temporary numbered at the int32 maximum fails and leaves no instructions or
    // temporaries, while one below that loads.
    EXPECT_FALSE(damaged.LoadFromStream(reader));
    EXPECT_EQ(damaged.InstructionCount(), 0);
    EXPECT_TRUE(damaged.TemporarySymbols().empty());

    // One below still reads.
    TCodComp high;
    ByteReader highReader(Patched(bytes, 8, largest - 1));
    ASSERT_TRUE(high.LoadFromStream(highReader));
    EXPECT_EQ(high.TemporarySymbols().front().Key, largest - 1);
}

TEST(CodComp, CodeWithoutInstructionsLoadsAsSuch)
{
    for (std::int32_t size : {0, -68}) {
        ByteWriter writer;
        // Three zero counts and then the block size. A zero or negative size means no
        // instructions, and the whole input is still consumed.
        for (int i = 0; i < 3; ++i)
            writer.writeInt32(0);
        writer.writeInt32(size);
        ByteReader reader(writer.data());
        TCodComp code;
        EXPECT_TRUE(code.LoadFromStream(reader)) << size;
        EXPECT_EQ(code.InstructionCount(), 0);
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(CodComp, WriterCutsTextConstantsToTheirOneByteLength)
{
    TCodComp code;
    code.Reset();
    code.AddString(QString(300, QLatin1Char('x')));
    code.Finish();
    ByteReader reader(Save(code));
    TCodComp loaded;
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    // Text constants are stored with a one-byte length, so 300 characters come back as 255.
    EXPECT_EQ(loaded.GetString(0), QString(255, QLatin1Char('x')));
}

TEST(CodComp, PeepholeFoldsAssignmentsAndDropsJumpsToTheNextInstruction)
{
    TCodComp code;
    code.Reset();
    code.AddVariableSymbol(QStringLiteral("X"), 0, 3);
    code.AddVariableSymbol(QStringLiteral("Y"), 1, 3);
    // X := ABS(Y)
    std::int32_t t = code.NewTemporary(3);
    code.Emit(Op::RABS, TOperando::Variable(1, PlaceStudy), TOperando::None(),
              TOperando::Variable(t, PlaceTemporary));
    code.Emit(Op::RASIG, TOperando::Variable(t, PlaceTemporary), TOperando::None(),
              TOperando::Variable(0, PlaceStudy));
    code.Finish();
    // The RABS result is moved straight into X and the assignment's slot becomes a NADA, so the
    // temporary is never written.
    EXPECT_EQ(code.ListCode(), QStringLiteral("1 RABS V1, - -> V0 [0]\n"
                                              "2 NADA -, - -> - [0]\n"
                                              "3 FIN -, - -> - [255]"));

    // X := MAX(A;B;C): the assignment follows a NADA and stays.
    code.Reset();
    code.AddVariableSymbol(QStringLiteral("X"), 0, 3);
    t = code.NewTemporary(3);
    code.Emit(Op::MAXIMO, TOperando::RealValue(3), TOperando::None(),
              TOperando::Variable(t, PlaceTemporary));
    code.Emit(Op::NADA, TOperando::Variable(1, PlaceStudy), TOperando::Variable(2, PlaceStudy),
              TOperando::None());
    code.Emit(Op::NADA, TOperando::Variable(3, PlaceStudy), TOperando::None(), TOperando::None());
    code.Emit(Op::RASIG, TOperando::Variable(t, PlaceTemporary), TOperando::None(),
              TOperando::Variable(0, PlaceStudy));
    code.Finish();
    // MAXIMO's extra arguments travel in the NADA instructions that follow it. An assignment after
    // a NADA is therefore not folded into the instruction before it.
    EXPECT_EQ(code.ListCode(), QStringLiteral("1 MAXIMO 3, - -> T1 [0]\n"
                                              "2 NADA V1, V2 -> - [0]\n"
                                              "3 NADA V3, - -> - [0]\n"
                                              "4 RASIG T1, - -> V0 [0]\n"
                                              "5 FIN -, - -> - [255]"));

    // A jump over one instruction stays; a jump to its successor goes.
    code.Reset();
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::Label(3));
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::Label(3));
    code.Finish();
    // Instruction 1 jumps over instruction 2 and stays. Instruction 2 jumps to its own successor
    // and becomes a NADA.
    EXPECT_EQ(code.ListCode(), QStringLiteral("1 GOTOS -, - -> L3 [255]\n"
                                              "2 NADA -, - -> - [255]\n"
                                              "3 FIN -, - -> - [255]"));
}

struct ClassCase
{
    std::uint8_t opcode;
    TOperando first;
    TOperando second;
    std::uint8_t expected;
};

TEST(CodComp, ClassifiesInstructionsByTheirOperands)
{
    // The kinds in these comments come from the AddVariableSymbol calls below. Key 99 has no
    // symbol, and temporary 1 is the kind-5 temporary created before the cases.
    const TOperando number = TOperando::Variable(0, PlaceStudy);   // kind 3
    const TOperando coded = TOperando::Variable(1, PlaceStudy);    // kind 1
    const TOperando multiple = TOperando::Variable(2, PlaceStudy); // kind 9
    const TOperando text = TOperando::Variable(3, PlaceStudy);     // kind 5
    const TOperando textTemp = TOperando::Variable(1, PlaceTemporary);
    const TOperando unknown = TOperando::Variable(99, PlaceStudy);
    const TOperando none = TOperando::None();
    const ClassCase cases[] = {
        {Op::RSUM, number, TOperando::Integer(1), icNumeric},
        {Op::RIGUAL, coded, TOperando::RealValue(2), icNumeric},
        {Op::RASIG, number, none, icNumeric},
        {Op::GOTOS, none, none, icNone},
        {Op::RIGUAL, number, TOperando::Interval(1, 2), icInterval},
        {Op::RIGUAL, TOperando::Interval(1, 2), none, icInterval},
        {Op::RIGUAL, multiple, TOperando::Integer(1), icMultiple},
        {Op::RIGUAL, multiple, TOperando::Interval(1, 2), icMixed},
        {Op::RIGUAL, multiple, TOperando::Text(0), icText},
        {Op::RIGUAL, text, TOperando::Text(0), icText},
        {Op::RIGUAL, textTemp, number, icText},
        {Op::RIGUAL, number, TOperando::TextInterval(0, 1), icMixed},
        {Op::RIGUAL, text, TOperando::TextInterval(0, 1), icText},
        {Op::RIGUAL, unknown, TOperando::Integer(1), icNumeric},
        {Op::NADA, none, number, icMultiple},
        // opcodes that fix their class
        {Op::ELON, multiple, TOperando::RealValue(2), icMixed},
        {Op::MENCIO, multiple, none, icNumeric},
        {Op::LAST, multiple, none, icNumeric},
        {Op::CMEDIA, number, TOperando::Text(0), icNumeric},
        {Op::CVARI, number, TOperando::Text(0), icNumeric},
        {Op::TIPCAD, number, none, icText},
        {Op::IS, number, none, icText},
        {Op::SUBSTR, text, TOperando::Interval(1, 2), icText},
        {Op::FS, number, none, icText},
    };
    // No case is folded or dropped by Finish, so instruction i lines up with case i.
    TCodComp code;
    code.Reset();
    code.AddVariableSymbol(QStringLiteral("N"), 0, 3);
    code.AddVariableSymbol(QStringLiteral("C"), 1, 1);
    code.AddVariableSymbol(QStringLiteral("M"), 2, 9);
    code.AddVariableSymbol(QStringLiteral("T"), 3, 5);
    code.NewTemporary(5);
    for (const ClassCase &c : cases)
        code.Emit(c.opcode, c.first, c.second, TOperando::None());
    code.Finish();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(code.Code()[i].Class, cases[i].expected) << i;
}

TEST(CodComp, JumpListsCollectInstructionsAndReceiveTheirLabel)
{
    TCodComp code;
    code.Reset();
    const std::int32_t a = code.NewJumpList();
    code.Emit(Op::RIGUAL, TOperando::Integer(1), TOperando::Integer(1), TOperando::None());
    const std::int32_t b = code.NewJumpList();
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::None());
    const std::int32_t c = code.NewJumpList();
    code.Emit(Op::GOTOS, TOperando::None(), TOperando::None(), TOperando::None());
    // Jump lists are numbered from 1. Number 0 stands for the empty list and is the identity of
    // MergeJumpLists.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(code.MergeJumpLists(0, 0), 0);
    EXPECT_EQ(code.MergeJumpLists(0, b), b);
    EXPECT_EQ(code.MergeJumpLists(a, 0), a);
    // Merging c into a makes Backpatch(a) label instructions 1 and 3, while list b leaves
    // instruction 2 unlabelled.
    EXPECT_EQ(code.MergeJumpLists(a, c), a);
    code.Backpatch(a, TOperando::Label(5));
    code.Backpatch(0, TOperando::Label(1));
    // An empty list or an unknown list number patches nothing.
    code.Backpatch(42, TOperando::Label(1));
    // A list made for an instruction never emitted patches nothing.
    code.Backpatch(code.NewJumpList(), TOperando::Label(1));
    code.Emit(Op::RASIG, TOperando::Integer(0), TOperando::None(), TOperando::Variable(0, 0));
    code.Finish();
    EXPECT_EQ(code.ListCode(), QStringLiteral("1 RIGUAL 1, 1 -> L5 [0]\n"
                                              "2 GOTOS -, - -> - [255]\n"
                                              "3 GOTOS -, - -> L5 [255]\n"
                                              "4 RASIG 0, - -> V0 [0]\n"
                                              "5 FIN -, - -> - [255]"));
}

TEST(CodComp, KeepsOneSymbolPerNameAndNumbersTemporariesFromOne)
{
    TCodComp code;
    code.Reset();
    code.AddVariableSymbol(QStringLiteral("Edad"), 4, 3);
    // "Edad" and "EDAD" are one name, so the second is dropped. Two different names with the same
    // key are both kept, as a later test shows.
    code.AddVariableSymbol(QStringLiteral("EDAD"), 4, 3);
    code.AddVariableSymbol(QStringLiteral("sexo"), 2, 1);
    ASSERT_EQ(code.VariableSymbols().size(), 2u);
    EXPECT_EQ(code.VariableSymbols()[1].Key, 2);
    // Temporary numbers start at 1 and start again after Reset.
    EXPECT_EQ(code.NewTemporary(3), 1);
    EXPECT_EQ(code.NewTemporary(5), 2);
    code.Reset();
    EXPECT_TRUE(code.VariableSymbols().empty());
    EXPECT_EQ(code.NewTemporary(3), 1);
    code.AddVariableSymbol(QStringLiteral("EDAD"), 4, 3);
    EXPECT_EQ(code.VariableSymbols().size(), 1u);
}

TEST(CodComp, SymbolValuesAndTheirTexts)
{
    TCodComp code;
    code.Reset();
    code.AddVariableSymbol(QStringLiteral("N"), 0, 3);
    code.AddVariableSymbol(QStringLiteral("M"), 1, 2);
    const std::int32_t text = code.NewTemporary(5);

    // A key with no symbol reads as number -1, kind 0, an empty list and an empty text. Place 2
    // belongs to no table.
    EXPECT_EQ(code.GetSymbolNumber(7, PlaceStudy), -1);
    EXPECT_EQ(code.GetSymbolKind(7, PlaceStudy), 0);
    EXPECT_EQ(code.GetSymbolKind(0, PlaceTemporary), 0);
    EXPECT_EQ(code.GetSymbolKind(1, 2), 0);
    EXPECT_EQ(code.GetSymbolList(7, PlaceStudy).Count(), 0);
    EXPECT_EQ(code.GetSymbolText(7, PlaceStudy), QString());
    code.SetSymbolNumber(7, PlaceStudy, 1); // nothing to set

    // Numbers print with a decimal comma, and -1e300 prints as "-1E300". A few values near the
    // bottom of the double range print as a single mark or as nothing instead of digits.
    const std::pair<double, const char *> numbers[] = {
        {2.5, "2,5"},     {-3, "-3"},      {-1e300, "-1E300"}, {-1.69e308, "+"},
        {-1.68e308, "&"}, {-1.7e308, "-"}, {-1.67e308, ""},    {-1.665e308, ""},
    };
    for (const auto &[value, expected] : numbers) {
        code.SetSymbolNumber(0, PlaceStudy, value);
        EXPECT_EQ(code.GetSymbolNumber(0, PlaceStudy), value);
        EXPECT_EQ(code.GetSymbolText(0, PlaceStudy), QString::fromLatin1(expected)) << value;
    }

    code.SetSymbolText(text, PlaceTemporary, QString(200, QLatin1Char('z')));
    // A symbol text keeps at most 150 characters.
    EXPECT_EQ(code.GetSymbolText(text, PlaceTemporary), QString(150, QLatin1Char('z')));

    TIntegerList codes;
    codes.Add(3);
    codes.Add(5);
    code.SetSymbolList(1, PlaceStudy, codes);
    EXPECT_TRUE(code.GetSymbolList(1, PlaceStudy).Equals(codes));
}

TEST(CodComp, ReferencedVariablesLeaveOutJumpsTheEndAndArgumentCarriers)
{
    TCodComp code;
    code.Reset();
    code.Emit(Op::RSUM, TOperando::Variable(3, PlaceStudy), TOperando::Variable(3, PlaceStudy),
              TOperando::Variable(1, PlaceTemporary));
    code.Emit(Op::MEDIA, TOperando::RealValue(2), TOperando::None(),
              TOperando::Variable(2, PlaceTemporary));
    code.Emit(Op::NADA, TOperando::Variable(5, PlaceStudy), TOperando::Variable(6, PlaceStudy),
              TOperando::None());
    code.Emit(Op::GOTOS, TOperando::Variable(8, PlaceStudy), TOperando::None(),
              TOperando::Label(5));
    code.Emit(Op::RASIG, TOperando::Variable(KeyRegAct, PlaceStudy), TOperando::None(),
              TOperando::Variable(0, PlaceStudy));
    code.Finish();
    TIntegerList list;
    list.Add(99);
    // The list is cleared before filling, so 99 disappears. Duplicate keys stay. Temporaries, NADA
    // and GOTOS operands, KeyRegAct and FIN add nothing, and a study-variable result does count.
    code.GetReferencedVariables(list);
    EXPECT_EQ(std::vector<std::int32_t>(list.begin(), list.end()),
              (std::vector<std::int32_t>{3, 3, 0}));
}

TEST(CodComp, ListOperandsAndStringsAnswerNothingOutsideTheirRange)
{
    TCodComp code;
    code.Reset();
    code.AddListOperand(TOperando::Integer(1));
    code.AddListOperand(TOperando::Integer(2));
    EXPECT_EQ(code.ListOperandCount(), 2);
    // List operands are counted from 1, and 0 or anything past the count gives None. Strings are
    // counted from 0.
    EXPECT_EQ(code.GetListOperand(2), TOperando::Integer(2));
    EXPECT_EQ(code.GetListOperand(0), TOperando::None());
    EXPECT_EQ(code.GetListOperand(3), TOperando::None());
    code.ClearListOperands();
    EXPECT_EQ(code.ListOperandCount(), 0);

    EXPECT_EQ(code.AddString(QStringLiteral("a")), 0);
    EXPECT_EQ(code.GetString(0), QStringLiteral("a"));
    EXPECT_EQ(code.GetString(1), QString());
    EXPECT_EQ(code.GetString(-1), QString());
}

TEST(CodComp, SymbolsAreFoundByKeyThroughEveryChangeOfTheTables)
{
    TCodComp code;
    code.Reset();
    // Two names of one variable: the first symbol of a key is the one found.
    code.AddVariableSymbol(QStringLiteral("A"), 4, 3);
    code.AddVariableSymbol(QStringLiteral("B"), 4, 3);
    // With two symbols under key 4, only the first added is updated.
    code.SetSymbolNumber(4, PlaceStudy, 7);
    EXPECT_EQ(code.VariableSymbols()[0].Number, 7);
    EXPECT_EQ(code.VariableSymbols()[1].Number, 0);

    constexpr int Temporaries = 5000;
    for (int t = 1; t <= Temporaries; ++t)
        ASSERT_EQ(code.NewTemporary(3), t);
    for (int t = 1; t <= Temporaries; ++t)
        code.SetSymbolNumber(t, PlaceTemporary, t * 2);
    // Steps of 499 probe lookups across the 5000 temporaries after every one has been set.
    for (int t = 1; t <= Temporaries; t += 499)
        EXPECT_EQ(code.GetSymbolNumber(t, PlaceTemporary), t * 2) << t;
    EXPECT_EQ(code.GetSymbolKind(Temporaries + 1, PlaceTemporary), 0);

    code.Emit(Op::RASIG, TOperando::Variable(Temporaries, PlaceTemporary), TOperando::None(),
              TOperando::Variable(4, PlaceStudy));
    code.Finish();
    ByteWriter writer;
    code.SaveToStream(writer);
    ByteReader reader(writer.data());
    TCodComp loaded;
    loaded.AddVariableSymbol(QStringLiteral("C"), 9, 3);
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    // Loading replaces the tables held before, so symbol C with key 9 is gone.
    EXPECT_EQ(loaded.GetSymbolKind(9, PlaceStudy), 0) << "dropped with the earlier tables";
    EXPECT_EQ(loaded.GetSymbolKind(4, PlaceStudy), 3);
    EXPECT_EQ(loaded.GetSymbolKind(Temporaries, PlaceTemporary), 3);
    loaded.SetSymbolNumber(4, PlaceStudy, 5);
    EXPECT_EQ(loaded.VariableSymbols()[0].Number, 5);

    code.Reset();
    EXPECT_EQ(code.GetSymbolKind(4, PlaceStudy), 0);
    EXPECT_EQ(code.GetSymbolKind(1, PlaceTemporary), 0);
    // After Reset the old key 4 is unknown, and a new symbol under it is found with its new kind
    // 1.
    code.AddVariableSymbol(QStringLiteral("A"), 4, 1);
    EXPECT_EQ(code.GetSymbolKind(4, PlaceStudy), 1);
}

TEST(CodComp, ANewCompilationDropsThePreviousCodeWithItsTables)
{
    TCodComp code;
    BuildEdadOver18(code);
    ASSERT_EQ(code.InstructionCount(), 6);
    code.Reset();
    code.Emit(Op::RASIG, TOperando::Integer(1), TOperando::None(), TOperando::None());
    // Not finished (a failed compilation): nothing is left to run or save.
    EXPECT_EQ(code.InstructionCount(), 0);
    // Four zero int32 counts (16 bytes) are all that an unfinished compilation writes.
    EXPECT_EQ(Save(code).toHex(), QByteArray("00000000000000000000000000000000"));
    code.FreeCode();
    EXPECT_EQ(code.InstructionCount(), 0);
}

TEST(CodComp, NewCodeObjectShowsProgressAndKeepsNoStatistics)
{
    TCodComp code;
    EXPECT_TRUE(code.ShowProgress());
    EXPECT_FALSE(code.KeepStatistics());
    EXPECT_EQ(code.Study(), nullptr);
    EXPECT_EQ(OpcodeName(Op::VALORZ1), QStringLiteral("VALORZ1"));
    EXPECT_EQ(OpcodeName(Op::CREAANO), QStringLiteral("CREAANO"));
    // Numbers with no opcode, such as 4 and 200, get an empty name.
    EXPECT_EQ(OpcodeName(4), QString());
    EXPECT_EQ(OpcodeName(200), QString());
}

} // namespace
