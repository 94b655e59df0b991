// The study file as this program's own, without a window: which file is the owned one (by its
// identity), its lock, its backup copy and the copy's record, and what another program, a link or
// a file of the user's under those names changes about them. The other program is a child
// process that owns the study as this program does; every check that meets a FIFO or anything
// that could block runs in a child with a time limit.

#include "app/StudyFileOwner.h"
#include "app/BackupCopy.h"
#include "app/StudyFileNames.h"
#include "support/ChildTestProcess.h"
#include "support/FilesOnDisk.h"
#include "support/MessageBoxRecorder.h"
#include "support/NormalUser.h"
#include "support/StudyFileSupport.h"

#include "model/study/Estudi.h"
#include "platform/FileIdentity.h"
#include "platform/LockFile.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using vexaldrin::FileIdentity;
using vexaldrin::FileStamp;
using vexaldrin::LockFile;
using vexaldrin::test::Check;
using vexaldrin::test::ChildTestProcess;
using vexaldrin::test::EndedProgram;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::RunInChildWithin;
using vexaldrin::test::WriteFileBytes;

namespace {

using TakenBy = TStudyFileOwner::TakenBy;

// What the other program prints once it owns the study and its backup copy is made.
constexpr char kOwnedMark[] = "STUDY-OWNED";
constexpr std::chrono::seconds kTimeLimit(20);

const QString kNoLock = QStringLiteral("no lock: ");
const QString kNoCopy = QStringLiteral("no copy: ");

// What the owner told, one line each: what happened and the file it concerns.
QStringList Said(const TStudyFileNotices &told)
{
    using Kind = TStudyFileNotice::Kind;
    QStringList lines;
    for (const TStudyFileNotice &notice : told) {
        switch (notice.kind) {
        case Kind::HeldElsewhere:
            lines << QStringLiteral("held by %1: ").arg(notice.maker.pid) + notice.file;
            break;
        case Kind::BackupCopyNameTaken:
            lines << QStringLiteral("copy's name: ") + notice.file;
            break;
        case Kind::NoLock: lines << kNoLock + notice.file; break;
        case Kind::FolderNotWritable: lines << QStringLiteral("read-only: ") + notice.folder; break;
        case Kind::SeveralNames:
            lines << QStringLiteral("%1 names: ").arg(notice.names) + notice.file;
            break;
        case Kind::NoBackupCopy: lines << kNoCopy + notice.copy; break;
        case Kind::BackupCopyFailed: lines << QStringLiteral("copy failed: ") + notice.file; break;
        }
    }
    return lines;
}

// Opens a study as the main window does, without reading it: the claim, the answer to the
// backup-copy question when it comes (nothing when it must not; "Sí" writes the copy's study in
// the study's place), the adoption. False when the open was refused or the question came
// otherwise than expected.
bool Open(TStudyFileOwner &owner, const QString &study, TStudyFileNotices &told,
          std::optional<int> answer = std::nullopt)
{
    std::optional<TStudyFileClaim> claim = owner.ClaimForOpening(study, 1, told);
    if (!claim)
        return false;
    if (owner.BackupCopyOffered(*claim) != answer.has_value())
        return false;
    if (answer == 0 && !owner.PutBackupCopyInPlace(*claim, [&study](TEstudi &copy) {
            return copy.SaveToFile(study, true);
        }))
        return false;
    owner.Adopt(std::move(*claim), FileStamp::Of(study), TakenBy::Opening, told);
    owner.FinishBackupCopy(told);
    return true;
}
bool Open(TStudyFileOwner &owner, const QString &study, std::optional<int> answer = std::nullopt)
{
    TStudyFileNotices told;
    return Open(owner, study, told, answer);
}

// Saves under `file` as the main window does: the claim, then the write.
bool Save(TStudyFileOwner &owner, const QString &file, const std::function<bool()> &write,
          TStudyFileNotices &told)
{
    std::optional<TStudyFileClaim> claim = owner.ClaimForSaving(file, told);
    return claim && owner.Save(std::move(*claim), write, told);
}
bool Save(TStudyFileOwner &owner, const QString &file, const std::function<bool()> &write)
{
    TStudyFileNotices told;
    return Save(owner, file, write, told);
}

// Everything in the folder, hidden names too.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

QStringList BoxTexts(const MessageBoxRecorder &boxes)
{
    QStringList texts;
    for (const auto &box : boxes.Boxes())
        texts << box.caption + QStringLiteral(": ") + box.text;
    return texts;
}

// The other program: this test program started again, owning the study (without its lock when
// the lock's name is made unusable first) until its input closes.
class OtherOwner : public ChildTestProcess
{
public:
    explicit OtherOwner(const QString &study)
        : ChildTestProcess(QStringLiteral("OtherOwnerProgram.*"),
                           QStringLiteral("VEXALDRIN_TEST_OTHER_OWNER"), study)
    {
    }
};

class StudyFileOwnerTest : public ::testing::Test
{
protected:
    QString File(const QString &name) const { return m_files.filePath(name); }
    QTemporaryDir m_files;
};

} // namespace

