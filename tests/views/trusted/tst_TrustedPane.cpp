// The Trusted page in the window: the trusted and fully trusted apps, the first one shown until the user
// picks one, what untrusting does to the list and the detail, with the trust stored in the settings file.

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/components/EmptySelection.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/VisibleTexts.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"
#include "views/trusted/TrustedPane.h"

#include "TrustScene.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitterHandle>

using namespace Qt::StringLiterals;

namespace {

const auto camera = u"kTCCServiceCamera"_s;
const auto microphone = u"kTCCServiceMicrophone"_s;
const auto contacts = u"kTCCServiceAddressBook"_s;

const TrustApp framecast{u"Framecast"_s, u"io.framecast.recorder"_s, u"/Applications/Framecast.app"_s};
const TrustApp meetly{u"Meetly"_s, u"com.meetly.desktop"_s, u"/Applications/Meetly.app"_s};
const TrustApp notewise{u"Notewise"_s, u"com.notewise.mac"_s, u"/Applications/Notewise.app"_s};
const TrustApp parley{u"Parley"_s, u"com.parleyhq.mac"_s, u"/Applications/Parley.app"_s};
const TrustApp keyvault{u"Keyvault"_s, u"com.example.keyvault"_s, u"/Applications/Keyvault.app"_s};

ScanResult sampleScan()
{
    return scanOf({grantOf(meetly, camera), grantOf(meetly, microphone), grantOf(parley, camera),
                   grantOf(parley, contacts), grantOf(notewise, camera), grantOf(framecast, microphone),
                   grantOf(keyvault, camera, u"denied"_s)});
}

/// The Trusted page of a model that has the sample scan.
struct Scene : TrustScene
{
    Scene() : TrustScene({framecast, meetly, notewise, parley, keyvault}) {}

    /// Shows the sample scan with `trusted` trusted and `fullyTrusted` fully trusted.
    [[nodiscard]] bool start(const QList<TrustApp> &trusted = {}, const QList<TrustApp> &fullyTrusted = {}) const
    {
        if (!show(sampleScan()))
            return false;
        for (const TrustApp &app : trusted)
            model().toggleTrust(app.id);
        for (const TrustApp &app : fullyTrusted)
            model().makeFullyTrusted(app.id);
        return true;
    }
    [[nodiscard]] TrustedPane *trustedPane() const
    {
        for (TrustedPane *pane : settings.view->findChildren<TrustedPane *>()) {
            if (pane->isVisible())
                return pane;
        }
        return nullptr;
    }
    /// Shows the Trusted page in the full workspace; the page on screen, or null.
    [[nodiscard]] TrustedPane *openTrusted() const
    {
        open(SidebarItem::trusted);
        return trustedPane();
    }
    [[nodiscard]] AppGroupList *list() const { return trustedPane() ? trustedPane()->list() : nullptr; }
    /// Clicks the row of `appKey` through the window.
    [[nodiscard]] bool pick(const QString &appKey) const
    {
        return ViewDriver::click(list()->viewport(), list()->rowRect(appKey).center());
    }
    /// The app the detail column shows, by the texts it draws.
    [[nodiscard]] bool detailShows(const TrustApp &app) const
    {
        const QStringList texts = VisibleTexts::texts(trustedPane()->detail());
        return texts.contains(app.name) && texts.contains(app.id);
    }
    /// Right-clicks the row of `appKey` and chooses `item` in the menu that opens.
    [[nodiscard]] bool chooseInMenu(const QString &appKey, const QString &item) const
    {
        return ViewDriver::chooseInContextMenu(list()->viewport(), list()->rowRect(appKey).center(), item);
    }
};

} // namespace

class tst_TrustedPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutTrustedAppsOnlyTheEmptyText();
    void listsTrustedAndFullyTrustedAppsWithSealAndReviewCounts();
    void firstAppShowsUntilTheUserPicksOne();
    void untrustedPickedAppStaysInTheDetail_data();
    void untrustedPickedAppStaysInTheDetail();
    void untrustedFirstAppHandsOverToTheNextOne();
    void fullyTrustedAppsMenuSaysSo();
    void fullyTrustedAppWithoutGrantedPermissionIsNotListed();
    void columnsKeepTheirMinimumWidths();
    void refreshWritesNothing();
};

