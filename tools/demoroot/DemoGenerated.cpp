// Made-up apps for a large demo root: enough bundles and grants to see the program under load. Fixed data
// too: the same size gives the same apps, names, grants and dates.

#include "DemoContent.h"
#include "DemoTree.h"

#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const char16_t *const firstWords[] = {u"Amber",    u"Bluebird", u"Cedar",   u"Delta",  u"Echo",
                                      u"Fernway",  u"Granite",  u"Harbor",  u"Indigo", u"Juniper",
                                      u"Kestrel",  u"Lumen",    u"Maple",   u"North",  u"Onyx",
                                      u"Pinecone", u"Quartz",   u"Riverly", u"Summit", u"Tidal"};
const char16_t *const secondWords[] = {
    u"Notes",  u"Mail", u"Studio", u"Sync",  u"Capture", u"Board", u"Ledger", u"Player", u"Reader", u"Chat",
    u"Backup", u"Draw", u"Meet",   u"Tasks", u"Vault",   u"Maps",  u"Scan",   u"Code",   u"Clock",  u"Radio"};

// The services the made-up apps hold, every risk band among them; an app takes them in a rotation of its
// own, so no app holds one twice.
const char16_t *const services[] = {
    u"kTCCServiceCamera",
    u"kTCCServiceMicrophone",
    u"kTCCServicePhotos",
    u"kTCCServiceAddressBook",
    u"kTCCServiceCalendar",
    u"kTCCServiceReminders",
    u"kTCCServiceSystemPolicyDocumentsFolder",
    u"kTCCServiceSystemPolicyDesktopFolder",
    u"kTCCServiceSystemPolicyDownloadsFolder",
    u"kTCCServiceSystemPolicyRemovableVolumes",
    u"kTCCServiceSystemPolicyNetworkVolumes",
    u"kTCCServiceBluetoothAlways",
    u"kTCCServiceSpeechRecognition",
    u"kTCCServiceFocusStatus",
    u"kTCCServiceMediaLibrary",
    u"kTCCServicePhotosAdd",
    u"kTCCServiceAppleEvents",
    u"kTCCServiceAccessibility",
    u"kTCCServiceScreenCapture",
    u"kTCCServiceSystemPolicyAllFiles",
    u"kTCCServiceListenEvent",
    u"kTCCServicePostEvent",
    u"kTCCServiceDeveloperTool",
    u"kTCCServiceUserTracking",
};
constexpr int serviceCount = int(std::size(services));

const quint32 colours[] = {0xff2f7fd8, 0xff7b4fd6, 0xffe0493c, 0xff1f9d66, 0xff2d8cff, 0xfff0a020,
                           0xfff5c842, 0xff3aa6e8, 0xff26374d, 0xffd64f8c, 0xffb5562b, 0xff4a9a8e};

// A team identifier as Apple hands them out: ten capitals and digits.
QString teamFor(int index)
{
    static const char16_t alphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString team;
    quint32 value = 2654435761u * quint32(index + 1);
    for (int i = 0; i < 10; ++i) {
        team.append(QChar(alphabet[value % 32]));
        value = value / 32 + 40503u * quint32(i + index);
    }
    return team;
}

DemoSigning signingFor(int index)
{
    // Mostly Developer ID, some from the App Store, and now and then one that needs a look.
    switch (index % 25) {
    case 3:
        return DemoSigning::Unsigned;
    case 11:
    case 19:
        return DemoSigning::AppStore;
    case 17:
        return DemoSigning::AdHoc;
    default:
        return DemoSigning::DeveloperID;
    }
}

QString modifiedFor(int grantIndex)
{
    static const QDateTime start(QDate(2023, 1, 2), QTime(8, 0), Qt::UTC);
    const qint64 spread = (qint64(grantIndex) * 7919) % (600 * 86400);
    return start.addSecs(spread).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

} // namespace

namespace DemoContent {

bool isSystemService(const QString &service)
{
    static const QSet<QString> system{
        u"kTCCServiceAccessibility"_s, u"kTCCServiceScreenCapture"_s, u"kTCCServiceSystemPolicyAllFiles"_s,
        u"kTCCServiceListenEvent"_s,   u"kTCCServicePostEvent"_s,     u"kTCCServiceEndpointSecurityClient"_s,
        u"kTCCServiceRemoteDesktop"_s, u"kTCCServiceDeveloperTool"_s, u"kTCCServiceSystemPolicyAppBundles"_s};
    return system.contains(service);
}

QList<GeneratedApp> generatedApps(int grants, int apps)
{
    const int extraGrants = grants - fixedGrantCount();
    const int extraApps = apps - fixedAppCount();
    if (extraGrants < 0 || extraApps < 0)
        throw DemoRootError(
            u"the fixed demo content alone holds %1 grants over %2 apps; ask for at least as many"_s
                .arg(fixedGrantCount())
                .arg(fixedAppCount()));
    if (extraGrants > 0 && (extraApps == 0 || (extraGrants + extraApps - 1) / extraApps > serviceCount))
        throw DemoRootError(u"%1 more grants do not fit on %2 more apps (at most %3 each)"_s.arg(extraGrants)
                                .arg(extraApps)
                                .arg(serviceCount));

    QList<GeneratedApp> generated;
    generated.reserve(extraApps);
    const int words = int(std::size(firstWords) * std::size(secondWords));
    for (int index = 0; index < extraApps; ++index) {
        const int combination = index % words;
        const QString first = QString::fromUtf16(firstWords[combination % std::size(firstWords)]);
        const QString second = QString::fromUtf16(secondWords[combination / std::size(firstWords)]);
        GeneratedApp app;
        app.name = first + u' ' + second;
        if (index >= words)
            app.name += u' ' + QString::number(index / words + 1);
        app.identifier = u"com."_s + first.toLower() + u"soft."_s + QString(app.name).remove(u' ').toLower();
        app.signing = signingFor(index);
        if (app.signing == DemoSigning::DeveloperID)
            app.vendor = first + u" Software"_s;
        app.team = teamFor(index);
        if (app.signing != DemoSigning::Unsigned && app.signing != DemoSigning::AdHoc) {
            app.iconColour = colours[index % std::size(colours)];
            app.glyph = DemoIcon::Glyph(index % (int(DemoIcon::Glyph::Cards) + 1));
        }
        generated.append(app);
    }

    int grantIndex = 0;
    for (int index = 0; index < extraApps; ++index) {
        GeneratedApp &app = generated[index];
        const int held = extraGrants / extraApps + (index < extraGrants % extraApps ? 1 : 0);
        for (int k = 0; k < held; ++k, ++grantIndex) {
            GeneratedGrant grant;
            grant.service = QString::fromUtf16(services[(index * 7 + k) % serviceCount]);
            grant.modified = modifiedFor(grantIndex);
            grant.denied = grantIndex % 9 == 4;
            // Automation of the next made-up app (or of a fixed one when there is no other).
            if (grant.service == u"kTCCServiceAppleEvents"_s)
                grant.target =
                    extraApps > 1 ? generated[(index + 1) % extraApps].identifier : u"com.notewise.mac"_s;
            app.grants.append(grant);
        }
    }
    return generated;
}

} // namespace DemoContent
