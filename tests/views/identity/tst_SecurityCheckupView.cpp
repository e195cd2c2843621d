// The App Identity page in the window: the check's progress, "Check Again", the groups every app falls
// into, recognizing from a row, the badge, the search, the folder line, the sections and their motion.

#include "IdentityTestSupport.h"

#include "views/components/Accessibility.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/FocusRing.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SearchField.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentityFindingGroup.h"
#include "views/identity/IdentityInfoButton.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/identity/SecurityAppRow.h"
#include "views/identity/SecurityAppRowList.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/support/KeyboardWalk.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;
using Trust = CodeSignature::Trust;
using Failure = CodeSignature::CheckFailure;
using Section = SecurityCheckupView::Section;

// Tests the App Identity page by driving the real window over a model fixture, through
// `PageScene`, and checking what is on screen. `PageScene` waits for the fixture's first scan,
// then sets the model's installed apps and recognized keys before opening the page, so the page's
// first build already sees both. Each test then changes the model, the search field or a section
// header and calls `refresh` before it reads visibility, texts, rows, focus or geometry.
// `CardPaintWatch` filters every event in the application to catch a card painted while badly
// stacked. `init` and `cleanup` reset the global reduce-motion setting, because several tests
// switch it on.
Q_DECLARE_METATYPE(InstalledApp)
Q_DECLARE_METATYPE(StyleColor)

namespace {

// The tests expect this to be the key the model stores when Quillpad, built unsigned with
// `fingerprint()` and no argument, is recognized: `recognizingMovesAnAppBetweenGroups` compares
// the trusted set with it, and `sectionTopSpacing` passes it in so Quillpad lands in the
// recognized section.
const QString unsignedKey = u"com.example.quillpad|executable:0123abcd"_s;

/// One app of every kind, in name order as the model keeps them.
QList<InstalledApp> everyKind()
{
    // Thirteen apps, indexed by position elsewhere: `at(6)` is Meetly, `at(10)` Quillpad and
    // `at(11)` Shellbox. Adding or reordering entries shifts those indexes and the group lists
    // that `everyAppInExactlyOneGroup` expects.
    return {
        TestApp(u"Broken Sig"_s, Trust::invalid).fingerprint(u"executable:b1"_s),
        TestApp(u"Clipstack"_s, Trust::unsigned_).fingerprint(u"executable:c1"_s),
        TestApp(u"Disk Helper"_s, Trust::apple).signer(u"Apple"_s).fingerprint(u"certificate:d1"_s),
        TestApp(u"Driftwood"_s, Trust::developerID).signer(u"Driftwood Software Ltd"_s).fingerprint(u"team:D"_s),
        TestApp(u"Gone"_s, Trust::unreadable).failure(Failure::notFound),
        TestApp(u"Hashless"_s, Trust::unsigned_),
        TestApp(u"Meetly"_s, Trust::invalid).fingerprint(u"executable:m1"_s),
        TestApp(u"Notewise"_s, Trust::testFlight).signer(u"TestFlight Beta"_s).fingerprint(u"team:N"_s),
        TestApp(u"Odd Bundle"_s, Trust::unreadable).failure(Failure::couldNotOpen, u"boom"_s),
        TestApp(u"Parley"_s, Trust::appStore).signer(u"Mac App Store"_s).fingerprint(u"team:P"_s),
        TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint(),
        TestApp(u"Shellbox"_s, Trust::otherSigned).signer(u"Shellbox Project"_s).fingerprint(u"certificate:s1"_s),
        TestApp(u"Wrecked"_s, Trust::invalid),
    };
}

/// The window on an empty fixture root (or one `prepare` fills) whose first scans have finished.
struct PageScene : ViewScene
{
    // Stays false unless both waits below succeed; every test checks it before touching the model.
    bool ready = false;

    explicit PageScene(const std::function<void(ModelFixture &)> &prepare = {}) : ViewScene(true, prepare)
    {
        // The `&&` short-circuits, so the model is only polled, for up to 10,000 ms, once the
        // first scan has been seen. It must report a finished scan that is no longer running, so
        // later model writes don't race a scan still in flight.
        ready = waitForFirstScan() &&
                QTest::qWaitFor([this] { return model->hasScannedApps() && !model->isScanningApps(); }, 10'000);
    }

    /// Sets the installed apps (and the recognized ones) and shows the page.
    SecurityCheckupView *showApps(const QList<InstalledApp> &apps, const QSet<QString> &recognized = {}) const
    {
        // Apps are set first and recognized keys second, both before `open`, so the first layout
        // of the page already groups every app correctly.
        model->setInstalledApps(apps);
        model->setSecurityTrustedApps(recognized);
        open(SidebarItem::securityCheckup);
        return page();
    }
    // Returns null while another sidebar item is shown; `leavingThePageResetsSearchAndSections`
    // relies on that.
    [[nodiscard]] SecurityCheckupView *page() const { return visible<SecurityCheckupView>(); }

    void search(const QString &text) const
    {
        // Types through the line edit, as a user would. The page may apply the text on each
        // keystroke, and `refresh` then settles it before the caller asserts anything.
        ViewDriver::type(page()->searchField()->lineEdit(), text);
        refresh();
    }
    void clearSearch() const
    {
        // Uses the field's clear button rather than setting the text, so the button's own path is
        // what gets exercised.
        QVERIFY(ViewDriver::click(page()->searchField()->clearButton()));
        refresh();
    }
};

/// The names listed in a card or a section, as shown; none when it is not on screen.
QStringList cardNames(IdentityFindingGroup *card)
{
    // A hidden card gives an empty list, so comparing with `QStringList()` covers both a hidden
    // card and an empty one.
    return card->isVisible() ? appNames(card->rows()->rows()) : QStringList();
}

QStringList sectionNames(SecurityCheckupView *page, Section section)
{
    SecurityAppRowList *rows = page->sectionRows(section);
    // The same rule for a section: while it is closed its rows list is hidden, and the section
    // reads as empty even if it has apps.
    return rows->isVisible() ? appNames(rows->rows()) : QStringList();
}

/// Looks at every paint of the App Identity page's cards and notes the first one drawn while a row of the
/// card stood outside it, or while the card overlapped another part of the list: what a user would have
/// seen (and clicked) then.
class CardPaintWatch final : public QObject
{
public:
    // Installed on the application object, so the filter sees paint events of every widget,
    // including cards created after the watch.
    CardPaintWatch() { QCoreApplication::instance()->installEventFilter(this); }
    // Removed in the destructor, so the filter never outlives the test function's scope.
    ~CardPaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    CardPaintWatch(const CardPaintWatch &) = delete;
    CardPaintWatch &operator=(const CardPaintWatch &) = delete;

