#pragma once

#include "core/InstalledApp.h"

#include <QString>

#include <optional>

/// An installed app for the identity views' tests: "/Applications/<name>.app", bundle identifier
/// "com.example.<name in lower case>" unless `bundleID` says otherwise.
struct TestApp
{
    InstalledApp app;

    TestApp(const QString &name, CodeSignature::Trust trust)
    {
        app.name = name;
        app.bundleID = QStringLiteral("com.example.") + name.toLower().remove(QLatin1Char(' '));
        app.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
        app.signature.trust = trust;
    }
    TestApp &signer(const std::optional<QString> &text)
    {
        app.signature.signer = text;
        return *this;
    }
    /// An identity fingerprint, so other-signed, unsigned and invalid apps can be recognized.
    TestApp &fingerprint(const QString &text = QStringLiteral("executable:0123abcd"))
    {
        app.signature.identityFingerprint = text;
        return *this;
    }
    TestApp &failure(std::optional<CodeSignature::CheckFailure> failure,
                     const std::optional<QString> &detail = std::nullopt)
    {
        app.signature.checkFailure = failure;
        app.signature.checkFailureDetail = detail;
        return *this;
    }
    TestApp &bundleID(const std::optional<QString> &identifier)
    {
        app.bundleID = identifier;
        return *this;
    }
    TestApp &folder(const QString &folder)
    {
        app.path = folder + QLatin1Char('/') + app.name + QStringLiteral(".app");
        return *this;
    }
    operator InstalledApp() const { return app; }
};
