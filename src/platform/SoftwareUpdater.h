#pragma once

#include <QString>

#include <functional>
#include <memory>

/// The software updater of the application: whether a check can start now, whether it checks by
/// itself, and the check action with its own user interface.
///
/// Observers may be called on any thread. The automatic-check choice is stored by the updater
/// itself, under `automaticChecksKey` of the user defaults.
class SoftwareUpdater
{
public:
    enum class Property {
        canCheckForUpdates,
        automaticallyChecksForUpdates,
    };

    /// Keeps one observation alive; destroying it ends the observation. Safe to destroy after the
    /// updater.
    class Observation
    {
    public:
        virtual ~Observation() = default;
    };

    /// The user-defaults key under which the updater keeps its automatic-check choice.
    static QString automaticChecksKey();

    SoftwareUpdater();
    virtual ~SoftwareUpdater();
    SoftwareUpdater(const SoftwareUpdater &) = delete;
    SoftwareUpdater &operator=(const SoftwareUpdater &) = delete;

    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    /// Starts a check with the updater's own user interface; does nothing while none can start.
    virtual void checkForUpdates() = 0;

    /// Calls `handler` once at once and then after every change of `property`, until the returned
    /// observation is destroyed. The handler carries no value: read the property when it runs.
    [[nodiscard]] std::unique_ptr<Observation> observe(Property property, std::function<void()> handler);

protected:
    /// Calls the handlers of `property`, on the calling thread.
    void notifyObservers(Property property);

private:
    struct Registry;
    std::shared_ptr<Registry> m_registry;
};
