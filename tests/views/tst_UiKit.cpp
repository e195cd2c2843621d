/*
 * Tests the shared view toolkit: text styles and named colours, the explicit texts with their keys
 * and translations, and the accessibility helpers for label, value, hint, role and hiding. It also
 * covers plain labels that never render markup, text colours that follow the background role they
 * sit on, and ElidedLabel shortening on one or two lines. Further tests cover how app names are
 * shortened by kind and how button widths compare with the Fusion style. Dark-palette checks share
 * one palette built from window and text colours. A one-key translator stands in for a translation
 * catalogue. Most tests build their own widgets and free them before returning.
 */
#include "core/Records.h"
#include "model/GrantGroups.h"
#include "views/browse/AppGroupRow.h"
#include "views/components/Accessibility.h"
#include "views/components/AppNameElision.h"
#include "views/components/Buttons.h"
#include "views/components/ElidedLabel.h"
#include "views/components/ExplicitTexts.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/support/ViewsTestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

// Needed so AppIdentity can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(AppIdentity)

namespace {

// Answers one key in the ExplicitText context and returns a null string for everything else, so
// other texts keep their defaults.
class OneKeyTranslator final : public QTranslator
{
public:
    // Only the pointer is kept, so the key string must outlive the translator. String literals do.
    OneKeyTranslator(const char *key, QString translation) : m_key(key), m_translation(std::move(translation))
    {
    }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "ExplicitText") == 0 && qstrcmp(sourceText, m_key) == 0)
            return m_translation;
        // A null result means this translator has no entry for the key.
        return {};
    }

    // A QTranslator with no loaded catalogue reports itself empty. This one loads none, so it
    // overrides isEmpty to report that it has entries.
    bool isEmpty() const override { return false; }

private:
    const char *m_key;
    QString m_translation;
};

// Starts from the application palette and darkens only Window and WindowText. Style::isDark judges
// the result dark, as namedColours checks.
QPalette darkPalette()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}

} // namespace

class tst_UiKit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textStyles_data();
    void textStyles();
    void namedColours_data();
    void namedColours();
    void foregroundsFollowThePalette();
    void explicitTexts_data();
    void explicitTexts();
    void explicitTextTakesATranslation();
    void elementLabelValueAndHint();
    void elementHidesItsParts();
    void valueOfAnAlreadyQueriedWidget();
    void hiddenWidget();
    void plainLabelShowsMarkupAsText_data();
    void plainLabelShowsMarkupAsText();
    void textColourDoesNotCompound();
    void textColourOnItsBackground_data();
    void textColourOnItsBackground();
    void elidedLabelAtItsSizeHintShowsItAll_data();
    void elidedLabelAtItsSizeHintShowsItAll();
    void elidedLabelOnTwoLines_data();
    void elidedLabelOnTwoLines();
    void appNameShortenedWhereItDiffers_data();
    void appNameShortenedWhereItDiffers();
    void buttonTitlesStandOffTheBorder_data();
    void buttonTitlesStandOffTheBorder();
};

void tst_UiKit::textStyles_data()
{
    // Each text style maps to a pixel size and a weight; only Headline is DemiBold.
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QFont::Weight>("weight");
    QTest::addRow("caption 2") << TextStyle::Caption2 << 10 << QFont::Normal;
    QTest::addRow("caption") << TextStyle::Caption << 10 << QFont::Normal;
    QTest::addRow("subheadline") << TextStyle::Subheadline << 11 << QFont::Normal;
    QTest::addRow("callout") << TextStyle::Callout << 12 << QFont::Normal;
    QTest::addRow("body") << TextStyle::Body << 13 << QFont::Normal;
    QTest::addRow("headline") << TextStyle::Headline << 13 << QFont::DemiBold;
    QTest::addRow("title 3") << TextStyle::Title3 << 15 << QFont::Normal;
    QTest::addRow("title 2") << TextStyle::Title2 << 17 << QFont::Normal;
    QTest::addRow("large title") << TextStyle::LargeTitle << 26 << QFont::Normal;
}

void tst_UiKit::textStyles()
{
    QFETCH(TextStyle, style);
    QFETCH(int, pixels);
    QFETCH(QFont::Weight, weight);
    const QFont font = Style::font(style);
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.weight(), weight);
    // The family is always the application's own; styles change only size and weight.
    QCOMPARE(font.family(), QApplication::font().family());
    // A weight passed as the second argument overrides the style's default.
    QCOMPARE(Style::font(style, QFont::Medium).weight(), QFont::Medium);
}

