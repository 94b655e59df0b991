#include "platform/SavingFile.h"

#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/FolderSync.h"
#include "support/ChildTestProcess.h"
#include "support/FilesOnDisk.h"
#include "support/NormalUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vexaldrin::FileIdentity;
using vexaldrin::LinkPolicy;
using vexaldrin::SavingFile;
using vexaldrin::test::Check;
using vexaldrin::test::ChildTestProcess;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::RunInChildWithin;
using vexaldrin::test::SavingFiles;
using vexaldrin::test::WriteFileBytes;

namespace {

// What the child prints once its save has its temporary file.
constexpr char kSavingMark[] = "SAVING";
constexpr std::chrono::seconds kTimeLimit(20);

class SavingFileLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(WriteFileBytes(target, "anterior"));
        ASSERT_TRUE(WriteFileBytes(leftover, "resto"));
    }

    static bool Save(const QString &path, const QByteArray &bytes,
                     LinkPolicy links = LinkPolicy::Follow)
    {
        SavingFile file(path, links);
        return file.open() && file.write(bytes) == bytes.size() && file.commit();
    }

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("estudio.kvt"));
    const QString leftover = target + QStringLiteral(".saving-AbC123");
    const QString lockFile = target + QStringLiteral(".saving.lock");
};

// The other program's save: "<file>|hold" keeps its temporary file open until its input
// closes, then puts it in place; "<file>|<n>ms" puts it in place after n milliseconds.
class OtherSave : public ChildTestProcess
{
public:
    OtherSave(const QString &file, const QString &how)
        : ChildTestProcess(QStringLiteral("SavingFileChildProcess.*"),
                           QStringLiteral("VEXALDRIN_TEST_OTHER_SAVE"), file + '|' + how)
    {
    }
};

} // namespace

// Run only as the other program of the tests below.
TEST(SavingFileChildProcess, SavesTheFileAsTheParentSays)
{
    const QStringList what = qEnvironmentVariable("VEXALDRIN_TEST_OTHER_SAVE").split('|');
    if (what.size() != 2)
        GTEST_SKIP() << "only runs as a child process";
    SavingFile file(what.at(0));
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(QByteArray("del otro programa")), 17);
    if (what.at(1) == QStringLiteral("hold")) {
        vexaldrin::test::SignalMarkAndWaitForTheEnd(kSavingMark);
    } else {
        std::printf("%s\n", kSavingMark);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(what.at(1).chopped(2).toInt()));
    }
    ASSERT_TRUE(file.commit());
}

TEST_F(SavingFileLock, ALockFileThatNoSaveHoldsStopsNothingAndGoesWithTheSave)
{
    // Left by a save of an earlier version that was killed, naming a process that runs (as a
    // reused process number does).
    ASSERT_TRUE(WriteFileBytes(lockFile, QByteArray::number(qint64(::getpid())) + '\n' +
                                             QCoreApplication::applicationName().toUtf8() + '\n' +
                                             QSysInfo::machineHostName().toUtf8() + '\n'));
    SavingFile::RemoveLeftovers(target);
    EXPECT_FALSE(QFile::exists(leftover));

    ASSERT_TRUE(WriteFileBytes(leftover, "resto"));
    SavingFile file(target);
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(ReadFileBytes(lockFile).startsWith("vexaldrin lock\n")) << "held while it runs";
    ASSERT_EQ(file.write(QByteArray("nuevo")), 5);
    ASSERT_TRUE(file.commit());
    EXPECT_FALSE(QFile::exists(lockFile));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("nuevo"));
}

TEST_F(SavingFileLock, ASaveWaitsForTheSaveRunningElsewhereAndFailsWhenItDoesNotEndInTime)
{
    const vexaldrin::ScopedSaveLockWait shortWait(std::chrono::milliseconds(300));
    OtherSave other(target, QStringLiteral("hold"));
    ASSERT_TRUE(other.WaitForMark(kSavingMark));
    // Its temporary file and its save lock.
    const QStringList running = SavingFiles(dir.path());
    ASSERT_EQ(running.size(), 2) << running.join(' ').toStdString();
    {
        SavingFile file(target);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.failure(), SavingFile::Failure::Busy);
    }
    EXPECT_EQ(SavingFiles(dir.path()), running);
    // A leftover goes; the temporary file being written elsewhere stays.
    ASSERT_TRUE(WriteFileBytes(leftover, "resto"));
    SavingFile::RemoveLeftovers(target);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(SavingFiles(dir.path()), running);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("anterior"));

    ASSERT_TRUE(other.End());
    EXPECT_EQ(ReadFileBytes(target), QByteArray("del otro programa"));
    EXPECT_TRUE(Save(target, "nuevo"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("nuevo"));
    EXPECT_EQ(SavingFiles(dir.path()), QStringList());
}

