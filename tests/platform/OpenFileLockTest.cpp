/*
 * Tests OpenFileLock, which guards a study file with a companion lock file named after it with
 * ".open.lock" added, recording the holder's user, host, pid and start time. The tests cover
 * refusal of a second taker, release on Release, destruction or locking another file, and takeover
 * of a lock file left by a process that is gone. They also check that a file which does not look
 * like a lock file is never overwritten, that locks follow symbolic links, and that a user without
 * write access to the folder still sees the holder. The child-process test only does work when the
 * variable naming the file to lock is set.
 */
#include "platform/OpenFileLock.h"

#include "support/ChildTestProcess.h"
#include "support/FilesOnDisk.h"
#include "support/NormalUser.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using vexaldrin::LockHolder;
using vexaldrin::OpenFileLock;
using vexaldrin::test::ChildTestProcess;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::RunAsNormalUser;
using vexaldrin::test::SharedFolder;
using vexaldrin::test::WriteFileBytes;

namespace {

using Outcome = OpenFileLock::Outcome;

// What the child process prints once it holds the lock.
constexpr char kTakenMark[] = "LOCK-TAKEN";

// Every test file lives under the per-test configuration folder, so tests never touch real user
// data.
QString TestFile(const QString &name)
{
    return vexaldrin::test::TestConfigDir() + QLatin1Char('/') + name;
}

QString OwnUserName()
{
    // Uses the effective user's name, the one the lock records as holder. Gives an empty string if
    // there is no password entry.
    const struct passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Gives readable names for failure messages; "?" covers a value outside the three enumerators.
const char *OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Taken: return "taken";
    case Outcome::HeldElsewhere: return "held elsewhere";
    case Outcome::Unavailable: return "unavailable";
    }
    return "?";
}

// Prints the failed condition to stderr and hands the result back, so checks made inside a
// normal-user run can be combined into the single bool that run returns.
bool Check(bool condition, const char *what)
{
    if (!condition)
        std::fprintf(stderr, "not so: %s\n", what);
    return condition;
}

} // namespace

