// TBinaryFile: reading, and writing beside the target until a successful close puts the file in
// its place.

#include "model/format/BinaryFile.h"

#include "platform/Cp1252.h"
#include "platform/SavingFile.h"

#include <QFile>
#include <QtEndian>

TBinaryFile::TBinaryFile() = default;

TBinaryFile::~TBinaryFile()
{
    Discard();
}

bool TBinaryFile::IsOpen() const
{
    return reader_ != nullptr || writer_ != nullptr;
}

bool TBinaryFile::WriteBytes(const QByteArray &bytes)
{
    if (!writer_)
        return false;
    return writer_->write(bytes) == bytes.size();
}

bool TBinaryFile::ReadBytes(std::int64_t count, QByteArray &bytes)
{
    bytes.clear();
    if (!reader_ || count < 0 || count > reader_->size() - reader_->pos())
        return false;
    bytes = reader_->read(count);
    if (bytes.size() != count) {
        bytes.clear();
        return false;
    }
    return true;
}

bool TBinaryFile::Close()
{
    if (writer_) {
        const bool committed = writer_->commit();
        writer_.reset();
        return committed;
    }
    if (reader_) {
        reader_.reset();
        return true;
    }
    return false;
}

void TBinaryFile::Discard()
{
    if (writer_)
        writer_->cancelWriting();
    writer_.reset();
    reader_.reset();
}

bool OpenBinaryFile(const QString &fileName, TBinaryFile &file)
{
    file.Discard();
    auto reader = std::make_unique<QFile>(fileName);
    if (!reader->open(QIODevice::ReadOnly))
        return false;
    file.reader_ = std::move(reader);
    return true;
}

bool CreateBinaryFile(const QString &fileName, TBinaryFile &file)
{
    file.Discard();
    auto writer = std::make_unique<vexaldrin::SavingFile>(fileName);
    if (!writer->open())
        return false;
    file.writer_ = std::move(writer);
    return true;
}

namespace {

template <class T> bool WriteLittle(TBinaryFile &file, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    return file.WriteBytes(QByteArray(bytes, sizeof(T)));
}

template <class T> bool ReadLittle(TBinaryFile &file, T &value)
{
    value = 0;
    QByteArray bytes;
    if (!file.ReadBytes(sizeof(T), bytes))
        return false;
    value = qFromLittleEndian<T>(bytes.constData());
    return true;
}

} // namespace

bool WriteFileByte(TBinaryFile &file, std::uint8_t value)
{
    return WriteLittle(file, value);
}

bool ReadFileByte(TBinaryFile &file, std::uint8_t &value)
{
    return ReadLittle(file, value);
}

bool WriteFileBoolean(TBinaryFile &file, bool value)
{
    return WriteFileByte(file, value ? 1 : 0);
}

bool ReadFileBoolean(TBinaryFile &file, bool &value)
{
    std::uint8_t byte = 0;
    const bool done = ReadFileByte(file, byte);
    value = byte != 0;
    return done;
}

bool WriteFileChar(TBinaryFile &file, QChar value)
{
    return WriteFileByte(file, vexaldrin::Cp1252Byte(value));
}

bool ReadFileChar(TBinaryFile &file, QChar &value)
{
    std::uint8_t byte = 0;
    const bool done = ReadFileByte(file, byte);
    value = vexaldrin::CharFromCp1252(byte);
    return done;
}

bool WriteFileWord(TBinaryFile &file, std::uint16_t value)
{
    return WriteLittle(file, value);
}

bool ReadFileWord(TBinaryFile &file, std::uint16_t &value)
{
    return ReadLittle(file, value);
}

bool WriteFileInteger(TBinaryFile &file, std::int32_t value)
{
    return WriteLittle(file, value);
}

bool ReadFileInteger(TBinaryFile &file, std::int32_t &value)
{
    return ReadLittle(file, value);
}

bool WriteFileString(TBinaryFile &file, const QString &text)
{
    const QByteArray bytes = vexaldrin::ToCp1252(text.left(255)).left(255);
    QByteArray record;
    record.reserve(bytes.size() + 1);
    record.append(static_cast<char>(bytes.size()));
    record.append(bytes);
    return file.WriteBytes(record);
}

bool ReadFileString(TBinaryFile &file, QString &text)
{
    text.clear();
    std::uint8_t length = 0;
    if (!ReadFileByte(file, length))
        return false;
    QByteArray bytes;
    if (!file.ReadBytes(length, bytes))
        return false;
    text = vexaldrin::FromCp1252(bytes);
    return true;
}
