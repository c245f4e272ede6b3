// Transfers and in-dialog MESSAGEs of the real engine with peers of our stack: a blind REFER the
// peer follows, a REFER that replaces the engine's other leg, a REFER for a leg that is gone, and
// MESSAGEs that reach the video side only when they belong to the call's dialog.
#include "engine_fixture.h"

#include "features/phone/sip_video_sessions.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/ua.h"

using namespace halvestra;
using talvenet::testing::FacadePhone;

class EngineTransferTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(online());
        // Both peers are registered before a test begins, so a transfer to either finds a binding
        // at Kamailio.
        alice = colleague("alice");
        bob = colleague("bob");
    }

    std::unique_ptr<FacadePhone> colleague(const std::string &user)
    {
        auto phone = network->peer(user, 880);
        EXPECT_TRUE(network->registered(*phone)) << network->kamailio().log().toStdString();
        return phone;
    }

    // An established call to the number; its id.
    QString callTo(const QString &number)
    {
        // Waits for the confirmation and not just the start, because a REFER needs an established
        // dialog. The count taken beforehand keeps the confirmation of a first call from passing
        // for that of the second.
        const int confirmed = count<EngineCallConfirmed>();
        EXPECT_TRUE(runSync(engine->dial(number)));
        EXPECT_TRUE(waitFor<EngineCallConfirmed>(confirmed + 1));
        // `this->` is needed: the new variable is already in scope in its own initializer and
        // hides the fixture's last().
        const auto last = this->last<EngineCallConfirmed>();
        return last ? last->callId : QString();
    }

    // Counters and not flags, so that a transfer reported twice, or both ways, shows up in the
    // sum.
    struct Outcome
    {
        int accepted = 0;
        int failed = 0;
    };
    // The callbacks keep a reference to `outcome`, so it must live until the transfer has
    // reported.
    void transfer(Outcome &outcome, const QString &callId, const QString &target,
                  TransferOptions options = {})
    {
        engine->transfer(
            callId, [&outcome] { ++outcome.accepted; }, [&outcome] { ++outcome.failed; }, target,
            options);
    }

    std::unique_ptr<FacadePhone> alice;
    std::unique_ptr<FacadePhone> bob;
};

TEST_F(EngineTransferTest, BlindReferIsFollowedByThePeerAndAccepted)
{
    const QString id = callTo(QStringLiteral("alice"));
    Outcome outcome;
    transfer(outcome, id, QStringLiteral("bob"));
    // Ends on either report, so a refusal fails at the checks below at once and not after the full
    // wait.
    ASSERT_TRUE(waitUntil([&] { return outcome.accepted + outcome.failed > 0; }, kWait));
    EXPECT_EQ(outcome.accepted, 1);
    EXPECT_EQ(outcome.failed, 0);
    ASSERT_TRUE(bob->call);
    // bob sees alice as the caller: the new call was placed by the peer that followed the REFER,
    // not by the engine.
    EXPECT_EQ(bob->call->remote_identity(), "alice");
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:CONFIRMED"); }, kWait));
}

TEST_F(EngineTransferTest, AttendedReferReplacesTheOtherLegsDialog)
{
    const QString first = callTo(QStringLiteral("alice"));
    const QString consulted = callTo(QStringLiteral("bob"));
    std::optional<std::string> replaces;
    talvenet::Listener listener;
    // Subscribed before the transfer starts, so the event cannot be missed. A missing header is
    // stored as an empty string, which ends the wait and then fails the comparison.
    bob->call->session()->on<talvenet::EventReplaces>(
        listener, [&](const talvenet::EventReplaces &e) {
            replaces = e.request->getHeader("replaces").value_or(std::string());
        });
    const auto leg = sessionOf(consulted);
    ASSERT_TRUE(leg);
    // Replaces names a dialog by its Call-ID and both tags, as seen by the side that receives it.
    // The engine dialled bob, so bob's tag is the to-tag and the engine's is the from-tag: Call-ID
    // c with tags b and e gives "c;to-tag=b;from-tag=e".
    const std::string expected = engine->sipCallId(consulted)->toStdString() +
                                 ";to-tag=" + leg->to_tag + ";from-tag=" + leg->from_tag;

    Outcome outcome;
    transfer(outcome, first, QStringLiteral("bob"), {.replacesCallId = consulted});
    ASSERT_TRUE(waitUntil([&] { return replaces.has_value(); }, kWait))
        << "alice's INVITE replaces the engine's leg at bob";
    EXPECT_EQ(*replaces, expected);
    ASSERT_TRUE(waitUntil([&] { return outcome.accepted + outcome.failed > 0; }, kWait));
    // Either result will do here; what counts is that the transfer reports exactly once.
    EXPECT_EQ(outcome.accepted + outcome.failed, 1);
}

