// Two app stacks registered at Kamailio upgrade a call to video and back: the video controllers
// over the real phone engines, the re-INVITEs and signal MESSAGEs on the wire, and each video
// view drawing the other's test picture. sipp stands in for a desk phone without video.
#include "video_app_fixture.h"
#include "video_state_stand_in.h"

#include "app/screens/call/video_call_view.h"
#include "app/screens/call/video_surface.h"
#include "features/phone/sip_video_sessions.h"
#include "features/phone/talvenet_phone_engine.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "support/kamailio/sipp_runner.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/rtc_session.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = std::chrono::seconds(30);

// The in-dialog MESSAGEs one stack receives, as the wire has them.
struct MessageLog final : talvenet::TalvenetHelperListener
{
    struct Message
    {
        QString contentType;
        QString body;
    };
    QList<Message> messages;

    void callStateChanged(const std::shared_ptr<talvenet::Call> &,
                          const talvenet::CallState &) override
    {}
    void registrationStateChanged(const talvenet::RegistrationState &) override {}
    void transportStateChanged(const talvenet::TransportState &) override {}
    void onNewReinvite(const talvenet::EventReInvite &) override {}
    void onNewMessage(const talvenet::SIPMessageRequest &message) override
    {
        if (!message.request)
            return;
        messages.append(
            {QString::fromStdString(message.request->getHeader("content-type").value_or("")),
             QString::fromStdString(message.request->body.value_or(""))});
    }
    bool has(const QString &body) const
    {
        for (const Message &m : messages)
            if (m.body == body)
                return m.contentType == QLatin1String("text/plain");
        return false;
    }
};

// One app stack: the real phone engine with its own test picture and tone, and a container whose
// video controller drives it (the phone state is set by the test).
struct Stack
{
    std::shared_ptr<TalvenetPhoneEngine> engine;
    // The context of the test's own connections to the engine: the engine may outlive the
    // test while its calls wind down, the test's state may not.
    std::unique_ptr<QObject> listener = std::make_unique<QObject>();
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<QWidget> window;
    MessageLog messages;
    QList<VideoEngineEvent> events;
    QString callId;

    VideoCallController *video() const { return app->container->read(videoCallControllerProvider); }
    VideoPhase phase() const { return video()->state().phase; }
    std::shared_ptr<talvenet::RTCSession> session() const
    {
        const auto *call = engine->sipHelper()->calls().find(callId.toStdString());
        return call ? (*call)->session() : nullptr;
    }
    webrtc::PeerConnection *connection() const
    {
        const auto s = session();
        auto *media =
            s ? dynamic_cast<webrtc::WebRtcMediaSession *>(s->connection().get()) : nullptr;
        return media ? media->connection() : nullptr;
    }
    QString localSdp() const
    {
        const auto d = connection() ? connection()->localDescription() : std::nullopt;
        return d ? d->sdp : QString();
    }
    QString remoteSdp() const
    {
        const auto d = connection() ? connection()->remoteDescription() : std::nullopt;
        return d ? d->sdp : QString();
    }
    void setPhone(const std::function<void(PhoneState &)> &change) const
    {
        auto *phone =
            static_cast<PhoneStateStandIn *>(app->container->read(phoneControllerProvider));
        PhoneState next = phone->state();
        change(next);
        phone->set(next);
    }
    // A video m-line the peer has not refused carries this end's camera both ways.
    bool sendsAndReceivesVideo() const
    {
        for (webrtc::RtpTransceiver *t : connection()->transceivers())
            if (t->kind() == webrtc::MediaKind::video && !t->stopped() && !t->remoteRejected() &&
                t->sender()->track() &&
                t->currentDirection() == webrtc::TransceiverDirection::sendrecv)
                return true;
        return false;
    }
    // Video frames decoded so far of the peer's picture.
    quint64 framesReceived() const
    {
        const auto streams = engine->streams(callId);
        if (!streams || !streams->remote || streams->remote->videoTracks().empty())
            return 0;
        return streams->remote->videoTracks().front()->framesDecoded();
    }
    template<typename E>
    int count() const
    {
        int n = 0;
        for (const VideoEngineEvent &e : events)
            n += std::holds_alternative<E>(e) ? 1 : 0;
        return n;
    }
};

