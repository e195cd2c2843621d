// Legibility in the program's own palette: every text reads on what it is drawn on, at 4.5:1 and more for
// the smallest texts, the parts of a control stand out at 3:1, badges look the same on a selected row, and
// the keyboard's focus ring shows after Tab and never after a click.

#include "model/GrantGroups.h"
#include "model/ModelFixture.h"
#include "views/browse/AppGroupRow.h"
#include "views/browse/AppSignatureRow.h"
#include "views/browse/LinkRow.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/components/ApplicationStyle.h"
#include "views/components/Buttons.h"
#include "views/components/EnabledStatePill.h"
#include "views/components/FocusRing.h"
#include "views/components/FormSection.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowButton.h"
#include "views/components/RowTag.h"
#include "views/components/SearchField.h"
#include "views/components/SectionDisclosure.h"
#include "views/components/SegmentedControl.h"
#include "views/components/StateBadge.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/components/ToggleSwitch.h"
#include "views/frame/GlobalCard.h"
#include "views/frame/SidebarView.h"
#include "views/help/LearnView.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/settings/InfoLink.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"
#include "views/trusted/FullyTrustAppPicker.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using Trust = CodeSignature::Trust;

namespace {

/// The contrast text reads at; a control's parts (a track's edge, a knob, an arrow) stand out at 3:1.
constexpr qreal textRatio = 4.5;
constexpr qreal markRatio = 3.0;
/// Text 10 or 11 pixels high, whose strokes antialiasing lightens, keeps some room above 4.5:1. Secondary
/// text, the smallest and most common, is drawn for 5.5:1.
constexpr qreal smallTextRatio = 5.0;
constexpr qreal secondaryTextRatio = 5.5;
/// A badge's text, measured from its pixels.
constexpr qreal badgeTextRatio = 4.7;

QColor window()
{
    return Style::color(StyleColor::WindowBackground);
}

QColor white()
{
    return Style::color(StyleColor::TextBackground);
}

QColor selection()
{
    return QApplication::palette().color(QPalette::Highlight);
}

/// The most common colour of an image: the ground under a few strokes of text.
QColor dominantColor(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    return QColor::fromRgb(most.key());
}

/// Of the pixels of `image`, the one that stands out most from `ground`.
QColor farthestFrom(const QImage &image, const QColor &ground)
{
    QColor farthest = ground;
    qreal best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (const qreal ratio = Style::contrastRatio(pixel, ground); ratio > best) {
                best = ratio;
                farthest = pixel;
            }
        }
    }
    return farthest;
}

/// A capsule as its pixels show it, drawn over the window (the selection under a selected one): the
/// text's pixel that stands out most from the fill, and the fill around the text. Antialiasing draws
/// the thin strokes of small text lighter than their colour, so badges keep a margin above 4.5:1.
void addCapsule(const char *name, const CapsuleSpec &spec, qreal minimum = badgeTextRatio)
{
    const QRectF body(QPointF(0, 0), capsuleSize(spec));
    QImage image(body.size().toSize(), QImage::Format_RGB32);
    image.fill(spec.isSelected ? selection() : window());
    QPainter painter(&image);
    paintCapsule(painter, body, spec);
    painter.end();
    const QImage text = image.copy(capsuleTextRect(body, spec).toAlignedRect());
    const QColor fill = dominantColor(text);
    QTest::addRow("%s", name) << farthestFrom(text, fill) << fill << minimum;
}

/// The colour drawn at `at` when `paint` draws on `ground`.
template <typename Paint>
QColor paintedAt(const QSize &size, const QColor &ground, const QPoint &at, Paint paint)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image.pixelColor(at);
}

/// A switch's track beside its knob, and its knob, as drawn on `ground`.
std::pair<QColor, QColor> switchTrackAndKnob(bool on, const QColor &ground)
{
    const QSize size = ToggleSwitch::switchSize;
    const auto draw = [on](QPainter &painter) {
        paintSwitch(painter, QRectF(QPointF(0, 0), ToggleSwitch::switchSize), on, true,
                    QApplication::palette());
    };
    const int middle = size.height() / 2;
    // The knob sits at the end the switch is set to; the track shows at the other.
    const QPoint track(on ? size.height() / 2 : size.width() - size.height() / 2, middle);
    const QPoint knob(on ? size.width() - size.height() / 2 : size.height() / 2, middle);
    return {paintedAt(size, ground, track, draw), paintedAt(size, ground, knob, draw)};
}

