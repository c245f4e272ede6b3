// The helper facade against a real Kamailio over pinned WSS with real media: alice and bob call
// each other through their facades, hear each other, send DTMF both ways, hold, resume and hang
// up; and the facade's own rules (not-connected calls, listener order, refused parameters, bad
// settings, a stable instance id, MESSAGEs tied to calls only by their dialog).
#include "support/stack_phone/facade_phone.h"

#include "support/kamailio/kamailio_test.h"
#include "support/run_sync.h"
#include "support/talvenet/log_capture.h"
#include "support/wait_until.h"

#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/refer_subscriber.h"
#include "talvenet/ua.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

// Upper limit handed to the waits on signalling and media events. powerOver sets its own limit,
// because there the elapsed time itself is the condition.
constexpr auto kWait = std::chrono::seconds(20);

// Waits `ms` of wall time and gives the tone power received meanwhile.
double powerOver(FacadePhone &phone, double hz, int ms)
{
    // The size before the wait marks where the new audio begins, so what came earlier stays out of
    // the measure: with 96000 entries already received, tonePower starts at index 96000.
    const std::size_t from = phone.received.size();
    QElapsedTimer t;
    t.start();
    // The elapsed time ends this wait. The limit lies 2000 ms beyond it (3000 for a wait of 1000),
    // so the limit does not cut the recording short, and the result needs no check.
    waitUntil([&] { return t.elapsed() >= ms; }, std::chrono::milliseconds(ms + 2000));
    return tonePower(phone.received, from, hz);
}

// The end of start() does not mean registered: the transport may still be connecting then, and the
// registration arrives later as an event. Tests that place calls at once therefore go through
// here.
bool registered(FacadePhone &phone)
{
    runSync(phone.helper->start(phone.settings));
    return waitUntil([&] { return phone.hears("registration:REGISTERED"); }, kWait);
}

// The Contacts Kamailio's last 200 to a REGISTER lists (one per binding of the user).
int bindingsInLastRegisterOk(const LogCapture &log)
{
    // Each match overwrites the one before, so the newest answer is left. The text " REGISTER\r\n"
    // is the end of the answer's CSeq line, which keeps out the 200s to INVITE, MESSAGE or BYE.
    // With no match the string stays empty and the count is 0.
    std::string last;
    for (const LogEvent &event : log.events())
        if (event.message.find("received text message:") == 0 &&
            event.message.find("SIP/2.0 200") != std::string::npos &&
            event.message.find(" REGISTER\r\n") != std::string::npos)
            last = event.message;
    // Counts the Contact parameter, not the Contacts, so a binding that carries no instance id
    // would not show up in the number.
    return int(QString::fromStdString(last).count(QStringLiteral("+sip.instance")));
}

} // namespace

// Adds nothing to KamailioTest, whose kamailio member each test hands to its phones; it gives
// these tests a suite name of their own.
class FacadeCallTest : public KamailioTest
{};

