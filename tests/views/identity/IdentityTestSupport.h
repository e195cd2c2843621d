#pragma once

#include "core/InstalledApp.h"
#include "views/identity/SecurityAppRow.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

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

/// The names of the apps of `rows`, in order.
inline QStringList appNames(const QList<SecurityAppRow *> &rows)
{
    QStringList names;
    for (SecurityAppRow *row : rows)
        names.append(row->app().name);
    return names;
}

/// The row on screen below `root` that shows the app named `name`, or null.
inline SecurityAppRow *visibleRow(const QWidget *root, const QString &name)
{
    for (SecurityAppRow *row : root->findChildren<SecurityAppRow *>()) {
        if (row->isVisible() && row->app().name == name)
            return row;
    }
    return nullptr;
}

/// The item of `menu` whose text is `text`, or null.
inline QAction *menuItem(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
