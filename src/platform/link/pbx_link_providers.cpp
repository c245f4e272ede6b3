/*
 * Builds the link resolver and the local-network gate as shared objects behind providers. The
 * resolver takes both authority fetchers and the plain-HTTP switch from other providers, while the
 * gate depends on none.
 */
#include "platform/link/pbx_link_providers.h"

#include "platform/api/pbx_tls_providers.h"
#include "platform/link/pbx_link.h"

namespace halvestra {

using namespace std::chrono_literals;

const Provider<std::shared_ptr<const PbxLinkResolver>>
    pbxLinkResolverProvider([](Ref &ref) -> std::shared_ptr<const PbxLinkResolver> {
        return std::make_shared<const PbxLinkResolver>(
            ref.watch(pbxAuthorityFetcherProvider), ref.watch(plainHttpAllowedProvider),
            ref.watch(pbxGatewayAuthorityFetcherProvider));
    });

const Provider<std::shared_ptr<const LocalNetworkGate>>
    localNetworkGateProvider([](Ref &) -> std::shared_ptr<const LocalNetworkGate> {
        // Delay and clock stay at their empty defaults here.
        return std::make_shared<const LocalNetworkGate>(
            [](QString, int) -> QCoro::Task<bool> { co_return true; }, 30s, 1s);
    });

} // namespace halvestra
