#include "features/phone/phone_session_api.h"

#include "platform/api/api_client.h"

namespace halvestra {

PhoneSessionApi::PhoneSessionApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<PhoneCredentials> PhoneSessionApi::create() const
{
    // The client is held by the task, so the api object may go once the request is out.
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->post(QStringLiteral("/v1/mobile/phone-session"),
                                &PhoneCredentials::fromJson, OrderedJsonObject());
    co_return co_await std::move(request);
}

} // namespace halvestra
