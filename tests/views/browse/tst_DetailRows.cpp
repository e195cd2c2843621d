// The rows of the app detail: the permission link row (its button, pill, tag, risk band, what a click
// does where), the signature row (its eleven states, the wait for a check and one check per path) and the
// extension row.

#include "BrowseScene.h"

#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppExtensionRow.h"
#include "views/browse/AppSignatureRow.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/components/Accessibility.h"
#include "views/components/Capsule.h"
#include "views/components/ElidedLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowTag.h"
#include "views/components/Symbols.h"
#include "views/support/ViewsTestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

using namespace Qt::StringLiterals;

// Declared as metatypes so these types can serve as QTest columns and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<CodeSignature>)
Q_DECLARE_METATYPE(PermissionLinkRow::Action)

namespace {

// Parley's bundle path, used as a path client and as the path of the already scanned signature.
const QString appPath = u"/Applications/Parley.app"_s;

/// Parley's bundle on the root and a window for rows, 640 wide.
struct RowScene : ModelWindow
{
    // Each test builds its own scene, so no state is carried from one test to the next.
    RowScene() : ModelWindow({u"Parley"_s}) { window.resize(640, 300); }
};

// Every grant made here is Parley's; its state defaults to "allowed".
Grant parley(const QString &service, qint64 rank, const QString &state = u"allowed"_s)
{
    return appGrant(u"Parley"_s, service, rank, state);
}

// Sets only trust, signer and failure; every other CodeSignature field keeps its default. An empty
// signer and no failure are the defaults, as most states need.
CodeSignature signatureOf(CodeSignature::Trust trust, std::optional<QString> signer = std::nullopt,
                          std::optional<CodeSignature::CheckFailure> failure = std::nullopt)
{
    CodeSignature signature;
    signature.trust = trust;
    signature.signer = std::move(signer);
    signature.checkFailure = failure;
    return signature;
}

} // namespace

class tst_DetailRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void permissionButton_data();
    void permissionButton();
    void riskBandOfTheRank_data();
    void riskBandOfTheRank();
    void automaticPillAndReviewTag_data();
    void automaticPillAndReviewTag();
    void clickOnTheRowNavigatesOnce_data();
    void clickOnTheRowNavigatesOnce();
    void disableAsksForConfirmationOnly();
    void settingsButtonsOpenSettingsWithoutNavigating();
    void summaryKeepsItsPartsBesideTheName_data();
    void summaryKeepsItsPartsBesideTheName();
    void namesStartAtOneXWhateverTheBand();

    void signatureTexts_data();
    void signatureTexts();
    void signatureRowWaitsForOneCheckPerPath();
    void signatureRowShowsTheScannedResultAtOnce();
    void signatureStatesGallery();

    void extensionRow_data();
    void extensionRow();
    void longBundleIdentifierLosesItsMiddle();
};

void tst_DetailRows::permissionButton_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<bool>("denied");
    QTest::addColumn<PermissionLinkRow::Action>("action");
    QTest::addColumn<QString>("text");
    using Action = PermissionLinkRow::Action;
    // A present app's camera grant that is allowed gets the red Disable button.
    QTest::addRow("granted, present, resettable")
        << parley(camera, 60) << false << Action::disable << u"Disable"_s;
    // A denied grant always gets "Enable in Settings", whether the app is present (this row) or
    // gone (next row).
    QTest::addRow("denied") << parley(camera, 60, u"denied"_s) << true << Action::enableInSettings
                            << u"Enable in Settings"_s;
    QTest::addRow("denied, app gone") << appGrant(u"Gone"_s, camera, 60, u"denied"_s) << true
                                      << Action::enableInSettings << u"Enable in Settings"_s;
    // Once the app is gone, an allowed grant can only be removed in Settings, even for the camera.
    QTest::addRow("app gone") << appGrant(u"Gone"_s, camera, 60) << false << Action::removeInSettings
                              << u"Remove in Settings"_s;
    QTest::addRow("app gone, not resettable")
        << appGrant(u"Gone"_s, location, 60) << false << Action::removeInSettings << u"Remove in Settings"_s;
    // Location for a present app still gets "Remove in Settings", unlike the camera, so the action
    // depends on the service and not only on the app.
    QTest::addRow("no reset name") << parley(location, 60) << false << Action::removeInSettings
                                   << u"Remove in Settings"_s;
    QTest::addRow("notifications") << parley(u"Notifications"_s, 10) << false << Action::removeInSettings
                                   << u"Remove in Settings"_s;
    // No bundle identifier, and the client is a path (clientType 1): the result is "Remove in
    // Settings".
    Grant pathClient = parley(camera, 60);
    pathClient.app.bundleIdentifier.reset();
    pathClient.client = appPath;
    pathClient.clientType = 1;
    QTest::addRow("no bundle id, path client")
        << pathClient << false << Action::removeInSettings << u"Remove in Settings"_s;
    // The same grant with a bundle-identifier client (clientType 0) gets Disable again. So without
    // a bundle identifier, the client type decides the action.
    Grant bundleClient = pathClient;
    bundleClient.client = u"com.example.parley"_s;
    bundleClient.clientType = 0;
    QTest::addRow("no bundle id, bundle client") << bundleClient << false << Action::disable << u"Disable"_s;
}

