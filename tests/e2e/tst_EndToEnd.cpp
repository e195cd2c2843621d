// The program as a user gets it, walked through one session: its own start-up and platform services on a
// demo root made for the run by the tool scripts/make-demo-root runs, its window on an X display (xcb), a
// private session bus with a stand-in desktop notification service, and input through the window system.
// Each step checks what the user sees and what the program left on disk. The steps run in order, each on
// what the one before left, as one user's session does.

#include "RunningProgram.h"

#include "DemoRootMaker.h"
#include "FixtureRoot.h"
#include "PrivateXDisplay.h"
#include "SessionBusStandIns.h"

#include "catalog/ServiceCatalog.h"
#include "core/TessivoPreferenceKey.h"
#include "model/AppModel.h"
#include "platform/UserDefaults.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppExtensionRow.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/AppListPane.h"
#include "views/browse/AppSignatureRow.h"
#include "views/browse/DetailView.h"
#include "views/browse/JournalEditor.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/browse/PermissionListPane.h"
#include "views/browse/SearchableListPane.h"
#include "views/components/Accessibility.h"
#include "views/components/EmptySelection.h"
#include "views/components/SearchField.h"
#include "views/components/StateBadge.h"
#include "views/components/ToggleSwitch.h"
#include "views/components/TwoOptionToggle.h"
#include "views/frame/ActionBar.h"
#include "views/frame/ActionDialogs.h"
#include "views/frame/ContentArea.h"
#include "views/frame/ContentView.h"
#include "views/frame/FocusedNavigationBar.h"
#include "views/frame/GlobalView.h"
#include "views/frame/InitialScanView.h"
#include "views/frame/MessageDialog.h"
#include "views/frame/PlaceholderPage.h"
#include "views/frame/SidebarView.h"
#include "views/help/OnboardingView.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentityFindingGroup.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/identity/IdentityTestSupport.h"
#include "views/identity/SecurityAppRowList.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/review/UtilityGrantRow.h"
#include "views/review/UtilityGrantView.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/support/ViewScene.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString home = u"/Users/demo"_s;
constexpr int scanTimeout = 60'000;

/// The first widget of type T in `root` that is on screen, or null.
template <typename T> T *visible(const QWidget *root)
{
    if (!root)
        return nullptr;
    for (T *widget : root->findChildren<T *>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

/// Every (service, client) row of the access table of the TCC database at `path`.
QList<std::pair<QString, QString>> accessRows(const QString &path)
{
    QList<std::pair<QString, QString>> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT service, client FROM access", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            rows.append(
                {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)))});
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

const QString journalNote = u"Needed for the nightly build scripts — Ana, 2024"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The cells of each table row of a Markdown text, header and rule rows left out.
QList<QStringList> tableRows(const QString &markdown)
{
    QList<QStringList> rows;
    for (const QString &line : markdown.split(u'\n')) {
        if (!line.startsWith(u"| "_s) || line.startsWith(u"| App |"_s) || line.startsWith(u"| --- "_s))
            continue;
        QStringList cells = line.mid(2, line.size() - 4).split(u" | "_s);
        rows.append(cells);
    }
    return rows;
}

} // namespace

class tst_EndToEnd : public QObject
{
    Q_OBJECT

public:
    explicit tst_EndToEnd(QString busAddress) : m_busAddress(std::move(busAddress)) {}

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void firstLaunchWelcomesOnce();
    void overviewSumsUpTheDemoAndItsCardsOpenTheirPages();
    void fullViewOpensEveryPage_data();
    void fullViewOpensEveryPage();
    void appsSearchDetailAndSupportDetails();
    void resetRunsTheToolAndTheGrantIsGone();
    void journalNoteIsWrittenToTheJournal();
    void reviewListsTheChangesAndMarkReviewedAcceptsThem();
    void appIdentityGroupsTheDemoAppsAndRecognizeMovesOne();
    void exportWritesEveryGrantThroughTheSaveDialog();
    void settingsAreStoredAndTheTestNotificationArrives();
    void restartKeepsTheSession();
    void dataResetRemovesTheFilesAndWelcomesAgain();

private:
    /// Starts the program as its main() does, on the demo root, and waits until its window is on screen.
    [[nodiscard]] bool start();
    /// Quits the running program with Ctrl+Q and ends it.
    [[nodiscard]] bool quit();
    [[nodiscard]] AppModel &model() const { return m_program->model(); }
    [[nodiscard]] MainWindow &window() const { return m_program->window(); }
    [[nodiscard]] ContentView *content() const { return m_program->window().contentView(); }
    /// The settings file of the demo home, read afresh.
    [[nodiscard]] std::unique_ptr<SettingsUserDefaults> storedSettings() const;
    [[nodiscard]] QString dataFile(const QString &name) const;
    /// Brings the window back to the overview, as Back or the overview's links would (no sheet open).
    [[nodiscard]] bool backToOverview();
    /// The demo's grant that a journal note is written for: Shellbox's Full Disk Access.
    [[nodiscard]] std::optional<Grant> shellboxFullDiskAccess() const;
    /// The note Journal.json holds for `journalKey`, read afresh; null when it holds none.
    [[nodiscard]] QString journalNoteOnDisk(const QString &journalKey) const;
    /// Opens `page` in the full workspace, through "Open Full View" when needed and the page's sidebar row.
    [[nodiscard]] bool openInFullView(SidebarItem page);
    /// Opens the Settings page with Ctrl+, as a user would from anywhere.
    [[nodiscard]] SettingsView *openSettings();
    [[nodiscard]] ToggleSwitch *settingSwitch(const QString &label) const;

