/*
 * Qt Test suite for the Symbols icon lookup and the SymbolView widget. Symbols maps the system
 * symbol names the views use to bundled icons. The tests check that each used name is mapped, that
 * each mapped name draws at the requested size and tint, and that an unknown name draws a distinct
 * fallback. They also check that the device pixel ratio scales the pixmap, that dashed outlines
 * really break up, and that SymbolView stays hidden from accessibility unless told to read aloud.
 * Each _data slot supplies the rows for the slot of the same name, and opaquePixels is the shared
 * "drew something" check.
 */
#include "views/components/Accessibility.h"
#include "views/components/Symbols.h"
#include "views/support/ViewsTestMain.h"

#include <QImage>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Every system symbol name the views draw: bars, pages, rows, badges, the permission symbol table and the
// extension kinds. A name added to a view belongs here and in SymbolTable.txt.
const QStringList usedSymbolNames = {
    u"1.circle"_s,
    u"2.circle"_s,
    u"3.circle"_s,
    u"accessibility"_s,
    u"app"_s,
    u"app.badge"_s,
    u"app.dashed"_s,
    u"apple.logo"_s,
    u"arrow.clockwise"_s,
    u"arrow.down.circle"_s,
    u"arrow.up.forward.app"_s,
    u"arrow.uturn.backward"_s,
    u"bolt"_s,
    u"book"_s,
    u"calendar"_s,
    u"camera"_s,
    u"checklist"_s,
    u"checkmark.circle"_s,
    u"checkmark.circle.fill"_s,
    u"checkmark.seal"_s,
    u"checkmark.seal.fill"_s,
    u"checkmark.shield"_s,
    u"checkmark.shield.fill"_s,
    u"checkmark.square.fill"_s,
    u"chevron.down"_s,
    u"chevron.left"_s,
    u"chevron.right"_s,
    u"circle.dashed"_s,
    u"clock.arrow.circlepath"_s,
    u"cloud"_s,
    u"cpu"_s,
    u"creditcard"_s,
    u"display"_s,
    u"doc.on.clipboard"_s,
    u"dock.rectangle"_s,
    u"exclamationmark.circle.fill"_s,
    u"exclamationmark.shield"_s,
    u"exclamationmark.shield.fill"_s,
    u"exclamationmark.triangle"_s,
    u"exclamationmark.triangle.fill"_s,
    u"externaldrive"_s,
    u"externaldrive.badge.plus"_s,
    u"eye"_s,
    u"eye.slash"_s,
    u"folder"_s,
    u"folder.badge.gearshape"_s,
    u"folder.badge.questionmark"_s,
    u"gearshape"_s,
    u"gearshape.2"_s,
    u"globe"_s,
    u"hammer"_s,
    u"hand.raised"_s,
    u"hand.raised.fill"_s,
    u"hand.wave"_s,
    u"hourglass"_s,
    u"info.circle"_s,
    u"keyboard"_s,
    u"location"_s,
    u"lock.shield"_s,
    u"lock.trianglebadge.exclamationmark"_s,
    u"macwindow"_s,
    u"magnifyingglass"_s,
    u"menubar.dock.rectangle"_s,
    u"mic"_s,
    u"minus.circle"_s,
    u"minus.circle.fill"_s,
    u"network"_s,
    u"person.crop.circle"_s,
    u"person.crop.circle.badge.questionmark"_s,
    u"photo"_s,
    u"photo.badge.plus"_s,
    u"plus.circle.fill"_s,
    u"puzzlepiece.extension"_s,
    u"questionmark.app"_s,
    u"questionmark.app.dashed"_s,
    u"questionmark.circle"_s,
    u"rectangle.on.rectangle"_s,
    u"rectangle.stack.badge.minus"_s,
    u"safari"_s,
    u"seal"_s,
    u"shippingbox"_s,
    u"sidebar.left"_s,
    u"signature"_s,
    u"speaker.wave.2"_s,
    u"square"_s,
    u"square.and.arrow.down"_s,
    u"square.and.arrow.up"_s,
    u"square.grid.2x2"_s,
    u"square.stack.3d.up"_s,
    u"trash"_s,
    u"wand.and.stars"_s,
    u"waveform"_s,
    u"wifi.exclamationmark"_s,
    u"xmark.circle.fill"_s,
    u"xmark.seal.fill"_s,
};

