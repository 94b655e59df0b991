#pragma once

// Copying a file atomically, at once or in the background, with a cancel flag.

#include "platform/FileIdentity.h"
#include "platform/ScopedService.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace vexaldrin {

// Copies a plain file over the target, replacing it atomically: the target is either the old
// file or a whole copy, never a part (written as a SavingFile: refused when read-only). Each
// name is taken by its LinkPolicy: followed through a symbolic link, or, for a file of the
// program's own, only a plain file with one name under that very name. The source is opened so
// that nothing at its name (a FIFO, a device) can hold the copy up. The copy gets the given
// permissions. The bytes are shared with the source where the file system can (a reflink), else
// copied inside the kernel, else read and written. False when the source is no plain file or
// cannot be read, the target cannot be written or `cancelled` became true on the way (the
// target then stays as it was).
bool CopyFileReplacing(const QString &source, const QString &target, QFile::Permissions permissions,
                       const std::atomic<bool> *cancelled = nullptr,
                       LinkPolicy sourceLinks = LinkPolicy::Follow,
                       LinkPolicy targetLinks = LinkPolicy::Follow);

// Runs on the worker thread before a background copy starts, given the copy's cancel flag; tests
// install one to hold a copy back while they do something else. None by default.
using BackgroundCopyStartHook = std::function<void(const std::atomic<bool> &cancelled)>;
BackgroundCopyStartHook SetBackgroundCopyStartHook(BackgroundCopyStartHook hook);
using ScopedBackgroundCopyStartHook = ScopedService<&SetBackgroundCopyStartHook>;

// CopyFileReplacing on a worker thread, so that a large file does not hold up the caller. The
// result comes back as a queued call of `finished` on the thread of `receiver` (dropped when the
// receiver is gone), unless the caller waited for it or cancelled the copy first.
class BackgroundFileCopy
{
public:
    BackgroundFileCopy(const QString &source, const QString &target, QFile::Permissions permissions,
                       QObject *receiver, std::function<void(bool copied)> finished,
                       LinkPolicy targetLinks = LinkPolicy::Follow);
    // Cancels a copy still running.
    ~BackgroundFileCopy();
    BackgroundFileCopy(const BackgroundFileCopy &) = delete;
    BackgroundFileCopy &operator=(const BackgroundFileCopy &) = delete;

    const QString &Source() const { return m_source; }
    const QString &Target() const { return m_target; }
    // Waits until the copy has ended and gives its result; `finished` is then not called.
    bool Wait();
    // Stops the copy and waits until the worker has let go of both files; the target is as it
    // was before the copy, or the whole copy when it had already been put in place.
    // `finished` is then not called.
    void Cancel();

private:
    struct Shared;

    QString m_source;
    QString m_target;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};

} // namespace vexaldrin
