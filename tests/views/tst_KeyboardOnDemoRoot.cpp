// The application's window on a fresh demo root, walked with the keyboard alone: Tab to a control, Space to
// act, the dialogs answered by key. After an action that takes its row away, the focus is on the list the
// row stood in, never on another row's button, and the row the list selects is the one its detail shows,
// in view, with Down moving on from it; a chevron that opens another page leaves the focus on that page;
// the two-way switches choose with the arrow keys.

#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/AppListPane.h"
#include "views/browse/DetailView.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/components/EmptySelection.h"
#include "views/components/FocusRing.h"
#include "views/components/ListRows.h"
#include "views/components/PermissionReviewBanner.h"
#include "views/components/ReadingOrder.h"
#include "views/components/SearchField.h"
#include "views/components/SegmentedControl.h"
#include "views/components/TwoOptionToggle.h"
#include "views/extensions/ExtensionListPane.h"
#include "views/frame/ActionBar.h"
#include "views/frame/ContentArea.h"
#include "views/frame/ContentView.h"
#include "views/frame/FocusedNavigationBar.h"
#include "views/frame/GlobalView.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/SecurityAppRow.h"
#include "views/identity/SecurityAppRowList.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/review/UtilityGrantView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"
#include "views/trusted/FullyTrustedSection.h"
#include "views/trusted/TrustedPane.h"

#include "FixtureRoot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const auto keyvault = u"com.example.keyvault"_s;
const auto clipstack = u"com.example.clipstack"_s;
/// Holds a permission, though the app is not installed.
const auto oldsync = u"com.example.oldsync"_s;
const auto meetly = u"com.meetly.desktop"_s;
const auto accessibility = u"kTCCServiceAccessibility"_s;
const auto screenRecording = u"kTCCServiceScreenCapture"_s;

/// One walk: the page, what is set up on it, the control Tab stops at (Space then acts), the dialog
/// buttons chosen after it, and the list that should hold the focus at the end.
struct RowAction
{
    SidebarItem page = SidebarItem::apps;
    std::function<bool(DemoApplication &)> prepare;
    std::function<bool(QWidget *)> control;
    QStringList answers;
    std::function<QWidget *(const DemoApplication &)> list;
};

/// A page with a list and a detail, as the user sees it: the list, the keys of its rows in order, the row
/// selected in it and the item the detail shows (none while none is).
struct ListAndDetail
{
    std::function<QAbstractItemView *(const DemoApplication &)> list;
    std::function<QStringList(const DemoApplication &)> rows;
    std::function<std::optional<QString>(const DemoApplication &)> selected;
    std::function<std::optional<QString>(const DemoApplication &)> shown;
};

/// One walk through a row action on such a page: what is set up, the control Tab stops at (none: Tab only
/// to the list) and the dialog buttons chosen after Space; then the control that should hold the focus
/// and the row that should be selected and shown (none: no row).
struct ListWalk
{
    SidebarItem page = SidebarItem::apps;
    ListAndDetail view;
    std::function<bool(DemoApplication &)> prepare;
    std::function<bool(QWidget *)> control;
    QStringList answers;
    std::function<QWidget *(const DemoApplication &)> focus;
    std::function<std::optional<QString>(const DemoApplication &)> shown;
};

/// One walk in which the focus stays where the user sent it: the page (in the full workspace or focused),
/// what is set up, what happens (the keys the user presses, a refresh the user did not ask for; false when
/// it could not be done or did not hold meanwhile), and the control that should then hold the focus.
struct FocusWalk
{
    SidebarItem page = SidebarItem::apps;
    bool fullView = true;
    std::function<bool(DemoApplication &)> prepare;
    std::function<bool(DemoApplication &)> walk;
    std::function<QWidget *(const DemoApplication &)> focus;
};

/// One of the window's two-way choices: the page (in the full workspace or focused), the control, the
/// model's value with the first option chosen and with the second.
struct Choice
{
    SidebarItem page = SidebarItem::apps;
    bool fullView = true;
    std::function<QWidget *(const DemoApplication &)> control;
    std::function<int(const AppModel &)> chosen; ///< 0 for the first option, 1 for the second
};

/// A control that holds the focus when the menu bar's keys are pressed, and the key that then acts there:
/// the page (in the full workspace or not), what is set up on it, the control, the key and whether the
/// window shows that the key acted (false until it does).
struct FocusedPlace
{
    SidebarItem page = SidebarItem::apps;
    bool fullView = true;
    std::function<bool(DemoApplication &)> prepare;
    std::function<QWidget *(const DemoApplication &)> control;
    QKeyCombination next;
    std::function<std::function<bool()>(DemoApplication &)> acted; ///< taken before the key
};

} // namespace

Q_DECLARE_METATYPE(RowAction)
Q_DECLARE_METATYPE(ListWalk)
Q_DECLARE_METATYPE(FocusWalk)
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(FocusedPlace)

namespace {

void refresh(const DemoApplication &app)
{
    app.window->contentView()->refresh();
    QCoreApplication::processEvents();
}

/// The application on a fresh demo root written into `demo`, showing `page`; null when it did not start.
std::unique_ptr<DemoApplication> showPage(DemoRoot &demo, SidebarItem page, bool fullView = true)
{
    if (!demo.make())
        return nullptr;
    std::unique_ptr<DemoApplication> app = DemoApplication::launch(demo);
    if (!app)
        return nullptr;
    app->model->setIsFullView(fullView);
    app->model->setViewMode(page);
    refresh(*app);
    // Keys reach the window once it is active.
    if (!QTest::qWaitForWindowActive(app->window.get()))
        return nullptr;
    return app;
}

/// The application showing `page` as `showPage` does, with `prepare` done; null when either failed.
std::unique_ptr<DemoApplication> showPrepared(DemoRoot &demo, SidebarItem page,
                                              const std::function<bool(DemoApplication &)> &prepare)
{
    std::unique_ptr<DemoApplication> app = showPage(demo, page);
    if (!app || !prepare(*app))
        return nullptr;
    refresh(*app);
    return app;
}

/// The window the keyboard types into: an open menu, else the dialog in front, else the main window.
QWidget *keyboardWindow(const DemoApplication &app)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return app.window.get();
}

void press(const DemoApplication &app, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(keyboardWindow(app)->windowHandle(), key, modifiers);
}

/// Presses Tab until the focus is on a control that `matches`; false when none is met going round.
bool tabTo(const DemoApplication &app, const std::function<bool(QWidget *)> &matches)
{
    for (int presses = 0; presses < 150; ++presses) {
        if (QWidget *focus = QApplication::focusWidget(); focus && matches(focus))
            return true;
        press(app, Qt::Key_Tab);
    }
    return false;
}

/// Chooses the button `text` of the dialog in front by keyboard, as its user would: Return when it is the
/// default button, else Tab to it and Space; then waits for the dialog to close.
bool answer(const DemoApplication &app, const QString &text)
{
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 30'000))
        return false;
    const QPointer<QWidget> dialog = QApplication::activeModalWidget();
    QAbstractButton *button = ViewDriver::button(dialog, text);
    if (!button || !QTest::qWaitForWindowActive(dialog))
        return false;
    if (auto *push = qobject_cast<QPushButton *>(button); push && push->isDefault()) {
        press(app, Qt::Key_Return);
    } else {
        if (!tabTo(app, [button](QWidget *focus) { return focus == button; }))
            return false;
        press(app, Qt::Key_Space);
    }
    return QTest::qWaitFor([&dialog] { return !dialog || !dialog->isVisible(); });
}

