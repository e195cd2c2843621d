#include "app/UserSettings.h"

#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QLocale>
#include <QSettings>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Real settings hold a few hundred bytes; QSettings reads its file whole, so a far larger one (a sparse file
// of terabytes costs no disk) would take every start down.
constexpr qint64 maxSettingsFileSize = qint64(16) << 20;

QString settingsFile(const SystemRoot &root)
{
    return root.localPath(SystemRoot::join(root.homeDirectory(), u"Library/Preferences/Tessivo.ini"_s));
}

} // namespace

std::unique_ptr<UserDefaults> userDefaultsFor(const SystemRoot &root)
{
    if (root.isIdentity())
        return std::make_unique<SettingsUserDefaults>(std::make_unique<QSettings>());
    if (settingsFileProblem(root))
        return std::make_unique<MemoryUserDefaults>();
    return std::make_unique<SettingsUserDefaults>(
        std::make_unique<QSettings>(settingsFile(root), QSettings::IniFormat));
}

std::optional<QString> settingsFileProblem(const SystemRoot &root)
{
    if (root.isIdentity())
        return std::nullopt;
    // QSettings reads its file as it is made, by path: a FIFO there would hold the start until someone
    // writes to it.
    const QString file = settingsFile(root);
    struct stat status = {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode))
        return u"the settings file %1 is not a regular file, so settings are kept for this run only"_s.arg(file);
    if (status.st_size > maxSettingsFileSize) {
        return u"the settings file %1 holds %2, far more than settings take, so it is not read and settings "
               u"are kept for this run only"_s.arg(file, QLocale::c().formattedDataSize(status.st_size, 0));
    }
    return std::nullopt;
}

QString dataFolderFor(const SystemRoot &root)
{
    return root.localPath(
        SystemRoot::join(root.homeDirectory(), u"Library/Application Support/Tessivo Full"_s));
}
