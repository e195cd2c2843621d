#include "views/components/QuickHoverHelp.h"
#include "views/support/ViewsTestMain.h"

#include <QEnterEvent>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

/// Time that moves only when the test says so.
class ManualDelay final : public HoverDelay
{
public:
    struct Clock
    {
        std::chrono::milliseconds now{0};
    };

    explicit ManualDelay(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_deadline = m_clock->now + delay;
        m_fire = std::move(fire);
    }
    void cancel() override { m_fire = nullptr; }

    /// Fires a pending delay whose deadline has come.
    void poll()
    {
        if (m_fire && m_clock->now >= m_deadline)
            std::exchange(m_fire, nullptr)();
    }

private:
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_deadline{0};
    std::function<void()> m_fire;
};

/// A window with buttons at the edges, each with help driven by one manual clock.
struct Scene
{
    QWidget window;
    QPushButton *back = new QPushButton(u"Back"_s, &window);
    QPushButton *middle = new QPushButton(u"Export"_s, &window);
    QPushButton *neighbour = new QPushButton(u"Refresh"_s, &window);
    QPushButton *bottom = new QPushButton(u"Details"_s, &window);
    std::shared_ptr<ManualDelay::Clock> clock = std::make_shared<ManualDelay::Clock>();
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
        QuickHoverHelp *help = quickHoverHelp(host, text, placement);
        auto delay = std::make_unique<ManualDelay>(clock);
        delays.append(delay.get());
        help->setDelay(std::move(delay));
        return help;
    }

    void advance(std::chrono::milliseconds step)
    {
        clock->now += step;
        for (ManualDelay *delay : std::as_const(delays))
            delay->poll();
    }

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

void enter(QWidget *host)
{
    const QPointF inside(host->width() / 2.0, host->height() / 2.0);
    QEnterEvent event(inside, host->mapTo(host->window(), inside), host->mapToGlobal(inside));
    QCoreApplication::sendEvent(host, &event);
}

void leave(QWidget *host)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(host, &event);
}

} // namespace

class tst_QuickHoverHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsAfterTheDelayNotBefore();
    void showsOnTheRealTimer();
    void emptyTextNeverShows();
    void leavingBeforeTheDelayRestartsIt();
    void leavingHidesAtOnce();
    void hostHiddenWhileWaitingNeverShows();
    void hostHiddenWhileShownComesBackHidden();
    void textChangesWhileShown();
    void clicksPassThroughTheBubble();
    void longTextGrowsDownwardsOnly();
    void neighboursKeepTheirOwnBubbles();
    void reattachingChangesTheText();
    void placement_data();
    void placement();
    void backButtonBubbleStaysInsideTheWindow_data();
    void backButtonBubbleStaysInsideTheWindow();
};

void tst_QuickHoverHelp::showsAfterTheDelayNotBefore()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, u"Save a Markdown report of the permissions and your notes"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(450ms);
    QVERIFY(!help->isPresented());
    scene.advance(50ms);
    QVERIFY(help->isPresented());
    QCOMPARE(help->bubbleRect().width(), 240);
}

void tst_QuickHoverHelp::showsOnTheRealTimer()
{
    QWidget window;
    window.resize(400, 300);
    auto *host = new QPushButton(u"Export"_s, &window);
    host->setGeometry(200, 50, 80, 24);
    QuickHoverHelp *help = quickHoverHelp(host, u"Save a report"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    enter(host);
    QVERIFY(!help->isPresented());
    QTRY_VERIFY(help->isPresented());
    leave(host);
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::emptyTextNeverShows()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, QString());
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(5000ms);
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::leavingBeforeTheDelayRestartsIt()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, u"Help"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(300ms);
    leave(scene.middle);
    scene.advance(300ms);
    QVERIFY(!help->isPresented());
    enter(scene.middle);
    scene.advance(499ms);
    QVERIFY(!help->isPresented());
    scene.advance(1ms);
    QVERIFY(help->isPresented());
}

