/*
 * Tests for the capsule badges and labels of the views: RiskBadge, StateBadge, InlineRiskLabel,
 * RowTag and SectionLabel. The capsule tests read each widget's CapsuleSpec and the shared
 * capsuleTextColor, capsuleFillColor and capsuleSize helpers, which turn a spec into colours and a
 * size. StateBadge tests build GrantBadgeState values through a local helper and check the
 * precedence StateBadge::resolvedState applies among a removed app, a missing app, change markers,
 * a due review and the journal status. They also check how a review date becomes due by calendar
 * day, and that a badge with nothing to show hides itself. Hover help, accessibility labels and
 * hints, fonts and the selected white look are checked as well.
 */
#include "views/components/Accessibility.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowTag.h"
#include "views/components/SectionLabel.h"
#include "views/components/StateBadge.h"
#include "views/support/ViewsTestMain.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The hover help a StateBadge carries when the app is removed or no longer installed; every other
// state gets an empty help text.
const QString missingHelp =
    u"This app is no longer installed. In Settings, turn on \"Hide permission records for "
    u"apps no longer installed.\""_s;

// Builds the aggregate in member order: change marker, journal status, whether a review is due,
// and whether the app is missing.
GrantBadgeState badgeState(std::optional<GrantChangeKind> change, JournalStatus status,
                           bool reviewDue = false, bool missing = false)
{
    return {change, status, reviewDue, missing};
}

constexpr auto none = std::nullopt;

/// The most common opaque colour of an image, ignoring near-transparent pixels.
QColor dominantColor(const QImage &image)
{
    QHash<QRgb, int> counts;
    // Converting first makes pixel() return unpremultiplied ARGB whatever the rendered format was.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Only pixels with alpha above 200 count, and their alpha is forced to 0xFF, so pixels
            // that differ only in a high alpha fall into one bucket.
            if (qAlpha(pixel) > 200)
                ++counts[pixel | 0xFF000000];
        }
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Strict comparison keeps the first of equally common colours in hash order; an image with
        // no counted pixel yields opaque black, since fromRgb ignores the alpha of 0.
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return QColor::fromRgb(best);
}

} // namespace

class tst_Badges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void riskBadge_data();
    void riskBadge();
    void selectedRiskBadgeIsWhite();
    void riskBadgePaintsItsColour();
    void capsuleSizeIsTextPlusPadding();
    void resolvedState_data();
    void resolvedState();
    void helpOnlyForAMissingOrRemovedApp_data();
    void helpOnlyForAMissingOrRemovedApp();
    void stateBadgeWithoutStateIsHidden();
    void reviewDayDecidesDueOrLater_data();
    void reviewDayDecidesDueOrLater();
    void badgeOfAGrantsRecords();
    void inlineRiskLabel_data();
    void inlineRiskLabel();
    void rowTag();
    void sectionLabelShowsUpperCase();
};

void tst_Badges::riskBadge_data()
{
    QTest::addColumn<RiskBand>("band");
    QTest::addColumn<QString>("word");
    QTest::addColumn<StyleColor>("color");
    QTest::addColumn<QString>("explanation");
    QTest::addRow("high")
        << RiskBand::High << u"High"_s << StyleColor::Red
        << u"Can control your Mac, capture sensitive information, or read protected files."_s;
    QTest::addRow("medium") << RiskBand::Medium << u"Medium"_s << StyleColor::Orange
                            << u"Can modify apps or bypass some of macOS's usual protections."_s;
    QTest::addRow("low") << RiskBand::Low << u"Low"_s << StyleColor::Gray
                         << u"Has a narrower effect than the permissions marked High or Medium."_s;
    QTest::addRow("unknown") << RiskBand::Unknown << u"Unknown"_s << StyleColor::Purple
                             << u"Tessivo does not recognize this permission well enough to rate it."_s;
}

