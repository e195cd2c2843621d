#pragma once

#include "model/ModelFixture.h"
#include "views/review/UtilityGrantView.h"
#include "views/support/ViewScene.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "LocalFiles.h"

/// Grants, journal states and files for the tests of the Review and High risk pages.
namespace ReviewTestData {

inline const QString camera = QStringLiteral("kTCCServiceCamera");
inline const QString microphone = QStringLiteral("kTCCServiceMicrophone");
inline const QString screenCapture = QStringLiteral("kTCCServiceScreenCapture");
inline const QString accessibility = QStringLiteral("kTCCServiceAccessibility");
inline const QString fullDiskAccess = QStringLiteral("kTCCServiceSystemPolicyAllFiles");

/// A grant of `service` in the system database, held by the app `name` ("com.example.<name>" at
/// "/Applications/<name>.app"); the permission is named after the service.
inline Grant grantOf(const QString &name, const QString &service, qint64 rank = 50)
{
    Grant grant = makeGrant(QStringLiteral("com.example.") + name.toLower(),
                            QStringLiteral("/Applications/") + name + QStringLiteral(".app"), service);
    grant.app.displayName = name;
    grant.permission = service.mid(11);
    grant.riskRank = rank;
    return grant;
}

/// Three apps holding a permission each, at rising risk: medium, medium, high.
inline const Grant alphaGrant = grantOf(QStringLiteral("Alpha"), camera, 60);
inline const Grant betaGrant = grantOf(QStringLiteral("Beta"), microphone, 70);
inline const Grant gammaGrant = grantOf(QStringLiteral("Gamma"), screenCapture, 90);

/// The same permission as the user's database records it: another grant id, the same journal key.
inline Grant inUserDatabase(Grant grant, const FixtureRoot &root)
{
    grant.sourceDatabase = root.userDatabase();
    return grant;
}

/// Puts the app bundles of `grants` in the fixture root, so they count as installed.
inline void install(const FixtureRoot &root, const QList<Grant> &grants)
{
    for (const Grant &grant : grants) {
        if (grant.app.path && !QFileInfo::exists(root.local(*grant.app.path)))
            root.makeApp(*grant.app.path, grant.app.bundleIdentifier.value_or(QString()));
    }
}

/// Marks each grant "remove soon" through the model, so it needs review (written to Journal.json).
inline void markRemoveSoon(AppModel &model, const QList<Grant> &grants)
{
    for (const Grant &grant : grants)
        model.updateStatus(JournalStatus::RemoveSoon, grant);
}

/// The issue of a TCC database that could not be read for a reason other than Full Disk Access.
inline ScanIssue damagedDatabaseIssue()
{
    return ScanIssue{QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db"),
                     QStringLiteral("database disk image is malformed"), std::nullopt};
}

/// The grant list on screen, or null.
inline UtilityGrantView *grantList(const ViewScene &scene)
{
    return scene.visible<UtilityGrantView>();
}

/// The status of each journal key in Journal.json as it is on disk.
inline QHash<QString, QString> journalOnDisk(const ModelFixture &fixture)
{
    QHash<QString, QString> statuses;
    const QJsonArray entries =
        QJsonDocument::fromJson(readLocalFile(fixture.dataFolder.path() + QStringLiteral("/Journal.json")))
            .array();
    for (const QJsonValue &entry : entries)
        statuses.insert(entry[QStringLiteral("key")].toString(), entry[QStringLiteral("status")].toString());
    return statuses;
}

/// The state of each row of LastScan.json as it is on disk, by key.
inline QHash<QString, QString> baselineOnDisk(const ModelFixture &fixture)
{
    QHash<QString, QString> states;
    const QJsonObject baseline =
        QJsonDocument::fromJson(readLocalFile(fixture.dataFolder.path() + QStringLiteral("/LastScan.json")))
            .object();
    for (const QJsonValue &row : baseline[QStringLiteral("grants")].toArray())
        states.insert(row[QStringLiteral("key")].toString(), row[QStringLiteral("state")].toString());
    return states;
}

} // namespace ReviewTestData
