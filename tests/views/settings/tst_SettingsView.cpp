#include "SettingsScene.h"

#include "TccLayouts.h"

#include "model/ProductSite.h"
#include "model/SoftwareUpdateController.h"
#include "views/components/Accessibility.h"
#include "views/components/FormSection.h"
#include "views/components/Style.h"
#include "views/components/ToggleSwitch.h"
#include "views/components/VisibleTexts.h"
#include "views/frame/MessageDialog.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/InfoLink.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SoftwareUpdateSettingsSection.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QAccessibleActionInterface>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

const auto notifyLabel = u"Notify me when an app gains a permission"_s;
const auto showAllLabel = u"Show all permissions (including automatic ones)"_s;
const auto hideDeletedLabel = u"Hide permission records for apps no longer installed"_s;
const auto moveToTrashLabel = u"Show “Move to Trash” in the right-click menu"_s;
const auto automaticChecksLabel = u"Automatically check for updates"_s;

/// An updater that keeps its automatic-check setting off whatever it is told; since nothing changes, it
/// tells no observer.
class RefusingUpdater final : public SoftwareUpdater
{
public:
    [[nodiscard]] bool canCheckForUpdates() const override { return false; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
};

/// The caption directly below `control` in its form row.
QString captionBelow(QWidget *control)
{
    for (QLabel *label : control->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->wordWrap() && label->y() >= control->geometry().bottom())
            return label->text();
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(ContentView::Sheet)
Q_DECLARE_METATYPE(UserNotifications::AuthorizationStatus)

class tst_SettingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsInOrderWithTheirCaptions();
    void versionAndBuildFallBack_data();
    void versionAndBuildFallBack();
    void switchesStoreAtOnce_data();
    void switchesStoreAtOnce();
    void notificationSwitchAsksOnlyWhileUndecided_data();
    void notificationSwitchAsksOnlyWhileUndecided();
    void testNotificationIsSentWithTheSwitchOff();
    void testNotificationNotShownSaysWhy_data();
    void testNotificationNotShownSaysWhy();
    void refreshWritesNothing();
    void switchLabelAsDrawn();
    void updatesSectionFollowsTheMirrors();
    void updatesSwitchShowsWhatTheUpdaterKeeps();
    void updatesSectionBeforeTheFirstCopy();
    void appStoreEditionChangesOnlyThePrivacyCaption();
    void infoLinksRaiseTheirSheets_data();
    void infoLinksRaiseTheirSheets();
    void privacyPolicyAndSupportOpenTheirAddresses();
    void advancedSheetOpensAndClosesToFalse_data();
    void advancedSheetOpensAndClosesToFalse();
    void reopenedSheetStartsWithoutConfirmation();
    void resetCancelChangesNothing();
    void resetDataClosesTheSheetThenResetsOnce();
    void resetThatCannotRemoveEverythingSaysWhat();
};

void tst_SettingsView::sectionsInOrderWithTheirCaptions()
{
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    SettingsView *page = scene.page();

    QStringList headers;
    for (FormSection *section : page->findChildren<FormSection *>())
        headers << section->header();
    QCOMPARE(headers, (QStringList{u"Notifications"_s, u"View"_s, u"Updates"_s, u"Privacy"_s, u"Advanced"_s,
                                   u"About & Support"_s}));

    auto *title = page->findChild<QLabel *>();
    QCOMPARE(title->text(), u"Settings"_s);
    QCOMPARE(Accessibility::label(title), u"Settings"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);

    QCOMPARE(captionBelow(scene.toggle(notifyLabel)),
             u"Off by default. When on, Tessivo posts a heads-up notification as new permissions are granted "
             u"(while the app is running). Tapping it selects that grant."_s);
    QCOMPARE(
        captionBelow(scene.toggle(showAllLabel)),
        u"macOS grants some access automatically through entitlements or system policy. It also keeps "
        u"internal access types that never appear in System Settings. Leave this off to show only standard "
        u"permissions you granted. Turn it on to include the rest; automatic permissions are labeled "
        u"“Automatic.”"_s);
    QCOMPARE(
        captionBelow(scene.toggle(hideDeletedLabel)),
        u"Keeps leftover records out of the Apps and Permissions lists. New removals still appear in Review "
        u"under Changes, so this setting never hides a new change."_s);
    QCOMPARE(
        captionBelow(scene.toggle(automaticChecksLabel)),
        u"Off by default. When enabled, Tessivo Full checks once a day and lets you choose when to install "
        u"an available update."_s);
    QCOMPARE(captionBelow(ViewDriver::button(page, u"Advanced Settings…"_s)),
             u"Power-user toggles, plus the fully-trusted apps list."_s);

    // The About rows, in order, with the bundle's values (this program's own Info.plist).
    scene.form()->verticalScrollBar()->setValue(scene.form()->verticalScrollBar()->maximum());
    const QStringList texts = VisibleTexts::texts(page);
    const qsizetype about = texts.indexOf(u"About & Support"_s);
    QCOMPARE(texts.mid(about),
             (QStringList{u"About & Support"_s, u"Version"_s, u"1.0"_s, u"Build"_s, u"1"_s, u"Support"_s,
                          ProductSite::configuredSupportAddress(), u"Show the welcome screen"_s,
                          u"Removing leftover permissions"_s, u"What Tessivo can see"_s}));
    // Every caption wraps: none is cut to fewer lines than its text needs.
    for (QLabel *caption : page->findChildren<QLabel *>()) {
        if (caption->wordWrap() && caption->isVisible())
            QVERIFY2(caption->height() >= caption->heightForWidth(caption->width()),
                     qPrintable(caption->text()));
    }
}

void tst_SettingsView::versionAndBuildFallBack_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addRow("texts") << QVariantMap{{u"CFBundleShortVersionString"_s, u"2.3.1"_s},
                                          {u"CFBundleVersion"_s, u"231"_s}}
                           << u"2.3.1"_s << u"231"_s;
    QTest::addRow("absent") << QVariantMap{} << u"1.0"_s << u"15"_s;
    QTest::addRow("numbers") << QVariantMap{{u"CFBundleShortVersionString"_s, 2.3},
                                            {u"CFBundleVersion"_s, 231}}
                             << u"1.0"_s << u"15"_s;
    QTest::addRow("empty texts are texts")
        << QVariantMap{{u"CFBundleShortVersionString"_s, QString(u""_s)}, {u"CFBundleVersion"_s, u""_s}}
        << QString() << QString();
}

