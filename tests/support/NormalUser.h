#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace vexaldrin::test {

// What a check run as a normal user, or in a child process, came to.
struct NormalUserRun
{
    enum class Outcome
    {
        Passed,
        Failed, // `reason` says why when the check did not end by itself
        Skipped // root could not give up its powers here; `reason` says why
    };
    Outcome outcome = Outcome::Failed;
    std::string reason;
};

// Runs `check` as a user whom file permissions bind, so that a permission test means what it
// says: as root (root writes any file), in a child process that became the user "nobody"; as
// any other user, in this process. `check` reports its own findings on stderr and gives true
// when all held.
NormalUserRun RunAsNormalUser(const std::function<bool()> &check);

// Runs `check` in a child process (a fork of this one) that is killed when it has not ended
// within `limit`, so that a check that could block (a FIFO, a lock) fails instead of holding up
// the tests. With `asNormalUser`, the child first becomes "nobody" when this process runs as
// root (as RunAsNormalUser does). `check` reports its own findings on stderr.
NormalUserRun RunInChildWithin(std::chrono::milliseconds limit, const std::function<bool()> &check,
                               bool asNormalUser = false);

// Runs `check` in `count` child processes (forks of this one) that start it at the same moment,
// each given its index; a child that has not ended within `limit` is killed and fails. Passed
// when every child's check held.
NormalUserRun RunInChildrenAtOnce(int count, std::chrono::milliseconds limit,
                                  const std::function<bool(int index)> &check);

// Prints what was not so, for a check run in a child; gives the condition.
bool Check(bool condition, const char *what);

// A new folder that every user may write in (a test's own folder is closed to other users),
// removed with its files at the end.
class SharedFolder
{
public:
    SharedFolder();
    ~SharedFolder();
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    const QString &Path() const { return m_path; }
    QString FilePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

} // namespace vexaldrin::test
