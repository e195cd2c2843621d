/*
 * Exercises how AppModel turns a scan of permission grants, journal entries, change markers and
 * installed extensions into sorted, filtered and grouped lists, and how search, hide toggles and
 * selection reshape them. Before each test, init builds a fresh fixture and model, so no test sees
 * another's state. The anonymous-namespace helpers build grants, journal entries and extensions
 * that are fed in through setResult, setJournalEntries, setChangeMarkers or setExtensions. Each
 * test then reads the derived lists back, usually as display names or group ids, so that order is
 * checked as well as membership. The data-driven tests pair each _data function with a body that
 * reads its rows through QFETCH.
 */
#include "ModelFixture.h"
#include "model/AppModel.h"
#include "model/GrantGroups.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Full TCC service keys; tests compare permission group ids against these strings directly.
const auto camera = u"kTCCServiceCamera"_s;
const auto microphone = u"kTCCServiceMicrophone"_s;
const auto appleEvents = u"kTCCServiceAppleEvents"_s;
const auto uncatalogued = u"kTCCServiceNotInTheCatalogue"_s; // no settings pane: not an everyday permission

/// A grant of `service` by the app named `name`, with a path that exists only when `present`.
Grant grantOf(const QString &name, const QString &service, qint64 rank = 50, const QString &state = u"allowed"_s)
{
    // The bundle identifier lower-cases the name, so "Alpha" and "alpha" share "com.example.alpha"
    // but get different paths. For example, "Zoom" gives "com.example.zoom" at
    // "/Applications/Zoom.app", and init creates that bundle on the fixture root.
    Grant grant = makeGrant(u"com.example."_s + name.toLower(), u"/Applications/"_s + name + u".app"_s, service, state);
    // names() reads the app back through bestDisplayName, so setting it here lets expected lists
    // use the same short names.
    grant.app.displayName = name;
    // mid(11) drops the 11 characters of "kTCCService"; a shorter key would yield an empty or
    // wrong label.
    grant.permission = service.mid(11); // "Camera" for "kTCCServiceCamera"
    // Default rank 50 stays below the 80 high-risk threshold the tests probe with 79 and 80.
    grant.riskRank = rank;
    return grant;
}

// Keeps list order, so QCOMPARE against a QStringList checks sorting as well as content.
QStringList names(const QList<Grant> &grants)
{
    QStringList list;
    for (const Grant &grant : grants)
        list.append(grant.app.bestDisplayName());
    return list;
}

// Works for any group type with a string id member, which the tests use with AppGroup,
// PermissionGroup and ExtensionGroup.
template<typename Group>
QStringList ids(const QList<Group> &groups)
{
    QStringList list;
    for (const Group &group : groups)
        list.append(group.id);
    return list;
}

JournalEntry entryOf(const Grant &grant, JournalStatus status, std::optional<QDateTime> reviewDate = {})
{
    // Both timestamps share one instant. The note is left empty, which is why grants with an entry
    // from here can still count as needing a note.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return JournalEntry{grant.journalKey(), QString(), status, now, now, reviewDate};
}

InstalledExtension extensionOf(const QString &name, const QString &typeLabel, int typeOrder,
                               const std::optional<QString> &appPath = {}, const std::optional<QString> &appID = {},
                               const QString &bundleID = {})
{
    // The id joins type label and name with '|', so two extensions differ by id only if one of
    // these differs. An empty appPath means that no app owns the extension.
    InstalledExtension extension;
    extension.id = typeLabel + u'|' + name;
    extension.extensionBundleID = bundleID;
    extension.displayName = name;
    extension.typeLabel = typeLabel;
    extension.typeOrder = typeOrder;
    extension.parentAppPath = appPath;
    extension.parentBundleID = appID;
    return extension;
}

} // namespace

class tst_GrantLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void searchMatches_data();
    void searchMatches();
    void compareAppPutsCapitalsFirstOnCaseOnlyDifferences();
    void compareRecentPutsUndatedGrantsLast();
    void compareChangeOrdersByMarker();
    void appWithoutPathIsMissingAndHiddenWithDeletedApps();
    void appRemovedGrantStaysInChangesWhenDeletedAppsAreHidden();
    void permissionNeedsReview_data();
    void permissionNeedsReview();
    void grantWithoutEntryNeedsANoteButIsNotReviewLater();
    void countsAreTheSizesOfTheLists_data();
    void countsAreTheSizesOfTheLists();
    void highRiskStartsAtEighty();
    void filteredGrantsIncludeDeniedAndFollowTheSearch();

    void appWithOnlyDeniedGrantsHasNoGroup();
    void displayNameFindsAppsTheEverydayFilterHides();
    void appsWithoutIdentityShareOneGroupHiddenWithDeletedApps();
    void highRiskOnlyKeepsEightyNotSeventyNine();
    void appGroupsOrderByRankThenNameIgnoringCase();
    void highestRiskBand();
    void permissionGroupsUnderSearch();
    void permissionGroupGrantsGoByAppName();
    void blankSearchFiltersNothing();
    void selectedPermissionGroupFallsBackToTheFirst();

    void emptyInventoryHasNoExtensionGroups();
    void extensionGroupsByKind();
    void extensionGroupsByAppEndWithTheSystem();
    void extensionOwnerGroup_data();
    void extensionOwnerGroup();
    void selectionDoesNotCarryAcrossGroupings();
    void extensionTypeSymbol_data();
    void extensionTypeSymbol();

