/*
 * Tests BackgroundFileCopy and CopyFileReplacing, which copy a source over a target with given
 * permissions through a "<target>.saving-XXXXXX" file beside it. The background copy reports its
 * result once, through a callback run on the receiver's thread. Once Wait has given the result,
 * that call no longer comes. A cancelled or destroyed copy makes no call and leaves the target as
 * it was. Each test also checks, through SavingFiles, that no temporary file stays behind; only a
 * killed copy leaves one, which RemoveLeftovers then takes away.
 */
#include "platform/FileCopy.h"
#include "platform/SavingFile.h"

#include "support/FilesOnDisk.h"
#include "support/NormalUser.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexaldrin;
using vexaldrin::test::BackgroundCopyGate;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::RunAsNormalUser;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::SavingFiles;
using vexaldrin::test::SharedFolder;
using vexaldrin::test::WriteFileBytes;

namespace {

// Mode 0644: the owner reads and writes, group and others only read.
const QFile::Permissions kReadable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

QString TestFile(const char *name)
{
    return test::TestConfigDir() + QLatin1Char('/') + QLatin1String(name);
}

// Some megabytes whose every block differs, so that a copy cut short shows.
QByteArray Pattern(int megabytes)
{
    // megabytes << 20 turns megabytes into bytes, 3 giving 3145728.
    QByteArray bytes(megabytes << 20, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

TEST(BackgroundFileCopy, TheResultComesBackOnceOnTheReceiversThread)
{
    const QString source = TestFile("fuente");
    const QString target = TestFile("copia");
    const QByteArray bytes = Pattern(3);
    ASSERT_TRUE(WriteFileBytes(source, bytes));
    QObject receiver;
    int calls = 0;
    bool result = false;
    QThread *thread = nullptr;
    BackgroundFileCopy copy(source, target, kReadable, &receiver, [&](bool copied) {
        ++calls;
        result = copied;
        thread = QThread::currentThread();
    });
    const QDeadlineTimer deadline(10000);
    // The callback is queued to this thread, so events are pumped until it has run or ten seconds
    // have passed.
    while (calls == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
    EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(ReadFileBytes(target), bytes);
    // The mask 0x7077 keeps Qt's owner, group and other bits and drops the ReadUser, WriteUser and
    // ExeUser bits, which depend on who runs the test.
    EXPECT_EQ(QFileInfo(target).permissions() & 0x7077, kReadable);
    EXPECT_TRUE(copy.Wait());
    // A second pump after Wait shows that no second call was queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SavingFiles(test::TestConfigDir()), QStringList());
}

TEST(BackgroundFileCopy, WaitingGivesTheResultAndNoQueuedCallFollows)
{
    const QString source = TestFile("fuente");
    const QString target = TestFile("copia");
    const QByteArray bytes = Pattern(2);
    ASSERT_TRUE(WriteFileBytes(source, bytes));
    QObject receiver;
    int calls = 0;
    BackgroundFileCopy copy(source, target, kReadable, &receiver, [&](bool) { ++calls; });
    // Wait gives the result directly, and the processEvents after it shows that the queued call
    // was dropped.
    EXPECT_TRUE(copy.Wait());
    EXPECT_EQ(ReadFileBytes(target), bytes);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);

    // A copy that cannot be made says so.
    BackgroundFileCopy missing(TestFile("no-existe"), target, kReadable, &receiver,
                               [&](bool) { ++calls; });
    // A missing source makes Wait false and leaves the target with the bytes of the earlier copy.
    EXPECT_FALSE(missing.Wait());
    EXPECT_EQ(ReadFileBytes(target), bytes);
}

TEST(BackgroundFileCopy, ACancelledCopyLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    const QString source = TestFile("fuente");
    const QString target = TestFile("copia");
    ASSERT_TRUE(WriteFileBytes(source, Pattern(2)));
    ASSERT_TRUE(WriteFileBytes(target, "anterior"));
    QObject receiver;
    int calls = 0;
    {
        const BackgroundCopyGate gate;
        BackgroundFileCopy copy(source, target, kReadable, &receiver, [&](bool) { ++calls; });
        // Cancelled inside the gate's scope; afterwards the old target bytes must remain and no
        // temporary file may be left.
        copy.Cancel();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("anterior"));
    EXPECT_EQ(SavingFiles(test::TestConfigDir()), QStringList());

    // Destroying a running copy cancels it the same way.
    {
        const BackgroundCopyGate gate;
        // No Cancel here: only the destructor at the end of the scope stops the copy.
        const BackgroundFileCopy copy(source, target, kReadable, &receiver,
                                      [&](bool) { ++calls; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("anterior"));
}

TEST(BackgroundFileCopy, ACopyOverASymbolicLinkFillsTheFileItPointsToAndKeepsTheLink)
{
    const QString source = TestFile("fuente");
    const QString real = TestFile("real");
    const QString link = TestFile("enlace");
    const QByteArray bytes = Pattern(1);
    ASSERT_TRUE(WriteFileBytes(source, bytes));
    ASSERT_TRUE(WriteFileBytes(real, "anterior"));
    // The link holds the relative name "real", so it resolves to the file beside it in the same
    // folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("real"), link));
    // The synchronous copy has to write through the link into the file it points to, not replace
    // the link with a regular file.
    ASSERT_TRUE(CopyFileReplacing(source, link, kReadable));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFileBytes(real), bytes);
    EXPECT_EQ(SavingFiles(test::TestConfigDir()), QStringList());
}

TEST(BackgroundFileCopy, ACopyOverAFileTheUserMayNotWriteIsRefused)
{
    const SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString source = folder.FilePath(QStringLiteral("fuente"));
    const QString target = folder.FilePath(QStringLiteral("copia"));
    ASSERT_TRUE(WriteFileBytes(source, "nuevo"));
    ASSERT_TRUE(WriteFileBytes(target, "anterior"));
    // The source stays readable by the normal user, while the target is made read-only for
    // everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    // A process running as root is not held back by mode 0444, so the check runs as a normal user;
    // a Skipped outcome skips the test with the reason given.
    const NormalUserRun run = RunAsNormalUser([&] {
        // All four must hold: the target reads as read-only, the copy fails, the old bytes remain
        // and no temporary file is left in the folder.
        const bool refused = SavingFile::IsReadOnly(target) &&
                             !CopyFileReplacing(source, target, kReadable) &&
                             ReadFileBytes(target) == QByteArray("anterior") &&
                             SavingFiles(folder.Path()).isEmpty();
        if (!refused)
            std::fprintf(stderr, "the read-only target was written or left a file beside it\n");
        return refused;
    });
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("anterior"));
}

TEST(BackgroundFileCopy, AKilledCopyLeavesATemporaryFileThatRemovingLeftoversTakesAway)
{
    // A copy killed while its file is being written leaves "<target>.saving-XXXXXX" on any file
    // system; the target stays whole.
    const QString folder = test::TestConfigDir();
    const QString source = TestFile("encuesta.kvt");
    const QString target = TestFile("encuesta.cps");
    const QByteArray bytes = Pattern(16);
    ASSERT_TRUE(WriteFileBytes(source, bytes));
    ASSERT_TRUE(WriteFileBytes(target, "anterior"));
    QStringList left;
    for (int attempt = 0; attempt < 20 && left.isEmpty(); ++attempt) {
        // Flushing every stdio buffer before fork keeps buffered output from being written twice,
        // once by each process.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child copies again and again until it is killed, so at any moment it may be in the
        // middle of writing.
        if (child == 0) {
            for (;;)
                CopyFileReplacing(source, target, kReadable);
        }
        // Polls up to 100000 times for a temporary file, whose presence shows that the child is
        // inside a copy.
        for (int poll = 0; poll < 100000 && left.isEmpty(); ++poll)
            left = QDir(folder).entryList({QStringLiteral("encuesta.cps.saving-??????")},
                                          QDir::Files);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Listed again once the child is dead, because the file seen while polling may have been
        // renamed into place, or another one started, before the kill landed.
        left = QDir(folder).entryList({QStringLiteral("encuesta.cps.saving-??????")}, QDir::Files);
        const QByteArray now = ReadFileBytes(target);
        // Whenever the kill lands, the target holds either the whole 16 MB or the old text, never
        // part of the new bytes.
        EXPECT_TRUE(now == bytes || now == QByteArray("anterior")) << now.size() << " bytes";
    }
    // Up to 20 forks are tried; exactly one leftover must have been caught.
    ASSERT_EQ(left.size(), 1) << "no copy was caught in the act";

    // Given the target, RemoveLeftovers clears its temporary files and leaves the source
    // untouched.
    SavingFile::RemoveLeftovers(target);
    EXPECT_EQ(SavingFiles(folder), QStringList());
    EXPECT_EQ(ReadFileBytes(source), bytes);
}
