#pragma once

#include "talvenet/incoming_message.h"
#include "talvenet/request_sender.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/client_transaction_listener.h"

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

// Writes how a request's transaction or request sender ended ("response 200", "timeout",
// "transport error", "authenticated") into a list, in the order the reports arrive.
class TransactionOutcomes final : public ClientTransactionListener, public RequestSenderListener
{
public:
    explicit TransactionOutcomes(std::vector<std::string> &events)
        : m_events(events)
    {}

    // The resends reported by a request sender.
    std::vector<std::shared_ptr<OutgoingRequest>> authenticated;

    void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) override
    {
        m_events.push_back("response " + std::to_string(*response->status_code));
    }
    void onRequestTimeout() override { m_events.push_back("timeout"); }
    void onTransportError() override { m_events.push_back("transport error"); }
    void onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend) override
    {
        m_events.push_back("authenticated");
        authenticated.push_back(resend);
    }

private:
    std::vector<std::string> &m_events;
};

} // namespace talvenet::testing
