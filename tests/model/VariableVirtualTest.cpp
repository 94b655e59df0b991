/*
 * Tests the virtual variable kind, whose value for a record is the list of its code numbers (1 for
 * the first code) whose conditions hold on that record. A fixture study holds one numeric input A.
 * Each test adds virtual variables with Add, fills A's cells with SetA, and reads values back from
 * the variable and through the study's cell accessors. The tests cover the four special sentinel
 * lists, remapping them through setters, and parsing and formatting them. They also cover
 * self-reference and cycles, mention counts with excluded codes, and the definition record's
 * stream round trip, including truncated input.
 */
#include "model/kinds/VariableVirtual.h"

#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/study/Propietats.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"

#include <gtest/gtest.h>

#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Copies the list into a std::vector so EXPECT_EQ can compare whole lists and print both sides on
// failure.
std::vector<std::int32_t> Values(const TIntegerList &list)
{
    return std::vector<std::int32_t>(list.begin(), list.end());
}

// Builds a TIntegerList by calling Add for each value in the order given.
TIntegerList ListOf(std::initializer_list<std::int32_t> values)
{
    TIntegerList list;
    for (const std::int32_t value : values)
        list.Add(value);
    return list;
}

// A study with the numeric variable A and the virtual variables added by the tests; the
// conditions of the codes compile on it.
class VirtualVariable : public ::testing::Test
{
protected:
    // Keeps A's index in a so SetA can address its cells; A exists before any virtual variable is
    // added.
    void SetUp() override { a = study.AddVariable(QStringLiteral("A"), VarKind::NumMet); }

    // Each condition becomes one code labelled C1, C2, … in order, so code n carries label "Cn"
    // and number n in the value lists. Every AddCode must succeed, and the failing condition text
    // is printed if it does not.
    TVariableVirtual &Add(const QString &name, std::initializer_list<const char *> conditions)
    {
        const int index = study.AddVariable(name, VarKind::Virtual);
        // The cast checks that adding with VarKind::Virtual really yields a TVariableVirtual.
        auto *variable = dynamic_cast<TVariableVirtual *>(study.VariableAt(index));
        EXPECT_NE(variable, nullptr);
        int number = 1;
        for (const char *condition : conditions) {
            EXPECT_TRUE(variable->AddCode(QStringLiteral("C%1").arg(number++),
                                          QString::fromUtf8(condition)))
                << condition;
        }
        return *variable;
    }

    // Gives A the text in the record.
    void SetA(int record, const char *text)
    {
        study.SetCellText(record, a, QString::fromUtf8(text));
    }

    TEstudi study;
    // Declared after study, so it is constructed after the study and destroyed before it.
    TCurrentStudyScope m_current{&study};
    // Stays -1 until SetUp stores A's index.
    int a = -1;
};

} // namespace

TEST_F(VirtualVariable, NewVariableHasItsDefaults)
{
    // A new variable copies the defaults of the study that makes it.
    study.Properties().MulBasMen = true;
    TVariableVirtual &v = Add(QStringLiteral("v"), {});
    // The name given as "v" comes back upper-case.
    EXPECT_EQ(v.GetName(), QStringLiteral("V"));
    EXPECT_EQ(v.GetKind(), 14);
    EXPECT_EQ(v.GetValueKind(), 14);
    EXPECT_EQ(v.GetExprClass(), 9);
    EXPECT_FALSE(v.IsEnteredByUser());
    EXPECT_FALSE(v.IsInputKind());
    EXPECT_FALSE(v.HasStoredValues());
    EXPECT_EQ(v.GetStoredCount(), -1);
    EXPECT_EQ(v.MultOptionA, 0);
    EXPECT_EQ(v.MultOptionB, 1);
    EXPECT_EQ(v.MultOptionC, 0);
    EXPECT_TRUE(v.StandardCodes());
    // Each special list starts as just its own sentinel, and the code texts below are the matching
    // symbols: "-" for filtered, empty for blank, "+" for Ns and "&" for Nc.
    EXPECT_EQ(Values(v.FilteredList()), std::vector<std::int32_t>{VirtualFiltered});
    EXPECT_EQ(Values(v.NsList()), std::vector<std::int32_t>{VirtualNs});
    EXPECT_EQ(Values(v.NcList()), std::vector<std::int32_t>{VirtualNc});
    EXPECT_EQ(Values(v.BlankList()), std::vector<std::int32_t>{VirtualBlank});
    EXPECT_EQ(v.ExcludedCodes().Count(), 0);
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(v.GetBlankCode(), QString());
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("&"));
    EXPECT_EQ(v.FindCodes(0)->Count(), 0);
    // Pins the four sentinels to exact bit patterns, so any change to them fails here.
    EXPECT_EQ(VirtualFiltered, std::int32_t(0x80000001u));
    EXPECT_EQ(VirtualNc, std::int32_t(0x80000002u));
    EXPECT_EQ(VirtualNs, std::int32_t(0x80000003u));
    EXPECT_EQ(VirtualBlank, std::int32_t(0x80000004u));
}