void tst_QuickHoverHelp::leavingHidesAtOnce()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, u"Help"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(500ms);
    QVERIFY(help->isPresented());
    // Entering again while shown keeps the bubble up.
    enter(scene.middle);
    QVERIFY(help->isPresented());
    leave(scene.middle);
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::hostHiddenWhileWaitingNeverShows()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, u"Help"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(200ms);
    scene.middle->hide();
    scene.advance(1000ms);
    QVERIFY(!help->isPresented());
    scene.middle->show();
    scene.advance(1000ms);
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::hostHiddenWhileShownComesBackHidden()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, u"Help"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(500ms);
    QVERIFY(help->isPresented());
    scene.middle->hide();
    QVERIFY(!help->isPresented());
    scene.middle->show();
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::textChangesWhileShown()
{
    Scene scene;
    QuickHoverHelp *help = scene.attach(scene.middle, u"Short"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(500ms);
    const QRect before = help->bubbleRect();
    help->setText(u"A much longer explanation that needs several lines in a bubble only 240 pixels wide, "
                  u"so the bubble grows"_s);
    QVERIFY(help->isPresented());
    QCOMPARE(help->bubbleRect().top(), before.top());
    QVERIFY(help->bubbleRect().height() > before.height());
    help->setText(QString());
    QVERIFY(!help->isPresented());
}

void tst_QuickHoverHelp::clicksPassThroughTheBubble()
{
    Scene scene;
    auto *beneath = new QPushButton(u"Beneath"_s, &scene.window);
    beneath->setGeometry(250, 130, 200, 40);
    QuickHoverHelp *help = scene.attach(scene.middle, u"Help"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(500ms);
    QVERIFY(help->isPresented());
    const QPoint inBubble = help->bubbleRect().center();
    QVERIFY(beneath->geometry().contains(inBubble));
    QCOMPARE(scene.window.childAt(inBubble), beneath);
}

void tst_QuickHoverHelp::longTextGrowsDownwardsOnly()
{
    const QSize shortSize = HoverBubblePaint::size(u"Trusted"_s);
    const QSize longSize = HoverBubblePaint::size(QString(400, u'x'));
    const QSize lines = HoverBubblePaint::size(u"/Applications/One.app: unreadable\n/Applications/Two.app: gone"_s);
    QCOMPARE(shortSize.width(), 240);
    QCOMPARE(longSize.width(), 240);
    QVERIFY(longSize.height() > 3 * shortSize.height() / 2);
    QVERIFY(lines.height() > shortSize.height());
}

void tst_QuickHoverHelp::neighboursKeepTheirOwnBubbles()
{
    Scene scene;
    QuickHoverHelp *first = scene.attach(scene.middle, u"First"_s);
    QuickHoverHelp *second = scene.attach(scene.neighbour, u"Second"_s);
    QVERIFY(scene.show());
    enter(scene.middle);
    scene.advance(500ms);
    QVERIFY(first->isPresented());
    leave(scene.middle);
    enter(scene.neighbour);
    QVERIFY(!first->isPresented());
    QVERIFY(!second->isPresented());
    scene.advance(500ms);
    QVERIFY(second->isPresented());
    QVERIFY(!first->isPresented());
}

void tst_QuickHoverHelp::reattachingChangesTheText()
{
    QWidget host;
    QuickHoverHelp *help = quickHoverHelp(&host, u"One"_s);
    QCOMPARE(quickHoverHelp(&host, u"Two"_s, QuickHoverHelpPlacement::Leading), help);
    QCOMPARE(QuickHoverHelp::of(&host), help);
    QCOMPARE(help->text(), u"Two"_s);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Leading);
}

void tst_QuickHoverHelp::placement_data()
{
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
    QTest::addRow("below, near the leading edge") << QRect(8, 8, 70, 24) << QuickHoverHelpPlacement::Below
                                                  << QRect(4, 36, 240, 40);
    // A leading bubble moved over its host goes below the host instead.
    QTest::addRow("leading, near the leading edge") << QRect(8, 8, 70, 24) << QuickHoverHelpPlacement::Leading
                                                    << QRect(4, 36, 240, 40);
    // Moved up along the bottom edge.
    QTest::addRow("below, near the bottom") << QRect(500, 570, 60, 20) << QuickHoverHelpPlacement::Below
                                            << QRect(320, 556, 240, 40);
    // Moved left along the trailing edge (a host wider than the window's remaining room).
    QTest::addRow("below, past the trailing edge") << QRect(700, 100, 200, 20) << QuickHoverHelpPlacement::Below
                                                   << QRect(556, 128, 240, 40);
}

void tst_QuickHoverHelp::placement()
{
    QFETCH(QRect, host);
    QFETCH(QuickHoverHelpPlacement, placement);
    QFETCH(QRect, expected);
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
    Scene scene;
    QuickHoverHelp *back = scene.attach(scene.back, u"Back to the overview"_s, placement);
    QuickHoverHelp *bottom = scene.attach(scene.bottom, u"See coverage details and what Tessivo can read"_s,
                                          placement);
    QVERIFY(scene.show());
    for (auto [host, help] : {std::pair{scene.back, back}, std::pair{scene.bottom, bottom}}) {
        enter(host);
        scene.advance(500ms);
        QVERIFY(help->isPresented());
        QVERIFY2(scene.window.rect().contains(help->bubbleRect()), qPrintable(host->text()));
        if (host == scene.back)
            QVERIFY(!help->bubbleRect().intersects(host->geometry()));
        leave(host);
    }
}

TESSIVO_VIEWS_TEST_MAIN(tst_QuickHoverHelp)
#include "tst_QuickHoverHelp.moc"
