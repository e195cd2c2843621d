// Trust on the demo root, end to end: apps trusted and fully trusted in the application's window stay so
// after a restart (the settings in the file the application keeps them in), and when they gain a
// permission, the fully trusted app stays trusted and is not announced, while the others are announced
// over a session bus and the merely trusted one is no longer trusted.

#include "FixtureRoot.h"
#include "SessionBusStandIns.h"
#include "StoredSettings.h"

#include "views/browse/AppGroupList.h"
#include "views/components/ToggleSwitch.h"
#include "views/frame/ActionBar.h"
#include "views/frame/SidebarView.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"
#include "views/trusted/FullyTrustAppPicker.h"
#include "views/trusted/FullyTrustedSection.h"
#include "views/trusted/TrustedPane.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const auto meetly = u"com.meetly.desktop"_s;
const auto parley = u"com.parleyhq.mac"_s;
const auto notewise = u"com.notewise.mac"_s;
const auto notifyLabel = u"Notify me when an app gains a permission"_s;

/// The application with the pages and sheets this test goes through.
struct Application : DemoApplication
{
    using DemoApplication::DemoApplication;

    /// Starts it and waits for its first scan.
    [[nodiscard]] bool startAndScan()
    {
        start();
        return QTest::qWaitFor([this] { return model->hasScanned(); }, 60'000);
    }
    /// "Settings…" from the menu.
    [[nodiscard]] SettingsView *openSettings() const
    {
        QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
        if (!QTest::qWaitFor([this] { return visible<SettingsView>() != nullptr; }))
            return nullptr;
        return visible<SettingsView>();
    }
    /// The full workspace through the overview's link, then `page` through its sidebar row.
    [[nodiscard]] bool openInFullView(SidebarItem page) const
    {
        if (!model->isFullView()) {
            const auto link = [this] { return ViewDriver::button(window.get(), u"Open Full View"_s); };
            if (!QTest::qWaitFor([&link] { return link() != nullptr; }) || !ViewDriver::clickInView(link()))
                return false;
        }
        if (!QTest::qWaitFor([this] { return visible<SidebarView>() != nullptr; }))
            return false;
        // The rows draw in the list, which takes the click.
        QListWidget *list = visible<SidebarView>()->list();
        const QWidget *row = visible<SidebarView>()->row(page);
        if (!row || !ViewDriver::click(list->viewport(), row->geometry().center()))
            return false;
        return QTest::qWaitFor([this, page] { return model->viewMode() == page; });
    }
    /// The list of app rows on screen.
    [[nodiscard]] AppGroupList *appList() const { return visible<AppGroupList>(); }
    /// Right-clicks the row of `appKey` in the app list on screen and chooses `item` in its menu.
    [[nodiscard]] bool chooseInMenu(const QString &appKey, const QString &item) const
    {
        AppGroupList *list = appList();
        return list && ViewDriver::chooseInContextMenu(list->viewport(), list->rowRect(appKey).center(), item);
    }
    /// "Advanced Settings…" on the Settings page.
    [[nodiscard]] AdvancedSettingsView *openAdvanced() const
    {
        SettingsView *page = visible<SettingsView>();
        if (!page || !ViewDriver::clickInView(ViewDriver::button(page, u"Advanced Settings…"_s)))
            return nullptr;
        if (!QTest::qWaitFor([] { return qobject_cast<AdvancedSettingsView *>(ViewDriver::activeModal()); }))
            return nullptr;
        return qobject_cast<AdvancedSettingsView *>(ViewDriver::activeModal());
    }
    [[nodiscard]] ToggleSwitch *toggle(const QString &label) const
    {
        for (ToggleSwitch *candidate : window->findChildren<ToggleSwitch *>()) {
            if (candidate->isVisible() && candidate->text() == label)
                return candidate;
        }
        return nullptr;
    }
    /// A value of the settings file, read afresh.
    [[nodiscard]] QVariant stored(const QString &key) const
    {
        return storedDefaults(root.localPath(DemoRoot::home + u"/Library/Preferences/Tessivo.ini"_s))
            .value(key);
    }
};

} // namespace

class tst_TrustOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void trustSurvivesARestartAndFullyTrustedAppsAreNotAnnounced();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    DemoRoot m_root;
};

void tst_TrustOnDemoRoot::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not available");
    QVERIFY(m_root.make());
}