void tst_UiKit::namedColours_data()
{
    QTest::addColumn<StyleColor>("color");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("dark");
    QTest::addRow("red") << StyleColor::Red << QColor(0xFF3B30) << QColor(0xFF453A);
    QTest::addRow("orange") << StyleColor::Orange << QColor(0xFF9500) << QColor(0xFF9F0A);
    QTest::addRow("green") << StyleColor::Green << QColor(0x28CD41) << QColor(0x32D74B);
    QTest::addRow("blue") << StyleColor::Blue << QColor(0x007AFF) << QColor(0x0A84FF);
    QTest::addRow("purple") << StyleColor::Purple << QColor(0xAF52DE) << QColor(0xBF5AF2);
    QTest::addRow("gray") << StyleColor::Gray << QColor(0x8E8E93) << QColor(0x98989D);
    QTest::addRow("white") << StyleColor::White << QColor(Qt::white) << QColor(Qt::white);
}

void tst_UiKit::namedColours()
{
    QFETCH(StyleColor, color);
    QFETCH(QColor, light);
    QFETCH(QColor, dark);
    // The test depends on the default palette counting as light, otherwise the light expectations
    // would be meaningless.
    QVERIFY(!Style::isDark(QApplication::palette()));
    QCOMPARE(Style::color(color), light);
    QVERIFY(Style::isDark(darkPalette()));
    // The same named colour yields its dark variant under a dark palette.
    QCOMPARE(Style::color(color, darkPalette()), dark);
}

void tst_UiKit::foregroundsFollowThePalette()
{
    const QPalette palette = darkPalette();
    const QColor secondary = Style::color(StyleColor::Secondary, palette);
    // Secondary is WindowText (white here) with reduced opacity. Comparing rgb() ignores alpha, so
    // only the colour channels are checked.
    QCOMPARE(secondary.rgb(), QColor(Qt::white).rgb());
    const auto hasOpacity = [&palette](StyleColor color, qreal opacity) {
        // Compares alpha as a fraction, with a tolerance for the 8-bit rounding of the alpha
        // channel.
        return std::abs(Style::color(color, palette).alphaF() - opacity) < 0.001;
    };
    QVERIFY(hasOpacity(StyleColor::Secondary, 0.65));
    QVERIFY(hasOpacity(StyleColor::Primary, 0.85));
    QVERIFY(hasOpacity(StyleColor::Tertiary, 0.45));
    QVERIFY(hasOpacity(StyleColor::Separator, 0.1));
    QCOMPARE(Style::color(StyleColor::WindowBackground, palette), QColor(0x1E, 0x1E, 0x1E));
    QCOMPARE(Style::color(StyleColor::Accent, palette), palette.color(QPalette::Highlight));
    // Opacity multiplies the existing alpha instead of replacing it: 128 × 0.5 = 64.
    QCOMPARE(Style::withOpacity(QColor(255, 0, 0, 128), 0.5).alpha(), 64);
}

void tst_UiKit::explicitTexts_data()
{
    QTest::addColumn<ExplicitText>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::addRow("welcome") << ExplicitText::WelcomeTitle << u"welcome-title-full"_s
                             << u"Welcome to Tessivo Full"_s;
    QTest::addRow("onboarding")
        << ExplicitText::OnboardingSubtitle << u"onboarding-subtitle-full"_s
        << u"Review app permissions and turn off supported macOS permissions directly in "
           u"Tessivo Full."_s;
    QTest::addRow("feature title") << ExplicitText::PermissionsFeatureTitle
                                   << u"permissions-feature-title-full"_s << u"App Permissions"_s;
    QTest::addRow("browser label") << ExplicitText::PermissionsBrowserLabel
                                   << u"permissions-browser-label-full"_s << u"Browse App Permissions by"_s;
    QTest::addRow("summary")
        << ExplicitText::PermissionsSummary << u"permissions-summary-full"_s
        << u"Includes Camera, Microphone, Contacts, Calendars, Reminders, Photos, Bluetooth, "
           u"Speech Recognition, media, files and folders, Location, Notifications, and "
           u"powerful system access."_s;
    QTest::addRow("coverage")
        << ExplicitText::PermissionsCoverageDetail << u"permissions-coverage-detail-full"_s
        << u"Tessivo Full reads user-manageable permission categories from the user and "
           u"system databases, plus Location and Notifications. Enable Show all permission "
           u"records in Settings to include automatic, internal, and unfamiliar TCC "
           u"entries."_s;
    QTest::addRow("disable")
        << ExplicitText::PermissionsDisableDetail << u"permissions-disable-detail-full"_s
        << u"For installed apps, Disable resets supported TCC permissions through macOS after "
           u"you confirm. Location, Notifications, and records macOS does not expose to its "
           u"reset utility open System Settings instead."_s;
}

