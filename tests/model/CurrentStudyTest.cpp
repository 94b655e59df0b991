/*
 * Tests the free functions that act on whichever study is current. The fixture's constructor makes
 * the start study current through a TCurrentStudyScope member, SetUp then calls
 * CreateCurrentStudy, and TearDown calls StudyClear after each case. The cases check that the
 * forwarders read and write the study chosen by SetCurrentStudy. They also check that a destroyed
 * or null current study falls back to the start study, and that the property forwarders reflect
 * fields of TPropietats. A new variable takes its statistics defaults from the study that creates
 * it, whichever study is current.
 */
#include "model/study/CurrentStudy.h"

#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/kinds/VariableEntera.h"

#include <gtest/gtest.h>

namespace {

class CurrentStudyFacade : public ::testing::Test
{
protected:
    void SetUp() override { CreateCurrentStudy(); }
    void TearDown() override { StudyClear(); }

    // The tests work on the start study.
    TCurrentStudyScope m_current{StartStudy()};
};

} // namespace

TEST_F(CurrentStudyFacade, TheStartStudyIsCurrentAtFirst)
{
    ASSERT_NE(CurrentStudy(), nullptr);
    EXPECT_EQ(CurrentStudy(), StartStudy());
}

TEST_F(CurrentStudyFacade, StudyVariableOutsideTheListGivesNothing)
{
    // The first variable lands at index 0, so both 1 and -1 are outside the list and must give
    // null rather than reach past it.
    ASSERT_EQ(StudyAddVariable(QStringLiteral("EDAD"), 1), 0);
    EXPECT_EQ(StudyVariable(1), nullptr);
    EXPECT_EQ(StudyVariable(-1), nullptr);
    ASSERT_NE(StudyVariable(0), nullptr);
    EXPECT_EQ(StudyVariable(0), CurrentStudy()->GetVariable(0));
}

TEST_F(CurrentStudyFacade, ForwardersFollowASwitchWhileTheStartStudyStays)
{
    StudyAddVariable(QStringLiteral("EN_LA_PRIMERA"), 1);
    TEstudi other;
    SetCurrentStudy(&other);
    EXPECT_EQ(CurrentStudy(), &other);
    EXPECT_NE(StartStudy(), &other);

    // The new study holds no variables, so this count follows the switch and not the start study,
    // which already holds EN_LA_PRIMERA.
    EXPECT_EQ(StudyVariableCount(), 0);
    EXPECT_EQ(StudyAddVariable(QStringLiteral("B"), 16), 0);
    StudyAppendRecord(true);
    StudySetCellText(0, 0, QStringLiteral("1"));
    // Setting "1" on the variable of kind 16 reads back as "True", so cell text passes through the
    // variable's kind; other shows the same text directly, proving the forwarder wrote into it.
    EXPECT_EQ(StudyCellText(0, 0), QStringLiteral("True"));
    EXPECT_EQ(other.GetCellText(0, 0), QStringLiteral("True"));
    EXPECT_EQ(StudyRecordCount(), 1);
    SetStudyModified(false);
    EXPECT_FALSE(other.Modified());
    SetStudyCurrentRecord(-7);
    EXPECT_EQ(other.CurrentRecord(), -7);
    // The lookup ignores case: the lowercase name finds index 0 once the start study is current
    // again, but gives -1 while other is current.
    EXPECT_EQ(StudyIndexOfVariable(QStringLiteral("en_la_primera")), -1);

    SetCurrentStudy(StartStudy());
    EXPECT_EQ(StudyIndexOfVariable(QStringLiteral("en_la_primera")), 0);
}

TEST_F(CurrentStudyFacade, ADestroyedCurrentStudyHandsBackToTheStartStudy)
{
    {
        TEstudi other;
        SetCurrentStudy(&other);
    }
    // Leaving the block destroys other while it is current, and the facade then answers with the
    // start study; passing null gives the start study too.
    EXPECT_EQ(CurrentStudy(), StartStudy());
    SetCurrentStudy(nullptr);
    EXPECT_EQ(CurrentStudy(), StartStudy());
}

TEST_F(CurrentStudyFacade, PropertyForwardersReadTheCurrentStudy)
{
    TPropietats &properties = CurrentStudy()->Properties();
    properties.WeightVariable = 3;
    properties.LeadByte = 1;
    properties.MosTamCapGrav = true;
    EXPECT_EQ(StudyWeightVariable(), 3);
    // A nonzero LeadByte reads as locked, and MosTamCapGrav reads as showing the field size;
    // clearing LeadByte unlocks it, and the untouched calculation-group flags read false.
    EXPECT_TRUE(StudyLocked());
    EXPECT_TRUE(StudyShowFieldSize());
    properties.LeadByte = 0;
    EXPECT_FALSE(StudyLocked());
    EXPECT_FALSE(StudyCalculationGroupFlag1());
    EXPECT_FALSE(StudyCalculationGroupFlag2());
}

TEST_F(CurrentStudyFacade, NewVariablesCopyThePropertiesOfTheStudyThatMakesThem)
{
    TEstudi other;
    other.Properties().DecEst = 5;
    other.Properties().TextMedia = QStringLiteral("Promedio");
    // Made while another study is current.
    const TVariable *variable = other.VariableAt(other.AddVariable(QStringLiteral("EDAD"), 1));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->Study(), &other);
    EXPECT_EQ(variable->StatDecimals, 5);
    EXPECT_EQ(variable->StatLabels[0], QStringLiteral("Promedio"));
    // The start study keeps its own defaults, 2 decimals and the label Media, so only other's
    // properties shaped the first variable.
    const TVariable *current = CurrentStudy()->VariableAt(StudyAddVariable(QStringLiteral("A"), 1));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->StatDecimals, 2);
    EXPECT_EQ(current->StatLabels[0], QStringLiteral("Media"));
}

TEST_F(CurrentStudyFacade, KindNameForwarderGivesTheText)
{
    EXPECT_EQ(StudyVariableKindName(16), QString::fromUtf8("Lógica"));
    // A kind number with no name, such as 40, gives an empty string.
    EXPECT_EQ(StudyVariableKindName(40), QString());
}