// Run only as a child of the tests below: holds the lock until its input closes.
TEST(OpenFileLockChildProcess, HoldsTheLockUntilItsInputCloses)
{
    const QString file = qEnvironmentVariable("VEXALDRIN_TEST_LOCKED_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "only runs as a child process";
    OpenFileLock lock;
    // The mark is only signalled after the lock is taken, so the parent knows the file is held
    // once it sees the mark.
    ASSERT_EQ(lock.TryLock(file), Outcome::Taken);
    vexaldrin::test::SignalMarkAndWaitForTheEnd(kTakenMark);
}

TEST(OpenFileLock, ASecondLockOfTheSameFileIsRefusedAndNamesItsHolder)
{
    const QString file = TestFile(QStringLiteral("encuesta.kvt"));
    WriteFileBytes(file, "estudio");
    // The window is widened by a second each way, so a holder time stored at whole-second
    // precision still falls between before and after.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    OpenFileLock first;
    ASSERT_EQ(first.TryLock(file), Outcome::Taken);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.LockedFile(), file);
    EXPECT_EQ(OpenFileLock::LockFileName(file), file + QStringLiteral(".open.lock"));
    EXPECT_TRUE(QFileInfo(file + QStringLiteral(".open.lock")).isFile());

    OpenFileLock second;
    // A second OpenFileLock in the same process is refused too: the lock belongs to an object, not
    // to the process, and the refused object learns the holder from the lock file.
    EXPECT_EQ(second.TryLock(file), Outcome::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    const LockHolder &holder = second.Holder();
    EXPECT_TRUE(holder.Known());
    EXPECT_EQ(holder.user, OwnUserName());
    EXPECT_EQ(holder.host, QSysInfo::machineHostName());
    EXPECT_EQ(holder.pid, qint64(::getpid()));
    EXPECT_GE(holder.since, before);
    EXPECT_LE(holder.since, after);
    // The study itself is never touched.
    EXPECT_EQ(ReadFileBytes(file), QByteArray("estudio"));
}

TEST(OpenFileLock, ReleasingRemovesTheLockFileAndLetsAnotherTakeIt)
{
    const QString file = TestFile(QStringLiteral("encuesta.kvt"));
    const QString lockFile = OpenFileLock::LockFileName(file);
    // Declared outside the inner block, so it outlives first and can show that destroying first
    // frees the file.
    OpenFileLock other;
    {
        OpenFileLock first;
        ASSERT_EQ(first.TryLock(file), Outcome::Taken);
        first.Release();
        EXPECT_FALSE(first.IsHeld());
        EXPECT_EQ(first.LockedFile(), QString());
        EXPECT_FALSE(QFileInfo::exists(lockFile));
        // After a release, the same object can take the file again, and the other object is
        // refused again.
        ASSERT_EQ(first.TryLock(file), Outcome::Taken);
        EXPECT_EQ(other.TryLock(file), Outcome::HeldElsewhere);
    }
    // Released when it goes.
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_EQ(other.TryLock(file), Outcome::Taken);
    // Taking another file lets go of the first.
    EXPECT_EQ(other.TryLock(TestFile(QStringLiteral("otra.kvt"))), Outcome::Taken);
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    OpenFileLock again;
    EXPECT_EQ(again.TryLock(file), Outcome::Taken);
}

// Each case leaves something under the lock file's name before TryLock. Only a lock file in the
// lock's own format, or an empty file, is taken over. A file of other text, a folder or a link
// gives Unavailable and stays as it was.
TEST(OpenFileLock, ALockFileLeftBehindIsTakenOverAndAFileOfTheUsersIsNeverTouched)
{
    const QString file = TestFile(QStringLiteral("encuesta.kvt"));
    const QString lockFile = OpenFileLock::LockFileName(file);
    const QString elsewhere = TestFile(QStringLiteral("apuntes.txt"));
    struct Case
    {
        const char *name;
        std::function<void()> leave; // what lies under the lock file's name
        Outcome outcome;
    };
    const Case cases[] = {
        {"a lock file of a program that died",
         [&] {
             WriteFileBytes(lockFile, "vexaldrin open-file lock\nuser=otro\nhost=lejos\npid=4\n"
                                      "since=2004-03-05T09:07:03Z\n");
         },
         Outcome::Taken},
        {"an empty lock file", [&] { WriteFileBytes(lockFile, ""); }, Outcome::Taken},
        {"a file of the user's", [&] { WriteFileBytes(lockFile, "mis notas"); },
         Outcome::Unavailable},
        {"a folder", [&] { QDir().mkpath(lockFile); }, Outcome::Unavailable},
        {"a link to a file of the user's",
         [&] {
             WriteFileBytes(elsewhere, "");
             QFile::link(elsewhere, lockFile);
         },
         Outcome::Unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        // The bytes are captured before locking, so a case that must not be touched can be
        // compared byte for byte afterwards.
        const QByteArray before = ReadFileBytes(lockFile);
        {
            OpenFileLock lock;
            const Outcome outcome = lock.TryLock(file);
            EXPECT_EQ(outcome, c.outcome) << OutcomeName(outcome);
            // When taken over, a second object must now see this process and user as the holder.
            // That shows the leftover content was replaced with this process's record.
            if (c.outcome == Outcome::Taken) {
                OpenFileLock second;
                ASSERT_EQ(second.TryLock(file), Outcome::HeldElsewhere);
                EXPECT_EQ(second.Holder().pid, qint64(::getpid()));
                EXPECT_EQ(second.Holder().user, OwnUserName());
            }
        }
        if (c.outcome == Outcome::Taken) {
            EXPECT_FALSE(QFileInfo::exists(lockFile));
        } else {
            EXPECT_TRUE(QFileInfo::exists(lockFile) || QFileInfo(lockFile).isSymLink());
            EXPECT_EQ(ReadFileBytes(lockFile), before);
            // The target of the link stays empty, so TryLock did not write through the link.
            EXPECT_EQ(ReadFileBytes(elsewhere), QByteArray());
        }
        // Removes a file or link, then a folder, so each case starts with nothing under the lock
        // file's name.
        QFile::remove(lockFile);
        QDir().rmdir(lockFile);
    }
}

TEST(OpenFileLock, AFileReachedThroughALinkHasTheLockOfTheFileTheLinkLeadsTo)
{
    ASSERT_TRUE(QDir().mkpath(TestFile(QStringLiteral("datos"))));
    const QString real = TestFile(QStringLiteral("datos/real.kvt"));
    const QString link = TestFile(QStringLiteral("enlace.kvt"));
    WriteFileBytes(real, "estudio");
    // The link's target is relative to the folder the link sits in. LockFileName must resolve it,
    // giving a lock file next to the real file and none next to the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("datos/real.kvt"), link));
    EXPECT_EQ(OpenFileLock::LockFileName(link), real + QStringLiteral(".open.lock"));
    OpenFileLock throughLink;
    ASSERT_EQ(throughLink.TryLock(link), Outcome::Taken);
    // Guards accepts the path of the file and the path of a link to it alike, and nothing else.
    EXPECT_TRUE(throughLink.Guards(real));
    EXPECT_TRUE(throughLink.Guards(link));
    EXPECT_FALSE(throughLink.Guards(TestFile(QStringLiteral("otro.kvt"))));
    OpenFileLock direct;
    EXPECT_EQ(direct.TryLock(real), Outcome::HeldElsewhere);
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral(".open.lock")));
}

