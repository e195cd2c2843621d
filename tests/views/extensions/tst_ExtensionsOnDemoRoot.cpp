// The Extensions page on the demo root, with this machine's platform services: in both groupings, the rows
// of all its groups together show every extension that tessivo-dump finds there, each once; a copied
// identifier is all the clipboard holds.

#include "DemoRootMaker.h"

#include "app/ApplicationServices.h"
#include "model/AppModel.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SectionLabel.h"
#include "views/components/SegmentedControl.h"
#include "views/extensions/ExtensionDetailPane.h"
#include "views/extensions/ExtensionGroupRow.h"
#include "views/extensions/ExtensionListPane.h"
#include "views/extensions/ExtensionRow.h"
#include "views/frame/ContentView.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The same home folder is passed to the app and to tessivo-dump, so both read the same user's
// extensions on the demo root.
const QString home = u"/Users/demo"_s;

/// What tessivo-dump prints of one extension that the page shows.
struct DumpedExtension
{
    // Matched against ExtensionRow::extension().id; two dumped entries with the same id would make
    // the size check at the end of the walk fail.
    QString id;
    QString displayName;
    QString typeLabel;
    QString extensionBundleID;
    // True when the dump's entry carries a "parentAppPath" key at all. In by-app grouping it
    // decides whether the kind becomes the row title or goes in front of the identifier in the
    // subtitle.
    bool hasApp = false;
};

/// The application's services and window content on a demo root, on a throwaway session.
struct DemoApplication
{
    // The detached session keeps its data here. It is declared first, so it is destroyed last,
    // after the services that use its path.
    QTemporaryDir dataFolder;
    std::unique_ptr<ApplicationServices> services;
    AppModel *model = nullptr;
    std::unique_ptr<ContentView> view;

    // Starts the application the way its command line would, on the demo root and home with the
    // root's code-signing anchor. Onboarding is marked completed in the session's defaults before
    // the services are built from them.
    DemoApplication(const QString &rootPath, const QString &anchor)
    {
        const Result<StartOptions> options =
            StartOptions::fromArguments({u"tessivo"_s, u"--system-root"_s, rootPath, u"--home"_s, home,
                                         u"--code-signing-anchors"_s, anchor});
        ApplicationSession session = ApplicationSession::detached(dataFolder.path());
        session.userDefaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
        services = std::make_unique<ApplicationServices>(*options, std::move(session));
        model = &services->model();
        view = std::make_unique<ContentView>(*model);
        view->resize(1280, 820);
        view->show();
    }
    // Drops the view before the services, so it goes away while the model it was built on still
    // exists.
    ~DemoApplication()
    {
        view.reset();
        services.reset();
    }

    // Returns the first currently visible child of type T, or nullptr. findChildren searches the
    // whole tree, so panes of the same type that are hidden are passed over.
    template <typename T> [[nodiscard]] T *visible() const
    {
        for (T *widget : view->findChildren<T *>()) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // Processing events after the refresh lets queued layout and show events run before the test
    // reads geometry or visibility.
    void refresh() const
    {
        view->refresh();
        QCoreApplication::processEvents();
    }
};

} // namespace

// Checks the page on a real demo root against what tessivo-dump reports for the same root, and the
// copy action against the platform clipboard.
class tst_ExtensionsOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyDumpedExtensionIsListedOnce_data();
    void everyDumpedExtensionIsListedOnce();
    void copyReplacesTheClipboard();

private:
    QTemporaryDir m_dir;
    QString m_rootPath;
    QString m_anchor;
    QList<DumpedExtension> m_dumped;
};

// Builds the demo root once for every test function, then records tessivo-dump's view of it. If
// the output is not a JSON array, array() is empty and the size check below fails.
void tst_ExtensionsOnDemoRoot::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const Result<MadeDemoRoot> made = makeDemoRoot(QString::fromUtf8(MAKE_DEMO_ROOT), m_dir.path());
    QVERIFY2(made, qPrintable(made ? QString() : made.error()));
    m_rootPath = made->path;
    m_anchor = made->anchor;

    // Up to 120 seconds for the dump; a timeout or a non-zero exit fails the whole test case.
    QProcess dump;
    dump.start(QString::fromUtf8(TESSIVO_DUMP),
               {u"--system-root"_s, m_rootPath, u"--home"_s, home, u"extensions"_s});
    QVERIFY(dump.waitForFinished(120'000));
    QCOMPARE(dump.exitCode(), 0);
    const QJsonArray entries = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        m_dumped.append({entry.value(u"id"_s).toString(), entry.value(u"displayName"_s).toString(),
                         entry.value(u"typeLabel"_s).toString(),
                         entry.value(u"extensionBundleID"_s).toString(), entry.contains(u"parentAppPath"_s)});
    }
    // The demo root has extensions of every source, some owned by no app.
    QVERIFY(m_dumped.size() >= 10);
    // At least one entry without an app, so the by-app walk also checks the subtitle that starts
    // with the kind.
    QVERIFY(
        std::any_of(m_dumped.cbegin(), m_dumped.cend(), [](const DumpedExtension &e) { return !e.hasApp; }));
}

