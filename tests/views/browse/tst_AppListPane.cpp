// The Apps page's list column: the filter bar and count, the rows and what they read, the selection as
// the user changes it (clicks, arrow keys) and as the model keeps it, the search typed above the list,
// and the rows kept across refreshes.

#include "BrowseScene.h"

#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/Accessibility.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RiskBadge.h"
#include "views/components/SearchField.h"
#include "views/components/VisibleTexts.h"
#include "views/support/ViewsTestMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Registers std::optional<QString> with Qt's meta-type system so values of that type can be held
// in a QVariant, which Qt's test and signal machinery needs for any type passed through it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

/// Beta (high), Alpha (medium, two permissions), Gamma (low), and Delta, which holds only a denied one.
QList<Grant> sampleGrants()
{
    // The input order puts Alpha first, yet the tests expect the list as Beta, Alpha, Gamma, so
    // the row order comes from the model and not from this list. Alpha's two grants make one row
    // whose permission count is 2. Delta's only grant carries the denied status, so Delta gets no
    // row.
    return {appGrant(u"Alpha"_s, camera, 60), appGrant(u"Beta"_s, screenCapture, 90),
            appGrant(u"Alpha"_s, microphone, 70), appGrant(u"Gamma"_s, photos, 30),
            appGrant(u"Delta"_s, camera, 60, u"denied"_s)};
}

/// A scene whose root holds the sample apps' bundles, on the Apps page of the full workspace.
struct AppsScene
{
    // Declared before page on purpose: members are built in declaration order, so page receives a
    // scene that is already constructed.
    ViewScene scene;
    AppsPage page{scene};

    // The lambda runs against the fixture the scene builds. It first makes the bundles of the four
    // sample apps, then lets a test's prepare callback add more, as smallestWindowCutsNoLabel and
    // onlyRowsInViewFetchTheirIcons do for their extra apps.
    explicit AppsScene(const std::function<void(ModelFixture &)> &prepare = {})
        : scene(true, [&prepare](ModelFixture &fixture) {
              // Each bundle lies under /Applications, named after its app and keyed by
              // appKey(name), so icon lookups and the app check find a real file.
              for (const QString &name : {u"Alpha"_s, u"Beta"_s, u"Gamma"_s, u"Delta"_s})
                  fixture.root.makeApp(u"/Applications/"_s + name + u".app"_s, appKey(name));
              // The default argument is an empty std::function, and calling an empty one throws
              // std::bad_function_call, so it is only called when a test gave one.
              if (prepare)
                  prepare(fixture);
          })
    {
    }

