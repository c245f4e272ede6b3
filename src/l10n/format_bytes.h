#pragma once

#include <QString>

namespace halvestra {

// A byte count for people: "0 B", "1.5 KB" ("1,5 KB" in Polish), "10 KB", up to TB; one
// decimal only below 10 of a unit larger than a byte.
QString formatBytes(qint64 bytes, const QString &localeTag);

} // namespace halvestra