void tst_TrustOnDemoRoot::trustSurvivesARestartAndFullyTrustedAppsAreNotAnnounced()
{
    NotificationServiceStandIn service;
    QDBusConnection server = service.serveOn(m_bus->address(), u"service"_s);
    {
        Application app(m_root.path, m_root.anchor, QDBusConnection::connectToBus(m_bus->address(), u"first"_s));
        app.defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
        QVERIFY(app.startAndScan());

        // Parley trusted with its current permissions from its right-click menu on the Apps page.
        QVERIFY(app.openInFullView(SidebarItem::apps));
        QVERIFY(app.appList());
        QTRY_VERIFY(app.appList()->keys().contains(parley));
        QVERIFY(app.chooseInMenu(parley, u"Mark as Trusted"_s));
        QTRY_VERIFY(app.model->isTrusted(parley));
        QTRY_VERIFY(app.appList()->row(parley)->isTrusted);

        // New-grant notifications on, then Meetly fully trusted through the picker of the advanced settings.
        QVERIFY(app.openSettings());
        ToggleSwitch *notify = app.toggle(notifyLabel);
        QVERIFY(notify);
        QVERIFY(ViewDriver::clickInView(notify, notify->switchRect().center()));
        QVERIFY(app.model->notifyOnNewGrants());
        AdvancedSettingsView *sheet = app.openAdvanced();
        QVERIFY(sheet);
        auto *section = sheet->findChild<FullyTrustedSection *>();
        QVERIFY(section);
        QVERIFY(ViewDriver::clickInView(section->addButton()));
        QTRY_VERIFY(section->picker() && section->picker()->isVisible());
        FullyTrustCandidateRow *meetlyRow = nullptr;
        for (FullyTrustCandidateRow *row : section->picker()->rows()) {
            if (row->key() == meetly)
                meetlyRow = row;
        }
        QVERIFY(meetlyRow);
        QVERIFY(ViewDriver::clickInView(meetlyRow));
        QTRY_COMPARE(section->listedKeys(), QStringList{meetly});
        QTest::keyClick(section->picker()->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!section->showPicker());
        QVERIFY(ViewDriver::press(sheet, u"Done"_s));
        QTRY_VERIFY(!ViewDriver::activeModal());

        QCOMPARE(app.stored(AppModel::fullyTrustedAppsKey()).toStringList(), QStringList{meetly});
        QCOMPARE(QJsonDocument::fromJson(app.stored(AppModel::trustedAppsKey()).toByteArray()).object().keys(),
                 QStringList{parley});
        QVERIFY(app.stored(AppModel::notifyOnNewGrantsKey()).toBool());
    }
    QDBusConnection::disconnectFromBus(u"first"_s);

    // After a restart: the same trust, from the settings file alone.
    Application app(m_root.path, m_root.anchor, QDBusConnection::connectToBus(m_bus->address(), u"second"_s));
    QVERIFY(app.startAndScan());
    QCOMPARE(app.model->fullyTrustedAppKeys(), QSet<QString>{meetly});
    QVERIFY(app.model->isTrusted(parley));
    QVERIFY(app.model->notifyOnNewGrants());
    QVERIFY(service.calls.isEmpty());
    QVERIFY(app.openInFullView(SidebarItem::trusted));
    QVERIFY(app.visible<TrustedPane>());
    QTRY_COMPARE(app.appList()->keys(), (QStringList{meetly, parley}));

    // Meetly, Notewise and Parley each gain the Desktop folder; only the two not fully trusted are announced.
    const QString database = app.root.localPath(DemoRoot::home +
                                                u"/Library/Application Support/com.apple.TCC/TCC.db"_s);
    QString rows;
    for (const QString &client : {meetly, notewise, parley})
        rows += tccInsert({u"kTCCServiceSystemPolicyDesktopFolder"_s, client});
    execSqlOnFile(database, rows);
    auto *actionBar = app.visible<ActionBar>();
    QVERIFY(actionBar);
    // Enabled once the start-up's app check is done.
    QTRY_VERIFY_WITH_TIMEOUT(actionBar->refreshButton()->isEnabled(), 60'000);
    QSignalSpy applied(app.model.get(), &AppModel::scanApplied);
    QVERIFY(ViewDriver::click(actionBar->refreshButton()));
    // The scan may have come back within the click's own events.
    QTRY_VERIFY_WITH_TIMEOUT(!applied.isEmpty(), 30'000);
    // Posted in scan order (by app name) on one connection: once Parley's is in, any for Meetly would be too.
    QTRY_VERIFY_WITH_TIMEOUT(!service.calls.isEmpty() && service.calls.last().body.startsWith(u"Parley"_s),
                             30'000);
    QStringList bodies;
    for (const NotificationServiceStandIn::Call &call : std::as_const(service.calls))
        bodies.append(call.body);
    QCOMPARE(bodies, (QStringList{u"Notewise was granted Desktop Folder."_s, u"Parley was granted Desktop Folder."_s}));
    // Parley's trust lapsed with the new permission; Meetly stays trusted whatever it gains.
    QTRY_COMPARE(app.appList()->keys(), QStringList{meetly});
    QVERIFY(app.model->isTrusted(meetly));
    QVERIFY(!app.model->isTrusted(parley));
    QDBusConnection::disconnectFromBus(u"second"_s);
    QDBusConnection::disconnectFromBus(u"service"_s);
}

TESSIVO_VIEWS_TEST_MAIN(tst_TrustOnDemoRoot)
#include "tst_TrustOnDemoRoot.moc"