/// A check of the page's controls: `T` on screen whose `part` is the focused control.
template <typename T> std::function<bool(QWidget *)> partOf(std::function<QWidget *(T *)> part)
{
    return [part](QWidget *focus) {
        for (QWidget *around = focus->parentWidget(); around; around = around->parentWidget()) {
            if (auto *owner = qobject_cast<T *>(around); owner && owner->isVisible() && part(owner) == focus)
                return true;
        }
        return false;
    };
}

/// The action button of the permission row of `permission` in an app's detail.
std::function<bool(QWidget *)> permissionRowButton(const QString &permission)
{
    return partOf<PermissionLinkRow>([permission](PermissionLinkRow *row) -> QWidget * {
        return row->grant().permission == permission ? row->actionButton() : nullptr;
    });
}

std::optional<Grant> grantOf(const AppModel &model, const QString &client, const QString &service)
{
    for (const Grant &grant : model.result().grants) {
        if (grant.client == client && grant.service == service)
            return grant;
    }
    return std::nullopt;
}

bool select(DemoApplication &app, const QString &client, const QString &service)
{
    const std::optional<Grant> grant = grantOf(*app.model, client, service);
    if (grant)
        app.model->setSelectedGrantID(grant->id());
    return grant.has_value();
}

/// Changes the user's permission database with `sql` and waits for the rescan that reads it.
bool changeDatabase(DemoApplication &app, const QString &sql)
{
    execSqlOnFile(app.root.rootDirectory() + DemoRoot::home +
                      u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
                  sql);
    QSignalSpy applied(app.model.get(), &AppModel::scanApplied);
    app.model->refresh(false);
    return applied.wait(30'000);
}

/// Takes two permissions out of the user's database; the Review page's note of removed permissions, null
/// when it does not show.
RemovedGrantsNote *removeTwoPermissions(DemoApplication &app)
{
    if (!changeDatabase(app,
                        u"DELETE FROM access WHERE client IN ('com.notewise.mac', 'com.parleyhq.mac');"_s))
        return nullptr;
    refresh(app);
    return app.visible<RemovedGrantsNote>();
}

/// Framecast and Keyvault gain the camera: two changes since the last review.
bool addTwoCameraGrants(DemoApplication &app)
{
    return changeDatabase(app, u"INSERT INTO access (service, client, client_type, auth_value, "
                               u"auth_reason, auth_version) VALUES "
                               u"('kTCCServiceCamera', 'io.framecast.recorder', 0, 2, 2, 1), "
                               u"('kTCCServiceCamera', 'com.example.keyvault', 0, 2, 2, 1);"_s);
}

const std::function<bool(QWidget *)> reviewButton =
    partOf<DetailView>([](DetailView *detail) -> QWidget * { return detail->reviewButton(); });

QWidget *detailList(const DemoApplication &app)
{
    return app.visible<UtilityGrantView>()->list();
}

/// Tabs to the control that `matches`, presses Space, answers the dialogs with `answers` and waits for the
/// window to be active again.
bool actOn(const DemoApplication &app, const std::function<bool(QWidget *)> &matches,
           const QStringList &answers)
{
    if (!tabTo(app, matches))
        return false;
    QWidget *window = QApplication::focusWidget()->window();
    press(app, Qt::Key_Space);
    for (const QString &button : answers) {
        if (!answer(app, button))
            return false;
    }
    // The window manager gives the window back its activation once the dialogs have gone.
    if (!QTest::qWaitFor([window] {
            return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == window;
        }))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

/// The Apps page and the Trusted page list apps alike, each beside an app's detail.
ListAndDetail appList(std::function<AppGroupList *(const DemoApplication &)> list,
                      std::function<AppDetailPane *(const DemoApplication &)> detail)
{
    return {[list](const DemoApplication &app) -> QAbstractItemView * { return list(app); },
            [list](const DemoApplication &app) { return list(app)->keys(); },
            [list](const DemoApplication &app) { return list(app)->selectedKey(); },
            [detail](const DemoApplication &app) { return detail(app)->shownKey(); }};
}

const ListAndDetail appsPage =
    appList([](const DemoApplication &app) { return app.visible<AppListPane>()->list(); },
            [](const DemoApplication &app) { return app.visible<AppDetailPane>(); });
const ListAndDetail trustedPage =
    appList([](const DemoApplication &app) { return app.visible<TrustedPane>()->list(); },
            [](const DemoApplication &app) { return app.visible<TrustedPane>()->detail(); });

const ListAndDetail permissionsPage{
    [](const DemoApplication &app) -> QAbstractItemView * {
        return app.visible<PermissionListPane>()->list();
    },
    [](const DemoApplication &app) {
        QStringList services;
        for (const PermissionGroup &group : app.model->filteredPermissionGroups())
            services.append(group.id);
        return services;
    },
    [](const DemoApplication &app) { return app.visible<PermissionListPane>()->selectedService(); },
    [](const DemoApplication &app) { return app.visible<PermissionDetailPane>()->shownService(); }};

/// High risk and both modes of the Review page: grants listed beside a grant's detail.
const ListAndDetail grantList{
    [](const DemoApplication &app) -> QAbstractItemView * { return app.visible<UtilityGrantView>()->list(); },
    [](const DemoApplication &app) { return app.visible<UtilityGrantView>()->rowIDs(); },
    [](const DemoApplication &app) -> std::optional<QString> {
        const QList<QListWidgetItem *> selected = app.visible<UtilityGrantView>()->list()->selectedItems();
        return selected.isEmpty() ? std::nullopt : std::optional(ListRows::idOf(selected.first()));
    },
    [](const DemoApplication &app) -> std::optional<QString> {
        const std::optional<Grant> grant = app.visible<UtilityGrantView>()->detail()->shownGrant();
        return grant ? std::optional(grant->id()) : std::nullopt;
    }};

/// Selects the last row of the grant list shown.
bool selectLastRow(DemoApplication &app)
{
    const QStringList rows = grantList.rows(app);
    app.model->setSelectedGrantID(rows.value(rows.size() - 1));
    return !rows.isEmpty();
}

/// Waits until neither scan runs.
bool waitForScans(const DemoApplication &app)
{
    return QTest::qWaitFor([&app] { return !app.model->isScanning() && !app.model->isScanningApps(); },
                           30'000);
}

/// A control of the window, as it is shown now.
using Control = std::function<QWidget *(const DemoApplication &)>;

/// A check of the focused control: the one `control` names.
std::function<bool(QWidget *)> isControl(const DemoApplication &app, const Control &control)
{
    return [&app, control](QWidget *focus) { return focus == control(app); };
}

/// Tabs to `control`, presses Space and answers the dialogs with `answers`.
std::function<bool(DemoApplication &)> pressOn(Control control, QStringList answers = {})
{
    return [control, answers](DemoApplication &app) { return actOn(app, isControl(app, control), answers); };
}

/// The first control of the page that Tab stops at, in reading order.
Control firstStopOf(std::function<QWidget *(const DemoApplication &)> page)
{
    return [page](const DemoApplication &app) -> QWidget * {
        const QWidget *shown = page(app);
        for (QWidget *stop : ReadingOrder::chain(app.window.get())) {
            if (shown && shown->isAncestorOf(stop))
                return stop;
        }
        return nullptr;
    };
}

template <typename T> Control visiblePart(std::function<QWidget *(const T *)> part)
{
    return [part](const DemoApplication &app) -> QWidget * {
        const T *owner = app.visible<T>();
        return owner ? part(owner) : nullptr;
    };
}

/// Another window takes the activation and hands it back, as when the user goes to another program and
/// comes back; false when either window did not become active.
bool awayAndBack(const DemoApplication &app)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    other.close();
    app.window->activateWindow();
    return QTest::qWaitForWindowActive(app.window.get());
}

const Control refreshButton =
    visiblePart<ActionBar>([](const ActionBar *bar) -> QWidget * { return bar->refreshButton(); });
const Control checkAgainButton = visiblePart<SecurityCheckupView>(
    [](const SecurityCheckupView *page) -> QWidget * { return page->checkAgainButton(); });

const Control barMarkReviewed =
    visiblePart<ActionBar>([](const ActionBar *bar) -> QWidget * { return bar->markReviewedButton(); });
const Control listMarkReviewed = visiblePart<UtilityGrantView>(
    [](const UtilityGrantView *view) -> QWidget * { return view->markReviewedButton(); });

/// Two changes to review, one of them ticked on the Review page.
bool tickOneChange(DemoApplication &app)
{
    if (!addTwoCameraGrants(app))
        return false;
    refresh(app);
    const UtilityGrantView *review = app.visible<UtilityGrantView>();
    QAbstractButton *row = review->rowButton(grantList.rows(app).value(0));
    return row && ViewDriver::click(row) && review->reviewSelection().size() == 1;
}

/// Counts the times a widget is told it was enabled or disabled.
class EnabledChanges final : public QObject
{
public:
    explicit EnabledChanges(QWidget &watched) { watched.installEventFilter(this); }
    [[nodiscard]] int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

class tst_KeyboardOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowActionHandsTheFocusToTheList_data();
    void rowActionHandsTheFocusToTheList();
    void listSelectsTheRowItsDetailShows_data();
    void listSelectsTheRowItsDetailShows();
    void chevronLeavesTheFocusOnThePageItOpens();
    void focusStaysWhereTheUserSentIt_data();
    void focusStaysWhereTheUserSentIt();
    void disabledControlHasTheFocusBackAsItIs();
    void closingTheMenuGivesTheFocusBack_data();
    void closingTheMenuGivesTheFocusBack();
    void menuBarKeysLeaveTheFocusWhereItWas_data();
    void menuBarKeysLeaveTheFocusWhereItWas();
    void arrowKeysChooseInTwoWaySwitches_data();
    void arrowKeysChooseInTwoWaySwitches();
};

void tst_KeyboardOnDemoRoot::rowActionHandsTheFocusToTheList_data()
{
    QTest::addColumn<RowAction>("walk");
    const QStringList disable{u"Disable"_s, u"OK"_s};
    const auto trustTwo = [](DemoApplication &app) {
        app.model->toggleTrust(meetly);
        app.model->toggleTrust(keyvault);
        return app.model->isTrusted(meetly) && app.model->isTrusted(keyvault);
    };
    const auto trustedDetail = [](const DemoApplication &app) -> QWidget * {
        return app.visible<TrustedPane>()->detail()->scrollArea();
    };

    QTest::addRow("Apps: Disable") << RowAction{
        SidebarItem::apps,
        [](DemoApplication &app) {
            app.model->setSearchText(u"keyv"_s);
            return true;
        },
        permissionRowButton(u"Accessibility"_s), disable,
        [](const DemoApplication &app) -> QWidget * { return app.visible<AppDetailPane>()->scrollArea(); }};
    // Keyvault picked in the list, so the detail stays with it while the rescan re-sorts the apps.
    QTest::addRow("Trusted: Disable")
        << RowAction{SidebarItem::trusted,
                     [trustTwo](DemoApplication &app) {
                         app.model->setSelectedTrustedAppKey(keyvault);
                         return trustTwo(app);
                     },
                     permissionRowButton(u"Accessibility"_s), disable, trustedDetail};
    // Nothing picked: the detail moves on to the next trusted app, whose own "Trusted" button stands
    // where the focus was.
    QTest::addRow("Trusted: untrust") << RowAction{
        SidebarItem::trusted,
        trustTwo,
        partOf<AppDetailPane>([](AppDetailPane *pane) -> QWidget * { return pane->trustButton(); }),
        {},
        [](const DemoApplication &app) -> QWidget * { return app.visible<TrustedPane>()->list(); }};
    QTest::addRow("Permissions: Disable")
        << RowAction{SidebarItem::permissions,
                     [](DemoApplication &app) {
                         app.model->setSelectedPermissionService(accessibility);
                         return true;
                     },
                     partOf<AppLinkRow>([](AppLinkRow *row) -> QWidget * {
                         return row->grant().client == u"com.example.clipstack"_s ? row->disableButton()
                                                                                  : nullptr;
                     }),
                     disable,
                     [](const DemoApplication &app) -> QWidget * {
                         return app.visible<PermissionDetailPane>()->scrollArea();
                     }};
    QTest::addRow("High risk: Disable in the detail") << RowAction{
        SidebarItem::highRisk,
        [](DemoApplication &app) { return select(app, u"org.shellbox.terminal"_s, accessibility); },
        partOf<DetailView>([](DetailView *detail) -> QWidget * { return detail->disableButton(); }), disable,
        detailList};
    QTest::addRow("Review, Needs review: Mark Reviewed")
        << RowAction{SidebarItem::needsAttention,
                     [](DemoApplication &app) {
                         for (const QString &client : {u"io.framecast.recorder"_s, meetly}) {
                             const std::optional<Grant> grant = grantOf(*app.model, client, screenRecording);
                             if (!grant)
                                 return false;
                             app.model->updateStatus(JournalStatus::RemoveSoon, *grant);
                         }
                         return select(app, meetly, screenRecording);
                     },
                     reviewButton,
                     {},
                     detailList};
    QTest::addRow("Review, Changes: Mark Reviewed")
        << RowAction{SidebarItem::recentChanges,
                     [](DemoApplication &app) {
                         return addTwoCameraGrants(app) && select(app, keyvault, u"kTCCServiceCamera"_s);
                     },
                     reviewButton,
                     {},
                     detailList};
    QTest::addRow("Review, Changes: removed permission's Mark Reviewed") << RowAction{
        SidebarItem::recentChanges,
        [](DemoApplication &app) {
            RemovedGrantsNote *note = removeTwoPermissions(app);
            if (!note)
                return false;
            note->disclosureButton()->click();
            return note->rows().size() > 1;
        },
        partOf<RemovedGrantRow>([](RemovedGrantRow *row) -> QWidget * { return row->markButton(); }),
        {},
        [](const DemoApplication &app) -> QWidget * { return app.visible<RemovedGrantsNote>()->list(); }};
    // Two removed permissions are the only changes: marking them leaves no list, and the focus goes to
    // the switch above, not to the Back button that Space would press.
    QTest::addRow("Review, Changes: Mark All Reviewed, the last changes") << RowAction{
        SidebarItem::recentChanges,
        [](DemoApplication &app) {
            return removeTwoPermissions(app) && app.model->reviewChangeGrants().isEmpty();
        },
        partOf<RemovedGrantsNote>([](RemovedGrantsNote *note) -> QWidget * { return note->markAllButton(); }),
        {},
        [](const DemoApplication &app) -> QWidget * {
            return app.visible<ReviewWorkspaceView>()->modePicker()->toggle();
        }};
}

void tst_KeyboardOnDemoRoot::rowActionHandsTheFocusToTheList()
{
    QFETCH(RowAction, walk);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = showPrepared(demo, walk.page, walk.prepare);
    QVERIFY(app);

    QVERIFY(actOn(*app, walk.control, walk.answers));

    QWidget *list = walk.list(*app);
    QVERIFY(list);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // The keyboard brought the focus there: it is ringed, and Space acts on nothing.
    QTRY_VERIFY(FocusRing::isShown(list));
    press(*app, Qt::Key_Space);
    QVERIFY(!app->model->pendingAction());
    QCOMPARE(QApplication::focusWidget(), list);
}

void tst_KeyboardOnDemoRoot::listSelectsTheRowItsDetailShows_data()
{
    QTest::addColumn<ListWalk>("walk");
    const QStringList disable{u"Disable"_s, u"OK"_s};
    const auto listOf = [](const ListAndDetail &view) {
        return [view](const DemoApplication &app) -> QWidget * { return view.list(app); };
    };
    const auto firstRow = [](const ListAndDetail &view) {
        return [view](const DemoApplication &app) { return std::optional(view.rows(app).value(0)); };
    };
    const auto theRow = [](const QString &key) {
        return [key](const DemoApplication &) { return std::optional(key); };
    };
    const auto noRow = [](const DemoApplication &) -> std::optional<QString> { return std::nullopt; };
    const auto showApp = [](const QString &search, const QString &appKey) {
        return [search, appKey](DemoApplication &app) {
            app.model->setSearchText(search);
            app.model->setSelectedAppKey(appKey);
            return true;
        };
    };
    const auto trustButton =
        partOf<AppDetailPane>([](AppDetailPane *pane) -> QWidget * { return pane->trustButton(); });
    const auto detailDisable =
        partOf<DetailView>([](DetailView *detail) -> QWidget * { return detail->disableButton(); });
    const auto appDetail = [](const DemoApplication &app) -> QWidget * {
        return app.visible<AppDetailPane>()->scrollArea();
    };
    const auto photon = u"com.photonlabs.studio"_s;

    // Apps opened fresh: the list's current row is the app the detail shows, the first.
    QTest::addRow("Apps: opened fresh, the first Down")
        << ListWalk{SidebarItem::apps, appsPage,          [](DemoApplication &) { return true; }, {}, {},
                    listOf(appsPage),  firstRow(appsPage)};
    // Apps: the detail shows the first listed app once the chosen one has left the list, and the list
    // selects that row.
    QTest::addRow("Apps: Disable, a middle row leaves") << ListWalk{
        SidebarItem::apps, appsPage,         showApp({}, photon), permissionRowButton(u"Photos"_s),
        disable,           listOf(appsPage), firstRow(appsPage)};
    QTest::addRow("Apps: Mark Trusted under Hide trusted, the last row leaves")
        << ListWalk{SidebarItem::apps,
                    appsPage,
                    [](DemoApplication &app) {
                        app.model->setHideTrustedApps(true);
                        app.model->setSelectedAppKey(u"com.example.hearthside"_s);
                        return true;
                    },
                    trustButton,
                    {},
                    listOf(appsPage),
                    firstRow(appsPage)};
    QTest::addRow("Apps: Disable, the only row leaves") << ListWalk{
        SidebarItem::apps, appsPage, showApp(u"photon"_s, photon), permissionRowButton(u"Photos"_s), disable,
        // The list went: the control before it.
        [](const DemoApplication &app) -> QWidget * {
            return app.visible<AppListPane>()->hideTrustedSwitch();
        },
        noRow};
    // Keyvault's riskiest permission goes: it moves down the list, still chosen.
    QTest::addRow("Apps: Disable re-sorts the list") << ListWalk{
        SidebarItem::apps, appsPage,  showApp({}, keyvault), permissionRowButton(u"Accessibility"_s),
        disable,           appDetail, theRow(keyvault)};
    QTest::addRow("Permissions: Disable, a middle row leaves")
        << ListWalk{SidebarItem::permissions,
                    permissionsPage,
                    [](DemoApplication &app) {
                        app.model->setSelectedPermissionService(u"kTCCServicePhotos"_s);
                        return true;
                    },
                    partOf<AppLinkRow>([](AppLinkRow *row) -> QWidget * {
                        return row->grant().client == u"com.photonlabs.studio"_s ? row->disableButton()
                                                                                 : nullptr;
                    }),
                    disable,
                    listOf(permissionsPage),
                    firstRow(permissionsPage)};
    // Grant lists: a grant that leaves takes the selection with it; the first Down selects the first row.
    QTest::addRow("High risk: the first Down")
        << ListWalk{SidebarItem::highRisk, grantList, [](DemoApplication &) { return true; }, {}, {},
                    listOf(grantList),     noRow};
    QTest::addRow("High risk: Disable, a middle row leaves") << ListWalk{
        SidebarItem::highRisk,
        grantList,
        [](DemoApplication &app) { return select(app, u"org.shellbox.terminal"_s, accessibility); },
        detailDisable,
        disable,
        listOf(grantList),
        noRow};
    QTest::addRow("High risk: Disable, the last row leaves") << ListWalk{
        SidebarItem::highRisk, grantList, selectLastRow, detailDisable, disable, listOf(grantList), noRow};
    QTest::addRow("High risk: Disable, the only row leaves")
        << ListWalk{SidebarItem::highRisk,
                    grantList,
                    [](DemoApplication &app) {
                        app.model->setSearchText(u"input monitoring"_s);
                        refresh(app);
                        return select(app, u"com.example.clipstack"_s, u"kTCCServiceListenEvent"_s) &&
                               grantList.rows(app).size() == 1;
                    },
                    detailDisable,
                    disable,
                    [](const DemoApplication &app) -> QWidget * {
                        return app.visible<ContentArea>()->searchField()->lineEdit();
                    },
                    noRow};
    QTest::addRow("Needs review: Mark Reviewed, a row leaves") << ListWalk{
        SidebarItem::needsAttention,
        grantList,
        [](DemoApplication &app) {
            for (const QString &client : {u"io.framecast.recorder"_s, meetly, u"com.parleyhq.mac"_s}) {
                const std::optional<Grant> grant = grantOf(*app.model, client, u"kTCCServiceMicrophone"_s);
                if (!grant)
                    return false;
                app.model->updateStatus(JournalStatus::RemoveSoon, *grant);
            }
            return select(app, meetly, u"kTCCServiceMicrophone"_s);
        },
        reviewButton,
        {},
        listOf(grantList),
        noRow};
    QTest::addRow("Changes: Mark Reviewed, the last row leaves")
        << ListWalk{SidebarItem::recentChanges,
                    grantList,
                    [](DemoApplication &app) {
                        if (!addTwoCameraGrants(app))
                            return false;
                        refresh(app);
                        return selectLastRow(app) && grantList.rows(app).size() == 2;
                    },
                    reviewButton,
                    {},
                    listOf(grantList),
                    noRow};
    // Trusted: nothing chosen, the first app is untrusted and the next one takes its place.
    QTest::addRow("Trusted: untrust, the first row leaves")
        << ListWalk{SidebarItem::trusted,
                    trustedPage,
                    [](DemoApplication &app) {
                        app.model->toggleTrust(meetly);
                        app.model->toggleTrust(keyvault);
                        app.model->toggleTrust(u"org.shellbox.terminal"_s);
                        return app.model->trustedAppGroups().size() == 3;
                    },
                    trustButton,
                    {},
                    listOf(trustedPage),
                    firstRow(trustedPage)};
    QTest::addRow("Trusted: Disable re-sorts the list")
        << ListWalk{SidebarItem::trusted,
                    trustedPage,
                    [](DemoApplication &app) {
                        app.model->toggleTrust(meetly);
                        app.model->toggleTrust(keyvault);
                        app.model->setSelectedTrustedAppKey(keyvault);
                        return app.model->isTrusted(meetly) && app.model->isTrusted(keyvault);
                    },
                    permissionRowButton(u"Accessibility"_s),
                    disable,
                    [](const DemoApplication &app) -> QWidget * {
                        return app.visible<TrustedPane>()->detail()->scrollArea();
                    },
                    theRow(keyvault)};
}

void tst_KeyboardOnDemoRoot::listSelectsTheRowItsDetailShows()
{
    QFETCH(ListWalk, walk);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = showPrepared(demo, walk.page, walk.prepare);
    QVERIFY(app);
    QAbstractItemView *list = walk.view.list(*app);
    QVERIFY(list);
    const auto isList = [list](QWidget *focus) { return focus == list; };
    QVERIFY(walk.control ? actOn(*app, walk.control, walk.answers) : tabTo(*app, isList));

    QWidget *focus = walk.focus(*app);
    QVERIFY(focus);
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    const std::optional<QString> shown = walk.shown(*app);
    QTRY_COMPARE(walk.view.selected(*app), shown);
    QCOMPARE(walk.view.shown(*app), shown);
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), shown ? 1 : 0);
    if (shown)
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(selected.first())));

    // Down moves on from the row shown; with none, it selects the first row.
    const QStringList rows = walk.view.rows(*app);
    if (rows.isEmpty())
        return;
    const QString next = shown ? rows.value(rows.indexOf(*shown) + 1, *shown) : rows.first();
    QVERIFY(tabTo(*app, isList));
    press(*app, Qt::Key_Down);
    refresh(*app);
    QTRY_COMPARE(walk.view.selected(*app), std::optional(next));
    QTRY_COMPARE(walk.view.shown(*app), std::optional(next));
}

