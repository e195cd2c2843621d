#include "ModelFixture.h"
#include "model/AppModel.h"
#include "model/GrantActions.h"
#include "model/GrantGroups.h"
#include "model/ProductSite.h"
#include "model/ShortDate.h"
#include "platform/BoundedText.h"

#include "TccLayouts.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const auto camera = u"kTCCServiceCamera"_s;
const auto appId = u"com.example.app"_s;
const auto appPath = u"/Applications/Example.app"_s;
const auto tccutil = u"/usr/bin/tccutil"_s;
const auto privacyPage = u"x-apple.systempreferences:com.apple.preference.security?Privacy"_s;

/// Runs the tools for real and remembers every call.
/// Records the runs of the reset tool; the model's background scans run other tools through it too.
class RecordingRunner final : public ProcessRunner
{
public:
    explicit RecordingRunner(const ProcessRunner &inner) : m_inner(inner) {}
    mutable QList<QStringList> calls;
    Outcome run(const QString &toolPath, const QStringList &arguments,
                ErrorOutput errorOutput = ErrorOutput::Discard) const override
    {
        if (toolPath == tccutil) {
            const std::lock_guard lock(m_mutex);
            calls.append(QStringList{toolPath} + arguments);
        }
        return m_inner.run(toolPath, arguments, errorOutput);
    }

private:
    const ProcessRunner &m_inner;
    mutable std::mutex m_mutex;
};

QStringList urls(const QList<QUrl> &list)
{
    QStringList texts;
    for (const QUrl &url : list)
        texts.append(url.isLocalFile() ? url.fileName() : url.toString());
    return texts;
}

} // namespace

class tst_GrantActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void tccutilServiceName_data();
    void tccutilServiceName();
    void plausibleBundleIdentifier_data();
    void plausibleBundleIdentifier();
    void resetIdentity_data();
    void resetIdentity();
    void resetRunsTheStandInAndTheGrantIsGone();
    void automationResetNamesOnlyTheApp();
    void optionLikeIdentifierNeverReachesTheTool();
    void resetReportsTheToolsOutcome_data();
    void resetReportsTheToolsOutcome();
    void missingToolCannotStart();
    void theScanAfterTheResetDecides_data();
    void theScanAfterTheResetDecides();
    void canMoveToTrash();
    void moveToTrashMessages();
    void revealSelectsTheGrant();
    void revealPathAndExistenceAskTheRoot();
    void plantedBundleTakesNoGrant();
    void supportDetails();
    void settingsLinksFallBack_data();
    void settingsLinksFallBack();
    void settingsLinkThatOpensStopsThere();
    void productPageAddress_data();
    void productPageAddress();
    void productPageOpensInTheBrowser();
    void supportMailAddress_data();
    void supportMailAddress();
    void supportMailOpensOnceWithoutFallback();

private:
    [[nodiscard]] std::unique_ptr<AppModel> makeModel(const ProcessRunner &runner)
    {
        const AppModel::Services s = m_fixture->services(m_fixture->defaults);
        return std::make_unique<AppModel>(AppModel::Services{s.userDefaults, s.systemRoot, s.softwareUpdater,
                                                             s.userNotifications, runner, s.dataFolder,
                                                             s.applicationLocator, s.codeSigning, s.workspace,
                                                             s.edition});
    }

    std::unique_ptr<ModelFixture> m_fixture;
};

void tst_GrantActions::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->root.makeApp(appPath, appId, {{u"CFBundleName"_s, u"Example"_s}});
}

void tst_GrantActions::tccutilServiceName_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addRow("Accessibility") << u"kTCCServiceAccessibility"_s << std::optional(u"Accessibility"_s);
    QTest::addRow("last of the table") << u"kTCCServiceUbiquity"_s << std::optional(u"Ubiquity"_s);
    QTest::addRow("Location") << u"kTCCServiceLocation"_s << std::optional<QString>();
    QTest::addRow("Notifications") << u"Notifications"_s << std::optional<QString>();
    QTest::addRow("bare name") << u"Camera"_s << std::optional<QString>();
    QTest::addRow("unknown") << u"kTCCServiceSomethingNew"_s << std::optional<QString>();
}

void tst_GrantActions::tccutilServiceName()
{
    QFETCH(QString, service);
    QFETCH(std::optional<QString>, name);
    QCOMPARE(::tccutilServiceName(service), name);
}