    // `paints` counts every card paint, `fault` keeps only the first problem found; both are read
    // by the test after `QTRY_VERIFY` has waited for paints.
    int paints = 0;
    QString fault;

protected:
    // Always returns false, so the paint still happens; the watch only inspects the card's state
    // at the moment it is about to be drawn.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *card = qobject_cast<IdentityFindingGroup *>(watched);
        if (card && event->type() == QEvent::Paint) {
            ++paints;
            // Only the first fault is kept, so a later clean paint cannot hide a bad frame that a
            // user would already have seen.
            if (fault.isEmpty())
                fault = faultOf(card);
        }
        return false;
    }

private:
    // Checks each visible row in card coordinates first, then the card's visible sibling widgets.
    // Example: a card 100 high and a row mapped to y 90 with height 20 gives the rect 90..109,
    // which the card rect 0..99 does not contain, so that row is reported. Returns an empty string
    // when nothing is wrong.
    static QString faultOf(IdentityFindingGroup *card)
    {
        for (SecurityAppRow *row : card->rows()->rows()) {
            if (row->isVisible() && !card->rect().contains(QRect(row->mapTo(card, QPoint()), row->size())))
                return row->app().name + u" drawn outside its card"_s;
        }
        // `children()` also holds plain `QObject`s, so only widgets are kept. The card itself and
        // hidden siblings are skipped before the geometry test.
        for (QObject *object : card->parentWidget()->children()) {
            auto *other = qobject_cast<QWidget *>(object);
            if (other && other != card && other->isVisible() && other->geometry().intersects(card->geometry()))
                return card->finding().title + u" overlaps a "_s + QString::fromLatin1(other->metaObject()->className());
        }
        return {};
    }
};

bool clickRowButton(SecurityCheckupView *page, const QString &name)
{
    // `visibleRow` can give null when no visible row has this name; the `&&` then returns false,
    // so the caller's `QVERIFY` fails instead of dereferencing null.
    SecurityAppRow *row = visibleRow(page, name);
    return row && ViewDriver::clickInView(row->actionButton());
}

} // namespace

// Each slot below is one test. Rows ending in `_data` feed the test of the same name through
// `QFETCH`.
class tst_SecurityCheckupView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reduce motion is global state kept by `Accessibility`, so it is reset before and after every
    // test; a test that turns it on cannot leak instant sections into the next one.
    void init() { Accessibility::setReduceMotion(false); }
    void cleanup() { Accessibility::setReduceMotion(false); }

    void checkingWithNoAppKnownYet();
    void tabFollowsReadingOrder();
    void noAppsFound();
    void showingThePageStartsTheCheckOnce();
    void checkAgainForcesAScanAndHidesWhileItRuns();
    void everyAppInExactlyOneGroup();
    void groupsKeepTheModelsOrder();
    void recognizingMovesAnAppBetweenGroups();
    void recognizeTakesTheFocusWithTheApp_data();
    void recognizeTakesTheFocusWithTheApp();
    void recognizedBrokenSignatureIsListedAsRecognized();
    void badge_data();
    void badge();
    void matching_data();
    void matching();
    void blankSearchOpensEverySection();
    void searchNarrowsEveryGroupButNotTheBadge();
    void aChangedSearchShowsItsResultsFromTheTop();
    void headerPressedDuringASearch();
    void folderLine_data();
    void folderLine();
    void sectionTopSpacing_data();
    void sectionTopSpacing();
    void sectionsOfUncheckableApps();
    void leavingThePageResetsSearchAndSections();
    void sectionsAnimateUnlessReduceMotion();
    void refreshKeepsRowsAndWritesNothing();
    void cardsStackWithoutOverlapFromTheFirstPaint();
    void longListsBuildTheRowsInViewAndThoseTabReaches();
    void theNextKeystrokeShowsTheModelAsItIsNow();
};

