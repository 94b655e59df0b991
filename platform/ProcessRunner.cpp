// Starting a program, waiting for it to end, and how it ended.

#include "platform/ProcessRunner.h"

#include <QProcess>

namespace vexaldrin {

namespace {

// Runs the program to its end; false when it could not be started.
bool StartAndWait(QProcess &process, const QString &program, const QStringList &arguments,
                  const QString &workingDirectory)
{
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

} // namespace

bool RunProcessAndWait(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory)
{
    QProcess process;
    return StartAndWait(process, program, arguments, workingDirectory);
}

int RunProcessForExitCode(const QString &program, const QStringList &arguments,
                          const QString &workingDirectory)
{
    QProcess process;
    if (!StartAndWait(process, program, arguments, workingDirectory) ||
        process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

} // namespace vexaldrin