void tst_Badges::riskBadge()
{
    QFETCH(RiskBand, band);
    QFETCH(QString, word);
    QFETCH(StyleColor, color);
    QFETCH(QString, explanation);
    // The badge is parented to a shown, exposed window so the checks run on a live widget.
    QWidget window;
    auto *badge = new RiskBadge(band, false, QuickHoverHelpPlacement::Leading, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(badge->spec().text, word);
    QCOMPARE(badge->spec().tint, Style::color(color));
    QCOMPARE(capsuleTextColor(badge->spec()), Style::textColor(color));
    // Unselected, the fill is the band's colour at 18 percent opacity and the text takes that
    // colour's text shade.
    QCOMPARE(capsuleFillColor(badge->spec()), Style::withOpacity(Style::color(color), 0.18));
    QCOMPARE(Accessibility::label(badge), word);
    // The hint and the hover help share one explanation; the hover help keeps the placement passed
    // to the constructor.
    QCOMPARE(Accessibility::hint(badge), explanation);
    QuickHoverHelp *help = QuickHoverHelp::of(badge);
    QVERIFY(help);
    QCOMPARE(help->text(), explanation);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Leading);
}

void tst_Badges::selectedRiskBadgeIsWhite()
{
    for (const RiskBand band : {RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown}) {
        // Selected, every band switches to white text on white at 8 percent, whatever its own
        // colour.
        const RiskBadge badge(band, true);
        QCOMPARE(capsuleTextColor(badge.spec()), QColor(Qt::white));
        QCOMPARE(capsuleFillColor(badge.spec()), Style::withOpacity(Qt::white, 0.08));
    }
    // Green, orange, red, blue and the secondary grey alike.
    for (const GrantBadgeState &state : {badgeState(GrantChangeKind::New, JournalStatus::Unknown),
                                         badgeState(GrantChangeKind::Changed, JournalStatus::Unknown),
                                         badgeState(GrantChangeKind::Disabled, JournalStatus::Unknown),
                                         badgeState(std::nullopt, JournalStatus::ReviewLater),
                                         badgeState(GrantChangeKind::AppRemoved, JournalStatus::Unknown)}) {
        const StateBadge badge(state, true);
        QCOMPARE(capsuleTextColor(badge.spec()), QColor(Qt::white));
        QCOMPARE(capsuleFillColor(badge.spec()), Style::withOpacity(Qt::white, 0.08));
    }
}

void tst_Badges::riskBadgePaintsItsColour()
{
    // On any ground the capsule is the band's red at 0.18 over the window background, and most of its
    // area is fill.
    RiskBadge badge(RiskBand::High);
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Only DrawChildren is passed, so the badge's own window background is not drawn; the expected
    // colour over WindowBackground rather than the white fill comes from the capsule's own
    // painting.
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor red = Style::color(StyleColor::Red);
    const QColor window = Style::color(StyleColor::WindowBackground);
    const QColor fill = dominantColor(image);
    // Compositing a colour at 0.18 over a ground leaves 0.82 of the ground: for a channel of 255
    // on the ground and 0 in the colour, lround(209.1) gives 209.
    const auto blend = [](int ground, int channel) {
        return static_cast<int>(std::lround(ground * 0.82 + channel * 0.18));
    };
    // Each channel may differ by 2 to allow for rounding in painting; the failure message shows
    // the colour found.
    QVERIFY2(std::abs(fill.red() - blend(window.red(), red.red())) <= 2 &&
                 std::abs(fill.green() - blend(window.green(), red.green())) <= 2 &&
                 std::abs(fill.blue() - blend(window.blue(), red.blue())) <= 2,
             qPrintable(fill.name()));
}

