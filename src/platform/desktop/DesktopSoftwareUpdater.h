#pragma once

#include "platform/SoftwareUpdater.h"

#include <QString>
#include <QUrl>

#include <functional>

class UserDefaults;

/// The updater of this build: it knows where new versions are announced (the feed address set at
/// build time) and keeps the automatic-check choice. It never downloads or runs anything.
///
/// Without a feed address no check can be made. With one, a check shows where new versions are
/// published through `present`. Used on the main thread.
class DesktopSoftwareUpdater final : public SoftwareUpdater
{
public:
    /// `present` shows a message to the user; `defaults` must outlive the updater.
    DesktopSoftwareUpdater(const QUrl &feed, UserDefaults &defaults, std::function<void(const QString &)> present);

    /// The feed address this build was configured with; empty when none.
    [[nodiscard]] static QUrl configuredFeed();

    [[nodiscard]] bool canCheckForUpdates() const override;
    [[nodiscard]] bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    void checkForUpdates() override;

private:
    QUrl m_feed;
    UserDefaults &m_defaults;
    std::function<void(const QString &)> m_present;
};