// Counts pixels with any alpha above zero, so a fully transparent 24x24 image gives 0; the tests
// treat more than 10 as proof that a symbol was painted.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

class tst_Symbols : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyUsedNameIsMapped();
    void mappedNamesAreTheTableRows();
    void mappedSymbolsRender_data();
    void mappedSymbolsRender();
    void tintsWithTheColour();
    void unmappedNameDrawsTheFallback_data();
    void unmappedNameDrawsTheFallback();
    void honoursTheDevicePixelRatio();
    void symbolViewIsDecorative();
    void symbolViewReadAloud();
    void dashedOutlinesHaveGaps_data();
    void dashedOutlinesHaveGaps();
};

void tst_Symbols::everyUsedNameIsMapped()
{
    // unmappedNames returns only the names without an icon, so the failure message lists exactly
    // what SymbolTable.txt lacks.
    const QStringList unmapped = Symbols::unmappedNames(usedSymbolNames);
    if (!unmapped.isEmpty())
        QFAIL(
            qPrintable(u"Symbols without an icon (add them to SymbolTable.txt): "_s + unmapped.join(u", ")));
}

void tst_Symbols::mappedNamesAreTheTableRows()
{
    const QStringList mapped = Symbols::mappedNames();
    QVERIFY(mapped.contains(u"chevron.left"_s));
    // The fallback drawing is not reachable by name: "_fallback" must be neither listed nor
    // mapped.
    QVERIFY(!mapped.contains(u"_fallback"_s));
    QVERIFY(!Symbols::isMapped(u"_fallback"_s));
    QVERIFY(!Symbols::isMapped(QString()));
    // Only the listed files are bundled, not the whole icon set.
    QVERIFY(mapped.size() < 200);
}

void tst_Symbols::mappedSymbolsRender_data()
{
    QTest::addColumn<QString>("name");
    // One row per mapped name, labelled with the name, so a failing row says which icon broke.
    for (const QString &name : Symbols::mappedNames())
        QTest::addRow("%s", qPrintable(name)) << name;
}

void tst_Symbols::mappedSymbolsRender()
{
    QFETCH(QString, name);
    // At the default ratio a size of 24 must give a 24x24 image.
    const QImage image = Symbols::pixmap(name, 24, Qt::black).toImage();
    QCOMPARE(image.size(), QSize(24, 24));
    QVERIFY2(opaquePixels(image) > 10, "the symbol draws nothing");
}

void tst_Symbols::tintsWithTheColour()
{
    // Only fully opaque pixels are compared, so antialiased edges with partial alpha don't have to
    // match the tint exactly.
    const QColor orange(0xFF, 0x95, 0x00);
    const QImage image =
        Symbols::pixmap(u"lock.shield"_s, 32, orange).toImage().convertToFormat(QImage::Format_ARGB32);
    int full = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++full;
                QCOMPARE(QColor::fromRgb(pixel), orange);
            }
        }
    }
    // Requires at least 21 opaque pixels, so the colour check above cannot pass on an empty image.
    QVERIFY(full > 20);
}

void tst_Symbols::unmappedNameDrawsTheFallback_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("unknown name") << u"no.such.symbol"_s;
    QTest::addRow("empty") << QString();
    // A name that contains a mapped name behind "../" must still count as unmapped.
    QTest::addRow("path-like") << u"../chevron.left"_s;
}

void tst_Symbols::unmappedNameDrawsTheFallback()
{
    QFETCH(QString, name);
    QVERIFY(!Symbols::isMapped(name));
    // Given one unknown name and "lock.shield", only the unknown name comes back.
    QCOMPARE(Symbols::unmappedNames({name, u"lock.shield"_s}), QStringList{name});
    const QImage image = Symbols::pixmap(name, 24, Qt::black).toImage();
    QVERIFY2(opaquePixels(image) > 10, "an unknown name must still draw something");
    // The fallback must differ from a real symbol's image, not just be non-empty.
    QVERIFY(image != Symbols::pixmap(u"lock.shield"_s, 24, Qt::black).toImage());
}

void tst_Symbols::honoursTheDevicePixelRatio()
{
    // 16 logical pixels at ratio 2.0 give a 32x32 pixmap that still reports ratio 2.0.
    const QPixmap pixmap = Symbols::pixmap(u"camera"_s, 16, Qt::black, 2.0);
    QCOMPARE(pixmap.size(), QSize(32, 32));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
}

