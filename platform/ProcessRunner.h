#pragma once

// Running another program with its arguments kept apart, never through a shell.

#include <QString>
#include <QStringList>

namespace vexaldrin {

// Starts a program with its arguments handed over one by one (never joined into a command
// line, never through a shell), in the given working folder (empty: the current one), and
// waits without time limit until it ends. The program reads no input from us; its output goes
// where ours goes. True when the program was started.
bool RunProcessAndWait(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory);

// The same, for a caller that needs to know how the program ended: its exit code, or -1 when it
// could not be started or did not end normally (crashed, killed).
int RunProcessForExitCode(const QString &program, const QStringList &arguments,
                          const QString &workingDirectory);

} // namespace vexaldrin
