/*
 * Merges settings maps recursively. A nested map is combined only when both sides hold one;
 * otherwise the source value replaces the target's.
 */
#include "talvenet/map_helper.h"

#include <stdexcept>

namespace talvenet {

QVariantMap &MapHelper::merge(QVariantMap &target, const QVariantMap &source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        if (!it.value().isValid())
            throw std::invalid_argument("MapHelper.merge: no value for key " +
                                        it.key().toStdString());
        auto existing = target.find(it.key());
        if (existing != target.end() && existing->typeId() == QMetaType::QVariantMap &&
            it.value().typeId() == QMetaType::QVariantMap) {
            // toMap() returns a copy, so the merged result has to be stored back. {a:{x:1}} with
            // {a:{y:2}} becomes {a:{x:1,y:2}}.
            QVariantMap nested = existing->toMap();
            merge(nested, it.value().toMap());
            *existing = nested;
        } else {
            target.insert(it.key(), it.value());
        }
    }
    return target;
}

} // namespace talvenet
