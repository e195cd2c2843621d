// The Permissions page in the window: the list with its risk sections and selection, the permission rows,
// the detail with its app rows, and where their clicks lead.

#include "BrowseScene.h"

#include "model/GrantGroups.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/AppListPane.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionDetailPane.h"
#include "views/browse/PermissionGroupRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/Accessibility.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RowTag.h"
#include "views/components/SearchField.h"
#include "views/components/SectionLabel.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString contacts = u"kTCCServiceAddressBook"_s;

/// A grant of `service` held by the app `name` in /Applications, with the catalogue's name and rank given.
Grant grantOf(const QString &name, const QString &service, const QString &permission, qint64 rank)
{
    Grant grant = appGrant(name, service, rank);
    grant.permission = permission;
    grant.explanation = permission + u" lets the app do things."_s;
    return grant;
}

Grant cameraOf(const QString &name)
{
    return grantOf(name, camera, u"Camera"_s, 70);
}

/// Beta's Camera grant as recorded for an app known only by its path.
Grant pathOnlyCamera()
{
    Grant grant = cameraOf(u"Beta"_s);
    grant.app.bundleIdentifier.reset();
    return grant;
}

/// A Camera grant of an app known by nothing: no name, no identifier, no path.
Grant unknownAppCamera()
{
    Grant grant = cameraOf(u"Nobody"_s);
    grant.app = AppIdentity{};
    return grant;
}

/// Alpha and Beta are installed; Gone is not.
const QStringList installedApps{u"Alpha"_s, u"Beta"_s};

/// The sample: two high-risk grants of one permission, two medium ones, one low, none unrecognized.
QList<Grant> sampleGrants()
{
    return {grantOf(u"Alpha"_s, accessibility, u"Accessibility"_s, 100),
            grantOf(u"Beta"_s, accessibility, u"Accessibility"_s, 100),
            cameraOf(u"Beta"_s),
            cameraOf(u"Alpha"_s),
            grantOf(u"Alpha"_s, microphone, u"Microphone"_s, 70),
            grantOf(u"Beta"_s, contacts, u"Contacts"_s, 40)};
}

struct Scene : ViewScene
{
    explicit Scene(bool appStoreMode = false)
        : ViewScene(true, [appStoreMode](ModelFixture &prepared) {
              prepared.edition.appStoreMode = appStoreMode;
              prepared.edition.extensionsEnabled = !appStoreMode;
              for (const QString &name : installedApps)
                  prepared.root.makeApp(u"/Applications/"_s + name + u".app"_s,
                                        u"com.example."_s + name.toLower());
          })
    {
    }

    [[nodiscard]] bool showPage(const QList<Grant> &grants, bool fullView = true) const
    {
        if (!show(scanOf(grants)))
            return false;
        open(SidebarItem::permissions, fullView);
        return list() && detail();
    }

    [[nodiscard]] PermissionListPane *list() const { return visible<PermissionListPane>(); }
    [[nodiscard]] PermissionDetailPane *detail() const { return visible<PermissionDetailPane>(); }

    /// The list line's text: a permission's name, a section title, "None".
    [[nodiscard]] QString lineText(QListWidgetItem *item) const
    {
        QWidget *shown = list()->list()->itemWidget(item);
        if (auto *row = qobject_cast<PermissionGroupRow *>(shown))
            return row->group().displayName;
        auto *label = qobject_cast<QLabel *>(shown);
        return label ? label->text() : QString();
    }

    /// The list as read: section titles and "None" as they stand, permission rows as "- <name>", the
    /// selected one "* <name>".
    [[nodiscard]] QStringList listLines() const
    {
        QStringList lines;
        QListWidget *widget = list()->list();
        for (int index = 0; index < widget->count(); ++index) {
            QListWidgetItem *item = widget->item(index);
            if (qobject_cast<PermissionGroupRow *>(widget->itemWidget(item)))
                lines.append((item->isSelected() ? u"* "_s : u"- "_s) + lineText(item));
            else
                lines.append(lineText(item));
        }
        return lines;
    }

    [[nodiscard]] QListWidgetItem *item(const QString &text) const
    {
        QListWidget *widget = list()->list();
        for (int index = 0; index < widget->count(); ++index) {
            if (lineText(widget->item(index)) == text)
                return widget->item(index);
        }
        return nullptr;
    }

    /// Clicks the list line `text` through the window.
    [[nodiscard]] bool clickLine(const QString &text, Qt::KeyboardModifiers modifiers = {}) const
    {
        QListWidgetItem *line = item(text);
        if (!line)
            return false;
        QListWidget *widget = list()->list();
        widget->scrollToItem(line);
        const QRect rect = widget->visualItemRect(line);
        return ViewDriver::click(widget->viewport(), rect.center(), Qt::LeftButton, modifiers);
    }

