// The Review page in the application's window on the demo root: a baseline taken by a first run, the
// permission databases and the apps changed as a user's Mac changes, and the changes reviewed in a second
// run, with the files where the application keeps them.

#include "model/AppModel.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/StateBadge.h"
#include "views/components/TwoOptionToggle.h"
#include "views/frame/ContentView.h"
#include "views/frame/GlobalCard.h"
#include "views/frame/GlobalView.h"
#include "views/frame/SidebarView.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/review/ReviewWorkspaceView.h"
#include "views/review/UtilityGrantRow.h"
#include "views/review/UtilityGrantView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include "FixtureRoot.h"
#include "LocalFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

void refresh(const DemoApplication &app)
{
    app.window->contentView()->refresh();
    QCoreApplication::processEvents();
}

/// The Review page's Changes mode in the full workspace, as the sidebar opens it.
void openChanges(const DemoApplication &app)
{
    app.model->setIsFullView(true);
    app.model->setViewMode(SidebarItem::recentChanges);
    refresh(app);
}

/// What a row shows: "<app>, <permission>" and its badge.
QStringList rowsShown(const UtilityGrantView *list)
{
    QStringList rows;
    for (const QString &id : list->rowIDs()) {
        const UtilityGrantRow *row = list->row(id);
        const std::optional<ResolvedBadgeState> badge = StateBadge::resolvedState(row->stateBadge()->state());
        rows << UtilityGrantRow::accessibilityLabel(row->grant()) + u" | "_s +
                    (badge ? badge->label : QString());
    }
    rows.sort();
    return rows;
}

QJsonArray fileArray(const QString &path, const QString &member = {})
{
    const QJsonDocument document = QJsonDocument::fromJson(readLocalFile(path));
    return member.isEmpty() ? document.array() : document.object()[member].toArray();
}

} // namespace

class tst_ReviewOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void changesSinceTheBaselineAreListedAndReviewed();

private:
    DemoRoot m_demo;
};

void tst_ReviewOnDemoRoot::initTestCase()
{
    QVERIFY(m_demo.make());
}

