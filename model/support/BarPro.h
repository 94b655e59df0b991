#pragma once

// TformBarPro ("barra de progreso", progress bar): the progress of long operations, counted here
// and shown through the progress service.

#include <QString>

// The progress form of long operations: opened with Start, stepped once per unit of work and
// finished on every way out (TBarProGuard does that). Positions stay within 0..maximum.
//
// Steps are cheap: they are counted here, and the position reaches the display at most a few
// times a second; Finish always shows the final position first.
//
// A Start while a progress is open opens an inner one; its Finish brings the outer one back.
// Stepping or finishing with nothing open does nothing.
class TformBarPro
{
public:
    TformBarPro() = delete;

    static void Start(const QString &caption, int maximum);
    static void StepIt();
    static void StepBack();
    static void Finish();

    // The innermost open progress (0 when none is open).
    static bool IsOpen();
    static int Position();
    static int Maximum();
    // How many are open, the inner ones included.
    static int Depth();
};

// Opens a progress and finishes it, with any opened inside it and left open, when the guard goes
// out of scope, by an exception as well.
class TBarProGuard
{
public:
    TBarProGuard(const QString &caption, int maximum);
    ~TBarProGuard();
    TBarProGuard(const TBarProGuard &) = delete;
    TBarProGuard &operator=(const TBarProGuard &) = delete;

private:
    int m_depth;
};
