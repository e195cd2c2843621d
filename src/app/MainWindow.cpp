#include "app/MainWindow.h"

#include "model/AppConfig.h"
#include "model/AppModel.h"
#include "model/NotificationManager.h"
#include "model/SoftwareUpdateController.h"
#include "views/components/ScreenFit.h"
#include "views/frame/ContentView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(AppModel &model, const QString &title, QWidget *parent)
    : QMainWindow(parent), m_model(model)
{
    setObjectName(u"main"_s);
    setWindowTitle(title);
    m_content = new ContentView(model, this);
    setCentralWidget(m_content);

    // The title's first letter is its mnemonic (Alt and that letter), an "&" in the name shown as one.
    QString menuTitle = title;
    QMenu *menu = menuBar()->addMenu(u'&' + menuTitle.replace(u'&', u"&&"_s));
    m_menu = menu;
    m_settings = menu->addAction(tr("Settings…"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::NoRole);
    connect(m_settings, &QAction::triggered, this,
            [this] { m_model.openDestination(SidebarItem::settings, SidebarItem::global); });

    SoftwareUpdateController *updates = model.softwareUpdates();
    m_checkForUpdates = menu->addAction(tr("Check for Updates…"));
    m_checkForUpdates->setMenuRole(QAction::NoRole);
    m_checkForUpdates->setEnabled(updates->canCheckForUpdates());
    connect(updates, &SoftwareUpdateController::canCheckForUpdatesChanged, this,
            [this, updates] { m_checkForUpdates->setEnabled(updates->canCheckForUpdates()); });
    connect(m_checkForUpdates, &QAction::triggered, updates, &SoftwareUpdateController::checkForUpdates);

    menu->addSeparator();
    m_quit = menu->addAction(tr("Quit %1").arg(title));
    // Spelled out: not every platform theme binds the standard Quit key.
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    // A sheet or dialog over the window blocks the window's menu and its shortcuts; each one that takes
    // the focus gets the Quit shortcut too.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::offerQuitIn);

    // F10 opens the menu as on other desktops, its first item highlighted for the arrow keys.
    auto *openMenu = new QAction(this);
    openMenu->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(openMenu);
    connect(openMenu, &QAction::triggered, this, [this, menu] {
        menuBar()->setActiveAction(menu->menuAction());
        if (!menu->actions().isEmpty())
            menu->setActiveAction(menu->actions().constFirst());
    });
    // However it opens, the menu knows where the focus was; Escape or F10 closes it and gives the focus back
    // there. Qt's own Escape would leave the menu bar holding the focus, and the next Space on the page.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus != menuBar() && focus->window() == this)
            m_focusBeforeMenu = focus;
    });
    menu->installEventFilter(this);

    // Never larger than the screen's usable area, the minimum included: on a small screen, or at a large
    // scale factor, the whole window stays reachable.
    const QSize menuHeight(0, menuBar()->sizeHint().height());
    const QSize room = ScreenFit::availableSize(this) - menuHeight;
    m_content->setMinimumSize(room.isValid() ? minimumContentSize.boundedTo(room) : minimumContentSize);
    resize((room.isValid() ? defaultContentSize.boundedTo(room) : defaultContentSize) + menuHeight);

    // A click on a "New permission" notification selects its grant (the model's part) and comes to
    // the front, also when that grant is gone.
    connect(model.notifications(), &NotificationManager::activationRequested, this,
            &MainWindow::bringToFront);
}

void MainWindow::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    // A sheet or dialog over the window blocks it: the one in front takes the keys, as the window behind
    // it would hold them in vain. A popover open in it keeps them while it is shown.
    QWidget *front = QApplication::activeModalWidget();
    if (front)
        front->raise();
    else
        front = this;
    front->activateWindow();
}

QString MainWindow::titleFromInfo(const QVariantMap &info)
{
    for (const auto &key : {u"CFBundleDisplayName"_s, u"CFBundleName"_s}) {
        if (const std::optional<QString> title = AppConfig::infoText(info, key))
            return *title;
    }
    return u"Tessivo"_s;
}

QString MainWindow::bundledTitle()
{
    return titleFromInfo(AppConfig::infoDictionary());
}

void MainWindow::offerQuitIn(QWindow *focusWindow)
{
    if (!focusWindow)
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Dialogs only: a menu or popover would show the action as one of its items.
        auto *dialog = qobject_cast<QDialog *>(window);
        if (!dialog || dialog->windowHandle() != focusWindow || dialog->actions().contains(m_quit))
            continue;
        for (QWidget *owner = dialog->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner == this) {
                dialog->addAction(m_quit);
                break;
            }
        }
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Escape || key->key() == Qt::Key_F10) &&
            key->modifiers() == Qt::NoModifier) {
            leaveMenu();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::leaveMenu()
{
    m_menu->hide();
    // The menu bar, opened by its mnemonic, holds the focus in its keyboard mode; Escape is its way out.
    if (menuBar()->hasFocus()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(menuBar(), &escape);
    }
    menuBar()->setActiveAction(nullptr);
    if (m_focusBeforeMenu && m_focusBeforeMenu->isVisible() && m_focusBeforeMenu->isEnabled())
        m_focusBeforeMenu->setFocus(Qt::MenuBarFocusReason);
    m_focusBeforeMenu.clear();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // The window is the application: its sheets do not keep the program running.
    if (event->isAccepted())
        QCoreApplication::quit();
}
