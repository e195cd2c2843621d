#pragma once

#include <QString>

#include <optional>

/// The texts that are looked up by an explicit key rather than by their English text.
enum class ExplicitText {
    WelcomeTitle,              ///< "welcome-title-full"
    OnboardingSubtitle,        ///< "onboarding-subtitle-full"
    PermissionsFeatureTitle,   ///< "permissions-feature-title-full"
    PermissionsBrowserLabel,   ///< "permissions-browser-label-full"
    PermissionsSummary,        ///< "permissions-summary-full"
    PermissionsCoverageDetail, ///< "permissions-coverage-detail-full"
    PermissionsDisableDetail,  ///< "permissions-disable-detail-full"
};

/// The lookup key, such as "welcome-title-full".
[[nodiscard]] QString explicitTextKey(ExplicitText text);
/// The English text shown when no translation has the key.
[[nodiscard]] QString explicitTextDefault(ExplicitText text);
/// The text whose key is `key`; absent for any other text.
[[nodiscard]] std::optional<ExplicitText> explicitTextFromKey(const QString &key);
/// The key's translation in the "ExplicitText" context of the installed translators, else the English
/// default.
[[nodiscard]] QString explicitText(ExplicitText text);