    QString m_busAddress;
    NotificationServiceStandIn m_notificationService;
    QTemporaryDir m_work;
    QString m_rootPath;
    StartOptions m_options;
    std::unique_ptr<RunningProgram> m_program;
};

bool tst_EndToEnd::start()
{
    m_program = std::make_unique<RunningProgram>(m_options);
    return QTest::qWaitForWindowExposed(&window());
}

bool tst_EndToEnd::quit()
{
    const bool ended = m_program->quitWithKeyboard();
    m_program.reset();
    return ended;
}

std::unique_ptr<SettingsUserDefaults> tst_EndToEnd::storedSettings() const
{
    const QString file = m_rootPath + home + u"/Library/Preferences/Tessivo.ini"_s;
    return std::make_unique<SettingsUserDefaults>(std::make_unique<QSettings>(file, QSettings::IniFormat));
}

QString tst_EndToEnd::dataFile(const QString &name) const
{
    return m_rootPath + home + u"/Library/Application Support/Tessivo Full/"_s + name;
}

bool tst_EndToEnd::backToOverview()
{
    if (content()->mode() == ContentView::Mode::overview)
        return true;
    if (content()->mode() == ContentView::Mode::focusedPage) {
        auto *bar = visible<FocusedNavigationBar>(content());
        if (!bar || !DisplayInput::click(bar->backButton()))
            return false;
    } else if (content()->mode() == ContentView::Mode::fullWorkspace) {
        auto *bar = visible<ActionBar>(content());
        if (!bar || !DisplayInput::click(bar->backButton()))
            return false;
    }
    return QTest::qWaitFor([this] { return content()->mode() == ContentView::Mode::overview; }, 5000);
}

std::optional<Grant> tst_EndToEnd::shellboxFullDiskAccess() const
{
    for (const Grant &grant : model().result().grants) {
        if (grant.client == u"org.shellbox.terminal"_s &&
            grant.service == u"kTCCServiceSystemPolicyAllFiles"_s)
            return grant;
    }
    return std::nullopt;
}

QString tst_EndToEnd::journalNoteOnDisk(const QString &journalKey) const
{
    for (const QJsonValue &entry : QJsonDocument::fromJson(readFile(dataFile(u"Journal.json"_s))).array()) {
        if (entry[u"key"_s].toString() == journalKey)
            return entry[u"note"_s].toString();
    }
    return QString();
}

bool tst_EndToEnd::openInFullView(SidebarItem page)
{
    if (content()->mode() != ContentView::Mode::fullWorkspace) {
        if (!backToOverview())
            return false;
        auto *overview = visible<GlobalView>(content());
        if (!overview || !DisplayInput::click(overview->fullViewLink()) ||
            !QTest::qWaitFor([this] { return content()->mode() == ContentView::Mode::fullWorkspace; }, 5000))
            return false;
    }
    SidebarView *sidebar = visible<SidebarView>(content());
    QWidget *row = sidebar ? sidebar->row(page) : nullptr;
    if (!row)
        return false;
    QListWidget *list = sidebar->list();
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemWidget(list->item(i)) == row &&
            !DisplayInput::click(list->viewport(), list->visualItemRect(list->item(i)).center()))
            return false;
    }
    return QTest::qWaitFor([&] { return model().viewMode() == page && visible<ContentArea>(content()); },
                           5000);
}

SettingsView *tst_EndToEnd::openSettings()
{
    if (!DisplayInput::waitActive(&window()) || !DisplayInput::key(Qt::Key_Comma, Qt::ControlModifier))
        return nullptr;
    SettingsView *page = nullptr;
    (void)QTest::qWaitFor([&] { return (page = visible<SettingsView>(content())) != nullptr; }, 5000);
    return page;
}

ToggleSwitch *tst_EndToEnd::settingSwitch(const QString &label) const
{
    for (ToggleSwitch *toggle : content()->findChildren<ToggleSwitch *>()) {
        if (toggle->isVisible() && toggle->text() == label)
            return toggle;
    }
    return nullptr;
}

void tst_EndToEnd::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY(m_work.isValid());
    const Result<MadeDemoRoot> made = makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), m_work.path());
    QVERIFY2(made, qPrintable(made ? QString() : made.error()));
    m_rootPath = made->path;

    // The command line a user gives the program for the demo.
    const Result<StartOptions> options =
        StartOptions::fromArguments({u"tessivo"_s, u"--system-root"_s, m_rootPath, u"--home"_s, home,
                                     u"--code-signing-anchors"_s, made->anchor});
    QVERIFY2(options, qPrintable(options ? QString() : options.error()));
    m_options = *options;

    (void)m_notificationService.serveOn(m_busAddress, u"notification-service"_s);
}

void tst_EndToEnd::cleanupTestCase()
{
    m_program.reset();
    QDBusConnection::disconnectFromBus(u"notification-service"_s);
}

