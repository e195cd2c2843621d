#include "views/components/Accessibility.h"
#include "views/components/QuickHoverHelp.h"
#include "views/frame/GlobalCard.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(GlobalCardState)
Q_DECLARE_METATYPE(ColorSchemeContrast)
Q_DECLARE_METATYPE(StyleColor)

namespace {

constexpr QSize cardSize(400, 70);

GlobalCardSpec spec(GlobalCardState state, const QString &detail = u"Why this card matters."_s)
{
    return {u"checkmark.shield"_s, u"App Identity"_s, u"2 apps need a look"_s, detail, state};
}

/// `top` drawn over the opaque `bottom`.
QColor over(const QColor &bottom, const QColor &top)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool near(const QColor &actual, const QColor &expected, int tolerance = 2)
{
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

/// The card drawn on the window background, as it appears on the overview.
QImage drawn(const GlobalCardSpec &card, ColorSchemeContrast contrast)
{
    QImage image(cardSize, QImage::Format_ARGB32_Premultiplied);
    const QPalette palette = QApplication::palette();
    image.fill(Style::color(StyleColor::WindowBackground, palette));
    QPainter painter(&image);
    GlobalCardLook look;
    look.contrast = contrast;
    paintGlobalCard(painter, QRectF(QPointF(0, 0), QSizeF(cardSize)), card, look, palette);
    return image;
}

int pixelsNear(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), color, 3) ? 1 : 0;
    }
    return count;
}

void enter(QWidget *host)
{
    const QPointF inside(host->width() / 2.0, host->height() / 2.0);
    QEnterEvent event(inside, host->mapTo(host->window(), inside), host->mapToGlobal(inside));
    QCoreApplication::sendEvent(host, &event);
}

/// Shows the bubble as soon as the pointer enters.
class NoDelay final : public HoverDelay
{
public:
    void start(std::chrono::milliseconds, std::function<void()> fire) override { fire(); }
    void cancel() override {}
};

/// A window holding one card at the overview's width.
struct CardWindow
{
    QWidget window;
    GlobalCard *card = nullptr;