    [[nodiscard]] AppLinkRow *appRow(const QString &name) const
    {
        for (AppLinkRow *row : detail()->rows()) {
            if (row->grant().app.bestDisplayName() == name)
                return row;
        }
        return nullptr;
    }

    [[nodiscard]] QStringList appRowNames() const
    {
        QStringList names;
        for (AppLinkRow *row : detail()->rows())
            names.append(row->grant().app.bestDisplayName());
        return names;
    }

    void markRemoveSoon(const QList<Grant> &grants) const
    {
        AppModel::JournalEntries entries = model->journalEntries();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const Grant &grant : grants) {
            const QString key = grant.journalKey();
            entries.insert(key,
                           JournalEntry{key, QString(), JournalStatus::RemoveSoon, now, now, std::nullopt});
        }
        model->setJournalEntries(entries);
        refresh();
    }
};

QStringList tagTexts(const AppLinkRow *row)
{
    QStringList texts;
    for (const RowTag *tag : row->shownTags())
        texts.append(tag->spec().text);
    return texts;
}

} // namespace

class tst_PermissionsPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sections_data();
    void sections();
    void appStoreFooterOpensTheCoverageSheet();
    void titlesAndNoneCannotBeSelected();
    void arrowKeysSkipTitles();

    void selectionFallsBackToTheFirstListedPermission();
    void clickingARowSelectsItsPermission();
    void clearedSelectionShowsTheFirstRowAgain();
    void hideTrustedIsTheSharedSetting();
    void typingNarrowsTheListOnEveryKeystroke();
    void listRowMenuOffersOnlyPrivacySettings();

    void groupRowAccessibility_data();
    void groupRowAccessibility();
    void groupRowShowsReviewTagAndCount();

    void detailCountsTheAppsShown_data();
    void detailCountsTheAppsShown();
    void detailWithoutPermissions();
    void privacySettingsButtonOpensThePermissionsPane();

    void appRowTags_data();
    void appRowTags();
    void appRowIdentifierLine_data();
    void appRowIdentifierLine();
    void clickingAnAppRowOpensTheApp_data();
    void clickingAnAppRowOpensTheApp();
    void disableOnlyAsksForConfirmation();
    void removeInSettingsOpensSettingsWithoutNavigating();

    void refreshWritesNothingAndKeepsRows();
    void manyAppsBuildOnlyTheRowsInView();
};

void tst_PermissionsPage::sections_data()
{
    QTest::addColumn<QList<Grant>>("grants");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("lines");
    QTest::addRow("nothing granted, nothing searched")
        << QList<Grant>{} << QString()
        << QStringList{u"High risk"_s,  u"None"_s, u"Medium risk"_s,  u"None"_s,
                       u"Lower risk"_s, u"None"_s, u"Unrecognized"_s, u"None"_s};
    QTest::addRow("every band but one")
        << sampleGrants() << QString() << QStringList{u"High risk"_s,  u"* Accessibility"_s, u"Medium risk"_s,
                                                      u"- Camera"_s,   u"- Microphone"_s,    u"Lower risk"_s,
                                                      u"- Contacts"_s, u"Unrecognized"_s,    u"None"_s};
    QTest::addRow("a search leaves out the bands it empties")
        << sampleGrants() << u"cam"_s << QStringList{u"Medium risk"_s, u"* Camera"_s};
    QTest::addRow("a search by app keeps the permissions it holds")
        << sampleGrants() << u"alpha"_s
        << QStringList{u"High risk"_s, u"* Accessibility"_s, u"Medium risk"_s, u"- Camera"_s,
                       u"- Microphone"_s};
    QTest::addRow("blanks list everything but no None")
        << sampleGrants() << u"  "_s
        << QStringList{u"High risk"_s,    u"* Accessibility"_s, u"Medium risk"_s, u"- Camera"_s,
                       u"- Microphone"_s, u"Lower risk"_s,      u"- Contacts"_s};
    QTest::addRow("an unknown rank is unrecognized")
        << QList<Grant>{grantOf(u"Alpha"_s, u"kTCCServiceNew"_s, u"Something New"_s, -1)} << QString()
        << QStringList{u"High risk"_s,  u"None"_s, u"Medium risk"_s,  u"None"_s,
                       u"Lower risk"_s, u"None"_s, u"Unrecognized"_s, u"* Something New"_s};
}

