#include "views/components/Symbols.h"
#include "views/help/HelpTexts.h"
#include "views/support/ViewsTestMain.h"

#include <QFile>
#include <QSet>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

const AppConfig::Switches directDownload{false, true};
const AppConfig::Switches directWithoutExtensions{false, false};
const AppConfig::Switches appStore{true, false};

QStringList titles(const QList<HelpPoint> &points)
{
    QStringList result;
    for (const HelpPoint &point : points)
        result << point.title;
    return result;
}

QStringList titles(const QList<LearnTopic> &topics)
{
    QStringList result;
    for (const LearnTopic &topic : topics)
        result << topic.title;
    return result;
}

/// Answers one explicit key, as a string table of the program would.
class OneKeyTranslator final : public QTranslator
{
public:
    OneKeyTranslator(const char *key, QString text) : m_key(key), m_text(std::move(text)) {}
    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char *context, const char *source, const char *, int) const override
    {
        return qstrcmp(context, "ExplicitText") == 0 && qstrcmp(source, m_key) == 0 ? m_text : QString();
    }

private:
    const char *m_key;
    QString m_text;
};

} // namespace

Q_DECLARE_METATYPE(AppConfig::Switches)

class tst_HelpTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resourceIsCompiledIn();
    void rowsOfEachEdition_data();
    void rowsOfEachEdition();
    void exactTexts_data();
    void exactTexts();
    void keyedDetailsFollowTheTranslations();
    void learnTablesAreBuiltOnce();
    void everySymbolIsMapped();
};

void tst_HelpTexts::resourceIsCompiledIn()
{
    QFile file(u":/help/HelpTexts.json"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // UTF-8 without a byte-order mark, with the typographic characters as characters, not escapes.
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains(u"Location\u2026"_s.toUtf8()));
    QVERIFY(!bytes.contains("\\u"));
    QCOMPARE(HelpTexts::processEdition(), directDownload); // this test carries no Info.plist
}

void tst_HelpTexts::rowsOfEachEdition_data()
{
    QTest::addColumn<AppConfig::Switches>("edition");
    QTest::addColumn<QStringList>("welcome");
    QTest::addColumn<QStringList>("coverage");
    QTest::addColumn<QString>("firstCleanupStep");
    QTest::addColumn<QString>("firstManagingBody");

    const QString disableStep = u"Use the Disable button right here in Tessivo."_s;
    const QString removeStep = u"Select the permission and click Remove in Settings. Tessivo opens the right "
                               u"System Settings pane so you can switch it off."_s;
    const QString disableBody =
        u"Reviewing in Tessivo never changes a setting. To turn off a permission, use the Disable button, or "
        u"open System Settings \u203A Privacy & Security, choose the permission, and switch the app off. To "
        u"remove an app entirely, quit it and drag it from Applications to the Trash."_s;
    const QString readOnlyBody =
        u"Tessivo is read-only and never changes a setting. To turn off a permission, open System Settings "
        u"\u203A Privacy & Security, choose the permission, and switch the app off. To remove an app "
        u"entirely, quit it and drag it from Applications to the Trash."_s;
    const QStringList directWelcome{u"Broader permission coverage"_s, u"Local and private"_s,
                                    u"Changes only when you confirm"_s, u"Why Full Disk Access?"_s};

    QTest::addRow("direct download") << directDownload << directWelcome
                                     << QStringList{u"Covered"_s, u"Turning access off"_s,
                                                    u"Local Network (not shown)"_s, u"Extensions"_s}
                                     << disableStep << disableBody;
    QTest::addRow("direct download without extensions")
        << directWithoutExtensions << directWelcome
        << QStringList{u"Covered"_s, u"Turning access off"_s, u"Local Network (not shown)"_s,
                       u"Extensions (not in this version)"_s}
        << disableStep << disableBody;
    QTest::addRow("app store") << appStore
                               << QStringList{u"Checks who signed your apps"_s, u"Local and private"_s,
                                              u"Changes only when you confirm"_s}
                               << QStringList{u"Covered: high-risk system permissions"_s,
                                              u"Why this App Store version is focused"_s,
                                              u"App Identity coverage"_s, u"Not shown here"_s}
                               << removeStep << readOnlyBody;
}

