// Whose backup copy a ".cps" file is: the record beside it names the very study it was made from
// and the program that made it; without a record, the study's only when no other study of the
// folder has that copy name; and only plain files of the program's are ever the copy or record.

#include "app/BackupCopy.h"
#include "app/StudyFileNames.h"

#include "support/FilesOnDisk.h"
#include "support/NormalUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using vexaldrin::FileMaker;
using vexaldrin::test::EndedProgram;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::WriteFileBytes;

namespace {

// Readable state names for failure messages; "?" covers a value outside the enumerators.
const char *StateName(BackupCopyState state)
{
    switch (state) {
    case BackupCopyState::NoCopyName: return "no copy name";
    case BackupCopyState::None: return "none";
    case BackupCopyState::Leftover: return "left over";
    case BackupCopyState::Mine: return "mine";
    case BackupCopyState::Live: return "a running program's";
    case BackupCopyState::Taken: return "taken";
    }
    return "?";
}

// A program that runs now on this computer, other than this one: this test program's parent
// (the test runner or the shell that started it).
FileMaker RunningProgram()
{
    // The parent's pid stays alive while the test runs and the host is this computer's, so a
    // record naming this maker is expected to read as a running program's (Live), not as this
    // one's.
    FileMaker maker;
    maker.user = QStringLiteral("otro");
    maker.host = QSysInfo::machineHostName();
    maker.pid = qint64(::getppid());
    maker.since = QDateTime::currentDateTimeUtc();
    return maker;
}

FileMaker ProgramOnAnotherComputer()
{
    // This process's own identity with only the host changed: its pid is alive here, yet the case
    // table expects its copy to count as left over.
    FileMaker maker = FileMaker::ThisProcess();
    maker.host = QStringLiteral("otro-equipo");
    return maker;
}

} // namespace

TEST(BackupCopy, AStudyNamedLikeACopyOrLeadingToItHasNoCopy)
{
    QTemporaryDir folder;
    // x.kvt is a link to x.cps, so the study's own copy name is the very file the study leads to.
    const auto path = [&folder](const char *name) { return folder.filePath(QLatin1String(name)); };
    WriteFileBytes(path("x.cps"), "estudio");
    ASSERT_TRUE(QFile::link(path("x.cps"), path("x.kvt")));
    // Only the study extensions may have a copy; a ".cps" name, in any letter case, never does.
    EXPECT_TRUE(MayHaveBackupCopy(path("a.kvt")));
    EXPECT_TRUE(MayHaveBackupCopy(path("a.kvt4")));
    EXPECT_FALSE(MayHaveBackupCopy(path("h.cps")));
    EXPECT_FALSE(MayHaveBackupCopy(path("h.CPS")));
    EXPECT_FALSE(MayHaveBackupCopy(path("x.kvt"))) << "a link to its own copy's name";
    EXPECT_EQ(FindBackupCopy(path("h.cps")).state, BackupCopyState::NoCopyName);
    // When the copy name reaches the study itself, the copy's place counts as taken rather than
    // free.
    EXPECT_EQ(FindBackupCopy(path("x.kvt")).state, BackupCopyState::Taken);
    EXPECT_TRUE(IsBackupCopyOf(path("a.cps"), path("a.kvt")));
    EXPECT_FALSE(IsBackupCopyOf(path("h.cps"), path("h.cps")));
    EXPECT_FALSE(IsBackupCopyOf(path("b.cps"), path("a.kvt")));
}

