#include "app/RecentFiles.h"

#include "support/NormalUser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

using vexaldrin::test::NormalUserRun;
using vexaldrin::test::RunInChildrenAtOnce;

// Two programs of one user adding to the recent list at the same moment: the list is read,
// changed and written in one go, so no entry either adds is lost.
TEST(RecentFiles, TwoProgramsAddingAtOnceLoseNoEntry)
{
    constexpr int kPrograms = 2;
    constexpr int kAdded = 4; // 2 x 4 entries: all fit in the list
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString prefix = QStringLiteral("/datos/ronda%1/").arg(round);
        const NormalUserRun run =
            RunInChildrenAtOnce(kPrograms, std::chrono::minutes(2), [&](int program) {
                TRecentFiles recent;
                bool kept = true;
                for (int i = 0; i < kAdded; ++i)
                    kept &= recent.Add(prefix + QStringLiteral("p%1-%2.kvt").arg(program).arg(i));
                return kept;
            });
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
        const QStringList entries = TRecentFiles::Entries();
        for (int program = 0; program < kPrograms; ++program) {
            for (int i = 0; i < kAdded; ++i) {
                const QString name = prefix + QStringLiteral("p%1-%2.kvt").arg(program).arg(i);
                EXPECT_EQ(entries.count(name), 1) << name.toStdString();
            }
        }
    }
}
