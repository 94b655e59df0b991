/*
 * Tests how the study finds which variables a variable reads. TextMentionsVariable decides whether
 * a text names a variable. It matches the whole name in any case, or a quoted string that equals
 * the name while such a variable exists. FindReferencedVariables lists, for one variable, the
 * other variables its rules, computed default value, condition codes or synonym target name.
 * FindAllReferencedVariables gives the same lists for every variable at once. Each test runs on a
 * fresh current study read with Spanish keywords. The last test builds a random study and checks
 * both functions against ReferencesByDefinition, variable by variable.
 */
#include "model/study/VariableReferences.h"

#include "expr/Keywords.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/study/StudyDefinitions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// SetUp and TearDown run after the members below are constructed, so the language tables and the
// current-study scope are already in place when the study is created and still in place when it is
// cleared.
class VariableReferences : public ::testing::Test
{
protected:
    void SetUp() override { CreateCurrentStudy(); }
    void TearDown() override { StudyClear(); }

    // Scoped to the test, so conditions are read with the Spanish keywords unless a test reloads
    // them. That is why "Y" in the conditions below joins two terms instead of naming a variable.
    TScopedLanguageTables m_language{QStringLiteral("es")};
    // The tests work on the start study.
    TCurrentStudyScope m_current{StartStudy()};

    // Copies the list FindReferencedVariables returns into a vector, so EXPECT_EQ compares both
    // content and order.
    static std::vector<int> References(int a)
    {
        const auto list = FindReferencedVariables(a);
        return std::vector<int>(list->begin(), list->end());
    }
};

} // namespace

// The name must stand alone. "EDADES", "XEDAD" and "EDAD_2" fail because letters, or an
// underscore, continue it into a longer name. A quoted text counts only if it equals the name
// apart from case, so "EDAD " with its trailing blank fails.
TEST_F(VariableReferences, TextMentionsVariableNeedsTheWholeName)
{
    // The variable has to exist for the quoted cases to count, as the next test shows.
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    struct Case
    {
        const char *text;
        bool expected;
    };
    const Case cases[] = {
        {"EDAD > 18", true},
        {"edad>18", true},
        {"(P1=1) Y (EDAD<5)", true},
        {"EDADES > 18", false},
        {"XEDAD > 18", false},
        {"EDAD_2 = 1", false},
        {"NOMBRE = \"EDAD\"", true},
        {"NOMBRE = \"edad\"", true},
        {"NOMBRE = \"EDAD \"", false},
        {"EDAD", true},
        {"", false},
        {"P1 = 1", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextMentionsVariable(QStringLiteral("EDAD"), QString::fromUtf8(c.text)),
                  c.expected)
            << c.text;
    }
    // An empty name is never mentioned, even by a text that holds names.
    EXPECT_FALSE(TextMentionsVariable(QString(), QStringLiteral("EDAD")));
}

// The same quoted text flips from false to true to false as EDAD is added and then deleted. Index
// 0 is EDAD, the only variable in the study.
TEST_F(VariableReferences, AQuotedNameCountsOnlyWhileTheVariableExists)
{
    const QString condition = QStringLiteral("NOMBRE = \"EDAD\"");
    EXPECT_FALSE(TextMentionsVariable(QStringLiteral("EDAD"), condition));
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    EXPECT_TRUE(TextMentionsVariable(QStringLiteral("EDAD"), condition));
    StudyDeleteVariable(0);
    EXPECT_FALSE(TextMentionsVariable(QStringLiteral("EDAD"), condition));
}

TEST_F(VariableReferences, ConditionsAreReadWithTheInterfaceLanguageKeywords)
{
    // "Y" is the Spanish "and"; under the English interface it is free to be a name, and the
    // conditions held in memory are written with the English keywords.
    const QString condition = QStringLiteral("Y = 1 AND EDAD > 2");
    // Both calls are needed to switch language: the texts are loaded first, then the keyword
    // tables are rebuilt from them.
    LoadLanguageTexts(QStringLiteral("en"));
    BuildKeywordTables();
    EXPECT_TRUE(TextMentionsVariable(QStringLiteral("Y"), condition));
    EXPECT_TRUE(TextMentionsVariable(QStringLiteral("EDAD"), condition));
    // Under English, "AND" is a keyword, so it is never taken as a variable name.
    EXPECT_FALSE(TextMentionsVariable(QStringLiteral("AND"), condition));

    // Back under Spanish, "Y" is the conjunction again, so a text using it as one does not name a
    // variable Y.
    LoadLanguageTexts(QStringLiteral("es"));
    BuildKeywordTables();
    EXPECT_FALSE(TextMentionsVariable(QStringLiteral("Y"), QStringLiteral("P1 = 1 Y P2 = 2")));
}