TEST(BackupCopy, WhatLiesUnderTheCopysNameDecidesWhetherItIsOfferedMadeOrLeftAlone)
{
    // Each case names what is placed beside the study and the state FindBackupCopy must then
    // report.
    struct Case
    {
        const char *name;
        std::function<void(const QString &folder)> leave; // what lies beside "a.kvt"
        BackupCopyState state;
    };
    const auto in = [](const QString &folder, const char *name) {
        return folder + QLatin1Char('/') + QLatin1String(name);
    };
    const auto record = [&](const QString &f, const char *study, const FileMaker &maker) {
        ASSERT_TRUE(RecordBackupCopy(in(f, study), maker));
    };
    // Each case starts from a fresh folder holding only the study "a.kvt" and adds what lies
    // beside it; the copy's name is "a.cps" and a record sits at "a.cps.origen".
    const Case cases[] = {
        {"nothing", [](const QString &) {}, BackupCopyState::None},
        {"a copy without a record, no other study of that copy name",
         [&](const QString &f) { WriteFileBytes(in(f, "a.cps"), "copia"); },
         BackupCopyState::Leftover},
        {"a copy without a record beside another study of the same base name",
         [&](const QString &f) {
             // There is no record, and "a.kvt4" shares the copy name, so the copy cannot be told
             // to be a.kvt's.
             WriteFileBytes(in(f, "a.cps"), "copia");
             WriteFileBytes(in(f, "a.kvt4"), "otro estudio");
         },
         BackupCopyState::Taken},
        {"a copy without a record beside a study whose name differs in letter case",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             // Study names compare without regard to letter case: "a.KVT" counts as another study
             // of the same copy name.
             WriteFileBytes(in(f, "a.KVT"), "otro estudio");
         },
         BackupCopyState::Taken},
        {"a copy without a record beside a link to the study itself",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             // A link back to the study itself is not another study, so the copy stays a.kvt's
             // leftover.
             QFile::link(in(f, "a.kvt"), in(f, "a.kvt4"));
         },
         BackupCopyState::Leftover},
        {"a copy of a program that ended",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             record(f, "a.kvt", EndedProgram());
         },
         BackupCopyState::Leftover},
        {"a copy of a program on another computer",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             record(f, "a.kvt", ProgramOnAnotherComputer());
         },
         BackupCopyState::Leftover},
        {"a copy recorded by an earlier version",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             // A record with this first line and no pid, start or host lines still names a.kvt, so
             // the copy counts as a leftover.
             WriteFileBytes(in(f, "a.cps.origen"), "vexaldrin backup copy of\na.kvt");
         },
         BackupCopyState::Leftover},
        {"a copy this program made",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             record(f, "a.kvt", FileMaker::ThisProcess());
         },
         BackupCopyState::Mine},
        {"a copy of a program that runs",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             record(f, "a.kvt", RunningProgram());
         },
         BackupCopyState::Live},
        {"the record of a running program whose copy is still to come",
         [&](const QString &f) { record(f, "a.kvt", RunningProgram()); }, BackupCopyState::Live},
        {"the record of a program that ended, its copy gone",
         [&](const QString &f) { record(f, "a.kvt", EndedProgram()); }, BackupCopyState::None},
        {"a copy made from another study of the same base name",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             // A record made from "a.kvt4" marks the copy as another study's, whatever its maker.
             record(f, "a.kvt4", EndedProgram());
         },
         BackupCopyState::Taken},
        {"a file of the user's where the record goes",
         [&](const QString &f) { WriteFileBytes(in(f, "a.cps.origen"), "a.kvt"); },
         BackupCopyState::Taken},
        {"a record that names a file elsewhere",
         [&](const QString &f) {
             // Like a file lacking the record's first line, a record whose study path leaves the
             // folder makes the place taken.
             WriteFileBytes(in(f, "a.cps.origen"), "vexaldrin backup copy of\n../a.kvt");
         },
         BackupCopyState::Taken},
        {"a link where the copy goes",
         [&](const QString &f) {
             WriteFileBytes(in(f, "notas.txt"), "mis notas");
             // The link target is relative, so it resolves to notas.txt beside it. Even with an
             // ended maker's record the place is taken, and notas.txt must keep its text after
             // removal.
             QFile::link(QStringLiteral("notas.txt"), in(f, "a.cps"));
             record(f, "a.kvt", EndedProgram());
         },
         BackupCopyState::Taken},
        {"a second name of the study where the copy goes",
         [&](const QString &f) {
             ::link(QFile::encodeName(in(f, "a.kvt")).constData(),
                    QFile::encodeName(in(f, "a.cps")).constData());
         },
         BackupCopyState::Taken},
        {"a folder where the copy goes", [&](const QString &f) { QDir().mkdir(in(f, "a.cps")); },
         BackupCopyState::Taken},
        {"a FIFO where the copy goes",
         [&](const QString &f) { ::mkfifo(QFile::encodeName(in(f, "a.cps")).constData(), 0644); },
         BackupCopyState::Taken},
        {"a link where the record goes",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             WriteFileBytes(in(f, "registro"), "vexaldrin backup copy of\na.kvt");
             // A record reached through a link is not read as the program's, though its text would
             // name a.kvt.
             QFile::link(QStringLiteral("registro"), in(f, "a.cps.origen"));
         },
         BackupCopyState::Taken},
        {"a FIFO where the record goes",
         [&](const QString &f) {
             WriteFileBytes(in(f, "a.cps"), "copia");
             ::mkfifo(QFile::encodeName(in(f, "a.cps.origen")).constData(), 0644);
         },
         BackupCopyState::Taken},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString study = folder.filePath(QStringLiteral("a.kvt"));
        WriteFileBytes(study, "estudio");
        c.leave(folder.path());
        // The folder's entries, links and special files included, taken before removal; only a
        // Mine copy and its record may drop out of this list.
        const QStringList before =
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const TBackupCopyFound found = FindBackupCopy(study);
        EXPECT_EQ(found.state, c.state) << StateName(found.state);
        // The copy's name is reported whatever the state, even when nothing lies there or the
        // place is taken.
        EXPECT_EQ(found.copy, folder.filePath(QStringLiteral("a.cps")));
        // Only what this program made goes; the study itself always stays.
        RemoveBackupCopyOf(study);
        QStringList expected = before;
        if (c.state == BackupCopyState::Mine) {
            expected.removeAll(QStringLiteral("a.cps"));
            expected.removeAll(QStringLiteral("a.cps.origen"));
        }
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            expected);
        EXPECT_EQ(ReadFileBytes(study), QByteArray("estudio"));
        // Only the link case makes notas.txt; in every other case the expected bytes are empty.
        EXPECT_EQ(ReadFileBytes(folder.filePath(QStringLiteral("notas.txt"))),
                  QFileInfo::exists(folder.filePath(QStringLiteral("notas.txt")))
                      ? QByteArray("mis notas")
                      : QByteArray());
    }
}

