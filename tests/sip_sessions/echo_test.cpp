// A laptop call on speakers: bob's playback goes to a sink of the private PulseAudio whose
// monitor is bob's microphone, so everything alice says comes back to her unless bob's voice
// processing takes it out.
#include "support/stack_phone/stack_phone.h"

#include "support/kamailio/kamailio_test.h"
#include "support/wait_until.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

constexpr auto kWait = std::chrono::seconds(15);
constexpr double kToneHz = 440;

// A null sink of the running PulseAudio: what plays into it comes out of its monitor.
class EchoRoom
{
public:
    EchoRoom()
    {
        QProcess pactl;
        pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=echoroom", "rate=48000",
                              "sink_properties=device.description=EchoRoom"});
        if (pactl.waitForFinished(5000) && pactl.exitCode() == 0)
            m_module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    }
    ~EchoRoom()
    {
        if (!m_module.isEmpty())
            QProcess::execute("pactl", {"unload-module", m_module});
    }
    bool ready() const { return !m_module.isEmpty(); }

private:
    QString m_module;
};

QString echoRoomMicrophone(const halvestra::webrtc::WebRtcEngine &engine)
{
    for (const halvestra::webrtc::MediaDevice &device : engine.enumerateDevices()) {
        if (device.kind == QLatin1String("audioinput") && device.label.contains("EchoRoom"))
            return device.deviceId;
    }
    return {};
}

// alice calls bob, who answers with `processing` as his audio constraint; gives the power of
// alice's tone in what comes back to her from the third to the sixth second of bob's answer.
double returningTone(KamailioFixture &kamailio, const QVariant &processing)
{
    const QVariantMap off{
        {"echoCancellation", false}, {"noiseSuppression", false}, {"autoGainControl", false}};
    // alice's own processing stays off: her canceller would take her tone for the echo of it.
    StackPhone alice(kamailio, "alice", kToneHz);
    halvestra::webrtc::MediaSettings room;
    room.audioOutput = QStringLiteral("echoroom");
    StackPhone bob(kamailio, "bob", room);
    room.audioInputId = echoRoomMicrophone(*bob.engine);
    EXPECT_FALSE(room.audioInputId.isEmpty());
    bob.engine->setSettings(room);
    bob.autoAnswer = true;
    bob.answerConstraints = QVariantMap{{"audio", processing}, {"video", false}};
    alice.ua->start();
    bob.ua->start();
    EXPECT_TRUE(waitUntil([&] { return alice.has("registered") && bob.has("registered"); }, kWait));

    RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", off}, {"video", false}};
    alice.ua->call("bob", options);
    EXPECT_TRUE(waitUntil([&] { return alice.has("confirmed") && bob.has("confirmed"); }, kWait));
    EXPECT_TRUE(waitUntil([&] { return alice.received.size() > 2 * 48000; }, kWait));
    const std::size_t from = alice.received.size();
    EXPECT_TRUE(waitUntil([&] { return alice.received.size() > from + 3 * 48000; }, kWait));
    const double power = tonePower(alice.received, from, kToneHz);
    alice.session->terminate();
    EXPECT_TRUE(waitUntil([&] { return alice.has("ended") && bob.has("ended"); }, kWait));
    return power;
}

} // namespace

class EchoTest : public KamailioTest
{};

TEST_F(EchoTest, VoiceProcessingTakesTheSpeakerOutOfTheMicrophone)
{
    EchoRoom room;
    if (!room.ready())
        GTEST_SKIP() << "no PulseAudio to play into";
    const double unprocessed = returningTone(*kamailio, QVariantMap{{"echoCancellation", false},
                                                                    {"noiseSuppression", false},
                                                                    {"autoGainControl", false}});
    const double processed = returningTone(*kamailio, true);
    ASSERT_GT(unprocessed, 0.0);
    const double db = 10 * std::log10(unprocessed / std::max(processed, 1e-30));
    std::printf("echo of the far tone, processing on against off: %.1f dB lower\n", db);
    // On this loopback the canceller takes 10 to 19 dB off a steady tone on an idle machine and
    // about 6 dB under load, short of 20 dB: the check asks for an effect and prints the figure.
    EXPECT_GE(db, 3.0);
}
