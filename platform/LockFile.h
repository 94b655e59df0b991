#pragma once

// LockFile: one program at a time holds a lock, through a lock file that the system lets go of
// when the program ends, however it ends.

#include "platform/FileMaker.h"
#include "platform/ScopedService.h"

#include <QString>

#include <chrono>
#include <functional>

namespace vexaldrin {

// An exclusive lock of the kernel (flock) on a lock file: the open study's lock, the save lock
// of a file and the settings store's lock are all of this kind. While one program holds it no
// other takes it; the system lets go of it when the program ends, however it ends, so a lock
// never outlives its program. The lock file names its holder (FileMaker) for the message
// another program shows, and goes when the lock is released.
//
// Who may write the folder may take the lock. A lock file left by a program that ended is taken
// over: written anew when it may be written, else (another user's, mode 0644) replaced by a new
// one made beside it and renamed over it, once nobody holds it; where it cannot be replaced
// either (a folder where only a file's owner may replace it), its lock is held on a descriptor
// open for reading, and the file keeps naming its old maker. A new lock file takes the
// permission bits and the group of the file it guards, whatever the umask, so that every
// account that may write that file may use its lock; without one, those the umask gives every
// new file of the folder. A replacement that a killed program left beside the lock file
// ("<lock>.new-XXXXXX") goes when the next program takes the lock.
//
// Only a lock file of the program's is ever written, replaced or removed: a plain file with one
// name that is empty or holds a lock record. Anything else at that name (a folder, a symbolic
// link, a FIFO, a device, a second name of another file, a file of the user's) is never opened
// in a way that can block, never written and never removed: no lock can be had there.
class LockFile
{
public:
    enum class Outcome
    {
        Taken,         // this object holds the lock
        HeldElsewhere, // another program (or another lock in this one) holds it; see Holder()
        Unavailable    // no lock can be had here: a folder that may not be written, something
                       // at the name that is not a lock file of ours, no locks on the file
                       // system
    };

    LockFile() = default;
    // Releases the lock.
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Tries to take the lock whose lock file is `lockPath` without waiting, letting go first of
    // any lock this object holds. `guarded` is the file the lock is for: a new lock file takes
    // its permissions.
    Outcome TryLock(const QString &lockPath, const QString &guarded = QString());
    // The same, waiting while another holds it, for at most `wait`.
    Outcome Lock(const QString &lockPath, std::chrono::milliseconds wait,
                 const QString &guarded = QString());
    // Removes the lock file and lets go of the lock; nothing when none is held.
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    // The lock file held ("" when none is).
    const QString &Path() const { return m_path; }
    // Whether `lockPath` names the lock file held, whatever way it is spelt.
    bool Holds(const QString &lockPath) const;
    // Who holds the lock, as its lock file says, after an outcome HeldElsewhere: a program that
    // runs (or one of another computer); nothing known when the lock file names none.
    const FileMaker &Holder() const { return m_holder; }

private:
    // What one look at the lock file came to.
    enum class Step
    {
        Taken,
        HeldElsewhere,
        Unavailable,
        LookAgain,    // the lock file changed between the look and the lock
        HolderUnnamed // held, but the lock file does not name a running program yet
    };
    Step Attempt(const QString &lockPath);
    Step Hold(int fd, const QString &lockPath);
    bool Replace(const QString &lockPath);

    int m_fd = -1;
    QString m_path;
    QString m_guarded;
    FileMaker m_holder;
};

// Called with the lock file's name when a taker has the lock file open and is about to take its
// lock; tests install one to let go of the lock or take it in that very moment. None by default.
using LockAttemptHook = std::function<void(const QString &lockPath)>;
LockAttemptHook SetLockAttemptHook(LockAttemptHook hook);
using ScopedLockAttemptHook = ScopedService<&SetLockAttemptHook>;

} // namespace vexaldrin
