#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

/// A private session bus: a dbus-daemon of its own, ended with the object.
class PrivateSessionBus final
{
public:
    /// Starts the daemon and waits for its address; empty when dbus-daemon could not be started.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    [[nodiscard]] QString address() const { return m_address; }

private:
    QProcess m_daemon;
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