    // Returns false at the first step that fails, so every caller can wrap the call in QVERIFY.
    // fullView is handed on to open() unchanged.
    [[nodiscard]] bool show(const QList<Grant> &grants = sampleGrants(), bool fullView = true)
    {
        if (!scene.show(scanOf(grants)))
            return false;
        // The app check knows the bundles' signatures, so showing an app starts no check of its own.
        AppModel &model = *scene.model;
        // Waits up to ten seconds for both conditions. hasScannedApps() alone could already be
        // true while a later scan is still running, and rows read while it runs could change under
        // the test.
        if (!QTest::qWaitFor([&model] { return model.hasScannedApps() && !model.isScanningApps(); }, 10'000))
            return false;
        // The list and detail panes only exist once the Apps item is opened; the check on the next
        // line relies on that.
        scene.open(SidebarItem::apps, fullView);
        return page.listPane() != nullptr;
    }

    [[nodiscard]] QStringList listed() const { return page.list()->keys(); }
    // The key the list draws as selected, which can differ from the model's stored
    // selectedAppKey(): with nothing stored, the list still marks its first row.
    [[nodiscard]] std::optional<QString> highlighted() const { return page.list()->selectedKey(); }
    // Takes the first ElidedLabel that findChildren returns from the detail pane as its name
    // label, and gives an empty string when the detail holds none.
    [[nodiscard]] QString detailName() const
    {
        const QList<ElidedLabel *> labels = page.detail()->findChildren<ElidedLabel *>();
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
};

// Builds an AppGroup by hand, without any model, so a row can be laid out and read on its own. The
// id doubles as the identifier, and the name is always "App".
AppGroup groupOf(const QList<Grant> &granted, const QList<Grant> &denied = {})
{
    AppGroup group;
    group.id = u"com.example.app"_s;
    group.identifier = group.id;
    group.name = u"App"_s;
    group.granted = granted;
    group.denied = denied;
    return group;
}

} // namespace

// QTest runs the private slots in declaration order. A slot with a matching _data slot runs once
// for each row that the _data slot adds.
class tst_AppListPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowTexts_data();
    void rowTexts();
    void countAndRowsInModelOrder();
    void countForOneAppAndNone();
    void countAfterASearch_data();
    void countAfterASearch();
    void appStoreEditionHasNoHighRiskSwitch();
    void smallestWindowCutsNoLabel();
    void switchesWriteTheModel();
    void firstRowShowsSelectedWhileNoneIsStored();
    void selectedRowHasTheListsSelectionLook();
    void clickingARowStoresIt();
    void arrowKeysMoveTheSelection();
    void clearingTheSelectionStoresNothing();
    void hiddenSelectionStaysStoredAndComesBack();
    void typingNarrowsOnEveryKeystroke();
    void searchIsTheWindowsOne();
    void rowReadsItsValueToAssistiveTechnology();
    void rowMenuIsTheAppMenuOfItsFirstGrant();
    void hoveringTheSealOrBadgeExplainsIt();
    void rowsAreKeptAcrossRefreshes();
    void selectedRowMovedByARefreshStaysInView();
    void onlyRowsInViewFetchTheirIcons();
    void refreshWritesNothing();
};

void tst_AppListPane::rowTexts_data()
{
    QTest::addColumn<QList<Grant>>("granted");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("reviewCount");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("value");
    // One grant per band. From the expected texts, rank 90 reads High, 60 reads Medium and 10
    // reads Low.
    const Grant high = appGrant(u"App"_s, screenCapture, 90);
    const Grant medium = appGrant(u"App"_s, camera, 60);
    const Grant low = appGrant(u"App"_s, photos, 10);
    // Trace: three granted grants give "3 permissions". The riskiest of them, rank 90, sets the
    // High band. trusted=true adds "trusted" to the spoken value, and a review count of 1 adds "1
    // to review" to the drawn text and "1 need review" to the spoken value.
    QTest::addRow("trusted, three, one to review")
        << QList<Grant>{high, medium, low} << true << 1
        << QStringList{u"App"_s, u"3 permissions 1 to review"_s, u"High"_s}
        << u"3 permissions, High risk, trusted, 1 need review"_s;
    QTest::addRow("one low") << QList<Grant>{low} << false << 0
                             << QStringList{u"App"_s, u"1 permission"_s, u"Low"_s}
                             << u"1 permission, Low risk"_s;
    // With nothing granted, the group still holds the denied camera grant that rowTexts adds. Its
    // rank would read Medium, yet the row reads Low, so denied grants set neither the count nor
    // the band.
    QTest::addRow("only denied: low band")
        << QList<Grant>{} << false << 0 << QStringList{u"App"_s, u"0 permissions"_s, u"Low"_s}
        << u"0 permissions, Low risk"_s;
    // A review count of 2 keeps the same wording, "need review", with no singular or plural
    // change.
    QTest::addRow("several to review read alike")
        << QList<Grant>{medium, medium} << false << 2
        << QStringList{u"App"_s, u"2 permissions 2 to review"_s, u"Medium"_s}
        << u"2 permissions, Medium risk, 2 need review"_s;
    Grant unknown = low;
    // A rank of -1 falls in no band, and the row reads "Unknown" in both the drawn and the spoken
    // text.
    unknown.riskRank = -1;
    QTest::addRow("unknown band") << QList<Grant>{unknown} << false << 0
                                  << QStringList{u"App"_s, u"1 permission"_s, u"Unknown"_s}
                                  << u"1 permission, Unknown risk"_s;
}

void tst_AppListPane::rowTexts()
{
    QFETCH(QList<Grant>, granted);
    QFETCH(bool, trusted);
    QFETCH(int, reviewCount);
    QFETCH(QStringList, texts);
    QFETCH(QString, value);
    // Every case gets the same denied grant, so none of the expected counts or bands may include
    // it.
    const AppGroup group = groupOf(granted, {appGrant(u"App"_s, camera, 60, u"denied"_s)});
    const AppGroupRow row = AppGroupRow::of(group, trusted, reviewCount);
    QCOMPARE(row.drawnTexts(), texts);
    QCOMPARE(row.accessibilityValue(), value);
    // The seal and the review text take room only when there is something to show.
    const AppGroupRow::Parts parts = row.layout(QRectF(0, 0, 300, AppGroupRow::height()));
    QCOMPARE(parts.seal.isEmpty(), !trusted);
    QCOMPARE(parts.review.isEmpty(), reviewCount == 0);
    // The name must end before whatever is drawn to its right: the seal when the app is trusted,
    // otherwise the risk badge.
    QVERIFY(parts.name.right() <= (trusted ? parts.seal.left() : parts.badge.left()));
}

void tst_AppListPane::countAndRowsInModelOrder()
{
    AppsScene apps;
    QVERIFY(apps.show());
    // The model's order; the app holding only a denied permission has no row.
    QCOMPARE(apps.listed(), (QStringList{appKey(u"Beta"_s), appKey(u"Alpha"_s), appKey(u"Gamma"_s)}));
    QCOMPARE(apps.page.listPane()->countLabel()->text(), u"3 apps"_s);
    // Alpha's camera and microphone grants merge into one row that counts both.
    QCOMPARE(apps.page.list()->row(appKey(u"Alpha"_s))->permissionCount, 2);
    // Beta's bundle was made by AppsScene, so its row draws the app's icon and not the
    // placeholder.
    QVERIFY(apps.page.list()->showsIcon(appKey(u"Beta"_s)));
}

void tst_AppListPane::countForOneAppAndNone()
{
    AppsScene apps;
    QVERIFY(apps.show({appGrant(u"Beta"_s, screenCapture, 90)}));
    // The count is singular for one app.
    QCOMPARE(apps.page.listPane()->countLabel()->text(), u"1 app"_s);

    // The search is set on the model rather than typed, and refresh() brings the view up to the
    // model's state.
    apps.scene.model->setSearchText(u"nothing like it"_s);
    apps.scene.refresh();
    QCOMPARE(apps.page.listPane()->countLabel()->text(), u"0 apps"_s);
    QVERIFY(apps.listed().isEmpty());
    // With no row left, the list has no key to show as selected, not even a first row.
    QCOMPARE(apps.highlighted(), std::nullopt);
    // The list column says the search found nothing; the detail says there is nothing to show.
    QVERIFY(apps.page.listPane()->noMatchesMessage()->isVisible());
    QCOMPARE(apps.page.listPane()->noMatchesMessage()->text(), u"No matches."_s);
    // The list widget is hidden while the no-matches message stands in its place.
    QVERIFY(!apps.page.list()->isVisible());
    QVERIFY(apps.page.detail()->emptySelection()->isVisible());

    // Clearing the search on the model and refreshing hides the message and brings the list back.
    apps.scene.model->setSearchText(QString());
    apps.scene.refresh();
    QVERIFY(!apps.page.listPane()->noMatchesMessage()->isVisible());
    QVERIFY(apps.page.list()->isVisible());
}

void tst_AppListPane::countAfterASearch_data()
{
    QTest::addColumn<QList<Grant>>("grants");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("count");
    QTest::addRow("none left") << sampleGrants() << u"nothing like it"_s << u"0 apps"_s;
    QTest::addRow("one left") << sampleGrants() << u"Beta"_s << u"1 app"_s;
    // Beta and Delta hold "ta" in their names and Alpha does not, so two of these three apps stay
    // listed. Delta's grant is not denied here, so Delta has a row.
    QTest::addRow("two left") << QList<Grant>{appGrant(u"Alpha"_s, camera, 60),
                                              appGrant(u"Beta"_s, camera, 60),
                                              appGrant(u"Delta"_s, camera, 60)}
                              << u"ta"_s << u"2 apps"_s;
}

void tst_AppListPane::countAfterASearch()
{
    QFETCH(QList<Grant>, grants);
    QFETCH(QString, search);
    QFETCH(QString, count);
    AppsScene apps;
    QVERIFY(apps.show(grants));
    QLineEdit *field = apps.scene.visible<SearchableListPane>()->searchField()->lineEdit();
    // Focus is given first so that keyClicks reaches the field as a user's typing would.
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, search);
    // Polls until the label matches (QTRY_COMPARE retries until its timeout), because the count
    // may only change after the typed keys are handled.
    QTRY_COMPARE(apps.page.listPane()->countLabel()->text(), count);
}