// One call is carried through all the steps, and later steps lean on earlier ones: the tone powers
// measured while talking become the yardstick for hold and resume, and the dialog used for DTMF
// and MESSAGE is also the one that is hung up.
TEST_F(FacadeCallTest, AliceAndBobCallHearSendDtmfAndHangUp)
{
    // The two phones send different tones, so a recording shows whose voice it holds. They also
    // send DTMF in different ways, so one call covers both RFC 2833 (alice to bob) and INFO (bob
    // to alice).
    FacadePhone alice(*kamailio, "alice", 440, DtmfMode::RFC2833);
    FacadePhone bob(*kamailio, "bob", 880, DtmfMode::INFO);
    ASSERT_TRUE(registered(alice)) << kamailio->log().toStdString();
    ASSERT_TRUE(registered(bob)) << kamailio->log().toStdString();
    EXPECT_TRUE(alice.helper->registered());
    EXPECT_EQ(alice.heard.front(), "transport:CONNECTING");
    EXPECT_TRUE(alice.hears("transport:CONNECTED"));

    // Incoming calls are answered the way the phone does: with the audio-only call options.
    EXPECT_TRUE(runSync(alice.helper->call("bob", true)));
    ASSERT_TRUE(waitUntil([&] { return bob.hears("call:CALL_INITIATION"); }, kWait));
    // The list also holds transport and registration entries, so the first one starting with
    // "call:" is looked up. The wait above has made sure that there is one, which the dereference
    // needs.
    EXPECT_EQ(*std::find_if(bob.heard.begin(), bob.heard.end(),
                            [](const std::string &s) { return s.rfind("call:", 0) == 0; }),
              "call:CALL_INITIATION");
    EXPECT_EQ(bob.call->direction(), Direction::incoming);
    EXPECT_EQ(bob.call->remote_identity(), "alice");
    runSync(bob.call->answer(bob.helper->buildCallOptions(true)));

    for (FacadePhone *phone : {&alice, &bob}) {
        SCOPED_TRACE(phone->name);
        ASSERT_TRUE(waitUntil([&] { return phone->hears("call:CONFIRMED"); }, kWait));
        ASSERT_TRUE(waitUntil([&] { return phone->hears("call:STREAM"); }, kWait));
        // Later checks look back 48000 entries from the end of the recording. With less than that
        // received, the subtraction would give an index before its start.
        ASSERT_TRUE(waitUntil([&] { return phone->received.size() > 48000; }, kWait));
    }
    std::vector<std::string> aliceStates;
    for (const std::string &state : alice.heard)
        if (state.rfind("call:", 0) == 0)
            aliceStates.push_back(state);
    // Only the first two states are pinned. CONFIRMED and STREAM have been heard by now, so there
    // are enough entries for begin() + 2.
    EXPECT_EQ(std::vector<std::string>(aliceStates.begin(), aliceStates.begin() + 2),
              (std::vector<std::string>{"call:CALL_INITIATION", "call:CONNECTING"}));
    EXPECT_EQ(alice.helper->calls().size(), 1u);

    // Each decodes the other's tone.
    const double bobHears = powerOver(bob, 440, 1000);
    // The other side's tone is set against the phone's own frequency at the end of the same
    // recording, so loud noise or an echo of its own tone does not pass. With a power of 5 at 440
    // Hz, the 880 Hz part must stay below 0.05.
    EXPECT_GT(bobHears, 100 * tonePower(bob.received, bob.received.size() - 48000, 880));
    const double aliceHears = powerOver(alice, 880, 1000);
    EXPECT_GT(aliceHears, 100 * tonePower(alice.received, alice.received.size() - 48000, 440));

    // RFC 2833 from alice reaches bob's media layer as telephone events, 600 ms apart.
    alice.call->sendDTMF("15#");
    ASSERT_TRUE(waitUntil([&] { return bob.telephoneEvents.size() >= 3; }, kWait));
    // The wait above ends with the third event. Another 300 ms gives a surplus one, such as a
    // repeated end packet counted as a new key, time to arrive before the exact count is checked.
    powerOver(bob, 440, 300);
    ASSERT_EQ(bob.telephoneEvents.size(), 3u);
    // Telephone event codes: the digits stand for themselves, the star is 10 and the hash is 11,
    // so "15#" must arrive as 1, 5, 11.
    const int expected[] = {1, 5, 11};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bob.telephoneEvents[i].event, expected[i]);
        EXPECT_NEAR(bob.telephoneEvents[i].durationMs, 100, 40);
    }
    // The spacing is the sender's timer: a slowed run (the sanitizer) stretches its tolerance.
    const auto spacingTolerance = waitBudget(std::chrono::milliseconds(150)).count();
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR(bob.telephoneEvents[i].atMs - bob.telephoneEvents[i - 1].atMs, 600,
                    spacingTolerance);
    // Digits alice sends do not appear in her own list. It has to be empty here, or the wait for
    // bob's INFO below would end at once.
    EXPECT_TRUE(alice.dtmf.empty());

    // INFO from bob reaches alice's call as a DTMF event.
    bob.call->sendDTMF("7");
    ASSERT_TRUE(waitUntil([&] { return !alice.dtmf.empty(); }, kWait));
    EXPECT_EQ(alice.dtmf, (std::vector<std::string>{"7/100"}));

    // An in-dialog MESSAGE is tied to the call; one with a forged tag to none.
    bob.call->session()->sendRequest(
        SipMethod::MESSAGE,
        DialogRequestOptions{{"Content-Type: text/plain"}, nullptr, std::string("in the call")});
    Dialog *bobDialog = bob.call->session()->dialog();
    // The From tag of bob's requests is taken from the dialog at sending time. Changing it for one
    // MESSAGE makes alice's lookup miss; it is put back straight after, since bob's hangup later
    // uses the same dialog and must match again.
    const std::string bobTag = bobDialog->id.local_tag;
    bobDialog->id.local_tag = "forged";
    bob.call->session()->sendRequest(
        SipMethod::MESSAGE,
        DialogRequestOptions{{"Content-Type: text/plain"}, nullptr, std::string("forged")});
    bobDialog->id.local_tag = bobTag;
    ASSERT_TRUE(waitUntil([&] { return alice.messages.size() >= 2; }, kWait));
    EXPECT_EQ(alice.messages[0].request->body, "in the call");
    EXPECT_EQ(alice.messages[0].session, alice.call->session());
    EXPECT_EQ(alice.messages[1].request->body, "forged");
    EXPECT_EQ(alice.messages[1].session, nullptr);

    // Hold and resume through re-INVITEs each side accepts as the phone does: both fall silent,
    // then both tones return.
    for (FacadePhone *phone : {&alice, &bob})
        phone->onReinvite = [](const EventReInvite &e) { e.callback({}); };
    bool held = false;
    // The returned value tells only that the hold was begun. Its completion comes through the
    // callback, so held is awaited further down together with the re-INVITE bob hears.
    ASSERT_TRUE(alice.call->session()->hold({}, [&](const auto &) { held = true; }));
    for (FacadePhone *phone : {&alice, &bob})
        ASSERT_TRUE(waitUntil([&] { return phone->hears("call:HOLD"); }, kWait)) << phone->name;
    ASSERT_TRUE(waitUntil([&] { return held && bob.hears("reinvite"); }, kWait));
    // The results of these two are dropped: they let time pass so that audio still under way when
    // the hold began does not fall into the measured windows. The second needs only 1 ms, as the
    // first wait has already covered alice too.
    powerOver(bob, 440, 300);
    powerOver(alice, 880, 1);
    // Measured against the levels of the open call: if bob heard 2.0 while talking, he must be
    // below 0.002 on hold and above 0.2 after the resume. The resume bound is looser because it
    // only has to show that the tone is back.
    EXPECT_LT(powerOver(bob, 440, 1000), bobHears / 1000);
    EXPECT_LT(powerOver(alice, 880, 1000), aliceHears / 1000);
    // The re-INVITE this sends is accepted by the onReinvite handlers set before the hold, which
    // are still in place.
    EXPECT_TRUE(alice.call->session()->unhold());
    for (FacadePhone *phone : {&alice, &bob})
        ASSERT_TRUE(waitUntil([&] { return phone->hears("call:UNHOLD"); }, kWait)) << phone->name;
    powerOver(bob, 440, 500);
    powerOver(alice, 880, 1);
    EXPECT_GT(powerOver(bob, 440, 1000), bobHears / 10);
    EXPECT_GT(powerOver(alice, 880, 1000), aliceHears / 10);

    bob.call->hangup();
    for (FacadePhone *phone : {&alice, &bob})
        ASSERT_TRUE(waitUntil([&] { return phone->hears("call:ENDED"); }, kWait)) << phone->name;
    // Both ends report 200 and "Terminated"; only the last text tells who hung up. Bob did, so he
    // gets the local wording and alice the one for a received BYE.
    EXPECT_EQ(alice.callStates.back().second, (ErrorCause{200, "Terminated", "BYE Received"}));
    EXPECT_EQ(bob.callStates.back().second, (ErrorCause{200, "Terminated", "Terminated by local"}));
    EXPECT_TRUE(alice.helper->calls().empty());
    EXPECT_TRUE(bob.helper->calls().empty());

    runSync(alice.helper->stop());
    EXPECT_FALSE(alice.helper->registered());
    ASSERT_TRUE(waitUntil([&] { return alice.hears("registration:UNREGISTERED"); }, kWait));
    // stop() leaves the user agent object in place, so a non-null ua() does not mean connected.
    // The call after the disconnect is turned down with false all the same.
    EXPECT_NE(alice.helper->ua(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return alice.hears("transport:DISCONNECTED"); }, kWait));
    EXPECT_FALSE(runSync(alice.helper->call("bob", true)));
}

