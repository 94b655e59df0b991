#pragma once

// OpenFileLock: one program at a time has a file open, through a lock the system lets go of when
// the program ends, however it ends.

#include <QDateTime>
#include <QString>

namespace vexaldrin {

// Who holds the lock of a file, as its lock file says: user, computer, process and since when.
// What the lock file does not say (a lock file being written, or damaged) is empty, 0 or invalid.
struct LockHolder
{
    QString user;
    QString host;
    qint64 pid = 0;
    QDateTime since; // UTC

    bool Known() const { return !user.isEmpty() && !host.isEmpty() && pid > 0 && since.isValid(); }
};

// An advisory lock (an open-file-description lock of the system) on a file beside the guarded
// one, "<file>.open.lock" (beside the file a symbolic link leads to). While one program holds it
// no other takes it; the system lets go of it when the program ends, however it ends, so a lock
// never outlives its program. The lock file names its holder for the message another program
// shows, and goes when the lock is released; one left behind by a program that died is simply
// taken over. A file of that name that is no lock file of ours is never written or removed.
class OpenFileLock
{
public:
    enum class Outcome
    {
        Taken,         // this object holds the lock
        HeldElsewhere, // another program (or another lock in this one) holds it; see Holder()
        Unavailable    // no lock can be had here (a folder that may not be written, a file of
                       // that name that is not a lock file, no locks on the file system)
    };

    OpenFileLock() = default;
    // Releases the lock.
    ~OpenFileLock();
    OpenFileLock(const OpenFileLock &) = delete;
    OpenFileLock &operator=(const OpenFileLock &) = delete;

    // Tries to take the lock of `path` without waiting, letting go first of any lock this object
    // holds.
    Outcome TryLock(const QString &path);
    // Removes the lock file and lets go of the lock; nothing when none is held.
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    // The file whose lock is held ("" when none is).
    const QString &LockedFile() const { return m_path; }
    // Whether the lock held is the lock of `path` too (the same lock file, whatever way the
    // path names it).
    bool Guards(const QString &path) const;
    // Who holds the lock, after TryLock gave HeldElsewhere.
    const LockHolder &Holder() const { return m_holder; }

    // The lock file of a file.
    static QString LockFileName(const QString &path);

private:
    int m_fd = -1;
    QString m_path;
    QString m_lockFile;
    LockHolder m_holder;
};

} // namespace vexaldrin
