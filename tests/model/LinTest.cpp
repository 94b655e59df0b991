/*
 * Checks the entry-line list, whose rows hold a variable index, a flag and a text, and which
 * global functions add to, look up, walk and read. It also checks the session objects that make
 * one TEntryLines the list those functions and the study see. Rows with variable -1 act as
 * separators, and the walks skip over them. Each fixture test starts from a fresh list built in
 * SetUp and freed in TearDown, so no rows carry over between tests. The last test instead swaps
 * lists in and out with nested scopes.
 */
#include "model/study/Lin.h"

#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"

#include <gtest/gtest.h>

namespace {

class EntryLines : public ::testing::Test
{
protected:
    // CreateEntryLines must run before any AddEntryLine call, because adds made with no list are
    // ignored, as the last fixture test shows.
    void SetUp() override { CreateEntryLines(); }
    // This also runs after a test has already called FreeEntryLines itself, so freeing an already
    // freed list must be harmless.
    void TearDown() override { FreeEntryLines(); }
};

} // namespace

TEST_F(EntryLines, RowsKeepVariableFlagAndTextInOrder)
{
    AddEntryLine(-1, 0, QStringLiteral("Página 1"));
    AddEntryLine(3, 1, QStringLiteral("12"));
    ASSERT_EQ(EntryLineCount(), 2);
    const TLin *row = GetEntryLine(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Variable, 3);
    EXPECT_EQ(row->Flag, 1);
    EXPECT_EQ(row->Text, QStringLiteral("12"));
    EXPECT_EQ(IndexOfEntryLine(row), 1);
    // Index 2 equals the count and -1 is negative, so both fall outside the list and give null
    // rather than a row.
    EXPECT_EQ(GetEntryLine(2), nullptr);
    EXPECT_EQ(GetEntryLine(-1), nullptr);
    TLin stranger;
    // A row that was never added has no position in the list, and neither has null.
    EXPECT_EQ(IndexOfEntryLine(&stranger), -1);
    EXPECT_EQ(IndexOfEntryLine(nullptr), -1);
}

TEST_F(EntryLines, NextEntryLineSkipsSeparatorsAndEndsWithNull)
{
    AddEntryLine(0, 0, QString());
    AddEntryLine(-1, 0, QStringLiteral("Bloque"));
    AddEntryLine(1, 0, QString());
    AddEntryLine(-1, 0, QStringLiteral("Fin"));
    // Row 1 is a separator, so the walk from row 0 goes on to row 2.
    EXPECT_EQ(NextEntryLine(GetEntryLine(0)), GetEntryLine(2));
    // Followed only by a separator row.
    EXPECT_EQ(NextEntryLine(GetEntryLine(2)), nullptr);
    EXPECT_EQ(NextEntryLine(GetEntryLine(3)), nullptr);
    // A row outside the list starts before the first row.
    EXPECT_EQ(NextEntryLine(nullptr), GetEntryLine(0));
}

TEST_F(EntryLines, NextSelectedEntryLineCountsTheRowsMovedOver)
{
    AddEntryLine(0, 0, QString());
    AddEntryLine(1, 0, QString());
    AddEntryLine(-1, 0, QStringLiteral("Separador"));
    AddEntryLine(2, 0, QString());
    AddEntryLine(3, 0, QString());
    int moved = -7;
    // moved starts at -7 to show that the call overwrites it even when it finds nothing.
    EXPECT_EQ(NextSelectedEntryLine(GetEntryLine(0), moved), nullptr) << "no choice installed";
    EXPECT_EQ(moved, 0);

    // The choice holds only for this object's lifetime; here it selects rows whose variable is 2,
    // which is row 3.
    const TScopedVerificationChoice choice([](int variable) { return variable == 2; });
    EXPECT_EQ(NextSelectedEntryLine(GetEntryLine(0), moved), GetEntryLine(3));
    // From row 0 the walk passes row 1, row 2 (a separator, which still counts) and row 3, so
    // moved is 3.
    EXPECT_EQ(moved, 3);
    // Row 4 has variable 3, which the choice rejects, and no row follows it, so the result is null
    // and moved resets to 0.
    EXPECT_EQ(NextSelectedEntryLine(GetEntryLine(3), moved), nullptr);
    EXPECT_EQ(moved, 0);
}

