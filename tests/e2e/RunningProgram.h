#pragma once

#include "app/ApplicationServices.h"
#include "app/MainWindow.h"

#include <QPoint>
#include <QString>

#include <memory>

class AppModel;
class QWidget;

/// The program as its main() starts it, in this process: the program's own services and settings on
/// `options`, and its window shown. Ends like the program: the window closes, then the services go.
class RunningProgram final
{
public:
    explicit RunningProgram(const StartOptions &options);
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    [[nodiscard]] AppModel &model() const { return m_services->model(); }
    [[nodiscard]] MainWindow &window() const { return *m_window; }
    [[nodiscard]] const ApplicationServices &services() const { return *m_services; }

    /// Runs the application's event loop, presses Ctrl+Q in the window that has the focus then (a sheet
    /// over the main window, or the main window), and returns whether the loop ended as the program's
    /// does when it quits: with code 0, the window closed. Fails after `timeoutMilliseconds` otherwise.
    [[nodiscard]] bool quitWithKeyboard(int timeoutMilliseconds = 20'000);
    /// Waits until the first permission scan and the installed-app check have been applied and the
    /// window has drawn them.
    [[nodiscard]] bool waitUntilSettled(int timeoutMilliseconds = 60'000) const;

private:
    std::unique_ptr<ApplicationServices> m_services;
    std::unique_ptr<MainWindow> m_window;
};

/// Input through the X display: the window a click or key goes to must be mapped, exposed and hold the
/// input focus (given by the X server), and the event enters at the window system's door, so Qt routes it
/// as it routes the X server's own (hit-testing, modality, shortcuts, focus).
namespace DisplayInput {

/// Waits until `window` is exposed and is the window with the input focus.
[[nodiscard]] bool waitActive(QWidget *window, int timeoutMilliseconds = 10'000);
/// Clicks `widget` at `position` (its centre by default) through its window, after scrolling it into
/// view; false (with a warning) when its window is not the active one or something else lies on top. A
/// right click opens the context menu there, as it does on this desktop.
[[nodiscard]] bool click(QWidget *widget, QPoint position = {}, Qt::MouseButton button = Qt::LeftButton);
/// Waits for the menu that has popped up and clicks its item titled `text` (without mnemonic marks).
[[nodiscard]] bool chooseMenuItem(const QString &text);
/// Presses `key` with `modifiers` in the window that has the focus.
[[nodiscard]] bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
/// Clicks `field` to focus it and types `text` key by key; with `replace`, what it held is selected
/// (Ctrl+A) and deleted (Backspace) first.
[[nodiscard]] bool type(QWidget *field, const QString &text, bool replace = true);
/// Clicks the visible button titled `text` in `root`.
[[nodiscard]] bool press(QWidget *root, const QString &text);

} // namespace DisplayInput
