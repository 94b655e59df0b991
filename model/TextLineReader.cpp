/*
 * Reads a file line by line in 64 KiB chunks, decoding each line from Windows-1252; a line ends at
 * CR, LF or CR LF. Consumed bytes are dropped from the buffer only when the next chunk is
 * appended, so a line split across chunks stays contiguous.
 */
#include "model/TextLineReader.h"

#include "platform/Cp1252.h"

namespace {
constexpr qint64 ChunkBytes = 64 * 1024;
}

TTextLineReader::TTextLineReader(const QString &fileName, qsizetype maxLineBytes)
    : m_file(fileName), m_maxLineBytes(maxLineBytes)
{
    // A file that cannot be opened reads like an empty one.
    if (!m_file.open(QIODevice::ReadOnly))
        m_eof = true;
}

bool TTextLineReader::Fill()
{
    if (m_eof)
        return false;
    const QByteArray chunk = m_file.read(ChunkBytes);
    if (chunk.isEmpty()) {
        m_eof = true;
        return false;
    }
    // Only the unread bytes are kept; positions relative to m_position stay valid.
    if (m_position > 0) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    m_buffer.append(chunk);
    return true;
}

bool TTextLineReader::AtEnd()
{
    return m_position >= m_buffer.size() && !Fill();
}

bool TTextLineReader::ReadLine(QString &line)
{
    // Once a line has been too long, every later call fails too.
    if (m_tooLong || AtEnd())
        return false;
    qsizetype scanned = 0; // bytes after m_position searched already
    for (;;) {
        const char *data = m_buffer.constData() + m_position;
        const qsizetype available = m_buffer.size() - m_position;
        qsizetype end = scanned;
        while (end < available && data[end] != '\r' && data[end] != '\n')
            ++end;
        // A line of exactly maxLineBytes passes; its terminator is not counted.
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
            line = vexaldrin::FromCp1252(data, end);
            qsizetype next = end + 1;
            if (data[end] == '\r' && next < available && data[next] == '\n')
                ++next;
            m_position += next;
            return true;
        }
        scanned = end;
        // At end of file, the bytes without a terminator form the last line; AtEnd ensured there
        // is at least one.
        if (!Fill()) {
            line = vexaldrin::FromCp1252(data, available);
            m_position = m_buffer.size();
            return true;
        }
    }
}
