#include "views/settings/SettingsView.h"

#include "model/AppConfig.h"
#include "model/AppModel.h"
#include "model/NotificationManager.h"
#include "model/ProductSite.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/FormSection.h"
#include "views/components/PlainLabel.h"
#include "views/components/ToggleSwitch.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/InfoLink.h"
#include "views/settings/SoftwareUpdateSettingsSection.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

/// A switch that writes `setter` when the user flips it; shown from the model by the page's refresh.
ToggleSwitch *settingSwitch(const QString &label, AppModel &model, void (AppModel::*setter)(bool),
                            QWidget *context)
{
    auto *toggle = new ToggleSwitch(label);
    QObject::connect(toggle, &QAbstractButton::clicked, context,
                     [&model, setter](bool checked) { (model.*setter)(checked); });
    return toggle;
}

/// A value of the About section: shown as it is, selectable for copying.
QLabel *aboutValue(const QString &text)
{
    QLabel *label = plainLabel(text, TextStyle::Body, StyleColor::Secondary);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/// The model flag setter of the sheet links: raises the flag; a raised flag is left as it is.
std::function<void()> flagSetter(AppModel &model, bool (AppModel::*flag)() const,
                                 void (AppModel::*setter)(bool))
{
    return [&model, flag, setter] {
        if (!(model.*flag)())
            (model.*setter)(true);
    };
}

} // namespace

SettingsView::SettingsView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel *title = plainLabel(tr("Settings"), TextStyle::Title2, QFont::DemiBold, StyleColor::Primary, this);
    title->setContentsMargins(20, 16, 20, 4);
    Accessibility::setElement(title, title->text(), {}, QAccessible::Heading);
    column->addWidget(title);

    auto *form = new GroupedForm(this);
    column->addWidget(form, 1);

    auto *notifications = new FormSection(tr("Notifications"));
    m_notifyOnNewGrants = settingSwitch(tr("Notify me when an app gains a permission"), model,
                                        &AppModel::setNotifyOnNewGrants, this);
    notifications->addRow(
        m_notifyOnNewGrants, nullptr,
        tr("Off by default. When on, Tessivo posts a heads-up notification as new permissions "
           "are granted (while the app is running). Tapping it selects that grant."));
    auto *sendTest = new QPushButton(tr("Send test notification"));
    connect(sendTest, &QPushButton::clicked, this, &SettingsView::sendTestNotification);
    notifications->addRow(sendTest);
    form->addSection(notifications);

    auto *view = new FormSection(tr("View"));
    m_showAllPermissions = settingSwitch(tr("Show all permissions (including automatic ones)"), model,
                                         &AppModel::setShowAllPermissions, this);
    view->addRow(
        m_showAllPermissions, nullptr,
        tr("macOS grants some access automatically through entitlements or system policy. It also "
           "keeps internal access types that never appear in System Settings. Leave this off to show "
           "only standard permissions you granted. Turn it on to include the rest; automatic "
           "permissions are labeled “Automatic.”"));
    m_hideDeletedApps = settingSwitch(tr("Hide permission records for apps no longer installed"), model,
                                      &AppModel::setHideDeletedApps, this);
    view->addRow(m_hideDeletedApps, nullptr,
                 tr("Keeps leftover records out of the Apps and Permissions lists. New removals still appear "
                    "in Review under Changes, so this setting never hides a new change."));
    form->addSection(view);

    form->addSection(new SoftwareUpdateSettingsSection(*model.softwareUpdates()));

    auto *privacy = new FormSection(tr("Privacy"));
    privacy->addRow(formCaption(privacyCaption(edition.appStoreMode)));
    privacy->addButtonRow(new InfoLink(u"Privacy Policy"_s, u"hand.raised"_s,
                                       [&model] { model.openProductPage(u"privacy"_s); }));
    form->addSection(privacy);

    auto *advanced = new FormSection(tr("Advanced"));
    auto *openAdvanced = new QPushButton(tr("Advanced Settings…"));
    connect(openAdvanced, &QPushButton::clicked, this,
            flagSetter(model, &AppModel::isShowingAdvanced, &AppModel::setIsShowingAdvanced));
    advanced->addRow(openAdvanced, nullptr, tr("Power-user toggles, plus the fully-trusted apps list."));
    form->addSection(advanced);

    auto *about = new FormSection(tr("About & Support"));
    // The bundle is compiled into the program, so what it says cannot change while the page is shown.
    const QVariantMap info = AppConfig::infoDictionary();
    about->addLabeledRow(tr("Version"), aboutValue(versionText(info)));
    about->addLabeledRow(tr("Build"), aboutValue(buildText(info)));
    const QString address = ProductSite::configuredSupportAddress();
    QPushButton *support = linkButton(address, {}, TextStyle::Body);
    Accessibility::setElement(support, tr("Email Tessivo support"), address, QAccessible::Button);
    connect(support, &QAbstractButton::clicked, this, [&model] { model.openSupportMail(); });
    about->addLabeledRow(tr("Support"), support);
    about->addButtonRow(
        new InfoLink(u"Show the welcome screen"_s, u"hand.wave"_s,
                     flagSetter(model, &AppModel::isShowingOnboarding, &AppModel::setIsShowingOnboarding)));
    about->addButtonRow(
        new InfoLink(u"Removing leftover permissions"_s, u"questionmark.circle"_s,
                     flagSetter(model, &AppModel::isShowingCleanupHelp, &AppModel::setIsShowingCleanupHelp)));
    about->addButtonRow(
        new InfoLink(u"What Tessivo can see"_s, u"info.circle"_s,
                     flagSetter(model, &AppModel::isShowingCoverage, &AppModel::setIsShowingCoverage)));
    form->addSection(about);

    refresh();
    // A sheet needs the page on screen: a flag raised before the page was built is presented a turn later.
    QTimer::singleShot(0, this, &SettingsView::presentAdvanced);
}

