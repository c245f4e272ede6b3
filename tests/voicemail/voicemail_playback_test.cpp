/*
 * Drives the voicemail playback controller from a signed-in app, with a fake PBX serving the
 * recordings and a scripted player in place of sound output. A toggle fetches the message's
 * recording over HTTP and hands it to the player; the test then emits player events, which come
 * back into the controller's state. Results are read in three places that must agree: the state,
 * the player's call log and the PBX's request log.
 */
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_playback_controller.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"
#include "support/run_sync.h"
#include "support/voicemail/scripted_voicemail_player.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

class VoicemailPlaybackTest : public ::testing::Test
{
protected:
    // Declared before the app because its provider override returns this very object. The
    // controller and the test share it, so the test can emit events and read the calls.
    std::shared_ptr<ScriptedVoicemailPlayer> player = std::make_shared<ScriptedVoicemailPlayer>();
    SignedInApp app{{voicemailPlayerProvider.overrideWith(
        [this](Ref &) -> std::shared_ptr<VoicemailPlayer> { return player; })}};
    // Built on the app's PBX, so it has to stay below `app` in declaration order.
    FakePbxVoicemail pbx{app.pbx};
    QByteArray recording = FakePbxVoicemail::toneThenSilence(500, 500, 8000);

    void SetUp() override
    {
        // The PBX is filled before sign-in and load, since `message()` finds its messages in the
        // loaded list. Both start unheard, which gives the first play something to mark.
        pbx.mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true)};
        pbx.items = {FakePbxVoicemail::message("v-1", "own", "Jan", "102", "2026-03-02T08:00:00Z",
                                               60, false),
                     FakePbxVoicemail::message("v-2", "own", "Ewa", "103", "2026-03-02T08:10:00Z",
                                               30, false)};
        // Both messages carry the same bytes, so only the id in the player's log tells which one
        // was played.
        pbx.recordings = {{"v-1", recording}, {"v-2", recording}};
        app.signIn();
        runSync(voicemail()->load());
    }

    VoicemailController *voicemail() { return app.container->read(voicemailProvider); }
    VoicemailPlaybackController *playback()
    {
        return app.container->read(voicemailPlaybackProvider);
    }
    const VoicemailPlayerState &state() { return playback()->state(); }
    // Looks the message up afresh in the controller's list and returns a copy. An id that is not
    // listed gives a default message, not a failure.
    VoicemailMessage message(const QString &id)
    {
        for (const VoicemailMessage &m : voicemail()->state().list->items) {
            if (m.id == id)
                return m;
        }
        return {};
    }
    // Waits for the whole toggle, fetch included. Tests that need the loading phase call the
    // controller directly and keep the pending result.
    void toggle(const QString &id) { runSync(playback()->toggle(message(id))); }
    int audioRequests() const
    {
        return int(pbx.requestLog().filter(QStringLiteral("/audio")).size());
    }
};

TEST_F(VoicemailPlaybackTest, PlaysPausesResumesAndMarksHeard)
{
    toggle("v-1");
    EXPECT_EQ(state().phase, VoicemailPlayback::playing);
    EXPECT_TRUE(state().playing("v-1"));
    EXPECT_EQ(state().waveform.size(), 48);
    EXPECT_EQ(player->calls, QStringList{"play v-1 0"});
    EXPECT_EQ(player->lastRecording, recording);
    // Polled for, because the end of the toggle does not promise that the heard report has reached
    // the PBX.
    ASSERT_TRUE(waitUntil([&] { return !pbx.requestLog().filter("PATCH").isEmpty(); }));
    EXPECT_EQ(pbx.requestLog().filter("PATCH"),
              QStringList{"PATCH /api/v1/mobile/voicemail/v-1/heard"});

    player->emitPosition(1200ms);
    EXPECT_EQ(state().position, 1200ms);
    toggle("v-1");
    EXPECT_EQ(state().phase, VoicemailPlayback::paused);
    toggle("v-1");
    EXPECT_EQ(state().phase, VoicemailPlayback::playing);
    EXPECT_EQ(player->calls, (QStringList{"play v-1 0", "pause", "resume"}));
    // Still one fetch: pause and resume work on the recording already handed over.
    EXPECT_EQ(audioRequests(), 1);

    // The end leaves the message paused at zero with its recording loaded.
    player->emitCompleted();
    EXPECT_EQ(state().phase, VoicemailPlayback::paused);
    EXPECT_EQ(state().position, 0ms);
    toggle("v-1");
    EXPECT_EQ(player->calls.last(), "resume");
    EXPECT_EQ(audioRequests(), 1);

    // Only the id of the current message stops playback; any other leaves it running.
    playback()->stopIf("v-2");
    EXPECT_EQ(state().phase, VoicemailPlayback::playing);
    playback()->stopIf("v-1");
    // The whole state equals a default one here because the rate was never changed; a chosen rate
    // outlives a stop.
    EXPECT_EQ(state(), VoicemailPlayerState{});
    EXPECT_EQ(player->calls.last(), "stop");
}

