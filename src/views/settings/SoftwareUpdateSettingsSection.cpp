#include "views/settings/SoftwareUpdateSettingsSection.h"

#include "model/SoftwareUpdateController.h"
#include "views/components/ToggleSwitch.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

SoftwareUpdateSettingsSection::SoftwareUpdateSettingsSection(SoftwareUpdateController &softwareUpdates,
                                                             QWidget *parent)
    : FormSection(tr("Updates"), parent), m_softwareUpdates(softwareUpdates)
{
    m_automaticChecks = new ToggleSwitch(tr("Automatically check for updates"));
    addRow(m_automaticChecks, nullptr,
           tr("Off by default. When enabled, Tessivo Full checks once a day and lets you choose when to "
              "install an available update."));
    m_checkForUpdates = new QPushButton(tr("Check for Updates…"));
    addRow(m_checkForUpdates);

    connect(m_automaticChecks, &QAbstractButton::clicked, this, [this](bool checked) {
        m_softwareUpdates.updater().setAutomaticallyChecksForUpdates(checked);
        // The mirror takes the updater's value a turn later; until then, and for good if the updater did
        // not take the write, the switch shows the mirror.
        QTimer::singleShot(0, this, &SoftwareUpdateSettingsSection::showMirrors);
    });
    connect(m_checkForUpdates, &QPushButton::clicked, &m_softwareUpdates,
            &SoftwareUpdateController::checkForUpdates);
    connect(&m_softwareUpdates, &SoftwareUpdateController::automaticallyChecksForUpdatesChanged, this,
            &SoftwareUpdateSettingsSection::showMirrors);
    connect(&m_softwareUpdates, &SoftwareUpdateController::canCheckForUpdatesChanged, this,
            &SoftwareUpdateSettingsSection::showMirrors);
    showMirrors();
}

void SoftwareUpdateSettingsSection::showMirrors()
{
    const QSignalBlocker blocker(m_automaticChecks);
    m_automaticChecks->setChecked(m_softwareUpdates.automaticallyChecksForUpdates());
    m_checkForUpdates->setEnabled(m_softwareUpdates.canCheckForUpdates());
}