// Run only by the tests below, as the other program.
TEST(OtherOwnerProgram, OwnsTheStudyUntilItsInputCloses)
{
    const QString study = qEnvironmentVariable("VEXALDRIN_TEST_OTHER_OWNER");
    if (study.isEmpty())
        GTEST_SKIP() << "only runs as the other program";
    MessageBoxRecorder boxes;
    TStudyFileOwner owner;
    ASSERT_TRUE(Open(owner, study));
    vexaldrin::test::SignalMarkAndWaitForTheEnd(kOwnedMark);
    owner.Close();
}

TEST_F(StudyFileOwnerTest, TheOwnedStudyReachedThroughALinkedFolderIsTheOwnedStudy)
{
    ASSERT_TRUE(QDir().mkpath(File(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(File(QStringLiteral("real")), File(QStringLiteral("enlace"))));
    const QString real = File(QStringLiteral("real/h.kvt"));
    const QString linked = File(QStringLiteral("enlace/h.kvt"));
    ASSERT_TRUE(WriteFileBytes(real, "registro 200"));
    MessageBoxRecorder boxes;
    TStudyFileOwner owner;
    ASSERT_TRUE(Open(owner, real));
    EXPECT_EQ(owner.LockedFile(), real);
    EXPECT_EQ(ReadFileBytes(File(QStringLiteral("real/h.cps"))), QByteArray("registro 200"));
    TStudyFileNotices told;
    ASSERT_TRUE(Save(
        owner, real, [&] { return WriteFileBytes(real, "registro 201"); }, told));

    EXPECT_TRUE(owner.Owns(linked));
    // Opening it again by the other path: no backup-copy question, nothing taken anew.
    std::optional<TStudyFileClaim> again = owner.ClaimForOpening(linked, 1, told);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->owned);
    EXPECT_FALSE(owner.BackupCopyOffered(*again));
    owner.Adopt(std::move(*again), FileStamp::Of(linked), TakenBy::Opening, told);
    owner.FinishBackupCopy(told);
    EXPECT_EQ(ReadFileBytes(real), QByteArray("registro 201"));
    // Saving under it is saving the owned study: no claim of a new name.
    std::optional<TStudyFileClaim> saving = owner.ClaimForSaving(linked, told);
    ASSERT_TRUE(saving);
    EXPECT_TRUE(saving->owned);
    EXPECT_EQ(TStudyFileOwner::LockFileName(linked), linked + QStringLiteral(".open.lock"));
    LockFile probe;
    EXPECT_EQ(probe.TryLock(TStudyFileOwner::LockFileName(real)), LockFile::Outcome::HeldElsewhere);
    EXPECT_EQ(Said(told), QStringList());
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes).join('|').toStdString();
    owner.Close();
    EXPECT_EQ(Entries(File(QStringLiteral("real"))), QStringList{QStringLiteral("h.kvt")});
}

