#pragma once

#include "platform/AccessibilityDisplay.h"

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusVariant;

/// The desktop's contrast and motion settings from the settings portal (org.freedesktop.portal.Settings,
/// namespace org.freedesktop.appearance, keys "contrast" and "reduced-motion"): read once at creation and
/// followed through the portal's change signal. A value is on only when it is the number 1; any other
/// value, a missing key or no portal leaves it off. Lives on the main thread.
class PortalAccessibilityDisplay final : public QObject, public AccessibilityDisplay
{
    Q_OBJECT

public:
    explicit PortalAccessibilityDisplay(const QDBusConnection &connection, QObject *parent = nullptr);

    [[nodiscard]] bool shouldIncreaseContrast() const override { return m_increaseContrast; }
    [[nodiscard]] bool shouldReduceMotion() const override { return m_reduceMotion; }
    void setChangeHandler(std::function<void()> handler) override { m_changed = std::move(handler); }

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void onRead(QDBusPendingCallWatcher *watcher);
    void apply(const QString &key, const QVariant &value);

    QDBusConnection m_connection;
    bool m_increaseContrast = false;
    bool m_reduceMotion = false;
    std::function<void()> m_changed;
};
