#include "views/components/PermissionIconName.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString permissionIconName(const QString &service)
{
    static const QHash<QString, QString> symbols{
        {u"kTCCServiceCamera"_s, u"camera"_s},
        {u"kTCCServiceMicrophone"_s, u"mic"_s},
        {u"kTCCServiceScreenCapture"_s, u"rectangle.on.rectangle"_s},
        {u"kTCCServiceAccessibility"_s, u"accessibility"_s},
        {u"kTCCServiceListenEvent"_s, u"keyboard"_s},
        {u"kTCCServiceAppleEvents"_s, u"gearshape.2"_s},
        {u"kTCCServiceSystemPolicyAllFiles"_s, u"externaldrive"_s},
        {u"kTCCServiceSystemPolicyDocumentsFolder"_s, u"folder"_s},
        {u"kTCCServiceSystemPolicyDesktopFolder"_s, u"menubar.dock.rectangle"_s},
        {u"kTCCServiceSystemPolicyDownloadsFolder"_s, u"arrow.down.circle"_s},
        {u"kTCCServiceSystemPolicyNetworkVolumes"_s, u"network"_s},
        {u"kTCCServiceSystemPolicyRemovableVolumes"_s, u"externaldrive.badge.plus"_s},
        {u"kTCCServicePhotos"_s, u"photo"_s},
        {u"kTCCServiceAddressBook"_s, u"person.crop.circle"_s},
        {u"kTCCServiceCalendar"_s, u"calendar"_s},
        {u"kTCCServiceReminders"_s, u"checklist"_s},
        {u"kTCCServiceLocation"_s, u"location"_s},
        {u"kTCCServiceSystemPolicyAppData"_s, u"shippingbox"_s},
        {u"kTCCServiceSystemPolicyAppBundles"_s, u"app.badge"_s},
        {u"kTCCServiceAudioCapture"_s, u"speaker.wave.2"_s},
        {u"kTCCServiceRemoteDesktop"_s, u"display"_s},
        {u"kTCCServicePasteboard"_s, u"doc.on.clipboard"_s},
        {u"kTCCServiceContactsFull"_s, u"person.crop.circle"_s},
        {u"kTCCServiceContactsLimited"_s, u"person.crop.circle"_s},
        {u"kTCCServiceFinancialData"_s, u"creditcard"_s},
        {u"kTCCServiceSiri"_s, u"waveform"_s},
        {u"kTCCServiceFileProviderDomain"_s, u"folder.badge.gearshape"_s},
        {u"kTCCServiceFileProviderPresence"_s, u"folder.badge.gearshape"_s},
        {u"kTCCServiceSystemPolicyDeveloperFiles"_s, u"hammer"_s},
        {u"kTCCServiceVirtualMachineNetworking"_s, u"network"_s},
        {u"kTCCServicePhotosAdd"_s, u"photo.badge.plus"_s},
    };
    return symbols.value(service, u"lock.shield"_s);
}
