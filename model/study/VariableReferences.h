#pragma once

// Which variables a variable's rules and expressions read.

#include <QString>

#include <memory>
#include <vector>

class TIntegerList;

// Which variables of the current study a variable depends on, so that choosing a variable to
// verify can bring in the variables its rules and expressions read.

// True when the expression text names the variable: as a name (letter case ignored), or as a
// quoted text naming it while such a variable exists. A longer name that merely contains it
// does not count. The text is read with the keywords of the interface language, in which
// conditions are held.
bool TextMentionsVariable(const QString &name, const QString &text);

// The indexes, in list order, of the other variables that variable a refers to: named in its
// jump and filter conditions and targets, its control conditions, its expression (value kind
// 13), its condition codes (value kind 14), or the target of a synonym. Empty for an index
// outside the list.
std::unique_ptr<TIntegerList> FindReferencedVariables(int a);

// FindReferencedVariables of every variable of the current study (entry a for variable a), each
// variable's texts read once: the time grows with the study's texts, not with the square of its
// variable count.
std::vector<std::vector<int>> FindAllReferencedVariables();

// The length of the longest value text of the variable over all records; -1 when no record is
// selected.
int LongestValueText(int variable);
