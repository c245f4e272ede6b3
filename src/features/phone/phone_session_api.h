#pragma once

#include "features/phone/phone_credentials.h"

#include <QCoroTask>

#include <memory>

namespace halvestra {

class ApiClient;

// Asks the PBX for a short-lived SIP account, over the signed-in client.
class PhoneSessionApi
{
public:
    explicit PhoneSessionApi(std::shared_ptr<ApiClient> client);

    // POST "/v1/mobile/phone-session" with {}; every failure is an ApiException.
    QCoro::Task<PhoneCredentials> create() const;

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace halvestra
