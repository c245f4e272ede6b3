/*
 * Sends tones one at a time from a queue and sorts incoming INFO requests into tones and other
 * content. sendDTMF() checks and limits its input, then queues one step per character.
 * runDtmfQueue() sends a step and arms m_dtmfWait, whose end calls it again, so that timer alone
 * spaces the tones. Received requests go from receiveInfo() to a DTMF or Info object, while
 * newDTMF() and newInfo() emit the matching events.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/ua.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace talvenet {

namespace {

// All times here are in milliseconds. With neither value given, tones start 100 + 500 = 600 apart.
constexpr int kDefaultDuration = 100;
constexpr int kDefaultInterToneGap = 500;
constexpr int kMinDuration = 70;
constexpr int kMaxDuration = 6000;
constexpr int kMinInterToneGap = 50;
constexpr std::chrono::milliseconds kPause{2000};

// The size test comes first because std::equal would otherwise read past a short text. The casts
// matter too: std::tolower is undefined for negative char values.
bool startsWithNoCase(const std::string &text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

// The state and tone checks throw before anything is queued, so a bad string sends none of its
// tones.
void RTCSession::sendDTMF(const std::string &tones, DtmfOptions options)
{
    logger().debug("sendDTMF() | tones: " + tones);
    const int duration = options.duration.value_or(kDefaultDuration);
    const int interToneGap = options.interToneGap.value_or(kDefaultInterToneGap);
    // Taken before the limits: the spacing follows what the caller asked for.
    const int sendInterval = options.sendInterval.value_or(duration + interToneGap);

    if (_status != RtcSessionState::confirmed && _status != RtcSessionState::waitingForAck)
        throw InvalidStateError(stateName(_status));
    static const std::regex validTones("^[0-9A-DR#*,]+$", std::regex::icase);
    if (!std::regex_search(tones, validTones))
        throw TypeError("Invalid tones: " + tones);

    // Out-of-range values are corrected, not refused. A duration of 20 is sent as 70, yet with the
    // default gap the spacing stays 20 + 500 = 520.
    if (duration < kMinDuration) {
        logger().debug("\"duration\" value is lower than the minimum allowed, setting it to 70 "
                       "milliseconds");
        options.duration = kMinDuration;
    } else if (duration > kMaxDuration) {
        logger().debug("\"duration\" value is greater than the maximum allowed, setting it to "
                       "6000 milliseconds");
        options.duration = kMaxDuration;
    } else {
        options.duration = duration;
    }
    if (interToneGap < kMinInterToneGap) {
        logger().debug("\"interToneGap\" value is lower than the minimum allowed, setting it to "
                       "50 milliseconds");
        options.interToneGap = kMinInterToneGap;
    } else {
        options.interToneGap = interToneGap;
    }

    // Lower-case a-d and r pass the check above; the single-tone check wants capitals.
    for (const char tone : tones)
        _dtmfQueue.push_back(
            DtmfStep{static_cast<char>(std::toupper(static_cast<unsigned char>(tone))), options,
                     sendInterval});
    // While a wait is active its end picks up the new steps, so they follow the tones already
    // queued.
    if (!m_dtmfWait.isActive())
        runDtmfQueue();
}

// Runs steps until one has to wait; the wait's end runs the next. A step that fails is logged
// and the queue goes on, so one bad tone never blocks the rest.
void RTCSession::runDtmfQueue()
{
    // Keeps the session alive in case the code run by a send drops the last other reference.
    const std::shared_ptr<RTCSession> self = shared_from_this();
    while (!_dtmfQueue.empty() && !m_dtmfWait.isActive()) {
        DtmfStep step = std::move(_dtmfQueue.front());
        _dtmfQueue.pop_front();
        // After the end of the session the remaining steps are popped and dropped without a timer.
        if (_status == RtcSessionState::terminated)
            continue;
        // A comma sends nothing and only waits. With the defaults, "1,2" sends 1 at 0 ms, reaches
        // the comma at 600 and sends 2 at 2600.
        std::chrono::milliseconds wait = kPause;
        if (step.tone != ',') {
            wait = std::chrono::milliseconds(step.sendInterval);
            try {
                auto dtmf = std::make_shared<DTMF>(*this, _ua->configuration().dtmf_mode);
                step.options.eventHandlers = std::make_shared<EventManager>();
                dtmf->send(std::string(1, step.tone), step.options);
            } catch (const std::exception &error) {
                logger().error(std::string("DTMF not sent: ") + error.what());
            }
        }
        // Tested again because the send may have ended the session.
        if (_status == RtcSessionState::terminated)
            continue;
        // Also armed after a failed send, so the next tone keeps its spacing.
        m_dtmfWait = setTimeout([this] { runDtmfQueue(); }, wait);
    }
}

// Null while there is no connection, so callers have to check.
MediaDtmfSender *RTCSession::dtmfSender() const
{
    return _connection ? _connection->dtmfSender() : nullptr;
}

void RTCSession::newDTMF(std::shared_ptr<IncomingRequest> request, const std::string &tone,
                         int duration)
{
    logger().debug("newDTMF()");
    emit(EventNewDTMF(std::move(request), tone, duration));
}

void RTCSession::newInfo(std::shared_ptr<IncomingRequest> request)
{
    logger().debug("newInfo()");
    emit(EventNewInfo(std::move(request)));
}

void RTCSession::receiveInfo(const std::shared_ptr<IncomingRequest> &request)
{
    const std::optional<std::string> contentType = request->getHeader("Content-Type");
    if (!contentType) {
        replyOrLog(*request, 415);
        return;
    }
    // Only the start is compared, so parameters may follow the type. Any other type goes to Info.
    if (startsWithNoCase(*contentType, "application/dtmf-relay")) {
        auto dtmf = std::make_shared<DTMF>(*this, DtmfMode::INFO);
        dtmf->init_incoming(request);
        return;
    }
    auto info = std::make_shared<Info>(*this);
    info->init_incoming(request);
}

} // namespace talvenet
