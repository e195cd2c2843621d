/*
 * Tests hover help bubbles attached to buttons with quickHoverHelp, along with the static sizing
 * and placement in HoverBubblePaint. A Scene builds a window of buttons and gives each attached
 * help a ManualDelay that reads one shared clock. Scene::advance therefore moves time for every
 * bubble at once and fires any delay that has come due. Tests send synthetic enter and leave
 * events, step the clock, and check isPresented() and bubbleRect(). init gives every test a fresh
 * scene with help on the middle button, and cleanup drops it.
 */
#include "views/components/FocusRing.h"
#include "views/components/QuickHoverHelp.h"
#include "views/support/ViewsTestMain.h"

#include <QEnterEvent>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void enter(QWidget *host)
{
    // The pointer is put at the host's centre. The event carries that point in host, window and
    // global coordinates, which QEnterEvent takes as its local, scene and global positions.
    const QPointF inside(host->width() / 2.0, host->height() / 2.0);
    QEnterEvent event(inside, host->mapTo(host->window(), inside), host->mapToGlobal(inside));
    // The event is sent directly, so the help reacts at once, without a real pointer and without
    // waiting on the event loop.
    QCoreApplication::sendEvent(host, &event);
}

void leave(QWidget *host)
{
    // A plain Leave event carries no position.
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(host, &event);
}

/// Time that moves only when the test says so.
class ManualDelay final : public HoverDelay
{
public:
    // Every ManualDelay of a scene shares this clock, so one step of time reaches them all.
    struct Clock
    {
        std::chrono::milliseconds now{0};
    };

    explicit ManualDelay(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    // A new start replaces any pending one; only the latest deadline and callback are kept.
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_deadline = m_clock->now + delay;
        m_fire = std::move(fire);
    }
    // Dropping the callback is enough, since poll then has nothing to fire.
    void cancel() override { m_fire = nullptr; }

    /// Fires a pending delay whose deadline has come.
    void poll()
    {
        // The callback is taken out and cleared before it runs. It therefore fires at most once,
        // and a start made from inside it is kept for a later poll.
        if (m_fire && m_clock->now >= m_deadline)
            std::exchange(m_fire, nullptr)();
    }

private:
    // The clock is held jointly with the scene, so it lives as long as either holder.
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_deadline{0};
    std::function<void()> m_fire;
};

/// A window with buttons at the edges, each with help driven by one manual clock.
struct Scene
{
    QWidget window;
    // Back sits in the top-left corner and Details on the bottom edge (366 + 24 = 390 of 400), to
    // test bubbles near the window's edges. Export and Refresh sit side by side, 10 pixels apart,
    // from 380 to 390.
    QPushButton *back = new QPushButton(u"Back"_s, &window);
    QPushButton *middle = new QPushButton(u"Export"_s, &window);
    QPushButton *neighbour = new QPushButton(u"Refresh"_s, &window);
    QPushButton *bottom = new QPushButton(u"Details"_s, &window);
    std::shared_ptr<ManualDelay::Clock> clock = std::make_shared<ManualDelay::Clock>();
    // These are raw pointers kept only for polling; each delay is owned by the help it was handed
    // to.
    QList<ManualDelay *> delays;

    Scene()
    {
        window.resize(600, 400);
        back->setGeometry(8, 8, 70, 24);
        middle->setGeometry(300, 100, 80, 24);
        neighbour->setGeometry(390, 100, 80, 24);
        bottom->setGeometry(400, 366, 80, 24);
    }

    QuickHoverHelp *attach(QWidget *host, const QString &text,
                           QuickHoverHelpPlacement placement = QuickHoverHelpPlacement::Below)
    {
        // The delay is made before setDelay takes ownership, and a pointer to it is kept so that
        // advance can poll it.
        QuickHoverHelp *help = quickHoverHelp(host, text, placement);
        auto delay = std::make_unique<ManualDelay>(clock);
        delays.append(delay.get());
        help->setDelay(std::move(delay));
        return help;
    }

    void advance(std::chrono::milliseconds step)
    {
        // Time moves first and every delay is then polled once. A delay therefore fires on the
        // first step that reaches its deadline, as 450 ms followed by 50 ms does in the tests.
        clock->now += step;
        for (ManualDelay *delay : std::as_const(delays))
            delay->poll();
    }

