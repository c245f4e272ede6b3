#pragma once

#include "talvenet/dialog/dialog.h"
#include "talvenet/enums.h"
#include "talvenet/event_manager/error_cause.h"
#include "talvenet/event_manager/event_manager.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/request_sender.h"
#include "talvenet/rtc_session/dtmf.h"
#include "talvenet/rtc_session/media_session.h"
#include "talvenet/rtc_session/text_sections.h"
#include "talvenet/timers.h"

#include <QCoroTask>
#include <QVariantMap>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class GatheringWait;
struct InDialogOffer;
class IncomingRequest;
class IncomingResponse;
class OutgoingRequest;
class ReferNotifier;
class ReferSubscriber;
class UA;

enum class RtcSessionState {
    none,
    inviteSent,
    provisionalResponse,
    inviteReceived,
    waitingForAnswer,
    answered,
    waitingForAck,
    canceled,
    terminated,
    confirmed
};
// {"iceServers": []}: a connection without STUN or TURN servers.
QVariantMap defaultPcConfig();

// "confirmed"
std::string stateName(RtcSessionState state);
// "RtcSessionState.confirmed"
std::string toString(RtcSessionState state);

// The options of `connect` (an outgoing call) and `answer` (an incoming one). Absent values take
// the defaults of the operation.
struct RTCSessionOptions
{
    std::shared_ptr<EventManager> eventHandlers;
    std::vector<std::string> extraHeaders;
    std::optional<QVariantMap> mediaConstraints;
    std::shared_ptr<MediaStream> mediaStream;
    std::optional<QVariantMap> pcConfig;
    QVariantMap rtcConstraints;
    std::optional<QVariantMap> rtcOfferConstraints;
    std::optional<QVariantMap> rtcAnswerConstraints;
    std::optional<QVariantMap> data;
    QVariant sessionTimersExpires;
    // Outgoing only.
    bool anonymous = false;
    std::string to_display_name;
    std::optional<std::string> call_id;
    std::optional<std::string> from_uri;
    std::optional<std::string> from_display_name;
};

struct TerminateOptions
{
    std::optional<std::string> cause; // "Terminated" when absent
    std::vector<std::string> extraHeaders;
    std::optional<std::string> body;
    std::optional<int> status_code;
    std::optional<std::string> reason_phrase;
};

// The options of `hold`, `renegotiate` and the senders of in-dialog offers.
struct ReOfferOptions
{
    // Receives EventSucceeded and EventCallFailed of the request; a new one when absent.
    std::shared_ptr<EventManager> eventHandlers;
    std::vector<std::string> extraHeaders;
    // Send UPDATE instead of re-INVITE.
    bool useUpdate = false;
    std::optional<QVariantMap> rtcOfferConstraints;
    std::optional<QVariantMap> mediaConstraints;
    // Only its "sdpSemantics" is read.
    std::optional<QVariantMap> pcConfig;
    // The UPDATE carries an offer.
    bool sdpOffer = false;
    std::string sdpSemantics = "unified-plan";
};

using ResponseCallback = std::function<void(const std::shared_ptr<IncomingResponse> &)>;

// The dialog an attended transfer replaces.
struct ReplacesDialog
{
    std::string call_id;
    std::string to_tag;
    std::string from_tag;
};

// The options of `refer`.
struct ReferOptions
{
    std::vector<std::string> extraHeaders;
    // Added to the subscriber before its own bookkeeping, so they hear each outcome first.
    std::shared_ptr<EventManager> eventHandlers;
    std::optional<ReplacesDialog> replaces;
};

// The four one-shot SIP timers of a session.
struct SIPTimers
{
    Timer ackTimer;
    Timer expiresTimer;
    Timer invite2xxTimer;
    Timer userNoAnswerTimer;
};

// RFC 4028 session-timer state.
struct RFC4028Timers
{
    bool enabled = false;
    SipMethod refreshMethod = SipMethod::UPDATE;
    int defaultExpires = 90;
    std::optional<int> currentExpires;
    bool running = false;
    bool refresher = false;
    Timer timer;
};

