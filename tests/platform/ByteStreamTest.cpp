/*
 * Tests ByteWriter and an in-memory ByteReader on fixed encodings: little-endian integers and
 * doubles, a text with a 4-byte length in Windows-1252, and a short text with a 1-byte length cut
 * to 255 characters. The reader checks each length against the bytes left and fails, without
 * moving, on a read past the end or on a negative or oversized count. It stays failed afterwards,
 * gives zero or empty from failed reads, and tells through ranOut whether it failed by running
 * out. The last tests hand the writer's bytes to a chunk sink and check their order, the chunk
 * sizes and what a refusal stops.
 */
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace vexaldrin;

namespace {

// Values above 127 are converted to char, keeping their low eight bits, so 0xFE gives the byte
// 0xFE.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// One record holding every field kind, in this order.
QByteArray SampleRecord()
{
    ByteWriter w;
    w.writeInt8(-2);
    w.writeUInt8(200);
    w.writeInt16(-300);
    w.writeUInt16(65000);
    w.writeInt32(-70000);
    w.writeUInt32(4000000000u);
    w.writeInt64(-5000000000LL);
    w.writeDouble(-1.67e308);
    w.writeBool(true);
    w.writeBytes(QByteArray("xy"));
    w.writeString(QString::fromUtf8("año€"));
    w.writeShortString(QStringLiteral("ok"));
    return w.data();
}

// Reads the sample record field by field; gives how many fields were read and checks them.
int ReadSample(ByteReader &r)
{
    // The reads stop at the first one that fails, so the count is the number of whole fields at
    // the front of the input.
    int fields = 0;
    std::int8_t i8;
    std::uint8_t u8;
    std::int16_t i16;
    std::uint16_t u16;
    std::int32_t i32;
    std::uint32_t u32;
    std::int64_t i64;
    double d;
    bool b;
    QByteArray raw;
    QString s;
    if (!r.readInt8(i8))
        return fields;
    EXPECT_EQ(i8, -2);
    ++fields;
    if (!r.readUInt8(u8))
        return fields;
    EXPECT_EQ(u8, 200);
    ++fields;
    if (!r.readInt16(i16))
        return fields;
    EXPECT_EQ(i16, -300);
    ++fields;
    if (!r.readUInt16(u16))
        return fields;
    EXPECT_EQ(u16, 65000);
    ++fields;
    if (!r.readInt32(i32))
        return fields;
    EXPECT_EQ(i32, -70000);
    ++fields;
    if (!r.readUInt32(u32))
        return fields;
    EXPECT_EQ(u32, 4000000000u);
    ++fields;
    if (!r.readInt64(i64))
        return fields;
    EXPECT_EQ(i64, -5000000000LL);
    ++fields;
    if (!r.readDouble(d))
        return fields;
    EXPECT_EQ(d, -1.67e308);
    ++fields;
    if (!r.readBool(b))
        return fields;
    EXPECT_TRUE(b);
    ++fields;
    if (!r.readBytes(2, raw))
        return fields;
    EXPECT_EQ(raw, QByteArray("xy"));
    ++fields;
    if (!r.readString(s))
        return fields;
    EXPECT_EQ(s, QString::fromUtf8("año€"));
    ++fields;
    if (!r.readShortString(s))
        return fields;
    EXPECT_EQ(s, QStringLiteral("ok"));
    ++fields;
    return fields;
}

} // namespace