void tst_PermissionsPage::sections()
{
    QFETCH(QList<Grant>, grants);
    QFETCH(QString, search);
    QFETCH(QStringList, lines);
    Scene scene;
    scene.model->setShowAllPermissions(true);
    QVERIFY(scene.showPage(grants));
    scene.model->setSearchText(search);
    scene.refresh();
    QCOMPARE(scene.listLines(), lines);
    QVERIFY(!scene.list()->footer());
}

void tst_PermissionsPage::appStoreFooterOpensTheCoverageSheet()
{
    Scene scene(true);
    QVERIFY(scene.showPage({}));
    // Nothing to list: no section at all, not even an empty one.
    QCOMPARE(scene.listLines(), QStringList());
    QWidget *footer = scene.list()->footer();
    QVERIFY(footer && footer->isVisible());
    QVERIFY(footer->findChild<QLabel *>()); // the coverage text
    const QStringList texts = [footer] {
        QStringList found;
        for (const QLabel *label : footer->findChildren<QLabel *>())
            found.append(label->text());
        return found;
    }();
    QCOMPARE(texts, (QStringList{
                        u"Permission coverage"_s,
                        u"This App Store version lists high-risk system permissions. Camera, "
                        u"Microphone, Photos, and other per-user permissions remain in System Settings."_s}));

    // With permissions, their bands have sections as in the other edition.
    QVERIFY(scene.show(scanOf({cameraOf(u"Alpha"_s)})));
    QCOMPARE(scene.listLines(), (QStringList{u"Medium risk"_s, u"* Camera"_s}));

    QVERIFY(ViewDriver::click(ViewDriver::button(footer, u"Details"_s)));
    QVERIFY(scene.model->isShowingCoverage());
    QCOMPARE(scene.model->viewMode(), SidebarItem::permissions);
}

void tst_PermissionsPage::titlesAndNoneCannotBeSelected()
{
    Scene scene;
    QVERIFY(scene.showPage({grantOf(u"Alpha"_s, accessibility, u"Accessibility"_s, 100),
                            grantOf(u"Alpha"_s, location, u"Location"_s, 55)}));
    QVERIFY(scene.clickLine(u"Location"_s));
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(location));
    for (const QString &line : {u"High risk"_s, u"Lower risk"_s, u"None"_s}) {
        QVERIFY(scene.clickLine(line));
        scene.refresh();
        QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(location));
        QCOMPARE(scene.list()->selectedService(), std::optional<QString>(location));
    }
}

void tst_PermissionsPage::arrowKeysSkipTitles()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    QVERIFY(scene.clickLine(u"Accessibility"_s));
    QListWidget *list = scene.list()->list();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    scene.refresh();
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(camera));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    scene.refresh();
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(contacts));
    QCOMPARE(scene.detail()->shownService(), std::optional<QString>(contacts));
    // At the end of the list, past the last section's title and its "None", nothing changes.
    QTest::keyClick(list, Qt::Key_Down);
    scene.refresh();
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(contacts));
    QTest::keyClick(list, Qt::Key_Up);
    scene.refresh();
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(microphone));
}

void tst_PermissionsPage::selectionFallsBackToTheFirstListedPermission()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    // Nothing stored: the first row shows selected, and nothing is written.
    QCOMPARE(scene.model->selectedPermissionService(), std::nullopt);
    QCOMPARE(scene.list()->selectedService(), std::optional<QString>(accessibility));
    QCOMPARE(scene.detail()->shownService(), std::optional<QString>(accessibility));

    scene.model->setSelectedPermissionService(contacts);
    scene.refresh();
    QCOMPARE(scene.list()->selectedService(), std::optional<QString>(contacts));
    QCOMPARE(scene.detail()->shownService(), std::optional<QString>(contacts));

    // The stored permission filtered away by the search: the first one left shows, the stored one stays.
    scene.model->setSearchText(u"alpha"_s);
    scene.refresh();
    QCOMPARE(scene.list()->selectedService(), std::optional<QString>(accessibility));
    QCOMPARE(scene.detail()->shownService(), std::optional<QString>(accessibility));
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(contacts));

    scene.model->setSearchText(QString());
    scene.refresh();
    QCOMPARE(scene.list()->selectedService(), std::optional<QString>(contacts));
    QCOMPARE(scene.detail()->shownService(), std::optional<QString>(contacts));
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

