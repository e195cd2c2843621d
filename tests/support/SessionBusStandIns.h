#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class TestDaemon;

/// A private session bus: a dbus-daemon of its own, ended with the object. It listens on an abstract socket
/// of its own and its configuration lies in a temporary folder of its own, removed with it; it reads no
/// service files and activates no services, so it writes nothing into the user's runtime folder and starts
/// nothing of the machine's.
class PrivateSessionBus final
{
public:
    /// Starts the daemon and waits for its address; empty when dbus-daemon could not be started (the
    /// reason is then logged).
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    [[nodiscard]] QString address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    // Declared after the folder, so that the daemon has ended before the folder of its configuration goes.
    std::unique_ptr<TestDaemon> m_daemon;
    QString m_address;
};

/// A stand-in for the desktop notification service (org.freedesktop.Notifications): records what it is
/// sent and hands out ids 101, 102, ... in order.
class NotificationServiceStandIn final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    static const QString serviceName;
    static const QString servicePath;

    struct Call
    {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;

    /// A connection named `connectionName` to the bus at `address` that owns the service name with this
    /// object at its path; aborts the test program when that cannot be done.
    QDBusConnection serveOn(const QString &address, const QString &connectionName);

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString &, uint, const QString &, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        calls.append({summary, body, actions, hints});
        return uint(100 + calls.size());
    }
};

/// A stand-in for the desktop's settings portal (org.freedesktop.portal.Settings): answers ReadAll from
/// `settings` and announces changes made through `change`.
class SettingsPortalStandIn final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    static const QString serviceName;
    static const QString servicePath;

    /// Namespace, then key, then value (marshalled as a variant of the value's own type).
    QMap<QString, QVariantMap> settings;

    /// As NotificationServiceStandIn::serveOn.
    QDBusConnection serveOn(const QString &address, const QString &connectionName);
    /// Stores the value and sends SettingChanged; returns once the bus has it.
    void change(const QString &nameSpace, const QString &key, const QVariant &value);

public Q_SLOTS:
    Q_SCRIPTABLE QMap<QString, QVariantMap> ReadAll(const QStringList &namespaces);

Q_SIGNALS:
    Q_SCRIPTABLE void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    QString m_connectionName;
};
