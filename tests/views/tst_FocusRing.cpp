// When the keyboard's focus ring shows: on the focused control from the start, as long as no click has
// been made, and again after any key that acts or moves; never after a click; only in the active window.
//
// The keyboard's state is the application's: the launches come first, before any click of a later test.

#include "views/components/FocusRing.h"
#include "views/frame/ContentView.h"
#include "views/frame/GlobalView.h"
#include "views/help/OnboardingView.h"
#include "views/identity/SecurityCheckupView.h"
#include "views/support/DemoApplication.h"
#include "views/support/ViewsTestMain.h"

#include "Gate.h"
#include "GatedLocator.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

/// The control the ring goes round when `focus` holds the focus: a search field for its editor, else itself.
QWidget *ringedFor(QWidget *focus)
{
    QWidget *parent = focus ? focus->parentWidget() : nullptr;
    return parent && parent->focusProxy() == focus &&
                   parent->property(FocusRing::aroundProxyProperty).toBool()
               ? parent
               : focus;
}

/// Whether the focused control shows the ring, drawn round it.
bool focusRinged()
{
    QWidget *focus = QApplication::focusWidget();
    return focus && FocusRing::isShown(focus) && FocusRing::shownAround() == ringedFor(focus);
}

void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

/// Another window takes the activation, as when the user goes to another program; false when it did not.
bool activateOther(QWidget &other)
{
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    return QTest::qWaitForWindowActive(&other);
}

/// The machine's code signing, which can be held shut so that the check of the installed apps finds no app
/// until it opens: that check opens every app's code, and the permission scan opens none of the demo root.
class HeldCodeSigning final : public CodeSigning
{
public:
    explicit HeldCodeSigning(const CodeSigning &inner) : m_inner(inner) {}
    Gate gate;

    [[nodiscard]] StaticCodeResult createStaticCode(const QString &path,
                                                    InfoPlistCache *infoPlists = nullptr) const override
    {
        gate.pass();
        return m_inner.createStaticCode(path, infoPlists);
    }
    [[nodiscard]] std::optional<QString> errorMessage(Status status) const override
    {
        return m_inner.errorMessage(status);
    }
    [[nodiscard]] RequirementResult createRequirement(const QString &text) const override
    {
        return m_inner.createRequirement(text);
    }
    [[nodiscard]] RequirementResult createRequirementWithData(const QByteArray &data) const override
    {
        return m_inner.createRequirementWithData(data);
    }
    [[nodiscard]] Status checkValidity(const StaticCode &code, const Requirement *requirement) const override
    {
        return m_inner.checkValidity(code, requirement);
    }
    [[nodiscard]] SigningInformationResult signingInformation(const StaticCode &code) const override
    {
        return m_inner.signingInformation(code);
    }
    [[nodiscard]] std::optional<QString> commonName(const Certificate &certificate) const override
    {
        return m_inner.commonName(certificate);
    }
    [[nodiscard]] QByteArray certificateData(const Certificate &certificate) const override
    {
        return m_inner.certificateData(certificate);
    }

private:
    const CodeSigning &m_inner;
};

/// The overview's cards, by their place.
enum class Card { appIdentity, permissions, changes };

GlobalCard *card(const GlobalView &overview, Card which)
{
    switch (which) {
    case Card::appIdentity:
        return overview.trustCardButton();
    case Card::permissions:
        return overview.permissionsCardButton();
    case Card::changes:
        return overview.changesCardButton();
    }
    return nullptr;
}

/// What the user does at launch before the first app is found.
enum class EarlyInput { none, tab, click };

/// A window of three controls, the middle one a list, shown and active; null when it did not become active.
struct ThreeControls
{
    QWidget window;
    QPushButton *before = new QPushButton(u"Before"_s);
    QListWidget *list = new QListWidget;
    QPushButton *after = new QPushButton(u"After"_s);

    [[nodiscard]] bool show()
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(20, 20, 20, 20);
        for (QWidget *control :
             {static_cast<QWidget *>(before), static_cast<QWidget *>(list), static_cast<QWidget *>(after)})
            row->addWidget(control);
        list->addItems({u"Camera"_s, u"Microphone"_s, u"Screen Recording"_s});
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class tst_FocusRing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ringFromTheStart();
    void ringFromTheWelcome();
    void firstCardWhicheverScanEndsFirst_data();
    void firstCardWhicheverScanEndsFirst();
    void ringAfterAKeyFollowingAClick_data();
    void ringAfterAKeyFollowingAClick();
    void ringOnlyInTheActiveWindow_data();
    void ringOnlyInTheActiveWindow();

private:
    QTemporaryDir m_config;
};