TEST_F(VirtualVariable, ValueListHoldsTheNumbersOfTheCodesWhoseConditionHolds)
{
    // Trace: A=1 satisfies C1 (A=1) and C3 (A<3), giving {1,3}; A=2 satisfies C2 and C3, giving
    // {2,3}; A=5 satisfies none.
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A=1", "A=2", "A<3"});
    const int index = study.IndexOfVariable(QStringLiteral("V"));
    SetA(0, "1");
    SetA(1, "2");
    SetA(2, "");
    SetA(3, "5");
    EXPECT_EQ(Values(*v.GetValueList(0)), (std::vector<std::int32_t>{1, 3}));
    // The value text joins the code numbers with ';', and the labels are joined the same way.
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("1;3"));
    EXPECT_EQ(v.GetStoredText(0), QStringLiteral("1;3"));
    EXPECT_EQ(v.GetFirstCode(0), 1);
    EXPECT_EQ(v.GetCodeLabels(0), QStringLiteral("C1;C3"));
    // The study's cell accessors give the same result as asking the variable directly.
    EXPECT_EQ(study.GetCellText(0, index), QStringLiteral("1;3"));
    EXPECT_EQ(Values(*study.GetCellCodes(0, index)), (std::vector<std::int32_t>{1, 3}));

    EXPECT_EQ(Values(*v.GetValueList(1)), (std::vector<std::int32_t>{2, 3}));
    // No condition holds and no input has a value: the empty list.
    EXPECT_EQ(v.GetValueList(2)->Count(), 0);
    EXPECT_EQ(v.GetValueText(2), QString());
    EXPECT_EQ(v.GetStoredText(2), QString());
    EXPECT_EQ(v.GetFirstCode(2), VirtualBlank);
    EXPECT_EQ(v.GetCodeLabels(2), QString());
    EXPECT_FALSE(v.IsSpecial(2));
    EXPECT_FALSE(v.IsBlank(2));
    // No condition holds although the input has a value: counted as no answer.
    EXPECT_EQ(Values(*v.GetValueList(3)), std::vector<std::int32_t>{VirtualNc});
    EXPECT_EQ(v.GetValueText(3), QStringLiteral("&"));

    // The value follows its input, and the study's current record stays.
    study.SetCurrentRecord(1);
    SetA(0, "2");
    EXPECT_EQ(Values(*v.GetValueList(0)), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(study.CurrentRecord(), 1);
}

TEST_F(VirtualVariable, OneCodeGivesTheRightListForEveryRecordInTurn)
{
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A>2"});
    // With A>2, the values 3, 4 and 5 give {1}; 1, 2 and 0 give VirtualNc.
    const char *const values[] = {"1", "3", "2", "4", "5", "0"};
    for (int record = 0; record < 6; ++record)
        SetA(record, values[record]);
    const std::vector<std::vector<std::int32_t>> expected = {{VirtualNc}, {1}, {VirtualNc},
                                                             {1},         {1}, {VirtualNc}};
    // The second pass checks that evaluating one record leaves nothing behind that changes a later
    // record's answer.
    for (int pass = 0; pass < 2; ++pass)
        for (int record = 0; record < 6; ++record)
            EXPECT_EQ(Values(*v.GetValueList(record)), expected[std::size_t(record)])
                << "pass " << pass << " record " << record;
}

