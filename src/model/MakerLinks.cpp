#include "MakerLinks.h"

using namespace Qt::StringLiterals;

namespace MakerLinks {

QString webHost()
{
    return QStringLiteral(TESSIVO_WEB_HOST);
}

QString supportEmailAddress()
{
    return QStringLiteral(TESSIVO_SUPPORT_EMAIL);
}

std::optional<QUrl> webPageUrl(const QString &host, const QString &fragment)
{
    const QUrl url(u"https://"_s + host + u"/app-store.html#"_s + fragment, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> supportMailUrl(const QString &address)
{
    const QUrl url(u"mailto:"_s + address + u"?subject=Tessivo%20Support"_s, QUrl::StrictMode);
    if (!url.isValid() || url.path().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace MakerLinks
