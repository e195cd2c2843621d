// Legibility in the program's own palette: every coloured text reads on what it is drawn on, badges look
// the same on a selected row, and the keyboard's focus ring shows after Tab and never after a click.

#include "views/browse/AppSignatureRow.h"
#include "views/components/ApplicationStyle.h"
#include "views/components/Buttons.h"
#include "views/components/EnabledStatePill.h"
#include "views/components/FocusRing.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowButton.h"
#include "views/components/RowTag.h"
#include "views/components/SectionDisclosure.h"
#include "views/components/StateBadge.h"
#include "views/components/Style.h"
#include "views/frame/GlobalCard.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/support/ViewsTestMain.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using Trust = CodeSignature::Trust;

namespace {

QColor window()
{
    return Style::color(StyleColor::WindowBackground);
}

/// A capsule's text and the fill under it, composited over the window background.
void addCapsule(const char *name, const CapsuleSpec &spec)
{
    QTest::addRow("%s", name) << capsuleTextColor(spec)
                              << Style::composited(capsuleFillColor(spec), window());
}

CodeSignature signature(Trust trust)
{
    CodeSignature result;
    result.trust = trust;
    result.signer = u"Example Developer"_s;
    return result;
}

/// The control's own drawing, without the window around it.
QImage drawn(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// Whether the column just left of `control`, in the window's drawing, leans to the accent colour: the
/// ring outside the control's edge.
bool ringBeside(QWidget *control)
{
    const QImage image = control->window()->grab().toImage();
    const QPoint left = control->mapTo(control->window(), QPoint(-2, control->height() / 2));
    const QColor pixel = image.pixelColor(left);
    return pixel.blue() > pixel.red() + 40;
}

bool frameShown(QWidget *control)
{
    return FocusRing::shownAround() == control;
}

/// Adds `widgets` to the row of controls of `window` (made, with room around it, on the first call), in
/// order.
template <typename Widget>
QList<Widget *> placeInRow(QWidget *window, std::initializer_list<Widget *> widgets)
{
    auto *row = qobject_cast<QHBoxLayout *>(window->layout());
    if (!row) {
        row = new QHBoxLayout(window);
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(20);
    }
    for (Widget *widget : widgets)
        row->addWidget(widget);
    return widgets;
}

QWidget *makeControl(const QString &kind, QWidget *parent)
{
    if (kind == u"prominent button") {
        auto *button = new QPushButton(u"Get Started"_s, parent);
        makeProminent(button);
        return button;
    }
    if (kind == u"link")
        return linkButton(u"Settings"_s, u"gearshape"_s, TextStyle::Callout, parent);
    if (kind == u"checkbox")
        return new QCheckBox(u"Hide trusted"_s, parent);
    if (kind == u"row") {
        auto *row = new RowButton(parent);
        row->setFixedSize(200, 28);
        return row;
    }
    if (kind == u"disclosure")
        return new SectionDisclosure(u"Identified (11)"_s, parent);
    return new QPushButton(u"Recognize"_s, parent);
}

} // namespace

class tst_Legibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textReadsOnItsGround_data();
    void textReadsOnItsGround();
    void badgesLookTheSameOnASelectedRow();
    void ringAfterTabNotAfterClick_data();
    void ringAfterTabNotAfterClick();
    void ringOnlyWhereTheKeyboardMovedTheFocus_data();
    void ringOnlyWhereTheKeyboardMovedTheFocus();
};

void tst_Legibility::initTestCase()
{
    QApplication::setPalette(applicationPalette(*QApplication::style()));
}

