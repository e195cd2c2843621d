/*
 * Checks the overview page, first through its static builders and then as a live widget. The
 * verdict, the three cards, needsAttention and isTrustCardEnabled are checked against data tables
 * built with the chained Inputs helper. No scene is needed for those. The live tests build a
 * Settled scene, which waits for the first permission scan and the first app check. They then feed
 * the model grants, installed apps, removed baseline rows and scan issues. They check the page's
 * labels, accessibility texts, card states, navigation on click, whether the app check starts, and
 * the keyboard order.
 */
#include "LocalFiles.h"
#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Symbols.h"
#include "views/components/TwoOptionToggle.h"
#include "views/frame/ContentArea.h"
#include "views/frame/FocusedNavigationBar.h"
#include "views/frame/GlobalView.h"
#include "views/frame/SidebarView.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/review/UtilityGrantView.h"
#include "views/support/KeyboardWalk.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

// These declarations let the types serve as QTest data columns, so they can be used with addColumn
// and read back with QFETCH.
Q_DECLARE_METATYPE(OverviewInputs)
Q_DECLARE_METATYPE(GlobalCardState)
Q_DECLARE_METATYPE(StyleColor)
Q_DECLARE_METATYPE(ContentView::Mode)

namespace {

// The App Identity card detail expected while the app check is running, whether or not any app is
// known yet.
const QString checkingTrustDetail =
    u"Checking whether each readable app has a valid code signature and an identifiable signer."_s;
// The App Identity card detail expected once the check has finished, whatever the counts. It is
// also expected without Full Disk Access.
const QString trustDetail =
    u"Flags apps whose developer or signature macOS can't verify. Useful for spotting "
    u"unfamiliar software, not proof of safety."_s;
// The App Permissions card detail expected whenever permissions are visible, in App Store mode
// too.
const QString permissionsSummary =
    u"Includes Camera, Microphone, Contacts, Calendars, Reminders, Photos, Bluetooth, Speech Recognition, "
    u"media, "
    u"files and folders, Location, Notifications, and powerful system access."_s;
// The App Permissions card detail expected when Full Disk Access is missing. In that case the card
// is locked.
const QString noAccessPermissionsDetail = u"Needed to read the user and system permission databases. Tessivo "
                                          u"Full does not inspect your personal files."_s;
// The default Changes card detail. With a baseline, the expected text puts "Tracking since Mar 7.
// " in front of it.
const QString changesDetail = u"New, changed, and turned-off permissions appear here."_s;
// The baseline day set by Inputs::baseline(). The expected texts render it as "Mar 7".
const QDate baselineDay(2025, 3, 7);
// The reason stored by Inputs::unchecked(). The Changes card must show exactly this string as its
// detail.
const QString uncheckedReason = u"/x/TCC.db couldn't be read: database disk image is malformed."_s;
// The expected headline and Changes card status whenever changes could not be compared with the
// last review.
const QString unchecked = u"Changes since your last review couldn't be checked"_s;

/// Overview inputs built up case by case: by default the app check has finished on five apps, four apps
/// hold permissions and nothing needs attention.
struct Inputs
{
    // The value handed to the static builders. Every setter below changes one field and returns
    // *this, so a data row can chain them.
    OverviewInputs value;