void tst_HelpTexts::rowsOfEachEdition()
{
    QFETCH(AppConfig::Switches, edition);
    QFETCH(QStringList, welcome);
    QFETCH(QStringList, coverage);
    QFETCH(QString, firstCleanupStep);
    QFETCH(QString, firstManagingBody);

    QCOMPARE(titles(HelpTexts::welcomePoints(edition)), welcome);
    QCOMPARE(titles(HelpTexts::coverageRows(edition)), coverage);

    const QList<HelpPoint> steps = HelpTexts::cleanupSteps(edition);
    QCOMPARE(
        titles(steps),
        (QStringList{u"If the app is still installed"_s,
                     u"Deleted app: Camera, Microphone, Photos, Contacts, Calendars, Location\u2026"_s,
                     u"Deleted app: Accessibility, Screen Recording, Input Monitoring, Full Disk Access"_s,
                     u"Or just leave it"_s}));
    QCOMPARE(steps.first().detail, firstCleanupStep);
    // Steps 2 to 4 are the same in every edition.
    QCOMPARE(steps.mid(1), HelpTexts::cleanupSteps(directDownload).mid(1));

    QCOMPARE(titles(HelpTexts::learnPermissions()),
             (QStringList{u"Accessibility"_s, u"Full Disk Access"_s, u"Screen Recording"_s,
                          u"Input Monitoring"_s, u"Developer Tools"_s, u"App Management"_s}));
    QCOMPARE(titles(HelpTexts::learnTrust()),
             (QStringList{u"What \u201CIdentified\u201D means"_s, u"Why an app \u201CNeeds a look\u201D"_s,
                          u"Signing vs. notarization"_s}));
    const QList<LearnTopic> &managing = HelpTexts::learnManaging(edition);
    QCOMPARE(titles(managing), (QStringList{u"Reviewing and removing access"_s, u"A quick habit"_s}));
    QCOMPARE(managing.first().body, firstManagingBody);

    // Every row has its symbol and its words.
    for (const auto &rows : {HelpTexts::welcomePoints(edition), HelpTexts::coverageRows(edition), steps}) {
        for (const HelpPoint &row : rows) {
            QVERIFY2(!row.icon.isEmpty() && !row.detail.isEmpty(), qPrintable(row.title));
        }
    }
}

void tst_HelpTexts::exactTexts_data()
{
    QTest::addColumn<HelpPoint>("row");
    QTest::addColumn<HelpPoint>("expected");

    const QList<HelpPoint> steps = HelpTexts::cleanupSteps(directDownload);
    QTest::addRow("cleanup step 2: ellipsis, triangle, en dash")
        << steps.value(1)
        << HelpPoint{u"2.circle"_s,
                     u"Deleted app: Camera, Microphone, Photos, Contacts, Calendars, Location\u2026"_s,
                     u"Click Remove in Settings, then in System Settings \u25B8 Privacy & Security pick the "
                     u"permission, select the app, and click the \u2013 (minus) button."_s};
    QTest::addRow("coverage without extensions: triangle")
        << HelpTexts::coverageRows(directWithoutExtensions).value(3)
        << HelpPoint{u"puzzlepiece.extension"_s, u"Extensions (not in this version)"_s,
                     u"Review app extensions directly in System Settings \u25B8 Login Items & Extensions."_s};
    const QList<LearnTopic> &trust = HelpTexts::learnTrust();
    QTest::addRow("identified: curly quotes")
        << HelpPoint{trust.value(0).icon, trust.value(0).title, trust.value(0).body}
        << HelpPoint{
               u"checkmark.shield"_s, u"What \u201CIdentified\u201D means"_s,
               u"Tessivo recognizes the app as Apple software, signed with Developer ID, or distributed "
               u"through the Mac App Store or TestFlight. It also confirms that the executable's signature "
               u"validates. This helps establish the app's origin. The check does not inspect every bundled "
               u"resource, scan for malware, or say that the developer is trustworthy."_s};
    QTest::addRow("needs a look: curly quotes")
        << HelpPoint{trust.value(1).icon, trust.value(1).title, trust.value(1).body}
        << HelpPoint{
               u"exclamationmark.triangle"_s, u"Why an app \u201CNeeds a look\u201D"_s,
               u"The app has no signature, a broken one, or one from a certificate macOS doesn't recognize, "
               u"so its developer can't be identified. That can be a warning sign, but it isn't proof that "
               u"something is wrong. Some legitimate open-source tools are unsigned. Before granting "
               u"powerful "
               u"access, make sure you know what the app is and where it came from."_s};
    const LearnTopic managing = HelpTexts::learnManaging(appStore).value(0);
    QTest::addRow("managing access, App Store: single angle quote")
        << HelpPoint{managing.icon, managing.title, managing.body}
        << HelpPoint{
               u"gearshape"_s, u"Reviewing and removing access"_s,
               u"Tessivo is read-only and never changes a setting. To turn off a permission, open System "
               u"Settings \u203A Privacy & Security, choose the permission, and switch the app off. To "
               u"remove "
               u"an app entirely, quit it and drag it from Applications to the Trash."_s};
    QTest::addRow("welcome: plain apostrophes")
        << HelpTexts::welcomePoints(directDownload).value(1)
        << HelpPoint{
               u"lock.shield"_s, u"Local and private"_s,
               u"Permission data, app information, notes, and review history stay on this Mac. Tessivo Full "
               u"connects only for software update checks. There are no analytics, uploads, or accounts, and "
               u"it does not capture your screen or keystrokes or inspect your personal files."_s};
}