TEST_F(SavingFileLock, TwoSavesRacingForTheSaveLockTakeTurns)
{
    // The other save holds the lock for a while and then puts its file in place: ours, waiting
    // for it, comes after and is the one that stays.
    OtherSave other(target, QStringLiteral("400ms"));
    ASSERT_TRUE(other.WaitForMark(kSavingMark));
    EXPECT_TRUE(Save(target, "nuevo"));
    ASSERT_TRUE(other.End());
    EXPECT_EQ(ReadFileBytes(target), QByteArray("nuevo"));
    EXPECT_EQ(SavingFiles(dir.path()), QStringList());
}

TEST_F(SavingFileLock, ALargeFileWrittenInPiecesArrivesWhole)
{
    QByteArray bytes(40 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 7);
    SavingFile file(target);
    ASSERT_TRUE(file.open());
    for (qsizetype at = 0; at < bytes.size(); at += 3 << 20)
        ASSERT_EQ(
            file.write(bytes.constData() + at, std::min<qsizetype>(3 << 20, bytes.size() - at)),
            std::min<qsizetype>(3 << 20, bytes.size() - at));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(ReadFileBytes(target) == bytes);
}

// Whatever lies at the save lock's name that is no lock file of ours is never opened in a way
// that blocks, never written and never removed; the save goes on without the lock.
TEST_F(SavingFileLock, WhatIsNotALockFileAtTheSaveLocksNameIsLeftAloneAndTheSaveGoesOn)
{
    const QString study = dir.filePath(QStringLiteral("otro.kvt"));
    const QString notes = dir.filePath(QStringLiteral("notas.txt"));
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    struct Case
    {
        const char *name;
        std::function<bool()> leave;
    };
    const Case cases[] = {
        {"a folder", [&] { return QDir().mkdir(lockFile); }},
        {"a FIFO", [&] { return ::mkfifo(encoded(lockFile).constData(), 0666) == 0; }},
        {"a link to a file of the user's",
         [&] { return WriteFileBytes(notes, "mis notas") && QFile::link(notes, lockFile); }},
        {"a second name of a study",
         [&] {
             return WriteFileBytes(study, "estudio de valor") &&
                    ::link(encoded(study).constData(), encoded(lockFile).constData()) == 0;
         }},
        {"junk", [&] { return WriteFileBytes(lockFile, QByteArray(5000, 'x')); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.leave());
        const FileIdentity before = FileIdentity::OfName(lockFile);
        // Read here only when plain: a FIFO would hold this test up.
        const QByteArray bytes =
            before.kind == FileIdentity::Kind::Plain ? ReadFileBytes(lockFile) : QByteArray();
        ASSERT_TRUE(WriteFileBytes(leftover, "resto"));
        const NormalUserRun run = RunInChildWithin(kTimeLimit, [&] {
            return Check(Save(target, "nuevo"), "saved") &&
                   Check(ReadFileBytes(target) == "nuevo", "the new bytes in place");
        });
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
        const FileIdentity after = FileIdentity::OfName(lockFile);
        EXPECT_EQ(after.kind, before.kind);
        EXPECT_EQ(after.inode, before.inode);
        if (before.kind == FileIdentity::Kind::Plain) {
            EXPECT_EQ(ReadFileBytes(lockFile), bytes);
        }
        if (QFileInfo::exists(study)) {
            EXPECT_EQ(ReadFileBytes(study), QByteArray("estudio de valor"));
        }
        if (QFileInfo::exists(notes)) {
            EXPECT_EQ(ReadFileBytes(notes), QByteArray("mis notas"));
        }
        // Each temporary file has a lock of its own: the leftover goes without the save lock.
        EXPECT_FALSE(QFile::exists(leftover));
        QDir(lockFile).removeRecursively();
        QFile::remove(lockFile);
        QFile::remove(study);
        QFile::remove(notes);
    }
}

TEST_F(SavingFileLock, AFileOfTheProgramsOwnIsWrittenUnderItsOwnNameOnly)
{
    const QString copy = dir.filePath(QStringLiteral("estudio.cps"));
    const QString notes = dir.filePath(QStringLiteral("notas.txt"));
    ASSERT_TRUE(WriteFileBytes(notes, "mis notas"));
    ASSERT_TRUE(QFile::link(QStringLiteral("notas.txt"), copy));
    {
        SavingFile file(copy, LinkPolicy::OwnFile);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.failure(), SavingFile::Failure::NotOwnFile);
    }
    EXPECT_FALSE(vexaldrin::CopyFileReplacing(target, copy, QFile::ReadOwner | QFile::WriteOwner,
                                              nullptr, LinkPolicy::Follow, LinkPolicy::OwnFile));
    // Nor read through a link.
    EXPECT_FALSE(vexaldrin::CopyFileReplacing(copy, target, QFile::ReadOwner | QFile::WriteOwner,
                                              nullptr, LinkPolicy::OwnFile, LinkPolicy::Follow));
    EXPECT_TRUE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(ReadFileBytes(notes), QByteArray("mis notas"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("anterior"));
    // A plain file there, or nothing, is written.
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_TRUE(Save(copy, "copia", LinkPolicy::OwnFile));
    EXPECT_TRUE(Save(copy, "copia 2", LinkPolicy::OwnFile));
    EXPECT_EQ(ReadFileBytes(copy), QByteArray("copia 2"));
    // Followed, the link's file is written and the link stays.
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_TRUE(QFile::link(QStringLiteral("notas.txt"), copy));
    EXPECT_TRUE(Save(copy, "a traves", LinkPolicy::Follow));
    EXPECT_TRUE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(ReadFileBytes(notes), QByteArray("a traves"));
}

// Another operator's backup copy in a shared folder, which this user may not write: the
// program's own file is replaced as the folder allows; a study of that kind is refused.
TEST(SavingFileShared, AFileOfTheProgramsOwnThatTheUserMayNotWriteIsReplacedAStudyIsNot)
{
    const vexaldrin::test::SharedFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const QString copy = folder.FilePath(QStringLiteral("estudio.cps"));
    const QString study = folder.FilePath(QStringLiteral("estudio.kvt"));
    for (const QString &file : {copy, study}) {
        ASSERT_TRUE(WriteFileBytes(file, "del otro operador"));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    }
    const NormalUserRun run = vexaldrin::test::RunAsNormalUser([&] {
        SavingFile own(copy, LinkPolicy::OwnFile);
        bool held = Check(own.open(), "the copy opened") &&
                    Check(own.write(QByteArray("mia")) == 3 && own.commit(), "and replaced");
        SavingFile other(study);
        held &= Check(!other.open() && other.failure() == SavingFile::Failure::ReadOnly,
                      "the study refused");
        return held;
    });
    if (run.outcome == NormalUserRun::Outcome::Skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    EXPECT_EQ(ReadFileBytes(copy), QByteArray("mia"));
    EXPECT_EQ(ReadFileBytes(study), QByteArray("del otro operador"));
}

TEST(SavingFileNames, AFileWhoseNameFitsIsSavedWhateverTheLengthOfItsSideFilesNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int length : {242, 245, 250, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('e')) + QStringLiteral(".kvt");
        const QString file = dir.filePath(name);
        ASSERT_TRUE(WriteFileBytes(file, "anterior"));
        const QString temporaryPrefix = SavingFile::TemporaryPrefix(file);
        ASSERT_TRUE(WriteFileBytes(temporaryPrefix + QStringLiteral("AbC123"), "resto"));
        SavingFile saving(file);
        ASSERT_TRUE(saving.open());
        EXPECT_TRUE(QFile::exists(SavingFile::SaveLockFileName(file)));
        ASSERT_EQ(saving.write(QByteArray("nuevo")), 5);
        ASSERT_TRUE(saving.commit());
        EXPECT_EQ(ReadFileBytes(file), QByteArray("nuevo"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        EXPECT_LE(
            QFile::encodeName(QFileInfo(SavingFile::SaveLockFileName(file)).fileName()).size(),
            255);
        QFile::remove(file);
    }
    // A name that does not fit itself says so.
    SavingFile tooLong(dir.filePath(QString(252, QLatin1Char('e')) + QStringLiteral(".kvt")));
    EXPECT_FALSE(tooLong.open());
    EXPECT_EQ(tooLong.failure(), SavingFile::Failure::NameTooLong);
}

// A power cut right after a save must not bring the old file back: the folder that holds the
// file is flushed once the new file bears its name, for a save, a copy and a file reached by a
// link (whose folder is the one the link leads to).
TEST(SavingFileFolder, TheFolderIsFlushedOnceTheNewFileBearsItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("datos")));
    const QString folder = dir.filePath(QStringLiteral("datos"));
    const QString target = folder + QStringLiteral("/estudio.kvt");
    const QString source = dir.filePath(QStringLiteral("origen.kvt"));
    const QString link = dir.filePath(QStringLiteral("enlace.kvt"));
    ASSERT_TRUE(WriteFileBytes(source, "copiado"));
    ASSERT_TRUE(QFile::link(target, link));
    struct Case
    {
        const char *name;
        std::function<bool()> save;
        QByteArray saved;
    };
    const Case cases[] = {
        {"a save",
         [&] {
             SavingFile file(target);
             return file.open() && file.write(QByteArray("nuevo")) == 5 && file.commit();
         },
         "nuevo"},
        {"a save through a link",
         [&] {
             SavingFile file(link);
             return file.open() && file.write(QByteArray("enlazado")) == 8 && file.commit();
         },
         "enlazado"},
        {"a copy", [&] { return vexaldrin::CopyFileReplacing(source, target, QFile::ReadOwner); },
         "copiado"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(target, "anterior"));
        QMutex mutex;
        QStringList flushed;
        QByteArray seen;
        {
            const vexaldrin::ScopedFolderSyncHook hook([&](const QString &synced) {
                QMutexLocker lock(&mutex);
                flushed.append(synced);
                seen = ReadFileBytes(target);
            });
            ASSERT_TRUE(c.save());
        }
        EXPECT_EQ(flushed, QStringList{folder});
        EXPECT_EQ(seen, c.saved) << "flushed after the rename";
    }
}