void tst_AppListPane::appStoreEditionHasNoHighRiskSwitch()
{
    // With the edition this fixture sets, the pane builds no high-risk switch. The hide-trusted
    // switch stays, and the model's high-risk setting remains off.
    AppsScene apps([](ModelFixture &fixture) { fixture.edition = {true, false}; });
    QVERIFY(apps.show());
    QCOMPARE(apps.page.listPane()->highRiskOnlySwitch(), nullptr);
    QVERIFY(!ViewDriver::button(apps.page.listPane(), u"High-risk only"_s));
    QVERIFY(ViewDriver::button(apps.page.listPane(), u"Hide trusted"_s));
    QVERIFY(!apps.scene.model->appsHighRiskOnly());
}

void tst_AppListPane::smallestWindowCutsNoLabel()
{
    // The window at a scale factor of 2 on a 1920 by 1200 screen: 960 by 600 with the menu bar. Over a
    // hundred apps, so the count takes three digits beside the check boxes.
    const QString longName = u"Amber Reader Professional Studio Edition"_s;
    // Adds bundles for the two extra named apps. The fillers get no bundle.
    AppsScene apps([&longName](ModelFixture &fixture) {
        for (const QString &name : {u"Hearthside Cards"_s, longName})
            fixture.root.makeApp(u"/Applications/"_s + name + u".app"_s, appKey(name));
    });
    QList<Grant> grants = sampleGrants();
    grants << appGrant(u"Hearthside Cards"_s, photos, 30) << appGrant(longName, camera, 60);
    // Trace of the count: the sample grants give 3 rows (Delta holds only a denied grant), the two
    // named apps add 2, and 120 fillers named "Filler 000" to "Filler 119" add the rest, for 125.
    for (int i = 0; i < 120; ++i)
        grants << appGrant(u"Filler %1"_s.arg(i, 3, 10, QLatin1Char('0')), photos, 30);
    QVERIFY(apps.show(grants));
    apps.scene.view->resize(960, 580);
    AppListPane *pane = apps.page.listPane();
    QCOMPARE(pane->countLabel()->text(), u"125 apps"_s);
    // Each part must be at least as wide as its size hint, that is, not squeezed. The loop polls
    // because the layout settles after the resize, and it reports the widget's class name if a
    // part fails.
    for (QWidget *part :
         {static_cast<QWidget *>(pane->highRiskOnlySwitch()),
          static_cast<QWidget *>(pane->hideTrustedSwitch()), static_cast<QWidget *>(pane->countLabel())})
        QTRY_VERIFY2(part->width() >= part->sizeHint().width(), part->metaObject()->className());

    // The names and identifiers show whole: the buttons make way, and a long name wraps before it is cut.
    for (const QString &name : {u"Hearthside Cards"_s, longName}) {
        // Each app is chosen through the model and then refreshed, so the detail shows it without
        // a click.
        apps.scene.model->setSelectedAppKey(appKey(name));
        apps.scene.refresh();
        AppDetailPane *detail = apps.page.detail();
        QTRY_COMPARE(detail->nameLabel()->text(), name);
        // Joining the lines the label shows gives back the whole name, so wrapping broke the name
        // into lines without dropping any text.
        QTRY_COMPARE(detail->nameLabel()->displayedLines().join(u' '), name);
        QCOMPARE(detail->identifierLabel()->displayedText(), appKey(name));
        // At this width the long name needs exactly two lines and the short name one.
        QCOMPARE(detail->nameLabel()->displayedLines().size(), name == longName ? 2 : 1);
        QVERIFY(!detail->headerButtonsBeside());
        const QWidget *viewport = detail->scrollArea()->viewport();
        for (QPushButton *button : {detail->trustButton(), detail->showInFinderButton()}) {
            QVERIFY(button->isVisible());
            QVERIFY(button->width() >= button->sizeHint().width());
            // Maps the button's origin into the viewport's coordinates and checks that the
            // button's whole rect lies inside the visible viewport.
            QVERIFY(viewport->rect().contains(QRect(button->mapTo(viewport, QPoint()), button->size())));
        }
    }
    // With the room of the default window, the buttons stand beside the name again.
    apps.scene.view->resize(1280, 820);
    apps.scene.model->setSelectedAppKey(appKey(u"Hearthside Cards"_s));
    apps.scene.refresh();
    QTRY_VERIFY(apps.page.detail()->headerButtonsBeside());
    QCOMPARE(apps.page.detail()->nameLabel()->displayedText(), u"Hearthside Cards"_s);
}

