// The fully trusted apps of the advanced settings and the picker that adds them, in the window, with the
// settings in the store the application keeps them in.

#include "model/AppModel.h"
#include "platform/UserDefaults.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/FocusRing.h"
#include "views/components/FormSection.h"
#include "views/components/PopoverFrame.h"
#include "views/components/VisibleTexts.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/support/FakeFileIconSource.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"
#include "views/trusted/FullyTrustAppPicker.h"
#include "views/trusted/FullyTrustedSection.h"

#include "TrustScene.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const auto microphone = u"kTCCServiceMicrophone"_s;

// Offered: Notion, Slack, Zoom Meet. Never offered: a system app, a command-line tool, a deleted bundle.
const QList<TrustApp> apps{
    {u"Zoom Meet"_s, u"us.zoom.xos"_s, u"/Applications/zoom.us.app"_s},
    {u"Slack"_s, u"com.tinyspeck.slackmacgap"_s, u"/Applications/Slack.app"_s},
    {u"Notion"_s, u"notion.id"_s, u"/Users/tester/Applications/Notion.app"_s},
    {u"Safari"_s, u"com.apple.Safari"_s, u"/System/Applications/Safari.app"_s},
    {u"helper"_s, u"/usr/local/bin/helper"_s, u"/usr/local/bin/helper"_s},
    {u"Ghost"_s, u"com.example.ghost"_s, u"/Applications/Ghost.app"_s, false},
};

const TrustApp &app(const QString &name)
{
    for (const TrustApp &candidate : apps) {
        if (candidate.name == name)
            return candidate;
    }
    qFatal("no such app");
}

ScanResult scanOfApps()
{
    QList<Grant> grants;
    for (const TrustApp &candidate : apps)
        grants.append(grantOf(candidate));
    return scanOf(grants);
}

/// The trust scene of these apps, with the advanced sheet and its fully trusted section.
struct Scene : TrustScene
{
    explicit Scene(const std::function<void(ModelFixture &)> &prepare = {}) : TrustScene(apps, prepare) {}

    QPointer<AdvancedSettingsView> sheet;

    /// Shows `scan`, then the Settings page with its advanced sheet.
    [[nodiscard]] bool openSheet(const ScanResult &scan = scanOfApps())
    {
        if (!show(scan))
            return false;
        sheet = openAdvanced();
        return sheet != nullptr;
    }
    [[nodiscard]] FullyTrustedSection *section() const
    {
        return sheet ? sheet->findChild<FullyTrustedSection *>() : nullptr;
    }
    /// Opens the picker through "Add an app…".
    [[nodiscard]] FullyTrustAppPicker *openPicker() const
    {
        if (!section() || !ViewDriver::clickInView(section()->addButton()))
            return nullptr;
        if (!QTest::qWaitFor([this] { return section()->picker() && section()->picker()->isVisible(); }))
            return nullptr;
        return section()->picker();
    }
    [[nodiscard]] QStringList storedTrustedAppKeys() const { return storedTrustedApps().keys(); }
};

QStringList rowNames(const FullyTrustAppPicker *picker)
{
    QStringList names;
    for (FullyTrustCandidateRow *row : picker->rows())
        names.append(row->name());
    return names;
}

QStringList listedNames(const FullyTrustedSection *section)
{
    QStringList names;
    for (const QString &key : section->listedKeys())
        names.append(section->appLabel(key)->name());
    return names;
}

/// Empties the search as a user does: everything selected, then deleted.
void clearSearch(FullyTrustAppPicker *picker)
{
    QTest::keyClick(picker->searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(picker->searchField(), Qt::Key_Backspace);
}

FullyTrustCandidateRow *rowNamed(const FullyTrustAppPicker *picker, const QString &name)
{
    for (FullyTrustCandidateRow *row : picker->rows()) {
        if (row->name() == name)
            return row;
    }
    return nullptr;
}

/// Presses `key` as the keyboard gives it: to the popover while one is open, else to the sheet in front.
void press(int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *window = QApplication::activePopupWidget();
    if (!window)
        window = QApplication::activeModalWidget();
    QVERIFY(window);
    QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
}

/// Types `text` (plain letters) key by key into whatever has the keyboard's focus.
void typeKeys(const QString &text)
{
    for (const QChar character : text)
        QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), character.toLatin1());
}

