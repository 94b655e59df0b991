#pragma once

// TTipo ("tipo", type): the digit test and the finite-value test against the sentinel values.

#include <QChar>

// Digit test and the finite-value test used against the open-bound and no-value sentinels.
class TTipo
{
public:
    TTipo() = delete;

    static bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    // -1e300 stands for a missing computed value and ±1e300 for open range bounds.
    static bool IsFiniteValue(double x) { return x > -1e300 && x < 1e300; }
};