void tst_EndToEnd::firstLaunchWelcomesOnce()
{
    QVERIFY(!QFile::exists(dataFile(u"LastScan.json"_s)));
    m_program = std::make_unique<RunningProgram>(m_options);
    // The reading screen, until the first scan has been applied.
    QCOMPARE(content()->mode(), ContentView::Mode::reading);
    auto *reading = visible<InitialScanView>(content());
    QVERIFY(reading);
    QCOMPARE(Accessibility::label(reading), u"Reading permissions"_s);
    QVERIFY(QTest::qWaitForWindowExposed(&window()));

    // The welcome sheet at once, over the reading screen while the scan runs, then over the overview;
    // Ctrl+Q still quits.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(QApplication::activeModalWidget()), scanTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(content()->mode(), ContentView::Mode::overview, scanTimeout);
    QVERIFY(qobject_cast<OnboardingView *>(QApplication::activeModalWidget()));
    auto *welcome = qobject_cast<OnboardingView *>(QApplication::activeModalWidget());
    QCOMPARE(welcome->parentWidget()->window(), &window());
    QVERIFY(DisplayInput::waitActive(welcome));
    QVERIFY(quit());
    QVERIFY(!storedSettings()->boolValue(AppModel::hasCompletedOnboardingKey()));

    // Not seen through yet: it comes again, and "Get Started" ends it.
    QVERIFY(start());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(QApplication::activeModalWidget()), scanTimeout);
    welcome = qobject_cast<OnboardingView *>(QApplication::activeModalWidget());
    QVERIFY(DisplayInput::press(welcome, u"Get Started"_s));
    QTRY_VERIFY(!content()->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(storedSettings()->boolValue(AppModel::hasCompletedOnboardingKey()));
    QVERIFY(DisplayInput::waitActive(&window()));
    QVERIFY(quit());

    // The next launch goes straight to the overview.
    QVERIFY(start());
    QVERIFY(m_program->waitUntilSettled());
    QCOMPARE(content()->mode(), ContentView::Mode::overview);
    QVERIFY(!content()->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_EndToEnd::overviewSumsUpTheDemoAndItsCardsOpenTheirPages()
{
    QVERIFY(m_program);
    QVERIFY(m_program->waitUntilSettled());
    auto *overview = visible<GlobalView>(content());
    QVERIFY(overview);
    // The demo's fifteen apps: one unsigned, one ad hoc, one under another signer and one whose code was
    // changed after signing need a look; sixteen clients hold a permission.
    QCOMPARE(overview->headlineLabel()->text(), u"4 apps need a closer look"_s);
    QCOMPARE(Accessibility::value(overview->verdictBlock()), u"15 apps checked"_s);
    QCOMPARE(Accessibility::label(overview->trustCardButton()), u"App Identity, 4 apps need a look"_s);
    QCOMPARE(Accessibility::label(overview->permissionsCardButton()),
             u"App Permissions, 16 apps hold permissions"_s);
    QCOMPARE(Accessibility::label(overview->changesCardButton()),
             u"Changes, No changes since your last review"_s);

    // The overview is built anew each time it comes back: each card is looked up afresh.
    const QList<std::pair<GlobalCard *(GlobalView::*)() const, SidebarItem>> cards{
        {&GlobalView::trustCardButton, SidebarItem::securityCheckup},
        {&GlobalView::permissionsCardButton, SidebarItem::permissions},
        {&GlobalView::changesCardButton, SidebarItem::recentChanges},
    };
    for (const auto &[card, page] : cards) {
        QVERIFY(DisplayInput::click((overview->*card)()));
        QTRY_COMPARE(content()->mode(), ContentView::Mode::focusedPage);
        QCOMPARE(model().viewMode(), page);
        QVERIFY(visible<ContentArea>(content()));
        if (page == SidebarItem::securityCheckup)
            QTRY_VERIFY(visible<SecurityCheckupView>(content()));
        if (page == SidebarItem::permissions)
            QTRY_VERIFY(visible<PermissionListPane>(content()));
        if (page == SidebarItem::recentChanges) {
            QTRY_VERIFY(visible<ReviewWorkspaceView>(content()));
            QVERIFY(visible<ReviewWorkspaceView>(content())->modePicker()->toggle()->isTrailingSelected());
        }
        auto *bar = visible<FocusedNavigationBar>(content());
        QVERIFY(bar);
        QVERIFY(DisplayInput::click(bar->backButton()));
        QTRY_COMPARE(content()->mode(), ContentView::Mode::overview);
        QCOMPARE(model().viewMode(), SidebarItem::global);
        overview = visible<GlobalView>(content());
        QVERIFY(overview);
    }
}

void tst_EndToEnd::fullViewOpensEveryPage_data()
{
    QTest::addColumn<SidebarItem>("page");
    for (SidebarItem page : SidebarItems::visibleCases()) {
        // The pages with a row of their own (the overview and the review's second page have none).
        if (SidebarView::selectedRow(page) == page)
            QTest::addRow("%s", qPrintable(SidebarItems::rawValue(page))) << page;
    }
}

void tst_EndToEnd::fullViewOpensEveryPage()
{
    QFETCH(SidebarItem, page);
    QVERIFY(m_program);
    QVERIFY(openInFullView(page));
    QCOMPARE(visible<SidebarView>(content())->list()->selectedItems().size(), 1);
    // The page's own view, no stand-in.
    QVERIFY2(!visible<PlaceholderPage>(content()), qPrintable(SidebarItems::title(page)));
}

void tst_EndToEnd::appsSearchDetailAndSupportDetails()
{
    QVERIFY(m_program);
    QVERIFY(openInFullView(SidebarItem::apps));
    QTRY_VERIFY(visible<AppListPane>(content()));
    AppGroupList *list = visible<AppListPane>(content())->list();
    const QStringList everyApp = list->keys();
    QVERIFY(everyApp.size() >= 16);

    // The search narrows the list to what matches.
    QVERIFY(DisplayInput::type(visible<SearchableListPane>(content())->searchField()->lineEdit(), u"keyv"_s));
    const QString keyvault = u"com.example.keyvault"_s;
    QTRY_COMPARE(list->keys(), QStringList{keyvault});
    QCOMPARE(model().searchText(), u"keyv"_s);

    QVERIFY(DisplayInput::click(list->viewport(), list->rowRect(keyvault).center()));
    QTRY_COMPARE(model().selectedAppKey(), std::optional(keyvault));
    QTRY_VERIFY(visible<AppDetailPane>(content()));
    AppDetailPane *detail = visible<AppDetailPane>(content());
    // Its permissions, its signature and its extension.
    QStringList permissions;
    for (PermissionLinkRow *row : detail->rows(AppDetailPane::Section::granted))
        permissions.append(row->grant().permission);
    for (PermissionLinkRow *row : detail->rows(AppDetailPane::Section::requested))
        permissions.append(row->grant().permission);
    permissions.sort();
    QStringList expected;
    for (const Grant &grant : model().result().grants) {
        if (grant.app.bestIdentifier() == keyvault)
            expected.append(grant.permission);
    }
    expected.sort();
    QVERIFY(expected.size() >= 4);
    QCOMPARE(permissions, expected);
    QTRY_COMPARE(detail->signatureRow()->titleLabel()->text(), u"Example Keyvault Inc."_s);
    // The extension inventory comes on its own, after the grants or before them.
    const auto extensions = [detail] {
        QStringList identifiers;
        for (AppExtensionRow *row : detail->extensionRows())
            identifiers.append(row->extension().extensionBundleID);
        return identifiers;
    };
    QTRY_COMPARE(extensions(), QStringList{u"com.example.keyvault.autofill"_s});

    // Trusted with the permissions it holds now, in the settings file.
    QCOMPARE(detail->trustButton()->text(), u"Mark Trusted"_s);
    QVERIFY(DisplayInput::click(detail->trustButton()));
    QTRY_COMPARE(detail->trustButton()->text(), u"Trusted"_s);
    QVERIFY(model().isTrusted(keyvault));
    QVERIFY(storedSettings()->contains(AppModel::trustedAppsKey()));
    QVERIFY(
        storedSettings()->value(AppModel::trustedAppsKey()).toByteArray().contains("com.example.keyvault"));

    // The row's menu puts the app's details on the clipboard.
    QGuiApplication::clipboard()->clear();
    QVERIFY(DisplayInput::click(list->viewport(), list->rowRect(keyvault).center(), Qt::RightButton));
    QVERIFY(DisplayInput::chooseMenuItem(u"Copy App Details for Support"_s));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                 u"App: Keyvault\nIdentifier: com.example.keyvault\nLocation: /Applications/Keyvault.app"_s);
    QTRY_VERIFY(content()->actionDialogs()->alert());
    QVERIFY(DisplayInput::press(content()->actionDialogs()->alert(), u"OK"_s));
    QTRY_VERIFY(!content()->actionDialogs()->alert());

    // Cleared, the search shows every app again.
    QVERIFY(DisplayInput::type(visible<SearchableListPane>(content())->searchField()->lineEdit(), QString()));
    QTRY_COMPARE(list->keys(), everyApp);
}

void tst_EndToEnd::resetRunsTheToolAndTheGrantIsGone()
{
    QVERIFY(m_program);
    QVERIFY(openInFullView(SidebarItem::apps));
    QTRY_VERIFY(visible<AppListPane>(content()));
    AppGroupList *list = visible<AppListPane>(content())->list();
    const QString framecast = u"io.framecast.recorder"_s;
    const QString userDatabase = m_rootPath + home + u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    const std::pair<QString, QString> microphone{u"kTCCServiceMicrophone"_s, framecast};
    QVERIFY(accessRows(userDatabase).contains(microphone));
    QVERIFY(DisplayInput::click(list->viewport(), list->rowRect(framecast).center()));
    QTRY_VERIFY(visible<AppDetailPane>(content()));
    const auto microphoneRow = [this]() -> PermissionLinkRow * {
        for (PermissionLinkRow *row :
             visible<AppDetailPane>(content())->rows(AppDetailPane::Section::granted)) {
            if (row->grant().service == u"kTCCServiceMicrophone"_s)
                return row;
        }
        return nullptr;
    };
    QTRY_VERIFY(microphoneRow());
    QCOMPARE(microphoneRow()->actionButton()->text(), u"Disable"_s);
    QVERIFY(DisplayInput::click(microphoneRow()->actionButton()));

    QTRY_VERIFY(content()->actionDialogs()->confirmation());
    MessageDialog *confirmation = content()->actionDialogs()->confirmation();
    QCOMPARE(confirmation->title(), u"Disable this permission?"_s);
    QVERIFY(DisplayInput::press(confirmation, u"Disable"_s));

    // The demo's tccutil ran and removed the row; the alert says so; the rescan takes the grant away.
    QTRY_VERIFY(content()->actionDialogs()->alert());
    QCOMPARE(content()->actionDialogs()->alert()->message(), u"Microphone was disabled for Framecast."_s);
    QVERIFY(!accessRows(userDatabase).contains(microphone));
    QVERIFY(accessRows(userDatabase).contains({u"kTCCServiceCamera"_s, u"com.meetly.desktop"_s}));
    QVERIFY(DisplayInput::press(content()->actionDialogs()->alert(), u"OK"_s));
    QTRY_VERIFY(!content()->actionDialogs()->alert());
    QTRY_VERIFY_WITH_TIMEOUT(!microphoneRow(), scanTimeout);
    for (const Grant &grant : model().result().grants)
        QVERIFY(!(grant.service == microphone.first && grant.client == microphone.second));
    QVERIFY(visible<AppDetailPane>(content())->rows(AppDetailPane::Section::granted).size() >= 3);
}

void tst_EndToEnd::journalNoteIsWrittenToTheJournal()
{
    QVERIFY(m_program);
    QVERIFY(openInFullView(SidebarItem::highRisk));
    QTRY_VERIFY(visible<UtilityGrantView>(content()));
    UtilityGrantView *page = visible<UtilityGrantView>(content());
    const std::optional<Grant> grant = shellboxFullDiskAccess();
    QVERIFY(grant);
    QTRY_VERIFY(page->row(grant->id()));
    QVERIFY(DisplayInput::click(page->row(grant->id())));
    QTRY_COMPARE(model().selectedGrantID(), std::optional(grant->id()));
    QTRY_VERIFY(page->detail()->journalEditor() && page->detail()->journalEditor()->isVisible());
    JournalEditor *editor = page->detail()->journalEditor();
    QCOMPARE(editor->grant().id(), grant->id());

    QVERIFY(DisplayInput::type(editor->noteField(), journalNote));
    QTRY_COMPARE(model().journalEntries().value(grant->journalKey()).note, journalNote);
    // In the file, under the grant's key, as the typing left it.
    QTRY_VERIFY(journalNoteOnDisk(grant->journalKey()) == journalNote);
}

void tst_EndToEnd::reviewListsTheChangesAndMarkReviewedAcceptsThem()
{
    QVERIFY(m_program);
    const QString baselineFile = dataFile(u"LastScan.json"_s);
    const QByteArray baselineBefore = readFile(baselineFile);
    QVERIFY(!baselineBefore.isEmpty());
    QVERIFY(!model().changeMarkers().isEmpty() || !model().removedGrants().isEmpty());

    // The Mac changes while the program runs: Parley gains the camera's twin (Framecast the camera),
    // Parley's microphone is turned off. Refresh reads it.
    execSqlOnFile(m_rootPath + home + u"/Library/Application Support/com.apple.TCC/TCC.db"_s,
                  u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version) "
                  u"VALUES ('kTCCServiceCamera', 'io.framecast.recorder', 0, 2, 2, 1);"
                  u"UPDATE access SET auth_value = 0 WHERE service = 'kTCCServiceMicrophone' AND "
                  u"client = 'com.parleyhq.mac';"_s);
    QVERIFY(openInFullView(SidebarItem::needsAttention));
    auto *bar = visible<ActionBar>(content());
    QVERIFY(DisplayInput::click(bar->refreshButton()));
    const auto grantOf = [this](const QString &client, const QString &service) -> std::optional<Grant> {
        for (const Grant &grant : model().result().grants) {
            if (grant.client == client && grant.service == service)
                return grant;
        }
        return std::nullopt;
    };
    QTRY_VERIFY_WITH_TIMEOUT(grantOf(u"io.framecast.recorder"_s, u"kTCCServiceCamera"_s), scanTimeout);
    const Grant camera = *grantOf(u"io.framecast.recorder"_s, u"kTCCServiceCamera"_s);
    const Grant microphone = *grantOf(u"com.parleyhq.mac"_s, u"kTCCServiceMicrophone"_s);
    QTRY_COMPARE(model().changeMarkers().value(camera.journalKey()), GrantChangeKind::New);
    QCOMPARE(model().changeMarkers().value(microphone.journalKey()), GrantChangeKind::Disabled);

    // The Changes side of the Review page lists the new grant and notes the one taken away before.
    auto *review = visible<ReviewWorkspaceView>(content());
    QVERIFY(review);
    TwoOptionToggle *modes = review->modePicker()->toggle();
    QVERIFY(DisplayInput::click(modes, QPoint(modes->width() * 3 / 4, modes->height() / 2)));
    QTRY_COMPARE(model().viewMode(), SidebarItem::recentChanges);
    QTRY_VERIFY(visible<UtilityGrantView>(content()));
    UtilityGrantView *changes = visible<UtilityGrantView>(content());
    QTRY_VERIFY(changes->row(camera.id()));
    QCOMPARE(StateBadge::resolvedState(changes->row(camera.id())->stateBadge()->state())->label, u"New"_s);
    QTRY_VERIFY(changes->removedGrantsNote());
    QCOMPARE(changes->removedGrantsNote()->summaryLabel()->text(),
             u"1 permission removed since your last review"_s);
    // The turned-off microphone is listed too, and the overview's count, the sidebar's badge, the switch
    // and what the page shows all agree.
    QTRY_VERIFY(changes->row(microphone.id()));
    QCOMPARE(StateBadge::resolvedState(changes->row(microphone.id())->stateBadge()->state())->label,
             u"Turned off"_s);
    const int changeCount = GlobalView::changeCount(model());
    QVERIFY(changeCount > 0);
    QTRY_COMPARE(modes->trailingTitle(), u"Changes "_s + QString::number(changeCount));
    QCOMPARE(int(changes->rowIDs().size() + model().removedGrants().size()), changeCount);
    QCOMPARE(visible<SidebarView>(content())->badgeCount(SidebarItem::needsAttention),
             changeCount + int(model().visiblePermissionAttentionCount()));

    // Mark Reviewed, confirmed: nothing left to review; the baseline is the scan as it is now.
    QVERIFY(DisplayInput::click(bar->markReviewedButton()));
    QTRY_VERIFY(bar->markReviewedConfirmation());
    QVERIFY(DisplayInput::press(bar->markReviewedConfirmation(), u"Mark Reviewed"_s));
    QTRY_VERIFY(content()->actionDialogs()->alert());
    QCOMPARE(content()->actionDialogs()->alert()->message(), u"Current scan marked reviewed."_s);
    QVERIFY(DisplayInput::press(content()->actionDialogs()->alert(), u"OK"_s));
    QTRY_VERIFY(!content()->actionDialogs()->alert());
    QTRY_VERIFY(model().changeMarkers().isEmpty());
    QVERIFY(model().removedGrants().isEmpty());
    QTRY_COMPARE(modes->trailingTitle(), u"Changes 0"_s);
    QTRY_VERIFY(changes->emptySelection()->isVisible());
    QTRY_VERIFY(readFile(baselineFile) != baselineBefore);
    const QJsonArray rows = QJsonDocument::fromJson(readFile(baselineFile)).object()[u"grants"_s].toArray();
    QHash<QString, QString> states;
    for (const QJsonValue &row : rows)
        states.insert(row[u"key"_s].toString(), row[u"state"_s].toString());
    // The baseline holds what is granted: the new grant, no longer the one turned off.
    QCOMPARE(states.value(camera.journalKey()), u"allowed"_s);
    QVERIFY(!states.contains(microphone.journalKey()));
    QCOMPARE(rows.size(), model().grantedGrants().size());
}

