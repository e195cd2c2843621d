#pragma once

#include "views/support/ViewScene.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

class AppDetailPane;
class AppGroupList;
class AppListPane;

// TCC services the browse tests grant.
inline const QString camera = QStringLiteral("kTCCServiceCamera");
inline const QString microphone = QStringLiteral("kTCCServiceMicrophone");
inline const QString screenCapture = QStringLiteral("kTCCServiceScreenCapture");
inline const QString accessibility = QStringLiteral("kTCCServiceAccessibility");
inline const QString photos = QStringLiteral("kTCCServicePhotos");
inline const QString location = QStringLiteral("kTCCServiceLocation");

/// A grant of the app `name` ("com.example.<name>", at `path`, else at "/Applications/<name>.app") for
/// `service`, shown as the service's name without its prefix.
[[nodiscard]] Grant appGrant(const QString &name, const QString &service, qint64 riskRank,
                             const QString &state = QStringLiteral("allowed"),
                             const std::optional<QString> &path = std::nullopt);

/// The app key of the app `name` of `appGrant`.
[[nodiscard]] QString appKey(const QString &name);

/// The Apps page of a `ViewScene`: its list and detail, and clicks on its rows.
struct AppsPage
{
    const ViewScene &scene;

    [[nodiscard]] AppListPane *listPane() const;
    [[nodiscard]] AppGroupList *list() const;
    [[nodiscard]] AppDetailPane *detail() const;
    /// Clicks the row of `key` through the window; false when it is not listed or not on screen.
    [[nodiscard]] bool clickRow(const QString &key, Qt::KeyboardModifiers modifiers = {}) const;
};

/// A model on a fixture root that holds the bundles of the apps named (at "/Applications/<name>.app"),
/// and a window to put views in, one under the other: for views tested outside the main window.
struct ModelWindow
{
    ModelFixture fixture;
    FakeAppIcons icons{fixture.root.root()};
    std::unique_ptr<AppModel> model;
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);

    explicit ModelWindow(const QStringList &apps, const std::function<void(ModelFixture &)> &prepare = {});

    /// Waits for the model's first scan, app check and extension inventory, then applies a scan of `grants`.
    [[nodiscard]] bool scanned(const QList<Grant> &grants);
    /// Puts `view` in the window and shows it.
    template <typename View> View *add(View *view)
    {
        column->addWidget(view);
        window.show();
        QApplication::setActiveWindow(&window);
        return view;
    }
};