void tst_HelpTexts::exactTexts()
{
    QFETCH(HelpPoint, row);
    QFETCH(HelpPoint, expected);
    QCOMPARE(row.icon, expected.icon);
    QCOMPARE(row.title, expected.title);
    QCOMPARE(row.detail, expected.detail);
}

void tst_HelpTexts::keyedDetailsFollowTheTranslations()
{
    QCOMPARE(HelpTexts::welcomePoints(directDownload).first().detail,
             u"Includes Camera, Microphone, Contacts, Calendars, Reminders, Photos, Bluetooth, Speech "
             u"Recognition, "
             u"media, files and folders, Location, Notifications, and powerful system access."_s);
    QVERIFY(HelpTexts::coverageRows(directDownload).value(0).detail.startsWith(u"Tessivo Full reads"_s));
    QVERIFY(
        HelpTexts::coverageRows(directDownload).value(1).detail.startsWith(u"For installed apps, Disable"_s));

    OneKeyTranslator translator("permissions-disable-detail-full", u"D\u00E9sactiver"_s);
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(HelpTexts::coverageRows(directDownload).value(1).detail, u"D\u00E9sactiver"_s);
    QVERIFY(HelpTexts::coverageRows(directDownload).value(0).detail.startsWith(u"Tessivo Full reads"_s));
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(
        HelpTexts::coverageRows(directDownload).value(1).detail.startsWith(u"For installed apps, Disable"_s));
}

void tst_HelpTexts::learnTablesAreBuiltOnce()
{
    const QList<LearnTopic> first = HelpTexts::learnPermissions() + HelpTexts::learnTrust() +
                                    HelpTexts::learnManaging(directDownload) +
                                    HelpTexts::learnManaging(appStore);
    QSet<QUuid> ids;
    for (const LearnTopic &topic : first) {
        QVERIFY(!topic.id.isNull());
        ids.insert(topic.id);
    }
    QCOMPARE(ids.size(), first.size());
    // Asked again: the same records, ids included.
    QCOMPARE(HelpTexts::learnPermissions() + HelpTexts::learnTrust() +
                 HelpTexts::learnManaging(directDownload) + HelpTexts::learnManaging(appStore),
             first);
    QCOMPARE(&HelpTexts::learnManaging(directWithoutExtensions), &HelpTexts::learnManaging(directDownload));
}

void tst_HelpTexts::everySymbolIsMapped()
{
    QStringList names;
    for (const AppConfig::Switches &edition : {directDownload, directWithoutExtensions, appStore}) {
        for (const auto &rows : {HelpTexts::welcomePoints(edition), HelpTexts::coverageRows(edition),
                                 HelpTexts::cleanupSteps(edition)}) {
            for (const HelpPoint &row : rows)
                names << row.icon;
        }
        for (const LearnTopic &topic :
             HelpTexts::learnPermissions() + HelpTexts::learnTrust() + HelpTexts::learnManaging(edition))
            names << topic.icon;
    }
    names.removeDuplicates();
    QCOMPARE(Symbols::unmappedNames(names), QStringList());
}

TESSIVO_VIEWS_TEST_MAIN(tst_HelpTexts)
#include "tst_HelpTexts.moc"