void tst_EndToEnd::appIdentityGroupsTheDemoAppsAndRecognizeMovesOne()
{
    QVERIFY(m_program);
    QVERIFY(backToOverview());
    QVERIFY(DisplayInput::click(visible<GlobalView>(content())->trustCardButton()));
    QTRY_VERIFY(visible<SecurityCheckupView>(content()));
    auto *page = visible<SecurityCheckupView>(content());
    QCOMPARE(page->badge()->spec().text, u"4 apps need review"_s);
    QCOMPARE(appNames(page->unidentifiedCard()->rows()->rows()),
             (QStringList{u"Clipstack"_s, u"Quillpad"_s, u"Shellbox"_s}));
    QCOMPARE(appNames(page->unverifiableCard()->rows()->rows()), QStringList{u"Meetly"_s});
    QCOMPARE(page->sectionHeader(SecurityCheckupView::Section::identified)->title(), u"Identified (11)"_s);
    QVERIFY(!page->sectionHeader(SecurityCheckupView::Section::recognized)->isVisible());

    SecurityAppRow *quillpad = visibleRow(page, u"Quillpad"_s);
    QVERIFY(quillpad);
    const QString key = quillpad->app().securityKey().value_or(QString());
    QVERIFY(!key.isEmpty());
    QCOMPARE(quillpad->actionButton()->text(), u"Recognize"_s);
    QVERIFY(DisplayInput::click(quillpad->actionButton()));
    QTRY_COMPARE(page->sectionHeader(SecurityCheckupView::Section::recognized)->title(),
                 u"Recognized by you (1)"_s);
    QCOMPARE(page->badge()->spec().text, u"3 apps need review"_s);
    QCOMPARE(appNames(page->unidentifiedCard()->rows()->rows()),
             (QStringList{u"Clipstack"_s, u"Shellbox"_s}));
    QCOMPARE(storedSettings()->value(AppModel::securityTrustedAppsKey()).toStringList(), QStringList{key});
}

