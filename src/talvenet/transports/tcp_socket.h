#pragma once

#include "talvenet/transports/socket_interface.h"

#include <chrono>
#include <memory>
#include <string>

namespace talvenet {

class TcpSocketConnection;

// SIP over a plain TCP connection to the configured host and port. Outgoing messages are
// written whole and in order; the received byte stream is cut into messages by Content-Length.
class TalvenetTcpSocket final : public TalvenetSocketInterface
{
public:
    TalvenetTcpSocket(std::string host, std::string port);
    ~TalvenetTcpSocket() override;

    std::string via_transport() const override { return "TCP"; }
    std::string url() const override { return m_host + ":" + m_port; }
    std::string sip_uri() const override { return m_sipUri; }

    // Throws TypeError "Invalid argument: _host" / "Invalid argument: _port" when the host is
    // empty or the port is not a port number.
    void connect() override;
    void disconnect() override;
    // Throws std::runtime_error "transport closed" after disconnect().
    bool send(const std::string &message) override;
    bool isConnecting() const override { return m_connecting; }

    bool isConnected() const { return m_connected; }

private:
    void onOpen();
    void onMessage(const SocketData &data);
    void onClose(int code, const std::string &reason);
    std::string address() const { return m_host + ":" + m_port; }

    std::string m_host;
    std::string m_port;
    std::string m_sipUri;
    std::unique_ptr<TcpSocketConnection> m_connection;
    bool m_closed = false;
    bool m_connected = false;
    bool m_connecting = false;
};

} // namespace talvenet
