// The demo root end to end: the tool writes it, and the real scanners read it the way the app does.

#include "catalog/ServiceCatalog.h"
#include "core/ExtensionScanner.h"
#include "core/InstalledAppsScanner.h"
#include "core/TCCScanner.h"
#include "platform/MachOCodeSigning.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString home = u"/Users/demo"_s;
const QString systemDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
const QString userDatabase = home + systemDatabase;

struct ToolRun
{
    int exitCode = -1;
    QString errorOutput;
};

ToolRun runTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QString::fromUtf8(MAKE_DEMO_ROOT), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_DemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void permissionsFromEverySource();
    void installedAppsOfEveryTrustLevel_data();
    void installedAppsOfEveryTrustLevel();
    void everyTrustLevelOnce();
    void extensionsFromEverySource();
    void databasesUseTheRollbackJournal();
    void secondRunWritesTheSameRecords();
    void foreignFolderIsRefused();
    void sizedRootHoldsWhatWasAskedFor();
    void sizeThatCannotBeMadeIsRefused_data();
    void sizeThatCannotBeMadeIsRefused();

private:
    QTemporaryDir m_dir;
    QString m_rootPath;
    QString m_anchor;
    SystemRoot m_root;
};

void tst_DemoRoot::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_rootPath = m_dir.filePath(u"root"_s);
    const ToolRun run = runTool({m_rootPath});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    // The anchor goes next to the root by default, never inside it.
    m_anchor = QString::fromLatin1(fileContent(m_dir.filePath(u"root.anchor"_s))).trimmed();
    QCOMPARE(m_anchor.size(), 64);
    m_root = SystemRoot(m_rootPath, home);
}

void tst_DemoRoot::permissionsFromEverySource()
{
    RegisteredApplications locator(m_root);
    TCCScannerOptions options{TCCDatabasePaths::defaults(home), TCCDatabasePaths::locationDefaults(),
                              TCCDatabasePaths::notificationDefaults(home), true};
    TCCScanner scanner(options, m_root, locator);
    const ScanResult result = scanner.scan();
    QVERIFY2(result.issues.isEmpty(), qPrintable(result.issues.value(0).message));

    QSet<QString> sources;
    QSet<RiskBand> bands;
    QSet<QString> states;
    qsizetype databaseGrants = 0;
    bool automationPair = false;
    bool pathClient = false;
    bool goneApp = false;
    QSet<QString> locationStates;
    qsizetype notifications = 0;
    for (const Grant &grant : result.grants) {
        sources.insert(grant.sourceDatabase);
        if (grant.sourceDatabase == userDatabase || grant.sourceDatabase == systemDatabase) {
            ++databaseGrants;
            bands.insert(grant.riskBand());
            states.insert(grant.state);
            QVERIFY(grant.lastModified.has_value());
            QVERIFY(grant.authReason.has_value());
        }
        if (grant.service == u"kTCCServiceAppleEvents"_s && grant.automationTarget &&
            grant.automationTarget->path == u"/Applications/Driftwood Browser.app"_s)
            automationPair = true;
        if (grant.clientType == 1 && grant.client == u"/usr/local/bin/nightly-backup"_s)
            pathClient = grant.identityKind == u"path"_s;
        if (grant.client == u"com.example.oldsync"_s)
            goneApp = !grant.app.path.has_value();
        if (grant.service == u"kTCCServiceLocation"_s)
            locationStates.insert(grant.state);
        if (grant.service == u"Notifications"_s) {
            ++notifications;
            QVERIFY(grant.isGranted());
        }
    }
    QCOMPARE(sources, (QSet<QString>{userDatabase, systemDatabase, u"/var/db/locationd/clients.plist"_s,
                                     home + u"/Library/Preferences/com.apple.ncprefs.plist"_s}));
    QVERIFY2(databaseGrants >= 38 && databaseGrants <= 50, qPrintable(QString::number(databaseGrants)));
    QCOMPARE(bands, (QSet<RiskBand>{RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown}));
    QCOMPARE(states, (QSet<QString>{u"allowed"_s, u"denied"_s, u"limited"_s}));
    QVERIFY(automationPair);
    QVERIFY(pathClient);
    QVERIFY(goneApp);
    QCOMPARE(locationStates, (QSet<QString>{u"allowed"_s, u"denied"_s}));
    // Five apps allow notifications; the one switched off and the system's own entry are not grants.
    QCOMPARE(notifications, 5);
}