    /// The pointer enters `host` and rests there for `rest`.
    void hover(QWidget *host, std::chrono::milliseconds rest)
    {
        enter(host);
        advance(rest);
    }

    bool show()
    {
        window.show();
        // Returns whether the window got exposed, for the caller to QVERIFY.
        return QTest::qWaitForWindowExposed(&window);
    }
};

/// What happens while the pointer rests on the middle button, whose bubble is up or about to come.
enum class Meanwhile {
    tabFromTheHost,      ///< Tab takes the focus from the button to the next control
    tabFromTheHostEarly, ///< the same before the bubble has come
    tabElsewhere,        ///< Tab moves the focus between two other controls
    windowMoved,         ///< the window moves on the screen, under the pointer
    windowResized,       ///< the window changes its size, and the button its place in it
};

} // namespace

class tst_QuickHoverHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void showsAfterTheDelayNotBefore();
    void showsOnTheRealTimer();
    void emptyTextNeverShows();
    void leavingBeforeTheDelayRestartsIt();
    void leavingHidesAtOnce();
    void hostHiddenWhileWaitingNeverShows();
    void hostHiddenWhileShownComesBackHidden();
    void textChangesWhileShown();
    void clicksPassThroughTheBubble();
    void floatsAboveTheFocusRing();
    void longTextGrowsDownwardsOnly();
    void neighboursKeepTheirOwnBubbles();
    void reattachingChangesTheText();
    void placement_data();
    void placement();
    void backButtonBubbleStaysInsideTheWindow_data();
    void backButtonBubbleStaysInsideTheWindow();
    void goesWhenTheKeyboardOrTheWindowMovesOn_data();
    void goesWhenTheKeyboardOrTheWindowMovesOn();

private:
    /// A button where the middle button's bubble comes, with the bubble shown over it.
    QPushButton *buttonUnderShownBubble();

    // Each test's window, with the help "Help" on its middle button.
    std::unique_ptr<Scene> m_scene;
    // Points into the scene, and is cleared before the scene is released so no test can see a
    // stale pointer.
    QuickHoverHelp *m_help = nullptr;
};

void tst_QuickHoverHelp::init()
{
    m_scene = std::make_unique<Scene>();
    // The help is attached before the window is shown, with the default placement below the
    // button.
    m_help = m_scene->attach(m_scene->middle, u"Help"_s);
    QVERIFY(m_scene->show());
}

void tst_QuickHoverHelp::cleanup()
{
    m_help = nullptr;
    m_scene.reset();
}

void tst_QuickHoverHelp::showsAfterTheDelayNotBefore()
{
    // 450 ms falls short of the delay. The next 50 ms reaches it, and the bubble then appears at
    // its fixed width of 240.
    m_scene->hover(m_scene->middle, 450ms);
    QVERIFY(!m_help->isPresented());
    m_scene->advance(50ms);
    QVERIFY(m_help->isPresented());
    QCOMPARE(m_help->bubbleRect().width(), 240);
}

