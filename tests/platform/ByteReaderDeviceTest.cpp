/*
 * Tests ByteReader over a QIODevice, which reads the device a window at a time, against bytes that
 * ByteWriter produced and that a reader in memory reads the same way. The tests cover input
 * spanning many windows, a start at the device's present position, a device shorter than the size
 * declared, skips and seeks outside the window, and long runs read straight into the caller's
 * memory. They also check array reads and writes, where a failed read keeps the reader failed.
 * ByteWriter is tested with a sink that receives the bytes in chunks while writing goes on.
 */
#include "platform/ByteStream.h"

#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Records of every field kind, enough of them to span several windows of a device reader.
void WriteRecords(ByteWriter &writer, int count)
{
    for (int i = 0; i < count; ++i) {
        writer.writeUInt8(std::uint8_t(i));
        writer.writeInt16(std::int16_t(-i));
        writer.writeInt32(i * 7919);
        writer.writeInt64(std::int64_t(i) << 33);
        writer.writeDouble(i / 3.0);
        writer.writeString(QStringLiteral("registro %1 \u00f1").arg(i));
        // i % 300 runs up to 299 characters, so some short texts go past the 255 characters that a
        // short text keeps.
        writer.writeShortString(QString(i % 300, QLatin1Char('x')));
        writer.writeBool(i % 2 == 1);
    }
}

QByteArray ManyRecords(int count)
{
    ByteWriter writer;
    WriteRecords(writer, count);
    return writer.data();
}

// Writes values of every kind, arrays longer than a chunk and bytes filled in place.
void WriteMixed(ByteWriter &writer)
{
    WriteRecords(writer, 20000);
    // 1200000 doubles are 9.6 MB and 1500000 int32 values are 6 MB, each longer than one chunk.
    std::vector<double> reals(1200000);
    std::vector<std::int32_t> integers(1500000);
    for (std::size_t i = 0; i < reals.size(); ++i)
        reals[i] = double(i) / 7;
    for (std::size_t i = 0; i < integers.size(); ++i)
        integers[i] = std::int32_t(i * 2654435761u);
    writer.writeDoubleArray(reals.data(), std::int64_t(reals.size()));
    writer.writeInt32(-1);
    writer.writeInt32Array(integers.data(), std::int64_t(integers.size()));
    writer.writeBytes(QByteArray(5 << 20, 'b'));
    for (int i = 0; i < 300; ++i)
        std::memset(writer.extend(40000), 'a' + i % 26, 40000);
    WriteRecords(writer, 100);
}

// Reads every record back; the number of records read whole.
int ReadRecords(ByteReader &reader, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint8_t u8 = 0;
        std::int16_t i16 = 0;
        std::int32_t i32 = 0;
        std::int64_t i64 = 0;
        double d = 0;
        QString text;
        QString shortText;
        bool flag = false;
        reader.readUInt8(u8);
        reader.readInt16(i16);
        reader.readInt32(i32);
        reader.readInt64(i64);
        reader.readDouble(d);
        reader.readString(text);
        reader.readShortString(shortText);
        reader.readBool(flag);
        // ok() is checked once after all eight reads, because a failed read leaves the reader
        // failed for the reads after it; the record that failed is not counted.
        if (!reader.ok())
            return i;
        const bool same = u8 == std::uint8_t(i) && i16 == std::int16_t(-i) && i32 == i * 7919 &&
                          i64 == (std::int64_t(i) << 33) && d == i / 3.0 &&
                          text == QStringLiteral("registro %1 \u00f1").arg(i) &&
                          shortText == QString(std::min(i % 300, 255), QLatin1Char('x')) &&
                          flag == (i % 2 == 1);
        if (!same)
            return i;
    }
    return count;
}

} // namespace