void tst_DetailRows::permissionButton()
{
    QFETCH(Grant, grant);
    QFETCH(bool, denied);
    QFETCH(PermissionLinkRow::Action, action);
    QFETCH(QString, text);
    RowScene scene;
    QVERIFY(scene.scanned({grant}));
    auto *row = scene.add(new PermissionLinkRow(*scene.model, grant, denied, [] {}));
    // The static actionFor and the row's own action() must agree, so callers that have no row get
    // the same answer.
    QCOMPARE(PermissionLinkRow::actionFor(*scene.model, grant, denied), action);
    QCOMPARE(row->action(), action);
    QCOMPARE(row->actionButton()->text(), text);
    QVERIFY(row->actionButton()->isVisible());
    // Only "Disable" is drawn in red.
    const QColor red = Style::textColor(StyleColor::Red);
    QCOMPARE(row->actionButton()->palette().color(QPalette::ButtonText) == red,
             action == PermissionLinkRow::Action::disable);
}

void tst_DetailRows::riskBandOfTheRank_data()
{
    QTest::addColumn<qint64>("rank");
    QTest::addColumn<QString>("word");
    // The ranks sit on both sides of each band limit: 44/45 split Low and Medium, and 79/80 split
    // Medium and High. 0 is the lowest Low, and any negative rank is Unknown.
    QTest::addRow("44") << qint64(44) << u"Low"_s;
    QTest::addRow("0") << qint64(0) << u"Low"_s;
    QTest::addRow("45") << qint64(45) << u"Medium"_s;
    QTest::addRow("79") << qint64(79) << u"Medium"_s;
    QTest::addRow("80") << qint64(80) << u"High"_s;
    QTest::addRow("-1") << qint64(-1) << u"Unknown"_s;
    QTest::addRow("-50") << qint64(-50) << u"Unknown"_s;
}

void tst_DetailRows::riskBandOfTheRank()
{
    QFETCH(qint64, rank);
    QFETCH(QString, word);
    RowScene scene;
    const Grant grant = parley(camera, rank);
    QVERIFY(scene.scanned({grant}));
    auto *row = scene.add(new PermissionLinkRow(*scene.model, grant, false, [] {}));
    // Checks the badge's word, then the accessible texts. The summary reads the permission name,
    // then its risk and state, and the chevron names its target.
    QCOMPARE(row->findChild<RiskBadge *>()->spec().text, word);
    QCOMPARE(Accessibility::label(row->summary()), u"Camera"_s);
    QCOMPARE(Accessibility::value(row->summary()), word + u" risk, granted"_s);
    QCOMPARE(Accessibility::hint(row), u"Opens this permission"_s);
    QCOMPARE(Accessibility::label(row->chevron()), u"Open Camera"_s);
}

void tst_DetailRows::automaticPillAndReviewTag_data()
{
    QTest::addColumn<bool>("denied");
    QTest::addColumn<std::optional<qint64>>("authReason");
    QTest::addColumn<std::optional<JournalStatus>>("status");
    QTest::addColumn<bool>("pill");
    QTest::addColumn<bool>("tag");
    QTest::addColumn<QString>("value");
    const auto none = std::optional<JournalStatus>();
    // An authReason of 2 gives no pill, while 11 gives the "Automatic" pill in the rows below.
    QTest::addRow("plain") << false << std::optional<qint64>(2) << none << false << false
                           << u"Medium risk, granted"_s;
    QTest::addRow("automatic") << false << std::optional<qint64>(11) << none << true << false
                               << u"Medium risk, granted, automatic"_s;
    // Being denied leaves the pill in place; only the state word changes to "not granted".
    QTest::addRow("automatic, denied") << true << std::optional<qint64>(11) << none << true << false
                                       << u"Medium risk, not granted, automatic"_s;
    // With no auth reason at all there is no pill.
    QTest::addRow("no auth reason") << false << std::optional<qint64>() << none << false << false
                                    << u"Medium risk, granted"_s;
    // RemoveSoon and ReviewLater, when due, show the tag and add "needs review" to the spoken
    // value.
    QTest::addRow("remove soon") << false << std::optional<qint64>(2)
                                 << std::optional(JournalStatus::RemoveSoon) << false << true
                                 << u"Medium risk, granted, needs review"_s;
    QTest::addRow("review later, due")
        << false << std::optional<qint64>(11) << std::optional(JournalStatus::ReviewLater) << true << true
        << u"Medium risk, granted, automatic, needs review"_s;
    // A denied grant shows no review tag, even when its journal entry is due.
    QTest::addRow("denied, remove soon")
        << true << std::optional<qint64>(2) << std::optional(JournalStatus::RemoveSoon) << false << false
        << u"Medium risk, not granted"_s;
    // Expected is not a status that asks for review.
    QTest::addRow("expected") << false << std::optional<qint64>(2) << std::optional(JournalStatus::Expected)
                              << false << false << u"Medium risk, granted"_s;
}

