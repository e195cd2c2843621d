#include "views/frame/ActionDialogs.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/frame/MessageDialog.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

bool isReset(const PendingGrantAction &action)
{
    return action.kind == PendingGrantAction::Kind::resetPermission;
}

/// What became of a reset: the model has scanned again after a reset that the tool reported as done, and
/// seen whether it happened.
QString resetMessage(const Grant &grant, const AppModel::ResetResult &result)
{
    const QString app = InvisibleCharacters::escaped(grant.app.bestDisplayName());
    const QString permission = InvisibleCharacters::escaped(grant.permission);
    if (result.ok)
        return permission + u" was disabled for "_s + app + u"."_s;
    QString message;
    if (result.unchecked) {
        message = u"Tessivo couldn't check whether "_s + permission + u" was disabled for "_s + app +
                  u": the permission database couldn't be read. Check it in System Settings \u25B8 Privacy & "
                  "Security."_s;
    } else {
        const QString why =
            result.stillGranted
                ? u". The reset reported success, but the permission is still granted, often because "
                  "the grant is system-level."_s
                : u". macOS wouldn't let Tessivo reset it, often because the app is no longer "
                  "installed or the grant is system-level."_s;
        message = u"Couldn't disable "_s + permission + u" for "_s + app + why +
                  u" Remove it in System Settings \u25B8 Privacy & Security."_s;
    }
    if (!result.error.isEmpty())
        message += u"\n\n("_s + result.error + u")"_s;
    return message;
}

/// The sheet or dialog in front of `host`'s window, else `host`. A window manager gives a window's keys to
/// its modal dialog, and on to that dialog's own: two modal dialogs side by side on the window leave it to
/// pick one, maybe the one that Qt holds behind the other, where no key acts at all.
QWidget *frontOf(QWidget *host)
{
    QWidget *front = QApplication::activeModalWidget();
    for (QWidget *owner = front; owner; owner = owner->parentWidget()) {
        if (owner == host->window())
            return front;
    }
    return host;
}

} // namespace

ActionDialogs::ActionDialogs(AppModel &model, QWidget *host) : QObject(host), m_model(model), m_host(host) {}

ActionDialogs::~ActionDialogs()
{
    // Resets still running report to no one now.
    for (; m_resetsRunning > 0; --m_resetsRunning)
        QApplication::restoreOverrideCursor();
    // The dialogs are the host's children and go with it; they must not answer a model that may be gone.
    for (const QPointer<MessageDialog> &dialog : {m_confirmation, m_alert}) {
        if (dialog)
            dialog->disconnect(this);
    }
}

MessageDialog *ActionDialogs::confirmation() const
{
    return m_confirmation;
}

MessageDialog *ActionDialogs::alert() const
{
    return m_alert;
}

bool ActionDialogs::isShowing() const
{
    return (m_confirmation && m_confirmation->isVisible()) || (m_alert && m_alert->isVisible());
}

QString ActionDialogs::confirmationTitle(const PendingGrantAction &action)
{
    return isReset(action) ? u"Disable this permission?"_s : u"Move to Trash?"_s;
}

QString ActionDialogs::confirmationMessage(const PendingGrantAction &action)
{
    const QString app = InvisibleCharacters::escaped(action.grant.app.bestDisplayName());
    if (isReset(action)) {
        return u"This revokes "_s + InvisibleCharacters::escaped(action.grant.permission) + u" for "_s + app +
               u" using macOS's supported reset. The app will be asked again next time it needs it."_s;
    }
    return u"This moves "_s + app + u" to Trash. It does not directly edit TCC permission records."_s;
}

QString ActionDialogs::confirmButtonTitle(const PendingGrantAction &action)
{
    return isReset(action) ? u"Disable"_s : u"Move to Trash"_s;
}

