// The permission records of the demo root: about forty TCC grants over every risk band, split between the
// user's and the system's database as macOS keeps them, and the two property-list sources; for a large
// root, the grants of the made-up apps besides.

#include "DemoContent.h"
#include "DemoTree.h"

#include "TccLayouts.h"
#include "core/NotificationPrefsReader.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <sqlite3.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// auth_value codes.
constexpr int denied = 0;
constexpr int allowed = 2;
constexpr int limited = 3;

// auth_reason codes: how the decision was made.
constexpr int userConsent = 2; // answered a prompt
constexpr int userSet = 3;     // switched on in System Settings
constexpr int systemSet = 4;
constexpr int servicePolicy = 5;

constexpr int bundleClient = 0;
constexpr int pathClient = 1;

struct Row
{
    QStringView service;
    QStringView client;
    int clientType;
    int authValue;
    int authReason;
    QStringView modified;    ///< UTC, "yyyy-MM-ddTHH:mm:ss"
    QStringView target = {}; ///< Automation: the bundle identifier of the app controlled
};

// The system database holds the permissions that only an administrator can grant.
const Row systemRows[] = {
    {u"kTCCServiceAccessibility", u"com.example.keyvault", bundleClient, allowed, userSet,
     u"2024-02-12T08:41:17"},
    {u"kTCCServiceAccessibility", u"org.shellbox.terminal", bundleClient, allowed, userSet,
     u"2023-11-03T19:05:52"},
    {u"kTCCServiceAccessibility", u"com.example.clipstack", bundleClient, allowed, userSet,
     u"2024-04-22T13:10:04"},
    {u"kTCCServiceAccessibility", u"/usr/local/bin/remote-agent", pathClient, denied, userSet,
     u"2024-03-30T22:47:39"},
    {u"kTCCServiceScreenCapture", u"io.framecast.recorder", bundleClient, allowed, userSet,
     u"2024-01-18T10:02:11"},
    {u"kTCCServiceScreenCapture", u"com.meetly.desktop", bundleClient, allowed, userSet,
     u"2024-04-29T15:58:46"},
    {u"kTCCServiceScreenCapture", u"com.parleyhq.mac", bundleClient, denied, userConsent,
     u"2024-02-27T09:13:25"},
    {u"kTCCServiceSystemPolicyAllFiles", u"org.shellbox.terminal", bundleClient, allowed, userSet,
     u"2023-11-03T19:06:30"},
    {u"kTCCServiceSystemPolicyAllFiles", u"/usr/local/bin/nightly-backup", pathClient, allowed, userSet,
     u"2023-09-14T21:30:00"},
    {u"kTCCServiceSystemPolicyAllFiles", u"com.example.oldsync", bundleClient, allowed, userSet,
     u"2022-12-01T17:25:48"},
    {u"kTCCServiceListenEvent", u"com.example.clipstack", bundleClient, allowed, userSet,
     u"2024-04-22T13:11:37"},
    {u"kTCCServiceListenEvent", u"com.example.keyvault", bundleClient, denied, userConsent,
     u"2024-02-12T08:40:02"},
    {u"kTCCServicePostEvent", u"com.meetly.desktop", bundleClient, allowed, userConsent,
     u"2024-04-29T16:03:12"},
    {u"kTCCServiceEndpointSecurityClient", u"net.tunnelguard.client", bundleClient, allowed, systemSet,
     u"2024-03-05T11:40:55"},
    {u"kTCCServiceRemoteDesktop", u"com.meetly.desktop", bundleClient, denied, userConsent,
     u"2024-04-29T16:04:40"},
    {u"kTCCServiceDeveloperTool", u"org.shellbox.terminal", bundleClient, allowed, userSet,
     u"2023-11-03T19:07:03"},
    {u"kTCCServiceSystemPolicyAppBundles", u"com.driftwood.browser", bundleClient, allowed, userConsent,
     u"2024-01-09T07:55:21"},
};