void tst_FocusRing::initTestCase()
{
    // Qt's own settings that other programs leave in the user's folder (a file dialog's last folder) must
    // not decide where the focus starts.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void tst_FocusRing::ringFromTheStart()
{
    DemoRoot demo;
    QVERIFY(demo.make());
    const std::unique_ptr<DemoApplication> app = DemoApplication::launch(demo);
    QVERIFY(app);
    QVERIFY(QTest::qWaitForWindowActive(app->window.get()));
    app->window->contentView()->refresh();
    QCOMPARE(app->window->contentView()->mode(), ContentView::Mode::overview);

    // Before any key: the ring shows where the first key acts, on the App Identity card.
    GlobalView *overview = app->visible<GlobalView>();
    QVERIFY(overview);
    QTRY_COMPARE(QApplication::focusWidget(), overview->trustCardButton());
    QVERIFY(focusRinged());

    // Space opens the page, whose main control takes the focus, ringed.
    press(app->window.get(), Qt::Key_Space);
    app->window->contentView()->refresh();
    SecurityCheckupView *page = app->visible<SecurityCheckupView>();
    QVERIFY(page);
    QTRY_COMPARE(QApplication::focusWidget(), page->checkAgainButton());
    QVERIFY(focusRinged());
}

void tst_FocusRing::ringFromTheWelcome()
{
    DemoRoot demo;
    QVERIFY(demo.make());
    DemoApplication app(demo.path, demo.anchor);
    app.start();
    ContentView *content = app.window->contentView();
    QTRY_VERIFY(content->presentedSheet(ContentView::Sheet::onboarding));
    const QPointer<OnboardingView> welcome =
        qobject_cast<OnboardingView *>(content->presentedSheet(ContentView::Sheet::onboarding));
    QVERIFY(welcome);
    QVERIFY(QTest::qWaitForWindowActive(welcome));
    QTRY_COMPARE(QApplication::focusWidget(), welcome->getStartedButton());
    QVERIFY(focusRinged());

    // Return presses Get Started; the window behind has the focus back, ringed, once the scan is shown.
    press(welcome, Qt::Key_Return);
    QTRY_VERIFY(!welcome);
    QTRY_VERIFY(app.model->hasScanned());
    content->refresh();
    // The window manager's part: the window behind the sheet is active again.
    app.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
    QTRY_VERIFY(QApplication::focusWidget() && content->isAncestorOf(QApplication::focusWidget()));
    QTRY_VERIFY(focusRinged());
}

void tst_FocusRing::firstCardWhicheverScanEndsFirst_data()
{
    QTest::addColumn<bool>("appsFirst");
    QTest::addColumn<EarlyInput>("input");
    QTest::addColumn<Card>("focused");
    QTest::addRow("permissions scanned first") << false << EarlyInput::none << Card::appIdentity;
    QTest::addRow("apps checked first") << true << EarlyInput::none << Card::appIdentity;
    // The user's choice stands: Tab, or a click beside the cards, before the first app is found.
    QTest::addRow("Tab before the first app") << false << EarlyInput::tab << Card::changes;
    // Last: the click ends the keyboard's ring for the application.
    QTest::addRow("a click before the first app") << false << EarlyInput::click << Card::permissions;
}

void tst_FocusRing::firstCardWhicheverScanEndsFirst()
{
    QFETCH(bool, appsFirst);
    QFETCH(EarlyInput, input);
    QFETCH(Card, focused);
    DemoRoot demo;
    QVERIFY(demo.make());
    const SystemRoot root(demo.path, DemoRoot::home);
    GatedLocator locator(root);
    const MachOCodeSigning machine(root, {demo.anchor});
    HeldCodeSigning signing(machine);
    // One scan is held back until the other has ended.
    if (appsFirst)
        locator.hold();
    else
        signing.gate.hold();
    DemoApplication app(demo.path, demo.anchor);
    // Before the model, which waits for its scans as it goes.
    const auto openBoth = qScopeGuard([&] {
        locator.open();
        signing.gate.open();
    });
    app.defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    app.start(&locator, &signing);
    QVERIFY(QTest::qWaitForWindowActive(app.window.get()));
    const AppModel &model = *app.model;
    ContentView *content = app.window->contentView();

    if (appsFirst) {
        QTRY_VERIFY_WITH_TIMEOUT(model.hasScannedApps() && !model.isScanningApps(), 60'000);
        QVERIFY(!model.hasScanned());
        locator.open();
    } else {
        // The overview while no app is found yet: the App Identity card waits, disabled, and the keys act on
        // the next card meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned(), 60'000);
        content->refresh();
        GlobalView *overview = app.visible<GlobalView>();
        QVERIFY(overview);
        QVERIFY(model.installedApps().isEmpty());
        QVERIFY(!overview->trustCardButton()->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), overview->permissionsCardButton());
        QVERIFY(focusRinged());
        if (input == EarlyInput::tab) {
            press(app.window.get(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), overview->changesCardButton());
        } else if (input == EarlyInput::click) {
            QTest::mouseClick(overview->verdictBlock(), Qt::LeftButton);
            QTRY_VERIFY(!FocusRing::shownAround());
        }
        signing.gate.open();
    }

    QTRY_VERIFY_WITH_TIMEOUT(model.hasScanned() && model.hasScannedApps() && !model.isScanningApps(), 60'000);
    content->refresh();
    QCOMPARE(content->mode(), ContentView::Mode::overview);
    GlobalView *overview = app.visible<GlobalView>();
    QVERIFY(overview);
    QVERIFY(overview->trustCardButton()->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), card(*overview, focused));
    if (input == EarlyInput::click)
        QVERIFY(!FocusRing::shownAround());
    else
        QVERIFY(focusRinged());
}

void tst_FocusRing::ringAfterAKeyFollowingAClick_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("ring");
    const Qt::KeyboardModifiers none;
    QTest::addRow("Space") << Qt::Key_Space << none << true;
    QTest::addRow("Return") << Qt::Key_Return << none << true;
    QTest::addRow("Enter") << Qt::Key_Enter << none << true;
    QTest::addRow("Down") << Qt::Key_Down << none << true;
    QTest::addRow("Up") << Qt::Key_Up << none << true;
    QTest::addRow("Right") << Qt::Key_Right << none << true;
    QTest::addRow("Left") << Qt::Key_Left << none << true;
    QTest::addRow("Page Down") << Qt::Key_PageDown << none << true;
    QTest::addRow("Home") << Qt::Key_Home << none << true;
    QTest::addRow("Escape") << Qt::Key_Escape << none << true;
    QTest::addRow("a letter") << Qt::Key_M << none << true;
    QTest::addRow("Tab") << Qt::Key_Tab << none << true;
    QTest::addRow("a shortcut") << Qt::Key_BracketLeft << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    // A modifier pressed alone neither acts nor moves.
    QTest::addRow("Shift alone") << Qt::Key_Shift << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::addRow("Control alone") << Qt::Key_Control << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::addRow("Alt alone") << Qt::Key_Alt << Qt::KeyboardModifiers(Qt::AltModifier) << false;
}