void tst_PermissionsPage::clickingARowSelectsItsPermission()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    QVERIFY(scene.clickLine(u"Microphone"_s));
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(microphone));
    scene.refresh();
    QCOMPARE(scene.detail()->shownService(), std::optional<QString>(microphone));
    QCOMPARE(scene.listLines().at(4), u"* Microphone"_s);
    // The selected row draws its texts in the selection's text colour, the others do not.
    const QColor selectedText = scene.list()->list()->palette().color(QPalette::HighlightedText);
    for (const QString &service : {microphone, camera}) {
        PermissionGroupRow *row = scene.list()->row(service);
        QVERIFY(row);
        const QLabel *name = row->findChild<QLabel *>();
        QCOMPARE(name->palette().color(name->foregroundRole()) == selectedText, service == microphone);
    }
}

void tst_PermissionsPage::clearedSelectionShowsTheFirstRowAgain()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    QVERIFY(scene.clickLine(u"Camera"_s));
    QCOMPARE(scene.model->selectedPermissionService(), std::optional<QString>(camera));
    QVERIFY(scene.clickLine(u"Camera"_s, Qt::ControlModifier));
    QCOMPARE(scene.model->selectedPermissionService(), std::nullopt);
    scene.refresh();
    QCOMPARE(scene.list()->selectedService(), std::optional<QString>(accessibility));
    QCOMPARE(scene.model->selectedPermissionService(), std::nullopt);
}

void tst_PermissionsPage::hideTrustedIsTheSharedSetting()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    scene.model->toggleTrust(u"com.example.beta"_s);
    scene.refresh();
    QCheckBox *box = scene.list()->hideTrustedSwitch();
    QVERIFY(!box->isChecked());
    QVERIFY(ViewDriver::click(box));
    QVERIFY(scene.model->hideTrustedApps());
    QCOMPARE(scene.fixture.defaults.value(AppModel::hideTrustedAppsKey()), QVariant(true));
    scene.refresh();
    // Contacts was Beta's alone.
    QCOMPARE(scene.listLines(),
             (QStringList{u"High risk"_s, u"* Accessibility"_s, u"Medium risk"_s, u"- Camera"_s,
                          u"- Microphone"_s, u"Lower risk"_s, u"None"_s, u"Unrecognized"_s, u"None"_s}));
    QCOMPARE(scene.appRowNames(), QStringList{u"Alpha"_s});

    // The Apps page shows the same setting; turned off there, the box here follows.
    scene.open(SidebarItem::apps);
    AppListPane *apps = AppsPage{scene}.listPane();
    QVERIFY(apps);
    QVERIFY(apps->hideTrustedSwitch()->isChecked());
    QVERIFY(ViewDriver::click(apps->hideTrustedSwitch()));
    QVERIFY(!scene.model->hideTrustedApps());
    scene.open(SidebarItem::permissions);
    QVERIFY(!scene.list()->hideTrustedSwitch()->isChecked());
    QCOMPARE(scene.changesDuringRefresh(), 0);
}

void tst_PermissionsPage::typingNarrowsTheListOnEveryKeystroke()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    auto *column = scene.visible<SearchableListPane>();
    QVERIFY(column && column->isAncestorOf(scene.list()));
    QLineEdit *field = column->searchField()->lineEdit();
    QVERIFY(ViewDriver::click(field));
    // Every app's identifier holds an "m" ("com.example."), so the first key keeps everything.
    const QList<std::pair<char, QStringList>> steps{
        {'m',
         {u"High risk"_s, u"* Accessibility"_s, u"Medium risk"_s, u"- Camera"_s, u"- Microphone"_s,
          u"Lower risk"_s, u"- Contacts"_s}},
        {'i', {u"Medium risk"_s, u"* Microphone"_s}},
        {'x', {}},
    };
    QString typed;
    for (const auto &[key, lines] : steps) {
        QTest::keyClick(field, key);
        typed += QLatin1Char(key);
        QCOMPARE(scene.model->searchText(), typed);
        scene.refresh();
        QCOMPARE(scene.listLines(), lines);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->cursorPosition(), typed.size());
    }
    QCOMPARE(scene.detail()->emptySelection()->isVisible(), true);

    // The Apps page searches with the same text.
    scene.open(SidebarItem::apps);
    auto *appsColumn = scene.visible<SearchableListPane>();
    QVERIFY(appsColumn && appsColumn->isAncestorOf(AppsPage{scene}.listPane()));
    QCOMPARE(appsColumn->searchField()->text(), u"mix"_s);
}

void tst_PermissionsPage::listRowMenuOffersOnlyPrivacySettings()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    const std::unique_ptr<QMenu> menu = buildContextMenu(scene.list()->row(camera));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"Open in Privacy Settings"_s);
    menu->actions().first()->trigger();
    QVERIFY(!scene.fixture.workspace.openedUrls.isEmpty());
    QVERIFY(scene.fixture.workspace.openedUrls.first().toString().contains(u"Privacy_Camera"_s));
}

