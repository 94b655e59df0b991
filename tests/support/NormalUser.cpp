#include "support/NormalUser.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <grp.h>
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

} // namespace

NormalUserRun RunAsNormalUser(const std::function<bool()> &check)
{
    NormalUserRun run;
    if (::geteuid() != 0) {
        run.outcome = check() ? NormalUserRun::Outcome::Passed : NormalUserRun::Outcome::Failed;
        return run;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        run.outcome = NormalUserRun::Outcome::Skipped;
        run.reason = std::string("running as root and no child process to drop to \"nobody\": ") +
                     std::strerror(errno);
        return run;
    }
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0)
            ::_exit(kCannotDrop);
        const bool held = check();
        std::fflush(nullptr);
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
        run.outcome = NormalUserRun::Outcome::Skipped;
        run.reason = "running as root, which may not become \"nobody\" here: the permission "
                     "check was not made";
        return run;
    }
    run.outcome = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? NormalUserRun::Outcome::Passed
                                                                 : NormalUserRun::Outcome::Failed;
    return run;
}

SharedFolder::SharedFolder()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vexaldrin-XXXXXX"));
    if (::mkdtemp(pattern.data()) && ::chmod(pattern.constData(), 0777) == 0)
        m_path = QFile::decodeName(pattern);
}

SharedFolder::~SharedFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

} // namespace vexaldrin::test