// The m=video section of an SDP, up to the next m-line.
QString videoSection(const QString &sdp)
{
    const int at = sdp.indexOf(QStringLiteral("m=video"));
    if (at < 0)
        return QString();
    const int next = sdp.indexOf(QStringLiteral("\nm="), at);
    return sdp.mid(at, next < 0 ? -1 : next - at);
}

// The mean colour of the middle of the latest frame.
QColor middleColour(const QImage &frame)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = frame.height() / 3; y < 2 * frame.height() / 3; y += 8)
        for (int x = frame.width() / 3; x < 2 * frame.width() / 3; x += 8) {
            const QColor c = frame.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

bool mostly(const QColor &c, int channel)
{
    const int values[] = {c.red(), c.green(), c.blue()};
    for (int i = 0; i < 3; ++i)
        if (i != channel && values[channel] < values[i] + 80)
            return false;
    return true;
}

} // namespace

class VideoCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        loadPbxFonts();
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
    }
    void TearDown() override
    {
        for (Stack *s : {&a, &b}) {
            s->listener.reset();
            s->window.reset();
            QCoreApplication::processEvents();
            s->app.reset();
            if (s->engine && s->engine->sipHelper())
                s->engine->sipHelper()->removeTalvenetHelperListener(&s->messages);
            s->engine.reset();
        }
        talvenet::Grammar::setOutputSink(nullptr);
    }

    void makeStack(Stack &s, const QString &aor, const QString &pattern, double tone,
                   bool withIceServers = false)
    {
        PhoneMediaSetup media = PhoneNetwork::engineMedia(tone);
        media.media->testVideoInput = true;
        media.media->testVideoPattern = pattern;
        s.engine = std::make_shared<TalvenetPhoneEngine>(
            std::make_shared<InMemorySecureKeyValueStorage>(), media);
        QObject::connect(&s.engine->videoEvents(), &VideoEvents::reported, s.listener.get(),
                         [&s](const VideoEngineEvent &e) { s.events.append(e); });
        s.app = std::make_unique<SignedInApp>(std::vector<ProviderOverride>{
            PhoneStateStandIn::provider(),
            phoneEngineProvider.overrideWithValue(std::shared_ptr<PhoneEngine>(s.engine)),
        });
        s.video(); // follows the engine's calls from now on
        PhoneCredentials credentials = network->credentials(aor);
        if (withIceServers)
            credentials.iceServers = {
                {{QStringLiteral("urls"), QStringLiteral("stun:127.0.0.1:9")}}};
        runSync(s.engine->start(credentials, aor, network->socketTls()));
        ASSERT_TRUE(waitUntil([&] { return s.engine->isRegistered(); }, kWait));
        s.engine->sipHelper()->addTalvenetHelperListener(&s.messages);
    }

    // A calls B, B answers; both phones show the call.
    void connect()
    {
        QObject scope; // the connections below write to this function's own variables
        QString incoming;
        QObject::connect(b.engine.get(), &PhoneEngine::callStarted, &scope,
                         [&](const EngineCallStarted &e) { incoming = e.callId; });
        QString outgoing;
        QObject::connect(a.engine.get(), &PhoneEngine::callStarted, &scope,
                         [&](const EngineCallStarted &e) { outgoing = e.callId; });
        ASSERT_TRUE(runSync(a.engine->dial(QStringLiteral("102"))));
        ASSERT_TRUE(waitUntil([&] { return !incoming.isEmpty(); }, kWait));
        b.engine->answer(incoming);
        a.callId = outgoing;
        b.callId = incoming;
        for (Stack *s : {&a, &b}) {
            ASSERT_TRUE(waitUntil([&] { return s->video()->state().callId == s->callId; }, kWait));
            inCall(*s, s == &a ? QStringLiteral("102") : QStringLiteral("101"));
        }
    }

    // The stand-in phone shows the stack's call with a colleague on `number`.
    static void inCall(Stack &s, const QString &number)
    {
        s.setPhone([&](PhoneState &call) {
            call = PhoneState();
            call.status = PhoneStatus::inCall;
            call.remoteName = QStringLiteral("Colleague ") + number;
            call.remoteNumber = number;
        });
    }

    // Moves the stack's app clock a second for every tenth of a second of wall time until
    // `done`, so the controller's timers run out however slow the machine is.
    static bool advanceUntil(std::initializer_list<Stack *> stacks,
                             const std::function<bool()> &done)
    {
        QElapsedTimer wall;
        wall.start();
        return waitUntil(
            [&] {
                if (wall.elapsed() >= 100) {
                    wall.restart();
                    for (Stack *s : stacks)
                        s->app->clock->advance(std::chrono::seconds(1));
                }
                return done();
            },
            kWait);
    }

    // A asks, B sees and accepts; both run video.
    void upgrade()
    {
        unawaited(a.video()->request(), ignoreTaskError);
        ASSERT_TRUE(waitUntil([&] { return b.phase() == VideoPhase::incoming; }, kWait));
        unawaited(b.video()->accept(), ignoreTaskError);
        ASSERT_TRUE(waitUntil(
            [&] { return a.phase() == VideoPhase::active && b.phase() == VideoPhase::active; },
            kWait));
    }

    // The view's remote surface draws the peer's test picture: mostly the colour `channel`.
    static bool showsPicture(VideoCallView *view, int channel)
    {
        VideoSurface *remote = view->remoteSurface();
        return remote && !remote->currentFrame().isNull() &&
               mostly(middleColour(remote->currentFrame()), channel);
    }

    VideoCallView *openView(Stack &s, const QString &name)
    {
        s.window = std::make_unique<QWidget>();
        s.window->resize(420, 700);
        setPbxTheme(s.window.get(), PbxTheme::dark());
        setLocalizationScope(s.window.get(), lookupAppLocalizations(QStringLiteral("en")));
        auto *view = new VideoCallView(*s.app->container, name, s.window.get());
        view->setGeometry(0, 0, 420, 700);
        s.window->show();
        return view;
    }

    // Received frame rates and the CPU both ends took over a few seconds of the running call
    // (both ends live in this one process), for the benchmark notes.
    static void reportLoad(const Stack &a, const Stack &b)
    {
        const auto frames = [](const Stack &s) { return s.framesReceived(); };
        const quint64 aBefore = frames(a);
        const quint64 bBefore = frames(b);
        const std::clock_t cpuBefore = std::clock();
        QElapsedTimer wall;
        wall.start();
        waitUntil([] { return false; }, 3s);
        const double seconds = wall.elapsed() / 1000.0;
        const double cpu = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        std::printf("video load: %.1f fps at A, %.1f fps at B, %.0f%% of a core per end\n",
                    (frames(a) - aBefore) / seconds, (frames(b) - bBefore) / seconds,
                    50.0 * cpu / seconds);
    }

    std::unique_ptr<PhoneNetwork> network;
    Stack a;
    Stack b;
};

