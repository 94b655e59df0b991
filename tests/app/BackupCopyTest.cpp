// Whose backup copy a ".cps" file is: the record beside it names the very study it was made from.

#include "app/BackupCopy.h"
#include "app/StudyFileNames.h"

#include "support/FilesOnDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::WriteFileBytes;

namespace {

const char *OwnerName(BackupCopyOwner owner)
{
    switch (owner) {
    case BackupCopyOwner::Nobody: return "nobody";
    case BackupCopyOwner::Study: return "the study";
    case BackupCopyOwner::Other: return "another";
    }
    return "?";
}

} // namespace

TEST(BackupCopy, AStudyNamedLikeACopyOrLeadingToItHasNoCopy)
{
    QTemporaryDir folder;
    const auto path = [&folder](const char *name) { return folder.filePath(QLatin1String(name)); };
    WriteFileBytes(path("x.cps"), "estudio");
    ASSERT_TRUE(QFile::link(path("x.cps"), path("x.kvt")));
    EXPECT_TRUE(MayHaveBackupCopy(path("a.kvt")));
    EXPECT_TRUE(MayHaveBackupCopy(path("a.kvt4")));
    EXPECT_FALSE(MayHaveBackupCopy(path("h.cps")));
    EXPECT_FALSE(MayHaveBackupCopy(path("h.CPS")));
    EXPECT_FALSE(MayHaveBackupCopy(path("x.kvt"))) << "a link to its own copy's name";
    EXPECT_EQ(OwnerOfBackupCopy(path("h.cps")), BackupCopyOwner::Other);
    EXPECT_TRUE(IsBackupCopyOf(path("a.cps"), path("a.kvt")));
    EXPECT_FALSE(IsBackupCopyOf(path("h.cps"), path("h.cps")));
    EXPECT_FALSE(IsBackupCopyOf(path("b.cps"), path("a.kvt")));
}

TEST(BackupCopy, ACopyIsTheStudysOnlyWhenItsRecordNamesThatVeryFile)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &folder)> leave; // what lies beside "a.kvt"
        BackupCopyOwner owner;
    };
    const auto write = [](const QString &file, const QByteArray &bytes) {
        WriteFileBytes(file, bytes);
    };
    const Case cases[] = {
        {"nothing", [](const QString &) {}, BackupCopyOwner::Nobody},
        {"a copy without a record",
         [&](const QString &f) { write(f + QStringLiteral("/a.cps"), "copia"); },
         BackupCopyOwner::Other},
        {"a copy made from the study",
         [&](const QString &f) {
             write(f + QStringLiteral("/a.cps"), "copia");
             RecordBackupCopy(f + QStringLiteral("/a.kvt"));
         },
         BackupCopyOwner::Study},
        {"a record of the study whose copy went",
         [&](const QString &f) { RecordBackupCopy(f + QStringLiteral("/a.kvt")); },
         BackupCopyOwner::Study},
        {"a copy made from another study of the same base name",
         [&](const QString &f) {
             write(f + QStringLiteral("/a.cps"), "copia");
             RecordBackupCopy(f + QStringLiteral("/a.kvt4"));
         },
         BackupCopyOwner::Other},
        {"a file of the user's where the record goes",
         [&](const QString &f) { write(f + QStringLiteral("/a.cps.origen"), "a.kvt"); },
         BackupCopyOwner::Other},
        {"a record that names a file elsewhere",
         [&](const QString &f) {
             write(f + QStringLiteral("/a.cps.origen"), "vexaldrin backup copy of\n../a.kvt");
         },
         BackupCopyOwner::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString study = folder.filePath(QStringLiteral("a.kvt"));
        WriteFileBytes(study, "estudio");
        c.leave(folder.path());
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        const BackupCopyOwner owner = OwnerOfBackupCopy(study);
        EXPECT_EQ(owner, c.owner) << OwnerName(owner);
        EXPECT_EQ(BackupCopyFound(study),
                  c.owner == BackupCopyOwner::Study && QFileInfo::exists(BackupCopyName(study)));
        // Only what is the study's own goes; the study itself always stays.
        RemoveBackupCopyOf(study);
        QStringList expected = before;
        if (c.owner == BackupCopyOwner::Study) {
            expected.removeAll(QStringLiteral("a.cps"));
            expected.removeAll(QStringLiteral("a.cps.origen"));
        }
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), expected);
        EXPECT_EQ(ReadFileBytes(study), QByteArray("estudio"));
    }
}

TEST(BackupCopy, ForgettingARecordLeavesTheCopyAndAnyFileOfTheUsersAlone)
{
    QTemporaryDir folder;
    const QString study = folder.filePath(QStringLiteral("a.kvt"));
    const QString copy = folder.filePath(QStringLiteral("a.cps"));
    WriteFileBytes(copy, "copia");
    ASSERT_TRUE(RecordBackupCopy(study));
    EXPECT_EQ(ReadFileBytes(BackupCopyRecordName(copy)),
              QByteArray("vexaldrin backup copy of\na.kvt"));
    ForgetBackupCopyRecord(copy);
    EXPECT_FALSE(QFileInfo::exists(BackupCopyRecordName(copy)));
    EXPECT_EQ(ReadFileBytes(copy), QByteArray("copia"));
    EXPECT_EQ(OwnerOfBackupCopy(study), BackupCopyOwner::Other);
    WriteFileBytes(BackupCopyRecordName(copy), "mis notas");
    ForgetBackupCopyRecord(copy);
    EXPECT_EQ(ReadFileBytes(BackupCopyRecordName(copy)), QByteArray("mis notas"));
}
