/*
 * Table tests for three readings of call signalling: why a call ended, whether a cancel means that
 * another device answered, and whether an SDP offers video. The first combines the stack's cause,
 * whether the call had ended or failed, and an optional Reason header; the other two read raw
 * header and SDP text.
 */
#include "features/phone/call_end_reason.h"
#include "features/phone/sip_video_sessions.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// One row: the cause, whether the call ended (true) or failed (false), the Reason header if there
// was one, and the expected result.
struct EndCase
{
    std::optional<QString> cause;
    bool ended;
    std::optional<QString> reason;
    CallEndReason expected;
};

} // namespace

TEST(EndReasonFor, MapsTheStackCausesToCallEndReasons)
{
    const QString elsewhere = QStringLiteral("SIP;cause=200;text=\"Call completed elsewhere\"");
    // The header only matters for a failed call with the cause "Canceled": the same header leaves
    // "Terminated" normal and "Rejected" canceled. Causes match by exact case, so "busy" falls
    // through to failed, as unknown and missing causes do.
    const EndCase cases[] = {
        {QStringLiteral("Terminated"), true, std::nullopt, CallEndReason::normal},
        {QStringLiteral("Terminated"), false, elsewhere, CallEndReason::normal},
        {QStringLiteral("Canceled"), false, elsewhere, CallEndReason::answeredElsewhere},
        {QStringLiteral("Canceled"), true, elsewhere, CallEndReason::failed},
        {QStringLiteral("Canceled"), false, QStringLiteral("SIP;cause=487"),
         CallEndReason::canceled},
        {QStringLiteral("Canceled"), false, std::nullopt, CallEndReason::canceled},
        {QStringLiteral("Rejected"), false, elsewhere, CallEndReason::canceled},
        {QStringLiteral("Rejected"), true, std::nullopt, CallEndReason::failed},
        {QStringLiteral("Busy"), false, std::nullopt, CallEndReason::busy},
        {QStringLiteral("User Denied Media Access"), false, std::nullopt,
         CallEndReason::microphone},
        // A peer's unusable offer is a failed call, not this side's microphone.
        {QStringLiteral("Incompatible SDP"), false, std::nullopt, CallEndReason::failed},
        {QStringLiteral("RTP Timeout"), true, std::nullopt, CallEndReason::media},
        {QStringLiteral("WebRTC Error"), false, std::nullopt, CallEndReason::media},
        {QStringLiteral("Connection Error"), true, std::nullopt, CallEndReason::connection},
        {QStringLiteral("Request Timeout"), false, std::nullopt, CallEndReason::connection},
        {QStringLiteral("Not Found"), false, std::nullopt, CallEndReason::failed},
        {QStringLiteral("busy"), false, std::nullopt, CallEndReason::failed},
        {std::nullopt, true, std::nullopt, CallEndReason::failed},
    };
    for (const EndCase &c : cases) {
        // Names the row in a failure message, with a placeholder where the cause or the header is
        // absent.
        SCOPED_TRACE(c.cause.value_or(QStringLiteral("<none>")).toStdString() +
                     (c.ended ? " ended " : " failed ") +
                     c.reason.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(endReasonFor(c.cause, c.ended, c.reason), c.expected);
    }
}

TEST(AnsweredElsewhere, ReadsTheCancelReasonWhateverItsCaseAndSpacing)
{
    // Either cause 200 or the text alone is enough, provided the protocol is SIP. The cause is
    // compared as a whole, so 2000 does not pass for 200, and the same cause under Q.850 does not
    // count.
    const std::pair<const char *, bool> cases[] = {
        {"SIP;cause=200;text=\"Call completed elsewhere\"", true},
        {"SIP;cause=200", true},
        {"sip ; Cause = 200 ; text=\"x\"", true},
        {"SIP;text=\"Call Completed Elsewhere\"", true},
        {"SIP;cause=2000", false},
        {"SIP;cause=487;text=\"Request Terminated\"", false},
        {"Q.850;cause=200", false},
        {"cause=200", false},
        {"", false},
    };
    for (const auto &[reason, expected] : cases) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(answeredElsewhere(QString::fromUtf8(reason)), expected);
    }
    // Checked apart from the table, whose C strings cannot stand for a missing header.
    EXPECT_FALSE(answeredElsewhere(std::nullopt));
}

TEST(SipVideoSessions, OffersVideoOnlyWithAVideoLineOnAPort)
{
    // Port 0 marks a stream as refused in SDP, while 9 is the usual placeholder in WebRTC offers
    // and counts as a port. The text "m=video" inside an attribute line is no media line, and one
    // usable video line is enough even after a refused one.
    const std::pair<const char *, bool> cases[] = {
        {"v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n", true},
        {"v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\nm=video 0 UDP/TLS/RTP/SAVPF 96\r\n", false},
        {"v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n", false},
        {"v=0\r\na=x m=video 9 RTP/AVP 96\r\n", false},
        {"v=0\r\nm=video 0 RTP/AVP 96\r\nm=video 5004 RTP/AVP 96\r\n", true},
        {"", false},
    };
    for (const auto &[sdp, expected] : cases) {
        SCOPED_TRACE(sdp);
        EXPECT_EQ(SipVideoSessions::offersVideo(QString::fromUtf8(sdp)), expected);
    }
}