// P1 gets one rule of each kind. The jump names P3 as its target and EDAD in its condition. The
// filter names SEXO, and its "?" target names nothing. The control names INGRESOS in its
// condition, with EDADES only as its message.
TEST_F(VariableReferences, RulesNameTheVariablesTheyDependOn)
{
    TEstudi *study = CurrentStudy();
    const int edad = StudyAddVariable(QStringLiteral("EDAD"), 1);
    const int sexo = StudyAddVariable(QStringLiteral("SEXO"), 1);
    const int p1 = StudyAddVariable(QStringLiteral("P1"), 1);
    const int p3 = StudyAddVariable(QStringLiteral("P3"), 1);
    const int edades = StudyAddVariable(QStringLiteral("EDADES"), 1);
    const int ingresos = StudyAddVariable(QStringLiteral("INGRESOS"), 3);
    const int nota = StudyAddVariable(QStringLiteral("NOTA"), 1);

    ASSERT_TRUE(
        study->AddJump(p1, QStringLiteral("P3"), false, QString(), QStringLiteral("EDAD > 18")));
    ASSERT_TRUE(
        study->AddFilter(p1, QStringLiteral("?"), false, QString(), QStringLiteral("SEXO = 1")));
    ASSERT_TRUE(study->AddControl(p1, QStringLiteral("INGRESOS < 0"), QStringLiteral("EDADES"),
                                  false, false));

    // The message of a control names nothing; targets do.
    EXPECT_EQ(References(p1), (std::vector<int>{edad, sexo, p3, ingresos}));
    // The result comes in study index order (0, 1, 3, 5), not in the order the rules were added.
    // EDADES appears only in a message, so it reads nothing and is read by nothing it owns.
    EXPECT_EQ(References(edades), std::vector<int>{});
    EXPECT_EQ(References(nota), std::vector<int>{});
    // An index one past the end and a negative index both give an empty list rather than failing.
    EXPECT_EQ(References(study->VariableCount()), std::vector<int>{});
    EXPECT_EQ(References(-1), std::vector<int>{});

    // A rule never makes the variable its own reference.
    ASSERT_TRUE(study->AddJump(nota, QString(), false, QString(), QStringLiteral("NOTA > 5")));
    // A jump whose only condition names NOTA itself still leaves NOTA with no references.
    EXPECT_EQ(References(nota), std::vector<int>{});
}

TEST_F(VariableReferences, ASynonymRefersToItsTarget)
{
    const int a = StudyAddVariable(QStringLiteral("A"), 1);
    const int edad = StudyAddVariable(QStringLiteral("EDAD"), 1);
    const int sinonimo = StudyAddVariable(QStringLiteral("SIN"), 12);
    auto *synonym = dynamic_cast<TVariableSinonimo *>(CurrentStudy()->VariableAt(sinonimo));
    ASSERT_NE(synonym, nullptr);
    // Only the target counts. Clearing the target with nullptr empties the list again.
    synonym->SetTarget(StudyVariable(edad));
    EXPECT_EQ(References(sinonimo), std::vector<int>{edad});
    synonym->SetTarget(nullptr);
    EXPECT_EQ(References(sinonimo), std::vector<int>{});
    (void)a;
}

// With no records, the result is -1. "Bartolomé" decodes from UTF-8 to 9 characters, so the é
// counts once.
TEST_F(VariableReferences, LongestValueTextMeasuresEveryRecordOnceAnyIsSelected)
{
    const int nombre = StudyAddVariable(QStringLiteral("NOMBRE"), 5);
    EXPECT_EQ(LongestValueText(nombre), -1);

    for (const char *text : {"Ana", "Bartolomé", "Eva"}) {
        // Records are appended as selected. The count checks below rely on that: deselecting two
        // of three leaves 1.
        const int record = StudyAppendRecord(true);
        StudySetCellText(record, nombre, QString::fromUtf8(text));
    }
    EXPECT_EQ(LongestValueText(nombre), 9);

    // Only the last record selected: the longest text is still that of record 1.
    CurrentStudy()->SetRecordSelected(0, false);
    CurrentStudy()->SetRecordSelected(1, false);
    ASSERT_EQ(StudySelectedRecordCount(), 1);
    // Record 2 ("Eva", 3 characters) is the only selected one, yet the answer stays 9 because
    // every record is measured.
    EXPECT_EQ(LongestValueText(nombre), 9);

    CurrentStudy()->SetRecordSelected(2, false);
    ASSERT_EQ(StudySelectedRecordCount(), 0);
    EXPECT_EQ(LongestValueText(nombre), -1);
}

