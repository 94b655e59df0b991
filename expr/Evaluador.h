#pragma once

#include <QChar>
#include <QString>

// Evaluates expressions for the rest of the program and reads the value lists and ranges that
// users type. The scanners take a 1-based position in the text and advance it only on success;
// they never raise for bad input.
class TEvaluador
{
public:
    // The character ch at pos.
    static bool MatchChar(const QString &text, int &pos, QChar ch);
    // One decimal digit.
    static bool ScanDigit(const QString &text, int &pos, int &digit);
    // One or more digits; false also when the run is too long for a double.
    static bool ScanNatural(const QString &text, int &pos, double &value);
    // An optional "-" and a natural.
    static bool ScanInteger(const QString &text, int &pos, double &value);
    // An optional "-", an integer, then optionally the decimal separator and one or more digits.
    // False when the integer part has too many digits to carry a decimal part.
    static bool ScanReal(const QString &text, int &pos, double &value);
};