TEST_F(VideoCallTest, TwoStacksUpgradeACallToVideoAndBack)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    connect();

    unawaited(a.video()->request(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return b.phase() == VideoPhase::incoming; }, kWait))
        << "A: phase " << int(a.phase()) << " notice "
        << int(a.video()->state().notice.value_or(VideoNotice(-1))) << ", B: " << b.events.size()
        << " events, offer " << b.remoteSdp().toStdString();
    // A's re-INVITE adds video; B answers it inactive and opens no camera until it accepts.
    EXPECT_TRUE(SipVideoSessions::offersVideo(b.remoteSdp())) << b.remoteSdp().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !videoSection(b.localSdp()).isEmpty(); }, kWait));
    EXPECT_TRUE(videoSection(b.localSdp()).contains(QStringLiteral("a=inactive")))
        << b.localSdp().toStdString();
    const auto bStreams = b.engine->streams(b.callId);
    EXPECT_TRUE(!bStreams || !bStreams->local) << "B's camera stays closed";
    ASSERT_TRUE(
        waitUntil([&] { return a.messages.has(R"({"halvestraVideo":1,"event":"seen"})"); }, kWait));
    EXPECT_EQ(a.phase(), VideoPhase::requesting);

    unawaited(b.video()->accept(), ignoreTaskError);
    ASSERT_TRUE(waitUntil(
        [&] { return a.messages.has(R"({"halvestraVideo":1,"event":"accepted"})"); }, kWait));
    ASSERT_TRUE(waitUntil(
        [&] { return a.phase() == VideoPhase::active && b.phase() == VideoPhase::active; }, kWait));

    // Each view draws the other's picture: A's is red, B's is blue.
    VideoCallView *aView = openView(a, QStringLiteral("Bartek Nowak"));
    VideoCallView *bView = openView(b, QStringLiteral("Anna"));
    EXPECT_TRUE(waitUntil([&] { return showsPicture(aView, 2) && showsPicture(bView, 0); }, kWait))
        << "A sees "
        << middleColour(aView->remoteSurface() ? aView->remoteSurface()->currentFrame() : QImage())
               .name()
               .toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return a.count<VideoRemotePicture>() > 0 && b.count<VideoRemotePicture>() > 0; },
        kWait));
    EXPECT_FALSE(b.video()->state().weakLink);
    reportLoad(a, b);
    const QString folder = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/video");
    QDir().mkpath(folder);
    EXPECT_TRUE(a.window->grab().save(folder + QStringLiteral("/video-call-a.png")));
    EXPECT_TRUE(b.window->grab().save(folder + QStringLiteral("/video-call-b.png")));

    // B turns its camera off: A hears of it.
    b.video()->toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return !a.video()->state().remoteCameraOn; }, kWait));
    EXPECT_TRUE(a.messages.has(R"({"halvestraVideo":1,"event":"camera","on":false})"));

    // A, the requester, goes back to voice: its offer takes video away and B is told so.
    const int withdrawn = b.count<VideoWithdrawn>();
    unawaited(a.video()->backToVoice(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return b.count<VideoWithdrawn>() > withdrawn; }, kWait));
    EXPECT_TRUE(videoSection(b.remoteSdp()).startsWith(QStringLiteral("m=video 0 ")))
        << b.remoteSdp().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return a.phase() == VideoPhase::voice && b.phase() == VideoPhase::voice; }, kWait));
    EXPECT_FALSE(b.messages.has(R"({"halvestraVideo":1,"event":"ended"})"));
    EXPECT_TRUE(a.session() && !a.session()->isEnded()) << "the call goes on";
}

