#include "model/ProductSite.h"

using namespace Qt::StringLiterals;

namespace ProductSite {

QString configuredHost()
{
    return QStringLiteral(TESSIVO_WEB_HOST);
}

std::optional<QUrl> appStorePage(const QString &fragment, const QString &host)
{
    if (host.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(host, QUrl::StrictMode);
    url.setPath(u"/app-store.html"_s);
    url.setFragment(fragment);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString configuredSupportAddress()
{
    return QStringLiteral(TESSIVO_SUPPORT_EMAIL);
}

std::optional<QUrl> supportMail(const QString &address)
{
    if (address.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(address, QUrl::StrictMode);
    url.setQuery(u"subject=Tessivo%20Support"_s);
    if (!url.isValid() || url.path() != address)
        return std::nullopt;
    return url;
}

} // namespace ProductSite
