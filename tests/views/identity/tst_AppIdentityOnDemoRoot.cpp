// The App Identity page on the demo root, with the real signature checks: every demo app in the group its
// signature puts it in; "Recognize" kept in the settings file across a restart; "Show in Finder" through
// the desktop's file manager selects the app and never opens it.

#include "app/UserSettings.h"
#include "model/AppModel.h"
#include "model/FakeServices.h"
#include "platform/MachOCodeSigning.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SearchField.h"
#include "views/frame/ContentView.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentityFindingGroup.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/identity/SecurityAppRow.h"
#include "views/identity/SecurityAppRowList.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "IdentityTestSupport.h"
#include "SessionBusStandIns.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;
using Section = SecurityCheckupView::Section;

namespace {

const QString home = u"/Users/demo"_s;

/// The demo root written into a temporary folder, with the fingerprint of the root that signed its apps.
struct DemoRoot
{
    QTemporaryDir dir;
    QString path = dir.filePath(u"root"_s);
    QString anchor;
    QString error;

    DemoRoot()
    {
        QProcess tool;
        tool.start(QString::fromUtf8(MAKE_DEMO_ROOT), {path});
        if (!tool.waitForFinished(120'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            error = QString::fromLocal8Bit(tool.readAllStandardError());
            return;
        }
        QFile file(dir.filePath(u"root.anchor"_s));
        if (file.open(QIODevice::ReadOnly))
            anchor = QString::fromLatin1(file.readAll()).trimmed();
    }
};

/// The model and the window on the demo root as the application assembles them, with the settings in the
/// root's own settings file and the real signature checks; one lifetime of the program.
struct Application
{
    SystemRoot root;
    std::unique_ptr<UserDefaults> defaults;
    FakeSoftwareUpdater updater;
    FakeUserNotifications notifications;
    SystemProcessRunner processRunner;
    MachOCodeSigning codeSigning;
    RegisteredApplications locator;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> view;

    Application(const DemoRoot &demo, Workspace &workspace)
        : root(demo.path, home), defaults(userDefaultsFor(root)), processRunner(root),
          codeSigning(root, {demo.anchor}), locator(root)
    {
        defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
        model = std::make_unique<AppModel>(AppModel::Services{*defaults, root, updater, notifications, processRunner,
                                                              dataFolderFor(root), locator, codeSigning, workspace});
        view = std::make_unique<ContentView>(*model);
        view->resize(1280, 820);
        view->show();
        QApplication::setActiveWindow(view.get());
    }
    ~Application()
    {
        view.reset();
        model.reset();
    }

    /// Waits for the first scans (the window shows its reading screen until the permission scan is in)
    /// and shows the page in the full workspace. The extension inventory is waited for too: it comes in
    /// after the grants, and its change would otherwise refresh the page again under the test's next step.
    [[nodiscard]] SecurityCheckupView *openPage() const
    {
        const auto scanned = [this] {
            return model->hasScanned() && model->hasScannedApps() && !model->isScanning() &&
                   !model->isScanningApps() && !model->isTakingExtensionInventory();
        };
        if (!QTest::qWaitFor(scanned, 60'000))
            return nullptr;
        model->setIsFullView(true);
        model->setViewMode(SidebarItem::securityCheckup);
        refresh();
        for (SecurityCheckupView *page : view->findChildren<SecurityCheckupView *>()) {
            if (page->isVisible())
                return page;
        }
        return nullptr;
    }
    void refresh() const
    {
        view->refresh();
        QCoreApplication::processEvents();
    }
};

/// Stands in for the desktop's file manager service (org.freedesktop.FileManager1); records what it is
/// asked to show. Lives on a thread of its own, so it answers while the caller waits.
class FileManagerStandIn final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shownItems() const
    {
        QMutexLocker locker(&m_mutex);
        return m_shown;
    }

public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &)
    {
        QMutexLocker locker(&m_mutex);
        m_shown.append(uris);
    }
    Q_SCRIPTABLE void ShowFolders(const QStringList &uris, const QString &)
    {
        QMutexLocker locker(&m_mutex);
        for (const QString &uri : uris)
            m_shown.append(u"folder "_s + uri);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_shown;
};

/// A thread that is ended with the object, also when a test returns early.
struct ServingThread : QThread
{
    ~ServingThread() override
    {
        quit();
        wait();
    }
};

/// Records every local file or folder the desktop is asked to open.
class OpenedFiles final : public QObject
{
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class tst_AppIdentityOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void demoAppsInTheirSignaturesGroups_data();
    void demoAppsInTheirSignaturesGroups();
    void recognizedAppStaysRecognizedAfterARestart();
    void showInFinderSelectsTheAppAndNeverOpensIt();
    void showInFinderWithoutAFileManagerOpensTheFolder();

private:
    std::unique_ptr<DemoRoot> m_shared;
    FakeWorkspace m_workspace;
    std::unique_ptr<Application> m_app;
    SecurityCheckupView *m_page = nullptr;
};

void tst_AppIdentityOnDemoRoot::initTestCase()
{
    m_shared = std::make_unique<DemoRoot>();
    QVERIFY2(!m_shared->anchor.isEmpty(), qPrintable(m_shared->error));
    m_app = std::make_unique<Application>(*m_shared, m_workspace);
    m_page = m_app->openPage();
    QVERIFY(m_page);
    // Every section open, nothing narrowed.
    ViewDriver::type(m_page->searchField()->lineEdit(), u" "_s);
    m_app->refresh();
    QCOMPARE(m_page->badge()->spec().text, u"4 apps need review"_s);
    QCOMPARE(m_page->sectionHeader(Section::identified)->title(), u"Identified (11)"_s);
    QVERIFY(!m_page->sectionHeader(Section::unavailable)->isVisible());
    QVERIFY(!m_page->sectionHeader(Section::recognized)->isVisible());
    QCOMPARE(appNames(m_page->unidentifiedCard()->rows()->rows()),
             (QStringList{u"Clipstack"_s, u"Quillpad"_s, u"Shellbox"_s}));
    QCOMPARE(appNames(m_page->unverifiableCard()->rows()->rows()), QStringList{u"Meetly"_s});
}

void tst_AppIdentityOnDemoRoot::cleanupTestCase()
{
    m_page = nullptr;
    m_app.reset();
}

void tst_AppIdentityOnDemoRoot::demoAppsInTheirSignaturesGroups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("signerLine");
    QTest::addColumn<QString>("button");

