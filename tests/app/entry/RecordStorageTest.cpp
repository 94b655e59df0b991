/*
 * Tests how an entry session writes records into the study and when it asks before losing typed
 * values. It covers browsing, storing changed rows, appending with system-filled kinds, escaping,
 * moving, refused values, deleting, the record buttons and searches. Each test declares variables
 * and records on the fixture's study and opens a session at a record index. It types through Enter
 * or EditorTextTyped, then checks cells, the shown record, and the message boxes captured by
 * boxes. Answers are queued on boxes before the action that asks, and search conditions are queued
 * on services before SearchRecords.
 */
#include "EntryTestSupport.h"

#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/kinds/Variable.h"
#include "platform/MessageBoxes.h"

using namespace vexaldrin::test;

namespace {

// The question asked before leaving a record whose typed values are not stored; tests compare
// captured box texts against it.
const QString kLeaveQuestion = QStringLiteral(
    "Los datos tecleados en este registro no se han guardado. ¿Desea salir sin guardarlos?");

// Needs nothing beyond the shared entry fixture.
class Storage : public EntryTest
{
};

} // namespace

// Visiting records without typing must leave every cell, including real, date-time, order and
// logical values, exactly as stored, and the study unmodified.
TEST_F(Storage, BrowsingStoredRecordsChangesNothingAndMarksNothingModified)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int real = Add("R", VarKind::NumMet);
    const int when = Add("F", VarKind::FechaHora);
    const int order = Add("N", VarKind::Orden);
    const int logical = Add("L", VarKind::Booleana);
    AddRecord({QStringLiteral("1")});
    AddRecord({QStringLiteral("2")});
    study.SetCellNumber(0, real, 3.14159); // more decimals than the field shows
    study.SetCellText(0, when, QStringLiteral("12/05/2004 10:30:15"));
    study.SetCellText(0, order, QStringLiteral("7"));
    study.SetCellText(0, logical, QStringLiteral("True"));
    // The stored number for the date-time keeps its seconds, so comparing numbers shows whether a
    // visit rewrote the cell at the field's shown precision.
    const double stamped = study.GetCellNumber(0, when);
    const QString orderText = study.GetCellText(0, order);
    // Cleared so that only a change made by the session could set the flag again.
    study.SetModified(false);

    Open(0);
    session->NextRecord();
    session->PreviousRecord();
    session->LastRecord();
    session->FirstRecord();
    session->AcceptAndClose();
    EXPECT_FALSE(study.Modified());
    EXPECT_DOUBLE_EQ(study.GetCellNumber(0, real), 3.14159);
    EXPECT_EQ(study.GetCellNumber(0, when), stamped) << "the time part survives a visit";
    EXPECT_EQ(study.GetCellText(0, order), orderText) << "no renumbering";
    EXPECT_EQ(study.GetCellText(0, logical), QStringLiteral("True"));
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("1"));
}

// Only A is retyped. The real keeps its extra decimals, the order keeps its number and the logical
// keeps its text, showing that untouched rows are not written back.
TEST_F(Storage, StoringAChangedRecordWritesOnlyTheChangedRows)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int real = Add("R", VarKind::NumMet);
    const int order = Add("N", VarKind::Orden);
    const int logical = Add("L", VarKind::Booleana);
    AddRecord({QStringLiteral("1")});
    study.SetCellNumber(0, real, 3.14159);
    study.SetCellText(0, order, QStringLiteral("7"));
    study.SetCellText(0, logical, QStringLiteral("True"));
    const QString orderText = study.GetCellText(0, order);

    Open(0);
    Enter(QStringLiteral("2"));
    ASSERT_TRUE(session->StoreRecord());
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(study.GetCellNumber(0, real), 3.14159);
    EXPECT_EQ(study.GetCellText(0, order), orderText);
    EXPECT_EQ(study.GetCellText(0, logical), QStringLiteral("True")) << "logicals get no empty text";
}

