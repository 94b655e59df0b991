/*
 * Tests FreeDiskSpace, which gives the bytes free at a path or -1 for one that does not exist, and
 * CheckDiskSpace, which compares a needed size with it. When space is short, CheckDiskSpace asks
 * through the message box service whether to go on. A MessageBoxRecorder or a local service
 * supplies the answers. Each yes measures again and asks again while space is still short, and a
 * no ends with false. A drive number decides how the place is named in the question.
 */
#include "model/support/DiskSpace.h"

#include "model/support/Registry.h"
#include "platform/MessageBoxes.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using vexaldrin::test::MessageBoxRecorder;

namespace {

// No disk holds this many bytes, so every check using it finds too little space.
constexpr std::int64_t kTooMuch = std::numeric_limits<std::int64_t>::max();

QString Question(const QString &name)
{
    return QStringLiteral("Compruebe que existe espacio o disco en ") + name +
           QString::fromUtf8("\r\xC2\xBF"
                             "Desea continuar con el proceso?");
}

} // namespace

TEST(DiskSpace, EnoughFreeSpaceGoesOnWithoutAsking)
{
    MessageBoxRecorder boxes;
    EXPECT_TRUE(CheckDiskSpace(vexaldrin::test::TestConfigDir(), QStringLiteral("x"), 0));
    // Needing zero bytes on drive 0 also passes without a question.
    EXPECT_TRUE(CheckDiskSpace(0, 0));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_GT(FreeDiskSpace(vexaldrin::test::TestConfigDir()), 0);
    EXPECT_EQ(FreeDiskSpace(vexaldrin::test::TestConfigDir() + QStringLiteral("/no/existe")), -1);
}

TEST(DiskSpace, TooLittleSpaceAsksUntilTheUserGivesUp)
{
    // The expected caption and text are Spanish, so the language setting is written first.
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), QStringLiteral("es"));
    MessageBoxRecorder boxes;
    boxes.Answer(vexaldrin::IdYes);
    boxes.Answer(vexaldrin::IdYes);
    boxes.Answer(vexaldrin::IdNo);
    EXPECT_FALSE(
        CheckDiskSpace(vexaldrin::test::TestConfigDir(), QStringLiteral("la copia"), kTooMuch));
    // Each yes measures again and, still short, asks again; the third answer, no, ends with false
    // after three boxes.
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_TRUE(boxes.Last().native);
    EXPECT_EQ(boxes.Last().flags, 36u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Copia"));
    EXPECT_EQ(boxes.Last().text, Question(QStringLiteral("la copia")));
}

TEST(DiskSpace, DrivesNameThemselvesInTheQuestion)
{
    struct Case
    {
        int drive;
        QString name;
    };
    // Drive 0 names the current directory in native form, 1 and 2 name A: and B:, and any other
    // number leaves the name empty.
    const std::vector<Case> cases = {
        {0, QDir::toNativeSeparators(QDir::currentPath())},
        {1, QStringLiteral("la unidad A:")},
        {2, QStringLiteral("la unidad B:")},
        {3, QString()},
        {-1, QString()},
    };
    for (const Case &c : cases) {
        MessageBoxRecorder boxes;
        boxes.Answer(vexaldrin::IdNo);
        EXPECT_FALSE(CheckDiskSpace(c.drive, kTooMuch)) << c.drive;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.drive;
        EXPECT_EQ(boxes.Last().text, Question(c.name)) << c.drive;
    }
}

TEST(DiskSpace, AYesMeasuresAgainAndGoesOnOnceThereIsRoom)
{
    // The place appears while the question is open, as a disk put into a drive would.
    const QString folder = vexaldrin::test::TestConfigDir() + QStringLiteral("/disco");
    struct InsertsTheDisk final : vexaldrin::MessageBoxService
    {
        QString folder;
        int asked = 0;
        // Creating the folder during the first question lets the second measure find room, so the
        // check passes after one question.
        int NativeBox(const QString &, const QString &, unsigned) override
        {
            ++asked;
            QDir().mkpath(folder);
            return vexaldrin::IdYes;
        }
        int Dialog(const QString &, const QString &, vexaldrin::DialogKind) override
        {
            return NativeBox(QString(), QString(), 0);
        }
    } service;
    service.folder = folder;
    vexaldrin::ScopedMessageBoxService install(&service);
    EXPECT_TRUE(CheckDiskSpace(folder, QStringLiteral("disco"), 1));
    EXPECT_EQ(service.asked, 1);
}