TEST_F(StudyFileOwnerTest, AStudyAnotherProgramHoldsIsNeitherOpenedNorWrittenOver)
{
    const QString study = File(QStringLiteral("h.kvt"));
    const QString mine = File(QStringLiteral("mio.kvt"));
    ASSERT_TRUE(WriteFileBytes(study, "estudio"));
    ASSERT_TRUE(WriteFileBytes(mine, "el mio"));
    OtherOwner other(study);
    ASSERT_TRUE(other.WaitForMark(kOwnedMark));
    MessageBoxRecorder boxes;
    TStudyFileOwner owner;
    TStudyFileNotices told;
    EXPECT_FALSE(owner.ClaimForOpening(study, 1, told));
    EXPECT_EQ(Said(told), QStringList{QStringLiteral("held by %1: ").arg(other.Pid()) + study});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].by, TakenBy::Opening);
    // Its backup copy is that program's too: not to be written over either.
    ASSERT_TRUE(Open(owner, mine));
    told.clear();
    EXPECT_FALSE(Save(
        owner, File(QStringLiteral("h.cps")), [] { return true; }, told));
    EXPECT_EQ(Said(told), QStringList{QStringLiteral("held by %1: ").arg(other.Pid()) +
                                      File(QStringLiteral("h.cps"))});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].by, TakenBy::SavingAs);
    EXPECT_TRUE(boxes.Boxes().empty()) << "the owner shows nothing itself";
    EXPECT_EQ(ReadFileBytes(File(QStringLiteral("h.cps"))), QByteArray("estudio"));
    ASSERT_TRUE(other.End());
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("h.cps"))));
    owner.Close();
}

// The first program has the study open without its lock (something that is no lock file lies at
// the lock's name): the second opens it too, is told that another program could, and is never
// offered, nor does it replace or remove, the first one's live backup copy. Once the first
// program died, its copy is a leftover like any other.
TEST_F(StudyFileOwnerTest, WithoutALockALiveProgramsBackupCopyIsNeverOfferedReplacedOrRemoved)
{
    const QString study = File(QStringLiteral("h.kvt"));
    const QString copy = File(QStringLiteral("h.cps"));
    const QString record = BackupCopyRecordName(copy);
    vexaldrin::test::WriteStudyFile(study, {QStringLiteral("EDAD")}, 200);
    const QByteArray study200 = ReadFileBytes(study);
    ASSERT_EQ(::mkfifo(QFile::encodeName(TStudyFileOwner::LockFileName(study)).constData(), 0644),
              0);
    OtherOwner first(study);
    ASSERT_TRUE(first.WaitForMark(kOwnedMark));
    ASSERT_EQ(ReadFileBytes(copy), study200);
    const QByteArray firstRecord = ReadFileBytes(record);
    ASSERT_EQ(FindBackupCopy(study).state, BackupCopyState::Live);

    const NormalUserRun run = RunInChildWithin(kTimeLimit, [&] {
        TStudyFileNotices told;
        TStudyFileOwner second;
        bool held = Check(Open(second, study, told), "opened without the question");
        held &= Check(Said(told) == QStringList{kNoLock + study, kNoCopy + copy},
                      "told once of the missing lock and of the missing copy");
        held &= Check(second.LockedFile().isEmpty(), "no lock");
        // Saving and opening again tell nothing more.
        held &=
            Check(Save(
                      second, study, [&] { return WriteFileBytes(study, "registro 201"); }, told),
                  "saved");
        std::optional<TStudyFileClaim> again = second.ClaimForOpening(study, 1, told);
        held &= Check(again && !second.BackupCopyOffered(*again), "no question reopening");
        if (again)
            second.Adopt(std::move(*again), FileStamp::Of(study), TakenBy::Opening, told);
        held &= Check(told.size() == 2, "nothing more to tell");
        second.Close();
        held &= Check(ReadFileBytes(copy) == study200, "the first program's copy stays");
        held &= Check(ReadFileBytes(record) == firstRecord, "and its record");
        return held;
    });
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    EXPECT_EQ(ReadFileBytes(study), QByteArray("registro 201"));

    ASSERT_TRUE(first.Kill());
    EXPECT_EQ(FindBackupCopy(study).state, BackupCopyState::Leftover);
    const NormalUserRun afterwards = RunInChildWithin(kTimeLimit, [&] {
        MessageBoxRecorder boxes;
        TStudyFileOwner owner;
        // "No": the copy is taken over, made anew, and goes with the study.
        bool held = Check(Open(owner, study, 1), "the copy offered");
        held &= Check(ReadFileBytes(copy) == "registro 201", "the copy made anew");
        owner.Close();
        held &= Check(!QFileInfo::exists(copy) && !QFileInfo::exists(record), "and removed");
        return held;
    });
    EXPECT_EQ(afterwards.outcome, NormalUserRun::Outcome::Passed) << afterwards.reason;
}