TEST(BackupCopy, TheRecordNamesTheStudyAndItsMakerAndIsWrittenOnlyAsAPlainFile)
{
    QTemporaryDir folder;
    // The space and the percent sign are stored percent-encoded: "en cuesta%.kvt" becomes
    // "study=en%20cuesta%25.kvt".
    const QString study = folder.filePath(QStringLiteral("en cuesta%.kvt"));
    const QString copy = BackupCopyName(study);
    const QString record = BackupCopyRecordName(copy);
    // Without a maker argument the record names this process, as the Mine result after the copy is
    // written shows.
    ASSERT_TRUE(RecordBackupCopy(study));
    const QByteArray bytes = ReadFileBytes(record);
    const FileMaker self = FileMaker::ThisProcess();
    EXPECT_TRUE(bytes.startsWith("vexaldrin backup copy record\nstudy=en%20cuesta%25.kvt\n"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("\npid=" + QByteArray::number(self.pid) + '\n'));
    EXPECT_TRUE(bytes.contains("\nstarted=" + QByteArray::number(self.started) + '\n'));
    EXPECT_TRUE(bytes.contains("\nhost=" + self.host.toUtf8() + '\n'));
    WriteFileBytes(copy, "copia");
    // With the copy present and this process as maker, the copy reads as this program's own.
    EXPECT_EQ(FindBackupCopy(study).state, BackupCopyState::Mine);

    // A link in the record's place is neither written through nor replaced.
    const QString notes = folder.filePath(QStringLiteral("notas.txt"));
    WriteFileBytes(notes, "mis notas");
    ASSERT_TRUE(QFile::remove(record));
    ASSERT_TRUE(QFile::link(notes, record));
    // Writing the record fails rather than following or replacing the link; the link and the file
    // it points at both stay unchanged.
    EXPECT_FALSE(RecordBackupCopy(study));
    EXPECT_TRUE(QFileInfo(record).isSymLink());
    EXPECT_EQ(ReadFileBytes(notes), QByteArray("mis notas"));
}

TEST(BackupCopy, ForgettingARecordLeavesTheCopyAnyFileOfTheUsersAndARunningProgramsRecordAlone)
{
    QTemporaryDir folder;
    const QString study = folder.filePath(QStringLiteral("a.kvt"));
    const QString copy = folder.filePath(QStringLiteral("a.cps"));
    WriteFileBytes(copy, "copia");
    // The copy exists before its record here; forgetting an ended maker's record deletes only the
    // record.
    ASSERT_TRUE(RecordBackupCopy(study, EndedProgram()));
    EXPECT_FALSE(RunningMakerOfCopy(copy));
    ForgetBackupCopyRecord(copy);
    EXPECT_FALSE(QFileInfo::exists(BackupCopyRecordName(copy)));
    EXPECT_EQ(ReadFileBytes(copy), QByteArray("copia"));

    ASSERT_TRUE(RecordBackupCopy(study, RunningProgram()));
    ASSERT_TRUE(RunningMakerOfCopy(copy));
    EXPECT_EQ(RunningMakerOfCopy(copy)->pid, qint64(::getppid()));
    // A record whose maker still runs is not removed.
    ForgetBackupCopyRecord(copy);
    EXPECT_TRUE(QFileInfo::exists(BackupCopyRecordName(copy)));

    // A file in the record's place that lacks the record's form counts as the user's and stays
    // untouched.
    WriteFileBytes(BackupCopyRecordName(copy), "mis notas");
    ForgetBackupCopyRecord(copy);
    EXPECT_EQ(ReadFileBytes(BackupCopyRecordName(copy)), QByteArray("mis notas"));
}

TEST(BackupCopy, ACopyTakenOverGoesWithItsRecordAndARunningProgramsCopyStays)
{
    QTemporaryDir folder;
    const QString study = folder.filePath(QStringLiteral("a.kvt"));
    const QString copy = folder.filePath(QStringLiteral("a.cps"));
    WriteFileBytes(study, "estudio");
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "its maker runs" : "its maker ended");
        WriteFileBytes(copy, "copia");
        ASSERT_TRUE(RecordBackupCopy(study, running ? RunningProgram() : EndedProgram()));
        // Copy and record go together only when the maker has ended; a running maker's pair stays.
        // The cleanup after the checks lets the next round start empty.
        RemoveTakenOverBackupCopy(FindBackupCopy(study));
        EXPECT_EQ(QFileInfo::exists(copy), running);
        EXPECT_EQ(QFileInfo::exists(BackupCopyRecordName(copy)), running);
        QFile::remove(copy);
        QFile::remove(BackupCopyRecordName(copy));
    }
}