void tst_KeyboardOnDemoRoot::chevronLeavesTheFocusOnThePageItOpens()
{
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = showPage(demo, SidebarItem::permissions);
    QVERIFY(app);
    app->model->setSelectedPermissionService(accessibility);
    refresh(*app);
    QVERIFY(tabTo(*app, partOf<AppLinkRow>([](AppLinkRow *row) -> QWidget * {
        return row->grant().client == u"org.shellbox.terminal"_s ? row->chevron() : nullptr;
    })));
    press(*app, Qt::Key_Space);
    refresh(*app);

    QCOMPARE(app->model->viewMode(), SidebarItem::apps);
    AppListPane *apps = app->visible<AppListPane>();
    QVERIFY(apps);
    QTRY_COMPARE(QApplication::focusWidget(), apps->list());
    QVERIFY(FocusRing::isShown(apps->list()));
    QCOMPARE(apps->list()->selectedKey(), u"org.shellbox.terminal"_s);
    QCOMPARE(app->visible<AppDetailPane>()->shownKey(), u"org.shellbox.terminal"_s);
    // Down moves on from the app shown.
    const QStringList keys = apps->list()->keys();
    press(*app, Qt::Key_Down);
    refresh(*app);
    QTRY_COMPARE(apps->list()->selectedKey(), keys.value(keys.indexOf(u"org.shellbox.terminal"_s) + 1));
}

