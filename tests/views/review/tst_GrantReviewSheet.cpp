// The grant review sheet that the window presents while the model holds a grant to review.

#include "views/browse/JournalEditor.h"
#include "views/components/Accessibility.h"
#include "views/components/HeaderView.h"
#include "views/components/RowTag.h"
#include "views/review/GrantReviewSheet.h"
#include "views/support/ViewsTestMain.h"

#include "ReviewTestData.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace ReviewTestData;

namespace {

/// Shows Alpha and Beta, then asks the model to review `grant`; the sheet once it is up.
GrantReviewSheet *review(ViewScene &scene, const Grant &grant)
{
    install(scene.fixture.root, {alphaGrant, betaGrant});
    if (!scene.show(scanOf({alphaGrant, betaGrant})))
        return nullptr;
    scene.model->setReviewingGrant(grant);
    scene.refresh();
    if (!ViewDriver::waitForModal())
        return nullptr;
    return scene.view->grantReviewSheet();
}

bool showsNeedsReview(const GrantReviewSheet *sheet)
{
    const RowTag *tag = sheet->header()->findChild<RowTag *>();
    return tag && tag->isVisibleTo(sheet->header());
}

} // namespace

class tst_GrantReviewSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grantWithoutJournalEntry();
    void needsReviewTagFollowsTheStatus();
    void closing_data();
    void closing();
    void privacySettingsLeaveTheSheetOpen();
    void anotherGrantIsAnotherSheet();
    void refreshWritesNothing();
};

void tst_GrantReviewSheet::grantWithoutJournalEntry()
{
    ViewScene scene;
    GrantReviewSheet *sheet = review(scene, betaGrant);
    QVERIFY(sheet);
    QCOMPARE(ViewDriver::activeModal(), sheet);
    QCOMPARE(sheet->size(), QSize(560, 530));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->grant(), betaGrant);
    auto *title = sheet->findChild<QLabel *>();
    QCOMPARE(title->text(), u"Review Permission"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    QCOMPARE(Accessibility::label(sheet->header()), u"Beta"_s);
    QCOMPARE(Accessibility::value(sheet->header()), u"Microphone, Medium risk"_s);
    QVERIFY(!showsNeedsReview(sheet));
    QCOMPARE(sheet->journalEditor()->grant(), betaGrant);
    QCOMPARE(sheet->journalEditor()->statusPicker()->currentText(), u"Unknown"_s);
    QCOMPARE(sheet->journalEditor()->noteField()->toPlainText(), QString());
    QCOMPARE(sheet->doneButton()->text(), u"Done"_s);
    QVERIFY(sheet->doneButton()->isDefault());
    QCOMPARE(sheet->settingsButton()->text(), u"Manage in Privacy Settings"_s);
    // Top to bottom: title bar, header, editor, the settings button at the foot.
    const auto top = [sheet](QWidget *widget) { return widget->mapTo(sheet, QPoint()).y(); };
    QVERIFY(top(sheet->doneButton()) < top(sheet->header()));
    QVERIFY(top(sheet->header()) < top(sheet->journalEditor()));
    QVERIFY(top(sheet->journalEditor()) < top(sheet->settingsButton()));
    QVERIFY(top(sheet->settingsButton()) + sheet->settingsButton()->height() >= sheet->height() - 24 - 2);
}

void tst_GrantReviewSheet::needsReviewTagFollowsTheStatus()
{
    ViewScene scene;
    install(scene.fixture.root, {alphaGrant});
    QVERIFY(scene.show(scanOf({alphaGrant, betaGrant})));
    markRemoveSoon(*scene.model, {alphaGrant});
    GrantReviewSheet *sheet = review(scene, alphaGrant);
    QVERIFY(sheet);
    QVERIFY(showsNeedsReview(sheet));

    // Expected, picked from the menu of the sheet's own editor: saved at once, and the tag goes.
    QComboBox *status = sheet->journalEditor()->statusPicker();
    status->setFocus(Qt::TabFocusReason);
    QTest::keyClick(status, Qt::Key_Space);
    QTRY_VERIFY(status->view()->isVisible());
    QTest::keyClick(status->view(), Qt::Key_Home);
    QTest::keyClick(status->view(), Qt::Key_Return);
    QTRY_VERIFY(!status->view()->isVisible());
    QCOMPARE(status->currentText(), u"Expected"_s);
    QCOMPARE(journalOnDisk(scene.fixture).value(alphaGrant.journalKey()), u"expected"_s);
    scene.refresh();
    QVERIFY(!showsNeedsReview(sheet));
    QCOMPARE(scene.view->grantReviewSheet(), sheet);
}

void tst_GrantReviewSheet::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("Done") << u"Done"_s;
    QTest::addRow("Return") << u"Return"_s;
    QTest::addRow("Escape") << u"Escape"_s;
}

void tst_GrantReviewSheet::closing()
{
    QFETCH(QString, how);
    ViewScene scene;
    GrantReviewSheet *sheet = review(scene, alphaGrant);
    QVERIFY(sheet);
    QPointer<GrantReviewSheet> watched(sheet);
    if (how == u"Done"_s)
        QVERIFY(ViewDriver::press(sheet, u"Done"_s));
    else
        QTest::keyClick(QApplication::focusWidget(), how == u"Return"_s ? Qt::Key_Return : Qt::Key_Escape);
    QTRY_VERIFY(!watched);
    QCOMPARE(scene.model->reviewingGrant(), std::nullopt);
    QVERIFY(!ViewDriver::activeModal());
    // The window does not raise it again.
    scene.refresh();
    QVERIFY(!scene.view->grantReviewSheet());
}

void tst_GrantReviewSheet::privacySettingsLeaveTheSheetOpen()
{
    ViewScene scene;
    GrantReviewSheet *sheet = review(scene, alphaGrant);
    QVERIFY(sheet);
    QVERIFY(ViewDriver::press(sheet, u"Manage in Privacy Settings"_s));
    QVERIFY(!scene.fixture.workspace.openedUrls.isEmpty());
    QCOMPARE(scene.fixture.workspace.openedUrls.first().toString(),
             u"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"_s);
    scene.refresh();
    QCOMPARE(scene.view->grantReviewSheet(), sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(scene.model->reviewingGrant(), alphaGrant);
}

void tst_GrantReviewSheet::anotherGrantIsAnotherSheet()
{
    ViewScene scene;
    GrantReviewSheet *first = review(scene, alphaGrant);
    QVERIFY(first);
    QPointer<GrantReviewSheet> watched(first);
    scene.model->setReviewingGrant(betaGrant);
    scene.refresh();
    QTRY_VERIFY(!watched);
    QVERIFY(scene.view->grantReviewSheet());
    QCOMPARE(scene.view->grantReviewSheet()->grant(), betaGrant);
    QCOMPARE(scene.model->reviewingGrant(), betaGrant);

    // Let go by the model: the sheet closes.
    scene.model->setReviewingGrant(std::nullopt);
    scene.refresh();
    QVERIFY(!scene.view->grantReviewSheet());
    QTRY_VERIFY(!ViewDriver::activeModal());
}

void tst_GrantReviewSheet::refreshWritesNothing()
{
    ViewScene scene;
    QVERIFY(review(scene, alphaGrant));
    QCOMPARE(scene.changesDuringRefresh(), 0);
    QCOMPARE(scene.model->reviewingGrant(), alphaGrant);
}

TESSIVO_VIEWS_TEST_MAIN(tst_GrantReviewSheet)
#include "tst_GrantReviewSheet.moc"
