/*
 * Runs a real user agent against a socket and a clock that the test controls, and supplies helpers
 * that read SIP text and write the server's side. A test calls startAndConnect, reads what was
 * sent, builds a response from it with responseTo or okTo and hands it to deliver. The agent's
 * reactions end up in the socket's sent list and in the recorded events and causes. Time passes
 * only when a test advances the clock.
 */
#pragma once

#include "talvenet/event_manager/events.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/settings.h"
#include "talvenet/transports/socket_interface.h"
#include "talvenet/ua.h"

#include "support/talvenet/manual_timer_service.h"
#include "support/talvenet/scripted_socket.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvenet::testing {

// Without the uuid: prefix, as it appears on the wire; the constructor adds the prefix to the
// setting.
inline const char *const kInstanceId = "0b2a4c3e-8f1d-4a5b-9c6d-7e8f9a0b1c2d";

// The header line "Name: value" of a message text, or "" when absent.
inline std::string lineOf(const std::string &text, const std::string &name)
{
    // The leading CRLF ties the match to the start of a line, so the request line is never found
    // and "To" does not match inside another name. Case counts, and the first match wins.
    const auto start = text.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return {};
    const auto end = text.find("\r\n", start + 2);
    return text.substr(start + 2, end - start - 2);
}

inline std::string valueOf(const std::string &text, const std::string &name)
{
    const std::string line = lineOf(text, name);
    // Skips the name and ": ": for "CSeq: 1 REGISTER" that is 4 + 2 characters, leaving "1
    // REGISTER".
    return line.empty() ? line : line.substr(name.size() + 2);
}

inline std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find("\r\n"));
}

// A user agent over a scripted socket and a manual clock, with every public event recorded.
struct UaFixture
{
    ManualTimerService clock;
    // Not owned: the user agent takes the socket over, so this must not be used once ua is gone.
    ScriptedSocket *socket = nullptr;
    std::unique_ptr<UA> ua;
    std::vector<std::string> events;
    // The connecting and connected events add nothing here, so an index into events does not fit
    // this list.
    std::vector<ErrorCause> causes; // of the events that carry one, in order
    std::map<std::string, ErrorCause> lastCause;
    Listener listener;

    // `adjust` changes the settings before the user agent is made.
    explicit UaFixture(bool registerOnConnect = true, int expires = 60,
                       const std::function<void(Settings &)> &adjust = {})
    {
        Grammar::setOutputSink([](std::string_view) {});
        Settings settings;
        settings.uri = URI("sip", "1001", "pbx.example.com");
        settings.password = "pw-1001";
        settings.transport_type = TransportType::WS;
        settings.instance_id = std::string("uuid:") + kInstanceId;
        settings.register_expires = std::chrono::seconds(expires);
        settings.register_ = registerOnConnect;
        if (adjust)
            adjust(settings);
        auto scripted = std::make_unique<ScriptedSocket>();
        // Taken before the move below, which leaves the unique_ptr empty.
        socket = scripted.get();
        settings.sockets.push_back(std::move(scripted));
        if (adjust)
            adjust(settings);
        ua = std::make_unique<UA>(settings);
        ua->on<EventRegistered>(listener, [this](const EventRegistered &e) {
            events.push_back("registered");
            causes.push_back(e.cause);
            lastCause["registered"] = e.cause;
        });
        ua->on<EventUnregister>(listener, [this](const EventUnregister &e) {
            events.push_back("unregister");
            causes.push_back(e.cause);
            lastCause["unregister"] = e.cause;
        });
        ua->on<EventRegistrationFailed>(listener, [this](const EventRegistrationFailed &e) {
            events.push_back("registrationFailed");
            causes.push_back(e.cause);
            lastCause["registrationFailed"] = e.cause;
        });
        ua->on<EventSocketConnecting>(listener,
                                      [this](const auto &) { events.push_back("connecting"); });
        ua->on<EventSocketConnected>(listener,
                                     [this](const auto &) { events.push_back("connected"); });
        ua->on<EventSocketDisconnected>(listener, [this](const EventSocketDisconnected &e) {
            events.push_back("disconnected");
            causes.push_back(e.cause);
            lastCause["disconnected"] = e.cause;
        });
    }
    ~UaFixture()
    {
        // The handlers write into members declared after ua, which would be destroyed before it.
        // Ending the agent here lets its last events still find them.
        ua.reset();
        Grammar::setOutputSink(nullptr);
    }

    void startAndConnect()
    {
        ua->start();
        socket->open();
    }

    void deliver(const std::string &text) { socket->ondata(SocketData{text, false}); }

    std::string lastSent() const { return socket->sent.empty() ? "" : socket->sent.back(); }

    // A response to a sent request, its headers copied as a server would.
    static std::string responseTo(const std::string &request, int code, const std::string &reason,
                                  const std::string &extra = "")
    {
        std::string text = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
        text += lineOf(request, "Via") + "\r\n";
        text += lineOf(request, "From") + "\r\n";
        // The server adds its tag to final answers: 401 gets ;tag=srv1, 100 does not. The
        // request's To must not have a tag yet.
        text += lineOf(request, "To") + (code > 100 ? ";tag=srv1" : "") + "\r\n";
        text += lineOf(request, "Call-ID") + "\r\n";
        text += lineOf(request, "CSeq") + "\r\n";
        text += extra;
        text += "Content-Length: 0\r\n\r\n";
        return text;
    }

    // The Contact of the last REGISTER as the registrar echoes it back, with a granted expiry.
    std::string okTo(const std::string &request, const std::string &expiresParam = "60")
    {
        std::string contact = valueOf(request, "Contact");
        // Cuts the header parameters off, the requested expiry among them, so the granted one
        // added below is the only expires.
        contact = contact.substr(0, contact.find(";+sip.ice"));
        return responseTo(request, 200, "OK",
                          "Contact: " + contact + ";expires=" + expiresParam + "\r\n");
    }
};

} // namespace talvenet::testing
