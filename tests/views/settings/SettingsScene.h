#pragma once

#include "app/UserSettings.h"
#include "model/ModelFixture.h"
#include "views/frame/ContentView.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

class AdvancedSettingsView;
class GroupedForm;
class SettingsView;
class ToggleSwitch;

/// A model on a fixture root whose settings and data files live where the application keeps them for a
/// copied Mac tree (the home's Preferences and Application Support folders), with the window's content
/// view shown at the default size. `prepare` runs on the fixture before the model starts; `updater` (the
/// fixture's fake when null) must outlive the scene.
struct SettingsScene
{
    ModelFixture fixture;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> view;

    explicit SettingsScene(AppConfig::Switches edition = {}, SoftwareUpdater *updater = nullptr,
                           const std::function<void(ModelFixture &)> &prepare = {});
    ~SettingsScene();

    /// The settings file of the root's home.
    [[nodiscard]] QString settingsFile() const;
    /// The data folder of the root's home.
    [[nodiscard]] QString dataFolder() const;
    /// Whether the settings file, read afresh from disk, holds `key`, and its boolean value.
    [[nodiscard]] bool storedContains(const QString &key) const;
    [[nodiscard]] bool storedBool(const QString &key) const;

    /// Waits for the first scan and shows the Settings page focused, as "Settings…" does.
    [[nodiscard]] bool openSettings() const;
    /// The Settings page on screen, or null.
    [[nodiscard]] SettingsView *page() const;
    [[nodiscard]] GroupedForm *form() const;
    /// The switch of the page or of the advanced sheet whose label is `label`.
    [[nodiscard]] ToggleSwitch *toggle(const QString &label) const;
    /// Clicks the switch itself (not its label).
    [[nodiscard]] bool flip(ToggleSwitch *toggle) const;
    /// Opens the advanced sheet through "Advanced Settings…" and waits for it.
    [[nodiscard]] AdvancedSettingsView *openAdvanced() const;
};
