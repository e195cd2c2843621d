/*
 * Builds the permission catalogue from one constant table and serves it in three forms, each made
 * once on first use: an ordered list, a name-keyed hash and a set of pane-backed names. A service
 * name the catalogue lacks still gets an entry, whose display name is made from the identifier.
 * The prefixes are stripped, and words are split at each step from a lowercase letter or digit to
 * an uppercase letter, one user-perceived character at a time. Entries also convert to and from
 * JSON, and risk ranks map to bands, and bands to raw and translated names.
 */
#include "catalog/ServiceCatalog.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QTextBoundaryFinder>

#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Holds views of string literals, which live for the whole program, so the constexpr table needs
// no allocation; they become QStrings only when the constants are built.
struct CatalogueRow
{
    QStringView tccName;
    QStringView displayName;
    // Becomes a band through riskBandFromRank: 85 is High, 45 is Medium and 40 is Low.
    qint64 riskRank;
    bool paneBacked; // has a pane of its own in the System Settings privacy pages
    QStringView explanation;
};

// Catalogue order matters: it is the order of tessivoKnownServices().
constexpr CatalogueRow catalogueRows[] = {
    {u"kTCCServiceAccessibility", u"Accessibility", 100, true,
     u"Can observe and control parts of your Mac UI."},
    {u"kTCCServiceScreenCapture", u"Screen Recording", 95, true, u"Can capture visible screen contents."},
    {u"kTCCServiceSystemPolicyAllFiles", u"Full Disk Access", 90, true,
     u"Can access protected files across your disk."},
    {u"kTCCServiceListenEvent", u"Input Monitoring", 85, true, u"Can observe keyboard input events."},
    {u"kTCCServiceAppleEvents", u"Automation", 80, true, u"Can send commands to other apps you approved."},
    {u"kTCCServiceCamera", u"Camera", 70, true, u"Can access your camera."},
    {u"kTCCServiceMicrophone", u"Microphone", 70, true, u"Can access your microphone."},
    {u"kTCCServiceSystemPolicyDocumentsFolder", u"Documents Folder", 55, true,
     u"Can access files in your Documents folder."},
    {u"kTCCServiceSystemPolicyDesktopFolder", u"Desktop Folder", 55, true,
     u"Can access files on your Desktop."},
    {u"kTCCServiceSystemPolicyDownloadsFolder", u"Downloads Folder", 50, true,
     u"Can access files in your Downloads folder."},
    {u"kTCCServiceSystemPolicyNetworkVolumes", u"Network Volumes", 45, true,
     u"Can access files on network volumes."},
    {u"kTCCServiceSystemPolicyRemovableVolumes", u"Removable Volumes", 45, true,
     u"Can access files on removable drives."},
    {u"kTCCServicePhotos", u"Photos", 45, true, u"Can access your Photos library."},
    {u"kTCCServiceAddressBook", u"Contacts", 40, true, u"Can access your contacts."},
    {u"kTCCServiceCalendar", u"Calendars", 35, true, u"Can access your calendars."},
    {u"kTCCServiceReminders", u"Reminders", 30, true, u"Can access your reminders."},
    {u"kTCCServiceLocation", u"Location", 55, true, u"Can access your physical location."},
    {u"kTCCServicePostEvent", u"Synthesize Input", 88, false,
     u"Can inject keystrokes and mouse events as if you typed them."},
    {u"kTCCServiceEndpointSecurityClient", u"Endpoint Security", 85, false,
     u"Can monitor system-wide process, file, and network events."},
    {u"kTCCServiceAudioCapture", u"System Audio Recording", 72, true,
     u"Can capture the audio your Mac plays."},
    {u"kTCCServiceSystemPolicyAppData", u"App Data (other apps)", 60, false,
     u"Can access the private data of other installed apps."},
    {u"kTCCServiceSystemPolicyAppBundles", u"App Management", 62, true,
     u"Can modify or update other apps installed on this Mac."},
    {u"kTCCServiceSystemPolicySysAdminFiles", u"System Administration Files", 60, false,
     u"Can access files used to administer this Mac."},
    {u"kTCCServiceDeveloperTool", u"Developer Tool", 60, true,
     u"Can run software locally without the usual security checks."},
    {u"kTCCServiceBluetoothAlways", u"Bluetooth", 45, true, u"Can communicate with Bluetooth devices."},
    {u"kTCCServiceUbiquitousFileProvider", u"iCloud Drive Files", 45, false,
     u"Can access your iCloud Drive files."},
    {u"kTCCServiceSpeechRecognition", u"Speech Recognition", 45, true,
     u"Can send your speech to the system recognizer."},
    {u"kTCCServiceUserTracking", u"Cross-App Tracking", 40, false,
     u"Can track your activity across other apps and websites."},
    {u"kTCCServiceMediaLibrary", u"Apple Music & Media", 35, true,
     u"Can access your Apple Music, music activity, and media library."},
    {u"kTCCServiceMotion", u"Motion & Fitness", 30, false, u"Can access motion and fitness data."},
    {u"kTCCServiceWillow", u"Home", 30, true, u"Can access your HomeKit home data."},
    {u"kTCCServiceFocusStatus", u"Focus Status", 25, false,
     u"Can see whether you have a Focus (e.g. Do Not Disturb) turned on."},
    {u"kTCCServiceRemoteDesktop", u"Remote Desktop", 90, false, u"Can remotely view and control this Mac."},
    {u"kTCCServicePasteboard", u"Pasteboard", 45, false,
     u"Can read what you copy from other apps' clipboards."},
    {u"kTCCServiceContactsFull", u"Contacts (Full)", 45, true, u"Can access all details of your contacts."},
    {u"kTCCServiceContactsLimited", u"Contacts (Limited)", 35, true,
     u"Can access a limited set of your contacts."},
    {u"kTCCServiceFinancialData", u"Financial Data", 55, false,
     u"Can access your Apple Card and Wallet financial data."},
    {u"kTCCServiceSystemPolicyDeveloperFiles", u"Developer Files", 50, false,
     u"Can access developer files such as Xcode build outputs."},
    {u"kTCCServiceVirtualMachineNetworking", u"Virtual Machine Networking", 50, false,
     u"Can bridge networking for virtual machines."},
    {u"kTCCServiceFileProviderDomain", u"File Provider", 40, false,
     u"Can act as a file provider (e.g. cloud storage) for your files."},
    {u"kTCCServiceFileProviderPresence", u"File Provider Presence", 30, false,
     u"Can see when your file-provider files are accessed."},
    {u"kTCCServiceSiri", u"Siri", 35, false, u"Can be used with Siri and send it information."},
    {u"kTCCServicePhotosAdd", u"Add to Photos", 20, true,
     u"Can add photos to your library (but not read it)."},
    {u"kTCCServiceWebBrowserPublicKeyCredential", u"Passkeys (browser)", 45, false,
     u"Can use passkeys / WebAuthn credentials as a browser."},
    {u"kTCCServiceVoiceBanking", u"Voice Banking", 30, false, u"Can access your Personal Voice."},
    {u"kTCCServiceUbiquity", u"iCloud", 40, false,
     u"Can access this app's iCloud (iCloud Drive) documents and data."},
    {u"Notifications", u"Notifications", 20, true,
     u"Can show you notifications: alerts, banners, badges, and sounds."},
};