private:
    // Declared before m_model, so on destruction the model goes first, matching the order init
    // keeps.
    std::unique_ptr<ModelFixture> m_fixture;
    // Rebuilt by init for every test; tests reach the fixture's services only through it.
    std::unique_ptr<AppModel> m_model;
};

void tst_GrantLists::init()
{
    m_model.reset(); // before the services it uses
    // A new fixture per test keeps the apps, journal and markers from one test out of the next.
    m_fixture = std::make_unique<ModelFixture>();
    m_model = m_fixture->makeModel();
    // Only these seven bundles exist. Paths such as Missing.app or Removed.app that tests assign
    // later have no bundle, so the model treats those apps as missing.
    for (const QString &name : {u"Alpha"_s, u"Beta"_s, u"Zeta"_s, u"alpha"_s, u"Zoom"_s, u"zoom"_s, u"Gone"_s})
        m_fixture->root.makeApp(u"/Applications/"_s + name + u".app"_s, u"com.example."_s + name.toLower());
}

// The search text is trimmed and compared ignoring case. Any match in the permission label, the
// app name, the app key, or the automation target's name or key keeps the grant. Blank text counts
// as no search.
void tst_GrantLists::searchMatches_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("matches");
    QTest::addRow("empty") << QString() << true;
    QTest::addRow("blanks and newlines only") << u"  \n\t "_s << true;
    QTest::addRow("part of the permission, other case, padded") << u"\n  CAMER \t"_s << true;
    QTest::addRow("app name") << u"alph"_s << true;
    QTest::addRow("app key") << u"com.example"_s << true;
    QTest::addRow("automation target name") << u"finder"_s << true;
    QTest::addRow("automation target key") << u"apple.find"_s << true;
    QTest::addRow("nothing") << u"microphone"_s << false;
}

void tst_GrantLists::searchMatches()
{
    QFETCH(QString, search);
    QFETCH(bool, matches);
    Grant grant = grantOf(u"Alpha"_s, camera);
    // The automation target lets the "finder" and "apple.find" rows match although the grant's own
    // app and permission do not.
    grant.automationTarget = AppIdentity{u"Finder"_s, u"com.apple.finder"_s, std::nullopt};
    m_model->setSearchText(search);
    QCOMPARE(m_model->searchMatches(grant), matches);
}

void tst_GrantLists::compareAppPutsCapitalsFirstOnCaseOnlyDifferences()
{
    const Grant upper = grantOf(u"Zoom"_s, camera);
    const Grant lower = grantOf(u"zoom"_s, camera);
    // Zoom and zoom differ only by case, so compareApp puts the capitalised name first; the
    // reverse call must be false.
    QVERIFY(m_model->compareApp(upper, lower));
    QVERIFY(!m_model->compareApp(lower, upper));
    // compareApp is irreflexive, as std::sort and stable sorts require.
    QVERIFY(!m_model->compareApp(upper, upper));
    // The lower-cased name decides before the permission: "alpha" with Microphone precedes "Beta".
    QVERIFY(m_model->compareApp(grantOf(u"alpha"_s, microphone), grantOf(u"Beta"_s, camera)));

    // The grant lists sort the same way, stably.
    m_model->setResult(scanOf({lower, upper}));
    // The scan is given lower-case first, yet the list comes back capital-first, so the default
    // list sort uses compareApp.
    QCOMPARE(names(m_model->filteredGrants()), (QStringList{u"Zoom"_s, u"zoom"_s}));
}

void tst_GrantLists::compareRecentPutsUndatedGrantsLast()
{
    Grant dated = grantOf(u"Beta"_s, camera, 10);
    dated.lastModified = u"2024-01-01 00:00:00"_s;
    Grant later = grantOf(u"Zeta"_s, camera, 10);
    later.lastModified = u"2025-01-01 00:00:00"_s;
    const Grant undated = grantOf(u"Alpha"_s, camera, 90);
    // The undated Alpha has rank 90, well above the dated ones, yet it still sorts last: missing
    // dates beat rank.
    QVERIFY(m_model->compareRecent(dated, undated));
    QVERIFY(!m_model->compareRecent(undated, dated));
    // Later dates come first: 2025 before 2024.
    QVERIFY(m_model->compareRecent(later, dated));

    m_model->setSelectedSort(GrantSort::recent);
    m_model->setResult(scanOf({undated, dated, later}));
    QCOMPARE(names(m_model->filteredGrants()), (QStringList{u"Zeta"_s, u"Beta"_s, u"Alpha"_s}));
}