void tst_AppListPane::switchesWriteTheModel()
{
    AppsScene apps;
    QVERIFY(apps.show());
    // Trusting Gamma is set up front so the hide-trusted step below has something to hide.
    apps.scene.model->setTrustedAppKeys({appKey(u"Gamma"_s)});
    apps.scene.refresh();

    // Clicking the switch writes the setting to the model. With only the rank-90 app left, the
    // list holds just Beta.
    QVERIFY(ViewDriver::click(apps.page.listPane()->highRiskOnlySwitch()));
    QVERIFY(apps.scene.model->appsHighRiskOnly());
    QTRY_COMPARE(apps.listed(), QStringList{appKey(u"Beta"_s)});
    QCOMPARE(apps.page.listPane()->countLabel()->text(), u"1 app"_s);
    // A second click turns the setting off again, so the next step filters on trust alone.
    QVERIFY(ViewDriver::click(apps.page.listPane()->highRiskOnlySwitch()));

    QVERIFY(ViewDriver::click(apps.page.listPane()->hideTrustedSwitch()));
    QVERIFY(apps.scene.model->hideTrustedApps());
    // Gamma is trusted, so hiding trusted apps leaves Beta and Alpha, still in the model's order.
    QTRY_COMPARE(apps.listed(), (QStringList{appKey(u"Beta"_s), appKey(u"Alpha"_s)}));

    // Set elsewhere (the Permissions page shows the same setting), the switch follows.
    apps.scene.model->setHideTrustedApps(false);
    apps.scene.refresh();
    QVERIFY(!apps.page.listPane()->hideTrustedSwitch()->isChecked());
    // With the setting off again, all three rows come back.
    QCOMPARE(apps.listed().size(), 3);
}

void tst_AppListPane::firstRowShowsSelectedWhileNoneIsStored()
{
    AppsScene apps;
    QVERIFY(apps.show());
    // Nothing is stored, yet the first row is drawn as selected and its app fills the detail.
    QCOMPARE(apps.highlighted(), appKey(u"Beta"_s));
    QCOMPARE(apps.detailName(), u"Beta"_s);
    QCOMPARE(apps.scene.model->selectedAppKey(), std::nullopt);
    // With nothing listed, no key comes back, whether nothing was stored or the stored key is no
    // longer present. So the fallback to a first row needs at least one row.
    QCOMPARE(AppListPane::selectionKey(std::nullopt, {}), std::nullopt);
    QCOMPARE(AppListPane::selectionKey(u"gone"_s, {}), std::nullopt);
}

