#include "RegisteredApplications.h"

#include "Bundle.h"

using namespace Qt::StringLiterals;

RegisteredApplications::RegisteredApplications(SystemRoot root)
    : m_root(std::move(root))
{
}

const QHash<QString, QStringList> &RegisteredApplications::registered(InfoPlistCache *infoPlists) const
{
    std::call_once(m_loaded, [this, infoPlists] {
        const QStringList folders{u"/Applications"_s, u"/Applications/Utilities"_s, u"/System/Applications"_s,
                                  u"/System/Applications/Utilities"_s,
                                  SystemRoot::join(m_root.homeDirectory(), u"Applications"_s)};
        for (const QString &folder : folders) {
            const Result<QStringList> names = m_root.listFolder(folder);
            if (!names)
                continue;
            for (const QString &name : *names) {
                if (!name.endsWith(u".app"_s) || name.startsWith(u'.'))
                    continue;
                const QString path = SystemRoot::join(folder, name);
                if (const std::optional<QString> identifier = Bundle::identifier(m_root, path, infoPlists))
                    m_paths[*identifier].append(path);
            }
        }
    });
    return m_paths;
}

std::optional<QString> RegisteredApplications::applicationPath(const QString &bundleIdentifier) const
{
    const auto found = registered().constFind(bundleIdentifier);
    if (found == registered().cend())
        return std::nullopt;
    return found->first();
}

QStringList RegisteredApplications::applicationPaths(const QString &bundleIdentifier,
                                                     InfoPlistCache *infoPlists) const
{
    return registered(infoPlists).value(bundleIdentifier);
}
