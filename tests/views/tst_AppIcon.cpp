/*
 * Tests for AppIcon, the widget that shows an app's icon for a path, or a dashed placeholder
 * symbol when there is no path, nothing exists at the path, or no icon cache is installed. Each
 * test gets a fresh FakeAppIcons, whose fake file icon source records every existence check and
 * icon request and whose cache becomes the current AppIconCache while it lives. The tests count
 * those records to pin down when an icon evaluates: at construction, on refresh and setPath, or,
 * once deferUntilDrawn is called, only when drawn or asked. They also render icons onto white
 * images and compare pixels to check placeholder drawing and aspect-kept scaling. A final table
 * test covers permissionIconName's mapping from service names to symbol names.
 */
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/PermissionIconName.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/support/FakeFileIconSource.h"
#include "views/support/ViewsTestMain.h"

#include <QImage>
#include <QPainter>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The one path the fake source reports as existing after init; other tests add or remove paths
// from that set.
const QString appPath = u"/Applications/Parley.app"_s;

/// The icon as drawn on white, at its fixed size.
QImage rendered(AppIcon &icon, QSize size = {44, 44})
{
    // Rendering follows the widget's fixed size, so the image and the icon frame match exactly.
    // Leaving out DrawWindowBackground lets the white fill show wherever the icon paints nothing,
    // which the white-pixel checks rely on.
    icon.setFixedSize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts only exact colour matches, so anti-aliased edge pixels that blend the colour with white
// are not counted; a result of 0 means no pixel of the fake icon's solid colour appeared.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

class tst_AppIcon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void placeholderWhereNothingIs_data();
    void placeholderWhereNothingIs();
    void existingPathAsksTheSourceOnce();
    void everyPathTextIsItsOwnEntry();
    void existenceIsTestedOnEveryEvaluation();
    void goneAppShowsPlaceholderAndComesBackFromTheCache();
    void deferredIconEvaluatesWhenDrawnOrAsked();
    void iconIsScaledToFitKeepingItsShape();
    void hiddenFromAccessibility();
    void withoutACacheEveryIconIsThePlaceholder();
    void cachesNest();

    void permissionIconName_data();
    void permissionIconName();

private:
    // Rebuilt in init and destroyed in cleanup so every test starts with empty request lists and
    // an empty cache, and so the cache is the current one during the test.
    std::unique_ptr<FakeAppIcons> m_icons;
};

void tst_AppIcon::init()
{
    m_icons = std::make_unique<FakeAppIcons>();
    // Only appPath exists until a test changes this set; the other paths used resolve to nothing.
    m_icons->source.existing = {appPath};
}

void tst_AppIcon::cleanup()
{
    m_icons.reset();
}

void tst_AppIcon::placeholderWhereNothingIs_data()
{
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<int>("existenceChecks");
    QTest::addRow("no path") << std::optional<QString>() << 0;
    // A missing path needs no existence check, while a path that names nothing costs exactly one.
    QTest::addRow("nothing at the path") << std::optional(u"/Applications/Gone.app"_s) << 1;
}

void tst_AppIcon::placeholderWhereNothingIs()
{
    QFETCH(std::optional<QString>, path);
    QFETCH(int, existenceChecks);
    AppIcon icon(path);
    QVERIFY(icon.showsPlaceholder());
    QCOMPARE(m_icons->source.existenceChecks.size(), existenceChecks);
    QVERIFY(m_icons->source.iconRequests.isEmpty());
    // A path that does not exist is never fetched, so it leaves no cache entry behind.
    QCOMPARE(m_icons->cache.size(), 0);

    // "app.dashed" in the secondary colour, nothing of an icon.
    const QImage image = rendered(icon);
    QCOMPARE(pixelsOf(image, m_icons->source.colour), 0);
    // The expected image is the placeholder symbol painted straight onto the same 44 by 44 white
    // ground, so the rendered icon must match it pixel for pixel.
    QImage symbol(44, 44, QImage::Format_ARGB32);
    symbol.fill(Qt::white);
    {
        QPainter painter(&symbol);
        Symbols::paint(painter, QRectF(0, 0, 44, 44), u"app.dashed"_s, Style::color(StyleColor::Secondary));
    }
    QCOMPARE(image, symbol);
}