/// The focused control, and whether the keyboard's ring is drawn round it.
QString focusedName(const FullyTrustAppPicker *picker)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus == picker->searchField())
        return u"search"_s;
    const auto *row = qobject_cast<const FullyTrustCandidateRow *>(focus);
    return row ? row->name() : u"elsewhere"_s;
}

/// Opens the picker by keys alone: Tab to "Add an app…", then Space. The picker with its search focused, or
/// null.
FullyTrustAppPicker *openPickerByKeys(const Scene &scene)
{
    QPushButton *add = scene.section()->addButton();
    for (int presses = 0; presses < 10 && !add->hasFocus(); ++presses)
        press(Qt::Key_Tab);
    if (!add->hasFocus())
        return nullptr;
    press(Qt::Key_Space);
    if (!QTest::qWaitFor(
            [&scene] { return scene.section()->picker() && scene.section()->picker()->isVisible(); }))
        return nullptr;
    FullyTrustAppPicker *picker = scene.section()->picker();
    return QTest::qWaitFor([picker] { return focusedName(picker) == u"search"; }) ? picker : nullptr;
}

} // namespace

class tst_FullyTrustedSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionSitsBetweenActionsAndReset();
    void pickerOffersDownloadedAppsByName();
    void addingAnAppKeepsThePickerOpenAndStoresBothLists();
    void clickOnAStaleRowKeepsTheAppFullyTrusted();
    void searchMatchesNamesIgnoringCase_data();
    void searchMatchesNamesIgnoringCase();
    void withoutCandidatesThePickerSaysSo();
    void removeTakesTheAppOutAndStoresTheShorterList();
    void reopenedPickerStartsWithAnEmptySearch();
    void keyboardAloneWalksThePickerAndAdds();
    void escapeEmptiesTheSearchThenClosesThePicker();
    void appUnknownToTheScanShowsItsKey();
    void iconComesFromAGrantedGrantWhenTheGroupHasNoPath();
    void rowsAreSortedByNameIgnoringCase();
    void refreshWritesNothing();
};

void tst_FullyTrustedSection::sectionSitsBetweenActionsAndReset()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    QStringList headers;
    for (FormSection *section : scene.sheet->findChildren<FormSection *>())
        headers << section->header();
    QCOMPARE(headers, (QStringList{u"Actions"_s, u"Fully trusted apps"_s, u"Reset"_s}));

    // With no fully trusted app: the caption and the add button only.
    FullyTrustedSection *section = scene.section();
    QCOMPARE(section->rowCount(), 2);
    const QStringList texts = VisibleTexts::texts(section);
    QCOMPARE(texts, (QStringList{u"Fully trusted apps"_s,
                                 u"Fully trusted apps stay trusted and never trigger permission notifications, "
                                 u"even when they gain new permissions. Add or remove them only here."_s,
                                 u"Add an app…"_s}));
    QVERIFY(!section->showPicker());
}

void tst_FullyTrustedSection::pickerOffersDownloadedAppsByName()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    scene.model().makeFullyTrusted(app(u"Notion"_s).id);
    scene.refresh();
    FullyTrustAppPicker *picker = scene.openPicker();
    QVERIFY(picker);
    QVERIFY(scene.section()->showPicker());
    QCOMPARE(picker->window()->size(), QSize(320, 360));
    QCOMPARE(picker->searchField()->placeholderText(), u"Search apps"_s);
    QCOMPARE(Accessibility::label(picker->searchField()), u"Search apps to fully trust"_s);
    QCOMPARE(rowNames(picker), (QStringList{u"Slack"_s, u"Zoom Meet"_s}));
    FullyTrustCandidateRow *zoom = rowNamed(picker, u"Zoom Meet"_s);
    QCOMPARE(Accessibility::label(zoom), u"Zoom Meet"_s);
    QCOMPARE(zoom->icon()->path(), app(u"Zoom Meet"_s).path);
    QVERIFY(!zoom->icon()->showsPlaceholder());
}

