#pragma once

#include "Gate.h"
#include "platform/ApplicationLocator.h"
#include "platform/RegisteredApplications.h"

/// The system's application lookup, which can be held shut so that a scan stays in flight.
class GatedLocator final : public ApplicationLocator
{
public:
    explicit GatedLocator(const SystemRoot &root) : m_inner(root) {}

    [[nodiscard]] std::optional<QString> applicationPath(const QString &bundleIdentifier) const override
    {
        m_gate.pass();
        return m_inner.applicationPath(bundleIdentifier);
    }
    [[nodiscard]] QStringList applicationPaths(const QString &bundleIdentifier,
                                               InfoPlistCache *infoPlists = nullptr) const override
    {
        m_gate.pass();
        return m_inner.applicationPaths(bundleIdentifier, infoPlists);
    }
    [[nodiscard]] bool refresh(FileStamps::Look extent) const override { return m_inner.refresh(extent); }
    void forget() const override { m_inner.forget(); }
    void hold() { m_gate.hold(); }
    void open() { m_gate.open(); }
    /// Blocks until a lookup waits at the gate.
    void waitUntilEntered() { m_gate.waitUntilEntered(); }

private:
    RegisteredApplications m_inner;
    Gate m_gate;
};
