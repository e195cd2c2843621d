#pragma once

#include "platform/ApplicationLocator.h"
#include "platform/RegisteredApplications.h"

#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

/// The system's application lookup, which can be held shut so that a scan stays in flight: at its lookups of
/// applications (`hold`), which a scan makes where it names an app it has not named before, or where it
/// begins, before it has read anything (`holdScans`).
class GatedLocator final : public ApplicationLocator
{
public:
    explicit GatedLocator(const SystemRoot &root) : m_inner(root) {}

    [[nodiscard]] std::optional<QString> applicationPath(const QString &bundleIdentifier) const override
    {
        passGate(m_held);
        return m_inner.applicationPath(bundleIdentifier);
    }
    [[nodiscard]] QStringList applicationPaths(const QString &bundleIdentifier,
                                               InfoPlistCache *infoPlists = nullptr) const override
    {
        passGate(m_held);
        return m_inner.applicationPaths(bundleIdentifier, infoPlists);
    }
    [[nodiscard]] bool refresh(FileStamps::Look extent) const override
    {
        passGate(m_scansHeld);
        return m_inner.refresh(extent);
    }
    void forget() const override { m_inner.forget(); }
    void hold()
    {
        QMutexLocker locker(&m_mutex);
        m_held = true;
    }
    void holdScans()
    {
        QMutexLocker locker(&m_mutex);
        m_scansHeld = true;
    }
    void open()
    {
        QMutexLocker locker(&m_mutex);
        m_held = false;
        m_scansHeld = false;
        m_opened.wakeAll();
    }
    /// Blocks until a lookup waits at the gate.
    void waitUntilEntered() { m_entered.acquire(); }

private:
    /// Waits while `held`, one of the two gates, is shut.
    void passGate(const bool &held) const
    {
        QMutexLocker locker(&m_mutex);
        if (held) {
            m_entered.release();
            while (held)
                m_opened.wait(&m_mutex);
        }
    }

    RegisteredApplications m_inner;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_opened;
    mutable QSemaphore m_entered;
    bool m_held = false;
    bool m_scansHeld = false;
};