void tst_GrantLists::compareChangeOrdersByMarker()
{
    const QList<Grant> grants{grantOf(u"Alpha"_s, camera), grantOf(u"Beta"_s, camera), grantOf(u"Gone"_s, camera),
                              grantOf(u"Zeta"_s, camera), grantOf(u"Zoom"_s, camera)};
    // Zeta has no marker on purpose, to check where unmarked grants land.
    m_model->setChangeMarkers({{grants[0].journalKey(), GrantChangeKind::AppRemoved},
                               {grants[1].journalKey(), GrantChangeKind::Changed},
                               {grants[2].journalKey(), GrantChangeKind::New},
                               {grants[4].journalKey(), GrantChangeKind::Disabled}});
    m_model->setSelectedSort(GrantSort::change);
    m_model->setResult(scanOf(grants));
    // The expected order is Disabled (Zoom), New (Gone), Changed (Beta), AppRemoved (Alpha), then
    // the unmarked Zeta.
    QCOMPARE(names(m_model->filteredGrants()),
             (QStringList{u"Zoom"_s, u"Gone"_s, u"Beta"_s, u"Alpha"_s, u"Zeta"_s}));
    QVERIFY(m_model->compareChange(grants[4], grants[2]));
    // An unmarked grant never precedes a marked one, not even AppRemoved, the last marked kind.
    QVERIFY(!m_model->compareChange(grants[3], grants[0]));
}

void tst_GrantLists::appWithoutPathIsMissingAndHiddenWithDeletedApps()
{
    Grant pathless = grantOf(u"Alpha"_s, camera);
    // With no path the app cannot be located, so it counts as missing, and the reveal action is
    // refused.
    pathless.app.path.reset();
    const Grant present = grantOf(u"Beta"_s, camera);
    m_model->setResult(scanOf({pathless, present}));
    QVERIFY(m_model->isMissingAppOrFile(pathless));
    QVERIFY(!m_model->isMissingAppOrFile(present));
    QVERIFY(!m_model->canReveal(pathless));
    // Missing apps stay visible until hiding deleted apps is switched on.
    QCOMPARE(names(m_model->visibleGrants()), (QStringList{u"Alpha"_s, u"Beta"_s}));
    m_model->setHideDeletedApps(true);
    QCOMPARE(names(m_model->visibleGrants()), (QStringList{u"Beta"_s}));
}

void tst_GrantLists::appRemovedGrantStaysInChangesWhenDeletedAppsAreHidden()
{
    Grant removed = grantOf(u"Alpha"_s, camera);
    // Both apps get paths with no bundle, so both count as deleted apps.
    removed.app.path = u"/Applications/Removed.app"_s;
    Grant fresh = grantOf(u"Beta"_s, camera);
    fresh.app.path = u"/Applications/AlsoRemoved.app"_s;
    // The denied, unmarked Zeta grant checks that reviewChangeGrants lists only marked grants.
    m_model->setResult(scanOf({removed, fresh, grantOf(u"Zeta"_s, camera, 50, u"denied"_s)}));
    m_model->setChangeMarkers({{removed.journalKey(), GrantChangeKind::AppRemoved},
                               {fresh.journalKey(), GrantChangeKind::New}});
    // Beta (New) comes before Alpha (AppRemoved), following the marker order checked above.
    QCOMPARE(names(m_model->reviewChangeGrants()), (QStringList{u"Beta"_s, u"Alpha"_s}));
    m_model->setHideDeletedApps(true);
    // Hiding deleted apps drops Beta's missing app but keeps Alpha, since an AppRemoved marker is
    // itself the change to review.
    QCOMPARE(names(m_model->reviewChangeGrants()), (QStringList{u"Alpha"_s}));
}

// ReviewLater counts once its review date is today or past. RemoveSoon counts whatever the date,
// Expected never counts, and no entry means no review.
void tst_GrantLists::permissionNeedsReview_data()
{
    QTest::addColumn<std::optional<JournalStatus>>("status");
    QTest::addColumn<int>("reviewInDays");
    QTest::addColumn<bool>("needsReview");
    QTest::addRow("no entry") << std::optional<JournalStatus>() << 0 << false;
    QTest::addRow("review later, tomorrow") << std::optional(JournalStatus::ReviewLater) << 1 << false;
    QTest::addRow("review later, today") << std::optional(JournalStatus::ReviewLater) << 0 << true;
    QTest::addRow("review later, last week") << std::optional(JournalStatus::ReviewLater) << -7 << true;
    QTest::addRow("remove soon") << std::optional(JournalStatus::RemoveSoon) << 30 << true;
    QTest::addRow("expected, date passed") << std::optional(JournalStatus::Expected) << -7 << false;
}

void tst_GrantLists::permissionNeedsReview()
{
    QFETCH(std::optional<JournalStatus>, status);
    QFETCH(int, reviewInDays);
    QFETCH(bool, needsReview);
    const Grant grant = grantOf(u"Alpha"_s, camera);
    m_model->setResult(scanOf({grant}));
    if (status) {
        m_model->setJournalEntries(
            {{grant.journalKey(), entryOf(grant, *status, QDateTime::currentDateTime().addDays(reviewInDays))}});
    }
    QCOMPARE(m_model->permissionNeedsReview(grant), needsReview);
    // The count goes per list element, so the same grant passed twice counts twice.
    QCOMPARE(m_model->permissionReviewCount({grant, grant}), needsReview ? 2 : 0);
    // Both attention lists must agree with permissionNeedsReview for a single-grant scan.
    QCOMPARE(m_model->needsAttentionGrants().size(), needsReview ? 1 : 0);
    QCOMPARE(m_model->permissionAttentionGrants().size(), needsReview ? 1 : 0);
}