    const QString unidentified = u"Developer not identified"_s;
    const QString unverifiable = u"Signature couldn't be verified"_s;
    const QString identified = u"Identified"_s;
    QTest::addRow("Apple") << u"Disk Helper"_s << identified << u"Apple"_s << QString();
    QTest::addRow("Developer ID") << u"Driftwood Browser"_s << identified << u"Driftwood Software Ltd"_s
                                  << QString();
    QTest::addRow("Developer ID, home folder") << u"Loopback Synth"_s << identified << u"Loopback Audio GmbH"_s
                                               << QString();
    QTest::addRow("App Store") << u"Parley"_s << identified << u"Mac App Store"_s << QString();
    QTest::addRow("TestFlight") << u"Notewise"_s << identified << u"TestFlight Beta"_s << QString();
    QTest::addRow("other signer") << u"Shellbox"_s << unidentified << u"Shellbox Project Code Signing"_s
                                  << u"Recognize"_s;
    QTest::addRow("unsigned") << u"Quillpad"_s << unidentified << u"No code signature"_s << u"Recognize"_s;
    QTest::addRow("ad hoc") << u"Clipstack"_s << unidentified << u"No code signature"_s << u"Recognize"_s;
    QTest::addRow("broken") << u"Meetly"_s << unverifiable << u"Signature couldn't be verified"_s
                            << u"Recognize"_s;
}

void tst_AppIdentityOnDemoRoot::demoAppsInTheirSignaturesGroups()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, signerLine);
    QFETCH(QString, button);

    QVERIFY(m_page);
    SecurityAppRow *row = visibleRow(m_page, name);
    QVERIFY(row);
    QString shownIn;
    if (m_page->unidentifiedCard()->isAncestorOf(row))
        shownIn = m_page->unidentifiedCard()->finding().title;
    else if (m_page->unverifiableCard()->isAncestorOf(row))
        shownIn = m_page->unverifiableCard()->finding().title;
    else if (m_page->sectionRows(Section::identified)->isAncestorOf(row))
        shownIn = u"Identified"_s;
    QCOMPARE(shownIn, group);
    QCOMPARE(row->signerLabel()->text(), signerLine);
    QCOMPARE(row->actionButton()->isVisible() ? row->actionButton()->text() : QString(), button);
}

void tst_AppIdentityOnDemoRoot::recognizedAppStaysRecognizedAfterARestart()
{
    DemoRoot demo;
    QVERIFY2(!demo.anchor.isEmpty(), qPrintable(demo.error));
    FakeWorkspace workspace;
    QString key;
    {
        Application first(demo, workspace);
        SecurityCheckupView *page = first.openPage();
        QVERIFY(page);
        SecurityAppRow *quillpad = visibleRow(page, u"Quillpad"_s);
        QVERIFY(quillpad);
        key = quillpad->app().securityKey().value_or(QString());
        QVERIFY(key.startsWith(u"org.quillpad.editor|executable:"_s));
        QVERIFY(ViewDriver::clickInView(quillpad->actionButton()));
        first.refresh();
        QCOMPARE(page->sectionHeader(Section::recognized)->title(), u"Recognized by you (1)"_s);
        QCOMPARE(page->badge()->spec().text, u"3 apps need review"_s);
        QCOMPARE(appNames(page->unidentifiedCard()->rows()->rows()), (QStringList{u"Clipstack"_s, u"Shellbox"_s}));
    }
    // Written to the settings file of the root's home, as the next start reads it.
    const QString settingsFile = demo.path + home + u"/Library/Preferences/Tessivo.ini"_s;
    QVERIFY(QFile::exists(settingsFile));
    QCOMPARE(SettingsUserDefaults(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat))
                 .value(AppModel::securityTrustedAppsKey())
                 .toStringList(),
             QStringList{key});

    Application second(demo, workspace);
    QCOMPARE(second.model->securityTrustedApps(), QSet<QString>{key});
    SecurityCheckupView *page = second.openPage();
    QVERIFY(page);
    QCOMPARE(page->badge()->spec().text, u"3 apps need review"_s);
    IdentityDisclosureLabel *recognized = page->sectionHeader(Section::recognized);
    QCOMPARE(recognized->title(), u"Recognized by you (1)"_s);
    QVERIFY(ViewDriver::clickInView(recognized));
    QTRY_VERIFY(!page->isAnimating(Section::recognized));
    QCOMPARE(appNames(page->sectionRows(Section::recognized)->rows()), QStringList{u"Quillpad"_s});
    QCOMPARE(visibleRow(page, u"Quillpad"_s)->actionButton()->text(), u"Unmark"_s);
}

