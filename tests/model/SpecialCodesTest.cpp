/*
 * Checks the special answer codes of real and integer variables. Each code has a built-in value
 * and a typed sign. A setter takes a number, goes back to the built-in value on the code's own
 * sign or on empty text, and ignores another code's sign or a text that is no number. The tests
 * also cover looking a value up to find its sign, tolerant matching for reals, and saving and
 * loading the four integer codes.
 */
#include "model/kinds/SpecialCodes.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

namespace {

TRealCodes RealCodes()
{
    return TRealCodes(RealFilteredValue, RealNsValue, RealNcValue, RealEmptyValue);
}

// The built-in values in constructor order are Filtered, Ns, Nc and empty, as the sign test below
// shows: - is -5, + is -3, & is -4 and empty text is -2.
TIntegerCodes IntegerCodes()
{
    return TIntegerCodes(-5, -3, -4, -2);
}

struct SetterCase
{
    const char *text;
    std::int32_t expected;
};

TEST(SpecialCodes, TheDontKnowSetterIgnoresOtherSignsRestoresOnItsOwnAndTakesNumbers)
{
    const SetterCase cases[] = {
        {"7", 7},            // a number becomes the code
        {"&", 7},            // the no-answer sign changes nothing
        {"-", 7},            // nor does the filtered sign
        {"x", 7},            // nor a text that is no number
        {"+", -3},           // its own sign puts the built-in value back
        {"9", 9},  {"", -3}, // so does the empty text
    };
    // One codes object runs through every row, so each row starts from the value the row before
    // left. That is why a refused sign is expected to keep 7, and why the empty text after 9 goes
    // back to -3.
    TIntegerCodes codes = IntegerCodes();
    for (const SetterCase &c : cases) {
        codes.SetNsText(QString::fromUtf8(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(codes.Ns, c.expected);
        // Standard holds exactly when Ns equals its built-in -3, so it turns true again after +
        // and after empty text.
        EXPECT_EQ(codes.Standard, codes.Ns == -3);
    }
}

TEST(SpecialCodes, EachSetterIgnoresTheSignsOfTwoOtherAnswers)
{
    TRealCodes codes = RealCodes();
    codes.SetFilteredText(QStringLiteral("1"));
    codes.SetBlankText(QStringLiteral("2"));
    codes.SetNcText(QStringLiteral("3"));
    // The Filtered setter refuses & and +, so its 1 survives both.
    for (const char *sign : {"&", "+"})
        codes.SetFilteredText(QString::fromUtf8(sign));
    // The Blank setter refuses & and -.
    for (const char *sign : {"&", "-"})
        codes.SetBlankText(QString::fromUtf8(sign));
    // The Nc setter refuses + and -.
    for (const char *sign : {"+", "-"})
        codes.SetNcText(QString::fromUtf8(sign));
    EXPECT_EQ(codes.Filtered, 1.0);
    EXPECT_EQ(codes.Blank, 2.0);
    EXPECT_EQ(codes.Nc, 3.0);
    // A single space counts as empty text: it restores the built-in empty value and makes
    // BlankText empty, while Filtered keeps its text.
    codes.SetBlankText(QStringLiteral(" "));
    EXPECT_EQ(codes.Blank, RealEmptyValue);
    EXPECT_EQ(codes.BlankText(), QString());
    EXPECT_EQ(codes.FilteredText(), QStringLiteral("1"));
}

TEST(SpecialCodes, RemappedSignsAreLookedUpDontKnowNoAnswerFilteredEmpty)
{
    TIntegerCodes codes = IntegerCodes();
    QString sign = QStringLiteral("unchanged");
    // -3 is Ns's own built-in value, not a remapped one, so the lookup fails and leaves the out
    // parameter untouched.
    EXPECT_FALSE(codes.RemappedSign(-3, sign)); // nothing is remapped
    EXPECT_EQ(sign, QStringLiteral("unchanged"));
    // Two codes on one value: the earlier answer in the lookup order wins.
    codes.SetFilteredText(QStringLiteral("8"));
    codes.SetNcText(QStringLiteral("8"));
    codes.SetBlankText(QStringLiteral("0"));
    // Filtered and Nc both sit on 8, and the sign is &, Nc's, because Nc is looked up before
    // Filtered.
    ASSERT_TRUE(codes.RemappedSign(8, sign));
    EXPECT_EQ(sign, QStringLiteral("&"));
    // A value remapped onto the empty code counts as found and gives an empty sign.
    ASSERT_TRUE(codes.RemappedSign(0, sign));
    EXPECT_EQ(sign, QString());
    EXPECT_FALSE(codes.RemappedSign(1, sign));
}

TEST(SpecialCodes, RealCodesMatchWithinTheFloatToleranceIntegerCodesExactly)
{
    TRealCodes real = RealCodes();
    // The comma is taken as the decimal separator in force, so Ns becomes 1.5.
    real.SetNsText(QStringLiteral("1,5"));
    // Reals match within a small tolerance, so 1.5 plus 1e-9 counts while 1.6 does not, and the
    // built-in value still matches beside the set one.
    EXPECT_TRUE(real.IsNs(1.5 + 1e-9));
    EXPECT_TRUE(real.IsNs(RealNsValue));
    EXPECT_FALSE(real.IsNs(1.6));
    EXPECT_TRUE(real.IsCode(1.5));

    TIntegerCodes integer = IntegerCodes();
    integer.SetNsText(QStringLiteral("15"));
    EXPECT_TRUE(integer.IsNs(15));
    // The integer built-in -3 still counts, but 16 is not 15, because integers match exactly.
    EXPECT_TRUE(integer.IsNs(-3));
    EXPECT_FALSE(integer.IsNs(16));
}

TEST(SpecialCodes, TypedSignsStandForTheBuiltInValues)
{
    const TIntegerCodes codes = IntegerCodes();
    const std::pair<const char *, std::int32_t> cases[] = {
        {"+", -3}, {"&", -4}, {"-", -5}, {"", -2}, {" ", -2}};
    // BuiltInSign maps each value back to the same text, except the empty value, whose sign is the
    // empty string; that is why the space row comes back empty.
    for (const auto &[text, expected] : cases) {
        std::int32_t value = 99;
        EXPECT_TRUE(codes.BuiltInValue(QString::fromUtf8(text), value)) << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(codes.BuiltInSign(value), expected == -2 ? QString() : QString::fromUtf8(text));
    }
    std::int32_t value = 99;
    // A text that is no sign makes BuiltInValue fail and leaves the value at 99.
    EXPECT_FALSE(codes.BuiltInValue(QStringLiteral(","), value));
    EXPECT_EQ(value, 99);
}

TEST(SpecialCodes, SaveWritesEmptyDontKnowNoAnswerFilteredAndLoadRecomputesStandard)
{
    TIntegerCodes codes = IntegerCodes();
    codes.SetFilteredText(QStringLiteral("1"));
    codes.SetNsText(QStringLiteral("2"));
    codes.SetNcText(QStringLiteral("3"));
    codes.SetBlankText(QStringLiteral("4"));
    // Four distinct values let the expected bytes pin the order Save writes, which the test name
    // gives as empty first and Filtered last, unlike the order of the setters.
    vexaldrin::ByteWriter writer;
    codes.Save(writer);
    const QByteArray bytes = writer.data();
    EXPECT_EQ(bytes.toHex(), QByteArray("04000000020000000300000001000000"));

    TIntegerCodes read = IntegerCodes();
    vexaldrin::ByteReader reader(bytes);
    read.Load(reader);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(read.Blank, 4);
    EXPECT_EQ(read.Filtered, 1);
    // The bytes carry only the four values, so Load recomputes Standard, which is false with Ns at
    // 2.
    EXPECT_FALSE(read.Standard);

    // Reloading the same object from a second block turns Standard true, so Load resets the flag
    // instead of keeping the earlier false.
    const QByteArray standard = QByteArray::fromHex("feffffff fdffffff fcffffff fbffffff");
    vexaldrin::ByteReader standardReader(standard);
    read.Load(standardReader);
    EXPECT_TRUE(read.Standard);
}

} // namespace