void tst_UiKit::explicitTexts()
{
    QFETCH(ExplicitText, text);
    QFETCH(QString, key);
    QFETCH(QString, english);
    // Each text has a stable key, an English default and a reverse lookup from that key.
    QCOMPARE(explicitTextKey(text), key);
    QCOMPARE(explicitTextDefault(text), english);
    // With no translator installed, the text is its English default.
    QCOMPARE(explicitText(text), english);
    QCOMPARE(explicitTextFromKey(key), text);
    // Key lookup is case-sensitive, so an upper-cased key matches nothing.
    QCOMPARE(explicitTextFromKey(key.toUpper()), std::nullopt);
}

void tst_UiKit::explicitTextTakesATranslation()
{
    OneKeyTranslator translator("permissions-feature-title-full", u"Autorisations des apps"_s);
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Only the key the translator knows is replaced; the next check shows the other texts keep
    // their English.
    QCOMPARE(explicitText(ExplicitText::PermissionsFeatureTitle), u"Autorisations des apps"_s);
    QCOMPARE(explicitText(ExplicitText::WelcomeTitle), u"Welcome to Tessivo Full"_s);
    // Removing the translator brings the default back, and it also unhooks the stack object before
    // it is destroyed.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(explicitText(ExplicitText::PermissionsFeatureTitle), u"App Permissions"_s);
}

void tst_UiKit::elementLabelValueAndHint()
{
    QWidget window;
    auto *row = new QWidget(&window);
    // Sets label, value and role in one call; the hint is set separately.
    Accessibility::setElement(row, u"Safari"_s, u"Camera, allowed"_s, QAccessible::ListItem);
    Accessibility::setHint(row, u"Opens the permission"_s);
    window.show();
    // The window is exposed before the accessibility interface is queried.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(Accessibility::label(row), u"Safari"_s);
    QCOMPARE(Accessibility::value(row), u"Camera, allowed"_s);
    QCOMPARE(Accessibility::hint(row), u"Opens the permission"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::ListItem);
    QVERIFY(!Accessibility::isHidden(row));

    // The value can be replaced later without describing the element again.
    Accessibility::setValue(row, u"Camera, denied"_s);
    QCOMPARE(Accessibility::value(row), u"Camera, denied"_s);
}