void tst_Badges::capsuleSizeIsTextPlusPadding()
{
    const CapsuleSpec spec = badgeCapsule(u"Medium"_s, Qt::red, false);
    const QFontMetricsF metrics(Style::font(TextStyle::Caption, QFont::DemiBold));
    // The width is the text's advance plus 16 rounded up: an advance of 40.3 gives ceil(56.3) =
    // 57. The height adds 6 to the line height the same way.
    QCOMPARE(capsuleSize(spec).width(),
             static_cast<int>(std::ceil(metrics.horizontalAdvance(u"Medium"_s) + 16)));
    QCOMPARE(capsuleSize(spec).height(), static_cast<int>(std::ceil(metrics.height() + 6)));
}

void tst_Badges::resolvedState_data()
{
    QTest::addColumn<GrantBadgeState>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<StyleColor>("tint");
    // Rows are ordered by precedence: a removed app outranks a missing one, a missing app outranks
    // any change marker, a marker outranks a due review, and a due review outranks the plain
    // journal status.
    QTest::addRow("app removed") << badgeState(GrantChangeKind::AppRemoved, JournalStatus::Expected)
                                 << u"App removed"_s << StyleColor::Secondary;
    QTest::addRow("app removed outranks missing")
        << badgeState(GrantChangeKind::AppRemoved, JournalStatus::Unknown, false, true) << u"App removed"_s
        << StyleColor::Secondary;
    QTest::addRow("missing outranks new")
        << badgeState(GrantChangeKind::New, JournalStatus::Unknown, false, true) << u"Not installed"_s
        << StyleColor::Secondary;
    QTest::addRow("new") << badgeState(GrantChangeKind::New, JournalStatus::Unknown) << u"New"_s
                         << StyleColor::Green;
    QTest::addRow("changed") << badgeState(GrantChangeKind::Changed, JournalStatus::Expected) << u"Changed"_s
                             << StyleColor::Orange;
    // A change marker wins whatever the journal status is, as the Expected and ReviewLater
    // statuses of these rows show.
    QTest::addRow("turned off") << badgeState(GrantChangeKind::Disabled, JournalStatus::ReviewLater)
                                << u"Turned off"_s << StyleColor::Red;
    QTest::addRow("marker outranks review due")
        << badgeState(GrantChangeKind::Changed, JournalStatus::ReviewLater, true) << u"Changed"_s
        << StyleColor::Orange;
    QTest::addRow("review due") << badgeState(none, JournalStatus::ReviewLater, true) << u"Review due"_s
                                << StyleColor::Orange;
    // ReviewLater reads "Review later" in blue until the review is due, then "Review due" in
    // orange.
    QTest::addRow("review later, not yet due")
        << badgeState(none, JournalStatus::ReviewLater) << u"Review later"_s << StyleColor::Blue;
    QTest::addRow("expected") << badgeState(none, JournalStatus::Expected) << u"Expected"_s
                              << StyleColor::Green;
    QTest::addRow("remove soon") << badgeState(none, JournalStatus::RemoveSoon) << u"Remove soon"_s
                                 << StyleColor::Red;
}

void tst_Badges::resolvedState()
{
    QFETCH(GrantBadgeState, state);
    QFETCH(QString, label);
    QFETCH(StyleColor, tint);
    const std::optional<ResolvedBadgeState> resolved = StateBadge::resolvedState(state);
    QVERIFY(resolved);
    QCOMPARE(resolved->label, label);
    QCOMPARE(resolved->tint, tint);
}

void tst_Badges::helpOnlyForAMissingOrRemovedApp_data()
{
    QTest::addColumn<GrantBadgeState>("state");
    QTest::addColumn<QString>("help");
    QTest::addRow("removed") << badgeState(GrantChangeKind::AppRemoved, JournalStatus::Unknown)
                             << missingHelp;
    QTest::addRow("missing and new") << badgeState(GrantChangeKind::New, JournalStatus::Unknown, false, true)
                                     << missingHelp;
    QTest::addRow("new") << badgeState(GrantChangeKind::New, JournalStatus::Unknown) << QString();
    QTest::addRow("expected") << badgeState(none, JournalStatus::Expected) << QString();
}

