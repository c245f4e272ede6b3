#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class PbxLinkResolver;
class LocalNetworkGate;

// Rebuilt when a fetcher or the plain-HTTP switch changes.
extern const Provider<std::shared_ptr<const PbxLinkResolver>> pbxLinkResolverProvider;
// Probe answering true at once, 30 s timeout, 1 s interval.
extern const Provider<std::shared_ptr<const LocalNetworkGate>> localNetworkGateProvider;

} // namespace halvestra