TEST(ByteWriter, WritesLittleEndianFieldsAndWindows1252Texts)
{
    const QByteArray expected = Bytes({0xFE,                                           // int8 -2
                                       0xC8,                                           // uint8 200
                                       0xD4, 0xFE,                                     // int16 -300
                                       0xE8, 0xFD,                                     // uint16
                                       0x90, 0xEE, 0xFE, 0xFF,                         // int32
                                       0x00, 0x28, 0x6B, 0xEE,                         // uint32
                                       0x00, 0x0E, 0xFA, 0xD5, 0xFE, 0xFF, 0xFF, 0xFF, // int64
                                       0x15, 0x66, 0xBA, 0xCD, 0x1B, 0xBA, 0xED, 0xFF, // double
                                       0x01,                                           // bool
                                       'x',  'y',                                      // raw
                                       0x04, 0x00, 0x00, 0x00, 'a',  0xF1, 'o',  0x80, // text
                                       0x02, 'o',  'k'});                              // short
    // Compared as hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(SampleRecord().toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(ByteReader, ReadsBackEveryFieldAndEndsExactlyAtTheEnd)
{
    ByteReader r(SampleRecord());
    // All 12 fields are read.
    EXPECT_EQ(ReadSample(r), 12);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.position(), SampleRecord().size());
}

TEST(ByteReader, TruncatedInputFailsAtTheFirstIncompleteFieldAtEveryLength)
{
    const QByteArray full = SampleRecord();
    // Offsets at which each field ends.
    const std::vector<int> ends = {1, 2, 4, 6, 10, 14, 22, 30, 31, 33, 41, 44};
    ASSERT_EQ(ends.back(), full.size());
    for (int length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        ByteReader r(full.left(length));
        int complete = 0;
        // For length 5, the ends 1, 2 and 4 fit and 6 does not, so three fields are read and the
        // position stays at 4.
        while (complete < int(ends.size()) && ends[std::size_t(complete)] <= length)
            ++complete;
        EXPECT_EQ(ReadSample(r), complete);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.remaining(), 0);
        // The failed read left the position after the last complete field.
        EXPECT_EQ(r.position(), complete == 0 ? 0 : ends[std::size_t(complete - 1)]);
    }
}

TEST(ByteReader, AFailureIsStickyAndFailedReadsGiveZeroOrEmpty)
{
    ByteReader r(Bytes({1, 2, 3}));
    std::int32_t i = 99;
    EXPECT_FALSE(r.readInt32(i));
    // A failed read sets its value to zero, or to empty for texts.
    EXPECT_EQ(i, 0);
    std::uint8_t b = 99;
    EXPECT_FALSE(r.readUInt8(b));
    EXPECT_EQ(b, 0);
    QString s = QStringLiteral("old");
    EXPECT_FALSE(r.readShortString(s));
    EXPECT_TRUE(s.isEmpty());
    // Even seek(0), which a fresh reader accepts, fails once the reader has failed.
    EXPECT_FALSE(r.seek(0));
    EXPECT_FALSE(r.ok());
}

