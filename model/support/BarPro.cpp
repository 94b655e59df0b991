// TformBarPro: nested progresses, counting steps and showing the position a few times a second.

#include "model/support/BarPro.h"

#include "platform/Progress.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

using vexaldrin::CurrentProgressSink;

namespace {

// Shortest time between two positions sent to the display.
constexpr qint64 kForwardIntervalMs = 100;
// Steps between two looks at the clock adapt to the speed of the steps within these bounds.
constexpr int kMaxCheckEvery = 1024;

struct ProgressState
{
    QString caption;
    int maximum = 0;
    int position = 0;
};

struct Progress
{
    std::vector<ProgressState> open;
    QElapsedTimer sinceForward;
    qint64 lastCheckMs = 0;
    int checkEvery = 1;
    int stepsSinceCheck = 0;
    int forwardedPosition = 0;
};

Progress &State()
{
    static Progress progress;
    return progress;
}

void ResetClock(Progress &p)
{
    p.sinceForward.start();
    p.lastCheckMs = 0;
    p.checkEvery = 1;
    p.stepsSinceCheck = 0;
}

void Forward(Progress &p)
{
    const int position = p.open.back().position;
    if (position != p.forwardedPosition) {
        p.forwardedPosition = position;
        CurrentProgressSink().SetPosition(position);
    }
}

void Step(int delta)
{
    Progress &p = State();
    if (p.open.empty())
        return;
    ProgressState &top = p.open.back();
    top.position = std::clamp(top.position + delta, 0, top.maximum);
    if (++p.stepsSinceCheck < p.checkEvery)
        return;
    p.stepsSinceCheck = 0;
    const qint64 now = p.sinceForward.elapsed();
    // Slow steps: look at the clock more often; fast steps: less often.
    if (now - p.lastCheckMs > kForwardIntervalMs / 4)
        p.checkEvery = std::max(1, p.checkEvery / 2);
    else
        p.checkEvery = std::min(kMaxCheckEvery, p.checkEvery * 2);
    p.lastCheckMs = now;
    if (now >= kForwardIntervalMs) {
        Forward(p);
        p.sinceForward.start();
        p.lastCheckMs = 0;
    }
}

void Show(Progress &p)
{
    const ProgressState &top = p.open.back();
    p.forwardedPosition = top.position;
    ResetClock(p);
    CurrentProgressSink().Show(top.caption, top.maximum, top.position);
}

} // namespace

void TformBarPro::Start(const QString &caption, int maximum)
{
    Progress &p = State();
    p.open.push_back(ProgressState{caption, std::max(0, maximum), 0});
    Show(p);
}

void TformBarPro::StepIt()
{
    Step(1);
}

void TformBarPro::StepBack()
{
    Step(-1);
}

void TformBarPro::Finish()
{
    Progress &p = State();
    if (p.open.empty())
        return;
    p.forwardedPosition = p.open.back().position;
    CurrentProgressSink().SetPosition(p.forwardedPosition);
    p.open.pop_back();
    CurrentProgressSink().Close();
    if (!p.open.empty())
        Show(p);
}

bool TformBarPro::IsOpen()
{
    return !State().open.empty();
}

int TformBarPro::Position()
{
    const Progress &p = State();
    return p.open.empty() ? 0 : p.open.back().position;
}

int TformBarPro::Maximum()
{
    const Progress &p = State();
    return p.open.empty() ? 0 : p.open.back().maximum;
}

int TformBarPro::Depth()
{
    return int(State().open.size());
}

TBarProGuard::TBarProGuard(const QString &caption, int maximum) : m_depth(TformBarPro::Depth())
{
    TformBarPro::Start(caption, maximum);
}

TBarProGuard::~TBarProGuard()
{
    try {
        while (TformBarPro::Depth() > m_depth)
            TformBarPro::Finish();
    } catch (...) {
        // A display that fails while closing must not end the program during unwinding.
    }
}
