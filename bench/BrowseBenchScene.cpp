#include "BrowseBenchScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMilliseconds = 5000;

const QStringList &services()
{
    // Permissions of every band that the everyday filter shows.
    static const QStringList all{u"kTCCServiceScreenCapture"_s,        u"kTCCServiceCamera"_s,
                                 u"kTCCServiceMicrophone"_s,           u"kTCCServiceAccessibility"_s,
                                 u"kTCCServiceSystemPolicyAllFiles"_s, u"kTCCServicePhotos"_s,
                                 u"kTCCServiceAddressBook"_s,          u"kTCCServiceCalendar"_s,
                                 u"kTCCServiceListenEvent"_s,          u"kTCCServiceReminders"_s};
    return all;
}

QString appPath(int app)
{
    return u"/Applications/"_s + BrowseBenchScene::appName(app) + u".app"_s;
}

QString bundleIdentifier(int app)
{
    return u"com.example.app%1"_s.arg(app);
}

} // namespace

/// Notes the paint events of a set of widgets.
class BrowseBenchScene::PaintWatcher final : public QObject
{
public:
    QList<QPointer<QWidget>> watched;
    QSet<QObject *> painted;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.insert(object);
        return false;
    }
};

BrowseBenchScene::BrowseBenchScene() : BrowseBenchScene(Size{}) {}

BrowseBenchScene::BrowseBenchScene(Size size)
    : m_icons(m_fixture.root.root()), m_watcher(std::make_unique<PaintWatcher>())
{
    for (int app = 0; app < size.apps; ++app)
        m_fixture.root.makeFolder(appPath(app));
    m_fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    m_model = m_fixture.makeModel();
    m_view = std::make_unique<ContentView>(*m_model);
    m_view->resize(1280, 820);
    m_view->show();
    QApplication::setActiveWindow(m_view.get());

    // The model's own first scan of the empty root is replaced by the large one.
    QElapsedTimer waited;
    waited.start();
    while (!m_model->hasScanned() && waited.elapsed() < waitMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const ScanResult large = scan(size);
    m_model->applyScan(large);

    AppModel::JournalEntries entries;
    AppModel::ChangeMarkers markers;
    QSet<QString> trusted;
    QSet<QString> fullyTrusted;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype index = 0; index < large.grants.size(); ++index) {
        const Grant &grant = large.grants.at(index);
        const QString key = grant.journalKey();
        if (grant.isGranted() && index % 9 == 0)
            entries.insert(
                key, JournalEntry{key, u"Look again"_s, JournalStatus::RemoveSoon, now, now, std::nullopt});
        if (!grant.isGranted() && index % 2 == 0)
            markers.insert(key, GrantChangeKind::Disabled);
    }
    QList<InstalledExtension> extensions;
    for (int app = 0; app < size.apps; ++app) {
        if (app % 11 == 0)
            trusted.insert(bundleIdentifier(app));
        if (app % 37 == 0)
            fullyTrusted.insert(bundleIdentifier(app));
        if (app % 5 == 0) {
            for (const auto &[label, order] : {std::pair{u"Sharing"_s, 11}, std::pair{u"Quick Look"_s, 10}}) {
                InstalledExtension extension;
                extension.extensionBundleID =
                    bundleIdentifier(app) + u".extension."_s + QString::number(order);
                extension.id = label + u"|"_s + bundleIdentifier(app);
                extension.displayName = appName(app);
                extension.typeLabel = label;
                extension.typeOrder = order;
                extension.parentAppPath = appPath(app);
                extension.parentBundleID = bundleIdentifier(app);
                extension.isEnabled = app % 2 == 0;
                extensions.append(extension);
            }
        }
    }
    m_model->setJournalEntries(entries);
    m_model->setChangeMarkers(markers);
    m_model->setTrustedAppKeys(trusted);
    m_model->setFullyTrustedAppKeys(fullyTrusted);
    m_model->setExtensions(extensions);
    settle();
}

BrowseBenchScene::~BrowseBenchScene()
{
    // The view goes first: it holds the model by reference.
    m_view.reset();
    m_model.reset();
}

void BrowseBenchScene::open(SidebarItem page, bool fullView)
{
    if (fullView) {
        m_model->setIsFullView(true);
        m_model->setViewMode(page);
    } else {
        m_model->openDestination(page, SidebarItem::global);
    }
    settle();
}

void BrowseBenchScene::watchPaints(const QList<QWidget *> &widgets)
{
    for (const QPointer<QWidget> &widget : std::as_const(m_watcher->watched)) {
        if (widget)
            widget->removeEventFilter(m_watcher.get());
    }
    m_watcher->watched.clear();
    m_watcher->painted.clear();
    for (QWidget *widget : widgets) {
        widget->installEventFilter(m_watcher.get());
        m_watcher->watched.append(widget);
    }
}

bool BrowseBenchScene::waitForPaints()
{
    QElapsedTimer waited;
    waited.start();
    const auto allPainted = [this] {
        for (const QPointer<QWidget> &widget : std::as_const(m_watcher->watched)) {
            if (widget && !m_watcher->painted.contains(widget.data()))
                return false;
        }
        return true;
    };
    while (!allPainted()) {
        if (waited.elapsed() > waitMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    settle();
    return true;
}

void BrowseBenchScene::settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

ScanResult BrowseBenchScene::scan(Size size)
{
    ScanResult result;
    result.generatedAt = u"2025-03-07T10:11:12Z"_s;
    for (int index = 0; index < size.grants; ++index) {
        const int app = index % size.apps;
        const QString service = services().at((index / size.apps + app) % services().size());
        const ServiceInfo info = tessivoServiceInfo(service);
        Grant grant = makeGrant(bundleIdentifier(app), appPath(app), service,
                                index % 7 == 3 ? u"denied"_s : u"allowed"_s);
        grant.app.displayName = appName(app);
        grant.permission = info.displayName;
        grant.explanation = info.explanation;
        grant.riskRank = info.riskRank;
        grant.clientType = 0;
        grant.authReason = index % 13 == 0 ? 11 : 2;
        grant.lastModified = u"2025-02-%1 10:00:00"_s.arg(1 + index % 28, 2, 10, QChar(u'0'));
        result.grants.append(grant);
    }
    return result;
}

QString BrowseBenchScene::appName(int index)
{
    static const QStringList first{u"Amber"_s,   u"Brisk"_s,  u"Cobalt"_s, u"Dune"_s,   u"Ember"_s,
                                   u"Fjord"_s,   u"Gale"_s,   u"Harbor"_s, u"Iris"_s,   u"Juniper"_s,
                                   u"Kestrel"_s, u"Lumen"_s,  u"Maple"_s,  u"Nimbus"_s, u"Onyx"_s,
                                   u"Pico"_s,    u"Quartz"_s, u"Rowan"_s,  u"Sable"_s,  u"Tundra"_s};
    static const QStringList second{u"Notes"_s,  u"Studio"_s, u"Drive"_s, u"Chat"_s,  u"Mail"_s,
                                    u"Player"_s, u"Sync"_s,   u"Vault"_s, u"Maps"_s,  u"Camera"_s,
                                    u"Draw"_s,   u"Tasks"_s,  u"Books"_s, u"Radio"_s, u"Shell"_s,
                                    u"Scan"_s,   u"Clock"_s,  u"Cards"_s, u"Cloud"_s, u"Lens"_s};
    const QString name =
        first.at(index % first.size()) + u' ' + second.at((index / first.size()) % second.size());
    return index < first.size() * second.size() ? name : name + u' ' + QString::number(index);
}
