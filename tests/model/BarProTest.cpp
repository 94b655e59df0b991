/*
 * Checks TformBarPro, a static stack of progress levels, through the Show, Position and Close
 * events a ProgressRecorder catches; it also checks ShowInformationMemo through a MemoRecorder.
 * Start pushes a level and shows it, and StepIt and StepBack move its position. Finish closes the
 * level and shows the outer one again at the position it had. Position events reach the display
 * only now and then, so the tests match Show and Close exactly and the positions loosely, except
 * the last one before a Close. TBarProGuard finishes its own level, and any level left open inside
 * it, when its scope ends.
 */
#include "model/support/BarPro.h"

#include "model/support/MemoInfo.h"
#include "support/ProgressRecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using vexaldrin::test::MemoRecorder;
using vexaldrin::test::ProgressEvent;
using vexaldrin::test::ProgressRecorder;
using Kind = ProgressEvent::Kind;

namespace {

// Expected events: a Position event carries an empty caption and maximum 0, and a Close event is
// zero throughout.
ProgressEvent Shown(const QString &caption, int maximum, int position)
{
    return ProgressEvent{Kind::Show, caption, maximum, position};
}
ProgressEvent At(int position)
{
    return ProgressEvent{Kind::Position, QString(), 0, position};
}
ProgressEvent Closed()
{
    return ProgressEvent{Kind::Close, QString(), 0, 0};
}

// Positions sent between two given events never go beyond the step count and never back.
void ExpectMonotonicBetween(const std::vector<ProgressEvent> &events, size_t from, size_t to,
                            int limit)
{
    int last = 0;
    for (size_t i = from; i < to; ++i) {
        ASSERT_EQ(events[i].kind, Kind::Position) << i;
        EXPECT_GE(events[i].position, last);
        EXPECT_LE(events[i].position, limit);
        last = events[i].position;
    }
}

} // namespace

TEST(BarPro, StartShowsCaptionAndMaximumAndFinishShowsTheFinalPositionThenCloses)
{
    ProgressRecorder recorder;
    TformBarPro::Start(QStringLiteral("Abrir"), 10);
    EXPECT_TRUE(TformBarPro::IsOpen());
    for (int i = 0; i < 3; ++i)
        TformBarPro::StepIt();
    EXPECT_EQ(TformBarPro::Position(), 3);
    TformBarPro::Finish();
    EXPECT_FALSE(TformBarPro::IsOpen());

    const auto &e = recorder.Events();
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front(), Shown(QStringLiteral("Abrir"), 10, 0));
    // The final position, 3, comes right before the Close, even though intermediate positions may
    // be skipped.
    EXPECT_EQ(e[e.size() - 2], At(3));
    EXPECT_EQ(e.back(), Closed());
    ExpectMonotonicBetween(e, 1, e.size() - 1, 3);
}

TEST(BarPro, PositionsStayWithinZeroAndTheMaximum)
{
    struct Case
    {
        int maximum;
        int forward;
        int back;
        int afterForward;
        int afterBack;
    };
    // For example, {3, 5, 1, 3, 2}: five steps stop at 3, and one step back gives 2. A negative
    // maximum counts as 0, and stepping back from 0 stays at 0.
    const std::vector<Case> cases = {
        {3, 5, 1, 3, 2}, {3, 2, 5, 2, 0}, {0, 4, 0, 0, 0}, {-5, 2, 0, 0, 0}, {100, 0, 3, 0, 0},
    };
    for (const Case &c : cases) {
        TformBarPro::Start(QStringLiteral("x"), c.maximum);
        EXPECT_EQ(TformBarPro::Maximum(), std::max(0, c.maximum));
        for (int i = 0; i < c.forward; ++i)
            TformBarPro::StepIt();
        EXPECT_EQ(TformBarPro::Position(), c.afterForward) << c.maximum;
        for (int i = 0; i < c.back; ++i)
            TformBarPro::StepBack();
        EXPECT_EQ(TformBarPro::Position(), c.afterBack) << c.maximum;
        TformBarPro::Finish();
    }
}

