/*
 * Tests TwoOptionToggle, a fixed-size two-half pill whose choice is owned by its host. The shared
 * Host fixture runs the toggle's action, flips its own flag and only hands the new choice back on
 * a later event-loop turn, so tests wait with QTRY for the toggle to follow. Together the tests
 * separate a change that follows a click (the highlight slides) from one set directly (it jumps).
 * They also cover size, hit area, keyboard handling, accessibility texts and the drawn colours.
 * The pixel checks read a grabbed image at fixed coordinates inside the 200×26 pill.
 */
#include "views/components/Accessibility.h"
#include "views/components/Style.h"
#include "views/components/TwoOptionToggle.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

/// A host that owns the choice, as the pages do: its action flips it, and it hands the choice back to
/// the toggle on the next event-loop turn, like a refresh after a model change.
struct Host
{
    QWidget window;
    // The host's copy of the choice. It is the source of truth, and the toggle only shows it after
    // update().
    bool trailing = false;
    // Counts runs of the toggle's action, so tests can tell one click or key from none.
    int actions = 0;
    TwoOptionToggle *toggle = nullptr;

    // The toggle starts with `trailing`, which is false at this point. The lambda captures `this`,
    // so a Host must stay where it was built.
    explicit Host(const QString &leading = u"Needs review 2"_s, const QString &trailingTitle = u"Changes 3"_s)
    {
        auto *row = new QHBoxLayout(&window);
        toggle = new TwoOptionToggle(
            leading, trailingTitle, trailing, u"Review mode"_s,
            [this] {
                ++actions;
                trailing = !trailing;
                // The window is the timer's context, so a pending refresh is dropped with it.
                // Deferring means the toggle still shows the old choice right after the action
                // returns.
                QTimer::singleShot(0, &window, [this] { update(); });
            },
            &window);
        row->addWidget(toggle);
        window.resize(400, 60);
        window.show();
        // Makes the window active so key and focus tests can deliver input to it.
        QApplication::setActiveWindow(&window);
    }
    // Calling this outside the click's turn is what the tests treat as a change from elsewhere.
    void update() { toggle->setTrailingSelected(trailing); }
};

// Each emission's first argument is the new state, so any Running entry means the slide started at
// least once.
bool isSlideStart(const QSignalSpy &spy)
{
    for (const QList<QVariant> &change : spy) {
        if (change.first().value<QAbstractAnimation::State>() == QAbstractAnimation::Running)
            return true;
    }
    return false;
}

/// Pixels in `area` at least as light as `lightness` in every channel.
int lightPixels(const QImage &image, const QRect &area, int lightness)
{
    // QRect's right() and bottom() are inclusive, hence the <= bounds. A 97-pixel-wide area scans
    // x from left to left + 96.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts only if its darkest channel reaches the threshold. Bright accent
            // pixels with one low channel are therefore excluded.
            count += std::min({pixel.red(), pixel.green(), pixel.blue()}) >= lightness ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class tst_TwoOptionToggle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedSizeWhateverTheTitles_data();
    void fixedSizeWhateverTheTitles();
    void clickAnywhereRunsTheActionOnce_data();
    void clickAnywhereRunsTheActionOnce();
    void clickSlidesTheHighlight();
    void changeFromElsewhereJumps();
    void clickThatChangesNothingDoesNotArmALaterChange();
    void accessibility_data();
    void accessibility();
    void newTitlesShowAndAnnounce();
    void keysChooseAndKeepTheFocus_data();
    void keysChooseAndKeepTheFocus();
    void chosenHalfIsAccentFilledWithWhiteTitle_data();
    void chosenHalfIsAccentFilledWithWhiteTitle();
};

void tst_TwoOptionToggle::fixedSizeWhateverTheTitles_data()
{
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("trailing");
    QTest::addRow("short") << u"Permissions"_s << u"Apps"_s;
    QTest::addRow("longer than a half")
        << u"A title far longer than half of the pill"_s << u"Another very long title indeed"_s;
    // Empty titles must still give the same fixed size.
    QTest::addRow("empty") << QString() << QString();
}

void tst_TwoOptionToggle::fixedSizeWhateverTheTitles()
{
    QFETCH(QString, leading);
    QFETCH(QString, trailing);
    Host host(leading, trailing);
    // Both the size and the hint are fixed at 200×26, whatever the titles measure.
    QCOMPARE(host.toggle->size(), QSize(200, 26));
    QCOMPARE(host.toggle->sizeHint(), QSize(200, 26));
    // A wide host does not stretch it.
    host.window.resize(900, 200);
    // The test waits until the window reaches 900 pixels, so the next check sees the layout after
    // the resize.
    QTRY_COMPARE(host.window.width(), 900);
    QCOMPARE(host.toggle->size(), QSize(200, 26));
    // A title wider than its half is stored unchanged; only the drawing shortens it.
    QCOMPARE(host.toggle->leadingTitle(), leading);
}

