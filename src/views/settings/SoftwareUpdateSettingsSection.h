#pragma once

#include "views/components/FormSection.h"

class QPushButton;
class SoftwareUpdateController;
class ToggleSwitch;

/// The "Updates" section of the settings: the automatic-check switch, its caption and "Check for
/// Updates…". It shows the controller's mirrors and follows their every change; the switch writes the
/// updater's own setting and the mirror brings the new value back, so a write the updater does not
/// take leaves the switch as the updater has it. Nothing here downloads or runs anything.
class SoftwareUpdateSettingsSection final : public FormSection
{
    Q_OBJECT
public:
    explicit SoftwareUpdateSettingsSection(SoftwareUpdateController &softwareUpdates,
                                           QWidget *parent = nullptr);

    [[nodiscard]] ToggleSwitch *automaticChecks() const { return m_automaticChecks; }
    [[nodiscard]] QPushButton *checkForUpdates() const { return m_checkForUpdates; }

private:
    /// Shows the controller's mirrors; writes nothing.
    void showMirrors();

    SoftwareUpdateController &m_softwareUpdates;
    ToggleSwitch *m_automaticChecks = nullptr;
    QPushButton *m_checkForUpdates = nullptr;
};
