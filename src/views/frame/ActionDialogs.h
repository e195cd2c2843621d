#pragma once

#include "views/components/Refreshable.h"

#include <QObject>
#include <QPointer>

struct Grant;
struct PendingGrantAction;
class AppModel;
class MessageDialog;
class QWidget;

/// The confirmation of the model's pending grant action and the alert of its action message, for the
/// whole window: the window's content makes one, and they show in every mode.
///
/// While `AppModel::pendingAction` is set a confirmation asks about it; confirming clears it first and
/// then carries it out (a reset runs the reset tool in the background, then reports and rescans, with a busy
/// cursor meanwhile; a move to the Trash is the model's). Cancelling or dismissing it only clears it. While
/// `AppModel::actionMessage` holds a text an alert shows it; OK or any dismissal clears it. One of the two is
/// open at a time: the alert waits for the confirmation to close. Each opens over the sheet or dialog in
/// front of the window, if any, and takes the keys from it until it closes. Main thread only.
class ActionDialogs final : public QObject, public Refreshable
{
    Q_OBJECT
public:
    /// The dialogs are window-modal on `host`'s window.
    ActionDialogs(AppModel &model, QWidget *host);
    ~ActionDialogs() override;

    /// Opens, updates or closes the dialogs to match the model; never writes it.
    void refresh() override;

    /// The open confirmation, or null.
    [[nodiscard]] MessageDialog *confirmation() const;
    /// The open alert, or null.
    [[nodiscard]] MessageDialog *alert() const;
    /// Whether the confirmation or the alert is on screen: a sheet raised meanwhile waits for it to close.
    [[nodiscard]] bool isShowing() const;

    [[nodiscard]] static QString confirmationTitle(const PendingGrantAction &action);
    [[nodiscard]] static QString confirmationMessage(const PendingGrantAction &action);
    [[nodiscard]] static QString confirmButtonTitle(const PendingGrantAction &action);

private:
    void showConfirmation(const PendingGrantAction &action);
    void showAlert(const QString &message);
    void confirm();
    void closeDialog(QPointer<MessageDialog> &dialog);
    /// A new dialog, window-modal over whatever is in front of the host's window.
    [[nodiscard]] MessageDialog *makeDialog();

    AppModel &m_model;
    QWidget *m_host;
    QPointer<MessageDialog> m_confirmation;
    QPointer<MessageDialog> m_alert;
    int m_resetsRunning = 0; ///< each holds a busy cursor until its outcome comes
};
