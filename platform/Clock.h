#pragma once

// The clock service: the date and time as the program reads it.

#include "platform/ScopedService.h"

#include <QDateTime>

namespace vexaldrin {

// The date and time as the program reads it; tests install a fixed clock.
class ClockService
{
public:
    virtual ~ClockService() = default;
    virtual QDateTime Now() = 0;
};

// The service in use: the installed one, else the system clock (local time).
ClockService &CurrentClock();
ClockService *SetClock(ClockService *clock);
using ScopedClock = ScopedService<&SetClock>;

} // namespace vexaldrin
