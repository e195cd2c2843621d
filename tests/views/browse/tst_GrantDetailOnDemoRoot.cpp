// The grant detail in the application's window on a fresh demo root: a note typed there is in
// Journal.json once the application has quit, and shows again after the next launch.

#include "GrantDetailScene.h"

#include "views/browse/DetailView.h"
#include "views/browse/JournalEditor.h"
#include "views/frame/IssueBar.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewsTestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// Waits for the first scan, finds the grant `which` picks, then shows the High risk page (in the full
/// workspace, or focused) with that grant selected, as a click on its row does; returns the detail once it
/// shows it.
DetailView *openGrant(const DemoApplication &app, const std::function<bool(const Grant &)> &which,
                      std::optional<Grant> &grant, bool fullView = true)
{
    if (!QTest::qWaitFor([&app] { return app.model->hasScanned(); }, 60'000))
        return nullptr;
    for (const Grant &candidate : app.model->result().grants) {
        if (which(candidate))
            grant = candidate;
    }
    if (!grant)
        return nullptr;
    if (fullView) {
        app.model->setIsFullView(true);
        app.model->setViewMode(SidebarItem::highRisk);
    } else {
        app.model->openDestination(SidebarItem::highRisk, SidebarItem::global);
    }
    app.model->setSelectedGrantID(grant->id());
    DetailView *detail = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            detail = app.visible<DetailView>();
            return detail && detail->shownGrant() == grant;
        },
        10'000);
    return shown ? detail : nullptr;
}

QJsonArray journalIn(const QString &file)
{
    QFile journal(file);
    return journal.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(journal.readAll()).array()
                                             : QJsonArray();
}

} // namespace

class tst_GrantDetailOnDemoRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noteSurvivesARestart();
    void failedSaveIsShownAndKeepsTheText();
};

void tst_GrantDetailOnDemoRoot::noteSurvivesARestart()
{
    DemoRoot root;
    QVERIFY(root.make());
    const QString journalFile =
        root.path + DemoRoot::home + u"/Library/Application Support/Tessivo Full/Journal.json"_s;
    QVERIFY(!QFile::exists(journalFile));
    const QString typed = u"Screen sharing in client calls; check again after the audit"_s;
    const auto framecastScreenRecording = [](const Grant &grant) {
        return grant.service == u"kTCCServiceScreenCapture"_s && grant.app.displayName == u"Framecast"_s;
    };

    std::optional<Grant> grant;
    {
        DemoApplication app(root.path, root.anchor);
        app.defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
        app.start();
        DetailView *detail = openGrant(app, framecastScreenRecording, grant);
        QVERIFY(detail);
        QPlainTextEdit *note = detail->journalEditor()->noteField();
        QCOMPARE(note->toPlainText(), QString());
        QVERIFY(JournalInput::typeIntoNote(note, typed));
        QTRY_COMPARE(app.model->entry(*grant).note, typed);
        QCOMPARE(note->toPlainText(), typed);
        QVERIFY(note->hasFocus());
        QVERIFY(!app.model->journalError());
    } // the application quits

    const QJsonArray stored = journalIn(journalFile);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].toObject().value(u"key"_s).toString(), grant->journalKey());
    QCOMPARE(stored[0].toObject().value(u"note"_s).toString(), typed);
    QCOMPARE(stored[0].toObject().value(u"status"_s).toString(), u"unknown"_s);

    DemoApplication again(root.path, root.anchor);
    again.start();
    std::optional<Grant> relaunched;
    DetailView *detail = openGrant(again, framecastScreenRecording, relaunched);
    QVERIFY(detail);
    QCOMPARE(relaunched->journalKey(), grant->journalKey());
    QCOMPARE(detail->journalEditor()->noteField()->toPlainText(), typed);
}

void tst_GrantDetailOnDemoRoot::failedSaveIsShownAndKeepsTheText()
{
    DemoRoot root;
    QVERIFY(root.make());
    const QString dataFolder = root.path + DemoRoot::home + u"/Library/Application Support/Tessivo Full"_s;
    DemoApplication app(root.path, root.anchor);
    app.defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    app.start();
    std::optional<Grant> grant;
    DetailView *detail = openGrant(
        app,
        [](const Grant &candidate) {
            return candidate.service == u"kTCCServiceAccessibility"_s &&
                   candidate.app.displayName == u"Keyvault"_s;
        },
        grant, false);
    QVERIFY(detail);
    QPlainTextEdit *note = detail->journalEditor()->noteField();
    QVERIFY(JournalInput::typeIntoNote(note, u"Password"_s));
    QTRY_COMPARE(journalIn(dataFolder + u"/Journal.json"_s).size(), 1);
    QVERIFY(!app.visible<IssueBar>());

    // The folder becomes a file: nothing can be saved there any more.
    QVERIFY(QDir(dataFolder).removeRecursively());
    QFile blocker(dataFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::keyClicks(QApplication::focusWidget(), u" filler"_s);

    // On the focused page the error shows above it, and what was typed stays in the field.
    IssueBar *bar = nullptr;
    QTRY_VERIFY((bar = app.visible<IssueBar>()));
    QCOMPARE(bar->content(), IssueBar::Content::fileErrors);
    QCOMPARE(bar->lines().size(), 1);
    QVERIFY2(bar->lines()[0].startsWith(u"Journal save failed: "_s), qPrintable(bar->lines()[0]));
    QCOMPARE(note->toPlainText(), u"Password filler"_s);
    QVERIFY(note->hasFocus());
    QCOMPARE(note->textCursor().position(), note->toPlainText().size());

    // With the folder back, the next keystroke saves the whole note and the error goes.
    QVERIFY(QFile::remove(dataFolder));
    QVERIFY(QDir().mkpath(dataFolder));
    QTest::keyClicks(QApplication::focusWidget(), u"!"_s);
    QTRY_VERIFY(!app.visible<IssueBar>());
    const QJsonArray stored = journalIn(dataFolder + u"/Journal.json"_s);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].toObject().value(u"note"_s).toString(), u"Password filler!"_s);
}

TESSIVO_VIEWS_TEST_MAIN(tst_GrantDetailOnDemoRoot)
#include "tst_GrantDetailOnDemoRoot.moc"