void tst_Legibility::textReadsOnItsGround_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("ground");

    for (const RiskBand band : {RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown}) {
        const QString word = riskBandLook(band).word;
        addCapsule(qPrintable(u"risk badge "_s + word), RiskBadge(band).spec());
        // The inline word sits on a list row and on the window.
        const InlineRiskLabel label(band, QFont());
        const QColor ink = label.palette().color(QPalette::WindowText);
        if (band != RiskBand::Low) { // secondary text, the foreground style every secondary label shares
            QTest::addRow("inline %s on a row", qPrintable(word))
                << ink << Style::color(StyleColor::TextBackground);
            QTest::addRow("inline %s on the window", qPrintable(word)) << ink << window();
        }
    }
    const QList<std::pair<const char *, GrantBadgeState>> states{
        {"state App removed", {GrantChangeKind::AppRemoved, JournalStatus::Unknown, false, false}},
        {"state Not installed", {std::nullopt, JournalStatus::Unknown, false, true}},
        {"state New", {GrantChangeKind::New, JournalStatus::Unknown, false, false}},
        {"state Changed", {GrantChangeKind::Changed, JournalStatus::Unknown, false, false}},
        {"state Turned off", {GrantChangeKind::Disabled, JournalStatus::Unknown, false, false}},
        {"state Review due", {std::nullopt, JournalStatus::ReviewLater, true, false}},
        {"state Expected", {std::nullopt, JournalStatus::Expected, false, false}},
        {"state Review later", {std::nullopt, JournalStatus::ReviewLater, false, false}},
        {"state Remove soon", {std::nullopt, JournalStatus::RemoveSoon, false, false}},
    };
    for (const auto &[name, state] : states)
        addCapsule(name, StateBadge(state, false).spec());
    addCapsule(
        "tag to review",
        RowTag(u"2 to review"_s, u"exclamationmark.circle.fill"_s, Style::color(StyleColor::Orange)).spec());
    addCapsule("tag Trusted",
               RowTag(u"Trusted"_s, u"checkmark.seal.fill"_s, Style::color(StyleColor::Green)).spec());
    addCapsule("pill Enabled", enabledStateCapsule(true));
    addCapsule("pill Disabled", enabledStateCapsule(false));
    addCapsule("sidebar count", badgeCapsule(u"12"_s, Style::color(StyleColor::Gray), false));
    addCapsule("identity summary green",
               IdentitySummaryBadge::capsule(u"No apps need review"_s, {}, Style::color(StyleColor::Green)));
    addCapsule("identity summary orange",
               IdentitySummaryBadge::capsule(u"2 apps need review"_s, {}, Style::color(StyleColor::Orange)));

    const GlobalCardColors attention =
        globalCardColors(GlobalCardState::attention, ColorSchemeContrast::standard, QApplication::palette());
    QTest::addRow("overview card status") << attention.status << Style::composited(attention.fill, window());

    for (const Trust trust : {Trust::developerID, Trust::apple, Trust::invalid, Trust::unsigned_}) {
        const AppSignatureRow::Look look = AppSignatureRow::look(signature(trust));
        const QColor panel =
            Style::composited(Style::withOpacity(Style::color(look.panelColor), look.panelOpacity), window());
        QTest::addRow("signer line %s", qPrintable(CodeSignature::toString(trust)))
            << AppSignatureRow::titleColor(look, QApplication::palette()) << panel;
    }

    QPushButton disable;
    setButtonTextColor(&disable, StyleColor::Red);
    QTest::addRow("red button title")
        << disable.palette().color(QPalette::ButtonText) << disable.palette().color(QPalette::Button);
}

void tst_Legibility::textReadsOnItsGround()
{
    QFETCH(QColor, text);
    QFETCH(QColor, ground);
    QCOMPARE(ground.alpha(), 255);
    // As drawn: 8 bits a channel.
    const QColor shown = QColor::fromRgb(Style::composited(text, ground).rgb());
    const qreal ratio = Style::contrastRatio(shown, QColor::fromRgb(ground.rgb()));
    QVERIFY2(ratio >= 4.5,
             qPrintable(u"%1 on %2: %3:1"_s.arg(shown.name(), ground.name()).arg(ratio, 0, 'f', 2)));
}

void tst_Legibility::badgesLookTheSameOnASelectedRow()
{
    // A row that keeps its badges' normal colours draws them the same on the selection as elsewhere.
    const QColor selection = QApplication::palette().color(QPalette::Highlight);
    const auto onGround = [](QWidget &badge, const QColor &ground) {
        badge.resize(badge.sizeHint());
        QImage image(badge.size(), QImage::Format_RGB32);
        image.fill(ground);
        badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    StateBadge removeSoon({std::nullopt, JournalStatus::RemoveSoon, false, false}, false);
    StateBadge fresh({GrantChangeKind::New, JournalStatus::Unknown, false, false}, false);
    RowTag tag(u"3 to review"_s, u"exclamationmark.circle.fill"_s, Style::color(StyleColor::Orange));
    for (QWidget *badge : std::initializer_list<QWidget *>{&removeSoon, &fresh, &tag}) {
        const QImage onWindow = onGround(*badge, window());
        const QImage onSelection = onGround(*badge, selection);
        // Inside the capsule (its rounded ends aside) every pixel matches.
        const int end = badge->height() / 2 + 1;
        QCOMPARE(onSelection.copy(end, 0, badge->width() - 2 * end, badge->height()),
                 onWindow.copy(end, 0, badge->width() - 2 * end, badge->height()));
    }
}

void tst_Legibility::ringAfterTabNotAfterClick_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"bordered button", "prominent button", "link", "checkbox", "row", "disclosure"})
        QTest::addRow("%s", kind) << QString::fromLatin1(kind);
}

