#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vexaldrin {

// Bounded little-endian reader for the study file formats. Nothing read from a file is trusted:
// every read first checks the bytes that remain and fails instead of reading past the end. A
// failure is sticky: ok() stays false and every later read fails too, so a caller may read a
// whole record and test ok() once. A failed read leaves the position where it was and sets its
// output to zero or empty.
class ByteReader
{
public:
    explicit ByteReader(QByteArray data);

    bool ok() const { return ok_; }
    // Marks the input as bad, for a caller whose own checks of the values failed.
    void fail() { ok_ = false; }

    std::int64_t size() const { return data_.size(); }
    std::int64_t position() const { return pos_; }
    std::int64_t remaining() const { return ok_ ? size() - pos_ : 0; }
    bool atEnd() const { return remaining() == 0; }

    // Moves to an absolute position in 0..size().
    bool seek(std::int64_t position);
    // Moves forward over count bytes.
    bool skip(std::int64_t count);

    // True when count elements of at least minBytesPerElement bytes each can still be in the
    // input: a count read from a file is checked with this before anything is allocated for it.
    // A negative count is refused.
    bool CanHold(std::int64_t count, std::int64_t minBytesPerElement) const;

    bool readInt8(std::int8_t &value);
    bool readUInt8(std::uint8_t &value);
    bool readInt16(std::int16_t &value);
    bool readUInt16(std::uint16_t &value);
    bool readInt32(std::int32_t &value);
    bool readUInt32(std::uint32_t &value);
    bool readInt64(std::int64_t &value);
    // The eight bytes of an IEEE 754 double, bit for bit.
    bool readDouble(double &value);
    // One byte; any value but 0 is true.
    bool readBool(bool &value);
    bool readBytes(std::int64_t count, QByteArray &bytes);
    // int32 length, then that many Windows-1252 bytes.
    bool readString(QString &text);
    // One length byte, then that many Windows-1252 bytes.
    bool readShortString(QString &text);

private:
    // Checks that count bytes remain; marks the reader failed when not.
    bool take(std::int64_t count);
    const char *at() const { return data_.constData() + pos_; }

    QByteArray data_;
    std::int64_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian writer appending to a byte array, the counterpart of ByteReader.
class ByteWriter
{
public:
    ByteWriter() = default;

    const QByteArray &data() const { return data_; }
    std::int64_t size() const { return data_.size(); }

    void writeInt8(std::int8_t value);
    void writeUInt8(std::uint8_t value);
    void writeInt16(std::int16_t value);
    void writeUInt16(std::uint16_t value);
    void writeInt32(std::int32_t value);
    void writeUInt32(std::uint32_t value);
    void writeInt64(std::int64_t value);
    void writeDouble(double value);
    // 1 for true, 0 for false.
    void writeBool(bool value);
    void writeBytes(const QByteArray &bytes);
    // int32 length, then the Windows-1252 bytes.
    void writeString(const QString &text);
    // One length byte, then the Windows-1252 bytes; a longer text is cut to its first 255
    // characters.
    void writeShortString(const QString &text);

private:
    QByteArray data_;
};

} // namespace vexaldrin
