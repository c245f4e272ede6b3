#pragma once

#include "features/phone/phone_engine.h"
#include "features/phone/phone_media_setup.h"
#include "features/phone/video_call_engine.h"
#include "talvenet/helper/talvenet_helper.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvestra {

class SecureKeyValueStorage;
class SipVideoSessions;

// The phone engine over the SIP stack's helper facade: one user agent per start, registered
// over the pinned secure WebSocket; the stack's call, registration and transport reports become
// engine events, in the stack's order. Video inside its calls goes to its SipVideoSessions.
class TalvenetPhoneEngine final :
    public PhoneEngine,
    public VideoCallEngine,
    private talvenet::TalvenetHelperListener
{
    Q_OBJECT
public:
    // The domain of every SIP URI the engine builds (request URIs, From, To, Contact, Refer-To).
    static constexpr const char *kSipDomain = "sip.halvestra";
    static constexpr const char *kUserAgent = "Halvestra Employee Mobile";
    static constexpr int kRegisterExpires = 60;

    TalvenetPhoneEngine(std::shared_ptr<SecureKeyValueStorage> storage, PhoneMediaSetup media,
                        QObject *parent = nullptr);
    ~TalvenetPhoneEngine() override;

    bool isRegistered() const override;
    QCoro::Task<void> start(PhoneCredentials credentials, std::optional<QString> displayName,
                            std::optional<QSslConfiguration> socketTls) override;
    void updateCredentials(const PhoneCredentials &credentials) override;
    void stop() override;

    QCoro::Task<bool> dial(QString number, DialOptions options = {}) override;
    void answer(const QString &callId) override;
    void terminate(const QString &callId, TerminateOptions options = {}) override;
    bool hold(const QString &callId, Callback onHeld = {}) override;
    bool unhold(const QString &callId) override;
    bool isLocallyHeld(const QString &callId) const override;
    void setMuted(const QString &callId, bool muted) override;
    void setSpeaker(bool on) override;
    // The devices of the calls that start from now on; an empty id is the system default.
    void useAudioInput(const QString &deviceId);
    void useAudioOutput(const QString &deviceId);
    void sendDtmf(const QString &callId, const QString &digits) override;
    void transfer(const QString &callId, Callback onAccepted, Callback onFailed,
                  const QString &target, TransferOptions options = {}) override;
    std::optional<QString> sipCallId(const QString &callId) const override;
    std::optional<QString> currentCallId() const override;

    // Video.
    VideoEvents &videoEvents() override;
    // True while the credentials carry no ICE servers (inside the company network).
    bool onCompanyNetwork() const override { return m_onCompanyNetwork; }
    QCoro::Task<VideoStartResult> requestVideo(QString callId) override;
    QCoro::Task<VideoStartResult> acceptVideo(QString callId) override;
    QCoro::Task<void> endVideo(QString callId) override;
    std::optional<VideoStreams> streams(const QString &callId) const override;
    void sendSignal(const QString &callId, const VideoSignal &signal) override;
    QCoro::Task<void> switchCamera(QString callId) override;
    void setCameraOn(const QString &callId, bool on) override;
    SipVideoSessions *videoCalls() const { return m_videoCalls.get(); }

    // The settings of the last start; none before the first.
    const std::optional<talvenet::UaSettings> &uaSettings() const { return m_uaSettings; }
    // The running facade; null while stopped.
    talvenet::TalvenetHelper *sipHelper() const { return m_sipHelper.get(); }

private:
    struct ReferOutcome;
    struct KnownCall
    {
        QString id;
        std::shared_ptr<talvenet::Call> call;
        // Keeps the silent leg's handlers on the session for as long as the call is known.
        talvenet::Listener listener;
    };

    void callStateChanged(const std::shared_ptr<talvenet::Call> &call,
                          const talvenet::CallState &state) override;
    void registrationStateChanged(const talvenet::RegistrationState &state) override;
    void transportStateChanged(const talvenet::TransportState &state) override;
    void onNewMessage(const talvenet::SIPMessageRequest &message) override;
    void onNewReinvite(const talvenet::EventReInvite &event) override;

    std::shared_ptr<talvenet::Call> findCall(const QString &callId) const;
    void onCallInitiation(const QString &callId, const std::shared_ptr<talvenet::Call> &call);
    void forgetCall(const QString &callId);
    void changeMedia(const std::function<void(webrtc::MediaSettings &)> &change);
    static std::string sipUri(const QString &user);
    void retire(std::unique_ptr<talvenet::TalvenetHelper> helper);

    std::shared_ptr<SecureKeyValueStorage> m_storage;
    PhoneMediaSetup m_media;
    std::unique_ptr<webrtc::WebRtcEngine> m_webrtc;
    std::unique_ptr<talvenet::TalvenetHelper> m_sipHelper;
    // Stopped facades finish their un-REGISTER and hang-ups before they go.
    std::vector<std::unique_ptr<talvenet::TalvenetHelper>> m_retired;
    std::optional<talvenet::UaSettings> m_uaSettings;
    // In the order the stack reported them.
    std::vector<std::unique_ptr<KnownCall>> m_calls;
    std::unique_ptr<SipVideoSessions> m_videoCalls;
    std::vector<std::shared_ptr<ReferOutcome>> m_refers;
    std::optional<QString> m_instanceId;
    bool m_onCompanyNetwork = true;
    bool m_speakerOn = false;
    // Bumped by every stop: a start that resumes after a newer stop drops its user agent.
    int m_generation = 0;
};

} // namespace halvestra
