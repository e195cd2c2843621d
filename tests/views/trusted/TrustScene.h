#pragma once

#include "core/Records.h"
#include "views/support/FakeFileIconSource.h"

#include "../settings/SettingsScene.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class AdvancedSettingsView;

/// An app of a trust test's fixture root.
struct TrustApp
{
    QString name;
    QString id; ///< the app key: a bundle identifier, or the path of a tool
    QString path;
    bool onDisk = true;
};

/// A grant of `service` held by `app`, in `state`; a tool (a path without ".app") is named by its path.
[[nodiscard]] Grant grantOf(const TrustApp &app, const QString &service = QStringLiteral("kTCCServiceCamera"),
                            const QString &state = QStringLiteral("allowed"));

/// The window on a model whose settings are in the file the application keeps them in, with `apps` on the
/// fixture root (those on disk) and their icons drawn from it. `prepare` runs on the fixture after the apps
/// are made, before the model starts.
struct TrustScene
{
    explicit TrustScene(const QList<TrustApp> &apps, const std::function<void(ModelFixture &)> &prepare = {});

    SettingsScene settings;
    FakeAppIcons appIcons{settings.fixture.root.root()};

    [[nodiscard]] AppModel &model() const { return *settings.model; }
    /// Waits for the model's first scan, then applies `scan` and brings the window up to date.
    [[nodiscard]] bool show(const ScanResult &scan) const;
    /// Brings the window up to date with the model now.
    void refresh() const;
    /// Shows `page` in the full workspace.
    void open(SidebarItem page) const;
    /// Shows the Settings page and opens its advanced sheet through its button; the sheet, or null.
    [[nodiscard]] AdvancedSettingsView *openAdvanced() const;

    /// The stored values, read afresh from the settings file.
    [[nodiscard]] QStringList storedFullyTrusted() const;
    [[nodiscard]] QJsonObject storedTrustedApps() const;
};