void tst_DetailRows::automaticPillAndReviewTag()
{
    QFETCH(bool, denied);
    QFETCH(std::optional<qint64>, authReason);
    QFETCH(std::optional<JournalStatus>, status);
    QFETCH(bool, pill);
    QFETCH(bool, tag);
    QFETCH(QString, value);
    RowScene scene;
    Grant grant = parley(camera, 60, denied ? u"denied"_s : u"allowed"_s);
    // Set after parley() builds the grant, since authReason is the only input to the pill.
    grant.authReason = authReason;
    QVERIFY(scene.scanned({grant}));
    // Journal entries are set only for rows that carry a status; the others have none.
    if (status) {
        // Due today: the review day has begun.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        scene.model->setJournalEntries(
            {{grant.journalKey(), JournalEntry{grant.journalKey(), {}, *status, now, now, now}}});
    }
    auto *row = scene.add(new PermissionLinkRow(*scene.model, grant, denied, [] {}));
    // Only visibility depends on the data; the pill's and tag's texts and help are checked the
    // same way for every row.
    QCOMPARE(row->automaticPill()->isVisible(), pill);
    QCOMPARE(row->needsReviewTag()->isVisible(), tag);
    QCOMPARE(Accessibility::value(row->summary()), value);
    QCOMPARE(row->automaticPill()->spec().text, u"Automatic"_s);
    QCOMPARE(
        QuickHoverHelp::of(row->automaticPill())->text(),
        u"Granted automatically through the app's entitlements or system policy. You didn't choose it in "
        "Settings."_s);
    QCOMPARE(row->needsReviewTag()->spec().text, u"Needs review"_s);
    QCOMPARE(row->needsReviewTag()->spec().symbol, u"exclamationmark.circle.fill"_s);
    // A denied grant is muted.
    QCOMPARE(row->findChild<SymbolView *>()->color(),
             Style::color(denied ? StyleColor::Secondary : StyleColor::Primary));
}

void tst_DetailRows::clickOnTheRowNavigatesOnce_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("navigations");
    // Each column gives how many times the row's callback must run. A click handled both by a
    // child and by the row would show up as 2.
    QTest::addRow("permission name") << u"name"_s << 1;
    QTest::addRow("risk badge") << u"badge"_s << 1;
    QTest::addRow("blank space") << u"blank"_s << 1;
    QTest::addRow("chevron") << u"chevron"_s << 1;
    // The action button and the top padding must not navigate.
    QTest::addRow("action button") << u"button"_s << 0;
    QTest::addRow("padding above") << u"padding"_s << 0;
}

void tst_DetailRows::clickOnTheRowNavigatesOnce()
{
    QFETCH(QString, where);
    QFETCH(int, navigations);
    RowScene scene;
    const Grant grant = parley(location, 60);
    QVERIFY(scene.scanned({grant}));
    int navigated = 0;
    auto *row = scene.add(new PermissionLinkRow(*scene.model, grant, false, [&navigated] { ++navigated; }));
    scene.column->addStretch(1);
    // Waits until the row is laid out wide enough that there is blank space left of the button.
    QTRY_VERIFY(row->isVisible() && row->width() > 400);

    bool clicked = false;
    if (where == u"name"_s) {
        clicked = ViewDriver::click(row->findChild<ElidedLabel *>());
    } else if (where == u"badge"_s) {
        clicked = ViewDriver::click(row->findChild<RiskBadge *>());
    } else if (where == u"blank"_s) {
        // Between the name and the button.
        const QRect button = row->actionButton()->geometry();
        // 6 px left of the button's edge, at mid-height: past the summary parts, in the free
        // width.
        clicked = ViewDriver::click(row, QPoint(button.left() - 6, row->height() / 2));
    } else if (where == u"chevron"_s) {
        clicked = ViewDriver::click(row->chevron());
    } else if (where == u"button"_s) {
        clicked = ViewDriver::click(row->actionButton());
    } else {
        // The last case, "padding", clicks 2 px below the top edge, at the middle of the row.
        clicked = ViewDriver::click(row, QPoint(row->width() / 2, 2));
    }
    QVERIFY(clicked);
    QCOMPARE(navigated, navigations);
}

void tst_DetailRows::disableAsksForConfirmationOnly()
{
    RowScene scene;
    const Grant grant = parley(camera, 60);
    // A second grant checks below that Disable resets nothing: both grants stay.
    const Grant other = parley(location, 50);
    QVERIFY(scene.scanned({grant, other}));
    int navigated = 0;
    auto *row = scene.add(new PermissionLinkRow(*scene.model, grant, false, [&navigated] { ++navigated; }));
    QVERIFY(ViewDriver::click(row->actionButton()));
    // Disable selects the grant and records a pending reset; confirming is left to whatever reads
    // pendingAction.
    QCOMPARE(scene.model->selectedGrantID(), grant.id());
    QVERIFY(scene.model->pendingAction());
    QCOMPARE(scene.model->pendingAction()->kind, PendingGrantAction::Kind::resetPermission);
    QCOMPARE(scene.model->pendingAction()->grant, grant);
    // Nothing is reset until the user confirms.
    QCOMPARE(scene.model->result().grants.size(), 2);
    QVERIFY(scene.fixture.workspace.openedUrls.isEmpty());
    // The button's click does not go on to the row's navigation.
    QCOMPARE(navigated, 0);
}

