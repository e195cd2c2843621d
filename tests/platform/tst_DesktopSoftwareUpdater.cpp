/*
 * Tests DesktopSoftwareUpdater with in-memory defaults and a callback that gathers each text the
 * updater shows. Each test builds its own defaults and updater, so no state carries between tests.
 */
#include "platform/UserDefaults.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_DesktopSoftwareUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutAFeedNoCheckCanBeMade();
    void withAFeedTheCheckShowsWhereVersionsArePublished();
    void automaticChecksAreStoredUnderTheUpdatersKey();
};

void tst_DesktopSoftwareUpdater::withoutAFeedNoCheckCanBeMade()
{
    MemoryUserDefaults defaults;
    QStringList shown;
    // An empty URL gives no feed. Because the lambda gathers shown text, an empty list after
    // checkForUpdates proves nothing was shown.
    DesktopSoftwareUpdater updater(QUrl(), defaults, [&](const QString &text) { shown.append(text); });
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QVERIFY(shown.isEmpty());
}

void tst_DesktopSoftwareUpdater::withAFeedTheCheckShowsWhereVersionsArePublished()
{
    MemoryUserDefaults defaults;
    QStringList shown;
    DesktopSoftwareUpdater updater(QUrl(u"https://updates.example.org/tessivo.xml"_s), defaults,
                                   [&](const QString &text) { shown.append(text); });
    QVERIFY(updater.canCheckForUpdates());
    updater.checkForUpdates();
    QCOMPARE(shown, QStringList{u"New versions of Tessivo are published at https://updates.example.org/tessivo.xml."_s});
}

void tst_DesktopSoftwareUpdater::automaticChecksAreStoredUnderTheUpdatersKey()
{
    MemoryUserDefaults defaults;
    // An empty callback is passed because this test never shows text.
    DesktopSoftwareUpdater updater(QUrl(), defaults, {});
    int notified = 0;
    // The callback runs once when observing begins (count 1) and once more per change (count 2
    // after the set).
    const auto observation = updater.observe(SoftwareUpdater::Property::automaticallyChecksForUpdates,
                                             [&] { ++notified; });
    QCOMPARE(notified, 1);
    QVERIFY(!updater.automaticallyChecksForUpdates());
    updater.setAutomaticallyChecksForUpdates(true);
    QCOMPARE(notified, 2);
    // The setting lands in the defaults under the updater's key, not only in the updater.
    QCOMPARE(defaults.value(SoftwareUpdater::automaticChecksKey()), QVariant(true));
    QVERIFY(updater.automaticallyChecksForUpdates());
}

QTEST_GUILESS_MAIN(tst_DesktopSoftwareUpdater)
#include "tst_DesktopSoftwareUpdater.moc"