void tst_EndToEnd::exportWritesEveryGrantThroughTheSaveDialog()
{
    QVERIFY(m_program);
    if (content()->mode() != ContentView::Mode::fullWorkspace) {
        QVERIFY(backToOverview());
        QVERIFY(DisplayInput::click(visible<GlobalView>(content())->fullViewLink()));
        QTRY_COMPARE(content()->mode(), ContentView::Mode::fullWorkspace);
    }
    const QString target = m_work.filePath(u"Exported Report.md"_s);
    auto *bar = visible<ActionBar>(content());
    QVERIFY(bar);
    QVERIFY(DisplayInput::click(bar->exportButton()));
    QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    QCOMPARE(dialog->windowTitle(), u"Export Report"_s);
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    QCOMPARE(name->text(), u"Tessivo Report.md"_s);
    QVERIFY(DisplayInput::type(name, target));
    QVERIFY(DisplayInput::press(dialog, u"Save"_s));

    QTRY_VERIFY(content()->actionDialogs()->alert());
    MessageDialog *alert = content()->actionDialogs()->alert();
    QCOMPARE(alert->message(), u"Report exported."_s);
    QVERIFY(DisplayInput::press(alert, u"OK"_s));
    QTRY_VERIFY(!content()->actionDialogs()->alert());
    QVERIFY(!model().actionMessage());

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    const QList<QStringList> rows = tableRows(report);
    QCOMPARE(report.section(u'\n', 0, 0), u"# Tessivo Report"_s);
    QVERIFY(report.contains(u"- Rows: %1\n"_s.arg(model().result().grants.size())));
    QCOMPARE(rows.size(), model().result().grants.size());
    // Everything was reviewed before: nothing is gone since.
    QVERIFY(!report.contains(u"## Gone Since Last Scan"_s));
    // Every row of both databases, denied ones too, by identifier and permission.
    QSet<std::pair<QString, QString>> reported;
    QString shellboxNote;
    for (const QStringList &cells : rows) {
        QCOMPARE(cells.size(), 10);
        reported.insert({cells[1], cells[2]});
        if (cells[1] == u"org.shellbox.terminal"_s && cells[2] == u"Full Disk Access"_s)
            shellboxNote = cells[9];
    }
    // With the note written in the journal.
    QCOMPARE(shellboxNote, journalNote);
    const QList<std::pair<QString, QString>> database =
        accessRows(m_rootPath + u"/Library/Application Support/com.apple.TCC/TCC.db"_s) +
        accessRows(m_rootPath + home + u"/Library/Application Support/com.apple.TCC/TCC.db"_s);
    QVERIFY(database.size() > 40);
    for (const auto &[service, client] : database) {
        const QString permission = tessivoServiceInfo(service).displayName;
        QVERIFY2(reported.contains({client, permission}), qPrintable(client + u", "_s + permission));
    }
}

