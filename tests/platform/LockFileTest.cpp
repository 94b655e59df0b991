#include "platform/LockFile.h"

#include "platform/FileIdentity.h"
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

#include <chrono>
#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using vexaldrin::FileIdentity;
using vexaldrin::FileMaker;
using vexaldrin::LockFile;
using vexaldrin::test::Check;
using vexaldrin::test::ChildTestProcess;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::RunAsNormalUser;
using vexaldrin::test::RunInChildWithin;
using vexaldrin::test::SharedFolder;
using vexaldrin::test::WriteFileBytes;

namespace {

using Outcome = LockFile::Outcome;

// What the child process prints once it holds the lock.
constexpr char kTakenMark[] = "LOCK-TAKEN";
// Longer than any of these checks takes; a check that blocks fails when it runs out.
constexpr std::chrono::seconds kTimeLimit(20);

QString TestFile(const QString &name)
{
    return vexaldrin::test::TestConfigDir() + QLatin1Char('/') + name;
}

QString OwnUserName()
{
    const struct passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

const char *OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Taken: return "taken";
    case Outcome::HeldElsewhere: return "held elsewhere";
    case Outcome::Unavailable: return "unavailable";
    }
    return "?";
}

mode_t ModeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

uid_t OwnerOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
}

void SetFolderMode(const QString &folder, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
}

} // namespace

// Run only as a child of the tests below: holds the lock until its input closes.
TEST(LockFileChildProcess, HoldsTheLockUntilItsInputCloses)
{
    const QString lockPath = qEnvironmentVariable("VEXALDRIN_TEST_LOCK_FILE");
    if (lockPath.isEmpty())
        GTEST_SKIP() << "only runs as a child process";
    // The lock file as a first operator's program makes it, whose umask lets others read it only.
    ::umask(022);
    LockFile lock;
    ASSERT_EQ(lock.TryLock(lockPath), Outcome::Taken);
    vexaldrin::test::SignalMarkAndWaitForTheEnd(kTakenMark);
}

TEST(LockFile, ASecondLockOfTheSameFileIsRefusedAndNamesItsHolder)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    LockFile first;
    ASSERT_EQ(first.TryLock(lockPath), Outcome::Taken);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.Path(), lockPath);
    EXPECT_TRUE(first.Holds(lockPath));
    EXPECT_TRUE(ReadFileBytes(lockPath).startsWith("vexaldrin lock\nuser="));

    LockFile second;
    EXPECT_EQ(second.TryLock(lockPath), Outcome::HeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    const FileMaker &holder = second.Holder();
    EXPECT_TRUE(holder.Known());
    EXPECT_EQ(holder.user, OwnUserName());
    EXPECT_EQ(holder.host, QSysInfo::machineHostName());
    EXPECT_EQ(holder.pid, qint64(::getpid()));
    EXPECT_TRUE(holder.IsThisProcess());
    EXPECT_GE(holder.since, before);
    EXPECT_LE(holder.since, after);
}

TEST(LockFile, ReleasingRemovesTheLockFileAndLetsAnotherTakeIt)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    LockFile other;
    {
        LockFile first;
        ASSERT_EQ(first.TryLock(lockPath), Outcome::Taken);
        first.Release();
        EXPECT_FALSE(first.IsHeld());
        EXPECT_EQ(first.Path(), QString());
        EXPECT_FALSE(QFileInfo::exists(lockPath));
        ASSERT_EQ(first.TryLock(lockPath), Outcome::Taken);
        EXPECT_EQ(other.TryLock(lockPath), Outcome::HeldElsewhere);
    }
    // Released when it goes.
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_EQ(other.TryLock(lockPath), Outcome::Taken);
    // Taking another lets go of the first.
    EXPECT_EQ(other.TryLock(TestFile(QStringLiteral("otra.kvt.open.lock"))), Outcome::Taken);
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

TEST(LockFile, NewLockFilesGetThePermissionsTheUmaskGivesEveryFile)
{
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
        const NormalUserRun run = RunInChildWithin(kTimeLimit, [&] {
            ::umask(mask);
            LockFile lock;
            return Check(lock.TryLock(lockPath) == Outcome::Taken, "taken") &&
                   Check(ModeOf(lockPath) == (0666 & ~mask), "mode 0666 less the umask");
        });
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    }
}

