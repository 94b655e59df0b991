// ByteReader and ByteWriter: checked reads over a buffer or a device read in windows, and writes
// handed on to a sink in chunks.

#include "platform/ByteStream.h"

#include "platform/Cp1252.h"

#include <QIODevice>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>

#include <cstring>
#include <utility>

namespace vexaldrin {

namespace {

// Bytes a file-backed reader asks its device for at a time: small, since large reads skip the
// window.
constexpr std::int64_t WindowChunk = 1 << 16;
// A read of this many bytes or more goes from the device straight to its destination instead of
// through the window: a study's columns are read once, not copied twice.
constexpr std::int64_t DirectReadBytes = WindowChunk;

template <class T> T LoadLittle(const char *p)
{
    return qFromLittleEndian<T>(p);
}

template <class T> void AppendLittle(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

// ByteReader

ByteReader::ByteReader(QByteArray data) : data_(std::move(data)), size_(data_.size()) {}

ByteReader::ByteReader(QIODevice *source, std::int64_t size)
    : source_(source), size_(source ? std::max<std::int64_t>(size, 0) : 0),
      origin_(source ? source->pos() : 0)
{
}

bool ByteReader::fill(std::int64_t count)
{
    if (!source_) {
        ok_ = false;
        return false;
    }
    // What lies before the position is never read again.
    const std::int64_t consumed = pos_ - base_;
    if (consumed > 0 && consumed <= data_.size()) {
        data_.remove(0, consumed);
        base_ = pos_;
    } else if (consumed != 0) {
        data_.clear();
        base_ = pos_;
        sourceStart_ = pos_;
    }
    const std::int64_t need = count - data_.size();
    const std::int64_t want = std::min(std::max(need, WindowChunk), size_ - sourceStart_);
    if (need > 0 && want < need)
        return runOut();
    if (source_->pos() != origin_ + sourceStart_ && !source_->seek(origin_ + sourceStart_)) {
        ok_ = false;
        return false;
    }
    const qsizetype held = data_.size();
    data_.resize(held + want);
    std::int64_t got = 0;
    while (got < want) {
        const qint64 read = source_->read(data_.data() + held + got, want - got);
        if (read <= 0)
            break;
        got += read;
    }
    sourceStart_ += got;
    if (got < want)
        data_.resize(held + got);
    if (got < need)
        return runOut();
    return true;
}

bool ByteReader::readPastWindow(std::int64_t count, char *bytes)
{
    // What the window holds from the position on, then the rest straight from the device.
    const std::int64_t held = std::clamp<std::int64_t>(base_ + data_.size() - pos_, 0, count);
    if (held > 0)
        std::memcpy(bytes, at(), static_cast<std::size_t>(held));
    const std::int64_t from = pos_ + held;
    std::int64_t got = held;
    if (source_->pos() == origin_ + from || source_->seek(origin_ + from)) {
        while (got < count) {
            const qint64 read = source_->read(bytes + got, count - got);
            if (read <= 0)
                break;
            got += read;
        }
    }
    // The window starts again after the bytes read.
    data_.clear();
    base_ = from + (got - held);
    sourceStart_ = base_;
    if (got < count)
        return runOut();
    pos_ += count;
    return true;
}

bool ByteReader::seek(std::int64_t position)
{
    if (!ok_ || position < 0)
        return refuse();
    if (position > size())
        return runOut();
    pos_ = position;
    if (source_ && (pos_ < base_ || pos_ > base_ + data_.size())) {
        data_.clear();
        base_ = pos_;
        sourceStart_ = pos_;
    }
    return true;
}

bool ByteReader::skip(std::int64_t count)
{
    if (!ok_ || count < 0)
        return refuse();
    if (count > size() - pos_)
        return runOut();
    return seek(pos_ + count);
}

bool ByteReader::CanHold(std::int64_t count, std::int64_t minBytesPerElement) const
{
    if (!ok_ || count < 0 || minBytesPerElement < 0)
        return false;
    if (minBytesPerElement == 0 || count == 0)
        return true;
    // Divide instead of multiplying so that no product can overflow.
    return count <= remaining() / minBytesPerElement;
}

bool ByteReader::readInt8(std::int8_t &value)
{
    std::uint8_t byte = 0;
    const bool done = readUInt8(byte);
    value = static_cast<std::int8_t>(byte);
    return done;
}

template <class T> bool ByteReader::readLittle(T &value)
{
    value = 0;
    if (!take(sizeof(T)))
        return false;
    value = LoadLittle<T>(at());
    pos_ += sizeof(T);
    return true;
}

bool ByteReader::readUInt8(std::uint8_t &value)
{
    return readLittle(value);
}

bool ByteReader::readInt16(std::int16_t &value)
{
    return readLittle(value);
}

bool ByteReader::readUInt16(std::uint16_t &value)
{
    return readLittle(value);
}

bool ByteReader::readInt32(std::int32_t &value)
{
    return readLittle(value);
}

bool ByteReader::readUInt32(std::uint32_t &value)
{
    return readLittle(value);
}

bool ByteReader::readInt64(std::int64_t &value)
{
    return readLittle(value);
}

bool ByteReader::readDouble(double &value)
{
    value = 0.0;
    std::uint64_t bits = 0;
    if (!readLittle(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ByteReader::readBool(bool &value)
{
    std::uint8_t byte = 0;
    const bool done = readUInt8(byte);
    value = byte != 0;
    return done;
}

bool ByteReader::readBytes(std::int64_t count, QByteArray &bytes)
{
    bytes.clear();
    if (!take(count))
        return false;
    bytes = data_.mid(pos_ - base_, count);
    pos_ += count;
    return true;
}

bool ByteReader::readBytes(std::int64_t count, char *bytes)
{
    if (source_ && count >= DirectReadBytes && ok_ && count <= size_ - pos_)
        return readPastWindow(count, bytes);
    if (!take(count))
        return false;
    if (count > 0)
        std::memcpy(bytes, at(), static_cast<std::size_t>(count));
    pos_ += count;
    return true;
}

bool ByteReader::readInt32Array(std::int32_t *values, std::int64_t count)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        if (count < 0)
            return refuse();
        if (count > remaining() / 4)
            return runOut();
        return readBytes(count * 4, reinterpret_cast<char *>(values));
    }
    if (count < 0)
        return refuse();
    if (count > remaining() / 4)
        return runOut();
    if (!take(count * 4))
        return false;
    qFromLittleEndian<std::int32_t>(at(), count, values);
    pos_ += count * 4;
    return true;
}

bool ByteReader::readDoubleArray(double *values, std::int64_t count)
{
    static_assert(sizeof(double) == sizeof(std::uint64_t));
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        if (count < 0)
            return refuse();
        if (count > remaining() / 8)
            return runOut();
        return readBytes(count * 8, reinterpret_cast<char *>(values));
    }
    if (count < 0)
        return refuse();
    if (count > remaining() / 8)
        return runOut();
    if (!take(count * 8))
        return false;
    qFromLittleEndian<std::uint64_t>(at(), count, values);
    pos_ += count * 8;
    return true;
}

bool ByteReader::readString(QString &text)
{
    text.clear();
    const std::int64_t start = pos_;
    std::int32_t length = 0;
    if (!readInt32(length))
        return false;
    if (!take(length)) {
        pos_ = start;
        return false;
    }
    text = FromCp1252(at(), length);
    pos_ += length;
    return true;
}

bool ByteReader::readShortString(QString &text)
{
    text.clear();
    const std::int64_t start = pos_;
    std::uint8_t length = 0;
    if (!readUInt8(length))
        return false;
    if (!take(length)) {
        pos_ = start;
        return false;
    }
    text = FromCp1252(at(), length);
    pos_ += length;
    return true;
}

// ByteWriter

ByteWriter::ByteWriter(Sink sink) : sink_(std::move(sink)) {}

bool ByteWriter::flush()
{
    if (!sink_ || data_.isEmpty())
        return !sinkFailed_;
    const qsizetype held = data_.size();
    if (!sinkFailed_ && !sink_(data_.constData(), held))
        sinkFailed_ = true;
    handedOn_ += held;
    // The chunk's memory is kept for the next one.
    data_.resize(0);
    return !sinkFailed_;
}

char *ByteWriter::extend(std::int64_t n)
{
    spill();
    const qsizetype held = data_.size();
    data_.resize(held + qsizetype(std::max<std::int64_t>(n, 0)));
    return data_.data() + held;
}

void ByteWriter::writeInt8(std::int8_t value)
{
    spill();
    data_.append(static_cast<char>(value));
}

void ByteWriter::writeUInt8(std::uint8_t value)
{
    spill();
    data_.append(static_cast<char>(value));
}

void ByteWriter::writeInt16(std::int16_t value)
{
    spill();
    AppendLittle(data_, value);
}

void ByteWriter::writeUInt16(std::uint16_t value)
{
    spill();
    AppendLittle(data_, value);
}

void ByteWriter::writeInt32(std::int32_t value)
{
    spill();
    AppendLittle(data_, value);
}

void ByteWriter::writeUInt32(std::uint32_t value)
{
    spill();
    AppendLittle(data_, value);
}

void ByteWriter::writeInt64(std::int64_t value)
{
    spill();
    AppendLittle(data_, value);
}

void ByteWriter::writeDouble(double value)
{
    spill();
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendLittle(data_, bits);
}

void ByteWriter::writeBool(bool value)
{
    spill();
    data_.append(value ? '\1' : '\0');
}

void ByteWriter::writeBytes(const QByteArray &bytes)
{
    spill();
    if (sink_ && bytes.size() >= ChunkBytes) {
        // A large block goes on as it is, after what is held.
        flush();
        if (!sinkFailed_ && !sink_(bytes.constData(), bytes.size()))
            sinkFailed_ = true;
        handedOn_ += bytes.size();
        return;
    }
    data_.append(bytes);
}

void ByteWriter::writeInt32Array(const std::int32_t *values, std::int64_t count)
{
    // In pieces, so that a writer with a sink holds no more than a chunk.
    const std::int64_t piece = sink_ ? ChunkBytes / 4 : count;
    for (std::int64_t done = 0; done < count; done += piece) {
        const std::int64_t n = std::min(piece, count - done);
        qToLittleEndian<std::int32_t>(values + done, n, extend(n * 4));
    }
}

void ByteWriter::writeDoubleArray(const double *values, std::int64_t count)
{
    const std::int64_t piece = sink_ ? ChunkBytes / 8 : count;
    for (std::int64_t done = 0; done < count; done += piece) {
        const std::int64_t n = std::min(piece, count - done);
        qToLittleEndian<std::uint64_t>(values + done, n, extend(n * 8));
    }
}

void ByteWriter::reserve(std::int64_t bytes)
{
    if (bytes > 0)
        data_.reserve(data_.size() + bytes);
}

void ByteWriter::writeString(const QString &text)
{
    spill();
    const QByteArray bytes = ToCp1252(text);
    writeInt32(static_cast<std::int32_t>(bytes.size()));
    data_.append(bytes);
}

void ByteWriter::writeShortString(const QString &text)
{
    spill();
    const QByteArray bytes = ToCp1252(text.left(255)).left(255);
    writeUInt8(static_cast<std::uint8_t>(bytes.size()));
    data_.append(bytes);
}

} // namespace vexaldrin