void tst_EndToEnd::settingsAreStoredAndTheTestNotificationArrives()
{
    QVERIFY(m_program);
    QVERIFY(openSettings());
    QCOMPARE(content()->mode(), ContentView::Mode::focusedPage);
    ToggleSwitch *hideDeleted = settingSwitch(u"Hide permission records for apps no longer installed"_s);
    QVERIFY(hideDeleted);
    QVERIFY(!hideDeleted->isChecked());
    QVERIFY(!storedSettings()->contains(AppModel::hideDeletedAppsKey()));
    QVERIFY(DisplayInput::click(hideDeleted, hideDeleted->switchRect().center()));
    QTRY_VERIFY(hideDeleted->isChecked());
    QVERIFY(model().hideDeletedApps());
    QVERIFY(storedSettings()->boolValue(AppModel::hideDeletedAppsKey()));

    const qsizetype before = m_notificationService.calls.size();
    QVERIFY(DisplayInput::press(visible<SettingsView>(content()), u"Send test notification"_s));
    QTRY_COMPARE(m_notificationService.calls.size(), before + 1);
    const NotificationServiceStandIn::Call &call = m_notificationService.calls.last();
    QCOMPARE(call.summary, u"New permission"_s);
    QCOMPARE(call.body, u"Test App was granted Camera."_s);
}

