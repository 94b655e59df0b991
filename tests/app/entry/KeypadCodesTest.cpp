/*
 * Tests the conversion between keypad keying and code texts for categorical and multiple-response
 * fields, the syntax check on keyed text, and the caret column and name decoration helpers. Each
 * case builds a TKeypadField through Field and compares the returned Text and Ok against a table.
 * In mode 1 a ';' moves to the next group of ten codes, and in mode 2 to the next group of twelve,
 * where '/' and '+' key the eleventh and twelfth codes. A key's code is its group's start plus the
 * key, and key 0 ends the group, so ";;3" gives 23 and ";0" gives 20.
 */
#include "app/entry/KeypadCodes.h"

#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <gtest/gtest.h>

namespace {

// Builds a field with PlainShorthand on and no Variable; calcCentre false turns off column-code
// keying, and the conversions then leave text untouched.
TKeypadField Field(std::uint8_t kind, std::uint8_t mode, bool calcCentre = true)
{
    TKeypadField field;
    field.CalcCentre = calcCentre;
    field.ValueKind = kind;
    field.Mode = mode;
    field.PlainShorthand = true;
    return field;
}

constexpr std::uint8_t Cat = VarKind::CatNom;
constexpr std::uint8_t Mul = VarKind::Multiple;

// One table row: the field's kind and mode, the text given, the text expected back and the
// expected Ok flag.
struct ConversionCase
{
    std::uint8_t kind;
    std::uint8_t mode;
    const char *input;
    const char *output;
    bool ok;
};

} // namespace

TEST(KeypadToCode, KeysAndGroupsGiveCodeTexts)
{
    const ConversionCase cases[] = {
        {Cat, 1, ";;3", "23", true},
        {Cat, 1, "0", "10", true},
        {Cat, 1, ";0", "20", true},
        {Cat, 1, "12", "", true},   // two keys make no code
        {Cat, 1, "+", "+", true},   // no key in mode 1
        {Cat, 1, "3a", "3", true},  // a character that is no key is passed over
        {Cat, 2, "+", "12", true},
        {Cat, 2, ";/", "23", true},
        {Cat, 2, ";+", "24", true},
        {Cat, 2, "0", "10", true},
        {Mul, 1, "13;2", "1;3;12", true},
        {Mul, 1, ";0", "10", true},
        {Mul, 1, "0", "0", true},
        {Mul, 1, "311", "1;3", true},  // each code once, ascending
        {Mul, 1, "+", "", true},
        {Mul, 2, "0+", "10;12", true},
        {Mul, 2, ";;/", "35", true},
        {Cat, 1, "&", "&", true},
        {Cat, 1, "-", "-", true},
        {Cat, 1, "", "", true},
        {VarKind::NumMet, 1, "12", "12", true},
    };
    // The failure message carries the input and the mode because the table repeats the same inputs
    // under several modes.
    for (const auto &c : cases) {
        const TKeypadResult result = KeypadToCode(Field(c.kind, c.mode), QString::fromLatin1(c.input));
        EXPECT_EQ(result.Text, QString::fromLatin1(c.output)) << c.input << " mode " << int(c.mode);
        EXPECT_EQ(result.Ok, c.ok) << c.input;
    }
}

// Group 99 is the last: 99 separators and '9' give 999, while 100 separators make the conversion
// fail, and Text then returns the input unchanged for both kinds.
TEST(KeypadToCode, AGroupPast99IsRefusedAndTheTextKept)
{
    EXPECT_EQ(KeypadToCode(Field(Cat, 1), QString(99, QLatin1Char(';')) + QLatin1Char('9')).Text,
              QStringLiteral("999"));
    const QString text = QString(100, QLatin1Char(';')) + QLatin1Char('1');
    for (std::uint8_t kind : {Cat, Mul}) {
        const TKeypadResult result = KeypadToCode(Field(kind, 1), text);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Text, text);
    }
}

// With CalcCentre false, even text that would convert in mode 1 or 2 comes back as typed.
TEST(KeypadToCode, ReturnsTheTextUnchangedOutsideColumnCodeKeying)
{
    for (const char *text : {";;3", "#2;4", "0+"}) {
        EXPECT_EQ(KeypadToCode(Field(Cat, 1, false), QString::fromLatin1(text)).Text,
                  QString::fromLatin1(text));
        EXPECT_EQ(KeypadToCode(Field(Mul, 0, false), QString::fromLatin1(text)).Text,
                  QString::fromLatin1(text));
    }
}