// Covers the short time between start() and a working connection, and the order in which listeners
// are told. Nobody registers as carol here, so the call to her ends in FAILED and supplies the
// last event.
TEST_F(FacadeCallTest, CallWaitsForTheTransportAndListenersHearInOrder)
{
    FacadePhone alice(*kamailio, "alice", 440, DtmfMode::RFC2833);
    std::vector<std::string> order;
    // Both instances write into one shared vector, so the order of the calls across listeners can
    // be read from it, which separate lists would not show.
    struct Tagged final : TalvenetHelperListener
    {
        std::string tag;
        std::vector<std::string> *order;
        void callStateChanged(const std::shared_ptr<Call> &, const CallState &s) override
        {
            order->push_back(tag + toString(s.state));
        }
        void registrationStateChanged(const RegistrationState &s) override
        {
            order->push_back(tag + toString(s.state));
        }
        void transportStateChanged(const TransportState &s) override
        {
            order->push_back(tag + toString(s.state));
        }
        void onNewMessage(const SIPMessageRequest &) override {}
        void onNewReinvite(const EventReInvite &) override {}
    };
    Tagged first, second;
    first.tag = "1:";
    first.order = &order;
    second.tag = "2:";
    second.order = &order;
    // The phone takes itself off the listener list, so alice.heard no longer grows. The waits in
    // this test therefore ask the helper for its state instead of using hears().
    alice.helper->removeTalvenetHelperListener(&alice);
    alice.helper->addTalvenetHelperListener(&first);
    alice.helper->addTalvenetHelperListener(&second);
    alice.helper->addTalvenetHelperListener(&first); // already there: stays first

    LogCapture log;
    runSync(alice.helper->start(alice.settings));
    // start() has returned but the transport is not up yet. The call is refused, not queued: once
    // registered, calls() is still empty.
    EXPECT_FALSE(runSync(alice.helper->call("bob", true)));
    EXPECT_TRUE(log.contains(LogLevel::error, "Not connected, you will need to register."));
    ASSERT_TRUE(waitUntil([&] { return alice.helper->registered(); }, kWait));
    EXPECT_TRUE(alice.helper->calls().empty());

    // Connected: true at once, before the call has progressed.
    EXPECT_TRUE(runSync(alice.helper->call("carol", true)));
    ASSERT_EQ(alice.helper->calls().size(), 1u);
    const CallStateEnum early = alice.helper->calls().begin()->second->state;
    // Either state is right, as it depends on how far the call has come when it is looked at.
    EXPECT_TRUE(early == CallStateEnum::CALL_INITIATION || early == CallStateEnum::CONNECTING)
        << toString(early);
    ASSERT_TRUE(waitUntil([&] { return alice.helper->calls().empty(); }, kWait));
    ASSERT_GE(order.size(), 2u);
    // Each event must leave two neighbouring entries, such as "1:CallStateEnum.FAILED" and
    // "2:CallStateEnum.FAILED"; substr(2) cuts off the tag for the comparison. Had the repeated
    // add moved the first listener to the end or entered it twice, the pairs would break.
    for (std::size_t i = 0; i + 1 < order.size(); i += 2) {
        EXPECT_EQ(order[i].substr(0, 2), "1:");
        EXPECT_EQ(order[i + 1], "2:" + order[i].substr(2));
    }
    EXPECT_EQ(order.back(), "2:CallStateEnum.FAILED");
}