TEST_F(VideoCallTest, TheSideThatAcceptedLeavesWithEnded)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    connect();
    upgrade();
    unawaited(b.video()->backToVoice(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return a.messages.has(R"({"halvestraVideo":1,"event":"ended"})"); },
                          kWait));
    EXPECT_TRUE(waitUntil(
        [&] { return a.phase() == VideoPhase::voice && b.phase() == VideoPhase::voice; }, kWait));
    EXPECT_TRUE(a.video()->state().canRequest());
}

TEST_F(VideoCallTest, APeerOutsideTheCompanyNetworkDeclinesWithOutside)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880, true);
    connect();
    EXPECT_EQ(b.video()->state().unavailable, VideoUnavailable::outsideNetwork);
    unawaited(a.video()->request(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return a.video()->state().notice.has_value(); }, kWait));
    EXPECT_EQ(a.video()->state().notice, VideoNotice::peerOutsideNetwork);
    EXPECT_TRUE(a.messages.has(R"({"halvestraVideo":1,"event":"declined","reason":"outside"})"));
    EXPECT_EQ(b.video()->state().notice, VideoNotice::askedOutsideNetwork);
    EXPECT_EQ(b.phase(), VideoPhase::voice);
}

TEST_F(VideoCallTest, GlareLeavesNeitherEndWaiting)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    connect();
    unawaited(a.video()->request(), ignoreTaskError);
    unawaited(b.video()->request(), ignoreTaskError);
    const auto settled = [&](const Stack &s) {
        return s.phase() == VideoPhase::active || s.phase() == VideoPhase::voice;
    };
    // Each end's own offer goes through after the glare; then the pictures or the not-seen
    // time decide.
    ASSERT_TRUE(waitUntil(
        [&] {
            return a.engine->videoCalls()->streams(a.callId).has_value() &&
                   b.engine->videoCalls()->streams(b.callId).has_value();
        },
        kWait));
    // The not-seen time runs out for an end whose request went through unanswered.
    EXPECT_TRUE(advanceUntil({&a, &b}, [&] { return settled(a) && settled(b); }));
    EXPECT_TRUE(settled(a)) << int(a.phase());
    EXPECT_TRUE(settled(b)) << int(b.phase());
    EXPECT_TRUE(a.session() && !a.session()->isEnded()) << "the call survives the glare";
    EXPECT_TRUE(b.session() && !b.session()->isEnded());
}