void tst_DetailRows::settingsButtonsOpenSettingsWithoutNavigating()
{
    RowScene scene;
    const Grant denied = parley(camera, 60, u"denied"_s);
    const Grant unresettable = parley(location, 60);
    QVERIFY(scene.scanned({denied, unresettable}));
    int navigated = 0;
    // A denied camera grant gives "Enable in Settings", and an allowed location grant gives
    // "Remove in Settings" (see permissionButton_data).
    auto *enable =
        scene.add(new PermissionLinkRow(*scene.model, denied, true, [&navigated] { ++navigated; }));
    auto *remove =
        scene.add(new PermissionLinkRow(*scene.model, unresettable, false, [&navigated] { ++navigated; }));
    QVERIFY(ViewDriver::click(enable->actionButton()));
    // The first URL opened must point at the camera's privacy pane.
    QCOMPARE(scene.fixture.workspace.openedUrls.size() > 0, true);
    QVERIFY(scene.fixture.workspace.openedUrls.first().toString().contains(u"Privacy_Camera"_s));
    // Counted before the second click, so a newly opened URL can be proved.
    const qsizetype opened = scene.fixture.workspace.openedUrls.size();
    QVERIFY(ViewDriver::click(remove->actionButton()));
    QVERIFY(scene.fixture.workspace.openedUrls.size() > opened);
    QCOMPARE(navigated, 0);
    // Unlike Disable, the Settings buttons leave no pending action and no selection.
    QCOMPARE(scene.model->pendingAction(), std::nullopt);
    QCOMPARE(scene.model->selectedGrantID(), std::nullopt);
}

void tst_DetailRows::summaryKeepsItsPartsBesideTheName_data()
{
    QTest::addColumn<int>("shortBy"); // pixels the row lacks for everything on one line; 0: room to spare
    QTest::addColumn<int>("nameLines");
    QTest::addRow("room to spare") << 0 << 1;
    QTest::addRow("short of room: the name wraps") << 25 << 2;
}

void tst_DetailRows::summaryKeepsItsPartsBesideTheName()
{
    QFETCH(int, shortBy);
    QFETCH(int, nameLines);
    RowScene scene;
    // Everything the summary can hold: automatic, due for review, and the widest button.
    Grant grant = parley(location, 60);
    // The widest name the test uses, with authReason 11 for the pill and a RemoveSoon entry for
    // the tag.
    grant.permission = u"Input Monitoring"_s;
    grant.authReason = 11;
    QVERIFY(scene.scanned({grant}));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    scene.model->setJournalEntries(
        {{grant.journalKey(), JournalEntry{grant.journalKey(), {}, JournalStatus::RemoveSoon, now, now, now}}});
    // Made wide enough that everything fits; the row must then be over 800 px.
    scene.window.resize(900, 300);
    auto *row = scene.add(new PermissionLinkRow(*scene.model, grant, false, [] {}));
    QTRY_VERIFY(row->isVisible() && row->width() > 800);
    // Location on a present app gives the widest button text.
    QCOMPARE(row->actionButton()->text(), u"Remove in Settings"_s);
    if (shortBy > 0) {
        // spare is how much wider the row is than it needs to be. Shrinking the window by spare
        // plus shortBy leaves the row exactly shortBy short. For example, with a row of 860 and a
        // hint of 780, spare is 80; the window goes from 900 to 795 and the row to 755, which is
        // 780 − 25.
        const int spare = row->width() - row->sizeHint().width();
        scene.window.resize(scene.window.width() - spare - shortBy, 300);
        QTRY_COMPARE(row->width(), row->sizeHint().width() - shortBy);
    }

    auto *name = row->findChild<ElidedLabel *>();
    auto *badge = row->findChild<RiskBadge *>();
    // Each part's rectangle is mapped into row coordinates, so the gaps can be compared across
    // parents.
    const auto box = [row](const QWidget *part) { return QRect(part->mapTo(row, QPoint()), part->size()); };
    // Symbol, badge, name, pill and tag, 10 apart, the badge in a column as wide as the widest badge.
    const QList<QRect> parts{box(row->findChild<SymbolView *>()), box(badge->parentWidget()), box(name),
                             box(row->automaticPill()), box(row->needsReviewTag())};
    // The gap is left − right − 1, because QRect::right() is left + width − 1. A right edge at 49
    // and a next left edge at 60 give 10.
    for (qsizetype index = 1; index < parts.size(); ++index)
        QCOMPARE(parts.at(index).left() - parts.at(index - 1).right() - 1, 10);
    // The badge starts at the left of its column, so a narrower badge leaves room on its right and
    // not before it.
    QCOMPARE(box(badge).left(), parts.at(1).left());
    // The free width lies after the tag, before the button; the button and the chevron stay in the row.
    const QRect button = box(row->actionButton());
    // Only with room to spare is the free gap before the button bigger than the standard 10.
    if (shortBy == 0)
        QVERIFY(button.left() - parts.last().right() - 1 > 10);
    QVERIFY(button.left() > parts.last().right());
    QVERIFY(box(row->chevron()).right() < row->width());
    // The name is never cut: where it must give way it takes a second line.
    QCOMPARE(name->displayedLines().size(), nameLines);
    QCOMPARE(name->displayedLines().join(u' '), grant.permission);
}

