#include "platform/FileIdentity.h"

#include "support/FilesOnDisk.h"
#include "support/NormalUser.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

using vexaldrin::ReadUpTo;
using vexaldrin::test::Check;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::RunInChildWithin;
using vexaldrin::test::WriteFileBytes;

namespace {

QString TestFile(const QString &name)
{
    return vexaldrin::test::TestConfigDir() + QLatin1Char('/') + name;
}

} // namespace

// What cannot be read from the start gives nothing, never a part or a read without end: a
// folder, and a pipe, which cannot be read by position.
TEST(ReadUpTo, ADescriptorThatCannotBeReadGivesNothing)
{
    const QString file = TestFile(QStringLiteral("registro.txt"));
    ASSERT_TRUE(WriteFileBytes(file, "vexaldrin lock\n"));
    struct Case
    {
        const char *name;
        std::function<int()> open; // a descriptor, closed afterwards
        bool readable;
    };
    const Case cases[] = {
        {"a plain file",
         [&] { return ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC); },
         true},
        {"a folder",
         [] {
             return ::open(QFile::encodeName(vexaldrin::test::TestConfigDir()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         },
         false},
        {"a pipe holding bytes",
         [] {
             int ends[2];
             if (::pipe(ends) != 0)
                 return -1;
             const bool written = ::write(ends[1], "vexaldrin", 9) == 9;
             ::close(ends[1]);
             if (!written) {
                 ::close(ends[0]);
                 return -1;
             }
             return ends[0];
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = c.open();
        ASSERT_GE(fd, 0);
        // In a child, so that a read that never ends fails instead of holding up the tests.
        const NormalUserRun run = RunInChildWithin(std::chrono::seconds(20), [&] {
            const std::optional<QByteArray> bytes = ReadUpTo(fd, 4096);
            return c.readable ? Check(bytes == QByteArray("vexaldrin lock\n"), "read whole")
                              : Check(!bytes.has_value(), "nothing");
        });
        ::close(fd);
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed) << run.reason;
    }
}
