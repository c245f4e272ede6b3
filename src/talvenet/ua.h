#pragma once

#include "talvenet/enums.h"
#include "talvenet/event_manager/error_cause.h"
#include "talvenet/ordered_map.h"
#include "talvenet/settings.h"
#include "talvenet/socket_transport.h"
#include "talvenet/timers.h"
#include "talvenet/transactions/transaction_bag.h"
#include "talvenet/user_agent_interface.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace talvenet {

class IncomingRequest;
class IncomingResponse;
class MediaSessionFactory;
class Registrator;
class RTCSession;
struct RTCSessionOptions;
class TalvenetSocketInterface;
class UA;

// A received MESSAGE or OPTIONS while its listeners run.
class Applicant : public EventManager
{
public:
    explicit Applicant(UA *ua)
        : ua(ua)
    {}
    virtual void close();

    UA *ua;
    std::shared_ptr<IncomingRequest> request;
    // Set by a listener that has answered the request itself; no automatic 200 then.
    bool answered = false;
};

class Message final : public Applicant
{
public:
    using Applicant::Applicant;
    // Offers the request to the listeners, answers 200 unless they did, and closes.
    void init_incoming(const std::shared_ptr<IncomingRequest> &request);
    Direction direction = Direction::incoming;
};

class Options final : public Applicant
{
public:
    using Applicant::Applicant;
    void init_incoming(const std::shared_ptr<IncomingRequest> &request);
};

// The SIP user agent: owns the configuration, the transport, the registrator and the registries
// of transactions and dialogs, and dispatches every request that arrives on the transport.
class UA final : public UserAgentInterface, private TransportListener
{
public:
    // Loads the configuration (moving the caller's sockets into the transport). Throws
    // ConfigurationError for a missing or bad mandatory parameter.
    explicit UA(Settings &settings);
    ~UA() override;

    void start();
    void stop();
    void register_();
    bool isRegistered() const;
    bool isConnected() const;

    // UserAgentInterface
    const Configuration &configuration() const override { return m_configuration; }
    const Contact &contact() const override { return m_contact; }
    Contact &contact() { return m_contact; }
    UAStatus status() const override { return m_status; }
    SocketTransport *transport() const override { return m_transport.get(); }
    void newTransaction(const std::shared_ptr<TransactionBase> &transaction) override;
    void destroyTransaction(TransactionBase *transaction) override;
    void newDialog(Dialog *dialog) override;
    void destroyDialog(Dialog *dialog) override;
    bool set(std::string_view parameter, const std::string &value) override;

    // Starts a call to the target (a user, a number or a SIP URI) and returns its session.
    // Throws TypeError "Invalid target: ..." when the target gives no URI.
    std::shared_ptr<RTCSession> call(const std::string &target, const RTCSessionOptions &options);

    // The media engine of this user agent's calls; a call without one fails.
    void setMediaSessionFactory(std::shared_ptr<MediaSessionFactory> factory);
    MediaSessionFactory *mediaSessionFactory() const { return m_mediaSessionFactory.get(); }

    // Session registry: filed under the session id from announcement until close.
    void newRTCSession(const std::shared_ptr<RTCSession> &session);
    void destroyRTCSession(RTCSession *session);
    const OrderedMap<std::shared_ptr<RTCSession>> &sessions() const { return m_sessions; }
    // An ended session that still owes its peer a request (the CANCEL, or the ACK and BYE, of
    // an answer yet to come; a BYE after the ACK) is kept here until it lets go or this user
    // agent goes, instead of keeping itself alive.
    void keepEndedSession(const std::shared_ptr<RTCSession> &session);
    void releaseEndedSession(const RTCSession *session);
    std::size_t endedSessionCount() const { return m_endedSessions.size(); }
    // The session filed under Call-ID + From tag, else under Call-ID + To tag.
    std::shared_ptr<RTCSession> findSession(const std::string &callId, const std::string &fromTag,
                                            const std::string &toTag) const;

    // Target normalisation with the configured domain for a bare user.
    std::optional<URI> normalizeTarget(const std::string &target) const;

    // Applicant registry.
    void newMessage(Message *message, Originator originator,
                    const std::shared_ptr<IncomingRequest> &request);
    void newOptions(Options *options, const std::shared_ptr<IncomingRequest> &request);
    void destroyMessage(Applicant *applicant);

    // Registration reports of the registrator.
    void registered(const std::optional<int> &statusCode, const std::string &reasonPhrase);
    void unregistered(const std::optional<std::string> &cause, const std::optional<int> &statusCode,
                      const std::string &reasonPhrase);
    void registrationFailed(const std::optional<int> &statusCode, const std::string &reasonPhrase);

    void receiveRequest(const std::shared_ptr<IncomingRequest> &request);
    // The dialog filed under Call-ID, From tag and To tag, or with the two tags swapped.
    Dialog *findDialog(const std::string &callId, const std::string &fromTag,
                       const std::string &toTag) const;

    const std::optional<DynamicSettings> &dynamicSettings() const { return m_dynamicSettings; }
    Registrator &registrator() { return *m_registrator; }
    const TransactionBag &transactions() const { return m_transactions; }
    std::size_t applicantCount() const { return m_applicants.size(); }
    bool closeTimerPending() const { return m_closeTimer.isActive(); }

private:
    void loadConfig(Settings &settings);

    // TransportListener
    void onTransportConnecting(TalvenetSocketInterface *socket, int attempts) override;
    void onTransportConnect(SocketTransport *transport) override;
    void onTransportDisconnect(TalvenetSocketInterface *socket, const ErrorCause &cause) override;
    void onTransportData(SocketTransport *transport, const std::string &text) override;

    Configuration m_configuration;
    std::optional<DynamicSettings> m_dynamicSettings;
    OrderedMap<Dialog *> m_dialogs; // by the text of their id
    OrderedMap<std::shared_ptr<RTCSession>> m_sessions;
    std::vector<std::shared_ptr<RTCSession>> m_endedSessions;
    std::shared_ptr<MediaSessionFactory> m_mediaSessionFactory;
    std::set<Applicant *> m_applicants;
    std::unique_ptr<SocketTransport> m_transport;
    Contact m_contact;
    UAStatus m_status = UAStatus::init;
    TransactionBag m_transactions;
    Timer m_closeTimer;
    std::unique_ptr<Registrator> m_registrator;
    bool m_closing = false;
};

} // namespace talvenet