// With no records the session opens on the new record, shown as "1/0", and NewRecord is disabled
// there. NewRecord with text in the editor first accepts it, then appends with order 1 and an
// empty logical, and moves to "2/1".
TEST_F(Storage, AppendingStampsTheSystemFilledKindsOnce)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int order = Add("N", VarKind::Orden);
    const int logical = Add("L", VarKind::Booleana);
    Open(0);
    EXPECT_EQ(session->RecordNumberText(), QStringLiteral("1/0"));
    EXPECT_FALSE(session->Buttons().NewRecord);
    session->EditorTextTyped(QStringLiteral("2"));
    session->NewRecord();
    Run();
    ASSERT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("2")) << "the editor's text is accepted first";
    EXPECT_EQ(study.GetCellText(0, order), QStringLiteral("1"));
    EXPECT_EQ(study.GetCellText(0, logical), QString());
    EXPECT_EQ(session->RecordNumberText(), QStringLiteral("2/1"));

    Enter(QStringLiteral("2")); // the last keyed variable: the record is stored
    ASSERT_EQ(study.RecordCount(), 2);
    EXPECT_EQ(study.GetCellText(1, a), QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(1, order), QStringLiteral("2"));
    // Going back must not append or renumber the record just stored.
    session->FirstRecord();
    Run();
    EXPECT_EQ(session->ShownRecord(), 0);
    EXPECT_EQ(study.RecordCount(), 2);
}

// Opening at RecordCount() starts on the new record. A is the only keyed row, so each Enter stores
// a record: the two new ones take orders 3 and 4 after the stored 1 and 2.
TEST_F(Storage, ARecordOrderFirstInTheStudyNumbersEachNewRecordOnce)
{
    const int order = Add("NUMREG", VarKind::Orden);
    const int a = Add("A", VarKind::CatNom, {1, 2});
    AddRecord({QString(), QStringLiteral("1")});
    AddRecord({QString(), QStringLiteral("2")});
    ASSERT_EQ(study.GetCellText(1, order), QStringLiteral("2"));
    Open(study.RecordCount());
    Enter(QStringLiteral("1"));
    Enter(QStringLiteral("2"));
    ASSERT_EQ(study.RecordCount(), 4);
    EXPECT_EQ(study.GetCellText(2, order), QStringLiteral("3"));
    EXPECT_EQ(study.GetCellText(3, order), QStringLiteral("4"));
    EXPECT_EQ(study.GetCellText(3, a), QStringLiteral("2"));

    // Storing a stored record again leaves its number.
    session->FirstRecord();
    Run();
    // Re-storing record 0 changes A but keeps its order number 1, and no record is added.
    Enter(QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(0, order), QStringLiteral("1"));
    EXPECT_EQ(study.RecordCount(), 4);
}

// Before anything is typed, closing needs no question. Once a value is typed, even one not yet
// accepted, closing asks.
TEST_F(Storage, EscapeAsksOnlyWhenValuesWereTypedSinceTheRecordWasLoadedOrStored)
{
    Add("A", VarKind::CatNom, {1, 2});
    Add("B", VarKind::CatNom, {1, 2});
    const QString &question = kLeaveQuestion;
    Open(0);
    EXPECT_FALSE(session->HasTypedValues());
    EXPECT_TRUE(session->MayCloseWithoutStoring());
    EXPECT_TRUE(boxes.Boxes().empty());

    // A text typed and not yet accepted counts, as does an accepted one.
    session->EditorTextTyped(QStringLiteral("1"));
    EXPECT_TRUE(session->HasTypedValues());
    Enter(QStringLiteral("1"));
    // Queued first, so the question asked by the next call gets No and the form stays open with
    // the typed row.
    boxes.Answer(vexaldrin::IdNo);
    EXPECT_FALSE(session->MayCloseWithoutStoring());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, question);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Registrar/Modificar datos"));
    // The second button, No, is the default, so a plain confirm keeps the typed values.
    EXPECT_EQ(boxes.Last().flags & vexaldrin::box::DefaultMask, vexaldrin::box::DefaultButton2);
    EXPECT_EQ(boxes.Last().flags & vexaldrin::box::ButtonsMask, vexaldrin::box::ButtonsYesNo);
    EXPECT_TRUE(session->IsOpen());
    EXPECT_EQ(RowText(0), QStringLiteral("1"));
    boxes.Answer(vexaldrin::IdYes);
    EXPECT_TRUE(session->MayCloseWithoutStoring());

    // Once stored, the next record holds nothing typed.
    Enter(QStringLiteral("2"));
    ASSERT_EQ(study.RecordCount(), 1);
    boxes.Clear();
    EXPECT_FALSE(session->HasTypedValues());
    EXPECT_TRUE(session->MayCloseWithoutStoring());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Open(1) shows the new record after the one stored. Leaving it untyped asks nothing, while
