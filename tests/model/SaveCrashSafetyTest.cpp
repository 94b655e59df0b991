// A save that dies half-way (the program killed, the power gone) must never cost the user the
// study already on disk. A child process saves over a study file and is killed with SIGKILL at
// several points of the save; the file must then hold either the previous study or the new one,
// complete, and open.

#include "model/study/Estudi.h"

#include "model/kinds/Variable.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableReal.h"
#include "platform/Progress.h"
#include "platform/SavingFile.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <utility>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A study of some megabytes, so that writing it takes a while; the seed tells two apart.
void BuildStudy(TEstudi &study, int seed)
{
    constexpr int Records = 20000;
    study.SetDescription(QStringLiteral("Versi\u00f3n %1").arg(seed));
    for (int v = 0; v < 30; ++v) {
        const bool numeric = v % 3 != 0;
        const int index = study.AddVariable(QStringLiteral("V%1").arg(v),
                                            numeric ? VarKind::NumMet : VarKind::CatNom);
        if (auto *real = dynamic_cast<TVariableReal *>(study.VariableAt(index))) {
            for (int r = 0; r < Records; ++r)
                real->SetValue(r, (r * 31 + v * 7 + seed) % 1000 / 4.0);
        } else if (auto *integer = dynamic_cast<TVariableEntera *>(study.VariableAt(index))) {
            for (int r = 0; r < Records; ++r)
                integer->SetValue(r, 1 + (r + v + seed) % 300);
        }
    }
}

// Whether the process holds open a file in the folder (a new file being written, named or not
// yet named) whose size lies strictly between 0 and full.
bool PartWrittenFileOpen(pid_t process, const QString &folder, qint64 full)
{
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(process);
    const QStringList fds =
        QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QByteArray prefix = QFile::encodeName(folder + QLatin1Char('/'));
    for (const QString &fd : fds) {
        const QByteArray link = QFile::encodeName(fdFolder + QLatin1Char('/') + fd);
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length <= 0 || !QByteArray(target, length).startsWith(prefix))
            continue;
        struct stat status
        {
        };
        if (::stat(link.constData(), &status) == 0 && status.st_size > 0 && status.st_size < full)
            return true;
    }
    return false;
}

// Stops the process for good at one event of the save's progress, after telling the parent.
class PauseAtProgress final : public vexaldrin::ProgressSink
{
public:
    enum class At
    {
        Show,
        Close
    };
    PauseAtProgress(At at, int fd) : m_at(at), m_fd(fd) {}
    void Show(const QString &, int, int) override
    {
        if (m_at == At::Show)
            Stop();
    }
    void SetPosition(int) override {}
    void Close() override
    {
        if (m_at == At::Close)
            Stop();
    }

private:
    void Stop()
    {
        const char signal = 'p';
        if (::write(m_fd, &signal, 1) != 1)
            ::_exit(3);
        for (;;)
            ::pause();
    }
    At m_at;
    int m_fd;
};

class SaveCrashSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = vexaldrin::test::TestConfigDir() + QStringLiteral("/estudios");
        ASSERT_TRUE(QDir().mkpath(folder));
        path = folder + QStringLiteral("/encuesta.kvt");
        BuildStudy(previous, 1);
        BuildStudy(next, 2);
        ASSERT_TRUE(next.SaveToFile(folder + QStringLiteral("/aparte.kvt"), true));
        nextBytes = ReadAll(folder + QStringLiteral("/aparte.kvt"));
        QFile::remove(folder + QStringLiteral("/aparte.kvt"));
        ASSERT_TRUE(previous.SaveToFile(path, true));
        previousBytes = ReadAll(path);
        ASSERT_NE(previousBytes, nextBytes);
        ASSERT_GT(nextBytes.size(), 1000000);
    }

    // Runs work in a child process, waits for its first signal byte on the pipe (or its end),
    // then kills it. False when the child could not be started.
    bool RunAndKill(const std::function<void(int fd)> &work,
                    const std::function<void(pid_t child)> &beforeKill = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            ::close(fds[0]);
            work(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        if (beforeKill)
            beforeKill(child);
        char signal = 0;
        ssize_t got = 0;
        do
            got = ::read(fds[0], &signal, 1);
        while (got < 0 && errno == EINTR);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        return true;
    }

    // The file holds one of the two studies, whole, and opens.
    void ExpectAWholeStudy(const char *where)
    {
        SCOPED_TRACE(where);
        const QByteArray bytes = ReadAll(path);
        EXPECT_TRUE(bytes == previousBytes || bytes == nextBytes)
            << "the file holds " << bytes.size() << " bytes";
        TEstudi reopened;
        EXPECT_TRUE(reopened.Open(path, true, false));
        EXPECT_EQ(reopened.VariableCount(), 30);
    }

    QString folder;
    QString path;
    TEstudi previous;
    TEstudi next;
    QByteArray previousBytes;
    QByteArray nextBytes;
};

} // namespace

TEST_F(SaveCrashSafety, KilledWhileTheNewFileIsBeingBuiltLeavesThePreviousOne)
{
    for (const PauseAtProgress::At at : {PauseAtProgress::At::Show, PauseAtProgress::At::Close}) {
        ASSERT_TRUE(RunAndKill([&](int fd) {
            PauseAtProgress sink(at, fd);
            const vexaldrin::ScopedProgressSink installed(&sink);
            next.SaveToFile(path, true);
        }));
        EXPECT_EQ(ReadAll(path), previousBytes);
        ExpectAWholeStudy(at == PauseAtProgress::At::Show ? "at the start" : "when built");
    }
}

TEST_F(SaveCrashSafety, KilledWhileTheNewFileIsBeingWrittenLeavesAWholeStudy)
{
    // The child saves the two versions in turn without end; the parent kills it as soon as it
    // sees, among the child's open files, a file in the study's folder that is part-written.
    int caught = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(RunAndKill(
            [&](int) {
                for (int round = 0;; ++round)
                    (round % 2 == 0 ? next : previous).SaveToFile(path, true);
            },
            [&](pid_t child) {
                for (int poll = 0; poll < 100000; ++poll) {
                    if (PartWrittenFileOpen(child, folder, nextBytes.size())) {
                        ::kill(child, SIGKILL);
                        ++caught;
                        return;
                    }
                }
                ::kill(child, SIGKILL);
            }));
        ExpectAWholeStudy("while writing");
    }
    // Not a condition of the test, which holds wherever the kill lands; shown for the record.
    RecordProperty("KilledWhilePartWritten", caught);
}

TEST_F(SaveCrashSafety, KilledAfterASaveKeepsTheNewStudy)
{
    ASSERT_TRUE(RunAndKill([&](int fd) {
        if (next.SaveToFile(path, true)) {
            const char signal = 'd';
            if (::write(fd, &signal, 1) != 1)
                ::_exit(3);
        }
        for (;;)
            ::pause();
    }));
    EXPECT_EQ(ReadAll(path), nextBytes);
    ExpectAWholeStudy("after the save");
}

TEST_F(SaveCrashSafety, SavingAgainAfterAKilledSaveSucceeds)
{
    ASSERT_TRUE(RunAndKill([&](int fd) {
        PauseAtProgress sink(PauseAtProgress::At::Close, fd);
        const vexaldrin::ScopedProgressSink installed(&sink);
        next.SaveToFile(path, true);
    }));
    const vexaldrin::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(next.SaveToFile(path, true));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ReadAll(path), nextBytes);
}

