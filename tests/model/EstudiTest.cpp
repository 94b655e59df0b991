/*
 * Exercises the study object through its public calls: the variable list with its naming,
 * weighting and group bookkeeping, record storage and the kept record count, cell reads and writes
 * for each stored kind, entry-form rows read at record -1, and the record filter with navigation
 * among selected records. A fixture gives each test a fresh study and a recorder of message boxes.
 * It can also install a record condition factory the test scripts and a synonym kind the test can
 * point anywhere; both are held in optional members that are destroyed with the fixture. Entry
 * rows, the entry-form flag and regional format settings are global, so the tests that touch them
 * put them back, in TearDown or at their own end.
 */
#include "model/study/Estudi.h"

#include "model/support/BarPro.h"
#include "model/rules/CodigoVir.h"

#include "model/study/GruposVar.h"
#include "model/study/Lin.h"
#include "model/support/Lists.h"
#include "model/study/Propietats.h"
#include "model/kinds/VariableBooleana.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableMultiple.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/RegionalSettings.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;

namespace {

// The number a cell read gives where there is nothing to read: a variable index outside the list,
// a synonym without a target, a text or multiple-response cell. The tests compare it with
// EXPECT_EQ, so the read must return exactly this value.
constexpr double NoValue = -1e300;

// A synonym standing for the variable of another cell, as the synonym kind will.
class FakeSynonym final : public TVariable, public TCellReference
{
public:
    // The target is held through a weak pointer, so the synonym never owns the cell it reads; it
    // starts at whatever cell the registering factory hands it.
    FakeSynonym(const QString &name, TVarCellPtr target)
        : TVariable(name, VarKind::Sinonimo), m_target(std::move(target))
    {
    }
    std::uint8_t GetKind() const override { return VarKind::Sinonimo; }
    // While the target can be locked, its variable's value kind is reported; an expired or empty
    // target gives 0.
    std::uint8_t GetValueKind() const override
    {
        const TVarCellPtr target = m_target.lock();
        return target ? target->Variable()->GetValueKind() : 0;
    }
    // Same rule as the value kind: the target's expression class while it is alive, otherwise 0.
    std::uint8_t GetExprClass() const override
    {
        const TVarCellPtr target = m_target.lock();
        return target ? target->Variable()->GetExprClass() : 0;
    }
    // Reports that the synonym takes no typed input and keeps no values of its own; its readings
    // come from its target.
    bool IsEnteredByUser() const override { return false; }
    bool HasStoredValues() const override { return false; }
    // Locks on every call, so once the target cell is gone this returns an empty pointer instead
    // of a dangling one.
    TVarCellPtr TargetCell() const override { return m_target.lock(); }
    // Lets a test point the synonym at any cell, another synonym included, to build chains and
    // cycles.
    void SetTarget(const TVarCellPtr &target) { m_target = target; }

private:
    std::weak_ptr<TVarCell> m_target;
};

// A record condition whose compilation and per-record values the test scripts.
class ScriptedCondition final : public TRecordCondition
{
public:
    // Called with the condition text; its result says whether the text compiled.
    std::function<bool(const QString &)> compile;
    // Called once per record with an out value; returning false fails the run at that record.
    std::function<bool(int, double &)> evaluate;

    bool Compile(const QString &condition) override { return compile(condition); }
    bool Evaluate(int record, double &value) override { return evaluate(record, value); }
};

// Builds a factory that makes a fresh ScriptedCondition each time the study asks for one: only the
// text MAL fails to compile, and each record's value comes from the given function. That function
// is copied into every condition, so whatever it captures by reference must outlive the
// SetSelection calls that run it.
TRecordConditionFactory ScriptedConditionFactory(std::function<bool(int, double &)> evaluate)
{
    // The study passed in is not used; the condition knows the study only through what the
    // evaluate function captures.
    return [evaluate](TEstudi &) {
        auto condition = std::make_unique<ScriptedCondition>();
        condition->compile = [](const QString &text) { return text != QLatin1String("MAL"); };
        condition->evaluate = evaluate;
        // The factory returns the base type, so the concrete condition is moved into a base-class
        // pointer.
        return std::unique_ptr<TRecordCondition>(std::move(condition));
    };
}

// Fixture with a fresh study per test and a recorder of the message boxes shown during it; the
// helpers fill records, install a controllable synonym kind and swap the record condition.
class Study : public ::testing::Test
{
protected:
    // Entry rows and the entry-form flag are global. Freeing and resetting them here keeps one
    // test's rows from being read at record -1 by the next.
    void TearDown() override
    {
        FreeEntryLines();
        EntryFormActive = false;
    }

    // Variables A (categorical) and L (logical) with the given values of A; L holds True on
    // even records.
    void FillRecords(const std::vector<QString> &values)
    {
        // Assumes an empty study, so A and L land at indices 0 and 1. An ASSERT inside a void
        // helper returns only from the helper, so the calling test goes on after a failure here.
        ASSERT_EQ(study.AddVariable(QStringLiteral("A"), VarKind::CatNom), 0);
        ASSERT_EQ(study.AddVariable(QStringLiteral("L"), VarKind::Booleana), 1);
        for (const QString &value : values) {
            // AppendRecord(true) pads every column and gives back the new record's index, which
            // the two writes then use.
            const int record = study.AppendRecord(true);
            study.SetCellText(record, 0, value);
            // Records 0, 2, 4 and so on get 1, which a logical column shows as True; odd records
            // get 0.
            study.SetCellText(record, 1,
                              record % 2 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }

    // A synonym that lets the test point it anywhere, cycles included.
    void RegisterFakeSynonyms()
    {
        // Registers a factory for the synonym kind whose new synonyms point at variable 0 of the
        // study creating them; a test that needs another target calls SetTarget afterwards.
        m_fakeSynonyms.emplace(VarKind::Sinonimo, [](const QString &name, const TEstudi &s) {
            return std::unique_ptr<TVariable>(
                std::make_unique<FakeSynonym>(name, s.GetVariable(0)));
        });
    }

    // Gives null when the variable at that index is not a FakeSynonym, as happens when the fake
    // kind was never registered.
    FakeSynonym *SynonymAt(int index)
    {
        return dynamic_cast<FakeSynonym *>(study.VariableAt(index));
    }

    TEstudi study;
    MessageBoxRecorder boxes;

    // Record filters run on a scripted condition for the rest of the test; the program's own
    // comes back when the test ends.
    void InstallCondition(std::function<bool(int, double &)> evaluate)
    {
        // The condition text is still compiled and run by the study; only the per-record value
        // comes from the test.
        InstallConditionFactory(ScriptedConditionFactory(std::move(evaluate)));
    }
    void InstallConditionFactory(TRecordConditionFactory factory)
    {
        // The previous scoped factory is destroyed before the new one is built, so two are never
        // installed at the same time.
        m_condition.reset();
        m_condition.emplace(std::move(factory));
    }

private:
    // Both stay empty until a test asks for them and are destroyed with the fixture.
    std::optional<TScopedVariableKind> m_fakeSynonyms;
    std::optional<TScopedRecordConditionFactory> m_condition;
};

} // namespace

// ---- the study object -------------------------------------------------------------------------

TEST_F(Study, NewStudyIsEmptyAndUnmodified)
{
    EXPECT_EQ(study.VariableCount(), 0);
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.CurrentRecord(), 0);
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_EQ(study.FilePath(), QString());
    // A new study's selection column is named REG_ACT, the same name FindVariable answers with
    // index -1.
    EXPECT_EQ(study.Selection().GetName(), QStringLiteral("REG_ACT"));
    EXPECT_FALSE(study.CalculationGroupFlag1());
    EXPECT_FALSE(study.CalculationGroupFlag2());
}

TEST_F(Study, NewVariableNamesAreCutCapitalisedAndMadeUnique)
{
    // Twenty characters, the longest a variable name keeps, as the cut of the
    // twenty-four-character case below shows.
    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const struct
    {
        QStringList existing;
        QString requested;
        QString created;
    } cases[] = {
        {{}, QStringLiteral("edad"), QStringLiteral("EDAD")},
        {{QStringLiteral("EDAD")}, QStringLiteral("EDAD"), QStringLiteral("EDAD_1")},
        {{QStringLiteral("EDAD"), QStringLiteral("EDAD")},
         QStringLiteral("Edad"),
         QStringLiteral("EDAD_2")},
        {{twenty}, twenty, QStringLiteral("ABCDEFGHIJKLMNOPQR_1")},
        {QStringList(10, twenty), twenty, QStringLiteral("ABCDEFGHIJKLMNOPQ_10")},
        {{QStringLiteral("A_B")}, QStringLiteral("A-B"), QStringLiteral("A_B_1")},
        {{}, QStringLiteral("p1.x-y"), QStringLiteral("P1_X_Y")},
        {{}, QStringLiteral("VEINTICINCO_CARACTERES_X"), QStringLiteral("VEINTICINCO_CARACTER")},
        {{}, QString::fromUtf8("año"), QString::fromUtf8("AñO")},
    };
    // Worked cases: with one twenty-character name taken, the copy becomes the first eighteen
    // characters plus _1, twenty in all; with ten copies the existing ones take the bare name and
    // _1 to _9, so the new one takes _10 and is cut to seventeen characters. Dots and dashes
    // become underscores, and the ñ of año keeps its case while the ASCII letters are capitalised.
    for (const auto &c : cases) {
        TEstudi s;
        for (const QString &name : c.existing)
            s.AddVariable(name, VarKind::CatNom);
        const int index = s.AddVariable(c.requested, VarKind::CatNom);
        // Each case starts from a new study with the existing names added first, so the requested
        // name's index equals the number of existing names.
        ASSERT_EQ(index, c.existing.size()) << c.requested.toStdString();
        EXPECT_EQ(s.GetVariableName(index), c.created) << c.requested.toStdString();
        // Adding a variable marks even a fresh study modified.
        EXPECT_TRUE(s.Modified());
    }
}

TEST_F(Study, KindsWithoutAFactoryAreNotCreated)
{
    // Kinds 0, 17, -1 and 200 have no factory; each is refused with -1.
    for (int kind : {0, 17, -1, 200}) {
        EXPECT_EQ(study.AddVariable(QStringLiteral("X"), kind), -1) << kind;
    }
    EXPECT_EQ(study.VariableCount(), 0);
    // Refused kinds leave the study unmodified and the list empty, so the next accepted kind still
    // lands at index 0.
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.AddVariable(QStringLiteral("X"), VarKind::CatNom), 0);
    EXPECT_EQ(study.AddVariable(QStringLiteral("Y"), VarKind::Booleana), 1);
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::Booleana);
}

