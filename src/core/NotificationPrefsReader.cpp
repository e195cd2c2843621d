/*
 * Turns the notification preferences' "apps" list into Notifications grants, one "allowed" grant
 * per app whose flags carry the allowed bit. The file is read through readRootDictionary, and the
 * list is used only if every element is a dictionary. Each usable entry's flags bitfield is
 * decoded into raw fields for alert style, lock screen, badge and sound. A set of bundle
 * identifiers already listed keeps the first allowed entry of each and drops later ones.
 */
#include "NotificationPrefsReader.h"

#include "core/AppResolver.h"
#include "platform/BoundedText.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString notificationsService = u"Notifications"_s;

using namespace NotificationFlags;

} // namespace

SourceResult<QList<Grant>> scanNotifications(const SystemRoot &root, const QString &path,
                                             AppResolver &resolver)
{
    const SourceResult<QVariantMap> content = readRootDictionary(root, path);
    if (!content)
        return tl::unexpected<SourceReadError>(content.error());
    QList<Grant> grants;
    const QVariant appsValue = content->value(u"apps"_s);
    // A missing or non-array "apps" gives an empty list, not a failure.
    if (appsValue.typeId() != QMetaType::QVariantList)
        return grants;
    const QVariantList apps = appsValue.toList();
    // The list is taken only as a whole: one element that is not a dictionary makes it unusable.
    for (const QVariant &app : apps) {
        if (app.typeId() != QMetaType::QVariantMap)
            return grants;
    }

    const ServiceInfo info = tessivoServiceInfo(notificationsService);
    QSet<QString> listed;
    for (const QVariant &appValue : apps) {
        const QVariantMap app = appValue.toMap();
        if (app.isEmpty())
            continue;
        // Entries without a bundle-id string, with an empty one, or with one starting
        // "_SYSTEM_CENTER_" are skipped.
        const QVariant bundleValue = app.value(u"bundle-id"_s);
        if (bundleValue.typeId() != QMetaType::QString)
            continue;
        const QString bundleId = BoundedText::bounded(bundleValue.toString());
        if (bundleId.isEmpty() || bundleId.startsWith(u"_SYSTEM_CENTER_"_s))
            continue;
        // plistNumber also accepts a real or a boolean as flags. The duplicate test comes after
        // the allowed test, so a disallowed first entry does not hide a later allowed entry with
        // the same identifier.
        const std::optional<qint64> flags = plistNumber(app.value(u"flags"_s));
        if (!flags || !(*flags & allowed) || listed.contains(bundleId))
            continue;
        listed.insert(bundleId);

        // Alerts wins when both style bits are set. For example, bits 25, 4 and 3 give "Alerts",
        // bits 25 and 3 give "Banners", and bit 25 alone gives "None".
        const QString alertStyle = (*flags & alerts)    ? u"Alerts"_s
                                   : (*flags & banners) ? u"Banners"_s
                                                        : u"None"_s;
        Grant grant = catalogGrant(path, info);
        grant.state = u"allowed"_s;
        grant.client = bundleId;
        grant.clientType = 0;
        grant.identityKind = u"bundleIdentifier"_s;
        grant.app = resolver.resolve(bundleId, 0);
        // Unlike the Location reader, every raw field is always present, with the flags in decimal
        // beside their decoded parts.
        grant.raw = {
            {u"service"_s, notificationsService},
            {u"client"_s, bundleId},
            {u"client_type"_s, u"0"_s},
            {u"source"_s, u"ncprefs"_s},
            {u"flags"_s, QString::number(*flags)},
            {u"alert_style"_s, alertStyle},
            {u"lock_screen"_s, (*flags & lockScreenHidden) ? u"hidden"_s : u"shown"_s},
            {u"badge"_s, (*flags & badge) ? u"on"_s : u"off"_s},
            {u"sound"_s, (*flags & sound) ? u"on"_s : u"off"_s},
        };
        grants.append(std::move(grant));
    }
    return grants;
}