void tst_SettingsView::versionAndBuildFallBack()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, version);
    QFETCH(QString, build);
    QCOMPARE(SettingsView::versionText(info), version);
    QCOMPARE(SettingsView::buildText(info), build);
}

void tst_SettingsView::switchesStoreAtOnce_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("inAdvancedSheet");
    QTest::addRow("notifications") << notifyLabel << AppModel::notifyOnNewGrantsKey() << false;
    QTest::addRow("all permissions") << showAllLabel << AppModel::showAllPermissionsKey() << false;
    QTest::addRow("deleted apps") << hideDeletedLabel << AppModel::hideDeletedAppsKey() << false;
    QTest::addRow("move to trash") << moveToTrashLabel << AppModel::advancedActionsEnabledKey() << true;
}

void tst_SettingsView::switchesStoreAtOnce()
{
    QFETCH(QString, label);
    QFETCH(QString, key);
    QFETCH(bool, inAdvancedSheet);
    SettingsScene scene;
    scene.fixture.notifications.status = UserNotifications::AuthorizationStatus::authorized;
    QVERIFY(scene.openSettings());
    AdvancedSettingsView *sheet = inAdvancedSheet ? scene.openAdvanced() : nullptr;
    QVERIFY(!inAdvancedSheet || sheet);

    ToggleSwitch *toggle = scene.toggle(label);
    QVERIFY(toggle);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!scene.storedContains(key));
    for (const bool on : {true, false, true}) {
        QVERIFY(scene.flip(toggle));
        QCOMPARE(toggle->isChecked(), on);
        QCOMPARE(scene.model->property(qPrintable(key)).toBool(), on);
        QVERIFY(scene.storedContains(key));
        QCOMPARE(scene.storedBool(key), on);
    }
    // Nothing to confirm: the sheet stays open and its switch keeps its place.
    if (sheet)
        QCOMPARE(QApplication::activeModalWidget(), sheet);

    // A click on the label flips it too; a click between the label and the switch does not.
    QVERIFY(ViewDriver::clickInView(toggle, QPoint(5, toggle->height() / 2)));
    QCOMPARE(scene.storedBool(key), false);
    QVERIFY(ViewDriver::clickInView(toggle, QPoint(toggle->switchRect().left() - 6, toggle->height() / 2)));
    QCOMPARE(scene.storedBool(key), false);
    QCOMPARE(toggle->isChecked(), false);

    // Changed elsewhere, the switch follows.
    scene.model->setProperty(qPrintable(key), true);
    QTRY_VERIFY(toggle->isChecked());
}

