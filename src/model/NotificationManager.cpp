#include "NotificationManager.h"

#include "platform/InvisibleCharacters.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
const auto grantKeyInfo = u"grantKey"_s;
}

NotificationManager::NotificationManager(UserNotifications &center, QObject *parent)
    : QObject(parent), m_center(center)
{
}

NotificationManager::~NotificationManager()
{
    if (m_center.delegate() == this)
        m_center.setDelegate(nullptr);
}

void NotificationManager::requestAuthorizationIfNeeded()
{
    // The completion may run after this manager is gone: it uses only the centre.
    UserNotifications &center = m_center;
    center.getAuthorizationStatus([&center](UserNotifications::AuthorizationStatus status) {
        if (status != UserNotifications::AuthorizationStatus::notDetermined)
            return;
        center.requestAuthorization(UserNotifications::AuthorizationOption::alert
                                        | UserNotifications::AuthorizationOption::sound,
                                    [](bool) {});
    });
}

void NotificationManager::notifyNewGrant(const QString &appName, const QString &permission,
                                         const QString &grantKey,
                                         std::function<void(const QString &reason)> notShown)
{
    UserNotifications::Request request;
    // A fresh identifier for every request, so that no notification replaces another.
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = tr("New permission");
    // The two-argument arg() replaces both markers in one pass, so names holding "%2" stay intact.
    request.body = tr("%1 was granted %2.")
                       .arg(InvisibleCharacters::escaped(appName), InvisibleCharacters::escaped(permission));
    request.defaultSound = true;
    request.userInfo.insert(grantKeyInfo, grantKey);
    std::function<void(const std::optional<QString> &)> completion;
    if (notShown) {
        // The centre may answer on any thread, and after this manager is gone.
        completion = [manager = QPointer<NotificationManager>(this),
                      notShown = std::move(notShown)](const std::optional<QString> &error) {
            if (!error)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [manager, notShown, reason = *error] {
                    if (manager)
                        notShown(reason);
                },
                Qt::QueuedConnection);
        };
    }
    m_center.add(request, std::move(completion));
}

void NotificationManager::willPresent(const QVariantMap &, std::function<void(PresentationOptions)> completion)
{
    completion(PresentationOption::banner | PresentationOption::sound);
}

void NotificationManager::didReceive(const QVariantMap &userInfo, std::function<void()> completion)
{
    const QVariant grantKey = userInfo.value(grantKeyInfo);
    if (grantKey.typeId() == QMetaType::QString && onOpen)
        onOpen(grantKey.toString());
    QMetaObject::invokeMethod(this, &NotificationManager::activationRequested, Qt::QueuedConnection);
    completion();
}