void tst_TrustedPane::withoutTrustedAppsOnlyTheEmptyText()
{
    Scene scene;
    QVERIFY(scene.start());
    TrustedPane *pane = scene.openTrusted();
    QVERIFY(pane);
    QVERIFY(pane->emptyText());
    QCOMPARE(pane->emptyText()->text(),
             u"No trusted apps yet.\nMark an app Trusted from the Apps view or its right-click menu."_s);
    // Two lines, and nothing else on the page.
    QCOMPARE(VisibleTexts::texts(pane), (QStringList{u"No trusted apps yet."_s,
                                                     u"Mark an app Trusted from the Apps view or its right-click menu."_s}));
    QVERIFY(!pane->split()->isVisible());
}

void tst_TrustedPane::listsTrustedAndFullyTrustedAppsWithSealAndReviewCounts()
{
    Scene scene;
    QVERIFY(scene.start({meetly, parley}, {framecast}));
    // One of Meetly's permissions is due for review.
    scene.model().updateStatus(JournalStatus::RemoveSoon, grantOf(meetly, camera));
    TrustedPane *pane = scene.openTrusted();
    QVERIFY(pane);
    QVERIFY(!pane->emptyText());

    QCOMPARE(scene.list()->keys(), (QStringList{framecast.id, meetly.id, parley.id}));
    QCOMPARE(pane->countLabel()->text(), u"3"_s);
    const QStringList texts = VisibleTexts::texts(pane);
    QCOMPARE(texts.mid(0, 2), (QStringList{u"Apps you trust with their current permissions"_s, u"3"_s}));
    for (const AppGroupRow &row : scene.list()->rows())
        QVERIFY2(row.isTrusted, qPrintable(row.key));
    QCOMPARE(scene.list()->row(meetly.id)->reviewCount, 1);
    QCOMPARE(scene.list()->row(parley.id)->reviewCount, 0);
    // (The fixture's grants carry no risk rank.)
    QCOMPARE(scene.list()->row(framecast.id)->accessibilityValue(), u"1 permission, Unknown risk, trusted"_s);
    QCOMPARE(scene.list()->row(meetly.id)->accessibilityValue(),
             u"2 permissions, Unknown risk, trusted, 1 need review"_s);
}

void tst_TrustedPane::firstAppShowsUntilTheUserPicksOne()
{
    Scene scene;
    QVERIFY(scene.start({meetly, parley}));
    QVERIFY(scene.openTrusted());
    QCOMPARE(scene.list()->selectedKey(), meetly.id);
    QVERIFY(scene.detailShows(meetly));
    QCOMPARE(scene.model().selectedTrustedAppKey(), std::nullopt);

    QVERIFY(scene.pick(parley.id));
    QCOMPARE(scene.model().selectedTrustedAppKey(), parley.id);
    scene.refresh();
    QCOMPARE(scene.list()->selectedKey(), parley.id);
    QVERIFY(scene.detailShows(parley));

    // The choice stays while the application runs, across pages.
    scene.model().setViewMode(SidebarItem::apps);
    scene.refresh();
    QVERIFY(scene.openTrusted());
    QCOMPARE(scene.list()->selectedKey(), parley.id);
}

void tst_TrustedPane::untrustedPickedAppStaysInTheDetail_data()
{
    QTest::addColumn<bool>("throughMenu");
    QTest::addRow("right-click menu") << true;
    QTest::addRow("detail's trust button") << false;
}