void tst_FullyTrustedSection::addingAnAppKeepsThePickerOpenAndStoresBothLists()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    const TrustApp &slack = app(u"Slack"_s);
    scene.model().toggleTrust(slack.id);
    QCOMPARE(scene.storedTrustedAppKeys(), QStringList{slack.id});
    FullyTrustAppPicker *picker = scene.openPicker();
    QVERIFY(picker);
    ViewDriver::type(picker->searchField(), u"a"_s);
    QCOMPARE(rowNames(picker), (QStringList{u"Slack"_s}));

    QVERIFY(ViewDriver::click(rowNamed(picker, u"Slack"_s)));
    QTRY_COMPARE(rowNames(picker), QStringList());
    QCOMPARE(picker->emptyText()->text(), u"No matches."_s);
    // The popover stays open with the search as typed; the section behind it lists the app.
    QVERIFY(picker->isVisible());
    QVERIFY(scene.section()->showPicker());
    QCOMPARE(picker->searchField()->text(), u"a"_s);
    QCOMPARE(listedNames(scene.section()), QStringList{u"Slack"_s});
    QCOMPARE(scene.storedFullyTrusted(), QStringList{slack.id});
    QCOMPARE(scene.storedTrustedAppKeys(), QStringList());
    QVERIFY(scene.model().trustedApps().isEmpty());
    QVERIFY(scene.model().isTrusted(slack.id));

    // A second app goes to its sorted place.
    clearSearch(picker);
    ViewDriver::type(picker->searchField(), u"o"_s);
    QCOMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Zoom Meet"_s}));
    QVERIFY(ViewDriver::click(rowNamed(picker, u"Notion"_s)));
    QTRY_COMPARE(rowNames(picker), QStringList{u"Zoom Meet"_s});
    QCOMPARE(listedNames(scene.section()), (QStringList{u"Notion"_s, u"Slack"_s}));
    const QStringList stored = scene.storedFullyTrusted();
    QCOMPARE(QSet<QString>(stored.cbegin(), stored.cend()),
             (QSet<QString>{app(u"Notion"_s).id, slack.id}));
}

void tst_FullyTrustedSection::clickOnAStaleRowKeepsTheAppFullyTrusted()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    FullyTrustAppPicker *picker = scene.openPicker();
    QVERIFY(picker);
    const TrustApp &slack = app(u"Slack"_s);
    FullyTrustCandidateRow *row = rowNamed(picker, u"Slack"_s);
    // Made fully trusted elsewhere; the picker has not been drawn again yet, and the row takes a click.
    scene.model().makeFullyTrusted(slack.id);
    row->click();
    QVERIFY(scene.model().fullyTrustedAppKeys().contains(slack.id));
    QTRY_COMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Zoom Meet"_s}));
    QCOMPARE(listedNames(scene.section()), QStringList{u"Slack"_s});
    QCOMPARE(scene.storedFullyTrusted(), QStringList{slack.id});
}

void tst_FullyTrustedSection::searchMatchesNamesIgnoringCase_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("nothing typed") << QString() << QStringList{u"Notion"_s, u"Slack"_s, u"Zoom Meet"_s};
    QTest::addRow("other letter case") << u"ZOOM"_s << QStringList{u"Zoom Meet"_s};
    QTest::addRow("inside the name") << u"o"_s << QStringList{u"Notion"_s, u"Zoom Meet"_s};
    QTest::addRow("bundle identifier") << u"us.zoom"_s << QStringList();
    QTest::addRow("path") << u"Applications"_s << QStringList();
    QTest::addRow("not trimmed") << u" zoom"_s << QStringList();
    QTest::addRow("a blank inside") << u"m m"_s << QStringList{u"Zoom Meet"_s};
}

