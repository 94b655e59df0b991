// The desktop program started as the user starts it, from a folder of the user's, with a
// settings folder named relative to it.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgramStart, ARelativeSettingsFolderIsTheOneBesideWhereTheProgramWasStarted)
{
    QTemporaryDir started;
    QTemporaryDir programFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEXALDRIN_CONFIG_DIR"), QStringLiteral("cfg"));
    environment.insert(QStringLiteral("VEXALDRIN_INSTALL_DIR"), programFolder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The first start writes the settings of a first run (the language among them).
    const QString expected = started.filePath(QStringLiteral("cfg/HKEY_LOCAL_MACHINE.reg"));
    const QString inProgramFolder =
        programFolder.filePath(QStringLiteral("cfg/HKEY_LOCAL_MACHINE.reg"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(started.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VEXALDRIN_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(30000));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && program.state() == QProcess::Running &&
           !QFileInfo::exists(expected) && !QFileInfo::exists(inProgramFolder))
        QTest::qWait(50);
    // Time for anything else the start writes.
    QTest::qWait(500);
    program.kill();
    program.waitForFinished(30000);

    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(QFileInfo::exists(inProgramFolder));
    EXPECT_FALSE(QFileInfo::exists(programFolder.filePath(QStringLiteral("cfg"))));
}

} // namespace