void tst_GrantActions::plausibleBundleIdentifier_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plausible");
    QTest::addRow("reverse DNS") << u"com.example.App-2_x"_s << true;
    QTest::addRow("option") << u"-rf"_s << false;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("path") << u"/usr/bin/thing"_s << false;
    QTest::addRow("blank") << u"com.example app"_s << false;
    QTest::addRow("non-ASCII letter") << u"com.exämple"_s << false;
}

void tst_GrantActions::plausibleBundleIdentifier()
{
    QFETCH(QString, text);
    QFETCH(bool, plausible);
    QCOMPARE(isPlausibleBundleIdentifier(text), plausible);
}

void tst_GrantActions::resetIdentity_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::addColumn<QString>("client");
    QTest::addColumn<std::optional<qint64>>("clientType");
    QTest::addColumn<std::optional<QString>>("identity");
    QTest::addColumn<bool>("resettable");
    const std::optional<QString> none;
    QTest::addRow("bundle id") << camera << std::optional(appId) << appId << std::optional<qint64>(0)
                               << std::optional(appId) << true;
    QTest::addRow("bundle id over a path client") << camera << std::optional(appId) << appPath
                                                  << std::optional<qint64>(1) << std::optional(appId) << true;
    QTest::addRow("path client without bundle id") << camera << none << appPath << std::optional<qint64>(1) << none
                                                   << false;
    QTest::addRow("bundle-id client, unresolved") << camera << none << u"com.example.cli"_s
                                                  << std::optional<qint64>(0) << std::optional(u"com.example.cli"_s)
                                                  << true;
    QTest::addRow("client without type") << camera << none << u"com.example.cli"_s << std::optional<qint64>() << none
                                         << false;
    QTest::addRow("option-like bundle id") << camera << std::optional(u"-rf"_s) << u"-rf"_s
                                           << std::optional<qint64>(0) << none << false;
    // An identifier cut to the bound is no real one: it never reaches the tool.
    const QString cut = BoundedText::bounded(QString(u"com.hostile."_s + QString(100'000, u'x')));
    QTest::addRow("cut bundle id") << camera << std::optional(cut) << cut << std::optional<qint64>(0) << none
                                   << false;
    QTest::addRow("Location") << u"kTCCServiceLocation"_s << std::optional(appId) << appId
                              << std::optional<qint64>(0) << std::optional(appId) << false;
    QTest::addRow("Notifications") << u"Notifications"_s << std::optional(appId) << appId
                                   << std::optional<qint64>(0) << std::optional(appId) << false;
}

void tst_GrantActions::resetIdentity()
{
    QFETCH(QString, service);
    QFETCH(std::optional<QString>, bundleID);
    QFETCH(QString, client);
    QFETCH(std::optional<qint64>, clientType);
    QFETCH(std::optional<QString>, identity);
    QFETCH(bool, resettable);
    Grant grant = makeGrant(appId, appPath, service);
    grant.app.bundleIdentifier = bundleID;
    grant.client = client;
    grant.clientType = clientType;
    const auto model = m_fixture->makeModel();
    QCOMPARE(model->resetIdentity(grant), identity);
    QCOMPARE(model->canResetPermission(grant), resettable);
}

void tst_GrantActions::resetRunsTheStandInAndTheGrantIsGone()
{
    m_fixture->root.installExecutable(tccutil, QString::fromUtf8(TCCUTIL_STANDIN));
    m_fixture->root.writeDatabase(
        m_fixture->root.userDatabase(),
        TccLayouts::macOS14 + tccInsert({camera, appId}) + tccInsert({u"kTCCServiceMicrophone"_s, appId}) +
            tccInsert({camera, u"com.example.other"_s}));
    const RecordingRunner runner(m_fixture->processRunner);
    const auto model = makeModel(runner);
    model->setResult(m_fixture->scan());
    const auto cameraGrant = std::find_if(model->result().grants.cbegin(), model->result().grants.cend(),
                                          [](const Grant &grant) { return grant.service == camera && grant.client == appId; });
    QVERIFY(cameraGrant != model->result().grants.cend());
    QCOMPARE(model->result().grants.size(), 3);

    const AppModel::ResetResult reset = model->resetResult(*cameraGrant);
    QVERIFY2(reset.ok, qPrintable(reset.error));
    QCOMPARE(runner.calls, (QList<QStringList>{{tccutil, u"reset"_s, u"Camera"_s, appId}}));

    model->setResult(m_fixture->scan());
    QStringList left;
    for (const Grant &grant : model->result().grants)
        left.append(grant.service + u' ' + grant.client);
    left.sort();
    QCOMPARE(left, (QStringList{u"kTCCServiceCamera com.example.other"_s, u"kTCCServiceMicrophone "_s + appId}));
}

void tst_GrantActions::automationResetNamesOnlyTheApp()
{
    Grant grant = makeGrant(appId, appPath, u"kTCCServiceAppleEvents"_s);
    grant.automationTarget = AppIdentity{u"Finder"_s, u"com.apple.finder"_s, std::nullopt};
    const RecordingRunner runner(m_fixture->processRunner);
    const auto model = makeModel(runner);
    (void)model->resetResult(grant);
    QCOMPARE(runner.calls, (QList<QStringList>{{tccutil, u"reset"_s, u"AppleEvents"_s, appId}}));
}

void tst_GrantActions::optionLikeIdentifierNeverReachesTheTool()
{
    const RecordingRunner runner(m_fixture->processRunner);
    const auto model = makeModel(runner);
    Grant grant = makeGrant(u"--help"_s, std::nullopt, camera);
    grant.clientType = 0;
    const AppModel::ResetResult reset = model->resetResult(grant);
    QVERIFY(!reset.ok);
    QCOMPARE(reset.error, u"no resettable identity"_s);
    QVERIFY(runner.calls.isEmpty());
}

void tst_GrantActions::resetReportsTheToolsOutcome_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addRow("warning with success") << QByteArray("#!/bin/sh\necho '  careful: cached\n' >&2\nexit 0\n") << true
                                          << u"careful: cached"_s;
    QTest::addRow("failure") << QByteArray("#!/bin/sh\necho 'tccutil: No such bundle identifier' >&2\nexit 1\n")
                             << false << u"tccutil: No such bundle identifier"_s;
    QTest::addRow("silent failure") << QByteArray("#!/bin/sh\nexit 2\n") << false << QString();
}

void tst_GrantActions::resetReportsTheToolsOutcome()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    m_fixture->root.writeFile(tccutil, script);
    QVERIFY(QFile::setPermissions(m_fixture->root.local(tccutil), QFile::ReadOwner | QFile::ExeOwner));
    const auto model = m_fixture->makeModel();
    const AppModel::ResetResult reset = model->resetResult(makeGrant(appId, appPath, camera));
    QCOMPARE(reset.ok, ok);
    QCOMPARE(reset.error, error);
}