void tst_Badges::helpOnlyForAMissingOrRemovedApp()
{
    QFETCH(GrantBadgeState, state);
    QFETCH(QString, help);
    // The static helpText and the hover help on a built badge must agree.
    QCOMPARE(StateBadge::helpText(state), help);
    const StateBadge badge(state);
    QCOMPARE(QuickHoverHelp::of(&badge)->text(), help);
    QCOMPARE(QuickHoverHelp::of(&badge)->placement(), QuickHoverHelpPlacement::Below);
    // The help text stays out of the accessibility hint in every case; const_cast is needed
    // because Accessibility::hint takes a non-const pointer.
    QVERIFY(Accessibility::hint(const_cast<StateBadge *>(&badge)).isEmpty());
}

void tst_Badges::stateBadgeWithoutStateIsHidden()
{
    // The badge sits in a shown row so isVisible reports real visibility, which needs every
    // ancestor shown.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *badge = new StateBadge(badgeState(none, JournalStatus::Unknown), false, &row);
    layout->addWidget(badge);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // Unknown status with no marker resolves to nothing, and the badge hides itself for it.
    QVERIFY(!StateBadge::resolvedState(badge->state()));
    QVERIFY(badge->isHidden());

    // setState shows or hides the badge again as its new state resolves or not.
    badge->setState(badgeState(none, JournalStatus::Expected));
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->spec().text, u"Expected"_s);
    badge->setState(badgeState(none, JournalStatus::Unknown));
    QVERIFY(badge->isHidden());
}

void tst_Badges::reviewDayDecidesDueOrLater_data()
{
    // A fixed "now" keeps these rows independent of the clock.
    const QDateTime now(QDate(2025, 3, 7), QTime(10, 0));
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<std::optional<GrantChangeKind>>("change");
    QTest::addColumn<QDateTime>("reviewDate");
    QTest::addColumn<QString>("label");
    QTest::addRow("today, later in the day")
        << now << std::optional<GrantChangeKind>() << QDateTime(now.date(), QTime(23, 30)) << u"Review due"_s;
    QTest::addRow("yesterday") << now << std::optional<GrantChangeKind>() << now.addDays(-1)
                               << u"Review due"_s;
    QTest::addRow("tomorrow, just after midnight")
        << now << std::optional<GrantChangeKind>() << QDateTime(now.date().addDays(1), QTime(0, 10))
        << u"Review later"_s;
    // A change marker still outranks a review that is due.
    QTest::addRow("due, but changed")
        << now << std::optional(GrantChangeKind::Changed) << now << u"Changed"_s;
}

void tst_Badges::reviewDayDecidesDueOrLater()
{
    QFETCH(QDateTime, now);
    QFETCH(std::optional<GrantChangeKind>, change);
    QFETCH(QDateTime, reviewDate);
    QFETCH(QString, label);
    JournalEntry entry;
    entry.status = JournalStatus::ReviewLater;
    entry.reviewDate = reviewDate;
    const std::optional<ResolvedBadgeState> resolved =
        StateBadge::resolvedState(GrantBadgeState::of(change, entry, false, now));
    QVERIFY(resolved);
    QCOMPARE(resolved->label, label);
}

void tst_Badges::badgeOfAGrantsRecords()
{
    // As of now: a review date of today is due, one of tomorrow is not yet.
    JournalEntry entry;
    entry.status = JournalStatus::ReviewLater;
    // These badges compare against the current time; a date of now falls on today, so it is due.
    entry.reviewDate = QDateTime::currentDateTime();
    QCOMPARE(StateBadge(std::nullopt, entry, false).spec().text, u"Review due"_s);
    entry.reviewDate = QDateTime::currentDateTime().addDays(1);
    QCOMPARE(StateBadge(std::nullopt, entry, false).spec().text, u"Review later"_s);

    // A missing app outranks a new grant; an unknown status without a marker shows nothing.
    QCOMPARE(StateBadge(GrantChangeKind::New, entry, true).spec().text, u"Not installed"_s);
    entry.status = JournalStatus::Unknown;
    const StateBadge nothing(std::nullopt, entry, false);
    QVERIFY(nothing.spec().text.isEmpty());
    // A badge with nothing to show is hidden from construction, without being shown first.
    QVERIFY(nothing.isHidden());
}