void tst_KeyboardOnDemoRoot::focusStaysWhereTheUserSentIt_data()
{
    QTest::addColumn<FocusWalk>("walk");
    const auto nothing = [](DemoApplication &) { return true; };
    const auto scansDone = [](DemoApplication &app) { return waitForScans(app); };
    const Control exportButton =
        visiblePart<ActionBar>([](const ActionBar *bar) -> QWidget * { return bar->exportButton(); });

    // A button disabled, or hidden, while it works keeps the focus, or has it back when the work is done:
    // a second Space never lands on the next button.
    QTest::addRow("Refresh") << FocusWalk{
        SidebarItem::apps, true, scansDone,
        [](DemoApplication &app) {
            if (!pressOn(refreshButton)(app))
                return false;
            app.window->contentView()->refresh();
            // Disabled while the scan runs, the button holds the focus; Space meanwhile acts on nothing.
            QWidget *button = refreshButton(app);
            if (!button->isEnabled() && QApplication::focusWidget() != button)
                return false;
            press(app, Qt::Key_Space);
            if (QApplication::activeModalWidget() || !waitForScans(app))
                return false;
            refresh(app);
            // Space again refreshes again.
            press(app, Qt::Key_Space);
            const bool again = app.model->isScanning() || app.model->isScanningApps();
            return again && !QApplication::activeModalWidget() && waitForScans(app);
        },
        refreshButton};
    QTest::addRow("App Identity: Check Again") << FocusWalk{
        SidebarItem::securityCheckup, true, scansDone,
        [](DemoApplication &app) {
            if (!pressOn(checkAgainButton)(app))
                return false;
            app.window->contentView()->refresh();
            // The progress stands in for the button while the check runs.
            const SecurityCheckupView *page = app.visible<SecurityCheckupView>();
            if (app.model->isScanningApps() && QApplication::focusWidget() != page->progressLabel())
                return false;
            return waitForScans(app);
        },
        checkAgainButton};
    QTest::addRow("Export") << FocusWalk{
        SidebarItem::apps, true, nothing,
        [exportButton](DemoApplication &app) {
            if (!tabTo(app, isControl(app, exportButton)))
                return false;
            QWidget *window = app.window.get();
            press(app, Qt::Key_Space);
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }))
                return false;
            const QPointer<QWidget> dialog = QApplication::activeModalWidget();
            if (!QTest::qWaitForWindowActive(dialog))
                return false;
            press(app, Qt::Key_Escape);
            if (!QTest::qWaitFor([&dialog] { return !dialog || !dialog->isVisible(); }))
                return false;
            window->activateWindow();
            return QTest::qWaitForWindowActive(window);
        },
        exportButton};
    QTest::addRow("Mark Reviewed in the action bar")
        << FocusWalk{SidebarItem::apps, true, [](DemoApplication &app) { return addTwoCameraGrants(app); },
                     pressOn(barMarkReviewed, {u"Mark Reviewed"_s, u"OK"_s}), barMarkReviewed};
    // Marked, the ticked row leaves the list, and nothing ticked is left to mark.
    QTest::addRow("Review: Mark Reviewed for the ticked rows") << FocusWalk{
        SidebarItem::recentChanges, true, tickOneChange, pressOn(listMarkReviewed), listMarkReviewed};
    // Active again, the window gives the focus back to the control that held it, disabled or not.
    QTest::addRow("Review: Mark Reviewed, then another window and back") << FocusWalk{
        SidebarItem::recentChanges, true, tickOneChange,
        [](DemoApplication &app) {
            return pressOn(listMarkReviewed)(app) && !listMarkReviewed(app)->isEnabled() && awayAndBack(app);
        },
        listMarkReviewed};

    // A page opened from the one before it takes the focus on its main control: its list, else its first
    // control.
    const Control grantRows = [](const DemoApplication &app) -> QWidget * { return grantList.list(app); };
    const Control overview = [](const DemoApplication &app) -> QWidget * {
        return app.visible<GlobalView>();
    };
    const Control appIdentity = [](const DemoApplication &app) -> QWidget * {
        return app.visible<SecurityCheckupView>();
    };
    const auto card = [](GlobalCard *(GlobalView::*button)() const) {
        return visiblePart<GlobalView>(
            [button](const GlobalView *page) -> QWidget * { return (page->*button)(); });
    };
    const Control openReviewButton = visiblePart<ContentArea>(
        [](const ContentArea *area) -> QWidget * { return area->reviewBanner()->openButton(); });
    const Control focusedBack = visiblePart<FocusedNavigationBar>(
        [](const FocusedNavigationBar *bar) -> QWidget * { return bar->backButton(); });
    const auto oneToReview = [](DemoApplication &app) {
        const std::optional<Grant> grant = grantOf(*app.model, meetly, screenRecording);
        if (grant)
            app.model->updateStatus(JournalStatus::RemoveSoon, *grant);
        return grant.has_value();
    };
    QTest::addRow("Overview: Open Full View")
        << FocusWalk{SidebarItem::global, false, nothing,
                     pressOn(visiblePart<GlobalView>(
                         [](const GlobalView *page) -> QWidget * { return page->fullViewLink(); })),
                     firstStopOf(appIdentity)};
    QTest::addRow("Overview: the App Identity card")
        << FocusWalk{SidebarItem::global, false, nothing, pressOn(card(&GlobalView::trustCardButton)),
                     firstStopOf(appIdentity)};
    QTest::addRow("Overview: the App Permissions card")
        << FocusWalk{SidebarItem::global, false, nothing, pressOn(card(&GlobalView::permissionsCardButton)),
                     [](const DemoApplication &app) -> QWidget * { return permissionsPage.list(app); }};
    QTest::addRow("Overview: the Changes card")
        << FocusWalk{SidebarItem::global, false, [](DemoApplication &app) { return addTwoCameraGrants(app); },
                     pressOn(card(&GlobalView::changesCardButton)), grantRows};
    QTest::addRow("Apps: the review banner's Open Review")
        << FocusWalk{SidebarItem::apps, false, oneToReview, pressOn(openReviewButton), grantRows};
    QTest::addRow("Back to the page Review was opened from")
        << FocusWalk{SidebarItem::apps, false, oneToReview,
                     [openReviewButton, focusedBack](DemoApplication &app) {
                         if (!pressOn(openReviewButton)(app))
                             return false;
                         refresh(app);
                         return pressOn(focusedBack)(app);
                     },
                     [](const DemoApplication &app) -> QWidget * { return appsPage.list(app); }};
    QTest::addRow("Back to the overview")
        << FocusWalk{SidebarItem::permissions, false, nothing, pressOn(focusedBack), firstStopOf(overview)};
    QTest::addRow("Back from the full workspace") << FocusWalk{
        SidebarItem::trusted, true, nothing,
        pressOn(visiblePart<ActionBar>([](const ActionBar *bar) -> QWidget * { return bar->backButton(); })),
        firstStopOf(overview)};

    // Clipstack is shown while the app chosen before is hidden; the user works on it, and the rescan that
    // forgets the other app's trust (it is not installed) brings that app back to the list.
    const std::function<bool(QWidget *)> accessibilityRow = permissionRowButton(u"Accessibility"_s);
    QTest::addRow("Apps: a background rescan brings back the app chosen before") << FocusWalk{
        SidebarItem::apps, true,
        [](DemoApplication &app) {
            app.model->setHideTrustedApps(true);
            app.model->setSelectedAppKey(oldsync);
            return true;
        },
        [accessibilityRow](DemoApplication &app) {
            if (!actOn(app, partOf<AppDetailPane>([](AppDetailPane *pane) -> QWidget * {
                           return pane->trustButton();
                       }),
                       {}))
                return false;
            refresh(app);
            if (!tabTo(app, accessibilityRow) || appsPage.shown(app) != clipstack)
                return false;
            QSignalSpy applied(app.model.get(), &AppModel::scanApplied);
            app.model->backgroundRefresh();
            if (!applied.wait(30'000))
                return false;
            refresh(app);
            return appsPage.rows(app).contains(oldsync) && appsPage.shown(app) == clipstack &&
                   appsPage.selected(app) == clipstack;
        },
        [accessibilityRow](const DemoApplication &app) -> QWidget * {
            for (PermissionLinkRow *row : app.visible<AppDetailPane>()->findChildren<PermissionLinkRow *>()) {
                if (row->isVisible() && accessibilityRow(row->actionButton()))
                    return row->actionButton();
            }
            return nullptr;
        }};

    // What an action takes away hands the focus to the nearest control on the page that acts on nothing
    // else.
    QTest::addRow("Trusted: untrust the last trusted app")
        << FocusWalk{SidebarItem::trusted, true,
                     [](DemoApplication &app) {
                         app.model->toggleTrust(keyvault);
                         return app.model->trustedAppGroups().size() == 1;
                     },
                     [](DemoApplication &app) {
                         return actOn(app, partOf<AppDetailPane>([](AppDetailPane *pane) -> QWidget * {
                                          return pane->trustButton();
                                      }),
                                      {});
                     },
                     [](const DemoApplication &app) -> QWidget * {
                         EmptySelection *empty = app.visible<TrustedPane>()->emptyText();
                         return empty ? empty->focusProxy() : nullptr;
                     }};
    QTest::addRow("Advanced settings: Remove a fully trusted app") << FocusWalk{
        SidebarItem::settings, true,
        [](DemoApplication &app) {
            app.model->makeFullyTrusted(keyvault);
            app.model->makeFullyTrusted(meetly);
            app.model->setIsShowingAdvanced(true);
            return QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        },
        [](DemoApplication &app) {
            return actOn(app, partOf<FullyTrustedSection>([](FullyTrustedSection *section) -> QWidget * {
                             return section->removeButton(keyvault);
                         }),
                         {});
        },
        [](const DemoApplication &) -> QWidget * {
            auto *section = visibleIn<FullyTrustedSection>(QApplication::activeModalWidget());
            return section ? section->addButton() : nullptr;
        }};
    // Recognized, the app goes to the section of the apps recognized by the user; the focus goes with it.
    const auto recognizeClipstack = [](DemoApplication &app) {
        return actOn(app, [](QWidget *focus) { return focus->accessibleName() == u"Recognize Clipstack"_s; },
                     {});
    };
    const Control recognizedSection =
        visiblePart<SecurityCheckupView>([](const SecurityCheckupView *page) -> QWidget * {
            return page->sectionHeader(SecurityCheckupView::Section::recognized);
        });
    QTest::addRow("App Identity: Recognize, the section closed")
        << FocusWalk{SidebarItem::securityCheckup, true, nothing, recognizeClipstack, recognizedSection};
    QTest::addRow("App Identity: Recognize, the section open")
        << FocusWalk{SidebarItem::securityCheckup, true,
                     [](DemoApplication &app) {
                         for (const InstalledApp &installed : app.model->installedApps()) {
                             if (installed.name == u"Quillpad"_s)
                                 app.model->toggleSecurityTrust(installed);
                         }
                         refresh(app);
                         SecurityCheckupView *page = app.visible<SecurityCheckupView>();
                         if (!page || page->isSectionOpen(SecurityCheckupView::Section::recognized))
                             return false;
                         page->sectionHeader(SecurityCheckupView::Section::recognized)->click();
                         return page->isSectionOpen(SecurityCheckupView::Section::recognized);
                     },
                     recognizeClipstack,
                     [](const DemoApplication &app) -> QWidget * {
                         const SecurityAppRowList *rows = app.visible<SecurityCheckupView>()->sectionRows(
                             SecurityCheckupView::Section::recognized);
                         for (SecurityAppRow *row : rows->rows()) {
                             if (row->app().name == u"Clipstack"_s)
                                 return row->actionButton();
                         }
                         return nullptr;
                     }};
}

void tst_KeyboardOnDemoRoot::focusStaysWhereTheUserSentIt()
{
    QFETCH(FocusWalk, walk);
    DemoRoot demo;
    std::unique_ptr<DemoApplication> app = showPage(demo, walk.page, walk.fullView);
    QVERIFY(app);
    QVERIFY(walk.prepare(*app));
    refresh(*app);

    QVERIFY(walk.walk(*app));
    refresh(*app);

    QWidget *focus = walk.focus(*app);
    QVERIFY(focus);
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    QTRY_VERIFY(FocusRing::isShown(focus));
}

void tst_KeyboardOnDemoRoot::disabledControlHasTheFocusBackAsItIs()
{
    DemoRoot demo;
    std::unique_ptr<DemoApplication> app = showPage(demo, SidebarItem::recentChanges);
    QVERIFY(app);
    QVERIFY(tickOneChange(*app));
    refresh(*app);
    // Marked, the ticked row leaves the list, and nothing ticked is left to mark.
    QVERIFY(pressOn(listMarkReviewed)(*app));
    refresh(*app);
    QWidget *control = listMarkReviewed(*app);
    QVERIFY(control);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    QVERIFY(!control->isEnabled());

    // Another window and back: the focus and its ring are back on the control, which is told of no change,
    // as nothing about it changed.
    const EnabledChanges changes(*control);
    QVERIFY(awayAndBack(*app));
    QCOMPARE(QApplication::focusWidget(), control);
    QTRY_VERIFY(FocusRing::isShown(control));
    QCOMPARE(FocusRing::shownAround(), control);
    QVERIFY(!control->isEnabled());
    QCOMPARE(changes.count(), 0);

    // Tab goes on from its place, to the next control in reading order.
    const QList<QWidget *> chain = ReadingOrder::chain(app->window.get());
    press(*app, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    QVERIFY(next && next != control && chain.contains(next));
    QTRY_VERIFY(FocusRing::isShown(next));
}

void tst_KeyboardOnDemoRoot::arrowKeysChooseInTwoWaySwitches_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addRow("Review mode") << Choice{
        SidebarItem::needsAttention, true,
        [](const DemoApplication &app) -> QWidget * {
            return app.visible<ReviewWorkspaceView>()->modePicker()->toggle();
        },
        [](const AppModel &model) { return model.viewMode() == SidebarItem::recentChanges ? 1 : 0; }};
    QTest::addRow("Permissions or apps") << Choice{
        SidebarItem::permissions, false,
        [](const DemoApplication &app) -> QWidget * { return app.visible<ContentArea>()->browseSwitch(); },
        [](const AppModel &model) { return model.viewMode() == SidebarItem::apps ? 1 : 0; }};
    QTest::addRow("Extension grouping") << Choice{
        SidebarItem::extensions, true,
        [](const DemoApplication &app) -> QWidget * {
            return app.visible<ExtensionListPane>()->groupingPicker();
        },
        [](const AppModel &model) { return model.extensionGrouping() == ExtensionGrouping::byApp ? 1 : 0; }};
}

void tst_KeyboardOnDemoRoot::arrowKeysChooseInTwoWaySwitches()
{
    QFETCH(Choice, choice);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = showPage(demo, choice.page, choice.fullView);
    QVERIFY(app);
    QWidget *control = choice.control(*app);
    QVERIFY(control);
    QCOMPARE(choice.chosen(*app->model), 0);
    const auto focusIn = [control] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == control || control->isAncestorOf(focus));
    };
    QVERIFY(
        tabTo(*app, [control](QWidget *focus) { return focus == control || control->isAncestorOf(focus); }));
    // The ring goes round the whole switch, whichever it is, not round the chosen option.
    QTRY_COMPARE(FocusRing::shownAround(), control);

    // Each arrow chooses the option on its side; past the end there is nothing more, and the focus stays.
    const QList<std::pair<Qt::Key, int>> steps{
        {Qt::Key_Right, 1}, {Qt::Key_Right, 1}, {Qt::Key_Left, 0}, {Qt::Key_Left, 0}};
    for (const auto &[key, chosen] : steps) {
        press(*app, key);
        refresh(*app);
        QCOMPARE(choice.chosen(*app->model), chosen);
        QVERIFY(focusIn());
        QVERIFY(choice.control(*app) == control);
        QCOMPARE(FocusRing::shownAround(), control);
    }
}