/// A check box's edge and the inside of its box, as drawn on the window.
std::pair<QColor, QColor> checkBoxEdgeAndInside()
{
    QCheckBox box(u"High-risk only"_s);
    box.resize(box.sizeHint());
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(window());
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    // Along the middle of the box: its edge is the darkest pixel there.
    QColor edge = window();
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
        const QColor pixel = image.pixelColor(x, indicator.center().y());
        if (pixel.lightness() < edge.lightness())
            edge = pixel;
    }
    return {edge, image.pixelColor(indicator.center())};
}

/// The ground of the search field as it draws itself over the window.
QColor searchFieldGround()
{
    SearchField field(u"Search apps"_s);
    field.resize(240, 28);
    QImage image(field.size(), QImage::Format_RGB32);
    image.fill(window());
    field.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Clear of the border and of the magnifier, where the placeholder's text runs.
    return image.pixelColor(field.width() - 20, 3);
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

/// Whether the columns just left of `control`, in the window's drawing, lean to the accent colour: the
/// ring outside the control's edge (a pixel or two farther out round a filled button).
bool ringBeside(QWidget *control)
{
    const QImage image = control->window()->grab().toImage();
    for (int x = 2; x <= FocusRing::outset; ++x) {
        const QColor pixel =
            image.pixelColor(control->mapTo(control->window(), QPoint(-x, control->height() / 2)));
        if (pixel.blue() > pixel.red() + 40)
            return true;
    }
    return false;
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

/// The ring as its pixels show it across the middle of a control's left side, the colours next to it
/// outside and inside, and how many pixels inside it, up to the control, read at 3:1 against it.
struct RingNeighbours
{
    QColor ring;
    QColor outside;
    QColor inside;
    int bandInside = 0;
};

/// The ring round a control of `kind` that Tab reached, on the window or on a white panel (a list, a
/// sheet's form); none when the ring did not show.
std::optional<RingNeighbours> ringNeighbours(const QString &kind, bool onWhite)
{
    QWidget window;
    auto *panel = new QWidget(&window);
    if (onWhite) {
        panel->setBackgroundRole(QPalette::Base);
        panel->setAutoFillBackground(true);
    }
    (new QVBoxLayout(&window))->addWidget(panel);
    QPushButton *before = placeInRow(panel, {new QPushButton(u"Before"_s)}).first();
    QWidget *control = placeInRow(panel, {makeControl(kind, panel)}).first();
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        return std::nullopt;
    // From well outside the ring to inside the control.
    const auto across = [&window, control] {
        const QImage image = window.grab().toImage();
        QList<QColor> pixels;
        for (int x = -12; x <= 2; ++x)
            pixels.append(image.pixelColor(control->mapTo(&window, QPoint(x, control->height() / 2))));
        return pixels;
    };
    const QList<QColor> plain = across();
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    if (!QTest::qWaitFor([control] { return FocusRing::shownAround() == control; }))
        return std::nullopt;
    const QList<QColor> shown = across();
    // The ring is what changed; its colour holds in the middle of that, its neighbours start where it ends.
    qsizetype first = 0;
    while (first < shown.size() && shown.at(first) == plain.at(first))
        ++first;
    qsizetype last = shown.size() - 1;
    while (last > first && shown.at(last) == plain.at(last))
        --last;
    if (first >= shown.size())
        return std::nullopt;
    const qsizetype middle = (first + last) / 2;
    qsizetype outside = middle;
    while (outside > 0 && shown.at(outside) == shown.at(middle))
        --outside;
    qsizetype inside = middle;
    while (inside < shown.size() - 1 && shown.at(inside) == shown.at(middle))
        ++inside;
    int band = 0;
    while (inside + band < shown.size() &&
           Style::contrastRatio(shown.at(inside + band), shown.at(middle)) >= markRatio)
        ++band;
    return RingNeighbours{shown.at(middle), shown.at(outside), shown.at(inside), band};
}

/// The ground between a form row's ring and the text the row starts with, in pixels, after Tab brought the
/// focus to `control` (made as the row's leading control); -1 when no ring showed or no text was found.
int groundBetweenRingAndText(QWidget *control)
{
    QWidget window;
    window.resize(560, 200);
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(u"Before"_s);
    column->addWidget(before);
    auto *section = new FormSection(u"Notifications"_s);
    section->addRow(control);
    column->addWidget(section);
    column->addStretch(1);
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        return -1;
    const QColor ground = Style::color(StyleColor::TextBackground);
    const QImage plain = window.grab().toImage();
    const QPoint origin = control->mapTo(&window, QPoint(0, 0));
    // The text's leading edge: the first column of the control with ink that reads as text (a button's
    // bezel is fainter).
    int text = -1;
    for (int x = 0; x < control->width() && text < 0; ++x) {
        for (int y = 0; y < control->height(); ++y) {
            if (Style::contrastRatio(plain.pixelColor(origin + QPoint(x, y)), ground) >= textRatio) {
                text = origin.x() + x;
                break;
            }
        }
    }
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    if (text < 0 || !QTest::qWaitFor([control] { return FocusRing::shownAround() == control; }))
        return -1;
    // Back from the text along the control's middle to the ring.
    const QImage ringed = window.grab().toImage();
    const int y = origin.y() + control->height() / 2;
    for (int x = text - 1; x >= 0; --x) {
        const QColor pixel = ringed.pixelColor(x, y);
        if (pixel.blue() > pixel.red() + 40)
            return text - x - 1;
    }
    return -1;
}

/// A detail row's chevron button as drawn on `ground`: its darkest pixel, the glyph's strongest stroke.
QColor chevronInk(const QColor &ground)
{
    class Row final : public LinkRow
    {
    public:
        Row() : LinkRow(8, 4, nullptr) { addChevron(); }
    };
    Row row;
    QToolButton *chevron = row.chevron();
    chevron->resize(chevron->sizeHint());
    QImage image(chevron->size(), QImage::Format_RGB32);
    image.fill(ground);
    chevron->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return farthestFrom(image, ground);
}

/// A mark as drawn (a chevron, a symbol): the strongest stroke among the pixels of `area` and the ground
/// around it.
struct DrawnMark
{
    QColor ink;
    QColor ground;
};

DrawnMark drawnMark(const QImage &image, const QRect &area)
{
    const QImage part = image.copy(area);
    const QColor ground = dominantColor(part);
    return {farthestFrom(part, ground), ground};
}

/// Every symbol `host` shows whose name starts with `prefix`, as the window draws it (the part of the
/// window `within`, when given); none when the window did not show.
QList<DrawnMark> drawnSymbols(QWidget &host, const QString &prefix, const QWidget *within = nullptr)
{
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        return {};
    const QImage image = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    QList<DrawnMark> marks;
    for (SymbolView *symbol : (within ? within : &host)->findChildren<SymbolView *>()) {
        if (symbol->name().startsWith(prefix) && symbol->isVisibleTo(&host)) {
            const QRect area(symbol->mapTo(&host, QPoint(0, 0)) * ratio, symbol->size() * ratio);
            marks.append(drawnMark(image, area));
        }
    }
    return marks;
}

/// Adds a row for each chevron symbol of `host`; false when it shows none.
bool addChevronSymbols(const char *name, QWidget &host)
{
    const QList<DrawnMark> chevrons = drawnSymbols(host, u"chevron."_s);
    for (qsizetype index = 0; index < chevrons.size(); ++index)
        QTest::addRow("%s chevron %d", name, int(index))
            << chevrons[index].ink << chevrons[index].ground << markRatio;
    return !chevrons.isEmpty();
}

/// Does `change` while a dialog (an action's confirmation) is in front of `window`, then closes it and
/// gives `window` back its activation; false when a window did not become active.
bool whileADialogIsUp(QWidget &window, const std::function<void()> &change)
{
    QDialog dialog(&window);
    auto *confirm = new QPushButton(u"Confirm"_s, &dialog);
    dialog.open();
    if (!QTest::qWaitForWindowActive(&dialog) || !QTest::qWaitFor([confirm] { return confirm->hasFocus(); }))
        return false;
    change();
    dialog.close();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

class tst_Legibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readsOnItsGround_data();
    void readsOnItsGround();
    void badgesLookTheSameOnASelectedRow();
    void ringAfterTabNotAfterClick_data();
    void ringAfterTabNotAfterClick();
    void ringStandsApartFromAnAccentFill_data();
    void ringStandsApartFromAnAccentFill();
    void ringStandsClearOfTheText_data();
    void ringStandsClearOfTheText();
    void ringOnlyWhereTheKeyboardMovedTheFocus_data();
    void ringOnlyWhereTheKeyboardMovedTheFocus();
    void hiddenControlHandsTheFocusToTheListAroundIt_data();
    void hiddenControlHandsTheFocusToTheListAroundIt();
    void controlWhoseListWentHandsTheFocusToTheControlBefore_data();
    void controlWhoseListWentHandsTheFocusToTheControlBefore();
};

void tst_Legibility::initTestCase()
{
    QApplication::setPalette(applicationPalette(*QApplication::style()));
}

void tst_Legibility::readsOnItsGround_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<qreal>("minimum");

    for (const RiskBand band : {RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown}) {
        const QString word = riskBandLook(band).word;
        addCapsule(qPrintable(u"risk badge "_s + word), RiskBadge(band).spec());
        // The inline word sits on a list row and on the window.
        const InlineRiskLabel label(band, QFont());
        const QColor ink = label.palette().color(QPalette::WindowText);
        if (band != RiskBand::Low) { // secondary text, the foreground style every secondary label shares
            QTest::addRow("inline %s on a row", qPrintable(word))
                << ink << Style::color(StyleColor::TextBackground) << textRatio;
            QTest::addRow("inline %s on the window", qPrintable(word)) << ink << window() << textRatio;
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
    addCapsule(
        "tag Needs review",
        RowTag(u"Needs review"_s, u"exclamationmark.circle.fill"_s, Style::color(StyleColor::Orange)).spec());
    addCapsule("tag Trusted",
               RowTag(u"Trusted"_s, u"checkmark.seal.fill"_s, Style::color(StyleColor::Green)).spec());
    addCapsule("tag Not installed",
               RowTag(u"Not installed"_s, u"questionmark.app"_s, Style::color(StyleColor::Secondary)).spec());
    addCapsule("pill Automatic", PermissionLinkRow::automaticCapsule());
    addCapsule("pill Enabled", enabledStateCapsule(true));
    addCapsule("pill Disabled", enabledStateCapsule(false));
    addCapsule("sidebar count", badgeCapsule(u"12"_s, Style::color(StyleColor::Gray), false));
    addCapsule("sidebar count on the selected row",
               badgeCapsule(u"12"_s, Style::color(StyleColor::Gray), true), smallTextRatio);
    addCapsule("identity summary green",
               IdentitySummaryBadge::capsule(u"No apps need review"_s, {}, Style::color(StyleColor::Green)));
    addCapsule("identity summary orange",
               IdentitySummaryBadge::capsule(u"2 apps need review"_s, {}, Style::color(StyleColor::Orange)));

    const GlobalCardColors attention =
        globalCardColors(GlobalCardState::attention, ColorSchemeContrast::standard, QApplication::palette());
    QTest::addRow("overview card status")
        << attention.status << Style::composited(attention.fill, window()) << textRatio;
    for (const auto &[name, state] :
         {std::pair{"normal", GlobalCardState::normal}, std::pair{"attention", GlobalCardState::attention},
          std::pair{"locked", GlobalCardState::locked}}) {
        const GlobalCardColors colors =
            globalCardColors(state, ColorSchemeContrast::standard, QApplication::palette());
        const QColor fill = Style::composited(colors.fill, window());
        QTest::addRow("%s overview card title", name) << colors.title << fill << secondaryTextRatio;
        QTest::addRow("%s overview card status", name) << colors.status << fill << textRatio;
    }

    for (const Trust trust : {Trust::developerID, Trust::apple, Trust::invalid, Trust::unsigned_}) {
        const AppSignatureRow::Look look = AppSignatureRow::look(signature(trust));
        const QColor panel =
            Style::composited(Style::withOpacity(Style::color(look.panelColor), look.panelOpacity), window());
        QTest::addRow("signer line %s", qPrintable(CodeSignature::toString(trust)))
            << AppSignatureRow::titleColor(look, QApplication::palette()) << panel << textRatio;
        QTest::addRow("signer detail %s", qPrintable(CodeSignature::toString(trust)))
            << Style::color(StyleColor::Secondary) << panel << secondaryTextRatio;
    }

    QPushButton disable;
    setButtonTextColor(&disable, StyleColor::Red);
    QTest::addRow("red button title") << disable.palette().color(QPalette::ButtonText)
                                      << disable.palette().color(QPalette::Button) << textRatio;

    // Secondary text (captions, descriptions, counts, the low risk word) on every ground it meets: the
    // window, white lists and sheets, and any colour's strongest tint over the window (cards, panels,
    // banners, pills). Text in the tertiary style reads as secondary text.
    const QColor secondary = Style::color(StyleColor::Secondary);
    QTest::addRow("secondary on the window") << secondary << window() << secondaryTextRatio;
    QTest::addRow("secondary on white") << secondary << white() << secondaryTextRatio;
    for (const StyleColor tint : {StyleColor::Red, StyleColor::Orange, StyleColor::Green, StyleColor::Blue,
                                  StyleColor::Purple, StyleColor::Gray, StyleColor::Secondary}) {
        const QColor ground = Style::composited(Style::withOpacity(Style::color(tint), 0.18), window());
        QTest::addRow("secondary on the tint of %s", qPrintable(ground.name()))
            << secondary << ground << secondaryTextRatio;
    }
    QTest::addRow("tertiary text on the window")
        << Style::textColor(StyleColor::Tertiary) << window() << secondaryTextRatio;
    QTest::addRow("search placeholder") << QApplication::palette().color(QPalette::PlaceholderText)
                                        << searchFieldGround() << secondaryTextRatio;

    // Links, in the accent colour, on the window (the overview) and on white (Settings, sheets).
    QPushButton *link = linkButton(u"Open Full View"_s, u"sidebar.left"_s, TextStyle::Subheadline, nullptr);
    const QColor linkText = link->palette().color(QPalette::ButtonText);
    delete link;
    QTest::addRow("link on the window") << linkText << window() << smallTextRatio;
    QTest::addRow("link on white") << linkText << white() << smallTextRatio;

    // White on the selection and on the accent: a selected row's title and caption, a prominent button's
    // title, the chosen half of a two-way switch.
    const QColor selected = QApplication::palette().color(QPalette::HighlightedText);
    QTest::addRow("selected row") << selected << selection() << smallTextRatio;
    QTest::addRow("prominent button") << QColor(Qt::white) << Style::color(StyleColor::Accent) << textRatio;

    // A control's parts: the switch's track against what it sits on and its knob against the track, the
    // tertiary chevrons of link rows and cards.
    for (const auto &[where, ground] : {std::pair{"window", window()}, std::pair{"white", white()}}) {
        for (const bool on : {false, true}) {
            const auto [track, knob] = switchTrackAndKnob(on, ground);
            QTest::addRow("switch %s track on %s", on ? "on" : "off", where) << track << ground << markRatio;
            QTest::addRow("switch %s knob on %s", on ? "on" : "off", where) << knob << track << markRatio;
        }
    }
    // Every chevron, from its pixels on its ground. The chevron button of a detail row (a Tab stop with
    // nothing else to show):
    for (const auto &[where, ground] : {std::pair{"window", window()}, std::pair{"white", white()}})
        QTest::addRow("detail row chevron on %s", where) << chevronInk(ground) << ground << markRatio;
    // an overview card's, on its fill over the window,
    for (const auto &[name, state] :
         {std::pair{"normal", GlobalCardState::normal}, std::pair{"attention", GlobalCardState::attention},
          std::pair{"locked", GlobalCardState::locked}}) {
        const GlobalCardSpec spec{
            u"checkmark.shield"_s, u"App Identity"_s, u"4 apps need a look"_s, {}, state};
        const QRectF card(QPointF(0, 0), QSizeF(globalCardSize(spec)));
        QImage image(card.size().toSize(), QImage::Format_RGB32);
        image.fill(window());
        QPainter painter(&image);
        paintGlobalCard(painter, card, spec, GlobalCardLook{}, QApplication::palette());
        painter.end();
        const DrawnMark chevron = drawnMark(image, globalCardChevronRect(card).toAlignedRect());
        QTest::addRow("%s overview card chevron", name) << chevron.ink << chevron.ground << markRatio;
    }
    // the Learn page's, its topics' (one open) and its coverage row's, on the page's white,
    ModelFixture fixture;
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    LearnView learn(*model, model->edition());
    learn.resize(900, 1600);
    learn.rows().constFirst()->header()->click();
    QVERIFY(addChevronSymbols("Learn", learn));
    // a section's of App Identity, closed and open, on its tint,
    QWidget identity;
    auto *sections = new QVBoxLayout(&identity);
    for (const bool open : {false, true})
        sections->addWidget(
            new IdentityDisclosureLabel(u"Identified"_s, std::nullopt, open, u"Identified"_s, 0, [] {}));
    QVERIFY(addChevronSymbols("App Identity section", identity));
    // the removed permissions' note's, on its tint,
    RemovedGrantsNote note(*model);
    QVERIFY(addChevronSymbols("removed permissions note", note));
    // and a disclosure caption's (an app's extensions), on the window.
    SectionDisclosure disclosure(u"Extensions"_s);
    disclosure.resize(disclosure.sizeHint());
    QImage image(disclosure.size(), QImage::Format_RGB32);
    image.fill(window());
    disclosure.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const DrawnMark caption = drawnMark(
        image, QRect(QPoint(0, 0), QSize(disclosure.minimumSizeHint().width(), disclosure.height())));
    QTest::addRow("disclosure caption chevron") << caption.ink << caption.ground << markRatio;
    // A settings link's, after its title on the section's white.
    InfoLink settingsLink(u"Privacy Policy"_s, u"hand.raised"_s, [] {});
    settingsLink.resize(settingsLink.sizeHint());
    QImage linkImage(settingsLink.size(), QImage::Format_RGB32);
    linkImage.fill(white());
    settingsLink.render(&linkImage, QPoint(), QRegion(), QWidget::DrawChildren);
    // The chevron ends the link: the columns after its title.
    const int titleEnd = settingsLink.contentsRect().left() + 1 + settingsLink.fontMetrics().ascent() + 6 +
                         settingsLink.fontMetrics().horizontalAdvance(settingsLink.text());
    const DrawnMark linkChevron = drawnMark(
        linkImage, QRect(titleEnd + 1, 0, settingsLink.width() - titleEnd - 1, settingsLink.height()));
    QTest::addRow("settings link chevron") << linkChevron.ink << linkChevron.ground << markRatio;
    // Marks that alone carry a state or an action, from their pixels on their grounds: the sidebar's sign
    // that the changes could not be checked, beside "Review",
    ViewScene scene;
    const ScanIssue malformed{scene.fixture.root.userDatabase(), u"database disk image is malformed"_s,
                              std::nullopt};
    QVERIFY(scene.show(scanOf({}, {malformed})));
    scene.open(SidebarItem::apps);
    SidebarView *sidebar = scene.visible<SidebarView>();
    QVERIFY(sidebar && sidebar->showsChangesUnchecked(SidebarItem::needsAttention));
    const QList<DrawnMark> unchecked = drawnSymbols(*scene.view, u"exclamationmark.circle.fill"_s, sidebar);
    QCOMPARE(unchecked.size(), 1);
    QTest::addRow("sidebar sign of unchecked changes")
        << unchecked[0].ink << unchecked[0].ground << markRatio;
    // the seal of a trusted app on its row in a list,
    AppGroupRow trusted;
    trusted.key = u"com.example.keyvault"_s;
    trusted.name = u"Keyvault"_s;
    trusted.permissionCount = 2;
    trusted.band = RiskBand::High;
    trusted.isTrusted = true;
    const QRectF rowRect(0, 0, 320, 44);
    QImage rowImage(rowRect.size().toSize(), QImage::Format_RGB32);
    rowImage.fill(white());
    QPainter rowPainter(&rowImage);
    trusted.paint(rowPainter, rowRect, std::nullopt, QApplication::palette(), false);
    rowPainter.end();
    const DrawnMark seal = drawnMark(rowImage, trusted.layout(rowRect).seal.toAlignedRect());
    QTest::addRow("trusted seal on a list row") << seal.ink << seal.ground << markRatio;
    // the plus of an app the fully-trust picker adds,
    FullyTrustCandidateRow candidate(
        FullyTrustCandidate{u"com.example.keyvault"_s, u"Keyvault"_s, u"/Applications/Keyvault.app"_s});
    candidate.setAutoFillBackground(true);
    candidate.resize(candidate.sizeHint());
    const QList<DrawnMark> plus = drawnSymbols(candidate, u"plus."_s);
    QCOMPARE(plus.size(), 1);
    QTest::addRow("picker's plus") << plus[0].ink << plus[0].ground << markRatio;
    // and the outline of a segmented picker's chosen segment (Extensions' grouping), whose white fill the
    // track hardly sets off, against the track beside it.
    QWidget pickerWindow;
    auto *picker = new SegmentedControl({u"By Extension"_s, u"By App"_s}, &pickerWindow);
    (new QHBoxLayout(&pickerWindow))->addWidget(picker);
    picker->setCurrentIndex(0);
    pickerWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pickerWindow));
    const QImage pickerImage = pickerWindow.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect chosen(picker->segment(0)->mapTo(&pickerWindow, QPoint(0, 0)), picker->segment(0)->size());
    const QColor track = pickerImage.pixelColor(chosen.left() - 1, chosen.center().y());
    QTest::addRow("chosen segment's outline on the track")
        << farthestFrom(pickerImage.copy(chosen.left(), chosen.center().y(), 2, 1), track) << track
        << markRatio;
    // The keyboard's ring, from its pixels, against every colour next to it: the window or a white panel
    // outside, and inside the room it keeps from the control, a default button's accent fill included.
    for (const char *kind : {"bordered button", "prominent button"}) {
        for (const bool onWhite : {false, true}) {
            const std::optional<RingNeighbours> ring = ringNeighbours(QString::fromLatin1(kind), onWhite);
            QVERIFY2(ring, kind);
            const char *ground = onWhite ? "white" : "the window";
            QTest::addRow("ring round a %s on %s, outside", kind, ground)
                << ring->ring << ring->outside << markRatio;
            QTest::addRow("ring round a %s on %s, inside", kind, ground)
                << ring->ring << ring->inside << markRatio;
        }
    }
    const auto [edge, inside] = checkBoxEdgeAndInside();
    QTest::addRow("check box edge on the window") << edge << window() << markRatio;
    QTest::addRow("check box edge on its box") << edge << inside << markRatio;
}

void tst_Legibility::readsOnItsGround()
{
    QFETCH(QColor, text);
    QFETCH(QColor, ground);
    QFETCH(qreal, minimum);
    QCOMPARE(ground.alpha(), 255);
    // As drawn: 8 bits a channel.
    const QColor shown = QColor::fromRgb(Style::composited(text, ground).rgb());
    const qreal ratio = Style::contrastRatio(shown, QColor::fromRgb(ground.rgb()));
    QVERIFY2(ratio >= minimum, qPrintable(u"%1 on %2: %3:1, under %4:1"_s.arg(shown.name(), ground.name())
                                              .arg(ratio, 0, 'f', 2)
                                              .arg(minimum)));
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

void tst_Legibility::ringStandsApartFromAnAccentFill_data()
{
    QTest::addColumn<bool>("onWhite");
    QTest::addRow("on the window") << false;
    QTest::addRow("on white") << true;
}

void tst_Legibility::ringStandsApartFromAnAccentFill()
{
    QFETCH(bool, onWhite);
    // Round a default button, the ring in the accent meets the accent fill across a band of ground: one
    // pixel of it, between two blues, reads as the fill's edge, not as a ring round it.
    const std::optional<RingNeighbours> ring = ringNeighbours(u"prominent button"_s, onWhite);
    QVERIFY(ring);
    QVERIFY2(ring->bandInside >= 2, qPrintable(QString::number(ring->bandInside)));
}

void tst_Legibility::ringStandsClearOfTheText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("button") << u"button"_s;
    QTest::addRow("switch row") << u"switch"_s;
}

void tst_Legibility::ringStandsClearOfTheText()
{
    QFETCH(QString, kind);
    QWidget *control = kind == u"switch" ? static_cast<QWidget *>(new ToggleSwitch(u"Notify me"_s))
                                         : new QPushButton(u"Send test notification"_s);
    // The ring and its one-pixel gap, then some ground, as round a button's title: never the gap alone.
    const int ground = groundBetweenRingAndText(control);
    QVERIFY2(ground >= 5, qPrintable(QString::number(ground)));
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

void tst_Legibility::hiddenControlHandsTheFocusToTheListAroundIt_data()
{
    QTest::addColumn<bool>("behindDialog"); // the row goes while a dialog (the action's confirmation) is up
    QTest::addRow("window active") << false;
    QTest::addRow("behind a dialog") << true;
}

void tst_Legibility::hiddenControlHandsTheFocusToTheListAroundIt()
{
    QFETCH(bool, behindDialog);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *list = new QScrollArea(&window);
    list->setWidgetResizable(true);
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    auto *first = new QPushButton(u"Disable"_s);
    auto *second = new QPushButton(u"Disable"_s);
    rowColumn->addWidget(first);
    rowColumn->addWidget(second);
    list->setWidget(rows);
    column->addWidget(list);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());

    if (behindDialog)
        QVERIFY(whileADialogIsUp(window, [first] { first->hide(); })); // its row left after the action
    else
        first->hide();
    // The list holds the focus; the next row's button, which Space would press, does not.
    QTRY_VERIFY(list->hasFocus());
    QVERIFY(!second->hasFocus());
}

void tst_Legibility::controlWhoseListWentHandsTheFocusToTheControlBefore_data()
{
    QTest::addColumn<bool>("behindDialog");
    QTest::addRow("window active") << false;
    QTest::addRow("behind a dialog") << true;
}

void tst_Legibility::controlWhoseListWentHandsTheFocusToTheControlBefore()
{
    QFETCH(bool, behindDialog);
    // A switch above a plain column of rows (no list that takes the focus), a button made after them.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    auto *markAll = new QPushButton(u"Mark All Reviewed"_s);
    rowColumn->addWidget(markAll);
    column->addWidget(rows);
    auto *back = new QPushButton(u"Back"_s);
    column->insertWidget(0, back);
    auto *toggle = new QPushButton(u"Changes"_s);
    column->insertWidget(1, toggle);
    auto *after = new QPushButton(u"Open"_s);
    column->addWidget(after);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    markAll->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(markAll->hasFocus());

    if (behindDialog)
        QVERIFY(whileADialogIsUp(window, [rows] { rows->hide(); })); // the last row went, and its list
    else
        rows->hide();
    // The control above the list that went, not the one made after it nor the window's first.
    QTRY_VERIFY(toggle->hasFocus());
    QVERIFY(!after->hasFocus() && !back->hasFocus());

    // A control that leads the window hands the focus to the next one.
    back->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(back->hasFocus());
    back->hide();
    QTRY_VERIFY(toggle->hasFocus());
}

TESSIVO_VIEWS_TEST_MAIN(tst_Legibility)
#include "tst_Legibility.moc"
