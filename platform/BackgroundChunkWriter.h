#pragma once

// BackgroundChunkWriter: chunks of a file written on a thread of their own while the next chunk
// is made.

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vexaldrin {

// Writes the chunks handed to it, in order, on a thread of its own, so that a writer makes the
// next chunk while the last one goes to the file: one chunk is written while another is filled,
// never more. After a write fails nothing more is written. The write function runs on the thread
// and must not touch what the handing thread uses meanwhile.
class BackgroundChunkWriter
{
public:
    using Write = std::function<bool(const char *bytes, std::int64_t size)>;

    explicit BackgroundChunkWriter(Write write);
    // Waits for the chunk being written.
    ~BackgroundChunkWriter();
    BackgroundChunkWriter(const BackgroundChunkWriter &) = delete;
    BackgroundChunkWriter &operator=(const BackgroundChunkWriter &) = delete;

    // Waits until the chunk handed before is written, then takes this one; gives back in `chunk`
    // the emptied array of a written chunk, whose memory the caller may fill next. False, taking
    // nothing, once a write failed.
    bool Hand(QByteArray &chunk);
    // Waits until every chunk handed is written; false when a write failed.
    bool Drain();
    // Drains and ends the thread; false when a write failed.
    bool Finish();

private:
    void Run();

    Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_next;  // handed, not taken by the thread yet
    QByteArray m_spare; // a written chunk, kept for its memory
    bool m_hasNext = false;
    bool m_writing = false;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace vexaldrin