    // The defaults give an all-clear case: the check is done, 5 apps were found and scanned, 4
    // apps hold permissions, and every problem count stays at its default.
    Inputs()
    {
        value.hasScannedApps = true;
        value.apps = 5;
        value.scanned = 5;
        value.groups = 4;
    }
    // Marks the first check as running and not yet done. With apps left at 0 no app is known, so
    // the App Identity card is disabled. checking(0, 3) keeps three cached apps, and the card is
    // enabled again.
    Inputs &checking(int scanned, int apps = 0)
    {
        value.isScanningApps = true;
        value.hasScannedApps = false;
        value.scanned = scanned;
        value.apps = apps;
        return *this;
    }
    // Leaves hasScannedApps true, so earlier results stay set. The verdict still reads as checking
    // and counts the scanned 5: "5 apps checked so far."
    Inputs &rechecking()
    {
        value.isScanningApps = true;
        return *this;
    }
    Inputs &apps(int n)
    {
        value.apps = n;
        return *this;
    }
    Inputs &look(int n)
    {
        value.look = n;
        return *this;
    }
    Inputs &unable(int n)
    {
        value.unable = n;
        return *this;
    }
    Inputs &changes(int n)
    {
        value.changes = n;
        return *this;
    }
    Inputs &attention(int n)
    {
        value.attention = n;
        return *this;
    }
    Inputs &groups(int n)
    {
        value.groups = n;
        return *this;
    }
    // Stands for missing Full Disk Access. The Permissions and Changes cards lock, but the App
    // Identity card never does.
    Inputs &noAccess()
    {
        value.noAccess = true;
        return *this;
    }
    // Sets changesUnchecked to the fixed reason. That case outranks pending reviews but ranks
    // behind apps that need a look.
    Inputs &unchecked()
    {
        value.changesUnchecked = uncheckedReason;
        return *this;
    }
    Inputs &baseline()
    {
        value.baseline = baselineDay;
        return *this;
    }
    Inputs &appStore()
    {
        value.appStoreMode = true;
        return *this;
    }
    // The implicit conversion lets a chained Inputs go straight into an OverviewInputs data
    // column.
    operator OverviewInputs() const { return value; }
};

// Derives the bundle ID and path from the name, so "Alpha" gives com.example.alpha and
// /Applications/Alpha.app. Only the signature trust varies between tests.
InstalledApp installed(const QString &name, CodeSignature::Trust trust)
{
    InstalledApp app;
    app.name = name;
    app.bundleID = u"com.example."_s + name.toLower();
    app.path = u"/Applications/"_s + name + u".app"_s;
    app.signature.trust = trust;
    return app;
}

// A Camera grant with the same derived identifier and path as installed(), for an app of the same
// name.
Grant camera(const QString &name)
{
    return makeGrant(u"com.example."_s + name.toLower(), u"/Applications/"_s + name + u".app"_s,
                     u"kTCCServiceCamera"_s);
}

// A baseline snapshot entry with no live grant behind it. pageShowsTheModelAndFollowsIt sets two
// of these and expects "2 permission changes" from them alone.
GrantSnapshotEntry removedRow(const QString &key)
{
    GrantSnapshotEntry row;
    row.key = key;
    row.fingerprint = u"allowed"_s;
    row.appName = key;
    row.identifier = u"com.example."_s + key;
    row.permission = u"Camera"_s;
    row.state = u"allowed"_s;
    return row;
}

/// A scene whose first permission scan and first app check are over.
struct Settled : ViewScene
{
    // It stops with qFatal rather than failing one check, because no test here can run on an
    // unsettled scene. The app check gets up to ten seconds, and the final refresh makes the view
    // show the settled model.
    Settled()
    {
        if (!waitForFirstScan())
            qFatal("no first scan");
        if (!QTest::qWaitFor([this] { return model->hasScannedApps() && !model->isScanningApps(); }, 10'000))
            qFatal("no first app check");
        refresh();
    }

    // The GlobalView currently visible in the scene. It is looked up again on each call, so
    // comparing two results shows whether the page was rebuilt.
    [[nodiscard]] GlobalView *overview() const { return visible<GlobalView>(); }
};

} // namespace

// Qt Test runs each slot as a test. A slot with a matching _data slot runs once for each row added
// there.
class tst_GlobalView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdict_data();
    void verdict();
    void cards_data();
    void cards();
    void pageShowsTheModelAndFollowsIt();
    void withoutFullDiskAccess();
    void changesThatCouldNotBeCheckedSayWhy_data();
    void changesThatCouldNotBeCheckedSayWhy();
    void allClearAfterMarkingReviewed();
    void refreshWritesNothing();
    void appIdentityCardWaitsForAnApp();
    void cardsOpenTheirPageFocused_data();
    void cardsOpenTheirPageFocused();
    void links_data();
    void links();
    void tabFollowsReadingOrder();
    void appCheckStartsWhenTheOverviewComesIntoView();
};

// Together, the rows fix the verdict's priority. A running check comes first, then apps needing a
// look, incomplete identity checks, permission changes, unchecked changes and pending reviews.
// Lower-ranked problems join the detail after the app count.
void tst_GlobalView::verdict_data()
{
    QTest::addColumn<OverviewInputs>("inputs");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("showsDetail");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<StyleColor>("color");

    // These are the three symbol names the verdict may use. verdict() also checks that each one
    // has a mapping in Symbols.
    const QString checkingSymbol = u"circle.dashed"_s;
    const QString warning = u"exclamationmark.triangle.fill"_s;
    const QString clear = u"checkmark.circle.fill"_s;
    // With nothing scanned yet, the detail names the work. From one app on it counts, in the
    // singular at 1 and the plural from 2.
    QTest::addRow("checking, nothing checked yet")
        << OverviewInputs(Inputs().checking(0)) << u"Checking this Mac…"_s
        << u"Verifying who signed apps in Applications."_s << true << checkingSymbol << StyleColor::Secondary;
    QTest::addRow("checking, first batch")
        << OverviewInputs(Inputs().checking(8)) << u"Checking this Mac…"_s << u"8 apps checked so far."_s
        << true << checkingSymbol << StyleColor::Secondary;
    QTest::addRow("checking, one app")
        << OverviewInputs(Inputs().checking(1)) << u"Checking this Mac…"_s << u"1 app checked so far."_s
        << true << checkingSymbol << StyleColor::Secondary;
    QTest::addRow("checking, two apps")
        << OverviewInputs(Inputs().checking(2)) << u"Checking this Mac…"_s << u"2 apps checked so far."_s
        << true << checkingSymbol << StyleColor::Secondary;
    // A recheck hides the earlier looks and changes. The headline and detail stay those of a
    // running check.
    QTest::addRow("a recheck hides known problems")
        << OverviewInputs(Inputs().rechecking().look(2).changes(3)) << u"Checking this Mac…"_s
        << u"5 apps checked so far."_s << true << checkingSymbol << StyleColor::Secondary;
    // The headline takes the highest-ranked problem, and the rest follow the app count, separated
    // by " · ". The detail label is hidden whenever a warning shows.
    QTest::addRow("one look, one unreadable")
        << OverviewInputs(Inputs().look(1).unable(1)) << u"1 app needs a closer look"_s
        << u"5 apps checked · 1 identity check incomplete"_s << false << warning << StyleColor::Orange;
    // This row fixes the order of the detail parts: incomplete checks, then permission changes,
    // then reviews, each with its own singular or plural.
    QTest::addRow("every part")
        << OverviewInputs(Inputs().apps(40).look(3).unable(2).changes(1).attention(1))
        << u"3 apps need a closer look"_s
        << u"40 apps checked · 2 identity checks incomplete · 1 permission change · 1 app permission needs review"_s
        << false << warning << StyleColor::Orange;
    QTest::addRow("looks with changes and reviews")
        << OverviewInputs(Inputs().look(1).changes(4).attention(2)) << u"1 app needs a closer look"_s
        << u"5 apps checked · 4 permission changes · 2 app permissions need review"_s << false << warning
        << StyleColor::Orange;
    // Incomplete checks lead only when no app needs a look. Here nothing else is left, so the
    // detail is only the app count.
    QTest::addRow("one unreadable") << OverviewInputs(Inputs().unable(1))
                                    << u"1 app identity check is incomplete"_s << u"5 apps checked"_s << false
                                    << warning << StyleColor::Orange;
    QTest::addRow("unreadables with changes and reviews")
        << OverviewInputs(Inputs().unable(3).changes(2).attention(4))
        << u"3 app identity checks are incomplete"_s
        << u"5 apps checked · 2 permission changes · 4 app permissions need review"_s << false << warning
        << StyleColor::Orange;
    // A change outranks pending reviews. In the row after this one the review moves into the
    // detail.
    QTest::addRow("one change") << OverviewInputs(Inputs().changes(1))
                                << u"1 permission changed since your last review"_s << u"5 apps checked"_s
                                << false << warning << StyleColor::Orange;
    QTest::addRow("changes and a review")
        << OverviewInputs(Inputs().changes(2).attention(1))
        << u"2 permissions changed since your last review"_s
        << u"5 apps checked · 1 app permission needs review"_s << false << warning << StyleColor::Orange;
    QTest::addRow("one review") << OverviewInputs(Inputs().attention(1))
                                << u"1 app permission needs your review"_s << u"5 apps checked"_s << false
                                << warning << StyleColor::Orange;
    QTest::addRow("reviews") << OverviewInputs(Inputs().attention(3))
                             << u"3 app permissions need your review"_s << u"5 apps checked"_s << false
                             << warning << StyleColor::Orange;
    // Even with a baseline set, unchecked changes replace the "no changes since" part: the detail
    // is only the app count.
    QTest::addRow("changes that could not be checked")
        << OverviewInputs(Inputs().unchecked().baseline()) << unchecked << u"5 apps checked"_s << false << warning
        << StyleColor::Orange;
    // Unchecked changes outrank reviews, which stay as a detail part.
    QTest::addRow("changes that could not be checked, reviews")
        << OverviewInputs(Inputs().unchecked().attention(2)) << unchecked
        << u"5 apps checked · 2 app permissions need review"_s << false << warning << StyleColor::Orange;
    // Behind a look, the unchecked state becomes the short detail part "changes couldn't be
    // checked".
    QTest::addRow("changes that could not be checked behind looks")
        << OverviewInputs(Inputs().look(1).unchecked()) << u"1 app needs a closer look"_s
        << u"5 apps checked · changes couldn't be checked"_s << false << warning << StyleColor::Orange;
    // Without access and with no identity problem, the verdict is neutral rather than green. The
    // detail stays visible and says permissions are not visible yet.
    QTest::addRow("no access, no identity problem")
        << OverviewInputs(Inputs().noAccess().groups(0)) << u"No app identity warnings"_s
        << u"5 apps checked · permissions not visible yet"_s << true << clear << StyleColor::Secondary;
    // Missing access does not hide identity warnings. The looks still lead, in orange.
    QTest::addRow("no access with looks")
        << OverviewInputs(Inputs().noAccess().look(2)) << u"2 apps need a closer look"_s
        << u"5 apps checked · permissions not visible yet"_s << false << warning << StyleColor::Orange;
    // The all-clear detail names the baseline day when there is one. Without one it says "no
    // permission changes" (see the next row).
    QTest::addRow("all clear with a baseline")
        << OverviewInputs(Inputs().baseline()) << u"Nothing needs your attention"_s
        << u"5 apps checked · no changes since Mar 7"_s << true << clear << StyleColor::Green;
    QTest::addRow("all clear without a baseline")
        << OverviewInputs(Inputs()) << u"Nothing needs your attention"_s
        << u"5 apps checked · no permission changes"_s << true << clear << StyleColor::Green;
    QTest::addRow("one app")
        << OverviewInputs(Inputs().apps(1)) << u"Nothing needs your attention"_s
        << u"1 app checked · no permission changes"_s << true << clear << StyleColor::Green;
    QTest::addRow("two apps")
        << OverviewInputs(Inputs().apps(2)) << u"Nothing needs your attention"_s
        << u"2 apps checked · no permission changes"_s << true << clear << StyleColor::Green;
    // Zero apps still takes the plural: "0 apps checked".
    QTest::addRow("no app")
        << OverviewInputs(Inputs().apps(0)) << u"Nothing needs your attention"_s
        << u"0 apps checked · no permission changes"_s << true << clear << StyleColor::Green;
}

// Only the static GlobalView::verdict is called here, so no widget or model is involved.
void tst_GlobalView::verdict()
{
    QFETCH(OverviewInputs, inputs);
    QFETCH(QString, headline);
    QFETCH(QString, detail);
    QFETCH(bool, showsDetail);
    QFETCH(QString, symbol);
    QFETCH(StyleColor, color);
    const OverviewVerdict verdict = GlobalView::verdict(inputs);
    QCOMPARE(verdict.headline, headline);
    QCOMPARE(verdict.detail, detail);
    QCOMPARE(verdict.showsDetail, showsDetail);
    QCOMPARE(verdict.symbol, symbol);
    // Each symbol must have a mapping in Symbols, not just the expected name.
    QVERIFY(Symbols::isMapped(verdict.symbol));
    QCOMPARE(verdict.color, color);
    // The detail line shows exactly when nothing needs attention or the check still runs.
    QCOMPARE(GlobalView::needsAttention(inputs), !showsDetail);
}

// The card column picks the builder to test: "trust", "permissions", or anything else for changes.
void tst_GlobalView::cards_data()
{
    QTest::addColumn<OverviewInputs>("inputs");
    QTest::addColumn<QString>("card"); // trust, permissions or changes
    QTest::addColumn<QString>("status");
    QTest::addColumn<GlobalCardState>("state");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("enabled");

    // Short local names keep the rows below readable.
    const auto normal = GlobalCardState::normal;
    const auto attention = GlobalCardState::attention;
    const auto locked = GlobalCardState::locked;
    // App Identity.
    QTest::addRow("identity: checking, no app known")
        << OverviewInputs(Inputs().checking(0)) << u"trust"_s << u"Checking your apps…"_s << normal
        << checkingTrustDetail << false;
    // Cached apps from an earlier check enable the card while a new check runs.
    QTest::addRow("identity: checking with cached apps")
        << OverviewInputs(Inputs().checking(0, 3)) << u"trust"_s << u"Checking your apps…"_s << normal
        << checkingTrustDetail << true;
    // While rechecking, the card hides its counts and stays in the normal state.
    QTest::addRow("identity: rechecking stays normal")
        << OverviewInputs(Inputs().rechecking().look(2).unable(1)) << u"trust"_s << u"Checking your apps…"_s
        << normal << checkingTrustDetail << true;
    // The card words looks as "need review" and joins them with incomplete checks, unlike the
    // verdict.
    QTest::addRow("identity: looks and unreadables")
        << OverviewInputs(Inputs().look(2).unable(1)) << u"trust"_s
        << u"2 apps need review · 1 check incomplete"_s << attention << trustDetail << true;
    QTest::addRow("identity: one look, two unreadables")
        << OverviewInputs(Inputs().look(1).unable(2)) << u"trust"_s
        << u"1 app needs review · 2 checks incomplete"_s << attention << trustDetail << true;
    QTest::addRow("identity: one unreadable")
        << OverviewInputs(Inputs().unable(1)) << u"trust"_s << u"1 identity check incomplete"_s << attention
        << trustDetail << true;
    QTest::addRow("identity: unreadables")
        << OverviewInputs(Inputs().unable(2)) << u"trust"_s << u"2 identity checks incomplete"_s << attention
        << trustDetail << true;
    QTest::addRow("identity: no warnings") << OverviewInputs(Inputs()) << u"trust"_s
                                           << u"No identity warnings"_s << normal << trustDetail << true;
    QTest::addRow("identity: one look") << OverviewInputs(Inputs().look(1)) << u"trust"_s
                                        << u"1 app needs a look"_s << attention << trustDetail << true;
    QTest::addRow("identity: looks") << OverviewInputs(Inputs().look(3)) << u"trust"_s
                                     << u"3 apps need a look"_s << attention << trustDetail << true;
    // Full Disk Access does not affect the App Identity card: it stays normal and enabled.
    QTest::addRow("identity: never locked without access")
        << OverviewInputs(Inputs().noAccess()) << u"trust"_s << u"No identity warnings"_s << normal
        << trustDetail << true;
    // App Permissions.
    QTest::addRow("permissions: no access")
        << OverviewInputs(Inputs().noAccess().attention(2)) << u"permissions"_s
        << u"Grant Full Disk Access to see this"_s << locked << noAccessPermissionsDetail << true;
    // Pending reviews put the card in the attention state. The no-access row above shows that
    // locked wins even with reviews pending.
    QTest::addRow("permissions: one review")
        << OverviewInputs(Inputs().attention(1)) << u"permissions"_s << u"1 app permission needs review"_s
        << attention << permissionsSummary << true;
    QTest::addRow("permissions: reviews")
        << OverviewInputs(Inputs().attention(2)) << u"permissions"_s << u"2 app permissions need review"_s
        << attention << permissionsSummary << true;
    QTest::addRow("permissions: one app")
        << OverviewInputs(Inputs().groups(1)) << u"permissions"_s << u"1 app holds permissions"_s << normal
        << permissionsSummary << true;
    // App Store mode keeps the plain wording for one app. With several apps it says "system-level"
    // (see the row for apps in App Store mode).
    QTest::addRow("permissions: one app, App Store")
        << OverviewInputs(Inputs().groups(1).appStore()) << u"permissions"_s << u"1 app holds permissions"_s
        << normal << permissionsSummary << true;
    QTest::addRow("permissions: no app")
        << OverviewInputs(Inputs().groups(0)) << u"permissions"_s << u"0 apps hold permissions"_s << normal
        << permissionsSummary << true;
    QTest::addRow("permissions: apps")
        << OverviewInputs(Inputs().groups(3)) << u"permissions"_s << u"3 apps hold permissions"_s << normal
        << permissionsSummary << true;
    QTest::addRow("permissions: apps, App Store")
        << OverviewInputs(Inputs().groups(3).appStore()) << u"permissions"_s
        << u"3 apps hold system-level permissions"_s << normal << permissionsSummary << true;
    // Changes.
    QTest::addRow("changes: no access")
        << OverviewInputs(Inputs().noAccess().changes(2).baseline()) << u"changes"_s << u"Not tracking yet"_s
        << locked << u"Change tracking starts once Full Disk Access is granted."_s << true;
    // Without a baseline and with no changes, the card stays normal with the default detail.
    QTest::addRow("changes: none, no baseline")
        << OverviewInputs(Inputs()) << u"changes"_s << u"No changes since your last review"_s << normal
        << changesDetail << true;
    // A baseline puts "Tracking since <day>. " in front of the default detail. Any change puts the
    // card in the attention state.
    QTest::addRow("changes: one, with a baseline")
        << OverviewInputs(Inputs().changes(1).baseline()) << u"changes"_s
        << u"1 change since your last review"_s << attention
        << u"Tracking since Mar 7. New, changed, and turned-off permissions appear here."_s << true;
    QTest::addRow("changes: several")
        << OverviewInputs(Inputs().changes(2)) << u"changes"_s << u"2 changes since your last review"_s
        << attention << changesDetail << true;
    // When changes could not be checked, the card's detail is the reason itself, not the default
    // text.
    QTest::addRow("changes: could not be checked")
        << OverviewInputs(Inputs().unchecked().baseline()) << u"changes"_s << unchecked << attention
        << uncheckedReason << true;
}

// Each builder must also give the fixed icon and title for its card. Any card name other than
// trust or permissions falls to the Changes branch.
void tst_GlobalView::cards()
{
    QFETCH(OverviewInputs, inputs);
    QFETCH(QString, card);
    QFETCH(QString, status);
    QFETCH(GlobalCardState, state);
    QFETCH(QString, detail);
    QFETCH(bool, enabled);
    GlobalCardSpec spec;
    QString icon;
    QString title;
    if (card == u"trust"_s) {
        spec = GlobalView::trustCard(inputs);
        icon = u"checkmark.shield"_s;
        title = u"App Identity"_s;
    } else if (card == u"permissions"_s) {
        spec = GlobalView::permissionsCard(inputs);
        icon = u"lock.shield"_s;
        title = u"App Permissions"_s;
    } else {
        spec = GlobalView::changesCard(inputs);
        icon = u"clock.arrow.circlepath"_s;
        title = u"Changes"_s;
    }
    QCOMPARE(spec.icon, icon);
    QCOMPARE(spec.title, title);
    QCOMPARE(spec.status, status);
    QCOMPARE(spec.state, state);
    QCOMPARE(spec.detail, detail);
    // Only the App Identity card is ever disabled.
    QCOMPARE(card != u"trust"_s || GlobalView::isTrustCardEnabled(inputs), enabled);
}

// Drives the live page from the model. It then checks that a later model change updates the same
// widgets in place.
void tst_GlobalView::pageShowsTheModelAndFollowsIt()
{
    Settled scene;
    const Grant alpha = camera(u"Alpha"_s);
    QVERIFY(scene.show(scanOf({alpha, camera(u"Beta"_s), camera(u"Gamma"_s)})));
    // Beta, being unsigned, is the one app that needs a look. Gamma, being unreadable, is the one
    // incomplete check. Alpha, signed by Apple, adds neither. So the headline is the look.
    scene.model->setInstalledApps({installed(u"Alpha"_s, CodeSignature::Trust::apple),
                                   installed(u"Beta"_s, CodeSignature::Trust::unsigned_),
                                   installed(u"Gamma"_s, CodeSignature::Trust::unreadable)});
    // Changes that are only removed baseline rows count.
    scene.model->setRemovedGrants({removedRow(u"one"_s), removedRow(u"two"_s)});
    scene.refresh();

    GlobalView *overview = scene.overview();
    QVERIFY(overview);
    QCOMPARE(scene.view->mode(), ContentView::Mode::overview);
    QCOMPARE(overview->headlineLabel()->text(), u"1 app needs a closer look"_s);
    // The detail label is hidden because something needs attention. The verdict block's accessible
    // value below still carries the full detail.
    QVERIFY(!overview->detailLabel()->isVisible());
    QCOMPARE(overview->verdictSymbol()->name(), u"exclamationmark.triangle.fill"_s);
    QCOMPARE(overview->verdictSymbol()->color(), Style::color(StyleColor::Orange));
    QWidget *verdict = overview->verdictBlock();
    QCOMPARE(Accessibility::label(verdict), u"1 app needs a closer look"_s);
    // Three apps are installed, so three are counted. The two removed rows give the two permission
    // changes.
    QCOMPARE(Accessibility::value(verdict),
             u"3 apps checked · 1 identity check incomplete · 2 permission changes"_s);
    QCOMPARE(Accessibility::hint(verdict), u"Summary. Continue to the cards to open details."_s);
    // The verdict block is exposed as a heading to assistive tools.
    QCOMPARE(QAccessible::queryAccessibleInterface(verdict)->role(), QAccessible::Heading);
    // Each card's accessible label is "<title>, <status>".
    QCOMPARE(Accessibility::label(overview->trustCardButton()),
             u"App Identity, 1 app needs review · 1 check incomplete"_s);
    QCOMPARE(overview->trustCardButton()->spec().state, GlobalCardState::attention);
    QCOMPARE(Accessibility::label(overview->permissionsCardButton()),
             u"App Permissions, 3 apps hold permissions"_s);
    QCOMPARE(Accessibility::label(overview->changesCardButton()),
             u"Changes, 2 changes since your last review"_s);
    QCOMPARE(overview->changesCardButton()->spec().state, GlobalCardState::attention);

    // A permission due for review: the same widgets take the new texts.
    GlobalCard *permissions = overview->permissionsCardButton();
    // Marking Alpha's grant as RemoveSoon creates a pending review. QTRY is used because the page
    // may update after the call returns.
    scene.model->updateStatus(JournalStatus::RemoveSoon, alpha);
    QTRY_COMPARE(Accessibility::label(permissions), u"App Permissions, 1 app permission needs review"_s);
    // The same GlobalView is still on screen, so the page was refreshed rather than replaced.
    QCOMPARE(scene.overview(), overview);
    QCOMPARE(permissions->spec().state, GlobalCardState::attention);
    // The review is appended as the last detail part, after the changes.
    QCOMPARE(Accessibility::value(verdict),
             u"3 apps checked · 1 identity check incomplete · 2 permission changes · "
             u"1 app permission needs review"_s);
}

// A denied read of the system permission database stands for missing Full Disk Access.
void tst_GlobalView::withoutFullDiskAccess()
{
    Settled scene;
    ScanIssue denied;
    denied.sourceDatabase = u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    denied.message = u"Authorization denied while reading TCC.db."_s;
    // The scan carries no grants, only the denied issue.
    QVERIFY(scene.show(scanOf({}, {denied})));
    // A Developer ID app raises no identity warning, so the verdict is the neutral no-access one.
    scene.model->setInstalledApps({installed(u"Alpha"_s, CodeSignature::Trust::developerID)});
    scene.refresh();

    GlobalView *overview = scene.overview();
    QCOMPARE(overview->headlineLabel()->text(), u"No app identity warnings"_s);
    QVERIFY(overview->detailLabel()->isVisible());
    QCOMPARE(overview->detailLabel()->text(), u"1 app checked · permissions not visible yet"_s);
    QCOMPARE(overview->verdictSymbol()->name(), u"checkmark.circle.fill"_s);
    QCOMPARE(overview->verdictSymbol()->color(), Style::color(StyleColor::Secondary));
    QCOMPARE(overview->permissionsCardButton()->spec().state, GlobalCardState::locked);
    QCOMPARE(overview->permissionsCardButton()->spec().status, u"Grant Full Disk Access to see this"_s);
    QCOMPARE(overview->changesCardButton()->spec().state, GlobalCardState::locked);
    QCOMPARE(overview->changesCardButton()->spec().status, u"Not tracking yet"_s);

    // Locked cards still open their page.
    QVERIFY(ViewDriver::click(overview->changesCardButton()));
    // A click on the locked Changes card still switches the model to the recent changes page.
    QCOMPARE(scene.model->viewMode(), SidebarItem::recentChanges);
}

// Two ways changes can become uncheckable: a scan issue on the user database, or a reviewed
// baseline file that cannot be parsed.
void tst_GlobalView::changesThatCouldNotBeCheckedSayWhy_data()
{
    QTest::addColumn<bool>("unreadableBaseline");
    QTest::addRow("a permission database that could not be read") << false;
    QTest::addRow("a reviewed baseline that could not be read") << true;
}

// The first show records Alpha and Beta. The second scan drops Beta, so there would be one change
// if the changes could be checked.
void tst_GlobalView::changesThatCouldNotBeCheckedSayWhy()
{
    QFETCH(bool, unreadableBaseline);
    Settled scene;
    QVERIFY(scene.show(scanOf({camera(u"Alpha"_s), camera(u"Beta"_s)})));
    const QString database = scene.fixture.root.userDatabase();
    if (unreadableBaseline) {
        // Corrupts the stored baseline file before the next scan, so the comparison has no
        // readable baseline.
        writeLocalFile(scene.fixture.dataFolder.filePath(u"LastScan.json"_s), "{ not a scan");
        QVERIFY(scene.show(scanOf({camera(u"Alpha"_s)})));
    } else {
        // A malformed user database reported as a scan issue. The third field is left empty.
        const ScanIssue malformed{database, u"database disk image is malformed"_s, std::nullopt};
        QVERIFY(scene.show(scanOf({camera(u"Alpha"_s)}, {malformed})));
    }
    const std::optional<QString> reason = scene.model->changesUncheckedReason();
    QVERIFY(reason);
    // For a bad baseline, the reason is the model's snapshot error. For a bad database, it is
    // "<path> couldn't be read: <message>.", the same form as uncheckedReason.
    if (unreadableBaseline)
        QCOMPARE(*reason, *scene.model->snapshotError());
    else
        QCOMPARE(*reason, database + u" couldn't be read: database disk image is malformed."_s);

    // Nowhere does a count stand for "no changes": the overview's verdict and Changes card,
    GlobalView *overview = scene.overview();
    QCOMPARE(overview->headlineLabel()->text(), unchecked);
    GlobalCard *card = overview->changesCardButton();
    QCOMPARE(card->spec().status, unchecked);
    QCOMPARE(card->spec().state, GlobalCardState::attention);
    // The card's hover help shows the full reason.
    QCOMPARE(QuickHoverHelp::of(card)->text(), *reason);
    QCOMPARE(Accessibility::label(card), u"Changes, "_s + unchecked);

    // the sidebar's Review row,
    scene.open(SidebarItem::apps);
    SidebarView *sidebar = scene.visible<SidebarView>();
    QVERIFY(sidebar);
    // Only the Review row (needsAttention) shows the unchecked state, not the App Identity row.
    QVERIFY(sidebar->showsChangesUnchecked(SidebarItem::needsAttention));
    QVERIFY(!sidebar->showsChangesUnchecked(SidebarItem::securityCheckup));
    // The row's accessible value joins the status and the reason with ". ".
    QCOMPARE(Accessibility::value(sidebar->row(SidebarItem::needsAttention)), unchecked + u". "_s + *reason);

    // and the Changes list of the Review page, whose switch shows no count.
    scene.open(SidebarItem::recentChanges);
    auto *review = scene.visible<ReviewWorkspaceView>();
    QVERIFY(review);
    // The Changes side of the mode toggle has no count while changes are unchecked.
    QCOMPARE(review->modePicker()->toggle()->trailingTitle(), u"Changes"_s);
    // The empty list explains itself with the status, a blank line, and then the reason.
    QCOMPARE(review->grantList()->emptySelection()->text(), unchecked + u".\n\n"_s + *reason);

    // Once the changes can be checked again, each says so. The unreadable file gone, the reviewed baseline
    // the program holds takes its place: Beta's removal is still to be reviewed.
    if (unreadableBaseline)
        QVERIFY(QFile::remove(scene.fixture.dataFolder.filePath(u"LastScan.json"_s)));
    // Alpha alone again, so Beta's removal is the single change and the toggle shows "Changes 1".
    QVERIFY(scene.show(scanOf({camera(u"Alpha"_s)})));
    QVERIFY(!scene.model->changesUncheckedReason());
    QCOMPARE(review->modePicker()->toggle()->trailingTitle(), u"Changes 1"_s);
    QVERIFY(!sidebar->showsChangesUnchecked(SidebarItem::needsAttention));
    // The scene must count no changes during its refresh.
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

// Marking the current state as reviewed sets the baseline. With an App Store app and no changes,
// the page shows all clear in green.
void tst_GlobalView::allClearAfterMarkingReviewed()
{
    Settled scene;
    QVERIFY(scene.show(scanOf({camera(u"Alpha"_s)})));
    scene.model->setInstalledApps({installed(u"Alpha"_s, CodeSignature::Trust::appStore)});
    scene.model->markReviewed();
    scene.refresh();
    QVERIFY(scene.model->baselineDate());

    GlobalView *overview = scene.overview();
    QCOMPARE(overview->headlineLabel()->text(), u"Nothing needs your attention"_s);
    // The expected day goes through the same shortMonthDay formatter on the local date, so the
    // text matches in any time zone.
    const QString day = GlobalView::shortMonthDay(scene.model->baselineDate()->toLocalTime().date());
    QCOMPARE(overview->detailLabel()->text(), u"1 app checked · no changes since "_s + day);
    QVERIFY(overview->detailLabel()->isVisible());
    QCOMPARE(overview->verdictSymbol()->color(), Style::color(StyleColor::Green));
    QCOMPARE(overview->changesCardButton()->spec().detail,
             u"Tracking since "_s + day + u". New, changed, and turned-off permissions appear here."_s);
    QCOMPARE(Accessibility::label(overview->permissionsCardButton()),
             u"App Permissions, 1 app holds permissions"_s);
}

// Refreshing the overview page, and then the whole scene, must not emit AppModel::changed.
void tst_GlobalView::refreshWritesNothing()
{
    Settled scene;
    QVERIFY(scene.show(scanOf({camera(u"Alpha"_s)})));
    // Counts every emission of AppModel::changed from here on.
    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    scene.overview()->refresh();
    scene.refresh();
    QCOMPARE(changes.size(), 0);
}

// While the first check runs with no app known, the App Identity card is disabled and a click does
// nothing.
void tst_GlobalView::appIdentityCardWaitsForAnApp()
{
    Settled scene;
    // Puts the model back into a first check with no app known.
    scene.model->setInstalledApps({});
    scene.model->setHasScannedApps(false);
    scene.model->setIsScanningApps(true);
    scene.model->setScannedAppCount(0);
    scene.refresh();

    GlobalView *overview = scene.overview();
    GlobalCard *trust = overview->trustCardButton();
    QCOMPARE(overview->headlineLabel()->text(), u"Checking this Mac…"_s);
    QCOMPARE(overview->detailLabel()->text(), u"Verifying who signed apps in Applications."_s);
    QCOMPARE(overview->verdictSymbol()->name(), u"circle.dashed"_s);
    QCOMPARE(trust->spec().status, u"Checking your apps…"_s);
    QCOMPARE(trust->spec().state, GlobalCardState::normal);
    QVERIFY(!trust->isEnabled());
    QVERIFY(ViewDriver::click(trust));
    // The view mode stays on the overview because the disabled card ignored the click.
    QCOMPARE(scene.model->viewMode(), SidebarItem::global);

    // The first batch: the count runs and the card opens the page.
    scene.model->setInstalledApps({installed(u"Alpha"_s, CodeSignature::Trust::apple)});
    scene.model->setScannedAppCount(8);
    scene.refresh();
    QCOMPARE(overview->detailLabel()->text(), u"8 apps checked so far."_s);
    QVERIFY(trust->isEnabled());
    QVERIFY(ViewDriver::click(trust));
    QCOMPARE(scene.model->viewMode(), SidebarItem::securityCheckup);
}

// Builds six rows, one for each card on the plain overview and again on the overview inside the
// full workspace.
void tst_GlobalView::cardsOpenTheirPageFocused_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("fromWorkspace");
    QTest::addColumn<SidebarItem>("page");
    for (const bool workspace : {false, true}) {
        const char *where = workspace ? "workspace overview" : "overview";
        QTest::addRow("App Identity, %s", where) << u"trust"_s << workspace << SidebarItem::securityCheckup;
        QTest::addRow("App Permissions, %s", where)
            << u"permissions"_s << workspace << SidebarItem::permissions;
        QTest::addRow("Changes, %s", where) << u"changes"_s << workspace << SidebarItem::recentChanges;
    }
}

void tst_GlobalView::cardsOpenTheirPageFocused()
{
    QFETCH(QString, card);
    QFETCH(bool, fromWorkspace);
    QFETCH(SidebarItem, page);
    Settled scene;
    // Opens the overview inside the full workspace instead of on its own.
    if (fromWorkspace)
        scene.open(SidebarItem::global, /*fullView=*/true);
    GlobalView *overview = scene.overview();
    QVERIFY(overview);
    // The full workspace shows the overview as its content area's page.
    QCOMPARE(qobject_cast<ContentArea *>(overview->parentWidget()) != nullptr, fromWorkspace);
    // Picks the card's widget. Any name other than trust or permissions picks the Changes card.
    GlobalCard *target = card == u"trust"_s         ? overview->trustCardButton()
                         : card == u"permissions"_s ? overview->permissionsCardButton()
                                                    : overview->changesCardButton();
    QVERIFY(ViewDriver::click(target));

    // Wherever the overview was, the click leaves full view and opens the page focused. The return
    // destination is the overview.
    QCOMPARE(scene.model->viewMode(), page);
    QVERIFY(!scene.model->isFullView());
    QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::global);
    // The mode switch may land after the click returns, so it is polled.
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::focusedPage);
    QTRY_VERIFY(scene.visible<FocusedNavigationBar>());
    QCOMPARE(QuickHoverHelp::of(scene.visible<FocusedNavigationBar>()->backButton())->text(),
             u"Return to the overview"_s);
}