TEST_F(SaveCrashSafety, AKilledSaveLeavesATemporaryFileNamedAfterTheStudyThatTheNextSaveRemoves)
{
    const QString pattern = QStringLiteral("encuesta.kvt.saving-??????");
    ASSERT_TRUE(RunAndKill([&](int fd) {
        PauseAtProgress sink(PauseAtProgress::At::Close, fd);
        const vexaldrin::ScopedProgressSink installed(&sink);
        next.SaveToFile(path, true);
    }));
    EXPECT_EQ(QDir(folder).entryList({pattern}, QDir::Files).size(), 1);

    // Another leftover of this study, and files that are not its leftovers.
    const QString leftover = path + QStringLiteral(".saving-AbC123");
    const QStringList others = {
        path + QStringLiteral(".saving-AbC12"), path + QStringLiteral(".saving-AbC12_"),
        folder + QStringLiteral("/otra.kvt.saving-AbC123"), path + QStringLiteral(".bak")};
    const QStringList planted = QStringList(others) << leftover;
    for (const QString &file : planted) {
        QFile stray(file);
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("resto");
    }

    ASSERT_TRUE(next.SaveToFile(path, true));
    EXPECT_EQ(ReadAll(path), nextBytes);
    // Only the name that is not one of ours is left.
    EXPECT_EQ(QDir(folder).entryList({pattern}, QDir::Files),
              QStringList{QStringLiteral("encuesta.kvt.saving-AbC12_")});
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".saving.lock")));
    for (const QString &file : others)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

TEST_F(SaveCrashSafety, ASaveWhileAnotherRunsWaitsForItThenFailsAndLeavesItsTemporaryFileAlone)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        PauseAtProgress sink(PauseAtProgress::At::Close, fds[1]);
        const vexaldrin::ScopedProgressSink installed(&sink);
        next.SaveToFile(path, true);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Whatever this test finds, the paused save is ended with it.
    bool childEnded = false;
    const auto endChild = [&] {
        if (std::exchange(childEnded, true))
            return;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
    };
    const auto guard = qScopeGuard(endChild);
    char signal = 0;
    ssize_t got = 0;
    do
        got = ::read(fds[0], &signal, 1);
    while (got < 0 && errno == EINTR);
    const QString pattern = QStringLiteral("encuesta.kvt.saving-??????");
    const QStringList running = QDir(folder).entryList({pattern}, QDir::Files);

    bool saved = true;
    {
        // The other save does not end while this one waits.
        const vexaldrin::ScopedSaveLockWait shortWait(std::chrono::milliseconds(200));
        const vexaldrin::test::MessageBoxRecorder boxes;
        saved = previous.SaveToFile(path, true);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Guardar"));
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("No se puede guardar: otro programa está guardando el archivo y "
                                 "no ha terminado\n") +
                      path);
    }
    vexaldrin::SavingFile::RemoveLeftovers(path);
    const QStringList after = QDir(folder).entryList({pattern}, QDir::Files);
    endChild();

    EXPECT_EQ(running.size(), 1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(after, running);
    EXPECT_EQ(ReadAll(path), previousBytes);
    // Once the other save is gone, saving works and its temporary file goes.
    ASSERT_TRUE(next.SaveToFile(path, true));
    EXPECT_EQ(ReadAll(path), nextBytes);
    EXPECT_TRUE(QDir(folder).entryList({pattern}, QDir::Files).isEmpty());
}

TEST_F(SaveCrashSafety, AWriteTheFileSystemRefusesFailsTheSaveNamingTheFileAndLeavesThePreviousOne)
{
    // The file system refuses the new file past 64 KiB.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        vexaldrin::test::MessageBoxRecorder boxes;
        const bool saved = next.SaveToFile(path, true);
        const bool toldTheFile = boxes.Boxes().size() == 1 && boxes.Last().text.endsWith(path);
        const bool noLeftover = QDir(folder)
                                    .entryList({QStringLiteral("encuesta.kvt.saving-*")},
                                               QDir::Files)
                                    .isEmpty();
        ::_exit(!saved && toldTheFile && noLeftover ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(path), previousBytes);
    ExpectAWholeStudy("after the failed write");
}
