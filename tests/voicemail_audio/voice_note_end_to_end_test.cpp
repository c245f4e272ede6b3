/*
 * Runs the real recorder, composer, transfer queue and player in one process, against a fake PBX
 * and PulseAudio null sinks. Provider overrides tie the recorder and the player to those sinks,
 * and the test reaches the controllers through the app's container. It looks at the note at each
 * station: the recorded file, the message and file on the PBX, the local cache and the sound at
 * the output. Without GStreamer's elements, a PulseAudio server or a sink that Qt lists, the test
 * is skipped.
 */
#include "features/chat/chat_controller.h"
#include "features/chat/conversation/composer_controller.h"
#include "features/chat/conversation/composer_state.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/store/sqlite_collab_store.h"
#include "features/chat/voice/voice_gateway.h"
#include "features/chat/voice/voice_playback_controller.h"
#include "features/chat/voice/voice_recording_controller.h"
#include "features/file_spaces/file_spaces_controller.h"
#include "features/file_spaces/transfer_engine.h"
#include "features/files/file_gateway.h"
#include "features/files/file_places.h"
#include "platform/audio/native_voice_player.h"
#include "platform/network/network_watch.h"
#include "platform/webrtc/native_voice_recorder.h"

#include "played_sound.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/account_fixture/usable_chat.h"
#include "support/fake_pbx/fake_pbx_files.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/pulse_audio/media_file.h"
#include "support/pulse_audio/test_sinks.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

constexpr double kToneHz = 1000;
// `recentToneDb` gives -200 until 200 ms have been captured, so a wait for this level cannot end
// on a capture that is still empty.
constexpr double kHeardDb = -30;

} // namespace

// A voice note from the microphone to the ear: recorded from a null sink fed a tone, sent through
// the outbox and the transfer queue to the fake PBX, back on the chat's stream, downloaded and
// played into another null sink, where the test hears the tone.
class VoiceNoteEndToEndTest : public ::testing::Test
{
protected:
    // Pointers, because `SetUp` may skip before these are built and `TearDown` releases them in a
    // chosen order.
    std::unique_ptr<TestSink> mic;
    std::unique_ptr<TestSink> out;
    // Shared with the app through its provider, while the test keeps its own handle to report the
    // connection.
    std::shared_ptr<ConnectivityNetworkWatch> network =
        std::make_shared<ConnectivityNetworkWatch>();
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<UsableChat> chat;
    std::unique_ptr<FakePbxFiles> files;
    // The id `addConversation` returned; the helpers below find the conversation and its messages
    // by it.
    QString x;

