/*
 * Keeps a call alive with SIP session timers. The two handlers settle the interval and which side
 * refreshes, store both in _sessionTimers, and restart the single timer through _runSessionTimer.
 * That timer either sends a refresh at half the interval or ends the call a little after the
 * interval has run out. The header builder reads the same state, so it has nothing to report until
 * a timer has been started.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/session_task.h"

namespace talvenet {

namespace {

// In seconds. An offered interval below this gives way to defaultExpires: 59 is replaced, 60 is
// kept.
constexpr int kMinimumInterval = 60;

} // namespace

void RTCSession::_handleSessionTimersInIncomingRequest(IncomingRequest &request,
                                                       std::vector<std::string> &extraHeaders)
{
    if (!_sessionTimers.enabled)
        return;
    std::string refresher = "uas";
    if (request.session_expires && *request.session_expires >= kMinimumInterval) {
        _sessionTimers.currentExpires = int(*request.session_expires);
        refresher = request.session_expires_refresher.value_or("uas");
    } else {
        _sessionTimers.currentExpires = _sessionTimers.defaultExpires;
    }
    extraHeaders.push_back("Session-Expires: " + std::to_string(*_sessionTimers.currentExpires) +
                           ";refresher=" + refresher);
    // This side answers the request, so it is the UAS and "uas" makes it the refresher. The
    // response handler tests for "uac" because there this side sent the request.
    _sessionTimers.refresher = refresher == "uas";
    _runSessionTimer();
}

void RTCSession::_handleSessionTimersInIncomingResponse(IncomingResponse &response)
{
    if (!_sessionTimers.enabled)
        return;
    std::string refresher = "uac";
    if (response.session_expires && *response.session_expires >= kMinimumInterval) {
        _sessionTimers.currentExpires = int(*response.session_expires);
        refresher = response.session_expires_refresher.value_or("uac");
    } else {
        _sessionTimers.currentExpires = _sessionTimers.defaultExpires;
    }
    _sessionTimers.refresher = refresher == "uac";
    _runSessionTimer();
}

void RTCSession::_runSessionTimer()
{
    const int expires = _sessionTimers.currentExpires.value_or(_sessionTimers.defaultExpires);
    _sessionTimers.running = true;
    // Cancelling first means a rerun moves the deadline; an older timeout left running would end a
    // call that has just been refreshed.
    _sessionTimers.timer.cancel();
    // The callbacks hold only a weak pointer, so a pending timer does not keep the session alive.
    std::weak_ptr<RTCSession> weak = weak_from_this();
    if (_sessionTimers.refresher) {
        // Half the interval in milliseconds: 90 s gives 90 * 500 = 45000 ms, which leaves time for
        // another try before the peer's limit.
        const std::chrono::milliseconds period(std::int64_t(expires) * 500);
        _sessionTimers.timer = setInterval(
            [weak, expires, period] {
                auto self = weak.lock();
                if (!self || self->_status == RtcSessionState::terminated)
                    return;
                logger().debug("runSessionTimer() | sending session refresh request with expires=" +
                               std::to_string(expires) +
                               ", delayMs=" + std::to_string(period.count()));
                self->sendSessionRefresh();
            },
            period);
        return;
    }
    // The peer refreshes, so this is a one-shot deadline with 10% grace: 90 s gives 90 * 1100 =
    // 99000 ms. Handling a refresh in time restarts it.
    _sessionTimers.timer = setTimeout(
        [weak] {
            auto self = weak.lock();
            if (!self || self->_status == RtcSessionState::terminated)
                return;
            logger().error("runSessionTimer() | timer expired, terminating the session");
            try {
                self->terminate(
                    {"Request Timeout", {}, std::nullopt, 408, "Session Timer Expired"});
            } catch (const std::exception &error) {
                logger().error(std::string("session timer: ") + error.what());
            }
        },
        std::chrono::milliseconds(std::int64_t(expires) * 1100));
}

void RTCSession::sendSessionRefresh()
{
    // Nobody listens to a refresh: an error answer changes nothing, the next tick tries again.
    if (_sessionTimers.refreshMethod == SipMethod::UPDATE)
        startSessionTask(_sendUpdate({}));
    else
        startSessionTask(_sendReinvite({}));
}

std::optional<std::string> RTCSession::sessionExpiresHeader() const
{
    if (!_sessionTimers.running || !_sessionTimers.currentExpires)
        return std::nullopt;
    return "Session-Expires: " + std::to_string(*_sessionTimers.currentExpires) +
           ";refresher=" + (_sessionTimers.refresher ? "uac" : "uas");
}

} // namespace talvenet