TEST_F(Study, NewVariableInAStudyWithRecordsIsEmptyInEveryRecord)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    const int added = study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    ASSERT_NE(study.GetVariable(added), nullptr);
    // AddVariable fills the new column up to the study's three records, so its cells read blank
    // rather than as missing.
    EXPECT_EQ(study.GetVariable(added)->Stored()->RecordCount(), 3);
    EXPECT_TRUE(study.IsCellBlank(2, added));
    // CreateVariable with false leaves the new column empty; the study's count stays 3 because it
    // is the longest column that counts.
    const int unfilled = study.CreateVariable(QStringLiteral("C"), VarKind::CatNom, false);
    EXPECT_EQ(study.GetVariable(unfilled)->Stored()->RecordCount(), 0);
    EXPECT_EQ(study.RecordCount(), 3);
}

TEST_F(Study, NewKeyedVariableTakesTheUndefinedCodeModeAndNoGroup)
{
    // The study's undefined-code mode is copied into each new column's UndefinedCodeDialog.
    study.Properties().DlgCodNoDef = 2;
    study.Groups().AddGroup(QStringLiteral("G"), QString());
    const int index = study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    EXPECT_EQ(study.GetVariable(index)->Stored()->UndefinedCodeDialog, 2);
    // The group map gains one entry for the new variable, set to -1 for no group.
    EXPECT_EQ(study.Groups().MapCount(), 1);
    EXPECT_EQ(study.Groups().GetVariableGroup(index), -1);
}

TEST_F(Study, GetVariableOutsideTheListGivesNothing)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    // Both -1 and an index equal to the count are outside, and each accessor answers with null or
    // empty text.
    EXPECT_EQ(study.GetVariable(-1), nullptr);
    EXPECT_EQ(study.GetVariable(1), nullptr);
    EXPECT_EQ(study.VariableAt(1), nullptr);
    EXPECT_EQ(study.GetVariableName(1), QString());
    EXPECT_NE(study.GetVariable(0), nullptr);
}

TEST_F(Study, IndexOfVariableTrimsAndIgnoresLetterCase)
{
    study.AddVariable(QStringLiteral("EDAD"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
    // SetStoredName writes the name without the capitalising AddVariable does, so the lookup below
    // has to match regardless of letter case.
    study.VariableAt(1)->SetStoredName(QStringLiteral("sexo")); // as a file may hold it
    // Spaces and tabs around the name are trimmed before matching; an empty name matches nothing.
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("  edad\t")), 0);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("SEXO")), 1);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("PESO")), -1);
    EXPECT_EQ(study.IndexOfVariable(QString()), -1);
}

TEST_F(Study, NamesAreFoundAndMadeUniqueAfterEveryChangeOfTheList)
{
    // The four copies become A, A_1, A_2 and A_3.
    for (int i = 0; i < 4; ++i)
        study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    EXPECT_EQ(study.GetVariableName(3), QStringLiteral("A_3"));
    // A freed name is the first free one again.
    study.DeleteVariable(1);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("A_1")), -1);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("a_2")), 1);
    // The next A takes A_1, the lowest free suffix; the one after skips A_2 and A_3 and takes A_4,
    // giving A, A_2, A_3, A_1, A_4.
    EXPECT_EQ(study.GetVariableName(study.AddVariable(QStringLiteral("A"), VarKind::CatNom)),
              QStringLiteral("A_1"));
    EXPECT_EQ(study.GetVariableName(study.AddVariable(QStringLiteral("A"), VarKind::CatNom)),
              QStringLiteral("A_4"));
    // Moves, renames by the study and by the variable itself.
    study.MoveVariable(0, 4, false);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("A")), 4);
    ASSERT_TRUE(study.RenameVariable(4, QStringLiteral("B")));
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("A")), -1);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("B")), 4);
    // A rename made on the variable itself must also show in the study's lookup, not only renames
    // made through the study.
    study.VariableAt(4)->SetName(QStringLiteral("C"));
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("B")), -1);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("C")), 4);
    EXPECT_EQ(study.GetVariableName(study.AddVariable(QStringLiteral("A"), VarKind::CatNom)),
              QStringLiteral("A"));
    // Names kept as a file stored them: the first in any case is found, the compiler takes the
    // first spelt exactly.
    study.VariableAt(0)->SetStoredName(QStringLiteral("c"));
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("C")), 0);
    int index = -9;
    int operandClass = 0;
    ASSERT_TRUE(study.FindVariable(QStringLiteral("c"), index, operandClass));
    EXPECT_EQ(index, 4);
    // Another study's list swapped in, and the list emptied.
    TEstudi other;
    other.AddVariable(QStringLiteral("Z"), VarKind::CatNom);
    // This study ends with other's single variable Z, while other ends up holding this study's
    // former list, in which A sits at index 5.
    study.ReplaceWith(other);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("Z")), 0);
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("A")), -1);
    EXPECT_EQ(other.IndexOfVariable(QStringLiteral("A")), 5);
    // After Clear nothing is found and Z can be created again under its own name, so the lookup
    // follows the emptied list too.
    ASSERT_TRUE(study.Clear());
    EXPECT_EQ(study.IndexOfVariable(QStringLiteral("Z")), -1);
    EXPECT_EQ(study.GetVariableName(study.AddVariable(QStringLiteral("Z"), VarKind::CatNom)),
              QStringLiteral("Z"));
}

TEST_F(Study, ManyEqualNamesTakeEveryFreeSuffixInTurn)
{
    // Names a user gave before (any letter case) are skipped; a long name is cut to make
    // room for its suffix, shorter as the suffix grows.
    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const struct
    {
        QStringList existing;
        QString requested;
        int count;
    } cases[] = {
        {{}, QStringLiteral("a"), 1500},
        {{QStringLiteral("A_3"), QStringLiteral("a_10"), QStringLiteral("A_1499")},
         QStringLiteral("A"),
         1500},
        {{QStringLiteral("ABCDEFGHIJKLMNOPQ_10")}, twenty, 150},
    };
    for (const auto &c : cases) {
        TEstudi s;
        for (const QString &name : c.existing)
            s.AddVariable(name, VarKind::CatNom);
        // The expected names are built independently of the study: suffix n counts from 0 with no
        // suffix for 0, the base is cut to 20 minus the suffix length, and names already taken,
        // compared in upper case, are skipped.
        QSet<QString> taken;
        for (const QString &name : c.existing)
            taken.insert(name.toUpper());
        const QString base = c.requested.toUpper();
        QStringList expected;
        for (int n = 0; expected.size() < c.count; ++n) {
            const QString suffix = n == 0 ? QString() : QLatin1Char('_') + QString::number(n);
            // With the twenty-character base and n = 10 the suffix _10 is three characters long,
            // so the base is cut to seventeen: ABCDEFGHIJKLMNOPQ_10. In the third case that name
            // is taken, so the 150 names are the bare base, _1 to _9 and _11 to _150.
            const QString name = base.left(20 - suffix.size()) + suffix;
            if (!taken.contains(name))
                expected.append(name);
        }
        for (int i = 0; i < c.count; ++i)
            s.AddVariable(c.requested, VarKind::CatNom);
        // Each AddVariable of the same text must take the next free name in turn. ASSERT stops a
        // case at the first mismatch so that one slip does not print hundreds of failures.
        ASSERT_EQ(s.VariableCount(), c.existing.size() + c.count);
        for (int i = 0; i < c.count; ++i) {
            const int index = int(c.existing.size()) + i;
            ASSERT_EQ(s.GetVariableName(index), expected[i]) << c.requested.toStdString() << i;
            ASSERT_EQ(s.IndexOfVariable(expected[i]), index) << c.requested.toStdString() << i;
        }
    }
}

TEST_F(Study, FindVariableKnowsTheSelectionColumnAndTheResult)
{
    int index = 99;
    int operandClass = 99;
    ASSERT_TRUE(study.FindVariable(QStringLiteral("reg_act"), index, operandClass));
    // The selection column answers index -1 and the result answers -2; neither is a position in
    // the variable list, and each comes with its own operand class.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(operandClass, 14);
    ASSERT_TRUE(study.FindVariable(QStringLiteral("Result"), index, operandClass));
    EXPECT_EQ(index, -2);
    EXPECT_EQ(operandClass, 3);

    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    // Lookup ignores case here as well: l finds L, with the same class the selection column gives.
    ASSERT_TRUE(study.FindVariable(QStringLiteral("l"), index, operandClass));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(operandClass, 14);
    ASSERT_TRUE(study.FindVariable(QStringLiteral("A"), index, operandClass));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(operandClass, 1);

    // Not trimmed: the out values stay.
    index = 7;
    operandClass = 8;
    EXPECT_FALSE(study.FindVariable(QStringLiteral(" A"), index, operandClass));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(operandClass, 8);
}

TEST_F(Study, DeletingVariablesKeepsTheWeightingOnItsVariable)
{
    for (const char *name : {"V0", "V1", "PESO", "V3"})
        study.AddVariable(QString::fromLatin1(name), VarKind::CatNom);
    study.Properties().Weighted = true;
    study.Properties().WeightVariable = 2;
    // Modified is cleared so the check after the deletions shows that a deletion marks the study.
    study.SetModified(false);

    // A deletion after the weighting variable leaves its index alone; one before it shifts the
    // index down by one, from 2 to 1.
    study.DeleteVariable(3); // after it
    EXPECT_EQ(study.Properties().WeightVariable, 2);
    study.DeleteVariable(0); // before it
    EXPECT_EQ(study.Properties().WeightVariable, 1);
    EXPECT_TRUE(study.Properties().Weighted);
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(study.GetVariableName(1), QStringLiteral("PESO"));

    // Deleting the weighting variable itself sets the index to -1 and turns weighting off.
    study.DeleteVariable(1); // the weighting variable itself
    EXPECT_EQ(study.Properties().WeightVariable, -1);
    EXPECT_FALSE(study.Properties().Weighted);
    EXPECT_EQ(study.VariableCount(), 1);

    // Index 5 is past the end; nothing is deleted.
    study.DeleteVariable(5); // ignored
    EXPECT_EQ(study.VariableCount(), 1);
}

TEST_F(Study, DeletingAVariableRemovesItsGroupEntry)
{
    for (const char *name : {"V0", "V1", "V2"})
        study.AddVariable(QString::fromLatin1(name), VarKind::CatNom);
    study.Groups().AddGroup(QStringLiteral("G"), QString());
    study.Groups().SetVariableGroup(2, 0);
    // Deleting variable 0 drops its map entry and shifts the rest down, so the group set for index
    // 2 is now read at index 1.
    study.DeleteVariable(0);
    EXPECT_EQ(study.Groups().MapCount(), 2);
    EXPECT_EQ(study.Groups().GetVariableGroup(1), 0);
}