// A copy, or its record, that is not a plain file of the program's: never read, offered, written
// or removed; the study gets no copy and the user is told once.
TEST_F(StudyFileOwnerTest, ACopyOrRecordThatIsNotAPlainFileOfOursIsLeftAloneAndTheUserTold)
{
    const QString study = File(QStringLiteral("e.kvt"));
    const QString copy = File(QStringLiteral("e.cps"));
    const QString record = BackupCopyRecordName(copy);
    const QString notes = File(QStringLiteral("notas.txt"));
    const auto encoded = [](const QString &path) { return QFile::encodeName(path); };
    const auto recordOfEndedProgram = [&] { return RecordBackupCopy(study, EndedProgram()); };
    struct Case
    {
        const char *name;
        std::function<bool()> leave;
        QString taken; // the name the message gives
        // The study has a second name there: that is told too, at the open.
        bool secondName = false;
    };
    const Case cases[] = {
        {"the copy a link to a file of the user's, its record naming the study",
         [&] { return QFile::link(notes, copy) && recordOfEndedProgram(); }, copy},
        {"the copy a relative link",
         [&] { return QFile::link(QStringLiteral("notas.txt"), copy) && recordOfEndedProgram(); },
         copy},
        {"the copy a FIFO",
         [&] { return ::mkfifo(encoded(copy).constData(), 0644) == 0 && recordOfEndedProgram(); },
         copy},
        {"the copy a folder", [&] { return QDir().mkdir(copy) && recordOfEndedProgram(); }, copy},
        {"the copy a second name of the study",
         [&] {
             return ::link(encoded(study).constData(), encoded(copy).constData()) == 0 &&
                    recordOfEndedProgram();
         },
         copy, true},
        {"the record a link",
         [&] {
             return WriteFileBytes(copy, "copia") && recordOfEndedProgram() &&
                    QFile::rename(record, File(QStringLiteral("registro"))) &&
                    QFile::link(File(QStringLiteral("registro")), record);
         },
         copy},
        {"the record a FIFO",
         [&] {
             return WriteFileBytes(copy, "copia") &&
                    ::mkfifo(encoded(record).constData(), 0644) == 0;
         },
         copy},
        {"the record a second name of the study",
         [&] {
             return WriteFileBytes(copy, "copia") &&
                    ::link(encoded(study).constData(), encoded(record).constData()) == 0;
         },
         copy, true},
        {"the record junk",
         [&] {
             return WriteFileBytes(copy, "copia") && WriteFileBytes(record, QByteArray(9000, 'x'));
         },
         copy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : Entries(m_files.path())) {
            if (FileIdentity::OfName(File(name)).kind == FileIdentity::Kind::Folder)
                QDir(File(name)).removeRecursively();
            else
                QFile::remove(File(name));
        }
        ASSERT_TRUE(WriteFileBytes(study, "estudio"));
        ASSERT_TRUE(WriteFileBytes(notes, "mis notas"));
        ASSERT_TRUE(c.leave());
        const QStringList before = Entries(m_files.path());
        const FileIdentity copyBefore = FileIdentity::OfName(copy);
        const FileIdentity recordBefore = FileIdentity::OfName(record);
        const NormalUserRun run = RunInChildWithin(kTimeLimit, [&] {
            TStudyFileNotices told;
            TStudyFileOwner owner;
            bool held = Check(Open(owner, study, told), "opened without the question");
            QStringList expected{kNoCopy + c.taken};
            if (c.secondName)
                expected.prepend(QStringLiteral("2 names: ") + study);
            held &= Check(Said(told) == expected, "told once that there is no copy");
            held &=
                Check(Save(
                          owner, study, [&] { return WriteFileBytes(study, "guardado"); }, told),
                      "saved");
            held &= Check(told.size() == std::size_t(expected.size()), "told once only");
            owner.Close();
            return held;
        });
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
        EXPECT_EQ(Entries(m_files.path()), before);
        EXPECT_EQ(FileIdentity::OfName(copy).inode, copyBefore.inode);
        EXPECT_EQ(FileIdentity::OfName(copy).kind, copyBefore.kind);
        EXPECT_EQ(FileIdentity::OfName(record).inode, recordBefore.inode);
        EXPECT_EQ(ReadFileBytes(notes), QByteArray("mis notas"));
        EXPECT_EQ(ReadFileBytes(study), QByteArray("guardado"));
    }
}

