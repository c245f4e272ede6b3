/*
 * Supplies the default values behind three PBX connection settings: two authority fetchers that
 * work over HTTP, and the plain HTTP switch, which is off.
 */
#include "platform/api/pbx_tls_providers.h"

#include "platform/api/pbx_authority.h"

namespace halvestra {

const Provider<std::shared_ptr<const PbxAuthorityFetcher>>
    pbxAuthorityFetcherProvider([](Ref &) -> std::shared_ptr<const PbxAuthorityFetcher> {
        // The function-local static is built on the first read, and later reads share that one
        // fetcher.
        static const auto fetcher = std::make_shared<const HttpPbxAuthorityFetcher>();
        return fetcher;
    });

const Provider<std::shared_ptr<const PbxGatewayAuthorityFetcher>>
    pbxGatewayAuthorityFetcherProvider(
        [](Ref &) -> std::shared_ptr<const PbxGatewayAuthorityFetcher> {
            static const auto fetcher = std::make_shared<const HttpPbxGatewayAuthorityFetcher>();
            return fetcher;
        });

const Provider<bool> plainHttpAllowedProvider([](Ref &) { return false; });

} // namespace halvestra
