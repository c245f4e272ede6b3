#pragma once

#include <QVariantMap>

namespace talvenet {

struct MapHelper
{
    // Lays `source` over `target` in place (nested maps merged recursively) and returns it.
    // An invalid (absent) source value throws std::invalid_argument; entries copied before it
    // stay copied.
    static QVariantMap &merge(QVariantMap &target, const QVariantMap &source);
};

} // namespace talvenet
