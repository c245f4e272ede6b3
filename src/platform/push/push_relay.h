#pragma once

#include "runtime/providers/provider_container.h"

#include <QString>

#include <memory>

namespace halvestra {

class HttpAdapter;

// The vendor's push relay API ("https://.../api"): a setting, never reached while no gateway
// gives a push token.
extern const Provider<QString> pushRelayBaseUrlProvider;
// The transport adapter of the push relay clients; none uses the system's trust.
extern const Provider<std::shared_ptr<const HttpAdapter>> pushRelayAdapterProvider;

} // namespace halvestra
