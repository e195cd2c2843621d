#include "TessivoPreferenceKey.h"

#include "platform/SoftwareUpdater.h"

using namespace Qt::StringLiterals;

namespace TessivoPreferenceKey {

QString notifyOnNewGrants() { return u"notifyOnNewGrants"_s; }
QString advancedActionsEnabled() { return u"advancedActionsEnabled"_s; }
QString hideDeletedApps() { return u"hideDeletedApps"_s; }
QString hideTrustedApps() { return u"hideTrustedApps"_s; }
QString showAllPermissions() { return u"showAllPermissions"_s; }
QString trustedApps() { return u"trustedApps"_s; }
QString fullyTrustedApps() { return u"fullyTrustedApps"_s; }
QString hasCompletedOnboarding() { return u"hasCompletedOnboarding"_s; }
QString missingTrustedLastScan() { return u"missingTrustedLastScan"_s; }
QString securityRecognizedApps() { return u"securityRecognizedApps.v2"_s; }
QString automaticUpdateChecks() { return SoftwareUpdater::automaticChecksKey(); }

QStringList all()
{
    return {notifyOnNewGrants(), advancedActionsEnabled(), hideDeletedApps(), hideTrustedApps(),
            showAllPermissions(), trustedApps(),           fullyTrustedApps(), hasCompletedOnboarding(),
            missingTrustedLastScan(), securityRecognizedApps(), automaticUpdateChecks()};
}

} // namespace TessivoPreferenceKey
