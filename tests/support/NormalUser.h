#pragma once

#include <QString>

#include <functional>
#include <string>

namespace vexaldrin::test {

// What a check run as a normal user came to.
struct NormalUserRun
{
    enum class Outcome
    {
        Passed,
        Failed,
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
