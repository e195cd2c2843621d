#include "app/UserSettings.h"

#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"

#include <QSettings>

using namespace Qt::StringLiterals;

std::unique_ptr<UserDefaults> userDefaultsFor(const SystemRoot &root)
{
    if (root.isIdentity())
        return std::make_unique<SettingsUserDefaults>(std::make_unique<QSettings>());
    const QString file =
        root.localPath(SystemRoot::join(root.homeDirectory(), u"Library/Preferences/Tessivo.ini"_s));
    return std::make_unique<SettingsUserDefaults>(std::make_unique<QSettings>(file, QSettings::IniFormat));
}

QString dataFolderFor(const SystemRoot &root)
{
    return root.localPath(
        SystemRoot::join(root.homeDirectory(), u"Library/Application Support/Tessivo Full"_s));
}
