// The window and its sheets on a screen with little room: a laptop's 1366 by 768 pixels at a scale factor
// of 2, which leaves 683 by 384 device-independent pixels.

#include "app/MainWindow.h"
#include "model/AppConfig.h"
#include "model/ModelFixture.h"
#include "views/frame/ContentView.h"
#include "views/help/CleanupHelpView.h"
#include "views/help/CoverageView.h"
#include "views/help/OnboardingView.h"
#include "views/review/GrantReviewSheet.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/support/ViewsTestMain.h"

#include <QDialog>
#include <QScreen>

#include <functional>

using namespace Qt::StringLiterals;

using MakeSheet = std::function<QDialog *(AppModel &, QWidget *)>;
// Lets a sheet factory sit in a QTest data column.
Q_DECLARE_METATYPE(MakeSheet)

class tst_ScreenFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenIsSmall();
    void windowFitsTheScreen();
    void sheetsFitTheScreen_data();
    void sheetsFitTheScreen();
};

void tst_ScreenFit::screenIsSmall()
{
    // If this fails, every size check below is measured against the wrong screen.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 683, 384));
}

void tst_ScreenFit::windowFitsTheScreen()
{
    ModelFixture fixture;
    // The onboarding-completed key is set in the fixture's defaults before the model is made, so
    // the model starts in its post-onboarding state.
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    // On failure, the message gives the window's actual size.
    QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
             qPrintable(u"%1 by %2"_s.arg(window.width()).arg(window.height())));
    // Nor can the user be held to more.
    QVERIFY(window.minimumSizeHint().width() <= available.width());
    QVERIFY(window.minimumSizeHint().height() <= available.height());
    QVERIFY(window.contentView()->minimumWidth() <= available.width());
    // As much as the screen has, towards the size the window wants.
    QCOMPARE(window.width(), available.width());
}

void tst_ScreenFit::sheetsFitTheScreen_data()
{
    QTest::addColumn<MakeSheet>("make");
    // Each row builds one sheet from the shared model, parented to the main window.
    QTest::addRow("welcome") << MakeSheet([](AppModel &model, QWidget *parent) -> QDialog * {
        return new OnboardingView(model, model.edition(), parent);
    });
    QTest::addRow("coverage") << MakeSheet([](AppModel &model, QWidget *parent) -> QDialog * {
        return new CoverageView(model, model.edition(), parent);
    });
    QTest::addRow("cleanup help") << MakeSheet([](AppModel &model, QWidget *parent) -> QDialog * {
        return new CleanupHelpView(model, model.edition(), parent);
    });
    QTest::addRow("advanced settings") << MakeSheet([](AppModel &model, QWidget *parent) -> QDialog * {
        return new AdvancedSettingsView(model, parent);
    });
    QTest::addRow("grant review") << MakeSheet([](AppModel &model, QWidget *parent) -> QDialog * {
        return new GrantReviewSheet(model, makeGrant(u"com.parleyhq.mac"_s, u"/Applications/Parley.app"_s,
                                                     u"kTCCServiceCamera"_s),
                                    parent);
    });
}

void tst_ScreenFit::sheetsFitTheScreen()
{
    QFETCH(MakeSheet, make);
    ModelFixture fixture;
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    const auto model = fixture.makeModel();
    MainWindow window(*model, u"Tessivo"_s);
    window.show();
    QDialog *sheet = make(*model, &window);
    // Closing deletes the sheet, so nothing is left open when the row ends.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the sheet window-modal over the main window.
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    const QRect available = sheet->screen()->availableGeometry();
    QVERIFY2(sheet->width() <= available.width() && sheet->height() <= available.height(),
             qPrintable(u"%1 by %2"_s.arg(sheet->width()).arg(sheet->height())));
    sheet->close();
}

int main(int argc, char **argv)
{
    // The screen size is given and QT_SCALE_FACTOR is set before QApplication is built, since Qt
    // reads the scale factor when the application starts.
    ViewsTest::prepareEnvironment(QSize(1366, 768));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    ViewsTest::prepareApplication(application);
    tst_ScreenFit test;
    // Lets QFINDTESTDATA resolve files relative to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScreenFit.moc"
