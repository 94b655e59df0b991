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

ByteReader::ByteReader(QByteArray data) : m_data(std::move(data)), m_size(m_data.size()) {}

// A null source gives size 0 and a negative size is clamped to 0. Every position is counted from
// the device position at construction (m_origin).
ByteReader::ByteReader(QIODevice *source, std::int64_t size)
    : m_source(source), m_size(source ? std::max<std::int64_t>(size, 0) : 0),
      m_origin(source ? source->pos() : 0)
{
}

// The window m_data starts at stream position m_base; m_sourceStart is the stream position of the
// next byte to read from the device. A reader over a buffer has nothing to refill from and fails
// for good.
bool ByteReader::fill(std::int64_t count)
{
    if (!m_source) {
        m_ok = false;
        return false;
    }
    // What lies before the position is never read again.
    const std::int64_t consumed = m_pos - m_base;
    // A position beyond the window (after a skip) drops the whole window, and device reading
    // restarts at the position.
    if (consumed > 0 && consumed <= m_data.size()) {
        m_data.remove(0, consumed);
        m_base = m_pos;
    } else if (consumed != 0) {
        m_data.clear();
        m_base = m_pos;
        m_sourceStart = m_pos;
    }
    const std::int64_t need = count - m_data.size();
    // Example: count 10 with 4 bytes held gives need 6, and up to WindowChunk bytes are read,
    // never past m_size. Fewer than 6 bytes left runs out.
    const std::int64_t want = std::min(std::max(need, WindowChunk), m_size - m_sourceStart);
    if (need > 0 && want < need)
        return runOut();
    // A seek happens only when the device is not already where the window ends, so sequential
    // reads do not seek.
    if (m_source->pos() != m_origin + m_sourceStart && !m_source->seek(m_origin + m_sourceStart)) {
        m_ok = false;
        return false;
    }
    const qsizetype held = m_data.size();
    m_data.resize(held + want);
    std::int64_t got = 0;
    // A read may return fewer bytes than asked for; 0 or -1 ends the loop.
    while (got < want) {
        const qint64 read = m_source->read(m_data.data() + held + got, want - got);
        if (read <= 0)
            break;
        got += read;
    }
    m_sourceStart += got;
    if (got < want)
        m_data.resize(held + got);
    // A short read is fine as long as the bytes the caller needs arrived.
    if (got < need)
        return runOut();
    return true;
}

bool ByteReader::readPastWindow(std::int64_t count, char *bytes)
{
    // What the window holds from the position on, then the rest straight from the device.
    const std::int64_t held = std::clamp<std::int64_t>(m_base + m_data.size() - m_pos, 0, count);
    if (held > 0)
        std::memcpy(bytes, at(), static_cast<std::size_t>(held));
    const std::int64_t from = m_pos + held;
    std::int64_t got = held;
    if (m_source->pos() == m_origin + from || m_source->seek(m_origin + from)) {
        while (got < count) {
            const qint64 read = m_source->read(bytes + got, count - got);
            if (read <= 0)
                break;
            got += read;
        }
    }
    // The window starts again after the bytes read.
    m_data.clear();
    // m_base moves past the bytes actually read, so after a short read the window restarts where
    // the device stopped.
    m_base = from + (got - held);
    m_sourceStart = m_base;
    if (got < count)
        return runOut();
    m_pos += count;
    return true;
}

bool ByteReader::seek(std::int64_t position)
{
    if (!m_ok || position < 0)
        return refuse();
    // The end itself (position == size) is a valid position.
    if (position > size())
        return runOut();
    m_pos = position;
    // A new position inside the window, or at its end, keeps the window; anywhere else the window
    // is discarded and the device is read from there.
    if (m_source && (m_pos < m_base || m_pos > m_base + m_data.size())) {
        m_data.clear();
        m_base = m_pos;
        m_sourceStart = m_pos;
    }
    return true;
}

