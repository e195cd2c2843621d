// The Permissions page on the demo root: every permission its apps hold is listed under its risk band, and
// an app row of a permission leads to that app on the Apps page.

#include "FakeCodeSigning.h"
#include "model/FakeServices.h"
#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionGroupRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/frame/ContentArea.h"
#include "views/frame/ContentView.h"
#include "views/support/DemoRoot.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>

using namespace Qt::StringLiterals;

namespace {

const QString home = u"/Users/demo"_s;

/// A model on the demo root with stand-ins for the desktop's services, and the window's content on it.
struct DemoScene
{
    SystemRoot root;
    MemoryUserDefaults defaults;
    FakeSoftwareUpdater updater;
    FakeUserNotifications notifications;
    SystemProcessRunner processRunner{root};
    RegisteredApplications locator{root};
    FakeCodeSigning signing;
    FakeWorkspace workspace;
    QTemporaryDir dataFolder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ContentView> view;

    explicit DemoScene(const QString &rootPath) : root(rootPath, home)
    {
        defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
        model = std::make_unique<AppModel>(AppModel::Services{defaults, root, updater, notifications, processRunner,
                                                              dataFolder.path(), locator, signing, workspace});
        view = std::make_unique<ContentView>(*model);
        view->resize(1280, 820);
        view->show();
        QApplication::setActiveWindow(view.get());
    }

    ~DemoScene()
    {
        view.reset();
        model.reset();
    }

    template <typename T> [[nodiscard]] T *visible() const { return visibleIn<T>(view.get()); }

    void refresh() const
    {
        view->refresh();
        QCoreApplication::processEvents();
    }

    /// The permission names of the list under each section title, in order.
    [[nodiscard]] std::map<QString, QStringList> listedByBand() const
    {
        std::map<QString, QStringList> listed;
        QListWidget *list = visible<PermissionListPane>()->list();
        QString band;
        for (int index = 0; index < list->count(); ++index) {
            QWidget *shown = list->itemWidget(list->item(index));
            if (auto *row = qobject_cast<PermissionGroupRow *>(shown))
                listed[band].append(row->group().displayName);
            else if (auto *label = qobject_cast<QLabel *>(shown); label && label->text() != u"None"_s)
                band = label->text();
        }
        return listed;
    }
};

} // namespace

class tst_PermissionsOnDemoRoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyPermissionUnderItsBand_data();
    void everyPermissionUnderItsBand();
    void appLinkLandsOnTheApp();

private:
    QTemporaryDir m_dir;
    QString m_rootPath;
};

void tst_PermissionsOnDemoRoot::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_rootPath = m_dir.filePath(u"root"_s);
    const std::optional<QString> error = ViewsTest::makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), m_rootPath);
    QVERIFY2(!error, qPrintable(error.value_or(QString())));
}

void tst_PermissionsOnDemoRoot::everyPermissionUnderItsBand_data()
{
    QTest::addColumn<bool>("showAll");
    QTest::addRow("everyday permissions") << false;
    QTest::addRow("all permissions") << true;
}

void tst_PermissionsOnDemoRoot::everyPermissionUnderItsBand()
{
    QFETCH(bool, showAll);
    DemoScene scene(m_rootPath);
    QTRY_VERIFY_WITH_TIMEOUT(scene.model->hasScanned(), 60'000);
    scene.model->setShowAllPermissions(showAll);
    scene.model->setIsFullView(true);
    scene.model->setViewMode(SidebarItem::permissions);
    scene.refresh();
    QVERIFY(scene.visible<PermissionListPane>());

    // What the demo's databases and files hold, granted, as the page is asked to show it.
    std::map<QString, QStringList> expected;
    for (const Grant &grant : scene.model->result().grants) {
        if (!grant.isGranted() || (!showAll && !grant.isEverydayPermission()))
            continue;
        QStringList &names = expected[PermissionListPane::sectionTitle(grant.riskBand())];
        if (!names.contains(grant.permission))
            names.append(grant.permission);
    }
    QVERIFY(expected.size() >= 3);
    std::map<QString, QStringList> listed = scene.listedByBand();
    for (auto &[band, names] : expected) {
        QStringList shown = listed[band];
        names.sort();
        shown.sort();
        QCOMPARE(shown, names);
    }
    for (const auto &[band, names] : listed) {
        if (!names.isEmpty())
            QVERIFY2(expected.count(band), qPrintable(band));
    }
}

void tst_PermissionsOnDemoRoot::appLinkLandsOnTheApp()
{
    DemoScene scene(m_rootPath);
    QTRY_VERIFY_WITH_TIMEOUT(scene.model->hasScanned(), 60'000);
    scene.model->openDestination(SidebarItem::permissions, SidebarItem::global);
    scene.refresh();
    PermissionListPane *list = scene.visible<PermissionListPane>();
    QVERIFY(list);

    // Choose Camera in the list, then Parley among its apps, with the pointer.
    QListWidgetItem *cameraItem = nullptr;
    for (int index = 0; index < list->list()->count(); ++index) {
        auto *row = qobject_cast<PermissionGroupRow *>(list->list()->itemWidget(list->list()->item(index)));
        if (row && row->group().id == u"kTCCServiceCamera"_s)
            cameraItem = list->list()->item(index);
    }
    QVERIFY(cameraItem);
    list->list()->scrollToItem(cameraItem);
    QVERIFY(ViewDriver::click(list->list()->viewport(), list->list()->visualItemRect(cameraItem).center()));
    scene.refresh();
    PermissionDetailPane *detail = scene.visible<PermissionDetailPane>();
    QCOMPARE(detail->shownService(), std::optional<QString>(u"kTCCServiceCamera"_s));
    AppLinkRow *parley = nullptr;
    for (AppLinkRow *row : detail->rows()) {
        if (row->grant().app.bestDisplayName() == u"Parley"_s)
            parley = row;
    }
    QVERIFY(parley);
    const QPushButton *button = parley->disableButton()->isVisible() ? parley->disableButton()
                                                                     : parley->removeInSettingsButton();
    QVERIFY(ViewDriver::click(parley, QPoint(button->geometry().left() - 6, parley->height() / 2)));

    QCOMPARE(scene.model->viewMode(), SidebarItem::apps);
    QCOMPARE(scene.model->selectedAppKey(), std::optional<QString>(u"com.parleyhq.mac"_s));
    scene.refresh();
    QTRY_VERIFY(!scene.visible<PermissionDetailPane>());
    const std::optional<AppGroup> shown = ContentArea::detailAppGroup(*scene.model);
    QVERIFY(shown);
    QCOMPARE(shown->name, u"Parley"_s);
}

TESSIVO_VIEWS_TEST_MAIN(tst_PermissionsOnDemoRoot)
#include "tst_PermissionsOnDemoRoot.moc"
