#pragma once

#include "Gate.h"
#include "platform/ApplicationLocator.h"
#include "platform/RegisteredApplications.h"

#include <QSemaphore>

/// The system's application lookup, which can be held shut so that a scan stays in flight: at its lookups of
/// applications (`hold`), which a scan makes where it names an app it has not named before, or where it
/// begins, before it has read anything (`holdScans`).
class GatedLocator final : public ApplicationLocator
{
public:
    explicit GatedLocator(const SystemRoot &root) : m_inner(root) {}

    [[nodiscard]] std::optional<QString> applicationPath(const QString &bundleIdentifier) const override
    {
        m_lookups.pass();
        return m_inner.applicationPath(bundleIdentifier);
    }
    [[nodiscard]] QStringList applicationPaths(const QString &bundleIdentifier,
                                               InfoPlistCache *infoPlists = nullptr) const override
    {
        m_lookups.pass();
        return m_inner.applicationPaths(bundleIdentifier, infoPlists);
    }
    [[nodiscard]] bool refresh(FileStamps::Look extent) const override
    {
        m_scans.pass();
        return m_inner.refresh(extent);
    }
    void forget() const override { m_inner.forget(); }
    void hold() { m_lookups.hold(); }
    void holdScans() { m_scans.hold(); }
    void open()
    {
        m_lookups.open();
        m_scans.open();
    }
    /// Blocks until a call waits at either gate.
    void waitUntilEntered() { m_entered.acquire(); }

private:
    RegisteredApplications m_inner;
    QSemaphore m_entered;
    Gate m_lookups{m_entered};
    Gate m_scans{m_entered};
};
