#include "views/settings/AdvancedSettingsView.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/FormSection.h"
#include "views/components/PlainLabel.h"
#include "views/components/ToggleSwitch.h"
#include "views/frame/MessageDialog.h"
#include "views/help/SheetParts.h"
#include "views/trusted/FullyTrustedSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

AdvancedSettingsView::AdvancedSettingsView(AppModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    SheetParts::prepare(this, tr("Advanced Settings"), fixedSize);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    QLabel *title =
        plainLabel(tr("Advanced Settings"), TextStyle::Title3, QFont::DemiBold, StyleColor::Primary, this);
    Accessibility::setElement(title, title->text(), {}, QAccessible::Heading);
    header->addWidget(title);
    header->addStretch(1);
    QPushButton *done = SheetParts::closingButton(tr("Done"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);

    column->addWidget(divider(Qt::Horizontal, this));

    auto *form = new GroupedForm(this);
    column->addWidget(form, 1);

    auto *actions = new FormSection(tr("Actions"));
    m_advancedActions = new ToggleSwitch(tr("Show “Move to Trash” in the right-click menu"));
    connect(m_advancedActions, &QAbstractButton::clicked, this,
            [this](bool checked) { m_model.setAdvancedActionsEnabled(checked); });
    actions->addRow(
        m_advancedActions, nullptr,
        tr("Off by default. Lets the right-click menu move an app or file to the Trash. Disabling a "
           "permission stays available regardless of this setting."));
    form->addSection(actions);

    form->addSection(new FullyTrustedSection(model));

    auto *resetSection = new FormSection(tr("Reset"));
    m_resetButton = SheetParts::button(tr("Reset Tessivo Data…"), nullptr);
    setButtonTextColor(m_resetButton, StyleColor::Red);
    Accessibility::setHint(m_resetButton,
                           tr("Clears Tessivo's local permission notes, history, recognized apps, "
                              "cache, and preferences"));
    connect(m_resetButton, &QPushButton::clicked, this, &AdvancedSettingsView::confirmReset);
    resetSection->addRow(
        m_resetButton, nullptr,
        tr("Returns Tessivo to a fresh-install state. macOS permissions and installed apps are "
           "not changed."));
    form->addSection(resetSection);
    refresh();
}

void AdvancedSettingsView::refresh()
{
    const QSignalBlocker blocker(m_advancedActions);
    m_advancedActions->setChecked(m_model.advancedActionsEnabled());
    // Sections that read the model themselves follow it too.
    for (FormSection *section : findChildren<FormSection *>())
        refreshIfRefreshable(section);
}

MessageDialog *AdvancedSettingsView::resetConfirmation() const
{
    return m_confirmation;
}

void AdvancedSettingsView::confirmReset()
{
    if (m_confirmation)
        return;
    auto *dialog = new MessageDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(tr("Reset Tessivo Data?"));
    dialog->setMessage(tr("This clears permission notes and review statuses, recognized and trusted apps, "
                          "change history and baselines, cached scan results, and Tessivo preferences. It "
                          "does not change macOS permissions, delete apps, or delete unrelated files."));
    // A destructive dialog: Return and Escape cancel, erasing everything takes a deliberate click.
    dialog->addButton(tr("Cancel"), MessageDialog::ButtonRole::Cancel);
    dialog->addButton(tr("Reset Data"), MessageDialog::ButtonRole::Destructive, [this] { reset(); });
    m_confirmation = dialog;
    dialog->open();
}

void AdvancedSettingsView::reset()
{
    AppModel &model = m_model;
    // The sheet goes first; the reset then brings the model back to a first launch.
    accept();
    model.resetLocalData();
}