void tst_PermissionsPage::groupRowAccessibility_data()
{
    QTest::addColumn<RiskBand>("band");
    QTest::addColumn<int>("grants");
    QTest::addColumn<int>("toReview");
    QTest::addColumn<QString>("value");
    QTest::addRow("high, three, one due")
        << RiskBand::High << 3 << 1 << u"High risk, 3 apps, 1 need review"_s;
    QTest::addRow("unknown, one") << RiskBand::Unknown << 1 << 0 << u"Unknown risk, 1 app"_s;
    QTest::addRow("medium, none") << RiskBand::Medium << 0 << 0 << u"Medium risk, 0 apps"_s;
    QTest::addRow("low, two, two due") << RiskBand::Low << 2 << 2 << u"Low risk, 2 apps, 2 need review"_s;
}

void tst_PermissionsPage::groupRowAccessibility()
{
    QFETCH(RiskBand, band);
    QFETCH(int, grants);
    QFETCH(int, toReview);
    QFETCH(QString, value);
    QCOMPARE(PermissionGroupRow::accessibilityValue(band, grants, toReview), value);
}

void tst_PermissionsPage::groupRowShowsReviewTagAndCount()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    PermissionGroupRow *row = scene.list()->row(accessibility);
    QVERIFY(row);
    QVERIFY(!row->reviewTag()->isVisible());
    QCOMPARE(row->countLabel()->text(), u"2"_s);
    QCOMPARE(Accessibility::label(row), u"Accessibility"_s);
    QCOMPARE(Accessibility::value(row), u"High risk, 2 apps"_s);

    const QList<Grant> grants = sampleGrants();
    scene.markRemoveSoon({grants.at(0), grants.at(1)});
    // The same row, brought up to date.
    QCOMPARE(scene.list()->row(accessibility), row);
    QVERIFY(row->reviewTag()->isVisible());
    QCOMPARE(row->reviewTag()->spec().text, u"2 to review"_s);
    QCOMPARE(row->reviewTag()->spec().symbol, u"exclamationmark.circle.fill"_s);
    QCOMPARE(Accessibility::value(row), u"High risk, 2 apps, 2 need review"_s);
    // Assistive technology reads the list row by row, each row as its widget's element; the list itself
    // has no value.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(scene.list()->list());
    QVERIFY(list);
    QVERIFY(list->text(QAccessible::Value).isEmpty());
    QStringList readOut;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *child = list->child(i);
        readOut << (child->state().selected ? u"*"_s : QString()) + child->text(QAccessible::Name) + u" | "_s +
                       child->text(QAccessible::Value);
    }
    QVERIFY2(readOut.contains(u"*Accessibility | High risk, 2 apps, 2 need review"_s), qPrintable(readOut.join(u'\n')));
    // The tag sits between the name and the count.
    QVERIFY(row->reviewTag()->geometry().right() < row->countLabel()->geometry().left());
}

void tst_PermissionsPage::detailCountsTheAppsShown_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("apps");
    QTest::addRow("both apps") << QString() << u"2 apps with this permission"_s
                               << QStringList{u"Alpha"_s, u"Beta"_s};
    QTest::addRow("the permission's name matches")
        << u"came"_s << u"2 apps with this permission"_s << QStringList{u"Alpha"_s, u"Beta"_s};
    QTest::addRow("one app matches") << u"bet"_s << u"1 app with this permission"_s << QStringList{u"Beta"_s};
}

void tst_PermissionsPage::detailCountsTheAppsShown()
{
    QFETCH(QString, search);
    QFETCH(QString, caption);
    QFETCH(QStringList, apps);
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    scene.model->setSelectedPermissionService(camera);
    scene.model->setSearchText(search);
    scene.refresh();
    PermissionDetailPane *detail = scene.detail();
    QCOMPARE(detail->shownService(), std::optional<QString>(camera));
    QCOMPARE(detail->countLabel()->text(), caption);
    QCOMPARE(scene.appRowNames(), apps);
    QVERIFY(detail->scrollArea()->isVisible());
    QVERIFY(!detail->emptySelection()->isVisible());
}

void tst_PermissionsPage::detailWithoutPermissions()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    scene.model->setSearchText(u"nothing like it"_s);
    scene.refresh();
    QCOMPARE(scene.listLines(), QStringList());
    QCOMPARE(scene.list()->selectedService(), std::nullopt);
    PermissionDetailPane *detail = scene.detail();
    QCOMPARE(detail->shownService(), std::nullopt);
    QVERIFY(detail->emptySelection()->isVisible());
    QCOMPARE(detail->emptySelection()->text(), u"Select a permission"_s);
    QVERIFY(!detail->scrollArea()->isVisible());
    QVERIFY(detail->rows().isEmpty());
}