TEST_F(VirtualVariable, MissingInputsGiveTheFilteredOrNoAnswerList)
{
    struct Case
    {
        const char *a;
        std::vector<std::int32_t> list;
        const char *text;
        bool filtered;
        bool noAnswer;
    };
    // An input "-" yields the filtered list. Both "&" and "+" yield VirtualNc, so a "+" input is
    // not carried through as Ns. An empty input yields the empty list.
    const Case cases[] = {
        {"-", {VirtualFiltered}, "-", true, false},
        {"&", {VirtualNc}, "&", false, true},
        {"+", {VirtualNc}, "&", false, true},
        {"", {}, "", false, false},
    };
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A=1", "A=2", "A<3"});
    for (const Case &c : cases) {
        SetA(0, c.a);
        EXPECT_EQ(Values(*v.GetValueList(0)), c.list) << c.a;
        EXPECT_EQ(v.GetValueText(0), QString::fromUtf8(c.text)) << c.a;
        EXPECT_EQ(v.GetStoredText(0), QString::fromUtf8(c.text)) << c.a;
        EXPECT_EQ(v.IsFiltered(0), c.filtered) << c.a;
        EXPECT_EQ(v.IsNc(0), c.noAnswer) << c.a;
        EXPECT_FALSE(v.IsNs(0)) << c.a;
        EXPECT_FALSE(v.IsBlank(0)) << c.a;
        // In these cases IsSpecial holds exactly when the record is filtered or Nc, and the labels
        // show the same symbols as the text.
        EXPECT_EQ(v.IsSpecial(0), c.filtered || c.noAnswer) << c.a;
        EXPECT_EQ(v.GetCodeLabels(0), QString::fromUtf8(c.text)) << c.a;
    }
}

TEST_F(VirtualVariable, WithoutCodesEveryRecordIsFiltered)
{
    // With no codes, the filtered list is returned even when A holds a value.
    TVariableVirtual &v = Add(QStringLiteral("V"), {});
    SetA(0, "1");
    SetA(1, "");
    for (int record = 0; record < 2; ++record) {
        EXPECT_EQ(Values(*v.GetValueList(record)), std::vector<std::int32_t>{VirtualFiltered});
        EXPECT_EQ(v.GetValueText(record), QStringLiteral("-"));
        EXPECT_TRUE(v.IsFiltered(record));
        EXPECT_TRUE(v.IsSpecial(record));
    }
}

TEST_F(VirtualVariable, AConditionThatNeedsItsOwnVariableSeesAnEmptyValue)
{
    // C1 (V=1) reads V while V is being computed and sees it empty, so C1 never holds. Record 0
    // (A=1) gives {2}, and record 1 (A=2) gives VirtualNc.
    TVariableVirtual &v = Add(QStringLiteral("V"), {"V=1", "A=1"});
    SetA(0, "1");
    SetA(1, "2");
    EXPECT_EQ(Values(*v.GetValueList(0)), std::vector<std::int32_t>{2});
    EXPECT_EQ(Values(*v.GetValueList(1)), std::vector<std::int32_t>{VirtualNc});
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("2"));
    // Through another virtual variable: whichever is asked first sees the other without it.
    TVariableVirtual &w = Add(QStringLiteral("W"), {"V=2"});
    // Becomes code 3 of V. Reading V first, W sees V empty, so V=2 fails and W=1 fails, leaving
    // {2}. Reading W first, V is computed without W as {2}, so V=2 holds and W is {1}.
    ASSERT_TRUE(v.AddCode(QStringLiteral("Por W"), QStringLiteral("W=1")));
    EXPECT_EQ(Values(*v.GetValueList(0)), std::vector<std::int32_t>{2});
    EXPECT_EQ(Values(*w.GetValueList(0)), std::vector<std::int32_t>{1});
    EXPECT_EQ(Values(*w.GetValueList(1)), std::vector<std::int32_t>{VirtualNc});
}

