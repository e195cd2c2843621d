#include "views/components/ExplicitTexts.h"

#include <QCoreApplication>

namespace {

struct Entry
{
    const char *key;
    const char *englishDefault;
};

Entry entry(ExplicitText text)
{
    switch (text) {
    case ExplicitText::WelcomeTitle:
        return {"welcome-title-full", "Welcome to Tessivo Full"};
    case ExplicitText::OnboardingSubtitle:
        return {"onboarding-subtitle-full",
                "Review app permissions and turn off supported macOS permissions directly in Tessivo Full."};
    case ExplicitText::PermissionsFeatureTitle:
        return {"permissions-feature-title-full", "App Permissions"};
    case ExplicitText::PermissionsBrowserLabel:
        return {"permissions-browser-label-full", "Browse App Permissions by"};
    case ExplicitText::PermissionsSummary:
        return {
            "permissions-summary-full",
            "Includes Camera, Microphone, Contacts, Calendars, Reminders, Photos, Bluetooth, Speech "
            "Recognition, media, files and folders, Location, Notifications, and powerful system access."};
    case ExplicitText::PermissionsCoverageDetail:
        return {
            "permissions-coverage-detail-full",
            "Tessivo Full reads user-manageable permission categories from the user and system databases, "
            "plus Location and Notifications. Enable Show all permission records in Settings to include "
            "automatic, internal, and unfamiliar TCC entries."};
    case ExplicitText::PermissionsDisableDetail:
        return {
            "permissions-disable-detail-full",
            "For installed apps, Disable resets supported TCC permissions through macOS after you confirm. "
            "Location, Notifications, and records macOS does not expose to its reset utility open System "
            "Settings instead."};
    }
    return {"", ""};
}

} // namespace

QString explicitTextKey(ExplicitText text)
{
    return QString::fromLatin1(entry(text).key);
}

QString explicitTextDefault(ExplicitText text)
{
    return QString::fromUtf8(entry(text).englishDefault);
}

std::optional<ExplicitText> explicitTextFromKey(const QString &key)
{
    for (auto text :
         {ExplicitText::WelcomeTitle, ExplicitText::OnboardingSubtitle, ExplicitText::PermissionsFeatureTitle,
          ExplicitText::PermissionsBrowserLabel, ExplicitText::PermissionsSummary,
          ExplicitText::PermissionsCoverageDetail, ExplicitText::PermissionsDisableDetail}) {
        if (key == QLatin1String(entry(text).key))
            return text;
    }
    return std::nullopt;
}

QString explicitText(ExplicitText text)
{
    const Entry found = entry(text);
    const QString translated = QCoreApplication::translate("ExplicitText", found.key);
    return translated == QLatin1String(found.key) ? QString::fromUtf8(found.englishDefault) : translated;
}