void tst_EndToEnd::restartKeepsTheSession()
{
    QVERIFY(m_program);
    QVERIFY(DisplayInput::waitActive(&window()));
    QVERIFY(quit());
    QVERIFY(start());
    QVERIFY(m_program->waitUntilSettled());
    QCOMPARE(content()->mode(), ContentView::Mode::overview);
    QVERIFY(!QApplication::activeModalWidget());

    // The app recognized before.
    auto *overview = visible<GlobalView>(content());
    QVERIFY(overview);
    QCOMPARE(overview->headlineLabel()->text(), u"3 apps need a closer look"_s);
    QVERIFY(DisplayInput::click(overview->trustCardButton()));
    QTRY_VERIFY(visible<SecurityCheckupView>(content()));
    auto *identity = visible<SecurityCheckupView>(content());
    QCOMPARE(identity->sectionHeader(SecurityCheckupView::Section::recognized)->title(),
             u"Recognized by you (1)"_s);
    QCOMPARE(appNames(identity->unidentifiedCard()->rows()->rows()),
             (QStringList{u"Clipstack"_s, u"Shellbox"_s}));

    // The note written before, in the grant's journal editor.
    QVERIFY(openInFullView(SidebarItem::highRisk));
    QTRY_VERIFY(visible<UtilityGrantView>(content()));
    UtilityGrantView *highRisk = visible<UtilityGrantView>(content());
    const std::optional<Grant> noted = shellboxFullDiskAccess();
    QVERIFY(noted);
    QTRY_VERIFY(highRisk->row(noted->id()));
    QVERIFY(DisplayInput::click(highRisk->row(noted->id())));
    QTRY_VERIFY(highRisk->detail()->journalEditor() && highRisk->detail()->journalEditor()->isVisible());
    QTRY_COMPARE(highRisk->detail()->journalEditor()->noteField()->toPlainText(), journalNote);

    // The app trusted before.
    QVERIFY(model().isTrusted(u"com.example.keyvault"_s));
    QVERIFY(openInFullView(SidebarItem::apps));
    QTRY_VERIFY(visible<AppListPane>(content()));
    AppGroupList *list = visible<AppListPane>(content())->list();
    QVERIFY(DisplayInput::click(list->viewport(), list->rowRect(u"com.example.keyvault"_s).center()));
    QTRY_VERIFY(visible<AppDetailPane>(content()));
    QTRY_COMPARE(visible<AppDetailPane>(content())->trustButton()->text(), u"Trusted"_s);

    // The setting switched on.
    QVERIFY(model().hideDeletedApps());
    QVERIFY(openSettings());
    ToggleSwitch *hideDeleted = settingSwitch(u"Hide permission records for apps no longer installed"_s);
    QVERIFY(hideDeleted);
    QVERIFY(hideDeleted->isChecked());
}

