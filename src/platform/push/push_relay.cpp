/*
 * Supplies the push relay's base address as a constant and a null adapter.
 */
#include "platform/push/push_relay.h"

namespace halvestra {

const Provider<QString> pushRelayBaseUrlProvider([](Ref &) {
    return QStringLiteral("https://push.tamor.io/api");
});

const Provider<std::shared_ptr<const HttpAdapter>>
    pushRelayAdapterProvider([](Ref &) -> std::shared_ptr<const HttpAdapter> { return nullptr; });

} // namespace halvestra
