#pragma once

#include "install/InstallCommandLine.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vexaldrin::test {

// Whole file contents; empty when it cannot be read.
QByteArray ReadWholeFile(const QString &path);
// Writes a file, creating its folder; fails the test when it cannot.
void WriteWholeFile(const QString &path, const QByteArray &bytes);

// A source folder holding the shared settings file of the given version, a destination folder
// and a desktop data folder, as the installer would leave them.
struct TInstallFolders
{
    explicit TInstallFolders(const QByteArray &sharedVersion = "6.0");

    QTemporaryDir source;
    QTemporaryDir destination;
    QTemporaryDir desktopData;

    install::TInstallCommandLine CommandLine() const;
};

// The default value of a key of HKEY_CLASSES_ROOT; "<none>" when the key or value is missing.
QString ClassesRootDefault(const QString &key);

} // namespace vexaldrin::test
