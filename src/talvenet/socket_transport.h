#pragma once

#include "talvenet/event_manager/error_cause.h"
#include "talvenet/timers.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace talvenet {

class TalvenetSocketInterface;
struct SocketData;

enum class TransportStatus { connecting, connected, disconnected };
std::string toString(TransportStatus status);

enum class SocketStatus { ready, error };
std::string toString(SocketStatus status);

// Bounds of the wait before a reconnection attempt.
struct RecoveryOptions
{
    std::chrono::seconds min_interval{2};
    std::chrono::seconds max_interval{30};
};

class SocketTransport;

// What the transport reports to its owner (the user agent), synchronously, on the event loop.
class TransportListener
{
public:
    // A connection attempt starts; the listener may disconnect the transport from here.
    virtual void onTransportConnecting(TalvenetSocketInterface *socket, int attempts) = 0;
    virtual void onTransportConnect(SocketTransport *transport) = 0;
    // The connection is gone: cause "disconnect" for a local close, "error" otherwise.
    virtual void onTransportDisconnect(TalvenetSocketInterface *socket,
                                       const ErrorCause &cause) = 0;
    // One received SIP message.
    virtual void onTransportData(SocketTransport *transport, const std::string &text) = 0;

protected:
    ~TransportListener() = default;
};

// The user agent's one connection to the SIP server: reports connection changes and received
// text to its listener and reconnects with a randomised exponential back-off until it is told to
// disconnect.
class SocketTransport
{
public:
    struct SocketInfo
    {
        std::unique_ptr<TalvenetSocketInterface> socket;
        int weight = 0;
        SocketStatus status = SocketStatus::ready;
    };

    // Takes the sockets over. Throws TypeError for an empty list.
    SocketTransport(std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets,
                    RecoveryOptions recovery = {});
    ~SocketTransport();
    SocketTransport(const SocketTransport &) = delete;
    SocketTransport &operator=(const SocketTransport &) = delete;

    // Not owned; nullptr silences the transport.
    void setListener(TransportListener *listener) { m_listener = listener; }
    TransportListener *listener() const { return m_listener; }

    void connect();
    void disconnect();
    // True when handed to a connected socket; a socket failure propagates to the caller.
    bool send(const std::string &message);

    TransportStatus status() const { return m_status; }
    TalvenetSocketInterface *socket() const { return m_socket; }
    std::string via_transport() const;
    int reconnectionAttempts() const { return m_attempts; }
    bool isRecoveryPending() const { return m_recoveryTimer.isActive(); }
    const std::vector<SocketInfo> &sockets() const { return m_sockets; }

    // The wait before reconnection attempt n (1-based) for a random r in [0, 1).
    static std::chrono::seconds backoff(int attempt, double r, const RecoveryOptions &options);

private:
    void chooseSocket();
    void onSocketConnect();
    void onSocketDisconnect(TalvenetSocketInterface *socket, int code, const std::string &reason);
    void onSocketData(const SocketData &data);
    void reconnect();

    TransportListener *m_listener = nullptr;
    std::vector<SocketInfo> m_sockets;
    TalvenetSocketInterface *m_socket = nullptr;
    RecoveryOptions m_recovery;
    TransportStatus m_status = TransportStatus::disconnected;
    int m_attempts = 0;
    bool m_closeRequested = false;
    Timer m_recoveryTimer;
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

} // namespace talvenet
