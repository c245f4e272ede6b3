/*
 * Wires the voice controllers to test doubles through provider overrides. SetUp() builds the
 * container, and its lambdas hand out the fixture's own fields, so a test steers a controller by
 * changing those fields and reads back what was logged in them. The accessors fetch controllers
 * from that container and are usable only between SetUp() and TearDown().
 */
#pragma once

#include "support/voice/scripted_voice_devices.h"

#include "features/chat/voice/voice_gateway.h"
#include "features/chat/voice/voice_playback_controller.h"
#include "features/chat/voice/voice_recording_controller.h"
#include "features/files/file_gateway.h"
#include "features/files/io_file_gateway.h"
#include "features/files/transfer_controller.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/providers/value_controller.h"

#include "support/clock/manual_clock.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/transfers/scripted_transfers.h"

#include <gtest/gtest.h>

#include <memory>

// The voice controllers in a container of their own: scripted recorder and player, the manual
// clock, a phone state the test sets, a scripted transfer queue and the real file gateway.
class VoiceNotesTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedVoiceRecorder> recorder = std::make_shared<ScriptedVoiceRecorder>();
    std::shared_ptr<ScriptedVoicePlayer> player = std::make_shared<ScriptedVoicePlayer>();
    std::shared_ptr<halvestra::FileGateway> files =
        std::make_shared<halvestra::IoFileGateway>(true);
    // The download the playback asks for: node ids, and whether one could be queued.
    QStringList downloads;
    bool downloadQueues = true;
    // Milliseconds: the starting value is five minutes.
    qint64 limitMs = 300000;
    std::unique_ptr<halvestra::ProviderContainer> container;

    void SetUp() override
    {
        using namespace halvestra;
        // The lambdas capture this and read the fields when they run, not here, so a field changed
        // before its provider is first built still takes effect.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            appClockProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<AppClock> { return clock; }),
            voiceRecorderProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<VoiceRecorder> { return recorder; }),
            voicePlayerProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<VoicePlayer> { return player; }),
            fileGatewayProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<FileGateway> { return files; }),
            transferControllerProvider.overrideWith(
                [](Ref &) -> std::unique_ptr<TransferController> {
                    // The container's side owns this queue, unlike the shared devices above; tests
                    // reach it through transfers().
                    return std::make_unique<ScriptedTransfers>();
                }),
            voiceRecordingLimitProvider.overrideWith([this](Ref &) { return limitMs; }),
            voiceNoteDownloadProvider.overrideWith([this](Ref &) -> VoiceNoteDownload {
                return [this](NodeRef node) -> QCoro::Task<bool> {
                    // The request is logged even when downloadQueues is false, so a test can tell
                    // a refused download from one that was never asked for.
                    downloads << node.id;
                    co_return downloadQueues;
                };
            }),
            PhoneStateStandIn::provider(),
        });
    }
    // The container goes first because its overrides point back at this fixture and must not
    // outlive its fields.
    void TearDown() override { container.reset(); }

    halvestra::VoiceRecordingController *recording()
    {
        return container->read(halvestra::voiceRecordingProvider);
    }
    halvestra::VoicePlaybackController *playback()
    {
        return container->read(halvestra::voicePlaybackProvider);
    }
    ScriptedTransfers *transfers()
    {
        // The unchecked cast holds only because SetUp() overrides this provider with a
        // ScriptedTransfers; another override would make it undefined behaviour.
        return static_cast<ScriptedTransfers *>(
            container->read(halvestra::transferControllerProvider));
    }
    void setCallScreen(bool shown)
    {
        // Starts from a default PhoneState, so anything a test set on the phone earlier is
        // replaced, not merged.
        halvestra::PhoneState state;
        state.answeringWake = shown;
        static_cast<PhoneStateStandIn *>(container->read(halvestra::phoneControllerProvider))
            ->set(state);
    }
    // Changes the limit the recording controller reads at its next tick.
    void setLimit(qint64 ms)
    {
        // The value is stored before the invalidation so that the override, when it runs again,
        // returns the new limit. Nothing watches the plain field, so assigning it alone would
        // announce no change.
        limitMs = ms;
        container->invalidate(halvestra::voiceRecordingLimitProvider);
    }
};