void tst_PermissionsPage::privacySettingsButtonOpensThePermissionsPane()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    scene.model->setSelectedPermissionService(microphone);
    scene.refresh();
    QVERIFY(ViewDriver::click(scene.detail()->settingsButton()));
    QVERIFY(!scene.fixture.workspace.openedUrls.isEmpty());
    QCOMPARE(scene.fixture.workspace.openedUrls.first().toString(),
             u"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"_s);
    QCOMPARE(scene.model->viewMode(), SidebarItem::permissions);
}

void tst_PermissionsPage::appRowTags_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("removeSoon");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("hint");
    const QString opens = u"Opens this app"_s;
    const QString opensGone =
        u"Opens this app. Permission records for apps no longer installed can be hidden in Settings."_s;
    QTest::addRow("installed, resettable") << cameraOf(u"Alpha"_s) << false << false << QStringList()
                                           << u"Disable"_s << u"com.example.alpha"_s << opens;
    QTest::addRow("trusted and due for review")
        << cameraOf(u"Alpha"_s) << true << true << QStringList{u"Trusted"_s, u"Needs review"_s}
        << u"Disable"_s << u"com.example.alpha, trusted, needs review"_s << opens;
    QTest::addRow("not installed, all three")
        << cameraOf(u"Gone"_s) << true << true
        << QStringList{u"Trusted"_s, u"Not installed"_s, u"Needs review"_s} << u"Remove in Settings"_s
        << u"com.example.gone, trusted, not installed, needs review"_s << opensGone;
    QTest::addRow("no reset name") << grantOf(u"Alpha"_s, location, u"Location"_s, 55) << false << false
                                   << QStringList() << u"Remove in Settings"_s << u"com.example.alpha"_s
                                   << opens;
    Grant pathClient = pathOnlyCamera();
    pathClient.client = u"/Applications/Beta.app"_s;
    pathClient.clientType = 1;
    QTest::addRow("no identity to reset") << pathClient << false << false << QStringList()
                                          << u"Remove in Settings"_s << u"/Applications/Beta.app"_s << opens;
}

void tst_PermissionsPage::appRowTags()
{
    QFETCH(Grant, grant);
    QFETCH(bool, trusted);
    QFETCH(bool, removeSoon);
    QFETCH(QStringList, tags);
    QFETCH(QString, button);
    QFETCH(QString, value);
    QFETCH(QString, hint);
    Scene scene;
    QVERIFY(scene.showPage({grant}));
    if (trusted)
        scene.model->toggleTrust(grant.app.bestIdentifier());
    if (removeSoon)
        scene.markRemoveSoon({grant});
    scene.refresh();
    AppLinkRow *row = scene.appRow(grant.app.bestDisplayName());
    QVERIFY(row);
    QCOMPARE(tagTexts(row), tags);
    // Tags follow the name, in that order.
    const QList<RowTag *> shown = row->shownTags();
    for (qsizetype index = 1; index < shown.size(); ++index)
        QVERIFY(shown.at(index - 1)->geometry().right() < shown.at(index)->geometry().left());
    QCOMPARE(row->disableButton()->isVisible(), button == u"Disable"_s);
    QCOMPARE(row->removeInSettingsButton()->isVisible(), button == u"Remove in Settings"_s);
    QCOMPARE(Accessibility::label(row->identity()), grant.app.bestDisplayName());
    QCOMPARE(Accessibility::value(row->identity()), value);
    QCOMPARE(Accessibility::hint(row), hint);
    QCOMPARE(row->chevron()->accessibleName(), u"Open "_s + grant.app.bestDisplayName());
    for (RowTag *tag : shown) {
        const QuickHoverHelp *help = QuickHoverHelp::of(tag);
        if (tag->spec().text == u"Not installed"_s) {
            QVERIFY(help);
            QCOMPARE(help->text(), u"This app is no longer installed. In Settings, turn on \"Hide permission "
                                   u"records for apps no longer installed.\""_s);
            QCOMPARE(help->placement(), QuickHoverHelpPlacement::Below);
        } else {
            QVERIFY(!help || help->text().isEmpty());
        }
    }
}