// The grouping is carried as an int and cast back in the test.
void tst_ExtensionsOnDemoRoot::everyDumpedExtensionIsListedOnce_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addRow("by extension") << static_cast<int>(ExtensionGrouping::byExtension);
    QTest::addRow("by app") << static_cast<int>(ExtensionGrouping::byApp);
}

// Opens the page in the wanted grouping, clicks each group row in turn and gathers every detail
// row by id. It then checks that the gathered rows and the dump hold the same ids with the
// expected texts.
void tst_ExtensionsOnDemoRoot::everyDumpedExtensionIsListedOnce()
{
    QFETCH(int, grouping);
    const auto wanted = static_cast<ExtensionGrouping>(grouping);
    DemoApplication app(m_rootPath, m_anchor);
    // The extension inventory comes on its own, after the grants or before them.
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasScanned() && !app.model->extensions().isEmpty(), 60'000);
    app.model->setIsFullView(true);
    app.model->setViewMode(SidebarItem::extensions);
    app.refresh();
    ExtensionListPane *list = app.visible<ExtensionListPane>();
    QVERIFY(list);
    // The header count is read before any grouping change and must equal the number of dumped
    // entries.
    QCOMPARE(list->countLabel()->text(), QString::number(m_dumped.size()));
    // The picker's segment is picked by the grouping's int value, and it is only clicked when the
    // stored grouping differs.
    if (wanted != app.model->extensionGrouping()) {
        QVERIFY(ViewDriver::click(list->groupingPicker()->segment(static_cast<int>(wanted))));
        app.refresh();
    }
    QCOMPARE(app.model->extensionGrouping(), wanted);

    // Every group, picked in turn: its rows are what the detail lists.
    QHash<QString, QPair<QString, QString>> shown; // id to (title, subtitle)
    QListWidget *rows = list->list();
    for (int index = 0; index < rows->count(); ++index) {
        QVERIFY(ViewDriver::click(rows->viewport(), rows->visualItemRect(rows->item(index)).center()));
        app.refresh();
        ExtensionDetailPane *detail = app.visible<ExtensionDetailPane>();
        QCOMPARE(detail->titleLabel()->text(), list->row(index)->group().title);
        const QList<ExtensionRow *> entries = detail->rows();
        // The detail's entries must match the group row's count and the caption's leading number.
        // For example, a caption of "3 apps" gives section "3", which becomes 3.
        QCOMPARE(QString::number(entries.size()), list->row(index)->count()->text());
        QCOMPARE(detail->caption()->text().section(u' ', 0, 0).toInt(), entries.size());
        for (ExtensionRow *row : entries) {
            QVERIFY2(!shown.contains(row->extension().id), qPrintable(row->extension().id));
            QVERIFY(row->isVisible());
            shown.insert(row->extension().id, {row->title()->text(), row->subtitle()->text()});
        }
    }
    // Equal sizes plus every dumped id present mean the two sets are the same.
    QCOMPARE(shown.size(), m_dumped.size());
    for (const DumpedExtension &ext : std::as_const(m_dumped)) {
        QVERIFY2(shown.contains(ext.id), qPrintable(ext.id));
        // By extension, every row is the name over the identifier. By app, an owned entry shows
        // its kind over the identifier, and an unowned one shows its name over "kind ·
        // identifier", e.g. "Finder · com.apple.finder.CreatePDFQuickAction".
        QString title = ext.displayName;
        QString subtitle = ext.extensionBundleID;
        if (wanted == ExtensionGrouping::byApp && ext.hasApp)
            title = ext.typeLabel;
        else if (wanted == ExtensionGrouping::byApp)
            subtitle = ext.typeLabel + u" \u00B7 "_s + ext.extensionBundleID;
        QCOMPARE(shown.value(ext.id), qMakePair(title, subtitle));
    }
}

// Uses the application's real clipboard, not a fake workspace, to show that the copy replaces
// every format on it.
void tst_ExtensionsOnDemoRoot::copyReplacesTheClipboard()
{
    DemoApplication app(m_rootPath, m_anchor);
    // The extension inventory comes on its own, after the grants or before them.
    QTRY_VERIFY_WITH_TIMEOUT(app.model->hasScanned() && !app.model->extensions().isEmpty(), 60'000);
    app.model->setIsFullView(true);
    app.model->setViewMode(SidebarItem::extensions);
    app.refresh();
    ExtensionDetailPane *detail = app.visible<ExtensionDetailPane>();
    QVERIFY(detail && !detail->rows().isEmpty());
    ExtensionRow *row = detail->rows().first();

    // Something richer than text on the clipboard before: after the copy, only the identifier is there.
    auto *before = new QMimeData;
    before->setHtml(u"<b>earlier</b>"_s);
    before->setText(u"earlier"_s);
    QGuiApplication::clipboard()->setMimeData(before);
    // The menu is built with no parent and owned here; the test relies on the copy action being
    // the menu's last action.
    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.constLast()->text(), u"Copy Extension Identifier"_s);
    actions.constLast()->trigger();
    const QMimeData *after = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(after->text(), row->extension().extensionBundleID);
    // No HTML afterwards shows the copy replaced the whole clipboard content rather than only its
    // text.
    QVERIFY(!after->hasHtml());
}

TESSIVO_VIEWS_TEST_MAIN(tst_ExtensionsOnDemoRoot)

#include "tst_ExtensionsOnDemoRoot.moc"
