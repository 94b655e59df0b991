// The clock service: the system clock by default, and installing another.

#include "platform/Clock.h"

namespace vexaldrin {

namespace {

class SystemClock final : public ClockService
{
public:
    QDateTime Now() override { return QDateTime::currentDateTime(); }
};

using Slot = ServiceSlot<ClockService, SystemClock>;

} // namespace

ClockService &CurrentClock()
{
    return Slot::Current();
}

ClockService *SetClock(ClockService *clock)
{
    return Slot::Set(clock);
}

} // namespace vexaldrin
