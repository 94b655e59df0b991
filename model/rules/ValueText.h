#pragma once

// The value texts of the forms: a value's code labels, the syntax of a typed value, and the normal
// form of typed lists.

#include <QString>

class TVariable;

// The value texts of the forms: the code labels of a cell's value, the syntax of a typed value
// for its variable's value type, and the normal form of typed lists of numbers and of times.
// Each takes the variable itself; nullptr stands for no variable.

// Code lookups by value text: the n-th code (from 0) holding the value, -1 when there is none,
// for "+", "&", "-" and the empty text, and for an index outside the variable list.
// Numeric value types (1-4, 13, 14). For a multiple-response variable only the first code
// holding the number is given, and only when its index is at least n, so that a caller asking
// again with n := previous result + 1 gets no second code.
int FindCodeForNumberText(const TVariable *variable, int n, const QString &text);
// Text values (5).
int FindCodeForStringText(const TVariable *variable, int n, const QString &text);
// Dates (6) and times (7); both throw vexaldrin::EConvertError for a text that does not read as
// one.
int FindCodeForDateText(const TVariable *variable, int n, const QString &text);
int FindCodeForTimeText(const TVariable *variable, int n, const QString &text);
// One of the four by the variable's value type; -1 for any other type.
int FindCodeForValueText(const TVariable *variable, int n, const QString &text);

// Colours of the value labels, kept as 0x00BBGGRR.
inline constexpr int ValueLabelsNavy = 0x800000;
inline constexpr int ValueLabelsGreen = 0x008000;
inline constexpr int ValueLabelsMaroon = 0x000080;

// What a cell shows for a value: the text, its colour (-1: the colour in use) and whether
// anything is drawn at all.
struct TValueLabels
{
    QString Text;
    int Color = -1;
    bool Drawn = true;
};

// "NC", "NS" and "Filtrado" for "&", "+" and "-"; otherwise the labels of the codes holding the
// value (each item of a multiple-response or virtual value in turn), joined by the list
// separator, without "^"; when no code holds it, "No definido" with showUndefined, else the
// text itself with showRaw, else "". A variable without codes shows the text with showRaw and
// nothing otherwise. Throws like the date and time lookups.
TValueLabels CollectValueLabels(const TVariable *variable, const QString &text, bool showRaw,
                                bool showUndefined);
// The text of CollectValueLabels.
QString FormatValueLabels(const TVariable *variable, const QString &text, bool showUndefined,
                          bool showRaw);

// 0 for "+", "&", "-" and the empty text; otherwise the first code holding the text's number,
// -1 when none.
int FirstCodeOfNumberText(const QString &text, const TVariable *variable);
// The integers of a multiple-response value that no code holds, once each, in decimal and
// joined by ";"; "" when all are coded or the text is a special sign or not a list of integers.
QString ListUncodedValues(const QString &text, const TVariable *variable);

// The integers at the start of the text without later repeats and without -32768, joined by the
// list separator; "" when the text does not start with one.
void NormalizeNumberList(QString &text);
// The time at the start of the text as hh:mm:ss; "00:00:00" when there is none.
void NormalizeTimeText(QString &text);

// Whole-text checks: after leading blanks, the text must be exactly one item (trailing blanks
// make it invalid).
// An optional "-" and digits.
bool IsValidIntegerText(const QString &text);
// Up to 1025 integers joined by the list separator (a final separator is allowed).
bool IsValidNumberListText(const QString &text);
// A real whose integer and decimal digits fit the variable's integer digits and decimals. The
// digits are those of the number as typed: leading zeros of the integer part and trailing zeros
// of the decimals do not count. "," alone is valid; ",5" and "-,5" read as "0,5" and "-0,5".
bool IsValidRealText(const QString &text, const TVariable *variable);
bool IsValidDateText(const QString &text);
bool IsValidTimeText(const QString &text);
// "+", "", " ", "&", "-", "," and "." are valid for every variable; otherwise by the value
// type: 1 integer, 2 and 14 integer list, 3, 4 and 13 real, 5 any text, 6 date, 7 time; any
// other type nothing.
bool IsValidValueText(const QString &text, const TVariable *variable);