void tst_FullyTrustedSection::searchMatchesNamesIgnoringCase()
{
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    Scene scene;
    QVERIFY(scene.openSheet());
    FullyTrustAppPicker *picker = scene.openPicker();
    QVERIFY(picker);
    ViewDriver::type(picker->searchField(), search);
    QCOMPARE(picker->searchField()->text(), search);
    QCOMPARE(rowNames(picker), names);
    if (names.isEmpty()) {
        QVERIFY(picker->emptyText() && picker->emptyText()->isVisible());
        QCOMPARE(picker->emptyText()->text(), u"No matches."_s);
    } else {
        QVERIFY(!picker->emptyText());
    }
}

void tst_FullyTrustedSection::withoutCandidatesThePickerSaysSo()
{
    Scene scene;
    QVERIFY(scene.openSheet(scanOf({grantOf(app(u"Safari"_s)), grantOf(app(u"Ghost"_s))})));
    FullyTrustAppPicker *picker = scene.openPicker();
    QVERIFY(picker);
    QVERIFY(picker->emptyText());
    QCOMPARE(picker->emptyText()->text(), u"No downloaded apps with permissions."_s);
    QVERIFY(picker->emptyText()->height() >= 90);
    ViewDriver::type(picker->searchField(), u"x"_s);
    QCOMPARE(picker->emptyText()->text(), u"No matches."_s);

    // A scan that finishes while the picker is open changes what it offers.
    clearSearch(picker);
    scene.model().applyScan(scanOfApps());
    scene.refresh();
    QCOMPARE(picker->searchField()->text(), QString());
    QCOMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Slack"_s, u"Zoom Meet"_s}));
}

void tst_FullyTrustedSection::removeTakesTheAppOutAndStoresTheShorterList()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    const TrustApp &slack = app(u"Slack"_s);
    const TrustApp &zoom = app(u"Zoom Meet"_s);
    scene.model().makeFullyTrusted(slack.id);
    scene.model().makeFullyTrusted(zoom.id);
    scene.refresh();
    QCOMPARE(listedNames(scene.section()), (QStringList{u"Slack"_s, u"Zoom Meet"_s}));
    QCOMPARE(scene.section()->rowCount(), 4);
    QCOMPARE(scene.storedFullyTrusted().size(), 2);

    QVERIFY(ViewDriver::clickInView(scene.section()->removeButton(slack.id)));
    QTRY_COMPARE(listedNames(scene.section()), QStringList{u"Zoom Meet"_s});
    QCOMPARE(scene.section()->rowCount(), 3);
    QCOMPARE(scene.storedFullyTrusted(), QStringList{zoom.id});
    QVERIFY(!scene.model().isTrusted(slack.id));

    QVERIFY(ViewDriver::clickInView(scene.section()->removeButton(zoom.id)));
    QTRY_COMPARE(listedNames(scene.section()), QStringList());
    QCOMPARE(scene.section()->rowCount(), 2);
    QVERIFY(scene.storedFullyTrusted().isEmpty());
}

void tst_FullyTrustedSection::reopenedPickerStartsWithAnEmptySearch()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    FullyTrustAppPicker *picker = scene.openPicker();
    QVERIFY(picker);
    ViewDriver::type(picker->searchField(), u"zo"_s);
    QCOMPARE(rowNames(picker), QStringList{u"Zoom Meet"_s});
    // A click elsewhere in the sheet closes it with its search; the sheet stays.
    QWidget *elsewhere = scene.sheet->findChild<FormSection *>();
    QTest::mouseClick(scene.sheet->windowHandle(), Qt::LeftButton, {},
                      elsewhere->mapTo(scene.sheet, QPoint(2, 2)));
    QTRY_VERIFY(!scene.section()->picker());
    QVERIFY(!scene.section()->showPicker());
    QVERIFY(scene.sheet && scene.sheet->isVisible());

    picker = scene.openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->searchField()->text(), QString());
    QCOMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Slack"_s, u"Zoom Meet"_s}));
}