TEST_F(VideoCallTest, ReOffersAreRetriedWhileTheCallCannotTakeThemAndStopWhenItEnds)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    QString incoming;
    QObject::connect(b.engine.get(), &PhoneEngine::callStarted, b.listener.get(),
                     [&](const EngineCallStarted &e) { incoming = e.callId; });
    QString ringing;
    QObject::connect(a.engine.get(), &PhoneEngine::callStarted, a.listener.get(),
                     [&](const EngineCallStarted &e) { ringing = e.callId; });
    ASSERT_TRUE(runSync(a.engine->dial(QStringLiteral("102"))));
    ASSERT_TRUE(waitUntil([&] { return !incoming.isEmpty() && !ringing.isEmpty(); }, kWait));
    a.callId = ringing;
    ASSERT_TRUE(waitUntil([&] { return a.connection() != nullptr; }, kWait));

    // A ringing call declines every re-offer: forty attempts, 200 ms apart.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runSync(a.engine->requestVideo(ringing)), VideoStartResult::failed);
    EXPECT_GE(clock.elapsed(), 7500);
    EXPECT_FALSE(a.engine->streams(ringing)) << "the camera is closed again";

    // A call that ends stops the attempts at once.
    std::optional<VideoStartResult> result;
    const auto requesting = [&]() -> QCoro::Task<void> {
        auto task = a.engine->requestVideo(ringing);
        result = co_await std::move(task);
    };
    clock.restart();
    unawaited(requesting(), ignoreTaskError);
    b.engine->terminate(incoming, {.busy = true});
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, kWait));
    EXPECT_EQ(*result, VideoStartResult::failed);
    EXPECT_LT(clock.elapsed(), 7000);
}

TEST_F(VideoCallTest, HoldDuringVideoEndsItAndVideoWaitsForTheResume)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    connect();
    upgrade();

    // A holds as its phone controller does: the hold's re-INVITE starts, then the phone shows
    // the call held. A asked for the video, so its own offer takes the video away once the
    // hold's transaction is over.
    bool held = false;
    ASSERT_TRUE(a.engine->hold(a.callId, [&] { held = true; }));
    a.setPhone([](PhoneState &s) { s.isHeld = true; });
    EXPECT_EQ(a.phase(), VideoPhase::voice);
    EXPECT_TRUE(a.video()->state().busy);
    EXPECT_FALSE(a.video()->state().canRequest());
    ASSERT_TRUE(waitUntil([&] { return held && b.count<VideoWithdrawn>() > 0; }, kWait));
    EXPECT_TRUE(waitUntil([&] { return b.phase() == VideoPhase::voice; }, kWait));
    EXPECT_TRUE(videoSection(b.remoteSdp()).startsWith(QStringLiteral("m=video 0 ")))
        << b.remoteSdp().toStdString();
    EXPECT_TRUE(b.remoteSdp().contains(QStringLiteral("a=sendonly")))
        << "the call is still held: " << b.remoteSdp().toStdString();
    EXPECT_FALSE(a.video()->state().canRequest()) << "no video while the call is held";

    // Resumed, the call may ask for video again. A resume is taken once no other offer of the
    // call is still on its way, which on a slow machine may be a moment after the hold.
    ASSERT_TRUE(waitUntil([&] { return a.engine->unhold(a.callId); }, kWait));
    a.setPhone([](PhoneState &s) { s.isHeld = false; });
    ASSERT_TRUE(waitUntil([&] { return !a.engine->isLocallyHeld(a.callId); }, kWait));
    EXPECT_TRUE(a.video()->state().canRequest());
    EXPECT_TRUE(b.video()->state().canRequest());
    EXPECT_TRUE(a.session() && !a.session()->isEnded()) << "the call goes on";
}