void ActionDialogs::refresh()
{
    const std::optional<PendingGrantAction> &pending = m_model.pendingAction();
    if (!pending)
        closeDialog(m_confirmation);
    else if (m_confirmation || !m_alert)
        showConfirmation(*pending);

    const std::optional<QString> &message = m_model.actionMessage();
    if (!message)
        closeDialog(m_alert);
    else if (m_alert)
        m_alert->setMessage(*message);
    else if (!m_confirmation)
        showAlert(*message);
}

void ActionDialogs::showConfirmation(const PendingGrantAction &action)
{
    const QString id = action.id();
    if (m_confirmation && m_confirmation->property("actionId").toString() == id)
        return;
    if (!m_confirmation) {
        m_confirmation = makeDialog();
        connect(m_confirmation, &QDialog::finished, this, [this] {
            // Dismissed in any way: nothing is pending any more (a confirmation has cleared it already).
            if (m_model.pendingAction())
                m_model.setPendingAction(std::nullopt);
            QMetaObject::invokeMethod(this, &ActionDialogs::refresh, Qt::QueuedConnection);
        });
    } else {
        m_confirmation->clearButtons();
    }
    // The dialog always asks about the action pending now.
    m_confirmation->setProperty("actionId", id);
    m_confirmation->setTitle(confirmationTitle(action));
    m_confirmation->setMessage(confirmationMessage(action));
    m_confirmation->addButton(confirmButtonTitle(action), MessageDialog::ButtonRole::Destructive,
                              [this] { confirm(); });
    m_confirmation->addButton(tr("Cancel"), MessageDialog::ButtonRole::Cancel,
                              [this] { m_model.setPendingAction(std::nullopt); });
    if (!m_confirmation->isVisible())
        m_confirmation->open();
}

void ActionDialogs::showAlert(const QString &message)
{
    m_alert = makeDialog();
    m_alert->setTitle(tr("Tessivo"));
    m_alert->setMessage(message);
    m_alert->addButton(tr("OK"), MessageDialog::ButtonRole::Confirm,
                       [this] { m_model.setActionMessage(std::nullopt); });
    connect(m_alert, &QDialog::finished, this, [this] {
        if (m_model.actionMessage())
            m_model.setActionMessage(std::nullopt);
        QMetaObject::invokeMethod(this, &ActionDialogs::refresh, Qt::QueuedConnection);
    });
    m_alert->open();
}

void ActionDialogs::confirm()
{
    const std::optional<PendingGrantAction> pending = m_model.pendingAction();
    if (!pending)
        return;
    // Cleared before anything is done, so the action cannot run twice.
    m_model.setPendingAction(std::nullopt);
    const Grant &grant = pending->grant;
    if (!isReset(*pending)) {
        m_model.moveToTrash(grant);
        return;
    }

    if (!m_model.canResetPermission(grant)) {
        m_model.setActionMessage(
            u"This permission can't be disabled automatically. Open Privacy Settings and remove it there."_s);
        return;
    }
    // The reset tool runs in the background; the window stays usable and shows that work goes on.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++m_resetsRunning;
    m_model.resetPermission(grant, this, [this, grant](const AppModel::ResetResult &result) {
        --m_resetsRunning;
        QApplication::restoreOverrideCursor();
        m_model.setActionMessage(resetMessage(grant, result));
    });
}

MessageDialog *ActionDialogs::makeDialog()
{
    auto *dialog = new MessageDialog(frontOf(m_host));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet it opened over may close while it is open, taking it along: the model's question or message
    // is then asked or shown again, over what is in front now.
    connect(dialog, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, &ActionDialogs::refresh, Qt::QueuedConnection); });
    return dialog;
}

void ActionDialogs::closeDialog(QPointer<MessageDialog> &dialog)
{
    if (!dialog)
        return;
    // Closed because the model no longer asks for it: nothing to write back.
    MessageDialog *closing = dialog;
    dialog = nullptr;
    closing->disconnect(this);
    closing->close();
}
