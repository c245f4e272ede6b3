/*
 * Sets up a small SIP stack for the dialog tests, with a real SocketTransport and TransactionBag
 * above a scripted socket and a manual clock, and builds the message texts fed to it. A text from
 * requestText is parsed by the fixture against its user agent, and the stack under test then files
 * transactions and dialogs through that agent's callbacks. What the stack sends ends up in the
 * scripted socket, where sentCount and lastSent read it and headerLine picks out single lines.
 */
#pragma once

#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/transaction_bag.h"
#include "talvenet/transactions/transaction_base.h"
#include "talvenet/user_agent_interface.h"

#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/scripted_socket.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace talvenet::testing {

// A user agent that files transactions in a real bag, as the stack's user agent does.
class BagUserAgent final : public UserAgentInterface
{
public:
    BagUserAgent()
    {
        settings.uri = URI("sip", "alice", "pbx.example.com");
        // The sanity check tests depend on this exact prefix: they build Call-IDs that begin with
        // "abcde" or stop short of it.
        settings.call_id_prefix = "abcde";
        settings.via_host = "k3j4h5g6f7d8.invalid";
        settings.user_agent = "Halvestra test";
        settings.session_timers = false;
    }
    Configuration settings;
    Contact ownContact;
    // Not owned. It is null until the StackFixture constructor points it at its transport.
    SocketTransport *currentTransport = nullptr;
    TransactionBag bag;
    // Raw pointers without ownership, so a dialog has to be taken out through destroyDialog before
    // it goes away.
    std::vector<Dialog *> dialogs;
    int unregistrations = 0;

    const Configuration &configuration() const override { return settings; }
    const Contact &contact() const override { return ownContact; }
    UAStatus status() const override { return UAStatus::ready; }
    SocketTransport *transport() const override { return currentTransport; }
    void newTransaction(const std::shared_ptr<TransactionBase> &transaction) override
    {
        bag.addTransaction(transaction);
    }
    void destroyTransaction(TransactionBase *transaction) override
    {
        ++unregistrations;
        // The bag may hold the last reference, so the pointer must not be used after this call.
        bag.removeTransaction(transaction);
    }
    void newDialog(Dialog *dialog) override { dialogs.push_back(dialog); }
    void destroyDialog(Dialog *dialog) override { std::erase(dialogs, dialog); }
    // Accepts each setting but stores nothing, so the configuration stays as the constructor left
    // it.
    bool set(std::string_view, const std::string &) override { return true; }
};

// A connected transport over a scripted socket, a manual clock and the user agent above.
struct StackFixture
{
    // Members are destroyed in reverse order, so the transport goes first, then the user agent
    // with its bag, and the clock last.
    ManualTimerService clock;
    BagUserAgent ua;
    // Not owned: the transport holds the socket, so this pointer is valid only as long as the
    // transport lives.
    ScriptedSocket *socket = nullptr;
    std::unique_ptr<SocketTransport> transport;

    StackFixture()
    {
        std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets;
        sockets.push_back(std::make_unique<ScriptedSocket>());
        // Taken before the vector is moved into the transport, after which the socket can no
        // longer be reached through it.
        socket = static_cast<ScriptedSocket *>(sockets.front().get());
        transport = std::make_unique<SocketTransport>(std::move(sockets));
        transport->connect();
        socket->open();
        ua.currentTransport = transport.get();
    }

    // Parses a received request and marks the transport it came on.
    std::shared_ptr<IncomingRequest> request(const std::string &text)
    {
        // Null both when the text does not parse and when it is a response, since the cast accepts
        // requests only.
        auto message = std::dynamic_pointer_cast<IncomingRequest>(parseMessage(text, &ua));
        if (message)
            message->transport = transport.get();
        return message;
    }
    // Takes requests and responses alike and leaves the transport unmarked; the sanity check tests
    // hand it over as an argument.
    std::shared_ptr<IncomingMessage> message(const std::string &text)
    {
        return parseMessage(text, &ua);
    }

    std::size_t sentCount() const { return socket->sent.size(); }
    // Empty when nothing was sent, since back() must not be called on an empty list.
    std::string lastSent() const { return socket->sent.empty() ? "" : socket->sent.back(); }
};

// A request text with the usual headers; lines in `extra` go before Content-Length.
inline std::string requestText(const std::string &method, const std::string &branch,
                               const std::string &toTag = "", int cseq = 1,
                               const std::string &callId = "call-1@client",
                               const std::string &extra = "", const std::string &body = "")
{
    std::string text = method + " sip:alice@pbx.example.com SIP/2.0\r\n";
    text += "Via: SIP/2.0/WSS proxy.example;branch=" + branch + "\r\n";
    text += "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bKfar\r\n";
    text += "Max-Forwards: 70\r\n";
    // Without a tag the header ends after the URI, which makes the request one outside a dialog.
    text += "To: <sip:alice@pbx.example.com>" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\n";
    text += "From: \"Bob\" <sip:bob@pbx.example.com>;tag=bobtag\r\n";
    text += "Call-ID: " + callId + "\r\n";
    text += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    text += "Contact: <sip:bob@10.0.0.1:5060>\r\n";
    text += extra;
    // The length is counted from the body, so an unedited text is consistent: "hi" gives 2.
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

// The header line "Name: value" of a message text, or "" when absent.
inline std::string headerLine(const std::string &text, const std::string &name)
{
    // The leading CRLF ties the match to the start of a line, so the name is not found inside
    // another header. With repeated headers such as Via, the first one is returned.
    const auto start = text.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return {};
    // Starts behind the CRLF that opens the line, or it would find that one again. With start 10
    // and end 30, the line begins at 12 and has 18 characters.
    const auto end = text.find("\r\n", start + 2);
    return text.substr(start + 2, end - start - 2);
}

} // namespace talvenet::testing
