#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

/// A gate that a service's calls pass on other threads, which a test can hold shut so that a scan stays in
/// flight until it opens it again.
class Gate final
{
public:
    Gate() = default;
    /// A gate that tells of a call waiting at it through `entered`, which other gates may share.
    explicit Gate(QSemaphore &entered) : m_entered(entered) {}

    void hold()
    {
        QMutexLocker locker(&m_mutex);
        m_held = true;
    }
    void open()
    {
        QMutexLocker locker(&m_mutex);
        m_held = false;
        m_opened.wakeAll();
    }
    /// Blocks until a call waits at the gate.
    void waitUntilEntered() { m_entered.acquire(); }
    /// Waits here while the gate is held.
    void pass() const
    {
        QMutexLocker locker(&m_mutex);
        if (m_held) {
            m_entered.release();
            while (m_held)
                m_opened.wait(&m_mutex);
        }
    }

private:
    mutable QMutex m_mutex;
    mutable QWaitCondition m_opened;
    mutable QSemaphore m_ownEntered;
    QSemaphore &m_entered = m_ownEntered;
    bool m_held = false;
};
