#pragma once

// TLin ("línia", line), the rows of the open entry or verification form, and the active rows the
// study reads as record -1.

#include "platform/ScopedService.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Entry rows: one row per line of the open entry or verification form, holding the text typed
// so far for a variable, or a caption for a separator row. Each entry session owns its rows
// (TEntryLines); the rows of the open session are the active ones, which the study reads for
// record -1 while EntryFormActive is set. The free functions below are the thin program-wide
// face over the active rows.

// Marks a row's text as not yet keyed again in the verification forms.
inline constexpr QChar NotVerifiedMark = QChar(0x00FF);

struct TLin
{
    std::int32_t Variable = -1; // -1: separator row, Text is its caption
    std::uint8_t Flag = 0;      // per-row option kept by the form (the variable's beep option)
    QString Text;
};

// The rows of one form, in order. Rows stay at their address while the list lives.
class TEntryLines
{
public:
    // A row that cannot be kept (memory) is dropped; the form goes on with the rows it has.
    void Add(std::int32_t variable, std::uint8_t flag, const QString &text);
    // The row at index, nullptr outside the list.
    TLin *At(int index);
    const TLin *At(int index) const;
    int Count() const { return int(m_rows.size()); }
    // Position of the row, -1 when it is not in the list.
    int IndexOf(const TLin *row) const;
    // The next non-separator row after row; a row not in the list (or nullptr) starts the
    // search before the first row. nullptr when none.
    TLin *Next(const TLin *row);
    // The next row after row whose variable is marked in the verification choice, and the
    // number of rows moved over; nullptr and 0 when none.
    TLin *NextSelected(const TLin *row, int &moved);
    // Text of the first row of the variable; "" when no row has it.
    QString TextOfVariable(int variable) const;
    // Position of the first row of the variable; -1 when no row has it.
    int IndexOfVariable(int variable) const;
    // Variable of the last row; -1 when there is no row.
    int LastVariable() const;

private:
    std::vector<std::unique_ptr<TLin>> m_rows;
    // First row of each variable, grown as rows are added (-1: none).
    std::vector<int> m_firstRowOfVariable;
};

// The rows the study reads for record -1: those of the open form; nullptr when none is open.
TEntryLines *ActiveEntryLines();
// Makes rows the active ones (nullptr: none) and returns the ones active before.
TEntryLines *SetActiveEntryLines(TEntryLines *lines);

// Makes a session's rows the active ones for as long as the scope lasts.
using TActiveEntryLinesScope = vexaldrin::ScopedService<&SetActiveEntryLines>;

// Set while an entry form is open: cell reads at record -1 then answer from the rows.
extern bool EntryFormActive;

// A new empty list, owned by this face, becomes the active rows (rows of a previous one are
// released).
void CreateEntryLines();
// Releases the rows made by CreateEntryLines; the active rows become none when they were those.
void FreeEntryLines();

// The following act on the active rows; without any they add nothing and find nothing.
void AddEntryLine(std::int32_t variable, std::uint8_t flag, const QString &text);
TLin *GetEntryLine(int index);
int EntryLineCount();
int IndexOfEntryLine(const TLin *row);
TLin *NextEntryLine(const TLin *row);

// The verification choice: whether a variable is marked to be keyed again. The choice dialog
// installs it while it exists; without one no variable is marked. Gives back the choice
// installed before.
using TVerificationChoice = std::function<bool(int variable)>;
TVerificationChoice SetVerificationChoice(TVerificationChoice chosen);
// Installs a choice for the lifetime of the guard.
using TScopedVerificationChoice = vexaldrin::ScopedService<&SetVerificationChoice>;

TLin *NextSelectedEntryLine(const TLin *row, int &moved);
QString GetEntryTextOfVariable(int variable);
// The row's text without the not-yet-verified mark; "" for nullptr.
QString GetEntryLineText(const TLin *row);
int LastEntryLineVariable();
