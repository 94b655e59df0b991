// FolderSync: fsync of a file's folder after a rename, and the hook that sees it.

#include "platform/FolderSync.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

// Guards the hook, which SetFolderSyncHook may change while another thread flushes a folder.
QMutex g_hookMutex;

FolderSyncHook &Hook()
{
    static FolderSyncHook hook;
    return hook;
}

} // namespace

bool SyncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    int fd;
    // An open cut short by a signal is tried again; any other failure leaves fd negative and skips
    // the flush.
    do {
        fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    bool synced = false;
    if (fd >= 0) {
        synced = ::fsync(fd) == 0;
        ::close(fd);
    }
    // The hook is copied under the mutex and called outside it, so a hook may itself call
    // SetFolderSyncHook without waiting on the mutex it holds. It runs whether or not the flush
    // succeeded.
    FolderSyncHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = Hook();
    }
    if (hook)
        hook(folder);
    return synced;
}

FolderSyncHook SetFolderSyncHook(FolderSyncHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    // Hands back the hook it replaces.
    return std::exchange(Hook(), std::move(hook));
}

} // namespace vexaldrin
