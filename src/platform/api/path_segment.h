#pragma once

#include <QString>

namespace halvestra {

// An id of the PBX as one segment of a request path: "/", "?", "#", "%" and everything else
// outside the unreserved characters are percent-encoded, so no id can reach another resource.
// "", "." and ".." are refused (ApiException "API_RESPONSE_INVALID"): URL parsers read the dot
// segments as steps up the path whatever their encoding, and an empty one names the collection.
QString pathSegment(const QString &id);

} // namespace halvestra