TEST(LockFile, ALockFileLeftBehindIsTakenOver)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    struct Case
    {
        const char *name;
        QByteArray left;
    };
    const Case cases[] = {
        {"a lock file of a program that died",
         "vexaldrin lock\nuser=otro\nhost=lejos\npid=4\nstarted=9\nboot=x\n"
         "since=2004-03-05T09:07:03Z\n"},
        {"an empty lock file", ""},
        {"an open-study lock file of an earlier version",
         "vexaldrin open-file lock\nuser=otro\nhost=lejos\npid=4\nsince=2004-03-05T09:07:03Z\n"},
        {"a save or settings lock file of an earlier version", "4\nvexaldrin\nlejos\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(lockPath, c.left);
        {
            LockFile lock;
            ASSERT_EQ(lock.TryLock(lockPath), Outcome::Taken);
            LockFile second;
            ASSERT_EQ(second.TryLock(lockPath), Outcome::HeldElsewhere);
            EXPECT_EQ(second.Holder().pid, qint64(::getpid()));
            EXPECT_EQ(second.Holder().user, OwnUserName());
        }
        EXPECT_FALSE(QFileInfo::exists(lockPath));
    }
}

TEST(LockFile, WhatIsNotALockFileOfOursIsNeverOpenedInAWayThatBlocksWrittenOrRemoved)
{
    const QString folder = TestFile(QStringLiteral("carpeta"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString study = folder + QStringLiteral("/encuesta.kvt");
    const QString lockPath = study + QStringLiteral(".open.lock");
    const QString notes = folder + QStringLiteral("/notas.txt");
    struct Case
    {
        const char *name;
        std::function<bool()> leave; // what lies under the lock file's name
    };
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    const Case cases[] = {
        {"a file of the user's", [&] { return WriteFileBytes(lockPath, "mis notas"); }},
        {"junk", [&] { return WriteFileBytes(lockPath, QByteArray(5000, '\x01')); }},
        {"a folder", [&] { return QDir().mkdir(lockPath); }},
        {"a symbolic link to a file of the user's",
         [&] { return WriteFileBytes(notes, "") && QFile::link(notes, lockPath); }},
        {"a dangling symbolic link",
         [&] { return QFile::link(folder + QStringLiteral("/falta"), lockPath); }},
        {"a FIFO", [&] { return ::mkfifo(encoded(lockPath).constData(), 0666) == 0; }},
        {"a second name of the study",
         [&] { return ::link(encoded(study).constData(), encoded(lockPath).constData()) == 0; }},
        {"a second name of an empty file",
         [&] {
             return WriteFileBytes(notes, "") &&
                    ::link(encoded(notes).constData(), encoded(lockPath).constData()) == 0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteFileBytes(study, "estudio"));
        ASSERT_TRUE(c.leave());
        const FileIdentity before = FileIdentity::OfName(lockPath);
        const QByteArray bytes =
            before.kind == FileIdentity::Kind::Plain ? ReadFileBytes(lockPath) : QByteArray();
        const NormalUserRun run = RunInChildWithin(kTimeLimit, [&] {
            LockFile lock;
            const Outcome outcome = lock.TryLock(lockPath);
            return Check(outcome == Outcome::Unavailable, OutcomeName(outcome));
        });
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
        const FileIdentity after = FileIdentity::OfName(lockPath);
        EXPECT_EQ(after.kind, before.kind);
        EXPECT_EQ(after.inode, before.inode);
        if (before.kind == FileIdentity::Kind::Plain) {
            EXPECT_EQ(ReadFileBytes(lockPath), bytes);
        }
        EXPECT_EQ(ReadFileBytes(study), QByteArray("estudio"));
        EXPECT_EQ(
            QDir(folder)
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter(QStringLiteral(".new-")),
            QStringList());
    }
    // A device too, where this user may make one.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    if (::mknod(encoded(lockPath).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const NormalUserRun run = RunInChildWithin(kTimeLimit, [&] {
            LockFile lock;
            return Check(lock.TryLock(lockPath) == Outcome::Unavailable, "unavailable");
        });
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
        EXPECT_EQ(FileIdentity::OfName(lockPath).kind, FileIdentity::Kind::Other);
    }
}

TEST(LockFile, AnotherProcessHoldsTheLockUntilItEndsHoweverItEnds)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "is killed" : "ends normally");
        ChildTestProcess child(QStringLiteral("LockFileChildProcess.*"),
                               QStringLiteral("VEXALDRIN_TEST_LOCK_FILE"), lockPath);
        ASSERT_TRUE(child.WaitForMark(kTakenMark));
        LockFile lock;
        ASSERT_EQ(lock.TryLock(lockPath), Outcome::HeldElsewhere);
        EXPECT_EQ(lock.Holder().pid, child.Pid());
        EXPECT_EQ(lock.Holder().user, OwnUserName());
        EXPECT_TRUE(lock.Holder().RunningHere());
        // Waiting a while does not make it free.
        EXPECT_EQ(lock.Lock(lockPath, std::chrono::milliseconds(200)), Outcome::HeldElsewhere);
        if (killed) {
            ASSERT_TRUE(child.Kill());
            // The lock went with the process; its lock file stays until the next taker.
            EXPECT_TRUE(QFileInfo::exists(lockPath));
        } else {
            ASSERT_TRUE(child.End());
            EXPECT_FALSE(QFileInfo::exists(lockPath));
        }
        ASSERT_EQ(lock.TryLock(lockPath), Outcome::Taken);
        LockFile mine;
        ASSERT_EQ(mine.TryLock(lockPath), Outcome::HeldElsewhere);
        EXPECT_EQ(mine.Holder().pid, qint64(::getpid()));
        lock.Release();
        EXPECT_FALSE(QFileInfo::exists(lockPath));
    }
}