TEST_F(Study, MovingAVariableCarriesItsWeightingAndGroup)
{
    for (const char *name : {"V0", "V1", "V2", "V3"})
        study.AddVariable(QString::fromLatin1(name), VarKind::CatNom);
    study.Properties().Weighted = true;
    study.Properties().WeightVariable = 1;
    study.Groups().AddGroup(QStringLiteral("G"), QString());
    study.Groups().SetVariableGroup(1, 0);
    study.SetModified(false);

    // Moving 1 to 3 gives V0, V2, V3, V1: the weighting index and the group entry follow V1 to 3,
    // and index 1, now V2, has no group.
    study.MoveVariable(1, 3, false);
    EXPECT_EQ(study.GetVariableName(3), QStringLiteral("V1"));
    EXPECT_EQ(study.GetVariableName(1), QStringLiteral("V2"));
    EXPECT_EQ(study.Properties().WeightVariable, 3);
    EXPECT_EQ(study.Groups().GetVariableGroup(3), 0);
    EXPECT_EQ(study.Groups().GetVariableGroup(1), -1);
    EXPECT_TRUE(study.Modified());

    // Index 4 is past the end and -1 is before the start; both moves are ignored and the order
    // stays as it was.
    study.MoveVariable(0, 4, false); // outside the list: ignored
    study.MoveVariable(-1, 0, false);
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("V0"));
}

TEST_F(Study, RenamingChecksGroupsAndOtherVariablesWithExactMessages)
{
    study.AddVariable(QStringLiteral("EDAD"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
    study.Groups().AddGroup(QStringLiteral("DATOS"), QString());

    // Group names are checked first and without regard to case. The box text and caption are
    // compared in full, so any change to the wording fails here.
    EXPECT_FALSE(study.RenameVariable(0, QStringLiteral("datos")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Ya existe un grupo con el nombre DATOS."));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Entrada de datos"));

    // The new name is trimmed and compared without case, so ' sexo ' clashes with SEXO and the
    // name stays EDAD.
    EXPECT_FALSE(study.RenameVariable(0, QStringLiteral(" sexo ")));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Ya existe una variable con el nombre SEXO."));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Entrada de datos"));
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("EDAD"));

    // A name the variable itself rejects: refused without a message.
    EXPECT_FALSE(study.RenameVariable(0, QStringLiteral("1EDAD")));
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("EDAD"));

    // Index 2 is outside the list: refused without a box.
    EXPECT_FALSE(study.RenameVariable(2, QStringLiteral("OTRA")));
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(Study, RenamingToItsOwnNameInAnotherCaseSucceeds)
{
    study.AddVariable(QStringLiteral("EDAD"), VarKind::CatNom);
    study.SetModified(false);
    // The same name in another case does not clash with itself. The stored name stays in capitals,
    // yet the study is still marked modified.
    EXPECT_TRUE(study.RenameVariable(0, QStringLiteral("edad")));
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("EDAD"));

    study.SetModified(false);
    // The spaces are trimmed and the letters capitalised before the name is stored.
    EXPECT_TRUE(study.RenameVariable(0, QStringLiteral(" anos ")));
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("ANOS"));
    EXPECT_TRUE(study.Modified());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Study, UniqueVariableNameAppendsANumberWithoutSeparator)
{
    // A free name comes back unchanged.
    EXPECT_EQ(study.UniqueVariableName(QStringLiteral("TOT")), QStringLiteral("TOT"));
    study.AddVariable(QStringLiteral("TOT"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("TOT1"), VarKind::CatNom);
    // The case given is kept and the digit follows the name with no separator: with TOT and TOT1
    // taken, tot gives tot2.
    EXPECT_EQ(study.UniqueVariableName(QStringLiteral("tot")), QStringLiteral("tot2"));
}

TEST_F(Study, KindNamesIgnoreTheTopBitAndLeaveOtherBytesAlone)
{
    const std::pair<int, const char *> names[] = {
        {0, "No definido"},
        {1, "Categoría/Nominal"},
        {2, "Múltiple"},
        {3, "Numérica métrica"},
        {4, "Numérica ordinal"},
        {5, "Alfanumérica"},
        {6, "Fecha"},
        {7, "Hora"},
        {8, "Fecha/Hora"},
        {9, "Orden de los registros"},
        {10, "Número aleatorio"},
        {11, "Fecha de grabación"},
        {12, "Sinónimo"},
        {13, "Expr. aritmética"},
        {14, "Virtual"},
        {15, "Hora de grabación"},
        {16, "Lógica"},
        {129, "Categoría/Nominal"},
        {144, "Lógica"},
    };
    // Kinds 129 and 144 are 1 and 16 with the top bit set and give the same names.
    for (auto [kind, name] : names) {
        QString text;
        VariableKindName(std::uint8_t(kind), text);
        EXPECT_EQ(text, QString::fromUtf8(name)) << kind;
    }
    // Clearing the top bit of 145 gives 17 and of 255 gives 127; neither names a kind, so like 17
    // and 127 the text is left as it was.
    for (int kind : {17, 127, 145, 255}) {
        QString text = QStringLiteral("sin cambio");
        VariableKindName(std::uint8_t(kind), text);
        EXPECT_EQ(text, QStringLiteral("sin cambio")) << kind;
    }
}

TEST_F(Study, ClearEmptiesTheStudyAndItsSelectionButKeepsModifiedAndCurrentRecord)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2")});
    study.Groups().AddGroup(QStringLiteral("G"), QString());
    study.Properties().WeightVariable = 0;
    study.Properties().Weighted = true;
    study.SetStudyName(QStringLiteral("ENCUESTA"));
    study.SetDescription(QStringLiteral("texto"));
    study.SetCurrentRecord(1);
    // A condition that selects every record, so that SetSelection and SetBase both succeed before
    // Clear runs.
    InstallCondition([](int, double &value) {
        value = 1;
        return true;
    });
    study.SetSelection(QStringLiteral("A>0"), QStringLiteral("todos"));
    ASSERT_TRUE(study.SetBase(QStringLiteral("B1"), QStringLiteral("A>0"), false));
    ASSERT_TRUE(study.SetBase(QStringLiteral("B2"), QStringLiteral("A>1"), false));
    ASSERT_TRUE(study.ExtraBases().Add(std::make_unique<TBase>(QStringLiteral("X"))));
    // A cell taken before Clear, so the test can check afterwards that Clear detaches it from the
    // study while the test still holds it.
    const TVarCellPtr cell = study.GetVariable(0);

    EXPECT_TRUE(study.Clear());
    EXPECT_EQ(study.Bases().Count(), 0);
    EXPECT_EQ(study.ExtraBases().Count(), 0);
    EXPECT_EQ(study.VariableCount(), 0);
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_EQ(study.Groups().Count(), 0);
    EXPECT_EQ(study.Groups().MapCount(), 0);
    EXPECT_EQ(study.Properties().WeightVariable, -1);
    EXPECT_FALSE(study.Properties().Weighted);
    EXPECT_EQ(study.StudyName(), QString());
    EXPECT_EQ(study.FilterText(), QString());
    EXPECT_EQ(study.FilterName(), QString());
    EXPECT_EQ(study.SelectedCount(), 0);
    // Clear sets the untitled path, unlike a new study, whose path is empty.
    EXPECT_EQ(study.FilePath(), QString::fromUtf8("(Sin título)"));
    EXPECT_EQ(study.Description(), QString());
    // Clear keeps the study modified, and the current record is not reset by it.
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(study.CurrentRecord(), 2);
    EXPECT_EQ(study.Selection().RecordCount(), 0);
    EXPECT_TRUE(cell->Detached());
}

TEST_F(Study, TheSelectionAfterClearCountsOnlyTheNewRecords)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ASSERT_EQ(study.SelectedCount(), 3);
    ASSERT_TRUE(study.Clear());

    // No record is left to answer for.
    EXPECT_FALSE(study.IsRecordSelected(0));
    // Writes past the end of an emptied selection are ignored and change no count.
    study.SetRecordSelected(0, false);
    study.SetRecordSelected(1, false);
    EXPECT_EQ(study.SelectedCount(), 0);

    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    // A record appended after Clear is the first in the fresh selection column and starts
    // selected.
    EXPECT_EQ(study.AppendRecord(true), 0);
    EXPECT_EQ(study.SelectedCount(), 1);
    EXPECT_TRUE(study.IsRecordSelected(0));
    EXPECT_FALSE(study.IsRecordSelected(1));
    EXPECT_EQ(study.Selection().RecordCount(), 1);
    study.SetRecordSelected(0, false);
    EXPECT_EQ(study.SelectedCount(), 0);
    // With nothing selected, FirstSelectedRecord finds no record and returns false.
    EXPECT_FALSE(study.FirstSelectedRecord());
}

TEST_F(Study, DeletingTheLastVariableWithRecordsTakesTheirSelectionAlong)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    study.SetRecordSelected(1, false);
    ASSERT_EQ(study.SelectedCount(), 2);
    // Deleting L leaves A with its three records and the selection untouched.
    study.DeleteVariable(1);
    EXPECT_EQ(study.RecordCount(), 3);
    EXPECT_EQ(study.SelectedCount(), 2);
    // Deleting the last stored variable leaves no records, and the selection column is emptied
    // with them.
    study.DeleteVariable(0);
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_FALSE(study.IsRecordSelected(0));
    EXPECT_EQ(study.Selection().RecordCount(), 0);

    study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    // A new column starts a fresh selection whose first record is selected.
    EXPECT_EQ(study.AppendRecord(true), 0);
    EXPECT_EQ(study.SelectedCount(), 1);
    EXPECT_TRUE(study.IsRecordSelected(0));
}

TEST_F(Study, NonComputedVariableCountCountsStoredKinds)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    // Categorical and logical columns both count as stored.
    EXPECT_EQ(study.NonComputedVariableCount(), 2);
}

// ---- synonyms ---------------------------------------------------------------------------------

TEST_F(Study, SynonymReadsFollowTheTargetAndWritesDoNothing)
{
    // Registered before any variable is added, so the synonym added afterwards is built by the
    // fake factory and points at A.
    RegisterFakeSynonyms();
    FillRecords({QStringLiteral("4"), QStringLiteral("+")});
    const int synonym = study.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
    ASSERT_EQ(synonym, 2);
    // Reads go to A: the text 4 with its number, and the + on record 1 reads as an NS answer.
    EXPECT_EQ(study.GetCellText(0, synonym), QStringLiteral("4"));
    EXPECT_EQ(study.GetCellNumber(0, synonym), 4.0);
    EXPECT_TRUE(study.IsCellNs(1, synonym));
    int index = -9;
    int operandClass = -9;
    ASSERT_TRUE(study.FindVariable(QStringLiteral("S"), index, operandClass));
    // FindVariable reports the target's operand class, the same one A gives.
    EXPECT_EQ(operandClass, 1);

    // Text, number and integer writes through the synonym are dropped: A keeps 4, no record is
    // added and Modified stays clear.
    study.SetModified(false);
    study.SetCellText(0, synonym, QStringLiteral("9"));
    study.SetCellNumber(0, synonym, 9);
    study.SetCellInteger(0, synonym, 9);
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("4"));
    EXPECT_FALSE(study.Modified());
    EXPECT_EQ(study.RecordCount(), 2);
}

