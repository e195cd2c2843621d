#include "app/ApplicationServices.h"

#include "app/ApplicationLook.h"
#include "app/MainWindow.h"
#include "app/UserSettings.h"
#include "model/AppModel.h"
#include "platform/MachOCodeSigning.h"
#include "platform/ProcessRunner.h"
#include "platform/RegisteredApplications.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DBusUserNotifications.h"
#include "platform/desktop/DesktopFileIcons.h"
#include "platform/desktop/DesktopSoftwareUpdater.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/desktop/PortalAccessibilityDisplay.h"
#include "views/components/AppIconCache.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

Result<StartOptions> StartOptions::fromArguments(const QStringList &arguments)
{
    StartOptions options;
    options.root = SystemRoot::fromArguments(arguments.mid(1));
    if (!QFileInfo(options.root.rootDirectory()).isDir())
        return failure(u"the system root %1 is not a folder"_s.arg(options.root.rootDirectory()));
    // Apple's roots anchor the code-signing chains unless --code-signing-anchors names others.
    Result<QStringList> anchors = MachOCodeSigning::anchorsFromArguments(arguments);
    if (!anchors)
        return failure(anchors.error());
    options.codeSigningAnchors = std::move(*anchors);
    return options;
}

ApplicationSession ApplicationSession::ofProgram(const SystemRoot &root)
{
    return {userDefaultsFor(root), dataFolderFor(root), QDBusConnection::sessionBus(),
            DesktopSoftwareUpdater::configuredFeed()};
}

ApplicationSession ApplicationSession::detached(const QString &dataFolder)
{
    return {std::make_unique<MemoryUserDefaults>(), dataFolder, QDBusConnection(u"tessivo-no-bus"_s), QUrl()};
}

ApplicationServices::ApplicationServices(const StartOptions &options, ApplicationSession session)
    : m_session(std::move(session)), m_root(options.root), m_title(MainWindow::bundledTitle())
{
    if (m_session.bus.isConnected())
        m_accessibilityDisplay = std::make_unique<PortalAccessibilityDisplay>(m_session.bus);
    else
        m_accessibilityDisplay = std::make_unique<StandardAccessibilityDisplay>();
    followAccessibilityDisplay(*m_accessibilityDisplay);
    m_notifications = std::make_unique<DBusUserNotifications>(m_session.bus, m_title);
    // The updater exists before the model it reports to; until then there is no one to tell.
    m_updater = std::make_unique<DesktopSoftwareUpdater>(m_session.updateFeed, *m_session.userDefaults,
                                                         [this](const QString &text) {
                                                             if (m_model)
                                                                 m_model->setActionMessage(text);
                                                         });
    m_processRunner = std::make_unique<SystemProcessRunner>(m_root);
    m_codeSigning = std::make_unique<MachOCodeSigning>(m_root, options.codeSigningAnchors);
    m_applicationLocator = std::make_unique<RegisteredApplications>(m_root);
    m_workspace = std::make_unique<DesktopWorkspace>(m_root, m_session.bus);
    // App icons are fetched once per path for the rest of the run.
    m_fileIcons = std::make_unique<DesktopFileIcons>(m_root);
    m_appIcons = std::make_unique<AppIconCache>(*m_fileIcons);
    m_model = std::make_unique<AppModel>(
        AppModel::Services{*m_session.userDefaults, m_root, *m_updater, *m_notifications, *m_processRunner,
                           m_session.dataFolder, *m_applicationLocator, *m_codeSigning, *m_workspace});
    // A settings file that cannot be used, or can again, is told on standard error and in the window: from
    // the start where the start found it, else where the change that found it was made; once for each
    // reason, not at every change that meets it again.
    if (auto *settings = dynamic_cast<SettingsUserDefaults *>(m_session.userDefaults.get())) {
        settings->setNoticeHandler([this](const QString &problem) {
            std::fprintf(stderr, "tessivo: %s\n", qPrintable(problem));
            if (m_model)
                m_model->setActionMessage(problem.left(1).toUpper() + problem.mid(1) + u'.');
        });
    }
}

bool ApplicationServices::stopBackgroundWork(std::chrono::milliseconds timeout)
{
    m_processRunner->stopAll();
    return m_model->waitForBackgroundWork(timeout);
}

ApplicationServices::~ApplicationServices()
{
    // The model waits for its background work, which still uses the services; tools that still run are
    // stopped first, so that quitting never waits on one.
    m_processRunner->stopAll();
    m_model.reset();
}

void prepareApplication(QApplication &application)
{
    QCoreApplication::setOrganizationName(u"Tessivo"_s);
    QCoreApplication::setApplicationName(u"Tessivo"_s);
    QGuiApplication::setQuitOnLastWindowClosed(true);
    applyApplicationLook(application);
}