void tst_GlobalView::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hover"); // empty: none
    QTest::addColumn<ContentView::Mode>("mode");
    QTest::addColumn<SidebarItem>("page");
    QTest::addColumn<bool>("coverage");
    // Open Full View enters the workspace on the App Identity page and has hover help shown below
    // it.
    QTest::addRow("Open Full View") << u"Open Full View"_s << u"Open the full audit workspace"_s
                                    << ContentView::Mode::fullWorkspace << SidebarItem::securityCheckup
                                    << false;
    // The coverage link stays on the overview and presents the coverage sheet instead of changing
    // pages.
    QTest::addRow("coverage") << u"What it can see & how it stays private"_s << QString()
                              << ContentView::Mode::overview << SidebarItem::global << true;
    // Settings opens as a focused page without hover help.
    QTest::addRow("Settings") << u"Settings"_s << QString() << ContentView::Mode::focusedPage
                              << SidebarItem::settings << false;
}

// Each overview link must carry its text as its accessible label, have the expected hover help,
// and open the expected place.
void tst_GlobalView::links()
{
    QFETCH(QString, text);
    QFETCH(QString, hover);
    QFETCH(ContentView::Mode, mode);
    QFETCH(SidebarItem, page);
    QFETCH(bool, coverage);
    Settled scene;
    // A return destination left from earlier is replaced.
    scene.model->setFocusedReturnDestination(SidebarItem::apps);
    scene.refresh();
    QAbstractButton *link = ViewDriver::button(scene.overview(), text);
    QVERIFY(link);
    QCOMPARE(Accessibility::label(link), text);
    QuickHoverHelp *help = QuickHoverHelp::of(link);
    // A link without hover help compares as an empty string, which matches the empty hover column.
    QCOMPARE(help ? help->text() : QString(), hover);
    if (help)
        QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);

    QVERIFY(ViewDriver::click(link));
    QCOMPARE(scene.model->viewMode(), page);
    QCOMPARE(scene.model->isShowingCoverage(), coverage);
    // Only links that leave the overview are checked for the new return destination.
    if (!coverage)
        QCOMPARE(scene.model->focusedReturnDestination(), SidebarItem::global);
    QTRY_COMPARE(scene.view->mode(), mode);
    if (coverage)
        QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::coverage));
    if (mode == ContentView::Mode::fullWorkspace) {
        // The App Identity page, selected in the sidebar.
        QTRY_VERIFY(scene.visible<SidebarView>());
        // Exactly one sidebar item is selected, and it is App Identity.
        const QList<QListWidgetItem *> selected = scene.visible<SidebarView>()->list()->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first()->text(), u"App Identity"_s);
    }
}