void tst_SettingsView::notificationSwitchAsksOnlyWhileUndecided_data()
{
    QTest::addColumn<UserNotifications::AuthorizationStatus>("status");
    QTest::addColumn<int>("requests");
    QTest::addRow("not determined") << UserNotifications::AuthorizationStatus::notDetermined << 1;
    QTest::addRow("allowed") << UserNotifications::AuthorizationStatus::authorized << 0;
    QTest::addRow("denied") << UserNotifications::AuthorizationStatus::denied << 0;
}

void tst_SettingsView::notificationSwitchAsksOnlyWhileUndecided()
{
    QFETCH(UserNotifications::AuthorizationStatus, status);
    QFETCH(int, requests);
    SettingsScene scene;
    scene.fixture.notifications.status = status;
    QVERIFY(scene.openSettings());
    QVERIFY(scene.flip(scene.toggle(notifyLabel)));
    scene.fixture.notifications.deliverPending();
    QCOMPARE(scene.fixture.notifications.authorizationRequests.size(), requests);
    QVERIFY(scene.storedBool(AppModel::notifyOnNewGrantsKey()));
}

void tst_SettingsView::testNotificationIsSentWithTheSwitchOff()
{
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    const Grant grant = makeGrant(u"com.example.app"_s, std::nullopt, u"kTCCServiceCamera"_s);
    scene.model->setResult(scanOf({grant}));
    scene.model->setSelectedGrantID(grant.id());
    QVERIFY(!scene.model->notifyOnNewGrants());

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(scene.page(), u"Send test notification"_s)));
    FakeUserNotifications &center = scene.fixture.notifications;
    QCOMPARE(center.posted.size(), 1);
    QCOMPARE(center.posted[0].title, u"New permission"_s);
    QCOMPARE(center.posted[0].body, u"Test App was granted Camera."_s);
    QCOMPARE(center.posted[0].userInfo, (QVariantMap{{u"grantKey"_s, u"test"_s}}));
    // Posted before the authorization question has even been answered; undecided, it is then asked.
    QVERIFY(center.authorizationRequests.isEmpty());
    center.deliverPending();
    QCOMPARE(center.authorizationRequests.size(), 1);
    QVERIFY(!scene.model->notifyOnNewGrants());
    QVERIFY(!scene.storedContains(AppModel::notifyOnNewGrantsKey()));

    // Clicking it selects nothing: no grant has the key "test".
    bool completed = false;
    center.delegate()->didReceive(center.posted[0].userInfo, [&completed] { completed = true; });
    QVERIFY(completed);
    QCoreApplication::processEvents();
    QCOMPARE(scene.model->selectedGrantID(), std::optional(grant.id()));
}

void tst_SettingsView::testNotificationNotShownSaysWhy_data()
{
    QTest::addColumn<std::optional<QString>>("error"); // what the notification service answers
    QTest::addColumn<QString>("message");              // the window's alert; empty: none
    QTest::addRow("shown") << std::optional<QString>() << QString();
    QTest::addRow("no notification service")
        << std::optional<QString>(u"no notification service is running"_s)
        << u"No notification could be shown: no notification service is running."_s;
}

void tst_SettingsView::testNotificationNotShownSaysWhy()
{
    QFETCH(std::optional<QString>, error);
    QFETCH(QString, message);
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    QAbstractButton *send = ViewDriver::button(scene.page(), u"Send test notification"_s);
    QVERIFY(ViewDriver::clickInView(send));
    FakeUserNotifications &center = scene.fixture.notifications;
    QCOMPARE(center.postCompletions.size(), 1);
    QVERIFY(center.postCompletions[0]);
    center.postCompletions[0](error);

    if (message.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(scene.model->actionMessage(), std::nullopt);
        QVERIFY(!ViewDriver::activeModal());
        return;
    }
    QTRY_COMPARE(scene.model->actionMessage(), std::optional<QString>(message));
    auto *alert = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(alert);
    QCOMPARE(alert->message(), message);
    QVERIFY(ViewDriver::press(alert, u"OK"_s));
    QTRY_VERIFY(!ViewDriver::activeModal());
    QCOMPARE(scene.model->actionMessage(), std::nullopt);
}