const Row userRows[] = {
    {u"kTCCServiceAppleEvents", u"com.example.keyvault", bundleClient, allowed, userConsent,
     u"2024-02-12T08:45:50", u"com.driftwood.browser"},
    {u"kTCCServiceAppleEvents", u"org.shellbox.terminal", bundleClient, allowed, userConsent,
     u"2023-12-19T14:20:33", u"com.notewise.mac"},
    {u"kTCCServiceAppleEvents", u"com.example.clipstack", bundleClient, denied, userConsent,
     u"2024-04-22T13:15:09", u"com.parleyhq.mac"},
    {u"kTCCServiceAppleEvents", u"io.framecast.recorder", bundleClient, allowed, userConsent,
     u"2024-03-11T16:27:44", u"com.meetly.desktop"},
    {u"kTCCServiceCamera", u"com.meetly.desktop", bundleClient, allowed, userConsent, u"2024-04-29T15:55:02"},
    {u"kTCCServiceCamera", u"com.parleyhq.mac", bundleClient, allowed, userConsent, u"2024-02-27T09:10:41"},
    {u"kTCCServiceCamera", u"com.driftwood.browser", bundleClient, denied, userConsent,
     u"2024-03-02T20:18:57"},
    {u"kTCCServiceMicrophone", u"com.meetly.desktop", bundleClient, allowed, userConsent,
     u"2024-04-29T15:55:09"},
    {u"kTCCServiceMicrophone", u"com.parleyhq.mac", bundleClient, allowed, userConsent,
     u"2024-02-27T09:10:55"},
    {u"kTCCServiceMicrophone", u"io.framecast.recorder", bundleClient, allowed, userConsent,
     u"2024-01-18T10:04:30"},
    {u"kTCCServiceMicrophone", u"com.example.loopbacksynth", bundleClient, allowed, userConsent,
     u"2024-04-02T18:36:15"},
    {u"kTCCServiceAudioCapture", u"io.framecast.recorder", bundleClient, allowed, userSet,
     u"2024-01-18T10:05:12"},
    {u"kTCCServicePhotos", u"com.photonlabs.studio", bundleClient, limited, userConsent,
     u"2024-03-21T12:49:03"},
    {u"kTCCServicePhotosAdd", u"io.framecast.recorder", bundleClient, allowed, userConsent,
     u"2024-01-18T10:31:26"},
    {u"kTCCServiceAddressBook", u"com.parleyhq.mac", bundleClient, allowed, userConsent,
     u"2024-02-27T09:11:34"},
    {u"kTCCServiceContactsLimited", u"com.meetly.desktop", bundleClient, limited, userConsent,
     u"2024-04-29T15:57:18"},
    {u"kTCCServiceCalendar", u"com.notewise.mac", bundleClient, allowed, userConsent, u"2024-02-05T11:14:47"},
    {u"kTCCServiceReminders", u"com.notewise.mac", bundleClient, denied, userConsent, u"2024-02-05T11:15:02"},
    {u"kTCCServiceSystemPolicyDocumentsFolder", u"org.quillpad.editor", bundleClient, allowed, userConsent,
     u"2023-10-16T08:03:55"},
    {u"kTCCServiceSystemPolicyDesktopFolder", u"org.quillpad.editor", bundleClient, allowed, userConsent,
     u"2023-10-16T08:04:12"},
    {u"kTCCServiceSystemPolicyDownloadsFolder", u"com.driftwood.browser", bundleClient, allowed, userConsent,
     u"2024-01-09T07:58:36"},
    {u"kTCCServiceSystemPolicyRemovableVolumes", u"com.example.stratusdrive", bundleClient, allowed,
     userConsent, u"2024-03-28T17:44:20"},
    {u"kTCCServiceBluetoothAlways", u"com.example.loopbacksynth", bundleClient, allowed, userConsent,
     u"2024-04-02T18:37:51"},
    {u"kTCCServiceSpeechRecognition", u"com.notewise.mac", bundleClient, allowed, userConsent,
     u"2024-02-05T11:20:09"},
    {u"kTCCServiceFocusStatus", u"com.parleyhq.mac", bundleClient, allowed, servicePolicy,
     u"2024-02-27T09:12:03"},
    // A service that this version of the catalogue does not know yet.
    {u"kTCCServiceGameCenterFriends", u"com.example.hearthside", bundleClient, allowed, userConsent,
     u"2024-04-14T20:12:45"},
};

