// TFormSession: the interface's out-of-line destructor.

#include "app/entry/FormSession.h"

#include <algorithm>

TFormSession::~TFormSession() = default;

int NearestRow(int row, int step, int count, const std::function<bool(int)> &keyed)
{
    // The start is clamped into the rows: for example, row -1 with step 1 starts at 0, and row
    // count with step -1 starts at count-1.
    const int start = step > 0 ? std::max(row + 1, 0) : std::min(row, count) - 1;
    for (int i = start; i >= 0 && i < count; i += step)
        if (keyed(i))
            return i;
    return -1;
}