void tst_QuickHoverHelp::showsOnTheRealTimer()
{
    // This help is not attached through the scene, so it keeps its own delay on a real timer;
    // QTRY_VERIFY polls until that timer fires.
    QuickHoverHelp *help = quickHoverHelp(m_scene->neighbour, u"Reload the permission records"_s);
    enter(m_scene->neighbour);
    QVERIFY(!help->isPresented());
    QTRY_VERIFY(help->isPresented());
    leave(m_scene->neighbour);
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::emptyTextNeverShows()
{
    m_help->setText(QString());
    // Resting 5000 ms, ten times the delay the other tests show, still brings no bubble for an
    // empty text.
    m_scene->hover(m_scene->middle, 5000ms);
    QVERIFY(!m_help->isPresented());
}

void tst_QuickHoverHelp::leavingBeforeTheDelayRestartsIt()
{
    m_scene->hover(m_scene->middle, 300ms);
    // Leaving cancels the pending delay, so the next 300 ms (600 in all) bring no bubble.
    leave(m_scene->middle);
    m_scene->advance(300ms);
    QVERIFY(!m_help->isPresented());
    // The delay counts from the new entry: 499 ms is one short, and 1 more shows the bubble.
    m_scene->hover(m_scene->middle, 499ms);
    QVERIFY(!m_help->isPresented());
    m_scene->advance(1ms);
    QVERIFY(m_help->isPresented());
}

void tst_QuickHoverHelp::leavingHidesAtOnce()
{
    m_scene->hover(m_scene->middle, 500ms);
    QVERIFY(m_help->isPresented());
    // Entering again while shown keeps the bubble up.
    enter(m_scene->middle);
    QVERIFY(m_help->isPresented());
    leave(m_scene->middle);
    QVERIFY(!m_help->isPresented());
}

void tst_QuickHoverHelp::hostHiddenWhileWaitingNeverShows()
{
    m_scene->hover(m_scene->middle, 200ms);
    // Hiding the host cancels the wait, and showing it again does not restart the wait without a
    // new entry.
    m_scene->middle->hide();
    m_scene->advance(1000ms);
    QVERIFY(!m_help->isPresented());
    m_scene->middle->show();
    m_scene->advance(1000ms);
    QVERIFY(!m_help->isPresented());
}

void tst_QuickHoverHelp::hostHiddenWhileShownComesBackHidden()
{
    m_scene->hover(m_scene->middle, 500ms);
    QVERIFY(m_help->isPresented());
    // A bubble that is up goes at once when its host is hidden, and does not come back with the
    // host.
    m_scene->middle->hide();
    QVERIFY(!m_help->isPresented());
    m_scene->middle->show();
    QVERIFY(!m_help->isPresented());
}

void tst_QuickHoverHelp::textChangesWhileShown()
{
    m_scene->hover(m_scene->middle, 500ms);
    const QRect before = m_help->bubbleRect();
    m_help->setText(u"A much longer explanation that needs several lines in a bubble only 240 pixels wide, "
                    u"so the bubble grows"_s);
    QVERIFY(m_help->isPresented());
    // The top stays put while the height grows, so longer text extends the bubble downwards.
    QCOMPARE(m_help->bubbleRect().top(), before.top());
    QVERIFY(m_help->bubbleRect().height() > before.height());
    // Emptying the text hides a bubble that is up.
    m_help->setText(QString());
    QVERIFY(!m_help->isPresented());
}

QPushButton *tst_QuickHoverHelp::buttonUnderShownBubble()
{
    // Beneath spans x 250 to 450, under where the middle button's bubble appears. That bubble is
    // right-aligned with the button's right edge at 380 and is 240 wide, so it runs from 140 to
    // 380 and its centre x of 260 falls inside Beneath.
    auto *beneath = new QPushButton(u"Beneath"_s, &m_scene->window);
    beneath->setGeometry(250, 130, 200, 40);
    beneath->show();
    m_scene->hover(m_scene->middle, 500ms);
    return beneath;
}

void tst_QuickHoverHelp::clicksPassThroughTheBubble()
{
    QPushButton *beneath = buttonUnderShownBubble();
    QVERIFY(m_help->isPresented());
    const QPoint inBubble = m_help->bubbleRect().center();
    QVERIFY(beneath->geometry().contains(inBubble));
    // At the bubble's centre, childAt finds the button rather than the bubble, so the bubble takes
    // no part in hit-testing there.
    QCOMPARE(m_scene->window.childAt(inBubble), beneath);
}

void tst_QuickHoverHelp::floatsAboveTheFocusRing()
{
    QPushButton *beneath = buttonUnderShownBubble();
    QVERIFY(m_help->isPresented());
    // The keyboard brings the focus to the button under the bubble: its ring passes under the bubble.
    beneath->setFocus(Qt::ShortcutFocusReason);
    QTRY_COMPARE(FocusRing::shownAround(), beneath);
    // This x lies half a ring width plus one to the left of the button, inside the band the ring
    // draws outside it, and at the bubble's middle height.
    const QPoint onRing(beneath->x() - FocusRing::width / 2 - 1, m_help->bubbleRect().center().y());
    QVERIFY(m_help->bubbleRect().contains(onRing));
    QVERIFY(beneath->geometry().adjusted(-FocusRing::width, 0, 0, 0).contains(onRing));
    // Grabbing the window renders what shows at that point. The test treats a pixel with blue 40
    // or more above red as the ring showing through, and requires the bubble to cover it.
    const QColor pixel = m_scene->window.grab().toImage().pixelColor(onRing);
    QVERIFY2(pixel.blue() < pixel.red() + 40, qPrintable(pixel.name()));
}

void tst_QuickHoverHelp::longTextGrowsDownwardsOnly()
{
    // Sizes come from the text alone. The width stays at 240 whatever the length, so long text
    // only adds lines.
    const QSize shortSize = HoverBubblePaint::size(u"Trusted"_s);
    const QSize longSize = HoverBubblePaint::size(QString(400, u'x'));
    const QSize lines =
        HoverBubblePaint::size(u"/Applications/One.app: unreadable\n/Applications/Two.app: gone"_s);
    QCOMPARE(shortSize.width(), 240);
    QCOMPARE(longSize.width(), 240);
    QVERIFY(longSize.height() > 3 * shortSize.height() / 2);
    // An explicit line break also adds height.
    QVERIFY(lines.height() > shortSize.height());
}

void tst_QuickHoverHelp::neighboursKeepTheirOwnBubbles()
{
    QuickHoverHelp *second = m_scene->attach(m_scene->neighbour, u"Second"_s);
    m_scene->hover(m_scene->middle, 500ms);
    QVERIFY(m_help->isPresented());
    leave(m_scene->middle);
    // Moving straight from one host to the next gives the second bubble no head start: neither
    // shows until the full delay passes again.
    enter(m_scene->neighbour);
    QVERIFY(!m_help->isPresented());
    QVERIFY(!second->isPresented());
    m_scene->advance(500ms);
    QVERIFY(second->isPresented());
    QVERIFY(!m_help->isPresented());
}

void tst_QuickHoverHelp::reattachingChangesTheText()
{
    QWidget host;
    QuickHoverHelp *help = quickHoverHelp(&host, u"One"_s);
    // A second call on the same host returns the same help and replaces its text and placement.
    QCOMPARE(quickHoverHelp(&host, u"Two"_s, QuickHoverHelpPlacement::Leading), help);
    QCOMPARE(QuickHoverHelp::of(&host), help);
    QCOMPARE(help->text(), u"Two"_s);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Leading);
}

