/*
 * Tests the synonym variable kind, which stands for another variable held in a TVarCell. A synonym
 * takes its value kind, expression class, code-list kind and width from its target. It follows
 * chains of synonyms and refuses targets that would close a cycle. It stops answering once the
 * target's cell is detached or released. The rest of the file checks the tail of its definition
 * record: target index, special codes, excluded codes and option bytes, as written and as read
 * back. The fixture keeps loose cells in `cells` and a TEstudi for synonyms that must find their
 * target by index. TailOf isolates the bytes the synonym writes after its base-class record.
 */
#include "model/kinds/VariableSinonimo.h"
#include "model/rules/Codigo.h"
#include "model/study/Estudi.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableMultiple.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Cells of their own, and a study for the synonyms that find their target in theirs.
class SynonymVariable : public ::testing::Test
{
protected:
    // Adds the variable to the fixture's study and returns the cell at the index AddVariable gave.
    TVarCellPtr AddToStudy(const QString &name, int kind)
    {
        return study.GetVariable(study.AddVariable(name, kind));
    }

    // Wraps the variable in a shared cell held by `cells`, outside any study.
    TVarCellPtr Add(std::unique_ptr<TVariable> variable)
    {
        cells.push_back(std::make_shared<TVarCell>(std::move(variable)));
        return cells.back();
    }

    // Indexes `cells`, not the study; gives null if that cell's variable is not a synonym.
    TVariableSinonimo *SynonymAt(int index)
    {
        return dynamic_cast<TVariableSinonimo *>(cells[std::size_t(index)]->Variable());
    }

    std::vector<TVarCellPtr> cells;
    TEstudi study;
};

// Writes the record twice: once through the qualified TVariable::SaveToStream, which skips the
// override, and once in full. Dropping the first one's length from the second leaves only what the
// synonym adds. This relies on the full record starting with exactly the base record.
QByteArray TailOf(TVariableSinonimo &v)
{
    ByteWriter head;
    v.TVariable::SaveToStream(head, true);
    ByteWriter all;
    v.SaveToStream(all, true);
    return all.data().mid(head.size());
}

} // namespace

TEST_F(SynonymVariable, NewSynonymStandsForItsTarget)
{
    const TScopedVariableDefaultsSource defaults([] {
        TNewVariableDefaults d = EmptySettingsVariableDefaults();
        d.EstBasDes = true;
        d.MulPerBR = true;
        d.EstNom = true;
        return d;
    });
    const TVarCellPtr target = Add(std::make_unique<TVariableCatNom>(QStringLiteral("EDAD")));
    target->Variable()->Width = 100;
    TVariableSinonimo v(QStringLiteral("anos"), target);
    // The name is upper-cased, and the value kind, expression class and code-list kind come from
    // the CatNom target. A target width of 100 gives 98.
    EXPECT_EQ(v.GetName(), QStringLiteral("ANOS"));
    EXPECT_EQ(v.GetKind(), 12);
    EXPECT_EQ(v.GetValueKind(), 1);
    EXPECT_EQ(v.GetExprClass(), 1);
    EXPECT_FALSE(v.IsEnteredByUser());
    EXPECT_FALSE(v.IsInputKind());
    EXPECT_FALSE(v.HasStoredValues());
    EXPECT_EQ(v.GetStoredCount(), -1);
    ASSERT_NE(v.Codes(), nullptr);
    EXPECT_EQ(v.Codes()->Kind(), 1);
    EXPECT_EQ(v.Width, 98);
    EXPECT_EQ(v.TargetIndex, -1);
    EXPECT_EQ(v.TargetCell(), target);
    EXPECT_EQ(v.TargetVariable(), target->Variable());
    EXPECT_EQ(v.GetNsCode(), QStringLiteral("+"));
    EXPECT_EQ(v.GetNcCode(), QStringLiteral("&"));
    EXPECT_EQ(v.GetFilteredCode(), QStringLiteral("-"));
    EXPECT_EQ(v.GetBlankCode(), QString());
    EXPECT_EQ(v.ExcludedCodes().Count(), 0);
    EXPECT_EQ(v.StatOptionA, 0);
    EXPECT_EQ(v.StatOptionB, 1);
    EXPECT_EQ(v.StatOptionD, 1);
    EXPECT_EQ(v.MultOptionA, 0);
    EXPECT_EQ(v.MultOptionC, 1);

    // A narrow target leaves the synonym at the narrowest width.
    const TVarCellPtr narrow = Add(std::make_unique<TVariableMultiple>(QStringLiteral("M")));
    TVariableSinonimo w(QStringLiteral("W"), narrow);
    EXPECT_EQ(w.Width, 32);
    // A TVariableMultiple target changes the value kind and code-list kind to 2, which shows they
    // follow the target.
    EXPECT_EQ(w.GetValueKind(), 2);
    EXPECT_EQ(w.Codes()->Kind(), 2);
}

