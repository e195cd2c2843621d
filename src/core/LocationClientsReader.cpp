/*
 * Turns locationd's client list into Location grants. The root dictionary comes from
 * readRootDictionary, each dictionary-valued entry becomes one grant, and locationState maps its
 * "Authorized" or "Authorization" value to a state. The client is the entry's bundle identifier,
 * else its executable, else the entry's own key. That choice sets the client type, which
 * AppResolver uses to name the app and which the grant's keys include. The raw fields keep the
 * entry's source values as text beside the decoded ones.
 */
#include "LocationClientsReader.h"

#include "core/AppResolver.h"
#include "platform/BoundedText.h"

using namespace Qt::StringLiterals;

namespace {

const QString locationService = u"kTCCServiceLocation"_s;

// Gives the bounded text under `key` only when it is a non-empty string; a number, a missing key
// or an empty text give none, so the caller falls through to the next source of the client name.
std::optional<QString> nonEmptyText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return std::nullopt;
    return BoundedText::bounded(value.toString());
}

} // namespace

QString locationState(const QVariantMap &client)
{
    const QVariant authorized = client.value(u"Authorized"_s);
    if (authorized.typeId() == QMetaType::Bool)
        return authorized.toBool() ? u"allowed"_s : u"denied"_s;
    // An integer 0 or 1 would read as a boolean on the Mac; the rule for integers gives the same answer.
    if (const std::optional<qint64> value = plistInteger(authorized))
        return *value != 0 ? u"allowed"_s : u"denied"_s;
    // Reached only when "Authorized" is absent or is neither a boolean nor an integer. For
    // example, an Authorization of 2 gives "denied" and 3 gives "allowed", while the text "3"
    // gives "unknown" because plistInteger rejects strings.
    if (const std::optional<qint64> authorization = plistInteger(client.value(u"Authorization"_s))) {
        if (*authorization == 3 || *authorization == 4)
            return u"allowed"_s;
        return *authorization == 0 ? u"unknown"_s : u"denied"_s;
    }
    return u"unknown"_s;
}

SourceResult<QList<Grant>> scanLocationClients(const SystemRoot &root, const QString &path, AppResolver &resolver)
{
    // A read or parse failure is passed on unchanged; a root that is not a dictionary arrives
    // empty, so the loop makes no grants.
    const SourceResult<QVariantMap> clients = readRootDictionary(root, path);
    if (!clients)
        return tl::unexpected<SourceReadError>(clients.error());

    QList<Grant> grants;
    // Looked up once: every grant of this file shares the same catalogue name, explanation and
    // rank.
    const ServiceInfo info = tessivoServiceInfo(locationService);
    // Iterates in QVariantMap's key order, so grants come out sorted by the dictionary key rather
    // than in file order.
    for (auto it = clients->cbegin(); it != clients->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = it.value().toMap();

        const std::optional<QString> bundleId = nonEmptyText(entry, u"BundleId"_s);
        const std::optional<QString> executable = nonEmptyText(entry, u"Executable"_s);
        QString client;
        qint64 clientType = 0;
        // For example, an entry keyed "/usr/bin/tool" with neither BundleId nor Executable becomes
        // client "/usr/bin/tool" with type 1, while a key "com.example.app" gives type 0. An
        // Executable always counts as type 1, whatever its text.
        if (bundleId) {
            client = *bundleId;
        } else if (executable) {
            client = *executable;
            clientType = 1;
        } else {
            client = BoundedText::bounded(it.key());
            clientType = client.startsWith(u'/') ? 1 : 0;
        }

        QMap<QString, QString> raw{
            {u"service"_s, locationService},
            {u"client"_s, client},
            {u"client_type"_s, QString::number(clientType)},
            {u"source"_s, u"locationd"_s},
        };
        // The authorization values are copied as text only when present, so an absent key stays
        // absent instead of becoming an empty field.
        for (const QString &key : {u"Authorized"_s, u"Authorization"_s}) {
            if (entry.contains(key))
                raw.insert(key, plistText(entry.value(key)));
        }
        if (bundleId)
            raw.insert(u"BundleId"_s, *bundleId);
        if (executable)
            raw.insert(u"Executable"_s, *executable);
        // Registered is kept only when it is a string; a value of any other type is dropped, not
        // converted.
        if (const QVariant registered = entry.value(u"Registered"_s); registered.typeId() == QMetaType::QString)
            raw.insert(u"Registered"_s, BoundedText::bounded(registered.toString()));

        Grant grant = catalogGrant(path, info);
        grant.state = locationState(entry);
        grant.client = client;
        grant.clientType = clientType;
        // identityKind and client both feed the grant's journal key and id, so changing the client
        // choice above changes those keys.
        grant.identityKind = clientType == 1 ? u"path"_s : u"bundleIdentifier"_s;
        // Resolved with exactly the client and type stored in the grant, so the named app matches
        // the grant's identity.
        grant.app = resolver.resolve(client, clientType);
        grant.raw = std::move(raw);
        grants.append(std::move(grant));
    }
    return grants;
}
