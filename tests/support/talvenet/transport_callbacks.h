/*
 * Offers two ways to watch a transport's reports. TransportCallbacks is a complete listener that
 * turns each report into a call of a function the test supplies. TransportTap instead wraps the
 * listener already in place: it takes its position on construction, forwards everything and gives
 * the position back on destruction.
 */
#pragma once

#include "talvenet/socket_transport.h"

#include <functional>
#include <string>

namespace talvenet::testing {

// A transport listener whose four reports are plain callbacks the test sets (unset ones are
// ignored).
class TransportCallbacks final : public TransportListener
{
public:
    std::function<void(TalvenetSocketInterface *, int attempts)> onconnecting;
    std::function<void(SocketTransport *)> onconnect;
    std::function<void(TalvenetSocketInterface *, const ErrorCause &)> ondisconnect;
    std::function<void(SocketTransport *, const std::string &)> ondata;

    void onTransportConnecting(TalvenetSocketInterface *socket, int attempts) override
    {
        // Calling an empty std::function throws, so each report checks its callback first.
        if (onconnecting)
            onconnecting(socket, attempts);
    }
    void onTransportConnect(SocketTransport *transport) override
    {
        if (onconnect)
            onconnect(transport);
    }
    void onTransportDisconnect(TalvenetSocketInterface *socket, const ErrorCause &cause) override
    {
        if (ondisconnect)
            ondisconnect(socket, cause);
    }
    void onTransportData(SocketTransport *transport, const std::string &text) override
    {
        if (ondata)
            ondata(transport, text);
    }
};

// Sits between a transport and its listener: every report is passed on, and received data is
// shown to `tap` first.
class TransportTap final : public TransportListener
{
public:
    // The transport must already have a listener, because reports are forwarded to it without a
    // check, and tap must hold a function.
    TransportTap(SocketTransport &transport, std::function<void(const std::string &)> tap)
        : m_transport(transport)
        , m_inner(transport.listener())
        , m_tap(std::move(tap))
    {
        // Has to follow the initializers: they read the current listener, and after this call they
        // would get the tap itself, which would then forward to itself without end.
        transport.setListener(this);
    }
    // Restores the listener saved at construction, so the transport must outlive the tap, and
    // nested taps must be destroyed in reverse order of creation.
    ~TransportTap() { m_transport.setListener(m_inner); }
    // A copy would put the old listener back when destroyed, silently cutting off the original
    // tap.
    TransportTap(const TransportTap &) = delete;
    TransportTap &operator=(const TransportTap &) = delete;

    void onTransportConnecting(TalvenetSocketInterface *socket, int attempts) override
    {
        m_inner->onTransportConnecting(socket, attempts);
    }
    void onTransportConnect(SocketTransport *transport) override
    {
        m_inner->onTransportConnect(transport);
    }
    void onTransportDisconnect(TalvenetSocketInterface *socket, const ErrorCause &cause) override
    {
        m_inner->onTransportDisconnect(socket, cause);
    }
    void onTransportData(SocketTransport *transport, const std::string &text) override
    {
        // The tap sees the text before the listener can react to it, so whatever it records
        // precedes the effects of the message.
        m_tap(text);
        m_inner->onTransportData(transport, text);
    }

private:
    SocketTransport &m_transport;
    // Not owned; the saved listener has to stay alive as long as the tap forwards to it.
    TransportListener *m_inner;
    std::function<void(const std::string &)> m_tap;
};

} // namespace talvenet::testing
