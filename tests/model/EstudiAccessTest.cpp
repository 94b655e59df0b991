/*
 * Tests TEstudi's accessors for codes, groups, entry widths and kind guessing, plus the Study*
 * functions that reach the same methods through the current study. The fixture's Add helper
 * creates a variable of a given kind number and gives it codes named C1, C2 and so on, with the
 * listed value texts. It fails the case if any code is refused. Accessors given a variable or code
 * index out of range return empty text, zero or -1, and setters ignore such indexes.
 * EntryMaxLength and ComputeEntrySize derive field widths from kind, length, decimals and code
 * values.
 */
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/GruposVar.h"
#include "model/study/StudyDefinitions.h"
#include "model/kinds/Variable.h"
#include "platform/Conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace {

class StudyDefinitionAccess : public ::testing::Test
{
protected:
    // Code names are numbered from 1 in list order, so the n-th value gets the name Cn.
    int Add(const char *name, int kind, std::initializer_list<const char *> codeValues = {})
    {
        const int index = study.AddVariable(QString::fromUtf8(name), kind);
        int n = 0;
        for (const char *value : codeValues) {
            EXPECT_TRUE(
                study.AddCode(index, QStringLiteral("C%1").arg(++n), QString::fromUtf8(value)))
                << value;
        }
        return index;
    }

    TEstudi study;
};

} // namespace

TEST_F(StudyDefinitionAccess, CodeAccessorsForwardToTheVariableAndIgnoreBadIndexes)
{
    const int cat = Add("CAT", 1, {"1", "2_4"});
    // One past the last variable, an index that no accessor should accept.
    const int bad = study.VariableCount();

    EXPECT_EQ(study.CodeCount(cat), 2);
    EXPECT_EQ(study.GetCodeName(cat, 1), QStringLiteral("C2"));
    EXPECT_EQ(study.GetCodeValue(cat, 1), QStringLiteral("2_4"));
    // A value already in use, 1, is refused, and x is refused as a value; the repeated name C1 is
    // accepted with the new value 5, so only values must be unique.
    EXPECT_FALSE(study.AddCode(cat, QStringLiteral("C1"), QStringLiteral("1")));
    EXPECT_FALSE(study.AddCode(cat, QStringLiteral("Malo"), QStringLiteral("x")));
    EXPECT_TRUE(study.AddCode(cat, QStringLiteral("C1"), QStringLiteral("5")));
    EXPECT_EQ(study.CodeCount(cat), 3);

    // SetCode takes the value before the name, the reverse of AddCode's order.
    study.SetCode(cat, 0, QStringLiteral("7"), QStringLiteral("Siete"));
    EXPECT_EQ(study.GetCodeName(cat, 0), QStringLiteral("Siete"));
    EXPECT_EQ(study.GetCodeValue(cat, 0), QStringLiteral("7"));

    for (const auto &[variable, code] :
         {std::pair{cat, 3}, std::pair{cat, -1}, std::pair{bad, 0}, std::pair{-1, 0}}) {
        EXPECT_EQ(study.GetCodeName(variable, code), QString());
        EXPECT_EQ(study.GetCodeValue(variable, code), QString());
        EXPECT_EQ(study.GetCodeClassMark(variable, code), QString());
        // Setting a code through a bad variable or code index must be ignored without harm.
        study.SetCode(variable, code, QStringLiteral("9"), QStringLiteral("Nueve"));
    }
    EXPECT_EQ(study.CodeCount(bad), 0);
    EXPECT_EQ(study.CodeCount(-1), 0);
    EXPECT_FALSE(study.AddCode(bad, QStringLiteral("X"), QStringLiteral("1")));
    // The variable of kind 16 takes no codes, so its first AddCode fails.
    EXPECT_FALSE(study.AddCode(Add("LOG", 16), QStringLiteral("X"), QStringLiteral("1")));
    EXPECT_EQ(study.CodeCount(cat), 3);
}

