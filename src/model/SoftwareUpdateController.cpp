#include "SoftwareUpdateController.h"

#include <QMetaObject>

SoftwareUpdateController::SoftwareUpdateController(SoftwareUpdater &updater, QObject *parent)
    : QObject(parent), m_updater(updater)
{
    m_canCheckObservation = mirror(SoftwareUpdater::Property::canCheckForUpdates,
                                   &SoftwareUpdateController::m_canCheckForUpdates,
                                   &SoftwareUpdateController::canCheckForUpdatesChanged);
    m_automaticChecksObservation = mirror(SoftwareUpdater::Property::automaticallyChecksForUpdates,
                                          &SoftwareUpdateController::m_automaticallyChecksForUpdates,
                                          &SoftwareUpdateController::automaticallyChecksForUpdatesChanged);
}

// Ending both observations first: once they are gone no handler runs, and tasks already posted to
// this object are discarded with it.
SoftwareUpdateController::~SoftwareUpdateController()
{
    m_canCheckObservation.reset();
    m_automaticChecksObservation.reset();
}

void SoftwareUpdateController::checkForUpdates()
{
    m_updater.checkForUpdates();
}

std::unique_ptr<SoftwareUpdater::Observation>
SoftwareUpdateController::mirror(SoftwareUpdater::Property property, bool SoftwareUpdateController::*value,
                                 void (SoftwareUpdateController::*changed)())
{
    // The handler may run on any thread; it only posts a task to this object's (the main) thread.
    return m_updater.observe(property, [this, property, value, changed] {
        QMetaObject::invokeMethod(
            this,
            [this, property, value, changed] {
                // The current value, not the one of the notification: a later change may have come.
                this->*value = property == SoftwareUpdater::Property::canCheckForUpdates
                                   ? m_updater.canCheckForUpdates()
                                   : m_updater.automaticallyChecksForUpdates();
                Q_EMIT(this->*changed)();
            },
            Qt::QueuedConnection);
    });
}
