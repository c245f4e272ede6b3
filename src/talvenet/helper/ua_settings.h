#pragma once

#include "talvenet/enums.h"
#include "talvenet/settings.h"
#include "talvenet/transports/websocket_settings.h"

#include <QVariant>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

// Extra REGISTER headers and Contact URI parameters.
struct RegisterParams
{
    std::vector<std::string> extraHeaders;
    std::map<std::string, QVariant> extraContactUriParams;
};

// The plain settings record the helper facade turns into a user agent configuration at start.
struct UaSettings
{
    // Used when a record names no WebSocket URL or ICE server; callers in this app give both.
    static constexpr const char *kDefaultWebSocketUrl = "wss://sip.example.com/ws";
    static constexpr const char *kDefaultStunServer = "stun:stun.l.google.com:19302";

    std::optional<TransportType> transportType; // mandatory: WS or TCP
    std::optional<std::string> webSocketUrl;
    WebSocketSettings webSocketSettings;
    std::optional<std::string> uri;
    std::optional<std::string> authorizationUser;
    std::optional<std::string> password;
    std::optional<std::string> displayName;
    std::optional<std::string> userAgent;
    std::optional<bool> register_; // "register"
    std::optional<int> register_expires;
    RegisterParams registerParams;
    DtmfMode dtmfMode = DtmfMode::INFO;
    bool sessionTimers = true;
    std::string sessionTimersRefreshMethod = "UPDATE";
    std::optional<std::string> contact_uri;
    std::vector<std::map<std::string, std::string>> iceServers{{{"urls", kDefaultStunServer}}};
    int iceCandidatePoolSize = 0;
    // This device's RFC 5626 instance id (a UUID), kept across starts so that every start
    // refreshes the same registration instead of adding another.
    std::optional<std::string> instanceId;

    // INVITE when the method in capitals is "INVITE", otherwise UPDATE.
    SipMethod sessionTimersRefreshMethodEnum() const;
};

} // namespace talvenet