TEST_F(StudyDefinitionAccess, IndexOfCodeValueMatchesTheExactTextAndTakesEmptyAsTheFirst)
{
    const int cat = Add("CAT", 1, {"1", "2_4"});
    const int bare = Add("BARE", 1);
    // Empty text maps to the first code, and matching is on exact text, so "2_ 4" with a space
    // does not find "2_4".
    const std::pair<const char *, int> cases[] = {
        {"", 0}, {"1", 0}, {"2_4", 1}, {"2_ 4", -1}, {"3", -1},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(study.IndexOfCodeValue(cat, QString::fromUtf8(text)), expected) << text;
    // With no codes, even empty text finds nothing.
    EXPECT_EQ(study.IndexOfCodeValue(bare, QString()), -1);
    EXPECT_EQ(study.IndexOfCodeValue(study.VariableCount(), QString()), -1);
}

TEST_F(StudyDefinitionAccess, ClassMarksAreOnlyAskedOfCategoricalVariables)
{
    const int cat = Add("CAT", 1, {"1"});
    const int real = Add("REAL", 3, {"1"});
    EXPECT_EQ(study.GetCodeClassMark(cat, 0), study.VariableAt(cat)->GetCodeClassMark(0));
    // Only the kind-1 variable answers with a class mark; REAL has a code but gives empty text.
    EXPECT_EQ(study.GetCodeClassMark(real, 0), QString());
}

TEST_F(StudyDefinitionAccess, GroupAccessorsKeepTheMapAlignedWithTheVariables)
{
    Add("A", 1);
    Add("B", 1);
    study.AddGroup(QStringLiteral("Datos"), QStringLiteral("Datos personales"));
    study.AddGroup(QStringLiteral("Opinión"), QString());
    study.AddGroup(QStringLiteral("DATOS"), QStringLiteral("repetido"));
    // Group names are unique regardless of case, so DATOS is refused as a copy of Datos.
    EXPECT_EQ(study.GroupCount(), 2);
    EXPECT_EQ(study.GetGroupName(1), QStringLiteral("Opinión"));
    EXPECT_EQ(study.GetGroupDescription(0), QStringLiteral("Datos personales"));
    EXPECT_EQ(study.GetGroupName(2), QString());
    EXPECT_EQ(study.GetGroupDescription(2), QString());
    EXPECT_EQ(study.GetGroupDescription(-1), QString());

    study.SetVariableGroup(0, 1);
    study.SetVariableGroup(1, 0);
    // Group 2 does not exist, so variable 1 keeps group 0.
    study.SetVariableGroup(1, 2); // no such group
    EXPECT_EQ(study.GetVariableGroup(0), 1);
    EXPECT_EQ(study.GetVariableGroup(1), 0);

    study.SetVariableGroup(5, 0);
    study.SetVariableGroup(-1, 0);
    // Setting the group of variable 5 or -1 must not change the length of the map, which stays one
    // entry per variable.
    EXPECT_EQ(study.Groups().MapCount(), study.VariableCount());
    EXPECT_EQ(study.GetVariableGroup(5), -1);

    study.DeleteGroup(0);
    EXPECT_EQ(study.GroupCount(), 1);
    // Deleting group 0 shifts later groups down, so variable 0 moves from group 1 to 0, and
    // variable 1, whose group is gone, gets -1.
    EXPECT_EQ(study.GetVariableGroup(0), 0);
    EXPECT_EQ(study.GetVariableGroup(1), -1);
    // After the first delete only index 0 exists, so deleting 1 changes nothing.
    study.DeleteGroup(1);
    EXPECT_EQ(study.GroupCount(), 1);
}

TEST_F(StudyDefinitionAccess, DigitCountCountsTheMagnitudeUpToNine)
{
    // Sign is dropped and the count stops at 9, so 2147483647 and even the int64 minimum give 9.
    const std::pair<std::int64_t, int> cases[] = {
        {0, 1},          {9, 1},          {10, 2},
        {-10, 2},        {99999999, 8},   {100000000, 9},
        {-100000000, 9}, {2147483647, 9}, {std::numeric_limits<std::int64_t>::min(), 9},
    };
    for (const auto &[k, expected] : cases)
        EXPECT_EQ(DigitCount(k), expected) << k;
}

TEST_F(StudyDefinitionAccess, EntryMaxLengthByValueKind)
{
    const int cat = Add("CAT", 1);
    const int mulTwelve = Add("MUL", 2, {"1_9", "10_12"});
    const int mulSplit = Add("MUL2", 2, {"0_9", "5_", "_3", "7"});
    const int mulHuge = Add("MUL3", 2, {"1_1000000000"});
    const int mulBare = Add("MUL4", 2);
    const int real = Add("REAL", 3);
    study.VariableAt(real)->SetDecimals(2);
    const int ordinal = Add("ORD", 4);
    study.VariableAt(ordinal)->SetDecimals(0);
    study.VariableAt(ordinal)->Length1 = 5;
    const int text = Add("TEXTO", 5);
    study.VariableAt(text)->Length1 = 40;

    // A multiple-response width counts the digits of every value in its code ranges plus one
    // separator between values: 1 to 12 has 15 digits and 11 separators, 26 in all. MUL3's billion
    // values stop at the int32 maximum, and MUL4, with no codes, gets 0. REAL with 2 decimals gets
    // 8 + 2 + 1 + 1, and ORD gets its length 5 + 0 decimals + 1.
    const std::pair<int, int> cases[] = {
        {cat, 8},
        {mulTwelve, 26},
        {mulSplit, 10 * 2 + 2 - 1},
        {mulHuge, std::numeric_limits<std::int32_t>::max()},
        {mulBare, 0},
        {real, 8 + 2 + 1 + 1},
        {ordinal, 5 + 0 + 1},
        {text, 40},
        {Add("FECHA", 6), 10},
        {Add("HORA", 7), 8},
        {Add("FECHAHORA", 8), 19},
        {Add("LOGICA", 16), 1},
        {Add("EXPR", 13), 1},
        {Add("VIRT", 14), 1},
        {study.VariableCount(), 0},
    };
    for (const auto &[variable, expected] : cases)
        EXPECT_EQ(study.EntryMaxLength(variable), expected)
            << study.GetVariableName(variable).toStdString();
}

TEST_F(StudyDefinitionAccess, ComputeEntrySizeFitsCodesAndSpecialTexts)
{
    const int textBare = Add("TEXTO", 5);
    const int textCoded = Add("TEXTO2", 5, {"\"ABCDE\"", "\"AB\"_\"WXYZ12\""});
    const int real = Add("REAL", 3);
    study.VariableAt(real)->SetDecimals(2);
    const int realCoded = Add("REAL2", 3, {"1_1000,25", "_5"});
    const int cat = Add("CAT", 1, {"1_120", "7_"});
    const int catRemapped = Add("CAT2", 1, {"1"});
    study.VariableAt(catRemapped)->SetFilteredCode(QStringLiteral("123456"));
    const int catBare = Add("CAT3", 1);

    const QString today = vexaldrin::DateToStr(vexaldrin::Now());
    // Widths fit the longest code value: TEXTO2 gets 6 from WXYZ12, REAL2 gets 7 from 1000,25, CAT
    // gets 3 from 120, and CAT2 gets 6 from its filtered code 123456. Uncoded kinds fall back to
    // fixed widths, and date widths come from DateToStr applied to today.
    const std::pair<int, int> cases[] = {
        {textBare, 150},
        {textCoded, 6},
        {real, 8 + 2 + 2},
        {realCoded, 7},
        {cat, 3},
        {catRemapped, 6},
        {catBare, 1},
        {Add("FECHA", 6), int(today.size())},
        {Add("HORA", 7), 8},
        {Add("FECHAHORA", 8), int(today.size()) + 1 + 8},
        {Add("LOGICA", 16), 0},
        {Add("EXPR", 13), 0},
        {Add("VIRT", 14), 0},
        {study.VariableCount(), 0},
    };
    for (const auto &[variable, expected] : cases)
        EXPECT_EQ(study.ComputeEntrySize(variable), expected)
            << study.GetVariableName(variable).toStdString();
}

TEST_F(StudyDefinitionAccess, GuessKindReadsTheTypedText)
{
    QStringList longList;
    for (int i = 0; i < 77; ++i)
        longList.append(QString::number(i));
    // Numbers, lone signs, & and blank text guess kind 3. Semicolon lists of non-negative values
    // fitting 32 bits guess kind 2 up to 76 items. A 77th item, a negative or an oversized entry
    // makes the list kind 5, as does any other text, such as 12,5,3.
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("12"), 3},
        {QStringLiteral(" 12,5 "), 3},
        {QStringLiteral("-3"), 3},
        {QStringLiteral("&"), 3},
        {QStringLiteral("+"), 3},
        {QStringLiteral("-"), 3},
        {QString(), 3},
        {QStringLiteral("  "), 3},
        {QStringLiteral("1;2;3"), 2},
        {QStringLiteral("1;2;"), 2},
        {QStringLiteral("1;-2"), 5},
        {QStringLiteral("1;3000000000"), 5},
        {longList.mid(0, 76).join(QLatin1Char(';')), 2},
        {longList.join(QLatin1Char(';')), 5},
        {QStringLiteral("25/12/2020"), 6},
        {QStringLiteral("10:30"), 7},
        {QStringLiteral("ABC"), 5},
        {QStringLiteral("12,5,3"), 5},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TEstudi::GuessKind(text), expected) << text.toStdString();
}