struct DatabaseCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

void check(sqlite3 *db, int code, const QString &path)
{
    if (code != SQLITE_OK && code != SQLITE_DONE)
        throw DemoRootError(u"SQLite failed on "_s + path + u": "_s + QString::fromUtf8(sqlite3_errmsg(db)));
}

void exec(sqlite3 *db, const QString &sql, const QString &path)
{
    check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), path);
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

qint64 secondsOf(QStringView modified)
{
    const QDateTime time = QDateTime::fromString(modified.toString() + u'Z', Qt::ISODate);
    if (!time.isValid())
        throw DemoRootError(u"bad demo date "_s + modified.toString());
    return time.toSecsSinceEpoch();
}

void writeDatabase(const DemoTree &tree, const QString &logicalPath, const QList<Row> &rows)
{
    const QString path = tree.local(logicalPath);
    tree.makeFolder(logicalPath.left(logicalPath.lastIndexOf(u'/')));
    QFile::remove(path);
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    check(db.get(), opened, path);

    // The system keeps its databases in rollback-journal mode, never write-ahead logging.
    exec(db.get(), u"PRAGMA journal_mode=DELETE;"_s, path);
    exec(db.get(), TccLayouts::macOS14, path);
    exec(db.get(), u"BEGIN;"_s, path);

    sqlite3_stmt *rawStatement = nullptr;
    check(db.get(),
          sqlite3_prepare_v2(
              db.get(),
              "INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
              "auth_version, indirect_object_identifier_type, indirect_object_identifier, flags, "
              "last_modified, last_reminded) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, 0, ?8, ?8)",
              -1, &rawStatement, nullptr),
          path);
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    for (const Row &row : rows) {
        sqlite3_reset(statement.get());
        bindText(statement.get(), 1, row.service.toString());
        bindText(statement.get(), 2, row.client.toString());
        sqlite3_bind_int(statement.get(), 3, row.clientType);
        sqlite3_bind_int(statement.get(), 4, row.authValue);
        sqlite3_bind_int(statement.get(), 5, row.authReason);
        if (!row.target.isNull()) {
            sqlite3_bind_int(statement.get(), 6, 0); // the target is named by its bundle identifier
            bindText(statement.get(), 7, row.target.toString());
        } else {
            sqlite3_bind_null(statement.get(), 6);
            bindText(statement.get(), 7, u"UNUSED"_s);
        }
        sqlite3_bind_int64(statement.get(), 8, secondsOf(row.modified));
        check(db.get(), sqlite3_step(statement.get()), path);
    }
    exec(db.get(), u"COMMIT;"_s, path);
}

QVariantMap locationClient(const QString &bundleId, const QString &bundlePath, const QString &executable,
                           const QVariantMap &state)
{
    const QString executablePath = bundlePath + u"/Contents/MacOS/"_s + executable;
    QVariantMap client{{u"BundleId"_s, bundleId},
                       {u"BundlePath"_s, bundlePath},
                       {u"Executable"_s, executablePath},
                       {u"Registered"_s, executablePath},
                       {u"SupportedAuthorizationMask"_s, 3},
                       {u"Whitelisted"_s, false}};
    client.insert(state);
    return client;
}

