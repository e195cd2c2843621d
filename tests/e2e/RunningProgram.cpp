#include "RunningProgram.h"

#include "model/AppModel.h"
#include "views/frame/ContentView.h"
#include "views/support/ViewScene.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>

RunningProgram::RunningProgram(const StartOptions &options)
{
    // As main() does.
    m_services = std::make_unique<ApplicationServices>(options, ApplicationSession::ofProgram(options.root));
    m_window = std::make_unique<MainWindow>(m_services->model(), m_services->title());
    m_window->show();
}

RunningProgram::~RunningProgram()
{
    m_window.reset();
    m_services.reset();
}

bool RunningProgram::quitWithKeyboard(int timeoutMilliseconds)
{
    QTimer::singleShot(0, m_window.get(), [] {
        if (QWindow *focus = QGuiApplication::focusWindow())
            QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    });
    // Should the keys not quit, the guard ends the loop with another code; it fires only then.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(timeoutMilliseconds);
    const int code = QApplication::exec();
    return code == 0 && !m_window->isVisible();
}

bool RunningProgram::waitUntilSettled(int timeoutMilliseconds) const
{
    AppModel &model = m_services->model();
    const bool settled = QTest::qWaitFor(
        [&] {
            return model.hasScanned() && !model.isScanning() && model.hasScannedApps() &&
                   !model.isScanningApps() && m_window->contentView()->mode() != ContentView::Mode::reading;
        },
        timeoutMilliseconds);
    if (!settled)
        return false;
    m_window->contentView()->refresh();
    QCoreApplication::processEvents();
    return true;
}

namespace DisplayInput {

namespace {

/// The window `widget` lies in, when it is the one the user can reach now.
QWidget *reachableWindow(QWidget *widget)
{
    if (!widget || !widget->isVisible()) {
        qWarning("DisplayInput: %s is not on screen", widget ? widget->metaObject()->className() : "null");
        return nullptr;
    }
    QWidget *window = widget->window();
    if (!waitActive(window)) {
        qWarning("DisplayInput: the window of %s (%s) does not have the focus; %s has",
                 widget->metaObject()->className(), window->metaObject()->className(),
                 QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                              : "none");
        return nullptr;
    }
    return window;
}

} // namespace

bool waitActive(QWidget *window, int timeoutMilliseconds)
{
    if (!window || !QTest::qWaitForWindowExposed(window, timeoutMilliseconds))
        return false;
    const auto active = [window] {
        return QGuiApplication::focusWindow() == window->windowHandle() && window->windowHandle()->isActive();
    };
    if (active())
        return true;
    // A window that a modal one blocks cannot get the focus; a user's click would not give it either.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window)
        return false;
    // What a window manager does for a new or clicked window; the X display has none. The focus then
    // comes back from the X server.
    window->activateWindow();
    return QTest::qWaitFor(active, timeoutMilliseconds);
}

bool click(QWidget *widget, QPoint position, Qt::MouseButton button)
{
    if (!reachableWindow(widget))
        return false;
    // What was just put on screen is laid out before it is drawn, and a user clicks what is drawn.
    if (!QTest::qWaitFor([widget] { return !widget->size().isEmpty(); }, 5000)) {
        qWarning("DisplayInput: %s never got a size", widget->metaObject()->className());
        return false;
    }
    if (button == Qt::LeftButton)
        return ViewDriver::clickInView(widget, position);
    return ViewDriver::click(widget, position, button);
}

bool chooseMenuItem(const QString &text)
{
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
                         5000) ||
        !QTest::qWaitForWindowExposed(menu)) {
        qWarning("DisplayInput: no menu popped up");
        return false;
    }
    for (QAction *action : menu->actions()) {
        // "&&" shows an ampersand; a single one marks the mnemonic.
        QString shown = action->text();
        shown.replace(QStringLiteral("&&"), QStringLiteral("\u0001")).remove(u'&').replace(u'\u0001', u'&');
        if (shown == text && action->isEnabled() && action->isVisible()) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                              menu->actionGeometry(action).center());
            return true;
        }
    }
    qWarning("DisplayInput: the menu has no item \"%s\"", qPrintable(text));
    return false;
}

bool key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (!focus || !focus->isExposed()) {
        qWarning("DisplayInput: no window has the focus");
        return false;
    }
    QTest::keyClick(focus, key, modifiers);
    return true;
}

bool type(QWidget *field, const QString &text, bool replace)
{
    QWidget *window = reachableWindow(field);
    if (!window || !ViewDriver::clickInView(field))
        return false;
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }, 5000)) {
        qWarning("DisplayInput: a click did not give %s the focus", field->metaObject()->className());
        return false;
    }
    QWindow *handle = window->windowHandle();
    if (replace) {
        QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(handle, Qt::Key_Backspace);
    }
    for (const QChar character : text) {
        if (character.unicode() >= 0x20 && character.unicode() < 0x7f)
            QTest::keyClick(handle, char(character.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    return true;
}

bool press(QWidget *root, const QString &text)
{
    QAbstractButton *button = ViewDriver::button(root, text);
    if (!button) {
        qWarning("DisplayInput: no button \"%s\"", qPrintable(text));
        return false;
    }
    return click(button);
}

} // namespace DisplayInput
