#pragma once

#include "talvenet/transports/socket_interface.h"
#include "talvenet/transports/websocket_settings.h"

#include <memory>
#include <string>

namespace talvenet {

class WebSocketConnection;

enum class TransportType { TCP, WS };
std::string toString(TransportType type);

// SIP over a (secure) WebSocket, subprotocol "sip": one message per frame, written in order.
class TalvenetWebSocket final : public TalvenetSocketInterface
{
public:
    // Throws FormatException for a text that is no URL, TypeError "Invalid argument: <url>" for
    // a scheme other than "ws" or "wss" (compared exactly).
    TalvenetWebSocket(std::string url, WebSocketSettings settings = {});
    ~TalvenetWebSocket() override;

    std::string via_transport() const override { return m_viaTransport; }
    std::string url() const override { return m_url; }
    std::string sip_uri() const override { return m_sipUri; }

    void connect() override;
    void disconnect() override;
    // Throws std::runtime_error "transport closed" after disconnect().
    bool send(const std::string &message) override;
    bool isConnecting() const override;

    bool isConnected() const { return m_connected; }

private:
    void onOpen();
    void onMessage(const SocketData &data);
    void onClose(int code, const std::string &reason);

    std::string m_url;
    std::string m_sipUri;
    std::string m_viaTransport;
    WebSocketSettings m_settings;
    std::unique_ptr<WebSocketConnection> m_connection;
    bool m_closed = false;
    bool m_connected = false;
};

} // namespace talvenet