void tst_KeyboardOnDemoRoot::closingTheMenuGivesTheFocusBack_data()
{
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<QString>("control"); // the accessible name the focus is on, at its start
    QTest::addColumn<QKeyCombination>("opening");
    QTest::addColumn<QKeyCombination>("closing");
    const auto notify = u"Notify me when an app gains a permission"_s;
    const QKeyCombination f10(Qt::Key_F10);
    const QKeyCombination altT(Qt::AltModifier, Qt::Key_T);
    const QKeyCombination escape(Qt::Key_Escape);
    QTest::addRow("Settings: F10, Escape") << SidebarItem::settings << notify << f10 << escape;
    QTest::addRow("Settings: Alt+T, Escape") << SidebarItem::settings << notify << altT << escape;
    QTest::addRow("Settings: F10, F10") << SidebarItem::settings << notify << f10 << f10;
    QTest::addRow("Settings: Alt+T, F10") << SidebarItem::settings << notify << altT << f10;
    QTest::addRow("Apps: F10, Escape") << SidebarItem::apps << u"Refresh"_s << f10 << escape;
    QTest::addRow("Apps: Alt+T, Escape") << SidebarItem::apps << u"Refresh"_s << altT << escape;
}

void tst_KeyboardOnDemoRoot::closingTheMenuGivesTheFocusBack()
{
    // The menu opened from the keyboard and closed again leaves the ring where it was, so that the next Space
    // acts on that control, not on one the menu bar handed the focus to.
    QFETCH(SidebarItem, page);
    QFETCH(QString, control);
    QFETCH(QKeyCombination, opening);
    QFETCH(QKeyCombination, closing);
    DemoRoot demo;
    std::unique_ptr<DemoApplication> app = showPage(demo, page);
    QVERIFY(app);
    QVERIFY(waitForScans(*app));
    refresh(*app);
    QVERIFY(tabTo(*app, [&control](QWidget *focus) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(focus);
        return accessible && accessible->text(QAccessible::Name) == control;
    }));
    QWidget *focus = QApplication::focusWidget();
    QMenu *menu = app->window->menuBar()->actions().constFirst()->menu();

    press(*app, opening.key(), opening.keyboardModifiers());
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    press(*app, closing.key(), closing.keyboardModifiers());
    QTRY_VERIFY(!menu->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    QVERIFY(!app->window->menuBar()->hasFocus());
    QVERIFY(!app->window->menuBar()->activeAction());
    QTRY_VERIFY(FocusRing::isShown(focus));
    // The next key is the control's, and the page stays.
    press(*app, Qt::Key_Tab);
    QTRY_VERIFY(QApplication::focusWidget() != focus);
    press(*app, Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    QCOMPARE(app->model->viewMode(), page);
}

void tst_KeyboardOnDemoRoot::menuBarKeysLeaveTheFocusWhereItWas_data()
{
    QTest::addColumn<FocusedPlace>("place");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    const FocusedPlace permissionsCard{SidebarItem::global,
                                       false,
                                       [](DemoApplication &) { return true; },
                                       visiblePart<GlobalView>([](const GlobalView *page) -> QWidget * {
                                           return page->permissionsCardButton();
                                       }),
                                       QKeyCombination(Qt::Key_Space),
                                       [](DemoApplication &app) -> std::function<bool()> {
                                           return [&app] {
                                               return app.model->viewMode() == SidebarItem::permissions;
                                           };
                                       }};
    const Control identitySearch = visiblePart<SecurityCheckupView>(
        [](const SecurityCheckupView *page) -> QWidget * { return page->searchField()->lineEdit(); });
    const FocusedPlace searchWithText{SidebarItem::securityCheckup,
                                      true,
                                      [identitySearch](DemoApplication &app) {
                                          if (!tabTo(app, isControl(app, identitySearch)))
                                              return false;
                                          press(app, Qt::Key_F);
                                          press(app, Qt::Key_R);
                                          return app.visible<SecurityCheckupView>()->query() == u"fr"_s;
                                      },
                                      identitySearch,
                                      QKeyCombination(Qt::Key_A),
                                      [](DemoApplication &app) -> std::function<bool()> {
                                          return [&app] {
                                              return app.visible<SecurityCheckupView>()->query() == u"fra"_s;
                                          };
                                      }};
    const FocusedPlace appsList{
        SidebarItem::apps,
        true,
        [](DemoApplication &) { return true; },
        [](const DemoApplication &app) -> QWidget * { return appsPage.list(app); },
        QKeyCombination(Qt::Key_Down),
        [](DemoApplication &app) -> std::function<bool()> {
            const QStringList rows = appsPage.rows(app);
            const std::optional<QString> selected = appsPage.selected(app);
            const QString next = selected ? rows.value(rows.indexOf(*selected) + 1) : rows.value(0);
            return [&app, next] { return !next.isEmpty() && appsPage.selected(app) == next; };
        }};
    const FocusedPlace checkAgain{SidebarItem::securityCheckup,
                                  true,
                                  [](DemoApplication &app) { return waitForScans(app); },
                                  checkAgainButton,
                                  QKeyCombination(Qt::Key_Space),
                                  [](DemoApplication &app) -> std::function<bool()> {
                                      auto started = std::make_shared<QSignalSpy>(
                                          app.model.get(), &AppModel::isScanningAppsChanged);
                                      return [started] { return !started->isEmpty(); };
                                  }};

    const QKeyCombination alt(Qt::AltModifier, Qt::Key_Alt);
    const QKeyCombination altT(Qt::AltModifier, Qt::Key_T);
    const QList<std::pair<const char *, QList<QKeyCombination>>> sequences{
        {"Alt alone", {alt}},
        {"Alt+T twice, Escape", {altT, altT, QKeyCombination(Qt::Key_Escape)}},
        {"Alt+T twice, F10", {altT, altT, QKeyCombination(Qt::Key_F10)}},
    };
    const QList<std::pair<const char *, FocusedPlace>> places{
        {"overview, the App Permissions card", permissionsCard},
        {"App Identity, the search with text", searchWithText},
        {"Apps, the list", appsList},
        {"App Identity, Check Again", checkAgain},
    };
    for (const auto &[placeName, place] : places) {
        for (const auto &[keysName, keys] : sequences)
            QTest::addRow("%s: %s", placeName, keysName) << place << keys;
    }
}

void tst_KeyboardOnDemoRoot::menuBarKeysLeaveTheFocusWhereItWas()
{
    // The menu bar's keys, pressed and left, take the focus nowhere: the next key acts on the control that
    // had it, not on Back or on the card before it, and no letter is lost.
    QFETCH(FocusedPlace, place);
    QFETCH(QList<QKeyCombination>, keys);
    DemoRoot demo;
    const std::unique_ptr<DemoApplication> app = showPage(demo, place.page, place.fullView);
    QVERIFY(app);
    QVERIFY(place.prepare(*app));
    refresh(*app);
    QWidget *control = place.control(*app);
    QVERIFY(control);
    QVERIFY(tabTo(*app, [control](QWidget *focus) { return focus == control; }));
    QTRY_VERIFY(FocusRing::isShown(control));

    for (const QKeyCombination key : keys)
        press(*app, key.key(), key.keyboardModifiers());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Whatever Qt hands on once the keys are through.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), control);
    QVERIFY(!app->window->menuBar()->hasFocus());
    QVERIFY(!app->window->menuBar()->activeAction());
    QVERIFY(FocusRing::isShown(control));

    const std::function<bool()> acted = place.acted(*app);
    press(*app, place.next.key(), place.next.keyboardModifiers());
    refresh(*app);
    QTRY_VERIFY(acted());
}

TESSIVO_VIEWS_TEST_MAIN(tst_KeyboardOnDemoRoot)
#include "tst_KeyboardOnDemoRoot.moc"
