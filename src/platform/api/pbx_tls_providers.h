#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class PbxAuthorityFetcher;
class PbxGatewayAuthorityFetcher;

extern const Provider<std::shared_ptr<const PbxAuthorityFetcher>> pbxAuthorityFetcherProvider;
// Null switches gateway learning off.
extern const Provider<std::shared_ptr<const PbxGatewayAuthorityFetcher>>
    pbxGatewayAuthorityFetcherProvider;
// Plain HTTP to the PBX is refused everywhere this is read.
extern const Provider<bool> plainHttpAllowedProvider;

} // namespace halvestra