void tst_PermissionsPage::appRowIdentifierLine_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("identifier");
    QTest::addRow("bundle identifier") << cameraOf(u"Alpha"_s) << u"Alpha"_s << u"com.example.alpha"_s;
    Grant pathOnly = pathOnlyCamera();
    pathOnly.app.displayName.reset();
    QTest::addRow("path only") << pathOnly << u"/Applications/Beta.app"_s << u"/Applications/Beta.app"_s;
    QTest::addRow("nothing known") << unknownAppCamera() << u"(unresolved)"_s << u"(unknown)"_s;
}

void tst_PermissionsPage::appRowIdentifierLine()
{
    QFETCH(Grant, grant);
    QFETCH(QString, name);
    QFETCH(QString, identifier);
    Scene scene;
    QVERIFY(scene.showPage({grant}));
    AppLinkRow *row = scene.appRow(name);
    QVERIFY(row);
    const QStringList texts = [row] {
        QStringList found;
        for (const ElidedLabel *label : row->findChildren<ElidedLabel *>())
            found.append(label->text());
        return found;
    }();
    QCOMPARE(texts, (QStringList{name, identifier}));
}

void tst_PermissionsPage::clickingAnAppRowOpensTheApp_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("appKey");
    QTest::addRow("blank space") << cameraOf(u"Alpha"_s) << u"blank"_s << u"com.example.alpha"_s;
    QTest::addRow("the name") << cameraOf(u"Alpha"_s) << u"name"_s << u"com.example.alpha"_s;
    QTest::addRow("the chevron") << cameraOf(u"Alpha"_s) << u"chevron"_s << u"com.example.alpha"_s;
    QTest::addRow("an app known by its path")
        << pathOnlyCamera() << u"blank"_s << u"/Applications/Beta.app"_s;
    QTest::addRow("an app known by nothing") << unknownAppCamera() << u"blank"_s << u"(unknown)"_s;
}

void tst_PermissionsPage::clickingAnAppRowOpensTheApp()
{
    QFETCH(Grant, grant);
    QFETCH(QString, where);
    QFETCH(QString, appKey);
    Scene scene;
    QVERIFY(scene.showPage({grant, cameraOf(u"Zeta"_s)}, false));
    AppLinkRow *row = scene.detail()->rows().first();
    QCOMPARE(row->grant(), grant);
    QSignalSpy viewModes(scene.model.get(), &AppModel::viewModeChanged);
    if (where == u"chevron"_s) {
        QVERIFY(ViewDriver::click(row->chevron()));
    } else if (where == u"name"_s) {
        QVERIFY(ViewDriver::click(row->findChild<ElidedLabel *>()));
    } else {
        // Between the identity's texts and the button.
        const QPushButton *button =
            row->disableButton()->isVisible() ? row->disableButton() : row->removeInSettingsButton();
        const QPoint blank(button->geometry().left() - 4, row->height() / 2);
        QVERIFY(ViewDriver::click(row, blank));
    }
    QCOMPARE(viewModes.size(), 1);
    QCOMPARE(scene.model->selectedAppKey(), std::optional<QString>(appKey));
    QCOMPARE(scene.model->viewMode(), SidebarItem::apps);
    QVERIFY(!scene.model->isFullView());
    scene.refresh();
    QTRY_VERIFY(!scene.detail());
}

void tst_PermissionsPage::disableOnlyAsksForConfirmation()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    scene.model->setSelectedPermissionService(camera);
    scene.refresh();
    AppLinkRow *row = scene.appRow(u"Beta"_s);
    QVERIFY(row && row->disableButton()->isVisible());
    const Grant grant = row->grant();
    QVERIFY(ViewDriver::clickInView(row->disableButton()));
    QCOMPARE(scene.model->viewMode(), SidebarItem::permissions);
    QCOMPARE(scene.model->selectedGrantID(), std::optional<QString>(grant.id()));
    QVERIFY(scene.model->pendingAction());
    QCOMPARE(scene.model->pendingAction()->kind, PendingGrantAction::Kind::resetPermission);
    QCOMPARE(scene.model->pendingAction()->grant, grant);
    // The confirmation asks; cancelled, the permission stays and so does the selection.
    QWidget *dialog = ViewDriver::waitForModal();
    QVERIFY(dialog);
    QVERIFY(ViewDriver::press(dialog, u"Cancel"_s));
    QTRY_VERIFY(!scene.model->pendingAction());
    QCOMPARE(scene.model->selectedGrantID(), std::optional<QString>(grant.id()));
    QCOMPARE(scene.model->result().grants.size(), sampleGrants().size());
    QVERIFY(scene.model->actionMessage() == std::nullopt);
}

