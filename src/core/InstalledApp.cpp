/*
 * Derives an installed app's recognition key, and converts the app to and from JSON. Decoding
 * rejects the whole object when any field or the nested signature fails to decode. Hashing covers
 * the same fields that the defaulted equality compares.
 */
#include "InstalledApp.h"

#include "RecordJson.h"

#include <QHashFunctions>
#include <QJsonValue>

using namespace Qt::StringLiterals;

std::optional<QString> InstalledApp::securityKey() const
{
    if (!signature.canBeRecognized())
        return std::nullopt;
    // Example: bundleID "com.example.a" with fingerprint "F" gives "com.example.a|F". With no
    // bundleID, path "/Applications/A.app" gives "/Applications/A.app|F".
    return bundleID.value_or(path) + u'|' + *signature.identityFingerprint;
}

QJsonObject InstalledApp::toJson() const
{
    QJsonObject object{
        {u"name"_s, name},
        {u"path"_s, path},
        {u"signature"_s, signature.toJson()},
    };
    RecordJson::putOptional(object, u"bundleID"_s, bundleID);
    return object;
}

std::optional<InstalledApp> InstalledApp::fromJson(const QJsonObject &object)
{
    InstalledApp app;
    const QJsonValue signature = object.value(u"signature"_s);
    if (!RecordJson::readString(object, u"name"_s, app.name) ||
        !RecordJson::readString(object, u"path"_s, app.path) ||
        !RecordJson::readOptional(object, u"bundleID"_s, app.bundleID) || !signature.isObject())
        return std::nullopt;
    const std::optional<CodeSignature> decoded = CodeSignature::fromJson(signature.toObject());
    if (!decoded)
        return std::nullopt;
    app.signature = *decoded;
    return app;
}

size_t qHash(const InstalledApp &app, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, app.name);
    // Hashing presence before the value keeps an absent bundle ID apart from an empty one, as
    // operator== does.
    seed = combine(seed, app.bundleID.has_value());
    if (app.bundleID)
        seed = combine(seed, *app.bundleID);
    seed = combine(seed, app.path);
    return combine(seed, qHash(app.signature));
}