TEST_F(SynonymVariable, SynonymWithoutTargetAnswersNothing)
{
    TVariableSinonimo v(QStringLiteral("S"), nullptr);
    EXPECT_EQ(v.TargetCell(), nullptr);
    EXPECT_EQ(v.TargetVariable(), nullptr);
    EXPECT_EQ(v.GetValueKind(), 0);
    EXPECT_EQ(v.GetExprClass(), 0);
    EXPECT_EQ(v.Width, 32);
    // With no target, the first four bytes of the tail, the target index, are written all ones.
    v.Reserved11(1, 2);
    EXPECT_EQ(TailOf(v).left(4).toHex(), QByteArray("ffffffff"));
}

TEST_F(SynonymVariable, TargetThatLeavesTheStudyIsNoTarget)
{
    TVarCellPtr target = Add(std::make_unique<TVariableCatNom>(QStringLiteral("A")));
    TVariableSinonimo v(QStringLiteral("S"), target);
    // Detaching the cell is enough to lose the target, even while the cell is still alive.
    target->Detach();
    EXPECT_EQ(v.TargetCell(), nullptr);
    EXPECT_EQ(v.GetValueKind(), 0);
    // Once the fixture's vector and the local handle both drop the cell, the synonym no longer
    // reaches the target variable.
    cells.clear();
    target.reset();
    EXPECT_EQ(v.TargetVariable(), nullptr);
}

TEST_F(SynonymVariable, ChainsOfSynonymsAreFollowedAndCyclesRefused)
{
    const TVarCellPtr base = Add(std::make_unique<TVariableMultiple>(QStringLiteral("M")));
    const TVarCellPtr first = Add(std::make_unique<TVariableSinonimo>(QStringLiteral("S1"), base));
    const TVarCellPtr second =
        Add(std::make_unique<TVariableSinonimo>(QStringLiteral("S2"), first));
    // S2 reaches M through S1, and M's value kind 2 comes back through both links.
    EXPECT_EQ(SynonymAt(2)->TargetVariable(), base->Variable());
    EXPECT_EQ(SynonymAt(2)->GetValueKind(), 2);
    EXPECT_EQ(SynonymAt(2)->GetExprClass(), 2);

    // S1 pointed at S2 would close a circle: S1 is left without target.
    SynonymAt(1)->SetTarget(second);
    EXPECT_EQ(SynonymAt(1)->TargetCell(), nullptr);
    EXPECT_EQ(SynonymAt(2)->TargetVariable(), nullptr);
    EXPECT_EQ(SynonymAt(2)->GetValueKind(), 0);
    // Pointing S1 at its own cell is a cycle too and is refused the same way.
    SynonymAt(1)->SetTarget(first);
    EXPECT_EQ(SynonymAt(1)->TargetCell(), nullptr);
    SynonymAt(1)->SetTarget(base);
    // S2's answers change with S1's target, so they are looked up through the chain when asked.
    EXPECT_EQ(SynonymAt(2)->GetValueKind(), 2);
}