void tst_PermissionsPage::removeInSettingsOpensSettingsWithoutNavigating()
{
    Scene scene;
    QVERIFY(scene.showPage({cameraOf(u"Gone"_s)}));
    AppLinkRow *row = scene.appRow(u"Gone"_s);
    QVERIFY(row && row->removeInSettingsButton()->isVisible());
    QVERIFY(ViewDriver::clickInView(row->removeInSettingsButton()));
    QCOMPARE(scene.model->viewMode(), SidebarItem::permissions);
    QVERIFY(!scene.model->pendingAction());
    QVERIFY(!scene.fixture.workspace.openedUrls.isEmpty());
    QVERIFY(scene.fixture.workspace.openedUrls.first().toString().endsWith(u"Privacy_Camera"_s));
}

void tst_PermissionsPage::refreshWritesNothingAndKeepsRows()
{
    Scene scene;
    QVERIFY(scene.showPage(sampleGrants()));
    scene.model->setSelectedPermissionService(camera);
    scene.refresh();
    PermissionGroupRow *listRow = scene.list()->row(camera);
    AppLinkRow *alpha = scene.appRow(u"Alpha"_s);
    QVERIFY(listRow && alpha);
    QCOMPARE(scene.changesDuringRefresh(), 0);

    // A newer scan with the same grants, and a search that keeps them: the same widgets, updated.
    QVERIFY(scene.show(scanOf(sampleGrants())));
    scene.model->setSearchText(u"a"_s);
    scene.refresh();
    QCOMPARE(scene.list()->row(camera), listRow);
    QCOMPARE(scene.appRow(u"Alpha"_s), alpha);
    QCOMPARE(scene.changesDuringRefresh(), 0);

    // A search that drops Alpha's row and brings it back makes a new one, in its place.
    scene.model->setSearchText(u"bet"_s);
    scene.refresh();
    QCOMPARE(scene.appRowNames(), QStringList{u"Beta"_s});
    scene.model->setSearchText(QString());
    scene.refresh();
    QCOMPARE(scene.appRowNames(), (QStringList{u"Alpha"_s, u"Beta"_s}));
    QTRY_VERIFY(scene.appRow(u"Alpha"_s)->isVisible());
    QVERIFY(scene.appRow(u"Alpha"_s)->geometry().top() < scene.appRow(u"Beta"_s)->geometry().top());
}

void tst_PermissionsPage::manyAppsBuildOnlyTheRowsInView()
{
    QList<Grant> grants;
    for (int index = 0; index < 150; ++index)
        grants.append(cameraOf(u"App%1"_s.arg(index, 3, 10, QChar(u'0'))));
    Scene scene;
    QVERIFY(scene.showPage(grants));
    PermissionDetailPane *detail = scene.detail();
    QCOMPARE(detail->grants().size(), 150);
    QCOMPARE(detail->countLabel()->text(), u"150 apps with this permission"_s);
    const QList<AppLinkRow *> built = detail->rows();
    QVERIFY(!built.isEmpty());
    QVERIFY(built.size() < 40);
    QCOMPARE(built.first()->grant().app.bestDisplayName(), u"App000"_s);
    // The rows stand one under the other, the column as long as all of them would be.
    const int pitch = built.at(1)->y() - built.at(0)->y();
    QVERIFY(pitch >= built.at(0)->height());
    QCOMPARE(built.first()->parentWidget()->height(), 150 * pitch - (pitch - built.at(0)->height()));

    // Scrolled to the end, the last rows are built and the first ones are gone.
    QScrollBar *bar = detail->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QList<AppLinkRow *> atEnd = detail->rows();
    QVERIFY(atEnd.size() < 40);
    QCOMPARE(atEnd.last()->grant().app.bestDisplayName(), u"App149"_s);
    QVERIFY(atEnd.last()->isVisible());
    QVERIFY(ViewDriver::isHittable(atEnd.last()));
    QVERIFY(atEnd.first()->grant().app.bestDisplayName() != u"App000"_s);
    // Rows out of view are not shown, and never more than were built for one view.
    int shownRows = 0;
    for (const AppLinkRow *row : detail->findChildren<AppLinkRow *>())
        shownRows += row->isVisible() ? 1 : 0;
    QCOMPARE(shownRows, atEnd.size());
    QVERIFY(detail->findChildren<AppLinkRow *>().size() <= 2 * built.size());

    // Clicking it opens its app.
    QVERIFY(ViewDriver::click(atEnd.last()->chevron()));
    QCOMPARE(scene.model->selectedAppKey(), std::optional<QString>(u"com.example.app149"_s));
}

TESSIVO_VIEWS_TEST_MAIN(tst_PermissionsPage)
#include "tst_PermissionsPage.moc"