void tst_SecurityCheckupView::tabFollowsReadingOrder()
{
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(everyKind());
    QVERIFY(page);
    // Keeps only the window's tab stops that lie inside the page, so the sidebar and toolbar don't
    // enter the order check.
    const QList<QWidget *> stops = KeyboardWalk::within(KeyboardWalk::tabStops(scene.view.get()), page);
    // Check Again, the search, the groups' info buttons, every Recognize, the sections' headers.
    const auto isRecognize = [](QWidget *stop) {
        auto *button = qobject_cast<QAbstractButton *>(stop);
        return button && button->text() == u"Recognize"_s;
    };
    // The class name and accessible label of each stop, used only as the failure message of the
    // count check below.
    QStringList names;
    for (QWidget *stop : stops)
        names << QString::fromLatin1(stop->metaObject()->className()) + u' ' + Accessibility::label(stop);
    // `everyKind` gives several apps a Recognize button; at least two must be reachable by Tab.
    QVERIFY2(std::count_if(stops.cbegin(), stops.cend(), isRecognize) >= 2, qPrintable(names.join(u", "_s)));
    // At least one section header has to be a tab stop, or a keyboard user could not open the
    // sections.
    QVERIFY(std::any_of(stops.cbegin(), stops.cend(),
                        [](QWidget *stop) { return qobject_cast<IdentityDisclosureLabel *>(stop); }));
    // An empty result means the stops follow the page's reading order.
    const QString fault = KeyboardWalk::readingOrderFault(stops);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_SecurityCheckupView::checkingWithNoAppKnownYet()
{
    PageScene scene;
    QVERIFY(scene.ready);
    // Scanning with a count of 0 is the state in which the progress label shows the bare
    // "Checking…" text.
    scene.model->setIsScanningApps(true);
    scene.model->setScannedAppCount(0);
    SecurityCheckupView *page = scene.showApps({});
    QVERIFY(page);
    QCOMPARE(page->titleLabel()->text(), u"App Identity"_s);
    QCOMPARE(Accessibility::label(page->titleLabel()), u"App Identity"_s);
    QVERIFY(page->progressLabel()->isVisible());
    QCOMPARE(page->progressLabel()->text(), u"Checking…"_s);
    QVERIFY(page->subtitleLabel()->isVisible());
    QVERIFY(page->checkingIndicator()->isVisible());
    QCOMPARE(Accessibility::label(page->checkingIndicator()), u"Checking apps in Applications…"_s);
    QVERIFY(!page->noAppsMessage()->isVisible());
    QVERIFY(!page->checkAgainButton()->isVisible());
    QVERIFY(!page->badge()->isVisible());
    QVERIFY(!page->searchField()->isVisible());
    QVERIFY(!page->folderLine()->isVisible());
    // Centred in the room below the divider.
    const QPoint centre = page->checkingIndicator()->mapTo(page, page->checkingIndicator()->rect().center());
    // The top of the area below the header, in page coordinates. The indicator's centre must sit
    // half-way between it and the page's bottom, within 2 pixels: with `below` at 100 and a page
    // 700 high, the centre's y must fall between 398 and 402.
    const int below = page->scrollArea()->parentWidget()->mapTo(page, QPoint()).y();
    QVERIFY(qAbs(centre.y() - (below + page->height()) / 2) <= 2);
    QVERIFY(qAbs(centre.x() - page->width() / 2) <= 2);

    scene.model->setScannedAppCount(8);
    scene.refresh();
    // The count is shown as a plain number, with no grouping separator, even at 1234.
    QCOMPARE(page->progressLabel()->text(), u"8 checked…"_s);
    scene.model->setScannedAppCount(1234);
    scene.refresh();
    QCOMPARE(page->progressLabel()->text(), u"1234 checked…"_s);

    // The first batch arrives: the groups show, the button still waits for the end of the check.
    scene.model->setInstalledApps({TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint()});
    // Apps already arrive while the scan still runs, so the list is shown but Check Again stays
    // hidden until `setIsScanningApps(false)`.
    scene.refresh();
    QVERIFY(page->scrollArea()->isVisible());
    QVERIFY(page->badge()->isVisible());
    QVERIFY(page->searchField()->isVisible());
    QVERIFY(!page->checkAgainButton()->isVisible());
    // Only the end of the scan swaps the progress label for the button.
    scene.model->setIsScanningApps(false);
    scene.refresh();
    QVERIFY(!page->progressLabel()->isVisible());
    QVERIFY(page->checkAgainButton()->isVisible());
}

void tst_SecurityCheckupView::noAppsFound()
{
    PageScene scene;
    QVERIFY(scene.ready);
    // Not scanning and no apps: only the empty message shows; the header controls stay hidden.
    SecurityCheckupView *page = scene.showApps({});
    QVERIFY(page->noAppsMessage()->isVisible());
    QCOMPARE(page->noAppsMessage()->text(), u"No apps found to check."_s);
    QVERIFY(!page->checkingIndicator()->isVisible());
    QVERIFY(!page->checkAgainButton()->isVisible());
    QVERIFY(!page->progressLabel()->isVisible());
    QVERIFY(!page->badge()->isVisible());
    QVERIFY(!page->searchField()->isVisible());
}

void tst_SecurityCheckupView::showingThePageStartsTheCheckOnce()
{
    PageScene scene;
    QVERIFY(scene.ready);
    // A check has finished since launch: showing the page starts none.
    QSignalSpy scanning(scene.model.get(), &AppModel::isScanningAppsChanged);
    scene.open(SidebarItem::securityCheckup);
    QVERIFY(scene.page());
    // Lets any queued start run before counting, so a scan that would start late is still caught.
    QCoreApplication::processEvents();
    QCOMPARE(scanning.size(), 0);

    // None has finished: showing the page starts one, and refreshes start no other.
    scene.open(SidebarItem::apps);
    // Leaving the page first matters: `hasScannedApps` is cleared while another page is shown, so
    // the next `open` is a fresh showing of the page.
    scene.model->setHasScannedApps(false);
    scene.open(SidebarItem::securityCheckup);
    QTRY_VERIFY(scene.model->isScanningApps());
    QCOMPARE(scanning.size(), 1);
    scene.refresh();
    QTRY_VERIFY(scene.model->hasScannedApps() && !scene.model->isScanningApps());
    scene.refresh();
    // Two signals, the start and its end; the refreshes after the scan finished started no new
    // one.
    QCOMPARE(scanning.size(), 2);
}

void tst_SecurityCheckupView::checkAgainForcesAScanAndHidesWhileItRuns()
{
    // The signature checks wait at this gate while it is closed, so the scan is seen running.
    QSemaphore gate;
    // Read inside the signing callback and written by the test, so it is atomic rather than a
    // plain bool.
    std::atomic<bool> closed = false;
    PageScene scene([&gate, &closed](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Quillpad.app"_s, u"org.quillpad.editor"_s);
        fixture.signing.fallback = FakeSignature::unsignedCode();
        // The callback runs for each signature check. While `closed` is true it blocks on the
        // semaphore, which starts with no permits, so the forced scan stays running until the test
        // releases it.
        fixture.signing.onCreate = [&gate, &closed](const QString &) {
            if (closed)
                gate.acquire();
        };
    });
    QVERIFY(scene.ready);
    QCOMPARE(scene.model->installedApps().size(), 1);
    scene.open(SidebarItem::securityCheckup);
    SecurityCheckupView *page = scene.page();
    QVERIFY(page->checkAgainButton()->isVisible());
    QCOMPARE(page->checkAgainButton()->text(), u"Check Again"_s);
    QCOMPARE(Accessibility::hint(page->checkAgainButton()), u"Scans installed app identities again"_s);
    QVERIFY(!page->checkAgainButton()->icon().isNull());

    // Where the page's content starts, once the layouts have settled.
    const auto contentTop = [page] {
        // Flushes pending layout requests, so the measured position is final rather than the one
        // before the layout settled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return page->subtitleLabel()->mapTo(page, QPoint()).y();
    };
    const int top = contentTop();

    // Closed only after the first scan finished, so the scene became ready without blocking.
    closed = true;
    QSignalSpy scanning(scene.model.get(), &AppModel::isScanningAppsChanged);
    QVERIFY(ViewDriver::click(page->checkAgainButton()));
    // True straight after the click: Check Again starts a scan even though one has already
    // finished.
    QVERIFY(scene.model->isScanningApps());
    scene.refresh();
    QVERIFY(!page->checkAgainButton()->isVisible());
    QVERIFY(page->progressLabel()->isVisible());
    QCOMPARE(page->progressLabel()->text(), u"Checking…"_s);
    // The shorter progress text in the button's place moves nothing below it.
    QCOMPARE(contentTop(), top);
    // The list found before stays on screen while the check runs.
    QCOMPARE(cardNames(page->unidentifiedCard()), QStringList{u"Quillpad"_s});

    // `closed` is cleared before the release, so later checks don't block, and the one check
    // already waiting takes the single permit.
    closed = false;
    gate.release();
    QTRY_VERIFY(!scene.model->isScanningApps());
    scene.refresh();
    QVERIFY(page->checkAgainButton()->isVisible());
    QVERIFY(!page->progressLabel()->isVisible());
    QCOMPARE(contentTop(), top);
    // Two signals, start and finish of the forced scan.
    QCOMPARE(scanning.size(), 2);
    QCOMPARE(cardNames(page->unidentifiedCard()), QStringList{u"Quillpad"_s});
}

void tst_SecurityCheckupView::everyAppInExactlyOneGroup()
{
    PageScene scene;
    QVERIFY(scene.ready);
    const QList<InstalledApp> apps = everyKind();
    // Shellbox and Meetly recognized; a key of an app not installed changes nothing.
    const QSet<QString> recognized{*apps.at(11).securityKey(), *apps.at(6).securityKey(), u"gone|team:X"_s};
    SecurityCheckupView *page = scene.showApps(apps, recognized);
    // A blank search opens every section without setting any flags, so `sectionNames` can read all
    // three sections at once.
    scene.search(u" "_s);

    // The groups follow from `everyKind`: unsigned apps go to the unidentified card, invalid ones
    // to the unverifiable card and unreadable ones to the unavailable section. Shellbox and Meetly
    // are recognized and leave their cards, so the groups hold 3 + 2 + 2 + 2 + 4 = 13 apps, each
    // once.
    QCOMPARE(cardNames(page->unidentifiedCard()), (QStringList{u"Clipstack"_s, u"Hashless"_s, u"Quillpad"_s}));
    QCOMPARE(cardNames(page->unverifiableCard()), (QStringList{u"Broken Sig"_s, u"Wrecked"_s}));
    QCOMPARE(sectionNames(page, Section::unavailable), (QStringList{u"Gone"_s, u"Odd Bundle"_s}));
    QCOMPARE(sectionNames(page, Section::recognized), (QStringList{u"Meetly"_s, u"Shellbox"_s}));
    QCOMPARE(sectionNames(page, Section::identified),
             (QStringList{u"Disk Helper"_s, u"Driftwood"_s, u"Notewise"_s, u"Parley"_s}));

    QStringList listed;
    // Walks every row in the page, not only the groups above, so a duplicated or stray row would
    // also be counted.
    for (SecurityAppRow *row : page->findChildren<SecurityAppRow *>()) {
        if (row->isVisible())
            listed.append(row->app().name);
    }
    QCOMPARE(listed.size(), apps.size());
    for (const InstalledApp &app : apps)
        QCOMPARE(listed.count(app.name), 1);
    // Five are the three unidentified plus the two unverifiable apps; unavailable and recognized
    // apps are not counted.
    QCOMPARE(page->badge()->spec().text, u"5 apps need review"_s);
    QCOMPARE(page->sectionHeader(Section::unavailable)->title(), u"2 apps couldn't be checked"_s);
    QCOMPARE(page->sectionHeader(Section::recognized)->title(), u"Recognized by you (2)"_s);
    QCOMPARE(page->sectionHeader(Section::identified)->title(), u"Identified (4)"_s);
}

void tst_SecurityCheckupView::groupsKeepTheModelsOrder()
{
    PageScene scene;
    QVERIFY(scene.ready);
    // The page sorts nothing: the model's order is the order on screen.
    const QList<InstalledApp> apps{TestApp(u"Zed"_s, Trust::unsigned_).fingerprint(u"executable:z"_s),
                                   TestApp(u"alpha"_s, Trust::unsigned_).fingerprint(u"executable:a"_s),
                                   TestApp(u"Mid"_s, Trust::otherSigned).fingerprint(u"certificate:m"_s)};
    SecurityCheckupView *page = scene.showApps(apps);
    QCOMPARE(cardNames(page->unidentifiedCard()), (QStringList{u"Zed"_s, u"alpha"_s, u"Mid"_s}));
    QVERIFY(!page->unverifiableCard()->isVisible());
    // Every section is empty here, so none of the headers shows.
    for (const Section section : SecurityCheckupView::sections)
        QVERIFY(!page->sectionHeader(section)->isVisible());
}

void tst_SecurityCheckupView::recognizingMovesAnAppBetweenGroups()
{
    PageScene scene;
    QVERIFY(scene.ready);
    const QList<InstalledApp> apps{
        TestApp(u"Disk Helper"_s, Trust::apple).signer(u"Apple"_s).fingerprint(u"certificate:d"_s),
        TestApp(u"Meetly"_s, Trust::invalid).fingerprint(u"executable:m"_s),
        TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint()};
    SecurityCheckupView *page = scene.showApps(apps);
    // Meetly, which is invalid, and Quillpad, which is unsigned, need review; Disk Helper is
    // identified.
    QCOMPARE(page->badge()->spec().text, u"2 apps need review"_s);
    QVERIFY(!page->sectionHeader(Section::recognized)->isVisible());

    QVERIFY(clickRowButton(page, u"Quillpad"_s));
    scene.refresh();
    // The stored key is exactly `unsignedKey`, and nothing else was added.
    QCOMPARE(scene.model->securityTrustedApps(), QSet<QString>{unsignedKey});
    QVERIFY(!page->unidentifiedCard()->isVisible());
    QVERIFY(page->sectionHeader(Section::recognized)->isVisible());
    QCOMPARE(page->sectionHeader(Section::recognized)->title(), u"Recognized by you (1)"_s);
    QCOMPARE(page->badge()->spec().text, u"1 app needs review"_s);
    QCOMPARE(page->badge()->spec().tint, Style::color(StyleColor::Orange));

    // Open the section and take the mark back from the row there.
    QVERIFY(ViewDriver::clickInView(page->sectionHeader(Section::recognized)));
    scene.refresh();
    QTRY_VERIFY(!page->isAnimating(Section::recognized));
    QCOMPARE(sectionNames(page, Section::recognized), QStringList{u"Quillpad"_s});
    // In the recognized section the same row button offers Unmark, and pressing it takes the key
    // back out of the trusted set.
    QCOMPARE(visibleRow(page, u"Quillpad"_s)->actionButton()->text(), u"Unmark"_s);
    QVERIFY(clickRowButton(page, u"Quillpad"_s));
    scene.refresh();
    QVERIFY(scene.model->securityTrustedApps().isEmpty());
    QCOMPARE(cardNames(page->unidentifiedCard()), QStringList{u"Quillpad"_s});
    QVERIFY(!page->sectionHeader(Section::recognized)->isVisible());
    QCOMPARE(page->badge()->spec().text, u"2 apps need review"_s);
}

void tst_SecurityCheckupView::recognizeTakesTheFocusWithTheApp_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addRow("clicked") << false;
    QTest::addRow("reached with Tab, pressed with Space") << true;
}

