#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/// The maker's addresses: the product web site's pages and the support mail. The web site's host and
/// the support address are settings of the build (`TESSIVO_WEB_HOST`, `TESSIVO_SUPPORT_EMAIL`).
namespace MakerLinks {

/// The host of the product web site this build was configured with.
[[nodiscard]] QString webHost();
/// The support e-mail address this build was configured with, as the settings show it.
[[nodiscard]] QString supportEmailAddress();

/// "https://<host>/app-store.html#<fragment>"; none when that text is no valid web address.
[[nodiscard]] std::optional<QUrl> webPageUrl(const QString &host, const QString &fragment);
/// "mailto:<address>?subject=Tessivo%20Support"; none when that text is no valid mail address.
[[nodiscard]] std::optional<QUrl> supportMailUrl(const QString &address);

} // namespace MakerLinks
