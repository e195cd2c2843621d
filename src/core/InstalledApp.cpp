#include "InstalledApp.h"

#include <QHashFunctions>
#include <QJsonValue>

using namespace Qt::StringLiterals;

std::optional<QString> InstalledApp::securityKey() const
{
    if (!signature.canBeRecognized())
        return std::nullopt;
    return bundleID.value_or(path) + u'|' + *signature.identityFingerprint;
}

QJsonObject InstalledApp::toJson() const
{
    QJsonObject object{
        {u"name"_s, name},
        {u"path"_s, path},
        {u"signature"_s, signature.toJson()},
    };
    if (bundleID)
        object.insert(u"bundleID"_s, *bundleID);
    return object;
}

std::optional<InstalledApp> InstalledApp::fromJson(const QJsonObject &object)
{
    const QJsonValue name = object.value(u"name"_s);
    const QJsonValue path = object.value(u"path"_s);
    const QJsonValue signature = object.value(u"signature"_s);
    const QJsonValue bundleID = object.value(u"bundleID"_s);
    if (!name.isString() || !path.isString() || !signature.isObject())
        return std::nullopt;
    if (!bundleID.isUndefined() && !bundleID.isNull() && !bundleID.isString())
        return std::nullopt;
    const std::optional<CodeSignature> decoded = CodeSignature::fromJson(signature.toObject());
    if (!decoded)
        return std::nullopt;
    return InstalledApp{name.toString(), bundleID.isString() ? std::optional(bundleID.toString()) : std::nullopt,
                        path.toString(), *decoded};
}

size_t qHash(const InstalledApp &app, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, app.name);
    seed = combine(seed, app.bundleID.has_value());
    if (app.bundleID)
        seed = combine(seed, *app.bundleID);
    seed = combine(seed, app.path);
    return combine(seed, qHash(app.signature));
}
