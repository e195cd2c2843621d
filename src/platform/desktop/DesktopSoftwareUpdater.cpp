/*
 * Keeps the choice of automatic checks in the user defaults and answers a manual check with a
 * message naming the feed address, shown through the present callback.
 */
#include "DesktopSoftwareUpdater.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>

DesktopSoftwareUpdater::DesktopSoftwareUpdater(const QUrl &feed, UserDefaults &defaults,
                                               std::function<void(const QString &)> present)
    : m_feed(feed), m_defaults(defaults), m_present(std::move(present))
{
}

QUrl DesktopSoftwareUpdater::configuredFeed()
{
    // The address comes from a build-time macro; when the build sets none, the result is an empty
    // URL.
    return QUrl(QStringLiteral(TESSIVO_UPDATE_FEED_URL));
}

bool DesktopSoftwareUpdater::canCheckForUpdates() const
{
    // An empty or malformed feed disables checks, and checkForUpdates then does nothing.
    return m_feed.isValid() && !m_feed.isEmpty();
}

bool DesktopSoftwareUpdater::automaticallyChecksForUpdates() const
{
    return m_defaults.boolValue(automaticChecksKey());
}

void DesktopSoftwareUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    m_defaults.setValue(automaticChecksKey(), enabled);
    // Observers are told after the value is stored, so they read the new value.
    notifyObservers(Property::automaticallyChecksForUpdates);
}

void DesktopSoftwareUpdater::checkForUpdates()
{
    if (!canCheckForUpdates() || !m_present)
        return;
    m_present(QCoreApplication::translate("DesktopSoftwareUpdater",
                                          "New versions of Tessivo are published at %1.")
                  .arg(m_feed.toDisplayString()));
}