void tst_DetailRows::namesStartAtOneXWhateverTheBand()
{
    RowScene scene;
    // Ranks 90, 60, 10 and −1 give High, Medium, Low and Unknown, which is why four distinct bands
    // are expected below.
    const QList<Grant> grants{parley(screenCapture, 90), parley(microphone, 60), parley(photos, 10),
                              parley(u"kTCCServiceSomethingNew"_s, -1)};
    QVERIFY(scene.scanned(grants));
    QList<PermissionLinkRow *> rows;
    for (const Grant &grant : grants)
        rows.append(scene.add(new PermissionLinkRow(*scene.model, grant, false, [] {})));
    QTRY_VERIFY(rows.last()->isVisible());
    QSet<int> bands;
    QSet<int> nameStarts;
    for (PermissionLinkRow *row : std::as_const(rows)) {
        bands.insert(int(row->findChild<RiskBadge *>()->band()));
        nameStarts.insert(row->findChild<ElidedLabel *>()->mapTo(&scene.window, QPoint()).x());
    }
    QCOMPARE(bands.size(), 4);
    // One x position means every name is aligned, whatever width each badge has.
    QCOMPARE(nameStarts.size(), 1);
}

void tst_DetailRows::signatureTexts_data()
{
    using Trust = CodeSignature::Trust;
    using Failure = CodeSignature::CheckFailure;
    QTest::addColumn<std::optional<CodeSignature>>("signature");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<StyleColor>("color");
    QTest::addColumn<StyleColor>("panel");
    QTest::addColumn<qreal>("opacity");
    // Wraps signatureOf in an optional, since the column type is std::optional<CodeSignature>.
    const auto sig = [](Trust trust, std::optional<QString> signer = std::nullopt,
                        std::optional<Failure> failure = std::nullopt) {
        return std::optional(signatureOf(trust, std::move(signer), failure));
    };
    const StyleColor secondary = StyleColor::Secondary;
    // An empty optional is the waiting state: there is no result yet and no subtitle.
    QTest::addRow("waiting") << std::optional<CodeSignature>() << u"Checking developer…"_s << QString()
                             << u"hourglass"_s << secondary << secondary << 0.06;
    QTest::addRow("apple") << sig(Trust::apple, u"Software Signing"_s) << u"Apple"_s
                           << u"Apple system software"_s << u"checkmark.seal.fill"_s << secondary << secondary
                           << 0.06;
    QTest::addRow("developer ID") << sig(Trust::developerID, u"Parley Inc."_s) << u"Parley Inc."_s
                                  << u"Identified developer (Developer ID)"_s << u"checkmark.seal.fill"_s
                                  << StyleColor::Green << secondary << 0.06;
    QTest::addRow("developer ID, no signer")
        << sig(Trust::developerID) << u"Identified developer"_s << u"Identified developer (Developer ID)"_s
        << u"checkmark.seal.fill"_s << StyleColor::Green << secondary << 0.06;
    QTest::addRow("app store") << sig(Trust::appStore, u"Apple Mac OS Application Signing"_s)
                               << u"Mac App Store"_s << u"Distributed through the Mac App Store"_s
                               << u"checkmark.seal.fill"_s << secondary << secondary << 0.06;
    QTest::addRow("testflight") << sig(Trust::testFlight) << u"TestFlight Beta"_s
                                << u"Distributed through Apple's TestFlight beta service"_s
                                << u"checkmark.seal.fill"_s << StyleColor::Green << secondary << 0.06;
    QTest::addRow("other signer") << sig(Trust::otherSigned, u"Jane Doe"_s) << u"Jane Doe"_s
                                  << u"Signed, but not a recognized distribution certificate"_s << u"seal"_s
                                  << secondary << secondary << 0.06;
    QTest::addRow("other, no signer") << sig(Trust::otherSigned) << u"Signed"_s
                                      << u"Signed, but not a recognized distribution certificate"_s
                                      << u"seal"_s << secondary << secondary << 0.06;
    // Only Unsigned and Invalid colour their panel and raise its opacity from 0.06 to 0.1; every
    // other state keeps the secondary panel.
    QTest::addRow("unsigned")
        << sig(Trust::unsigned_) << u"Unsigned"_s
        << u"The developer can't be identified. Be cautious about granting powerful access."_s
        << u"exclamationmark.triangle.fill"_s << StyleColor::Orange << StyleColor::Orange << 0.1;
    QTest::addRow("invalid")
        << sig(Trust::invalid, u"Someone"_s) << u"Signature issue"_s
        << u"macOS found a signature but couldn't verify it. The app may be damaged, changed, "
           "or signed incorrectly."_s
        << u"xmark.seal.fill"_s << StyleColor::Red << StyleColor::Red << 0.1;
    // The three unreadable rows differ only in checkFailure: notFound, couldNotOpen, and none.
    QTest::addRow("not found")
        << sig(Trust::unreadable, std::nullopt, Failure::notFound) << u"App not found"_s
        << u"The app disappeared during the scan. Check Again will clear this row if it was "
           "removed or find it at its new location."_s
        << u"questionmark.circle"_s << secondary << secondary << 0.06;
    QTest::addRow("could not open")
        << sig(Trust::unreadable, std::nullopt, Failure::couldNotOpen) << u"Couldn't inspect app"_s
        << u"Tessivo couldn't inspect this app's identity. It may be outside the readable "
           "Applications folders, damaged, or use a nonstandard bundle. Its developer is "
           "unknown, not confirmed unidentified."_s
        << u"questionmark.circle"_s << secondary << secondary << 0.06;
    QTest::addRow("no result")
        << sig(Trust::unreadable) << u"Couldn't check"_s
        << u"Tessivo received no identity result. Check Again may resolve a temporary read "
           "failure."_s
        << u"questionmark.circle"_s << secondary << secondary << 0.06;
}