TEST_F(SynonymVariable, DefinitionRecordTail)
{
    AddToStudy(QStringLiteral("A"), VarKind::CatNom);
    const TVarCellPtr target = AddToStudy(QStringLiteral("B"), VarKind::CatNom);
    // B is at index 1 of the study, which is what the tail's first four bytes hold. SetStudy is
    // what lets the synonym find that index.
    TVariableSinonimo v(QStringLiteral("S"), target);
    v.SetStudy(&study);
    v.SetNsCode(QStringLiteral("NS"));
    v.SetBlankCode(QStringLiteral(" "));
    v.ExcludedCodes().Add(9);
    v.StatOptionB = 1;
    v.MultOptionA = 1;
    EXPECT_EQ(TailOf(v).toHex(), QByteArray("01000000"         // target index
                                            "020000004e53"     // NS
                                            "0100000026"       // &
                                            "010000002d"       // -
                                            "0100000020"       // " "
                                            "0100000009000000" // excluded: [9]
                                            "000100010000"));  // options

    // The index is that of the target's current place in the synonym's study.
    study.AddVariable(QStringLiteral("Z"), VarKind::CatNom);
    // Z, added at index 2, is moved to the front, pushing B from 1 to 2. The index is found again
    // at each write.
    study.MoveVariable(2, 0, false);
    EXPECT_EQ(TailOf(v).left(4).toHex(), QByteArray("02000000"));
}

TEST_F(SynonymVariable, DefinitionRecordReadsBackAndPointsAtTheReadIndex)
{
    const TVarCellPtr target = AddToStudy(QStringLiteral("A"), VarKind::CatNom);
    TVariableSinonimo v(QStringLiteral("S"), target);
    v.SetStudy(&study);
    v.SetFilteredCode(QStringLiteral("F"));
    v.ExcludedCodes().Add(3);
    v.StatOptionC = 1;
    v.MultOptionB = 1;
    v.StatOptionD = 1;
    // The definition and the extension are separate streams, written and read in matching pairs.
    ByteWriter out;
    v.SaveToStream(out, false);
    ByteWriter extension;
    v.SaveExtension(extension);

    TVariableSinonimo back(QStringLiteral("T"), nullptr);
    back.SetStudy(&study);
    // After loading, only the stored code 3 remains, so reading replaces the excluded list instead
    // of appending to it.
    back.ExcludedCodes().Add(8);
    ByteReader in(out.data());
    back.LoadFromStream(in, true);
    ByteReader ext(extension.data());
    back.LoadExtension(ext);
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(ext.atEnd());
    EXPECT_EQ(back.GetName(), QStringLiteral("S"));
    // The read index 0 is resolved through the study to A's cell.
    EXPECT_EQ(back.TargetIndex, 0);
    EXPECT_EQ(back.TargetCell(), target);
    EXPECT_EQ(back.GetFilteredCode(), QStringLiteral("F"));
    EXPECT_EQ(back.ExcludedCodes().Count(), 1);
    EXPECT_EQ(back.ExcludedCodes().Get(0), 3);
    EXPECT_EQ(back.StatOptionC, 1);
    EXPECT_EQ(back.MultOptionB, 1);
    EXPECT_EQ(back.StatOptionD, 1);
}