void tst_AppIcon::existingPathAsksTheSourceOnce()
{
    AppIcon first(appPath);
    AppIcon second(appPath);
    // The first icon has already evaluated in its constructor; refresh re-checks existence but
    // still finds the cached icon, so the source sees one request for both icons.
    first.refresh();
    QVERIFY(!first.showsPlaceholder());
    QVERIFY(!second.showsPlaceholder());
    QCOMPARE(m_icons->source.iconRequests, QStringList{appPath});
    QCOMPARE(m_icons->cache.size(), 1);
    // Equal cache keys show that both widgets hold the same cached image rather than two fetched
    // copies.
    QCOMPARE(first.icon()->cacheKey(), second.icon()->cacheKey());

    // The icon fills the frame.
    const QImage image = rendered(second);
    QCOMPARE(image.pixelColor(22, 22), m_icons->source.colour);
    // The corner pixel also carries the icon colour, so a square icon is drawn with no margin
    // inside the frame.
    QCOMPARE(image.pixelColor(0, 0), m_icons->source.colour);
}

void tst_AppIcon::everyPathTextIsItsOwnEntry()
{
    // Path text is used as the key without normalising it, so a trailing slash makes a second
    // request and a second cache entry.
    const QString withSlash = appPath + u'/';
    m_icons->source.existing.insert(withSlash);
    AppIcon plain(appPath);
    AppIcon slashed(withSlash);
    QCOMPARE(m_icons->source.iconRequests, (QStringList{appPath, withSlash}));
    QCOMPARE(m_icons->cache.size(), 2);
}

void tst_AppIcon::existenceIsTestedOnEveryEvaluation()
{
    AppIcon icon(appPath);
    icon.refresh();
    icon.setPath(appPath);
    icon.refresh();
    // Four checks: the constructor, the first refresh, setPath (even to the same path) and the
    // second refresh each test existence, while the icon itself is fetched once.
    QCOMPARE(m_icons->source.existenceChecks, QStringList(4, appPath));
    QCOMPARE(m_icons->source.iconRequests.size(), 1);
}

void tst_AppIcon::goneAppShowsPlaceholderAndComesBackFromTheCache()
{
    AppIcon icon(appPath);
    QVERIFY(!icon.showsPlaceholder());

    // Removing the path from the fake source makes the next evaluation find nothing.
    m_icons->source.existing.remove(appPath);
    icon.refresh();
    QVERIFY(icon.showsPlaceholder());
    QCOMPARE(pixelsOf(rendered(icon), m_icons->source.colour), 0);
    // The cached icon stays while the app is gone, so when it returns, refresh shows it again with
    // no second request.
    QCOMPARE(m_icons->cache.size(), 1);

    m_icons->source.existing.insert(appPath);
    icon.refresh();
    QVERIFY(!icon.showsPlaceholder());
    QCOMPARE(m_icons->source.iconRequests.size(), 1);
}