void tst_FullyTrustedSection::keyboardAloneWalksThePickerAndAdds()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    FullyTrustAppPicker *picker = openPickerByKeys(scene);
    QVERIFY(picker);

    // Return with more than one app listed adds none of them.
    typeKeys(u"o"_s);
    QCOMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Zoom Meet"_s}));
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(scene.storedFullyTrusted(), QStringList());

    // Rows made again by a wider search come after the kept one; Tab still goes down the list as shown,
    // each row ringed.
    press(Qt::Key_Backspace);
    typeKeys(u"zoom"_s);
    QCOMPARE(rowNames(picker), QStringList{u"Zoom Meet"_s});
    for (int count = 0; count < 4; ++count)
        press(Qt::Key_Backspace);
    QCOMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Slack"_s, u"Zoom Meet"_s}));
    const QStringList walk{u"Notion"_s, u"Slack"_s, u"Zoom Meet"_s, u"search"_s, u"Notion"_s};
    for (const QString &expected : walk) {
        press(Qt::Key_Tab);
        QCOMPARE(focusedName(picker), expected);
        // The search's ring goes round its magnifier too.
        QTRY_VERIFY(FocusRing::shownAround() == QApplication::focusWidget() ||
                    (expected == u"search" && FocusRing::shownAround()->isAncestorOf(picker->searchField())));
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(picker), u"search"_s);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(picker), u"Slack"_s);

    // Return on a row adds its app; the row leaves and the focus goes back to the search, ringed.
    press(Qt::Key_Return);
    QTRY_COMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Zoom Meet"_s}));
    QCOMPARE(scene.storedFullyTrusted(), QStringList{app(u"Slack"_s).id});
    QTRY_COMPARE(focusedName(picker), u"search"_s);
    QTRY_VERIFY(FocusRing::shownAround() && FocusRing::shownAround()->isAncestorOf(picker->searchField()));

    // Return in the search adds the one app it lists, and empties the search for the next one: the apps
    // left are listed, not "No matches.".
    typeKeys(u"zo"_s);
    QCOMPARE(rowNames(picker), QStringList{u"Zoom Meet"_s});
    press(Qt::Key_Return);
    QTRY_COMPARE(rowNames(picker), QStringList{u"Notion"_s});
    QCOMPARE(picker->searchField()->text(), QString());
    QVERIFY(!picker->emptyText());
    const QStringList stored = scene.storedFullyTrusted();
    QCOMPARE(QSet<QString>(stored.cbegin(), stored.cend()),
             (QSet<QString>{app(u"Slack"_s).id, app(u"Zoom Meet"_s).id}));
    QVERIFY(picker->isVisible());
    QCOMPARE(focusedName(picker), u"search"_s);
}

void tst_FullyTrustedSection::escapeEmptiesTheSearchThenClosesThePicker()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    FullyTrustAppPicker *picker = openPickerByKeys(scene);
    QVERIFY(picker);
    typeKeys(u"zo"_s);
    QCOMPARE(rowNames(picker), QStringList{u"Zoom Meet"_s});

    // The first Escape empties the search, as in every search of the window: every app is listed again,
    // and the picker, its sheet and the focus stay.
    press(Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(scene.section()->showPicker());
    QCOMPARE(scene.section()->picker(), picker);
    QCOMPARE(picker->searchField()->text(), QString());
    QCOMPARE(rowNames(picker), (QStringList{u"Notion"_s, u"Slack"_s, u"Zoom Meet"_s}));
    QCOMPARE(focusedName(picker), u"search"_s);
    QCOMPARE(ViewDriver::activeModal(), scene.sheet.data());

    // The next closes the picker and leaves the sheet, its focus back on "Add an app…"; the one after
    // closes the sheet.
    press(Qt::Key_Escape);
    QTRY_VERIFY(!scene.section()->showPicker());
    QCOMPARE(ViewDriver::activeModal(), scene.sheet.data());
    QTRY_VERIFY(scene.section()->addButton()->hasFocus());
    QCOMPARE(scene.storedFullyTrusted(), QStringList());
    press(Qt::Key_Escape);
    QTRY_VERIFY(!scene.sheet || !scene.sheet->isVisible());
}

