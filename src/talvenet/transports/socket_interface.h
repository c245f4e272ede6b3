#pragma once

#include <functional>
#include <string>

namespace talvenet {

// One received message: a text frame (UTF-8) or binary bytes.
struct SocketData
{
    std::string payload;
    bool binary = false;
};

// A connection to the SIP server as the socket transport sees it.
class TalvenetSocketInterface
{
public:
    virtual ~TalvenetSocketInterface() = default;

    std::function<void()> onconnect;
    // (socket, error flag, close code, reason)
    std::function<void(TalvenetSocketInterface *, bool, int, const std::string &)> ondisconnect;
    std::function<void(const SocketData &)> ondata;

    virtual std::string via_transport() const = 0;
    virtual std::string url() const = 0;
    virtual std::string sip_uri() const = 0;

    virtual void connect() = 0;
    virtual void disconnect() = 0;
    // Throws when the socket is closed.
    virtual bool send(const std::string &message) = 0;
    virtual bool isConnecting() const = 0;
};

} // namespace talvenet