    void SetUp() override
    {
        if (!NativeVoiceRecorder::missingElements().isEmpty())
            GTEST_SKIP() << "missing GStreamer elements";
        mic = std::make_unique<TestSink>(QStringLiteral("note_mic"));
        out = std::make_unique<TestSink>(QStringLiteral("note_out"));
        if (!mic->loaded() || !out->loaded())
            GTEST_SKIP() << "no PulseAudio server to record from";
        if (!qtListsOutput(out->name().toUtf8()))
            GTEST_SKIP() << "Qt Multimedia does not list the test's sink";
        // The store and both folders outlive a run. They are emptied before the app exists, so
        // that it does not start with messages or files left by an earlier test.
        runSync(SqliteCollabStore().wipe());
        QDir(uploadsFolder()).removeRecursively();
        QDir(downloadsFolder()).removeRecursively();
        network->report({ConnectionKind::ethernet});
        // The recorder captures the monitor of the microphone sink, which carries whatever is fed
        // into that sink. The output's monitor is the echo canceller's reference.
        const VoiceCaptureDevices devices{{}, mic->monitor(), out->monitor()};
        const QByteArray output = out->name().toUtf8();
        // The overrides capture the devices and the output name by value, since the providers may
        // create their objects after `SetUp` has returned.
        app = std::make_unique<SignedInApp>(std::vector<ProviderOverride>{
            transfersOfFileSpaces(),
            attachmentSpaceFromFileSpaces(),
            networkWatchProvider.overrideWithValue(std::shared_ptr<NetworkWatch>(network)),
            voiceRecorderProvider.overrideWith([devices](Ref &) -> std::shared_ptr<VoiceRecorder> {
                return std::make_shared<NativeVoiceRecorder>(devices);
            }),
            voicePlayerProvider.overrideWith([output](Ref &) -> std::shared_ptr<VoicePlayer> {
                return std::make_shared<NativeVoicePlayer>(output);
            }),
            PhoneStateStandIn::provider(),
        });
        chat = std::make_unique<UsableChat>(*app);
        files = std::make_unique<FakePbxFiles>(app->pbx);
        // The status, the limits, the space and the conversation are in place before sign-in, so
        // the app finds them on its first requests.
        chat->chat.status->insert("filesEnabled", true);
        chat->chat.status->insert("limits", QJsonObject{{"maxMessageBytes", 4000},
                                                        {"maxFileBytes", 1 << 24},
                                                        {"remoteMaxFileBytes", 1 << 24},
                                                        {"maxGroupMembers", 10},
                                                        {"chunkBytes", 1 << 16}});
        // The same 65536 bytes that the limits above announce to the app; the two have to agree
        // for chunked uploads.
        files->chunkBytes = 1 << 16;
        files->addSpace("p", "personal", "Mine");
        x = chat->chat.addConversation(
            QStringLiteral("direct"),
            {chat->chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"))});
        app->signIn();
        ASSERT_TRUE(chat->ready());
    }
    void TearDown() override
    {
        // A skipped `SetUp` leaves `app` null, and `TearDown` runs even then. Playback is stopped
        // while the container and the sink still exist.
        if (app)
            runSync(playback()->stop());
        // The chat and file fakes were built on the app and go before it; the sinks go last, after
        // the recorder and player that use them.
        files.reset();
        chat.reset();
        app.reset();
        out.reset();
        mic.reset();
    }

    ProviderContainer &c() { return *app->container; }
    VoiceRecordingController *recording() { return c().read(voiceRecordingProvider); }
    VoicePlaybackController *playback() { return c().read(voicePlaybackProvider); }
    // A copy of the listed conversation, or nothing until the chat list holds it; the test polls
    // for that.
    std::optional<Conversation> conversation()
    {
        for (const Conversation &listed : c().read(chatControllerProvider)->state().conversations) {
            if (listed.id == x)
                return listed;
        }
        return std::nullopt;
    }
    // The voice message as the chat's stream brought it into the cache.
    std::optional<Message> storedVoiceMessage()
    {
        for (const Message &message :
             runSync(c().read(collabStoreProvider)->messages(x, 10, std::nullopt))) {
            // A voice message without an attachment is passed over, because the caller takes the
            // first attachment unconditionally.
            if (message.voice && !message.attachments.isEmpty())
                return message;
        }
        return std::nullopt;
    }
    // Records `ms` of the fed tone, the app's clock moving with the real one.
    std::optional<RecordedVoice> record(std::chrono::milliseconds ms)
    {
        // A recording that does not start gives nothing back, which the test reports as a missing
        // voice.
        if (runSync(recording()->start(composerKey(x))) != VoiceStartResult::started)
            return std::nullopt;
        QElapsedTimer real;
        real.start();
        std::chrono::milliseconds moved{0};
        // The app's clock moves only when told to, so each round adds the real time passed since
        // the last one: at 20 ms and then 45 ms it advances by 20 and 25. Processing events in
        // between keeps the recorder's signals and timers going.
        while (real.elapsed() < ms.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const std::chrono::milliseconds now{real.elapsed()};
            app->clock->advance(now - moved);
            moved = now;
        }
        return runSync(recording()->finish());
    }
};

TEST_F(VoiceNoteEndToEndTest, ARecordedToneTravelsThroughThePbxAndIsHeardWhenPlayed)
{
    ToneFeeder feeder(mic->name(), kToneHz, 0.5);
    ASSERT_TRUE(feeder.started());
    // `sendVoice` needs the conversation, so the test waits for it to be listed before recording.
    ASSERT_TRUE(waitUntil([&] { return conversation().has_value(); }));
    const std::optional<RecordedVoice> voice = record(3s);
    // The tone is fed for the whole recording and ends here, so what is heard later can only come
    // from the note.
    feeder.stop();
    ASSERT_TRUE(voice);
    // Recording runs in real time, so 2700 to 3300 ms pass.
    EXPECT_NEAR(double(voice->durationMs), 3000, 300);

    ComposerController *composer = c().read(composerProvider(composerKey(x)));
    ASSERT_TRUE(runSync(composer->sendVoice(*voice, *conversation())));
    // The recording is gone at once; the queue uploads its own copy.
    EXPECT_FALSE(QFileInfo::exists(voice->path));

    ASSERT_TRUE(waitUntil([&] { return !chat->chat.messagesOf(x).isEmpty(); }, 30s));
    const QJsonObject posted = chat->chat.messagesOf(x).first();
    const QJsonObject sentVoice = posted.value("voice").toObject();
    // The duration must reach the PBX exactly as the recorder gave it, without the tolerance
    // allowed above.
    EXPECT_EQ(sentVoice.value("durationMs").toInteger(), voice->durationMs);
    EXPECT_LE(sentVoice.value("waveform").toArray().size(), 48);
    // The message refers to its file by node id, which leads to the name, type and bytes the PBX
    // stored.
    const QString nodeId =
        posted.value("attachments").toArray().first().toObject().value("id").toString();
    const std::optional<QJsonObject> node = files->node(nodeId);
    ASSERT_TRUE(node);
    // Matches a name such as nagranie-20260302-083000.m4a: eight digits, a dash, six digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^nagranie-\\d{8}-\\d{6}\\.m4a$"))
                    .match(node->value("name").toString())
                    .hasMatch())
        << node->value("name").toString().toStdString();
    EXPECT_EQ(node->value("mime").toString(), u"audio/mp4");
    // `MediaFile` reads from a path, so the uploaded bytes are written to a temporary file. The
    // inner block closes it, and so flushes it, before it is read.
    const QString uploaded = QDir(QDir::tempPath()).filePath(QStringLiteral("uploaded.m4a"));
    {
        QFile copy(uploaded);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(files->contentOf(nodeId));
    }
    EXPECT_TRUE(MediaFile::read(uploaded).streamCaps.contains(u"mpeg"));
    QFile::remove(uploaded);

    // The message comes back on the stream; an empty file where the note would be cached is
    // replaced by the download rather than played.
    ASSERT_TRUE(waitUntil([&] { return storedVoiceMessage().has_value(); }, 30s));
    const Message message = *storedVoiceMessage();
    const NodeRef attached = message.attachments.first();
    // Asks the app's own gateway for the path, so the empty file lies where the download for this
    // attachment would go.
    const QString cached =
        runSync(c().read(fileGatewayProvider)->downloadTarget(attached.id, 0, attached.name));
    {
        QFile empty(cached);
        // Opening for writing is enough to leave a file of zero bytes.
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Capturing starts before playback, so the beginning of the note is not missed.
    SourceRecording heard(out->monitor());
    ASSERT_TRUE(heard.started());
    runSync(playback()->toggle(message));
    // An expectation and not an assertion, so the size of the cached file is still checked when no
    // tone is heard.
    EXPECT_TRUE(waitUntil([&] { return recentToneDb(heard, kToneHz) > kHeardDb; }, 20s))
        << "loudest recent tone " << recentToneDb(heard, kToneHz) << " dB";
    EXPECT_GT(QFileInfo(cached).size(), 0);
}