void tst_DemoRoot::installedAppsOfEveryTrustLevel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("trust");
    QTest::addColumn<QString>("signer");
    QTest::addRow("Apple") << u"/Applications/Disk Helper.app"_s << u"apple"_s << u"Apple"_s;
    QTest::addRow("Developer ID") << u"/Applications/Driftwood Browser.app"_s << u"developerID"_s
                                  << u"Driftwood Software Ltd"_s;
    QTest::addRow("App Store") << u"/Applications/Parley.app"_s << u"appStore"_s << u"Mac App Store"_s;
    QTest::addRow("TestFlight") << u"/Applications/Notewise.app"_s << u"testFlight"_s << u"TestFlight Beta"_s;
    QTest::addRow("other signer") << home + u"/Applications/Shellbox.app"_s << u"otherSigned"_s
                                  << u"Shellbox Project Code Signing"_s;
    QTest::addRow("unsigned") << home + u"/Applications/Quillpad.app"_s << u"unsigned"_s << QString();
    QTest::addRow("ad-hoc") << home + u"/Applications/Clipstack.app"_s << u"unsigned"_s << QString();
    QTest::addRow("changed after signing") << u"/Applications/Meetly.app"_s << u"invalid"_s << QString();
}

void tst_DemoRoot::installedAppsOfEveryTrustLevel()
{
    QFETCH(QString, path);
    QFETCH(QString, trust);
    QFETCH(QString, signer);
    const MachOCodeSigning signing(m_root, {m_anchor});
    const QList<InstalledApp> apps =
        InstalledAppsScanner::scan(m_root, signing, InstalledAppsScanner::defaultDirectories(m_root));
    const auto app =
        std::find_if(apps.cbegin(), apps.cend(), [&](const InstalledApp &a) { return a.path == path; });
    QVERIFY(app != apps.cend());
    QCOMPARE(CodeSignature::toString(app->signature.trust), trust);
    QCOMPARE(app->signature.signer.value_or(QString()), signer);
    QVERIFY(app->signature.identityFingerprint.has_value());
}

void tst_DemoRoot::everyTrustLevelOnce()
{
    const MachOCodeSigning signing(m_root, {m_anchor});
    const QList<InstalledApp> apps =
        InstalledAppsScanner::scan(m_root, signing, InstalledAppsScanner::defaultDirectories(m_root));
    QVERIFY(apps.size() >= 12);
    QSet<CodeSignature::Trust> levels;
    for (const InstalledApp &app : apps)
        levels.insert(app.signature.trust);
    using Trust = CodeSignature::Trust;
    QCOMPARE(levels, (QSet<Trust>{Trust::apple, Trust::developerID, Trust::appStore, Trust::testFlight,
                                  Trust::otherSigned, Trust::unsigned_, Trust::invalid}));

    // Under Apple's real roots nothing of the demo is anchored: the chains really are test chains.
    const MachOCodeSigning realRoots(m_root);
    const QList<InstalledApp> unanchored =
        InstalledAppsScanner::scan(m_root, realRoots, InstalledAppsScanner::defaultDirectories(m_root));
    for (const InstalledApp &app : unanchored)
        QVERIFY2(!app.signature.isTrustworthy(), qPrintable(app.path));
}