TEST(BarPro, StepsAndFinishWithNothingOpenDoNothing)
{
    ProgressRecorder recorder;
    TformBarPro::StepIt();
    TformBarPro::StepBack();
    TformBarPro::Finish();
    TformBarPro::Start(QStringLiteral("x"), 5);
    TformBarPro::Finish();
    // The events of one Start and Finish; the calls below, made with nothing open, must add none.
    const size_t afterOne = recorder.Events().size();
    TformBarPro::StepIt();
    TformBarPro::Finish();
    EXPECT_EQ(recorder.Events().size(), afterOne);
    EXPECT_EQ(recorder.Events().front(), Shown(QStringLiteral("x"), 5, 0));
    EXPECT_EQ(TformBarPro::Position(), 0);
    EXPECT_EQ(TformBarPro::Depth(), 0);
}

TEST(BarPro, AnInnerProgressGivesWayToTheOuterOneWhenItFinishes)
{
    ProgressRecorder recorder;
    TformBarPro::Start(QStringLiteral("Exterior"), 10);
    TformBarPro::StepIt();
    TformBarPro::StepIt();
    TformBarPro::Start(QStringLiteral("Interior"), 5);
    EXPECT_EQ(TformBarPro::Depth(), 2);
    TformBarPro::StepIt();
    TformBarPro::Finish();
    EXPECT_EQ(TformBarPro::Depth(), 1);
    // The outer level resumes at its own position and maximum, and it is shown again with them.
    EXPECT_EQ(TformBarPro::Position(), 2);
    EXPECT_EQ(TformBarPro::Maximum(), 10);
    TformBarPro::StepIt();
    TformBarPro::Finish();

    std::vector<ProgressEvent> e = recorder.Events();
    // Positions sent on the way are timing-dependent; the opening and closing ones are not.
    std::erase_if(e, [](const ProgressEvent &ev) { return ev.kind == Kind::Position; });
    EXPECT_EQ(e, (std::vector<ProgressEvent>{Shown(QStringLiteral("Exterior"), 10, 0),
                                             Shown(QStringLiteral("Interior"), 5, 0), Closed(),
                                             Shown(QStringLiteral("Exterior"), 10, 2), Closed()}));
    // The outer level's final position, 3, comes just before the last Close.
    EXPECT_EQ(recorder.Events()[recorder.Events().size() - 2], At(3));
}

TEST(BarPro, TheGuardFinishesOnAnExceptionWithWhatWasLeftOpenInside)
{
    ProgressRecorder recorder;
    TformBarPro::Start(QStringLiteral("Fuera"), 4);
    try {
        TBarProGuard guard(QStringLiteral("Guardado"), 5);
        // Left open inside the guard; the guard's ending on the exception closes it as well as its
        // own level.
        TformBarPro::Start(QStringLiteral("Olvidado"), 3);
        throw std::runtime_error("fallo");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(TformBarPro::Depth(), 1);
    EXPECT_EQ(TformBarPro::Maximum(), 4);
    TformBarPro::Finish();
    {
        TBarProGuard guard(QStringLiteral("Normal"), 2);
        TformBarPro::StepIt();
    }
    EXPECT_FALSE(TformBarPro::IsOpen());
    EXPECT_EQ(recorder.Events().back(), Closed());
}

TEST(BarPro, ManyFastStepsReachTheDisplayOnlyNowAndThen)
{
    ProgressRecorder recorder;
    TformBarPro::Start(QStringLiteral("x"), 2000000);
    for (int i = 0; i < 2000000; ++i)
        TformBarPro::StepIt();
    TformBarPro::Finish();
    // Two million steps give fewer than 200 events, yet the last position sent is exact.
    EXPECT_LT(recorder.Events().size(), 200u);
    EXPECT_EQ(recorder.Events()[recorder.Events().size() - 2], At(2000000));
}

TEST(MemoInfo, TheLinesReachTheInstalledMemo)
{
    MemoRecorder memo;
    const QStringList lines = {QStringLiteral("=> 3: uno"), QStringLiteral("dos")};
    ShowInformationMemo(lines);
    ASSERT_EQ(memo.Shown().size(), 1u);
    // The lines arrive in a single call, unchanged.
    EXPECT_EQ(memo.Shown()[0], lines);
}