void tst_GrantLists::countsAreTheSizesOfTheLists_data()
{
    QTest::addColumn<bool>("hideTrusted");
    QTest::addColumn<bool>("hideDeleted");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QStringList>("attention");
    QTest::addColumn<QStringList>("visibleAttention");
    QTest::addColumn<QStringList>("changes");
    // Unfiltered, attention lists the RemoveSoon grants with everyday permissions that are still
    // granted, by rank: Beta (70), then Alpha (60). Changes run Disabled, New, Changed,
    // AppRemoved, and leave out the denied zoom.
    QTest::addRow("no hiding") << false << false << false << QStringList{u"Beta"_s, u"Alpha"_s}
                               << QStringList{u"Beta"_s, u"Alpha"_s}
                               << QStringList{u"Zoom"_s, u"Alpha"_s, u"Beta"_s, u"Gone"_s};
    // Hiding trusted apps drops Alpha from the visible attention list and from changes, but not
    // from the plain attention list.
    QTest::addRow("trusted hidden") << true << false << false << QStringList{u"Beta"_s, u"Alpha"_s}
                                    << QStringList{u"Beta"_s}
                                    << QStringList{u"Zoom"_s, u"Beta"_s, u"Gone"_s};
    // Hiding deleted apps removes Beta from every list, while Gone stays in changes through its
    // AppRemoved marker.
    QTest::addRow("deleted hidden") << false << true << false << QStringList{u"Alpha"_s}
                                    << QStringList{u"Alpha"_s}
                                    << QStringList{u"Zoom"_s, u"Alpha"_s, u"Gone"_s};
    // Showing all permissions adds Zeta's uncatalogued grant: after Alpha in attention by rank 40,
    // and after Beta among the Changed.
    QTest::addRow("all permissions") << false << false << true
                                     << QStringList{u"Beta"_s, u"Alpha"_s, u"Zeta"_s}
                                     << QStringList{u"Beta"_s, u"Alpha"_s, u"Zeta"_s}
                                     << QStringList{u"Zoom"_s, u"Alpha"_s, u"Beta"_s, u"Zeta"_s, u"Gone"_s};
    // With everything on, Beta is gone everywhere, Alpha survives only in the plain attention
    // list, and Zeta is left.
    QTest::addRow("everything hidden") << true << true << true << QStringList{u"Alpha"_s, u"Zeta"_s}
                                       << QStringList{u"Zeta"_s}
                                       << QStringList{u"Zoom"_s, u"Zeta"_s, u"Gone"_s};
}

void tst_GrantLists::countsAreTheSizesOfTheLists()
{
    QFETCH(bool, hideTrusted);
    QFETCH(bool, hideDeleted);
    QFETCH(bool, showAll);
    QFETCH(QStringList, attention);
    QFETCH(QStringList, visibleAttention);
    QFETCH(QStringList, changes);
    // Alpha is trusted, Beta's app is gone, Zeta's permission is not an everyday one, Gone's app was
    // removed, Zoom's grant was turned off (denied now, still a change to review), zoom's grant is denied
    // under a marker that does not say so: each list counts what it lists, whatever hides what.
    const Grant alpha = grantOf(u"Alpha"_s, camera, 60);
    Grant beta = grantOf(u"Beta"_s, microphone, 70);
    beta.app.path = u"/Applications/Missing.app"_s;
    const Grant zeta = grantOf(u"Zeta"_s, uncatalogued, 40);
    Grant gone = grantOf(u"Gone"_s, camera, 60);
    gone.app.path = u"/Applications/Removed.app"_s;
    const Grant denied = grantOf(u"Zoom"_s, camera, 60, u"denied"_s);
    const Grant deniedNew = grantOf(u"zoom"_s, microphone, 60, u"denied"_s);
    m_model->setResult(scanOf({alpha, beta, zeta, gone, denied, deniedNew}));
    AppModel::JournalEntries entries;
    // Only these four get RemoveSoon entries; gone and deniedNew have none, so they never enter
    // attention.
    for (const Grant &grant : {alpha, beta, zeta, denied})
        entries.insert(grant.journalKey(), entryOf(grant, JournalStatus::RemoveSoon));
    m_model->setJournalEntries(entries);
    m_model->setChangeMarkers({{alpha.journalKey(), GrantChangeKind::New},
                               {beta.journalKey(), GrantChangeKind::Changed},
                               {zeta.journalKey(), GrantChangeKind::Changed},
                               {gone.journalKey(), GrantChangeKind::AppRemoved},
                               {denied.journalKey(), GrantChangeKind::Disabled},
                               {deniedNew.journalKey(), GrantChangeKind::New}});
    // The trusted set holds Alpha's bestIdentifier; the toggles below then decide whether that
    // trust hides anything.
    m_model->setTrustedAppKeys({alpha.app.bestIdentifier()});
    m_model->setHideTrustedApps(hideTrusted);
    m_model->setHideDeletedApps(hideDeleted);
    m_model->setShowAllPermissions(showAll);

    QCOMPARE(names(m_model->permissionAttentionGrants()), attention);
    QCOMPARE(m_model->permissionAttentionCount(), attention.size());
    QCOMPARE(names(m_model->visiblePermissionAttentionGrants()), visibleAttention);
    QCOMPARE(m_model->visiblePermissionAttentionCount(), visibleAttention.size());
    QCOMPARE(names(m_model->reviewChangeGrants()), changes);
    QCOMPARE(m_model->reviewChangeCount(), changes.size());
}