// leaving it with a typed value asks. No keeps it shown, and Yes discards it without appending.
TEST_F(Storage, MovingAwayFromATypedNewRecordAsksFirst)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    Add("B", VarKind::CatNom, {1, 2});
    AddRecord({QStringLiteral("1")});
    Open(1);
    // Nothing typed: the new record is left without a word.
    session->PreviousRecord();
    Run();
    EXPECT_EQ(session->ShownRecord(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());

    session->NewRecord();
    Run();
    ASSERT_EQ(session->ShownRecord(), 1);
    Enter(QStringLiteral("2"));
    boxes.Answer(vexaldrin::IdNo);
    session->PreviousRecord();
    Run();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Los datos tecleados en este registro no se han "
                                                "guardado. ¿Desea salir sin guardarlos?"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Registrar/Modificar datos"));
    EXPECT_EQ(boxes.Last().flags & vexaldrin::box::DefaultMask, vexaldrin::box::DefaultButton2);
    EXPECT_EQ(session->ShownRecord(), 1);
    EXPECT_EQ(RowText(a), QStringLiteral("2"));

    boxes.Answer(vexaldrin::IdYes);
    session->PreviousRecord();
    Run();
    // The second question belongs to this move; the count stays 1 because the typed new record was
    // discarded, not stored.
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(session->ShownRecord(), 0);
    EXPECT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(RowText(a), QStringLiteral("1"));
}

// The date and the text "ab" cannot be kept by their cells, so they stay in their rows. Leaving
// stores A alone and keeps the old cells for D and N, and still asks because those rows were typed
// but not stored.
TEST_F(Storage, ARowItsCellCannotKeepLeavesTheCellAndTheOtherRowsAreStored)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int d = Add("D", VarKind::Fecha);
    const int n = Add("N", VarKind::NumMet);
    AddRecord({QStringLiteral("1"), QStringLiteral("01/02/2003"), QStringLiteral("4")});
    study.SetModified(false);
    Open(0);
    Enter(QStringLiteral("2"));
    Enter(QStringLiteral("99/99/9999")); // refused by the chain, kept in the row
    EXPECT_EQ(RowText(d), QStringLiteral("99/99/9999"));
    session->SelectRow(session->Rows().IndexOfVariable(n));
    Run();
    Enter(QStringLiteral("ab"));
    EXPECT_EQ(RowText(n), QStringLiteral("ab"));
    boxes.Clear();
    boxes.Answer(vexaldrin::IdYes);
    session->NextRecord();
    Run();
    // The rows the study could not keep are typed values not stored: leaving asks first.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(LastBoxText(), kLeaveQuestion);
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(0, d), QStringLiteral("01/02/2003")) << "the cell as it was";
    EXPECT_EQ(study.GetCellText(0, n), QStringLiteral("4")) << "the cell as it was";
    EXPECT_EQ(session->ShownRecord(), 1) << "the move happens";

    // On a new record the record is appended with what its cells can hold.
    Enter(QStringLiteral("2"));
    Enter(QStringLiteral("99/99/9999"));
    boxes.Clear();
    boxes.Answer(vexaldrin::IdYes);
    EXPECT_TRUE(session->AcceptAndClose());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(LastBoxText(), kLeaveQuestion);
    ASSERT_EQ(study.RecordCount(), 2);
    EXPECT_EQ(study.GetCellText(1, a), QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(1, d), QString());
}

// The values text on N makes 7 refused by Enter, yet Accept stores it as typed, and the selection
// status is refreshed once.
TEST_F(Storage, ARefusedValueIsStoredAsTypedByAccept)
{
    const int n = Add("N", VarKind::NumMet);
    Var(n)->SetValuesText(QStringLiteral("1_5"));
    Open(0);
    Enter(QStringLiteral("7"));
    EXPECT_EQ(LastBoxText(), QStringLiteral("Valor no permitido"));
    EXPECT_TRUE(session->AcceptAndClose());
    ASSERT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(study.GetCellText(0, n), QStringLiteral("7"));
    EXPECT_EQ(services.selectionUpdates, 1);
}

// Closing without Accept after a store refreshes the selection status once and does not rebuild
// the grid.
TEST_F(Storage, ClosingTheGridFormWithoutAcceptRefreshesTheSelectionStatus)
{
    Add("A", VarKind::CatNom, {1, 2});
    Open(0);
    Enter(QStringLiteral("1")); // the last row: the record is stored
    ASSERT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(services.selectionUpdates, 0);
    session->Close(); // Escape, "&Cancelar" or the title bar
    EXPECT_EQ(services.selectionUpdates, 1);
    EXPECT_EQ(services.gridRebuilds, 0);
}