TEST_F(StudyFileOwnerTest, ACopyWithoutItsRecordIsOfferedWhenItCanBeTheStudysOnly)
{
    const QString study = File(QStringLiteral("a.kvt"));
    const QString copy = File(QStringLiteral("a.cps"));
    ASSERT_TRUE(WriteFileBytes(study, "estudio"));
    {
        // Alone: offered; "Sí" puts it in the study's place, and a new copy is made with its
        // record.
        vexaldrin::test::WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
        MessageBoxRecorder boxes;
        TStudyFileOwner owner;
        TStudyFileNotices told;
        ASSERT_TRUE(Open(owner, study, told, 0));
        EXPECT_EQ(vexaldrin::test::ReadStudy(study)->RecordCount(), 5);
        EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(study));
        EXPECT_EQ(FindBackupCopy(study).state, BackupCopyState::Mine);
        EXPECT_EQ(Said(told), QStringList());
        EXPECT_TRUE(boxes.Boxes().empty());
        owner.Close();
        EXPECT_EQ(Entries(m_files.path()), QStringList{QStringLiteral("a.kvt")});
    }
    {
        // Beside another study of the same copy name: left alone, and the user told once.
        vexaldrin::test::WriteStudyFile(copy, {QStringLiteral("EDAD")}, 5);
        const QByteArray copyBytes = ReadFileBytes(copy);
        ASSERT_TRUE(WriteFileBytes(File(QStringLiteral("a.kvt4")), "otro estudio"));
        TStudyFileOwner owner;
        TStudyFileNotices told;
        ASSERT_TRUE(Open(owner, study, told));
        EXPECT_EQ(Said(told), QStringList{kNoCopy + copy});
        owner.Close();
        EXPECT_EQ(ReadFileBytes(copy), copyBytes);
        EXPECT_EQ(Entries(m_files.path()),
                  (QStringList{QStringLiteral("a.cps"), QStringLiteral("a.kvt"),
                               QStringLiteral("a.kvt4")}));
    }
}

TEST_F(StudyFileOwnerTest, AStudyWithALongNameIsLockedCopiedSavedAndLeavesNothingBehind)
{
    for (const int length : {242, 245}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('e')) + QStringLiteral(".kvt");
        const QString study = File(name);
        ASSERT_TRUE(WriteFileBytes(study, "registro 200"));
        MessageBoxRecorder boxes;
        TStudyFileOwner owner;
        ASSERT_TRUE(Open(owner, study));
        EXPECT_EQ(owner.LockedFile(), study);
        EXPECT_EQ(ReadFileBytes(BackupCopyName(study)), QByteArray("registro 200"));
        EXPECT_EQ(FindBackupCopy(study).state, BackupCopyState::Mine);
        ASSERT_TRUE(Save(owner, study, [&] {
            vexaldrin::SavingFile file(study);
            return file.open() && file.write(QByteArray("registro 201")) == 12 && file.commit();
        }));
        EXPECT_EQ(ReadFileBytes(study), QByteArray("registro 201"));
        EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes).join('|').toStdString();
        owner.Close();
        EXPECT_EQ(Entries(m_files.path()), QStringList{name});
        QFile::remove(study);
    }
}