TEST_F(VariableReferences, ExpressionsAndConditionCodesNameTheirInputs)
{
    TEstudi *study = CurrentStudy();
    const int edad = StudyAddVariable(QStringLiteral("EDAD"), 3);
    const int sexo = StudyAddVariable(QStringLiteral("SEXO"), 1);
    const int doble = StudyAddVariable(QStringLiteral("DOBLE"), 13);
    study->VariableAt(doble)->SetDefaultValue(QStringLiteral("EDAD*2"));
    ASSERT_EQ(study->VariableAt(doble)->GetDefaultValue(), QStringLiteral("EDAD*2"));
    const int grupo = StudyAddVariable(QStringLiteral("GRUPO"), 14);
    ASSERT_TRUE(
        study->VariableAt(grupo)->AddCode(QStringLiteral("Mujer"), QStringLiteral("SEXO=2")));
    ASSERT_TRUE(study->VariableAt(grupo)->AddCode(QStringLiteral("Doble alto"),
                                                  QStringLiteral("DOBLE>100")));

    // DOBLE's default value "EDAD*2" names EDAD. GRUPO's code conditions "SEXO=2" and "DOBLE>100"
    // name SEXO and DOBLE, listed in index order.
    EXPECT_EQ(References(doble), std::vector<int>{edad});
    EXPECT_EQ(References(grupo), (std::vector<int>{sexo, doble}));
}

namespace {

// What variable a refers to, by the definition: every other variable whose name one of a's texts
// mentions (TextMentionsVariable), or a synonym's target.
std::vector<int> ReferencesByDefinition(int a)
{
    // Gathers every text of variable a that may name another variable. That is jump conditions and
    // targets, filter conditions and targets, and control conditions but not control messages. For
    // computed kinds it adds the default value or the code values. It then tests each other
    // variable's name against all of them.
    const TVariable *variable = CurrentStudy()->VariableAt(a);
    QStringList texts;
    for (int j = 0; j < StudyJumpCount(a); ++j)
        texts << StudyJumpCondition(a, j) << StudyJumpTarget(a, j);
    for (int j = 0; j < StudyFilterCount(a); ++j)
        texts << StudyFilterCondition(a, j) << StudyFilterTarget(a, j);
    for (int j = 0; j < StudyControlCount(a); ++j)
        texts << StudyControlCondition(a, j);
    // Only the value kind's remainder modulo 128 is compared, so any higher bits do not change
    // which texts are read.
    if (variable->GetValueKind() % 128 == VarKind::ExpAri)
        texts << variable->GetDefaultValue();
    if (variable->GetValueKind() % 128 == VarKind::Virtual)
        for (int j = 0; j < StudyCodeCount(a); ++j)
            texts << StudyCodeValue(a, j);
    const auto *synonym = dynamic_cast<const TVariableSinonimo *>(variable);
    std::vector<int> references;
    for (int i = 0; i < StudyVariableCount(); ++i) {
        // A variable never counts as its own reference, whatever its texts say.
        if (i == a)
            continue;
        const QString name = CurrentStudy()->VariableAt(i)->GetName();
        // The null check keeps a synonym without a target from matching anything.
        bool refers = synonym && synonym->TargetCell() && synonym->TargetCell() == StudyVariable(i);
        for (const QString &text : texts)
            refers = refers || TextMentionsVariable(name, text);
        if (refers)
            references.push_back(i);
    }
    return references;
}

} // namespace