void tst_SecurityCheckupView::recognizeTakesTheFocusWithTheApp()
{
    QFETCH(bool, keyboard);
    // With no animation the section change is immediate, so focus can be checked right after
    // `refresh`.
    Accessibility::setReduceMotion(true);
    PageScene scene;
    QVERIFY(scene.ready);
    QList<InstalledApp> apps;
    for (const QString &name : {u"Riverly Backup"_s, u"Riverly Maps"_s, u"Riverly Notes"_s, u"Shellbox"_s})
        apps.append(TestApp(name, Trust::unsigned_).fingerprint(u"executable:"_s + name));
    SecurityCheckupView *page = scene.showApps(apps);
    QPushButton *recognize = visibleRow(page, u"Riverly Maps"_s)->actionButton();
    if (keyboard) {
        visibleRow(page, u"Riverly Backup"_s)->actionButton()->setFocus(Qt::OtherFocusReason);
        // Tab from the row above, so the button is reached by keyboard and the Space press counts
        // as a keyboard press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), recognize);
        QTest::keyClick(recognize, Qt::Key_Space);
    } else {
        QVERIFY(ViewDriver::clickInView(recognize));
    }
    scene.refresh();
    QCOMPARE(page->sectionHeader(Section::recognized)->title(), u"Recognized by you (1)"_s);

    // The row went to the closed section: the focus goes with the app, to the header that opens that
    // section, never to the next row's button, and is ringed only when the keyboard pressed the button.
    IdentityDisclosureLabel *header = page->sectionHeader(Section::recognized);
    // Focus goes to the header of the section the app moved into, not to the button that slid into
    // the removed row's place.
    QCOMPARE(QApplication::focusWidget(), header);
    QCOMPARE(FocusRing::isShown(header), keyboard);
    // Space on the focused header opens the section, so the keyboard user can reach the app right
    // away.
    QTest::keyClick(header, Qt::Key_Space);
    scene.refresh();
    QVERIFY(page->isSectionOpen(Section::recognized));
    QCOMPARE(scene.model->securityTrustedApps().size(), 1);
    QCOMPARE(cardNames(page->unidentifiedCard()),
             (QStringList{u"Riverly Backup"_s, u"Riverly Notes"_s, u"Shellbox"_s}));
}

void tst_SecurityCheckupView::recognizedBrokenSignatureIsListedAsRecognized()
{
    PageScene scene;
    QVERIFY(scene.ready);
    // An invalid signature with a fingerprint can be recognized just like an unsigned app.
    SecurityCheckupView *page = scene.showApps({TestApp(u"Meetly"_s, Trust::invalid).fingerprint()});
    QCOMPARE(cardNames(page->unverifiableCard()), QStringList{u"Meetly"_s});
    QVERIFY(clickRowButton(page, u"Meetly"_s));
    scene.refresh();
    QVERIFY(!page->unverifiableCard()->isVisible());
    QCOMPARE(page->sectionHeader(Section::recognized)->title(), u"Recognized by you (1)"_s);
    QCOMPARE(page->badge()->spec().text, u"No apps need review"_s);
    // The recognized header is the first section shown here, so it takes the larger top spacing of
    // 14 that `sectionTopSpacing_data` gives a first section.
    QCOMPARE(page->sectionHeader(Section::recognized)->topSpacing(), 14);
}