void tst_GrantLists::grantWithoutEntryNeedsANoteButIsNotReviewLater()
{
    const Grant grant = grantOf(u"Alpha"_s, camera);
    // No journal entry means no note, so needsNote matches; the status filters need an entry, so
    // they do not.
    QVERIFY(m_model->filterMatches(grant, GrantFilter::needsNote));
    QVERIFY(!m_model->filterMatches(grant, GrantFilter::reviewLater));
    QVERIFY(!m_model->filterMatches(grant, GrantFilter::removeSoon));
    QVERIFY(!m_model->filterMatches(grant, GrantFilter::changes));
    JournalEntry noted = entryOf(grant, JournalStatus::ReviewLater);
    // A note of only blanks still counts as missing, so needsNote keeps matching once the entry
    // exists.
    noted.note = u" \n"_s;
    m_model->setJournalEntries({{grant.journalKey(), noted}});
    QVERIFY(m_model->filterMatches(grant, GrantFilter::needsNote));
    QVERIFY(m_model->filterMatches(grant, GrantFilter::reviewLater));
}

void tst_GrantLists::highRiskStartsAtEighty()
{
    // 79 and 80 bracket the threshold: a rank of 80 is high risk and 79 is not.
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera, 79), grantOf(u"Beta"_s, microphone, 80)}));
    QCOMPARE(names(m_model->highRiskGrants()), (QStringList{u"Beta"_s}));
    m_model->setSelectedFilter(GrantFilter::highRisk);
    // The highRisk filter on filteredGrants uses the same threshold as highRiskGrants.
    QCOMPARE(names(m_model->filteredGrants()), (QStringList{u"Beta"_s}));
}

void tst_GrantLists::filteredGrantsIncludeDeniedAndFollowTheSearch()
{
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera, 50, u"denied"_s), grantOf(u"Beta"_s, camera, 60),
                               grantOf(u"Zeta"_s, microphone, 70)}));
    // filteredGrants keeps the denied Alpha and orders by rank, highest first: 70, 60, 50.
    QCOMPARE(names(m_model->filteredGrants()), (QStringList{u"Zeta"_s, u"Beta"_s, u"Alpha"_s}));
    // visibleGrants leaves out the denied grant and comes back as Beta before Zeta, not in the
    // rank order of filteredGrants.
    QCOMPARE(names(m_model->visibleGrants()), (QStringList{u"Beta"_s, u"Zeta"_s}));
    m_model->setSearchText(u"camera"_s);
    // The search "camera" drops Zeta's microphone grant but keeps the denied Alpha.
    QCOMPARE(names(m_model->filteredGrants()), (QStringList{u"Beta"_s, u"Alpha"_s}));
}

void tst_GrantLists::appWithOnlyDeniedGrantsHasNoGroup()
{
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera, 50, u"denied"_s), grantOf(u"Beta"_s, camera),
                               grantOf(u"Beta"_s, microphone, 60, u"denied"_s)}));
    const QList<AppGroup> groups = m_model->appGroups();
    // Alpha has only a denied grant, so it gets no group: a group needs at least one granted
    // permission.
    QCOMPARE(ids(groups), (QStringList{u"com.example.beta"_s}));
    QCOMPARE(groups.first().granted.size(), 1);
    QCOMPARE(groups.first().denied.size(), 1);
}

void tst_GrantLists::displayNameFindsAppsTheEverydayFilterHides()
{
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, uncatalogued)}));
    // An uncatalogued permission alone gives Alpha no group under the everyday filter.
    QVERIFY(m_model->appGroups().isEmpty());
    // displayName still resolves the app's name from the scan although its group is hidden.
    QCOMPARE(m_model->displayName(u"com.example.alpha"_s), u"Alpha"_s);
    // An unknown identifier comes back unchanged.
    QCOMPARE(m_model->displayName(u"com.example.nothing"_s), u"com.example.nothing"_s);
    m_model->setShowAllPermissions(true);
    QCOMPARE(ids(m_model->appGroups()), (QStringList{u"com.example.alpha"_s}));
}

void tst_GrantLists::appsWithoutIdentityShareOneGroupHiddenWithDeletedApps()
{
    Grant first = grantOf(u"Alpha"_s, camera);
    Grant second = grantOf(u"Beta"_s, microphone);
    for (Grant *grant : {&first, &second}) {
        // With neither bundle id nor path, the grants share the single "(unknown)" group.
        grant->app.bundleIdentifier.reset();
        grant->app.path.reset();
    }
    m_model->setResult(scanOf({first, second}));
    const QList<AppGroup> groups = m_model->appGroups();
    QCOMPARE(ids(groups), (QStringList{u"(unknown)"_s}));
    QCOMPARE(groups.first().identifier, u"(unknown)"_s);
    QCOMPARE(groups.first().granted.size(), 2);
    m_model->setHideDeletedApps(true);
    // Having no path counts as deleted, so hiding deleted apps empties the filtered groups.
    QVERIFY(m_model->filteredAppGroups().isEmpty());
}