void tst_UiKit::elementHidesItsParts()
{
    QWidget window;
    auto *row = new QWidget(&window);
    auto *layout = new QVBoxLayout(row);
    layout->addWidget(plainLabel(u"Safari"_s));
    layout->addWidget(plainLabel(u"com.apple.Safari"_s));
    // Describing the row as one element hides its child labels, so the element has no accessible
    // children.
    Accessibility::setElement(row, u"Safari"_s, u"com.apple.Safari"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(QAccessible::queryAccessibleInterface(row)->childCount(), 0);
}

void tst_UiKit::valueOfAnAlreadyQueriedWidget()
{
    // Assistive technology may have asked for the widget before the row described it.
    QWidget window;
    auto *row = new QWidget(&window);
    // Creating the interface first checks that a later setElement still reaches a widget already
    // asked for.
    QVERIFY(QAccessible::queryAccessibleInterface(row));
    Accessibility::setElement(row, u"Notes"_s, u"Empty"_s);
    QCOMPARE(Accessibility::value(row), u"Empty"_s);
}

void tst_UiKit::hiddenWidget()
{
    QWidget window;
    auto *icon = new QWidget(&window);
    auto *text = plainLabel(u"Camera"_s, &window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(icon);
    window.layout()->addWidget(text);
    // Only the icon is hidden; its sibling label stays visible to assistive technology.
    Accessibility::hide(icon);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(Accessibility::isHidden(icon));
    QVERIFY(!Accessibility::isHidden(text));
}

void tst_UiKit::plainLabelShowsMarkupAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("bold") << u"<b>Evil</b> App"_s;
    QTest::addRow("image") << u"<img src=\"/etc/passwd\">"_s;
    QTest::addRow("link") << u"<a href=\"https://example.com\">Click</a>"_s;
    QTest::addRow("entity") << u"Tom &amp; Jerry"_s;
}

void tst_UiKit::plainLabelShowsMarkupAsText()
{
    QFETCH(QString, text);
    QLabel *label = plainLabel(text, TextStyle::Callout, QFont::Medium, StyleColor::Secondary);
    std::unique_ptr<QLabel> owner(label);
    // The format is forced to plain text, so tags and entities are shown literally and the text is
    // stored unchanged.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    // Callout is 12 pixels, as in the textStyles table.
    QCOMPARE(label->font().pixelSize(), 12);
    QCOMPARE(label->font().weight(), QFont::Medium);
    // Drawn as the characters themselves: as wide as the raw text (markup would be much narrower).
    QVERIFY(std::abs(label->sizeHint().width() - QFontMetrics(label->font()).horizontalAdvance(text)) <= 2);
}

void tst_UiKit::textColourDoesNotCompound()
{
    std::unique_ptr<QLabel> label(plainLabel(u"Detail"_s));
    setTextColor(label.get(), StyleColor::Secondary);
    // Applying the same colour twice must equal one application. If the 0.65 opacity were applied
    // to the already faded colour, alpha would drop to about 0.42.
    setTextColor(label.get(), StyleColor::Secondary);
    QCOMPARE(label->palette().color(QPalette::WindowText), Style::color(StyleColor::Secondary));
}

void tst_UiKit::textColourOnItsBackground_data()
{
    QTest::addColumn<QPalette::ColorRole>("background");
    QTest::addColumn<QPalette::ColorRole>("drawnIn");
    QTest::addRow("window") << QPalette::Window << QPalette::WindowText;
    // A row in a list sits on the list's background, where a label draws in the text role.
    QTest::addRow("list") << QPalette::Base << QPalette::Text;
    // A row that is a button as a whole (a disclosure header) is its labels' background.
    QTest::addRow("button") << QPalette::Button << QPalette::ButtonText;
}

void tst_UiKit::textColourOnItsBackground()
{
    QFETCH(QPalette::ColorRole, background);
    QFETCH(QPalette::ColorRole, drawnIn);
    // The button case uses a real QPushButton as the parent.
    std::unique_ptr<QWidget> row(background == QPalette::Button ? new QPushButton : new QWidget);
    row->setBackgroundRole(background);
    QLabel *label = plainLabel(u"Detail"_s, TextStyle::Caption, StyleColor::Secondary, row.get());
    QCOMPARE(label->foregroundRole(), drawnIn);
    QCOMPARE(label->palette().color(label->foregroundRole()), Style::color(StyleColor::Secondary));
    // Setting an explicit colour writes into the same role the label draws with.
    setTextColor(label, QColor(Qt::white));
    QCOMPARE(label->palette().color(label->foregroundRole()), QColor(Qt::white));
}

void tst_UiKit::elidedLabelOnTwoLines_data()
{
    QTest::addColumn<QString>("text");
    // A width of 0 or less is added to the size hint: 0 gives exactly the hint and −1 one pixel
    // less.
    QTest::addColumn<int>("width"); // 0 or less: that much more than the label's size hint
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("shortened");
    const QString sentence = u"Tessivo couldn't inspect this app's identity. It may be outside the readable "
                             u"Applications folders, damaged, or use a nonstandard bundle."_s;
    QTest::addRow("fits on one line") << u"Short text"_s << 300 << 1 << false;
    QTest::addRow("wraps onto two") << sentence << 640 << 2 << false;
    QTest::addRow("shortened in the middle") << sentence << 180 << 2 << true;
    QTest::addRow("one long word") << QString(u"x"_s).repeated(200) << 120 << 2 << true;
    QTest::addRow("line feeds break lines") << u"first\nsecond"_s << 300 << 2 << false;
    // Its last letter overhangs its width: at the width its hint asks for, it still stays on one line.
    QTest::addRow("at its size hint") << u"Desktop Folder"_s << 0 << 1 << false;
    QTest::addRow("a pixel short of it") << u"Desktop Folder"_s << -1 << 2 << false;
}

void tst_UiKit::elidedLabelOnTwoLines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(bool, shortened);
    ElidedLabel label(text, Qt::ElideMiddle);
    // Allowing two lines turns on height-for-width, so the height depends on the width given.
    label.setMaximumLineCount(2);
    QVERIFY(label.hasHeightForWidth());
    if (width <= 0)
        width += label.sizeHint().width();
    label.resize(width, label.heightForWidth(width));
    const QStringList shown = label.displayedLines();
    QCOMPARE(shown.size(), lines);
    // The lines reported are the lines actually drawn.
    QCOMPARE(label.drawnTexts(), shown);
    for (const QString &line : shown)
        QVERIFY2(label.fontMetrics().horizontalAdvance(line) <= width, qPrintable(line));
    const QString joined = shown.join(QString());
    QCOMPARE(joined.contains(u'…'), shortened);
    // The height is one line's height plus a line spacing per extra line; two lines give height()
    // + lineSpacing().
    QCOMPARE(label.heightForWidth(width),
             label.fontMetrics().height() + (lines - 1) * label.fontMetrics().lineSpacing());
    if (shortened) {
        // The start and the end stay; the middle goes.
        QCOMPARE(joined.front(), text.front());
        // Middle elision keeps the first and last characters across the joined lines.
        QCOMPARE(joined.back(), text.back());
    }
    // The whole text is kept for assistive technology, and one line is the default.
    QCOMPARE(Accessibility::label(&label), text);
    label.setMaximumLineCount(1);
    // Back at one line, the height no longer depends on the width.
    QVERIFY(!label.hasHeightForWidth());
    QCOMPARE(label.displayedLines().size(), 1);
}