SettingsView::~SettingsView()
{
    // The sheet goes with the page; its closing is not the user's, so the flag is not written here.
    if (m_advanced)
        m_advanced->disconnect(this);
}

AdvancedSettingsView *SettingsView::advancedSheet() const
{
    return m_advanced;
}

void SettingsView::refresh()
{
    for (auto [toggle, value] : {std::pair{m_notifyOnNewGrants, m_model.notifyOnNewGrants()},
                                 std::pair{m_showAllPermissions, m_model.showAllPermissions()},
                                 std::pair{m_hideDeletedApps, m_model.hideDeletedApps()}}) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(value);
    }
    if (isVisible())
        presentAdvanced();
    if (m_advanced)
        m_advanced->refresh();
}

void SettingsView::presentAdvanced()
{
    const bool raised = m_model.isShowingAdvanced();
    if (raised && !m_advanced) {
        auto *sheet = new AdvancedSettingsView(m_model, this);
        m_advanced = sheet;
        // However the sheet closes, the flag goes back to false.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (m_advanced == sheet)
                m_advanced = nullptr;
            sheet->deleteLater();
            if (m_model.isShowingAdvanced())
                m_model.setIsShowingAdvanced(false);
        });
        sheet->open();
    } else if (!raised && m_advanced) {
        AdvancedSettingsView *closing = m_advanced;
        m_advanced = nullptr;
        closing->disconnect(this);
        closing->close();
        closing->deleteLater();
    }
}

void SettingsView::sendTestNotification()
{
    // Sent whatever the notification switch says; the authorization answer is not waited for.
    NotificationManager *notifications = m_model.notifications();
    notifications->requestAuthorizationIfNeeded();
    // A test that shows nothing says why, in the window's alert: else the press looks ignored.
    notifications->notifyNewGrant(
        u"Test App"_s, u"Camera"_s, u"test"_s, [&model = m_model](const QString &reason) {
            model.setActionMessage(tr("No notification could be shown: %1.").arg(reason));
        });
}

QString SettingsView::versionText(const QVariantMap &info)
{
    return AppConfig::infoText(info, u"CFBundleShortVersionString"_s).value_or(u"1.0"_s);
}

QString SettingsView::buildText(const QVariantMap &info)
{
    return AppConfig::infoText(info, u"CFBundleVersion"_s).value_or(u"15"_s);
}

QString SettingsView::privacyCaption(bool appStoreMode)
{
    if (appStoreMode)
        return tr(
            "Tessivo has no network access. It runs in Apple's sandbox without the network entitlement, "
            "so macOS prevents it from connecting to the internet. Nothing you see here leaves your Mac.");
    return tr("Tessivo Full connects only to check for software updates when you ask, or periodically if you "
              "enable automatic checks. Permission data, app information, notes, and review history never "
              "leave your Mac. There are no accounts, analytics, advertising, or tracking.");
}