void tst_GrantActions::missingToolCannotStart()
{
    const auto model = m_fixture->makeModel();
    const AppModel::ResetResult reset = model->resetResult(makeGrant(appId, appPath, camera));
    QVERIFY(!reset.ok);
    QVERIFY(!reset.error.isEmpty());
}

void tst_GrantActions::theScanAfterTheResetDecides_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("stillGranted");
    QTest::addColumn<bool>("unchecked");
    QTest::addColumn<QString>("error");
    const QByteArray userDatabase =
        "\"$TESSIVO_SYSTEM_ROOT$TESSIVO_HOME/Library/Application Support/com.apple.TCC/TCC.db\"";
    QTest::addRow("removes the grant") << ("#!/bin/sh\nexec '" + QByteArray(TCCUTIL_STANDIN) + "' \"$@\"\n")
                                       << true << false << false << QString();
    QTest::addRow("reports success, removes nothing")
        << QByteArray("#!/bin/sh\nexit 0\n") << false << true << false << QString();
    QTest::addRow("warns, removes nothing")
        << QByteArray("#!/bin/sh\necho 'cached' >&2\nexit 0\n") << false << true << false << u"cached"_s;
    // The scan after it cannot tell whether the grant is gone.
    QTest::addRow("leaves the database unreadable")
        << ("#!/bin/sh\nprintf 'not a database' > " + userDatabase + "\nexit 0\n") << false << false << true
        << QString();
    QTest::addRow("removes the database")
        << ("#!/bin/sh\nrm " + userDatabase + "\necho 'moved' >&2\nexit 0\n") << false << false << true
        << u"moved"_s;
    QTest::addRow("fails") << QByteArray("#!/bin/sh\nexit 1\n") << false << false << false << QString();
}