TEST_F(EngineTransferTest, ReferForAGoneLegOrCallFailsAndSendsNothing)
{
    const QString id = callTo(QStringLiteral("alice"));
    Outcome outcome;
    // Two different failures: a live call whose leg to replace is unknown, then a call that is
    // itself unknown. The counts are read without waiting, so both callbacks must have run before
    // transfer() returns.
    transfer(outcome, id, QStringLiteral("bob"), {.replacesCallId = QStringLiteral("gone")});
    transfer(outcome, QStringLiteral("gone"), QStringLiteral("bob"));
    EXPECT_EQ(outcome.failed, 2);
    EXPECT_EQ(outcome.accepted, 0);
    const auto referred = [&] { return alice->hears("call:REFER"); };
    // That nothing was sent can only be shown by giving a REFER time to arrive, here half a
    // second.
    EXPECT_FALSE(waitUntil(referred, std::chrono::milliseconds(500)));
}

TEST_F(EngineTransferTest, OnlyAMessageOfTheCallsDialogReachesItsVideoSession)
{
    const QString id = callTo(QStringLiteral("alice"));
    QList<VideoEngineEvent> signals;
    QObject::connect(&engine->videoEvents(), &VideoEvents::reported, engine.get(),
                     [&](const VideoEngineEvent &event) { signals.append(event); });
    const std::shared_ptr<talvenet::RTCSession> peerSession = alice->call->session();

    // A MESSAGE with the call's Call-ID but a tag of its own: the engine must not take it.
    talvenet::Dialog *dialog = peerSession->dialog();
    ASSERT_TRUE(dialog);
    const std::string realTag = dialog->id.local_tag;
    // The tag is swapped in the peer's own dialog just for one request, so that everything else
    // about the message stays right. It must be restored before the genuine MESSAGE, or the engine
    // would have reason to refuse both.
    dialog->id.local_tag = "forged-tag";
    talvenet::DialogRequestOptions forged;
    forged.extraHeaders = {"Content-Type: text/plain"};
    forged.body = R"({"halvestraVideo":1,"event":"seen"})";
    peerSession->sendRequest(talvenet::SipMethod::MESSAGE, forged);
    dialog->id.local_tag = realTag;
    talvenet::DialogRequestOptions genuine;
    genuine.extraHeaders = {"Content-Type: text/plain"};
    // The event differs from the forged "seen", so the signal's content tells which of the two
    // messages got through.
    genuine.body = R"({"halvestraVideo":1,"event":"accepted"})";
    peerSession->sendRequest(talvenet::SipMethod::MESSAGE, genuine);

    ASSERT_TRUE(waitUntil([&] { return signals.size() >= 1; }, kWait));
    // Goes on listening after the first signal, in case the forged message is reported late.
    EXPECT_FALSE(waitUntil([&] { return signals.size() >= 2; }, std::chrono::milliseconds(500)));
    ASSERT_EQ(signals.size(), 1);
    // The body carries nothing but the event, so both optional fields stay empty.
    EXPECT_EQ(signals.at(0), VideoEngineEvent(VideoSignalReceived{
                                 id, {VideoSignalEvent::accepted, std::nullopt, std::nullopt}}));
    engine->terminate(id);
}