void tst_SecurityCheckupView::badge_data()
{
    QTest::addColumn<int>("needing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<StyleColor>("tint");
    // The singular text is used only at 1, and 1200 is shown without a grouping separator.
    QTest::addRow("none") << 0 << u"No apps need review"_s << u"checkmark.shield.fill"_s << StyleColor::Green;
    QTest::addRow("one") << 1 << u"1 app needs review"_s << u"exclamationmark.shield.fill"_s << StyleColor::Orange;
    QTest::addRow("three") << 3 << u"3 apps need review"_s << u"exclamationmark.shield.fill"_s
                           << StyleColor::Orange;
    QTest::addRow("twelve hundred") << 1200 << u"1200 apps need review"_s << u"exclamationmark.shield.fill"_s
                                    << StyleColor::Orange;
}

void tst_SecurityCheckupView::badge()
{
    QFETCH(int, needing);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    QFETCH(StyleColor, tint);
    PageScene scene;
    QVERIFY(scene.ready);
    // Disk Helper is identified and never counted; each added `otherSigned` tool has no
    // fingerprint and still counts as needing review, so the badge counts exactly `needing` apps.
    QList<InstalledApp> apps{TestApp(u"Disk Helper"_s, Trust::apple)};
    for (int i = 0; i < needing; ++i)
        apps.append(TestApp(u"Tool "_s + QString::number(i), Trust::otherSigned));
    SecurityCheckupView *page = scene.showApps(apps);
    QVERIFY(page->badge()->isVisible());
    QCOMPARE(page->badge()->spec().text, text);
    QCOMPARE(page->badge()->spec().symbol, symbol);
    // The tint is compared as resolved against the page's own palette.
    QCOMPARE(page->badge()->spec().tint, Style::color(tint, page->palette()));
    QCOMPARE(Accessibility::label(page->badge()), text);
}

void tst_SecurityCheckupView::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    const QStringList all{u"Keyvault"_s, u"Framecast"_s, u"Quillpad"_s};
    // A query that is empty or made only of blanks and tabs keeps every app.
    QTest::addRow("empty") << QString() << all;
    QTest::addRow("blanks and tabs") << u" \t "_s << all;
    QTest::addRow("name, any case") << u"KEYV"_s << QStringList{u"Keyvault"_s};
    QTest::addRow("signer part") << u"labs"_s << QStringList{u"Framecast"_s};
    // Blanks and tabs are trimmed from both ends, while a blank inside the query is kept and
    // matched as part of the text.
    QTest::addRow("trimmed of tabs and blanks") << u"\t labs \t"_s << QStringList{u"Framecast"_s};
    QTest::addRow("inner blank kept") << u"cast l"_s << QStringList{u"Framecast"_s};
    // A leading line break is not trimmed, and no name or signer contains one, so nothing matches.
    QTest::addRow("line breaks are not trimmed") << u"\nlabs"_s << QStringList();
    // Quillpad has no signer; a missing signer matches nothing, so no wording is put in its place.
    QTest::addRow("no signer is the empty text") << u"signature"_s << QStringList();
}

void tst_SecurityCheckupView::matching()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    const QList<InstalledApp> apps{TestApp(u"Keyvault"_s, Trust::developerID).signer(u"Example Keyvault Inc."_s),
                                   TestApp(u"Framecast"_s, Trust::developerID).signer(u"Framecast Labs"_s),
                                   TestApp(u"Quillpad"_s, Trust::unsigned_)};
    QStringList found;
    // The static filter is called directly on a list, with no page. The result keeps the input
    // order: Keyvault, Framecast, Quillpad.
    for (const InstalledApp &app : SecurityCheckupView::matching(apps, query))
        found.append(app.name);
    QCOMPARE(found, names);
}

void tst_SecurityCheckupView::blankSearchOpensEverySection()
{
    PageScene scene;
    QVERIFY(scene.ready);
    // Shellbox is recognized, so all three sections have apps and headers.
    SecurityCheckupView *page = scene.showApps(everyKind(), {*everyKind().at(11).securityKey()});
    for (const Section section : SecurityCheckupView::sections) {
        QVERIFY(!page->sectionRows(section)->isVisible());
        QCOMPARE(page->sectionHeader(section)->chevron(), u"chevron.right"_s);
    }
    QCOMPARE(Accessibility::label(page->sectionHeader(Section::identified)), u"Show identified apps"_s);

    scene.search(u"  "_s);
    // The page keeps the query as typed, blanks included; only matching trims it.
    QCOMPARE(page->query(), u"  "_s);
    for (const Section section : SecurityCheckupView::sections) {
        QVERIFY(page->sectionRows(section)->isVisible());
        QCOMPARE(page->sectionHeader(section)->chevron(), u"chevron.down"_s);
        // The sections are shown open without any flag being set, which is why clearing the search
        // closes them again.
        QVERIFY(!page->isSectionFlagSet(section));
    }
    // Nothing narrowed; the labels follow the flags, not the search.
    QCOMPARE(page->sectionHeader(Section::identified)->title(), u"Identified (4)"_s);
    // Clipstack, Hashless and Quillpad; Shellbox left the card when it was recognized.
    QCOMPARE(cardNames(page->unidentifiedCard()).size(), 3);
    QCOMPARE(Accessibility::label(page->sectionHeader(Section::identified)), u"Show identified apps"_s);
    QCOMPARE(Accessibility::label(page->sectionHeader(Section::unavailable)), u"Show apps that couldn't be checked"_s);
    QCOMPARE(Accessibility::label(page->sectionHeader(Section::recognized)), u"Show apps recognized by you"_s);

    scene.clearSearch();
    for (const Section section : SecurityCheckupView::sections)
        QVERIFY(!page->sectionRows(section)->isVisible());
}

void tst_SecurityCheckupView::searchNarrowsEveryGroupButNotTheBadge()
{
    PageScene scene;
    QVERIFY(scene.ready);
    const QList<InstalledApp> apps{
        TestApp(u"Acme Helper"_s, Trust::unsigned_).fingerprint(u"executable:a"_s),
        TestApp(u"Beacon"_s, Trust::developerID).signer(u"Acme Labs"_s),
        TestApp(u"Clock"_s, Trust::developerID).signer(u"Timeworks"_s),
        TestApp(u"Dial"_s, Trust::otherSigned).signer(u"ACME Tools"_s).fingerprint(u"certificate:d"_s),
        TestApp(u"Easel"_s, Trust::appStore).signer(u"Mac App Store"_s),
        TestApp(u"Flint"_s, Trust::developerID).signer(u"Acme Labs"_s),
        TestApp(u"Grove"_s, Trust::apple).signer(u"Apple"_s),
        TestApp(u"Hatch"_s, Trust::invalid).fingerprint(u"executable:h"_s),
    };
    SecurityCheckupView *page = scene.showApps(apps);
    // Acme Helper, which is unsigned, Dial, which is `otherSigned` with a fingerprint, and Hatch,
    // which is invalid, need review.
    QCOMPARE(page->badge()->spec().text, u"3 apps need review"_s);
    QCOMPARE(page->sectionHeader(Section::identified)->title(), u"Identified (5)"_s);

    // Matching ignores case against both name and signer: Acme Helper by its name, Dial by "ACME
    // Tools", and Beacon and Flint by "Acme Labs". Hatch doesn't match, so its card hides.
    scene.search(u"acme"_s);
    QCOMPARE(cardNames(page->unidentifiedCard()), (QStringList{u"Acme Helper"_s, u"Dial"_s}));
    QVERIFY(!page->unverifiableCard()->isVisible());
    // The section title counts the matching apps, while the badge keeps counting all of them.
    QCOMPARE(page->sectionHeader(Section::identified)->title(), u"Identified (2)"_s);
    QCOMPARE(sectionNames(page, Section::identified), (QStringList{u"Beacon"_s, u"Flint"_s}));
    QCOMPARE(page->badge()->spec().text, u"3 apps need review"_s);

    // A search that finds nothing leaves the header, with its badge, empties every group and says so.
    scene.search(u"zzz"_s);
    QVERIFY(!page->unidentifiedCard()->isVisible());
    for (const Section section : SecurityCheckupView::sections)
        QVERIFY(!page->sectionHeader(section)->isVisible());
    QVERIFY(page->searchField()->isVisible());
    QCOMPARE(page->badge()->spec().text, u"3 apps need review"_s);
    QVERIFY(page->noMatchesMessage()->isVisible());
    QCOMPARE(page->noMatchesMessage()->text(), u"No matches."_s);
    QVERIFY(!page->noAppsMessage()->isVisible());
    scene.clearSearch();
    QVERIFY(!page->noMatchesMessage()->isVisible());
    QVERIFY(page->scrollArea()->isVisible());
    QCOMPARE(cardNames(page->unidentifiedCard()), (QStringList{u"Acme Helper"_s, u"Dial"_s}));
    // The page's search never writes the model's own search text.
    QCOMPARE(scene.model->searchText(), QString());
}

