/*
 * Fixture helpers for entry-session tests: a test builds its variables with Add, opens a
 * TEntrySession over the fixture's service recorder with Open, drives it with Enter, and reads
 * rows and the current variable back. Run follows Open and each Enter so queued events and pending
 * requests are processed before anything is checked. TearDown drops the session and clears the
 * global flags a test may have set.
 */
#include "EntryTestSupport.h"

#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/kinds/Variable.h"

#include <QCoreApplication>

namespace vexaldrin::test {

void EntryTest::TearDown()
{
    session.reset();
    CalcCentreMode = false;
    EntryFormActive = false;
}

int EntryTest::Add(const char *name, int kind, std::vector<int> codes)
{
    const int index = study.AddVariable(QString::fromLatin1(name), kind);
    // Each code gets the label "Código N" and the code text N.
    for (int code : codes)
        study.VariableAt(index)->AddCode(QStringLiteral("Código %1").arg(code), QString::number(code));
    return index;
}

void EntryTest::Open(int record, TEntryPolicy policy)
{
    // Replaces any earlier session; if Open fails, the ASSERT returns from this helper before Run
    // is reached.
    session = std::make_unique<TEntrySession>(policy, services);
    ASSERT_TRUE(session->Open(record));
    Run();
}

void EntryTest::Run()
{
    QCoreApplication::processEvents();
    session->RunPendingRequests();
}

void EntryTest::Enter(const QString &text)
{
    session->EditorTextTyped(text);
    session->KeyPressed(TEntryKey::Enter);
    Run();
}

QString EntryTest::RowText(int variable) const
{
    const TLin *row = session->Rows().At(session->Rows().IndexOfVariable(variable));
    // A variable without a row yields "<no row>" instead of an empty text.
    return row ? row->Text : QStringLiteral("<no row>");
}

QString EntryTest::CurrentName() const
{
    const TVariable *v = study.VariableAt(session->CurrentVariable());
    return v ? v->GetName() : QString();
}

void EntryTest::AddRecord(const std::vector<QString> &texts)
{
    const int record = study.AppendRecord(false);
    // An empty text skips SetCellText, leaving that cell as the new record left it.
    for (std::size_t v = 0; v < texts.size(); ++v)
        if (!texts[v].isEmpty())
            study.SetCellText(record, int(v), texts[v]);
}

} // namespace vexaldrin::test