    explicit CardWindow(const GlobalCardSpec &spec)
    {
        auto *column = new QVBoxLayout(&window);
        card = new GlobalCard(spec, &window);
        column->addWidget(card);
        column->addStretch(1);
        window.resize(640, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

class tst_GlobalCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void colours_data();
    void colours();
    void pixels_data();
    void pixels();
    void increasedContrastDoublesTheBorderOnScreen();
    void titleIsUpperCase_data();
    void titleIsUpperCase();
    void accessibilityAndHoverHelp();
    void emptyDetailGivesNoBubble();
    void clickRunsTheActionInEveryState_data();
    void clickRunsTheActionInEveryState();
    void disabledCardIgnoresClicks();
    void newValuesReplaceTheOldInPlace();
};

void tst_GlobalCard::cleanup()
{
    Style::setColorSchemeContrast(ColorSchemeContrast::standard);
}

void tst_GlobalCard::colours_data()
{
    QTest::addColumn<GlobalCardState>("state");
    QTest::addColumn<StyleColor>("fillColor");
    QTest::addColumn<qreal>("fillOpacity");
    QTest::addColumn<StyleColor>("borderColor");
    QTest::addColumn<qreal>("standardOpacity");
    QTest::addColumn<qreal>("increasedOpacity");
    QTest::addColumn<StyleColor>("iconColor");
    QTest::addColumn<StyleColor>("titleColor");
    QTest::addColumn<StyleColor>("statusColor");
    QTest::addColumn<bool>("regularStatus");
    QTest::addRow("normal") << GlobalCardState::normal << StyleColor::ControlBackground << 1.0
                            << StyleColor::Secondary << 0.18 << 0.7 << StyleColor::Secondary
                            << StyleColor::Secondary << StyleColor::Primary << false;
    QTest::addRow("attention") << GlobalCardState::attention << StyleColor::Orange << 0.1
                               << StyleColor::Orange << 0.35 << 0.8 << StyleColor::Orange
                               << StyleColor::Secondary << StyleColor::Orange << false;
    QTest::addRow("locked") << GlobalCardState::locked << StyleColor::Secondary << 0.05
                            << StyleColor::Secondary << 0.12 << 0.55 << StyleColor::Tertiary
                            << StyleColor::Tertiary << StyleColor::Secondary << true;
}

void tst_GlobalCard::colours()
{
    QFETCH(GlobalCardState, state);
    QFETCH(StyleColor, fillColor);
    QFETCH(qreal, fillOpacity);
    QFETCH(StyleColor, borderColor);
    QFETCH(qreal, standardOpacity);
    QFETCH(qreal, increasedOpacity);
    QFETCH(StyleColor, iconColor);
    QFETCH(StyleColor, titleColor);
    QFETCH(StyleColor, statusColor);
    QFETCH(bool, regularStatus);
    const QPalette palette = QApplication::palette();
    const GlobalCardColors standard = globalCardColors(state, ColorSchemeContrast::standard, palette);
    const GlobalCardColors increased = globalCardColors(state, ColorSchemeContrast::increased, palette);

    QCOMPARE(standard.fill, Style::withOpacity(Style::color(fillColor, palette), fillOpacity));
    QCOMPARE(standard.border, Style::withOpacity(Style::color(borderColor, palette), standardOpacity));
    QCOMPARE(standard.borderWidth, 1.0);
    // Increased contrast: the same fill, a stronger border of twice the width.
    QCOMPARE(increased.fill, standard.fill);
    QCOMPARE(increased.border, Style::withOpacity(Style::color(borderColor, palette), increasedOpacity));
    QCOMPARE(increased.borderWidth, 2.0);

    for (const GlobalCardColors &colors : {standard, increased}) {
        QCOMPARE(colors.icon, Style::color(iconColor, palette));
        // Text in the tertiary style reads as secondary text.
        QCOMPARE(colors.title, Style::textColor(titleColor, palette));
        QCOMPARE(colors.status, Style::textColor(statusColor, palette));
        QCOMPARE(colors.statusWeight, regularStatus ? QFont::Normal : QFont::DemiBold);
    }
}

void tst_GlobalCard::pixels_data()
{
    QTest::addColumn<GlobalCardState>("state");
    QTest::addColumn<ColorSchemeContrast>("contrast");
    for (const auto &[name, state] :
         {std::pair{"normal", GlobalCardState::normal}, std::pair{"attention", GlobalCardState::attention},
          std::pair{"locked", GlobalCardState::locked}}) {
        QTest::addRow("%s, standard contrast", name) << state << ColorSchemeContrast::standard;
        QTest::addRow("%s, increased contrast", name) << state << ColorSchemeContrast::increased;
    }
}

void tst_GlobalCard::pixels()
{
    QFETCH(GlobalCardState, state);
    QFETCH(ColorSchemeContrast, contrast);
    const QPalette palette = QApplication::palette();
    const GlobalCardColors colors = globalCardColors(state, contrast, palette);
    const QImage image = drawn(spec(state), contrast);
    const QColor window = Style::color(StyleColor::WindowBackground, palette);
    const QColor fill = over(window, colors.fill);
    const QColor edge = over(fill, colors.border);
    const int middle = cardSize.width() / 2;

    // Inside the padding: the fill only.
    QVERIFY2(near(image.pixelColor(middle, 8), fill), qPrintable(describe(image.pixelColor(middle, 8))));
    QVERIFY2(near(image.pixelColor(8, cardSize.height() / 2), fill),
             qPrintable(describe(image.pixelColor(8, cardSize.height() / 2))));
    // The border lies inside the edge: one row wide, two with increased contrast.
    QVERIFY2(near(image.pixelColor(middle, 0), edge), qPrintable(describe(image.pixelColor(middle, 0))));
    QVERIFY2(near(image.pixelColor(middle, cardSize.height() - 1), edge),
             qPrintable(describe(image.pixelColor(middle, cardSize.height() - 1))));
    const QColor secondRow = contrast == ColorSchemeContrast::increased ? edge : fill;
    QVERIFY2(near(image.pixelColor(middle, 1), secondRow), qPrintable(describe(image.pixelColor(middle, 1))));
    QVERIFY2(near(image.pixelColor(middle, 2), fill), qPrintable(describe(image.pixelColor(middle, 2))));
    // Rounded corners: the very corner keeps the window's colour.
    QVERIFY2(near(image.pixelColor(0, 0), window), qPrintable(describe(image.pixelColor(0, 0))));
    // The symbol in the state's colour, in its 36-wide column after the padding.
    const QRect symbolArea(16 + 6, cardSize.height() / 2 - 12, 24, 24);
    QVERIFY(pixelsNear(image, symbolArea, over(fill, colors.icon)) > 10);
}

void tst_GlobalCard::increasedContrastDoublesTheBorderOnScreen()
{
    CardWindow scene(spec(GlobalCardState::attention));
    const GlobalCardColors standard =
        globalCardColors(GlobalCardState::attention, ColorSchemeContrast::standard, scene.card->palette());
    const QColor window = Style::color(StyleColor::WindowBackground, scene.card->palette());
    const QColor fill = over(window, standard.fill);
    const int middle = scene.card->width() / 2;

    QImage image = scene.card->grab().toImage();
    QVERIFY(near(image.pixelColor(middle, 1), fill));

    // Switching the setting repaints the card with the doubled border; the fill stays.
    Style::setColorSchemeContrast(ColorSchemeContrast::increased);
    const GlobalCardColors increased =
        globalCardColors(GlobalCardState::attention, ColorSchemeContrast::increased, scene.card->palette());
    image = scene.card->grab().toImage();
    QVERIFY2(near(image.pixelColor(middle, 1), over(fill, increased.border)),
             qPrintable(describe(image.pixelColor(middle, 1))));
    QVERIFY(near(image.pixelColor(middle, 8), fill));
}

void tst_GlobalCard::titleIsUpperCase_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::addRow("mixed") << u"App Identity"_s << u"APP IDENTITY"_s;
    QTest::addRow("lower") << u"changes"_s << u"CHANGES"_s;
    QTest::addRow("already upper") << u"APP PERMISSIONS"_s << u"APP PERMISSIONS"_s;
}

void tst_GlobalCard::titleIsUpperCase()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(globalCardDisplayTitle(title), shown);
}