// One INVITE session (one call) with the peer connection that carries its media. The user agent
// holds it from announcement until close; every step runs on the event loop.
class RTCSession final :
    public EventManager,
    public DialogOwner,
    public RequestSenderListener,
    public std::enable_shared_from_this<RTCSession>
{
public:
    explicit RTCSession(UA *ua);
    ~RTCSession() override;

    // Outgoing call: builds the INVITE, creates the peer connection, announces the session and
    // sends the offer. Throws InvalidStateError or TypeError before anything is sent.
    QCoro::Task<void> connect(std::string target, RTCSessionOptions options = {},
                              std::function<void(RTCSession &)> initCallback = {});
    // Incoming call: checks the INVITE, rings and announces the session.
    void init_incoming(const std::shared_ptr<IncomingRequest> &request,
                       std::function<void(RTCSession &)> initCallback = {});
    QCoro::Task<void> answer(RTCSessionOptions options = {});
    // Cancels, rejects or hangs up as the state requires. Throws InvalidStateError or TypeError
    // for a bad status code or an ended session, leaving the session untouched.
    void terminate(TerminateOptions options = {});

    void mute();
    void unmute();

    // New offers of this side inside the call; each returns false, sending nothing, when the
    // call is not established, the hold state would not change or another offer is under way.
    // `done` gets the 2xx once the answer was applied.
    bool hold(ReOfferOptions options = {}, ResponseCallback done = {});
    bool unhold();
    bool renegotiate(ReOfferOptions options = {}, ResponseCallback done = {});
    // The offer constraints of this side's later offers (hold, resume, refreshes, re-offers
    // without constraints of their own).
    void setOfferConstraints(QVariantMap constraints)
    {
        _rtcOfferConstraints = std::move(constraints);
    }

    // Queues DTMF tones (0-9, A-D, R, #, * and ',' for a 2 s pause) in the configured DTMF mode;
    // each is sent after the previous one's interval. Throws InvalidStateError outside an
    // established call and TypeError for other tones.
    void sendDTMF(const std::string &tones, DtmfOptions options = {});
    // The DTMF sender of the call's audio; null without one.
    MediaDtmfSender *dtmfSender() const;
    // Announce a tone sent here (no request) or received, and a received INFO of another kind.
    void newDTMF(std::shared_ptr<IncomingRequest> request, const std::string &tone, int duration);
    void newInfo(std::shared_ptr<IncomingRequest> request);

    // Asks the peer to call the target (a transfer), replacing another dialog when the options
    // name one. None outside an established call; throws TypeError "Invalid target: ..." for a
    // target that gives no SIP URI.
    std::shared_ptr<ReferSubscriber> refer(const std::string &target, ReferOptions options = {});
    const std::map<std::int64_t, std::shared_ptr<ReferSubscriber>> &referSubscribers() const
    {
        return _referSubscribers;
    }
    UA *userAgent() const { return _ua; }
    const std::string &contact() const { return _contact; }

    // Sends an in-dialog request of the confirmed dialog; throws without one.
    std::shared_ptr<OutgoingRequest> sendRequest(SipMethod method,
                                                 DialogRequestOptions options = {});

    // The request handler of the dialog and the user agent; `terminate` swaps it while it waits
    // for an ACK.
    void receiveRequest(const std::shared_ptr<IncomingRequest> &request) override;
    UserAgentInterface *ua() const override;

    // Reports of the request senders and dialogs of this session.
    void onRequestTimeout() override;
    void onTransportError() override;
    void onDialogError();

    // The user agent is going away: the session closes without sending anything.
    void detachFromUserAgent();

    // Removes the m=text sections webrtc cannot take from an offer (their places are kept for
    // the answer, which gives them back with port 0).
    std::optional<std::string> _sdpOfferToWebRTC(const std::optional<std::string> &sdp);

    const std::optional<std::string> &id() const { return m_id; }
    RtcSessionState status() const { return _status; }
    std::optional<Direction> direction() const { return m_direction; }
    const std::shared_ptr<NameAddrHeader> &remoteIdentity() const { return _remoteIdentity; }
    bool isEnded() const
    {
        return _status == RtcSessionState::canceled || _status == RtcSessionState::terminated;
    }
    bool isEstablished() const { return _isConfirmed; }
    bool isMuted() const { return _audioMuted; }
    bool isOnHold(bool local) const { return local ? _localHold : _remoteHold; }
    const std::shared_ptr<MediaSession> &connection() const { return _connection; }
    const std::shared_ptr<MediaStream> &localMediaStream() const { return _localMediaStream; }
    Dialog *dialog() const { return _dialog.get(); }
    std::size_t earlyDialogCount() const { return _earlyDialogs.size(); }
    const std::shared_ptr<OutgoingRequest> &outgoingRequest() const { return m_outgoingRequest; }
    const std::shared_ptr<IncomingRequest> &incomingRequest() const { return m_incomingRequest; }
    // The established call this incoming one takes the place of (its INVITE named that call's
    // dialog in a Replaces header); none otherwise or once that call is gone.
    std::shared_ptr<RTCSession> replacedSession() const { return m_replaced.lock(); }

    std::string from_tag;
    std::string to_tag;
    QVariantMap data;
    // Awaited after a peer's in-dialog offer was applied, before the answer is made.
    std::function<QCoro::Task<void>(MediaSession &)> inDialogOfferHook;

private:
    // Event steps.
    void _connecting();
    void _progress(Originator originator, std::shared_ptr<IncomingResponse> response,
                   std::optional<int> statusCode = std::nullopt);
    void _accepted(std::shared_ptr<IncomingResponse> response = nullptr);
    void _confirmed();
    void _newRTCSession();
    void emitStream(Originator originator, std::shared_ptr<MediaStream> stream);

    // Peer connection and descriptions.
    void _createRTCConnection(const QVariantMap &pcConfig, const QVariantMap &rtcConstraints);
    void onIceConnectionState(IceConnectionState state);
    void onIceDisconnectTimer();
    // Ends the call with this cause once the media has stopped, unless the peer's BYE comes
    // first.
    void endUnlessByeFollows(const char *cause, int code, const char *phrase);
    void _iceRestart();
    QCoro::Task<SessionDescription> _createLocalDescription(SdpType type, QVariantMap constraints);
    void gatheringReady();
    // Opens or takes the local media and sends it; false after the capture failed (reported).
    bool addLocalMedia(const RTCSessionOptions &options, const QVariantMap &mediaConstraints,
                       std::exception_ptr &captureError);

    // Local media status.
    void _setLocalMediaStatus();
    void _toggleMuteAudio(bool mute);
    void _toggleMuteVideo(bool mute);
    void _onmute();
    void _onunmute();

    // Outgoing call.
    QCoro::Task<void> _sendInitialRequest(QVariantMap mediaConstraints,
                                          QVariantMap rtcOfferConstraints,
                                          std::shared_ptr<MediaStream> stream);
    QCoro::Task<void> _receiveInviteResponse(std::shared_ptr<IncomingResponse> response);
    QCoro::Task<void> receiveFinalAnswer(std::shared_ptr<IncomingResponse> response);
    void receiveForked2xx(const std::shared_ptr<IncomingResponse> &response);
    bool _createDialog(IncomingMessage &message, DialogType type, bool early = false);
    void _acceptAndTerminate(const std::shared_ptr<IncomingResponse> &response,
                             std::optional<int> statusCode = std::nullopt,
                             const std::string &reason = {});

    // RequestSenderListener (the initial INVITE).
    void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) override;
    void onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend) override;

    // Incoming call.
    QCoro::Task<void> sendAnswer(RTCSessionOptions options);
    void replyToInvite(int code, const std::optional<std::string> &reason = std::nullopt,
                       std::vector<std::string> extraHeaders = {},
                       std::optional<std::string> body = std::nullopt);
    void _setInvite2xxTimer(std::shared_ptr<IncomingRequest> request, std::string sdp,
                            std::vector<std::string> extraHeaders);
    void _setACKTimer();
    void readSessionTimersExpires(const QVariant &value);

    // Session timers (RFC 4028).
    void _handleSessionTimersInIncomingRequest(IncomingRequest &request,
                                               std::vector<std::string> &extraHeaders);
    void _handleSessionTimersInIncomingResponse(IncomingResponse &response);
    void _runSessionTimer();
    void sendSessionRefresh();
    // "Session-Expires: 90;refresher=uac" of our in-dialog requests while the timer runs.
    std::optional<std::string> sessionExpiresHeader() const;

    // Offers of this side inside the call.
    bool _isReadyToReOffer() const;
    QCoro::Task<void> _sendReinvite(ReOfferOptions options);
    QCoro::Task<void> _sendUpdate(ReOfferOptions options);
    QCoro::Task<void> _sendVideoUpgradeReinvite(ReOfferOptions options);
    QCoro::Task<void> sendInDialogOffer(std::shared_ptr<InDialogOffer> offer);
    void onInDialogOfferAnswered(const std::shared_ptr<InDialogOffer> &offer,
                                 const std::shared_ptr<IncomingResponse> &response);
    QCoro::Task<void> applyInDialogAnswer(std::shared_ptr<InDialogOffer> offer,
                                          std::shared_ptr<IncomingResponse> response);
    void onInDialogOfferRefused(const std::shared_ptr<InDialogOffer> &offer,
                                const std::shared_ptr<IncomingResponse> &response);
    // Sends the offer again after `delay`, and waits as long again while another offer is
    // under way.
    void scheduleGlareRetry(const std::shared_ptr<InDialogOffer> &offer,
                            std::chrono::milliseconds delay);
    std::string _mangleOffer(const std::string &sdp);

    // Offers of the peer inside the call.
    QCoro::Task<void> _receiveReinvite(std::shared_ptr<IncomingRequest> request);
    QCoro::Task<void> _receiveUpdate(std::shared_ptr<IncomingRequest> request);
    void _receiveReplaces(const std::shared_ptr<IncomingRequest> &request);
    QCoro::Task<SessionDescription>
    _processInDialogSdpOffer(std::shared_ptr<IncomingRequest> request);
    void upgradeToVideoForOffer();
    void answerReinvite(const std::shared_ptr<IncomingRequest> &request, std::string sdp);
    void emitReinvite(const std::shared_ptr<IncomingRequest> &request, std::string answerSdp);
    void _onhold(Originator originator);
    void _onunhold();

    // In-dialog requests.
    void _receiveRequest(const std::shared_ptr<IncomingRequest> &request);
    void receiveCancel(const std::shared_ptr<IncomingRequest> &request);
    QCoro::Task<void> receiveAck(std::shared_ptr<IncomingRequest> request);
    void receiveBye(const std::shared_ptr<IncomingRequest> &request);
    void answerNotImplemented(const std::shared_ptr<IncomingRequest> &request);
    void receiveInfo(const std::shared_ptr<IncomingRequest> &request);
    void _receiveRefer(const std::shared_ptr<IncomingRequest> &request);
    void _receiveNotify(const std::shared_ptr<IncomingRequest> &request);

    // DTMF queue.
    struct DtmfStep
    {
        char tone;
        DtmfOptions options;
        int sendInterval;
    };
    void runDtmfQueue();

    // Termination.
    void deferByeUntilAck(TerminateOptions options);
    void _ended(Originator originator, std::shared_ptr<IncomingRequest> request, ErrorCause cause);
    void _failed(Originator originator, std::shared_ptr<IncomingRequest> request,
                 std::optional<int> statusCode, const std::string &cause,
                 std::optional<std::string> reasonPhrase);
    void _close();
    // An ended session that still owes its peer a request is kept by the user agent (never by
    // itself, which would outlive the user agent); this lets go of it once nothing is owed.
    void releaseFromUserAgent();
    void sendCancelOnce();

    UA *_ua;
    std::optional<std::string> m_id;
    RtcSessionState _status = RtcSessionState::none;
    std::unique_ptr<Dialog> _dialog;
    std::map<std::string, std::unique_ptr<Dialog>> _earlyDialogs;
    std::string _contact;
    std::shared_ptr<MediaSession> _connection;
    std::shared_ptr<OutgoingRequest> m_outgoingRequest;
    std::shared_ptr<RequestSender> m_inviteSender;
    std::shared_ptr<IncomingRequest> m_incomingRequest;
    std::weak_ptr<RTCSession> m_replaced;
    bool _isCanceled = false;
    bool m_cancelSent = false;
    Timer m_finalAnswerWait; // after a CANCEL, how long a final answer is awaited
    std::optional<std::string> _cancelReason;
    bool _isConfirmed = false;
    bool _lateSdp = false;
    std::optional<QVariantMap> _rtcOfferConstraints;
    std::optional<QVariantMap> _rtcAnswerConstraints;
    std::shared_ptr<MediaStream> _localMediaStream;
    bool _ownsLocalStream = false;
    bool _webRtcIdle = true;
    Timer _iceDisconnectTimer;
    Timer m_mediaLostGrace;
    bool _iceRestarting = false;
    SIPTimers _timers;
    std::optional<Direction> m_direction;
    std::shared_ptr<NameAddrHeader> _remoteIdentity;
    bool _audioMuted = false;
    bool _videoMuted = false;
    bool _localHold = false;
    bool _remoteHold = false;
    RFC4028Timers _sessionTimers;
    std::optional<IceGatheringState> _iceGatheringState;
    std::function<void(const std::shared_ptr<IncomingRequest> &)> m_requestHandler;

    // The wait for candidates of the description being made, if any.
    std::shared_ptr<GatheringWait> m_gatheringWait;
    // The m=text sections of the offer being answered, given back rejected in the answer.
    std::vector<RemovedMediaSection> m_removedSections;
    // The kept dialog and transaction watch of a BYE that waits for the ACK.
    std::unique_ptr<Dialog> m_dialogAwaitingAck;
    Listener m_inviteTransactionWatch;
    bool m_deferredByeSent = false;
    // A re-INVITE or UPDATE of ours waiting to be sent again after glare (491).
    Timer m_glareRetry;
    // An in-dialog offer of ours is being made and not sent yet: a peer's offer now crosses it.
    bool m_makingOffer = false;
    // Tones waiting to be sent, and the wait after the last one sent (or the pause).
    std::deque<DtmfStep> _dtmfQueue;
    Timer m_dtmfWait;
    // The subscriptions of the REFERs this side sent, by their CSeq number.
    std::map<std::int64_t, std::shared_ptr<ReferSubscriber>> _referSubscribers;
    Listener m_referListener;
};

} // namespace talvenet