TEST(ByteReaderOnDevice, ReadsWhatAReaderInMemoryReadsAcrossManyWindows)
{
    constexpr int Records = 20000; // several megabytes
    const QByteArray bytes = ManyRecords(Records);
    ASSERT_GT(bytes.size(), 3 << 20);
    QBuffer device;
    device.setData(bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // The reader takes the device and the number of bytes it may read from it.
    ByteReader reader(&device, bytes.size());
    EXPECT_EQ(reader.size(), bytes.size());
    EXPECT_EQ(ReadRecords(reader, Records), Records);
    EXPECT_TRUE(reader.atEnd());
    std::uint8_t past = 7;
    // A read past the end fails and sets its value to zero, here overwriting the 7.
    EXPECT_FALSE(reader.readUInt8(past));
    EXPECT_EQ(past, 0);
}

TEST(ByteReaderOnDevice, ReadsAFileOnDisk)
{
    constexpr int Records = 5000;
    const QByteArray bytes = ManyRecords(Records);
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/registros.bin");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ByteReader reader(&file, file.size());
    EXPECT_EQ(ReadRecords(reader, Records), Records);
    EXPECT_TRUE(reader.atEnd());
}

TEST(ByteReaderOnDevice, StartsAtTheDevicesPresentPosition)
{
    ByteWriter writer;
    writer.writeInt32(111);
    writer.writeInt32(222);
    QBuffer device;
    device.setData(writer.data());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ASSERT_TRUE(device.seek(4));
    // The reader starts at position 4, where the device was left, so its first int32 is the second
    // one written, and those 4 bytes are all it may read.
    ByteReader reader(&device, 4);
    std::int32_t value = 0;
    EXPECT_TRUE(reader.readInt32(value));
    EXPECT_EQ(value, 222);
    EXPECT_TRUE(reader.atEnd());
}

TEST(ByteReaderOnDevice, DeviceShorterThanItsSizeFailsTheReadThatNeedsTheMissingBytes)
{
    const QByteArray bytes = ManyRecords(4000);
    QBuffer device;
    device.setData(bytes.left(bytes.size() / 2));
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // The declared size is twice what the device holds, so records are read until the missing half
    // is needed.
    ByteReader reader(&device, bytes.size());
    const int read = ReadRecords(reader, 4000);
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 4000);
    EXPECT_FALSE(reader.ok());
    // After the failure remaining() is zero, as it is for a reader in memory.
    EXPECT_EQ(reader.remaining(), 0);
}

TEST(ByteReaderOnDevice, SkipsAndSeeksOutsideTheWindow)
{
    constexpr int Values = 1 << 20; // 4 MB of int32
    std::vector<std::int32_t> values(Values);
    for (int i = 0; i < Values; ++i)
        values[std::size_t(i)] = i * 3 + 1;
    ByteWriter writer;
    writer.writeInt32Array(values.data(), Values);
    QBuffer device;
    device.setData(writer.data());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ByteReader reader(&device, writer.size());

    std::int32_t value = 0;
    // Skipping 900000 int32 values lands on index 900000, whose value is 900000 * 3 + 1 = 2700001.
    ASSERT_TRUE(reader.skip(std::int64_t(900000) * 4));
    ASSERT_TRUE(reader.readInt32(value));
    EXPECT_EQ(value, 900000 * 3 + 1);
    // Seeking back to byte 40 reads index 10, whose value is 10 * 3 + 1 = 31.
    ASSERT_TRUE(reader.seek(4 * 10));
    ASSERT_TRUE(reader.readInt32(value));
    EXPECT_EQ(value, 31);
    ASSERT_TRUE(reader.seek(std::int64_t(Values - 1) * 4));
    ASSERT_TRUE(reader.readInt32(value));
    EXPECT_EQ(value, (Values - 1) * 3 + 1);
    EXPECT_TRUE(reader.atEnd());
    // Even a one-byte skip past the end fails, and the reader stays failed.
    EXPECT_FALSE(reader.skip(1));
    EXPECT_FALSE(reader.ok());
}

