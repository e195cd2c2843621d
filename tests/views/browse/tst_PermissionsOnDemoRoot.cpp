// The Permissions page on the demo root: every permission its apps hold is listed under its risk band, and
// an app row of a permission leads to that app on the Apps page.

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionGroupRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/components/ElidedLabel.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/ContentView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <map>

using namespace Qt::StringLiterals;

namespace {

/// The application on the demo root, its first scan in, its window on the Permissions page.
struct DemoScene : DemoApplication
{
    // The onboarding flag is written to defaults before start(), so the application already reads
    // onboarding as completed when it starts; moving it after start() would change what the
    // started window sees.
    explicit DemoScene(const DemoRoot &demo) : DemoApplication(demo.path, demo.anchor)
    {
        defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
        start();
    }

    // Returns false if the first scan does not finish within 60 seconds, or if no
    // PermissionListPane is visible afterwards, so callers wrap it in QVERIFY. The fullView path
    // switches to full view and then sets the Permissions mode; the other path opens the
    // Permissions destination with global scope through openDestination.
    [[nodiscard]] bool openPermissions(bool fullView) const
    {
        if (!QTest::qWaitFor([this] { return model->hasScanned(); }, 60'000))
            return false;
        if (fullView) {
            model->setIsFullView(true);
            model->setViewMode(SidebarItem::permissions);
        } else {
            model->openDestination(SidebarItem::permissions, SidebarItem::global);
        }
        // Refreshing and processing events first lets visible<PermissionListPane>() find the pane
        // built for the new mode.
        refresh();
        return visible<PermissionListPane>() != nullptr;
    }

    // The content view is refreshed, then pending events are run, so the widget changes from a
    // model change are in place before the test inspects them.
    void refresh() const
    {
        window->contentView()->refresh();
        QCoreApplication::processEvents();
    }

    /// The permission names of the list under each section title, in order.
    [[nodiscard]] std::map<QString, QStringList> listedByBand() const
    {
        // Walks the list items in order: a QLabel sets the current band and a PermissionGroupRow
        // is added under it. A label reading "None" is skipped and leaves the band unchanged. For
        // example, the items label "High", Camera, label "None", Mic give {"High": [Camera, Mic]}.
        // Rows before any label go under the empty key.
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
    void appNamesShowInFull();

private:
    // Made once in initTestCase and shared; each test builds a fresh DemoScene from it.
    DemoRoot m_demo;
};

void tst_PermissionsOnDemoRoot::initTestCase()
{
    // Every test depends on the demo root, so a failed make() stops the run here.
    QVERIFY(m_demo.make());
}

void tst_PermissionsOnDemoRoot::everyPermissionUnderItsBand_data()
{
    // false limits the page to everyday permissions; true lists all of them.
    QTest::addColumn<bool>("showAll");
    QTest::addRow("everyday permissions") << false;
    QTest::addRow("all permissions") << true;
}

void tst_PermissionsOnDemoRoot::everyPermissionUnderItsBand()
{
    QFETCH(bool, showAll);
    DemoScene scene(m_demo);
    // Set before the page opens, so the first listing already uses the setting.
    scene.model->setShowAllPermissions(showAll);
    QVERIFY(scene.openPermissions(true));

    // What the demo's databases and files hold, granted, as the page is asked to show it.
    std::map<QString, QStringList> expected;
    // Only granted grants are kept, and only everyday ones when showAll is false. They are keyed
    // by the section title of their risk band, and each name is added once, even when several apps
    // hold the same permission.
    for (const Grant &grant : scene.model->result().grants) {
        if (!grant.isGranted() || (!showAll && !grant.isEverydayPermission()))
            continue;
        QStringList &names = expected[PermissionListPane::sectionTitle(grant.riskBand())];
        if (!names.contains(grant.permission))
            names.append(grant.permission);
    }
    // At least three bands must hold expected permissions.
    QVERIFY(expected.size() >= 3);
    std::map<QString, QStringList> listed = scene.listedByBand();
    // Both sides are sorted, so order within a band is not checked. A band missing from the page
    // reads as an empty list through operator[] and fails the comparison.
    for (auto &[band, names] : expected) {
        QStringList shown = listed[band];
        names.sort();
        shown.sort();
        QCOMPARE(shown, names);
    }
    // The reverse check catches a listed section with names that the grants do not expect; the
    // band title is printed on failure.
    for (const auto &[band, names] : listed) {
        if (!names.isEmpty())
            QVERIFY2(expected.count(band), qPrintable(band));
    }
}

void tst_PermissionsOnDemoRoot::appLinkLandsOnTheApp()
{
    DemoScene scene(m_demo);
    QVERIFY(scene.openPermissions(false));
    PermissionListPane *list = scene.visible<PermissionListPane>();

    // Choose Camera in the list, then Parley among its apps, with the pointer.
    QListWidgetItem *cameraItem = nullptr;
    // The Camera row is found by its group id; if several rows match, the last one wins.
    for (int index = 0; index < list->list()->count(); ++index) {
        auto *row = qobject_cast<PermissionGroupRow *>(list->list()->itemWidget(list->list()->item(index)));
        if (row && row->group().id == u"kTCCServiceCamera"_s)
            cameraItem = list->list()->item(index);
    }
    QVERIFY(cameraItem);
    // Scrolling first puts the row's visual rect inside the viewport, so the click lands on it.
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
    const QPushButton *button =
        parley->disableButton()->isVisible() ? parley->disableButton() : parley->removeInSettingsButton();
    // The click goes 6 px left of whichever action button is visible, at mid-height. It hits the
    // row itself rather than the button, so it follows the app link instead of disabling or
    // removing the grant.
    QVERIFY(ViewDriver::click(parley, QPoint(button->geometry().left() - 6, parley->height() / 2)));

    QCOMPARE(scene.model->viewMode(), SidebarItem::apps);
    QCOMPARE(scene.model->selectedAppKey(), std::optional<QString>(u"com.parleyhq.mac"_s));
    scene.refresh();
    // QTRY waits for the detail pane to go once pending events have run.
    QTRY_VERIFY(!scene.visible<PermissionDetailPane>());
    // The Apps page shows Parley's detail.
    AppDetailPane *app = scene.visible<AppDetailPane>();
    QVERIFY(app);
    QVERIFY(app->scrollArea()->isVisible());
    const QStringList texts = VisibleTexts::texts(app);
    // The first visible text must be the app name, and the bundle id must be among the texts; all
    // texts, joined, are printed on failure.
    QVERIFY2(texts.first() == u"Parley"_s && texts.contains(u"com.parleyhq.mac"_s),
             qPrintable(texts.join(u'|')));
}

void tst_PermissionsOnDemoRoot::appNamesShowInFull()
{
    DemoScene scene(m_demo);
    QVERIFY(scene.openPermissions(true));
    scene.window->resize(1280, 820);
    // The resize is waited for, so that rows are laid out at 1280 by 820 before the names are
    // checked.
    QTRY_COMPARE(scene.window->size(), QSize(1280, 820));
    QListWidget *list = scene.visible<PermissionListPane>()->list();
    int rowsSeen = 0;
    for (int index = 0; index < list->count(); ++index) {
        auto *permission = qobject_cast<PermissionGroupRow *>(list->itemWidget(list->item(index)));
        if (!permission)
            continue;
        list->scrollToItem(list->item(index));
        QVERIFY(ViewDriver::click(list->viewport(), list->visualItemRect(list->item(index)).center()));
        scene.refresh();
        PermissionDetailPane *detail = scene.visible<PermissionDetailPane>();
        QCOMPARE(detail->shownService(), std::optional<QString>(permission->group().id));
        for (AppLinkRow *row : detail->rows()) {
            // The first ElidedLabel in the identity area holds the app name. Matching
            // displayedText to text means the name is not cut short.
            ElidedLabel *name = row->identity()->findChildren<ElidedLabel *>().first();
            // Waiting for a width means the check runs after the label has been laid out.
            QTRY_VERIFY(name->width() > 0);
            QCOMPARE(name->displayedText(), name->text());
            ++rowsSeen;
        }
    }
    // App rows are counted across all permissions, and more than 20 must have been checked.
    QVERIFY(rowsSeen > 20);
}

TESSIVO_VIEWS_TEST_MAIN(tst_PermissionsOnDemoRoot)
#include "tst_PermissionsOnDemoRoot.moc"
