// The entry rows: a session's rows, the active ones, and the program-wide face over them.

#include "model/study/Lin.h"

bool EntryFormActive = false;

namespace {

// A function-local static handed out by reference so the face can both read and reassign it; the
// pointer owns nothing and may point at the face-owned list or at a session's list.
TEntryLines *&ActiveLines()
{
    static TEntryLines *lines = nullptr;
    return lines;
}

// The rows made through the program-wide face (CreateEntryLines).
std::unique_ptr<TEntryLines> &FaceOwnedLines()
{
    static std::unique_ptr<TEntryLines> lines;
    return lines;
}

std::function<bool(int)> &VerificationChoice()
{
    // Empty until SetVerificationChoice installs a function; while it is empty, NextSelected finds
    // no row.
    static std::function<bool(int)> chosen;
    return chosen;
}

} // namespace

void TEntryLines::Add(std::int32_t variable, std::uint8_t flag, const QString &text)
{
    try {
        auto row = std::make_unique<TLin>();
        row->Variable = variable;
        row->Flag = flag;
        row->Text = text;
        // Separator rows (negative variables) never touch the index; a variable past its end grows
        // it to variable + 1 entries of -1, so variable 5 on an empty index gives six entries.
        if (variable >= 0 && std::size_t(variable) >= m_firstRowOfVariable.size())
            m_firstRowOfVariable.resize(std::size_t(variable) + 1, -1);
        m_rows.push_back(std::move(row));
    } catch (const std::bad_alloc &) {
        return; // a row that cannot be kept is dropped; the form goes on with the rows it has
    }
    // Runs only after the push succeeded, so Count() - 1 is the new row; a later row of the same
    // variable finds its slot already set. Rows for 3, a separator, then 3 record 0 for variable
    // 3.
    if (variable >= 0 && m_firstRowOfVariable[std::size_t(variable)] < 0)
        m_firstRowOfVariable[std::size_t(variable)] = Count() - 1;
}

TLin *TEntryLines::At(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_rows[std::size_t(index)].get();
}

const TLin *TEntryLines::At(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_rows[std::size_t(index)].get();
}

int TEntryLines::IndexOf(const TLin *row) const
{
    if (!row)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return int(i);
    return -1;
}

TLin *TEntryLines::Next(const TLin *row)
{
    // Only rows whose Variable is exactly -1 are skipped; other negative variables are returned.
    for (int i = IndexOf(row) + 1; i < Count(); ++i) {
        TLin *next = At(i);
        if (next->Variable != -1)
            return next;
    }
    return nullptr;
}

TLin *TEntryLines::NextSelected(const TLin *row, int &moved)
{
    moved = 0;
    const auto &chosen = VerificationChoice();
    int steps = 0;
    for (int i = IndexOf(row) + 1; i < Count(); ++i) {
        // steps counts every row passed, separators and unmarked rows included: from row 2, with
        // row 3 a separator, row 4 unmarked and row 5 marked, moved is 3.
        ++steps;
        TLin *next = At(i);
        // The choice is tested for emptiness first, since calling an empty std::function throws.
        if (next->Variable != -1 && chosen && chosen(next->Variable)) {
            moved = steps;
            return next;
        }
    }
    return nullptr;
}

int TEntryLines::IndexOfVariable(int variable) const
{
    if (variable < 0 || std::size_t(variable) >= m_firstRowOfVariable.size())
        return -1;
    return m_firstRowOfVariable[std::size_t(variable)];
}

QString TEntryLines::TextOfVariable(int variable) const
{
    // A -1 from IndexOfVariable makes At return nullptr, so an unknown variable needs no separate
    // check.
    const TLin *row = At(IndexOfVariable(variable));
    return row ? row->Text : QString();
}

int TEntryLines::LastVariable() const
{
    // -1 also comes from a trailing separator row, so it does not prove the list is empty.
    return m_rows.empty() ? -1 : m_rows.back()->Variable;
}

TEntryLines *ActiveEntryLines()
{
    return ActiveLines();
}

TEntryLines *SetActiveEntryLines(TEntryLines *lines)
{
    // Takes no ownership; handing back the previous pointer lets a scope guard restore it.
    TEntryLines *previous = ActiveLines();
    ActiveLines() = lines;
    return previous;
}

void CreateEntryLines()
{
    // Made before anything changes, so if allocation throws, the old list and the active pointer
    // stay as they were.
    auto lines = std::make_unique<TEntryLines>();
    // Cleared before the move assignment releases the old list, so the active pointer never refers
    // to a destroyed list.
    if (ActiveLines() == FaceOwnedLines().get())
        ActiveLines() = nullptr;
    FaceOwnedLines() = std::move(lines);
    ActiveLines() = FaceOwnedLines().get();
}

void FreeEntryLines()
{
    // A session's list made active through SetActiveEntryLines stays active here.
    if (ActiveLines() == FaceOwnedLines().get())
        ActiveLines() = nullptr;
    FaceOwnedLines().reset();
}

void AddEntryLine(std::int32_t variable, std::uint8_t flag, const QString &text)
{
    if (TEntryLines *lines = ActiveLines())
        lines->Add(variable, flag, text);
}

TLin *GetEntryLine(int index)
{
    TEntryLines *lines = ActiveLines();
    return lines ? lines->At(index) : nullptr;
}

int EntryLineCount()
{
    const TEntryLines *lines = ActiveLines();
    return lines ? lines->Count() : 0;
}

int IndexOfEntryLine(const TLin *row)
{
    const TEntryLines *lines = ActiveLines();
    return lines ? lines->IndexOf(row) : -1;
}

TLin *NextEntryLine(const TLin *row)
{
    TEntryLines *lines = ActiveLines();
    return lines ? lines->Next(row) : nullptr;
}

TVerificationChoice SetVerificationChoice(TVerificationChoice chosen)
{
    // std::exchange moves the new choice in and returns the old one, which a guard can later
    // reinstall.
    return std::exchange(VerificationChoice(), std::move(chosen));
}

TLin *NextSelectedEntryLine(const TLin *row, int &moved)
{
    moved = 0;
    TEntryLines *lines = ActiveLines();
    return lines ? lines->NextSelected(row, moved) : nullptr;
}

QString GetEntryTextOfVariable(int variable)
{
    const TEntryLines *lines = ActiveLines();
    return lines ? lines->TextOfVariable(variable) : QString();
}

QString GetEntryLineText(const TLin *row)
{
    if (!row)
        return QString();
    // Only one trailing mark is removed; a mark elsewhere in the text is kept.
    if (row->Text.endsWith(NotVerifiedMark))
        return row->Text.chopped(1);
    return row->Text;
}

int LastEntryLineVariable()
{
    const TEntryLines *lines = ActiveLines();
    return lines ? lines->LastVariable() : -1;
}