void tst_FullyTrustedSection::appUnknownToTheScanShowsItsKey()
{
    const auto gone = u"com.example.uninstalled"_s;
    // Stored by an earlier run; the app has left the scan since.
    Scene scene([&gone](ModelFixture &fixture) {
        userDefaultsFor(fixture.root.root())->setValue(AppModel::fullyTrustedAppsKey(), QStringList{gone});
    });
    QVERIFY(scene.openSheet());
    FullyTrustedAppLabel *label = scene.section()->appLabel(gone);
    QVERIFY(label);
    QCOMPARE(label->name(), gone);
    QCOMPARE(Accessibility::label(label), gone);
    QCOMPARE(Accessibility::value(label), gone);
    QCOMPARE(VisibleTexts::texts(label), (QStringList{gone, gone}));
    QCOMPARE(label->icon()->path(), std::nullopt);
    QVERIFY(label->icon()->showsPlaceholder());
}

void tst_FullyTrustedSection::iconComesFromAGrantedGrantWhenTheGroupHasNoPath()
{
    const TrustApp pathless{u"Pathless"_s, u"com.example.pathless"_s, u"/Applications/Pathless.app"_s};
    Scene scene([&pathless](ModelFixture &fixture) { fixture.root.makeApp(pathless.path, pathless.id); });
    // The group takes its path from its first grant, which has none; a granted one carries it.
    Grant first = grantOf(pathless, microphone, u"denied"_s);
    first.app.path.reset();
    QVERIFY(scene.openSheet(scanOf({first, grantOf(pathless)})));
    scene.model().makeFullyTrusted(pathless.id);
    scene.refresh();
    FullyTrustedAppLabel *label = scene.section()->appLabel(pathless.id);
    QVERIFY(label);
    QCOMPARE(label->name(), u"Pathless"_s);
    QCOMPARE(label->icon()->path(), pathless.path);
    QVERIFY(!label->icon()->showsPlaceholder());
}

void tst_FullyTrustedSection::rowsAreSortedByNameIgnoringCase()
{
    const QList<TrustApp> named{{u"beta"_s, u"a.beta"_s, u"/Applications/beta.app"_s},
                           {u"Gamma"_s, u"b.gamma"_s, u"/Applications/Gamma.app"_s},
                           {u"Alpha"_s, u"c.alpha"_s, u"/Applications/Alpha.app"_s}};
    Scene scene;
    QList<Grant> grants;
    for (const TrustApp &candidate : named)
        grants.append(grantOf(candidate));
    QVERIFY(scene.openSheet(scanOf(grants)));
    for (const TrustApp &candidate : named) {
        scene.model().makeFullyTrusted(candidate.id);
        scene.refresh();
    }
    QCOMPARE(listedNames(scene.section()), (QStringList{u"Alpha"_s, u"beta"_s, u"Gamma"_s}));
    // In the section's rows too, between the caption and the add button.
    FullyTrustedSection *section = scene.section();
    QCOMPARE(section->rowCount(), 5);
    for (int index = 0; index < 3; ++index)
        QVERIFY(section->rowAt(1 + index)->isAncestorOf(section->appLabel(section->listedKeys().at(index))));
    QVERIFY(section->rowAt(4)->isAncestorOf(section->addButton()));
}

void tst_FullyTrustedSection::refreshWritesNothing()
{
    Scene scene;
    QVERIFY(scene.openSheet());
    scene.model().makeFullyTrusted(app(u"Slack"_s).id);
    QVERIFY(scene.openPicker());
    scene.refresh();
    QSignalSpy changes(&scene.model(), &AppModel::changed);
    scene.refresh();
    QCOMPARE(changes.size(), 0);
}

TESSIVO_VIEWS_TEST_MAIN(tst_FullyTrustedSection)
#include "tst_FullyTrustedSection.moc"
