// DTMF and INFO in a call over the scripted socket and the manual clock: the checks, limits and
// timing of sendDTMF in both modes, the INFO body, a lost INFO, and INFO the peer sends.
#include "sip_transfer/call_fixture.h"

#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Checks DTMF and INFO from both ends of a call: what sendDTMF() puts on the wire or hands to the
// audio sender and when, and how the session answers and announces INFO from the peer. For the
// timing, infosOver() moves the clock in small steps, answers each INFO it finds and returns a
// list of SentInfo, which a test compares with its expected list in one go. Each SentInfo pairs a
// body with the milliseconds since that run began. Tests with a table build a new CallFixture per
// row, so no queued tone or dialog state reaches the next row.
struct SentInfo
{
    std::int64_t at;
    std::string body;
    bool operator==(const SentInfo &) const = default;
};

// Lets a failed comparison print times and bodies in readable form.
std::ostream &operator<<(std::ostream &out, const SentInfo &info)
{
    return out << info.at << " ms: " << info.body;
}

// Runs the clock for `ms`, answering each INFO sent from message `seen` on with 200 and noting
// when it left.
std::vector<SentInfo> infosOver(CallFixture &f, int ms, std::size_t seen)
{
    std::vector<SentInfo> out;
    const std::int64_t start = f.clock.now();
    auto collect = [&] {
        for (; seen < f.socket->sent.size(); ++seen) {
            // A copy, so the text stays intact if deliver() makes the list of sent messages grow.
            // The loop reads the size anew each time and so also picks up messages added that way.
            const std::string sent = f.socket->sent[seen];
            if (sent.rfind("INFO ", 0) != 0)
                continue;
            out.push_back({f.clock.now() - start, CallFixture::bodyOf(sent)});
            f.deliver(CallFixture::answer(sent, 200, "OK"));
        }
    };
    // The first tone leaves inside sendDTMF() itself, so it has to be collected before the clock
    // moves to be noted at 0 ms.
    collect();
    // Times are noted to the 10 ms step, so expected times have to be multiples of 10. A run
    // length that is no such multiple is rounded up: 1005 runs for 1010 ms.
    for (int t = 0; t < ms; t += 10) {
        f.clock.advance(10);
        collect();
    }
    return out;
}

// Returns the message of the E that `action` throws. An exception of another type is not caught
// here and fails the test, and the fixed text for no exception matches none of the expected
// messages.
template<typename E>
std::string thrownBy(const std::function<void()> &action)
{
    try {
        action();
    } catch (const E &error) {
        return error.what();
    }
    return "nothing thrown";
}

const char *const kDtmfRelay = "Content-Type: application/dtmf-relay\r\n";

} // namespace