void tst_SettingsView::refreshWritesNothing()
{
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    QVERIFY(scene.flip(scene.toggle(showAllLabel)));
    QVERIFY(scene.openAdvanced());
    QVERIFY(scene.flip(scene.toggle(moveToTrashLabel)));

    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    for (int i = 0; i < 3; ++i) {
        scene.page()->refresh();
        scene.view->refresh();
    }
    QCoreApplication::processEvents();
    QCOMPARE(changes.size(), 0);
    QVERIFY(scene.toggle(showAllLabel)->isChecked());
    QVERIFY(scene.toggle(moveToTrashLabel)->isChecked());
}

void tst_SettingsView::switchLabelAsDrawn()
{
    ToggleSwitch toggle(notifyLabel);
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QCOMPARE(toggle.drawnTexts(), QStringList{notifyLabel});
    QCOMPARE(VisibleTexts::texts(&toggle), QStringList{notifyLabel});
    // Too narrow for the label: it is shortened, and the switch keeps its size at the trailing edge.
    toggle.resize(toggle.sizeHint().width() / 2, toggle.height());
    const QString shown = toggle.drawnTexts().value(0);
    QVERIFY2(shown.endsWith(u'…') && shown.size() < notifyLabel.size(), qPrintable(shown));
    QCOMPARE(toggle.switchRect().size(), ToggleSwitch::switchSize);
    QCOMPARE(toggle.switchRect().right(), toggle.width() - 1);
}

void tst_SettingsView::updatesSectionFollowsTheMirrors()
{
    SettingsScene scene;
    FakeSoftwareUpdater &updater = scene.fixture.updater;
    QVERIFY(scene.openSettings());
    ToggleSwitch *automatic = scene.toggle(automaticChecksLabel);
    QPushButton *check =
        qobject_cast<QPushButton *>(ViewDriver::button(scene.page(), u"Check for Updates…"_s));
    QVERIFY(automatic && check);
    QVERIFY(!automatic->isChecked());
    QVERIFY(!check->isEnabled());
    QVERIFY(ViewDriver::clickInView(check));
    QCOMPARE(updater.checks, 0);

    updater.setCanCheck(true);
    QTRY_VERIFY(check->isEnabled());
    QVERIFY(ViewDriver::clickInView(check));
    QCOMPARE(updater.checks, 1);
    updater.setCanCheck(false);
    QTRY_VERIFY(!check->isEnabled());

    // The switch writes the updater only; the mirror follows, and the switch with it.
    QVERIFY(scene.flip(automatic));
    QVERIFY(updater.automaticallyChecksForUpdates());
    QTRY_VERIFY(scene.model->softwareUpdates()->automaticallyChecksForUpdates());
    QTRY_VERIFY(automatic->isChecked());
    // The setting is the updater's own: the program's keys are untouched by it.
    for (const QString &key : {AppModel::notifyOnNewGrantsKey(), AppModel::advancedActionsEnabledKey()})
        QVERIFY(!scene.storedContains(key));

    // Changed outside the section, by the updater itself or by the reset.
    updater.setAutomaticallyChecksForUpdates(false);
    QTRY_VERIFY(!automatic->isChecked());
}

void tst_SettingsView::updatesSwitchShowsWhatTheUpdaterKeeps()
{
    RefusingUpdater updater;
    SettingsScene scene({}, &updater);
    QVERIFY(scene.openSettings());
    ToggleSwitch *automatic = scene.toggle(automaticChecksLabel);
    QVERIFY(scene.flip(automatic));
    // The updater kept its setting off, and the switch shows it so.
    QTRY_VERIFY(!automatic->isChecked());
    QVERIFY(!scene.model->softwareUpdates()->automaticallyChecksForUpdates());
}

void tst_SettingsView::updatesSectionBeforeTheFirstCopy()
{
    FakeSoftwareUpdater updater;
    updater.setCanCheckQuietly(true);
    updater.setAutomaticallyChecksForUpdates(true);
    SoftwareUpdateController controller(updater);
    SoftwareUpdateSettingsSection section(controller);
    QVERIFY(!section.automaticChecks()->isChecked());
    QVERIFY(!section.checkForUpdates()->isEnabled());
    QTRY_VERIFY(section.automaticChecks()->isChecked());
    QVERIFY(section.checkForUpdates()->isEnabled());
}