TEST(ByteReader, NegativeAndOversizedTextLengthsAreRefused)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Each case has one byte after its four-byte length, so any length other than 0 or 1 asks for
    // more bytes than are there.
    const Case cases[] = {
        {"negative", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
        {"most negative", Bytes({0x00, 0x00, 0x00, 0x80, 'a'})},
        {"largest", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'})},
        {"one past the end", Bytes({0x02, 0x00, 0x00, 0x00, 'a'})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(c.bytes);
        QString text;
        EXPECT_FALSE(r.readString(text));
        EXPECT_TRUE(text.isEmpty());
        // A refused text does not consume its length prefix, so the position stays at 0.
        EXPECT_EQ(r.position(), 0);
        EXPECT_FALSE(r.ok());
    }
    // A short length of 5 with only two bytes after it.
    ByteReader shortText(Bytes({0x05, 'a', 'b'}));
    QString text;
    EXPECT_FALSE(shortText.readShortString(text));
    EXPECT_EQ(shortText.position(), 0);
}

TEST(ByteReader, EmptyTextsReadNothingMore)
{
    // Four zero bytes give an empty text and one zero byte gives an empty short text, leaving only
    // the final byte.
    ByteReader r(Bytes({0, 0, 0, 0, 0, 7}));
    QString a = QStringLiteral("x"), b = QStringLiteral("y");
    EXPECT_TRUE(r.readString(a));
    EXPECT_TRUE(r.readShortString(b));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(r.remaining(), 1);
}

TEST(ByteReader, NegativeOrOversizedByteCountsAreRefused)
{
    QByteArray raw;
    ByteReader negative(Bytes({1, 2}));
    EXPECT_FALSE(negative.readBytes(-1, raw));
    ByteReader tooMany(Bytes({1, 2}));
    EXPECT_FALSE(tooMany.readBytes(3, raw));
    ByteReader huge(Bytes({1, 2}));
    // Even the largest int64 count is refused, and raw is left empty.
    EXPECT_FALSE(huge.readBytes(std::numeric_limits<std::int64_t>::max(), raw));
    EXPECT_TRUE(raw.isEmpty());
}

TEST(ByteReader, CanHoldChecksACountAgainstTheBytesRemaining)
{
    ByteReader r(QByteArray(12, '\0'));
    // After skipping 2 of 12 bytes, 10 remain.
    ASSERT_TRUE(r.skip(2));
    struct Case
    {
        std::int64_t count, perElement;
        bool holds;
    };
    // {2, 5} fills the 10 bytes exactly, {3, 4} needs 12, {1000000, 0} needs none, and the last
    // two products overflow int64 and are refused.
    const Case cases[] = {
        {0, 4, true},
        {2, 5, true},
        {3, 4, false},
        {10, 1, true},
        {11, 1, false},
        {-1, 1, false},
        {1, -1, false},
        {1000000, 0, true},
        {std::numeric_limits<std::int64_t>::max(), 8, false},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.perElement);
        EXPECT_EQ(r.CanHold(c.count, c.perElement), c.holds);
    }
    // CanHold only answers and never fails the reader.
    EXPECT_TRUE(r.ok());
}

TEST(ByteReader, SeekAndSkipStayInsideTheInput)
{
    ByteReader r(Bytes({10, 20, 30}));
    // Seeking to the size is allowed and lands at the end; seeking one byte past it is not.
    EXPECT_TRUE(r.seek(3));
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(r.seek(1));
    std::uint8_t b = 0;
    EXPECT_TRUE(r.readUInt8(b));
    EXPECT_EQ(b, 20);
    EXPECT_TRUE(r.skip(1));
    EXPECT_EQ(r.position(), 3);

    ByteReader past(Bytes({1}));
    EXPECT_FALSE(past.seek(2));
    ByteReader before(Bytes({1}));
    EXPECT_FALSE(before.seek(-1));
    ByteReader back(Bytes({1, 2}));
    ASSERT_TRUE(back.skip(1));
    // A negative skip is refused, and the position stays at 1.
    EXPECT_FALSE(back.skip(-1));
    EXPECT_EQ(back.position(), 1);
}

TEST(ByteReader, OnlyAReadPastTheEndCountsAsRunningOut)
{
    struct Case
    {
        const char *name;
        std::function<bool(ByteReader &)> read;
        bool ranOut;
    };
    QByteArray raw;
    std::int32_t values[4] = {};
    // The input is 3 bytes, so reads needing 4, 9 or 16 bytes run out, while a negative count or
    // an explicit fail() fails without running out.
    const Case cases[] = {
        {"int32 of 3 bytes", [](ByteReader &r) { std::int32_t v; return r.readInt32(v); }, true},
        {"text longer than the rest", [](ByteReader &r) { QString t; return r.readString(t); }, true},
        {"bytes past the end", [&](ByteReader &r) { return r.readBytes(9, raw); }, true},
        {"array past the end", [&](ByteReader &r) { return r.readInt32Array(values, 4); }, true},
        {"skip past the end", [](ByteReader &r) { return r.skip(9); }, true},
        {"seek past the end", [](ByteReader &r) { return r.seek(9); }, true},
        {"negative count", [&](ByteReader &r) { return r.readBytes(-1, raw); }, false},
        {"negative seek", [](ByteReader &r) { return r.seek(-1); }, false},
        {"refused by the caller", [](ByteReader &r) { r.fail(); std::uint8_t b; return r.readUInt8(b); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(Bytes({0x10, 0, 0}));
        EXPECT_FALSE(c.read(r));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.ranOut(), c.ranOut);
    }
    // A reader that failed otherwise first keeps that reason.
    ByteReader r(Bytes({1}));
    r.fail();
    std::int32_t v = 0;
    EXPECT_FALSE(r.readInt32(v));
    // The later read past the end does not replace the earlier reason.
    EXPECT_FALSE(r.ranOut());
}

TEST(ByteReader, DoublesAndBooleansKeepTheirBits)
{
    ByteWriter w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    w.writeDouble(-0.0);
    w.writeDouble(nan);
    w.writeBool(false);
    w.writeUInt8(7);
    ByteReader r(w.data());
    double d = 1;
    ASSERT_TRUE(r.readDouble(d));
    EXPECT_TRUE(std::signbit(d));
    ASSERT_TRUE(r.readDouble(d));
    // The NaN is compared by bits, because a NaN never equals itself.
    EXPECT_EQ(std::memcmp(&d, &nan, sizeof d), 0);
    bool b = true;
    ASSERT_TRUE(r.readBool(b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(r.readBool(b));
    // The byte 7 written by writeUInt8 reads back as true.
    EXPECT_TRUE(b);
}

TEST(ByteWriter, ShortTextIsCutToItsFirst255Characters)
{
    ByteWriter w;
    w.writeShortString(QString(300, QLatin1Char('z')));
    // 255 characters plus one length byte make 256 bytes.
    ASSERT_EQ(w.size(), 256);
    EXPECT_EQ(static_cast<unsigned char>(w.data()[0]), 255);
    ByteReader r(w.data());
    QString text;
    ASSERT_TRUE(r.readShortString(text));
    EXPECT_EQ(text, QString(255, QLatin1Char('z')));
}

namespace {

// The same fields written in the same order: many small ones (more than a chunk), a large block
// and a long array.
void WriteMixed(ByteWriter &w, const QByteArray &block)
{
    // 1500000 int32 values are 6000000 bytes.
    for (int i = 0; i < 1500000; ++i)
        w.writeInt32(i * 7);
    w.writeString(QStringLiteral("después"));
    w.writeBytes(block);
    std::vector<double> values(700000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i) / 3;
    w.writeDoubleArray(values.data(), std::int64_t(values.size()));
    w.writeUInt8(9);
}

} // namespace

TEST(ByteWriter, AChunkSinkGetsTheBytesInOrderWhateverArraysItGivesBack)
{
    QByteArray block(5 << 20, 'b');
    ByteWriter whole;
    WriteMixed(whole, block);

    QByteArray collected;
    std::vector<qsizetype> sizes;
    QByteArray spare;
    spare.reserve(1 << 20);
    ByteWriter chunked([&](QByteArray &chunk) {
        collected += chunk;
        sizes.push_back(chunk.size());
        // The sink keeps the chunk and hands back an emptied array of its own.
        std::swap(chunk, spare);
        spare.resize(0);
        return true;
    });
    WriteMixed(chunked, block);
    EXPECT_TRUE(chunked.flush());

    EXPECT_TRUE(collected == whole.data());
    EXPECT_EQ(chunked.size(), whole.size());
    ASSERT_GE(sizes.size(), 4u);
    // Chunks of at most 4 MiB and a few bytes, but for the large block, handed on as it is.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), block.size()), 1);
    for (const qsizetype size : sizes)
        EXPECT_TRUE(size == block.size() || size <= (4 << 20) + 16) << size;
}

TEST(ByteWriter, AChunkSinkThatRefusesStopsTheBytesAfterIt)
{
    int calls = 0;
    // The first call returns false, since calls is then 1 and not above 1; later calls would
    // return true.
    ByteWriter w([&calls](QByteArray &) { return ++calls > 1 ? true : false; });
    for (int i = 0; i < 3000000; ++i)
        w.writeInt32(i);
    EXPECT_FALSE(w.flush());
    // The sink is called only once, for the first chunk.
    EXPECT_EQ(calls, 1);
    // size() still counts all 3000000 * 4 = 12000000 bytes written, including those after the
    // refusal.
    EXPECT_EQ(w.size(), 12000000);
}
