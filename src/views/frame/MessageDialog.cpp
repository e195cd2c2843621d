#include "views/frame/MessageDialog.h"

#include "views/components/Buttons.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int margin = 20;

QDialogButtonBox::ButtonRole boxRole(MessageDialog::ButtonRole role)
{
    switch (role) {
    case MessageDialog::ButtonRole::Confirm:
        return QDialogButtonBox::AcceptRole;
    case MessageDialog::ButtonRole::Destructive:
        return QDialogButtonBox::DestructiveRole;
    case MessageDialog::ButtonRole::Cancel:
        return QDialogButtonBox::RejectRole;
    }
    return QDialogButtonBox::RejectRole;
}

} // namespace

MessageDialog::MessageDialog(QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, 16);
    column->setSpacing(8);
    m_title = plainLabel(QString(), TextStyle::Headline, StyleColor::Primary, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = plainLabel(QString(), TextStyle::Body, StyleColor::Primary, this);
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    column->addWidget(m_message);
    column->addSpacing(8);
    m_buttons = new QDialogButtonBox(this);
    column->addWidget(m_buttons);
    fitHeight();
}

QString MessageDialog::title() const
{
    return m_title->text();
}

void MessageDialog::setTitle(const QString &title)
{
    if (title == m_title->text())
        return;
    m_title->setText(title);
    setWindowTitle(title);
    setAccessibleName(title);
    fitHeight();
}

QString MessageDialog::message() const
{
    return m_message->text();
}

void MessageDialog::setMessage(const QString &message)
{
    if (message == m_message->text())
        return;
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
    fitHeight();
}

QPushButton *MessageDialog::addButton(const QString &text, ButtonRole role, std::function<void()> action)
{
    auto *button = m_buttons->addButton(text, boxRole(role));
    m_added.append(button);
    if (role == ButtonRole::Destructive)
        setButtonTextColor(button, StyleColor::Red);
    // Return presses the confirming button; in a destructive dialog it cancels instead.
    const bool destructiveDialog =
        std::any_of(m_added.cbegin(), m_added.cend(), [this](QPushButton *candidate) {
            return m_buttons->buttonRole(candidate) == QDialogButtonBox::DestructiveRole;
        });
    const QDialogButtonBox::ButtonRole defaultRole =
        destructiveDialog ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole;
    m_default = nullptr;
    for (QPushButton *candidate : std::as_const(m_added)) {
        const bool isDefault = !m_default && m_buttons->buttonRole(candidate) == defaultRole;
        candidate->setAutoDefault(isDefault);
        candidate->setDefault(isDefault);
        if (isDefault)
            m_default = candidate;
    }
    const bool cancels = role == ButtonRole::Cancel;
    connect(button, &QPushButton::clicked, this, [this, action, cancels] {
        // The action first: it reads what the dialog asked about before the host hears that it closed.
        const QPointer<MessageDialog> self(this);
        if (action)
            action();
        if (self)
            done(cancels ? QDialog::Rejected : QDialog::Accepted);
    });
    fitHeight();
    return button;
}

void MessageDialog::clearButtons()
{
    m_buttons->clear();
    m_added.clear();
    m_default = nullptr;
}

void MessageDialog::showEvent(QShowEvent *event)
{
    // Polished now: the fonts the labels wrap with are final.
    fitHeight();
    QDialog::showEvent(event);
    if (m_default)
        m_default->setFocus(Qt::OtherFocusReason);
}

void MessageDialog::fitHeight()
{
    // Measured now, not when the layouts would next run: the new buttons and texts count at once.
    if (QLayout *buttonRow = m_buttons->layout())
        buttonRow->activate();
    layout()->invalidate();
    // Wrapped labels give their height only for a given width.
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->heightForWidth(width)
                                                 : layout()->sizeHint().height());
}
