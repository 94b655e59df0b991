// TBinaryFile: reading, and writing beside the target until a successful close puts the file in
// its place.

#include "model/format/BinaryFile.h"

#include "platform/Cp1252.h"
#include "platform/SavingFile.h"

#include <QFile>
#include <QtEndian>

TBinaryFile::TBinaryFile() = default;

// An unfinished write is cancelled, not committed, when the object is destroyed.
TBinaryFile::~TBinaryFile()
{
    Discard();
}

bool TBinaryFile::IsOpen() const
{
    // Open for reading or for writing; the open functions discard first, so they never leave both
    // set.
    return m_reader != nullptr || m_writer != nullptr;
}

bool TBinaryFile::WriteBytes(const QByteArray &bytes)
{
    if (!m_writer)
        return false;
    // Fails when the file is not open for writing or when fewer bytes were written than given.
    return m_writer->write(bytes) == bytes.size();
}

bool TBinaryFile::ReadBytes(std::int64_t count, QByteArray &bytes)
{
    bytes.clear();
    // Fails with bytes left empty when the file is not open for reading or when count exceeds the
    // bytes left, so a bad length never reads past the end.
    if (!m_reader || count < 0 || count > m_reader->size() - m_reader->pos())
        return false;
    bytes = m_reader->read(count);
    if (bytes.size() != count) {
        bytes.clear();
        return false;
    }
    return true;
}

bool TBinaryFile::Close()
{
    if (m_writer) {
        // Only a successful commit puts the written file in place; the writer is released either
        // way.
        const bool committed = m_writer->commit();
        m_writer.reset();
        return committed;
    }
    if (m_reader) {
        m_reader.reset();
        return true;
    }
    // Closing when nothing is open reports failure.
    return false;
}

void TBinaryFile::Discard()
{
    if (m_writer)
        m_writer->cancelWriting();
    m_writer.reset();
    m_reader.reset();
}

bool OpenBinaryFile(const QString &fileName, TBinaryFile &file)
{
    // Any file already open is discarded first, and on failure the object stays closed.
    file.Discard();
    auto reader = std::make_unique<QFile>(fileName);
    if (!reader->open(QIODevice::ReadOnly))
        return false;
    file.m_reader = std::move(reader);
    return true;
}

bool CreateBinaryFile(const QString &fileName, TBinaryFile &file)
{
    file.Discard();
    auto writer = std::make_unique<vexaldrin::SavingFile>(fileName);
    if (!writer->open())
        return false;
    file.m_writer = std::move(writer);
    return true;
}

namespace {

template <class T> bool WriteLittle(TBinaryFile &file, T value)
{
    char bytes[sizeof(T)];
    // Always little-endian, whatever the host byte order.
    qToLittleEndian<T>(value, bytes);
    return file.WriteBytes(QByteArray(bytes, sizeof(T)));
}

template <class T> bool ReadLittle(TBinaryFile &file, T &value)
{
    // value is 0 when the read fails.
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
    // Any non-zero byte reads as true; a failed read gives false.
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
    // One byte per character, in the CP1252 code page.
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
    // The length prefix is a single byte, so both the text and its encoded bytes are cut to 255.
    // Example: a 300-character text is stored as 255 bytes after a prefix of 255.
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
    // On a failed read, text is left empty.
    text = vexaldrin::FromCp1252(bytes);
    return true;
}