TEST_F(Study, SynonymChainsAreFollowedAndCyclesHaveNoTarget)
{
    RegisterFakeSynonyms();
    FillRecords({QStringLiteral("6")});
    const int first = study.AddVariable(QStringLiteral("S1"), VarKind::Sinonimo);
    const int second = study.AddVariable(QStringLiteral("S2"), VarKind::Sinonimo);
    // S2 points at S1, which points at A, so the chain is followed to A's 6.
    SynonymAt(second)->SetTarget(study.GetVariable(first));
    EXPECT_EQ(study.GetCellText(0, second), QStringLiteral("6"));

    // S1 and S2 now point at each other. Reads give empty text, NoValue and no sign, and
    // ResolveVariable returns null instead of following the loop for ever.
    SynonymAt(first)->SetTarget(study.GetVariable(second));
    EXPECT_EQ(study.GetCellText(0, second), QString());
    EXPECT_EQ(study.GetCellNumber(0, second), NoValue);
    EXPECT_FALSE(study.IsCellNs(0, second));
    EXPECT_EQ(study.ResolveVariable(study.VariableAt(first)), nullptr);
}

TEST_F(Study, DeletedTargetLeavesTheSynonymWithoutTarget)
{
    RegisterFakeSynonyms();
    FillRecords({QStringLiteral("6")});
    const int synonym = study.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
    const TVarCellPtr held = study.GetVariable(0); // someone still holds the cell
    // A's deletion moves the synonym from index 2 to 1, hence synonym - 1. Even though the cell is
    // still held here, the synonym reads as having no target.
    study.DeleteVariable(0);
    EXPECT_EQ(study.GetCellText(0, synonym - 1), QString());
    EXPECT_EQ(study.GetCellNumber(0, synonym - 1), NoValue);
    // Having no target is not the same as a blank cell: IsCellBlank is false and there are no
    // codes.
    EXPECT_FALSE(study.IsCellBlank(0, synonym - 1));
    EXPECT_FALSE(study.IsCurrentCellSpecial(synonym - 1));
    EXPECT_EQ(study.GetCellCodes(0, synonym - 1), nullptr);
}

// ---- records ----------------------------------------------------------------------------------

TEST_F(Study, AppendRecordNeedsAStoredVariable)
{
    // With no stored column there is nowhere to append; -1 comes back and the study is left
    // untouched.
    EXPECT_EQ(study.AppendRecord(true), -1);
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_FALSE(study.Modified());
}

TEST_F(Study, AppendRecordWithoutFillingGrowsTheLongestColumnOnly)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    // Writing record 2 of B grows B to three records while A stays empty; the study's count
    // follows B.
    study.SetCellText(2, 1, QStringLiteral("5")); // B is the longest column
    EXPECT_EQ(study.RecordCount(), 3);
    study.SetModified(false);

    // With false only the longest column, B, grows; A stays at 0 records, and the new record
    // starts selected and blank.
    EXPECT_EQ(study.AppendRecord(false), 3);
    EXPECT_EQ(study.GetVariable(0)->Stored()->RecordCount(), 0);
    EXPECT_EQ(study.GetVariable(1)->Stored()->RecordCount(), 4);
    EXPECT_TRUE(study.IsRecordSelected(3));
    EXPECT_EQ(study.SelectedCount(), 1);
    EXPECT_TRUE(study.Modified());
    EXPECT_TRUE(study.IsCellBlank(3, 1));
}

TEST_F(Study, AppendRecordWithFillingPadsShortColumns)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    // A has two records and L none; AppendRecord(true) pads both to three, with empty text in the
    // padding.
    study.SetCellText(1, 0, QStringLiteral("5"));
    EXPECT_EQ(study.AppendRecord(true), 2);
    EXPECT_EQ(study.GetVariable(0)->Stored()->RecordCount(), 3);
    EXPECT_EQ(study.GetVariable(1)->Stored()->RecordCount(), 3);
    EXPECT_EQ(study.GetCellText(2, 0), QString());
    EXPECT_EQ(study.GetCellText(0, 1), QString());
}

TEST_F(Study, RecordCountIsTheLongestColumnWhateverTheOrder)
{
    study.AddVariable(QStringLiteral("CORTA"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("LARGA"), VarKind::Booleana);
    study.SetCellText(1, 0, QStringLiteral("1"));
    study.SetCellText(4, 1, QStringLiteral("1"));
    EXPECT_EQ(study.RecordCount(), 5);
    // Moving L to the front changes nothing: the count is the longest column wherever it sits.
    study.MoveVariable(1, 0, false);
    EXPECT_EQ(study.RecordCount(), 5);
    // The short column reads as empty past its end.
    EXPECT_EQ(study.GetCellText(3, 1), QString());
    EXPECT_TRUE(study.IsCellBlank(3, 1));
}

// The study keeps its record count between calls; every way a column's length or the variable
// list changes must show in the next count. Each case asks for the count before its change, so
// that a count kept from before would show.
TEST(StudyRecordCount, FollowsEveryChangeOfAColumnOrOfTheVariableList)
{
    // A: categorical, 3 records; T: text, 2 records; L: logical, no record; E: computed.
    const auto build = [](TEstudi &study) {
        // build gives A three records and T two, since setting T's record 1 pads record 0.
        // CreateVariable with false leaves L with no record, and E is a computed kind.
        study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
        study.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
        study.CreateVariable(QStringLiteral("L"), VarKind::Booleana, false);
        study.AddVariable(QStringLiteral("E"), VarKind::ExpAri);
        for (int record = 0; record < 3; ++record)
            study.SetCellText(record, 0, QString::number(record + 1));
        study.SetCellText(1, 1, QStringLiteral("dos"));
    };
    // A variable's stored column, through which the cases below change one column directly, behind
    // the study's back.
    const auto stored = [](TEstudi &study, int variable) {
        return study.GetVariable(variable)->Stored();
    };
    struct Case
    {
        const char *change;
        std::function<void(TEstudi &)> apply;
        int records;
    };
    // Worked cases: a cell at record 6 of T makes seven records; SetValue(9, …) on A makes ten;
    // deleting A's record 2 alone leaves A and T both at two; cutting A to one leaves T's two as
    // the longest; lengthening L to eight makes L the longest; DeleteRecords(1, 5) is cut to
    // records 1 and 2 and leaves one.
    const std::vector<Case> cases = {
        {"nothing", [](TEstudi &) {}, 3},
        {"append filling every column", [](TEstudi &s) { s.AppendRecord(true); }, 4},
        {"append to the first column only", [](TEstudi &s) { s.AppendRecord(false); }, 4},
        {"a cell set past the end", [](TEstudi &s) { s.SetCellText(6, 1, QStringLiteral("x")); },
         7},
        {"a value stored by the variable itself past the end",
         [](TEstudi &s) { dynamic_cast<TVariableEntera *>(s.VariableAt(0))->SetValue(9, 1); }, 10},
        {"a logical column padded by its variable",
         [](TEstudi &s) { dynamic_cast<TVariableBooleana *>(s.VariableAt(2))->SetValue(4, true); },
         5},
        {"a record inserted into the longest column",
         [&](TEstudi &s) { stored(s, 0)->InsertFromText(0, QStringLiteral("1")); }, 4},
        {"a record appended to a shorter column",
         [&](TEstudi &s) { stored(s, 1)->AppendFromText(QStringLiteral("y")); }, 3},
        {"a record deleted from the study", [](TEstudi &s) { s.DeleteRecord(0); }, 2},
        {"records deleted from the study", [](TEstudi &s) { s.DeleteRecords(1, 5); }, 1},
        {"a record deleted from the longest column alone",
         [&](TEstudi &s) { stored(s, 0)->DeleteRecord(2); }, 2},
        {"records deleted from the longest column alone",
         [&](TEstudi &s) { stored(s, 0)->DeleteRecords(0, 2); }, 2},
        {"the longest column emptied", [&](TEstudi &s) { stored(s, 0)->ClearValues(); }, 2},
        {"the longest column cut", [&](TEstudi &s) { stored(s, 0)->SetRecordCount(1); }, 2},
        {"a column lengthened", [&](TEstudi &s) { stored(s, 2)->SetRecordCount(8); }, 8},
        {"records exchanged", [&](TEstudi &s) { stored(s, 0)->ExchangeRecords(0, 2); }, 3},
        {"the longest column read from a stream without values",
         [&](TEstudi &s) {
             // A is saved without its values and loaded back into itself, which leaves A with no
             // records, so T's two are the longest.
             vexaldrin::ByteWriter writer;
             s.VariableAt(0)->SaveToStream(writer, false);
             vexaldrin::ByteReader reader(writer.data());
             s.VariableAt(0)->LoadFromStream(reader, true);
         },
         2},
        {"the longest variable deleted", [](TEstudi &s) { s.DeleteVariable(0); }, 2},
        {"a variable added with its column filled",
         [](TEstudi &s) { s.AddVariable(QStringLiteral("N"), VarKind::NumMet); }, 3},
        {"a variable moved", [](TEstudi &s) { s.MoveVariable(0, 3, false); }, 3},
        {"the longest variable made a text variable",
         [](TEstudi &s) { s.ChangeVariableKind(0, VarKind::Alfanumerica, false, true, false); },
         3},
        {"the study emptied", [](TEstudi &s) { s.Clear(); }, 0},
        {"another study's contents taken",
         [](TEstudi &s) {
             TEstudi other;
             other.AddVariable(QStringLiteral("B"), VarKind::NumMet);
             other.SetCellText(11, 0, QStringLiteral("2"));
             s.ReplaceWith(other);
         },
         12},
    };
    // Each case starts from a new study so no change carries over. The count is asked before the
    // change so that a kept count exists, then compared afterwards both with the expected number
    // and with the longest column measured here.
    for (const Case &c : cases) {
        TEstudi study;
        build(study);
        ASSERT_EQ(study.RecordCount(), 3) << c.change;
        c.apply(study);
        int longest = 0;
        // Variables without a stored column, such as E, are skipped.
        for (int v = 0; v < study.VariableCount(); ++v)
            if (const TVariableFisica *column = study.GetVariable(v)->Stored())
                longest = std::max(longest, column->RecordCount());
        EXPECT_EQ(study.RecordCount(), c.records) << c.change;
        EXPECT_EQ(longest, c.records) << c.change;
    }
}

TEST_F(Study, SettingACellPastTheEndPadsTheColumnWithEmptyValues)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    // Writing record 4 of an empty column pads records 0 to 3 with IntEmptyValue, giving five
    // values.
    study.SetCellText(4, 0, QStringLiteral("3"));
    const auto *column = dynamic_cast<TVariableEntera *>(study.VariableAt(0));
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->RecordCount(), 5);
    for (int record = 0; record < 4; ++record)
        EXPECT_EQ(column->GetValue(record), IntEmptyValue) << record;
    EXPECT_EQ(column->GetValue(4), 3);
}

