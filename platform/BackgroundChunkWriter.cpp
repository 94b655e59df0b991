// BackgroundChunkWriter: one chunk handed over at a time to the writing thread.

#include "platform/BackgroundChunkWriter.h"

#include <utility>

namespace vexaldrin {

BackgroundChunkWriter::BackgroundChunkWriter(Write write) : m_write(std::move(write))
{
    // The thread starts in the body, once every member is initialised, because Run reads them at
    // once.
    m_thread = std::thread([this] { Run(); });
}

BackgroundChunkWriter::~BackgroundChunkWriter()
{
    Finish();
}

bool BackgroundChunkWriter::Hand(QByteArray &chunk)
{
    std::unique_lock lock(m_mutex);
    // Handing waits until the single slot is empty and no write is running, so at most one chunk
    // is in flight while the caller fills the next.
    m_changed.wait(lock, [this] { return !m_hasNext && !m_writing; });
    if (m_failed || m_stopping)
        return false;
    // The caller's chunk moves into the slot, and the caller gets back the spare array from the
    // last written chunk, then emptied.
    m_next = std::exchange(chunk, std::move(m_spare));
    chunk.resize(0);
    m_hasNext = true;
    // Unlocking before notifying lets the woken thread take the lock at once.
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool BackgroundChunkWriter::Drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_hasNext && !m_writing; });
    return !m_failed;
}

bool BackgroundChunkWriter::Finish()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_hasNext && !m_writing; });
        // Stopping is set only once the writer is idle, so Run never exits with a chunk still in
        // the slot.
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return !m_failed;
}

void BackgroundChunkWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_hasNext || m_stopping; });
        // Being woken with no chunk can only mean stopping, which ends the thread.
        if (!m_hasNext)
            return;
        QByteArray chunk = std::move(m_next);
        m_hasNext = false;
        m_writing = true;
        // After a failure, chunks are still taken and their memory recycled, but m_write is not
        // called again.
        const bool failedBefore = m_failed;
        lock.unlock();
        bool written = false;
        try {
            // A write that throws counts as failed, because written stays false.
            written = !failedBefore && m_write(chunk.constData(), chunk.size());
        } catch (...) {
            // Nothing leaves the thread: the failure is reported to the handing side.
        }
        lock.lock();
        m_failed = m_failed || !written;
        m_spare = std::move(chunk);
        m_writing = false;
        m_changed.notify_all();
    }
}

} // namespace vexaldrin