void tst_UiKit::appNameShortenedWhereItDiffers_data()
{
    QTest::addColumn<AppIdentity>("app");
    QTest::addColumn<Qt::TextElideMode>("mode");
    const QString locationBundle = u"com.apple.locationd.bundle-/System/Library/LocationBundles/"_s;
    QTest::addRow("display name: its end goes")
        << AppIdentity{u"Hearthside Cards and Tables Deluxe Edition"_s, u"com.example.hearthside"_s,
                       u"/Applications/Hearthside Cards.app"_s}
        << Qt::ElideRight;
    QTest::addRow("bundle identifier: its middle goes")
        << AppIdentity{std::nullopt, locationBundle + u"TimeZone.bundle"_s, std::nullopt} << Qt::ElideMiddle;
    QTest::addRow("path: its middle goes")
        << AppIdentity{std::nullopt, std::nullopt, u"/usr/local/bin/backup-tools/nightly-backup-agent"_s}
        << Qt::ElideMiddle;
}

void tst_UiKit::appNameShortenedWhereItDiffers()
{
    QFETCH(AppIdentity, app);
    QFETCH(Qt::TextElideMode, mode);
    // The same name feeds the label, the group and the row, so all three must choose the same
    // elision mode.
    const QString name = app.bestDisplayName();
    AppGroup group;
    group.id = group.identifier = app.bestIdentifier();
    group.name = name;
    group.path = app.path;
    QCOMPARE(appNameElideMode(app), mode);
    // The AppIdentity and AppGroup overloads must agree: end elision for a display name, middle
    // elision for an identifier or a path.
    QCOMPARE(appNameElideMode(group), mode);

    // A sibling that differs only in its last characters, as two location bundles do.
    const QString sibling = name.chopped(3) + u"XYZ"_s;
    ElidedLabel label(name, appNameElideMode(app));
    ElidedLabel siblingLabel(sibling, appNameElideMode(app));
    // Half the hint width forces shortening for every row.
    const int width = label.sizeHint().width() / 2;
    label.resize(width, label.sizeHint().height());
    siblingLabel.resize(width, label.sizeHint().height());
    AppGroupRow row;
    row.key = group.id;
    row.name = name;
    row.path = app.path;
    AppGroupRow siblingRow = row;
    siblingRow.name = sibling;
    // Without a display name, the sibling row also gets its own key, set to its changed name.
    if (!app.displayName)
        siblingRow.key = sibling;

    // The two sources checked are ElidedLabel with the chosen mode and the row's own shownName at
    // the same width.
    const QList<std::pair<QString, QString>> shown{{label.displayedText(), siblingLabel.displayedText()},
                                                  {row.shownName(width), siblingRow.shownName(width)}};
    for (const auto &[text, siblingText] : shown) {
        QVERIFY2(text.contains(u'…'), qPrintable(text));
        // The first four characters survive in both modes.
        QVERIFY(text.startsWith(name.left(4)));
        if (mode == Qt::ElideMiddle) {
            // The tail stays, so the two can be told apart.
            QVERIFY2(text.endsWith(name.right(4)), qPrintable(text));
            QVERIFY(text != siblingText);
        } else {
            QVERIFY2(text.endsWith(u'…'), qPrintable(text));
        }
    }
}