TEST_F(SynonymVariable, TargetNotYetInTheStudyKeepsItsIndexUntilRepointed)
{
    for (int i = 0; i < 8; ++i)
        AddToStudy(QStringLiteral("V%1").arg(i), VarKind::CatNom);
    // V7 is the target at index 7; SaveToStream writes that index.
    TVariableSinonimo v(QStringLiteral("S"), study.GetVariable(7));
    v.SetStudy(&study);
    ByteWriter out;
    v.SaveToStream(out, false);
    EXPECT_EQ(TailOf(v).left(4).toHex(), QByteArray("07000000"));

    // Deleting V7 to V3 leaves three variables, so index 7 no longer exists when the record is
    // read.
    for (int i = 7; i >= 3; --i)
        study.DeleteVariable(i);
    TVariableSinonimo back(QStringLiteral("T"), nullptr);
    back.SetStudy(&study);
    ByteReader in(out.data());
    back.LoadFromStream(in, false);
    EXPECT_EQ(back.TargetCell(), nullptr);
    EXPECT_EQ(back.TargetIndex, 7);
    EXPECT_EQ(back.GetValueKind(), 0);
}

TEST_F(SynonymVariable, SynonymReadPointingAtItselfHasNoTarget)
{
    AddToStudy(QStringLiteral("A"), VarKind::CatNom);
    TVariableSinonimo self(QStringLiteral("S"), study.GetVariable(0));
    self.SetStudy(&study);
    ByteWriter out;
    self.SaveToStream(out, false);
    // The record says "index 1", which is where the loaded synonym itself ends up.
    QByteArray bytes = out.data();
    ByteWriter head;
    self.TVariable::SaveToStream(head, false);
    // Overwrites the four bytes right after the base record, the target index, with 1.
    bytes.replace(head.size(), 4, QByteArray::fromHex("01000000"));

    TVariableSinonimo loaded(QStringLiteral("X"), nullptr);
    loaded.SetStudy(&study);
    ByteReader in(bytes);
    loaded.LoadFromStream(in, false);
    EXPECT_EQ(loaded.TargetIndex, 1);
    // The study holds only A at index 0, so index 1 resolves to nothing.
    EXPECT_EQ(loaded.TargetCell(), nullptr);
    // Read by the synonym at index 1 of the study itself.
    auto *inStudy = dynamic_cast<TVariableSinonimo *>(
        AddToStudy(QStringLiteral("X"), VarKind::Sinonimo)->Variable());
    ASSERT_NE(inStudy, nullptr);
    ByteReader again(bytes);
    // Loaded into the synonym that sits at index 1, the index now names itself.
    inStudy->LoadFromStream(again, false);
    EXPECT_EQ(inStudy->TargetIndex, 1);
    EXPECT_EQ(inStudy->TargetCell(), nullptr);
    // Pointing it at its own cell by hand is refused as well.
    inStudy->SetTarget(study.GetVariable(inStudy->TargetIndex));
    EXPECT_EQ(inStudy->TargetCell(), nullptr);
    EXPECT_EQ(inStudy->GetValueKind(), 0);
}

TEST_F(SynonymVariable, DamagedRecordLeavesNoTarget)
{
    const TVarCellPtr target = Add(std::make_unique<TVariableCatNom>(QStringLiteral("A")));
    TVariableSinonimo v(QStringLiteral("S"), target);
    ByteWriter head;
    v.TVariable::SaveToStream(head, false);
    QByteArray bytes = head.data();
    // The base record followed by a single stray byte, too short for the tail.
    bytes.append(char(0));

    TVariableSinonimo back(QStringLiteral("T"), target);
    back.TargetIndex = 4;
    ByteReader in(bytes);
    EXPECT_THROW(back.LoadFromStream(in, false), EVariableReadError);
    // The failed read also clears the target and TargetIndex that `back` held before, rather than
    // leaving the old 4.
    EXPECT_EQ(back.TargetCell(), nullptr);
    EXPECT_EQ(back.TargetIndex, -1);

    ByteWriter out;
    v.SaveToStream(out, false);
    TVariableSinonimo cut(QStringLiteral("U"), nullptr);
    // Two bytes cut from a full record make the tail incomplete, which must throw too.
    ByteReader short_(out.data().chopped(2));
    EXPECT_THROW(cut.LoadFromStream(short_, false), EVariableReadError);
}