TEST_F(VirtualVariable, ACycleThroughAnExpressionVariableEnds)
{
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A=1"});
    // E's default value V=1 and V's new code E=1 form the cycle V→E→V.
    const int index = study.AddVariable(QStringLiteral("E"), VarKind::ExpAri);
    TVariable *e = study.VariableAt(index);
    e->SetDefaultValue(QStringLiteral("V=1"));
    ASSERT_EQ(e->GetDefaultValue(), QStringLiteral("V=1"));
    ASSERT_TRUE(v.AddCode(QStringLiteral("Por E"), QStringLiteral("E=1")));
    SetA(0, "1");
    // V computes E with V seen as empty, so E=1 fails and only C1 (A=1) holds.
    EXPECT_EQ(Values(*v.GetValueList(0)), std::vector<std::int32_t>{1});
    // Asked from E's side, V is computed with E seen as empty and gives {1}, so V=1 holds and E is
    // 1.
    EXPECT_EQ(study.GetCellNumber(0, index), 1.0);
    EXPECT_EQ(study.GetCellText(0, index), QStringLiteral("1"));
}

TEST_F(VirtualVariable, AChangedConditionIsRunFromItsNewCode)
{
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A=1"});
    SetA(0, "1");
    EXPECT_EQ(Values(*v.GetValueList(0)), std::vector<std::int32_t>{1});
    // The replaced condition takes effect at once: A is still 1, so A=2 fails and the list is
    // VirtualNc until A becomes 2.
    v.SetCode(0, QStringLiteral("C1"), QStringLiteral("A=2"));
    EXPECT_EQ(Values(*v.GetValueList(0)), std::vector<std::int32_t>{VirtualNc});
    SetA(0, "2");
    EXPECT_EQ(Values(*v.GetValueList(0)), std::vector<std::int32_t>{1});
    // A condition that no longer compiles is not run; it still counts among the codes.
    v.SetCode(0, QStringLiteral("C1"), QStringLiteral("NOEXISTE=1"));
    EXPECT_FALSE(dynamic_cast<TCodigoVir *>(v.GetCode(0))->IsCompiled());
    // Even with the "-" input, which gave the filtered list when a condition did run, the result
    // here is the empty list.
    SetA(0, "-");
    EXPECT_EQ(v.GetValueList(0)->Count(), 0);
}

TEST_F(VirtualVariable, RemappedDontKnowListCountsAndShowsAsDontKnow)
{
    TVariableVirtual &v =
        Add(QStringLiteral("V"), {"A=1", "A=2", "A=3", "A=4", "A=5", "A=6", "A=7", "A=8", "A=9"});
    SetA(0, "9");
    SetA(1, "1");
    // "&" and "-" belong to other special lists, so both are refused and the Ns code stays "+".
    v.SetNsCode(QStringLiteral("&"));
    v.SetNsCode(QStringLiteral("-"));
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_TRUE(v.StandardCodes());
    EXPECT_FALSE(v.IsNs(0));

    // Ns is now the list {9}. Record 0 (A=9) evaluates to {9}, so it counts as Ns and shows "+",
    // while the stored text keeps the real code "9".
    v.SetNsCode(QStringLiteral("9"));
    EXPECT_FALSE(v.StandardCodes());
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("9"));
    EXPECT_TRUE(v.IsNs(0));
    EXPECT_TRUE(v.IsSpecial(0));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("+"));
    EXPECT_EQ(v.GetStoredText(0), QStringLiteral("9"));
    EXPECT_FALSE(v.IsNs(1));
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("1"));

    // An empty text restores the standard lists, and record 0 shows its plain code again.
    v.SetNsCode(QString());
    EXPECT_TRUE(v.StandardCodes());
    EXPECT_FALSE(v.IsNs(0));
    EXPECT_EQ(v.GetValueText(0), QStringLiteral("9"));
}

TEST_F(VirtualVariable, RemappedEmptyListCountsOnlyThatList)
{
    TVariableVirtual &v =
        Add(QStringLiteral("V"), {"A=1", "A=2", "A=3", "A=4", "A=5", "A=6", "A=7", "A=8", "A=9"});
    SetA(0, "9");
    SetA(1, "-");
    // Record 0 evaluates to {9}, which is now the blank list and shows as empty text. Record 1's
    // "-" input still gives the filtered list.
    v.SetBlankCode(QStringLiteral("9"));
    EXPECT_EQ(v.GetBlankCode(), QStringLiteral("9"));
    EXPECT_TRUE(v.IsBlank(0));
    EXPECT_EQ(v.GetValueText(0), QString());
    EXPECT_FALSE(v.IsBlank(1));
    EXPECT_TRUE(v.IsFiltered(1));
    EXPECT_EQ(v.GetValueText(1), QStringLiteral("-"));
}

