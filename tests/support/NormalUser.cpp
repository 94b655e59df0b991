/*
 * Runs test checks in forked child processes, so that a check that blocks, or one that needs fewer
 * rights than root, cannot hold up or mislead the test process. The parent polls each child
 * against a deadline and kills it when time is up. The child's exit code becomes a NormalUserRun:
 * 0 if the check held, 1 if it did not, 77 if it could not drop root. SharedFolder gives such
 * children a folder they may all write.
 */
#include "support/NormalUser.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexaldrin::test {

namespace {

// The user and group "nobody" on Linux.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// The child's exit code when it could not become "nobody".
constexpr int kCannotDrop = 77;

// Waits for the child until `end`, then kills it; false when it had to be killed.
bool WaitForChild(pid_t child, std::chrono::steady_clock::time_point end, int &status)
{
    // Polls every 5 ms without blocking. waitpid gives 0 while the child runs, its pid once it has
    // ended, or -1 on error, and -1 also comes out false.
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended != 0)
        return ended == child;
    ::kill(child, SIGKILL);
    // Reaps the killed child and retries when a signal interrupts the wait, so that no zombie is
    // left.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

} // namespace

NormalUserRun RunInChildWithin(std::chrono::milliseconds limit, const std::function<bool()> &check,
                               bool asNormalUser)
{
    NormalUserRun run;
    // Only root drops to "nobody", because any other user is already bound by file permissions.
    // Flushing stdio before the fork keeps buffered output from being written once by each
    // process.
    const bool dropRoot = asNormalUser && ::geteuid() == 0;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        run.outcome = NormalUserRun::Outcome::Failed;
        run.reason = std::string("no child process: ") + std::strerror(errno);
        return run;
    }
    if (child == 0) {
        // The group list and the group must change before the user, because once the user is no
        // longer root it may not change them. The last test confirms that root was really given
        // up.
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 ||
                         ::setuid(kNobody) != 0 || ::geteuid() == 0))
            ::_exit(kCannotDrop);
        const bool held = check();
        // _exit skips the atexit handlers and static destructors that the child inherited, and it
        // does not flush stdio, so the flush is done by hand.
        std::fflush(nullptr);
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    if (!WaitForChild(child, std::chrono::steady_clock::now() + limit, status)) {
        run.outcome = NormalUserRun::Outcome::Failed;
        run.reason = "the check did not end within its time limit";
        return run;
    }
    // Exit code 77 counts as a skip only when a drop was tried; from a plain check it is a
    // failure.
    if (dropRoot && WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
        run.outcome = NormalUserRun::Outcome::Skipped;
        run.reason = "running as root, which may not become \"nobody\" here: the permission "
                     "check was not made";
        return run;
    }
    run.outcome = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? NormalUserRun::Outcome::Passed
                                                                 : NormalUserRun::Outcome::Failed;
    return run;
}

NormalUserRun RunInChildrenAtOnce(int count, std::chrono::milliseconds limit,
                                  const std::function<bool(int index)> &check)
{
    NormalUserRun run;
    // The children wait on the pipe until it closes: then all start.
    int start[2];
    if (::pipe(start) != 0) {
        run.reason = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    // Each child blocks reading the pipe. The read returns end-of-file only once every write end
    // is closed: each child's own at once, and the parent's after the last fork. So all the checks
    // begin together.
    for (int index = 0; index < count; ++index) {
        const pid_t child = ::fork();
        if (child < 0)
            break;
        if (child == 0) {
            ::close(start[1]);
            char byte = 0;
            while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
            }
            const bool held = check(index);
            std::fflush(nullptr);
            ::_exit(held ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    // A failed fork stops the loop and fails the run without a reason. All the children forked so
    // far share one deadline.
    bool passed = int(children.size()) == count;
    for (const pid_t child : children) {
        int status = 0;
        const bool ended = WaitForChild(child, end, status);
        if (!ended)
            run.reason = "a check did not end within its time limit";
        passed &= ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    run.outcome = passed ? NormalUserRun::Outcome::Passed : NormalUserRun::Outcome::Failed;
    return run;
}

NormalUserRun RunAsNormalUser(const std::function<bool()> &check)
{
    if (::geteuid() != 0) {
        NormalUserRun run;
        run.outcome = check() ? NormalUserRun::Outcome::Passed : NormalUserRun::Outcome::Failed;
        return run;
    }
    return RunInChildWithin(std::chrono::minutes(2), check, true);
}

bool Check(bool condition, const char *what)
{
    if (!condition)
        std::fprintf(stderr, "not so: %s\n", what);
    return condition;
}

SharedFolder::SharedFolder()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vexaldrin-XXXXXX"));
    // mkdtemp gives the folder to its owner alone, so chmod opens it to every user. If mkdtemp or
    // chmod fails, the path stays empty and IsValid gives false.
    if (::mkdtemp(pattern.data()) && ::chmod(pattern.constData(), 0777) == 0)
        m_path = QFile::decodeName(pattern);
}

SharedFolder::~SharedFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

} // namespace vexaldrin::test
