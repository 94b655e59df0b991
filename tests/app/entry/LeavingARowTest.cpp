// What a value typed into a row becomes when an action leaves the row before Enter took it: a
// list refused by its codes, and a date or time waiting for its next part.

#include "EntryTestSupport.h"

#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "model/study/Lin.h"
#include "platform/MessageBoxes.h"

using namespace vexaldrin::test;

namespace {

const QString kUndefinedList =
    QStringLiteral("El(los) código(s)  \"9\" de la variable\n\"AFICIONES\" de tipo Múltiple no "
                   "está(n) definido(s)");
const QString kUndefinedListPage = QStringLiteral(
    "El código \"2;9\" de la variable\n\"AFICIONES\" de tipo Múltiple no está definido");

// One stored record: NOMBRE, AFICIONES (codes 1 to 3, an undefined code refused), HORA, NOTA.
class LeavingARow : public EntryTest
{
protected:
    void SetUp() override
    {
        nombre = Add("NOMBRE", VarKind::Alfanumerica);
        aficiones = Add("AFICIONES", VarKind::Multiple, {1, 2, 3});
        hora = Add("HORA", VarKind::Hora);
        Add("NOTA", VarKind::Alfanumerica);
        AddRecord({QStringLiteral("Ana"), QStringLiteral("1"), QStringLiteral("09:00:00"),
                   QStringLiteral("x")});
        AddRecord({QStringLiteral("Luis"), QStringLiteral("3"), QStringLiteral("11:30:00"),
                   QStringLiteral("y")});
    }

    // Opens the form on the first record and goes to the variable.
    void OpenAt(int variable, bool grid)
    {
        Open(0, grid ? TEntryPolicy::GridForm() : TEntryPolicy::PageForm());
        while (session->CurrentVariable() < variable)
            Enter(session->Editor().Text);
        ASSERT_EQ(session->CurrentVariable(), variable);
        boxes.Clear();
    }

    int nombre = -1, aficiones = -1, hora = -1;
};

} // namespace

// A refused list stays in its row as typed: "&Aceptar" first takes it through the acceptance
// (refused, the form stays), and a second "&Aceptar" stores it as typed, with no separator the
// list's completion showed; by Enter too.
TEST_F(LeavingARow, ARefusedListIsStoredAsTypedOnlyByASecondAccept)
{
    for (const bool grid : {true, false}) {
        for (const bool byEnter : {false, true}) {
            SCOPED_TRACE(grid ? "grid" : "page");
            SCOPED_TRACE(byEnter ? "Enter first" : "typed only");
            OpenAt(aficiones, grid);
            session->EditorTextTyped(QStringLiteral("2;9"));
            if (byEnter) {
                session->KeyPressed(TEntryKey::Enter);
                Run();
                EXPECT_EQ(session->Editor().Text, QStringLiteral("2;9;"))
                    << "waits for the next item";
                EXPECT_TRUE(boxes.Boxes().empty());
            }
            EXPECT_FALSE(session->AcceptAndClose()) << "refused: the form stays";
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(LastBoxText(), grid ? kUndefinedList : kUndefinedListPage);
            EXPECT_EQ(RowText(aficiones), QStringLiteral("2;9"));
            EXPECT_EQ(study.GetCellText(0, aficiones), QStringLiteral("1"));

            EXPECT_TRUE(session->AcceptAndClose()) << "the operator confirms it";
            EXPECT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(study.GetCellText(0, aficiones), QStringLiteral("2;9"));
            session.reset();
            study.SetCellText(0, aficiones, QStringLiteral("1"));
        }
    }
}

// A time with hours and minutes that an action leaves is taken with 00 seconds; one that still
// waits for its minutes stops the action and says so.
TEST_F(LeavingARow, ATimeWithHoursAndMinutesIsTakenWithZeroSecondsByAnAction)
{
    const QString incomplete =
        QStringLiteral("El valor \"10:\" de la variable \"HORA\" no está completo");
    for (const bool grid : {true, false}) {
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(grid ? "grid" : "page");
            SCOPED_TRACE(accept ? "&Aceptar" : "Page Down");
            OpenAt(hora, grid);
            session->EditorTextTyped(QStringLiteral("10:30"));
            if (accept) {
                EXPECT_TRUE(session->AcceptAndClose());
            } else {
                EXPECT_TRUE(session->KeyPressed(TEntryKey::PageDown));
            }
            Run();
            EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText().toStdString();
            EXPECT_EQ(study.GetCellText(0, hora), QStringLiteral("10:30:00"));
            if (!accept) {
                EXPECT_EQ(session->ShownRecord(), 1);
            }
            session.reset();

            OpenAt(hora, grid);
            session->EditorTextTyped(QStringLiteral("10"));
            if (accept) {
                EXPECT_FALSE(session->AcceptAndClose());
            } else {
                session->KeyPressed(TEntryKey::PageDown);
            }
            Run();
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(LastBoxText(), incomplete);
            EXPECT_EQ(boxes.Last().caption, QStringLiteral("Introducir datos"));
            EXPECT_EQ(session->ShownRecord(), 0) << "the action stopped";
            EXPECT_EQ(session->CurrentVariable(), hora);
            EXPECT_EQ(session->Editor().Text, QStringLiteral("10:"));
            session.reset();
            study.SetCellText(0, hora, QStringLiteral("09:00:00"));
        }
    }
}
