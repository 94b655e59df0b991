#pragma once

// SavingFile: writing a file so that it is never seen half-written.

#include "platform/FileIdentity.h"
#include "platform/LockFile.h"
#include "platform/ScopedService.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>

namespace vexaldrin {

// Writes a file so that it is never seen half-written: the bytes go to a temporary file beside
// it, "<file name>.saving-XXXXXX", which takes the file's place on commit. A save that is
// killed on the way leaves the file as it was and its temporary file behind (on file systems
// without unnamed temporary files there is no other way); later saves and opens of the same file
// remove such leftovers. Each temporary file carries a lock of the kernel of its own while its
// save runs, so that the temporary file of a save running in another process is never taken for
// a leftover.
//
// Saves of one file take turns through its save lock, "<file name>.saving.lock" (a LockFile): a
// save waits for the one running to end, for a bounded time (SetSaveLockWait), and then fails
// (Failure::Busy) rather than writing beside it. Where no lock can be had at all (something
// that is not a lock file at that name, a file system without locks) the save goes on without
// one.
//
// A path that is a symbolic link is written through (LinkPolicy::Follow): the file the link
// points to is replaced (its temporary file and lock beside it) and the link stays. A file the
// user may not write is refused before anything is written. Names too long for the file
// system's side files are cut (SideFileName), so that every file whose own name fits can be
// saved.
//
// What is written goes on to the disk while the writer goes on producing the rest, so that the
// sync of the commit waits only for the last part.
class SavingFile
{
public:
    enum class Failure
    {
        None,
        ReadOnly,    // the file is there and may not be written
        NotOwnFile,  // LinkPolicy::OwnFile: something else than a plain file of ours is there
        NameTooLong, // the file's name is longer than the file system allows
        OnlyOwnerMayReplace, // the file is another user's, in a folder that lets only the
                             // file's owner replace it (the sticky bit of a shared folder)
        Busy,                // another save of the file held its save lock for the whole wait
        Create,              // the temporary file could not be created
        Write,               // a write failed
        Commit               // the file could not be put on the disk or in place
    };

    explicit SavingFile(const QString &path, LinkPolicy links = LinkPolicy::Follow);
    // Cancels an uncommitted save.
    ~SavingFile();
    SavingFile(const SavingFile &) = delete;
    SavingFile &operator=(const SavingFile &) = delete;

    // Takes the save lock and creates the temporary file. False when it cannot (failure() says
    // why).
    bool open();
    // The number of bytes written, or -1 (the save then fails on commit).
    qint64 write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    qint64 write(const char *bytes, qint64 size);
    // The temporary file's descriptor while open, for writers that fill it themselves (a
    // kernel copy); -1 otherwise.
    int handle() const;
    // The permissions the file will have once in place; false when they cannot be set.
    bool setPermissions(QFile::Permissions permissions);
    // The file, once in place, may be read and written by whoever may read and write `file`
    // (ShareAccessOf), whatever the umask.
    void shareAccessOf(const QString &file);
    // Puts the complete file in place of the old one and flushes its folder, so that the new
    // file outlasts a power cut. False (the old file intact) on any failure.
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
    // The name every temporary file of the file (as written, WrittenPath) starts with.
    static QString TemporaryPrefix(const QString &writtenPath);
    // The save lock's file of the file (as written, WrittenPath).
    static QString SaveLockFileName(const QString &writtenPath);
    // Removes the temporary files that killed saves of the file left behind; the temporary file
    // of a save still running is left alone.
    static void RemoveLeftovers(const QString &path, LinkPolicy links = LinkPolicy::Follow);
    // The folder a save of the path makes its temporary file in (that of the file a link leads
    // to) when it is there and the user may not make files in it (permissions, a read-only file
    // system); else "".
    static QString UnwritableFolder(const QString &path);

private:
    void Release();
    // Removes the temporary file, when its name is still ours, and lets go of it.
    void DropTemporary();
    // Asks the kernel to start writing what was written since the last call, once there is
    // enough of it; returns at once.
    void StartWriteBack();

    QString m_path;
    LinkPolicy m_links;
    QString m_writtenPath;
    QString m_temporaryPath;
    QFile m_file;
    LockFile m_saveLock;
    // The temporary file as created, holding its lock until it is in place or gone.
    int m_temporaryFd = -1;
    // Bytes written to the temporary file, and how many of them were handed to the disk.
    qint64 m_written = 0;
    qint64 m_writeBackStart = 0;
    Failure m_failure = Failure::None;
};

// How long a save waits while another save of the same file holds its save lock, before it
// fails with Failure::Busy; ten seconds unless a test installs another.
std::chrono::milliseconds SetSaveLockWait(std::chrono::milliseconds wait);
using ScopedSaveLockWait = ScopedService<&SetSaveLockWait>;

} // namespace vexaldrin
