/*
 * Checks the free functions that word rule messages and the helpers that find and add code values
 * a coded variable lacks. The text builders take a zero-based rule index, show it plus one, and
 * quote the rule's uncompiled condition after the number. UndefinedCodeValues takes a semicolon
 * list and returns only the entries that are not among the variable's codes, or nullopt when none
 * is left. AddUndefinedCodes then appends such values to the study as new codes.
 */
#include "app/entry/RuleChecks.h"

#include "EntryTestSupport.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"

#include <gtest/gtest.h>

using vexaldrin::test::EntryTest;

namespace {

// Empty fixture that only gives these tests their own suite name on top of EntryTest.
class RuleChecks : public EntryTest
{
};

} // namespace

TEST_F(RuleChecks, RuleTextsNumberTheRuleFromOneAndQuoteItsCondition)
{
    // Index 0 reads as "número 1" and index 2 as "número 3" below. The name argument is passed
    // already quoted and appears verbatim.
    TControl control(VarKind::CatNom);
    control.SetConditionUncompiled(QStringLiteral("EDAD > 90"));
    TSalto jump(VarKind::CatNom);
    jump.SetRuleUncompiled(QStringLiteral("P3"), QStringLiteral("EDAD < 18"));
    const QString name = QStringLiteral("\"EDAD\"");
    EXPECT_EQ(WrongControlText(0, control, name),
              QStringLiteral("El control número 1: EDAD > 90\nde la variable \"EDAD\"\nes incorrecto"));
    EXPECT_EQ(WrongJumpText(2, jump, name),
              QStringLiteral("El salto número 3: EDAD < 18\nde la variable \"EDAD\"\nes incorrecto"));
    // The target text takes only the index and the name, with no condition: index 1 reads as jump
    // 2.
    EXPECT_EQ(WrongJumpTargetText(1, name),
              QStringLiteral("Incorrecta variable de salto en el salto número 2\nde la variable \"EDAD\""));
    EXPECT_EQ(ControlHoldsText(0, control, name),
              QStringLiteral("Se cumple el control número 1: EDAD > 90\nde la variable \"EDAD\""));

    // A filter without a message gives the bare sentence. Once a message is set, a period and a
    // line break join the two.
    TSalto filter(VarKind::CatNom);
    EXPECT_EQ(FilterEndsInterviewText(filter),
              QStringLiteral("Se ha cumplido un filtro que finalizará con la entrevista"));
    filter.SetMessage(QStringLiteral("Fin"));
    EXPECT_EQ(FilterEndsInterviewText(filter),
              QStringLiteral("Se ha cumplido un filtro que finalizará con la entrevista.\nFin"));
}

TEST_F(RuleChecks, UndefinedValuesAreTheUncodedPartOfACodedKindOnly)
{
    // SEXO has codes 1 and 2 and MARCAS has 1 to 3, while EDAD is a numeric kind with no codes at
    // all.
    const int single = Add("SEXO", VarKind::CatNom, {1, 2});
    const int multiple = Add("MARCAS", VarKind::Multiple, {1, 2, 3});
    const int number = Add("EDAD", VarKind::NumMet);
    const TVariable &sex = *Var(single);
    EXPECT_EQ(UndefinedCodeValues(sex, QStringLiteral("2"), false), std::nullopt);
    EXPECT_EQ(UndefinedCodeValues(sex, QStringLiteral("7"), false), QStringLiteral("7"));
    // From 1;5;3;9 against codes 1, 2 and 3, only 5 and 9 remain, joined in the order they were
    // typed.
    EXPECT_EQ(UndefinedCodeValues(*Var(multiple), QStringLiteral("1;5;3;9"), false),
              QStringLiteral("5;9"));
    EXPECT_EQ(UndefinedCodeValues(*Var(multiple), QStringLiteral("1;3"), false),
              std::nullopt);
    // A numeric kind reports nothing undefined, whatever is typed.
    EXPECT_EQ(UndefinedCodeValues(*Var(number), QStringLiteral("7"), false), std::nullopt);

    // A remapped special-answer code counts as defined only when asked for.
    Var(single)->SetNsCode(QStringLiteral("9"));
    EXPECT_EQ(UndefinedCodeValues(sex, QStringLiteral("9"), false), QStringLiteral("9"));
    EXPECT_EQ(UndefinedCodeValues(sex, QStringLiteral("9"), true), std::nullopt);
}

TEST_F(RuleChecks, UndefinedValuesBecomeOneCodeOrOneCodeEach)
{
    const int multiple = Add("MARCAS", VarKind::Multiple, {1});
    // A multiple-response variable gets one new code per list entry. One existing code plus 5 and
    // 9 gives 3, with the new ones after index 0.
    AddUndefinedCodes(multiple, QStringLiteral("5;9"), false);
    ASSERT_EQ(study.CodeCount(multiple), 3);
    EXPECT_EQ(study.GetCodeValue(multiple, 1), QStringLiteral("5"));
    EXPECT_EQ(study.GetCodeValue(multiple, 2), QStringLiteral("9"));
    const int single = Add("SEXO", VarKind::CatNom);
    // SEXO had no codes, so the undefined 7 becomes its only code, at index 0, named 7.
    AddUndefinedCodes(single, QStringLiteral("7"), true);
    ASSERT_EQ(study.CodeCount(single), 1);
    EXPECT_EQ(study.GetCodeName(single, 0), QStringLiteral("7"));
}