void tst_TrustedPane::untrustedPickedAppStaysInTheDetail()
{
    QFETCH(bool, throughMenu);
    Scene scene;
    QVERIFY(scene.start({meetly, parley}, {framecast}));
    TrustedPane *pane = scene.openTrusted();
    QVERIFY(pane);
    QVERIFY(scene.pick(meetly.id));
    scene.refresh();
    QVERIFY(scene.storedTrustedApps().contains(meetly.id));

    if (throughMenu) {
        QVERIFY(scene.chooseInMenu(meetly.id, u"Remove Trusted mark"_s));
    } else {
        QPushButton *trust = pane->detail()->trustButton();
        QCOMPARE(trust->text(), u"Trusted"_s);
        QVERIFY(ViewDriver::click(trust));
    }
    QTRY_COMPARE(scene.list()->keys(), (QStringList{framecast.id, parley.id}));
    QCOMPARE(pane->countLabel()->text(), u"2"_s);
    QCOMPARE(scene.model().selectedTrustedAppKey(), meetly.id);
    QCOMPARE(scene.list()->selectedKey(), std::nullopt);
    QVERIFY(scene.detailShows(meetly));
    QCOMPARE(pane->detail()->trustButton()->text(), u"Mark Trusted"_s);
    QCOMPARE(scene.storedTrustedApps().keys(), QStringList{parley.id});
}

void tst_TrustedPane::untrustedFirstAppHandsOverToTheNextOne()
{
    Scene scene;
    QVERIFY(scene.start({meetly, parley}));
    QVERIFY(scene.openTrusted());
    QCOMPARE(scene.list()->selectedKey(), meetly.id);
    QVERIFY(scene.chooseInMenu(meetly.id, u"Remove Trusted mark"_s));
    QTRY_COMPARE(scene.list()->keys(), QStringList{parley.id});
    QCOMPARE(scene.list()->selectedKey(), parley.id);
    QVERIFY(scene.detailShows(parley));
    QCOMPARE(scene.model().selectedTrustedAppKey(), std::nullopt);
    QCOMPARE(scene.storedTrustedApps().keys(), QStringList{parley.id});

    // The last one gone: the empty text.
    QVERIFY(scene.chooseInMenu(parley.id, u"Remove Trusted mark"_s));
    QTRY_VERIFY(scene.trustedPane()->emptyText());
    QVERIFY(scene.storedTrustedApps().isEmpty());
}

void tst_TrustedPane::fullyTrustedAppsMenuSaysSo()
{
    Scene scene;
    QVERIFY(scene.start({}, {framecast}));
    QVERIFY(scene.openTrusted());
    const std::unique_ptr<QMenu> menu = scene.list()->buildMenu(framecast.id);
    QVERIFY(menu);
    QAction *first = menu->actions().value(0);
    QVERIFY(first);
    QCOMPARE(first->text(), u"Fully trusted ✓"_s);
    QVERIFY(!first->isEnabled());
}

void tst_TrustedPane::fullyTrustedAppWithoutGrantedPermissionIsNotListed()
{
    // Apps are listed from the app groups, which only apps holding a granted permission have.
    Scene scene;
    QVERIFY(scene.start({}, {keyvault, framecast}));
    QVERIFY(scene.openTrusted());
    QCOMPARE(scene.list()->keys(), QStringList{framecast.id});
    QVERIFY(scene.model().isTrusted(keyvault.id));
}

void tst_TrustedPane::columnsKeepTheirMinimumWidths()
{
    Scene scene;
    QVERIFY(scene.start({meetly}));
    TrustedPane *pane = scene.openTrusted();
    QVERIFY(pane);
    ListDetailSplit *split = pane->split();
    QCOMPARE(split->detail(), pane->detail());
    QSplitterHandle *handle = split->handle(1);
    QWindow *window = scene.settings.view->windowHandle();
    const auto drag = [&](int by) {
        const QPoint start = handle->mapTo(scene.settings.view.get(), handle->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(by / 2, 0));
        QTest::mouseMove(window, start + QPoint(by, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(by, 0));
    };
    drag(-2000);
    QCOMPARE(split->list()->width(), 300);
    drag(+2000);
    QCOMPARE(split->detail()->width(), 360);
}

void tst_TrustedPane::refreshWritesNothing()
{
    Scene scene;
    QVERIFY(scene.start({meetly}, {framecast}));
    QVERIFY(scene.openTrusted());
    scene.refresh();
    QSignalSpy changes(&scene.model(), &AppModel::changed);
    scene.refresh();
    QCOMPARE(changes.size(), 0);
    QCOMPARE(scene.model().selectedTrustedAppKey(), std::nullopt);
}

TESSIVO_VIEWS_TEST_MAIN(tst_TrustedPane)
#include "tst_TrustedPane.moc"
