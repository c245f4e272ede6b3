#pragma once

#include "talvenet/event_manager/event_manager.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/socket_transport.h"

#include "support/talvenet/scripted_socket.h"

#include <memory>
#include <string>
#include <vector>

namespace talvenet::testing {

// A transport over one ScriptedSocket, connected and already open; `socket` is set to the socket
// the transport owns, so the test can play the network side.
inline std::unique_ptr<SocketTransport> openScriptedTransport(ScriptedSocket *&socket)
{
    std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets;
    sockets.push_back(std::make_unique<ScriptedSocket>());
    socket = static_cast<ScriptedSocket *>(sockets.front().get());
    auto transport = std::make_unique<SocketTransport>(std::move(sockets));
    transport->connect();
    socket->open();
    return transport;
}

// Writes how a request's transaction ended ("response 200", "timeout", "transport error") into
// a list, in the order the events arrive.
struct TransactionOutcomes
{
    Listener onResponse, onTimeout, onTransportError;

    void record(EventManager &handlers, std::vector<std::string> &events)
    {
        handlers.on<EventOnReceiveResponse>(onResponse, [&events](const auto &e) {
            events.push_back("response " + std::to_string(*e.response->status_code));
        });
        handlers.on<EventOnRequestTimeout>(
            onTimeout, [&events](const auto &) { events.push_back("timeout"); });
        handlers.on<EventOnTransportError>(
            onTransportError, [&events](const auto &) { events.push_back("transport error"); });
    }
};

} // namespace talvenet::testing
