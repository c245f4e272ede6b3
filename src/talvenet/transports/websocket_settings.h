#pragma once

#include <QSslConfiguration>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvenet {

// How the WebSocket to the SIP server is opened.
struct WebSocketSettings
{
    // Extra handshake headers, in order.
    std::vector<std::pair<std::string, std::string>> extraHeaders;
    // The TLS configuration to open with (the app pins the PBX's own CA here); none for the
    // platform default.
    std::function<std::optional<QSslConfiguration>()> httpClientFactory;
};

} // namespace talvenet