void tst_SettingsView::appStoreEditionChangesOnlyThePrivacyCaption()
{
    const QString direct = SettingsView::privacyCaption(false);
    const QString appStore = SettingsView::privacyCaption(true);
    QCOMPARE(
        direct,
        u"Tessivo Full connects only to check for software updates when you ask, or periodically if you "
        u"enable automatic checks. Permission data, app information, notes, and review history never leave "
        u"your Mac. There are no accounts, analytics, advertising, or tracking."_s);
    QCOMPARE(appStore,
             u"Tessivo has no network access. It runs in Apple's sandbox without the network entitlement, so "
             u"macOS prevents it from connecting to the internet. Nothing you see here leaves your Mac."_s);

    // The same page in each edition, side by side in one window.
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    QStringList texts[2];
    for (const bool appStoreMode : {false, true}) {
        SettingsView page(*scene.model, {appStoreMode, !appStoreMode});
        page.resize(1000, 2000);
        page.show();
        texts[appStoreMode] = VisibleTexts::texts(&page);
    }
    QVERIFY(texts[0].contains(direct));
    QCOMPARE(texts[0].size(), texts[1].size());
    texts[0].replace(texts[0].indexOf(direct), appStore);
    QCOMPARE(texts[1], texts[0]);
}

void tst_SettingsView::infoLinksRaiseTheirSheets_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QByteArray>("flag");
    QTest::addColumn<ContentView::Sheet>("sheet");
    QTest::addRow("welcome") << u"Show the welcome screen"_s << u"hand.wave"_s
                             << QByteArray("isShowingOnboarding") << ContentView::Sheet::onboarding;
    QTest::addRow("cleanup") << u"Removing leftover permissions"_s << u"questionmark.circle"_s
                             << QByteArray("isShowingCleanupHelp") << ContentView::Sheet::cleanupHelp;
    QTest::addRow("coverage") << u"What Tessivo can see"_s << u"info.circle"_s
                              << QByteArray("isShowingCoverage") << ContentView::Sheet::coverage;
}

void tst_SettingsView::infoLinksRaiseTheirSheets()
{
    QFETCH(QString, title);
    QFETCH(QString, symbol);
    QFETCH(QByteArray, flag);
    QFETCH(ContentView::Sheet, sheet);
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    auto *link = qobject_cast<InfoLink *>(ViewDriver::button(scene.page(), title));
    QVERIFY(link);
    QCOMPARE(link->systemImage(), symbol);
    QCOMPARE(Accessibility::label(link), title);

    // The whole row is the link: a click at its far end, well past the title and chevron, presses it.
    FormSection *section = nullptr;
    for (QWidget *parent = link->parentWidget(); parent && !section; parent = parent->parentWidget())
        section = qobject_cast<FormSection *>(parent);
    QVERIFY(section);
    QWidget *row = nullptr;
    for (int position = 0; position < section->rowCount() && !row; ++position) {
        QWidget *candidate = section->rowAt(position);
        if (candidate == link || candidate->isAncestorOf(link))
            row = candidate;
    }
    QVERIFY(row);
    QVERIFY(ViewDriver::clickInView(row, QPoint(row->width() - 6, 3)));
    QVERIFY(scene.model->property(flag.constData()).toBool());
    QTRY_VERIFY(scene.view->presentedSheet(sheet));
    // Raised already: pressing again changes nothing.
    QSignalSpy changes(scene.model.get(), &AppModel::changed);
    link->click();
    QCOMPARE(changes.size(), 0);
    QVERIFY(scene.model->property(flag.constData()).toBool());
    QVERIFY(!scene.model->isShowingAdvanced());
}

void tst_SettingsView::privacyPolicyAndSupportOpenTheirAddresses()
{
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    const QList<QUrl> &opened = scene.fixture.workspace.openedUrls;

    auto *privacy = qobject_cast<InfoLink *>(ViewDriver::button(scene.page(), u"Privacy Policy"_s));
    QVERIFY(privacy);
    QCOMPARE(privacy->systemImage(), u"hand.raised"_s);
    QVERIFY(ViewDriver::clickInView(privacy));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].toString(QUrl::FullyEncoded),
             u"https://"_s + ProductSite::configuredHost() + u"/app-store.html#privacy"_s);

    QAbstractButton *support = ViewDriver::button(scene.page(), ProductSite::configuredSupportAddress());
    QVERIFY(support);
    QCOMPARE(Accessibility::label(support), u"Email Tessivo support"_s);
    QCOMPARE(Accessibility::value(support), ProductSite::configuredSupportAddress());
    QVERIFY(ViewDriver::clickInView(support));
    QCOMPARE(opened.size(), 2);
    const QString mail =
        u"mailto:"_s + ProductSite::configuredSupportAddress() + u"?subject=Tessivo%20Support"_s;
    QCOMPARE(opened[1].toString(QUrl::FullyEncoded), mail);
    // Assistive technology can press it too.
    QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(support)->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[2].toString(QUrl::FullyEncoded), mail);

    // Nothing here could open them: nothing else was tried and nothing is reported.
    QVERIFY(!scene.model->actionMessage());
    QVERIFY(!ViewDriver::activeModal());
}

