#pragma once

// Program-wide values: the application's title, the program folder, the column-code mode, the old
// file kind codes and the tolerance comparison of doubles.

#include <QString>
#include <cmath>
#include <cstdint>

// Program-wide values and the small maps every layer shares.

// The application's title, in message boxes and wherever the program names itself. Kept out of
// Qt's application display name, which Qt would append to every window title.
inline const QString kApplicationTitle = QStringLiteral("Zelvan Vexal-drin");

// Folder of the program file, with a trailing separator; set by the program's main.
extern QString InstallDir;
// Set when the command line begins with "-CC-": codes are keyed on the numeric keypad.
extern bool CalcCentreMode;

// Old study-file kind codes <-> variable kinds; both take their byte modulo 128.
std::uint8_t FileTypeToVarType(std::uint8_t fileType);
std::uint8_t VarTypeToFileType(std::uint8_t varType);

// Tolerance comparison of stored doubles with code bounds, sentinels and open bounds.
inline bool FloatEquals(double a, double b)
{
    return std::fabs(b - a) < 1e-6;
}
// The order of doubles that agrees with FloatEquals: a value equal to another by the tolerance is
// neither below nor above it, so a sum shown with a cut point's digits is <= and >= that point.
inline bool FloatLess(double a, double b)
{
    return a < b && !FloatEquals(a, b);
}
inline bool FloatLessOrEqual(double a, double b)
{
    return a <= b || FloatEquals(a, b);
}
// Whether x lies in [low, high] by that order: a value shown with a bound's digits (a sum such
// as 0,1 + 0,2) is inside. A missing result or a special answer (-1e300 and below) lies in no
// range, not even one open below, as it satisfies no comparison.
inline bool WithinBounds(double low, double x, double high)
{
    return x > -1e300 && FloatLessOrEqual(low, x) && FloatLessOrEqual(x, high);
}
