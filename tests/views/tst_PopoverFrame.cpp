/*
 * Checks PopoverFrame's placement rule and how it behaves once shown. The data-driven place test
 * gives the static PopoverFrame::place an anchor, a popover size and a preferred side on a 1000 by
 * 800 screen, then compares the exact rectangle it returns. The widget tests build a real window
 * with a button as the anchor and drive present() and dismiss(). Across them the popover must fit
 * its content, emit closed once for each real close, and follow the anchor's on-screen position
 * only while it is presented.
 */
#include "views/components/PopoverFrame.h"
#include "views/support/ViewsTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Lets QTest data columns and QFETCH carry the Side enum inside a QVariant.
Q_DECLARE_METATYPE(PopoverFrame::Side)

class tst_PopoverFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data();
    void place();
    void sizeFollowsContent_data();
    void sizeFollowsContent();
    void closedFollowsEveryClose();
    void followsItsAnchorWhileShown();
};

void tst_PopoverFrame::place_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<PopoverFrame::Side>("side");
    QTest::addColumn<QRect>("expected");
    // Expected rectangles are written in terms of the gap rather than a fixed number.
    const int gap = PopoverFrame::anchorGap;
    const auto below = PopoverFrame::Side::below;
    const auto trailing = PopoverFrame::Side::trailing;
    // Anchor 20×20 at (490, 100) on a 1000×800 screen.
    QTest::addRow("centred below") << QRect(490, 100, 20, 20) << QSize(360, 200) << below
                                   << QRect(320, 120 + gap, 360, 200);
    // Centred under an anchor at x 490, a popover 360 wide starts at 500 - 180 = 320. Here the
    // anchor's centre is 970, so centring gives 790 and a right edge of 1150; the popover is
    // pulled back to 1000 - 360 = 640.
    QTest::addRow("kept inside the right edge")
        << QRect(960, 100, 20, 20) << QSize(360, 200) << below << QRect(640, 120 + gap, 360, 200);
    // Centring on x 20 gives -160, which is clamped to the screen's left edge at 0.
    QTest::addRow("kept inside the left edge")
        << QRect(10, 100, 20, 20) << QSize(360, 200) << below << QRect(0, 120 + gap, 360, 200);
    // Placed below, the popover would end at 720 + gap + 200, past the screen's 800, so it flips
    // above the anchor with its bottom one gap above the anchor's top.
    QTest::addRow("above when there is no room below")
        << QRect(490, 700, 20, 20) << QSize(360, 200) << below << QRect(320, 700 - gap - 200, 360, 200);
    // A popover 700 tall fits neither above (300 less the gap) nor below (480 less the gap). It
    // stays on screen with its bottom on the screen's bottom edge, at 800 - 700 = 100, and is
    // still centred horizontally.
    QTest::addRow("taller than the room either side")
        << QRect(490, 300, 20, 20) << QSize(360, 700) << below << QRect(320, 100, 360, 700);
    // Beside the anchor the axes swap: x starts one gap past the anchor's right edge at 510, and y
    // is centred on the anchor's middle, 310 - 100 = 210.
    QTest::addRow("trailing, centred beside")
        << QRect(490, 300, 20, 20) << QSize(300, 200) << trailing << QRect(510 + gap, 210, 300, 200);
    // The trailing side would need 820 + gap + 300, more than 1000, so the popover goes to the
    // leading side and ends one gap before the anchor's left edge.
    QTest::addRow("trailing, leading side when no room on the trailing one")
        << QRect(800, 300, 20, 20) << QSize(300, 200) << trailing << QRect(800 - gap - 300, 210, 300, 200);
    // Centring on y 50 gives -50, which is clamped to the top edge at 0.
    QTest::addRow("trailing, kept inside the top edge")
        << QRect(490, 40, 20, 20) << QSize(300, 200) << trailing << QRect(510 + gap, 0, 300, 200);
}

void tst_PopoverFrame::place()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(PopoverFrame::Side, side);
    QFETCH(QRect, expected);
    // The screen rectangle is passed in, so placement is checked without any real display
    // geometry.
    QCOMPARE(PopoverFrame::place(anchor, size, QRect(0, 0, 1000, 800), side), expected);
}

void tst_PopoverFrame::sizeFollowsContent_data()
{
    QTest::addColumn<bool>("fixedSize");
    QTest::addRow("fixed width, wrapped text") << false;
    QTest::addRow("fixed size") << true;
}