void tst_GrantLists::highRiskOnlyKeepsEightyNotSeventyNine()
{
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera, 79), grantOf(u"Beta"_s, microphone, 80)}));
    m_model->setAppsHighRiskOnly(true);
    // As with grants, the app high-risk filter keeps rank 80 and drops 79.
    QCOMPARE(ids(m_model->filteredAppGroups()), (QStringList{u"com.example.beta"_s}));
}

void tst_GrantLists::appGroupsOrderByRankThenNameIgnoringCase()
{
    Grant zeta = grantOf(u"Zeta"_s, camera, 50);
    Grant alpha = grantOf(u"alpha"_s, camera, 50);
    m_model->setResult(scanOf({zeta, alpha, grantOf(u"Beta"_s, microphone, 60)}));
    // Beta's 60 outranks the two 50s, and the tie goes by name ignoring case: alpha before Zeta.
    QCOMPARE(ids(m_model->appGroups()),
             (QStringList{u"com.example.beta"_s, u"com.example.alpha"_s, u"com.example.zeta"_s}));
}

void tst_GrantLists::highestRiskBand()
{
    AppGroup group;
    // A group with no grants reports Low.
    QCOMPARE(group.highestRiskBand(), RiskBand::Low);
    group.granted = {grantOf(u"Alpha"_s, camera, -1), grantOf(u"Alpha"_s, microphone, -5)};
    // Negative ranks give Unknown rather than Low.
    QCOMPARE(group.highestRiskBand(), RiskBand::Unknown);
    group.granted.append(grantOf(u"Alpha"_s, appleEvents, 80));
    // One grant at 80 raises the whole group to High, whatever its other grants hold.
    QCOMPARE(group.highestRiskBand(), RiskBand::High);
}

void tst_GrantLists::permissionGroupsUnderSearch()
{
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera, 60), grantOf(u"Beta"_s, camera, 60),
                               grantOf(u"Beta"_s, microphone, 50), grantOf(u"Zeta"_s, microphone, 50)}));
    QCOMPARE(ids(m_model->permissionGroups()), (QStringList{camera, microphone}));

    // Part of a permission's name keeps that group whole.
    m_model->setSearchText(u"amer"_s);
    QList<PermissionGroup> groups = m_model->filteredPermissionGroups();
    // "amer" matches the Camera label, so both Camera grants stay, and the Microphone group, where
    // nothing matches, goes.
    QCOMPARE(ids(groups), (QStringList{camera}));
    QCOMPARE(names(groups.first().grants), (QStringList{u"Alpha"_s, u"Beta"_s}));

    // Part of an app's name keeps only that app's grants, in every group that has it.
    m_model->setSearchText(u"zet"_s);
    groups = m_model->filteredPermissionGroups();
    // "zet" matches only an app, so only groups holding Zeta remain, each trimmed to Zeta's
    // grants.
    QCOMPARE(ids(groups), (QStringList{microphone}));
    QCOMPARE(names(groups.first().grants), (QStringList{u"Zeta"_s}));
    QCOMPARE(groups.first().riskRank, 50);
}

void tst_GrantLists::permissionGroupGrantsGoByAppName()
{
    // Names equal but for case keep their scan order; the group is named after its first grant.
    Grant first = grantOf(u"zeta"_s, camera, 60);
    first.permission = u"Camera"_s;
    Grant renamed = grantOf(u"Beta"_s, camera, 60);
    // A later grant's different label must not rename the group.
    renamed.permission = u"Camera (renamed)"_s;
    m_model->setResult(
        scanOf({first, grantOf(u"beta"_s, microphone, 50), renamed, grantOf(u"Alpha"_s, camera, 60),
                grantOf(u"BETA"_s, camera, 60), grantOf(u"alpha"_s, microphone, 50)}));
    const QList<PermissionGroup> groups = m_model->permissionGroups();
    QCOMPARE(ids(groups), (QStringList{camera, microphone}));
    QCOMPARE(groups.first().displayName, u"Camera"_s);
    // Grants go by app name ignoring case: Alpha, then Beta and BETA in scan order, then zeta.
    QCOMPARE(names(groups.first().grants), (QStringList{u"Alpha"_s, u"Beta"_s, u"BETA"_s, u"zeta"_s}));
    QCOMPARE(names(groups.last().grants), (QStringList{u"alpha"_s, u"beta"_s}));
}

void tst_GrantLists::blankSearchFiltersNothing()
{
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera), grantOf(u"Beta"_s, microphone)}));
    // A blank and newline search filters like an empty one, for both app and permission groups.
    m_model->setSearchText(u" \n "_s);
    QCOMPARE(m_model->filteredAppGroups().size(), 2);
    QCOMPARE(m_model->filteredPermissionGroups().size(), 2);
}