TEST(SendDtmf, InfoModeTimingAndLimitsByTable)
{
    struct Row
    {
        const char *name;
        std::string tones;
        // The first three values are the duration, the gap and the send interval in ms; nullopt
        // keeps the default.
        DtmfOptions options;
        std::vector<SentInfo> expected;
    };
    const std::string d100 = "\r\nDuration=100";
    // Without a send interval the next tone follows after duration + gap, by default 100 + 500 =
    // 600 ms, and a comma adds 2000 ms, giving 2600 in the first row. Only the duration on the
    // wire is held to 70 to 6000; the interval uses the value as given, so 50 gives 550 and 8000
    // gives 8500. An explicit send interval takes the place of the sum.
    const std::vector<Row> rows = {
        {"pause after the interval",
         "1,2",
         {},
         {{0, "Signal=1" + d100}, {2600, "Signal=2" + d100}}},
        {"short duration sent as 70, interval from the given 50",
         "12",
         {50, std::nullopt, std::nullopt, {}, nullptr},
         {{0, "Signal=1\r\nDuration=70"}, {550, "Signal=2\r\nDuration=70"}}},
        {"long duration sent as 6000, interval from the given 8000",
         "12",
         {8000, std::nullopt, std::nullopt, {}, nullptr},
         {{0, "Signal=1\r\nDuration=6000"}, {8500, "Signal=2\r\nDuration=6000"}}},
        {"short gap, interval from the given 10",
         "12",
         {std::nullopt, 10, std::nullopt, {}, nullptr},
         {{0, "Signal=1" + d100}, {110, "Signal=2" + d100}}},
        {"explicit send interval",
         "#*",
         {std::nullopt, std::nullopt, 1000, {}, nullptr},
         {{0, "Signal=#" + d100}, {1000, "Signal=*" + d100}}},
        {"lower-case letters go out in capitals",
         "ar",
         {},
         {{0, "Signal=A" + d100}, {600, "Signal=R" + d100}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CallFixture f;
        f.establish();
        // Taken before sendDTMF(), or the INFO for the first tone would be missed.
        const std::size_t from = f.socket->sent.size();
        f.session()->sendDTMF(row.tones, row.options);
        // 9000 ms reaches past the latest expected tone at 8500, and comparing whole lists also
        // catches an INFO too many.
        EXPECT_EQ(infosOver(f, 9000, from), row.expected);
        EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    }
}

TEST(SendDtmf, InfoCarriesTheRelayTypeAndQueuesAcrossCalls)
{
    CallFixture f;
    f.establish();
    std::vector<std::string> announced;
    f.session()->on<EventNewDTMF>(f.sessionListener, [&](const EventNewDTMF &e) {
        // The suffix "in" would mark a tone received from the peer, as only those events carry a
        // request.
        announced.push_back(e.tone + "/" + std::to_string(e.duration) + (e.request ? "in" : ""));
    });
    const std::size_t from = f.socket->sent.size();
    f.session()->sendDTMF("5");
    f.session()->sendDTMF("6");
    const std::vector<std::string> infos = f.sentStarting("INFO ", from);
    // Two calls but one INFO: the clock has not moved, so the 6 is still queued.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(lineOf(infos[0], "Content-Type"), "Content-Type: application/dtmf-relay");
    EXPECT_EQ(CallFixture::bodyOf(infos[0]), "Signal=5\r\nDuration=100");
    // The second call's tone waits for the first one's interval.
    EXPECT_EQ(infosOver(f, 1000, f.socket->sent.size()),
              (std::vector<SentInfo>{{600, "Signal=6\r\nDuration=100"}}));
    EXPECT_EQ(announced, (std::vector<std::string>{"5/100", "6/100"}));
}

TEST(SendDtmf, RefusedInTheWrongStateOrForBadTones)
{
    // The steps of establish() are made by hand here, to call sendDTMF() while the call still
    // rings.
    CallFixture f;
    f.deliver(f.request("INVITE", "", "", FakeMediaSession::sdp("actpass")));
    EXPECT_EQ(thrownBy<InvalidStateError>([&] { f.session()->sendDTMF("1"); }),
              "Invalid status: waitingForAnswer");
    runSync(f.session()->answer());
    f.toTag = f.session()->dialog()->id.local_tag;
    f.deliver(f.request("ACK", f.toTag));
    EXPECT_EQ(thrownBy<TypeError>([&] { f.session()->sendDTMF("12x"); }), "Invalid tones: 12x");
    EXPECT_EQ(thrownBy<TypeError>([&] { f.session()->sendDTMF(""); }), "Invalid tones: ");
    // The whole string is checked before anything is sent: the valid 1 and 2 of "12x" did not go
    // out either.
    EXPECT_TRUE(f.sentStarting("INFO ").empty());
    f.session()->terminate();
    EXPECT_EQ(thrownBy<InvalidStateError>([&] { f.session()->sendDTMF("1"); }),
              "Invalid status: terminated");
}

TEST(SendDtmf, Rfc2833GoesToTheAudioSenderAndOneFailingToneStopsNothing)
{
    const auto rfc2833 = [](Settings &s) { s.dtmf_mode = DtmfMode::RFC2833; };
    {
        // Without an audio sender nothing is sent and nothing fails.
        CallFixture f(rfc2833);
        f.establish();
        EXPECT_NO_THROW(f.session()->sendDTMF("15#"));
        // Three tones at 600 ms apart are through after 1200 ms, so 3000 ms covers them all.
        f.clock.advance(3000);
        EXPECT_TRUE(f.sentStarting("INFO ").empty());
        EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    }
    CallFixture f(rfc2833);
    f.media->dtmf = std::make_shared<FakeDtmfSender>();
    f.media->dtmf->failOn = "5";
    f.establish();
    f.session()->sendDTMF("15#");
    // Tones are due at 0, 600 and 1200 ms, so these two steps bring the failing 5 and then the #.
    f.clock.advance(600);
    f.clock.advance(600);
    // The duration and gap belong to this call alone; the tones before it keep 100 and 500.
    f.session()->sendDTMF("9", {160, 80, std::nullopt, {}, nullptr});
    f.clock.advance(2000);
    std::vector<std::string> sent;
    for (const auto &tone : f.media->dtmf->sent)
        sent.push_back(tone.tones + "/" + std::to_string(tone.duration) + "/" +
                       std::to_string(tone.gap));
    EXPECT_EQ(sent, (std::vector<std::string>{"1/100/500", "#/100/500", "9/160/80"}));
    EXPECT_TRUE(f.sentStarting("INFO ").empty());
}

TEST(SendDtmf, UnansweredInfoEndsTheCallWithRequestTimeout)
{
    CallFixture f;
    f.establish();
    f.session()->sendDTMF("5");
    // A request without a final response times out after 64 * T1 = 32 s (RFC 3261), well within
    // these 40 s.
    f.clock.advance(40000);
    EXPECT_EQ(f.calls.back(), "ended");
    EXPECT_EQ(f.endCause, (ErrorCause{408, "Request Timeout", "Request Timeout"}));
    EXPECT_EQ(f.sentStarting("BYE ").size(), 1u);
}

TEST(ReceivedInfo, AnsweredAndAnnouncedByTable)
{
    struct Row
    {
        const char *name;
        std::string headers;
        std::string body;
        std::string response;
        std::string announced; // "dtmf <tone> <duration>", "info" or ""
    };
    // A relay body counts as a tone only if it begins with the Signal line; otherwise it still
    // gets a 200 but no event. The type is matched without regard to case, spaces around the tone
    // are dropped and a missing Duration becomes 100. Other types are announced as plain info, and
    // a missing type is refused with 415.
    const std::vector<Row> rows = {
        {"tone and duration", kDtmfRelay, "Signal=7\r\nDuration=160", "SIP/2.0 200 OK",
         "dtmf 7 160"},
        {"type in other case, default duration", "Content-Type: Application/DTMF-Relay\r\n",
         "Signal= #\r\n", "SIP/2.0 200 OK", "dtmf # 100"},
        {"no Signal line first", kDtmfRelay, "Duration=160\r\nSignal=7", "SIP/2.0 200 OK", ""},
        {"no body", kDtmfRelay, "", "SIP/2.0 200 OK", ""},
        {"no Content-Type", "", "Signal=7", "SIP/2.0 415 Unsupported Media Type", ""},
        {"another type", "Content-Type: application/x-halvestra\r\n", "hello", "SIP/2.0 200 OK",
         "info"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CallFixture f;
        f.establish();
        // Stays empty when neither event fires, which is what the rows with an empty `announced`
        // expect.
        std::string announced;
        f.session()->on<EventNewDTMF>(f.sessionListener, [&](const EventNewDTMF &e) {
            announced = "dtmf " + e.tone + " " + std::to_string(e.duration);
            EXPECT_TRUE(e.request);
        });
        f.session()->on<EventNewInfo>(f.sessionListener, [&](const EventNewInfo &e) {
            announced = "info";
            EXPECT_EQ(e.request->body, row.body);
        });
        f.deliver(f.inDialog("INFO", row.headers, row.body));
        EXPECT_EQ(f.lastResponse(), row.response);
        EXPECT_EQ(announced, row.announced);
        EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
    }
}

TEST(ReceivedInfo, InfoAndTransferRequestsAreServedBeforeTheAck)
{
    CallFixture f;
    // Leaves the 200 to the opening INVITE unacknowledged, so the requests below meet the session
    // in waitingForAck.
    f.establish(false);
    f.deliver(f.inDialog("INFO", kDtmfRelay, "Signal=1\r\nDuration=100"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 200 OK");
    f.deliver(f.inDialog("REFER", "Refer-To: <sip:2003@pbx.example.com>\r\n"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 202 Accepted");
    // This side has sent no REFER, so there is no subscription the NOTIFY could belong to.
    f.deliver(f.inDialog("NOTIFY", "Event: refer;id=1\r\n"));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 481 Subscription does not exist");
    // A new offer cannot be taken while the first INVITE still waits for its ACK. inDialog() has
    // by now counted the peer's CSeq from 2 for the INFO up to 5 for this INVITE.
    f.deliver(f.inDialog("INVITE", "Content-Type: application/sdp\r\n",
                         FakeMediaSession::sdp("actpass")));
    EXPECT_EQ(f.lastResponse(), "SIP/2.0 491 Request Pending");
    EXPECT_EQ(f.session()->status(), RtcSessionState::waitingForAck);

    // The ACK of the 2xx comes last, with the INVITE's lower number, and still confirms.
    f.deliver(f.request("ACK", f.toTag));
    EXPECT_EQ(f.session()->status(), RtcSessionState::confirmed);
}