// One helper goes through several starts in a row, and the order counts: the failed starts come
// before the one that connects, so the first CONNECTED heard belongs to the start with the wrong
// password.
TEST_F(FacadeCallTest, ParametersBadSettingsAndLateEvents)
{
    FacadePhone alice(*kamailio, "alice", 440, DtmfMode::RFC2833);
    LogCapture log;
    runSync(alice.helper->stop());
    EXPECT_TRUE(
        log.contains(LogLevel::warning, "ERROR: stop called but not started, call start first."));
    // Refused because no user agent exists yet, not because of the name: "password" is accepted
    // further down, after a start that made one.
    EXPECT_FALSE(alice.helper->setUAParam("password", "x"));

    // A uri without an at sign gives no user agent and no transport event.
    UaSettings bad = alice.settings;
    bad.uri = "alice";
    runSync(alice.helper->start(bad));
    EXPECT_TRUE(log.contains(LogLevel::error, "Missing parameter: uri"));
    EXPECT_EQ(alice.helper->ua(), nullptr);
    UaSettings noTransport = alice.settings;
    noTransport.transportType.reset();
    // Two kinds of bad settings end differently: a malformed uri is logged and start() finishes
    // without a user agent, while a missing transport type is thrown to the caller.
    EXPECT_THROW(runSync(alice.helper->start(noTransport)), TypeError);

    // A wrong password first, mended through setUAParam before the next challenge.
    UaSettings wrong = alice.settings;
    wrong.password = "not-the-secret";
    // Without automatic registration start() only connects, which leaves room to change parameters
    // before each register_() by hand.
    wrong.register_ = false;
    runSync(alice.helper->start(wrong));
    ASSERT_TRUE(waitUntil([&] { return alice.hears("transport:CONNECTED"); }, kWait));
    EXPECT_TRUE(alice.helper->setUAParam("authorization_user", "bob"));
    alice.helper->register_();
    ASSERT_TRUE(waitUntil([&] { return alice.hears("registration:REGISTRATION_FAILED"); }, kWait));
    EXPECT_EQ(alice.helper->registerState().state, RegistrationStateEnum::REGISTRATION_FAILED);
    // User and password were both wrong in the failed attempt, so both have to be replaced before
    // the next one can succeed.
    EXPECT_TRUE(alice.helper->setUAParam("authorization_user", "alice"));
    EXPECT_TRUE(alice.helper->setUAParam("password", "alice-secret"));
    alice.helper->register_();
    ASSERT_TRUE(waitUntil([&] { return alice.hears("registration:REGISTERED"); }, kWait));

    // After the end of a call, its session's later events find no Call.
    EXPECT_TRUE(runSync(alice.helper->call("carol", true)));
    ASSERT_TRUE(alice.call);
    // A reference of its own keeps the session alive after the helper has dropped the ended call,
    // so that an event can still be emitted on it.
    const std::shared_ptr<RTCSession> session = alice.call->session();
    ASSERT_TRUE(waitUntil([&] { return alice.hears("call:FAILED"); }, kWait));
    const std::size_t heard = alice.heard.size();
    EventCallMuted late;
    late.session = session;
    // Emitted by hand on the ended session. The helper looks for a call under the session's id,
    // finds none, logs that and tells no listener, so heard keeps its size.
    session->emit(late);
    EXPECT_EQ(alice.heard.size(), heard);
    EXPECT_TRUE(log.contains(LogLevel::error, "Call " + *session->id() + " not found!"));
}

