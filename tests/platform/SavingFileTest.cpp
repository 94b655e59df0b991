#include "platform/SavingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using vexaldrin::SavingFile;

namespace {

class SavingFileLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Plant(target, "anterior");
        Plant(leftover, "resto");
    }

    static void Plant(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("estudio.kvt"));
    const QString leftover = target + QStringLiteral(".saving-AbC123");
    const QString lockFile = target + QStringLiteral(".saving.lock");
};

} // namespace

TEST_F(SavingFileLock, ALockFileThatNoSaveHoldsStopsNothingWhateverItSays)
{
    // Left by a save that ended without removing it, naming a process that runs (as a reused
    // process number does).
    Plant(lockFile, QByteArray::number(qint64(::getpid())) + '\n' +
                        QCoreApplication::applicationName().toUtf8() + '\n' +
                        QSysInfo::machineHostName().toUtf8() + '\n');
    SavingFile::RemoveLeftovers(target);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_FALSE(QFile::exists(lockFile));

    Plant(leftover, "resto");
    Plant(lockFile, QByteArray());
    SavingFile file(target);
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(lockFile)) << "held while the save runs";
    ASSERT_EQ(file.write(QByteArray("nuevo")), 5);
    ASSERT_TRUE(file.commit());
    EXPECT_FALSE(QFile::exists(lockFile));
}

TEST_F(SavingFileLock, WhileAnotherHoldsTheLockTheLeftoversStay)
{
    const int held = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    SavingFile::RemoveLeftovers(target);
    EXPECT_TRUE(QFile::exists(leftover));
    {
        SavingFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write(QByteArray("nuevo")), 5);
        ASSERT_TRUE(file.commit());
    }
    EXPECT_TRUE(QFile::exists(leftover)) << "perhaps the file of a save running elsewhere";
    EXPECT_TRUE(QFile::exists(lockFile)) << "the holder's lock file stays";

    ::close(held);
    SavingFile::RemoveLeftovers(target);
    EXPECT_FALSE(QFile::exists(leftover));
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
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == bytes);
}

TEST_F(SavingFileLock, ALockNameTakenByWhatIsNotAPlainFileIsLeftAloneAndTheSaveGoesOn)
{
    ASSERT_TRUE(QDir().mkdir(lockFile));
    SavingFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(QByteArray("nuevo")), 5);
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(QFileInfo(lockFile).isDir());
    EXPECT_TRUE(QFile::exists(leftover)) << "without the lock nothing is taken for a leftover";
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("nuevo"));
}
