/*
 * Takes an incoming INVITE from its arrival to the wait for the ACK. init_incoming() checks the
 * body, creates the dialog, arms the timers, announces the session and sends 180. answer() later
 * chooses the media, builds the connection, exchanges descriptions and sends the 200, after which
 * one timer repeats that 200 and another gives up on the ACK. _status guards the order, and it is
 * read again after events and awaits because the session can end during them. Timer and reply
 * callbacks hold weak pointers and do nothing once the session is gone.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

#include <QVariantList>

#include <cmath>

namespace talvenet {

namespace {

// The gap between resends doubles from 500 up to the 4000 limit. The wait for the ACK is 64 times
// the first gap.
constexpr std::chrono::milliseconds kFirst2xxResend{500};
constexpr std::chrono::milliseconds kMax2xxResend{4000};
constexpr std::chrono::milliseconds kAckWait{32000};

// The media of an offer: which kinds it has at all, and which it offers to send and receive.
struct OfferedMedia
{
    // The plain flags need one section of that kind; the full ones need at least one that is
    // sendrecv.
    bool audio = false;
    bool fullAudio = false;
    bool video = false;
    bool fullVideo = false;
};

// Reads the parsed SDP. For an audio section without a direction and a recvonly video section,
// audio, fullAudio and video are true and fullVideo is false.
OfferedMedia offeredMedia(const QVariantMap &sdp)
{
    OfferedMedia out;
    QVariantList media;
    const QVariant value = sdp.value(QStringLiteral("media"));
    // A single section may be stored by itself rather than in a list, so it is wrapped to let the
    // loop handle both forms.
    if (value.typeId() == QMetaType::QVariantList)
        media = value.toList();
    else if (value.isValid())
        media.append(value);
    for (const QVariant &entry : std::as_const(media)) {
        const QVariantMap m = entry.toMap();
        const QString type = m.value(QStringLiteral("type")).toString();
        const QVariant direction = m.value(QStringLiteral("direction"));
        // SDP treats a missing direction as sendrecv.
        const bool full = !direction.isValid() || direction.toString() == QLatin1String("sendrecv");
        if (type == QLatin1String("audio")) {
            out.audio = true;
            // Kept once set, so a later one-way section does not undo an earlier sendrecv one.
            out.fullAudio = out.fullAudio || full;
        } else if (type == QLatin1String("video")) {
            out.video = true;
            out.fullVideo = out.fullVideo || full;
        }
    }
    return out;
}

// True only for an explicit boolean false. The type test is needed because toBool() also gives
// false for a missing value, which here must not count as a refusal.
bool isFalse(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

// Strips spaces and tabs at both ends; a text of nothing else becomes empty.
std::string trimmed(const std::string &text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

} // namespace

// A wrong body type or a failed dialog is answered here and the session is never announced.
// Otherwise the dialog and both timers are in place before initCallback and _newRTCSession() let
// other code act on the session.
void RTCSession::init_incoming(const std::shared_ptr<IncomingRequest> &request,
                               std::function<void(RTCSession &)> initCallback)
{
    logger().debug("init_incoming()");
    m_incomingRequest = request;
    const bool hasBody = request->body && !request->body->empty();
    if (hasBody && trimmed(request->getHeader("Content-Type").value_or("")) != "application/sdp") {
        replyToInvite(415);
        return;
    }
    _status = RtcSessionState::inviteReceived;
    from_tag = request->from_tag.value_or("");
    m_id = request->call_id.value_or("") + from_tag;
    _contact = _ua->contact().toString();

    // Stays empty when the header is absent or unusable, and then no expiry timer is armed. "60"
    // gives 60000 ms and "0.5" gives 500, while "0.0005" would be half a millisecond and is only
    // logged, as are negative numbers and text.
    std::optional<std::chrono::milliseconds> expires;
    if (const auto value = request->getHeader("Expires")) {
        bool ok = false;
        const double seconds = QString::fromStdString(trimmed(*value)).toDouble(&ok);
        const double ms = seconds * 1000;
        if (ok && ms >= 0 && std::floor(ms) == ms)
            expires = std::chrono::milliseconds(static_cast<std::int64_t>(ms));
        else
            logger().error("Invalid Expires header value: " + *value +
                           ", error not a whole number of milliseconds");
    }

    // The To tag is this side's part of the dialog identity, so it is set before the dialog is
    // made from the request.
    request->to_tag = newTag();
    if (!_createDialog(*request, DialogType::UAS, true)) {
        replyToInvite(500, "Missing Contact header field");
        return;
    }
    // An INVITE without a body leaves the offer to this side: it goes out in the 200 and the
    // peer's answer is due in the ACK.
    _lateSdp = !hasBody;
    _status = RtcSessionState::waitingForAnswer;

    // The timers are kept in the session itself, so a strong pointer in their callbacks would make
    // the session keep itself alive.
    std::weak_ptr<RTCSession> weak = weak_from_this();
    _timers.userNoAnswerTimer = setTimeout(
        [weak] {
            auto self = weak.lock();
            if (!self || self->isEnded())
                return;
            self->replyToInvite(408);
            self->_failed(Originator::local, nullptr, 408, "No Answer", "No Answer");
        },
        _ua->configuration().no_answer_timeout);
    if (expires) {
        _timers.expiresTimer = setTimeout(
            [weak] {
                auto self = weak.lock();
                // answer() does not cancel this timer itself; the state test turns it into a no-op
                // once the call is answered.
                if (!self || self->_status != RtcSessionState::waitingForAnswer)
                    return;
                self->replyToInvite(487);
                self->_failed(Originator::system, nullptr, 487, "Expires", "Timeout");
            },
            *expires);
    }

    m_direction = Direction::incoming;
    _remoteIdentity = request->from;
    if (initCallback)
        initCallback(*this);
    _newRTCSession();
    // A handler may already have ended the session, and a 180 must not follow a final response.
    if (_status == RtcSessionState::terminated)
        return;
    replyToInvite(180, std::nullopt, {"Contact: " + _contact});
    _progress(Originator::local, nullptr);
}

// Runs as a coroutine, so its exceptions reach the caller when the task is awaited. The options
// are taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<void> RTCSession::answer(RTCSessionOptions options)
{
    // Holds the session for the whole coroutine, including the time it is suspended.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    logger().debug("answer()");
    _rtcAnswerConstraints = options.rtcAnswerConstraints.value_or(QVariantMap{});
    if (options.rtcOfferConstraints)
        _rtcOfferConstraints = options.rtcOfferConstraints;
    if (options.data)
        data = *options.data;

    if (m_direction != Direction::incoming)
        throw NotSupportedError("\"answer\" not supported for outgoing RTCSession");
    if (_status != RtcSessionState::waitingForAnswer)
        throw InvalidStateError(stateName(_status));
    readSessionTimersExpires(options.sessionTimersExpires);

    // Set before the first suspension, so a second answer() during capture or negotiation is
    // refused with InvalidStateError.
    _status = RtcSessionState::answered;
    if (!_createDialog(*m_incomingRequest, DialogType::UAS)) {
        replyToInvite(500, "Error creating dialog");
        co_return;
    }
    // This timer's callback tests only isEnded(), so left running it could send 408 while the
    // answer is being prepared.
    _timers.userNoAnswerTimer.cancel();
    // No braced lists in coroutines: GCC 12 destroys their elements twice.
    std::vector<std::string> extraHeaders;
    extraHeaders.push_back("Contact: " + _contact);
    extraHeaders.insert(extraHeaders.end(), options.extraHeaders.begin(),
                        options.extraHeaders.end());

    const OfferedMedia offer = offeredMedia(m_incomingRequest->parseSDP());
    if (!_lateSdp && !offer.audio && !offer.video) {
        // Garbage, or a description without audio or video: the peer's offer is at fault, not
        // this side's capture (RFC 3261 section 13.3.1.3).
        replyToInvite(488);
        _failed(Originator::remote, nullptr, 488, sipErrorCause(488), "Not Acceptable Here");
        throw TypeError("the offer has no usable media");
    }
    QVariantMap mediaConstraints = options.mediaConstraints.value_or(QVariantMap{});
    const QString audioKey = QStringLiteral("audio");
    const QString videoKey = QStringLiteral("video");
    // With a ready-made stream only an explicit false removes tracks; a missing constraint leaves
    // them in place.
    if (options.mediaStream) {
        if (isFalse(mediaConstraints.value(audioKey)))
            options.mediaStream->removeAudioTracks();
        if (isFalse(mediaConstraints.value(videoKey)))
            options.mediaStream->removeVideoTracks();
    } else if (_lateSdp) {
        // No offer to follow: this side offers what was asked, by default an audio call. Forcing
        // the media the offer lacks would leave nothing to capture and fail every such call.
        if (!mediaConstraints.contains(audioKey))
            mediaConstraints.insert(audioKey, true);
        if (!mediaConstraints.contains(videoKey))
            mediaConstraints.insert(videoKey, false);
    } else {
        // What the caller left open follows the offer. With sendrecv audio and recvonly video,
        // audio becomes true and video false, but a caller who asked for video keeps it.
        if (!mediaConstraints.contains(audioKey))
            mediaConstraints.insert(audioKey, offer.fullAudio);
        if (!mediaConstraints.contains(videoKey))
            mediaConstraints.insert(videoKey, offer.fullVideo);
        // Overrides even an explicit request, since an answer cannot add a kind of media the offer
        // lacks.
        if (!offer.audio)
            mediaConstraints.insert(audioKey, false);
        if (!offer.video)
            mediaConstraints.insert(videoKey, false);
    }

    try {
        _createRTCConnection(options.pcConfig.value_or(defaultPcConfig()), options.rtcConstraints);
    } catch (const std::exception &error) {
        // No connection, no call: the caller hears why instead of a ringing that never ends.
        replyToInvite(500);
        _failed(Originator::local, nullptr, 500, "WebRTC Error", error.what());
        throw;
    }

    std::exception_ptr captureError;
    // Comes before the local description is created, so that the description can cover the local
    // tracks.
    if (!addLocalMedia(options, mediaConstraints, captureError)) {
        // The session may have ended during the capture. It then needs neither another reply nor
        // another failure report, only an exception for the caller.
        if (_status == RtcSessionState::terminated)
            throw InvalidStateError("terminated");
        replyToInvite(480);
        _failed(Originator::local, nullptr, 480, "User Denied Media Access",
                "User Denied Media Access");
        logger().error("emit \"getusermediafailed\" [error:" + describeException(captureError) +
                       "]");
        emit(EventGetUserMediaFailed());
        throw InvalidStateError("getUserMedia() failed");
    }
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");

    // Locals that live across a co_await stay at function scope: GCC 12 destroys those of inner
    // blocks twice.
    const std::shared_ptr<MediaSession> connection = _connection;
    SessionDescription remote{SdpType::offer, {}};
    if (!_lateSdp) {
        logger().debug("emit \"sdp\"");
        remote.sdp = _sdpOfferToWebRTC(m_incomingRequest->body).value_or(std::string());
        emit(EventSdp());
        try {
            // Awaits on the local copy, which keeps the media session alive even if _connection is
            // reset in the meantime.
            co_await connection->setRemoteDescription(remote);
        } catch (const std::exception &error) {
            // If the session ended during the await, this error is no longer reported as a failure
            // of the description: no 488 is sent and _failed() is not called.
            if (_status == RtcSessionState::terminated)
                throw InvalidStateError("terminated");
            replyToInvite(488);
            _failed(Originator::system, nullptr, 488, "WebRTC Error",
                    "SetRemoteDescription(offer) failed");
            logger().error(
                std::string("emit \"peerconnection:setremotedescriptionfailed\" [error:") +
                error.what() + "]");
            emit(EventSetRemoteDescriptionFailed());
            throw TypeError("peerconnection.setRemoteDescription() failed");
        }
        // Success of the await says nothing about the session, which may have ended while it was
        // suspended.
        if (_status == RtcSessionState::terminated)
            throw InvalidStateError("terminated");
    }

    _connecting();
    SessionDescription local;
    // The role depends on who makes the offer: this side after an INVITE without a body, otherwise
    // the peer. _rtcAnswerConstraints was filled at the top, so it can be dereferenced.
    try {
        // One co_await per statement: GCC 12 frees temporaries twice around a conditional one.
        if (_lateSdp)
            local = co_await _createLocalDescription(SdpType::offer,
                                                     _rtcOfferConstraints.value_or(QVariantMap{}));
        else
            local = co_await _createLocalDescription(SdpType::answer, *_rtcAnswerConstraints);
    } catch (const std::exception &) {
        if (_status == RtcSessionState::terminated)
            throw InvalidStateError("terminated");
        replyToInvite(500);
        // The caller got its 500: the session ends here rather than staying half-open.
        _failed(Originator::local, nullptr, 500, "WebRTC Error", "Can't create local SDP");
        throw TypeError("_createLocalDescription() failed");
    }
    if (_status == RtcSessionState::terminated)
        throw InvalidStateError("terminated");

    // An answer must have a section for each one in the offer, in the same order, so the removed
    // ones are put back. An offer made here has nothing to match.
    std::string body = local.sdp;
    if (!_lateSdp)
        body = restoreRejectedSections(local.sdp, m_removedSections);
    try {
        // Has to run before extraHeaders is copied below, so that anything it adds is in both the
        // first 200 and its resends.
        _handleSessionTimersInIncomingRequest(*m_incomingRequest, extraHeaders);
        ReplyOptions reply200;
        reply200.extraHeaders = extraHeaders;
        reply200.body = body;
        std::weak_ptr<RTCSession> weak = weak_from_this();
        // Body and headers are captured by value because the coroutine's locals may be gone by the
        // time this runs. The state is set first, since both timers act only in waitingForAck, and
        // _accepted() comes last, when they are already armed.
        reply200.onSuccess = [weak, body, extraHeaders] {
            auto session = weak.lock();
            if (!session || session->isEnded())
                return;
            session->_status = RtcSessionState::waitingForAck;
            session->_setInvite2xxTimer(session->m_incomingRequest, body, extraHeaders);
            session->_setACKTimer();
            session->_accepted();
        };
        reply200.onFailure = [weak] {
            if (auto session = weak.lock(); session && !session->isEnded())
                session->_failed(Originator::system, nullptr, 500, "Connection Error",
                                 "Transport Error");
        };
        reply(*m_incomingRequest, 200, std::move(reply200));
    } catch (const std::exception &error) {
        if (_status != RtcSessionState::terminated)
            logger().error(std::string("Failed to answer(): ") + error.what());
    }
}

// Does nothing without a stored request. Standard exceptions from reply() are logged and not
// passed on, so callers can go straight on to _failed() and still end the session.
void RTCSession::replyToInvite(int code, const std::optional<std::string> &reason,
                               std::vector<std::string> extraHeaders,
                               std::optional<std::string> body)
{
    if (!m_incomingRequest)
        return;
    try {
        ReplyOptions options;
        options.reason = reason;
        options.extraHeaders = std::move(extraHeaders);
        options.body = std::move(body);
        reply(*m_incomingRequest, code, std::move(options));
    } catch (const std::exception &error) {
        logger().error("cannot answer the INVITE " + std::to_string(code) + ": " + error.what());
    }
}

// Repeats the 200 until the session leaves waitingForAck. Counted from the first 200, resends fall
// at 500, 1500, 3500, 7500 and 11500 ms, then every 4000.
void RTCSession::_setInvite2xxTimer(std::shared_ptr<IncomingRequest> request, std::string sdp,
                                    std::vector<std::string> extraHeaders)
{
    // A retransmission is the same 200 again: peers match it byte for byte.
    struct Resend
    {
        std::weak_ptr<RTCSession> session;
        std::shared_ptr<IncomingRequest> request;
        std::string sdp;
        std::vector<std::string> extraHeaders;
        std::chrono::milliseconds interval;

        void arm()
        {
            auto self = session.lock();
            if (!self)
                return;
            self->_timers.invite2xxTimer = setTimeout(
                [next = *this]() mutable {
                    auto owner = next.session.lock();
                    // An ACK or the end of the session changes the state, which stops the chain
                    // even if nobody cancels the timer.
                    if (!owner || owner->_status != RtcSessionState::waitingForAck)
                        return;
                    try {
                        ReplyOptions options;
                        options.extraHeaders = next.extraHeaders;
                        options.body = next.sdp;
                        reply(*next.request, 200, std::move(options));
                    } catch (const std::exception &error) {
                        // A failed resend does not break the chain: the next one is still armed,
                        // and the ACK timer limits the whole wait.
                        logger().debug(std::string("2xx not sent again: ") + error.what());
                    }
                    next.interval = std::min(next.interval * 2, kMax2xxResend);
                    next.arm();
                },
                interval);
        }
    };
    Resend{weak_from_this(), std::move(request), std::move(sdp), std::move(extraHeaders),
           kFirst2xxResend}
        .arm();
}

// Ends a call whose 200 was never acknowledged. The 200 has already accepted the INVITE, so an
// error response is no longer possible and the call is closed with a BYE.
void RTCSession::_setACKTimer()
{
    _timers.ackTimer = setTimeout(
        [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || self->_status != RtcSessionState::waitingForAck)
                return;
            logger().debug("no ACK received, terminating the session");
            // Stopped before the BYE so that no further 200 follows it.
            self->_timers.invite2xxTimer.cancel();
            try {
                self->sendRequest(SipMethod::BYE);
            } catch (const std::exception &error) {
                logger().error(std::string("BYE not sent: ") + error.what());
            }
            // Reached even when the BYE could not be sent, so the session does not stay open.
            self->_ended(Originator::remote, nullptr,
                         ErrorCause{408, "No ACK", "no ACK received, terminating the session"});
        },
        kAckWait);
}

} // namespace talvenet
