#include "features/connect/address_authority.h"

#include <QUrl>

namespace halvestra {

QString addressAuthority(const QString &baseUrl)
{
    const QUrl url(baseUrl);
    QString host = url.host();
    if (host.contains(u':'))
        host = u'[' + host + u']'; // an IPv6 literal keeps its brackets before a port
    return url.port() < 0 ? host : host + u':' + QString::number(url.port());
}

} // namespace halvestra
