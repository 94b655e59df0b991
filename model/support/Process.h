#pragma once

// Running another program and waiting for it.

#include <QString>
#include <QStringList>

// Starts the program file with its arguments, in the program file's own folder, and waits
// until it ends. True when the program was started; false at once when it could not be.
bool RunAndWait(const QString &programFile, const QStringList &arguments);