void tst_AppIcon::deferredIconEvaluatesWhenDrawnOrAsked()
{
    // Not drawn: setting the path and refreshing fetch nothing.
    AppIcon drawn;
    // Deferral is set before the path, so neither setPath nor refresh evaluates until the icon is
    // drawn or asked about.
    drawn.deferUntilDrawn();
    const qsizetype checksBefore = m_icons->source.existenceChecks.size();
    drawn.setPath(appPath);
    drawn.refresh();
    QCOMPARE(m_icons->source.existenceChecks.size(), checksBefore);
    QVERIFY(m_icons->source.iconRequests.isEmpty());

    // Drawing fetches it and shows it, as an icon evaluated at once does.
    QCOMPARE(rendered(drawn).pixelColor(22, 22), m_icons->source.colour);
    QCOMPARE(m_icons->source.iconRequests, QStringList{appPath});

    // Once drawn, a refresh evaluates at once again: the app going shows the placeholder.
    m_icons->source.existing.remove(appPath);
    const qsizetype checksDrawn = m_icons->source.existenceChecks.size();
    drawn.refresh();
    // After the first draw the icon no longer defers: this refresh checks existence at once, one
    // more check than before.
    QCOMPARE(m_icons->source.existenceChecks.size(), checksDrawn + 1);
    QVERIFY(drawn.showsPlaceholder());
    QCOMPARE(pixelsOf(rendered(drawn), m_icons->source.colour), 0);

    // Asking about an icon not yet drawn evaluates it too, with what holds now.
    AppIcon asked;
    asked.deferUntilDrawn();
    asked.setPath(appPath);
    // showsPlaceholder evaluates an undrawn deferred icon on the spot; appPath was removed above,
    // so it finds nothing.
    QVERIFY(asked.showsPlaceholder());
    m_icons->source.existing.insert(appPath);
    asked.refresh();
    QVERIFY(!asked.showsPlaceholder());
    // The icon shown is the very one stored in the cache from the earlier draw.
    QCOMPARE(asked.icon()->cacheKey(), m_icons->cache.icon(appPath)->cacheKey());
}

void tst_AppIcon::iconIsScaledToFitKeepingItsShape()
{
    // A wide 16 by 8 image in a 44 by 44 frame: scaled up to 44 by 22, centred.
    m_icons->source.iconSize = QSize(16, 8);
    // The scale is 44 / 16 = 2.75, giving 44 by 22; centred, the icon covers rows 11 to 32, so
    // rows 5 and 39 stay white while columns 1 and 42 on row 22 are icon.
    AppIcon icon(appPath);
    const QImage image = rendered(icon);
    QCOMPARE(image.pixelColor(1, 22), m_icons->source.colour);
    QCOMPARE(image.pixelColor(42, 22), m_icons->source.colour);
    QCOMPARE(image.pixelColor(22, 5), QColor(Qt::white));
    QCOMPARE(image.pixelColor(22, 39), QColor(Qt::white));
}

void tst_AppIcon::hiddenFromAccessibility()
{
    AppIcon withIcon(appPath);
    // std::nullopt builds an icon with no path, the placeholder case.
    AppIcon placeholder(std::nullopt);
    QVERIFY(Accessibility::isHidden(&withIcon));
    QVERIFY(Accessibility::isHidden(&placeholder));
}

void tst_AppIcon::withoutACacheEveryIconIsThePlaceholder()
{
    // Destroying the fakes removes their cache, and with it the current cache.
    m_icons.reset();
    QVERIFY(!AppIconCache::current());
    AppIcon icon(appPath);
    QVERIFY(icon.showsPlaceholder());
}

void tst_AppIcon::cachesNest()
{
    QCOMPARE(AppIconCache::current(), &m_icons->cache);
    FakeFileIconSource other;
    other.existing = {appPath};
    {
        // Constructing a cache makes it current; destroying it at the end of this block makes the
        // outer cache current again.
        AppIconCache inner(other);
        QCOMPARE(AppIconCache::current(), &inner);
        AppIcon icon(appPath);
        // The icon asks only the innermost cache's source; the outer source records nothing.
        QCOMPARE(other.iconRequests, QStringList{appPath});
        QVERIFY(m_icons->source.iconRequests.isEmpty());
    }
    QCOMPARE(AppIconCache::current(), &m_icons->cache);
}