// Stripped before systemPolicyPrefix, so "kTCCServiceSystemPolicyAllFiles" loses both and leaves
// "AllFiles"; "SystemPolicy" alone at the start is stripped too, since each strip is tried on its
// own.
constexpr QStringView servicePrefix = u"kTCCService";
constexpr QStringView systemPolicyPrefix = u"SystemPolicy";

// True when `text` starts with `prefix` and the prefix ends between two user-perceived characters, so
// that removing it never strands a combining mark that belonged to the prefix's last letter.
bool hasCharacterPrefix(const QString &text, QStringView prefix)
{
    if (!text.startsWith(prefix))
        return false;
    // Nothing follows the prefix, so its end is the end of the text and therefore a boundary; no
    // finder is needed.
    if (text.size() == prefix.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // If a combining mark follows the prefix, this position lies inside a character, and the
    // prefix is kept whole.
    finder.setPosition(prefix.size());
    return finder.isAtBoundary();
}

// The Unicode Uppercase and Lowercase properties: the letter categories plus the other characters that
// case mapping treats as cased (Roman numerals, circled letters), which the category alone misses.
// Title-case letters change both ways and so are neither.
bool isUppercase(char32_t c)
{
    // A cased character outside the letter categories counts as uppercase when lowering changes it
    // and raising leaves it alone. A title-case letter is changed by both mappings, so it fails
    // the second test here and the mirrored one in isLowercase.
    return QChar::isUpper(c) || (QChar::toLower(c) != c && QChar::toUpper(c) == c);
}

bool isLowercase(char32_t c)
{
    return QChar::isLower(c) || (QChar::toUpper(c) != c && QChar::toLower(c) == c);
}

// A user-perceived character takes the properties of its base (first) code point.
char32_t baseCodePoint(QStringView character)
{
    // Two UTF-16 units are joined only when a second unit follows the high surrogate; a lone high
    // surrogate is taken as its own value.
    return QChar::isHighSurrogate(character.front().unicode()) && character.size() > 1
               ? QChar::surrogateToUcs4(character[0], character[1])
               : char32_t(character.front().unicode());
}

} // namespace