void tst_AppListPane::selectedRowHasTheListsSelectionLook()
{
    AppsScene apps;
    QVERIFY(apps.show());
    AppGroupList *list = apps.page.list();
    // Grabs the viewport as drawn, so the check sees the actual pixels rather than any widget
    // state.
    const QImage image = list->viewport()->grab().toImage();
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    // Returns two numbers for a row: the percentage of its pixels exactly equal to the highlight
    // colour (integer division), and how many pixels are very light (lightness above 240) without
    // being that colour, which are taken as text drawn on the fill. Example: 7,000 highlight
    // pixels in a 300 by 40 row give 7000*100/12000 = 58.
    const auto share = [&image, &highlight](const QRect &row) {
        int filled = 0;
        int light = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                filled += pixel == highlight ? 1 : 0;
                light += pixel.lightness() > 240 && pixel != highlight ? 1 : 0;
            }
        }
        return std::pair{filled * 100 / (row.width() * row.height()), light};
    };
    // The selected row is filled with the solid highlight, as the other lists draw it, with light texts.
    const auto [selectedFill, selectedLight] = share(list->rowRect(appKey(u"Beta"_s)));
    QVERIFY2(selectedFill > 50, qPrintable(QString::number(selectedFill)));
    QVERIFY(selectedLight > 0);
    // An unselected row contains no highlight pixels at all.
    QCOMPARE(share(list->rowRect(appKey(u"Alpha"_s))).first, 0);
}

void tst_AppListPane::clickingARowStoresIt()
{
    AppsScene apps;
    QVERIFY(apps.show());
    QVERIFY(apps.page.clickRow(appKey(u"Gamma"_s)));
    // The click alone stores the key in the model. The detail follows after the view updates,
    // which is why the next check polls.
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Gamma"_s));
    QTRY_COMPARE(apps.detailName(), u"Gamma"_s);
    QCOMPARE(apps.highlighted(), appKey(u"Gamma"_s));

    // The row that shows as selected only because nothing was stored is picked by a click as well.
    apps.scene.model->setSelectedAppKey(std::nullopt);
    apps.scene.refresh();
    // A click on the row that is only marked by default stores it as well, turning it into a
    // stored choice.
    QVERIFY(apps.page.clickRow(appKey(u"Beta"_s)));
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Beta"_s));
}

