#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace vexaldrin::test {

// This test program started again as a second process, running only the tests `filter` names,
// with one more environment variable (`name` = `value`) that tells its test what to do. The child
// test prints a mark when it is ready and holds on until its input closes. With `asNormalUser`,
// the child runs as a user whom file permissions bind: "nobody" when this process runs as root.
class ChildTestProcess
{
public:
    ChildTestProcess(const QString &filter, const QString &name, const QString &value,
                     bool asNormalUser = false);
    // Kills a child still running.
    ~ChildTestProcess();
    ChildTestProcess(const ChildTestProcess &) = delete;
    ChildTestProcess &operator=(const ChildTestProcess &) = delete;

    // Waits until the child has printed the mark; false when it ended or a minute went by first.
    bool WaitForMark(const QByteArray &mark);
    qint64 Pid() const { return m_process.processId(); }
    // Closes the child's input, as the end of its work, and waits for it to end: true when it
    // ended normally with 0 (its test passed).
    bool End();
    // Ends the child at once, as a crash or a power cut would.
    bool Kill();

private:
    QProcess m_process;
    QByteArray m_output;
};

// In the child: prints the mark for WaitForMark, then waits until the parent closes the input.
void SignalMarkAndWaitForTheEnd(const QByteArray &mark);

} // namespace vexaldrin::test