QJsonObject ServiceInfo::toJson() const
{
    // The keys are the ones fromJson reads back, so an entry survives a round trip unchanged.
    return QJsonObject{
        {u"tccName"_s, tccName},
        {u"displayName"_s, displayName},
        {u"riskRank"_s, riskRank},
        {u"explanation"_s, explanation},
    };
}

std::optional<ServiceInfo> ServiceInfo::fromJson(const QJsonObject &object)
{
    const QJsonValue name = object.value(u"tccName");
    const QJsonValue shownName = object.value(u"displayName");
    const QJsonValue rank = object.value(u"riskRank");
    const QJsonValue text = object.value(u"explanation");
    // QJsonValue reports every JSON number as a double, so this only checks that the rank is a
    // number; whether it is whole is tested below.
    if (!name.isString() || !shownName.isString() || !rank.isDouble() || !text.isString())
        return std::nullopt;
    // toInteger() falls back to its argument when the number is fractional or out of range; only a
    // number that converts exactly gives the same result for two different fallbacks.
    const qint64 wholeRank = rank.toInteger(0);
    // For example, 40 gives 40 with both fallbacks and is kept, while 2.5 gives 0 and 1 and is
    // rejected, as is a number too large for qint64.
    if (wholeRank != rank.toInteger(1))
        return std::nullopt;
    return ServiceInfo{name.toString(), shownName.toString(), wholeRank, text.toString()};
}

size_t qHash(const ServiceInfo &info, size_t seed) noexcept
{
    return qHashMulti(seed, info.tccName, info.displayName, info.riskRank, info.explanation);
}

RiskBand riskBandFromRank(qint64 riskRank)
{
    // unknownRiskRank (-1), and any other negative rank, falls here.
    if (riskRank < 0)
        return RiskBand::Unknown;
    if (riskRank >= 80)
        return RiskBand::High;
    if (riskRank >= 45)
        return RiskBand::Medium;
    return RiskBand::Low;
}

std::optional<RiskBand> riskBandFromRawValue(const QString &rawValue)
{
    // Compares against rawValue for each band, so the accepted texts are exactly the four
    // lower-case names and matching is case-sensitive.
    for (const RiskBand band : {RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown}) {
        if (::rawValue(band) == rawValue)
            return band;
    }
    return std::nullopt;
}

QString rawValue(RiskBand band)
{
    switch (band) {
    case RiskBand::High:
        return u"high"_s;
    case RiskBand::Medium:
        return u"medium"_s;
    case RiskBand::Low:
        return u"low"_s;
    case RiskBand::Unknown:
        return u"unknown"_s;
    }
    // The switch covers every enumerator, so this line is reached only with a value outside the
    // enum; the return satisfies compilers that still want one.
    Q_UNREACHABLE();
    return {};
}

