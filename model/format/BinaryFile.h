#pragma once

// TBinaryFile: the file of bytes the old study format is read from and written to.

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>
#include <memory>

class QFile;

namespace vexaldrin {
class SavingFile;
}

// A file of bytes for the old study format: opened for reading, or created for writing. A created
// file is written beside its target and takes the target's place only when it is closed after
// every write succeeded, so a failed save leaves the previous file as it was.
class TBinaryFile
{
public:
    TBinaryFile();
    TBinaryFile(const TBinaryFile &) = delete;
    TBinaryFile &operator=(const TBinaryFile &) = delete;
    // Closes a file opened for reading; a created file not yet closed is discarded.
    ~TBinaryFile();

    bool IsOpen() const;
    bool IsCreated() const { return m_writer != nullptr; }

    // All the bytes, or false.
    bool WriteBytes(const QByteArray &bytes);
    // Exactly count bytes, or false (a read at the end of the file fails); nothing is allocated
    // for a count larger than what is left in the file.
    bool ReadBytes(std::int64_t count, QByteArray &bytes);

    // For a created file: puts it in place of the target; false when a write failed or it could
    // not be put in place (the previous file then stays). For a file opened for reading: closes
    // it. False when nothing is open.
    bool Close();
    // Drops a created file without touching the target; closes a file opened for reading.
    void Discard();

private:
    friend bool OpenBinaryFile(const QString &fileName, TBinaryFile &file);
    friend bool CreateBinaryFile(const QString &fileName, TBinaryFile &file);

    std::unique_ptr<QFile> m_reader;
    std::unique_ptr<vexaldrin::SavingFile> m_writer;
};

// Opens an existing file for reading.
bool OpenBinaryFile(const QString &fileName, TBinaryFile &file);
// Creates the file for writing; an existing file of that name is replaced when the new one is
// closed.
bool CreateBinaryFile(const QString &fileName, TBinaryFile &file);

// Each gives true only when all its bytes were written or read.
bool WriteFileByte(TBinaryFile &file, std::uint8_t value);
bool ReadFileByte(TBinaryFile &file, std::uint8_t &value);
// 1 byte: 0 false, 1 true (any other byte reads as true).
bool WriteFileBoolean(TBinaryFile &file, bool value);
bool ReadFileBoolean(TBinaryFile &file, bool &value);
// 1 Windows-1252 byte.
bool WriteFileChar(TBinaryFile &file, QChar value);
bool ReadFileChar(TBinaryFile &file, QChar &value);
// 2 bytes, little-endian.
bool WriteFileWord(TBinaryFile &file, std::uint16_t value);
bool ReadFileWord(TBinaryFile &file, std::uint16_t &value);
// 4 bytes, little-endian.
bool WriteFileInteger(TBinaryFile &file, std::int32_t value);
bool ReadFileInteger(TBinaryFile &file, std::int32_t &value);
// 1 length byte n, then n Windows-1252 bytes; a longer text is written as its first 255
// characters.
bool WriteFileString(TBinaryFile &file, const QString &text);
bool ReadFileString(TBinaryFile &file, QString &text);