TEST_F(StudyFileOwnerTest, SavingUnderANewNameMovesTheLockAndTheBackupCopy)
{
    const QString first = File(QStringLiteral("a.kvt"));
    const QString renamed = File(QStringLiteral("b.kvt"));
    ASSERT_TRUE(WriteFileBytes(first, "estudio"));
    MessageBoxRecorder boxes;
    TStudyFileOwner owner;
    ASSERT_TRUE(Open(owner, first));
    // Its own backup copy is no name for it.
    TStudyFileNotices told;
    EXPECT_FALSE(owner.ClaimForSaving(File(QStringLiteral("a.cps")), told));
    EXPECT_EQ(Said(told),
              QStringList{QStringLiteral("copy's name: ") + File(QStringLiteral("a.cps"))});
    told.clear();
    ASSERT_TRUE(Save(
        owner, renamed, [&] { return WriteFileBytes(renamed, "estudio nuevo"); }, told));
    owner.FinishBackupCopy(told);
    EXPECT_EQ(Said(told), QStringList());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(owner.File(), renamed);
    EXPECT_EQ(owner.LockedFile(), renamed);
    EXPECT_EQ(Entries(m_files.path()),
              (QStringList{QStringLiteral("a.kvt"), QStringLiteral("b.cps"),
                           QStringLiteral("b.cps.origen"), QStringLiteral("b.kvt"),
                           QStringLiteral("b.kvt.open.lock")}));
    owner.Close();
    EXPECT_EQ(Entries(m_files.path()),
              (QStringList{QStringLiteral("a.kvt"), QStringLiteral("b.kvt")}));
}

