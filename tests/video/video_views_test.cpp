// The video views offscreen: the note by phase, notice and reason in both languages, the video
// view's buttons by system, its status and remote area, surfaces keyed by the streams revision,
// and the call screen's Video control and choice of the whole view.
#include "video_app_fixture.h"
#include "video_state_stand_in.h"

#include "app/screens/call/call_round_action.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/video_call_note.h"
#include "app/screens/call/video_call_view.h"
#include "app/screens/call/video_surface.h"
#include "platform/webrtc/media_stream.h"

#include <QAbstractButton>
#include <QDir>

using namespace halvestra;

namespace {

// The expected English and Polish sentences below contain this name literally, so changing it here
// means changing them too.
const QString kName = QStringLiteral("Ola Kowalska");

// A supported state with a call id, in the given phase; tests alter single fields from there. The
// id matters: a state in the incoming phase without one shows no note.
VideoCallState followed(VideoPhase phase)
{
    VideoCallState s;
    s.supported = true;
    s.callId = QStringLiteral("c1");
    s.phase = phase;
    return s;
}

} // namespace

class VideoViewsTest : public VideoAppTest
{
protected:
    // Builds the app anew for one system, with a call already in progress. Tests may call it
    // repeatedly, as the loops over cases and systems do.
    void makeViews(AppOs platform = AppOs::macos)
    {
        // Views go before the container they watch.
        window.reset();
        // Queued events left by the destroyed window run now, while the old container still
        // exists.
        QCoreApplication::processEvents();
        os = platform;
        // The new app is complete before the assignment destroys the previous one, so both exist
        // for a moment. The platform is captured by value because the override can run after this
        // function has returned.
        app = std::make_unique<SignedInApp>(std::vector<ProviderOverride>{
            platformCapabilitiesProvider.overrideWith(
                [platform](Ref &) { return PlatformCapabilities{platform}; }),
            PhoneStateStandIn::provider(),
            phoneEngineProvider.overrideWithValue(phoneEngine),
            videoCallEngineProvider.overrideWithValue(std::shared_ptr<VideoCallEngine>(video)),
            VideoStateStandIn::provider(),
        });
        // No connection time is set here, which the status test relies on when it expects "00:00".
        PhoneState call;
        call.status = PhoneStatus::inCall;
        call.remoteName = kName;
        call.remoteNumber = QStringLiteral("102");
        phone()->set(call);
    }
    void setVideo(VideoCallState s)
    {
        // The cast holds because makeViews() overrides the provider with VideoStateStandIn; with
        // another controller type it would be undefined behaviour. Events are then processed so
        // that the widgets have caught up before the caller checks them.
        static_cast<VideoStateStandIn *>(controller())->set(std::move(s));
        QCoreApplication::processEvents();
    }
    // The note is created under the parent that open() hands over, so the returned pointer must
    // not outlive that widget.
    VideoCallNote *openNote(const char *language)
    {
        return open<VideoCallNote>(
            [&](QWidget *w) { return new VideoCallNote(container(), kName, w); }, language,
            QSize(420, 300));
    }
    VideoCallView *openView(const char *language = "en")
    {
        return open<VideoCallView>(
            [&](QWidget *w) { return new VideoCallView(container(), kName, w); }, language);
    }
    // Saves the window as a PNG for people to look at. The picture is not compared with anything,
    // so the test fails here only when saving fails.
    void screenshot(const QString &name)
    {
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/video");
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(VideoViewsTest, TheNoteSaysWhatThePhaseNoticeAndReasonAre)
{
    const auto with = [](VideoPhase phase, std::optional<VideoNotice> notice,
                         std::optional<VideoUnavailable> unavailable) {
        VideoCallState s = followed(phase);
        s.notice = notice;
        s.unavailable = unavailable;
        return s;
    };
    // One row per message. The row with both a failed notice and an external reason expects the
    // notice, so a notice goes before a reason. The missing camera appears for macOS and Android
    // because the advice differs: system privacy settings on one, phone settings on the other.
    const struct
    {
        VideoCallState state;
        AppOs os;
        const char *language;
        // The name the note reports for what it shows. Empty means no note, and the expected
        // visibility is derived from that.
        QString shown;
        // Empty skips the text check.
        QString text;
    } cases[] = {
        {with(VideoPhase::requesting, {}, {}), AppOs::macos, "en", "video-requesting",
         "Waiting for Ola Kowalska to turn on the camera. They will see you once they agree."},
        {with(VideoPhase::requesting, {}, {}), AppOs::macos, "pl", "video-requesting",
         "Czekamy, aż Ola Kowalska włączy kamerę. Twój obraz pokażemy, gdy się zgodzi."},
        {with(VideoPhase::incoming, {}, {}), AppOs::macos, "en", "video-incoming",
         "Ola Kowalska wants to switch to video"},
        {with(VideoPhase::incoming, {}, {}), AppOs::macos, "pl", "video-incoming",
         "Ola Kowalska chce przejść na wideo"},
        {with(VideoPhase::voice, VideoNotice::declined, {}), AppOs::macos, "en",
         "video-notice-declined",
         "Ola Kowalska is not turning on the camera now. The call stays voice."},
        {with(VideoPhase::voice, VideoNotice::peerOutsideNetwork, {}), AppOs::macos, "pl",
         "video-notice-peerOutsideNetwork",
         "Ola Kowalska jest poza siecią firmy, więc wideo jest teraz niedostępne. Rozmowa "
         "zostaje głosowa."},
        {with(VideoPhase::voice, VideoNotice::peerNoCamera, {}), AppOs::macos, "en",
         "video-notice-peerNoCamera",
         "Ola Kowalska has no camera access right now. The call stays voice."},
        {with(VideoPhase::voice, VideoNotice::askedOutsideNetwork, {}), AppOs::macos, "pl",
         "video-notice-askedOutsideNetwork",
         "Ola Kowalska prosi o wideo, ale jesteś poza siecią firmy. W tym etapie wideo działa "
         "tylko w sieci firmy."},
        {with(VideoPhase::voice, VideoNotice::failed, VideoUnavailable::external), AppOs::macos,
         "en", "video-notice-failed", "Video could not start. The voice call continues."},
        {with(VideoPhase::voice, {}, VideoUnavailable::external), AppOs::macos, "pl",
         "video-unavailable-external",
         "Wideo działa tylko między osobami z firmy w aplikacji Halvestra."},
        {with(VideoPhase::voice, {}, VideoUnavailable::outsideNetwork), AppOs::macos, "en",
         "video-unavailable-outsideNetwork",
         "You are outside the company network. For now, video works only on the company "
         "network, and the voice call comes first."},
        {with(VideoPhase::voice, {}, VideoUnavailable::peerWithoutVideo), AppOs::macos, "en",
         "video-unavailable-peerWithoutVideo",
         "Ola Kowalska is on a phone without video, such as a desk phone. Video is not "
         "available in this call."},
        {with(VideoPhase::voice, {}, VideoUnavailable::noCamera), AppOs::macos, "en",
         "video-unavailable-noCamera",
         "No camera access. Allow Halvestra to use the camera in the system privacy settings. "
         "The voice call continues."},
        {with(VideoPhase::voice, {}, VideoUnavailable::noCamera), AppOs::android, "pl",
         "video-unavailable-noCamera",
         "Brak dostępu do aparatu. Pozwól Halvestra używać aparatu w ustawieniach telefonu. "
         "Rozmowa głosowa trwa dalej."},
        {with(VideoPhase::voice, {}, {}), AppOs::macos, "en", "", ""},
        {with(VideoPhase::active, {}, {}), AppOs::macos, "en", "", ""},
    };
    // The system is fixed when the container is built, so every row needs its own app.
    for (const auto &c : cases) {
        makeViews(c.os);
        setVideo(c.state);
        VideoCallNote *note = openNote(c.language);
        SCOPED_TRACE(c.shown.toStdString() + " " + c.language);
        EXPECT_EQ(note->shown(), c.shown);
        // isVisibleTo() asks whether the note would show if the window did, so the result does not
        // depend on the window being on screen.
        EXPECT_EQ(note->isVisibleTo(window.get()), !c.shown.isEmpty()) << "takes no space";
        if (!c.text.isEmpty()) {
            EXPECT_TRUE(texts().contains(c.text)) << texts().join(" | ").toStdString();
        }
        // The incoming note has a second sentence about the user's own camera, which the table's
        // single text column does not cover.
        if (c.shown == QLatin1String("video-incoming") && QLatin1String(c.language) == "pl") {
            EXPECT_TRUE(texts().contains(QStringLiteral(
                "Jeśli się zgodzisz, włączymy Twoją kamerę przednią. Możesz ją wyłączyć w każdej "
                "chwili.")));
            // As the user sees it: on the call screen.
            open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); }, "pl");
            screenshot(QStringLiteral("incoming-note-pl"));
        }
    }
}