void tst_Badges::inlineRiskLabel_data()
{
    QTest::addColumn<RiskBand>("band");
    QTest::addColumn<QString>("word");
    QTest::addColumn<StyleColor>("color");
    QTest::addRow("high") << RiskBand::High << u"High"_s << StyleColor::Red;
    QTest::addRow("medium") << RiskBand::Medium << u"Medium"_s << StyleColor::Orange;
    // Unlike the risk badge's gray, the inline label uses the secondary colour for Low.
    QTest::addRow("low") << RiskBand::Low << u"Low"_s << StyleColor::Secondary;
    QTest::addRow("unknown") << RiskBand::Unknown << u"Unknown"_s << StyleColor::Purple;
}

void tst_Badges::inlineRiskLabel()
{
    QFETCH(RiskBand, band);
    QFETCH(QString, word);
    QFETCH(StyleColor, color);
    // The label is given the Callout font yet ends up at pixel size 12 with medium weight.
    const InlineRiskLabel label(band, Style::font(TextStyle::Callout));
    QCOMPARE(label.text(), word);
    // Plain text format keeps the word from being read as rich text.
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.font().pixelSize(), 12);
    QCOMPARE(label.font().weight(), QFont::Medium);
    QCOMPARE(label.palette().color(QPalette::WindowText), Style::textColor(color));
    // Inline labels carry no hover help, unlike risk badges.
    QVERIFY(!QuickHoverHelp::of(&label));
}

void tst_Badges::rowTag()
{
    const QColor orange = Style::color(StyleColor::Orange);
    const RowTag tag(u"Needs review"_s, u"exclamationmark.circle.fill"_s, orange);
    const CapsuleSpec &spec = tag.spec();
    QCOMPARE(spec.text, u"Needs review"_s);
    QCOMPARE(spec.symbol, u"exclamationmark.circle.fill"_s);
    QCOMPARE(spec.textStyle, TextStyle::Caption2);
    QCOMPARE(spec.weight, QFont::Medium);
    // Tags use tighter padding than badges, 6 by 1 on each side.
    QCOMPARE(spec.padding, QMargins(6, 1, 6, 1));
    // The tag fill is 16 percent opacity, against 18 percent for badges.
    QCOMPARE(capsuleFillColor(spec), Style::withOpacity(orange, 0.16));
    // The text takes orange's darker shade, which reads on the tag's lighter fill too.
    QCOMPARE(capsuleTextColor(spec).hslHue(), orange.hslHue());
    QVERIFY(capsuleTextColor(spec).lightness() < orange.lightness());
    // The symbol takes room before the text.
    const CapsuleSpec withoutSymbol = tagCapsule(spec.text, QString(), orange);
    QVERIFY(tag.sizeHint().width() > capsuleSize(withoutSymbol).width());
    // The symbol adds width only; the height is the same with or without it.
    QCOMPARE(tag.sizeHint().height(), capsuleSize(withoutSymbol).height());
}

void tst_Badges::sectionLabelShowsUpperCase()
{
    SectionLabel label(u"Granted permissions"_s);
    QCOMPARE(label.text(), u"Granted permissions"_s);
    // Only the shown text is upper case; text() and the accessibility label keep the casing given.
    QCOMPARE(label.displayText(), u"GRANTED PERMISSIONS"_s);
    QCOMPARE(label.font().pixelSize(), 10);
    QCOMPARE(label.font().weight(), QFont::DemiBold);
    QCOMPARE(Accessibility::label(&label), u"Granted permissions"_s);
}

TESSIVO_VIEWS_TEST_MAIN(tst_Badges)
#include "tst_Badges.moc"
