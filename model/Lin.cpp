/*
 * Keeps the entry-form rows in one list owned through a function-local unique_ptr, which is null
 * until CreateEntryLines and again after FreeEntryLines. Every accessor treats a null list as an
 * empty one. Rows are only appended here, and searches go by position, with Variable -1 marking
 * separator rows that the next-row searches skip.
 */
#include "model/Lin.h"

#include <memory>
#include <vector>

bool EntryFormActive = false;

namespace {

using EntryLineList = std::vector<std::unique_ptr<TLin>>;

std::unique_ptr<EntryLineList> &EntryLines()
{
    static std::unique_ptr<EntryLineList> lines;
    return lines;
}

std::function<bool(int)> &VerificationChoice()
{
    static std::function<bool(int)> chosen;
    return chosen;
}

} // namespace

void CreateEntryLines()
{
    EntryLines() = std::make_unique<EntryLineList>();
}

void FreeEntryLines()
{
    EntryLines().reset();
}

void AddEntryLine(std::int32_t variable, std::uint8_t flag, const QString &text)
{
    auto &lines = EntryLines();
    // Without a list, whether before CreateEntryLines or after FreeEntryLines, the row is dropped
    // silently.
    if (!lines)
        return;
    try {
        auto row = std::make_unique<TLin>();
        row->Variable = variable;
        row->Flag = flag;
        row->Text = text;
        lines->push_back(std::move(row));
    } catch (const std::bad_alloc &) {
        // A row that cannot be kept is dropped; the form goes on with the rows it has.
    }
}

TLin *GetEntryLine(int index)
{
    const auto &lines = EntryLines();
    if (!lines || index < 0 || index >= int(lines->size()))
        return nullptr;
    return (*lines)[std::size_t(index)].get();
}

int EntryLineCount()
{
    const auto &lines = EntryLines();
    return lines ? int(lines->size()) : 0;
}

int IndexOfEntryLine(const TLin *row)
{
    const auto &lines = EntryLines();
    if (!lines || !row)
        return -1;
    for (std::size_t i = 0; i < lines->size(); ++i)
        if ((*lines)[i].get() == row)
            return int(i);
    return -1;
}

TLin *NextEntryLine(const TLin *row)
{
    // IndexOfEntryLine gives -1 for an unknown or null row, so the search then starts at index 0.
    for (int i = IndexOfEntryLine(row) + 1; i < EntryLineCount(); ++i) {
        TLin *next = GetEntryLine(i);
        if (next->Variable != -1)
            return next;
    }
    return nullptr;
}

void SetVerificationChoice(std::function<bool(int variable)> chosen)
{
    VerificationChoice() = std::move(chosen);
}

TLin *NextSelectedEntryLine(const TLin *row, int &moved)
{
    moved = 0;
    const auto &chosen = VerificationChoice();
    int steps = 0;
    for (int i = IndexOfEntryLine(row) + 1; i < EntryLineCount(); ++i) {
        // moved counts every row passed, separators and unmarked rows included, plus the row
        // found. Starting from index 2, with a separator at 3, an unmarked row at 4 and a marked
        // one at 5, moved is 3. With no choice installed the loop finds nothing.
        ++steps;
        TLin *next = GetEntryLine(i);
        if (next->Variable != -1 && chosen && chosen(next->Variable)) {
            moved = steps;
            return next;
        }
    }
    return nullptr;
}

QString GetEntryTextOfVariable(int variable)
{
    for (int i = 0; i < EntryLineCount(); ++i) {
        const TLin *row = GetEntryLine(i);
        if (row->Variable == variable)
            return row->Text;
    }
    return QString();
}

QString GetEntryLineText(const TLin *row)
{
    if (!row)
        return QString();
    if (row->Text.endsWith(NotVerifiedMark))
        return row->Text.chopped(1);
    return row->Text;
}

int LastEntryLineVariable()
{
    const int count = EntryLineCount();
    // A separator as the last row also gives -1, the same as an empty list.
    return count > 0 ? GetEntryLine(count - 1)->Variable : -1;
}