// The same note widget stays through both later state changes, so these checks show it reacting to
// the controller and not merely being built correctly.
TEST_F(VideoViewsTest, TheNoteFollowsTheStateAndItsButtonsCallTheController)
{
    makeViews();
    setVideo(followed(VideoPhase::voice));
    VideoCallNote *note = openNote("en");
    EXPECT_TRUE(note->shown().isEmpty());
    setVideo(followed(VideoPhase::incoming));
    EXPECT_EQ(note->shown(), QStringLiteral("video-incoming"));
    // Compared as a list, so the order counts too: staying with voice comes before turning on the
    // camera.
    QStringList buttons;
    for (auto *b : window->findChildren<QAbstractButton *>())
        buttons.append(b->text());
    EXPECT_EQ(buttons, (QStringList{"Stay with voice", "Turn on camera"}));
    // The phase is still incoming and only the call id is gone, which is enough to hide the note.
    VideoCallState withoutCall = followed(VideoPhase::incoming);
    withoutCall.callId.reset();
    setVideo(withoutCall);
    EXPECT_TRUE(note->shown().isEmpty());
}

TEST_F(VideoViewsTest, TheButtonsFollowTheSystemAndTheCamera)
{
    for (const AppOs platform : {AppOs::macos, AppOs::windows, AppOs::ios, AppOs::android}) {
        makeViews(platform);
        VideoCallState s = followed(VideoPhase::active);
        setVideo(s);
        openView();
        const bool mobile = platform == AppOs::ios || platform == AppOs::android;
        SCOPED_TRACE(toWire(platform).toStdString());
        QStringList order;
        // Filtering by visibility lets a button that exists but is hidden count as absent.
        for (auto *b : window->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(window.get()))
                order.append(b->objectName());
        // Starts from the five buttons of a phone. On macOS and Windows the camera switch is taken
        // out, leaving four in the same order.
        QStringList expected{"video-microphone", "video-camera", "video-switch-camera",
                             "video-back-to-voice", "video-end-call"};
        if (!mobile)
            expected.removeAll(QStringLiteral("video-switch-camera"));
        EXPECT_EQ(order, expected);
        // The checks below look up the switch button and use it at once, which would dereference
        // null where there is none.
        if (!mobile)
            continue;
        EXPECT_TRUE(named<QAbstractButton>("video-switch-camera")->isEnabled());
        // With the camera off the switch button stays in place but is disabled, and the camera
        // button is named after what a press would do next.
        s.cameraOn = false;
        setVideo(s);
        EXPECT_FALSE(named<QAbstractButton>("video-switch-camera")->isEnabled());
        EXPECT_EQ(named<QAbstractButton>("video-camera")->accessibleName(),
                  QStringLiteral("Turn on camera"));
    }
}