TEST_F(VirtualVariable, SettersRefuseTheSingleSpecialValueOfAnotherAnswer)
{
    struct Case
    {
        void (TVariableVirtual::*set)(const QString &);
        QString (TVariableVirtual::*get)() const;
        const char *text;
        const char *result;
    };
    // Each setter refuses the lone symbol of another list, text that does not parse ("x"), and a
    // list mixing a code with another list's symbol ("4;+"). The getter then returns the default.
    // Duplicate codes are dropped, so "8;8;2" becomes "8;2".
    const Case cases[] = {
        {&TVariableVirtual::SetFilteredCode, &TVariableVirtual::GetFilteredCode, "+", "-"},
        {&TVariableVirtual::SetFilteredCode, &TVariableVirtual::GetFilteredCode, "&", "-"},
        {&TVariableVirtual::SetFilteredCode, &TVariableVirtual::GetFilteredCode, "x", "-"},
        {&TVariableVirtual::SetFilteredCode, &TVariableVirtual::GetFilteredCode, "3;5", "3;5"},
        {&TVariableVirtual::SetBlankCode, &TVariableVirtual::GetBlankCode, "+", ""},
        {&TVariableVirtual::SetBlankCode, &TVariableVirtual::GetBlankCode, "&", ""},
        {&TVariableVirtual::SetBlankCode, &TVariableVirtual::GetBlankCode, "-", ""},
        {&TVariableVirtual::SetBlankCode, &TVariableVirtual::GetBlankCode, "7", "7"},
        {&TVariableVirtual::SetNsCode, &TVariableVirtual::GetNsCode, "&", "+"},
        {&TVariableVirtual::SetNsCode, &TVariableVirtual::GetNsCode, "-", "+"},
        {&TVariableVirtual::SetNsCode, &TVariableVirtual::GetNsCode, "4;+", "+"},
        {&TVariableVirtual::SetNcCode, &TVariableVirtual::GetNcCode, "+", "&"},
        {&TVariableVirtual::SetNcCode, &TVariableVirtual::GetNcCode, "-", "&"},
        {&TVariableVirtual::SetNcCode, &TVariableVirtual::GetNcCode, "8;8;2", "8;2"},
    };
    for (const Case &c : cases) {
        // A fresh variable per case keeps one case's setting from affecting the next. Setting
        // empty text afterwards must restore the standard lists.
        TVariableVirtual v(QStringLiteral("V"), &study);
        (v.*c.set)(QString::fromUtf8(c.text));
        EXPECT_EQ((v.*c.get)(), QString::fromUtf8(c.result)) << c.text;
        (v.*c.set)(QString());
        EXPECT_TRUE(v.StandardCodes()) << c.text;
    }
}

TEST_F(VirtualVariable, SpecialListsAreParsedAndFormattedWithTheListSeparator)
{
    // Formatting joins plain codes with ';'. A list containing the Ns, filtered or Nc sentinel
    // formats as that symbol alone. {3, VirtualBlank, 5} gives only "3".
    EXPECT_EQ(TVariableVirtual::FormatSpecialList(ListOf({3, 5})), QStringLiteral("3;5"));
    EXPECT_EQ(TVariableVirtual::FormatSpecialList(ListOf({3, VirtualNs})), QStringLiteral("+"));
    EXPECT_EQ(TVariableVirtual::FormatSpecialList(ListOf({VirtualFiltered})), QStringLiteral("-"));
    EXPECT_EQ(TVariableVirtual::FormatSpecialList(ListOf({7, VirtualNc, 2})), QStringLiteral("&"));
    EXPECT_EQ(TVariableVirtual::FormatSpecialList(ListOf({3, VirtualBlank, 5})),
              QStringLiteral("3"));
    EXPECT_EQ(TVariableVirtual::FormatSpecialList(ListOf({})), QString());

    // Parsing drops the repeated 1 and maps each symbol to its sentinel. The blank items yield a
    // single VirtualBlank at the end. An item that is neither a number nor a symbol throws
    // EConvertError.
    EXPECT_EQ(Values(TVariableVirtual::ParseSpecialList(QStringLiteral("1;+;1;&;-; ;"))),
              (std::vector<std::int32_t>{1, VirtualNs, VirtualNc, VirtualFiltered, VirtualBlank}));
    EXPECT_EQ(Values(TVariableVirtual::ParseSpecialList(QStringLiteral("12"))),
              std::vector<std::int32_t>{12});
    EXPECT_THROW(TVariableVirtual::ParseSpecialList(QStringLiteral("1;x")),
                 vexaldrin::EConvertError);
}

