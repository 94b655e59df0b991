#pragma once

// Column-code keying: codes typed on the numeric keypad, and the conversions between keypad and
// code texts.

#include <QString>

#include <cstdint>

class TVariable;

// Column-code keying: categorical and multiple-response values typed on the numeric keypad, one
// key per code, ";" stepping to the next group of codes. Row texts keep the code form (as the
// study stores it); the editor shows the keypad form.

// What the conversions need to know of the row's variable and the form.
struct TKeypadField
{
    bool CalcCentre = false;      // column-code keying switched on for the program
    std::uint8_t ValueKind = 0;   // 1 categorical, 2 multiple response, others unchanged
    std::uint8_t Mode = 0;        // the variable's recording type: 0 plain, 1 tens, 2 twelves
    bool PlainShorthand = false;  // "#" and "/" for plain-typed multiple responses (grid form)
    const TVariable *Variable = nullptr; // its codes, for the "#" complement
};

// A conversion's result. A text that has no form on the other side (a code with no key, a group
// past 99, a list item that is not a number) is refused: Text is then the input unchanged.
struct TKeypadResult
{
    QString Text;
    bool Ok = true;
};

inline constexpr int KeypadGroupCount = 100; // groups 0 to 99

// Keypad text to code text.
TKeypadResult KeypadToCode(const TKeypadField &field, const QString &text);
// Code text to keypad text.
TKeypadResult CodeToKeypad(const TKeypadField &field, const QString &text);
// A keypad text that makes one valid code of a keypad variable.
bool KeypadSyntaxOk(const TKeypadField &field, const QString &text);
// The text of the keypad column indicator: "Columna N" with N = 1 + the ";" before the caret;
// empty when something is selected.
QString KeypadColumnText(const QString &text, int caret, bool hasSelection);
// The decorations of a variable's name while column-code keying is on: " (field size)" when
// asked for, then "*" for mode 1 and "**" for mode 2.
QString DecoratedVariableName(const QString &name, bool calcCentre, bool showFieldSize,
                              int recordingField, std::uint8_t mode);
// A multiple response is typed item by item: Enter after an item adds the list separator and
// waits for the next one (false, text the list to show); Enter after the separator ends the list
// (true, text without it). normalise: the list is sorted and cleaned either way.
bool CompleteMultipleResponse(QString &text, const QString &separator, bool normalise);