TEST_F(FacadeCallTest, OneInstanceIdKeepsOneBindingAcrossUnannouncedRestarts)
{
    LogCapture log;
    auto bindingsAfterRestart = [&](const std::string &firstId, const std::string &secondId) {
        FacadePhone before(*kamailio, "alice", 440, DtmfMode::RFC2833);
        before.settings.instanceId = firstId;
        EXPECT_TRUE(registered(before));
        // Restarted while the old registration still stands, as after a lost network whose
        // connection the registrar has not noticed yet.
        FacadePhone after(*kamailio, "alice", 440, DtmfMode::RFC2833);
        after.settings.instanceId = secondId;
        // Drops the answers to the first phone's registration, so only those to the restarted one
        // are counted.
        log.clear();
        EXPECT_TRUE(registered(after));
        const int bindings = bindingsInLastRegisterOk(log);
        // Unregisters before returning, so this binding is not still there in the next run for the
        // same user and does not raise its count from 2 to 3.
        runSync(after.helper->stop());
        waitUntil([&] { return after.hears("registration:UNREGISTERED"); }, kWait);
        return bindings;
    };
    const std::string device = "3f2b8c1e-9a7d-4e5f-8b6c-1d2e3f4a5b6c";
    // With the same id the registrar takes the second registration as the same device and replaces
    // the binding, although the first phone is still connected.
    EXPECT_EQ(bindingsAfterRestart(device, device), 1);
    // The same restart with a fresh id each time would leave the old binding ringing.
    EXPECT_EQ(bindingsAfterRestart("0c9d8e7f-6a5b-4c3d-9e1f-2a3b4c5d6e7f",
                                   "7e6d5c4b-3a29-4180-9f7e-6d5c4b3a2910"),
              2);
}

