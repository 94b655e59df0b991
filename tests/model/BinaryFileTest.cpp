#include "model/format/BinaryFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BinaryFileTest : public ::testing::Test
{
protected:
    // Every path lands inside dir_, which is deleted with the fixture, so tests never share files.
    QString PathOf(const QString &name) const { return dir_.filePath(name); }

    // Writes the bytes unchanged and returns the full path. The QFile closes at the end of scope,
    // so the content is on disk before the caller opens it. Calls that use the default name
    // overwrite the same file.
    QString WriteRaw(const QByteArray &bytes, const QString &name = QStringLiteral("in.bin"))
    {
        QFile f(PathOf(name));
        // This is EXPECT rather than ASSERT because a gtest ASSERT cannot stand in a function that
        // returns a value. A failed open is recorded and the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Reads the whole file without TBinaryFile, so the expectations see the bytes as stored.
    QByteArray ReadRaw(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(BinaryFileTest, WritesEveryFieldInItsByteFormAndReadsItBack)
{
    const QString path = PathOf(QStringLiteral("out.bin"));
    TBinaryFile out;
    ASSERT_TRUE(CreateBinaryFile(path, out));
    EXPECT_TRUE(WriteFileByte(out, 0xAB));
    EXPECT_TRUE(WriteFileBoolean(out, true));
    EXPECT_TRUE(WriteFileBoolean(out, false));
    // U+20AC lies above the Latin-1 range, yet it is stored in a single byte and must read back as
    // the same QChar.
    EXPECT_TRUE(WriteFileChar(out, QChar(0x20AC)));
    EXPECT_TRUE(WriteFileWord(out, 0x1234));
    EXPECT_TRUE(WriteFileInteger(out, -2));
    EXPECT_TRUE(WriteFileString(out, QString::fromUtf8("Año")));
    ASSERT_TRUE(out.Close());

    // The file holds fourteen bytes. The byte is stored as is and the booleans as 01 and 00. The
    // char takes one byte and the word is written low byte first. -2 becomes four little-endian
    // two's-complement bytes. The text is a length byte of 3 followed by one byte per character,
    // with ñ as f1.
    EXPECT_EQ(ReadRaw(path).toHex(' ').toStdString(), "ab 01 00 80 34 12 fe ff ff ff 03 41 f1 6f");

    TBinaryFile in;
    ASSERT_TRUE(OpenBinaryFile(path, in));
    std::uint8_t byte = 0;
    bool flag = false;
    QChar ch;
    std::uint16_t word = 0;
    std::int32_t integer = 0;
    QString text;
    EXPECT_TRUE(ReadFileByte(in, byte));
    EXPECT_EQ(byte, 0xAB);
    EXPECT_TRUE(ReadFileBoolean(in, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ReadFileBoolean(in, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(ReadFileChar(in, ch));
    EXPECT_EQ(ch, QChar(0x20AC));
    EXPECT_TRUE(ReadFileWord(in, word));
    EXPECT_EQ(word, 0x1234);
    EXPECT_TRUE(ReadFileInteger(in, integer));
    EXPECT_EQ(integer, -2);
    EXPECT_TRUE(ReadFileString(in, text));
    EXPECT_EQ(text, QString::fromUtf8("Año"));
    // All fourteen bytes have been consumed, so one more read finds the end and fails.
    EXPECT_FALSE(ReadFileByte(in, byte));
}

TEST_F(BinaryFileTest, ATextOver255CharactersIsWrittenAsItsFirst255)
{
    const QString path = PathOf(QStringLiteral("long.bin"));
    TBinaryFile out;
    ASSERT_TRUE(CreateBinaryFile(path, out));
    // This is 300 characters: 255 a's, then 45 b's. Written whole, the count 300 would not fit the
    // length byte, since 300 mod 256 is 44.
    EXPECT_TRUE(
        WriteFileString(out, QString(255, QLatin1Char('a')) + QString(45, QLatin1Char('b'))));
    ASSERT_TRUE(out.Close());
    const QByteArray raw = ReadRaw(path);
    // One length byte plus 255 characters: the 45 b's are dropped and the length byte says 255.
    ASSERT_EQ(raw.size(), 256);
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 255);
    EXPECT_EQ(raw.mid(1), QByteArray(255, 'a'));
}

TEST_F(BinaryFileTest, AnEmptyTextReadsNothingMore)
{
    TBinaryFile in;
    // A zero length byte followed by a 7.
    ASSERT_TRUE(OpenBinaryFile(WriteRaw(QByteArray("\x00\x07", 2)), in));
    QString text = QStringLiteral("old");
    // The text is replaced by an empty one rather than kept as "old". Only the length byte is
    // consumed, so the 7 is read next.
    EXPECT_TRUE(ReadFileString(in, text));
    EXPECT_TRUE(text.isEmpty());
    std::uint8_t next = 0;
    EXPECT_TRUE(ReadFileByte(in, next));
    EXPECT_EQ(next, 7);
}

TEST_F(BinaryFileTest, AReadThatFindsTooFewBytesFails)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // Captureless lambdas convert to this plain function pointer, so each case carries its own
        // read.
        bool (*read)(TBinaryFile &);
    };
    // Each input stops short of what its read needs. An integer takes four bytes and a word two. A
    // text takes its length byte plus as many bytes as that byte names, so a length of 5 before
    // "ab" fails.
    const Case cases[] = {
        {"integer with 3 bytes left", QByteArray("\x01\x02\x03"),
         [](TBinaryFile &f) {
             std::int32_t v;
             return ReadFileInteger(f, v);
         }},
        {"word with 1 byte left", QByteArray("\x01"),
         [](TBinaryFile &f) {
             std::uint16_t v;
             return ReadFileWord(f, v);
         }},
        {"byte at the end", QByteArray(),
         [](TBinaryFile &f) {
             std::uint8_t v;
             return ReadFileByte(f, v);
         }},
        {"boolean at the end", QByteArray(),
         [](TBinaryFile &f) {
             bool v;
             return ReadFileBoolean(f, v);
         }},
        {"char at the end", QByteArray(),
         [](TBinaryFile &f) {
             QChar v;
             return ReadFileChar(f, v);
         }},
        {"text shorter than its length byte",
         QByteArray("\x05"
                    "ab"),
         [](TBinaryFile &f) {
             QString v;
             return ReadFileString(f, v);
         }},
        {"text without its length byte", QByteArray(),
         [](TBinaryFile &f) {
             QString v;
             return ReadFileString(f, v);
         }},
    };
    // Every case rewrites in.bin and opens it with a fresh TBinaryFile; the trace names the
    // failing case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBinaryFile in;
        ASSERT_TRUE(OpenBinaryFile(WriteRaw(c.bytes), in));
        EXPECT_FALSE(c.read(in));
    }
}

TEST_F(BinaryFileTest, AnOpenedFileIsReadOnlyAndACreatedOneWriteOnly)
{
    const QString path = WriteRaw(QByteArray("\x01\x02"));
    TBinaryFile in;
    ASSERT_TRUE(OpenBinaryFile(path, in));
    // A file opened by OpenBinaryFile takes no writes, and closing it leaves its two bytes as they
    // were.
    EXPECT_FALSE(WriteFileByte(in, 9));
    EXPECT_TRUE(in.Close());
    EXPECT_EQ(ReadRaw(path), QByteArray("\x01\x02"));

    TBinaryFile out;
    ASSERT_TRUE(CreateBinaryFile(PathOf(QStringLiteral("new.bin")), out));
    std::uint8_t byte = 0;
    // A file made by CreateBinaryFile refuses reads, even right after creation.
    EXPECT_FALSE(ReadFileByte(out, byte));
}

TEST_F(BinaryFileTest, MissingFilesAndFoldersFailWithoutRaising)
{
    TBinaryFile file;
    // Open and create both report failure with false and throw nothing. The object stays closed,
    // so field functions and Close on it also return false.
    EXPECT_FALSE(OpenBinaryFile(PathOf(QStringLiteral("absent.bin")), file));
    EXPECT_FALSE(CreateBinaryFile(PathOf(QStringLiteral("no/such/folder/x.bin")), file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(WriteFileInteger(file, 1));
    std::int32_t v = 0;
    EXPECT_FALSE(ReadFileInteger(file, v));
    EXPECT_FALSE(file.Close());
}

TEST_F(BinaryFileTest, ACreatedFileReplacesTheOldOneOnlyWhenClosed)
{
    const QString path = WriteRaw(QByteArray("previous"), QStringLiteral("study.bin"));
    {
        TBinaryFile out;
        ASSERT_TRUE(CreateBinaryFile(path, out));
        EXPECT_TRUE(WriteFileInteger(out, 1));
        // Discard drops the written integer, and the target keeps "previous".
        out.Discard();
    }
    EXPECT_EQ(ReadRaw(path), QByteArray("previous"));
    {
        // Dropped without being closed, as on a failed save.
        TBinaryFile out;
        ASSERT_TRUE(CreateBinaryFile(path, out));
        EXPECT_TRUE(WriteFileInteger(out, 1));
    }
    // Destroying the object without Close leaves the target untouched as well.
    EXPECT_EQ(ReadRaw(path), QByteArray("previous"));
    TBinaryFile out;
    ASSERT_TRUE(CreateBinaryFile(path, out));
    EXPECT_TRUE(WriteFileByte(out, 'x'));
    // Until Close, the byte already written does not reach the target.
    EXPECT_EQ(ReadRaw(path), QByteArray("previous"));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadRaw(path), QByteArray("x"));
    // After three creates, only study.bin remains in the folder, so neither the discarded attempt
    // nor the dropped one leaves another file behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
}