void tst_SettingsView::advancedSheetOpensAndClosesToFalse_data()
{
    QTest::addColumn<QString>("closeBy");
    QTest::addRow("Done") << u"Done"_s;
    QTest::addRow("Return") << u"Return"_s;
    QTest::addRow("Return after the reset button had the focus") << u"focus"_s;
    QTest::addRow("Escape") << u"Escape"_s;
}

void tst_SettingsView::advancedSheetOpensAndClosesToFalse()
{
    QFETCH(QString, closeBy);
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    AdvancedSettingsView *sheet = scene.openAdvanced();
    QVERIFY(sheet);
    QVERIFY(scene.model->isShowingAdvanced());
    QCOMPARE(scene.page()->advancedSheet(), sheet);
    QCOMPARE(sheet->size(), QSize(540, 600));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QVERIFY(!sheet->resetConfirmation());
    QStringList headers;
    for (FormSection *section : sheet->findChildren<FormSection *>())
        headers << section->header();
    QVERIFY(headers.startsWith(u"Actions"_s));
    QVERIFY(headers.endsWith(u"Reset"_s));
    QAbstractButton *reset = ViewDriver::button(sheet, u"Reset Tessivo Data…"_s);
    QVERIFY(reset);
    QCOMPARE(Accessibility::hint(reset),
             u"Clears Tessivo's local permission notes, history, recognized apps, cache, and preferences"_s);
    QCOMPARE(captionBelow(reset),
             u"Returns Tessivo to a fresh-install state. macOS permissions and installed apps "
             u"are not changed."_s);
    QCOMPARE(
        captionBelow(scene.toggle(moveToTrashLabel)),
        u"Off by default. Lets the right-click menu move an app or file to the Trash. Disabling a permission "
        u"stays available regardless of this setting."_s);

    QPointer<AdvancedSettingsView> watched = sheet;
    if (closeBy == u"Done"_s) {
        QVERIFY(ViewDriver::press(sheet, u"Done"_s));
    } else if (closeBy == u"Escape"_s) {
        QTest::keyClick(sheet, Qt::Key_Escape);
    } else {
        if (closeBy == u"focus"_s) {
            reset->setFocus(Qt::TabFocusReason);
            QVERIFY(reset->hasFocus());
        }
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!watched || !watched->resetConfirmation());
    }
    QVERIFY(!scene.model->isShowingAdvanced());
    QTRY_VERIFY(!watched);
    QVERIFY(!scene.page()->advancedSheet());
    QVERIFY(!ViewDriver::activeModal());
}

void tst_SettingsView::reopenedSheetStartsWithoutConfirmation()
{
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    AdvancedSettingsView *sheet = scene.openAdvanced();
    QVERIFY(sheet);
    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    QTRY_VERIFY(sheet->resetConfirmation());

    // Lowered by the model while the confirmation shows: both go, and the next sheet starts anew.
    QPointer<AdvancedSettingsView> first = sheet;
    scene.model->setIsShowingAdvanced(false);
    QTRY_VERIFY(!first);
    QVERIFY(!ViewDriver::activeModal());
    scene.model->setIsShowingAdvanced(true);
    QTRY_VERIFY(scene.page()->advancedSheet());
    QTRY_COMPARE(ViewDriver::activeModal(), scene.page()->advancedSheet());
    QVERIFY(!scene.page()->advancedSheet()->resetConfirmation());
}