void tst_SecurityCheckupView::aChangedSearchShowsItsResultsFromTheTop()
{
    Accessibility::setReduceMotion(true);
    // Four flagged apps, then hundreds of identified ones, a tenth of them by a developer whose name
    // matches the search too: enough to scroll at either search.
    QList<InstalledApp> apps;
    // Four unsigned Cedar apps, then 300 identified ones named "Signed 000" to "Signed 299". Every
    // tenth, such as 0, 10 and 20, is signed by Cedar Labs, giving 30 signed matches for "Cedar".
    for (const QString &name : {u"Cedar Code"_s, u"Cedar Meet"_s, u"Cedar Player"_s, u"Cedar Studio"_s})
        apps.append(TestApp(name, Trust::unsigned_).fingerprint(u"executable:"_s + name));
    for (int i = 0; i < 300; ++i) {
        apps.append(TestApp(u"Signed %1"_s.arg(i, 3, 10, QLatin1Char('0')), Trust::developerID)
                        .signer(i % 10 == 0 ? u"Cedar Labs"_s : u"Other Developer"_s));
    }
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(apps);
    // Opens the section directly, without a click, so hundreds of rows make the list tall.
    page->toggle(Section::identified);
    QScrollBar *scrollBar = page->scrollArea()->verticalScrollBar();
    // Waits until the layout has grown the scroll range before scrolling to the end.
    QTRY_VERIFY(scrollBar->maximum() > 5000);
    scrollBar->setValue(scrollBar->maximum());

    // Scrolled to the end, a search that finds nothing, then another one: its results show from the top,
    // the flagged apps first.
    scene.search(u"zzzz"_s);
    QVERIFY(page->noMatchesMessage()->isVisible());
    // Selects the old text so that the next typing replaces it instead of adding to it.
    page->searchField()->lineEdit()->selectAll();
    scene.search(u"Cedar"_s);
    QCOMPARE(page->query(), u"Cedar"_s);
    QCOMPARE(cardNames(page->unidentifiedCard()),
             (QStringList{u"Cedar Code"_s, u"Cedar Meet"_s, u"Cedar Player"_s, u"Cedar Studio"_s}));
    QTRY_VERIFY(scrollBar->maximum() > 0);
    QCOMPARE(scrollBar->value(), 0);
    QWidget *viewport = page->scrollArea()->viewport();
    SecurityAppRow *first = visibleRow(page, u"Cedar Code"_s);
    QVERIFY(first);
    // The first flagged row is fully inside the viewport, not only the scroll value set to 0.
    QVERIFY(viewport->rect().contains(QRect(first->mapTo(viewport, QPoint()), first->size())));

    // Scrolled down again, a longer search is another search: back to the top.
    scrollBar->setValue(scrollBar->maximum());
    // Typed after the existing text, so the query grows to "Cedar Labs". The test shows that a
    // longer query still counts as a new search and scrolls back to the top.
    scene.search(u" Labs"_s);
    QCOMPARE(page->query(), u"Cedar Labs"_s);
    QCOMPARE(scrollBar->value(), 0);
}

void tst_SecurityCheckupView::headerPressedDuringASearch()
{
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(everyKind());
    // A one-letter search opens every section, so the identified section is already showing rows.
    scene.search(u"e"_s);
    IdentityDisclosureLabel *header = page->sectionHeader(Section::identified);
    const QStringList shown = sectionNames(page, Section::identified);
    QVERIFY(!shown.isEmpty());
    QVERIFY(ViewDriver::clickInView(header));
    scene.refresh();
    // On screen nothing changes but the label for assistive technology.
    QVERIFY(page->isSectionFlagSet(Section::identified));
    QCOMPARE(sectionNames(page, Section::identified), shown);
    QCOMPARE(header->chevron(), u"chevron.down"_s);
    QVERIFY(!page->isAnimating(Section::identified));
    QCOMPARE(Accessibility::label(header), u"Hide identified apps"_s);

    scene.clearSearch();
    QVERIFY(page->sectionRows(Section::identified)->isVisible());
    QCOMPARE(header->chevron(), u"chevron.down"_s);
    // A section whose flag is unset closes again when the search ends.
    QVERIFY(!page->sectionRows(Section::unavailable)->isVisible());
    QCOMPARE(page->sectionHeader(Section::unavailable)->chevron(), u"chevron.right"_s);
}

void tst_SecurityCheckupView::folderLine_data()
{
    QTest::addColumn<int>("issues");
    QTest::addColumn<QString>("text");
    QTest::addRow("none") << 0 << QString();
    QTest::addRow("one") << 1 << u"1 folder couldn’t be scanned"_s;
    QTest::addRow("three") << 3 << u"3 folders couldn’t be scanned"_s;
}

void tst_SecurityCheckupView::folderLine()
{
    QFETCH(int, issues);
    QFETCH(QString, text);
    PageScene scene;
    QVERIFY(scene.ready);
    QList<InstalledAppsScanner::DiscoveryIssue> found;
    QStringList lines;
    for (int i = 0; i < issues; ++i) {
        const QString path = u"/Users/test/Applications/Folder "_s + QString::number(i);
        found.append({path, u"Permission denied"_s});
        lines.append(path + u": Permission denied"_s);
    }
    scene.model->setInstalledAppScanIssues(found);
    // The line shows also while no app is known.
    SecurityCheckupView *page = scene.showApps({});
    QCOMPARE(page->folderLine()->isVisible(), issues > 0);
    // With no issues the line is hidden, and there is nothing further to check.
    if (issues == 0)
        return;
    QCOMPARE(page->folderLabel()->text(), text);
    QCOMPARE(Accessibility::label(page->folderLine()), text);
    const QuickHoverHelp *help = QuickHoverHelp::of(page->folderLine());
    QVERIFY(help);
    // The hover help lists each folder as "path: message", one per line, in the order the issues
    // were set.
    QCOMPARE(help->text(), lines.join(u'\n'));
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
    QCOMPARE(page->folderLabel()->palette().color(QPalette::WindowText),
             Style::textColor(StyleColor::Orange));
}

