// Transfer by REFER over the scripted socket: the REFER this side sends and the NOTIFY reports
// that follow it, and a peer's REFER answered with 202, reported by NOTIFYs and followed by a
// new call.
#include "sip_transfer/call_fixture.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/refer_subscriber.h"

#include <gtest/gtest.h>

#include <functional>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Body of the 200 that answers the new call's INVITE below; the INVITE delivered as an offer
// carries "actpass" instead.
const std::string kAnswer = FakeMediaSession::sdp("active");

// The outcomes a subscriber reports, in order.
struct ReferOutcomes
{
    // All six handlers append here, so the order is kept across event kinds and not only within
    // one.
    std::vector<std::string> seen;
    Listener listener;

    // Each handler writes through `this`, so the object must stay in place and alive while the
    // subscriber can still emit. Only events emitted after this call are recorded, which is why
    // the tests call it right after refer() and before delivering any answer.
    void watch(ReferSubscriber &subscriber)
    {
        subscriber.on<EventReferTrying>(listener,
                                        [this](const auto &) { seen.push_back("trying"); });
        subscriber.on<EventReferProgress>(listener,
                                          [this](const auto &) { seen.push_back("progress"); });
        subscriber.on<EventReferAccepted>(listener,
                                          [this](const auto &) { seen.push_back("accepted"); });
        subscriber.on<EventReferFailed>(listener,
                                        [this](const auto &) { seen.push_back("failed"); });
        subscriber.on<EventReferRequestSucceeded>(
            listener, [this](const auto &) { seen.push_back("requestSucceeded"); });
        subscriber.on<EventReferRequestFailed>(
            listener, [this](const auto &) { seen.push_back("requestFailed"); });
    }
};

// An empty event drops the Event line altogether instead of sending it blank, which gives the
// NOTIFY without a package. Subscription-State says active in every report, even the final ones,
// so where a subscription ends below, the status line in the body ended it and not this header.
std::string notifyHeaders(const std::string &event)
{
    return (event.empty() ? std::string() : "Event: " + event + "\r\n") +
           "Subscription-State: active;expires=60\r\n"
           "Content-Type: message/sipfrag;version=2.0\r\n";
}

std::string referTo(const std::string &uri)
{
    return "Refer-To: " + uri + "\r\n";
}

RTCSessionOptions audioOnly()
{
    RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
    return options;
}

} // namespace

// Sends both kinds of transfer in one call: the first with a dialog to replace, the second with
// default options and a full URI in place of a bare user.
TEST(SentRefer, ReferToCarriesTheEncodedReplacesOnlyForAnAttendedTransfer)
{
    CallFixture f;
    f.establish();
    ReferOptions attended;
    // The fields are the Call-ID, the to-tag and the from-tag, in the order in which they come out
    // in the expected header.
    attended.replaces = ReplacesDialog{"a84b4c76e66710@pc33.example.com", "to7743", "from6472"};
    ASSERT_TRUE(f.session()->refer("2003", attended));
    const std::string refer = *f.lastSentStarting("REFER ");
    // Inside a URI the Replaces value has to be escaped: "@" becomes %40, ";" becomes %3B and "="
    // becomes %3D. Only the "=" directly after Replaces stays literal, as it separates the URI
    // header's name from its value. The bare "2003" is completed with the domain of the account.
    EXPECT_EQ(lineOf(refer, "Refer-To"),
              "Refer-To: <sip:2003@pbx.example.com?Replaces=a84b4c76e66710%40pc33.example.com"
              "%3Bto-tag%3Dto7743%3Bfrom-tag%3Dfrom6472>");
    // First and last match at the same position mean that the header occurs once.
    EXPECT_EQ(refer.find("Refer-To:"), refer.rfind("Refer-To:"));
    EXPECT_EQ(lineOf(refer, "Referred-By"), "Referred-By: <sip:1001@pbx.example.com>");
    EXPECT_EQ(lineOf(refer, "Contact"), "Contact: " + f.session()->contact());
    EXPECT_EQ(CallFixture::bodyOf(refer), "");

    ASSERT_TRUE(f.session()->refer("sip:2004@pbx.example.com"));
    EXPECT_EQ(lineOf(*f.lastSentStarting("REFER "), "Refer-To"),
              "Refer-To: <sip:2004@pbx.example.com>");
    // Neither REFER has been answered or reported on, so both subscriptions are still held.
    EXPECT_EQ(f.session()->referSubscribers().size(), 2u);
}