bool ByteReader::skip(std::int64_t count)
{
    if (!m_ok || count < 0)
        return refuse();
    // Comparing against size - m_pos avoids overflow in m_pos + count.
    if (count > size() - m_pos)
        return runOut();
    return seek(m_pos + count);
}

bool ByteReader::CanHold(std::int64_t count, std::int64_t minBytesPerElement) const
{
    if (!m_ok || count < 0 || minBytesPerElement < 0)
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
    // Even on failure the value is set, from byte 0, to 0.
    value = static_cast<std::int8_t>(byte);
    return done;
}

template <class T> bool ByteReader::readLittle(T &value)
{
    // Zeroing first means a failed read leaves 0, not old data.
    value = 0;
    if (!take(sizeof(T)))
        return false;
    value = LoadLittle<T>(at());
    m_pos += sizeof(T);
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
    // The bits are copied unchanged, so NaN payloads and negative zero survive.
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
    // mid copies the bytes out of the window, so the result stays valid after the window moves.
    bytes = m_data.mid(m_pos - m_base, count);
    m_pos += count;
    return true;
}

bool ByteReader::readBytes(std::int64_t count, char *bytes)
{
    // The direct path is taken only when every byte lies within size; otherwise take reports the
    // shortage.
    if (m_source && count >= DirectReadBytes && m_ok && count <= m_size - m_pos)
        return readPastWindow(count, bytes);
    if (!take(count))
        return false;
    if (count > 0)
        std::memcpy(bytes, at(), static_cast<std::size_t>(count));
    m_pos += count;
    return true;
}

bool ByteReader::readInt32Array(std::int32_t *values, std::int64_t count)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        if (count < 0)
            return refuse();
        // count > remaining() / 4 catches too many elements without forming count * 4, which could
        // overflow.
        if (count > remaining() / 4)
            return runOut();
        // On a little-endian host the file bytes already match the memory layout and are copied
        // straight in.
        return readBytes(count * 4, reinterpret_cast<char *>(values));
    }
    if (count < 0)
        return refuse();
    if (count > remaining() / 4)
        return runOut();
    if (!take(count * 4))
        return false;
    // On a big-endian host each value is converted from the window.
    qFromLittleEndian<std::int32_t>(at(), count, values);
    m_pos += count * 4;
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
    m_pos += count * 8;
    return true;
}

bool ByteReader::readString(QString &text)
{
    text.clear();
    const std::int64_t start = m_pos;
    std::int32_t length = 0;
    if (!readInt32(length))
        return false;
    // When the body falls short, the position goes back to before the length prefix.
    if (!take(length)) {
        m_pos = start;
        return false;
    }
    // The bytes are decoded as Windows-1252.
    text = FromCp1252(at(), length);
    m_pos += length;
    return true;
}

bool ByteReader::readShortString(QString &text)
{
    text.clear();
    const std::int64_t start = m_pos;
    std::uint8_t length = 0;
    if (!readUInt8(length))
        return false;
    if (!take(length)) {
        m_pos = start;
        return false;
    }
    text = FromCp1252(at(), length);
    m_pos += length;
    return true;
}

// ByteWriter

ByteWriter::ByteWriter(Sink sink) : m_sink(std::move(sink)) {}

ByteWriter::ByteWriter(ChunkSink sink) : m_chunkSink(std::move(sink)) {}

bool ByteWriter::HandOn(QByteArray &chunk)
{
    // A chunk sink takes the array by reference and may leave another in its place; a plain sink
    // gets only the pointer and the size.
    return m_chunkSink ? m_chunkSink(chunk) : m_sink(chunk.constData(), chunk.size());
}

bool ByteWriter::flush()
{
    // Without a sink, bytes accumulate in m_data.
    if (!HasSink() || m_data.isEmpty())
        return !m_sinkFailed;
    const qsizetype held = m_data.size();
    // After the sink fails, data is dropped but still counted in m_handedOn, and flush keeps
    // returning false.
    if (!m_sinkFailed && !HandOn(m_data))
        m_sinkFailed = true;
    m_handedOn += held;
    // The chunk's memory (or that of the array a chunk sink gave back) is kept for the next one.
    m_data.resize(0);
    return !m_sinkFailed;
}