void tst_AppIcon::permissionIconName_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("symbol");
    // Service names paired with the symbol name permissionIconName returns; several services share
    // one symbol, such as the three contact services.
    const QList<std::pair<QString, QString>> table{
        {u"kTCCServiceCamera"_s, u"camera"_s},
        {u"kTCCServiceMicrophone"_s, u"mic"_s},
        {u"kTCCServiceScreenCapture"_s, u"rectangle.on.rectangle"_s},
        {u"kTCCServiceAccessibility"_s, u"accessibility"_s},
        {u"kTCCServiceListenEvent"_s, u"keyboard"_s},
        {u"kTCCServiceAppleEvents"_s, u"gearshape.2"_s},
        {u"kTCCServiceSystemPolicyAllFiles"_s, u"externaldrive"_s},
        {u"kTCCServiceSystemPolicyDocumentsFolder"_s, u"folder"_s},
        {u"kTCCServiceSystemPolicyDesktopFolder"_s, u"menubar.dock.rectangle"_s},
        {u"kTCCServiceSystemPolicyDownloadsFolder"_s, u"arrow.down.circle"_s},
        {u"kTCCServiceSystemPolicyNetworkVolumes"_s, u"network"_s},
        {u"kTCCServiceSystemPolicyRemovableVolumes"_s, u"externaldrive.badge.plus"_s},
        {u"kTCCServicePhotos"_s, u"photo"_s},
        {u"kTCCServiceAddressBook"_s, u"person.crop.circle"_s},
        {u"kTCCServiceCalendar"_s, u"calendar"_s},
        {u"kTCCServiceReminders"_s, u"checklist"_s},
        {u"kTCCServiceLocation"_s, u"location"_s},
        {u"kTCCServiceSystemPolicyAppData"_s, u"shippingbox"_s},
        {u"kTCCServiceSystemPolicyAppBundles"_s, u"app.badge"_s},
        {u"kTCCServiceAudioCapture"_s, u"speaker.wave.2"_s},
        {u"kTCCServiceRemoteDesktop"_s, u"display"_s},
        {u"kTCCServicePasteboard"_s, u"doc.on.clipboard"_s},
        {u"kTCCServiceContactsFull"_s, u"person.crop.circle"_s},
        {u"kTCCServiceContactsLimited"_s, u"person.crop.circle"_s},
        {u"kTCCServiceFinancialData"_s, u"creditcard"_s},
        {u"kTCCServiceSiri"_s, u"waveform"_s},
        {u"kTCCServiceFileProviderDomain"_s, u"folder.badge.gearshape"_s},
        {u"kTCCServiceFileProviderPresence"_s, u"folder.badge.gearshape"_s},
        {u"kTCCServiceSystemPolicyDeveloperFiles"_s, u"hammer"_s},
        {u"kTCCServiceVirtualMachineNetworking"_s, u"network"_s},
        {u"kTCCServicePhotosAdd"_s, u"photo.badge.plus"_s},
    };
    // Fixes the row count, so adding or dropping a pair shows up as a failure here.
    QCOMPARE(table.size(), 31);
    for (const auto &[service, symbol] : table)
        QTest::addRow("%s", qPrintable(service)) << service << symbol;
    // Every name not in the table, including non-TCC names, names that differ only in case, and
    // the empty string, falls back to "lock.shield".
    QTest::addRow("not in the table") << u"kTCCServicePostEvent"_s << u"lock.shield"_s;
    QTest::addRow("notifications") << u"Notifications"_s << u"lock.shield"_s;
    QTest::addRow("case differs") << u"kTCCServicecamera"_s << u"lock.shield"_s;
    QTest::addRow("empty") << QString() << u"lock.shield"_s;
}

void tst_AppIcon::permissionIconName()
{
    QFETCH(QString, service);
    QFETCH(QString, symbol);
    QCOMPARE(::permissionIconName(service), symbol);
    // Every returned name, including the fallback, must be one Symbols can draw.
    QVERIFY(Symbols::isMapped(symbol));
}

TESSIVO_VIEWS_TEST_MAIN(tst_AppIcon)
#include "tst_AppIcon.moc"
