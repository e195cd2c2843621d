#include "FakeServices.h"
#include "model/SoftwareUpdateController.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

class tst_SoftwareUpdateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesFollowTheUpdaterOneTurnLater();
    void toggleWritesTheUpdaterAndTheMirrorFollows();
    void mirrorReadsTheCurrentValueNotTheNotified();
    void checkActionReachesTheUpdater();
    void changeFromAnotherThreadIsAppliedOnTheMainThread();
    void lateNotificationAfterDestructionChangesNothing();
    void endedObservationIsNeverCalledAgain();
};

void tst_SoftwareUpdateController::valuesFollowTheUpdaterOneTurnLater()
{
    FakeSoftwareUpdater updater;
    updater.setCanCheck(true);
    updater.setAutomaticallyChecksForUpdates(true);
    SoftwareUpdateController controller(updater);
    QCOMPARE(controller.canCheckForUpdates(), false);
    QCOMPARE(controller.automaticallyChecksForUpdates(), false);
    QTRY_COMPARE(controller.canCheckForUpdates(), true);
    QTRY_COMPARE(controller.automaticallyChecksForUpdates(), true);
}

void tst_SoftwareUpdateController::toggleWritesTheUpdaterAndTheMirrorFollows()
{
    FakeSoftwareUpdater updater;
    updater.setAutomaticallyChecksForUpdates(true);
    SoftwareUpdateController controller(updater);
    QTRY_COMPARE(controller.automaticallyChecksForUpdates(), true);
    QSignalSpy changed(&controller, &SoftwareUpdateController::automaticallyChecksForUpdatesChanged);
    controller.updater().setAutomaticallyChecksForUpdates(false);
    QCOMPARE(updater.automaticallyChecksForUpdates(), false);
    QCOMPARE(controller.automaticallyChecksForUpdates(), true);
    QVERIFY(changed.wait());
    QCOMPARE(controller.automaticallyChecksForUpdates(), false);
}

void tst_SoftwareUpdateController::mirrorReadsTheCurrentValueNotTheNotified()
{
    FakeSoftwareUpdater updater;
    SoftwareUpdateController controller(updater);
    QSignalSpy changed(&controller, &SoftwareUpdateController::canCheckForUpdatesChanged);
    QVERIFY(changed.wait()); // the initial reading
    updater.setCanCheck(true);
    updater.setCanCheckQuietly(false); // changed again before the main thread ran the task
    QVERIFY(changed.wait());
    QCOMPARE(controller.canCheckForUpdates(), false);
}

void tst_SoftwareUpdateController::checkActionReachesTheUpdater()
{
    FakeSoftwareUpdater updater;
    SoftwareUpdateController controller(updater);
    controller.checkForUpdates();
    QCOMPARE(updater.checks, 1);
}

void tst_SoftwareUpdateController::changeFromAnotherThreadIsAppliedOnTheMainThread()
{
    FakeSoftwareUpdater updater;
    SoftwareUpdateController controller(updater);
    QThread *mainThread = QThread::currentThread();
    QThread *emittedOn = nullptr;
    connect(&controller, &SoftwareUpdateController::canCheckForUpdatesChanged, this,
            [&] { emittedOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([&updater] { updater.setCanCheck(true); }));
    worker->start();
    QVERIFY(worker->wait());
    QTRY_COMPARE(controller.canCheckForUpdates(), true);
    QCOMPARE(emittedOn, mainThread);
}

void tst_SoftwareUpdateController::lateNotificationAfterDestructionChangesNothing()
{
    FakeSoftwareUpdater updater;
    auto controller = std::make_unique<SoftwareUpdateController>(updater);
    updater.setCanCheck(true); // its task is still queued when the controller goes
    controller.reset();
    QCoreApplication::processEvents();
    // No observer is left to call: a notification now reaches nothing.
    updater.setCanCheck(false);
    updater.notifyCanCheck();
    QCoreApplication::processEvents();
    // Reaching here without a use of the freed controller (the sanitizer build checks) is the point.
    QVERIFY(!updater.canCheckForUpdates());
}

void tst_SoftwareUpdateController::endedObservationIsNeverCalledAgain()
{
    FakeSoftwareUpdater updater;
    int calls = 0;
    auto observation = updater.observe(SoftwareUpdater::Property::canCheckForUpdates, [&] { ++calls; });
    QCOMPARE(calls, 1); // the initial call
    updater.setCanCheck(true);
    QCOMPARE(calls, 2);
    updater.setAutomaticallyChecksForUpdates(true); // another property
    QCOMPARE(calls, 2);
    observation.reset();
    updater.setCanCheck(false);
    QCOMPARE(calls, 2);
}

QTEST_GUILESS_MAIN(tst_SoftwareUpdateController)
#include "tst_SoftwareUpdateController.moc"
