#include "platform/desktop/PortalAccessibilityDisplay.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";
constexpr auto appearance = "org.freedesktop.appearance";
constexpr auto contrastKey = "contrast";
constexpr auto reducedMotionKey = "reduced-motion";

// Some portals box a value in one variant more than the signature says.
QVariant unboxed(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Both settings are numbers where 1 asks for the accommodation; what a later portal may add reads as 0.
bool isOn(const QVariant &value)
{
    const QVariant plain = unboxed(value);
    return plain.metaType() == QMetaType::fromType<uint>() && plain.toUInt() == 1;
}

} // namespace

PortalAccessibilityDisplay::PortalAccessibilityDisplay(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    if (!m_connection.isConnected())
        return;
    // The change signal's slot takes a QDBusVariant, which the bus matches to the slot by its type name: a
    // type not yet registered under its name leaves every change undelivered.
    qRegisterMetaType<QDBusVariant>();
    // Listening first, so that a change between the read and the subscription is not lost.
    m_connection.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                         QString::fromLatin1(settingsInterface), u"SettingChanged"_s, this,
                         SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage readAll = QDBusMessage::createMethodCall(
        QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(settingsInterface), u"ReadAll"_s);
    readAll.setArguments({QStringList{QString::fromLatin1(appearance)}});
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(readAll), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalAccessibilityDisplay::onRead);
}

void PortalAccessibilityDisplay::onRead(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"a{sa{sv}}"_s)
        return; // no portal, or not one we understand: the standard settings stay
    const auto namespaces = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    namespaces.beginMap();
    while (!namespaces.atEnd()) {
        QString name;
        QVariantMap values;
        namespaces.beginMapEntry();
        namespaces >> name >> values;
        namespaces.endMapEntry();
        if (name != QLatin1String(appearance))
            continue;
        for (const char *key : {contrastKey, reducedMotionKey}) {
            if (values.contains(QLatin1String(key)))
                apply(QString::fromLatin1(key), values.value(QLatin1String(key)));
        }
    }
    namespaces.endMap();
}

void PortalAccessibilityDisplay::onSettingChanged(const QString &nameSpace, const QString &key,
                                                  const QDBusVariant &value)
{
    if (nameSpace == QLatin1String(appearance))
        apply(key, value.variant());
}

void PortalAccessibilityDisplay::apply(const QString &key, const QVariant &value)
{
    bool *setting = nullptr;
    if (key == QLatin1String(contrastKey))
        setting = &m_increaseContrast;
    else if (key == QLatin1String(reducedMotionKey))
        setting = &m_reduceMotion;
    if (!setting || *setting == isOn(value))
        return;
    *setting = isOn(value);
    if (m_changed)
        m_changed();
}