char *ByteWriter::extend(std::int64_t n)
{
    spill();
    const qsizetype held = m_data.size();
    // The returned pointer points into m_data and is only good until m_data next changes; a
    // negative n adds nothing.
    m_data.resize(held + qsizetype(std::max<std::int64_t>(n, 0)));
    return m_data.data() + held;
}

void ByteWriter::writeInt8(std::int8_t value)
{
    spill();
    m_data.append(static_cast<char>(value));
}

void ByteWriter::writeUInt8(std::uint8_t value)
{
    spill();
    m_data.append(static_cast<char>(value));
}

void ByteWriter::writeInt16(std::int16_t value)
{
    spill();
    AppendLittle(m_data, value);
}

void ByteWriter::writeUInt16(std::uint16_t value)
{
    spill();
    AppendLittle(m_data, value);
}

void ByteWriter::writeInt32(std::int32_t value)
{
    spill();
    AppendLittle(m_data, value);
}

void ByteWriter::writeUInt32(std::uint32_t value)
{
    spill();
    AppendLittle(m_data, value);
}

void ByteWriter::writeInt64(std::int64_t value)
{
    spill();
    AppendLittle(m_data, value);
}

void ByteWriter::writeDouble(double value)
{
    spill();
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendLittle(m_data, bits);
}

void ByteWriter::writeBool(bool value)
{
    spill();
    m_data.append(value ? '\1' : '\0');
}

void ByteWriter::writeBytes(const QByteArray &bytes)
{
    spill();
    // Flushing first keeps the byte order: what was held goes out before the large block.
    if (HasSink() && bytes.size() >= ChunkBytes) {
        // A large block goes on as it is, after what is held: an array shared with the caller's.
        flush();
        QByteArray block = bytes;
        // Handing on a copy lets a chunk sink swap arrays without touching the caller's bytes.
        if (!m_sinkFailed && !HandOn(block))
            m_sinkFailed = true;
        m_handedOn += bytes.size();
        return;
    }
    m_data.append(bytes);
}

void ByteWriter::writeInt32Array(const std::int32_t *values, std::int64_t count)
{
    // In pieces, so that a writer with a sink holds no more than a chunk.
    const std::int64_t piece = HasSink() ? ChunkBytes / 4 : count;
    for (std::int64_t done = 0; done < count; done += piece) {
        const std::int64_t n = std::min(piece, count - done);
        qToLittleEndian<std::int32_t>(values + done, n, extend(n * 4));
    }
}

void ByteWriter::writeDoubleArray(const double *values, std::int64_t count)
{
    const std::int64_t piece = HasSink() ? ChunkBytes / 8 : count;
    for (std::int64_t done = 0; done < count; done += piece) {
        const std::int64_t n = std::min(piece, count - done);
        qToLittleEndian<std::uint64_t>(values + done, n, extend(n * 8));
    }
}

void ByteWriter::reserve(std::int64_t bytes)
{
    // The space is reserved beyond what is already held.
    if (bytes > 0)
        m_data.reserve(m_data.size() + bytes);
}

void ByteWriter::writeString(const QString &text)
{
    spill();
    const QByteArray bytes = ToCp1252(text);
    // The prefix is the byte count after Windows-1252 encoding, not the character count.
    writeInt32(static_cast<std::int32_t>(bytes.size()));
    m_data.append(bytes);
}

void ByteWriter::writeShortString(const QString &text)
{
    spill();
    // The text is cut before conversion to limit the work, and the bytes are cut again because the
    // length must fit in one byte. Example: 300 characters give 255 bytes and a prefix of 255.
    const QByteArray bytes = ToCp1252(text.left(255)).left(255);
    writeUInt8(static_cast<std::uint8_t>(bytes.size()));
    m_data.append(bytes);
}

} // namespace vexaldrin
