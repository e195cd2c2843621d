#pragma once

#include "platform/SoftwareUpdater.h"

#include <QObject>

#include <memory>

/// Mirrors the updater's can-check and automatic-check values for the views, and offers its check.
///
/// Lives on the main thread. The mirrored values follow the updater one event-loop turn later: each
/// change (and the first reading at construction) posts a task that reads the updater's current
/// value, so right after construction both are false. `updater` must outlive the controller.
class SoftwareUpdateController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates
                   NOTIFY automaticallyChecksForUpdatesChanged)

public:
    explicit SoftwareUpdateController(SoftwareUpdater &updater, QObject *parent = nullptr);
    ~SoftwareUpdateController() override;

    [[nodiscard]] bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }

    /// The updater itself: callers write its automatic-check setting here; the mirror follows.
    [[nodiscard]] SoftwareUpdater &updater() const { return m_updater; }
    /// Starts a check with the updater's own interface; offer it only while `canCheckForUpdates`.
    void checkForUpdates();

Q_SIGNALS:
    /// Emitted on every assignment of the mirror, also when the value stays the same.
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();

private:
    [[nodiscard]] std::unique_ptr<SoftwareUpdater::Observation> mirror(SoftwareUpdater::Property property,
                                                                        bool SoftwareUpdateController::*value,
                                                                        void (SoftwareUpdateController::*changed)());

    SoftwareUpdater &m_updater;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    std::unique_ptr<SoftwareUpdater::Observation> m_canCheckObservation;
    std::unique_ptr<SoftwareUpdater::Observation> m_automaticChecksObservation;
};