void tst_QuickHoverHelp::placement_data()
{
    // Each row places a 240 by 40 bubble in an 800 by 600 window. For "below", the right edge is
    // 560, so x is 560 - 240 = 320 and y is 100 + 28 = 128. Near the leading edge, the
    // right-aligned x of 78 - 240 = -162 is held 4 pixels in; a leading bubble there would cover
    // its host, so it falls back below. Near the bottom, 598 + 40 passes 600, so y becomes 600 - 4
    // - 40 = 556. Past the trailing edge, x is held at 800 - 4 - 240 = 556.
    QTest::addColumn<QRect>("host");
    QTest::addColumn<QuickHoverHelpPlacement>("placement");
    QTest::addColumn<QRect>("expected");
    // Right edges aligned, 28 below the host's top.
    QTest::addRow("below") << QRect(500, 100, 60, 20) << QuickHoverHelpPlacement::Below
                           << QRect(320, 128, 240, 40);
    // Tops aligned, right edge 52 left of the host's right edge.
    QTest::addRow("leading") << QRect(500, 100, 60, 20) << QuickHoverHelpPlacement::Leading
                             << QRect(268, 100, 240, 40);
    // Moved along the leading edge instead of running off it.
    QTest::addRow("below, near the leading edge")
        << QRect(8, 8, 70, 24) << QuickHoverHelpPlacement::Below << QRect(4, 36, 240, 40);
    // A leading bubble moved over its host goes below the host instead.
    QTest::addRow("leading, near the leading edge")
        << QRect(8, 8, 70, 24) << QuickHoverHelpPlacement::Leading << QRect(4, 36, 240, 40);
    // Moved up along the bottom edge.
    QTest::addRow("below, near the bottom")
        << QRect(500, 570, 60, 20) << QuickHoverHelpPlacement::Below << QRect(320, 556, 240, 40);
    // Moved left along the trailing edge (a host wider than the window's remaining room).
    QTest::addRow("below, past the trailing edge")
        << QRect(700, 100, 200, 20) << QuickHoverHelpPlacement::Below << QRect(556, 128, 240, 40);
}

void tst_QuickHoverHelp::placement()
{
    QFETCH(QRect, host);
    QFETCH(QuickHoverHelpPlacement, placement);
    QFETCH(QRect, expected);
    // The window size is passed in, so placement is checked without any widget.
    QCOMPARE(HoverBubblePaint::place(host, QSize(240, 40), placement, QSize(800, 600)), expected);
}