void tst_DetailRows::signatureTexts()
{
    QFETCH(std::optional<CodeSignature>, signature);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, symbol);
    QFETCH(StyleColor, color);
    QFETCH(StyleColor, panel);
    QFETCH(qreal, opacity);
    QCOMPARE(AppSignatureRow::title(signature), title);
    // An empty subtitle in the data means title() alone; subtitle() must then return nullopt.
    QCOMPARE(AppSignatureRow::subtitle(signature),
             subtitle.isEmpty() ? std::nullopt : std::optional(subtitle));
    QCOMPARE(AppSignatureRow::look(signature), (AppSignatureRow::Look{symbol, color, panel, opacity}));
    // Every symbol the look names must be one the app can draw.
    QVERIFY(Symbols::isMapped(symbol));

    // On screen: the texts, one accessibility element. (No app check covers the path.)
    RowScene scene;
    // Scanned with no grants; the row then gets its result only from setSignatures.
    QVERIFY(scene.scanned({}));
    const QString path = u"/Elsewhere/Parley.app"_s;
    // The waiting case stores nothing, so the row finds no signature for the path.
    if (signature)
        scene.model->setSignatures({{path, *signature}});
    auto *row = scene.add(new AppSignatureRow(*scene.model, path));
    // refresh() makes the row read the signatures set just above.
    row->refresh();
    QCOMPARE(row->titleLabel()->text(), title);
    // While waiting, the row shows its own placeholder, though subtitle() returns nullopt.
    QCOMPARE(row->subtitleLabel()->text(),
             subtitle.isEmpty() ? u"Reading the app's signing identity"_s : subtitle);
    QCOMPARE(Accessibility::label(row), u"App identity"_s);
    // The spoken value joins title and subtitle with a comma, or is the title alone.
    QCOMPARE(Accessibility::value(row), subtitle.isEmpty() ? title : title + u", "_s + subtitle);
    // A long subtitle wraps to two lines at most; the panel is never lower than 54.
    QVERIFY(row->subtitleLabel()->drawnTexts().size() <= 2);
    QVERIFY(row->height() >= 54);
    // At the app detail's ideal width too, the panel is as tall as the lines it shows: none is cut.
    scene.window.resize(440, 300);
    // At 440 wide, the long subtitles are the ones that wrap.
    ElidedLabel *lines = row->subtitleLabel();
    // The row fills the window's content width less the column's margin on each side, so it has
    // reached its final width.
    QTRY_COMPARE(row->width(), scene.window.contentsRect().width() - 2 * scene.column->contentsMargins().left());
    // The label must be at least as tall as heightForWidth asks at its current width, or its lower
    // line would be cut.
    QVERIFY2(lines->height() >= lines->heightForWidth(lines->width()),
             qPrintable(QString::number(lines->height()) + u" < "_s +
                        QString::number(lines->heightForWidth(lines->width()))));
}

