#pragma once

// TTextLineReader: a Windows-1252 text file read line by line, with a line length limit.

#include <QByteArrayView>
#include <QFile>
#include <QString>

// Reads a Windows-1252 text file line by line. A line ends at CR LF, LF or CR; the last line
// needs no end. Lines longer than the limit make ReadLine fail instead of growing without end.
class TTextLineReader
{
public:
    TTextLineReader(const QString &fileName, qsizetype maxLineBytes);
    bool IsOpen() const { return m_file.isOpen(); }
    QString ErrorString() const { return m_file.errorString(); }
    qint64 Size() const { return m_file.size(); }
    bool AtEnd();
    // False at the end of the file, on a read error and for a line over the limit (TooLong
    // tells which).
    bool ReadLine(QString &line);
    // The same, giving the line's bytes without their end, valid until the reader is next used.
    bool ReadLine(QByteArrayView &line);
    bool TooLong() const { return m_tooLong; }

private:
    bool Fill();

    QFile m_file;
    qsizetype m_maxLineBytes;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_tooLong = false;
    bool m_eof = false;
};
