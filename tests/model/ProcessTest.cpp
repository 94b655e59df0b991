/*
 * Checks RunAndWait. It answers true whenever the program could be started, whatever its exit
 * code, and false at once when it cannot. It blocks until the program ends, and it passes each
 * argument unchanged to a program started with its own folder as working directory.
 */
#include "model/support/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns a marker instead of an empty array when the file is absent, so a missing file and an
// empty file fail differently.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(RunAndWait, TrueWhenTheProgramStarted)
{
    EXPECT_TRUE(RunAndWait(QStringLiteral("/bin/true"), {}));
    // Its exit code does not matter: it was started.
    EXPECT_TRUE(RunAndWait(QStringLiteral("/bin/false"), {}));
}

TEST(RunAndWait, FalseAtOnceWhenTheProgramCannotBeStarted)
{
    QTemporaryDir dir;
    EXPECT_FALSE(RunAndWait(dir.filePath(QStringLiteral("no-such-program")), {}));
    EXPECT_FALSE(RunAndWait(QStringLiteral("vexaldrin-no-such-program"), {}));
    // A path inside an empty temporary folder, a bare name not found on the search path, and an
    // empty string all fail to start.
    EXPECT_FALSE(RunAndWait(QString(), {}));
    // A file that is not executable.
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("text");
    plain.close();
    // A file without execute permission cannot be started either.
    EXPECT_FALSE(RunAndWait(plain.fileName(), {}));
}

TEST(RunAndWait, WaitsUntilTheProgramHasEnded)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // The shell sleeps before writing, so finding the complete file right after the call shows
    // that RunAndWait waited; $0 is the first argument after the -c script.
    ASSERT_TRUE(
        RunAndWait(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 0.2; echo done > \"$0\""), out}));
    EXPECT_EQ(ReadAll(out), QByteArray("done\n"));
}

TEST(RunAndWait, HandsEveryArgumentOverUnchangedAndRunsInTheProgramsFolder)
{
    QTemporaryDir dir;
    const QString programDir = dir.filePath(QStringLiteral("prog dir"));
    ASSERT_TRUE(QDir().mkpath(programDir));
    const QString script = programDir + QStringLiteral("/report.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "out=\"$1\"; shift\n"
                "pwd > \"$out\"\n"
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    const QString marker = dir.filePath(QStringLiteral("injected"));
    // Arguments with spaces, quotes, a shell command and a variable reference, plus an empty one,
    // must each reach the script as one bracketed line. The marker file must not exist afterwards,
    // showing that no shell interpreted the text.
    ASSERT_TRUE(RunAndWait(script, {out, QStringLiteral("a b"), QStringLiteral("\"quoted\""),
                                    QStringLiteral("; touch ") + marker, QStringLiteral("$HOME"),
                                    QString()}));
    // The first line written is the working directory, compared in canonical form; the folder's
    // name contains a space.
    const QByteArray expected = QDir(programDir).canonicalPath().toUtf8() +
                                "\n[a b]\n[\"quoted\"]\n[; touch " + marker.toUtf8() +
                                "]\n[$HOME]\n[]\n";
    EXPECT_EQ(ReadAll(out).toStdString(), expected.toStdString());
    EXPECT_FALSE(QFile::exists(marker));
}