// Every variable's references found at once, for a study of rules, computed variables,
// condition codes and synonyms drawn at random: the same as by the definition, variable by
// variable, and the same as FindReferencedVariables.
TEST_F(VariableReferences, AllReferencesAtOnceAreEachVariablesOwn)
{
    // Builds 60 variables of random kinds with random rules, expressions, codes and targets. It
    // then compares FindAllReferencedVariables and FindReferencedVariables with
    // ReferencesByDefinition for each one.
    TEstudi *study = CurrentStudy();
    // Names that contain one another, differ in case, hold a blank or spell a keyword.
    const QStringList names = {"EDAD",   "EDADES", "edad_2", "P1", "P10", "SEXO", "Zona",
                               "MI VAR", "NOTA",   "TOTAL",  "X",  "X1",  "Y1",   "NUMCUEST"};
    const std::uint8_t kinds[] = {VarKind::CatNom, VarKind::NumMet,  VarKind::Alfanumerica,
                                  VarKind::ExpAri, VarKind::Virtual, VarKind::Sinonimo};
    // An xorshift generator with a fixed seed, so every run builds the same study. draw(n) drops
    // the low 11 bits and returns a value from 0 to n - 1.
    std::uint64_t state = 0x243F6A8885A308D3ull;
    const auto draw = [&state](int n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int((state >> 11) % std::uint64_t(n));
    };
    for (int v = 0; v < 60; ++v) {
        const QString name = v < names.size() ? names[v] : QStringLiteral("V%1").arg(v);
        // The first 14 variables take the listed names and the rest are named V14 to V59. The
        // assertion checks that each one lands at the index equal to v.
        ASSERT_EQ(StudyAddVariable(name, kinds[draw(int(std::size(kinds)))]), v);
    }
    const int count = study->VariableCount();
    // A term naming a variable at random: as it is, in lower case, quoted, inside a longer
    // name, or a quoted text that names no variable.
    const auto term = [&] {
        const QString name = study->VariableAt(draw(count))->GetName();
        switch (draw(6)) {
        case 0: return name.toLower() + QStringLiteral(" > 3");
        case 1: return QStringLiteral("NOMBRE = \"") + name + QStringLiteral("\"");
        // Appending S makes a longer name, which must not count for the variable drawn.
        case 2: return name + QStringLiteral("S = 1");
        case 3: return QStringLiteral("\"OTRA COSA\" = ") + name;
        default:
            // A name holding a blank is quoted, since unquoted it would be read as two words.
            return name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"')
                                                   : name + QStringLiteral(" = 1");
        }
    };
    // Two terms joined by the Spanish "Y", read under the fixture's Spanish keyword tables.
    const auto condition = [&] { return term() + QStringLiteral(" Y ") + term(); };
    for (int v = 0; v < count; ++v) {
        TVariable *variable = study->VariableAt(v);
        switch (variable->GetKind()) {
        case VarKind::ExpAri:
            variable->SetDefaultValue(study->VariableAt(draw(count))->GetName() +
                                      QStringLiteral(" * 2 + ") +
                                      study->VariableAt(draw(count))->GetName());
            break;
        case VarKind::Virtual:
            variable->AddCode(QStringLiteral("C1"), condition());
            variable->AddCode(QStringLiteral("C2"), term());
            break;
        case VarKind::Sinonimo:
            if (auto *synonym = dynamic_cast<TVariableSinonimo *>(variable);
                synonym && draw(3) != 0)
                synonym->SetTarget(StudyVariable(draw(count)));
            break;
        default:
            // Zero to two jumps to random targets, then a filter and a control each about half the
            // time. The control message "EDAD" must not count as a reference.
            for (int rule = draw(3); rule > 0; --rule)
                study->AddJump(v, study->VariableAt(draw(count))->GetName(), false, QString(),
                               condition());
            if (draw(2) == 0)
                study->AddFilter(v, QStringLiteral("?"), false, QString(), condition());
            if (draw(2) == 0)
                study->AddControl(v, condition(), QStringLiteral("EDAD"), false, false);
            break;
        }
    }

    // One list per variable, in index order. Each must equal the single-variable answer as well as
    // the definition.
    const std::vector<std::vector<int>> all = FindAllReferencedVariables();
    ASSERT_EQ(int(all.size()), count);
    int withReferences = 0;
    for (int a = 0; a < count; ++a) {
        const std::vector<int> expected = ReferencesByDefinition(a);
        EXPECT_EQ(all[std::size_t(a)], expected) << a;
        EXPECT_EQ(References(a), expected) << a;
        withReferences += expected.empty() ? 0 : 1;
    }
    // The study is not trivial: most variables read others.
    EXPECT_GT(withReferences, count / 2);
}
