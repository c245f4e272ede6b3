#pragma once

#include "talvenet/transports/socket_interface.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace talvenet::testing {

// A socket whose network side the test plays by hand: it records what is sent and lets the
// test open, close and deliver frames.
class ScriptedSocket final : public TalvenetSocketInterface
{
public:
    explicit ScriptedSocket(std::string name = "s0")
        : name(std::move(name))
    {}
    std::string name;
    int connects = 0;
    int disconnects = 0;
    bool refuseSends = false;
    std::vector<std::string> sent;

    std::string via_transport() const override { return "WSS"; }
    std::string url() const override { return "wss://" + name; }
    std::string sip_uri() const override { return "sip:" + name + ";transport=wss"; }
    void connect() override { ++connects; }
    void disconnect() override
    {
        ++disconnects;
        // A real socket reports its own close; the transport must not hear it.
        if (ondisconnect)
            ondisconnect(this, false, 0, "Client send disconnect");
    }
    bool send(const std::string &message) override
    {
        if (refuseSends)
            throw std::runtime_error("transport closed");
        sent.push_back(message);
        return true;
    }
    bool isConnecting() const override { return false; }

    void open() { onconnect(); }
    void closeByServer(int code, const std::string &reason)
    {
        ondisconnect(this, false, code, reason);
    }
};

} // namespace talvenet::testing
