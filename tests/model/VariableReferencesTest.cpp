#include "model/study/VariableReferences.h"

#include "expr/Keywords.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Lists.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableSinonimo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class VariableReferences : public ::testing::Test
{
protected:
    void SetUp() override { CreateCurrentStudy(); }
    void TearDown() override { StudyClear(); }

    TScopedLanguageTables m_language{QStringLiteral("es")};
    // The tests work on the start study.
    TCurrentStudyScope m_current{StartStudy()};

    static std::vector<int> References(int a)
    {
        const auto list = FindReferencedVariables(a);
        return std::vector<int>(list->begin(), list->end());
    }
};

} // namespace

TEST_F(VariableReferences, TextMentionsVariableNeedsTheWholeName)
{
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
    EXPECT_FALSE(TextMentionsVariable(QString(), QStringLiteral("EDAD")));
}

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
    LoadLanguageTexts(QStringLiteral("en"));
    BuildKeywordTables();
    EXPECT_TRUE(TextMentionsVariable(QStringLiteral("Y"), condition));
    EXPECT_TRUE(TextMentionsVariable(QStringLiteral("EDAD"), condition));
    EXPECT_FALSE(TextMentionsVariable(QStringLiteral("AND"), condition));

    LoadLanguageTexts(QStringLiteral("es"));
    BuildKeywordTables();
    EXPECT_FALSE(TextMentionsVariable(QStringLiteral("Y"), QStringLiteral("P1 = 1 Y P2 = 2")));
}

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
    EXPECT_EQ(References(edades), std::vector<int>{});
    EXPECT_EQ(References(nota), std::vector<int>{});
    EXPECT_EQ(References(study->VariableCount()), std::vector<int>{});
    EXPECT_EQ(References(-1), std::vector<int>{});

    // A rule never makes the variable its own reference.
    ASSERT_TRUE(study->AddJump(nota, QString(), false, QString(), QStringLiteral("NOTA > 5")));
    EXPECT_EQ(References(nota), std::vector<int>{});
}

TEST_F(VariableReferences, ASynonymRefersToItsTarget)
{
    const int a = StudyAddVariable(QStringLiteral("A"), 1);
    const int edad = StudyAddVariable(QStringLiteral("EDAD"), 1);
    const int sinonimo = StudyAddVariable(QStringLiteral("SIN"), 12);
    auto *synonym = dynamic_cast<TVariableSinonimo *>(CurrentStudy()->VariableAt(sinonimo));
    ASSERT_NE(synonym, nullptr);
    synonym->SetTarget(StudyVariable(edad));
    EXPECT_EQ(References(sinonimo), std::vector<int>{edad});
    synonym->SetTarget(nullptr);
    EXPECT_EQ(References(sinonimo), std::vector<int>{});
    (void)a;
}

TEST_F(VariableReferences, LongestValueTextMeasuresEveryRecordOnceAnyIsSelected)
{
    const int nombre = StudyAddVariable(QStringLiteral("NOMBRE"), 5);
    EXPECT_EQ(LongestValueText(nombre), -1);

    for (const char *text : {"Ana", "Bartolomé", "Eva"}) {
        const int record = StudyAppendRecord(true);
        StudySetCellText(record, nombre, QString::fromUtf8(text));
    }
    EXPECT_EQ(LongestValueText(nombre), 9);

    // Only the last record selected: the longest text is still that of record 1.
    CurrentStudy()->SetRecordSelected(0, false);
    CurrentStudy()->SetRecordSelected(1, false);
    ASSERT_EQ(StudySelectedRecordCount(), 1);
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

    EXPECT_EQ(References(doble), std::vector<int>{edad});
    EXPECT_EQ(References(grupo), (std::vector<int>{sexo, doble}));
}