void tst_DemoRoot::extensionsFromEverySource()
{
    const SystemProcessRunner runner(m_root);
    const ExtensionScanner scanner(m_root, runner);
    QHash<QString, InstalledExtension> byBundleID;
    QSet<QString> labels;
    for (const InstalledExtension &extension : scanner.scan()) {
        byBundleID.insert(extension.extensionBundleID, extension);
        labels.insert(extension.typeLabel);
    }
    // The plug-in registry (pluginkit), with the user's election.
    QVERIFY(labels.contains(u"Sharing"_s));
    QVERIFY(labels.contains(u"Audio Plug-ins"_s)); // declared the ExtensionKit way
    QCOMPARE(byBundleID.value(u"com.notewise.mac.quicklook"_s).isEnabled, false);
    QCOMPARE(byBundleID.value(u"com.photonlabs.studio.edit"_s).parentAppPath,
             std::optional(u"/Applications/Photon Studio.app"_s));
    QVERIFY(!byBundleID.contains(u"com.parleyhq.mac.widgets"_s));
    // systemextensionsctl: network, camera and driver extensions, one of them switched off.
    QVERIFY(labels.contains(u"Network Extensions"_s));
    QVERIFY(labels.contains(u"Camera Extensions"_s));
    QCOMPARE(byBundleID.value(u"com.example.padlink.driver"_s).typeLabel, u"Driver Extensions"_s);
    QCOMPARE(byBundleID.value(u"com.example.padlink.driver"_s).isEnabled, false);
    // The Dock tile plug-in of an app's Info.plist.
    QCOMPARE(byBundleID.value(u"com.parleyhq.mac"_s).typeLabel, u"Dock Tiles"_s);
    // The Finder quick actions of the user's services settings (defaults).
    QCOMPARE(byBundleID.value(u"com.example.keyvault.EncryptQuickAction"_s).typeLabel, u"Finder"_s);
    QCOMPARE(byBundleID.value(u"com.apple.finder.RotateQuickAction"_s).isEnabled, false);
    // Spotlight importers inside an app, in /Library/Spotlight and in the home's.
    QStringList importers;
    for (const InstalledExtension &extension : std::as_const(byBundleID)) {
        if (extension.typeLabel == u"Spotlight"_s)
            importers.append(extension.appexPath);
    }
    importers.sort();
    QCOMPARE(
        importers,
        (QStringList{u"/Applications/Photon Studio.app/Contents/Library/Spotlight/PhotonRAW.mdimporter"_s,
                     u"/Library/Spotlight/VectorSketch.mdimporter"_s,
                     home + u"/Library/Spotlight/Markdown Notes.mdimporter"_s}));
}

void tst_DemoRoot::databasesUseTheRollbackJournal()
{
    for (const QString &database : {systemDatabase, userDatabase}) {
        const QByteArray header = fileContent(m_root.localPath(database)).left(20);
        QVERIFY(header.startsWith("SQLite format 3"));
        // Bytes 18 and 19: the write and read versions, 1 for a rollback journal, 2 for write-ahead logging.
        QCOMPARE(int(header.at(18)), 1);
        QCOMPARE(int(header.at(19)), 1);
        QVERIFY(!QFile::exists(m_root.localPath(database) + u"-wal"_s));
    }
}

void tst_DemoRoot::secondRunWritesTheSameRecords()
{
    // A second run replaces its own earlier root; apart from the signatures, every file is the same.
    const QString anchorFile = m_dir.filePath(u"second.anchor"_s);
    const QString second = m_dir.filePath(u"second"_s);
    QCOMPARE(runTool({second, u"--anchor-file"_s, anchorFile}).exitCode, 0);
    QCOMPARE(runTool({second, u"--anchor-file"_s, anchorFile}).exitCode, 0);
    const QStringList records{systemDatabase,
                              userDatabase,
                              u"/var/db/locationd/clients.plist"_s,
                              home + u"/Library/Preferences/com.apple.ncprefs.plist"_s,
                              u"/Applications/Parley.app/Contents/Info.plist"_s,
                              u"/etc/tessivo-standins.plist"_s};
    for (const QString &path : records) {
        const QByteArray first = fileContent(m_root.localPath(path));
        QVERIFY2(!first.isEmpty(), qPrintable(path));
        QVERIFY2(first == fileContent(SystemRoot(second, home).localPath(path)), qPrintable(path));
    }
}