void writeLocationClients(const DemoTree &tree)
{
    const QString home = tree.home();
    const QVariantMap clients{
        {u"com.driftwood.browser"_s,
         locationClient(u"com.driftwood.browser"_s, u"/Applications/Driftwood Browser.app"_s, u"Driftwood"_s,
                        {{u"Authorized"_s, true}, {u"Authorization"_s, 3}})},
        {u"com.parleyhq.mac"_s,
         locationClient(u"com.parleyhq.mac"_s, u"/Applications/Parley.app"_s, u"Parley"_s,
                        {{u"Authorized"_s, false}, {u"Authorization"_s, 1}})},
        // Newer entries keep only the authorization code.
        {u"com.meetly.desktop"_s, locationClient(u"com.meetly.desktop"_s, u"/Applications/Meetly.app"_s,
                                                 u"Meetly"_s, {{u"Authorization"_s, 4}})},
        {u"com.example.hearthside"_s,
         locationClient(u"com.example.hearthside"_s, home + u"/Applications/Hearthside Cards.app"_s,
                        u"Hearthside Cards"_s, {{u"Authorization"_s, 2}})},
        // A command-line program has no bundle, only its executable.
        {u"i/usr/local/bin/weatherd:"_s, QVariantMap{{u"Executable"_s, u"/usr/local/bin/weatherd"_s},
                                                     {u"Registered"_s, u"/usr/local/bin/weatherd"_s},
                                                     {u"Authorized"_s, true},
                                                     {u"Authorization"_s, 3}}},
    };
    tree.writeBinaryPlist(u"/var/db/locationd/clients.plist"_s, clients);
}

QVariantMap notificationApp(const QString &bundleId, const QString &path, qint64 flags)
{
    return {{u"bundle-id"_s, bundleId}, {u"path"_s, path},           {u"flags"_s, flags}, {u"auth"_s, 7},
            {u"grouping"_s, 0},         {u"content_visibility"_s, 0}};
}

void writeNotificationPrefs(const DemoTree &tree)
{
    using namespace NotificationFlags;
    const QString home = tree.home();
    const QVariantList apps{
        notificationApp(u"com.parleyhq.mac"_s, u"/Applications/Parley.app"_s,
                        NotificationFlags::allowed | banners | badge | sound),
        notificationApp(u"com.meetly.desktop"_s, u"/Applications/Meetly.app"_s,
                        NotificationFlags::allowed | alerts | sound),
        notificationApp(u"com.notewise.mac"_s, u"/Applications/Notewise.app"_s,
                        NotificationFlags::allowed | banners | lockScreenHidden),
        notificationApp(u"com.example.keyvault"_s, u"/Applications/Keyvault.app"_s,
                        NotificationFlags::allowed),
        notificationApp(u"com.example.hearthside"_s, home + u"/Applications/Hearthside Cards.app"_s,
                        NotificationFlags::allowed | badge | sound),
        // Asked once and turned off: listed by the system, not a grant.
        notificationApp(u"com.driftwood.browser"_s, u"/Applications/Driftwood Browser.app"_s,
                        banners | badge),
        notificationApp(u"_SYSTEM_CENTER_:com.example.systemalerts"_s, QString(),
                        NotificationFlags::allowed | alerts),
    };
    tree.writeBinaryPlist(home + u"/Library/Preferences/com.apple.ncprefs.plist"_s,
                          QVariantMap{{u"apps"_s, apps}, {u"version"_s, 6}});
}

/// The fixed rows with those of the made-up apps after them, each in the database that keeps its service.
std::pair<QList<Row>, QList<Row>> databaseRows(const QList<DemoContent::GeneratedApp> &generated)
{
    QList<Row> system(std::begin(systemRows), std::end(systemRows));
    QList<Row> user(std::begin(userRows), std::end(userRows));
    for (const DemoContent::GeneratedApp &app : generated) {
        for (const DemoContent::GeneratedGrant &grant : app.grants) {
            const Row row{grant.service,
                          app.identifier,
                          bundleClient,
                          grant.denied ? denied : allowed,
                          grant.denied ? userConsent : userSet,
                          grant.modified,
                          grant.target};
            (DemoContent::isSystemService(grant.service) ? system : user).append(row);
        }
    }
    return {system, user};
}

} // namespace

namespace DemoContent {

int fixedGrantCount()
{
    return int(std::size(systemRows) + std::size(userRows));
}

void writePermissionRecords(const DemoTree &tree, const QList<GeneratedApp> &generated)
{
    const QString database = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    const auto [system, user] = databaseRows(generated);
    writeDatabase(tree, database, system);
    writeDatabase(tree, tree.home() + database, user);
    tree.stamp(database);
    tree.stamp(tree.home() + database);
    writeLocationClients(tree);
    writeNotificationPrefs(tree);
}

} // namespace DemoContent
