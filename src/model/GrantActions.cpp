#include "GrantActions.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<QString> tccutilServiceName(const QString &service)
{
    static const QStringList resettable{
        u"Accessibility"_s, u"ScreenCapture"_s, u"AudioCapture"_s, u"SystemPolicyAllFiles"_s,
        u"ListenEvent"_s, u"AppleEvents"_s, u"Camera"_s, u"Microphone"_s, u"SystemPolicyDocumentsFolder"_s,
        u"SystemPolicyDesktopFolder"_s, u"SystemPolicyDownloadsFolder"_s, u"SystemPolicyNetworkVolumes"_s,
        u"SystemPolicyRemovableVolumes"_s, u"Photos"_s, u"PhotosAdd"_s, u"AddressBook"_s, u"ContactsFull"_s,
        u"ContactsLimited"_s, u"Calendar"_s, u"Reminders"_s, u"SystemPolicyAppBundles"_s, u"DeveloperTool"_s,
        u"BluetoothAlways"_s, u"SpeechRecognition"_s, u"MediaLibrary"_s, u"Willow"_s, u"PostEvent"_s,
        u"SystemPolicyAppData"_s, u"SystemPolicySysAdminFiles"_s, u"UserTracking"_s, u"Motion"_s,
        u"FocusStatus"_s, u"RemoteDesktop"_s, u"Pasteboard"_s, u"SystemPolicyDeveloperFiles"_s,
        u"VirtualMachineNetworking"_s, u"FileProviderDomain"_s, u"FileProviderPresence"_s, u"Siri"_s,
        u"WebBrowserPublicKeyCredential"_s, u"VoiceBanking"_s, u"Ubiquity"_s,
    };
    static const QString prefix = u"kTCCService"_s;
    if (!service.startsWith(prefix))
        return std::nullopt;
    const QString name = service.mid(prefix.size());
    return resettable.contains(name) ? std::optional<QString>(name) : std::nullopt;
}

bool isPlausibleBundleIdentifier(const QString &text)
{
    if (text.isEmpty() || text.startsWith(u'-'))
        return false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool allowed = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                             (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'-' || unit == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

QString privacySettingsAnchor(const QString &service)
{
    static const QHash<QString, QString> anchors{
        {u"kTCCServiceAccessibility"_s, u"Privacy_Accessibility"_s},
        {u"kTCCServiceScreenCapture"_s, u"Privacy_ScreenCapture"_s},
        {u"kTCCServiceSystemPolicyAllFiles"_s, u"Privacy_AllFiles"_s},
        {u"kTCCServiceListenEvent"_s, u"Privacy_ListenEvent"_s},
        {u"kTCCServiceCamera"_s, u"Privacy_Camera"_s},
        {u"kTCCServiceMicrophone"_s, u"Privacy_Microphone"_s},
        {u"kTCCServiceAppleEvents"_s, u"Privacy_Automation"_s},
        {u"kTCCServicePhotos"_s, u"Privacy_Photos"_s},
        {u"kTCCServiceAddressBook"_s, u"Privacy_Contacts"_s},
        {u"kTCCServiceCalendar"_s, u"Privacy_Calendars"_s},
        {u"kTCCServiceReminders"_s, u"Privacy_Reminders"_s},
        {u"kTCCServiceLocation"_s, u"Privacy_LocationServices"_s},
        {u"kTCCServiceSystemPolicyAppBundles"_s, u"Privacy_AppBundles"_s},
        {u"kTCCServiceAudioCapture"_s, u"Privacy_ScreenCapture"_s},
        {u"kTCCServiceContactsFull"_s, u"Privacy_Contacts"_s},
        {u"kTCCServiceContactsLimited"_s, u"Privacy_Contacts"_s},
        {u"kTCCServiceSystemPolicyDeveloperFiles"_s, u"Privacy_DeveloperFiles"_s},
    };
    return anchors.value(service, u"Privacy"_s);
}

QString capitalizedWords(const QString &text)
{
    const QLocale locale;
    QString result;
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            result += c;
            wordStart = true;
            continue;
        }
        result += wordStart ? locale.toUpper(QString(c)) : locale.toLower(QString(c));
        wordStart = false;
    }
    return result;
}
