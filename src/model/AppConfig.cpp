#include "AppConfig.h"

#include "platform/Plist.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace AppConfig {

namespace {

bool boolOr(const QVariantMap &info, const QString &key, bool fallback)
{
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

const Switches &switches()
{
    static const Switches loaded = fromInfoDictionary(infoDictionary());
    return loaded;
}

} // namespace

QString infoPlistResource()
{
    return u":/Info.plist"_s;
}

QVariantMap infoDictionary()
{
    QFile file(infoPlistResource());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Result<QVariant> info = Plist::parse(file.readAll());
    return info ? info->toMap() : QVariantMap{};
}

std::optional<QString> infoText(const QVariantMap &info, const QString &key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

Switches fromInfoDictionary(const QVariantMap &info)
{
    Switches result;
    result.appStoreMode = boolOr(info, u"TQAppStoreMode"_s, false);
    result.extensionsEnabled = !result.appStoreMode && boolOr(info, u"TQExtensionsEnabled"_s, true);
    return result;
}

bool appStoreMode()
{
    return switches().appStoreMode;
}

bool extensionsEnabled()
{
    return switches().extensionsEnabled;
}

} // namespace AppConfig