TEST_F(Study, DeleteRecordRemovesItFromEveryColumnAndTheSelection)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // CORTA gets record 0 only, shorter than the three records of A and L.
    study.CreateVariable(QStringLiteral("CORTA"), VarKind::CatNom, false);
    study.SetCellText(0, 2, QStringLiteral("7")); // one record only
    study.SetRecordSelected(1, false);
    ASSERT_EQ(study.SelectedCount(), 2);
    study.SetCurrentRecord(2);
    study.SetModified(false);

    // Only two records are left, yet the current record stays at 2: deletion does not move it.
    study.DeleteRecord(2); // past the short column's end
    EXPECT_EQ(study.RecordCount(), 2);
    EXPECT_EQ(study.SelectedCount(), 1);
    EXPECT_EQ(study.GetVariable(2)->Stored()->RecordCount(), 1);
    EXPECT_EQ(study.CurrentRecord(), 2);
    EXPECT_TRUE(study.Modified());

    // Deleting record 0 shifts the rest up: the text 2 moves to record 0, and since that record
    // was unselected nothing selected is left. CORTA loses its only record.
    study.DeleteRecord(0);
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("2"));
    EXPECT_FALSE(study.IsRecordSelected(0));
    EXPECT_EQ(study.SelectedCount(), 0);
    EXPECT_EQ(study.GetVariable(2)->Stored()->RecordCount(), 0);

    // 1 is now past the end and -1 is before the start; neither changes the count.
    study.DeleteRecord(1); // outside
    study.DeleteRecord(-1);
    EXPECT_EQ(study.RecordCount(), 1);
}

TEST_F(Study, DeleteRecordsClipsTheRange)
{
    const struct
    {
        int first;
        int last;
        QStringList left;
    } cases[] = {
        {5, 2, {"0", "1", "2", "3", "4", "5"}}, {-3, 1, {"2", "3", "4", "5"}},
        {4, 99, {"0", "1", "2", "3"}},          {2, 2, {"0", "1", "3", "4", "5"}},
        {6, 9, {"0", "1", "2", "3", "4", "5"}},
    };
    for (const auto &c : cases) {
        TEstudi s;
        s.AddVariable(QStringLiteral("A"), VarKind::CatNom);
        // Six records holding the texts 0 to 5, all selected.
        for (int i = 0; i < 6; ++i)
            s.SetCellText(s.AppendRecord(true), 0, QString::number(i));
        s.DeleteRecords(c.first, c.last);
        QStringList left;
        for (int r = 0; r < s.RecordCount(); ++r)
            left << s.GetCellText(r, 0);
        EXPECT_EQ(left, c.left) << c.first << ".." << c.last;
        // The selection loses the same records, so every record left is still selected and the
        // selection column is exactly as long as the data.
        EXPECT_EQ(s.SelectedCount(), c.left.size()) << c.first << ".." << c.last;
        EXPECT_EQ(s.Selection().RecordCount(), c.left.size()) << c.first << ".." << c.last;
    }
}

TEST_F(Study, DeleteRecordsKeepsShortColumnsAlignedAndShowsProgress)
{
    FillRecords(
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    study.CreateVariable(QStringLiteral("CORTA"), VarKind::CatNom, false);
    // CORTA gets two records, shorter than the other columns' four.
    study.SetCellText(1, 2, QStringLiteral("9")); // two records
    ProgressRecorder progress;
    // Deleting records 1 to 3 leaves A and L with record 0 and cuts CORTA from two to one, so the
    // columns stay aligned.
    study.DeleteRecords(1, 3);
    EXPECT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(study.GetVariable(2)->Stored()->RecordCount(), 1);
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("0"));
    ASSERT_FALSE(progress.Events().empty());
    // The progress opens with this caption and with 3, the number of records deleted, and it is
    // closed when the deletion ends.
    EXPECT_EQ(
        progress.Events().front(),
        (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Borrando registros"), 3, 0}));
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
}

TEST_F(Study, RemoveAndClearVariableValues)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2")});
    study.SetModified(false);
    {
        ProgressRecorder progress;
        // The progress opens with 2, matching the two records. The study is marked modified, yet
        // record 1 still reads 2 afterwards.
        study.RemoveVariableValues(0, true);
        ASSERT_FALSE(progress.Events().empty());
        EXPECT_EQ(progress.Events().front(),
                  (ProgressEvent{ProgressEvent::Kind::Show,
                                 QStringLiteral("Borrando variable en registros de datos"), 2, 0}));
        EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
    }
    EXPECT_TRUE(study.Modified());
    EXPECT_EQ(study.GetCellText(1, 0), QStringLiteral("2"));

    // Index 5 is outside the list and is refused. On 0, every record of A is blanked and L is left
    // as it was, still True on record 0.
    EXPECT_FALSE(study.ClearVariableValues(5));
    EXPECT_TRUE(study.ClearVariableValues(0));
    EXPECT_TRUE(study.IsCellBlank(0, 0));
    EXPECT_TRUE(study.IsCellBlank(1, 0));
    EXPECT_EQ(study.GetCellText(0, 1), QStringLiteral("True"));
}

// ---- cells ------------------------------------------------------------------------------------

// A variable of each kind that keeps typed values, five records typed with the same texts in
// two studies; records 1 to 3 emptied by ClearCells in one and by typing the empty text cell by
// cell in the other leave the same texts, and the records around them as typed.
TEST(StudyClearCells, EmptiesARangeAsTypingTheEmptyTextInEachCellDoes)
{
    // One row per kind with a typed text. The FecGrab row types the empty text, yet its records 0
    // and 4 are checked below to be non-empty.
    const struct
    {
        std::uint8_t kind;
        QString typed;
    } kinds[] = {
        {VarKind::CatNom, QStringLiteral("3")},
        {VarKind::Multiple, QStringLiteral("1;2")},
        {VarKind::NumMet, QStringLiteral("45")},
        {VarKind::NumOrd, QStringLiteral("7")},
        {VarKind::Alfanumerica, QStringLiteral("abc")},
        {VarKind::Fecha, QStringLiteral("01/02/2024")},
        {VarKind::Hora, QStringLiteral("10:30:00")},
        {VarKind::FechaHora, QStringLiteral("01/02/2024")},
        {VarKind::Orden, QStringLiteral("12")},
        {VarKind::FecGrab, QString()},
        {VarKind::Booleana, QStringLiteral("1")},
    };
    // The same build runs in both studies, so the only difference is how records 1 to 3 are
    // emptied.
    const auto build = [&](TEstudi &study) {
        for (const auto &k : kinds)
            study.AddVariable(QStringLiteral("V%1").arg(k.kind), k.kind);
        for (int record = 0; record < 5; ++record) {
            study.AppendRecord(true);
            for (int v = 0; v < study.VariableCount(); ++v)
                study.SetCellText(record, v, kinds[v].typed);
        }
        study.SetModified(false);
    };
    TEstudi cleared, typed;
    build(cleared);
    build(typed);
    for (int v = 0; v < cleared.VariableCount(); ++v) {
        // The range is inclusive at both ends, matching the typed loop over records 1, 2 and 3.
        cleared.ClearCells(v, 1, 3);
        for (int record = 1; record <= 3; ++record)
            typed.SetCellText(record, v, QString());
    }
    EXPECT_TRUE(cleared.Modified());
    ASSERT_EQ(cleared.RecordCount(), 5);
    for (int v = 0; v < cleared.VariableCount(); ++v)
        for (int record = 0; record < 5; ++record) {
            SCOPED_TRACE(cleared.GetVariableName(v).toStdString() + " record " +
                         std::to_string(record));
            // Raw texts are compared, so a sign or code mapping cannot hide a difference between
            // the two ways of emptying.
            EXPECT_EQ(cleared.GetCellRawText(record, v), typed.GetCellRawText(record, v));
            // Records 0 and 4 lie outside the range and must keep what was typed.
            if (record == 0 || record == 4) {
                EXPECT_FALSE(cleared.GetCellRawText(record, v).isEmpty());
            }
        }
    EXPECT_TRUE(cleared.IsCellBlank(2, 0));
    EXPECT_EQ(cleared.GetCellRawText(2, 4), QString());
}

TEST(StudyClearCells, RangesOutsideTheRecordsAndMissingVariablesChangeNothing)
{
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    for (int record = 0; record < 3; ++record) {
        study.AppendRecord(true);
        study.SetCellText(record, 0, QStringLiteral("5"));
    }
    study.SetModified(false);
    // A range starting at record 3, a reversed range, and variable 1 beyond the single variable
    // each change nothing and leave Modified clear.
    study.ClearCells(0, 3, 10);
    study.ClearCells(0, 2, 1);
    study.ClearCells(1, 0, 2);
    EXPECT_FALSE(study.Modified());
    // The range -4 to 0 is cut to record 0, which is emptied; record 1 keeps its 5 and the count
    // stays 3.
    study.ClearCells(0, -4, 0);
    EXPECT_TRUE(study.Modified());
    EXPECT_TRUE(study.IsCellBlank(0, 0));
    EXPECT_EQ(study.GetCellRawText(1, 0), QStringLiteral("5"));
    EXPECT_EQ(study.RecordCount(), 3);
}

TEST_F(Study, IntegerCellsTakeAndShowEveryMissingAnswerSign)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    const struct
    {
        QString typed;
        QString shown;
        double number;
        bool filtered, ns, nc, blank;
    } cases[] = {
        {QString(), QString(), -2, false, false, false, true},
        {QStringLiteral(" "), QString(), -2, false, false, false, true},
        {QStringLiteral("+"), QStringLiteral("+"), -3, false, true, false, false},
        {QStringLiteral("&"), QStringLiteral("&"), -4, false, false, true, false},
        {QStringLiteral(","), QStringLiteral("&"), -4, false, false, true, false},
        {QStringLiteral("."), QStringLiteral("&"), -4, false, false, true, false},
        {QStringLiteral("-"), QStringLiteral("-"), -5, true, false, false, false},
        {QStringLiteral("0"), QStringLiteral("0"), 0, false, false, false, false},
        {QStringLiteral("27"), QStringLiteral("27"), 27, false, false, false, false},
    };
    for (const auto &c : cases) {
        const std::string label = "typed '" + c.typed.toStdString() + "'";
        study.SetCellText(0, 0, c.typed);
        EXPECT_EQ(study.GetCellText(0, 0), c.shown) << label;
        EXPECT_EQ(study.GetCellRawText(0, 0), c.shown) << label;
        EXPECT_EQ(study.GetCellNumber(0, 0), c.number) << label;
        EXPECT_EQ(study.IsCellFiltered(0, 0), c.filtered) << label;
        EXPECT_EQ(study.IsCellNs(0, 0), c.ns) << label;
        EXPECT_EQ(study.IsCellNc(0, 0), c.nc) << label;
        EXPECT_EQ(study.IsCellBlank(0, 0), c.blank) << label;
        // IsCurrentCellSpecial looks at the current record, set to 0 so it sees the cell just
        // written; it is true for each negative reading.
        study.SetCurrentRecord(0);
        EXPECT_EQ(study.IsCurrentCellSpecial(0), c.number < 0) << label;
    }
    // Refused texts leave the cell as it was.
    study.SetCellText(0, 0, QStringLiteral("8"));
    // A negative code, a letter and a decimal are each refused and leave the earlier 8.
    for (const char *refused : {"-1", "x", "1,5"}) {
        study.SetCellText(0, 0, QString::fromLatin1(refused));
        EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("8")) << refused;
    }
}

