// The readers of the study file formats behind their shared interface: which first bytes each
// takes, the study a read gives and the reason a refused file gets.

#include "model/format/StudyFileReader.h"
#include "model/format/EstudiFile.h"
#include "model/format/EstudiOldFile.h"
#include "model/kinds/Variable.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "support/FilesOnDisk.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using vexaldrin::test::MessageBoxRecorder;

namespace {

// Checks the two study file readers through their shared TStudyFileReader interface. Each test
// gets a temporary folder, and SaveSample writes one small study there in both formats. The tests
// then read those files back, cut one short, or hand a file to the reader of the other format.
// CanRead decides from a file's first bytes which reader takes it, and FirstBytes reads those
// bytes. A refused Read returns null and leaves an error with a kind, a message and a byte offset,
// and the next successful read clears it.
class StudyFileReaders : public ::testing::Test
{
protected:
    QString Path(const char *name) const
    {
        // Every file a test writes or reads lives in the temporary folder, so it goes away with
        // the fixture.
        return QDir(dir.path()).filePath(QString::fromUtf8(name));
    }
    void Write(const char *name, const QByteArray &bytes) const
    {
        // Stops at once when the bytes cannot be written, so a later check never runs against a
        // file that is not there.
        ASSERT_TRUE(vexaldrin::test::WriteFileBytes(Path(name), bytes));
    }
    QByteArray Read(const char *name) const { return vexaldrin::test::ReadFileBytes(Path(name)); }
    // EDAD (numeric: 10, 20) saved as "new.kvt" and as the older "old.kvt".
    void SaveSample() const
    {
        TEstudi study;
        const TCurrentStudyScope current(&study);
        study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
        // AppendRecord returns the record just added, so records 0 and 1 hold 10 and 20 in
        // variable 0.
        for (int record = 0; record < 2; ++record)
            study.SetCellText(study.AppendRecord(true), 0, QString::number(10 * (record + 1)));
        // Both saves take the same study, so every test compares one content across the two
        // formats.
        ASSERT_TRUE(study.SaveToFile(Path("new.kvt"), true));
        ASSERT_TRUE(study.SaveToOldFile(Path("old.kvt"), true));
    }

