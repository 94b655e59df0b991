#include "platform/LockFile.h"

#include "platform/FileIdentity.h"
#include "platform/FolderSync.h"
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

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <new>
#include <sched.h>
#include <thread>

#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using vexaldrin::FileIdentity;
using vexaldrin::FileMaker;
using vexaldrin::LockFile;
using vexaldrin::test::Check;
using vexaldrin::test::ChildTestProcess;
using vexaldrin::test::EndedProgram;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::RunAsNormalUser;
using vexaldrin::test::RunInChildrenAtOnce;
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

// The lock file a program left when it ended.
QByteArray EndedProgramsLockFile()
{
    return QByteArray("vexaldrin lock\n") + EndedProgram().Lines();
}

// Counters that the child processes of a test share with it.
template <class Counters> class SharedCounters
{
public:
    SharedCounters()
        : m_memory(::mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (m_memory != MAP_FAILED)
            new (m_memory) Counters{};
    }
    ~SharedCounters()
    {
        if (m_memory != MAP_FAILED)
            ::munmap(m_memory, sizeof(Counters));
    }
    SharedCounters(const SharedCounters &) = delete;
    SharedCounters &operator=(const SharedCounters &) = delete;

    bool IsValid() const { return m_memory != MAP_FAILED; }
    Counters &operator*() const { return *static_cast<Counters *>(m_memory); }
    Counters *operator->() const { return static_cast<Counters *>(m_memory); }

private:
    void *m_memory;
};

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

// Another operator's program died holding the lock of a study in a shared folder where only a
// file's owner may replace it (the sticky bit): its lock file can be neither written nor
// replaced, and its lock is taken on a descriptor open for reading instead.
TEST(LockFile, InAFolderWhereOnlyAFilesOwnerMayReplaceItAnotherUsersDeadLockIsTakenForReading)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: runs as root only";
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString lockPath = folder.FilePath(QStringLiteral("encuesta.kvt.open.lock"));
    ASSERT_TRUE(WriteFileBytes(lockPath, EndedProgramsLockFile()));
    ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), 0644), 0);
    SetFolderMode(folder.Path(), 01777);
    const QByteArray before = ReadFileBytes(lockPath);
    const NormalUserRun run = RunAsNormalUser([&] {
        LockFile lock;
        const Outcome outcome = lock.TryLock(lockPath);
        bool held = Check(outcome == Outcome::Taken, OutcomeName(outcome)) &&
                    Check(lock.Holds(lockPath), "held");
        // Another program is refused; the lock file still names the dead one, so nobody is
        // named.
        LockFile second;
        held &= Check(second.TryLock(lockPath) == Outcome::HeldElsewhere, "refused") &&
                Check(!second.Holder().Known(), "no holder named");
        lock.Release();
        held &= Check(second.TryLock(lockPath) == Outcome::Taken, "taken once let go");
        return held;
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

// Programs taking and letting go of one lock as fast as they can: never do two hold it at once,
// and none is ever told that no lock can be had (a lock file caught while its holder removes it
// is looked at again).
TEST(LockFile, ALockTakenAndLetGoOfByManyAtOnceIsNeverHeldTwiceNorUnavailable)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    struct Counters
    {
        std::atomic<int> holders;
        std::atomic<int> twice;
        std::atomic<int> unavailable;
        std::atomic<int> taken;
    };
    const SharedCounters<Counters> counters;
    ASSERT_TRUE(counters.IsValid());
    constexpr int kPrograms = 6;
    constexpr int kAttempts = 1500;
    const NormalUserRun run =
        RunInChildrenAtOnce(kPrograms, std::chrono::minutes(3), [&](int) {
            LockFile lock;
            for (int i = 0; i < kAttempts; ++i) {
                const Outcome outcome = lock.TryLock(lockPath);
                if (outcome == Outcome::Unavailable)
                    ++counters->unavailable;
                if (outcome != Outcome::Taken)
                    continue;
                ++counters->taken;
                // A lock whose file bears no name any more is one that the next taker makes
                // anew: held twice as surely as two holders seen at once.
                if (counters->holders.fetch_add(1) != 0 || !lock.Holds(lockPath))
                    ++counters->twice;
                counters->holders.fetch_sub(1);
                lock.Release();
            }
            return true;
        });
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    EXPECT_GT(counters->taken.load(), 0);
    EXPECT_EQ(counters->twice.load(), 0);
    EXPECT_EQ(counters->unavailable.load(), 0);
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

// A program that keeps to no lock puts a file of its own at the lock file's name right after a
// replacement was renamed there: the lock is not held through a name that leads elsewhere, and
// that file is left alone.
TEST(LockFile, AReplacedLockFileIsHeldOnlyWhileItsNameStillLeadsToIt)
{
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString lockPath = folder.FilePath(QStringLiteral("encuesta.kvt.open.lock"));
    const QString notes = folder.FilePath(QStringLiteral("notas.txt"));
    ASSERT_TRUE(WriteFileBytes(lockPath, EndedProgramsLockFile()));
    // Another user's file where the tests run as root; else one this user may not write.
    ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), ::geteuid() == 0 ? 0644 : 0444),
              0);
    const NormalUserRun run = RunAsNormalUser([&] {
        int flushes = 0;
        bool moved = false;
        const vexaldrin::ScopedFolderSyncHook hook([&](const QString &) {
            if (++flushes == 1)
                moved = WriteFileBytes(notes, "mis notas") &&
                        ::rename(QFile::encodeName(notes).constData(),
                                 QFile::encodeName(lockPath).constData()) == 0;
        });
        LockFile lock;
        const Outcome outcome = lock.TryLock(lockPath);
        return Check(moved, "the name taken right after the rename") &&
               Check(outcome == Outcome::Unavailable, OutcomeName(outcome)) &&
               Check(!lock.IsHeld(), "nothing held") &&
               Check(ReadFileBytes(lockPath) == "mis notas", "the other file left alone");
    });
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
}