void tst_PopoverFrame::sizeFollowsContent()
{
    QFETCH(bool, fixedSize);
    QWidget window;
    window.resize(600, 400);
    auto *anchor = new QPushButton(u"Anchor"_s, &window);
    anchor->move(250, 20);
    window.show();
    PopoverFrame popover(anchor);
    // Both rows fix the width, but only the fixed-size row pins the height; in the other row the
    // height must come from the layout.
    if (fixedSize)
        popover.setFixedSize(320, 360);
    else
        popover.setFixedWidth(240);
    auto *column = new QVBoxLayout(&popover);
    auto *label = new QLabel(
        QString(u"A paragraph long enough to wrap onto several lines at this width. "_s).repeated(4),
        &popover);
    label->setWordWrap(true);
    column->addWidget(label);
    // The layout and label are added before present(), so the size checked afterwards is the one
    // present() settles on.
    popover.present();
    QVERIFY(popover.isPresented());
    if (fixedSize) {
        QCOMPARE(popover.size(), QSize(320, 360));
    } else {
        QCOMPARE(popover.width(), 240);
        // The label's height at its final width must cover its wrapped text, which shows the
        // popover grew tall enough instead of clipping it.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }
    // The anchor's bottom edge is mapped to global coordinates before comparing, so the check
    // holds on screen: the popover opens below its anchor.
    QVERIFY(popover.geometry().top() > anchor->mapToGlobal(QPoint(0, anchor->height())).y());
}

void tst_PopoverFrame::closedFollowsEveryClose()
{
    QWidget window;
    auto *anchor = new QPushButton(u"Anchor"_s, &window);
    window.show();
    PopoverFrame popover(anchor);
    popover.setFixedSize(100, 100);
    QSignalSpy closed(&popover, &PopoverFrame::closed);
    // Dismissing a popover that was never presented emits nothing.
    popover.dismiss();
    QCOMPARE(closed.size(), 0);
    popover.present();
    popover.dismiss();
    QCOMPARE(closed.size(), 1);
    popover.present();
    // Escape is sent to the popover itself and counts as a close, just as dismiss() does.
    QTest::keyClick(&popover, Qt::Key_Escape);
    QCOMPARE(closed.size(), 2);
    QVERIFY(!popover.isPresented());
    // Escape with a modifier is not a close.
    popover.present();
    QTest::keyClick(&popover, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(popover.isPresented());
}

void tst_PopoverFrame::followsItsAnchorWhileShown()
{
    // The anchor sits in a box under a row that grows, as a button under a list gaining a row does.
    QWidget window;
    window.resize(600, 500);
    auto *column = new QVBoxLayout(&window);
    auto *above = new QWidget(&window);
    above->setFixedHeight(40);
    column->addWidget(above);
    auto *box = new QWidget(&window);
    auto *boxColumn = new QVBoxLayout(box);
    auto *anchor = new QPushButton(u"Add an app…"_s, box);
    boxColumn->addWidget(anchor, 0, Qt::AlignLeft);
    column->addWidget(box);
    column->addStretch(1);
    window.show();
    // The window must be exposed so that the anchor's global position is final before the popover
    // reads it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PopoverFrame popover(anchor);
    popover.setFixedSize(200, 120);
    popover.present();
    // The lambda is evaluated on each call, so it checks against wherever the anchor is at that
    // moment.
    const auto underAnchor = [anchor, &popover] {
        return popover.geometry().top() == anchor->mapToGlobal(QPoint(0, anchor->height())).y() +
                                               PopoverFrame::anchorGap;
    };
    QVERIFY(underAnchor());
    const QRect opened = popover.geometry();

    // Growing the row by 50 pushes the anchor 50 down. The layout applies this through the event
    // loop, so QTRY waits for the popover to catch up.
    above->setFixedHeight(90);
    QTRY_VERIFY(popover.geometry().top() == opened.top() + 50);
    QVERIFY(underAnchor());
    // Following the anchor moves the popover without resizing it.
    QCOMPARE(popover.size(), opened.size());

    // Closed, it no longer follows; opened again, it starts from where the anchor is then.
    popover.dismiss();
    const int anchorTop = anchor->mapToGlobal(QPoint()).y();
    above->setFixedHeight(20);
    // Going from 90 to 20, the row shrinks by 70, and the anchor moves up by the same amount once
    // the layout runs.
    QTRY_COMPARE(anchor->mapToGlobal(QPoint()).y(), anchorTop - 70);
    // The dismissed popover stays where it last was, 50 below where it first opened.
    QCOMPARE(popover.geometry().top(), opened.top() + 50);
    popover.present();
    QVERIFY(underAnchor());
}

TESSIVO_VIEWS_TEST_MAIN(tst_PopoverFrame)

#include "tst_PopoverFrame.moc"