void tst_GrantLists::selectedPermissionGroupFallsBackToTheFirst()
{
    // With no scan there are no groups, so nothing is selected.
    QVERIFY(!m_model->selectedPermissionGroup());
    m_model->setResult(scanOf({grantOf(u"Alpha"_s, camera, 60), grantOf(u"Beta"_s, microphone, 50)}));
    m_model->setSelectedPermissionService(microphone);
    // The chosen service is kept while its group exists.
    QCOMPARE(m_model->selectedPermissionGroup()->id, microphone);
    m_model->setSearchText(u"alpha"_s);
    // "alpha" leaves only the Camera group, so the selection falls back to the first filtered
    // group.
    QCOMPARE(m_model->selectedPermissionGroup()->id, camera);
    m_model->setSearchText(u"nothing matches this"_s);
    // With no group left, the selection is empty rather than stale.
    QVERIFY(!m_model->selectedPermissionGroup());
}

void tst_GrantLists::emptyInventoryHasNoExtensionGroups()
{
    // With no extensions, both groupings give no groups and no selection.
    QVERIFY(m_model->extensionGroups().isEmpty());
    QVERIFY(!m_model->selectedExtensionGroup());
    m_model->setExtensionGrouping(ExtensionGrouping::byApp);
    QVERIFY(m_model->extensionGroups().isEmpty());
    QVERIFY(!m_model->selectedExtensionGroup());
}

void tst_GrantLists::extensionGroupsByKind()
{
    m_model->setExtensions({extensionOf(u"Share B"_s, u"Sharing"_s, 11), extensionOf(u"resize"_s, u"Actions"_s, 1),
                            extensionOf(u"Share a"_s, u"Sharing"_s, 11)});
    const QList<ExtensionGroup> groups = m_model->extensionGroups();
    // Kind groups take the id "type|" plus the type label.
    QCOMPARE(ids(groups), (QStringList{u"type|Actions"_s, u"type|Sharing"_s}));
    QCOMPARE(groups[0].title, u"Actions"_s);
    QCOMPARE(groups[0].symbol, std::optional(u"bolt"_s));
    QCOMPARE(groups[0].subtitle, u"Offer quick actions on selected content."_s);
    // Kind groups get a symbol and no app icon.
    QVERIFY(!groups[0].iconPath);
    // Items sort by display name ignoring case: "Share a" before "Share B", against their input
    // order.
    QCOMPARE(groups[1].items[0].displayName, u"Share a"_s);
    QCOMPARE(groups[1].items[1].displayName, u"Share B"_s);
}

void tst_GrantLists::extensionGroupsByAppEndWithTheSystem()
{
    const QString zeta = u"/Applications/Zeta.app"_s;
    const QString alpha = u"/Applications/alpha.app"_s;
    m_model->setExtensions(
        {extensionOf(u"Zeta"_s, u"Sharing"_s, 11, zeta, u"com.example.zeta"_s),
         extensionOf(u"Spotlight importer"_s, u"Spotlight"_s, 12, {}, {}, u"com.apple.spotlight.Audio"_s),
         extensionOf(u"Padlink Driver"_s, u"Driver Extensions"_s, 6, {}, {}, u"com.example.padlink.driver"_s),
         extensionOf(u"alpha"_s, u"Sharing"_s, 11, alpha),
         extensionOf(u"Zeta Files"_s, u"File Providers"_s, 5, zeta, u"com.example.zeta"_s),
         extensionOf(u"Trim"_s, u"Finder"_s, 7, {}, {}, u"com.apple.finder.TrimQuickAction"_s)});
    m_model->setExtensionGrouping(ExtensionGrouping::byApp);
    const QList<ExtensionGroup> groups = m_model->extensionGroups();
    // The apps by name, then what no app owns, then macOS.
    QCOMPARE(ids(groups), (QStringList{u"app|"_s + alpha, u"app|"_s + zeta, u"app|__unowned__"_s,
                                       u"app|__system__"_s}));
    // With no parent bundle id, the app group's subtitle is empty; Zeta's below shows its bundle
    // id.
    QCOMPARE(groups[0].subtitle, QString());
    // App groups carry the owning app's path as icon and no symbol.
    QCOMPARE(groups[0].iconPath, std::optional(alpha));
    QVERIFY(!groups[0].symbol);
    QCOMPARE(groups[1].subtitle, u"com.example.zeta"_s);
    // Within Zeta's group, File Providers precedes Sharing.
    QCOMPARE(groups[1].items[0].typeLabel, u"File Providers"_s);
    QCOMPARE(groups[1].items[1].typeLabel, u"Sharing"_s);
    QCOMPARE(groups[2].items.size(), 1);
    QCOMPARE(groups[3].title, u"macOS"_s);
    QCOMPARE(groups[3].items[0].displayName, u"Trim"_s);
    // Trim precedes Spotlight importer, so system items are not sorted by display name.
    QCOMPARE(groups[3].items[1].displayName, u"Spotlight importer"_s);
}