// Accept on an untouched new record appends nothing, asks nothing and only requests the close.
// Close then leaves no active form or entry lines.
TEST_F(Storage, AcceptWithEveryRowEmptyClosesWithoutStoring)
{
    Add("A", VarKind::CatNom, {1});
    Open(0);
    boxes.Clear();
    EXPECT_TRUE(session->AcceptAndClose());
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(session->CloseRequested());
    session->Close();
    EXPECT_FALSE(EntryFormActive);
    EXPECT_EQ(ActiveEntryLines(), nullptr);
}

// No leaves the record count unchanged. Deleting the last record shows the one before it, and
// deleting the only record leaves the new record "1/0" with no current study record.
TEST_F(Storage, DeletingTheOnlyRecordShowsTheNewRecord)
{
    Add("A", VarKind::CatNom, {1, 2});
    AddRecord({QStringLiteral("1")});
    AddRecord({QStringLiteral("2")});
    Open(1);
    boxes.Answer(vexaldrin::IdNo);
    session->DeleteRecord();
    EXPECT_EQ(boxes.Last().text, QStringLiteral("¿ Está seguro que desea borrar el registro ?"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Borrar registro"));
    EXPECT_EQ(study.RecordCount(), 2);
    boxes.Answer(vexaldrin::IdYes);
    session->DeleteRecord();
    EXPECT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(session->ShownRecord(), 0) << "the one before, when the last was deleted";
    EXPECT_EQ(RowText(0), QStringLiteral("1"));
    boxes.Answer(vexaldrin::IdYes);
    session->DeleteRecord();
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_EQ(session->RecordNumberText(), QStringLiteral("1/0"));
    EXPECT_EQ(StudyCurrentRecord(), -1);
}

// From the middle record every move is enabled. At the last record Next and Last are off and
// PageDown reports it did nothing, and likewise PageUp at the first.
TEST_F(Storage, ButtonsFollowTheShownRecord)
{
    Add("A", VarKind::CatNom, {1});
    for (int i = 0; i < 3; ++i)
        AddRecord({QStringLiteral("1")});
    Open(1);
    TRecordButtons buttons = session->Buttons();
    EXPECT_TRUE(buttons.First && buttons.Previous && buttons.Next && buttons.Last);
    EXPECT_TRUE(buttons.NewRecord && buttons.Delete);
    session->KeyPressed(TEntryKey::CtrlEnd);
    buttons = session->Buttons();
    EXPECT_FALSE(buttons.Next || buttons.Last);
    EXPECT_FALSE(session->KeyPressed(TEntryKey::PageDown));
    session->KeyPressed(TEntryKey::CtrlHome);
    EXPECT_EQ(session->ShownRecord(), 0);
    EXPECT_FALSE(session->KeyPressed(TEntryKey::PageUp));
}

// Each SearchRecords takes the next queued answer. SearchNext and SearchPrevious start from the
// shown record. A failed search shows a box or does nothing but never moves, and the study's
// current record stays at -1 throughout.
TEST_F(Storage, SearchesFindRecordsAndLeaveTheCurrentRecordAtNone)
{
    const int a = Add("A", VarKind::CatNom, {1, 2, 3});
    for (const char *value : {"1", "2", "3", "2", "1"})
        AddRecord({QString::fromLatin1(value)});
    Open(0);
    services.searchAnswers.push_back({QStringLiteral("A = 2"), 0, true});
    session->SearchRecords();
    EXPECT_EQ(session->ShownRecord(), 1);
    EXPECT_EQ(StudyCurrentRecord(), -1);
    EXPECT_TRUE(session->Buttons().SearchAgain);

    session->SearchNext();
    EXPECT_EQ(session->ShownRecord(), 3) << "from the record shown, not from the beginning";
    EXPECT_EQ(StudyCurrentRecord(), -1);
    session->SearchPrevious();
    EXPECT_EQ(session->ShownRecord(), 1);

    boxes.Clear();
    session->SearchPrevious();
    EXPECT_EQ(LastBoxText(), QStringLiteral("No se han encontrado más registros que cumplan la condición"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Ir a registro"));
    EXPECT_EQ(session->ShownRecord(), 1);
    EXPECT_EQ(StudyCurrentRecord(), -1);

    services.searchAnswers.push_back({QStringLiteral("A = 9"), 2, false});
    session->SearchRecords();
    // No record holds A = 9, so the shown record stays at 1.
    EXPECT_EQ(session->ShownRecord(), 1);
    EXPECT_EQ(StudyCurrentRecord(), -1);

    services.searchAnswers.push_back({QStringLiteral("A = 1"), 2, false});
    session->SearchRecords();
    EXPECT_EQ(session->ShownRecord(), 4);
    EXPECT_EQ(RowText(a), QStringLiteral("1"));

    // A condition that does not compile finds nothing.
    services.searchAnswers.push_back({QStringLiteral("A = = 1"), 0, true});
    session->SearchRecords();
    EXPECT_EQ(session->ShownRecord(), 4);
    EXPECT_EQ(StudyCurrentRecord(), -1);
    // Cancelled: nothing moves.
    session->SearchRecords();
    EXPECT_EQ(StudyCurrentRecord(), -1);
}

// The jump and control on B are evaluated against the values typed in the form. A is still 1 in
// the study, yet the control on A = 2 and B = 2 fires, keeping the form on B with the box ending
// in "No".
TEST_F(Storage, ConditionsReadTheRecordBeingKeyed)
{
    const int a = Add("A", VarKind::CatNom, {1, 2});
    const int b = Add("B", VarKind::CatNom, {1, 2});
    Add("C", VarKind::CatNom, {1});
    AddRecord({QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(study.AddJump(b, QStringLiteral("?"), true, QString(), QStringLiteral("A = 2")));
    ASSERT_TRUE(study.AddControl(b, QStringLiteral("A = 2 Y B = 2"), QStringLiteral("No"), false, true));
    Open(0);
    Enter(QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(0, a), QStringLiteral("1")) << "not stored yet";
    Enter(QStringLiteral("2"));
    EXPECT_EQ(session->CurrentVariable(), b) << "the control reads A from the row";
    EXPECT_EQ(LastBoxText().right(2), QStringLiteral("No"));
}

// A list keyed item by item waits for its next item after the first Enter; a record stored or
// left with the list typed and not yet accepted takes it as complete, as the second Enter would.
TEST_F(Storage, AListTypedAndNotYetAcceptedIsStoredWholeWhenTheRecordIsLeft)
{
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "page");
        // A separate study made current for this scope, with a session built directly on it, so
        // each form kind starts from the same two records.
        TEstudi fresh;
        TCurrentStudyScope scope(&fresh);
        const int m = fresh.AddVariable(QStringLiteral("M"), VarKind::Multiple);
        const int n = fresh.AddVariable(QStringLiteral("N"), VarKind::NumMet);
        for (int code : {1, 2, 3})
            fresh.VariableAt(m)->AddCode(QStringLiteral("C%1").arg(code), QString::number(code));
        for (const char *list : {"1", "2"}) {
            const int record = fresh.AppendRecord(false);
            fresh.SetCellText(record, m, QString::fromLatin1(list));
            fresh.SetCellText(record, n, QStringLiteral("5"));
        }
        session = std::make_unique<TEntrySession>(grid ? TEntryPolicy::GridForm()
                                                       : TEntryPolicy::PageForm(),
                                                  services);
        ASSERT_TRUE(session->Open(0));
        Run();
        // Typed but not accepted: NextRecord stores the whole list as typed, order included, and
        // then shows record 1.
        session->EditorTextTyped(QStringLiteral("3;1"));
        session->NextRecord();
        Run();
        EXPECT_EQ(fresh.GetCellText(0, m), QStringLiteral("3;1"));
        EXPECT_EQ(session->ShownRecord(), 1);
        session->Close();
        session.reset();
    }
}

// Only text the acceptance has not yet seen is taken through it first: a value it refused stays
// in its row as typed, and a store keeps what the study can hold of it.
TEST_F(Storage, AValueRefusedByEnterIsNotAcceptedAgainByTheStore)
{
    // Enter refuses 7 with one box, and the editor no longer counts as holding unseen text.
    // NextRecord therefore does not run the acceptance again: no second box, the cell takes "7"
    // and the move happens.
    const int n = Add("N", VarKind::NumMet);
    Add("T", VarKind::Alfanumerica);
    Var(n)->SetValuesText(QStringLiteral("1_5"));
    AddRecord({QStringLiteral("3"), QStringLiteral("x")});
    AddRecord({QStringLiteral("4"), QStringLiteral("y")});
    Open(0);
    Enter(QStringLiteral("7"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(LastBoxText(), QStringLiteral("Valor no permitido"));
    EXPECT_FALSE(session->EditorHoldsTypedText());
    session->NextRecord();
    Run();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << LastBoxText().toStdString();
    EXPECT_EQ(study.GetCellText(0, n), QStringLiteral("7"));
    EXPECT_EQ(session->ShownRecord(), 1);
}