// A file at the copy's name is offered only once it reads whole as a study: a file of the
// user's, or a copy cut short, with its record or without, is never offered, never put in the
// study's place and never replaced by a new copy; the user is told once that the study has no
// copy.
TEST_F(StudyFileOwnerTest, ACopyThatDoesNotReadAsAStudyIsNeverOfferedNorReplaced)
{
    const QString study = File(QStringLiteral("small.kvt"));
    const QString copy = File(QStringLiteral("small.cps"));
    vexaldrin::test::WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    const QByteArray studyBytes = ReadFileBytes(study);
    const QByteArray wholeCopy = [&] {
        const QString other = File(QStringLiteral("otro.kvt"));
        vexaldrin::test::WriteStudyFile(other, {QStringLiteral("EDAD")}, 5);
        const QByteArray bytes = ReadFileBytes(other);
        QFile::remove(other);
        return bytes;
    }();
    struct Case
    {
        const char *name;
        QByteArray copy;
        bool record;
    };
    const Case cases[] = {
        {"25 bytes of the user's", QByteArray("notas de la reunion 12345"), false},
        {"25 bytes of the user's, a record naming the study",
         QByteArray("notas de la reunion 12345"), true},
        {"a copy cut short", wholeCopy.left(wholeCopy.size() / 2), false},
        {"a copy cut short, a record naming the study", wholeCopy.left(wholeCopy.size() / 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(copy, c.copy));
        QFile::remove(BackupCopyRecordName(copy));
        if (c.record) {
            ASSERT_TRUE(RecordBackupCopy(study, EndedProgram()));
        }
        const QStringList before = Entries(m_files.path());
        MessageBoxRecorder boxes;
        TStudyFileOwner owner;
        TStudyFileNotices told;
        // Opened without the question.
        ASSERT_TRUE(Open(owner, study, told));
        EXPECT_EQ(Said(told), QStringList{kNoCopy + copy});
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(Save(
            owner, study, [] { return true; }, told));
        EXPECT_EQ(told.size(), 1u) << "told once only";
        owner.Close();
        EXPECT_EQ(ReadFileBytes(study), studyBytes);
        EXPECT_EQ(ReadFileBytes(copy), c.copy);
        EXPECT_EQ(Entries(m_files.path()), before);
    }
    // The same copy whole is offered.
    ASSERT_TRUE(WriteFileBytes(copy, wholeCopy));
    TStudyFileOwner owner;
    EXPECT_TRUE(Open(owner, study, 1));
    owner.Close();
}

// The lock is taken by one of the study's names: another program that opens it by another name
// does not see it. The user is told at the open, once.
TEST_F(StudyFileOwnerTest, AStudyWithSeveralNamesIsSaidSoOnceAtTheOpen)
{
    const QString study = File(QStringLiteral("a.kvt"));
    const QString second = File(QStringLiteral("b.kvt"));
    ASSERT_TRUE(WriteFileBytes(study, "estudio"));
    ASSERT_EQ(::link(QFile::encodeName(study).constData(), QFile::encodeName(second).constData()),
              0);
    TStudyFileOwner owner;
    TStudyFileNotices told;
    ASSERT_TRUE(Open(owner, study, told));
    EXPECT_EQ(Said(told), QStringList{QStringLiteral("2 names: ") + study});
    // Opened again, saved: nothing more.
    ASSERT_TRUE(Open(owner, second, told));
    ASSERT_TRUE(Save(
        owner, study, [] { return true; }, told));
    EXPECT_EQ(told.size(), 1u);
    owner.Close();
}

// A study in a folder the user may not write: it opens read-only, and that is the one thing
// said, instead of a lock that could not be had and a backup copy that could not be made.
TEST_F(StudyFileOwnerTest, AStudyInAFolderThatCannotBeWrittenIsSaidToBeReadOnlyOnce)
{
    ASSERT_TRUE(QDir().mkpath(File(QStringLiteral("ejemplos"))));
    const QString folder = File(QStringLiteral("ejemplos"));
    const QString study = File(QStringLiteral("ejemplos/hogar.kvt"));
    vexaldrin::test::WriteStudyFile(study, {QStringLiteral("EDAD")}, 3);
    ASSERT_TRUE(QFile::setPermissions(m_files.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ReadOther |
                                                          QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QStringList before = Entries(folder);
    const NormalUserRun run = vexaldrin::test::RunAsNormalUser([&] {
        MessageBoxRecorder boxes;
        TStudyFileOwner owner;
        TStudyFileNotices told;
        bool held = Check(Open(owner, study, told), "opened");
        held &= Check(Said(told) == QStringList{QStringLiteral("read-only: ") + folder},
                      "told once that the folder cannot be written");
        held &= Check(owner.LockedFile().isEmpty(), "no lock");
        held &= Check(Open(owner, study, told) && told.size() == 1, "nothing more at a reopen");
        held &= Check(boxes.Boxes().empty(), "the owner shows nothing itself");
        owner.Close();
        return held;
    });
    ASSERT_NE(run.outcome, NormalUserRun::Outcome::Skipped) << run.reason;
    EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    EXPECT_EQ(Entries(folder), before);
}

// An operator whose umask keeps every new file to himself: the study's lock, its save lock and
// its backup copy's record take the study's own permissions, so that whoever may write the study
// may use its locks and read whose copy lies beside it.
TEST_F(StudyFileOwnerTest, TheLocksAndTheCopysRecordTakeTheStudysPermissionsWhateverTheUmask)
{
    const QString study = File(QStringLiteral("encuesta.kvt"));
    ASSERT_TRUE(WriteFileBytes(study, "registro 200"));
    ASSERT_EQ(::chmod(QFile::encodeName(study).constData(), 0664), 0);
    const auto modeOf = [](const QString &path) {
        struct stat status = {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0
                   ? status.st_mode & 07777
                   : mode_t(0);
    };
    const mode_t mask = ::umask(077);
    MessageBoxRecorder boxes;
    TStudyFileOwner owner;
    const bool opened = Open(owner, study);
    mode_t saveLockMode = 0;
    const bool saved = Save(owner, study, [&] {
        vexaldrin::SavingFile file(study);
        const bool open = file.open();
        saveLockMode = modeOf(vexaldrin::SavingFile::SaveLockFileName(study));
        return open && file.write(QByteArray("registro 201")) == 12 && file.commit();
    });
    ::umask(mask);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(TStudyFileOwner::LockFileName(study)), mode_t(0664));
    EXPECT_EQ(modeOf(BackupCopyRecordName(BackupCopyName(study))), mode_t(0664));
    EXPECT_EQ(saveLockMode, mode_t(0664));
    EXPECT_TRUE(boxes.Boxes().empty()) << BoxTexts(boxes).join('|').toStdString();
    owner.Close();
}