void tst_FocusRing::ringAfterAKeyFollowingAClick()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, ring);
    ThreeControls controls;
    QVERIFY(controls.show());

    // Clicked: the list has the focus, with no ring.
    QTest::mouseClick(controls.list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(QApplication::focusWidget(), controls.list);
    QVERIFY(!FocusRing::shownAround());

    // A key that acts or moves: the ring shows on the focused control, wherever the key left the focus.
    press(&controls.window, key, modifiers);
    QTRY_VERIFY(QApplication::focusWidget());
    if (ring)
        QTRY_VERIFY(focusRinged());
    else
        QVERIFY(!FocusRing::shownAround());

    // A click ends it again.
    QTest::mouseClick(controls.before, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), controls.before);
    QVERIFY(!FocusRing::isShown(controls.before));
    QVERIFY(!FocusRing::shownAround());
}

void tst_FocusRing::ringOnlyInTheActiveWindow_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addRow("reached by Tab") << true;
    QTest::addRow("clicked") << false;
}

void tst_FocusRing::ringOnlyInTheActiveWindow()
{
    QFETCH(bool, keyboard);
    ThreeControls controls;
    QVERIFY(controls.show());
    if (keyboard) {
        controls.before->setFocus(Qt::OtherFocusReason);
        press(&controls.window, Qt::Key_Tab);
    } else {
        QTest::mouseClick(controls.list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    }
    QTRY_COMPARE(QApplication::focusWidget(), controls.list);
    QTRY_COMPARE(FocusRing::shownAround(), keyboard ? controls.list : nullptr);

    // Another window active: no ring in this one, as the desktop draws none in a window in the background.
    QWidget other;
    QVERIFY(activateOther(other));
    QTRY_VERIFY(!FocusRing::shownAround());
    QVERIFY(!FocusRing::isShown(controls.list));

    // Active again, the ring is back round the same control where it was shown, and only there.
    other.close();
    controls.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&controls.window));
    QTRY_COMPARE(QApplication::focusWidget(), controls.list);
    QTRY_COMPARE(FocusRing::shownAround(), keyboard ? controls.list : nullptr);
    QCOMPARE(FocusRing::isShown(controls.list), keyboard);
}

TESSIVO_VIEWS_TEST_MAIN(tst_FocusRing)
#include "tst_FocusRing.moc"