TEST_F(Study, RemappedCodesShowAsSignsWhileRawTextKeepsTheNumber)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    auto *column = dynamic_cast<TVariableEntera *>(study.VariableAt(0));
    ASSERT_NE(column, nullptr);
    // With 99 set as the NS code, typing 99 stores 99 but shows +; the number read is the stored
    // 99 and IsCellNs is true.
    column->SetNsCode(QStringLiteral("99"));
    study.SetCellText(0, 0, QStringLiteral("99"));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("+"));
    EXPECT_EQ(study.GetCellRawText(0, 0), QStringLiteral("99"));
    EXPECT_TRUE(study.IsCellNs(0, 0));
    EXPECT_EQ(study.GetCellNumber(0, 0), 99.0);
    // Typing + stores -3, which also shows as +, so two stored values can show the same sign.
    study.SetCellText(1, 0, QStringLiteral("+"));
    EXPECT_EQ(study.GetCellNumber(1, 0), -3.0);
    EXPECT_EQ(study.GetCellText(1, 0), QStringLiteral("+"));
}

TEST_F(Study, CellTextLosesLineBreaksQuotesAndTheControlCharacter)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    // CR, LF, the double quote and the character 0x90 are dropped before parsing, leaving 123.
    study.SetCellText(0, 0, QStringLiteral("1\r\n2\"") + QChar(0x90) + QStringLiteral("3"));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("123"));
    // After the quotes and the line break go, the logical column parses true, without regard to
    // case, and shows True.
    study.SetCellText(0, 1, QStringLiteral("\"tr\nue\""));
    EXPECT_EQ(study.GetCellText(0, 1), QStringLiteral("True"));
}

TEST_F(Study, CellWritesOutsideTheListOrAtRecordMinusOneStoreNothing)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.SetModified(false);
    // Variable 3 is past the list: the write is ignored and Modified stays clear.
    study.SetCellText(0, 3, QStringLiteral("1"));
    EXPECT_FALSE(study.Modified());
    // Record -1 of a stored variable stores nothing, yet SetCellText still marks the study
    // modified.
    study.SetCellText(-1, 0, QStringLiteral("1"));
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_TRUE(study.Modified());
    study.SetCellNumber(-1, 0, 1);
    study.SetCellInteger(-1, 0, 1);
    EXPECT_EQ(study.RecordCount(), 0);
    // Reads at a missing variable give empty text, NoValue, no codes, not blank, not special and
    // zero mentions.
    EXPECT_EQ(study.GetCellText(0, 3), QString());
    EXPECT_EQ(study.GetCellNumber(0, 3), NoValue);
    EXPECT_EQ(study.GetCellCodes(0, 3), nullptr);
    EXPECT_FALSE(study.IsCellBlank(0, 3));
    EXPECT_FALSE(study.IsCurrentCellSpecial(3));
    EXPECT_EQ(study.MentionCount(3), 0.0);
}

TEST_F(Study, NumbersStoreAsTheNearestCodeAndLeaveModifiedAlone)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    study.SetModified(false);
    const std::pair<double, double> cases[] = {
        {2.5, 2}, {3.5, 4}, {-0.5, 0}, {7.49, 7}, {-4, -4}, {1e20, -2}, {-1.7e308, -2},
    };
    for (auto [stored, read] : cases) {
        study.SetCellNumber(0, 0, stored);
        EXPECT_EQ(study.GetCellNumber(0, 0), read) << stored;
    }
    study.SetCellNumber(0, 1, 1); // a logical column takes no number
    EXPECT_EQ(study.VariableAt(1)->GetStoredCount(), 0);
    // SetCellNumber does not mark the study modified, unlike SetCellText.
    EXPECT_FALSE(study.Modified());
}

TEST_F(Study, IntegersStoreCodesAndLogicalTruthOnlyForOne)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    study.SetModified(false);
    study.SetCellInteger(0, 0, 12);
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("12"));
    const std::pair<int, const char *> cases[] = {
        {1, "True"}, {0, "False"}, {2, "False"}, {-1, "False"}};
    for (auto [value, shown] : cases) {
        study.SetCellInteger(0, 1, value);
        EXPECT_EQ(study.GetCellText(0, 1), QString::fromLatin1(shown)) << value;
    }
    // SetCellInteger, like SetCellNumber, leaves Modified clear.
    EXPECT_FALSE(study.Modified());
}

TEST_F(Study, LogicalCellsReadAsOneOrZero)
{
    study.AddVariable(QStringLiteral("L"), VarKind::Booleana);
    const struct
    {
        const char *typed;
        const char *shown;
        double number;
    } cases[] = {
        {"true", "True", 1.0},
        {"0", "False", 0.0},
        {"+", "+", 0.0},
        {"", "", 0.0},
    };
    for (const auto &c : cases) {
        study.SetCellText(0, 0, QString::fromLatin1(c.typed));
        EXPECT_EQ(study.GetCellText(0, 0), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(study.GetCellRawText(0, 0), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(study.GetCellNumber(0, 0), c.number) << c.typed;
    }
    // A logical column has no code list and counts no mentions.
    EXPECT_EQ(study.GetCellCodes(0, 0), nullptr);
    EXPECT_EQ(study.MentionCount(0), 0.0);
}

TEST_F(Study, RecordMinusOneOutsideAnEntryFormReadsNothing)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    // Entry rows exist but EntryFormActive is still false, so record -1 reads empty text, 0 and an
    // empty code list rather than the row.
    CreateEntryLines();
    AddEntryLine(0, 0, QStringLiteral("5"));
    EXPECT_EQ(study.GetCellText(-1, 0), QString());
    EXPECT_EQ(study.GetCellRawText(-1, 0), QString());
    EXPECT_EQ(study.GetCellNumber(-1, 0), 0.0);
    const auto codes = study.GetCellCodes(-1, 0);
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->Count(), 0);
}

TEST_F(Study, RecordMinusOneReadsTheEntryRowsWhileAnEntryFormIsOpen)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("C"), VarKind::CatNom);
    CreateEntryLines();
    // Three rows in order: the one added with -1, then one for A and one for B; GetEntryLine(2)
    // below is B's row, and C has none.
    AddEntryLine(-1, 0, QStringLiteral("Página"));
    AddEntryLine(0, 0, QStringLiteral("3,5"));
    AddEntryLine(1, 0, QStringLiteral("1;+;1;3"));
    EntryFormActive = true;

    EXPECT_EQ(study.GetCellText(-1, 0), QStringLiteral("3,5"));
    EXPECT_EQ(study.GetCellRawText(-1, 0), QStringLiteral("3,5"));
    // The text 3,5 reads as the number 3.5.
    EXPECT_EQ(study.GetCellNumber(-1, 0), 3.5);
    // B's row holds a list of codes, which reads NoValue as a single number.
    EXPECT_EQ(study.GetCellNumber(-1, 1), NoValue);
    EXPECT_EQ(study.GetCellText(-1, 2), QString()) << "no row for the variable";

    auto codes = study.GetCellCodes(-1, 1);
    ASSERT_NE(codes, nullptr);
    // 1;+;1;3 gives 1, -3, 3: + becomes the NS code -3 and the repeated 1 is kept once.
    EXPECT_EQ(std::vector<int>(codes->begin(), codes->end()), (std::vector<int>{1, -3, 3}));
    // Parsing stops at the first item that is no code, so 1;x;2 gives 1 alone.
    GetEntryLine(2)->Text = QStringLiteral("1;x;2");
    codes = study.GetCellCodes(-1, 1);
    EXPECT_EQ(std::vector<int>(codes->begin(), codes->end()), (std::vector<int>{1}));
    // & and - give the NC code -4 and the filtered code -5.
    GetEntryLine(2)->Text = QStringLiteral("&;-");
    codes = study.GetCellCodes(-1, 1);
    EXPECT_EQ(std::vector<int>(codes->begin(), codes->end()), (std::vector<int>{-4, -5}));
}

TEST_F(Study, SpecialTestsAtRecordMinusOneReadTheRowsEvenWithoutAnEntryForm)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    CreateEntryLines();
    AddEntryLine(0, 0, QString());
    const struct
    {
        const char *row;
        bool filtered, ns, nc, blank;
    } cases[] = {
        {"-", true, false, false, false}, {"+", false, true, false, false},
        {"&", false, false, true, false}, {"", false, false, false, true},
        {" ", false, false, false, true}, {"4", false, false, false, false},
    };
    // Each row is tried with the entry-form flag off and on; unlike the text and number reads, the
    // sign tests read the row both times.
    for (bool active : {false, true}) {
        EntryFormActive = active;
        for (const auto &c : cases) {
            GetEntryLine(0)->Text = QString::fromLatin1(c.row);
            EXPECT_EQ(study.IsCellFiltered(-1, 0), c.filtered) << c.row;
            EXPECT_EQ(study.IsCellNs(-1, 0), c.ns) << c.row;
            EXPECT_EQ(study.IsCellNc(-1, 0), c.nc) << c.row;
            EXPECT_EQ(study.IsCellBlank(-1, 0), c.blank) << c.row;
        }
    }
}