void tst_AppListPane::arrowKeysMoveTheSelection()
{
    AppsScene apps;
    QVERIFY(apps.show());
    QVERIFY(apps.page.clickRow(appKey(u"Beta"_s)));
    QWidget *focus = QApplication::focusWidget();
    // After the click, focus rests on the list, so the arrow keys below go to it.
    QCOMPARE(focus, apps.page.list());

    QTest::keyClick(focus, Qt::Key_Down);
    // Each key press writes the model at once. Only the detail pane is polled, because it updates
    // later.
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Alpha"_s));
    QTRY_COMPARE(apps.detailName(), u"Alpha"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Gamma"_s));
    // At the last row the key changes nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Gamma"_s));
    // Up from Gamma, the last row, goes back to Alpha.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Alpha"_s));
    QTRY_COMPARE(apps.highlighted(), appKey(u"Alpha"_s));
    // Moving the selection never takes focus away from the list.
    QCOMPARE(QApplication::focusWidget(), apps.page.list());
}

void tst_AppListPane::clearingTheSelectionStoresNothing()
{
    AppsScene apps;
    QVERIFY(apps.show());
    QVERIFY(apps.page.clickRow(appKey(u"Alpha"_s)));
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Alpha"_s));
    // A Ctrl-click on the selected row deselects it, and the model then stores no key.
    QVERIFY(apps.page.clickRow(appKey(u"Alpha"_s), Qt::ControlModifier));
    QCOMPARE(apps.scene.model->selectedAppKey(), std::nullopt);
    // At once the first row shows as selected again.
    QTRY_COMPARE(apps.highlighted(), appKey(u"Beta"_s));
    // Showing the first row as selected does not write it back to the model; the stored key stays
    // empty.
    QCOMPARE(apps.scene.model->selectedAppKey(), std::nullopt);
}

void tst_AppListPane::hiddenSelectionStaysStoredAndComesBack()
{
    AppsScene apps;
    QVERIFY(apps.show());
    QVERIFY(apps.page.clickRow(appKey(u"Gamma"_s)));
    // High-risk only hides Gamma, the app that was chosen.
    QVERIFY(ViewDriver::click(apps.page.listPane()->highRiskOnlySwitch()));
    QTRY_COMPARE(apps.listed(), QStringList{appKey(u"Beta"_s)});
    // The first listed app shows as selected and in the detail; the key stays.
    QCOMPARE(apps.highlighted(), appKey(u"Beta"_s));
    QCOMPARE(apps.detailName(), u"Beta"_s);
    // The stored key outlives its row being hidden, so the stored choice and the one shown can
    // differ.
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Gamma"_s));

    QVERIFY(ViewDriver::click(apps.page.listPane()->highRiskOnlySwitch()));
    // Turning the switch off again restores Gamma, both as the selected row and in the detail.
    QTRY_COMPARE(apps.highlighted(), appKey(u"Gamma"_s));
    QCOMPARE(apps.detailName(), u"Gamma"_s);
}

void tst_AppListPane::typingNarrowsOnEveryKeystroke()
{
    AppsScene apps;
    QVERIFY(apps.show({appGrant(u"Alpha"_s, camera, 60), appGrant(u"Alpine"_s, microphone, 70),
                       appGrant(u"Beta"_s, screenCapture, 90)}));
    QLineEdit *field = apps.scene.visible<SearchableListPane>()->searchField()->lineEdit();
    QVERIFY(ViewDriver::click(field));
    // A single "a" is stored in the model at once, and all three names contain it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QCOMPARE(apps.scene.model->searchText(), u"a"_s);
    QTRY_COMPARE(apps.listed().size(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L);
    // "al" leaves Alpine and Alpha. Alpine comes first because its grant ranks 70 against Alpha's
    // 60.
    QTRY_COMPARE(apps.listed(), (QStringList{appKey(u"Alpine"_s), appKey(u"Alpha"_s)}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H);
    // "alph" narrows the list to Alpha alone.
    QTRY_COMPARE(apps.listed(), QStringList{appKey(u"Alpha"_s)});
    QCOMPARE(apps.detailName(), u"Alpha"_s);
    // The identifier is searched too, ignoring case.
    for (int erase = 0; erase < 4; ++erase)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // No app name holds "EXAMPLE.B", yet Beta is listed, so the match is made against the
    // identifier, with case ignored.
    QTest::keyClicks(QApplication::focusWidget(), u"EXAMPLE.B"_s);
    QTRY_COMPARE(apps.listed(), QStringList{appKey(u"Beta"_s)});

    // Typing went on in the field all along: focus and cursor stayed while the list changed.
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->text(), u"EXAMPLE.B"_s);
    // The cursor sits at 9, the length of "EXAMPLE.B", at the end of the text.
    QCOMPARE(field->cursorPosition(), 9);
}

void tst_AppListPane::searchIsTheWindowsOne()
{
    AppsScene apps;
    QVERIFY(apps.show());
    // A second column on the same model, as the Permissions page has: both show the one search text.
    SearchableListPane other(*apps.scene.model, new QWidget);
    other.show();
    SearchField *field = apps.scene.visible<SearchableListPane>()->searchField();
    // Typing into one field writes the model's search text immediately.
    ViewDriver::type(field->lineEdit(), u"gam"_s);
    QCOMPARE(apps.scene.model->searchText(), u"gam"_s);
    // The other column only shows the new text after it refreshes from the model.
    other.refresh();
    QCOMPARE(other.searchField()->text(), u"gam"_s);
    QCOMPARE(other.searchField()->placeholder(), u"Search"_s);

    // The clear button empties the model's text, and so both fields.
    QVERIFY(ViewDriver::click(field->clearButton()));
    QCOMPARE(apps.scene.model->searchText(), QString());
    other.refresh();
    QCOMPARE(other.searchField()->text(), QString());
}

void tst_AppListPane::rowReadsItsValueToAssistiveTechnology()
{
    AppsScene apps;
    QVERIFY(apps.show());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Entry 2 of the sample grants is Alpha's microphone grant. Its journal entry marks it to
    // remove soon, which gives Alpha's row "1 need review".
    const Grant due = sampleGrants().at(2);
    apps.scene.model->setJournalEntries(
        {{due.journalKey(),
          JournalEntry{due.journalKey(), {}, JournalStatus::RemoveSoon, now, now, std::nullopt}}});
    // Trusting Alpha adds "trusted" to its spoken value.
    apps.scene.model->setTrustedAppKeys({appKey(u"Alpha"_s)});
    apps.scene.refresh();

    AppGroupList *list = apps.page.list();
    QCOMPARE(Accessibility::label(list), u"Apps"_s);
    // The list itself reports an empty value; the values belong to its rows.
    QCOMPARE(Accessibility::value(list), QString());
    QCOMPARE(Accessibility::hint(list),
             u"Use the arrow keys to choose an app. Its details appear on the right."_s);
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
    QVERIFY(view);
    // Three children, one for each drawn row. Delta has no row and so no child.
    QCOMPARE(view->childCount(), 3);
    QStringList rows;
    for (int child = 0; child < view->childCount(); ++child) {
        QAccessibleInterface *row = view->child(child);
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::ListItem);
        // Each child's index and parent must match its place in the view, or assistive technology
        // loses its way among the rows.
        QCOMPARE(view->indexOfChild(row), child);
        QCOMPARE(row->parent(), view);
        rows.append(row->text(QAccessible::Name) + u" | "_s + row->text(QAccessible::Value));
    }
    QCOMPARE(rows, (QStringList{u"Beta | 1 permission, High risk"_s,
                                u"Alpha | 2 permissions, Medium risk, trusted, 1 need review"_s,
                                u"Gamma | 1 permission, Low risk"_s}));
    // The first row shows as selected while none is stored; each row lies where it is drawn.
    QVERIFY(view->child(0)->state().selected);
    QVERIFY(!view->child(1)->state().selected);
    const QRect drawn = apps.page.list()->rowRect(appKey(u"Alpha"_s));
    // The accessible rect is the drawn row rect moved from viewport coordinates to screen
    // coordinates by the viewport's global origin.
    QCOMPARE(view->child(1)->rect(), drawn.translated(list->viewport()->mapToGlobal(QPoint(0, 0))));
    // Hit-testing at the row's centre finds the same child, so pointing and reading agree.
    QCOMPARE(view->childAt(view->child(1)->rect().center().x(), view->child(1)->rect().center().y()),
             view->child(1));

    // The window's text report reads the rows as they are read aloud.
    const QStringList lines = VisibleTexts::accessibilityLines(list->window());
    // The list's own line carries an empty value after the bar.
    QVERIFY(lines.contains(u"Apps |"_s));
    QVERIFY(lines.contains(u"Alpha | 2 permissions, Medium risk, trusted, 1 need review"_s));

    // Choosing a row from assistive technology is the user's choice, as a click is.
    QAccessibleActionInterface *actions = view->child(2)->actionInterface();
    QVERIFY(actions);
    // Triggering the toggle action stores Gamma in the model, just as a click would.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(apps.scene.model->selectedAppKey(), std::optional(appKey(u"Gamma"_s)));
    // The selected states are read after a refresh, once the view shows the newly stored key.
    apps.scene.refresh();
    QVERIFY(view->child(2)->state().selected);
    QVERIFY(!view->child(0)->state().selected);
}

void tst_AppListPane::rowMenuIsTheAppMenuOfItsFirstGrant()
{
    AppsScene apps;
    QVERIFY(apps.show());
    // The menu is returned as a std::unique_ptr, so the test owns it and it is deleted when the
    // test ends.
    const std::unique_ptr<QMenu> menu = apps.page.list()->buildMenu(appKey(u"Alpha"_s));
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->isSeparator() ? u"—"_s : action->text());
    QCOMPARE(items, (QStringList{u"Mark as Trusted"_s, u"—"_s, u"Show in Finder"_s,
                                 u"Copy App Details for Support"_s}));

    // Its first granted grant is the riskiest: Microphone, which the copied details do not name, but
    // trusting goes by the app.
    menu->actions().first()->trigger();
    // Triggering the first item, Mark as Trusted, marks the whole Alpha app as trusted in the
    // model.
    QVERIFY(apps.scene.model->isTrusted(appKey(u"Alpha"_s)));
}