void tst_TwoOptionToggle::clickAnywhereRunsTheActionOnce_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("startsTrailing");
    // Points are in the 200×26 toggle's coordinates: x=150 falls in the trailing half and x=50 in
    // the leading half. (100, 25) is the bottom edge at the seam.
    QTest::addRow("the other half") << QPoint(150, 13) << false;
    QTest::addRow("the chosen half") << QPoint(50, 13) << false;
    QTest::addRow("the chosen half, trailing chosen") << QPoint(150, 13) << true;
    QTest::addRow("a corner, outside the titles") << QPoint(1, 1) << false;
    QTest::addRow("the bottom edge between the halves") << QPoint(100, 25) << true;
}

void tst_TwoOptionToggle::clickAnywhereRunsTheActionOnce()
{
    QFETCH(QPoint, at);
    QFETCH(bool, startsTrailing);
    Host host;
    host.trailing = startsTrailing;
    // Setting the start state directly, outside any click, gives a jump rather than a slide.
    host.update();

    QVERIFY(ViewDriver::click(host.toggle, at));
    // The action runs once, synchronously inside the click, whichever half is hit.
    QCOMPARE(host.actions, 1);
    // Only the host's deferred refresh flips the toggle, so the test waits for it.
    QTRY_COMPARE(host.toggle->isTrailingSelected(), !startsTrailing);
}

void tst_TwoOptionToggle::clickSlidesTheHighlight()
{
    Host host;
    const QVariantAnimation *slide = host.toggle->slide();
    // The slide's duration is pinned twice: to the public constant, and that constant to 180 ms.
    QCOMPARE(slide->duration(), TwoOptionToggle::slideMilliseconds);
    QCOMPARE(TwoOptionToggle::slideMilliseconds, 180);
    QCOMPARE(slide->easingCurve().type(), QEasingCurve::InOutQuad);

    // The spies are attached before the click so that they record the whole slide.
    QSignalSpy states(slide, &QAbstractAnimation::stateChanged);
    QSignalSpy steps(slide, &QVariantAnimation::valueChanged);
    QVERIFY(ViewDriver::click(host.toggle));
    QTRY_VERIFY(host.toggle->isTrailingSelected());
    QVERIFY(isSlideStart(states));
    QTRY_VERIFY(!host.toggle->isSliding());
    // A position of 1.0 is the trailing end and 0.0 the leading end.
    QCOMPARE(host.toggle->highlightPosition(), 1.0);
    // It passed through the positions in between instead of jumping.
    QVERIFY(std::any_of(steps.cbegin(), steps.cend(), [](const QList<QVariant> &step) {
        return step.first().toReal() > 0.0 && step.first().toReal() < 1.0;
    }));
}

void tst_TwoOptionToggle::changeFromElsewhereJumps()
{
    Host host;
    QSignalSpy states(host.toggle->slide(), &QAbstractAnimation::stateChanged);
    host.trailing = true;
    // A direct update with no click in progress: the highlight is already at the end when the call
    // returns, and the animation never changes state.
    host.update();
    QCOMPARE(host.toggle->highlightPosition(), 1.0);
    QVERIFY(!host.toggle->isSliding());
    QVERIFY(states.isEmpty());
}

void tst_TwoOptionToggle::clickThatChangesNothingDoesNotArmALaterChange()
{
    QWidget window;
    auto *toggle = new TwoOptionToggle(
        u"A"_s, u"B"_s, false, u"Label"_s, [] {}, &window);
    window.show();
    QVERIFY(ViewDriver::click(toggle));
    // The toggle never changes its choice itself.
    QVERIFY(!toggle->isTrailingSelected());
    QCOMPARE(toggle->highlightPosition(), 0.0);
    // Once the turn the click started is over, a change that comes from elsewhere jumps.
    QCoreApplication::processEvents();
    QSignalSpy states(toggle->slide(), &QAbstractAnimation::stateChanged);
    toggle->setTrailingSelected(true);
    QVERIFY(states.isEmpty());
    QCOMPARE(toggle->highlightPosition(), 1.0);
}

void tst_TwoOptionToggle::accessibility_data()
{
    QTest::addColumn<bool>("trailing");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("hint");
    // The value is the chosen title and the hint names the other one.
    QTest::addRow("leading chosen") << false << u"Needs review 2"_s << u"Switches to Changes 3"_s;
    QTest::addRow("trailing chosen") << true << u"Changes 3"_s << u"Switches to Needs review 2"_s;
}

void tst_TwoOptionToggle::accessibility()
{
    QFETCH(bool, trailing);
    QFETCH(QString, value);
    QFETCH(QString, hint);
    Host host;
    host.trailing = trailing;
    host.update();
    QCOMPARE(Accessibility::label(host.toggle), u"Review mode"_s);
    QCOMPARE(Accessibility::value(host.toggle), value);
    QCOMPARE(Accessibility::hint(host.toggle), hint);
}