TEST_F(EntryLines, TextOfVariableIsTheFirstRowsTextOrEmpty)
{
    AddEntryLine(4, 0, QStringLiteral("primero"));
    AddEntryLine(4, 0, QStringLiteral("segundo"));
    // Both rows belong to variable 4, and only the first one's text is returned.
    EXPECT_EQ(GetEntryTextOfVariable(4), QStringLiteral("primero"));
    EXPECT_EQ(GetEntryTextOfVariable(5), QString());
}

TEST_F(EntryLines, LineTextDropsOnlyATrailingNotVerifiedMark)
{
    // Each case pairs a stored text with what GetEntryLineText shows. The mark is removed only
    // when it ends the text, so a mark alone gives empty text and a mark followed by x stays as it
    // is.
    const struct
    {
        QString stored;
        QString shown;
    } cases[] = {
        {QStringLiteral("25") + NotVerifiedMark, QStringLiteral("25")},
        {QString(NotVerifiedMark), QString()},
        {QString(NotVerifiedMark) + QStringLiteral("x"), QString(NotVerifiedMark) + "x"},
        {QStringLiteral("25"), QStringLiteral("25")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        TLin row;
        row.Variable = 0;
        row.Text = c.stored;
        EXPECT_EQ(GetEntryLineText(&row), c.shown) << c.stored.toStdString();
    }
    EXPECT_EQ(GetEntryLineText(nullptr), QString());
}

TEST_F(EntryLines, LastVariableAndFreedListAreSafe)
{
    // An empty list reports -1, the separator value, as its last variable.
    EXPECT_EQ(LastEntryLineVariable(), -1);
    AddEntryLine(0, 0, QString());
    AddEntryLine(7, 0, QString());
    EXPECT_EQ(LastEntryLineVariable(), 7);
    FreeEntryLines();
    EXPECT_EQ(EntryLineCount(), 0);
    EXPECT_EQ(GetEntryLine(0), nullptr);
    EXPECT_EQ(GetEntryTextOfVariable(7), QString());
    AddEntryLine(1, 0, QString()); // no list: ignored
    EXPECT_EQ(EntryLineCount(), 0);
}

TEST(SessionEntryLines, TheStudyReadsTheActiveSessionsRowsAndNoneAfterItsScope)
{
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    TEntryLines first;
    first.Add(-1, 0, QStringLiteral("Página"));
    first.Add(1, 0, QStringLiteral("7"));
    TEntryLines second;
    second.Add(0, 0, QStringLiteral("2"));
    second.Add(1, 0, QStringLiteral("9"));
    EXPECT_EQ(first.IndexOfVariable(1), 1);
    EXPECT_EQ(first.IndexOfVariable(0), -1);
    EXPECT_EQ(first.IndexOfVariable(-1), -1) << "separators are no variable's row";

    // The global flag is set for the study reads below and cleared at the end of the test, so that
    // no later test sees it set.
    EntryFormActive = true;
    {
        TActiveEntryLinesScope outer(&first);
        // With row -1 the study returns the active session's text for the given variable; first
        // has no row for variable 0, so that read gives empty text.
        EXPECT_EQ(study.GetCellText(-1, 1), QStringLiteral("7"));
        EXPECT_EQ(study.GetCellText(-1, 0), QString());
        {
            TActiveEntryLinesScope inner(&second);
            EXPECT_EQ(study.GetCellText(-1, 0), QStringLiteral("2"));
            // The global count now reflects the inner session's two rows.
            EXPECT_EQ(EntryLineCount(), 2);
        }
        EXPECT_EQ(study.GetCellText(-1, 1), QStringLiteral("7")) << "the outer rows are back";
    }
    // Once both scopes end, no session is active and the same cell reads as empty again.
    EXPECT_EQ(ActiveEntryLines(), nullptr);
    EXPECT_EQ(study.GetCellText(-1, 1), QString());
    EntryFormActive = false;
}