TESSIVO_VIEWS_TEST_MAIN(tst_UiKit)
void tst_UiKit::elidedLabelAtItsSizeHintShowsItAll_data()
{
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<QString>("text");
    // Words whose width is a fraction of a pixel above or below a whole one in some of these sizes.
    for (const TextStyle style : {TextStyle::Caption, TextStyle::Subheadline, TextStyle::Body}) {
        for (const char *text : {"Camera", "Screen Recording", "Contacts (Limited)", "Microphone", "Location",
                                 "Notifications", "Full Disk Access", "com.meetly.desktop"}) {
            // The row name includes the style's pixel size, so each case reads as "Camera at 10
            // px" and the like.
            QTest::addRow("%s at %d px", text, Style::pixelSize(style)) << style << QString::fromUtf8(text);
        }
    }
}

void tst_UiKit::elidedLabelAtItsSizeHintShowsItAll()
{
    QFETCH(TextStyle, style);
    QFETCH(QString, text);
    for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
        ElidedLabel label(text, mode);
        label.setFont(Style::font(style));
        // At exactly the hint's width the full text must show. If the hint rounded a fractional
        // width down, the text would be shortened.
        label.resize(label.sizeHint());
        QCOMPARE(label.displayedText(), text);
        // One pixel less shortens it.
        label.resize(label.sizeHint() - QSize(1, 0));
        // One pixel less must shorten it, so the hint is not padded beyond what the text needs.
        QVERIFY(label.displayedText() != text);
    }
}

void tst_UiKit::buttonTitlesStandOffTheBorder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("extraWidth");
    QTest::newRow("titled") << u"titled"_s << 12;
    QTest::newRow("with a symbol") << u"symbol"_s << 12;
    QTest::newRow("link") << u"link"_s << 0;
}

void tst_UiKit::buttonTitlesStandOffTheBorder()
{
    QFETCH(QString, kind);
    QFETCH(int, extraWidth);
    const QString title = u"Send test notification"_s;
    // Builds one button of the row's kind. Two are made so one can be restyled with Fusion for
    // comparison.
    const auto make = [&]() -> QPushButton * {
        if (kind == u"symbol"_s)
            return borderedButton(title, u"bell"_s);
        if (kind == u"link"_s)
            return linkButton(title, QString(), TextStyle::Body);
        return new QPushButton(title);
    };
    const std::unique_ptr<QPushButton> button(make());
    const std::unique_ptr<QPushButton> fusionButton(make());
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    // The second button is measured under Fusion, the reference for the expected width difference.
    fusionButton->setStyle(fusion.get());
    // Titled and symbol buttons are 12 pixels wider than under Fusion; link buttons are the same
    // width. Heights always match.
    QCOMPARE(button->sizeHint().width() - fusionButton->sizeHint().width(), extraWidth);
    QCOMPARE(button->sizeHint().height(), fusionButton->sizeHint().height());
    if (kind == u"titled"_s) {
        // The padding on each side is half the spare width, with integer division. For example, a
        // hint of 170 and a title of 148 give 11, which passes the 10-pixel minimum.
        const int room = (button->sizeHint().width() - button->fontMetrics().horizontalAdvance(title)) / 2;
        QVERIFY2(room >= 10, qPrintable(QString::number(room)));
    }
}

#include "tst_UiKit.moc"
