#pragma once

#include "model/AppConfig.h"
#include "views/components/Refreshable.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class AdvancedSettingsView;
class AppModel;
class ToggleSwitch;

/// The Settings page: the title over a grouped form of six sections (Notifications, View, Updates,
/// Privacy, Advanced, About & Support). Its switches write the model's settings, which store each value
/// at once; its links raise the model's sheet flags or open the maker's pages. It presents the advanced
/// settings sheet while `AppModel::isShowingAdvanced` is true and lowers the flag when the sheet closes.
/// Main thread only.
class SettingsView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    /// `edition` chooses the Privacy section's caption.
    SettingsView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent = nullptr);
    ~SettingsView() override;

    /// Shows the model's settings and presents or closes the advanced sheet as its flag says.
    void refresh() override;

    /// The presented advanced settings sheet, or null.
    [[nodiscard]] AdvancedSettingsView *advancedSheet() const;

    /// "CFBundleShortVersionString" when it is a text, else "1.0".
    [[nodiscard]] static QString versionText(const QVariantMap &info);
    /// "CFBundleVersion" when it is a text, else "15".
    [[nodiscard]] static QString buildText(const QVariantMap &info);
    /// The caption of the Privacy section in the edition.
    [[nodiscard]] static QString privacyCaption(bool appStoreMode);

private:
    void presentAdvanced();
    void sendTestNotification();

    AppModel &m_model;
    ToggleSwitch *m_notifyOnNewGrants = nullptr;
    ToggleSwitch *m_showAllPermissions = nullptr;
    ToggleSwitch *m_hideDeletedApps = nullptr;
    QPointer<AdvancedSettingsView> m_advanced;
};