TEST(ByteReaderOnDevice, ReadsBytesLongerThanTheWindow)
{
    QByteArray bytes(3 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    QBuffer device;
    device.setData(bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ByteReader reader(&device, bytes.size());
    QByteArray head;
    QByteArray rest;
    // A 10-byte head, then all the rest in one readBytes that is longer than the window.
    ASSERT_TRUE(reader.readBytes(10, head));
    ASSERT_TRUE(reader.readBytes(bytes.size() - 10, rest));
    EXPECT_EQ(head + rest, bytes);
}

TEST(ByteReaderOnDevice, ReadsLongRunsStraightIntoMemoryAndGoesOnAfterThem)
{
    QByteArray bytes(5 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 7);
    QBuffer device;
    device.setData(bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ByteReader reader(&device, bytes.size());
    // A run starting inside the window, one starting where the window ends, then small reads
    // and a seek back into what was read past the window.
    std::vector<char> first(std::size_t(2 << 20) + 3);
    std::vector<char> second(std::size_t(1 << 20) + 1);
    std::uint8_t one = 0;
    // One byte is read first so that the first run starts inside the window rather than at its
    // start.
    ASSERT_TRUE(reader.readUInt8(one));
    ASSERT_TRUE(reader.readBytes(std::int64_t(first.size()), first.data()));
    ASSERT_TRUE(reader.readBytes(std::int64_t(second.size()), second.data()));
    EXPECT_EQ(QByteArray(first.data(), qsizetype(first.size())), bytes.mid(1, qsizetype(first.size())));
    const qsizetype after = 1 + qsizetype(first.size());
    EXPECT_EQ(QByteArray(second.data(), qsizetype(second.size())),
              bytes.mid(after, qsizetype(second.size())));
    std::int32_t value = 0;
    ASSERT_TRUE(reader.readInt32(value));
    // The int32 after the second run has to match the little-endian value at that offset, so
    // reading goes on correctly after a run.
    EXPECT_EQ(value, qFromLittleEndian<std::int32_t>(bytes.constData() + after + second.size()));
    // Seeking to 100 goes back into bytes that were read straight into memory and are not in the
    // window.
    ASSERT_TRUE(reader.seek(100));
    ASSERT_TRUE(reader.readUInt8(one));
    EXPECT_EQ(one, std::uint8_t(bytes[100]));

    // A device that ends before the run fails it, and the reader stays failed.
    QBuffer cut;
    cut.setData(bytes.left(3 << 20));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    // The device holds 3 MB of the 5 MB declared, so a 4 MB run needs bytes that the device lacks.
    ByteReader short_(&cut, bytes.size());
    std::vector<char> run(std::size_t(4) << 20);
    EXPECT_FALSE(short_.readBytes(std::int64_t(run.size()), run.data()));
    EXPECT_FALSE(short_.ok());
    EXPECT_FALSE(short_.readUInt8(one));
}

TEST(ByteArrays, WriteAndReadBackInLittleEndianOrder)
{
    const std::int32_t integers[] = {0, 1, -2, 0x01020304, INT32_MIN, INT32_MAX};
    const double doubles[] = {0.0, -0.0, 1.5, -1.67e308, 4.9e-324};
    ByteWriter writer;
    writer.writeInt32Array(integers, 6);
    writer.writeDoubleArray(doubles, 5);
    // An array of zero elements writes nothing, so writer still matches oneByOne.
    writer.writeInt32Array(integers, 0);

    ByteWriter oneByOne;
    for (const std::int32_t value : integers)
        oneByOne.writeInt32(value);
    for (const double value : doubles)
        oneByOne.writeDouble(value);
    EXPECT_EQ(writer.data(), oneByOne.data());

    ByteReader reader(writer.data());
    std::int32_t integersBack[6] = {};
    double doublesBack[5] = {};
    ASSERT_TRUE(reader.readInt32Array(integersBack, 6));
    ASSERT_TRUE(reader.readDoubleArray(doublesBack, 5));
    EXPECT_TRUE(reader.atEnd());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(integersBack[i], integers[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::memcmp(&doublesBack[i], &doubles[i], sizeof(double)), 0);
}

TEST(ByteArrays, ShortInputFailsAndTheReaderStaysFailed)
{
    ByteWriter writer;
    writer.writeInt32(5);
    writer.writeInt32(6);
    ByteReader reader(writer.data());
    std::int32_t values[3] = {9, 9, 9};
    EXPECT_FALSE(reader.readInt32Array(values, 3));
    // A failed array read leaves its destination untouched, so values[0] keeps 9, unlike a failed
    // scalar read, which gives zero.
    EXPECT_EQ(values[0], 9);
    EXPECT_FALSE(reader.ok());
    std::int32_t one = 0;
    EXPECT_FALSE(reader.readInt32(one));

    ByteReader negative(writer.data());
    // A negative count is refused before the null destination is touched.
    EXPECT_FALSE(negative.readDoubleArray(nullptr, -1));
    EXPECT_FALSE(negative.ok());

    ByteReader huge(writer.data());
    // 2^62 elements of 4 bytes make 2^64 bytes, beyond the int64 range, and the read is refused.
    EXPECT_FALSE(huge.readInt32Array(nullptr, std::int64_t(1) << 62));
    EXPECT_FALSE(huge.ok());
}

TEST(ByteWriterWithSink, HandsOnInChunksExactlyTheBytesAWriterInMemoryHolds)
{
    ByteWriter memory;
    WriteMixed(memory);

    QByteArray received;
    std::int64_t largestHeld = 0;
    // With a sink, the writer hands its bytes on while writing instead of keeping them all in
    // memory.
    ByteWriter streaming([&](const char *bytes, std::int64_t size) {
        received.append(bytes, qsizetype(size));
        return true;
    });
    WriteMixed(streaming);
    // data() holds only the bytes not yet handed on, while size() still counts every byte written.
    largestHeld = streaming.data().size();
    EXPECT_EQ(streaming.size(), memory.size());
    EXPECT_TRUE(streaming.flush());
    EXPECT_TRUE(streaming.data().isEmpty());
    EXPECT_EQ(streaming.size(), memory.size());
    EXPECT_TRUE(received == memory.data());
    // Most of the bytes were handed on before the end.
    EXPECT_LT(largestHeld, 8 << 20);
}

TEST(ByteWriterWithSink, ARefusedChunkFailsEveryLaterFlushAndIsNotOfferedAgain)
{
    int calls = 0;
    ByteWriter writer([&](const char *, std::int64_t) {
        ++calls;
        return false;
    });
    WriteMixed(writer);
    const int callsWhileWriting = calls;
    // The refused chunk is offered once, and the writer makes no further sink calls while writing
    // or in either flush.
    EXPECT_EQ(callsWhileWriting, 1);
    EXPECT_FALSE(writer.flush());
    EXPECT_FALSE(writer.flush());
    EXPECT_EQ(calls, 1);
}