TEST_F(StudyDefinitionAccess, FacadeForwardersWorkOnTheCurrentStudy)
{
    // CreateCurrentStudy runs before the scope makes the fixture's study current, so every
    // forwarder below acts on that study.
    CreateCurrentStudy();
    const TCurrentStudyScope current(&study);
    const int mul = Add("MUL", 2, {"1_9", "10_12"});
    study.AddGroup(QStringLiteral("G"), QStringLiteral("Grupo"));
    study.SetVariableGroup(mul, 0);

    EXPECT_EQ(StudyCodeCount(mul), 2);
    EXPECT_EQ(StudyCodeName(mul, 1), QStringLiteral("C2"));
    EXPECT_EQ(StudyCodeValue(mul, 1), QStringLiteral("10_12"));
    EXPECT_EQ(StudyIndexOfCodeValue(mul, QStringLiteral("10_12")), 1);
    EXPECT_TRUE(StudyAddCode(mul, QStringLiteral("C3"), QStringLiteral("13")));
    // Code 13 adds two digits and one separator to the 26 of values 1 to 12.
    EXPECT_EQ(StudyEntryMaxLength(mul), 26 + 3);
    // The largest code value, 13, has two digits.
    EXPECT_EQ(StudyComputeEntrySize(mul), 2);
    EXPECT_EQ(StudyGuessKind(QStringLiteral("ABC")), 5);
    EXPECT_EQ(StudyGroupCount(), 1);
    StudyAddGroup(QStringLiteral("H"), QString());
    EXPECT_EQ(StudyGroupName(1), QStringLiteral("H"));
    EXPECT_EQ(StudyGroupDescription(0), QStringLiteral("Grupo"));
    EXPECT_EQ(StudyVariableGroup(mul), 0);
    StudyDeleteGroup(0);
    // Deleting the variable's only group leaves it with no group, -1.
    EXPECT_EQ(StudyVariableGroup(mul), -1);
}
