// The Apps page in the application's window on a fresh demo root, with the real signature checks and
// this machine's file icons: every demo app that holds a permission is listed with its own icon, and its
// detail shows its permissions, who signed it (read from its Mach-O signature) and its extensions.

#include "views/browse/AppDetailPane.h"
#include "views/browse/AppExtensionRow.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"
#include "views/browse/AppSignatureRow.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/components/AppIconCache.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SectionDisclosure.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "platform/desktop/DesktopFileIcons.h"

#include <QLabel>

using namespace Qt::StringLiterals;

// Every slot works on one DemoApplication built in initTestCase, so the long scan runs once for
// all of them. QtTest runs the slots in declaration order, and headerShowsEveryNameInFull puts the
// window back to 1280 by 900 for whatever comes after it.
class tst_AppsOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyAppIsListedWithItsIcon();
    void detailOfEveryApp_data();
    void detailOfEveryApp();
    void extensionsOpen();
    void headerShowsEveryNameInFull_data();
    void headerShowsEveryNameInFull();

private:
    // Both helpers return whichever pane the window shows at the moment. listPane() stays null
    // until the Apps view is up, so initTestCase polls it before any test calls through it.
    [[nodiscard]] AppListPane *listPane() const { return m_app->visible<AppListPane>(); }
    [[nodiscard]] AppDetailPane *detail() const { return m_app->visible<AppDetailPane>(); }
    // Returns false when no listed row has this display name, when the click fails, or when the
    // detail header never shows the name.
    [[nodiscard]] bool select(const QString &name);

    // Declared first, so it is destroyed last, after the application and icon objects built on its
    // files.
    DemoRoot m_root;
    std::unique_ptr<DemoApplication> m_app;
    std::unique_ptr<DesktopFileIcons> m_iconSource;
    // Built from a reference to *m_iconSource, so it must be destroyed first; the reverse order of
    // member destruction ensures that.
    std::unique_ptr<AppIconCache> m_icons;
};

