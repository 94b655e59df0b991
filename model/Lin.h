#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Entry rows: one row per line of the open entry or verification form, holding the text typed
// so far for a variable, or a caption for a separator row. One program-wide list, used by one
// form at a time; the study reads it for record -1 while EntryFormActive is set.

// Marks a row's text as not yet keyed again in the verification forms.
inline constexpr QChar NotVerifiedMark = QChar(0x00FF);

struct TLin
{
    std::int32_t Variable = -1; // -1: separator row, Text is its caption
    std::uint8_t Flag = 0;      // per-row option kept by the form (the variable's beep option)
    QString Text;
};

// Set while an entry form is open: cell reads at record -1 then answer from the rows.
extern bool EntryFormActive;

// A new empty list becomes the program-wide list (rows of a previous list are released).
void CreateEntryLines();
// Releases every row and the list.
void FreeEntryLines();

void AddEntryLine(std::int32_t variable, std::uint8_t flag, const QString &text);
// The row at index, nullptr outside the list.
TLin *GetEntryLine(int index);
int EntryLineCount();
// Position of the row, -1 when it is not in the list.
int IndexOfEntryLine(const TLin *row);

// The next non-separator row after row; a row not in the list (or nullptr) starts the search
// before the first row. nullptr when none.
TLin *NextEntryLine(const TLin *row);

// The verification choice: whether a variable is marked to be keyed again. The choice dialog
// installs it while it exists; without one no variable is marked.
void SetVerificationChoice(std::function<bool(int variable)> chosen);

// The next row after row whose variable is marked in the verification choice, and the number
// of rows moved over; nullptr and 0 when none.
TLin *NextSelectedEntryLine(const TLin *row, int &moved);

// Text of the first row of the variable; "" when no row has it.
QString GetEntryTextOfVariable(int variable);
// The row's text without the not-yet-verified mark; "" for nullptr.
QString GetEntryLineText(const TLin *row);
// Variable of the last row; -1 when there is no row.
int LastEntryLineVariable();
