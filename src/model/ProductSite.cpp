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

} // namespace ProductSite