TEST(OpenFileLock, AnotherProcessHoldsTheLockUntilItEndsHoweverItEnds)
{
    const QString file = TestFile(QStringLiteral("encuesta.kvt"));
    const QString lockFile = OpenFileLock::LockFileName(file);
    struct Case
    {
        const char *name;
        bool killed;
    };
    // Runs the same steps twice, once with the child ending normally and once with it killed.
    for (const Case &c : {Case{"ends normally", false}, Case{"is killed", true}}) {
        SCOPED_TRACE(c.name);
        // Runs this test program again as a child process, with only the child test selected and
        // the file to lock passed through the variable it reads.
        ChildTestProcess child(QStringLiteral("OpenFileLockChildProcess.*"),
                               QStringLiteral("VEXALDRIN_TEST_LOCKED_FILE"), file);
        ASSERT_TRUE(child.WaitForMark(kTakenMark));
        OpenFileLock lock;
        ASSERT_EQ(lock.TryLock(file), Outcome::HeldElsewhere);
        // The refused object names the child's pid as the holder.
        EXPECT_EQ(lock.Holder().pid, child.Pid());
        EXPECT_EQ(lock.Holder().user, OwnUserName());
        if (c.killed) {
            ASSERT_TRUE(child.Kill());
            // The lock went with the process; its lock file stays until the next taker.
            EXPECT_TRUE(QFileInfo::exists(lockFile));
        } else {
            ASSERT_TRUE(child.End());
            EXPECT_FALSE(QFileInfo::exists(lockFile));
        }
        // The object refused earlier can now take the file, whether the child left a lock file
        // behind or not.
        ASSERT_EQ(lock.TryLock(file), Outcome::Taken);
        OpenFileLock mine;
        ASSERT_EQ(mine.TryLock(file), Outcome::HeldElsewhere);
        EXPECT_EQ(mine.Holder().pid, qint64(::getpid()));
        lock.Release();
        EXPECT_FALSE(QFileInfo::exists(lockFile));
    }
}

// The owner takes the lock in a folder shared with a normal user, then the folder's write
// permission is removed. The normal user, running as a child of this process, must still see the
// owner as holder. After the owner releases, that user must get Unavailable, since no lock file
// exists and none can be made.
TEST(OpenFileLock, WhoMayNotWriteTheFolderStillSeesTheLockOfWhoMay)
{
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString file = folder.FilePath(QStringLiteral("encuesta.kvt"));
    WriteFileBytes(file, "estudio");
    OpenFileLock owner;
    ASSERT_EQ(owner.TryLock(file), Outcome::Taken);
    // Mode 0555 removes write permission for everyone, so the normal user cannot create or replace
    // files in the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0555), 0);
    const auto tryAsNormalUser = [&file](Outcome expected) {
        return RunAsNormalUser([&] {
            OpenFileLock lock;
            const Outcome outcome = lock.TryLock(file);
            bool held = Check(outcome == expected, OutcomeName(outcome));
            if (expected == Outcome::HeldElsewhere)
                held &= Check(lock.Holder().pid == qint64(::getppid()), "the holder's process");
            return held;
        });
    };
    NormalUserRun run = tryAsNormalUser(Outcome::HeldElsewhere);
    // Skipped when no normal user can be used, with the reason that run gives.
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
    // Released, its lock file goes with it, and nobody holds the file.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0777), 0);
    owner.Release();
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0555), 0);
    run = tryAsNormalUser(Outcome::Unavailable);
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
    // Leaves the folder writable again so it can be cleaned up.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0777), 0);
}
