// File copies: sharing or copying the bytes in the kernel where possible, else reading and
// writing, always into a file that replaces the target atomically.

#include "platform/FileCopy.h"

#include "platform/FileIdentity.h"
#include "platform/SavingFile.h"

#include <QMetaObject>
#include <QObject>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

// Small enough that a cancel is seen within a few milliseconds.
constexpr size_t kChunk = 8 << 20;
constexpr size_t kBufferSize = 1 << 20;

BackgroundCopyStartHook &StartHook()
{
    static BackgroundCopyStartHook hook;
    return hook;
}

bool Cancelled(const std::atomic<bool> *cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

bool WriteAll(int out, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(out, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// From the current offsets of both to the end of the source.
bool ReadAndWrite(int in, int out, const std::atomic<bool> *cancelled)
{
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        if (Cancelled(cancelled))
            return false;
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(out, buffer.data(), size_t(got)))
            return false;
    }
}

bool CopyContents(int in, int out, const std::atomic<bool> *cancelled)
{
    // A reflink shares the blocks: no byte is copied.
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    for (;;) {
        if (Cancelled(cancelled))
            return false;
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Not offered between these files: the offsets stand where the kernel stopped.
        if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM)
            return ReadAndWrite(in, out, cancelled);
        return false;
    }
}

} // namespace

bool CopyFileReplacing(const QString &source, const QString &target, QFile::Permissions permissions,
                       const std::atomic<bool> *cancelled, LinkPolicy sourceLinks,
                       LinkPolicy targetLinks)
{
    const int in = OpenPlainFileForReading(source, sourceLinks);
    if (in < 0)
        return false;
    SavingFile out(target, targetLinks);
    bool copied = out.open() && CopyContents(in, out.handle(), cancelled) &&
                  out.setPermissions(permissions) && !Cancelled(cancelled);
    ::close(in);
    if (!copied) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

BackgroundCopyStartHook SetBackgroundCopyStartHook(BackgroundCopyStartHook hook)
{
    return std::exchange(StartHook(), std::move(hook));
}

struct BackgroundFileCopy::Shared
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> copied{false};
    // Set by whoever takes the result: the queued call, Wait or Cancel.
    std::atomic<bool> taken{false};
};

BackgroundFileCopy::BackgroundFileCopy(const QString &source, const QString &target,
                                       QFile::Permissions permissions, QObject *receiver,
                                       std::function<void(bool copied)> finished,
                                       LinkPolicy targetLinks)
    : m_source(source), m_target(target), m_shared(std::make_shared<Shared>())
{
    // The receiver outlives this object, whose destructor joins the worker: the worker never
    // posts to a receiver that is gone.
    m_worker = std::thread([shared = m_shared, source, target, permissions, receiver,
                            finished = std::move(finished), hook = StartHook(),
                            targetLinks]() mutable {
        if (hook)
            hook(shared->cancelled);
        shared->copied = CopyFileReplacing(source, target, permissions, &shared->cancelled,
                                           LinkPolicy::Follow, targetLinks);
        if (!receiver || shared->taken)
            return;
        QMetaObject::invokeMethod(
            receiver,
            [shared, finished = std::move(finished)] {
                if (!shared->taken.exchange(true) && finished)
                    finished(shared->copied);
            },
            Qt::QueuedConnection);
    });
}

BackgroundFileCopy::~BackgroundFileCopy()
{
    Cancel();
}

bool BackgroundFileCopy::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
    m_shared->taken = true;
    return m_shared->copied;
}

void BackgroundFileCopy::Cancel()
{
    m_shared->cancelled = true;
    if (m_worker.joinable())
        m_worker.join();
    m_shared->taken = true;
}

} // namespace vexaldrin