void tst_TwoOptionToggle::newTitlesShowAndAnnounce()
{
    Host host;
    host.trailing = true;
    host.update();
    // Replacing the titles leaves the choice alone; the accessibility texts pick up the new titles
    // at once.
    host.toggle->setTitles(u"Needs review 1"_s, u"Changes 4"_s);
    QCOMPARE(host.toggle->drawnTexts(), (QStringList{u"Needs review 1"_s, u"Changes 4"_s}));
    QCOMPARE(Accessibility::value(host.toggle), u"Changes 4"_s);
    QCOMPARE(Accessibility::hint(host.toggle), u"Switches to Needs review 1"_s);
    // The choice and the highlight stay.
    QVERIFY(host.toggle->isTrailingSelected());
    QCOMPARE(host.toggle->highlightPosition(), 1.0);
}

void tst_TwoOptionToggle::keysChooseAndKeepTheFocus_data()
{
    QTest::addColumn<bool>("trailing"); // the half chosen before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("trailingAfter");
    // As the segmented control: each arrow chooses the half on its side, none goes past an end.
    QTest::addRow("Right from the left half") << false << int(Qt::Key_Right) << true;
    QTest::addRow("Left from the right half") << true << int(Qt::Key_Left) << false;
    QTest::addRow("Left at the left end") << false << int(Qt::Key_Left) << false;
    QTest::addRow("Right at the right end") << true << int(Qt::Key_Right) << true;
    QTest::addRow("Up") << false << int(Qt::Key_Up) << false;
    QTest::addRow("Down") << true << int(Qt::Key_Down) << true;
    QTest::addRow("Space switches") << false << int(Qt::Key_Space) << true;
}

void tst_TwoOptionToggle::keysChooseAndKeepTheFocus()
{
    QFETCH(bool, trailing);
    QFETCH(int, key);
    QFETCH(bool, trailingAfter);
    Host host;
    // Controls on either side, where a button's arrow keys would take the focus.
    host.window.layout()->addWidget(new QPushButton(u"After"_s, &host.window));
    auto *before = new QPushButton(u"Before"_s, &host.window);
    static_cast<QBoxLayout *>(host.window.layout())->insertWidget(0, before);
    host.trailing = trailing;
    host.update();
    // Key events only reach the focus widget once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    host.toggle->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(host.toggle->hasFocus());

    // Sent to the window, the key goes to whichever widget has focus, which must still be the
    // toggle.
    QTest::keyClick(host.window.windowHandle(), Qt::Key(key));
    QTRY_COMPARE(host.toggle->isTrailingSelected(), trailingAfter);
    // A key that leaves the choice unchanged, such as Left at the left end, Up or Down, must not
    // run the action.
    QCOMPARE(host.actions, trailing == trailingAfter ? 0 : 1);
    QVERIFY(host.toggle->hasFocus());
}

void tst_TwoOptionToggle::chosenHalfIsAccentFilledWithWhiteTitle_data()
{
    QTest::addColumn<bool>("trailing");
    QTest::addRow("leading") << false;
    QTest::addRow("trailing") << true;
}

void tst_TwoOptionToggle::chosenHalfIsAccentFilledWithWhiteTitle()
{
    QFETCH(bool, trailing);
    // Short titles leave fill visible between each title and its half's outer end.
    Host host(u"Permissions"_s, u"Apps"_s);
    host.trailing = trailing;
    host.update();
    const QImage image = host.toggle->grab().toImage();
    // Inset 2 pixels from the pill's border. The leading half spans x 2–98 and the trailing half x
    // 101–197, with a gap at 99–100.
    const QRect leadingHalf(2, 2, 97, 22);
    const QRect trailingHalf(101, 2, 97, 22);
    const QRect chosen = trailing ? trailingHalf : leadingHalf;
    const QRect other = trailing ? leadingHalf : trailingHalf;

    // Probe the fill beside the title, near the half's outer end.
    const int probeX = trailing ? chosen.right() - 6 : chosen.left() + 6;
    QCOMPARE(image.pixelColor(probeX, 13).rgb(),
             Style::color(StyleColor::Accent, host.toggle->palette()).rgb());
    // Mirrors the probe inside the unchosen half: x = 98 − 6 = 92 or x = 101 + 6 = 107.
    const int otherX = trailing ? other.left() + 6 : other.right() - 6;
    QVERIFY(image.pixelColor(otherX, 13).rgb() !=
            Style::color(StyleColor::Accent, host.toggle->palette()).rgb());
    // Light title pixels on the accent (away from the rounded ends, where the track shows); no white
    // title on the track.
    QVERIFY(lightPixels(image, chosen.adjusted(8, 0, -8, 0), 160) > 0);
    // The unchosen half must have no near-white pixel at all, with every channel at 250 or above.
    QCOMPARE(lightPixels(image, other, 250), 0);
}

TESSIVO_VIEWS_TEST_MAIN(tst_TwoOptionToggle)
#include "tst_TwoOptionToggle.moc"