TEST_F(Study, SynonymAtRecordMinusOneReadsItsTargetsRow)
{
    RegisterFakeSynonyms();
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    const int synonym = study.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
    CreateEntryLines();
    // The synonym reads A's row at record -1, sign included.
    AddEntryLine(0, 0, QStringLiteral("+"));
    EntryFormActive = true;
    EXPECT_EQ(study.GetCellText(-1, synonym), QStringLiteral("+"));
    EXPECT_TRUE(study.IsCellNs(-1, synonym));
}

TEST(TimeCellText, DatesAndTimesAreWrittenInFullInTheRegionalOrder)
{
    const struct
    {
        int kind;
        const char *typed;
        const char *stored;
    } cases[] = {
        {6, "", ""},
        {6, "&", "&"},
        {6, "-", "-"},
        {6, "+", "+"},
        {6, "25/12/2020", "25/12/2020"},
        {6, "1/2/2020", "01/02/2020"},
        {6, "3/4/2021 10:30", "03/04/2021"},
        {7, "9:05", "09:05:00"},
        {7, "23:59:58", "23:59:58"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeCellText(std::uint8_t(c.kind), QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.stored))
            << c.typed;
    // 31 February is no real date and throws EConvertError, as does a time that is no time.
    EXPECT_THROW(TimeCellText(6, QStringLiteral("31/02/2020")), vexaldrin::EConvertError);
    EXPECT_THROW(TimeCellText(7, QStringLiteral("hora")), vexaldrin::EConvertError);
}

TEST(TimeCellText, MonthFirstSettingsReadBackTheSameDate)
{
    // Format settings are global. The short date format is switched to month first here, and
    // ReloadFormatSettings at the end puts back the usual settings; only EXPECT is used above it,
    // so the reload always runs.
    vexaldrin::FormatSettings settings = vexaldrin::CurrentFormatSettings();
    settings.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    vexaldrin::SetFormatSettings(settings);
    // 2/13/2020 is read month first and written as 02/13/2020, which StrToDate reads back to the
    // same day.
    const QString stored = TimeCellText(6, QStringLiteral("2/13/2020"));
    EXPECT_EQ(stored, QStringLiteral("02/13/2020"));
    EXPECT_EQ(vexaldrin::StrToDate(stored), vexaldrin::EncodeDate(2020, 2, 13));

    TEstudi study;
    const int date = study.AddVariable(QStringLiteral("F"), VarKind::Fecha);
    // In a study under these settings, 2/3/2020 means 3 February.
    study.SetCellText(0, date, QStringLiteral("2/3/2020"));
    EXPECT_EQ(study.GetCellNumber(0, date), vexaldrin::EncodeDate(2020, 2, 3));
    vexaldrin::ReloadFormatSettings();
}

// ---- record filter and navigation -------------------------------------------------------------

TEST_F(Study, EmptyConditionSelectsEveryRecordAndGoesPastTheLast)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Record 0 is unselected first, to show that the empty condition selects it again.
    study.SetRecordSelected(0, false);
    study.SetSelection(QString(), QStringLiteral("todos"));
    EXPECT_EQ(study.SelectedCount(), 3);
    for (int record = 0; record < 3; ++record)
        EXPECT_TRUE(study.IsRecordSelected(record));
    // The current record ends at 3, one past the last of the three records.
    EXPECT_EQ(study.CurrentRecord(), 3);
    EXPECT_EQ(study.FilterText(), QString());
    EXPECT_EQ(study.FilterName(), QStringLiteral("todos"));
}

TEST_F(Study, ConditionSelectsRecordsWhoseValueIsExactlyOne)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("7"),
                 QStringLiteral("3")});
    // Only a value of exactly 1 selects: 1.0000001 and 2 do not, so records 0 and 3 are chosen.
    const double values[] = {1.0, 0.0, 1.0000001, 1.0, 2.0};
    InstallCondition([&values](int record, double &value) {
        value = values[record];
        return true;
    });
    study.SetSelection(QStringLiteral("A>2"), QStringLiteral("mayores"));
    EXPECT_EQ(study.SelectedCount(), 2);
    const bool expected[] = {true, false, false, true, false};
    for (int record = 0; record < 5; ++record)
        EXPECT_EQ(study.IsRecordSelected(record), expected[record]) << record;
    EXPECT_EQ(study.CurrentRecord(), 2);
    EXPECT_EQ(study.FilterText(), QStringLiteral("A>2"));
    EXPECT_EQ(study.FilterName(), QStringLiteral("mayores"));
    // Records 5 and -1 lie outside the five records and read as unselected.
    EXPECT_FALSE(study.IsRecordSelected(5));
    EXPECT_FALSE(study.IsRecordSelected(-1));
}

TEST_F(Study, ConditionSeesTheStudysCells)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2")});
    // The condition reads cells through the study during the run: A holds 1, 5 and 2, so records 1
    // and 2 are selected.
    InstallCondition([this](int record, double &value) {
        value = study.GetCellNumber(record, 0) > 1 ? 1 : 0;
        return true;
    });
    study.SetSelection(QStringLiteral("A>1"), QString());
    EXPECT_EQ(study.SelectedCount(), 2);
    EXPECT_FALSE(study.IsRecordSelected(0));
}

TEST_F(Study, FailedConditionKeepsThePreviousSelection)
{
    FillRecords(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    InstallCondition([](int record, double &value) {
        value = record < 2 ? 1 : 0;
        return true;
    });
    study.SetSelection(QStringLiteral("A<3"), QStringLiteral("primeros"));
    study.SetCurrentRecord(1);

    // Two selected records, the filter text and name, and current record 1, exactly as the first
    // SetSelection left them.
    const auto expectUnchanged = [this](const char *why) {
        EXPECT_EQ(study.SelectedCount(), 2) << why;
        EXPECT_TRUE(study.IsRecordSelected(1)) << why;
        EXPECT_FALSE(study.IsRecordSelected(2)) << why;
        EXPECT_EQ(study.FilterText(), QStringLiteral("A<3")) << why;
        EXPECT_EQ(study.FilterName(), QStringLiteral("primeros")) << why;
        EXPECT_EQ(study.CurrentRecord(), 1) << why;
    };

    // MAL fails to compile under the scripted factory.
    study.SetSelection(QStringLiteral("MAL"), QStringLiteral("nuevo"));
    expectUnchanged("does not compile");

    // Evaluation returns false on record 3 after three records succeeded; the run is abandoned and
    // everything is put back.
    InstallCondition([](int record, double &value) {
        value = 1;
        return record < 3;
    });
    study.SetSelection(QStringLiteral("A>0"), QStringLiteral("nuevo"));
    expectUnchanged("run fails on the last record");

    // An exception from evaluation does not leave SetSelection and counts as a failed run.
    InstallCondition([](int, double &) -> bool { throw std::runtime_error("error"); });
    study.SetSelection(QStringLiteral("A>0"), QStringLiteral("nuevo"));
    expectUnchanged("run throws");

    // An empty factory gives no condition to build, and the selection is refused in the same way.
    InstallConditionFactory({});
    study.SetSelection(QStringLiteral("A>0"), QStringLiteral("nuevo"));
    expectUnchanged("no expression language");
}

// A study without a filter is filtered in its own selection column; a run that fails half-way
// must leave every record selected again.
TEST_F(Study, FailedConditionOnAnUnfilteredStudyLeavesEveryRecordSelected)
{
    FillRecords(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    study.SetSelection(QString(), QStringLiteral("todos"));
    study.SetCurrentRecord(1);
    InstallCondition([](int record, double &value) {
        value = 0;
        return record < 3; // records 0 to 2 are marked unselected first
    });
    // The run fails at record 3 after records 0 to 2 were marked unselected. All four must be
    // selected again, and the filter text and name stay those of the empty filter.
    study.SetSelection(QStringLiteral("A>5"), QStringLiteral("nuevo"));
    EXPECT_EQ(study.SelectedCount(), 4);
    for (int record = 0; record < 4; ++record)
        EXPECT_TRUE(study.IsRecordSelected(record)) << record;
    EXPECT_EQ(study.FilterText(), QString());
    EXPECT_EQ(study.FilterName(), QStringLiteral("todos"));
    EXPECT_EQ(study.CurrentRecord(), 1);

    // And a filter that succeeds from there selects as it says.
    InstallCondition([](int record, double &value) {
        value = record % 2 == 0 ? 1 : 0;
        return true;
    });
    study.SetSelection(QStringLiteral("A>5"), QStringLiteral("pares"));
    EXPECT_EQ(study.SelectedCount(), 2);
    EXPECT_TRUE(study.IsRecordSelected(2));
    EXPECT_FALSE(study.IsRecordSelected(3));
}

TEST_F(Study, RecordFilterStepsTheProgressOncePerTwentyFiveRecords)
{
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    for (int i = 0; i < 1000; ++i)
        study.AppendRecord(true);
    std::vector<int> positions;
    // Each evaluation records the bar position it sees. With 1000 records the bar has 40 steps,
    // one per 25 records, taken before records 1, 26, 51 and so on up to 976, which gives 40 at
    // record 999.
    InstallCondition([&positions](int, double &value) {
        positions.push_back(TformBarPro::Position());
        value = 1;
        return true;
    });
    ProgressRecorder progress;
    study.SetSelection(QStringLiteral("A>0"), QString());
    ASSERT_EQ(positions.size(), 1000u);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], 1);
    EXPECT_EQ(positions[25], 1);
    EXPECT_EQ(positions[26], 2);
    EXPECT_EQ(positions[999], 40);
    ASSERT_GE(progress.Events().size(), 2u);
    EXPECT_EQ(
        progress.Events().front(),
        (ProgressEvent{ProgressEvent::Kind::Show, QStringLiteral("Calculando valores"), 40, 0}));
    EXPECT_EQ(progress.Events().back().kind, ProgressEvent::Kind::Close);
    // The bar is closed once the filter returns.
    EXPECT_FALSE(TformBarPro::IsOpen());
}

TEST_F(Study, FilterThatSelectsNothingLeavesNavigationWhereItWas)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2")});
    InstallCondition([](int, double &value) {
        value = 0;
        return true;
    });
    study.SetSelection(QStringLiteral("A>9"), QString());
    EXPECT_EQ(study.SelectedCount(), 0);
    // With nothing selected, the current record stays at 0.
    EXPECT_EQ(study.CurrentRecord(), 0);
    study.SetCurrentRecord(1);
    // Each navigation call returns false and leaves the current record at 1.
    EXPECT_FALSE(study.FirstSelectedRecord());
    EXPECT_FALSE(study.LastSelectedRecord());
    EXPECT_FALSE(study.NextSelectedRecord());
    EXPECT_FALSE(study.PriorSelectedRecord());
    EXPECT_EQ(study.CurrentRecord(), 1);
}