TEST_F(FacadeCallTest, PeersReferIsFollowedInsideTheDomainOnly)
{
    FacadePhone alice(*kamailio, "alice", 440, DtmfMode::RFC2833);
    FacadePhone bob(*kamailio, "bob", 880, DtmfMode::RFC2833);
    FacadePhone carol(*kamailio, "carol", 660, DtmfMode::RFC2833);
    for (FacadePhone *phone : {&alice, &bob, &carol})
        ASSERT_TRUE(registered(*phone)) << phone->name;
    ASSERT_TRUE(runSync(alice.helper->call("bob", true)));
    ASSERT_TRUE(waitUntil([&] { return bob.call != nullptr; }, kWait));
    runSync(bob.call->answer(bob.helper->buildCallOptions(true)));
    ASSERT_TRUE(waitUntil([&] { return alice.hears("call:CONFIRMED"); }, kWait));
    // alice.call moves on to her newest call once she follows the REFER, so the first one is kept
    // here to check at the end that it is still up.
    const std::shared_ptr<Call> aliceAndBob = alice.call;

    // Outside the domain: declined with a final report, and alice calls nobody.
    std::vector<std::string> outcomes;
    Listener watch;
    // Runs after refer() has returned and still catches "trying", since the reports come from the
    // far side and are handled during the wait.
    auto follow = [&](ReferSubscriber &subscriber) {
        subscriber.on<EventReferTrying>(watch, [&](const auto &) { outcomes.push_back("trying"); });
        subscriber.on<EventReferProgress>(watch,
                                          [&](const auto &) { outcomes.push_back("progress"); });
        subscriber.on<EventReferAccepted>(
            watch, [&](const auto &e) { outcomes.push_back("accepted " + *e.request->body); });
        subscriber.on<EventReferFailed>(
            watch, [&](const auto &e) { outcomes.push_back("failed " + *e.request->body); });
    };
    auto away = bob.call->session()->refer("sip:carol@elsewhere.example");
    ASSERT_TRUE(away);
    follow(*away);
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() >= 2; }, kWait));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"trying", "failed SIP/2.0 603 Decline"}));
    EXPECT_TRUE(alice.hears("call:REFER"));
    EXPECT_EQ(alice.helper->calls().size(), 1u);

    // Inside the domain: alice calls carol, and bob hears how that call goes.
    carol.helper->addTalvenetHelperListener(&carol);
    // Cleared so that front, back and the count below speak of the second REFER alone.
    outcomes.clear();
    auto inside = bob.call->session()->refer("carol");
    follow(*inside);
    ASSERT_TRUE(waitUntil([&] { return carol.call != nullptr; }, kWait));
    EXPECT_EQ(carol.call->remote_identity(), "alice");
    runSync(carol.call->answer(carol.helper->buildCallOptions(true)));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() >= 3; }, kWait));
    EXPECT_EQ(outcomes.front(), "trying");
    EXPECT_EQ(outcomes.back(), "accepted SIP/2.0 200 OK");
    // Following a REFER does not end the call it came in on: alice now has one call with bob and
    // one with carol.
    EXPECT_EQ(alice.helper->calls().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return carol.hears("call:CONFIRMED"); }, kWait));
    EXPECT_EQ(aliceAndBob->session()->status(), RtcSessionState::confirmed);
}