// Two operators of a shared folder: the first one's lock file may be read but not written by the
// second (another user's file, mode 0644; where the tests do not run as root, a file of mode
// 0444). While the first program runs, the second sees its lock; once it died, the second takes
// its lock file over.
TEST(LockFile, ALockFileTheUserMayNotWriteIsSeenWhileItsProgramRunsAndTakenOverOnceItDied)
{
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString lockPath = folder.FilePath(QStringLiteral("encuesta.kvt.open.lock"));
    const bool root = ::geteuid() == 0;
    {
        // Alive.
        ChildTestProcess first(QStringLiteral("LockFileChildProcess.*"),
                               QStringLiteral("VEXALDRIN_TEST_LOCK_FILE"), lockPath);
        ASSERT_TRUE(first.WaitForMark(kTakenMark));
        if (!root) {
            ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), 0444), 0);
        }
        const qint64 firstPid = first.Pid();
        const NormalUserRun run = RunAsNormalUser([&] {
            LockFile lock;
            const Outcome outcome = lock.TryLock(lockPath);
            return Check(outcome == Outcome::HeldElsewhere, OutcomeName(outcome)) &&
                   Check(lock.Holder().pid == firstPid, "the first program named");
        });
        if (run.outcome == NormalUserRun::Outcome::Skipped)
            GTEST_SKIP() << run.reason;
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
        // Dead.
        ASSERT_TRUE(first.Kill());
    }
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    EXPECT_EQ(ModeOf(lockPath), root ? mode_t(0644) : mode_t(0444));
    const NormalUserRun run = RunAsNormalUser([&] {
        ::umask(002);
        LockFile lock;
        const Outcome outcome = lock.TryLock(lockPath);
        bool held = Check(outcome == Outcome::Taken, OutcomeName(outcome)) &&
                    Check(OwnerOf(lockPath) == ::geteuid(), "a lock file of this user's now") &&
                    Check(ModeOf(lockPath) == 0664, "the mode the umask gives");
        LockFile second;
        held &= Check(second.TryLock(lockPath) == Outcome::HeldElsewhere, "held") &&
                Check(second.Holder().pid == qint64(::getpid()), "this program named");
        lock.Release();
        held &= Check(!QFileInfo::exists(lockPath), "removed when released");
        return held;
    });
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(LockFile, InAFolderWhereOnlyAFilesOwnerMayReplaceItAnotherUsersLockFileGivesNoLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: runs as root only";
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString lockPath = folder.FilePath(QStringLiteral("encuesta.kvt.open.lock"));
    ASSERT_TRUE(WriteFileBytes(lockPath, "vexaldrin lock\nuser=root\npid=4\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), 0644), 0);
    SetFolderMode(folder.Path(), 01777);
    const QByteArray before = ReadFileBytes(lockPath);
    const NormalUserRun run = RunAsNormalUser([&] {
        LockFile lock;
        const Outcome outcome = lock.TryLock(lockPath);
        return Check(outcome == Outcome::Unavailable, OutcomeName(outcome));
    });
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    EXPECT_EQ(ReadFileBytes(lockPath), before);
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("encuesta.kvt.open.lock")});
    SetFolderMode(folder.Path(), 0777);
}

TEST(LockFile, WhoMayNotWriteTheFolderStillSeesTheLockOfWhoMay)
{
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString lockPath = folder.FilePath(QStringLiteral("encuesta.kvt.open.lock"));
    LockFile owner;
    ASSERT_EQ(owner.TryLock(lockPath), Outcome::Taken);
    const qint64 ownerPid = ::getpid();
    SetFolderMode(folder.Path(), 0555);
    const auto tryAsNormalUser = [&lockPath, ownerPid](Outcome expected) {
        return RunAsNormalUser([&] {
            LockFile lock;
            const Outcome outcome = lock.TryLock(lockPath);
            bool held = Check(outcome == expected, OutcomeName(outcome));
            if (expected == Outcome::HeldElsewhere)
                held &= Check(lock.Holder().pid == ownerPid, "the holder's process");
            return held;
        });
    };
    NormalUserRun run = tryAsNormalUser(Outcome::HeldElsewhere);
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
    // Released, its lock file goes with it, and nobody holds the file.
    SetFolderMode(folder.Path(), 0777);
    owner.Release();
    SetFolderMode(folder.Path(), 0555);
    run = tryAsNormalUser(Outcome::Unavailable);
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
    SetFolderMode(folder.Path(), 0777);
}