void tst_Symbols::symbolViewIsDecorative()
{
    QWidget window;
    auto *view = new SymbolView(u"camera"_s, Qt::black, 20, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The size hint is the square of the size passed to the constructor.
    QCOMPARE(view->sizeHint(), QSize(20, 20));
    // A freshly built SymbolView is decorative and hidden from accessibility by default.
    QVERIFY(Accessibility::isHidden(view));
    QVERIFY(opaquePixels(view->grab().toImage()) > 10);
}

void tst_Symbols::symbolViewReadAloud()
{
    QWidget window;
    auto *view = new SymbolView(u"square.and.arrow.up"_s, Qt::black, 20, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Reading aloud unhides the view and derives the label from the name with dots turned to
    // spaces, e.g. "square.and.arrow.up" becomes "square and arrow up".
    view->setReadAloud(true);
    QVERIFY(!Accessibility::isHidden(view));
    QCOMPARE(Accessibility::label(view), u"square and arrow up"_s);
    // Renaming the view must update its label as well.
    view->setName(u"eye"_s);
    QCOMPARE(Accessibility::label(view), u"eye"_s);
    view->setReadAloud(false);
    QVERIFY(Accessibility::isHidden(view));
}

void tst_Symbols::dashedOutlinesHaveGaps_data()
{
    // Each symbol's outline in the icon's 16-unit square.
    QTest::addColumn<QString>("name");
    // Outlines use the icon's 16-unit square: a circle of radius 7.5 about (8, 8), and a square
    // from 1.5 to 14.5 with 3.5 corners.
    QTest::addColumn<QPainterPath>("outline");
    QTest::addColumn<bool>("dashed");
    QPainterPath circle;
    circle.addEllipse(QPointF(8, 8), 7.5, 7.5);
    QPainterPath roundedSquare;
    roundedSquare.addRoundedRect(QRectF(1.5, 1.5, 13, 13), 3.5, 3.5);
    QTest::addRow("circle.dashed") << u"circle.dashed"_s << circle << true;
    QTest::addRow("app.dashed") << u"app.dashed"_s << roundedSquare << true;
    // The solid "app" row is the control, and it must show no gaps on the same outline.
    QTest::addRow("app, solid") << u"app"_s << roundedSquare << false;
}

void tst_Symbols::dashedOutlinesHaveGaps()
{
    QFETCH(QString, name);
    QFETCH(QPainterPath, outline);
    QFETCH(bool, dashed);
    constexpr int size = 64;
    const QImage image =
        Symbols::pixmap(name, size, Qt::black).toImage().convertToFormat(QImage::Format_ARGB32);
    // Walks once around the outline and counts the stretches where nothing is drawn.
    constexpr int steps = 720;
    int gaps = 0;
    int drawn = 0;
    bool inGap = false;
    for (int step = 0; step < steps; ++step) {
        // 720 samples around the outline, each scaled by 64/16 = 4, so circle point (15.5, 8)
        // lands on pixel (62, 32); the coordinates are then clamped to 0..63.
        const QPointF point = outline.pointAtPercent(qreal(step) / steps) * (qreal(size) / 16);
        const int alpha = qAlpha(image.pixel(qBound(0, qRound(point.x()), size - 1),
                                             qBound(0, qRound(point.y()), size - 1)));
        // Above 128 alpha counts as drawn and below 32 as a gap; values in between count as
        // neither, so faint edges neither add coverage nor split a gap.
        drawn += alpha > 128 ? 1 : 0;
        // A gap is counted only on entering it, so a run of blank samples counts once.
        if (alpha < 32 && !inGap)
            ++gaps;
        inGap = alpha < 32;
    }
    // More than 240 of the 720 samples must be drawn, which shows the outline lies where the test
    // expects it.
    QVERIFY2(drawn > steps / 3, "the outline is not drawn where expected");
    if (dashed)
        QVERIFY2(gaps >= 8, qPrintable(u"%1 gaps around the outline"_s.arg(gaps)));
    else
        QCOMPARE(gaps, 0);
}

TESSIVO_VIEWS_TEST_MAIN(tst_Symbols)
#include "tst_Symbols.moc"