void tst_GlobalCard::accessibilityAndHoverHelp()
{
    CardWindow scene(spec(GlobalCardState::normal, u"Flags apps whose developer macOS can't verify."_s));
    QCOMPARE(Accessibility::label(scene.card), u"App Identity, 2 apps need a look"_s);
    QCOMPARE(Accessibility::hint(scene.card), u"Flags apps whose developer macOS can't verify."_s);
    QuickHoverHelp *help = QuickHoverHelp::of(scene.card);
    QVERIFY(help);
    QCOMPARE(help->text(), u"Flags apps whose developer macOS can't verify."_s);
    QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
    help->setDelay(std::make_unique<NoDelay>());
    enter(scene.card);
    QVERIFY(help->isPresented());
}

void tst_GlobalCard::emptyDetailGivesNoBubble()
{
    CardWindow scene(spec(GlobalCardState::normal, QString()));
    QCOMPARE(Accessibility::hint(scene.card), QString());
    QuickHoverHelp *help = QuickHoverHelp::of(scene.card);
    QVERIFY(help);
    help->setDelay(std::make_unique<NoDelay>());
    enter(scene.card);
    QVERIFY(!help->isPresented());
}

void tst_GlobalCard::clickRunsTheActionInEveryState_data()
{
    QTest::addColumn<GlobalCardState>("state");
    QTest::addRow("normal") << GlobalCardState::normal;
    QTest::addRow("attention") << GlobalCardState::attention;
    QTest::addRow("locked") << GlobalCardState::locked;
}

void tst_GlobalCard::clickRunsTheActionInEveryState()
{
    QFETCH(GlobalCardState, state);
    CardWindow scene(spec(state));
    QSignalSpy clicks(scene.card, &GlobalCard::clicked);
    // Anywhere on the card, its background and padding included.
    QVERIFY(ViewDriver::click(scene.card, QPoint(4, 4)));
    QVERIFY(ViewDriver::click(scene.card, QPoint(scene.card->width() - 10, scene.card->height() / 2)));
    QCOMPARE(clicks.size(), 2);
}

void tst_GlobalCard::disabledCardIgnoresClicks()
{
    CardWindow scene(spec(GlobalCardState::normal));
    scene.card->setEnabled(false);
    QSignalSpy clicks(scene.card, &GlobalCard::clicked);
    QVERIFY(ViewDriver::click(scene.card));
    QCOMPARE(clicks.size(), 0);
    // Disabled, the card keeps its state's background.
    const QColor fill = over(
        Style::color(StyleColor::WindowBackground, scene.card->palette()),
        globalCardColors(GlobalCardState::normal, ColorSchemeContrast::standard, scene.card->palette()).fill);
    QVERIFY(near(scene.card->grab().toImage().pixelColor(scene.card->width() / 2, 8), fill));
}

void tst_GlobalCard::newValuesReplaceTheOldInPlace()
{
    CardWindow scene(spec(GlobalCardState::normal));
    QuickHoverHelp *help = QuickHoverHelp::of(scene.card);
    help->setDelay(std::make_unique<NoDelay>());
    enter(scene.card);
    QVERIFY(help->isPresented());

    GlobalCardSpec changed = spec(GlobalCardState::attention, u"Another explanation."_s);
    changed.status = u"1 app needs a look"_s;
    scene.card->setSpec(changed);
    QCOMPARE(scene.card->spec(), changed);
    QCOMPARE(Accessibility::label(scene.card), u"App Identity, 1 app needs a look"_s);
    QCOMPARE(Accessibility::hint(scene.card), u"Another explanation."_s);
    // The same help, still up, with the new text.
    QCOMPARE(QuickHoverHelp::of(scene.card), help);
    QVERIFY(help->isPresented());
    QCOMPARE(help->text(), u"Another explanation."_s);
}

TESSIVO_VIEWS_TEST_MAIN(tst_GlobalCard)
#include "tst_GlobalCard.moc"