void tst_AppIdentityOnDemoRoot::showInFinderSelectsTheAppAndNeverOpensIt()
{
    PrivateSessionBus bus;
    if (bus.address().isEmpty())
        QSKIP("dbus-daemon is not available");
    FileManagerStandIn fileManager;
    ServingThread serving;
    fileManager.moveToThread(&serving);
    serving.start();
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), u"file-manager"_s);
    QVERIFY(server.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                  QDBusConnection::ExportScriptableSlots));
    QVERIFY(server.registerService(u"org.freedesktop.FileManager1"_s));

    DemoRoot demo;
    QVERIFY2(!demo.anchor.isEmpty(), qPrintable(demo.error));
    OpenedFiles opened;
    {
        DesktopWorkspace desktop(SystemRoot(demo.path, home),
                                 QDBusConnection::connectToBus(bus.address(), u"tessivo"_s));
        Application app(demo, desktop);
        SecurityCheckupView *page = app.openPage();
        QVERIFY(page);
        // From the broken app's menu, and from the button of a broken app without an identity.
        SecurityAppRow *meetly = visibleRow(page, u"Meetly"_s);
        QVERIFY(meetly);
        const std::unique_ptr<QMenu> menu = buildContextMenu(meetly);
        QAction *reveal = menuItem(*menu, u"Show in Finder"_s);
        QVERIFY(reveal);
        reveal->trigger();
        // The model holds the app without an identity, so the page shows it as it shows any scanned value
        // and a later refresh keeps it.
        QList<InstalledApp> apps = app.model->installedApps();
        const auto broken =
            std::find_if(apps.begin(), apps.end(), [path = meetly->app().path](const InstalledApp &listed) {
                return listed.path == path;
            });
        QVERIFY(broken != apps.end());
        broken->signature.identityFingerprint.reset();
        app.model->setInstalledApps(apps);
        app.refresh();
        meetly = visibleRow(page, u"Meetly"_s);
        QVERIFY(meetly);
        QCOMPARE(meetly->action(), SecurityAppRow::Action::showInFinder);
        QVERIFY(ViewDriver::clickInView(meetly->actionButton()));
        // The click revealed the app and recognized nothing.
        QVERIFY(app.model->securityTrustedApps().isEmpty());
    }
    serving.quit();
    serving.wait();
    server.unregisterService(u"org.freedesktop.FileManager1"_s);
    QDBusConnection::disconnectFromBus(u"file-manager"_s);
    QDBusConnection::disconnectFromBus(u"tessivo"_s);

    const QString item = QUrl::fromLocalFile(demo.path + u"/Applications/Meetly.app"_s).toString();
    QCOMPARE(fileManager.shownItems(), (QStringList{item, item}));
    QVERIFY(opened.urls.isEmpty());
}

void tst_AppIdentityOnDemoRoot::showInFinderWithoutAFileManagerOpensTheFolder()
{
    DemoRoot demo;
    QVERIFY2(!demo.anchor.isEmpty(), qPrintable(demo.error));
    OpenedFiles opened;
    DesktopWorkspace desktop(SystemRoot(demo.path, home), QDBusConnection(u"tst-no-bus"_s));
    Application app(demo, desktop);
    SecurityCheckupView *page = app.openPage();
    QVERIFY(page);
    SecurityAppRow *quillpad = visibleRow(page, u"Quillpad"_s);
    QVERIFY(quillpad);
    const std::unique_ptr<QMenu> menu = buildContextMenu(quillpad);
    QAction *reveal = menuItem(*menu, u"Show in Finder"_s);
    QVERIFY(reveal);
    reveal->trigger();
    // The folder that holds the app, never the app itself.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(demo.path + home + u"/Applications"_s)});
}

TESSIVO_VIEWS_TEST_MAIN(tst_AppIdentityOnDemoRoot)

#include "tst_AppIdentityOnDemoRoot.moc"