void tst_EndToEnd::dataResetRemovesTheFilesAndWelcomesAgain()
{
    QVERIFY(m_program);
    SettingsView *settings = visible<SettingsView>(content());
    if (!settings)
        settings = openSettings();
    QVERIFY(settings);
    for (const QString &file : {u"Journal.json"_s, u"LastScan.json"_s, u"InstalledApps.json"_s})
        QVERIFY2(QFile::exists(dataFile(file)), qPrintable(file));
    QVERIFY(storedSettings()->boolValue(AppModel::hideDeletedAppsKey()));

    QVERIFY(DisplayInput::press(settings, u"Advanced Settings…"_s));
    QTRY_VERIFY(qobject_cast<AdvancedSettingsView *>(QApplication::activeModalWidget()));
    auto *sheet = qobject_cast<AdvancedSettingsView *>(QApplication::activeModalWidget());
    QVERIFY(DisplayInput::press(sheet, u"Reset Tessivo Data…"_s));
    QTRY_VERIFY(qobject_cast<MessageDialog *>(QApplication::activeModalWidget()));
    auto *confirmation = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
    // The reset starts its own app check right after the erase: what is on disk then is what it left.
    std::optional<QStringList> leftBehind;
    std::optional<QStringList> keysLeft;
    connect(&model(), &AppModel::isScanningAppsChanged, this, [&] {
        if (!leftBehind && model().isScanningApps() && !model().hasCompletedOnboarding()) {
            leftBehind = QDir(dataFile(QString())).entryList(QDir::Files | QDir::Hidden);
            keysLeft = QStringList();
            const std::unique_ptr<SettingsUserDefaults> stored = storedSettings();
            for (const QString &key : TessivoPreferenceKey::all()) {
                if (stored->contains(key))
                    keysLeft->append(key);
            }
        }
    });
    QVERIFY(DisplayInput::press(confirmation, u"Reset Data"_s));
    QTRY_VERIFY(leftBehind);
    QCOMPARE(*leftBehind, QStringList());
    QCOMPARE(*keysLeft, QStringList());

    // The welcome comes back over the overview, every setting of the session off.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(QApplication::activeModalWidget()), scanTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(content()->mode(), ContentView::Mode::overview, scanTimeout);
    QVERIFY(!model().hideDeletedApps());
    QVERIFY(!storedSettings()->boolValue(AppModel::hideDeletedAppsKey()));

    // Quitting over it leaves a program that welcomes again at the next start.
    QVERIFY(DisplayInput::waitActive(QApplication::activeModalWidget()));
    QVERIFY(quit());
    QVERIFY(start());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(QApplication::activeModalWidget()), scanTimeout);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("TZ", "UTC");
    // No desktop of the user's: no platform theme, session manager or accessibility bus of theirs, and a
    // home of its own, where the file dialog keeps its history.
    for (const char *name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "SESSION_MANAGER",
          "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "AT_SPI_BUS_ADDRESS"})
        qunsetenv(name);
    QTemporaryDir userHome;
    if (!userHome.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(userHome.path()));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(userHome.path()));
    // Only a real X display will do: one of its own, which no other program draws on.
    PrivateXDisplay display(u"1600x1200x24"_s);
    if (display.name().isEmpty()) {
        std::fputs("tst_EndToEnd: no X display of its own (Xvfb could not be started)\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    // The session bus is a private one from the start, before anything in Qt looks for a bus.
    PrivateSessionBus bus;
    if (bus.address().isEmpty()) {
        std::fputs("tst_EndToEnd: dbus-daemon could not be started\n", stderr);
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

    QApplication application(argc, argv);
    prepareApplication(application);
    tst_EndToEnd test(bus.address());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EndToEnd.moc"