void tst_AppsOnDemoRoot::initTestCase()
{
    // A failing QVERIFY here ends initTestCase, and QtTest then skips every test function.
    QVERIFY(m_root.make());
    m_app = std::make_unique<DemoApplication>(m_root.path, m_root.anchor);
    // The icons are read from the application's root, the same one its model scans.
    m_iconSource = std::make_unique<DesktopFileIcons>(m_app->root);
    m_icons = std::make_unique<AppIconCache>(*m_iconSource);
    // The flag is stored before start(), so it is already in place when the app begins.
    m_app->defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    m_app->start();
    AppModel &model = *m_app->model;
    // The extension inventory comes on its own, after the grants; the details list the apps' extensions.
    QVERIFY(QTest::qWaitFor(
        [&model] { return model.hasScanned() && model.hasScannedApps() && !model.isTakingExtensionInventory(); },
        120'000));
    // The view is switched only after both scans and the inventory are done. QTRY_VERIFY then
    // polls, with its default 5 s limit, until an AppListPane is shown.
    model.setIsFullView(true);
    model.setViewMode(SidebarItem::apps);
    QTRY_VERIFY(listPane());
    // The size the detail layout checks rely on; headerShowsEveryNameInFull returns to it after
    // its own sizes.
    m_app->window->resize(1280, 900);
}

void tst_AppsOnDemoRoot::cleanupTestCase()
{
    // The application goes first and the cache after it. The icon source and the root are
    // destroyed later, with the test object.
    m_app.reset();
    m_icons.reset();
}

bool tst_AppsOnDemoRoot::select(const QString &name)
{
    AppGroupList *list = listPane()->list();
    for (const AppGroupRow &row : list->rows()) {
        if (row.name != name)
            continue;
        // The row's position in keys() gives its model index. It is scrolled into view first, so
        // that rowRect gives a point inside the viewport.
        list->scrollTo(list->model()->index(int(list->keys().indexOf(row.key)), 0));
        // Lets the scroll settle and lay out before the row's rectangle is read.
        QCoreApplication::processEvents();
        if (!ViewDriver::click(list->viewport(), list->rowRect(row.key).center()))
            return false;
        // The first ElidedLabel in the detail is taken as its header, the same assumption
        // headerShowsEveryNameInFull makes. qWaitFor gives up after its default 5 s and returns
        // false.
        return QTest::qWaitFor([this, &name] {
            const QList<ElidedLabel *> labels = detail()->findChildren<ElidedLabel *>();
            return !labels.isEmpty() && labels.first()->text() == name;
        });
    }
    return false;
}

void tst_AppsOnDemoRoot::everyAppIsListedWithItsIcon()
{
    const QList<AppGroupRow> rows = listPane()->list()->rows();
    QStringList names;
    for (const AppGroupRow &row : rows)
        names.append(row.name);
    names.sort();
    // Sorted before the compare, so only the set of names is checked, not the list's order. There
    // are 16 names, matching the "16 apps" count label below.
    QCOMPARE(names,
             (QStringList{u"/usr/local/bin/nightly-backup"_s, u"/usr/local/bin/weatherd"_s, u"Clipstack"_s,
                          u"Driftwood Browser"_s, u"Framecast"_s, u"Hearthside Cards"_s, u"Keyvault"_s,
                          u"Loopback Synth"_s, u"Meetly"_s, u"Notewise"_s, u"Parley"_s, u"Photon Studio"_s,
                          u"Quillpad"_s, u"Shellbox"_s, u"Stratus Drive"_s, u"com.example.oldsync"_s}));
    // Every bundle that is there brings an icon; the gone app and the command-line tools draw the
    // placeholder.
    for (const AppGroupRow &row : rows) {
        // An icon is expected only for a path ending in ".app" that is not the gone app. For
        // example, /usr/local/bin/weatherd has no ".app" ending, so it must draw the placeholder.
        const bool bundle = row.path && row.path->endsWith(u".app"_s) && row.name != u"com.example.oldsync"_s;
        QVERIFY2(listPane()->list()->showsIcon(row.key) == bundle, qPrintable(row.name));
    }
    QCOMPARE(listPane()->countLabel()->text(), u"16 apps"_s);
}

void tst_AppsOnDemoRoot::detailOfEveryApp_data()
{
    QTest::addColumn<QString>("name");
    // The extension count goes with this: 0 expects the extensions box to be hidden.
    QTest::addColumn<QString>("signature"); // the signature row's title; empty: no row (no bundle there)
    QTest::addColumn<int>("extensions");
    QTest::addRow("Clipstack") << u"Clipstack"_s << u"Unsigned"_s << 0;
    QTest::addRow("Keyvault") << u"Keyvault"_s << u"Example Keyvault Inc."_s << 1;
    QTest::addRow("Shellbox") << u"Shellbox"_s << u"Shellbox Project Code Signing"_s << 0;
    QTest::addRow("Framecast") << u"Framecast"_s << u"Framecast Labs"_s << 0;
    QTest::addRow("Meetly") << u"Meetly"_s << u"Signature issue"_s << 0;
    QTest::addRow("Loopback Synth") << u"Loopback Synth"_s << u"Loopback Audio GmbH"_s << 1;
    QTest::addRow("Parley") << u"Parley"_s << u"Mac App Store"_s << 1;
    QTest::addRow("Driftwood Browser") << u"Driftwood Browser"_s << u"Driftwood Software Ltd"_s << 1;
    QTest::addRow("Quillpad") << u"Quillpad"_s << u"Unsigned"_s << 0;
    QTest::addRow("Notewise") << u"Notewise"_s << u"TestFlight Beta"_s << 1;
    QTest::addRow("Photon Studio") << u"Photon Studio"_s << u"Mac App Store"_s << 3;
    QTest::addRow("Stratus Drive") << u"Stratus Drive"_s << u"Stratus Cloud Storage"_s << 1;
    QTest::addRow("Hearthside Cards") << u"Hearthside Cards"_s << u"Mac App Store"_s << 0;
    // An empty signature expects no signature row at all, both for the gone app and for the tool
    // below.
    QTest::addRow("gone app") << u"com.example.oldsync"_s << QString() << 0;
    QTest::addRow("command-line tool") << u"/usr/local/bin/weatherd"_s << QString() << 0;
}

void tst_AppsOnDemoRoot::detailOfEveryApp()
{
    QFETCH(QString, name);
    QFETCH(QString, signature);
    QFETCH(int, extensions);
    QVERIFY(select(name));
    AppDetailPane *pane = detail();
    // Visibility is checked at once, but the title is polled, since a signature check may finish
    // after the selection.
    QCOMPARE(pane->signatureRow()->isVisible(), !signature.isEmpty());
    if (!signature.isEmpty())
        QTRY_COMPARE(pane->signatureRow()->titleLabel()->text(), signature);
    // Every listed app holds at least one granted permission, and each of its rows names one.
    QVERIFY(!pane->rows(AppDetailPane::Section::granted).isEmpty());
    for (PermissionLinkRow *row : pane->rows(AppDetailPane::Section::granted))
        QVERIFY(!row->grant().permission.isEmpty());
    // The column has room for every permission's name on one line ("Desktop Folder" included).
    for (const AppDetailPane::Section section :
         {AppDetailPane::Section::granted, AppDetailPane::Section::previouslyEnabled,
          AppDetailPane::Section::requested}) {
        for (PermissionLinkRow *row : pane->rows(section)) {
            const ElidedLabel *label = row->summary()->findChild<ElidedLabel *>();
            QVERIFY(label);
            // A single displayed line equal to the full name means the name is neither wrapped nor
            // elided. The height check then confirms the label is one line tall.
            QCOMPARE(label->displayedLines(), QStringList{row->grant().permission});
            QCOMPARE(label->height(), label->fontMetrics().height());
        }
    }
    QCOMPARE(pane->extensionsBox()->isVisible(), extensions > 0);
    if (extensions > 0)
        QCOMPARE(pane->extensionsDisclosure()->text(), u"Extensions (%1)"_s.arg(extensions));
}

void tst_AppsOnDemoRoot::extensionsOpen()
{
    QVERIFY(select(u"Photon Studio"_s));
    SectionDisclosure *disclosure = detail()->extensionsDisclosure();
    // Clicked only when collapsed, because clicking an expanded disclosure would close it again.
    if (!disclosure->isExpanded())
        QVERIFY(ViewDriver::clickInView(disclosure));
    QStringList kinds;
    for (AppExtensionRow *row : detail()->extensionRows()) {
        QVERIFY(row->isVisible());
        kinds.append(row->extension().typeLabel);
    }
    // Three kinds, matching the count of 3 given for Photon Studio in detailOfEveryApp_data, in
    // the order the rows are laid out.
    QCOMPARE(kinds, (QStringList{u"Photos Editing"_s, u"Quick Look"_s, u"Spotlight"_s}));
    // The screenshot is saved next to the test binary for inspection; the test passes if saving
    // succeeds.
    QVERIFY(m_app->window->grab().save(QCoreApplication::applicationDirPath() + u"/apps-on-demo-root.png"_s));
}

void tst_AppsOnDemoRoot::headerShowsEveryNameInFull_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addRow("1280 by 820") << QSize(1280, 820);
    QTest::addRow("1920 by 1200") << QSize(1920, 1200);
}

void tst_AppsOnDemoRoot::headerShowsEveryNameInFull()
{
    QFETCH(QSize, window);
    m_app->window->resize(window);
    // Polled, because the window system may apply the resize later.
    QTRY_COMPARE(m_app->window->size(), window);
    QStringList names;
    // The names are collected before any click, so selecting rows cannot change the list being
    // walked.
    for (const AppGroupRow &row : listPane()->list()->rows())
        names.append(row.name);
    for (const QString &name : std::as_const(names)) {
        QVERIFY2(select(name), qPrintable(name));
        ElidedLabel *header = detail()->findChildren<ElidedLabel *>().first();
        // displayedText equal to the full name means the header did not elide it at this window
        // size.
        QTRY_COMPARE(header->displayedText(), name);
    }
    // Restores the size set in initTestCase for any later test.
    m_app->window->resize(1280, 900);
}

TESSIVO_VIEWS_TEST_MAIN(tst_AppsOnDemoRoot)
#include "tst_AppsOnDemoRoot.moc"