// The app check starts when the overview comes into view and the app check has not yet run. It
// starts once only, and never again after it has finished.
void tst_GlobalView::appCheckStartsWhenTheOverviewComesIntoView()
{
    Settled scene;
    int starts = 0;
    // Counts each change of the scanning flag that turns it on, which is each start of the check.
    QObject::connect(scene.model.get(), &AppModel::isScanningAppsChanged, scene.model.get(), [&] {
        if (scene.model->isScanningApps())
            ++starts;
    });
    // As after a launch whose check has not run: refreshing the page on screen starts nothing.
    scene.model->setHasScannedApps(false);
    scene.refresh();
    // Lets any queued start run before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(starts, 0);

    // Coming into view starts the check once.
    scene.open(SidebarItem::apps, /*fullView=*/false);
    QVERIFY(ViewDriver::click(scene.visible<FocusedNavigationBar>()->backButton()));
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    QTRY_COMPARE(starts, 1);
    // Waits until the started check has finished, so the later part begins with a completed check.
    QTRY_VERIFY(scene.model->hasScannedApps() && !scene.model->isScanningApps());

    // Once a check has finished, showing the overview again checks nothing.
    scene.open(SidebarItem::global, /*fullView=*/true);
    QTRY_VERIFY(scene.overview());
    scene.open(SidebarItem::apps, /*fullView=*/false);
    scene.model->openDestination(SidebarItem::global, SidebarItem::global);
    QTRY_COMPARE(scene.view->mode(), ContentView::Mode::overview);
    QTRY_VERIFY(scene.overview());
    QCoreApplication::processEvents();
    QCOMPARE(starts, 1);
}

// The tab stops inside the overview must follow reading order: the three cards, then the three
// links.
void tst_GlobalView::tabFollowsReadingOrder()
{
    Settled scene;
    QVERIFY(scene.overview());
    // Takes the view's whole tab chain and keeps only the stops inside the overview.
    const QList<QWidget *> stops =
        KeyboardWalk::within(KeyboardWalk::tabStops(scene.view.get()), scene.overview());
    QStringList names;
    for (QWidget *stop : stops)
        names << Accessibility::label(stop);
    // The three cards one below another, then the three links along their line.
    QCOMPARE(names.size(), 6);
    // Only the three links are compared by name. The card labels depend on the model's counts.
    QCOMPARE(names.mid(3),
             (QStringList{u"Open Full View"_s, u"What it can see & how it stays private"_s, u"Settings"_s}));
    // readingOrderFault returns an empty string when the order is right, or else a description
    // that is printed on failure.
    const QString fault = KeyboardWalk::readingOrderFault(stops);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The macro supplies main() for this test class. The moc include is needed because Q_OBJECT is
// declared in this .cpp file.
TESSIVO_VIEWS_TEST_MAIN(tst_GlobalView)
#include "tst_GlobalView.moc"