void tst_QuickHoverHelp::backButtonBubbleStaysInsideTheWindow_data()
{
    QTest::addColumn<QuickHoverHelpPlacement>("placement");
    QTest::addRow("below") << QuickHoverHelpPlacement::Below;
    QTest::addRow("leading") << QuickHoverHelpPlacement::Leading;
}

void tst_QuickHoverHelp::backButtonBubbleStaysInsideTheWindow()
{
    QFETCH(QuickHoverHelpPlacement, placement);
    Scene &scene = *m_scene;
    QuickHoverHelp *back = scene.attach(scene.back, u"Back to the overview"_s, placement);
    QuickHoverHelp *bottom =
        scene.attach(scene.bottom, u"See coverage details and what Tessivo can read"_s, placement);
    // Each host is hovered in turn and then left, so the next hover starts a fresh delay.
    for (auto [host, help] : {std::pair{scene.back, back}, std::pair{scene.bottom, bottom}}) {
        scene.hover(host, 500ms);
        QVERIFY(help->isPresented());
        QVERIFY2(scene.window.rect().contains(help->bubbleRect()), qPrintable(host->text()));
        // Only the corner button is also checked for overlap, because a leading bubble there has
        // no room beside it and must go elsewhere.
        if (host == scene.back)
            QVERIFY(!help->bubbleRect().intersects(host->geometry()));
        leave(host);
    }
}

void tst_QuickHoverHelp::goesWhenTheKeyboardOrTheWindowMovesOn_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<bool>("shown"); // the bubble, once the delay has passed
    QTest::addRow("Tab takes the focus from the host") << Meanwhile::tabFromTheHost << false;
    QTest::addRow("Tab takes it before the bubble comes") << Meanwhile::tabFromTheHostEarly << false;
    QTest::addRow("Tab between other controls") << Meanwhile::tabElsewhere << true;
    QTest::addRow("the window moves") << Meanwhile::windowMoved << false;
    QTest::addRow("the window is resized") << Meanwhile::windowResized << false;
}

void tst_QuickHoverHelp::goesWhenTheKeyboardOrTheWindowMovesOn()
{
    // A bubble explains the control under the pointer. Once the keyboard leaves that control, or the window
    // moves under the pointer (which Qt tells no widget), nothing says the user still looks there: the
    // bubble goes, and comes again when the pointer enters anew.
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, shown);
    QWidget &window = m_scene->window;
    // Tab has to go through the window's focus chain, so the window is made active first.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QPushButton *host = m_scene->middle;
    const bool early = meanwhile == Meanwhile::tabFromTheHostEarly;
    (meanwhile == Meanwhile::tabElsewhere ? m_scene->neighbour : host)->setFocus(Qt::TabFocusReason);
    // Resting 200 ms leaves the bubble still pending in the early row, while 500 ms shows it in
    // the others.
    m_scene->hover(host, early ? 200ms : 500ms);
    QCOMPARE(m_help->isPresented(), !early);

    switch (meanwhile) {
    case Meanwhile::tabFromTheHost:
    case Meanwhile::tabFromTheHostEarly:
    case Meanwhile::tabElsewhere: {
        // The focus widget is noted so the wait ends once Tab has really moved the focus.
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != before);
        QVERIFY(QApplication::focusWidget() != host);
        break;
    }
    case Meanwhile::windowMoved:
        window.move(window.pos() + QPoint(40, 30));
        break;
    case Meanwhile::windowResized:
        window.resize(window.size() + QSize(120, 0));
        break;
    }
    if (shown) {
        QVERIFY(m_help->isPresented());
        return;
    }
    // Window moves and resizes arrive through the window system and the event loop, so the check
    // waits for the bubble to go.
    QTRY_VERIFY(!m_help->isPresented());
    // Any pending delay must have been cancelled as well, since another second brings nothing.
    m_scene->advance(1000ms);
    QVERIFY(!m_help->isPresented());
    // A new entry starts the help over as usual.
    m_scene->hover(host, 500ms);
    QVERIFY(m_help->isPresented());
}

TESSIVO_VIEWS_TEST_MAIN(tst_QuickHoverHelp)
#include "tst_QuickHoverHelp.moc"
