#pragma once

#include "views/components/Refreshable.h"

#include <QDialog>
#include <QPointer>

class AppModel;
class MessageDialog;
class QPushButton;
class ToggleSwitch;

/// The "Advanced Settings" sheet: the move-to-Trash switch, the fully trusted apps and the reset of all
/// local data behind a confirmation. Window-modal, 540 by 600; "Done" (Return) and Escape close it.
///
/// "Reset Data" in the confirmation closes the sheet first and then resets the model's data once;
/// "Cancel" changes nothing. Each presentation starts without a confirmation. Main thread only.
class AdvancedSettingsView final : public QDialog, public Refreshable
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{540, 600};

    AdvancedSettingsView(AppModel &model, QWidget *parent);

    /// Shows the model's move-to-Trash setting and refreshes the sections that read the model.
    void refresh() override;

    /// The reset confirmation while it shows, else null.
    [[nodiscard]] MessageDialog *resetConfirmation() const;

private:
    void confirmReset();
    void reset();

    AppModel &m_model;
    ToggleSwitch *m_advancedActions = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPointer<MessageDialog> m_confirmation;
};