TEST_F(FacadeCallTest, AttendedTransferReplacesTheConsultedCall)
{
    FacadePhone alice(*kamailio, "alice", 440, DtmfMode::RFC2833);
    FacadePhone bob(*kamailio, "bob", 880, DtmfMode::RFC2833);
    FacadePhone carol(*kamailio, "carol", 660, DtmfMode::RFC2833);
    for (FacadePhone *phone : {&alice, &bob, &carol})
        ASSERT_TRUE(registered(*phone)) << phone->name;
    // This test does not call answer() itself, so both must pick up on their own, carol even
    // twice: for the consultation and for bob's call.
    bob.autoAnswer = true;
    carol.autoAnswer = true;
    const auto established = [](const std::shared_ptr<Call> &call) {
        return call && call->session()->isEstablished();
    };

    // alice talks to bob, then consults carol.
    ASSERT_TRUE(runSync(alice.helper->call("bob", true)));
    ASSERT_TRUE(waitUntil([&] { return established(alice.call); }, kWait));
    const std::shared_ptr<Call> aliceAndBob = alice.call;
    ASSERT_TRUE(runSync(alice.helper->call("carol", true)));
    // The comparison with the first call is needed: that one is established already, so without it
    // the wait could end before the consultation exists.
    ASSERT_TRUE(
        waitUntil([&] { return alice.call != aliceAndBob && established(alice.call); }, kWait));
    const std::shared_ptr<Call> consultation = alice.call;
    ASSERT_TRUE(waitUntil([&] { return established(carol.call); }, kWait));
    const std::shared_ptr<Call> carolsConsultation = carol.call;

    // bob calls carol in place of the consultation; alice leaves bob once that call is up.
    const RTCSession &consulted = *consultation->session();
    ReferOptions options;
    // The tags are named as carol, who receives the Replaces, sees them: alice placed the
    // consultation, so to_tag is carol's own and from_tag is alice's. Swapped, they would match
    // none of carol's dialogs.
    options.replaces =
        ReplacesDialog{consulted.dialog()->id.call_id, consulted.to_tag, consulted.from_tag};
    bool accepted = false;
    Listener watch;
    auto subscriber = aliceAndBob->session()->refer("carol", options);
    ASSERT_TRUE(subscriber);
    subscriber->on<EventReferAccepted>(watch, [&](const auto &) { accepted = true; });
    // The report about bob's new call travels in the dialog between alice and bob. Hanging up
    // before it arrives would end that dialog and lose the outcome.
    ASSERT_TRUE(waitUntil([&] { return accepted; }, kWait));
    aliceAndBob->hangup();

    // carol answered bob's INVITE by itself and hung up the consultation.
    ASSERT_TRUE(waitUntil(
        [&] { return carol.call != carolsConsultation && established(carol.call); }, kWait));
    EXPECT_EQ(carol.call->remote_identity(), "bob");
    // Shows that bob's INVITE carried the dialog to replace. An ordinary second call from him
    // would also satisfy the checks above.
    ASSERT_TRUE(carol.call->session()->incomingRequest()->replaces.has_value());
    ASSERT_TRUE(waitUntil([&] { return consulted.isEnded(); }, kWait));
    EXPECT_TRUE(carolsConsultation->session()->isEnded());
    EXPECT_EQ(carol.helper->calls().size(), 1u);

    // bob and carol hear each other.
    const double bobHears = powerOver(bob, 660, 1000);
    // Compared with 440 Hz, alice's tone, which either of them would still hear if the audio were
    // left connected to her.
    EXPECT_GT(bobHears, 100 * tonePower(bob.received, bob.received.size() - 48000, 440));
    const double carolHears = powerOver(carol, 880, 1000);
    EXPECT_GT(carolHears, 100 * tonePower(carol.received, carol.received.size() - 48000, 440));
}