TEST_F(VideoViewsTest, StatusNameAndTheRemoteArea)
{
    makeViews();
    VideoCallState s = followed(VideoPhase::active);
    setVideo(s);
    openView("pl");
    EXPECT_TRUE(texts().contains(QStringLiteral("Wideo, 00:00"))) << "no connection time yet";
    EXPECT_TRUE(texts().contains(QStringLiteral("Obraz nie jest nagrywany")));
    EXPECT_TRUE(named("video-no-picture")) << "no streams: the avatar";
    EXPECT_EQ(named<QAbstractButton>("video-end-call")->accessibleName(),
              QStringLiteral("Zakończ rozmowę"));

    // The remote camera is off here and on again before weakLink is set, so the two conditions are
    // checked apart: a camera turned off does not by itself bring up the weak link mark.
    s.remoteCameraOn = false;
    setVideo(s);
    EXPECT_TRUE(texts().contains(QStringLiteral("Kamera rozmówcy jest wyłączona")));
    EXPECT_FALSE(named("video-weak-link"));
    s.remoteCameraOn = true;
    s.weakLink = true;
    setVideo(s);
    EXPECT_TRUE(named("video-weak-link"));
}

TEST_F(VideoViewsTest, ChangedStreamsGetNewSurfaces)
{
    makeViews(AppOs::android);
    // The engine has its streams before the view opens, own first and peer second, so surfaces can
    // be expected straight away.
    video->shownStreams = VideoStreams{std::make_shared<webrtc::MediaStream>("own"),
                                       std::make_shared<webrtc::MediaStream>("peer")};
    VideoCallState s = followed(VideoPhase::active);
    // The revision ends up in the surfaces' object names: 3 gives "remote-3" and "local-3". The
    // starting number itself does not matter, only that it changes later.
    s.streamsRevision = 3;
    setVideo(s);
    VideoCallView *view = openView();
    VideoSurface *remote = view->remoteSurface();
    VideoSurface *own = view->ownSurface();
    ASSERT_TRUE(remote && own);
    EXPECT_EQ(remote->objectName(), QStringLiteral("remote-3"));
    EXPECT_EQ(own->objectName(), QStringLiteral("local-3"));
    // Only the user's own picture is mirrored. followed() leaves frontCamera at its default, which
    // the own surface treats as the front camera.
    EXPECT_FALSE(remote->mirror());
    EXPECT_TRUE(own->mirror()) << "the front camera is shown mirrored";
    // A surface becomes ready some time after it is created, so this waits instead of checking
    // once.
    EXPECT_TRUE(waitUntil([&] { return remote->ready(); }));

    // A change that is not of the streams keeps the surfaces.
    changePhone([](PhoneState &p) { p.isMuted = true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(view->remoteSurface(), remote);
    // The changed name proves that the view did react to the mute, so the unchanged surface above
    // is not just a view that missed the update.
    EXPECT_EQ(named<QAbstractButton>("video-microphone")->accessibleName(),
              QStringLiteral("Unmute microphone"));

    // The engine's streams are left as they were; the new revision alone brings new surfaces.
    s.streamsRevision = 4;
    s.frontCamera = false;
    setVideo(s);
    // The surfaces are fetched again from the view, since the earlier pointers may refer to
    // destroyed widgets.
    ASSERT_TRUE(view->remoteSurface() && view->ownSurface());
    EXPECT_EQ(view->remoteSurface()->objectName(), QStringLiteral("remote-4"));
    EXPECT_EQ(view->ownSurface()->objectName(), QStringLiteral("local-4"));
    EXPECT_FALSE(view->ownSurface()->mirror());
}

TEST_F(VideoViewsTest, TheCallScreenOffersVideoAndGivesTheWholeViewToIt)
{
    makeViews();
    VideoCallState s = followed(VideoPhase::voice);
    setVideo(s);
    auto *screen = open<CallScreen>([&](QWidget *w) { return new CallScreen(container(), w); });
    // Looks the control up on every use, because a state change may replace it and leave a kept
    // pointer dangling. It also gives null once the control is gone, which the last check needs.
    auto videoAction = [&] { return named<CallRoundAction>("call-video"); };
    ASSERT_TRUE(videoAction());
    EXPECT_TRUE(videoAction()->isEnabled());
    EXPECT_EQ(videoAction()->accessibleName(), QStringLiteral("Ask for video"));

    // A busy state keeps the control on screen but disables and renames it.
    s.busy = true;
    setVideo(s);
    ASSERT_TRUE(videoAction());
    EXPECT_FALSE(videoAction()->isEnabled());
    EXPECT_EQ(videoAction()->accessibleName(), QStringLiteral("Video unavailable"));

    // Starting from a fresh state also clears the busy flag set above.
    s = followed(VideoPhase::active);
    setVideo(s);
    ASSERT_TRUE(screen->videoView());
    EXPECT_TRUE(screen->videoView()->isVisibleTo(window.get()));
    screenshot(QStringLiteral("video-view-en"));

    // A consultation during video shows the consultation, not the video.
    changePhone([](PhoneState &p) { p.transferStatus = TransferStatus::consulting; });
    QCoreApplication::processEvents();
    // The video state is still active here; the change in the phone state alone takes the video
    // view away.
    EXPECT_FALSE(screen->videoView());
    EXPECT_FALSE(videoAction()) << "no Video control in a consultation";
}