void tst_GrantActions::theScanAfterTheResetDecides()
{
    QFETCH(QByteArray, tool);
    QFETCH(bool, ok);
    QFETCH(bool, stillGranted);
    QFETCH(bool, unchecked);
    QFETCH(QString, error);
    m_fixture->root.writeDatabase(m_fixture->root.userDatabase(),
                                  TccLayouts::macOS14 + tccInsert({camera, appId}) +
                                      tccInsert({u"kTCCServiceMicrophone"_s, appId}));
    m_fixture->root.writeFile(tccutil, tool);
    QVERIFY(QFile::setPermissions(m_fixture->root.local(tccutil), QFile::ReadOwner | QFile::ExeOwner));
    const auto model = m_fixture->makeModel();
    QTRY_VERIFY(model->hasScanned());
    const auto grant = std::find_if(model->result().grants.cbegin(), model->result().grants.cend(),
                                    [](const Grant &candidate) { return candidate.service == camera; });
    QVERIFY(grant != model->result().grants.cend());
    // The watch scan may be under way as the tool ends: the scan that decides starts after it.
    model->backgroundRefresh();

    std::optional<AppModel::ResetResult> outcome;
    QSignalSpy applied(model.get(), &AppModel::scanApplied);
    model->resetPermission(*grant, this,
                           [&outcome](const AppModel::ResetResult &result) { outcome = result; });
    QTRY_VERIFY(outcome);
    QCOMPARE(outcome->ok, ok);
    QCOMPARE(outcome->stillGranted, stillGranted);
    QCOMPARE(outcome->unchecked, unchecked);
    QCOMPARE(outcome->error, error);
    const bool granted = std::any_of(model->result().grants.cbegin(), model->result().grants.cend(),
                                     [](const Grant &candidate) { return candidate.service == camera; });
    if (ok || stillGranted || unchecked) {
        // Decided by a scan applied after the tool ran; what it found is on screen.
        QVERIFY(!applied.isEmpty());
        QCOMPARE(granted, stillGranted);
    } else {
        QVERIFY(granted); // a failed tool starts no scan of its own
    }
}

void tst_GrantActions::canMoveToTrash()
{
    const auto model = m_fixture->makeModel();
    const Grant grant = makeGrant(appId, appPath, camera);
    QVERIFY(model->canMoveToTrash(grant));
    QVERIFY(!model->canMoveToTrash(makeGrant(appId, std::nullopt, camera)));
    QVERIFY(!model->canMoveToTrash(makeGrant(appId, u"/Applications/Gone.app"_s, camera)));
    m_fixture->workspace.runningApplication = u"/Applications/./Example.app/"_s;
    QVERIFY(model->isCurrentApp(appPath));
    QVERIFY(!model->canMoveToTrash(grant));
}

void tst_GrantActions::moveToTrashMessages()
{
    const auto model = m_fixture->makeModel();
    Grant grant = makeGrant(appId, appPath, camera);
    grant.app.displayName = u"Example"_s;
    model->moveToTrash(makeGrant(appId, std::nullopt, camera));
    QCOMPARE(model->actionMessage(), std::optional(u"No file path is available for this row."_s));
    QVERIFY(m_fixture->workspace.trashed.isEmpty());

    m_fixture->workspace.trashError = u"Permission denied"_s;
    model->moveToTrash(grant);
    QCOMPARE(model->actionMessage(), std::optional(u"Move to Trash failed: Permission denied"_s));

    m_fixture->workspace.trashError.reset();
    model->moveToTrash(grant);
    QCOMPARE(model->actionMessage(), std::optional(u"Example was moved to Trash."_s));
    QCOMPARE(m_fixture->workspace.trashed, (QStringList{appPath, appPath}));
}

void tst_GrantActions::revealSelectsTheGrant()
{
    const auto model = m_fixture->makeModel();
    const Grant pathless = makeGrant(appId, std::nullopt, camera);
    model->revealInFinder(pathless);
    QCOMPARE(model->selectedGrantID(), std::optional(pathless.id()));
    QCOMPARE(model->actionMessage(), std::optional(u"No file path is available for this row."_s));
    const Grant grant = makeGrant(appId, appPath, camera);
    model->revealInFinder(grant);
    QCOMPARE(model->selectedGrantID(), std::optional(grant.id()));
    QCOMPARE(m_fixture->workspace.revealed, QStringList{appPath});
}