void tst_DetailRows::signatureRowWaitsForOneCheckPerPath()
{
    const QString solo = u"/Users/tester/Tools/Solo.app"_s;
    // Starts with no permits, so acquire() holds the check until release() below.
    QSemaphore gate;
    // Atomic because it is raised where the check runs and read here; the blocking acquire shows
    // that is not this thread.
    std::atomic<int> checks = 0;
    ViewScene scene(true, [&](ModelFixture &fixture) {
        // Two apps, so the row can be moved to Other and back to Solo.
        fixture.root.makeApp(solo, appKey(u"Solo"_s));
        fixture.root.makeApp(u"/Applications/Other.app"_s, appKey(u"Other"_s));
        // Outside the folders the app check reads: only the row asks about it.
        fixture.signing.byPath.insert(solo, FakeSignature::unsignedCode());
        // Counts and blocks only the checks of Solo's path.
        fixture.signing.onCreate = [&](const QString &path) {
            if (path == solo) {
                ++checks;
                gate.acquire();
            }
        };
    });
    AppsPage page{scene};
    QVERIFY(scene.show(
        scanOf({appGrant(u"Solo"_s, camera, 90, u"allowed"_s, solo), appGrant(u"Other"_s, camera, 60)})));
    scene.open(SidebarItem::apps);
    AppSignatureRow *row = page.detail()->signatureRow();
    QVERIFY(row->isVisible());
    // Shows the waiting title at once, while the check is held at the semaphore.
    QCOMPARE(row->titleLabel()->text(), u"Checking developer…"_s);
    // Exactly one check has started.
    QTRY_COMPARE(checks.load(), 1);

    // Shown again and refreshed while the check runs: no second check.
    QVERIFY(page.clickRow(appKey(u"Other"_s)));
    QTRY_VERIFY(row->path() != solo);
    QVERIFY(page.clickRow(appKey(u"Solo"_s)));
    QTRY_COMPARE(row->path(), solo);
    scene.refresh();
    QCOMPARE(row->titleLabel()->text(), u"Checking developer…"_s);

    // Lets the held check finish; the row then shows its result.
    gate.release();
    QTRY_COMPARE(row->titleLabel()->text(), u"Unsigned"_s);
    QVERIFY(page.clickRow(appKey(u"Other"_s)));
    QVERIFY(page.clickRow(appKey(u"Solo"_s)));
    QTRY_COMPARE(row->titleLabel()->text(), u"Unsigned"_s);
    // Shown again after the result arrived, the row reuses it: the count stays at 1.
    QCOMPARE(checks.load(), 1);
    // Cleared because the callback holds references to locals of this function.
    scene.fixture.signing.onCreate = nullptr;
}

void tst_DetailRows::signatureRowShowsTheScannedResultAtOnce()
{
    RowScene scene;
    QVERIFY(scene.scanned({}));
    // The installed app carries its signature from the scan, so the row needs no check and no
    // refresh.
    scene.model->setInstalledApps(
        {InstalledApp{u"Parley"_s, appKey(u"Parley"_s), appPath,
                      signatureOf(CodeSignature::Trust::developerID, u"Parley Inc."_s)}});
    auto *row = scene.add(new AppSignatureRow(*scene.model, appPath));
    QCOMPARE(row->titleLabel()->text(), u"Parley Inc."_s);
    // A differently spelled path is another path: it waits for a check of its own.
    row->setPath(appPath + u"/"_s);
    QCOMPARE(row->titleLabel()->text(), u"Checking developer…"_s);
}

void tst_DetailRows::signatureStatesGallery()
{
    using Trust = CodeSignature::Trust;
    using Failure = CodeSignature::CheckFailure;
    // Eleven states in a fixed order: index 1 is Apple, 6 Unsigned and 7 Invalid, as the colour
    // checks below assume.
    const QList<std::optional<CodeSignature>> states{
        std::nullopt,
        signatureOf(Trust::apple),
        signatureOf(Trust::developerID, u"Parley Inc."_s),
        signatureOf(Trust::appStore),
        signatureOf(Trust::testFlight),
        signatureOf(Trust::otherSigned, u"Jane Doe"_s),
        signatureOf(Trust::unsigned_),
        signatureOf(Trust::invalid),
        signatureOf(Trust::unreadable, std::nullopt, Failure::notFound),
        signatureOf(Trust::unreadable, std::nullopt, Failure::couldNotOpen),
        signatureOf(Trust::unreadable),
    };
    RowScene scene;
    QVERIFY(scene.scanned({}));
    AppModel::Signatures signatures;
    QList<AppSignatureRow *> rows;
    for (qsizetype index = 0; index < states.size(); ++index) {
        // One distinct path per state, so each row finds only its own signature.
        const QString path = u"/Applications/State%1.app"_s.arg(index);
        // Index 0 stays without an entry and stays in the waiting state.
        if (states.at(index))
            signatures.insert(path, *states.at(index));
        rows.append(scene.add(new AppSignatureRow(*scene.model, path)));
    }
    // Set after all rows exist, which is why each row is refreshed next.
    scene.model->setSignatures(signatures);
    scene.window.resize(440, 900);
    for (AppSignatureRow *row : rows)
        row->refresh();
    QTRY_VERIFY(rows.last()->isVisible());
    // The image is saved for inspection; the colour checks below read it.
    const QImage image = scene.window.grab().toImage();
    QVERIFY(image.save(QCoreApplication::applicationDirPath() + u"/signature-states.png"_s));

    // The panel's fill at its corner region: orange for unsigned, red for invalid, grey for the rest.
    const auto fillOf = [&](AppSignatureRow *row) {
        // Sampled 4 px in from the right edge at mid-height, inside the panel.
        return image.pixelColor(row->mapTo(&scene.window, QPoint(row->width() - 4, row->height() / 2)));
    };
    // The window's own background, read near its corner, for the comparison below.
    const QColor window = image.pixelColor(2, 2);
    // Orange shows as red well above blue, by more than 20.
    QVERIFY(fillOf(rows.at(6)).red() > fillOf(rows.at(6)).blue() + 20);
    // Red shows as red above green, by more than 10.
    QVERIFY(fillOf(rows.at(7)).red() > fillOf(rows.at(7)).green() + 10);
    // Grey differs from the window but has red and blue within 4 of each other.
    QVERIFY(fillOf(rows.at(1)) != window);
    QVERIFY(qAbs(fillOf(rows.at(1)).red() - fillOf(rows.at(1)).blue()) < 4);
}

