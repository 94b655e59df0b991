// TTextLineReader: buffered reading and the three line endings.

#include "model/format/TextLineReader.h"

#include "platform/Cp1252.h"

#include <cstring>

namespace {
constexpr qint64 ChunkBytes = 256 * 1024;
}

TTextLineReader::TTextLineReader(const QString &fileName, qsizetype maxLineBytes)
    : m_file(fileName), m_maxLineBytes(maxLineBytes)
{
    if (!m_file.open(QIODevice::ReadOnly))
        m_eof = true;
}

bool TTextLineReader::Fill()
{
    if (m_eof)
        return false;
    // Only the unread bytes are kept; positions relative to m_position stay valid.
    if (m_position > 0) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + ChunkBytes);
    const qint64 read = m_file.read(m_buffer.data() + kept, ChunkBytes);
    m_buffer.resize(kept + (read > 0 ? read : 0));
    if (read <= 0) {
        m_eof = true;
        return false;
    }
    return true;
}

bool TTextLineReader::AtEnd()
{
    return m_position >= m_buffer.size() && !Fill();
}

bool TTextLineReader::ReadLine(QByteArrayView &line)
{
    if (m_tooLong || AtEnd())
        return false;
    qsizetype scanned = 0; // bytes after m_position searched already
    for (;;) {
        const char *data = m_buffer.constData() + m_position;
        const qsizetype available = m_buffer.size() - m_position;
        qsizetype end = scanned;
        while (end < available && data[end] != '\r' && data[end] != '\n') {
            // Long runs without a line end are searched a few bytes at a time.
            const void *lf = std::memchr(data + end, '\n', std::size_t(available - end));
            const qsizetype stop = lf ? static_cast<const char *>(lf) - data : available;
            const void *cr = std::memchr(data + end, '\r', std::size_t(stop - end));
            end = cr ? static_cast<const char *>(cr) - data : stop;
        }
        if (end > m_maxLineBytes) {
            m_tooLong = true;
            return false;
        }
        if (end < available) {
            // The LF of a CR LF may lie in the next chunk.
            if (data[end] == '\r' && end + 1 == available && Fill()) {
                scanned = end;
                continue;
            }
            line = QByteArrayView(data, end);
            qsizetype next = end + 1;
            if (data[end] == '\r' && next < available && data[next] == '\n')
                ++next;
            m_position += next;
            return true;
        }
        scanned = end;
        if (!Fill()) {
            // Fill may have moved the unread bytes to the front of the buffer.
            line = QByteArrayView(m_buffer.constData() + m_position, m_buffer.size() - m_position);
            m_position = m_buffer.size();
            return true;
        }
    }
}

bool TTextLineReader::ReadLine(QString &line)
{
    QByteArrayView bytes;
    if (!ReadLine(bytes))
        return false;
    line = vexaldrin::FromCp1252(bytes.data(), bytes.size());
    return true;
}
