#pragma once

// What the tests of files on disk share: reading and writing a file's bytes, the temporary files
// a save leaves beside its file, holding a background copy back, and the maker of files left by
// a program that ended.

#include "platform/FileCopy.h"
#include "platform/FileMaker.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

namespace vexaldrin::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False when the file could not be written whole.
inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The names in the folder that saves write on the way: "<file>.saving-XXXXXX" and its lock.
inline QStringList SavingFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.saving*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// A program that ran on this computer and ended: this process's number and user, but another
// start (as when the system gives an ended program's number to a new one). What it made (a
// backup copy's record, a lock file) is what a run that did not end normally leaves behind.
inline FileMaker EndedProgram()
{
    FileMaker maker = FileMaker::ThisProcess();
    maker.started += 1;
    return maker;
}

// Holds every background copy at its start until the copy is cancelled, the gate opened, or
// `limit` has passed.
class BackgroundCopyGate
{
public:
    explicit BackgroundCopyGate(std::chrono::milliseconds limit = std::chrono::seconds(5))
        : m_hook([this, limit](const std::atomic<bool> &cancelled) {
              const auto end = std::chrono::steady_clock::now() + limit;
              while (!cancelled && !m_open && std::chrono::steady_clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          })
    {
    }
    void Open() { m_open = true; }

private:
    std::atomic<bool> m_open{false};
    ScopedBackgroundCopyStartHook m_hook;
};

} // namespace vexaldrin::test