// The two refusals reach the caller differently: a call in the wrong state gives a null
// subscriber, while a target that cannot be made into a URI throws.
TEST(SentRefer, RefusedOutsideAnEstablishedCallOrForAnUnusableTarget)
{
    CallFixture f;
    f.deliver(f.request("INVITE", "", "", FakeMediaSession::sdp("actpass")));
    // The INVITE has arrived but is not answered yet, so a valid target is refused as well.
    EXPECT_EQ(f.session()->refer("2003"), nullptr);
    runSync(f.session()->answer());
    try {
        f.session()->refer("sip:");
        // Reached only if refer() returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no TypeError";
    } catch (const TypeError &error) {
        EXPECT_STREQ(error.what(), "Invalid target: sip:");
    }
    EXPECT_TRUE(f.sentStarting("REFER ").empty());
}

// Walks one subscription through its reports in order. The rows share the session and the
// outcomes, so each row depends on those before it and they cannot be reordered.
TEST(SentRefer, SipfragReportsMapToReferEventsUntilTheFinalOne)
{
    struct Row
    {
        std::string statusLine;
        // Everything seen so far, not just what this row adds; a row that repeats the previous
        // list therefore asserts that its report raised no event.
        std::vector<std::string> seen;
        std::string response;
    };
    CallFixture f;
    f.establish();
    auto subscriber = f.session()->refer("2003");
    ReferOutcomes outcomes;
    outcomes.watch(*subscriber);
    f.deliver(CallFixture::answer(*f.lastSentStarting("REFER "), 202, "Accepted"));
    // The id ties a NOTIFY to the REFER that caused it.
    const std::string id = "refer;id=" + std::to_string(*subscriber->id());
    // The unreadable body in the third row is still answered 200 and leaves the subscription open,
    // as the "accepted" of the next row shows. After that 200 the 603 finds no subscription, so it
    // gets 481 and no "failed".
    const std::vector<Row> rows = {
        {"SIP/2.0 100 Trying", {"requestSucceeded", "trying"}, "SIP/2.0 200 OK"},
        {"SIP/2.0 180 Ringing", {"requestSucceeded", "trying", "progress"}, "SIP/2.0 200 OK"},
        {"not a status line", {"requestSucceeded", "trying", "progress"}, "SIP/2.0 200 OK"},
        {"SIP/2.0 200 OK",
         {"requestSucceeded", "trying", "progress", "accepted"},
         "SIP/2.0 200 OK"},
        // The subscription ended with its final report.
        {"SIP/2.0 603 Decline",
         {"requestSucceeded", "trying", "progress", "accepted"},
         "SIP/2.0 481 Subscription does not exist"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.statusLine);
        f.deliver(f.inDialog("NOTIFY", notifyHeaders(id), row.statusLine + "\r\n"));
        EXPECT_EQ(f.lastResponse(), row.response);
        EXPECT_EQ(outcomes.seen, row.seen);
    }
    EXPECT_TRUE(f.session()->referSubscribers().empty());

    // A failure report ends the subscription too.
    auto second = f.session()->refer("2003");
    ReferOutcomes failed;
    failed.watch(*second);
    const std::string secondId = "refer;id=" + std::to_string(*second->id());
    // This REFER was never answered, so the list below holds no "requestSucceeded": a report is
    // taken without waiting for the 202.
    f.deliver(f.inDialog("NOTIFY", notifyHeaders(secondId), "SIP/2.0 603 Decline"));
    f.deliver(f.inDialog("NOTIFY", notifyHeaders(secondId), "SIP/2.0 100 Trying"));
    EXPECT_EQ(failed.seen, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 481 Subscription does not exist");
}

// The id may be left out only while there is exactly one subscription to choose from. The test
// goes through none, one and two subscriptions, then an unknown id, a foreign package and no Event
// header.
TEST(SentRefer, NotifyWithoutIdOrOfAnotherPackage)
{
    CallFixture f;
    f.establish();
    f.deliver(f.inDialog("NOTIFY", notifyHeaders("refer"), "SIP/2.0 100 Trying"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 400 Missing event id parameter");

    auto first = f.session()->refer("2003");
    ReferOutcomes outcomes;
    outcomes.watch(*first);
    // The same NOTIFY that was just refused is accepted now, because the single subscription
    // leaves no doubt about which one is meant.
    f.deliver(f.inDialog("NOTIFY", notifyHeaders("refer"), "SIP/2.0 100 Trying"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 200 OK");
    EXPECT_EQ(outcomes.seen, (std::vector<std::string>{"trying"}));

    // With a second subscription open, a NOTIFY without an id is ambiguous and gets 400 again.
    f.session()->refer("2004");
    f.deliver(f.inDialog("NOTIFY", notifyHeaders("refer"), "SIP/2.0 180 Ringing"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 400 Missing event id parameter");
    f.deliver(f.inDialog("NOTIFY", notifyHeaders("refer;id=999999"), "SIP/2.0 180 Ringing"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 481 Subscription does not exist");
    f.deliver(f.inDialog("NOTIFY", notifyHeaders("presence"), "SIP/2.0 180 Ringing"));
    // The first 11 characters are "SIP/2.0 " plus the three-digit code, so the reason phrase is
    // left unchecked.
    EXPECT_EQ(firstLine(f.lastResponse()).substr(0, 11), "SIP/2.0 489");
    f.deliver(f.inDialog("NOTIFY", notifyHeaders(""), "SIP/2.0 180 Ringing"));
    EXPECT_EQ(firstLine(f.lastResponse()).substr(0, 11), "SIP/2.0 400");
    // Still only the first "trying": none of the four refused NOTIFYs reached the subscriber.
    EXPECT_EQ(outcomes.seen, (std::vector<std::string>{"trying"}));
}

TEST(SentRefer, RefusedReferFailsAndEndsTheSubscription)
{
    CallFixture f;
    f.establish();
    auto subscriber = f.session()->refer("2003");
    ReferOutcomes outcomes;
    outcomes.watch(*subscriber);
    f.deliver(CallFixture::answer(*f.lastSentStarting("REFER "), 603, "Decline"));
    EXPECT_EQ(outcomes.seen, (std::vector<std::string>{"requestFailed"}));
    EXPECT_TRUE(f.session()->referSubscribers().empty());
    // Only the transfer failed; the call it was sent in goes on.
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
}

// --- a peer's REFER ----------------------------------------------------------------------------

struct ReceivedReferFixture : CallFixture
{
    // Stays empty until the session emits the event. Keeping a copy lets a test call accept() or
    // decline() after the handler has returned, and lets it check that no event came.
    std::optional<EventCallRefer> refer;

    ReceivedReferFixture()
    {
        establish();
        session()->on<EventCallRefer>(sessionListener,
                                      [this](const EventCallRefer &e) { refer = e; });
    }
    // The call that carried the REFER is the first session; the call placed by accept() is found
    // at the back of the same list.
    std::shared_ptr<RTCSession> referring() const { return sessions.front(); }
};

TEST(ReceivedRefer, AnsweredThenReportedByNotifyAndFollowedByTheNewCall)
{
    ReceivedReferFixture f;
    const std::size_t from = f.socket->sent.size();
    f.deliver(f.inDialog("REFER", referTo("<sip:2003@pbx.example.com>")));
    // Read at once, since the CSeq of the REFER is the id that its NOTIFYs must carry.
    const int referCseq = f.peerCseq;
    // Exactly two messages, the 202 first and then the NOTIFY; both go out before the application
    // has decided anything.
    ASSERT_EQ(f.sentSince(from).size(), 2u);
    EXPECT_EQ(f.sentSince(from)[0], "SIP/2.0 202 Accepted");
    const std::string trying = f.sentStarting("NOTIFY ", from).at(0);
    EXPECT_EQ(lineOf(trying, "Event"), "Event: refer;id=" + std::to_string(referCseq));
    EXPECT_EQ(lineOf(trying, "Subscription-State"), "Subscription-State: active;expires=300");
    EXPECT_EQ(lineOf(trying, "Content-Type"), "Content-Type: message/sipfrag;version=2.0");
    EXPECT_EQ(CallFixture::bodyOf(trying), "SIP/2.0 100 Trying");
    f.deliver(CallFixture::answer(trying, 200, "OK"));

    ASSERT_TRUE(f.refer);
    EXPECT_EQ(f.refer->aor->toString(), "sip:2003@pbx.example.com");
    bool initialised = false;
    // The callback receives the new session, and it has run by the time accept() returns.
    EXPECT_TRUE(f.refer->accept([&](RTCSession &) { initialised = true; }, audioOnly()));
    EXPECT_TRUE(initialised);
    const std::string invite = *f.lastSentStarting("INVITE ");
    EXPECT_EQ(firstLine(invite), "INVITE sip:2003@pbx.example.com SIP/2.0");
    EXPECT_EQ(lineOf(invite, "Replaces"), "");

    // Delivers one response to the new INVITE and returns the NOTIFY it caused as "state | body",
    // or "none". The mark keeps earlier NOTIFYs out, and each one found is answered 200, because a
    // refused NOTIFY would stop the reports.
    const auto notifyAfter = [&](const std::string &response) {
        const std::size_t mark = f.socket->sent.size();
        f.deliver(response);
        const auto notifies = f.sentStarting("NOTIFY ", mark);
        if (notifies.empty())
            return std::string("none");
        f.deliver(CallFixture::answer(notifies.back(), 200, "OK"));
        return valueOf(notifies.back(), "Subscription-State") + " | " +
               CallFixture::bodyOf(notifies.back());
    };
    EXPECT_EQ(notifyAfter(SessionFixture::answerTo(invite, 180, "Ringing", "c1", "")),
              "active;expires=300 | SIP/2.0 180 Ringing");
    EXPECT_EQ(notifyAfter(SessionFixture::answerTo(invite, 200, "OK", "c1", kAnswer)),
              "terminated;reason=noresource | SIP/2.0 200 OK");
    EXPECT_EQ(f.sessions.back()->status(), RtcSessionState::confirmed);
    // The finished transfer does not hang up the referring call; both calls are confirmed here.
    EXPECT_EQ(f.referring()->status(), RtcSessionState::confirmed);
}

// The reverse of the sending side: %40, %3B and %3D are decoded to "@", ";" and "=", and Replaces
// moves from the URI into a header of its own. The target shown to the application and the request
// line no longer contain it.
TEST(ReceivedRefer, ReplacesOfTheReferToReachesTheNewInviteDecoded)
{
    ReceivedReferFixture f;
    f.deliver(f.inDialog("REFER", referTo("<sip:2003@pbx.example.com?Replaces=abc%40h.example"
                                          "%3Bto-tag%3Dt1%3Bfrom-tag%3Df2>")));
    ASSERT_TRUE(f.refer);
    EXPECT_EQ(f.refer->aor->toString(), "sip:2003@pbx.example.com");
    EXPECT_TRUE(f.refer->accept({}, audioOnly()));
    const std::string invite = *f.lastSentStarting("INVITE ");
    EXPECT_EQ(firstLine(invite), "INVITE sip:2003@pbx.example.com SIP/2.0");
    EXPECT_EQ(lineOf(invite, "Replaces"), "Replaces: abc@h.example;to-tag=t1;from-tag=f2");
}

TEST(ReceivedRefer, FailedNewCallAndRefusedReportsAndDecline)
{
    {
        // The new call's failure is the final report.
        ReceivedReferFixture f;
        f.deliver(f.inDialog("REFER", referTo("<sip:2003@pbx.example.com>")));
        f.refer->accept({}, audioOnly());
        const std::string invite = *f.lastSentStarting("INVITE ");
        const std::size_t mark = f.socket->sent.size();
        f.deliver(SessionFixture::answerTo(invite, 486, "Busy Here", "c1", ""));
        const auto notifies = f.sentStarting("NOTIFY ", mark);
        ASSERT_EQ(notifies.size(), 1u);
        EXPECT_EQ(CallFixture::bodyOf(notifies[0]), "SIP/2.0 486 Busy Here");
        EXPECT_EQ(valueOf(notifies[0], "Subscription-State"), "terminated;reason=noresource");
    }
    {
        // A refused NOTIFY silences the subscription.
        ReceivedReferFixture f;
        f.deliver(f.inDialog("REFER", referTo("<sip:2003@pbx.example.com>")));
        f.deliver(CallFixture::answer(*f.lastSentStarting("NOTIFY "), 481, "Gone"));
        f.refer->accept({}, audioOnly());
        // Taken after accept(), so only a NOTIFY caused by the 180 would be counted.
        const std::size_t mark = f.socket->sent.size();
        f.deliver(
            SessionFixture::answerTo(*f.lastSentStarting("INVITE "), 180, "Ringing", "c1", ""));
        EXPECT_TRUE(f.sentStarting("NOTIFY ", mark).empty());
    }
    {
        // A declined transfer places no call and ends the subscription.
        ReceivedReferFixture f;
        f.deliver(f.inDialog("REFER", referTo("<sip:2003@elsewhere.example>")));
        const std::size_t mark = f.socket->sent.size();
        f.refer->decline();
        const auto notifies = f.sentStarting("NOTIFY ", mark);
        ASSERT_EQ(notifies.size(), 1u);
        EXPECT_EQ(CallFixture::bodyOf(notifies[0]), "SIP/2.0 603 Decline");
        EXPECT_EQ(valueOf(notifies[0], "Subscription-State"), "terminated;reason=noresource");
        EXPECT_TRUE(f.sentStarting("INVITE ", mark).empty());
    }
}

// Bad targets are refused before any subscription or event exists: a sips URI with 416, a REFER
// without Refer-To with 400.
TEST(ReceivedRefer, BadReferToByTable)
{
    struct Row
    {
        std::string headers;
        std::string response;
    };
    const std::vector<Row> rows = {
        {referTo("<sips:2003@pbx.example.com>"), "SIP/2.0 416 Unsupported URI Scheme"},
        {"", "SIP/2.0 400 Bad Request"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.headers);
        ReceivedReferFixture f;
        const std::size_t from = f.socket->sent.size();
        f.deliver(f.inDialog("REFER", row.headers));
        // Comparing the whole list also proves that no NOTIFY followed the refusal.
        EXPECT_EQ(f.sentSince(from), (std::vector<std::string>{row.response}));
        EXPECT_FALSE(f.refer);
    }
}

TEST(ReceivedRefer, TakenInAnEstablishedCallWhateverRequestOfOursIsPending)
{
    struct Row
    {
        // Start of the request line that `send` must put on the wire.
        const char *pending;
        std::function<void(RTCSession &)> send;
    };
    const std::vector<Row> rows = {
        {"INFO ", [](RTCSession &s) { s.sendDTMF("5"); }},
        {"INVITE ", [](RTCSession &s) { EXPECT_TRUE(s.hold()); }},
        {"REFER ", [](RTCSession &s) { EXPECT_TRUE(s.refer("2004")); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pending);
        ReceivedReferFixture f;
        const std::size_t from = f.socket->sent.size();
        row.send(*f.referring());
        // Makes sure that our request really went out and is outstanding before the peer's REFER
        // arrives; otherwise the row would prove nothing.
        ASSERT_EQ(f.sentStarting(row.pending, from).size(), 1u);
        f.deliver(f.inDialog("REFER", referTo("<sip:2003@pbx.example.com>")));
        // Nothing answered what this side sent: the peer's REFER still gets its 202 and report.
        EXPECT_EQ(f.lastResponse(), "SIP/2.0 202 Accepted");
        EXPECT_EQ(CallFixture::bodyOf(*f.lastSentStarting("NOTIFY ")), "SIP/2.0 100 Trying");
        ASSERT_TRUE(f.refer);
        EXPECT_EQ(f.refer->aor->toString(), "sip:2003@pbx.example.com");
        EXPECT_EQ(f.referring()->status(), RtcSessionState::confirmed);
    }
}