    // gtest builds a new fixture for each test, so each test starts with an empty folder of its
    // own.
    QTemporaryDir dir;
    MessageBoxRecorder boxes;
};

TEST(StudyFileReaderFormats, EachReaderTakesTheFirstBytesOfItsOwnFormatOnly)
{
    struct Case
    {
        QByteArray firstBytes;
        bool stream;
        bool old;
    };
    // The stream reader takes "KVT4.0" or "VZK4.0" whatever byte follows. The old reader takes
    // only a leading byte 6 followed by "KVT1.0" or "KVT1.5". A later version, another leading
    // byte, a shortened header or no bytes at all go to neither reader, and no header goes to
    // both.
    const Case cases[] = {
        {QByteArrayLiteral("KVT4.0\x05"), true, false},
        {QByteArrayLiteral("VZK4.0"), true, false},
        {QByteArrayLiteral("\x06KVT1.0"), false, true},
        {QByteArrayLiteral("\x06KVT1.5"), false, true},
        {QByteArrayLiteral("KVT1.5 "), false, false},
        {QByteArrayLiteral("\x06KVT1.6"), false, false},
        {QByteArrayLiteral("\x05KVT1.0"), false, false},
        {QByteArrayLiteral("\x06KVT1."), false, false},
        {QByteArrayLiteral("KVT4."), false, false},
        {QByteArray(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstBytes.toStdString());
        EXPECT_EQ(TStreamFileReader::CanRead(c.firstBytes), c.stream);
        EXPECT_EQ(TOldFileReader::CanRead(c.firstBytes), c.old);
    }
}

TEST_F(StudyFileReaders, TheFirstBytesOfAFileAreEnoughForEveryReader)
{
    SaveSample();
    // Seven bytes cover either header. A file shorter than that gives what it has, as "KV" shows,
    // and a missing file gives an empty array.
    EXPECT_EQ(TStudyFileReader::FirstBytes(Path("new.kvt")), QByteArrayLiteral("KVT4.0\x00"));
    EXPECT_EQ(TStudyFileReader::FirstBytes(Path("old.kvt")), QByteArrayLiteral("\x06KVT1.5"));
    Write("short.kvt", QByteArrayLiteral("KV"));
    EXPECT_EQ(TStudyFileReader::FirstBytes(Path("short.kvt")), QByteArrayLiteral("KV"));
    EXPECT_EQ(TStudyFileReader::FirstBytes(Path("missing.kvt")), QByteArray());
}

TEST_F(StudyFileReaders, AReadOfItsOwnFormatGivesTheStudyAndNoError)
{
    SaveSample();
    TStreamFileReader stream;
    TOldFileReader old;
    // The same checks run through the base pointer, with each reader given a file of its own
    // format.
    for (auto [reader, file] :
         {std::pair<TStudyFileReader *, const char *>{&stream, "new.kvt"}, {&old, "old.kvt"}}) {
        SCOPED_TRACE(file);
        const std::unique_ptr<TEstudi> study = reader->Read(Path(file), true, false);
        ASSERT_NE(study, nullptr);
        EXPECT_FALSE(reader->HasError());
        EXPECT_EQ(reader->Error(), nullptr);
        EXPECT_EQ(reader->ErrorString(), QString());
        ASSERT_EQ(study->VariableCount(), 1);
        EXPECT_EQ(study->GetVariableName(0), QStringLiteral("EDAD"));
        EXPECT_EQ(study->RecordCount(), 2);
        EXPECT_EQ(study->GetCellText(1, 0), QStringLiteral("20"));
        // A study that has just been read counts as not modified.
        EXPECT_FALSE(study->Modified());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StudyFileReaders, ARefusedFileGivesNoStudyAndTheReason)
{
    SaveSample();
    // Only the first 40 bytes of the new-format file are kept, so the stream reader still takes
    // the header but runs out of data.
    Write("cut.kvt", Read("new.kvt").left(40));
    const QString notAStudyFile =
        QStringLiteral("The file is not a study file of this program (\"KVT4.0\", \"KVT1.5\", "
                       "\"KVT1.0\") or it is damaged.");
    struct Case
    {
        bool stream;
        const char *file;
        QString message;
        EStudyFileError::Kind kind;
    };
    const Case cases[] = {
        {true, "cut.kvt", QStringLiteral("The study file is damaged: properties."),
         EStudyFileError::Kind::Cut},
        {true, "old.kvt", notAStudyFile, EStudyFileError::Kind::UnknownFormat},
        {false, "new.kvt", notAStudyFile, EStudyFileError::Kind::UnknownFormat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TStreamFileReader stream;
        TOldFileReader old;
        // The cast gives both arms of ?: the base type. Without it, the two different reader types
        // have no common type.
        TStudyFileReader &reader = c.stream ? static_cast<TStudyFileReader &>(stream) : old;
        EXPECT_EQ(reader.Read(Path(c.file), true, false), nullptr);
        ASSERT_TRUE(reader.HasError());
        EXPECT_EQ(reader.Error()->Message(), c.message);
        EXPECT_EQ(reader.Error()->GetKind(), c.kind);
        // The cut file ends inside the properties, at byte 40 at the latest.
        EXPECT_GE(reader.Error()->Offset(), 0);
        EXPECT_LE(reader.Error()->Offset(), 40);
        // The reason reads as the message followed by its offset; an error at byte 40 ends in "
        // (byte 40)".
        EXPECT_EQ(reader.ErrorString(),
                  c.message + QStringLiteral(" (byte %1)").arg(reader.Error()->Offset()));
    }

    // Either reader refuses a missing file with CannotOpen, and only the start of the reason is
    // fixed.
    for (bool useStream : {true, false}) {
        SCOPED_TRACE(useStream);
        TStreamFileReader stream;
        TOldFileReader old;
        TStudyFileReader &reader = useStream ? static_cast<TStudyFileReader &>(stream) : old;
        EXPECT_EQ(reader.Read(Path("missing.kvt"), true, false), nullptr);
        ASSERT_TRUE(reader.HasError());
        EXPECT_EQ(reader.Error()->GetKind(), EStudyFileError::Kind::CannotOpen);
        EXPECT_TRUE(
            reader.ErrorString().startsWith(QStringLiteral("The study file cannot be opened: ")));
    }
}

TEST_F(StudyFileReaders, ASuccessfulReadForgetsTheLastReason)
{
    SaveSample();
    TStreamFileReader reader;
    // This same reader object first holds a CannotOpen error, which the good read below must
    // clear.
    EXPECT_EQ(reader.Read(Path("missing.kvt"), true, false), nullptr);
    ASSERT_TRUE(reader.HasError());
    EXPECT_NE(reader.Read(Path("new.kvt"), true, false), nullptr);
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.ErrorString(), QString());
}

} // namespace
