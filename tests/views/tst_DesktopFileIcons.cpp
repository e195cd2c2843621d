// This machine's file icons: bundles show their own .icns, everything else the desktop's icon for its type;
// and the demo root's apps each carry an icon of their own.

#include "DemoRootMaker.h"
#include "Fifos.h"
#include "FixtureRoot.h"
#include "platform/Bundle.h"
#include "platform/desktop/DesktopFileIcons.h"
#include "views/browse/AppGroupRow.h"
#include "views/components/AppIcon.h"
#include "views/components/AppIconCache.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/support/ViewsTestMain.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

/// An .icns file of one colour, written by Qt's image writer.
QByteArray icns(const QColor &colour, int size = 128)
{
    // Format_ARGB32 keeps an alpha channel. The fill gives every pixel the one colour, so any
    // sample point reads it.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "icns");
    // Aborts the test run if no icns writer is available, since the bundle tests build their
    // fixtures with it.
    if (!writer.write(image))
        qFatal("cannot write an .icns: %s", qPrintable(writer.errorString()));
    return buffer.data();
}

/// The colour in the middle of the icon's largest image.
QColor middleColour(const QIcon &icon)
{
    // Samples at 64 pixels. For a one-colour icon the centre pixel gives that colour whatever
    // scaling took place.
    const QImage image = icon.pixmap(64).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

/// What an `AppIcon` of `path` draws on white at 44 by 44, from the cache of `icons`.
QImage drawnIcon(const FileIconSource &icons, const QString &path)
{
    // AppIcon is given only a path, so the cache built here over icons must exist while it
    // renders.
    AppIconCache cache(icons);
    AppIcon icon(path);
    icon.setFixedSize(44, 44);
    QImage image(44, 44, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Renders the widget offscreen onto a white image, so pictures from different sources compare
    // pixel by pixel.
    icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The symbol `name` in the secondary colour on white at 44 by 44.
QImage drawnSymbol(const QString &name)
{
    QImage image(44, 44, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Uses the same size, background and colour as drawnIcon, so an AppIcon that falls back to
    // this symbol yields an identical image.
    Symbols::paint(painter, QRectF(0, 0, 44, 44), name, Style::color(StyleColor::Secondary));
    return image;
}

// Two clearly different colours, so the centre pixel tells which icon file was read.
const QColor red(0xE0, 0x49, 0x3C);
const QColor blue(0x2F, 0x7F, 0xD8);

} // namespace

class tst_DesktopFileIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once before every other slot, so the empty theme applies to all the tests.
    void initTestCase();
    void existsUnderTheRoot();
    void bundleShowsItsOwnIcon_data();
    void bundleShowsItsOwnIcon();
    void flatBundleKeepsItsIconAtTheTop();
    void iconNameLeadingElsewhereIsIgnored_data();
    void iconNameLeadingElsewhereIsIgnored();
    void iconFileThatIsAFifoIsNotWaitedOn();
    void hugeIconFileIsNotRead();
    void otherItemsShowTheDesktopsIcon();
    void bundleWithoutAnIconShowsTheApplicationSymbol();
    void demoRootAppsShowTheirOwnIcons();
};

void tst_DesktopFileIcons::initTestCase()
{
    // A desktop without an icon theme: no theme icon is found anywhere.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(u"absent"_s);
    // Confirms the setup took effect, so the non-null icons asserted later cannot come from a
    // theme.
    QVERIFY(QIcon::fromTheme(u"application-x-executable"_s).isNull());
}

void tst_DesktopFileIcons::existsUnderTheRoot()
{
    // exists resolves paths under the fixture root, not on the host machine.
    FixtureRoot fixture;
    fixture.writeFile(u"/Users/tester/notes.txt"_s, "notes");
    fixture.makeApp(u"/Applications/Parley.app"_s, u"com.parleyhq.mac"_s);
    const DesktopFileIcons icons(fixture.root());
    QVERIFY(icons.exists(u"/Users/tester/notes.txt"_s));
    QVERIFY(icons.exists(u"/Applications/Parley.app"_s));
    QVERIFY(!icons.exists(u"/Applications/Gone.app"_s));
    // The machine's own folders are not the root's.
    QVERIFY(!icons.exists(u"/etc/hostname"_s));
}

void tst_DesktopFileIcons::bundleShowsItsOwnIcon_data()
{
    // colour is the expected centre colour. Files whose names start with Other are written blue,
    // all others red.
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QColor>("colour");
    // A name given without an extension is matched to the file with .icns added.
    QTest::addRow("icon file without extension")
        << QVariantMap{{u"CFBundleIconFile"_s, u"AppIcon"_s}} << QStringList{u"AppIcon.icns"_s} << red;
    QTest::addRow("icon file with extension")
        << QVariantMap{{u"CFBundleIconFile"_s, u"Main.icns"_s}} << QStringList{u"Main.icns"_s} << red;
    QTest::addRow("icon name only") << QVariantMap{{u"CFBundleIconName"_s, u"AppIcon"_s}}
                                    << QStringList{u"AppIcon.icns"_s} << red;
    // With both keys set and both files present, CFBundleIconFile wins, so the result is red.
    QTest::addRow("icon file first") << QVariantMap{{u"CFBundleIconFile"_s, u"AppIcon"_s},
                                                    {u"CFBundleIconName"_s, u"Other"_s}}
                                     << QStringList{u"AppIcon.icns"_s, u"Other.icns"_s} << red;
    // A CFBundleIconFile naming no file falls back to CFBundleIconName; only Other.icns exists, so
    // the result is blue.
    QTest::addRow("icon file missing, icon name there")
        << QVariantMap{{u"CFBundleIconFile"_s, u"Missing"_s}, {u"CFBundleIconName"_s, u"Other"_s}}
        << QStringList{u"Other.icns"_s} << blue;
}

void tst_DesktopFileIcons::bundleShowsItsOwnIcon()
{
    QFETCH(QVariantMap, info);
    QFETCH(QStringList, files);
    QFETCH(QColor, colour);
    FixtureRoot fixture;
    const QString app = u"/Applications/Framecast.app"_s;
    fixture.makeApp(app, u"io.framecast.recorder"_s, info);
    for (const QString &file : files)
        fixture.writeFile(app + u"/Contents/Resources/"_s + file,
                          icns(file.startsWith(u"Other") ? blue : red));

    const DesktopFileIcons icons(fixture.root());
    // bundleIcon and the general icon call must both give the bundle's own icon.
    QCOMPARE(middleColour(icons.bundleIcon(app)), colour);
    QCOMPARE(middleColour(icons.icon(app)), colour);
}

// A bundle with Info.plist at its top, and no Contents folder, takes the icon beside it: the blue
// file there wins over the red one in Resources.
void tst_DesktopFileIcons::flatBundleKeepsItsIconAtTheTop()
{
    FixtureRoot fixture;
    const QString driver = u"/Library/SystemExtensions/padlink.dext"_s;
    fixture.writePlist(driver + u"/Info.plist"_s,
                       QVariantMap{{u"CFBundleIdentifier"_s, u"com.example.padlink.driver"_s},
                                   {u"CFBundleIconFile"_s, u"PadLink"_s}});
    fixture.writeFile(driver + u"/PadLink.icns"_s, icns(blue));
    fixture.writeFile(driver + u"/Resources/PadLink.icns"_s, icns(red));
    const DesktopFileIcons icons(fixture.root());
    QCOMPARE(middleColour(icons.icon(driver)), blue);
}

void tst_DesktopFileIcons::iconNameLeadingElsewhereIsIgnored_data()
{
    // Each name either leaves Resources or is not an image. "../Resources/AppIcon" resolves back
    // to a real red icon, and /Library/AppIcon.icns exists too, so the name itself, not a missing
    // file, must be refused.
    QTest::addColumn<QString>("name");
    QTest::addRow("parent folder") << u"../Resources/AppIcon"_s;
    QTest::addRow("absolute") << u"/Library/AppIcon.icns"_s;
    QTest::addRow("dot dot") << u".."_s;
    QTest::addRow("not an image") << u"Info.plist"_s;
}

void tst_DesktopFileIcons::iconNameLeadingElsewhereIsIgnored()
{
    QFETCH(QString, name);
    FixtureRoot fixture;
    const QString app = u"/Applications/Framecast.app"_s;
    fixture.makeApp(app, u"io.framecast.recorder"_s, {{u"CFBundleIconFile"_s, name}});
    fixture.writeFile(app + u"/Contents/Resources/AppIcon.icns"_s, icns(red));
    fixture.writeFile(u"/Library/AppIcon.icns"_s, icns(red));
    fixture.writeFile(app + u"/Contents/Resources/Info.plist"_s, "<plist/>");

    const DesktopFileIcons icons(fixture.root());
    QVERIFY(icons.bundleIcon(app).isNull());
    // The bundle still shows an application.
    QCOMPARE(drawnIcon(icons, app), drawnSymbol(u"app"_s));
}

void tst_DesktopFileIcons::iconFileThatIsAFifoIsNotWaitedOn()
{
    // The window asks for icons: opening a FIFO for reading would hold it until someone writes.
    FixtureRoot fixture;
    const QString app = u"/Applications/Framecast.app"_s;
    fixture.makeApp(app, u"io.framecast.recorder"_s, {{u"CFBundleIconFile"_s, u"AppIcon"_s}});
    fixture.writeFile(app + u"/Contents/Resources/AppIcon.icns"_s, icns(red));
    // fixture.local gives the host path behind the root path, and the FIFO is made there.
    QVERIFY(makeFifo(fixture.local(app + u"/Contents/Resources/AppIcon.icns"_s)));

    const DesktopFileIcons icons(fixture.root());
    // The guard is set before the icon call. end() returning true means the call was left waiting
    // on the FIFO.
    FifoGuard guard(fixture.local(app + u"/Contents/Resources/AppIcon.icns"_s));
    const bool noIcon = icons.icon(app).isNull();
    QVERIFY2(!guard.end(), "the icon waited for a writer");
    QVERIFY(noIcon);
    // With no readable icon, the bundle falls back to the app symbol.
    QCOMPARE(drawnIcon(icons, app), drawnSymbol(u"app"_s));
}

void tst_DesktopFileIcons::hugeIconFileIsNotRead()
{
    // A sparse file costs no disk, but read whole it would need more memory than the machine has.
    FixtureRoot fixture;
    const QString app = u"/Applications/Framecast.app"_s;
    fixture.makeApp(app, u"io.framecast.recorder"_s, {{u"CFBundleIconFile"_s, u"AppIcon"_s}});
    fixture.writeFile(app + u"/Contents/Resources/AppIcon.icns"_s, icns(red));
    QFile huge(fixture.local(app + u"/Contents/Resources/AppIcon.icns"_s));
    // 4 << 40 bytes is 4,398,046,511,104 bytes (4 TiB). The resize keeps the valid icon at the
    // start and adds a hole after it.
    QVERIFY(huge.resize(qint64(4) << 40));

    const DesktopFileIcons icons(fixture.root());
    // The size alone rules the file out, although its first bytes are a valid icon.
    QVERIFY(icons.bundleIcon(app).isNull());
    QCOMPARE(drawnIcon(icons, app), drawnSymbol(u"app"_s));
}

void tst_DesktopFileIcons::otherItemsShowTheDesktopsIcon()
{
    FixtureRoot fixture;
    fixture.writeFile(u"/Users/tester/notes.txt"_s, "notes");
    fixture.makeFolder(u"/Users/tester/Projects"_s);
    // A folder whose Info.plist names an icon is a bundle; a plain folder with an .icns inside is not.
    fixture.writeFile(u"/Users/tester/Projects/Resources/AppIcon.icns"_s, icns(red));
    const DesktopFileIcons icons(fixture.root());
    for (const QString &path : {u"/Users/tester/notes.txt"_s, u"/Users/tester/Projects"_s}) {
        const QIcon icon = icons.icon(path);
        // Each path still gets a non-null icon although no theme is set. bundleIcon stays null
        // since neither path is a bundle.
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QVERIFY(icons.bundleIcon(path).isNull());
    }
}

void tst_DesktopFileIcons::bundleWithoutAnIconShowsTheApplicationSymbol()
{
    FixtureRoot fixture;
    const QString app = u"/Applications/Quillpad.app"_s;
    fixture.makeApp(app, u"com.example.quillpad"_s);
    const DesktopFileIcons icons(fixture.root());
    // Not the desktop's icon for a folder, which a bundle is on disk; not the placeholder of a gone app.
    const QImage drawn = drawnIcon(icons, app);
    QCOMPARE(drawn, drawnSymbol(u"app"_s));
    QVERIFY(drawn != drawnSymbol(u"app.dashed"_s));
    // A path absent from the root is drawn as the dashed placeholder.
    QCOMPARE(drawnIcon(icons, u"/Applications/Gone.app"_s), drawnSymbol(u"app.dashed"_s));

    // The apps list draws its rows itself, with the same picture.
    AppIconCache cache(icons);
    // The list row paints with the cache's icon rather than through an AppIcon widget.
    AppGroupRow row;
    row.name = u"Quillpad"_s;
    row.path = app;
    // The image takes the row's own height, so layout().icon matches where paint placed the icon.
    QImage listed(400, AppGroupRow::height(), QImage::Format_ARGB32);
    listed.fill(Qt::white);
    {
        QPainter painter(&listed);
        row.paint(painter, listed.rect(), cache.icon(app), QGuiApplication::palette());
    }
    const QRectF iconArea = row.layout(listed.rect()).icon;
    QImage symbol(listed.size(), QImage::Format_ARGB32);
    symbol.fill(Qt::white);
    {
        QPainter painter(&symbol);
        Symbols::paint(painter, iconArea, u"app"_s, Style::color(StyleColor::Secondary));
    }
    // Only the icon area is compared, since the row also paints the name.
    QCOMPARE(listed.copy(iconArea.toAlignedRect()), symbol.copy(iconArea.toAlignedRect()));
}

void tst_DesktopFileIcons::demoRootAppsShowTheirOwnIcons()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // MAKE_DEMO_ROOT is a compile-time macro naming the maker. makeDemoRoot builds the tree inside
    // the temporary folder, which is removed when dir goes out of scope.
    const Result<MadeDemoRoot> made = makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), dir.path());
    QVERIFY2(made, qPrintable(made ? QString() : made.error()));
    const QString rootPath = made->path;

    const SystemRoot root(rootPath, u"/Users/demo"_s);
    const DesktopFileIcons icons(root);
    AppIconCache cache(icons);
    QStringList withIcon;
    QStringList without;
    for (const QString &folder : {u"/Applications"_s, u"/Users/demo/Applications"_s}) {
        const Result<QStringList> names = root.listFolder(folder);
        QVERIFY(names);
        for (const QString &name : *names) {
            const QString app = SystemRoot::join(folder, name);
            const auto bundle = Bundle::load(root, app);
            QVERIFY(bundle);
            // Apps without CFBundleIconFile are listed apart and must still draw the app symbol.
            if (!bundle->string(u"CFBundleIconFile"_s)) {
                without.append(name);
                // An application all the same.
                QCOMPARE(drawnIcon(icons, app), drawnSymbol(u"app"_s));
                continue;
            }
            const QIcon own = icons.bundleIcon(app);
            QVERIFY2(!own.isNull(), qPrintable(app));
            // Big enough for a 44-point header on a high-density screen.
            const QList<QSize> sizes = own.availableSizes();
            // At least one of the icon's images must be 128 pixels wide or more.
            QVERIFY2(
                std::any_of(sizes.cbegin(), sizes.cend(), [](QSize size) { return size.width() >= 128; }),
                qPrintable(app));
            // What an app row draws is that icon.
            AppIcon icon(app);
            // showsPlaceholder is false for an app whose bundle icon resolves.
            QVERIFY(!icon.showsPlaceholder());
            // AppIcon exposes the same picture bundleIcon gives, compared as 64-pixel images.
            QCOMPARE(icon.icon()->pixmap(64).toImage(), own.pixmap(64).toImage());
            withIcon.append(app);
        }
    }
    // The demo root holds exactly 13 apps with an icon file and the two listed without one.
    // Changing the demo root means updating these counts.
    QCOMPARE(withIcon.size(), 13);
    QCOMPARE(without, (QStringList{u"Clipstack.app"_s, u"Quillpad.app"_s}));

    // Each app's icon is its own.
    QSet<QByteArray> pictures;
    // The raw pixel bytes of each icon go into a set. As many entries as apps means no two apps
    // share a picture.
    for (const QString &app : withIcon) {
        const QImage image = icons.bundleIcon(app).pixmap(64).toImage();
        pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(pictures.size(), withIcon.size());

    // A deleted app shows the placeholder.
    AppIcon gone(u"/Applications/OldSync.app"_s);
    QVERIFY(gone.showsPlaceholder());
}

TESSIVO_VIEWS_TEST_MAIN(tst_DesktopFileIcons)
#include "tst_DesktopFileIcons.moc"
