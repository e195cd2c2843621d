#pragma once

#include "core/Records.h"

#include <QStringList>

#include <functional>

/// `count` granted grants of apps that each hold five permissions (App0 holds the first five, App1 the
/// next...); the grants that `limited` picks by position are "limited", the others "allowed".
inline ScanResult largeScan(int count, const std::function<bool(int position)> &limited)
{
    static const QStringList services = {
        QStringLiteral("kTCCServiceCamera"), QStringLiteral("kTCCServiceMicrophone"),
        QStringLiteral("kTCCServicePhotos"), QStringLiteral("kTCCServiceAccessibility"),
        QStringLiteral("kTCCServiceSystemPolicyAllFiles")};
    ScanResult scan;
    scan.generatedAt = QStringLiteral("2025-03-07T10:11:12Z");
    for (int i = 0; i < count; ++i) {
        const int app = i / int(services.size());
        Grant grant;
        grant.sourceDatabase = QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");
        grant.service = services.at(i % services.size());
        grant.permission = grant.service;
        grant.client = QStringLiteral("com.example.app%1").arg(app);
        grant.identityKind = QStringLiteral("bundleID");
        grant.state = limited(i) ? QStringLiteral("limited") : QStringLiteral("allowed");
        grant.app.bundleIdentifier = grant.client;
        grant.app.path = QStringLiteral("/Applications/App%1.app").arg(app);
        grant.app.displayName = QStringLiteral("App %1").arg(app);
        scan.grants.append(grant);
    }
    return scan;
}