void tst_DemoRoot::foreignFolderIsRefused()
{
    const QString folder = m_dir.filePath(u"mine"_s);
    QVERIFY(QDir().mkpath(folder));
    QFile keep(folder + u"/notes.txt"_s);
    QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("keep me") == 7);
    keep.close();
    const ToolRun run = runTool({folder});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.errorOutput.contains(u"not empty"_s));
    QCOMPARE(fileContent(folder + u"/notes.txt"_s), QByteArray("keep me"));
}

void tst_DemoRoot::sizedRootHoldsWhatWasAskedFor()
{
    const QString sized = m_dir.filePath(u"sized"_s);
    const ToolRun run = runTool({u"--size"_s, u"130x30"_s, sized});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const SystemRoot root(sized, home);
    const QString anchor = QString::fromLatin1(fileContent(m_dir.filePath(u"sized.anchor"_s))).trimmed();

    // The scanner reads every row of both databases, the fixed ones among them, and finds every bundle.
    RegisteredApplications locator(root);
    TCCScannerOptions options{TCCDatabasePaths::defaults(home), TCCDatabasePaths::locationDefaults(),
                              TCCDatabasePaths::notificationDefaults(home), true};
    const ScanResult result = TCCScanner(options, root, locator).scan();
    QVERIFY(result.issues.isEmpty());
    QHash<QString, QSet<QString>> servicesByClient;
    qsizetype databaseGrants = 0;
    for (const Grant &grant : result.grants) {
        if (grant.sourceDatabase != userDatabase && grant.sourceDatabase != systemDatabase)
            continue;
        ++databaseGrants;
        // No app holds a service twice.
        QVERIFY2(!servicesByClient[grant.client].contains(grant.service), qPrintable(grant.client));
        servicesByClient[grant.client].insert(grant.service);
    }
    QCOMPARE(databaseGrants, 130);
    QVERIFY(servicesByClient.contains(u"com.example.keyvault"_s));

    const MachOCodeSigning signing(root, {anchor});
    const QList<InstalledApp> apps =
        InstalledAppsScanner::scan(root, signing, InstalledAppsScanner::defaultDirectories(root));
    QCOMPARE(apps.size(), 30);
    qsizetype madeUp = 0;
    for (const InstalledApp &app : apps) {
        if (!app.bundleID || !app.bundleID->contains(u"soft."_s))
            continue;
        ++madeUp;
        // Each made-up app holds its share of the grants in the databases, signed as a real one would be.
        const qsizetype held = servicesByClient.value(*app.bundleID).size();
        QVERIFY2(held == 5 || held == 6, qPrintable(*app.bundleID));
        QVERIFY2(app.signature.isTrustworthy() || app.signature.trust == CodeSignature::Trust::unsigned_,
                 qPrintable(app.path));
    }
    QCOMPARE(madeUp, 15);
}

void tst_DemoRoot::sizeThatCannotBeMadeIsRefused_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("message");
    QTest::addRow("no apps number") << u"2000"_s << u"--size is GRANTSxAPPS"_s;
    QTest::addRow("not numbers") << u"manyxfew"_s << u"--size is GRANTSxAPPS"_s;
    QTest::addRow("negative") << u"-5x400"_s << u"--size is GRANTSxAPPS"_s;
    QTest::addRow("smaller than the fixed content") << u"10x4"_s << u"ask for at least as many"_s;
    QTest::addRow("grants without apps to hold them") << u"2000x15"_s << u"do not fit"_s;
    QTest::addRow("more grants per app than services") << u"2000x20"_s << u"do not fit"_s;
}

void tst_DemoRoot::sizeThatCannotBeMadeIsRefused()
{
    QFETCH(QString, size);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath(u"refused"_s);
    const ToolRun run = runTool({u"--size"_s, size, folder});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errorOutput.contains(message), qPrintable(run.errorOutput));
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_GUILESS_MAIN(tst_DemoRoot)
#include "tst_DemoRoot.moc"
