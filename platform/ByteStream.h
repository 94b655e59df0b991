#pragma once

// ByteReader and ByteWriter: bounded little-endian reading and writing of file bytes, the only way
// the file formats touch bytes.

#include <QByteArray>
#include <QString>

class QIODevice;

#include <cstdint>
#include <functional>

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
    // Reads the size bytes of a device from its present position, holding only a window of them
    // in memory, so that a large file is read without a copy of the whole of it. The device is
    // not owned and must outlive the reader; a device that delivers fewer bytes than size fails
    // the read that needs them.
    ByteReader(QIODevice *source, std::int64_t size);

    bool ok() const { return m_ok; }
    // The first failed read wanted bytes past the end of the input: the input is shorter than
    // what it announces (a cut file, or a damaged length).
    bool ranOut() const { return m_ranOut; }
    // Marks the input as bad, for a caller whose own checks of the values failed.
    void fail() { m_ok = false; }

    std::int64_t size() const { return m_size; }
    std::int64_t position() const { return m_pos; }
    std::int64_t remaining() const { return m_ok ? size() - m_pos : 0; }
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
    // count bytes into bytes[0..count). A failed read leaves them as they were, except that a
    // reader on a device reads a large count straight into them.
    bool readBytes(std::int64_t count, char *bytes);
    // count little-endian values into values[0..count): one bounds check for all of them. A
    // failed read leaves the values as they were, except as readBytes says.
    bool readInt32Array(std::int32_t *values, std::int64_t count);
    bool readDoubleArray(double *values, std::int64_t count);
    // int32 length, then that many Windows-1252 bytes.
    bool readString(QString &text);
    // One length byte, then that many Windows-1252 bytes.
    bool readShortString(QString &text);

private:
    // Checks that count bytes remain and are in the window; marks the reader failed when not.
    bool take(std::int64_t count)
    {
        if (!m_ok || count < 0)
            return refuse();
        if (count > m_size - m_pos)
            return runOut();
        return m_pos + count <= m_base + m_data.size() || fill(count);
    }
    // Marks the reader failed; false.
    bool refuse()
    {
        m_ok = false;
        return false;
    }
    // Marks the reader failed for want of bytes, unless it had already failed otherwise; false.
    bool runOut()
    {
        m_ranOut = m_ranOut || m_ok;
        return refuse();
    }
    // Brings count bytes from the present position into the window.
    bool fill(std::int64_t count);
    // Reads count bytes from the window and then the device, without holding them in the
    // window.
    bool readPastWindow(std::int64_t count, char *bytes);
    const char *at() const { return m_data.constData() + (m_pos - m_base); }
    // Reads one little-endian integer; 0 and false when its bytes do not remain.
    template <class T> bool readLittle(T &value);

    // The bytes held: all of them, or a window starting at input position m_base.
    QByteArray m_data;
    QIODevice *m_source = nullptr;
    std::int64_t m_base = 0;
    std::int64_t m_size = 0;
    // The device's position at input position 0.
    std::int64_t m_origin = 0;
    // Where the device continues: the input position just after the window.
    std::int64_t m_sourceStart = 0;
    std::int64_t m_pos = 0;
    bool m_ok = true;
    bool m_ranOut = false;
};

// Little-endian writer appending to a byte array, the counterpart of ByteReader. Given a sink,
// it hands its bytes on in chunks as they are written, so that a large file never sits whole in
// memory; the owner calls flush() once at the end.
class ByteWriter
{
public:
    // Takes a chunk of bytes; false when it could not. It may also throw, which the writer lets
    // through to its caller.
    using Sink = std::function<bool(const char *bytes, std::int64_t size)>;
    // Takes a chunk of bytes whole, and may give back in its place an emptied array whose memory
    // the writer fills next (the array of a chunk taken before). False when it could not; it may
    // also throw.
    using ChunkSink = std::function<bool(QByteArray &chunk)>;

    ByteWriter() = default;
    explicit ByteWriter(Sink sink);
    explicit ByteWriter(ChunkSink sink);

    // The bytes written and not yet handed to the sink: all of them without a sink.
    const QByteArray &data() const { return m_data; }
    // Every byte written so far, handed on or not.
    std::int64_t size() const { return m_handedOn + m_data.size(); }
    // Hands the held bytes to the sink; false once the sink refused a chunk (the bytes after
    // that are dropped).
    bool flush();
    // Room for n more bytes at the end, to be filled in place by the caller before the next
    // write.
    char *extend(std::int64_t n);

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
    // count little-endian values from values[0..count).
    void writeInt32Array(const std::int32_t *values, std::int64_t count);
    void writeDoubleArray(const double *values, std::int64_t count);
    // Room for at least bytes more without growing again.
    void reserve(std::int64_t bytes);
    // int32 length, then the Windows-1252 bytes.
    void writeString(const QString &text);
    // One length byte, then the Windows-1252 bytes; a longer text is cut to its first 255
    // characters.
    void writeShortString(const QString &text);

private:
    // With a sink, hands the held bytes on once a chunk is full.
    void spill()
    {
        if (HasSink() && m_data.size() >= ChunkBytes)
            flush();
    }
    bool HasSink() const { return m_sink || m_chunkSink; }
    // Hands bytes on to whichever sink there is; false when it refused them.
    bool HandOn(QByteArray &chunk);

    static constexpr qsizetype ChunkBytes = qsizetype(1) << 22;

    QByteArray m_data;
    Sink m_sink;
    ChunkSink m_chunkSink;
    std::int64_t m_handedOn = 0;
    bool m_sinkFailed = false;
};

} // namespace vexaldrin