QString displayName(RiskBand band)
{
    switch (band) {
    case RiskBand::High:
        return QCoreApplication::translate("RiskBand", "High");
    case RiskBand::Medium:
        return QCoreApplication::translate("RiskBand", "Medium");
    case RiskBand::Low:
        return QCoreApplication::translate("RiskBand", "Low");
    case RiskBand::Unknown:
        return QCoreApplication::translate("RiskBand", "Unknown");
    }
    Q_UNREACHABLE();
    return {};
}

const QList<ServiceInfo> &tessivoKnownServices()
{
    // Initialising a function-local static runs once even when several threads call at the same
    // time, which follows from C++ itself; the row count is known, so the list is reserved
    // exactly.
    static const QList<ServiceInfo> services = [] {
        QList<ServiceInfo> list;
        list.reserve(std::size(catalogueRows));
        for (const CatalogueRow &row : catalogueRows) {
            list.append(ServiceInfo{row.tccName.toString(), row.displayName.toString(), row.riskRank,
                                    row.explanation.toString()});
        }
        return list;
    }();
    return services;
}

const QHash<QString, ServiceInfo> &tessivoServiceIndex()
{
    static const QHash<QString, ServiceInfo> index = [] {
        const QList<ServiceInfo> &services = tessivoKnownServices();
        QHash<QString, ServiceInfo> map;
        map.reserve(services.size());
        for (const ServiceInfo &info : services) {
            // Checked first because insert would overwrite, which would let a later duplicate
            // replace an earlier one.
            if (!map.contains(info.tccName))
                map.insert(info.tccName, info);
        }
        return map;
    }();
    return index;
}

const QSet<QString> &tessivoPaneBackedServices()
{
    // Built from the raw rows rather than the list, because ServiceInfo has no paneBacked field.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const CatalogueRow &row : catalogueRows) {
            if (row.paneBacked)
                set.insert(row.tccName.toString());
        }
        return set;
    }();
    return names;
}

ServiceInfo tessivoServiceInfo(const QString &service)
{
    const QHash<QString, ServiceInfo> &index = tessivoServiceIndex();
    // Matching is exact and case-sensitive, so "kTCCServicecamera" takes the fallback below.
    if (const auto it = index.constFind(service); it != index.cend())
        return it.value();
    // The raw identifier is quoted in the text so the user can look it up. Unlike band names, this
    // text is not passed through translation.
    QString explanation = u"Tessivo doesn't have details for this access type yet. "
                          u"Review what the app uses it for. Its identifier is "_s %
                          service % u'.';
    // With this rank, riskBandFromRank puts the service in the Unknown band.
    return ServiceInfo{service, humanizedServiceName(service), ServiceInfo::unknownRiskRank,
                       std::move(explanation)};
}

QString humanizedServiceName(const QString &service)
{
    QString rest = service;
    // Stripped only at a character boundary (see hasCharacterPrefix); otherwise the identifier is
    // left intact.
    if (hasCharacterPrefix(rest, servicePrefix))
        rest.remove(0, servicePrefix.size());
    if (hasCharacterPrefix(rest, systemPolicyPrefix))
        rest.remove(0, systemPolicyPrefix.size());
    // For example, "kTCCService" or "kTCCServiceSystemPolicy" leaves nothing, so the identifier
    // comes back unchanged rather than empty; an empty input does the same.
    if (rest.isEmpty())
        return service;

    QString result;
    // Leaves room for a space after about every second character, so appending rarely reallocates.
    result.reserve(rest.size() + rest.size() / 2);
    bool lastIsLowercaseOrNumber = false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    qsizetype start = 0;
    // Each pass takes the text between two grapheme boundaries. The first toNextBoundary starts
    // from position 0, and -1 ends the loop after the last character.
    for (qsizetype end = finder.toNextBoundary(); end != -1; start = end, end = finder.toNextBoundary()) {
        const QStringView character = QStringView(rest).sliced(start, end - start);
        const char32_t base = baseCodePoint(character);
        if (isUppercase(base) && lastIsLowercaseOrNumber)
            result.append(u' ');
        result.append(character);
        // A character is judged by its base code point, so a combining mark on a letter does not
        // change whether the next capital starts a word.
        lastIsLowercaseOrNumber = isLowercase(base) || QChar::isNumber(base);
    }
    return result;
}
