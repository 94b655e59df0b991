/*
 * Reruns this test executable as a child limited by a gtest filter, with one added environment
 * variable and, when running as root, optionally dropped to nobody/nogroup. The parent polls the
 * child's standard output until a mark appears. It then closes the child's stdin so the child ends
 * (End) or kills it. SignalMarkAndWaitForTheEnd is the child's side: it prints the mark and blocks
 * until stdin reaches end of file.
 */
#include "support/ChildTestProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStringList>

#include <iostream>
#include <string>

#include <grp.h>
#include <unistd.h>

namespace vexaldrin::test {

namespace {

constexpr int kWaitMs = 120000;
// The user and group "nobody" on Linux.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

} // namespace

ChildTestProcess::ChildTestProcess(const QString &filter, const QString &name, const QString &value,
                                   bool asNormalUser)
{
    // Groups are dropped before the uid, since nobody could no longer change them; on any failure
    // the child exits with 127 rather than run the test.
    if (asNormalUser && ::geteuid() == 0)
        m_process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
                ::_exit(127);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(name, value);
    m_process.setProcessEnvironment(env);
    // What the child says on its error channel is shown with the parent's; a pipe nobody reads
    // would hold the child up once full.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + filter});
}

ChildTestProcess::~ChildTestProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
}

bool ChildTestProcess::WaitForMark(const QByteArray &mark)
{
    const QDeadlineTimer deadline(kWaitMs);
    // m_output keeps growing across calls, so a mark read earlier still matches.
    while (!m_output.contains(mark)) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(100);
        m_output += m_process.readAllStandardOutput();
    }
    return true;
}

bool ChildTestProcess::End()
{
    // This gives the child's getline loop end of file so it can return.
    m_process.closeWriteChannel();
    return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

bool ChildTestProcess::Kill()
{
    m_process.kill();
    return m_process.waitForFinished(kWaitMs);
}

void SignalMarkAndWaitForTheEnd(const QByteArray &mark)
{
    // The endl flush lets the parent see the mark while this side blocks.
    std::cout << mark.constData() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

} // namespace vexaldrin::test