TEST_F(Study, NavigationMovesAmongSelectedRecords)
{
    FillRecords({"0", "1", "2", "3", "4", "5"});
    for (int record : {0, 2, 5})
        study.SetRecordSelected(record, false);
    ASSERT_EQ(study.SelectedCount(), 3); // records 1, 3 and 4
    study.SetCurrentRecord(0);

    const struct
    {
        // std::function wraps each pointer to a member function, so every step calls that method
        // on the study passed in.
        std::function<bool(TEstudi &)> move;
        bool moved;
        int current;
    } steps[] = {
        {&TEstudi::NextSelectedRecord, true, 1},   {&TEstudi::NextSelectedRecord, true, 3},
        {&TEstudi::NextSelectedRecord, true, 4},   {&TEstudi::NextSelectedRecord, false, 4},
        {&TEstudi::PriorSelectedRecord, true, 3},  {&TEstudi::FirstSelectedRecord, true, 1},
        {&TEstudi::PriorSelectedRecord, false, 1}, {&TEstudi::LastSelectedRecord, true, 4},
    };
    int i = 0;
    for (const auto &step : steps) {
        EXPECT_EQ(step.move(study), step.moved) << "step " << i;
        EXPECT_EQ(study.CurrentRecord(), step.current) << "step " << i;
        ++i;
    }

    study.SetCurrentRecord(100); // no range check on the current record
    // From 100, Prior finds 4, the last selected record below it.
    EXPECT_TRUE(study.PriorSelectedRecord());
    EXPECT_EQ(study.CurrentRecord(), 4);
    study.SetCurrentRecord(INT_MAX);
    // From INT_MAX, Next finds nothing; from 0, Prior finds nothing; from -5, Next finds 1, the
    // first selected.
    EXPECT_FALSE(study.NextSelectedRecord());
    study.SetCurrentRecord(0);
    EXPECT_FALSE(study.PriorSelectedRecord());
    study.SetCurrentRecord(-5);
    EXPECT_TRUE(study.NextSelectedRecord());
    EXPECT_EQ(study.CurrentRecord(), 1);
}

TEST_F(Study, SetRecordSelectedCountsOnlyChangesWithinTheRecords)
{
    FillRecords({"0", "1"});
    ASSERT_EQ(study.SelectedCount(), 2);
    // Selecting an already selected record leaves the count alone; unselecting twice counts once.
    study.SetRecordSelected(0, true);
    EXPECT_EQ(study.SelectedCount(), 2);
    study.SetRecordSelected(0, false);
    study.SetRecordSelected(0, false);
    EXPECT_EQ(study.SelectedCount(), 1);
    // Records 2 and -1 lie outside the two records and are ignored, so the selection column keeps
    // two records.
    study.SetRecordSelected(2, false);
    study.SetRecordSelected(-1, false);
    EXPECT_EQ(study.SelectedCount(), 1);
    EXPECT_EQ(study.Selection().RecordCount(), 2);
}

// ---- every stored kind and the synonym through the cell operations ---------------------------

TEST_F(Study, SystemFilledVariablesHoldAValueForEveryRecordAtOnce)
{
    FillRecords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Orden, Aleatoria, FecGrab and HorGrab get a value in every existing record as soon as they
    // are added: none is blank and each reads above NoValue.
    for (int kind : {VarKind::Orden, VarKind::Aleatoria, VarKind::FecGrab, VarKind::HorGrab}) {
        // The same name AUTO each time is made unique by AddVariable, so each call adds a new
        // variable.
        const int index = study.AddVariable(QStringLiteral("AUTO"), kind);
        ASSERT_GE(index, 0) << kind;
        EXPECT_EQ(study.VariableAt(index)->GetKind(), kind);
        ASSERT_EQ(study.GetVariable(index)->Stored()->RecordCount(), 3) << kind;
        for (int record = 0; record < 3; ++record) {
            EXPECT_FALSE(study.IsCellBlank(record, index)) << kind << " record " << record;
            EXPECT_GT(study.GetCellNumber(record, index), NoValue) << kind;
        }
    }
    EXPECT_EQ(study.RecordCount(), 3);
}

TEST_F(Study, DateCellsStoreTheTypedDateAndTheSigns)
{
    const int date = study.AddVariable(QStringLiteral("F"), VarKind::Fecha);
    study.SetCellText(0, date, QStringLiteral("12/05/2004"));
    EXPECT_EQ(study.GetCellText(0, date), QStringLiteral("12/05/2004"));
    EXPECT_EQ(study.GetCellNumber(0, date), vexaldrin::EncodeDate(2004, 5, 12));
    // 1/2/2020 reads as 1 February here, day first.
    study.SetCellText(0, date, QStringLiteral("1/2/2020"));
    EXPECT_EQ(study.GetCellNumber(0, date), vexaldrin::EncodeDate(2020, 2, 1));
    // The NC sign is stored as RealNcValue and shows as & again.
    study.SetCellText(1, date, QStringLiteral("&"));
    EXPECT_EQ(study.GetCellNumber(1, date), RealNcValue);
    EXPECT_EQ(study.GetCellText(1, date), QStringLiteral("&"));
    EXPECT_TRUE(study.IsCellNc(1, date));

    const int time = study.AddVariable(QStringLiteral("H"), VarKind::Hora);
    study.SetCellText(0, time, QStringLiteral("9:05"));
    EXPECT_EQ(study.GetCellNumber(0, time), vexaldrin::EncodeTime(9, 5, 0, 0));

    const int both = study.AddVariable(QStringLiteral("FH"), VarKind::FechaHora);
    study.SetCellText(0, both, QStringLiteral("12/05/2004 10:30"));
    // A date with a time reads as the date's number plus the time's fraction; EXPECT_DOUBLE_EQ
    // allows for rounding in the sum.
    EXPECT_DOUBLE_EQ(study.GetCellNumber(0, both),
                     vexaldrin::EncodeDate(2004, 5, 12) + vexaldrin::EncodeTime(10, 30, 0, 0));
    // SetCellNumber stores the raw number 3.25, which reads back unchanged.
    study.SetCellNumber(1, both, 3.25);
    EXPECT_EQ(study.GetCellNumber(1, both), 3.25);
}

TEST_F(Study, TextThatIsNoDateThrowsAndChangesNothing)
{
    const int date = study.AddVariable(QStringLiteral("F"), VarKind::Fecha);
    study.SetModified(false);
    // Both texts throw EConvertError out of SetCellText; the column is not grown and the study
    // stays unmodified.
    EXPECT_THROW(study.SetCellText(0, date, QStringLiteral("31/02/2004")),
                 vexaldrin::EConvertError);
    EXPECT_THROW(study.SetCellText(0, date, QStringLiteral("ayer")), vexaldrin::EConvertError);
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_FALSE(study.Modified());
}

TEST_F(Study, RealCellsTakeTextAndNumbers)
{
    const int real = study.AddVariable(QStringLiteral("R"), VarKind::NumMet);
    // The text 3,5 reads 3.5, and the + sign is stored as RealNsValue and shows as +.
    study.SetCellText(0, real, QStringLiteral("3,5"));
    EXPECT_EQ(study.GetCellNumber(0, real), 3.5);
    study.SetCellText(1, real, QStringLiteral("+"));
    EXPECT_EQ(study.GetCellNumber(1, real), RealNsValue);
    EXPECT_EQ(study.GetCellText(1, real), QStringLiteral("+"));
    study.SetCellNumber(2, real, 2.25);
    EXPECT_EQ(study.GetCellNumber(2, real), 2.25);
    // A real column has no code list.
    EXPECT_EQ(study.GetCellCodes(0, real), nullptr);
}

TEST_F(Study, MultipleResponseCellsGiveCodesAndMentionCounts)
{
    const int multiple = study.AddVariable(QStringLiteral("M"), VarKind::Multiple);
    study.SetCellText(0, multiple, QStringLiteral("1;3;5"));
    EXPECT_EQ(study.GetCellText(0, multiple), QStringLiteral("1;3;5"));
    auto codes = study.GetCellCodes(0, multiple);
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(std::vector<int>(codes->begin(), codes->end()), (std::vector<int>{1, 3, 5}));
    // A multiple cell has no single number to give, so it reads NoValue.
    EXPECT_EQ(study.GetCellNumber(0, multiple), NoValue);

    // MentionCount reads the current record, set to 0 first: three codes, then two once code 3 is
    // excluded, and none after the NC sign & replaces them.
    study.SetCurrentRecord(0);
    EXPECT_EQ(study.MentionCount(multiple), 3.0);
    dynamic_cast<TVariableMultiple *>(study.VariableAt(multiple))->ExcludedCodes().Add(3);
    EXPECT_EQ(study.MentionCount(multiple), 2.0);
    study.SetCellText(0, multiple, QStringLiteral("&"));
    EXPECT_EQ(study.MentionCount(multiple), 0.0);

    // A number written to a multiple column becomes a single code, 2.5 becoming 2.
    study.SetCellNumber(1, multiple, 2.5);
    EXPECT_EQ(study.GetCellText(1, multiple), QStringLiteral("2"));
}

TEST_F(Study, TextCellsHoldNoNumber)
{
    const int text = study.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
    // Double quotes are dropped from text cells as from other cells; the rest, accents included,
    // is kept.
    study.SetCellText(0, text, QStringLiteral("Juan \"el\" Pérez"));
    EXPECT_EQ(study.GetCellText(0, text), QStringLiteral("Juan el Pérez"));
    EXPECT_EQ(study.GetCellRawText(0, text), QStringLiteral("Juan el Pérez"));
    EXPECT_EQ(study.GetCellNumber(0, text), NoValue);
    EXPECT_EQ(study.GetCellCodes(0, text), nullptr);
}

TEST_F(Study, BuiltInSynonymReadsItsTargetAndLosesItWhenDeleted)
{
    FillRecords({QStringLiteral("4")});
    const int synonym = study.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
    ASSERT_EQ(synonym, 2);
    EXPECT_EQ(study.VariableAt(synonym)->GetKind(), VarKind::Sinonimo);
    EXPECT_EQ(study.GetCellText(0, synonym), QStringLiteral("4"));
    // Writing through the synonym leaves A at 4.
    study.SetCellText(0, synonym, QStringLiteral("5"));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("4"));
    // After its target is deleted the synonym, now at index 1, reads empty and reports value kind
    // 0.
    study.DeleteVariable(0);
    EXPECT_EQ(study.GetCellText(0, synonym - 1), QString());
    EXPECT_EQ(study.VariableAt(synonym - 1)->GetValueKind(), 0);
}