void tst_SecurityCheckupView::sectionTopSpacing_data()
{
    QTest::addColumn<QList<InstalledApp>>("apps");
    // Indexed by `static_cast<int>(section)`, so the list order has to follow the enum's order of
    // values.
    QTest::addColumn<QList<int>>("spacing"); // unavailable, recognized, identified; -1: not shown
    const InstalledApp identified = TestApp(u"Disk Helper"_s, Trust::apple);
    const InstalledApp recognized = TestApp(u"Quillpad"_s, Trust::unsigned_).fingerprint();
    const InstalledApp unavailable = TestApp(u"Gone"_s, Trust::unreadable).failure(Failure::notFound);
    // The first header shown gets 14 and each header below it gets 7, whichever sections are
    // present.
    QTest::addRow("identified only") << QList<InstalledApp>{identified} << QList<int>{-1, -1, 14};
    QTest::addRow("below the unchecked") << QList<InstalledApp>{unavailable, identified} << QList<int>{14, -1, 7};
    QTest::addRow("below the recognized") << QList<InstalledApp>{recognized, identified} << QList<int>{-1, 14, 7};
    QTest::addRow("all three") << QList<InstalledApp>{unavailable, recognized, identified} << QList<int>{14, 7, 7};
    QTest::addRow("recognized first") << QList<InstalledApp>{recognized} << QList<int>{-1, 14, -1};
}

void tst_SecurityCheckupView::sectionTopSpacing()
{
    QFETCH(QList<InstalledApp>, apps);
    QFETCH(QList<int>, spacing);
    PageScene scene;
    QVERIFY(scene.ready);
    // Passing `unsignedKey` makes Quillpad a recognized app, and it moves into the recognized
    // section.
    SecurityCheckupView *page = scene.showApps(apps, {unsignedKey});
    for (const Section section : SecurityCheckupView::sections) {
        IdentityDisclosureLabel *header = page->sectionHeader(section);
        const int expected = spacing.at(static_cast<int>(section));
        // A value of -1 means the header must be hidden, and its spacing is then not read.
        QCOMPARE(header->isVisible(), expected >= 0);
        if (expected >= 0)
            QCOMPARE(header->topSpacing(), expected);
    }
}

void tst_SecurityCheckupView::sectionsOfUncheckableApps()
{
    PageScene scene;
    QVERIFY(scene.ready);
    const InstalledApp gone = TestApp(u"Gone"_s, Trust::unreadable).failure(Failure::notFound);
    SecurityCheckupView *page = scene.showApps({gone});
    // Never counted as needing review; listed closed under its own header, with its detail line.
    QCOMPARE(page->badge()->spec().text, u"No apps need review"_s);
    IdentityDisclosureLabel *header = page->sectionHeader(Section::unavailable);
    QCOMPARE(header->title(), u"1 app couldn't be checked"_s);
    QVERIFY(header->detailLabel());
    QCOMPARE(header->detailLabel()->text(), u"The check produced no identity result. Open to see what prevented it."_s);
    QVERIFY(!page->sectionRows(Section::unavailable)->isVisible());
    // While the section is closed its rows are not built at all, not merely hidden.
    QVERIFY(page->sectionRows(Section::unavailable)->rows().isEmpty());

    QVERIFY(ViewDriver::clickInView(header));
    QTRY_VERIFY(!page->isAnimating(Section::unavailable));
    QCOMPARE(sectionNames(page, Section::unavailable), QStringList{u"Gone"_s});
    QCOMPARE(Accessibility::label(header), u"Hide apps that couldn't be checked"_s);
    QCOMPARE(header->chevron(), u"chevron.down"_s);
    // Each row inset 14 points on both sides.
    SecurityAppRow *row = visibleRow(page, u"Gone"_s);
    // The left inset is the row's x in the header's parent minus the header's x. The right inset
    // is the header's right edge minus the row's right edge minus the list's x, because the row's
    // geometry is relative to the list.
    QCOMPARE(row->mapTo(header->parentWidget(), QPoint()).x() - header->x(), 14);
    QCOMPARE(header->geometry().right() - row->geometry().right() - page->sectionRows(Section::unavailable)->x(),
             14);
}

void tst_SecurityCheckupView::leavingThePageResetsSearchAndSections()
{
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(everyKind());
    // The click sets the identified flag, and the search that follows changes the query, so there
    // is state that leaving the page has to clear.
    QVERIFY(ViewDriver::clickInView(page->sectionHeader(Section::identified)));
    scene.search(u"sh"_s);
    QVERIFY(page->isSectionFlagSet(Section::identified));

    scene.open(SidebarItem::apps);
    QVERIFY(!scene.page());
    scene.open(SidebarItem::securityCheckup);
    // Fetched again after reopening rather than reusing the old pointer.
    page = scene.page();
    QVERIFY(page);
    QCOMPARE(page->query(), QString());
    QCOMPARE(page->searchField()->text(), QString());
    for (const Section section : SecurityCheckupView::sections) {
        QVERIFY(!page->isSectionFlagSet(section));
        QVERIFY(!page->sectionRows(section)->isVisible());
    }
    // The window's own search text was never touched.
    QCOMPARE(scene.model->searchText(), QString());
}

void tst_SecurityCheckupView::sectionsAnimateUnlessReduceMotion()
{
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(everyKind());
    IdentityDisclosureLabel *header = page->sectionHeader(Section::identified);
    SecurityAppRowList *rows = page->sectionRows(Section::identified);

    QVERIFY(ViewDriver::clickInView(header));
    // The animation starts within the click itself, so no wait is needed before checking it.
    QVERIFY(page->isAnimating(Section::identified));
    QVERIFY(rows->isVisible());
    // While opening, the list is capped below its full height and grows toward it.
    QVERIFY(rows->maximumHeight() < rows->sizeHint().height());
    QTRY_VERIFY(!page->isAnimating(Section::identified));
    // Once opened, the cap is lifted, so the list can resize freely later. The four rows are Disk
    // Helper, Driftwood, Notewise and Parley.
    QCOMPARE(rows->maximumHeight(), QWIDGETSIZE_MAX);
    QTRY_COMPARE(rows->height(), rows->sizeHint().height());
    QCOMPARE(rows->rows().size(), 4);

    QVERIFY(ViewDriver::clickInView(header));
    QVERIFY(page->isAnimating(Section::identified));
    // The rows stay visible through the closing animation and are hidden only at its end.
    QVERIFY(rows->isVisible()); // closing: the rows stay until the end
    QTRY_VERIFY(!rows->isVisible());
    // A closed section drops its rows, so they are built again the next time it opens.
    QVERIFY(rows->rows().isEmpty());

    // With reduce motion on, opening and closing take effect at once, with no animation and no
    // height cap.
    Accessibility::setReduceMotion(true);
    QVERIFY(ViewDriver::clickInView(header));
    QVERIFY(!page->isAnimating(Section::identified));
    QVERIFY(rows->isVisible());
    QCOMPARE(rows->maximumHeight(), QWIDGETSIZE_MAX);
    QVERIFY(ViewDriver::clickInView(header));
    QVERIFY(!page->isAnimating(Section::identified));
    QVERIFY(!rows->isVisible());
}

void tst_SecurityCheckupView::refreshKeepsRowsAndWritesNothing()
{
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(everyKind());
    QVERIFY(ViewDriver::clickInView(page->sectionHeader(Section::identified)));
    QTRY_VERIFY(!page->isAnimating(Section::identified));
    SecurityAppRow *quillpad = visibleRow(page, u"Quillpad"_s);
    SecurityAppRow *parley = visibleRow(page, u"Parley"_s);
    QVERIFY(quillpad && parley);
    // Scrolled to half the range, so a reset of the scroll position would show.
    const int scrolled = page->scrollArea()->verticalScrollBar()->maximum() / 2;
    page->scrollArea()->verticalScrollBar()->setValue(scrolled);

    // Expects the scene to count no changes during a refresh.
    QCOMPARE(scene.changesDuringRefresh(), 0);
    // A new app list with the same apps: the same rows, the scroll position kept.
    scene.model->setInstalledApps(everyKind());
    scene.refresh();
    // The same row objects by pointer: a new list with the same apps reuses the rows instead of
    // building new ones.
    QCOMPARE(visibleRow(page, u"Quillpad"_s), quillpad);
    QCOMPARE(visibleRow(page, u"Parley"_s), parley);
    QCOMPARE(page->scrollArea()->verticalScrollBar()->value(), scrolled);
    QVERIFY(page->sectionRows(Section::identified)->isVisible());
}

