/*
 * Tests BackgroundChunkWriter, which takes chunks through Hand and passes each one, in order, to a
 * write function whose true or false result decides whether writing goes on. Drain and Finish
 * report whether every chunk taken was written. A write that returns false or throws makes later
 * Hand, Drain and Finish calls return false, and nothing is written after it.
 */
#include "platform/BackgroundChunkWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using vexaldrin::BackgroundChunkWriter;

namespace {

// Sizes grow by 37 bytes per index so that no two chunks look alike; index 2 gives 1074 bytes of
// 'c'.
QByteArray Chunk(int i)
{
    return QByteArray(1000 + i * 37, char('a' + i % 26));
}

} // namespace

TEST(BackgroundChunkWriter, WritesTheChunksInTheOrderHandedAndGivesTheirArraysBack)
{
    std::string file;
    BackgroundChunkWriter writer([&file](const char *bytes, std::int64_t size) {
        file.append(bytes, std::size_t(size));
        return true;
    });
    std::string expected;
    int reused = 0;
    for (int i = 0; i < 60; ++i) {
        QByteArray chunk = Chunk(i);
        expected += chunk.toStdString();
        ASSERT_TRUE(writer.Hand(chunk));
        // Hand leaves the caller's array empty; when it still has capacity, that is the memory of
        // an earlier chunk that was handed back, counted in reused.
        EXPECT_TRUE(chunk.isEmpty()) << i;
        reused += chunk.capacity() > 0 ? 1 : 0;
    }
    EXPECT_TRUE(writer.Drain());
    EXPECT_EQ(file, expected);
    EXPECT_GT(reused, 50) << "a written chunk's memory comes back";
    EXPECT_TRUE(writer.Finish());
    QByteArray late = Chunk(1);
    EXPECT_FALSE(writer.Hand(late)) << "nothing is taken once finished";
    EXPECT_EQ(file, expected);
}

TEST(BackgroundChunkWriter, AFailedWriteStopsTheWritingAndIsToldAtTheNextHandOrTheEnd)
{
    std::atomic<int> writes{0};
    // Only the third call returns false, since writes goes 1, 2, 3 and only 3 equals 3.
    BackgroundChunkWriter writer([&writes](const char *, std::int64_t) { return ++writes != 3; });
    int taken = 0;
    for (int i = 0; i < 10; ++i) {
        QByteArray chunk = Chunk(i);
        if (!writer.Hand(chunk))
            break;
        ++taken;
    }
    // The third chunk failed; the fourth may have been taken before that was known, no later one.
    EXPECT_GE(taken, 3);
    EXPECT_LE(taken, 4);
    EXPECT_FALSE(writer.Drain());
    EXPECT_FALSE(writer.Finish());
    // The count stays at 3 through Drain and Finish.
    EXPECT_EQ(writes.load(), 3) << "nothing is written after the failure";
}

TEST(BackgroundChunkWriter, AWriteThatThrowsCountsAsFailed)
{
    BackgroundChunkWriter writer([](const char *, std::int64_t) -> bool { throw 1; });
    QByteArray chunk = Chunk(0);
    // Hand takes the chunk before the throw is known; the failure shows at Finish.
    EXPECT_TRUE(writer.Hand(chunk));
    EXPECT_FALSE(writer.Finish());
}