TEST_F(VideoCallTest, ADeskPhoneWithoutVideoIsMarkedAndForgedSignalsChangeNothing)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    const QString port = QString::number(talvenet::testing::freeUdpPort());
    const auto registered =
        talvenet::testing::runSipp(talvenet::testing::sippScenario(QStringLiteral("reg.xml")),
                                   network->kamailio().sipPort(), {"-p", port});
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();
    talvenet::testing::SippProcess deskPhone(
        talvenet::testing::sippScenario(QStringLiteral("uas_desk_phone_video.xml")),
        network->kamailio().sipPort(), {"-p", port}, 90000);

    QObject::connect(a.engine.get(), &PhoneEngine::callStarted, a.listener.get(),
                     [&](const EngineCallStarted &e) { a.callId = e.callId; });
    ASSERT_TRUE(runSync(a.engine->dial(QStringLiteral("bob"))));
    ASSERT_TRUE(waitUntil(
        [&] { return !a.callId.isEmpty() && a.video()->state().callId == a.callId; }, kWait))
        << deskPhone.messageLog().toStdString();
    // The desk phone sits on an internal extension, so video may be asked for.
    inCall(a, QStringLiteral("105"));
    ASSERT_TRUE(a.video()->state().canRequest());

    unawaited(a.video()->request(), ignoreTaskError);
    // The desk phone refuses the video stream and says nothing; two forged signals arrive.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !a.messages.messages.isEmpty() &&
                   deskPhone.messageLog().contains(QStringLiteral("482 Loop Detected"));
        },
        kWait))
        << deskPhone.messageLog().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return videoSection(a.remoteSdp()).startsWith(QStringLiteral("m=video 0 ")); },
        kWait))
        << a.remoteSdp().toStdString();
    EXPECT_EQ(a.count<VideoSignalReceived>(), 0) << "a MESSAGE outside the call's dialog";
    EXPECT_EQ(a.phase(), VideoPhase::requesting) << "the forged acceptance changed nothing";

    // The forged "seen" did not replace the not-seen wait by the answer wait either.
    EXPECT_TRUE(advanceUntil({&a}, [&] { return a.phase() == VideoPhase::voice; }));
    EXPECT_EQ(a.video()->state().unavailable, VideoUnavailable::peerWithoutVideo);
    EXPECT_FALSE(a.video()->state().notice.has_value());
    EXPECT_FALSE(a.video()->state().canRequest());
    ASSERT_TRUE(a.session() && !a.session()->isEnded()) << "the call goes on";

    a.engine->terminate(a.callId);
    const talvenet::testing::SippResult played = deskPhone.finish();
    EXPECT_TRUE(played.finished);
    EXPECT_EQ(played.exitCode, 0) << played.output.toStdString() << "\n"
                                  << deskPhone.messageLog().toStdString();
}

TEST_F(VideoCallTest, ASecondUpgradeInTheCallCarriesPicturesBothWays)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    connect();
    upgrade();
    unawaited(a.video()->backToVoice(), ignoreTaskError);
    ASSERT_TRUE(waitUntil(
        [&] { return a.phase() == VideoPhase::voice && b.phase() == VideoPhase::voice; }, kWait));

    // A's new offer brings video on a new m-line; B's camera goes on that one, not on the one
    // A refused, so each end receives the other's video.
    upgrade();
    EXPECT_TRUE(
        waitUntil([&] { return a.sendsAndReceivesVideo() && b.sendsAndReceivesVideo(); }, kWait))
        << "A " << a.sendsAndReceivesVideo() << ", B " << b.sendsAndReceivesVideo();
}

TEST_F(VideoCallTest, AnEndedVideoCallLetsItsMediaGoAndItsPictureWatchFallsSilent)
{
    makeStack(a, QStringLiteral("101"), QStringLiteral("red"), 440);
    makeStack(b, QStringLiteral("102"), QStringLiteral("blue"), 880);
    connect();
    upgrade();
    // The picture watches read their calls' statistics every two seconds.
    ASSERT_TRUE(waitUntil(
        [&] { return a.count<VideoRemotePicture>() > 0 && b.count<VideoRemotePicture>() > 0; },
        kWait));
    const std::weak_ptr<talvenet::RTCSession> aSession = a.session();
    const std::weak_ptr<talvenet::MediaSession> aMedia = a.session()->connection();
    const std::weak_ptr<talvenet::MediaSession> bMedia = b.session()->connection();

    a.engine->terminate(a.callId);
    // Nothing of the ended call is kept alive by a statistics read in flight or to come.
    EXPECT_TRUE(waitUntil(
        [&] { return aSession.expired() && aMedia.expired() && bMedia.expired(); }, kWait))
        << "A's session " << !aSession.expired() << ", A's media " << !aMedia.expired()
        << ", B's media " << !bMedia.expired();
    const int aPictures = a.count<VideoRemotePicture>();
    const int bPictures = b.count<VideoRemotePicture>();
    waitUntil([] { return false; }, SipVideoSessions::kPicturePeriod * 2);
    EXPECT_EQ(a.count<VideoRemotePicture>(), aPictures);
    EXPECT_EQ(b.count<VideoRemotePicture>(), bPictures);
}