void tst_AppListPane::hoveringTheSealOrBadgeExplainsIt()
{
    AppsScene apps;
    QVERIFY(apps.show());
    apps.scene.model->setTrustedAppKeys({appKey(u"Alpha"_s)});
    apps.scene.refresh();
    AppGroupList *list = apps.page.list();
    // A copy of Alpha's row is taken, so its band can name the expected explanation.
    const AppGroupRow row = *list->row(appKey(u"Alpha"_s));
    const QRect rect = list->rowRect(appKey(u"Alpha"_s));
    // The row's parts lie inside the list's insets; find them by probing along the row.
    const auto helpAt = [&](int x) -> QString {
        QTest::mouseMove(list->window()->windowHandle(),
                         list->viewport()->mapTo(list->window(), QPoint(x, rect.center().y())));
        QuickHoverHelp *help = list->hoverHelp();
        return help ? help->text() : QString();
    };
    QStringList seen;
    // Probes every second pixel from the right edge to the centre and records each distinct text
    // as it first appears. The risk badge sits rightmost, with the trust seal to its left.
    for (int x = rect.right() - 1; x > rect.center().x(); x -= 2) {
        const QString text = helpAt(x);
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
            seen.append(text);
    }
    QCOMPARE(seen, (QStringList{riskBandLook(row.band).explanation, AppGroupRow::trustedHelp()}));
    // At the centre, over the name, no help is shown.
    QCOMPARE(helpAt(rect.center().x()), QString());
}

void tst_AppListPane::rowsAreKeptAcrossRefreshes()
{
    AppsScene apps;
    QVERIFY(apps.show());
    const FakeFileIconSource &icons = apps.scene.appIcons.source;
    // The counts before any narrowing. Later checks measure only what the search adds on top of
    // these.
    const qsizetype requests = icons.iconRequests.size();
    const qsizetype checks = icons.existenceChecks.size();
    QVERIFY(apps.page.clickRow(appKey(u"Alpha"_s)));

    // Narrowing and widening again read no app's file for the list: the rows come back as they were.
    QLineEdit *field = apps.scene.visible<SearchableListPane>()->searchField()->lineEdit();
    // "be" leaves Beta alone; Alpha, the chosen app, drops out of the list.
    ViewDriver::type(field, u"be"_s);
    QTRY_COMPARE(apps.listed(), QStringList{appKey(u"Beta"_s)});
    // Taken after the narrowing, so the next bound covers only the widening step.
    const qsizetype detailChecks = icons.existenceChecks.size();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTRY_COMPARE(apps.listed().size(), 3);
    // Widening again makes no new icon request: the rows come back as they were before the search.
    QCOMPARE(icons.iconRequests.size(), requests);
    // Only the detail's icon of the app shown looks at its file, once a refresh.
    QVERIFY(icons.existenceChecks.size() - detailChecks <= 2);
    // Over the whole narrowing and widening, at most six existence checks are added.
    QVERIFY(icons.existenceChecks.size() - checks <= 6);
    QVERIFY(apps.page.list()->showsIcon(appKey(u"Gamma"_s)));
    // The stored Alpha comes back as the selected row once it is listed again.
    QCOMPARE(apps.highlighted(), appKey(u"Alpha"_s));

    // A scan looks again: an app whose bundle went shows the placeholder.
    QVERIFY(QDir(apps.scene.fixture.root.local(u"/Applications/Gamma.app"_s)).removeRecursively());
    // Applying the same grants as a fresh scan looks at the bundles again, and Gamma's bundle is
    // gone.
    apps.scene.model->applyScan(scanOf(sampleGrants()));
    apps.scene.refresh();
    QVERIFY(!apps.page.list()->showsIcon(appKey(u"Gamma"_s)));
    // Beta's bundle is still there, so its icon stays.
    QVERIFY(apps.page.list()->showsIcon(appKey(u"Beta"_s)));
}

