#pragma once

// SavingFile: writing a file so that it is never seen half-written.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vexaldrin {

// Writes a file so that it is never seen half-written: the bytes go to a temporary file beside
// it, "<file name>.saving-XXXXXX", which takes the file's place on commit. A save that is
// killed on the way leaves the file as it was and its temporary file behind (on file systems
// without unnamed temporary files there is no other way); the next save of the same file removes
// such leftovers while it holds the save lock of that file ("<file name>.saving.lock"), so that
// the temporary file of a save running in another process is never touched.
//
// A path that is a symbolic link is written through: the file the link points to is replaced
// (its temporary file and lock beside it) and the link stays. A file the user may not write is
// refused before anything is written.
//
// What is written goes on to the disk while the writer goes on producing the rest, so that the
// sync of the commit waits only for the last part. The save lock is a lock of the kernel on the
// lock file, which ends with the process that held it: the lock file is never synced, and one
// that a killed save left behind locks nothing.
class SavingFile
{
public:
    enum class Failure
    {
        None,
        ReadOnly,  // the file is there and may not be written
        Create,    // the temporary file could not be created
        Write,     // a write failed
        Commit     // the file could not be put on the disk or in place
    };

    explicit SavingFile(const QString &path);
    // Cancels an uncommitted save.
    ~SavingFile();
    SavingFile(const SavingFile &) = delete;
    SavingFile &operator=(const SavingFile &) = delete;

    // Creates the temporary file. False when it cannot be created or the file is read-only
    // (failure() says which).
    bool open();
    // The number of bytes written, or -1 (the save then fails on commit).
    qint64 write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    qint64 write(const char *bytes, qint64 size);
    // The temporary file's descriptor while open, for writers that fill it themselves (a
    // kernel copy); -1 otherwise.
    int handle() const;
    // The permissions the file will have once in place; false when they cannot be set.
    bool setPermissions(QFile::Permissions permissions);
    // Puts the complete file in place of the old one. False (the old file intact) on any
    // failure.
    bool commit();
    // Drops the temporary file; the old file stays.
    void cancelWriting();
    // Why the last open, write or commit failed.
    Failure failure() const { return m_failure; }

    const QString &fileName() const { return m_path; }
    // The file a save of the path replaces: the path with its symbolic links followed (to a
    // file that need not exist yet). Empty for a chain of links that does not end.
    static QString WrittenPath(const QString &path);
    // Whether the file is there and the user may not write it (permissions, a read-only file
    // system): a save of it is refused.
    static bool IsReadOnly(const QString &path);
    // The name every temporary file of the file starts with.
    static QString TemporaryPrefix(const QString &path);
    // Removes the temporary files that killed saves of the file left behind, unless a save of it
    // is running now.
    static void RemoveLeftovers(const QString &path);
    // The folder a save of the path makes its temporary file in (that of the file a link leads
    // to) when it is there and the user may not make files in it (permissions, a read-only file
    // system); else "".
    static QString UnwritableFolder(const QString &path);

private:
    void Release();
    // Asks the kernel to start writing what was written since the last call, once there is
    // enough of it; returns at once.
    void StartWriteBack();

    QString m_path;
    QString m_writtenPath;
    QString m_temporaryPath;
    QFile m_file;
    // The descriptor of the held save lock, -1 when none.
    int m_lock = -1;
    // Bytes written to the temporary file, and how many of them were handed to the disk.
    qint64 m_written = 0;
    qint64 m_writeBackStart = 0;
    Failure m_failure = Failure::None;
};

} // namespace vexaldrin
