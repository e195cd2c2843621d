#include "SettingsScene.h"

#include "StoredSettings.h"

#include "views/components/FormSection.h"
#include "views/components/ToggleSwitch.h"
#include "views/settings/AdvancedSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/support/ViewScene.h"

#include <QApplication>

using namespace Qt::StringLiterals;

SettingsScene::SettingsScene(AppConfig::Switches edition, SoftwareUpdater *updater,
                             const std::function<void(ModelFixture &)> &prepare)
{
    fixture.edition = edition;
    defaults = userDefaultsFor(fixture.root.root());
    defaults->setValue(AppModel::hasCompletedOnboardingKey(), true);
    if (prepare)
        prepare(fixture);
    model = std::make_unique<AppModel>(
        AppModel::Services{*defaults, fixture.root.root(), updater ? *updater : fixture.updater,
                           fixture.notifications, fixture.processRunner, dataFolderFor(fixture.root.root()),
                           fixture.locator, fixture.signing, fixture.workspace, edition});
    view = std::make_unique<ContentView>(*model);
    view->resize(1280, 820);
    view->show();
    QApplication::setActiveWindow(view.get());
}

SettingsScene::~SettingsScene()
{
    view.reset();
    model.reset();
}

QString SettingsScene::settingsFile() const
{
    return fixture.root.local(fixture.root.home() + u"/Library/Preferences/Tessivo.ini"_s);
}

QString SettingsScene::dataFolder() const
{
    return dataFolderFor(fixture.root.root());
}

bool SettingsScene::storedContains(const QString &key) const
{
    return storedDefaults(settingsFile()).contains(key);
}

bool SettingsScene::storedBool(const QString &key) const
{
    return storedDefaults(settingsFile()).boolValue(key);
}

bool SettingsScene::openSettings() const
{
    if (!QTest::qWaitFor([this] { return model->hasScanned() && !model->isTakingExtensionInventory(); }, 10'000))
        return false;
    model->openDestination(SidebarItem::settings, SidebarItem::global);
    view->refresh();
    QCoreApplication::processEvents();
    return page() != nullptr;
}

SettingsView *SettingsScene::page() const
{
    for (SettingsView *candidate : view->findChildren<SettingsView *>()) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

GroupedForm *SettingsScene::form() const
{
    return page() ? page()->findChild<GroupedForm *>() : nullptr;
}

ToggleSwitch *SettingsScene::toggle(const QString &label) const
{
    QList<ToggleSwitch *> candidates = view->findChildren<ToggleSwitch *>();
    if (QWidget *modal = QApplication::activeModalWidget())
        candidates += modal->findChildren<ToggleSwitch *>();
    for (ToggleSwitch *candidate : candidates) {
        if (candidate->isVisible() && candidate->text() == label)
            return candidate;
    }
    return nullptr;
}

bool SettingsScene::flip(ToggleSwitch *toggle) const
{
    return toggle && ViewDriver::clickInView(toggle, toggle->switchRect().center());
}

AdvancedSettingsView *SettingsScene::openAdvanced() const
{
    if (!page() || !ViewDriver::clickInView(ViewDriver::button(page(), u"Advanced Settings…"_s)))
        return nullptr;
    if (!QTest::qWaitFor(
            [this] { return qobject_cast<AdvancedSettingsView *>(QApplication::activeModalWidget()); }, 5000))
        return nullptr;
    return qobject_cast<AdvancedSettingsView *>(QApplication::activeModalWidget());
}