void tst_GrantActions::revealPathAndExistenceAskTheRoot()
{
    const auto model = m_fixture->makeModel();
    QVERIFY(model->fileExists(appPath));
    QVERIFY(!model->fileExists(u"/Applications/Gone.app"_s));
    QDir(m_fixture->root.local(appPath)).removeRecursively();
    QVERIFY(!model->fileExists(appPath));

    QSignalSpy changes(model.get(), &AppModel::changed);
    model->revealPath(appPath);
    QCOMPARE(m_fixture->workspace.revealed, QStringList{appPath});
    QCOMPARE(changes.size(), 0);
}

// An unsigned bundle planted beside a signed app, declaring its identifier and first by name, takes none
// of its grants: the window, Trash and reveal name the signed app, and the app's detail names the other.
void tst_GrantActions::plantedBundleTakesNoGrant()
{
    const QString framecast = u"io.framecast.recorder"_s;
    const QString real = u"/Applications/Framecast.app"_s;
    const QString planted = u"/Applications/AAA Screen Helper.app"_s;
    m_fixture->root.makeApp(real, framecast);
    m_fixture->root.makeApp(planted, framecast);
    m_fixture->signing.byPath.insert(
        real, FakeSignature::signedBy(u"Developer ID Application: Framecast Labs (F4CSTL8B2Q)"_s,
                                      u"F4CSTL8B2Q"_s, framecast, {u"anchor apple generic"_s}));
    m_fixture->signing.byPath.insert(planted, FakeSignature::unsignedCode());
    QString sql = TccLayouts::macOS14;
    for (const QString &service : {u"kTCCServiceScreenCapture"_s, u"kTCCServiceMicrophone"_s,
                                   u"kTCCServiceAudioCapture"_s, u"kTCCServicePhotosAdd"_s, camera})
        sql += tccInsert({service, framecast});
    m_fixture->root.writeDatabase(m_fixture->root.userDatabase(), sql);
    const auto model = m_fixture->makeModel();
    QTRY_VERIFY(model->hasScanned());

    QList<Grant> grants = model->result().grants;
    grants.removeIf([&](const Grant &grant) { return grant.client != framecast; });
    QCOMPARE(grants.size(), 5);
    for (const Grant &grant : std::as_const(grants))
        QCOMPARE(grant.app, (AppIdentity{u"Framecast"_s, framecast, real}));
    const QList<AppGroup> groups = model->appGroups();
    const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                    [&](const AppGroup &each) { return each.id == framecast; });
    QVERIFY(group != groups.cend());
    QCOMPARE(group->path, real);
    QCOMPARE(model->otherBundlesDeclaring(*group), QStringList{planted});

    model->revealInFinder(grants.first());
    QCOMPARE(m_fixture->workspace.revealed, QStringList{real});
    model->moveToTrash(grants.first());
    QTRY_COMPARE(m_fixture->workspace.trashed, QStringList{real});
}

void tst_GrantActions::supportDetails()
{
    const auto model = m_fixture->makeModel();
    Grant grant = makeGrant(appId, std::nullopt, camera);
    grant.app.displayName = u"Example"_s;
    grant.permission = u"Camera"_s;
    grant.lastModified = u"2025-03-07 10:11:12"_s;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    model->setJournalEntries({{grant.journalKey(),
                               JournalEntry{grant.journalKey(), {}, JournalStatus::ReviewLater, now, now, now}}});
    model->copySupportDetails(grant);
    QCOMPARE(m_fixture->workspace.clipboard, u"App: Example\nIdentifier: com.example.app\nPermission: Camera\n"
                                             u"State: Allowed\nStatus: Review due\nModified: "_s + shortDate(grant.lastModified));
    QCOMPARE(model->actionMessage(), std::optional(u"Details copied for support."_s));
    QCOMPARE(model->selectedGrantID(), std::optional(grant.id()));

    grant.app.path = appPath;
    grant.lastModified.reset();
    grant.state = u"unknown(5)"_s;
    model->setJournalEntries({});
    QCOMPARE(model->supportDetails(grant), u"App: Example\nIdentifier: com.example.app\nPermission: Camera\n"
                                           u"State: Unknown(5)\nStatus: Unknown\nModified: \n"
                                           u"Location: /Applications/Example.app"_s);
}

