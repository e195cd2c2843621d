#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/// The product's web site and its support mail, whose host and address are set when the program is built.
namespace ProductSite {

/// The host this build was configured with; empty when none.
[[nodiscard]] QString configuredHost();

/// The page about this edition: "https://" `host` "/app-store.html#" `fragment`; absent when the host is
/// empty or the address it gives is not valid.
[[nodiscard]] std::optional<QUrl> appStorePage(const QString &fragment,
                                               const QString &host = configuredHost());

/// The support e-mail address this build was configured with; empty when none.
[[nodiscard]] QString configuredSupportAddress();

/// A new support mail: "mailto:" `address` "?subject=Tessivo%20Support"; absent when the address is empty or
/// the address it gives is not valid.
[[nodiscard]] std::optional<QUrl> supportMail(const QString &address = configuredSupportAddress());

} // namespace ProductSite