// Another operator who may write the study reads whose copy lies beside it, whatever the umask of
// the one whose program made it.
TEST(BackupCopy, TheRecordMayBeReadByEveryAccountThatMayWriteTheStudy)
{
    // Root is needed to give the study another group and to run a check as a second account.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: runs as root only";
    const vexaldrin::test::SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString study = folder.FilePath(QStringLiteral("encuesta.kvt"));
    ASSERT_TRUE(WriteFileBytes(study, "estudio"));
    // The study's group is the other operator's.
    ASSERT_EQ(::chown(QFile::encodeName(study).constData(), 0, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(study).constData(), 0660), 0);
    // An owner-only umask is in force while the record is made; the test passes only if the other
    // account can still read the record despite it.
    const mode_t mask = ::umask(077);
    const bool recorded = RecordBackupCopy(study, RunningProgram());
    ::umask(mask);
    // The umask is restored before the assertion, so a failure does not leave it set for later
    // tests.
    ASSERT_TRUE(recorded);
    // The lambda runs as a normal account and must see the record and find its maker running.
    const vexaldrin::test::NormalUserRun run = vexaldrin::test::RunAsNormalUser([&] {
        const BackupCopyState state = FindBackupCopy(study).state;
        return vexaldrin::test::Check(state == BackupCopyState::Live, StateName(state));
    });
    // Where no second account can be used, the test is skipped rather than failed.
    if (run.outcome == vexaldrin::test::NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, vexaldrin::test::NormalUserRun::Outcome::Passed) << run.reason;
}
