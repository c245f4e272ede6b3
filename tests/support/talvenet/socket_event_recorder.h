#pragma once

#include "talvenet/transports/socket_interface.h"

#include <cstddef>
#include <string>
#include <vector>

namespace talvenet::testing {

// Records what a socket reports to its transport, one line per event: "open",
// "close <error> <code> <reason>", "text <payload>" or "binary <payload>".
struct SocketEventRecorder
{
    std::vector<std::string> events;

    void attach(TalvenetSocketInterface &socket)
    {
        socket.onconnect = [this] { events.push_back("open"); };
        socket.ondisconnect = [this](TalvenetSocketInterface *, bool error, int code,
                                     const std::string &reason) {
            events.push_back("close " + std::to_string(error) + " " + std::to_string(code) + " " +
                             reason);
        };
        socket.ondata = [this](const SocketData &data) {
            events.push_back(std::string(data.binary ? "binary " : "text ") + data.payload);
        };
    }

    std::size_t closes() const
    {
        std::size_t n = 0;
        for (const auto &e : events)
            n += e.starts_with("close ");
        return n;
    }
};

} // namespace talvenet::testing
