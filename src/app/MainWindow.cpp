#include "app/MainWindow.h"

#include "model/AppConfig.h"
#include "model/AppModel.h"
#include "model/NotificationManager.h"
#include "model/SoftwareUpdateController.h"
#include "views/frame/ContentView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(AppModel &model, const QString &title, QWidget *parent)
    : QMainWindow(parent), m_model(model)
{
    setObjectName(u"main"_s);
    setWindowTitle(title);
    m_content = new ContentView(model, this);
    m_content->setMinimumSize(minimumContentSize);
    setCentralWidget(m_content);

    QMenu *menu = menuBar()->addMenu(title);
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
    QAction *quit = menu->addAction(tr("Quit %1").arg(title));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    resize(defaultContentSize + QSize(0, menuBar()->sizeHint().height()));

    // A click on a "New permission" notification selects its grant (the model's part) and comes to
    // the front, also when that grant is gone.
    connect(model.notifications(), &NotificationManager::activationRequested, this,
            &MainWindow::bringToFront);
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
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

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // The window is the application: its sheets do not keep the program running.
    if (event->isAccepted())
        QCoreApplication::quit();
}
