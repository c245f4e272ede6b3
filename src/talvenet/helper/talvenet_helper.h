#pragma once

#include "talvenet/event_manager/event_manager.h"
#include "talvenet/helper/call.h"
#include "talvenet/helper/helper_states.h"
#include "talvenet/helper/ua_settings.h"
#include "talvenet/ordered_map.h"
#include "talvenet/settings.h"
#include "talvenet/timers.h"

#include <QCoroTask>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

struct EventCallRefer;
struct EventReInvite;
class MediaSessionFactory;
class UA;
struct RTCSessionOptions;

// What the owner of a helper hears: call, registration and transport states, received MESSAGEs
// and re-INVITEs.
class TalvenetHelperListener
{
public:
    virtual ~TalvenetHelperListener() = default;
    virtual void callStateChanged(const std::shared_ptr<Call> &call, const CallState &state) = 0;
    virtual void registrationStateChanged(const RegistrationState &state) = 0;
    virtual void transportStateChanged(const TransportState &state) = 0;
    virtual void onNewMessage(const SIPMessageRequest &message) = 0;
    virtual void onNewReinvite(const EventReInvite &event) = 0;
};

// The one surface of the SIP stack the phone uses: starts and stops a user agent from a plain
// settings record, registers, places calls with a fixed set of options, keeps one Call per live
// session and reports through its listeners. Emits nothing of its own.
class TalvenetHelper final : public EventManager
{
public:
    TalvenetHelper();
    ~TalvenetHelper() override;
    TalvenetHelper(const TalvenetHelper &) = delete;
    TalvenetHelper &operator=(const TalvenetHelper &) = delete;

    // Listeners are not owned and are called in the order they were added.
    void addTalvenetHelperListener(TalvenetHelperListener *listener);
    void removeTalvenetHelperListener(TalvenetHelperListener *listener);

    // The media engine of the calls of every user agent started from now on.
    void setMediaSessionFactory(std::shared_ptr<MediaSessionFactory> factory);

    // Completes once the user agent has been started (not connected). A missing transport type
    // or an unusable WebSocket URL fails it; a configuration the user agent refuses is logged
    // and the start completes without a user agent.
    QCoro::Task<void> start(UaSettings uaSettings);
    QCoro::Task<void> stop();
    void register_();
    bool registered() const;
    bool setUAParam(std::string_view parameter, const std::string &value);

    // False, logged, while the transport is not connected; true once the call is placed.
    QCoro::Task<bool> call(std::string target, bool voiceOnly = false,
                           std::optional<QVariantMap> customOptions = std::nullopt);
    RTCSessionOptions buildCallOptions(bool voiceOnly = false);

    UA *ua() const { return m_ua.get(); }
    const Settings &settings() const { return m_settings; }
    const std::optional<UaSettings> &uaSettings() const { return m_uaSettings; }
    const OrderedMap<std::shared_ptr<Call>> &calls() const { return m_calls; }
    const RegistrationState &registerState() const { return m_registerState; }

private:
    RTCSessionOptions _options(bool voiceOnly);
    std::shared_ptr<EventManager> sessionHandlers();
    void wireUserAgent();
    void onNewSession(const std::shared_ptr<RTCSession> &session);
    void onNewMessage(const std::shared_ptr<IncomingRequest> &request, Message *message);
    void onRefer(const EventCallRefer &event);
    void notifyCall(const std::shared_ptr<RTCSession> &session, CallState state);
    void setRegistration(RegistrationStateEnum state);
    void notifyTransport(TransportStateEnum state);
    std::vector<TalvenetHelperListener *> listenersSnapshot() const { return m_listeners; }

    std::unique_ptr<UA> m_ua;
    // Stopped user agents finish their un-REGISTER and hang-ups before they go.
    std::vector<std::unique_ptr<UA>> m_stopped;
    Settings m_settings;
    std::optional<UaSettings> m_uaSettings;
    OrderedMap<std::shared_ptr<Call>> m_calls;
    RegistrationState m_registerState;
    std::vector<TalvenetHelperListener *> m_listeners;
    std::shared_ptr<MediaSessionFactory> m_mediaFactory;
    std::vector<Timer> m_streamDelays;
    Listener m_uaListener;
    Listener m_sessionListener;
};

} // namespace talvenet
