#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class QLockFile;

namespace vexaldrin {

// Writes a file so that it is never seen half-written: the bytes go to a temporary file beside
// it, "<file name>.saving-XXXXXX", which takes the file's place on commit. A save that is
// killed on the way leaves the file as it was and its temporary file behind (on file systems
// without unnamed temporary files there is no other way); the next save of the same file removes
// such leftovers while it holds the save lock of that file ("<file name>.saving.lock"), so that
// the temporary file of a save running in another process is never touched.
class SavingFile
{
public:
    explicit SavingFile(const QString &path);
    // Cancels an uncommitted save.
    ~SavingFile();
    SavingFile(const SavingFile &) = delete;
    SavingFile &operator=(const SavingFile &) = delete;

    // Creates the temporary file. False when it cannot be created.
    bool open();
    // The number of bytes written, or -1 (the save then fails on commit).
    qint64 write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    qint64 write(const char *bytes, qint64 size);
    // Puts the complete file in place of the old one. False (the old file intact) on any
    // failure.
    bool commit();
    // Drops the temporary file; the old file stays.
    void cancelWriting();

    const QString &fileName() const { return m_path; }
    // The name every temporary file of this file starts with.
    static QString TemporaryPrefix(const QString &path);

private:
    void Release();

    QString m_path;
    QString m_temporaryPath;
    QFile m_file;
    std::unique_ptr<QLockFile> m_lock;
    bool m_failed = false;
};

} // namespace vexaldrin
