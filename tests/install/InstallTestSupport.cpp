/*
 * Implements the helpers shared by the install tests: reading and writing whole files, a set of
 * temporary folders with a matching command line, and reading a default value under the classes
 * root.
 */
#include "InstallTestSupport.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vexaldrin::test {

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Every byte must be written; a short write fails the test.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TInstallFolders::TInstallFolders(const QByteArray &sharedVersion)
{
    // The shared settings file uses CRLF line ends and a [Version] section whose Ver is the given
    // version, which post-install compares against the installed copy.
    WriteWholeFile(source.filePath(QStringLiteral("vexaldrin6.ini")),
                   "[Version]\r\nVer=" + sharedVersion + "\r\n");
}

install::TInstallCommandLine TInstallFolders::CommandLine() const
{
    // Both folders end in a slash, matching what ParseInstallCommandLine produces for them.
    return {source.path() + QLatin1Char('/'), destination.path() + QLatin1Char('/'),
            QStringLiteral("Ana"), QStringLiteral("QUAR")};
}

QString ClassesRootDefault(const QString &key)
{
    // An empty value name reads the key's default value.
    const auto value = SettingsStore::ReadValue(SettingsRoot::ClassesRoot, key, QString());
    return value ? value->text : QStringLiteral("<none>");
}

} // namespace vexaldrin::test