void tst_ReviewOnDemoRoot::changesSinceTheBaselineAreListedAndReviewed()
{
    const QString dataFolder = m_demo.path + DemoRoot::home + u"/Library/Application Support/Tessivo Full"_s;
    const QString baselineFile = dataFolder + u"/LastScan.json"_s;

    // The first run takes the baseline; nothing has changed yet.
    {
        const std::unique_ptr<DemoApplication> first = DemoApplication::launch(m_demo);
        QVERIFY(first);
        QVERIFY(QFileInfo::exists(baselineFile));
        openChanges(*first);
        QCOMPARE(first->visible<ReviewWorkspaceView>()->modePicker()->toggle()->trailingTitle(),
                 u"Changes 0"_s);
        QVERIFY(first->visible<UtilityGrantView>()->emptySelection()->isVisible());
    }

    // Meanwhile: Framecast gains the camera, Photon's limited photo access becomes full, Parley's
    // microphone is turned off, Notewise's calendar access is gone, and Meetly is deleted: one change of
    // each kind.
    const QString userDatabase =
        m_demo.path + DemoRoot::home + u"/Library/Application Support/com.apple.TCC/TCC.db"_s;
    execSqlOnFile(userDatabase,
                  u"INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                  u"auth_version) VALUES ('kTCCServiceCamera', 'io.framecast.recorder', 0, 2, 2, 1);"
                  u"UPDATE access SET auth_value = 0 WHERE service = 'kTCCServiceMicrophone' AND "
                  u"client = 'com.parleyhq.mac';"
                  u"UPDATE access SET auth_value = 2 WHERE service = 'kTCCServicePhotos' AND "
                  u"client = 'com.photonlabs.studio';"
                  u"DELETE FROM access WHERE service = 'kTCCServiceCalendar' AND "
                  u"client = 'com.notewise.mac';"_s);
    QVERIFY(QDir(m_demo.path + u"/Applications/Meetly.app"_s).removeRecursively());

    std::unique_ptr<DemoApplication> second = DemoApplication::launch(m_demo);
    QVERIFY(second);
    // Every permission shown: Meetly's Input Monitoring is not an everyday one, which the lists leave out
    // by default while the overview counts every marker.
    second->model->setShowAllPermissions(true);
    openChanges(*second);
    UtilityGrantView *list = second->visible<UtilityGrantView>();
    QVERIFY(list);
    const QStringList rows = rowsShown(list);
    const QString photos = u"Photon Studio, Photos | Changed"_s;
    const QString microphone = u"Parley, Microphone | Turned off"_s;
    QVERIFY2(rows.contains(u"Framecast, Camera | New"_s), qPrintable(rows.join(u"\n"_s)));
    QVERIFY2(rows.contains(photos), qPrintable(rows.join(u"\n"_s)));
    // The turned-off permission is denied now, and listed all the same, so that it is seen before it is
    // accepted.
    QVERIFY2(rows.contains(microphone), qPrintable(rows.join(u"\n"_s)));
    QVERIFY(rows.size() > 3);
    for (const QString &row : rows) {
        if (row != u"Framecast, Camera | New"_s && row != photos && row != microphone)
            QVERIFY2(row.startsWith(u"com.meetly.desktop, "_s) && row.endsWith(u" | App removed"_s),
                     qPrintable(row));
    }
    // Every marker and removed row is on the page: the overview, the sidebar, the switch and the list
    // count the same changes.
    QCOMPARE(second->model->changeMarkers().size(), rows.size());
    const int changes = int(rows.size()) + 1;
    QCOMPARE(int(second->model->visiblePermissionAttentionCount()), 0);
    QCOMPARE(second->visible<SidebarView>()->badgeCount(SidebarItem::needsAttention), changes);
    QCOMPARE(second->visible<ReviewWorkspaceView>()->modePicker()->toggle()->trailingTitle(),
             u"Changes "_s + QString::number(changes));
    second->model->setViewMode(SidebarItem::global);
    refresh(*second);
    QCOMPARE(second->visible<GlobalView>()->changesCardButton()->spec().status,
             QString::number(changes) + u" changes since your last review"_s);
    openChanges(*second);
    list = second->visible<UtilityGrantView>();
    QVERIFY(list);

    // A search that finds none of them says so; the switch still counts them all.
    second->model->setSearchText(u"no such app"_s);
    refresh(*second);
    QVERIFY(list->emptySelection()->isVisible());
    QCOMPARE(list->emptySelection()->text(), u"No matches."_s);
    QCOMPARE(second->visible<ReviewWorkspaceView>()->modePicker()->toggle()->trailingTitle(),
             u"Changes "_s + QString::number(changes));
    second->model->setSearchText(QString());
    refresh(*second);

    auto *note = second->visible<RemovedGrantsNote>();
    QVERIFY(note);
    QCOMPARE(note->summaryLabel()->text(), u"1 permission removed since your last review"_s);
    QVERIFY(ViewDriver::click(note->disclosureButton()));
    QCOMPARE(note->rows().size(), 1);
    QCOMPARE(note->rows().first()->titleLabel()->text(), u"Calendars for Notewise"_s);
    TwoOptionToggle *pill = second->visible<ReviewWorkspaceView>()->modePicker()->toggle();
    QCOMPARE(pill->trailingTitle(), u"Changes "_s + QString::number(changes));

    // Every listed change marked reviewed, then the removal.
    QVERIFY(ViewDriver::click(list->selectAllButton()));
    QVERIFY(ViewDriver::click(list->markReviewedButton()));
    refresh(*second);
    QVERIFY(list->emptySelection()->isVisible());
    QCOMPARE(list->emptySelection()->text(), u"No other changes since your last review."_s);
    QCOMPARE(pill->trailingTitle(), u"Changes 1"_s);
    QVERIFY(ViewDriver::click(second->visible<RemovedGrantsNote>()->markAllButton()));
    refresh(*second);
    QVERIFY(!second->visible<RemovedGrantsNote>());
    QCOMPARE(list->emptySelection()->text(), u"No changes since your last review."_s);
    QCOMPARE(pill->trailingTitle(), u"Changes 0"_s);

    // On disk: the baseline holds the new grant and the deleted app's rows as absent, no longer the
    // calendar nor the turned-off microphone; the journal has the reviewed grants as expected.
    QHash<QString, QJsonObject> baseline;
    for (const QJsonValue &row : fileArray(baselineFile, u"grants"_s))
        baseline.insert(row[u"appName"_s].toString() + u" | "_s + row[u"permission"_s].toString(),
                        row.toObject());
    QVERIFY(baseline.contains(u"Framecast | Camera"_s));
    QVERIFY(!baseline.contains(u"Notewise | Calendars"_s));
    QVERIFY(!baseline.contains(u"Parley | Microphone"_s));
    QCOMPARE(baseline.value(u"com.meetly.desktop | Camera"_s).value(u"appPresent"_s), QJsonValue(false));
    const QJsonArray journal = fileArray(dataFolder + u"/Journal.json"_s);
    QCOMPARE(journal.size(), rows.size());
    for (const QJsonValue &entry : journal)
        QCOMPARE(entry[u"status"_s].toString(), u"expected"_s);
    second.reset();

    // The next run finds nothing left to review.
    const std::unique_ptr<DemoApplication> third = DemoApplication::launch(m_demo);
    QVERIFY(third);
    openChanges(*third);
    QCOMPARE(third->visible<ReviewWorkspaceView>()->modePicker()->toggle()->trailingTitle(), u"Changes 0"_s);
    QVERIFY(third->visible<UtilityGrantView>()->emptySelection()->isVisible());
}

TESSIVO_VIEWS_TEST_MAIN(tst_ReviewOnDemoRoot)
#include "tst_ReviewOnDemoRoot.moc"
