#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>

class AppModel;
class ContentView;
class QAction;
class QMenu;
class QWindow;

/// The application's one window: `ContentView` at a minimum of 1040 by 640 and 1280 by 820 at first (each
/// bounded by the usable area of the screen it opens on), and the menu with "Settings…" (Ctrl+,), "Check
/// for Updates…" and "Quit" (Ctrl+Q), opened from the keyboard by F10 or Alt and its title's first letter,
/// and closed by Escape or F10 again, the focus back on the control that had it.
/// Closing it quits the application; Quit's shortcut works also while a sheet or dialog over the window has
/// the focus. A click on one of the model's notifications brings the window to the front. Main thread only;
/// `model` must outlive the window.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{1040, 640};
    static constexpr QSize defaultContentSize{1280, 820};

    MainWindow(AppModel &model, const QString &title, QWidget *parent = nullptr);

    /// "CFBundleDisplayName" when it is a text, else "CFBundleName" when it is a text, else "Tessivo".
    [[nodiscard]] static QString titleFromInfo(const QVariantMap &info);
    /// The title from the Info.plist bundled with the program.
    [[nodiscard]] static QString bundledTitle();

    [[nodiscard]] ContentView *contentView() const { return m_content; }
    [[nodiscard]] QAction *settingsAction() const { return m_settings; }
    [[nodiscard]] QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    [[nodiscard]] QAction *quitAction() const { return m_quit; }

    /// Shows the window (restored when it is minimised) and raises it above the others; the sheet or dialog
    /// open over it, if any, comes to the front and takes the keys, else the window does.
    void bringToFront();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void offerQuitIn(QWindow *focusWindow);
    /// Closes the menu and leaves the menu bar, the focus back on the control that had it before.
    void leaveMenu();

    AppModel &m_model;
    ContentView *m_content = nullptr;
    QMenu *m_menu = nullptr;
    /// The control that had the focus when the menu opened.
    QPointer<QWidget> m_focusBeforeMenu;
    QAction *m_settings = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_quit = nullptr;
};