void tst_SettingsView::resetCancelChangesNothing()
{
    SettingsScene scene;
    QVERIFY(scene.openSettings());
    QVERIFY(scene.flip(scene.toggle(hideDeletedLabel)));
    AdvancedSettingsView *sheet = scene.openAdvanced();
    QVERIFY(sheet);
    QVERIFY(scene.flip(scene.toggle(moveToTrashLabel)));
    scene.model->setFullyTrustedAppKeys({u"com.example.trusted"_s});
    scene.model->saveFullyTrusted();
    const QStringList storedKeys = QSettings(scene.settingsFile(), QSettings::IniFormat).allKeys();
    QSignalSpy changes(scene.model.get(), &AppModel::changed);

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    auto *confirmation = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(confirmation);
    QCOMPARE(sheet->resetConfirmation(), confirmation);
    QCOMPARE(confirmation->windowModality(), Qt::WindowModal);
    QCOMPARE(confirmation->title(), u"Reset Tessivo Data?"_s);
    QCOMPARE(
        confirmation->message(),
        u"This clears permission notes and review statuses, recognized and trusted apps, change history and "
        u"baselines, cached scan results, and Tessivo preferences. It does not change macOS permissions, "
        u"delete apps, or delete unrelated files."_s);
    QStringList buttons;
    for (QAbstractButton *button : confirmation->buttons())
        buttons << button->text();
    QCOMPARE(buttons, (QStringList{u"Cancel"_s, u"Reset Data"_s}));
    // "Reset Data" reads red; Return does not erase anything.
    auto *resetData = qobject_cast<QPushButton *>(ViewDriver::button(confirmation, u"Reset Data"_s));
    QVERIFY(resetData);
    QCOMPARE(resetData->palette().color(QPalette::ButtonText),
             Style::textColor(StyleColor::Red, resetData->palette()));
    QVERIFY(!resetData->isDefault());
    QTest::keyClick(confirmation, Qt::Key_Return);
    QTRY_VERIFY(!sheet->resetConfirmation());
    QTRY_COMPARE(ViewDriver::activeModal(), sheet);
    QCOMPARE(changes.size(), 0);

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    confirmation = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(confirmation);
    QVERIFY(ViewDriver::press(confirmation, u"Cancel"_s));
    QTRY_VERIFY(!sheet->resetConfirmation());
    QTRY_COMPARE(ViewDriver::activeModal(), sheet);
    QCOMPARE(changes.size(), 0);
    QVERIFY(scene.model->isShowingAdvanced());
    QVERIFY(scene.model->advancedActionsEnabled());
    QVERIFY(scene.model->hideDeletedApps());
    QCOMPARE(scene.model->fullyTrustedAppKeys(), QSet<QString>{u"com.example.trusted"_s});
    QCOMPARE(QSettings(scene.settingsFile(), QSettings::IniFormat).allKeys(), storedKeys);
    QVERIFY(scene.toggle(moveToTrashLabel)->isChecked());

    // Escape in the confirmation is Cancel too.
    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    QVERIFY(qobject_cast<MessageDialog *>(ViewDriver::waitForModal()));
    QTest::keyClick(ViewDriver::activeModal(), Qt::Key_Escape);
    QTRY_COMPARE(ViewDriver::activeModal(), sheet);
    QCOMPARE(changes.size(), 0);
}

