// The trust lists of AppModel: which apps the user trusts, and when that trust lapses.

#include "AppModel.h"

#include "model/GrantGroups.h"
#include "platform/SystemRoot.h"
#include "platform/TextOrder.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort(); // any order will do; a fixed one keeps the stored value stable
    return list;
}

} // namespace

void AppModel::loadTrustLists()
{
    m_trustedApps = decodeTrustedApps(m_userDefaults.data(trustedAppsKey()));
    const QStringList fully = m_userDefaults.stringList(fullyTrustedAppsKey());
    m_fullyTrustedAppKeys = QSet<QString>(fully.cbegin(), fully.cend());
    const QStringList missing = m_userDefaults.stringList(missingTrustedLastScanKey());
    m_missingTrustedLastScan = QSet<QString>(missing.cbegin(), missing.cend());
}

bool AppModel::isTrusted(const QString &appKey) const
{
    return m_trustedAppKeys.contains(appKey) || m_fullyTrustedAppKeys.contains(appKey);
}

void AppModel::toggleTrust(const QString &appKey)
{
    // Present trust decides: an app whose stored trust has lapsed is trusted again with what it holds.
    if (m_trustedAppKeys.contains(appKey)) {
        m_trustedApps.remove(appKey);
        saveTrustedApps();
        rebuildTrustCache();
        return;
    }
    QSet<QString> held;
    for (const Grant &grant : grantedGrants()) {
        if (grant.app.bestIdentifier() == appKey)
            held.insert(grant.journalKey());
    }
    if (held.isEmpty())
        return;
    m_trustedApps.insert(appKey, held);
    saveTrustedApps();
    rebuildTrustCache();
}

void AppModel::makeFullyTrusted(const QString &appKey)
{
    // Adding is idempotent: a click on an app the list still offered after it became fully trusted
    // (a list drawn before the change) must not untrust it.
    QSet<QString> fully = m_fullyTrustedAppKeys;
    fully.insert(appKey);
    setFullyTrustedAppKeys(fully);
    // From now on it is trusted through the fully trusted set alone.
    m_trustedApps.remove(appKey);
    saveTrustedApps();
    rebuildTrustCache();
    saveFullyTrusted();
}

void AppModel::removeFullyTrusted(const QString &appKey)
{
    if (!m_fullyTrustedAppKeys.contains(appKey))
        return;
    QSet<QString> fully = m_fullyTrustedAppKeys;
    fully.remove(appKey);
    setFullyTrustedAppKeys(fully);
    saveFullyTrusted();
}

QList<FullyTrustCandidate> AppModel::fullyTrustableApps() const
{
    QList<FullyTrustCandidate> candidates;
    for (const AppGroup &group : appGroups()) {
        if (m_fullyTrustedAppKeys.contains(group.id) || !group.path)
            continue;
        const QString &path = *group.path;
        if (!path.endsWith(u".app") || path.startsWith(u"/System/"))
            continue;
        // The scan's answer is trusted only when it says present; an app it found missing may be back.
        if (m_missingPathCache.value(path, true) && !m_systemRoot.exists(path))
            continue;
        candidates.append({group.id, group.name, group.path});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const FullyTrustCandidate &a, const FullyTrustCandidate &b) {
                         return TextOrder::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
                     });
    return candidates;
}

QByteArray AppModel::encodeTrustedApps(const TrustedApps &apps)
{
    QJsonObject object;
    for (auto app = apps.cbegin(); app != apps.cend(); ++app)
        object.insert(app.key(), QJsonArray::fromStringList(sortedList(app.value())));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

AppModel::TrustedApps AppModel::decodeTrustedApps(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    AppModel::TrustedApps apps;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isArray())
            return {};
        QSet<QString> keys;
        for (const QJsonValue &key : member.value().toArray()) {
            if (!key.isString())
                return {};
            keys.insert(key.toString());
        }
        apps.insert(member.key(), keys);
    }
    return apps;
}

void AppModel::saveTrustedApps()
{
    m_userDefaults.setValue(trustedAppsKey(), encodeTrustedApps(m_trustedApps));
}

void AppModel::saveFullyTrusted()
{
    m_userDefaults.setValue(fullyTrustedAppsKey(), sortedList(m_fullyTrustedAppKeys));
}

bool AppModel::isAppMissing(const AppIdentity &app) const
{
    // An app placed nowhere may well be in a folder that could not be looked into.
    if (!app.path)
        return m_unreadAppFolders.isEmpty();
    return isPathMissing(*app.path);
}

bool AppModel::isPathMissing(const QString &path) const
{
    const auto cached = m_missingPathCache.constFind(path);
    const bool absent = cached != m_missingPathCache.cend() ? *cached : !m_systemRoot.exists(path);
    return absent && !isInUnreadAppFolder(path);
}

std::function<bool(const AppIdentity &app)> AppModel::presentApps() const
{
    return [this](const AppIdentity &app) { return !isAppMissing(app); };
}

bool AppModel::isInUnreadAppFolder(const QString &path) const
{
    return std::any_of(
        m_unreadAppFolders.cbegin(), m_unreadAppFolders.cend(),
        [&path](const QString &folder) { return path == folder || path.startsWith(folder + u'/'); });
}

void AppModel::rebuildTrustCache()
{
    QSet<QString> missingApps;
    for (const Grant &grant : std::as_const(m_result.grants)) {
        if (isAppMissing(grant.app))
            missingApps.insert(grant.app.bestIdentifier());
    }

    QSet<QString> missingTrusted;
    for (auto app = m_trustedApps.cbegin(); app != m_trustedApps.cend(); ++app) {
        if (missingApps.contains(app.key()) && !m_fullyTrustedAppKeys.contains(app.key()))
            missingTrusted.insert(app.key());
    }

    // An app missing at two rebuilds in a row is forgotten.
    const QSet<QString> gone = m_missingTrustedLastScan & missingTrusted;
    if (!gone.isEmpty()) {
        for (const QString &appKey : gone)
            m_trustedApps.remove(appKey);
        saveTrustedApps();
    }
    // Still holds the keys just forgotten; they leave it at the next rebuild.
    if (missingTrusted != m_missingTrustedLastScan) {
        m_missingTrustedLastScan = missingTrusted;
        m_userDefaults.setValue(missingTrustedLastScanKey(), sortedList(missingTrusted));
    }

    if (m_trustedApps.isEmpty()) {
        if (!m_trustedAppKeys.isEmpty())
            setTrustedAppKeys({});
        return;
    }

    QHash<QString, QSet<QString>> held;
    for (const Grant &grant : grantedGrants())
        held[grant.app.bestIdentifier()].insert(grant.journalKey());

    QSet<QString> trusted;
    for (auto app = m_trustedApps.cbegin(); app != m_trustedApps.cend(); ++app) {
        const QSet<QString> current = held.value(app.key());
        if (!current.isEmpty() && app.value().contains(current))
            trusted.insert(app.key());
    }
    setTrustedAppKeys(trusted);
}