void tst_GrantActions::settingsLinksFallBack_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QStringList>("tried");
    const QString pane = u"x-apple.systempreferences:com.apple.preference.security?"_s;
    QTest::addRow("audio capture") << u"kTCCServiceAudioCapture"_s
                                   << QStringList{pane + u"Privacy_ScreenCapture"_s, privacyPage,
                                                  u"System Settings.app"_s};
    QTest::addRow("outside the table") << u"kTCCServiceSomethingNew"_s
                                       << QStringList{privacyPage, privacyPage, u"System Settings.app"_s};
    QTest::addRow("notifications")
        << u"Notifications"_s
        << QStringList{u"x-apple.systempreferences:com.apple.Notifications-Settings.extension"_s, privacyPage,
                       privacyPage, u"System Settings.app"_s};
}

void tst_GrantActions::settingsLinksFallBack()
{
    QFETCH(QString, service);
    QFETCH(QStringList, tried);
    const auto model = m_fixture->makeModel();
    model->openPermissionSettings(service);
    QCOMPARE(urls(m_fixture->workspace.openedUrls), tried);
    QVERIFY(!model->actionMessage());
}

void tst_GrantActions::settingsLinkThatOpensStopsThere()
{
    m_fixture->workspace.openableSchemes = {u"x-apple.systempreferences"_s};
    const auto model = m_fixture->makeModel();
    model->openPermissionSettings(u"kTCCServiceAudioCapture"_s);
    model->openLoginItemsExtensions();
    model->openFullDiskAccessSettings();
    QCOMPARE(urls(m_fixture->workspace.openedUrls),
             (QStringList{u"x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"_s,
                          u"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"_s,
                          u"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"_s}));
}

void tst_GrantActions::productPageAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("address"); // empty: none
    QTest::addRow("coverage") << u"example.com"_s << u"coverage"_s
                              << u"https://example.com/app-store.html#coverage"_s;
    QTest::addRow("privacy") << u"www.example.com"_s << u"privacy"_s
                             << u"https://www.example.com/app-store.html#privacy"_s;
    QTest::addRow("no host") << QString() << u"coverage"_s << QString();
    QTest::addRow("host with a path") << u"example.com/evil"_s << u"coverage"_s << QString();
    QTest::addRow("host with a blank") << u"exa mple.com"_s << u"coverage"_s << QString();
}

void tst_GrantActions::productPageAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, fragment);
    QFETCH(QString, address);
    const std::optional<QUrl> page = ProductSite::appStorePage(fragment, host);
    QCOMPARE(page ? page->toString() : QString(), address);
}

void tst_GrantActions::productPageOpensInTheBrowser()
{
    const auto model = m_fixture->makeModel();
    model->openProductPage(u"coverage"_s);
    const std::optional<QUrl> expected = ProductSite::appStorePage(u"coverage"_s);
    QCOMPARE(m_fixture->workspace.openedUrls, expected ? QList<QUrl>{*expected} : QList<QUrl>{});
    QVERIFY(!model->actionMessage());
}

void tst_GrantActions::supportMailAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mail"); // empty: none
    QTest::addRow("address") << u"help@example.com"_s << u"mailto:help@example.com?subject=Tessivo%20Support"_s;
    QTest::addRow("none") << QString() << QString();
    QTest::addRow("with a blank") << u"help @example.com"_s << QString();
    // A query in the setting stays part of the address: it adds no recipient and no subject.
    QTest::addRow("with a query of its own")
        << u"help@example.com?cc=other@example.com"_s
        << u"mailto:help@example.com%3Fcc=other@example.com?subject=Tessivo%20Support"_s;
}

void tst_GrantActions::supportMailAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, mail);
    const std::optional<QUrl> url = ProductSite::supportMail(address);
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), mail);
}

void tst_GrantActions::supportMailOpensOnceWithoutFallback()
{
    QVERIFY(ProductSite::supportMail());
    // Nothing can open it here: it is tried once, and nothing else is opened or reported.
    const auto model = m_fixture->makeModel();
    model->openSupportMail();
    QCOMPARE(m_fixture->workspace.openedUrls, QList<QUrl>{*ProductSite::supportMail()});
    QCOMPARE(m_fixture->workspace.openedUrls[0].toString(QUrl::FullyEncoded),
             u"mailto:"_s + ProductSite::configuredSupportAddress() + u"?subject=Tessivo%20Support"_s);
    QVERIFY(!model->actionMessage());
}

QTEST_GUILESS_MAIN(tst_GrantActions)
#include "tst_GrantActions.moc"