void tst_SettingsView::resetDataClosesTheSheetThenResetsOnce()
{
    // Readable permission databases, so the first scan writes the baseline.
    SettingsScene scene({false, false}, nullptr, [](ModelFixture &fixture) {
        fixture.root.makeApp(u"/Applications/Camera.app"_s, u"com.example.camera"_s);
        fixture.root.writeDatabase(fixture.root.userDatabase(),
                                   TccLayouts::macOS14 +
                                       tccInsert({u"kTCCServiceCamera"_s, u"com.example.camera"_s}));
        fixture.root.writeDatabase(FixtureRoot::systemDatabase(), TccLayouts::macOS14);
    });
    // Something of every kind the reset removes: a journal entry, the baseline and the app cache (the first
    // scans write those two), and the settings.
    QVERIFY(scene.openSettings());
    QTRY_VERIFY(scene.model->hasScannedApps());
    const Grant grant = makeGrant(u"com.example.app"_s, std::nullopt, u"kTCCServiceCamera"_s);
    scene.model->updateNote(u"checked"_s, grant);
    const QDir data(scene.dataFolder());
    const QStringList files{u"Journal.json"_s, u"LastScan.json"_s, u"InstalledApps.json"_s};
    for (const QString &file : files)
        QVERIFY2(data.exists(file), qPrintable(file));
    QVERIFY(scene.flip(scene.toggle(notifyLabel)));
    AdvancedSettingsView *sheet = scene.openAdvanced();
    QVERIFY(sheet);
    QVERIFY(scene.flip(scene.toggle(moveToTrashLabel)));
    QVERIFY(scene.storedBool(AppModel::advancedActionsEnabledKey()));

    // What happens, in order: the sheet goes, then the reset (its first step of the settings) runs once.
    QStringList events;
    QPointer<AdvancedSettingsView> watched = sheet;
    bool sheetShownDuringReset = true;
    QStringList leftAtReset;
    AppModel *model = scene.model.get();
    connect(model, &AppModel::isShowingAdvancedChanged, this,
            [&] { events << (model->isShowingAdvanced() ? u"raised"_s : u"lowered"_s); });
    connect(model, &AppModel::notifyOnNewGrantsChanged, this, [&] {
        events << u"reset"_s;
        sheetShownDuringReset = watched && watched->isVisible();
    });
    // The reset's own app scan starts right after the erase: what is on disk then is what it left.
    connect(model, &AppModel::isScanningAppsChanged, this, [&] {
        if (!model->isScanningApps() || !events.contains(u"reset"_s) || !leftAtReset.isEmpty())
            return;
        leftAtReset << u"checked"_s;
        for (const QString &file : files) {
            if (data.exists(file))
                leftAtReset << file;
        }
        if (QFile::exists(scene.settingsFile()))
            leftAtReset << scene.settingsFile();
    });

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    auto *confirmation = qobject_cast<MessageDialog *>(ViewDriver::waitForModal());
    QVERIFY(confirmation);
    QVERIFY(ViewDriver::press(confirmation, u"Reset Data"_s));

    QCOMPARE(events, (QStringList{u"lowered"_s, u"reset"_s, u"lowered"_s}));
    QVERIFY(!sheetShownDuringReset);
    QCOMPARE(leftAtReset, QStringList{u"checked"_s});
    QTRY_VERIFY(!watched);

    // Afterwards: the welcome sheet is asked for, the overview is the page and the switch is off.
    QTRY_VERIFY(scene.model->isShowingOnboarding());
    QVERIFY(!scene.model->actionMessage());
    QCOMPARE(scene.model->viewMode(), SidebarItem::global);
    QVERIFY(!scene.model->advancedActionsEnabled());
    QTRY_VERIFY(scene.view->presentedSheet(ContentView::Sheet::onboarding));
    scene.model->setIsShowingOnboarding(false);
    QVERIFY(scene.openSettings());
    QVERIFY(!scene.toggle(notifyLabel)->isChecked());
    AdvancedSettingsView *again = scene.openAdvanced();
    QVERIFY(again);
    QVERIFY(!scene.toggle(moveToTrashLabel)->isChecked());
    QVERIFY(!again->resetConfirmation());
    QVERIFY(!data.exists(u"Journal.json"_s));
    QVERIFY(!QFile::exists(scene.settingsFile()));
    QCOMPARE(events.count(u"reset"_s), 1);
}

void tst_SettingsView::resetThatCannotRemoveEverythingSaysWhat()
{
    SettingsScene scene;
    // A folder with something in it where the baseline belongs cannot be removed as a file.
    QVERIFY(QDir().mkpath(scene.dataFolder() + u"/LastScan.json/inside"_s));
    QVERIFY(scene.openSettings());
    AdvancedSettingsView *sheet = scene.openAdvanced();
    QVERIFY(sheet);
    QVERIFY(scene.flip(scene.toggle(moveToTrashLabel)));
    QPointer<AdvancedSettingsView> watched = sheet;

    QVERIFY(ViewDriver::clickInView(ViewDriver::button(sheet, u"Reset Tessivo Data…"_s)));
    QVERIFY(ViewDriver::press(ViewDriver::waitForModal(), u"Reset Data"_s));
    QTRY_VERIFY(!watched);
    QTRY_VERIFY(scene.model->actionMessage());
    const QString message = *scene.model->actionMessage();
    QVERIFY2(message.startsWith(u"Some Tessivo data could not be removed: permission baseline ("_s),
             qPrintable(message));
    QVERIFY2(message.contains(u"LastScan.json"_s), qPrintable(message));
    QVERIFY(!scene.model->isShowingOnboarding());
    QVERIFY(!scene.model->advancedActionsEnabled());
    // The settings were still removed.
    QVERIFY(!scene.storedContains(AppModel::advancedActionsEnabledKey()));
}

TESSIVO_VIEWS_TEST_MAIN(tst_SettingsView)
#include "tst_SettingsView.moc"