void tst_DetailRows::extensionRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<StyleColor>("tint");
    QTest::addRow("enabled sharing") << u"Sharing"_s << true << u"square.and.arrow.up"_s << u"Enabled"_s
                                     << StyleColor::Green;
    QTest::addRow("disabled quick look")
        << u"Quick Look"_s << false << u"eye"_s << u"Disabled"_s << StyleColor::Secondary;
    // A kind with no symbol of its own falls back to the generic extension symbol.
    QTest::addRow("unknown kind") << u"Teleporters"_s << true << u"puzzlepiece.extension"_s << u"Enabled"_s
                                  << StyleColor::Green;
}

void tst_DetailRows::extensionRow()
{
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    QFETCH(QString, symbol);
    QFETCH(QString, pill);
    QFETCH(StyleColor, tint);
    InstalledExtension extension;
    extension.typeLabel = kind;
    extension.extensionBundleID = u"com.example.parley.share"_s;
    // Set only so the label check at the end can prove the display name is never shown.
    extension.displayName = u"Not shown"_s;
    extension.isEnabled = enabled;
    AppExtensionRow row(extension);
    row.show();
    QCOMPARE(row.symbol()->name(), symbol);
    // The symbol is secondary whether the extension is enabled or disabled; only the pill takes a
    // tint.
    QCOMPARE(row.symbol()->color(), Style::color(StyleColor::Secondary));
    // Read with the texts, one by one: the symbol too, by its name.
    QVERIFY(!Accessibility::isHidden(row.symbol()));
    QCOMPARE(Accessibility::label(row.symbol()), Symbols::spokenName(symbol));
    // Both the symbol and the kind label must be children of the row's accessible element, so they
    // are read in turn.
    QAccessibleInterface *rowElement = QAccessible::queryAccessibleInterface(&row);
    QVERIFY(rowElement->indexOfChild(QAccessible::queryAccessibleInterface(row.symbol())) >= 0);
    QVERIFY(rowElement->indexOfChild(QAccessible::queryAccessibleInterface(row.kindLabel())) >= 0);
    QCOMPARE(row.kindLabel()->text(), kind);
    QCOMPARE(row.bundleIdentifierLabel()->text(), u"com.example.parley.share"_s);
    // The pill's text and tint depend on isEnabled; its opacity and padding are the same for every
    // state.
    QCOMPARE(row.statePill()->spec().text, pill);
    QCOMPARE(row.statePill()->spec().tint, Style::color(tint));
    QCOMPARE(row.statePill()->spec().fillOpacity, 0.16);
    QCOMPARE(row.statePill()->spec().padding, QMargins(8, 3, 8, 3));
    // No null among the row's labels, before each one's text is compared.
    QVERIFY(!row.findChildren<QLabel *>().contains(nullptr));
    for (QLabel *label : row.findChildren<QLabel *>())
        QVERIFY(label->text() != u"Not shown"_s);
}

void tst_DetailRows::longBundleIdentifierLosesItsMiddle()
{
    InstalledExtension extension;
    extension.typeLabel = u"File Providers"_s;
    extension.extensionBundleID =
        u"com.example.averyveryverylongcompanyname.product.fileprovider.extension"_s;
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    // Placed in a layout, so the row takes the host's narrow width.
    auto *row = new AppExtensionRow(extension, &host);
    column->addWidget(row);
    // 260 px is narrower than the identifier, which forces it to be elided.
    host.resize(260, 60);
    host.show();
    // Waits for the layout to give the row a width before the displayed text is read.
    QTRY_VERIFY(row->width() > 0);
    const QString shown = row->bundleIdentifierLabel()->displayedText();
    // The ellipsis sits in the middle: the start and the end of the identifier survive.
    QVERIFY(shown.contains(u"…"_s));
    QVERIFY(shown.startsWith(u"com."_s));
    QVERIFY(shown.endsWith(u"extension"_s));
    // The shown text fits the label's width as drawn.
    QVERIFY(row->bundleIdentifierLabel()->fontMetrics().horizontalAdvance(shown) <=
            row->bundleIdentifierLabel()->width());
    // Eliding changes only what is drawn; text() keeps the full identifier.
    QCOMPARE(row->bundleIdentifierLabel()->text(), extension.extensionBundleID);
}

TESSIVO_VIEWS_TEST_MAIN(tst_DetailRows)
#include "tst_DetailRows.moc"