// Two programs take over the lock of one that died at the same moment: the one refused names
// the one that holds the lock now, never the dead one nor nobody.
TEST(LockFile, TheRefusedOfTwoTakingOverADeadProgramsLockAtOnceNamesTheNewHolder)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WriteFileBytes(lockPath, EndedProgramsLockFile()));
        LockFile first;
        LockFile second;
        Outcome outcomes[2] = {Outcome::Unavailable, Outcome::Unavailable};
        std::latch start(2);
        const auto take = [&](LockFile &lock, Outcome &outcome) {
            start.arrive_and_wait();
            outcome = lock.TryLock(lockPath);
        };
        std::thread a(take, std::ref(first), std::ref(outcomes[0]));
        std::thread b(take, std::ref(second), std::ref(outcomes[1]));
        a.join();
        b.join();
        ASSERT_EQ(int(outcomes[0] == Outcome::Taken) + int(outcomes[1] == Outcome::Taken), 1);
        const LockFile &refused = outcomes[0] == Outcome::Taken ? second : first;
        ASSERT_EQ(outcomes[0] == Outcome::Taken ? outcomes[1] : outcomes[0],
                  Outcome::HeldElsewhere);
        EXPECT_TRUE(refused.Holder().IsThisProcess());
    }
}

// Under a umask that keeps every new file to its maker, a lock file takes the permission bits
// and the group of the file it guards: every account that may write the study may use its lock
// and sees who holds it.
TEST(LockFile, ANewLockFileMayBeUsedByEveryAccountThatMayWriteTheFileItGuards)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: runs as root only";
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString study = folder.FilePath(QStringLiteral("encuesta.kvt"));
    const QString lockPath = study + QStringLiteral(".open.lock");
    ASSERT_TRUE(WriteFileBytes(study, "estudio"));
    // The study's group is the other operator's.
    ASSERT_EQ(::chown(QFile::encodeName(study).constData(), 0, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(study).constData(), 0660), 0);
    const mode_t mask = ::umask(077);
    LockFile lock;
    const Outcome outcome = lock.TryLock(lockPath, study);
    ::umask(mask);
    ASSERT_EQ(outcome, Outcome::Taken);
    EXPECT_EQ(ModeOf(lockPath), mode_t(0660));
    const qint64 holder = ::getpid();
    const NormalUserRun run = RunAsNormalUser([&] {
        LockFile other;
        const Outcome seen = other.TryLock(lockPath, study);
        return Check(seen == Outcome::HeldElsewhere, OutcomeName(seen)) &&
               Check(other.Holder().pid == holder, "the holder named");
    });
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
}

// A program killed while it replaced a lock file left its replacement beside it; the next
// program that takes the lock removes those whose maker has ended, and nothing else.
TEST(LockFile, ReplacementsLeftByProgramsThatEndedGoWhenTheLockIsTakenNext)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    const QString otherLock = TestFile(QStringLiteral("otra.kvt.open.lock"));
    struct Case
    {
        QString name;
        QByteArray bytes;
        bool goes;
    };
    const Case cases[] = {
        {lockPath + QStringLiteral(".new-Ab12Cd"), EndedProgramsLockFile(), true},
        {lockPath + QStringLiteral(".new-zZ9y8x"), QByteArray(), true}, // killed before it wrote
        {lockPath + QStringLiteral(".new-Qq11qq"),
         QByteArray("vexaldrin lock\n") + FileMaker::ThisProcess().Lines(), false},
        {lockPath + QStringLiteral(".new-notas"), EndedProgramsLockFile(), false},
        {lockPath + QStringLiteral(".new-Xy12Zw"), QByteArray("mis notas"), false},
        {otherLock + QStringLiteral(".new-Ab12Cd"), EndedProgramsLockFile(), false},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(WriteFileBytes(c.name, c.bytes));
    LockFile lock;
    ASSERT_EQ(lock.TryLock(lockPath), Outcome::Taken);
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(c.name), !c.goes) << c.name.toStdString();
}

// The moment between opening a lock file and taking its lock: a lock let go of and its file
// removed in that moment (by its holder, or by another taker that made it, took it and let go of
// it) is not held through the file that no name leads to any more; the lock is taken anew.
TEST(LockFile, ALockFileRemovedBetweenItsOpeningAndItsLockIsNotHeld)
{
    const QString lockPath = TestFile(QStringLiteral("encuesta.kvt.open.lock"));
    for (const bool heldBefore : {true, false}) {
        SCOPED_TRACE(heldBefore ? "its holder lets go of it" : "another takes it and lets go");
        LockFile holder;
        if (heldBefore) {
            ASSERT_EQ(holder.TryLock(lockPath), Outcome::Taken);
        }
        int calls = 0;
        const vexaldrin::ScopedLockAttemptHook hook([&](const QString &) {
            if (++calls != 1)
                return;
            if (!heldBefore) {
                // The file just made by the taker below.
                ASSERT_EQ(holder.TryLock(lockPath), Outcome::Taken);
            }
            holder.Release();
        });
        LockFile lock;
        ASSERT_EQ(lock.TryLock(lockPath), Outcome::Taken);
        EXPECT_TRUE(lock.Holds(lockPath));
        EXPECT_TRUE(QFileInfo::exists(lockPath));
        LockFile other;
        EXPECT_EQ(other.TryLock(lockPath), Outcome::HeldElsewhere);
    }
}