// The shorthand needs the variable's codes: "#2;4" over codes 1 to 6 gives every code except 2 and
// 4. Results are ascending with duplicates dropped, as "5;3;5" giving "3;5" shows.
TEST(KeypadToCode, PlainMultipleResponseShorthand)
{
    TEstudi study;
    const int index = study.AddVariable(QStringLiteral("M"), VarKind::Multiple);
    TVariable *variable = study.VariableAt(index);
    for (int code = 1; code <= 6; ++code)
        variable->AddCode(QStringLiteral("C%1").arg(code), QString::number(code));
    // Mode 0 is used so that only the plain shorthand applies here, not the column-code keys.
    TKeypadField field = Field(Mul, 0);
    field.Variable = variable;
    const struct
    {
        const char *typed;
        const char *code;
        bool ok;
    } cases[] = {
        {"#2;4", "1;3;5;6", true},
        {"1234;/56;/7", "1234;1237;1256", true},
        {"5;3;5", "3;5", true},
        {"12;/345", "12;345", true}, // as many digits as the item or more stand for themselves
        {"3;4;", "3;4", true},     // an empty last item is ignored
        {"3;x", "3", true},        // an unfinished last item is ignored
        {"3;x;4", "3;x;4", false}, // in the middle it spoils the list
    };
    for (const auto &c : cases) {
        const TKeypadResult result = KeypadToCode(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(result.Text, QString::fromLatin1(c.code)) << c.typed;
        EXPECT_EQ(result.Ok, c.ok) << c.typed;
    }
    field.PlainShorthand = false; // the page form has no shorthand
    EXPECT_EQ(KeypadToCode(field, QStringLiteral("#2;4")).Text, QStringLiteral("#2;4"));
}

// The reverse direction: a code text is split into keys grouped by ';', so 23 becomes ";;3" in
// mode 1. A code with no key, such as 0 for a categorical or a negative code, is refused and
// returned as given.
TEST(CodeToKeypad, CodesGiveKeysInTheirGroups)
{
    const ConversionCase cases[] = {
        {Cat, 1, "23", ";;3", true},
        {Cat, 1, "20", ";0", true},
        {Cat, 1, "10", "0", true},
        {Cat, 1, "1", "1", true},
        {Cat, 2, "12", "+", true},
        {Cat, 2, "23", ";/", true},
        {Cat, 2, "24", ";+", true},
        {Mul, 1, "1;3;12", "13;2", true},
        {Mul, 1, "11;13", ";13", true},
        {Mul, 1, "0", "0", true},
        {Mul, 1, "10", ";0", true},
        {Mul, 1, "1;35", "1;;;5", true},
        {Mul, 2, "10;12", "0+", true},
        {Mul, 2, "12;24", "+;+", true},
        {Cat, 1, "&", "&", true},
        // Codes that no key stands for are refused and kept as they are.
        {Cat, 1, "0", "0", false},
        {Cat, 2, "0", "0", false},
        {Mul, 1, "1;-3", "1;-3", false},
        {Cat, 1, "1001", "1001", false},
        {Mul, 2, "1201", "1201", false},
    };
    for (const auto &c : cases) {
        const TKeypadResult result = CodeToKeypad(Field(c.kind, c.mode), QString::fromLatin1(c.input));
        EXPECT_EQ(result.Text, QString::fromLatin1(c.output)) << c.input << " mode " << int(c.mode);
        EXPECT_EQ(result.Ok, c.ok) << c.input;
    }
}

// 1000 is key 0 of group 99, so it is the highest code mode 1 can key, matching the limit in
// KeypadToCode.
TEST(CodeToKeypad, TheLastGroupIs99)
{
    EXPECT_EQ(CodeToKeypad(Field(Cat, 1), QStringLiteral("1000")).Text,
              QString(99, QLatin1Char(';')) + QLatin1Char('0'));
}

// Each code goes to keys and back and must come out equal. The multiple-response lists are written
// in ascending order because KeypadToCode sorts its result.
TEST(KeypadConversions, CodesRoundTripInBothModes)
{
    const struct
    {
        std::uint8_t kind;
        std::uint8_t mode;
        const char *code;
    } cases[] = {
        {Cat, 1, "10"}, {Cat, 1, "11"}, {Cat, 1, "20"},  {Cat, 1, "99"},  {Cat, 1, "1000"},
        {Cat, 2, "12"}, {Cat, 2, "13"}, {Cat, 2, "23"},  {Cat, 2, "24"},  {Cat, 2, "1200"},
        {Mul, 1, "0;9;10;19;20"},       {Mul, 1, "1;3;12"},               {Mul, 1, "999"},
        {Mul, 2, "10;11;12;13"},        {Mul, 2, "1;12;24;36"},           {Mul, 2, "1200"},
    };
    for (const auto &c : cases) {
        const TKeypadField field = Field(c.kind, c.mode);
        const QString code = QString::fromLatin1(c.code);
        const TKeypadResult keys = CodeToKeypad(field, code);
        ASSERT_TRUE(keys.Ok) << c.code;
        EXPECT_EQ(KeypadToCode(field, keys.Text).Text, code) << c.code << " via " << keys.Text.toStdString();
    }
}

// A categorical text is valid only with at most one key. An empty text and the "&" and "-" texts
// pass, while a numeric kind or mode 0 never does.
TEST(KeypadSyntaxOk, OneValidKeyForCategoricalVariables)
{
    const struct
    {
        std::uint8_t kind;
        std::uint8_t mode;
        const char *text;
        bool ok;
    } cases[] = {
        {Cat, 1, "3", true},   {Cat, 1, ";;3", true}, {Cat, 1, "3;", true}, {Cat, 1, "0", true},
        {Cat, 1, "12", false}, {Cat, 1, "+", false},  {Cat, 1, "/", false}, {Cat, 1, "a", false},
        {Cat, 2, "+", true},   {Cat, 2, "/", true},   {Cat, 2, ";", false}, {Cat, 1, "", true},
        {Cat, 1, "&", true},   {Cat, 1, "-", true},   {VarKind::NumMet, 1, "3", false},
        {Cat, 0, "3", false},
        // "+" is no key of a multiple response in mode 1: don't-know is not keyed there.
        {Mul, 1, "13", true},  {Mul, 1, "+", false},  {Mul, 1, "1+", false}, {Mul, 2, "1+", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeypadSyntaxOk(Field(c.kind, c.mode), QString::fromLatin1(c.text)), c.ok)
            << c.text << " mode " << int(c.mode);
    // With column-code keying off, the check fails even for a plain key.
    EXPECT_FALSE(KeypadSyntaxOk(Field(Cat, 1, false), QStringLiteral("3"))) << "switch off";
}

// The column is one more than the separators before the caret, and a caret past the end counts
// them all. With the third argument true the text is empty.
TEST(KeypadColumn, CountsTheGroupsBeforeTheCaret)
{
    // Caret 0 has no separator before it, so this is the first column.
    EXPECT_EQ(KeypadColumnText(QStringLiteral("12;3;4"), 0, false), QStringLiteral("Columna 1"));
    // Caret 4 sits after "12;3", one separator in, giving column 2.
    EXPECT_EQ(KeypadColumnText(QStringLiteral("12;3;4"), 4, false), QStringLiteral("Columna 2"));
    EXPECT_EQ(KeypadColumnText(QStringLiteral("12;3;4"), 99, false), QStringLiteral("Columna 3"));
    EXPECT_EQ(KeypadColumnText(QStringLiteral("12;3;4"), 4, true), QString());
}

// The first flag turns decoration on or off. The second adds the count in brackets, and the last
// number is how many asterisks follow.
TEST(KeypadColumn, NamesAreDecoratedOnlyUnderColumnCodeKeying)
{
    EXPECT_EQ(DecoratedVariableName(QStringLiteral("P1"), true, true, 3, 1), QStringLiteral("P1 (3)*"));
    EXPECT_EQ(DecoratedVariableName(QStringLiteral("P1"), true, false, 3, 2), QStringLiteral("P1**"));
    EXPECT_EQ(DecoratedVariableName(QStringLiteral("P1"), true, false, 3, 0), QStringLiteral("P1"));
    EXPECT_EQ(DecoratedVariableName(QStringLiteral("P1"), false, true, 3, 2), QStringLiteral("P1"));
}