void tst_GrantLists::extensionOwnerGroup_data()
{
    // Owned rows go to the owning app's group. Unowned ones go to macOS when the bundle id starts
    // with "com.apple." in any case, and to Other otherwise.
    QTest::addColumn<QString>("bundleID");
    QTest::addColumn<QString>("appPath"); // empty: no app owns the entry
    QTest::addColumn<QString>("groupID");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("symbol"); // empty: none
    const QString system = u"app|__system__"_s;
    const QString unowned = u"app|__unowned__"_s;
    const QString owner = u"/Applications/Tunnelguard.app"_s;
    const QStringList macOS{u"macOS"_s, u"Built-in system extensions"_s, u"apple.logo"_s};
    const QStringList other{u"Other extensions"_s, u"No installed app owns these"_s, u"puzzlepiece.extension"_s};
    const QStringList app{u"Tunnelguard"_s, u"net.tunnelguard.client"_s, QString()};
    // Spreads each look triple into the title, subtitle and symbol columns, so every row fills all
    // six columns.
    const auto row = [](const char *name, const QString &bundleID, const QString &appPath, const QString &groupID,
                        const QStringList &look) {
        QTest::addRow("%s", name) << bundleID << appPath << groupID << look[0] << look[1] << look[2];
    };
    row("Apple's quick action", u"com.apple.finder.MarkupQuickAction"_s, {}, system, macOS);
    row("Apple's, other case", u"COM.Apple.driver.AppleUSBAudio"_s, {}, system, macOS);
    row("a virtual camera", u"io.framecast.camera-extension"_s, {}, unowned, other);
    row("a driver", u"com.example.padlink.driver"_s, {}, unowned, other);
    row("a network extension", u"net.tunnelguard.client.network"_s, {}, unowned, other);
    // "com.applesoft" goes to Other, so a bare "com.apple" prefix without the dot is not enough.
    row("a name that only starts like Apple's", u"com.applesoft.helper"_s, {}, unowned, other);
    row("no identifier", QString(), {}, unowned, other);
    row("owned by an app", u"net.tunnelguard.client.network"_s, owner, u"app|"_s + owner, app);
    // Ownership by an app wins over an Apple bundle id.
    row("Apple's, owned by an app", u"com.apple.dt.Xcode.SourceEditor"_s, owner, u"app|"_s + owner, app);
}

void tst_GrantLists::extensionOwnerGroup()
{
    QFETCH(QString, bundleID);
    QFETCH(QString, appPath);
    QFETCH(QString, groupID);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, symbol);
    const std::optional<QString> owner = appPath.isEmpty() ? std::nullopt : std::optional(appPath);
    // The parent bundle id is set only when a path is, so an unowned row has neither.
    const std::optional<QString> ownerID =
        appPath.isEmpty() ? std::nullopt : std::optional(u"net.tunnelguard.client"_s);
    m_model->setExtensions({extensionOf(u"Tunnelguard"_s, u"Network Extensions"_s, 8, owner, ownerID, bundleID)});
    m_model->setExtensionGrouping(ExtensionGrouping::byApp);
    const QList<ExtensionGroup> groups = m_model->extensionGroups();
    QCOMPARE(ids(groups), QStringList{groupID});
    QCOMPARE(groups[0].title, title);
    QCOMPARE(groups[0].subtitle, subtitle);
    QCOMPARE(groups[0].symbol, symbol.isEmpty() ? std::nullopt : std::optional(symbol));
    // The icon path is the owner's app path, or empty when no app owns the extension.
    QCOMPARE(groups[0].iconPath, owner);
}

void tst_GrantLists::selectionDoesNotCarryAcrossGroupings()
{
    m_model->setExtensions({extensionOf(u"Resize"_s, u"Actions"_s, 1, u"/Applications/Beta.app"_s),
                            extensionOf(u"Share"_s, u"Sharing"_s, 11, u"/Applications/Alpha.app"_s)});
    // The selection is set by the kind-grouping id "type|Sharing".
    m_model->setSelectedExtensionGroupID(u"type|Sharing"_s);
    QCOMPARE(m_model->selectedExtensionGroup()->id, u"type|Sharing"_s);
    // No byApp group has the id "type|Sharing", so the selection cannot carry over and falls to
    // the first app group.
    m_model->setExtensionGrouping(ExtensionGrouping::byApp);
    // App groups take their titles from their first extension: "Resize" before "Share".
    QCOMPARE(m_model->selectedExtensionGroup()->id, u"app|/Applications/Beta.app"_s);
}

void tst_GrantLists::extensionTypeSymbol_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("symbol");
    // Lookup is by exact label: the same label in lower case falls to the generic puzzle piece.
    QTest::addRow("Quick Look") << u"Quick Look"_s << u"eye"_s;
    QTest::addRow("Audio Plug-ins") << u"Audio Plug-ins"_s << u"waveform"_s;
    QTest::addRow("lower case") << u"quick look"_s << u"puzzlepiece.extension"_s;
    QTest::addRow("empty") << QString() << u"puzzlepiece.extension"_s;
    // Empty or unlisted labels also get the generic "puzzlepiece.extension" symbol.
    QTest::addRow("unlisted") << u"Widgets"_s << u"puzzlepiece.extension"_s;
}

void tst_GrantLists::extensionTypeSymbol()
{
    QFETCH(QString, label);
    QFETCH(QString, symbol);
    // The global function is named with :: because the test slot has the same name.
    QCOMPARE(::extensionTypeSymbol(label), symbol);
}

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_GrantLists)
#include "tst_GrantLists.moc"
