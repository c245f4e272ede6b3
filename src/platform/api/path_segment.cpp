/*
 * Turns an id into one path segment, so "a/b" becomes "a%2Fb"; a refused id throws with status 0.
 */
#include "platform/api/path_segment.h"

#include "platform/api/api_exception.h"

#include <QUrl>

namespace halvestra {

QString pathSegment(const QString &id)
{
    if (id.isEmpty() || id == u"." || id == u"..")
        throw ApiException::responseInvalid(0);
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace halvestra
