#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// FIFOs in place of files, for tests that a reader never waits on one. Should a reader wait after all,
/// the test fails, and the helpers write to the FIFO until the reader has gone, so that the test ends.

/// Puts a FIFO at the local path, in place of the file there.
inline bool makeFifo(const QString &localPath)
{
    QFile::remove(localPath);
    return ::mkfifo(QFile::encodeName(localPath).constData(), 0600) == 0;
}

/// Lets a reader that waits on the FIFO go once, whether it waits in opening it or in reading it.
inline void releaseFifoReader(const QByteArray &localPath)
{
    const int writer = ::open(localPath.constData(), O_WRONLY | O_NONBLOCK);
    if (writer < 0)
        return;
    const QByteArray bytes(4096, '\0');
    (void)!::write(writer, bytes.constData(), size_t(bytes.size()));
    ::close(writer);
}

/// Waits until `done` holds; whether it did without a reader of the FIFO at `localPath` being let go.
inline bool finishesWithoutAWriter(const QString &localPath, const std::function<bool()> &done)
{
    if (QTest::qWaitFor(done, 30'000))
        return true;
    while (!done()) {
        releaseFifoReader(QFile::encodeName(localPath));
        QTest::qWait(10);
    }
    return false;
}

/// For a call on this thread that must not wait on the FIFO at `localPath`: while the guard lives,
/// another thread lets every reader of the FIFO go once the call has taken far too long.
class FifoGuard
{
public:
    explicit FifoGuard(const QString &localPath)
        : m_path(QFile::encodeName(localPath)), m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_ended.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; }))
                  return;
              m_released = true;
              while (!m_ended.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; }))
                  releaseFifoReader(m_path);
          })
    {
    }
    ~FifoGuard() { end(); }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    /// Ends the guard; whether the call needed a reader let go to return.
    bool end()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_released;
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::atomic<bool> m_released = false;
    std::thread m_thread;
};