TEST_F(VoicemailPlaybackTest, ToggleWhileLoadingIsIgnored)
{
    pbx.audioFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    auto first = playback()->toggle(message("v-1"));
    // Loading is set before `toggle` returns, without the event loop having run.
    EXPECT_EQ(state().phase, VoicemailPlayback::loading);
    EXPECT_EQ(state().messageId, QString("v-1"));
    // The request must have arrived at the server before it can be released.
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    // Returns while the first fetch is still held, so the ignored toggle does not wait for it.
    runSync(playback()->toggle(message("v-1")));
    EXPECT_EQ(state().phase, VoicemailPlayback::loading);
    app.pbx.server().releaseHeld(HttpResponse::bytes(recording, "audio/wav"));
    runSync(std::move(first));
    EXPECT_EQ(state().phase, VoicemailPlayback::playing);
    EXPECT_EQ(audioRequests(), 1);
    EXPECT_EQ(player->calls, QStringList{"play v-1 0"});
}

TEST_F(VoicemailPlaybackTest, AQuickSwitchDropsTheLateRecording)
{
    pbx.audioFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    auto first = playback()->toggle(message("v-1"));
    auto second = playback()->toggle(message("v-2"));
    // Both fetches are held at once, so the switch to v-2 happened while v-1 was still unanswered.
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 2; }));
    app.pbx.server().releaseHeld(HttpResponse::bytes(recording, "audio/wav"));
    // The outdated toggle completes as well, but its recording never reaches the player.
    runSync(std::move(first));
    runSync(std::move(second));
    EXPECT_TRUE(state().playing("v-2"));
    EXPECT_EQ(player->calls, QStringList{"play v-2 0"});
}

TEST_F(VoicemailPlaybackTest, RateChosenWhileIdleIsAppliedRightAfterPlay)
{
    // Idle, the toggle from 1 to 1.5 changes the state alone; the player hears of it after "play".
    playback()->toggleRate();
    EXPECT_EQ(state().rate, 1.5);
    EXPECT_TRUE(player->calls.isEmpty());
    toggle("v-1");
    EXPECT_EQ(player->calls, (QStringList{"play v-1 0", "rate 1.5"}));
    playback()->toggleRate();
    EXPECT_EQ(player->calls.last(), "rate 1");
    // While paused the rate waits for the next start or change during playback.
    toggle("v-1");
    playback()->toggleRate();
    EXPECT_EQ(player->calls.last(), "pause");
    playback()->stop();
    EXPECT_EQ(state().rate, 1.5); // survives the stop
}

TEST_F(VoicemailPlaybackTest, SeekByClampsToTheMessage)
{
    toggle("v-1"); // 60 s
    player->emitPosition(4s);
    // 4 s - 10 s would be -6 s and becomes 0; below, 55 s + 10 s would be 65 s and becomes the
    // message's 60 s. The player gets the clamped value in milliseconds.
    playback()->seekBy(message("v-1"), -10s);
    EXPECT_EQ(state().position, 0ms);
    player->emitPosition(55s);
    playback()->seekBy(message("v-1"), 10s);
    EXPECT_EQ(state().position, 60s);
    EXPECT_EQ(player->calls.mid(1), (QStringList{"seek 0", "seek 60000"}));
    // Another message than the current one: nothing.
    playback()->seek(message("v-2"), 5s);
    EXPECT_EQ(state().position, 60s);
}

TEST_F(VoicemailPlaybackTest, FailuresEndInFailedAndTheNextToggleRetries)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"fetch refused", [&] { pbx.audioFault = HttpResponse::error(500, "INTERNAL", "No."); }},
        {"no connection", [&] { app.pbx.down = true; }},
        {"an empty recording", [&] { pbx.audioFault = HttpResponse::bytes({}, "audio/wav"); }},
        {"the player refuses it", [&] { player->failNextPlay = true; }},
    };
    for (const Case &c : cases) {
        // The previous round leaves v-2 playing, and a toggle would then pause it instead of
        // fetching.
        playback()->stop();
        c.arrange();
        toggle("v-2");
        EXPECT_EQ(state().phase, VoicemailPlayback::failed) << c.what;
        EXPECT_EQ(state().messageId, QString("v-2")) << c.what;
        // Nothing is kept from a failed attempt, so the retry has to start over.
        EXPECT_FALSE(playback()->hasRecording()) << c.what;
        // Faults on the PBX last until cleared, unlike the player's refusal, which covers a single
        // play.
        pbx.audioFault.reset();
        app.pbx.down = false;
        toggle("v-2");
        EXPECT_TRUE(state().playing("v-2")) << c.what;
    }

    // The output giving up later: failed too, and playable again.
    player->emitFailed();
    EXPECT_EQ(state().phase, VoicemailPlayback::failed);
    toggle("v-2");
    EXPECT_TRUE(state().playing("v-2"));
}

TEST_F(VoicemailPlaybackTest, EventsOfAnEarlierRecordingNoLongerCount)
{
    toggle("v-1");
    player->emitPosition(3s);
    toggle("v-2");
    EXPECT_TRUE(state().playing("v-2"));
    // The 3 s reached in v-1 do not carry over to v-2.
    EXPECT_EQ(state().position, 0ms);
    // The same player serves both: an update now belongs to v-2.
    player->emitPosition(2s);
    EXPECT_EQ(state().position, 2s);
    // Starting the same message again resumes from its position while it lies inside it.
    playback()->stop();
    toggle("v-2");
    EXPECT_EQ(player->calls.last(), "play v-2 0");
}
