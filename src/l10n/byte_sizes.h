#pragma once

#include <QString>

namespace halvestra {

// A size as "1.5 KB": steps of 1024 up to TB, one decimal below 10 of a unit larger than bytes
// (none when it is zero), the locale's decimal mark, never grouped.
QString formatBytes(qint64 bytes, const QString &localeTag);

} // namespace halvestra