void tst_AppListPane::selectedRowMovedByARefreshStaysInView()
{
    QList<AppGroupRow> rows;
    // Forty standalone rows named app00 to app39, far more than a 200-pixel-high list shows at
    // once.
    for (int index = 0; index < 40; ++index) {
        AppGroup group = groupOf({appGrant(u"App"_s, camera, 60)});
        group.id = u"app%1"_s.arg(index, 2, 10, QChar(u'0'));
        group.name = group.id;
        rows.append(AppGroupRow::of(group, false, 0));
    }
    AppGroupList list;
    list.resize(300, 200);
    list.setRows(rows);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Row 1, app01, starts near the top and in view.
    const QString chosen = rows.at(1).key;
    list.showSelection(chosen);
    const auto inView = [&list, &chosen] { return list.viewport()->rect().contains(list.rowRect(chosen)); };
    QVERIFY(inView());

    // The chosen app sorts to the end (its riskiest permission went), still chosen.
    rows.move(1, rows.size() - 1);
    list.setRows(rows);
    list.showSelection(chosen);
    // showSelection must scroll the moved row into view. The check polls because scrolling may
    // settle later.
    QTRY_VERIFY(inView());
    QCOMPARE(list.selectedKey(), chosen);
}

void tst_AppListPane::onlyRowsInViewFetchTheirIcons()
{
    // Far more apps than the list shows at once, each with its bundle.
    QStringList names;
    QList<Grant> grants;
    for (int i = 0; i < 60; ++i) {
        // Sixty apps named App00 to App59, each with a bundle made in the prepare callback below.
        names.append(u"App%1"_s.arg(i, 2, 10, QLatin1Char('0')));
        grants.append(appGrant(names.last(), camera, 60));
    }
    AppsScene apps([&names](ModelFixture &fixture) {
        for (const QString &name : std::as_const(names))
            fixture.root.makeApp(u"/Applications/"_s + name + u".app"_s, appKey(name));
    });
    QVERIFY(apps.show(grants));
    const FakeFileIconSource &icons = apps.scene.appIcons.source;
    AppGroupList *list = apps.page.list();
    const auto requested = [&icons](const QString &name) {
        return icons.iconRequests.contains(u"/Applications/"_s + name + u".app"_s);
    };
    QCOMPARE(list->keys().size(), names.size());
    // The first row, which is in view, eventually requests its bundle's icon.
    QTRY_VERIFY(requested(names.first()));
    // The rows out of view have not had their bundles read.
    QVERIFY(!requested(names.last()));
    // Fewer than 30 requests means fewer than half the rows have read their bundle.
    QVERIFY(icons.iconRequests.size() < names.size() / 2);

    // Scrolled into view, a row fetches its icon and draws it.
    list->scrollToBottom();
    QTRY_VERIFY(requested(names.last()));
    QVERIFY(list->showsIcon(appKey(names.last())));
    // Asked about, a row out of view tells what it would draw.
    const QString middle = names.at(names.size() / 2);
    QVERIFY(list->showsIcon(appKey(middle)));
    QVERIFY(requested(middle));
}

void tst_AppListPane::refreshWritesNothing()
{
    AppsScene apps;
    QVERIFY(apps.show());
    // Each change below is followed by a refresh, and every refresh must leave the model
    // unchanged.
    apps.scene.model->setSearchText(u"a"_s);
    apps.scene.refresh();
    QCOMPARE(apps.scene.changesDuringRefresh(), 0);
    apps.scene.model->setSelectedAppKey(appKey(u"Gamma"_s));
    apps.scene.refresh();
    QCOMPARE(apps.scene.changesDuringRefresh(), 0);
    apps.scene.model->setSearchText(QString());
    apps.scene.refresh();
    QCOMPARE(apps.scene.changesDuringRefresh(), 0);
    // Clearing the search keeps the stored Gamma key; the refresh wrote nothing over it.
    QCOMPARE(apps.scene.model->selectedAppKey(), appKey(u"Gamma"_s));
}

// The test class carries Q_OBJECT in this .cpp, so its moc output, included on the next line, has
// to be compiled here for QTest to find the slots.
TESSIVO_VIEWS_TEST_MAIN(tst_AppListPane)
#include "tst_AppListPane.moc"