void tst_Legibility::ringAfterTabNotAfterClick()
{
    QFETCH(QString, kind);
    QWidget window;
    QPushButton *before = placeInRow(&window, {new QPushButton(u"Before"_s)}).first();
    QWidget *control = placeInRow(&window, {makeControl(kind, &window)}).first();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QImage plain = drawn(control);

    // Clicked (twice, so a checkbox or disclosure is back as it was): a control that takes the focus on
    // a click draws as before, with no ring.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
    QVERIFY(!FocusRing::isShown(control));
    QVERIFY(!frameShown(control));
    QCOMPARE(drawn(control), plain);
    QVERIFY(!ringBeside(control));

    // Reached by Tab: the ring shows around it.
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(control->hasFocus());
    QVERIFY(FocusRing::isShown(control));
    QTRY_VERIFY(frameShown(control));
    QVERIFY(ringBeside(control));

    // A click anywhere ends keyboard navigation, and the ring goes.
    QTest::mouseClick(before, Qt::LeftButton);
    QVERIFY(!FocusRing::isShown(control));
    QTRY_VERIFY(!frameShown(control));
    QVERIFY(!ringBeside(control));
}

void tst_Legibility::ringOnlyWhereTheKeyboardMovedTheFocus_data()
{
    QTest::addColumn<QString>("arrival");
    QTest::addColumn<bool>("keyboardBefore"); // the user was moving with Tab, not the mouse
    QTest::addColumn<bool>("ring");
    for (const bool keyboard : {false, true}) {
        const char *before = keyboard ? "while tabbing" : "after a click";
        QTest::addRow("Tab, %s", before) << u"Tab"_s << keyboard << true;
        QTest::addRow("Shift-Tab, %s", before) << u"Shift-Tab"_s << keyboard << true;
        QTest::addRow("shortcut, %s", before) << u"shortcut"_s << keyboard << true;
        // The program moves the focus: ringed only while the keyboard is in use.
        QTest::addRow("program, %s", before) << u"program"_s << keyboard << keyboard;
        // Qt's own moves carry the Tab reason without a Tab key.
        QTest::addRow("program with the Tab reason, %s", before) << u"program Tab"_s << keyboard << keyboard;
        QTest::addRow("focused neighbour hidden, %s", before)
            << u"neighbour hidden"_s << keyboard << keyboard;
    }
}

void tst_Legibility::ringOnlyWhereTheKeyboardMovedTheFocus()
{
    QFETCH(QString, arrival);
    QFETCH(bool, keyboardBefore);
    QFETCH(bool, ring);
    QWidget window;
    const QList<QPushButton *> buttons =
        placeInRow(&window, {new QPushButton(u"Before"_s), new QPushButton(u"Recognize"_s),
                             new QPushButton(u"After"_s)});
    QPushButton *before = buttons.at(0);
    QPushButton *control = buttons.at(1);
    QPushButton *after = buttons.at(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The focus on the button before the control, by Tab (from the last button) or by a click.
    if (keyboardBefore) {
        after->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(after, Qt::Key_Tab);
    } else {
        QTest::mouseClick(before, Qt::LeftButton);
    }
    QTRY_VERIFY(before->hasFocus());
    QCOMPARE(FocusRing::isShown(before), keyboardBefore);
    QCoreApplication::processEvents(); // the key's turn of the event loop is over

    if (arrival == u"Tab") {
        QTest::keyClick(before, Qt::Key_Tab);
    } else if (arrival == u"Shift-Tab") {
        after->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(after, Qt::Key_Backtab);
    } else if (arrival == u"shortcut") {
        control->setFocus(Qt::ShortcutFocusReason);
    } else if (arrival == u"program") {
        control->setFocus(Qt::OtherFocusReason);
    } else if (arrival == u"program Tab") {
        control->setFocus(Qt::TabFocusReason);
    } else {
        before->hide(); // Qt hands the focus to the next control
    }
    QTRY_VERIFY(control->hasFocus());
    QCOMPARE(FocusRing::isShown(control), ring);
    QCOMPARE(frameShown(control), ring);
    QCOMPARE(ringBeside(control), ring);
}

TESSIVO_VIEWS_TEST_MAIN(tst_Legibility)
#include "tst_Legibility.moc"