TEST_F(VirtualVariable, MentionCountLeavesOutTheExcludedCodes)
{
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A=1", "A<3", "A>0"});
    const int index = study.IndexOfVariable(QStringLiteral("V"));
    SetA(0, "1");
    SetA(1, "-");
    study.SetCurrentRecord(0);
    // MentionCount reads the current record. Record 0 (A=1) satisfies all three codes, giving 3;
    // excluding code 2 leaves 2. Record 1's "-" input is filtered, giving 0.
    EXPECT_EQ(study.MentionCount(index), 3.0);
    v.ExcludedCodes().Add(2);
    EXPECT_EQ(study.MentionCount(index), 2.0);
    study.SetCurrentRecord(1);
    EXPECT_EQ(study.MentionCount(index), 0.0);
}

TEST_F(VirtualVariable, DefinitionRecordTailHoldsTheThreeOptionsAndTheCodesTravelInTheHead)
{
    TVariableVirtual &v = Add(QStringLiteral("V"), {"A=1", "A>1"});
    v.MultOptionA = 1;
    v.MultOptionB = 0;
    v.MultOptionC = 7;
    v.SetNsCode(QStringLiteral("5"));
    // head holds only the base class's part of the record, so the bytes past it are what this kind
    // adds.
    ByteWriter head;
    v.TVariable::SaveToStream(head, true);
    ByteWriter all;
    v.SaveToStream(all, true);
    // The tail is one byte per option in the order A, B, C: 1, 0 and 7 give "010007".
    EXPECT_EQ(all.data().mid(head.size()).toHex(), QByteArray("010007"));
    ByteWriter extensionHead;
    v.TVariable::SaveExtension(extensionHead);
    ByteWriter extension;
    v.SaveExtension(extension);
    // The extension written by this kind is byte-for-byte the base extension.
    EXPECT_EQ(extension.data(), extensionHead.data());

    TVariableVirtual &copy = Add(QStringLiteral("COPY"), {});
    ByteReader reader(all.data());
    copy.LoadFromStream(reader, true);
    // Loading consumes the record exactly, with nothing left over.
    EXPECT_EQ(reader.remaining(), 0);
    EXPECT_EQ(copy.MultOptionA, 1);
    EXPECT_EQ(copy.MultOptionC, 7);
    EXPECT_EQ(copy.CodeCount(), 2);
    EXPECT_EQ(copy.GetCodeText(1), QStringLiteral("A>1"));
    // The special lists are not stored.
    EXPECT_TRUE(copy.StandardCodes());
    SetA(0, "4");
    // Only C2 (A>1) holds for A=4, so the loaded codes compile and run on the study.
    EXPECT_EQ(Values(*copy.GetValueList(0)), std::vector<std::int32_t>{2});

    ByteWriter again;
    copy.SaveToStream(again, true);
    // Saving the loaded copy reproduces the original bytes, so the round trip loses nothing that
    // is written.
    EXPECT_EQ(again.data().toHex(), all.data().toHex());

    // A record cut anywhere fails cleanly.
    for (qsizetype length = 0; length < all.data().size(); ++length) {
        TVariableVirtual target(QStringLiteral("T"), &study);
        ByteReader cut(all.data().left(length));
        EXPECT_THROW(target.LoadFromStream(cut, true), EVariableReadError) << length;
    }
}