void tst_SecurityCheckupView::cardsStackWithoutOverlapFromTheFirstPaint()
{
    Accessibility::setReduceMotion(true);
    PageScene scene;
    QVERIFY(scene.ready);
    // Installed before the page is shown, so even the very first paints of the cards are checked.
    CardPaintWatch watch;
    SecurityCheckupView *page = scene.showApps(everyKind());
    QTRY_VERIFY(watch.paints >= 2);
    QVERIFY2(watch.fault.isEmpty(), qPrintable(watch.fault));
    // What a user clicks: each button on screen is what lies under its own centre.
    const auto eachButtonIsHit = [page] {
        for (SecurityAppRow *row : page->findChildren<SecurityAppRow *>()) {
            QPushButton *button = row->actionButton();
            if (!button->isVisible())
                continue;
            QWidget *window = page->window();
            if (window->childAt(button->mapTo(window, button->rect().center())) != button)
                return false;
        }
        return true;
    };
    QVERIFY(eachButtonIsHit());

    // A row moving between groups, and a section opening, keep the list stacked.
    const int paints = watch.paints;
    QVERIFY(clickRowButton(page, u"Quillpad"_s));
    scene.refresh();
    QVERIFY(ViewDriver::clickInView(page->sectionHeader(Section::recognized)));
    QTRY_VERIFY(watch.paints > paints);
    QVERIFY2(watch.fault.isEmpty(), qPrintable(watch.fault));
    QVERIFY(eachButtonIsHit());
}

void tst_SecurityCheckupView::longListsBuildTheRowsInViewAndThoseTabReaches()
{
    Accessibility::setReduceMotion(true);
    // A card of 200 apps without a button, then one that can be recognized; 300 identified apps below.
    QList<InstalledApp> loose;
    // Loops 0 through 200, so 201 apps. Only the last, "Loose 200", gets a fingerprint and with it
    // the only Recognize button in the card.
    for (int i = 0; i <= 200; ++i) {
        TestApp app(u"Loose %1"_s.arg(i, 3, 10, QLatin1Char('0')), Trust::unsigned_);
        loose.append(i == 200 ? app.fingerprint() : app);
    }
    QList<InstalledApp> identified;
    for (int i = 0; i < 300; ++i) {
        const QString number = u"%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        identified.append(TestApp(u"Signed "_s + number, Trust::developerID).signer(u"Developer "_s + number));
    }
    PageScene scene;
    QVERIFY(scene.ready);
    // 501 apps in all, with the identified section opened directly.
    SecurityCheckupView *page = scene.showApps(loose + identified);
    page->toggle(Section::identified);
    SecurityAppRowList *card = page->unidentifiedCard()->rows();
    SecurityAppRowList *section = page->sectionRows(Section::identified);
    QTRY_VERIFY(section->isVisible());
    QScrollArea *area = page->scrollArea();
    const auto inView = [area](QWidget *widget) {
        const QRect shown(widget->mapTo(area->viewport(), QPoint()), widget->size());
        return widget->isVisible() && area->viewport()->rect().intersects(shown);
    };

    // About a screenful: the card's first rows, far from all 501.
    QCOMPARE(card->rows().first()->app(), loose.first());
    QVERIFY(inView(card->rows().first()));
    // Rows are built only around the viewport: fewer than 80 exist across the card and the
    // section, out of 501.
    QVERIFY2(card->rows().size() + section->rows().size() < 80,
             qPrintable(QString::number(card->rows().size() + section->rows().size())));

    // Tab from the card's info button reaches the one Recognize, 200 rows down, and brings it into view;
    // Shift-Tab goes back.
    page->unidentifiedCard()->infoButton()->setFocus(Qt::TabFocusReason);
    // Tab skips the 200 rows without buttons and lands on the one Recognize button. That row is
    // built and scrolled into view even though it started far off screen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
    QVERIFY(button);
    SecurityAppRow *row = card->row(loose.last().path);
    QVERIFY(row);
    QCOMPARE(row->actionButton(), button);
    QCOMPARE(button->text(), u"Recognize"_s);
    // Waited for, because the scroll that brings the focused button into view may land after the
    // key press.
    QTRY_VERIFY(inView(button));
    QTest::keyClick(button, Qt::Key_Backtab);
    // Shift-Tab returns straight to the info button, skipping the rows in between.
    QCOMPARE(QApplication::focusWidget(), page->unidentifiedCard()->infoButton());

    // Scrolled to the end, the last rows are built, on screen and read as their apps.
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > int(identified.size()) * 30);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // After scrolling to the end, the last identified row gets built and shows in the viewport.
    QTRY_VERIFY(section->row(identified.last().path) && inView(section->row(identified.last().path)));
    row = section->row(identified.last().path);
    // The row's text block is read out as the app's name, with "Identified" as its value.
    QCOMPARE(Accessibility::label(row->textBlock()), identified.last().name);
    QCOMPARE(Accessibility::value(row->textBlock()), u"Identified"_s);
    QCOMPARE(row->signerLabel()->text(), identified.last().signature.signer.value());
    // Rows that have scrolled out of view don't keep piling up; the total stays under 80.
    QVERIFY(card->rows().size() + section->rows().size() < 80);
}

void tst_SecurityCheckupView::theNextKeystrokeShowsTheModelAsItIsNow()
{
    PageScene scene;
    QVERIFY(scene.ready);
    SecurityCheckupView *page = scene.showApps(everyKind());
    scene.search(u"quill"_s);
    QVERIFY(visibleRow(page, u"Quillpad"_s));
    QVERIFY(!visibleRow(page, u"Quillpad"_s)->hasPermissions());

    // A scan gives Quillpad a grant: the next keystroke, before any refresh, offers its permissions; a scan
    // without it takes them away again.
    const QString path = u"/Applications/Quillpad.app"_s;
    // The grant is given to Quillpad's bundle path. No `refresh` follows, so only the keystroke
    // below can bring the change onto the screen.
    scene.model->applyScan(scanOf({makeGrant(u"com.example.quillpad"_s, path, u"kTCCServiceCamera"_s)}));
    // Backspace changes the query. The row must then show the model as it is now, not as it was
    // when the page last refreshed.
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(page->query(), u"quil"_s);
    QVERIFY(visibleRow(page, u"Quillpad"_s)->hasPermissions());
    scene.model->applyScan(scanOf({}));
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(page->query(), u"qui"_s);
    QVERIFY(!visibleRow(page, u"Quillpad"_s)->hasPermissions());

    // Recognized meanwhile: the next keystroke lists it as recognized, no longer in its card.
    scene.model->toggleSecurityTrust(everyKind().at(10));
    QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(page->query(), u"qu"_s);
    QCOMPARE(cardNames(page->unidentifiedCard()), QStringList());
    QCOMPARE(sectionNames(page, Section::recognized), QStringList{u"Quillpad"_s});
}

TESSIVO_VIEWS_TEST_MAIN(tst_SecurityCheckupView)

#include "tst_SecurityCheckupView.moc"
