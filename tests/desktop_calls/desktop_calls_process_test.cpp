// The real halvestra on the test display, signed in to the fake PBX and registered at Kamailio,
// with a PulseAudio of the test's own and the recording notification server: a colleague's call
// rings in the sink and posts the call notice; the notice's buttons answer (two-way audio, the
// speaker chosen in the preferences) or decline (486). A hidden window turns into the incoming
// card and the mini call window and back, as the window manager and the X server show it.
#include "features/desktop/desktop_preferences.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "platform/keychain/platform_secure_key_value_storage.h"
#include "platform/webrtc/webrtc_engine.h"

#include "support/app_process/app_process.h"
#include "support/app_process/stored_app_session.h"
#include "support/desktop_session/desktop_session_environment.h"
#include "support/desktop_session/desktop_test_session.h"
#include "support/desktop_session/recording_notification_server.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_phone.h"
#include "support/phone_network/phone_network.h"
#include "support/pulse_audio/pulse_server.h"
#include "support/run_sync.h"
#include "support/stack_phone/facade_phone.h"
#include "support/wait_until.h"

#include "talvenet/grammar/grammar.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

static const auto *desktopSession =
    registerDesktopSessionEnvironment({.keyring = true, .display = true});

namespace {

constexpr std::size_t window = SinkRecorder::rate / 10; // 100 ms

// The ring's power (440 + 480 Hz) in each 100-ms window from `from` on.
std::vector<double> ringProfile(const std::vector<qint16> &samples, std::size_t from)
{
    std::vector<double> out;
    for (std::size_t at = from; at + window <= samples.size(); at += window)
        out.push_back(tonePowerAt(samples, at, at + window, 440) +
                      tonePowerAt(samples, at, at + window, 480));
    return out;
}

// The starts (in windows) of the loud stretches of a profile.
std::vector<std::size_t> onsets(const std::vector<double> &profile)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 1; i < profile.size(); ++i) {
        if (profile[i] > 1e-4 && profile[i - 1] <= 1e-4)
            out.push_back(i);
    }
    return out;
}

// Points of the compact windows' content, from their layouts: the card's Answer (the right one of
// the two buttons above the footer) and "Silence the ring" (the footer's right end); the mini
// window's End call (right of the four toggles of the bottom row).
constexpr QPoint cardAnswer(283, 134);
constexpr QPoint cardSilence(345, 178);
constexpr QPoint miniEndCall(290, 172);

const char *const watcherService = "org.kde.StatusNotifierWatcher";

} // namespace

class DesktopCallsProcess : public AppProcessTest
{
protected:
    FakePbx pbx;
    std::unique_ptr<FakePbxPhone> routes;
    std::unique_ptr<PhoneNetwork> network;
    PulseServer pulse;
    RecordingNotificationServer notices;
    QString callSpeaker;

    void SetUp() override
    {
        REQUIRE_DESKTOP_SESSION();
        if (!requireDisplay(false))
            return;
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        if (!PulseServer::available())
            GTEST_SKIP() << "pulseaudio, pactl, parec or gst-launch-1.0 is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        ASSERT_TRUE(pulse.start());
        ASSERT_TRUE(notices.start(DesktopSessionEnvironment::session()->environment()));
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        routes = std::make_unique<FakePbxPhone>(pbx);
        network->provision(*routes, QStringLiteral("101"));
        callSpeaker = speakerId(QStringLiteral("call_sink"));
        ASSERT_FALSE(callSpeaker.isEmpty());
        storeSession();
    }
    void TearDown() override
    {
        stop();
        AppProcessTest::TearDown();
        routes.reset();
        network.reset();
        notices.stop();
        pulse.stop();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    // The media engine's id of a sink of the test's sound server.
    QString speakerId(const QString &sink) const
    {
        pulse.exportToProcess();
        const webrtc::WebRtcEngine engine;
        for (const webrtc::MediaDevice &device : engine.enumerateDevices()) {
            if (device.kind == u"audiooutput" && device.deviceId.contains(sink))
                return device.deviceId;
        }
        return {};
    }

    // A session the fake PBX knows and the chosen call speaker, as earlier runs left them, with
    // the preferences changed as a test asks.
    void storeSession(const std::function<void(DesktopPreferences &)> &change = {})
    {
        storeAppSession(pbx);
        PlatformSecureKeyValueStorage storage;
        DesktopPreferences preferences;
        preferences.speakerId = callSpeaker;
        if (change)
            change(preferences);
        runSync(storage.write(QString::fromLatin1(desktopPreferencesKey),
                              QString::fromUtf8(preferences.toJson().toJson())));
    }

    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment env = environment();
        const QProcessEnvironment session = DesktopSessionEnvironment::session()->environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   session.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        // The session's own display, where openbox manages the windows.
        env.insert(QStringLiteral("DISPLAY"), session.value(QStringLiteral("DISPLAY")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        pulse.addTo(env);
        return env;
    }

    QList<QJsonObject> calls(const char *name, int atLeast)
    {
        waitUntil([&] { return notices.calls(QString::fromLatin1(name)).size() >= atLeast; }, 20s);
        return notices.calls(QString::fromLatin1(name));
    }

    // A helper run on the session's display.
    static QString x(const QString &program, const QStringList &arguments)
    {
        return run(program, arguments, DesktopSessionEnvironment::session()->environment());
    }
    // The app's top-level windows on the session's display, mapped or not.
    QStringList appWindows() const
    {
        const QString pid = QString::number(app.processId());
        static const QRegularExpression line(R"(^\s*(0x[0-9a-f]+) "Halvestra":)",
                                             QRegularExpression::MultilineOption);
        QStringList out;
        for (auto it = line.globalMatch(x("xwininfo", {"-root", "-tree"})); it.hasNext();) {
            const QString id = it.next().captured(1);
            if (x("xprop", {"-id", id, "_NET_WM_PID"}).trimmed().endsWith(" = " + pid))
                out.append(id);
        }
        return out;
    }
    QString appWindow() const { return appWindows().value(0); }
    // The app's window the user can see, with its xwininfo; empty when it shows none. Changing
    // the window's form may replace its native window, so it is looked up each time.
    QString shownWindow(QString *info = nullptr) const
    {
        for (const QString &id : appWindows()) {
            const QString about = x("xwininfo", {"-id", id});
            if (about.contains("IsViewable")) {
                if (info)
                    *info = about;
                return id;
            }
        }
        return {};
    }
    // Waits until the app shows a window whose content has this size.
    bool waitShown(QSize size, QString &id, QString &info)
    {
        return waitUntil(
            [&] {
                id = shownWindow(&info);
                return !id.isEmpty() && field(info, "Width") == size.width() &&
                       field(info, "Height") == size.height();
            },
            20s);
    }
    bool waitHidden()
    {
        return waitUntil([&] { return shownWindow().isEmpty(); }, 20s);
    }
    // The xwininfo of the app's hidden window once it has this size. Changing the window's form
    // may replace its native window, so for a moment there may be none to ask about.
    QString hiddenWindowOfSize(QSize size) const
    {
        QString info;
        waitUntil(
            [&] {
                const QString id = appWindow();
                info = id.isEmpty() ? QString() : x("xwininfo", {"-id", id});
                return bounds(info).size() == size;
            },
            20s);
        return info;
    }
    static QRect bounds(const QString &info)
    {
        return {field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
                field(info, "Width"), field(info, "Height")};
    }
    static QSize screen() { return bounds(x("xwininfo", {"-root"})).size(); }
    // The colleague hears this side's microphone tone in half a second of what arrives. A loaded
    // machine can start the capture late, so the tone is waited for, not sampled once.
    template<typename Peer>
    static bool hearsTheMicrophone(Peer &peer)
    {
        return waitUntil(
            [&] {
                const std::size_t n = peer.received.size();
                return n > 24000 &&
                       talvenet::testing::tonePower(peer.received, n - 24000, 660) > 1e-4;
            },
            20s);
    }
    // Set by the window manager after the resize it goes with: wait for it rather than read it.
    static bool above(const QString &id)
    {
        return x("xprop", {"-id", id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE");
    }
    static bool active(const QString &id)
    {
        const QString root = x("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        return root.section(u'#', 1).trimmed().toULongLong(nullptr, 0) ==
               id.toULongLong(nullptr, 0);
    }
    // Clicks a point of the window's content.
    static void click(const QString &id, QPoint at)
    {
        x("xdotool", {"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y()),
                      "click", "1"});
    }
    // Asks the window manager to close the window: its Alt+F4, typed while the window has the
    // focus (in a run of its own, so the keys go through the server and not to the window).
    static void closeThroughWindowManager(const QString &id)
    {
        x("xdotool", {"windowactivate", "--sync", id});
        x("xdotool", {"key", "alt+F4"});
    }
    // Another application, started and given the focus the way a user clicks into it; its
    // window id.
    static QString focusElsewhere(QProcess &other)
    {
        other.setProcessEnvironment(DesktopSessionEnvironment::session()->environment());
        other.start(QStringLiteral("xmessage"), {QStringLiteral("elsewhere")});
        if (!other.waitForStarted())
            return {};
        QString otherId;
        waitUntil(
            [&] {
                otherId = x("xdotool", {"search", "--onlyvisible", "--class", "Xmessage"})
                              .trimmed()
                              .section(u'\n', 0, 0);
                return !otherId.isEmpty();
            },
            10s);
        if (!otherId.isEmpty())
            x("xdotool", {"windowactivate", "--sync", otherId});
        return otherId;
    }
    // The window with the keyboard focus, as the X server has it.
    static qulonglong inputFocus()
    {
        return x("xdotool", {"getwindowfocus"}).trimmed().toULongLong();
    }
    // The window's pixels as the X server has them.
    static QImage grab(const QString &id)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grab.png"));
        x("gst-launch-1.0",
          {"-q", "ximagesrc", "xid=" + QString::number(id.toULongLong(nullptr, 0)),
           "use-damage=false", "num-buffers=1", "!", "videoconvert", "!", "pngenc", "!", "filesink",
           "location=" + path});
        return QImage(path);
    }
    static int field(const QString &info, const char *name)
    {
        const QRegularExpression pattern(QString::fromLatin1(name) +
                                         QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    }

    // Clicks the notice's button until `done`: the app learns the server's id of its notice from
    // the answer to Notify, which may reach it after the test has read the server's record.
    bool press(const QJsonObject &notice, const QString &action, const std::function<bool()> &done)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            notices.invoke(uint(notice["id"].toInt()), action);
            if (waitUntil(done, 2s))
                return true;
        }
        return false;
    }

    // The app started hidden and registered, and alice's call to it showing as the incoming card.
    void ringHiddenApp(std::unique_ptr<talvenet::testing::FacadePhone> &alice, QString &id,
                       QString &info)
    {
        ASSERT_TRUE(startRegistered({QStringLiteral("--background")}))
            << network->kamailio().log().toStdString();
        alice = network->peer("alice", 880);
        ASSERT_TRUE(network->registered(*alice));
        EXPECT_TRUE(runSync(alice->helper->call("101", true)));
        ASSERT_TRUE(waitShown(QSize(384, 204), id, info)) << info.toStdString();
    }

    bool startRegistered(const QStringList &arguments = {})
    {
        start(arguments, appEnvironment());
        return waitUntil([&] { return network->kamailio().log().contains("au=<101-a1>"); }, 30s);
    }
};

TEST_F(DesktopCallsProcess, ANoticeAnswersWithTwoWayAudioAndAnotherDeclines)
{
    // No tray runs in this session: the app starts, rings and answers all the same.
    ASSERT_FALSE(DesktopSessionEnvironment::session()
                     ->bus()
                     .interface()
                     ->isServiceRegistered(QString::fromLatin1(watcherService))
                     .value());
    ASSERT_TRUE(startRegistered()) << network->kamailio().log().toStdString();
    SinkRecorder ringSink(pulse, QStringLiteral("ring_sink"));
    SinkRecorder callSink(pulse, QStringLiteral("call_sink"));
    const auto microphone = pulse.playTone(QStringLiteral("micfeed"), 660);

    auto alice = network->peer("alice", 880);
    ASSERT_TRUE(network->registered(*alice)) << network->kamailio().log().toStdString();
    const std::size_t ringFrom = ringSink.samples().size();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));

    // The call notice: title, "<name>, <formatted number>", Answer and Decline, no sound.
    const QJsonObject notify = calls("Notify", 1).value(0);
    EXPECT_EQ(notify["summary"].toString(), QStringLiteral("Incoming call"));
    EXPECT_TRUE(notify["body"].toString().contains(QStringLiteral(", ")))
        << notify["body"].toString().toStdString();
    const QJsonArray actions = notify["actions"].toArray();
    EXPECT_TRUE(actions.contains(QStringLiteral("Answer")));
    EXPECT_TRUE(actions.contains(QStringLiteral("Decline")));
    EXPECT_TRUE(notify["hints"].toObject()["suppress-sound"].toBool());

    // The ring: bursts of 440 + 480 Hz starting 0.6 s and then 2.4 s apart.
    ASSERT_TRUE(waitUntil(
        [&] { return ringSink.seconds() > double(ringFrom) / SinkRecorder::rate + 7.5; }, 20s));
    const std::vector<std::size_t> starts = onsets(ringProfile(ringSink.samples(), ringFrom));
    ASSERT_GE(starts.size(), 3u);
    bool cadence = false;
    for (std::size_t i = 0; i + 2 < starts.size(); ++i) {
        const std::size_t shortGap = starts[i + 1] - starts[i];
        const std::size_t longGap = starts[i + 2] - starts[i + 1];
        if (shortGap >= 5 && shortGap <= 7 && longGap >= 23 && longGap <= 25)
            cadence = true;
    }
    EXPECT_TRUE(cadence);

    // Answer from the notice: 200 OK at the peer, the notice withdrawn, two-way audio.
    ASSERT_TRUE(press(notify, QStringLiteral("halvestra.answer"),
                      [&] { return alice->hears("call:CONFIRMED"); }));
    EXPECT_EQ(calls("CloseNotification", 1).value(0)["id"].toInt(), notify["id"].toInt());
    const std::size_t talkFrom = callSink.samples().size();
    const std::size_t ringAfter = ringSink.samples().size();
    const std::size_t heardFrom = alice->received.size();
    ASSERT_TRUE(waitUntil(
        [&] { return callSink.samples().size() > talkFrom + 3 * SinkRecorder::rate; }, 20s));
    QCoreApplication::processEvents();
    // The chosen speaker gets the peer's tone; the ring's sink is silent now.
    EXPECT_GT(tonePowerAt(callSink.samples(), talkFrom + SinkRecorder::rate,
                          callSink.samples().size(), 880),
              1e-4);
    EXPECT_LT(tonePowerAt(ringSink.samples(), ringAfter + SinkRecorder::rate / 2,
                          ringSink.samples().size(), 880),
              1e-6);
    EXPECT_LT(tonePowerAt(ringSink.samples(), ringAfter + SinkRecorder::rate / 2,
                          ringSink.samples().size(), 440),
              1e-6);
    ASSERT_TRUE(waitUntil([&] { return alice->received.size() > heardFrom + 48000; }, 20s));
    EXPECT_GT(talvenet::testing::tonePower(alice->received, heardFrom + 24000, 660), 1e-4);
    alice->call->hangup();
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));

    // Another call, declined from its notice: the peer hears 486.
    alice->heard.clear();
    alice->callStates.clear();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    const QJsonObject second = calls("Notify", 2).value(1);
    EXPECT_NE(second["id"].toInt(), notify["id"].toInt());
    ASSERT_TRUE(press(second, QStringLiteral("halvestra.decline"),
                      [&] { return alice->hears("call:FAILED"); }));
    ASSERT_TRUE(alice->callStates.back().second.has_value());
    EXPECT_EQ(alice->callStates.back().second->status_code, 486);
    EXPECT_EQ(app.state(), QProcess::Running);
    microphone->kill();
    microphone->waitForFinished();
}

// A normal hang-up on either side ends the call as a hang-up. When the colleague hangs up, the
// app sends no BYE of its own across theirs (one that would end the call as lost audio and answer
// their BYE with 481): the call ends by their BYE, the normal way. When the app hangs up from its
// mini window, the colleague's call ends as a hang-up and they send no BYE either.
TEST_F(DesktopCallsProcess, AHangUpOnEitherSideEndsTheCallAsAHangUp)
{
    const auto byesFrom = [&](const char *user) {
        return int(network->kamailio().log().count(QByteArray("hang-up from=<sip:") + user + '@'));
    };
    const auto talking = [&](talvenet::testing::FacadePhone &peer) {
        const std::size_t from = peer.received.size();
        return waitUntil([&] { return peer.received.size() > from + 48000; }, 20s);
    };
    std::unique_ptr<talvenet::testing::FacadePhone> alice;
    QString id;
    QString info;
    ASSERT_NO_FATAL_FAILURE(ringHiddenApp(alice, id, info));
    click(id, cardAnswer);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:CONFIRMED"); }, 20s));
    ASSERT_TRUE(talking(*alice));
    alice->call->hangup();
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));
    // Longer than a media failure waits for the peer's BYE.
    waitUntil([] { return false; }, 3s);
    EXPECT_EQ(byesFrom("alice"), 1);
    EXPECT_EQ(byesFrom("101"), 0) << network->kamailio().log().toStdString();

    alice->heard.clear();
    alice->callStates.clear();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(waitShown(QSize(384, 204), id, info)) << info.toStdString();
    click(id, cardAnswer);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:CONFIRMED"); }, 20s));
    ASSERT_TRUE(waitShown(QSize(340, 206), id, info)) << info.toStdString();
    ASSERT_TRUE(talking(*alice));
    click(id, miniEndCall);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));
    ASSERT_TRUE(alice->callStates.back().second.has_value());
    EXPECT_EQ(alice->callStates.back().second->cause, "Terminated");
    waitUntil([] { return false; }, 3s);
    EXPECT_EQ(byesFrom("101"), 1);
    EXPECT_EQ(byesFrom("alice"), 1) << network->kamailio().log().toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(DesktopCallsProcess, AHiddenWindowBecomesTheIncomingCardAndHidesAgain)
{
    // The user works in another application.
    QProcess other;
    const QString otherId = focusElsewhere(other);
    ASSERT_FALSE(otherId.isEmpty());
    ASSERT_TRUE(active(otherId));
    std::unique_ptr<talvenet::testing::FacadePhone> alice;
    QString id;
    QString info;
    ASSERT_NO_FATAL_FAILURE(ringHiddenApp(alice, id, info));
    // Top right of the screen (openbox's frame around it), above other windows, and the focus
    // stays where the user had it: keys typed meanwhile do not go to the card.
    const QRect card = bounds(info);
    EXPECT_NEAR(card.right() + 1, screen().width(), 8) << info.toStdString();
    EXPECT_LE(card.top(), 40) << info.toStdString();
    EXPECT_TRUE(waitUntil([&] { return above(id); }, 10s));
    // The window manager decides on the focus when it maps the window; a moment more lets a
    // late activation show.
    waitUntil([] { return false; }, 1s);
    EXPECT_TRUE(active(otherId)) << x("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).toStdString();
    EXPECT_EQ(inputFocus(), otherId.toULongLong(nullptr, 0));

    // The caller gives up: the window takes its earlier bounds (the size it started with) and
    // hides again.
    alice->call->hangup();
    ASSERT_TRUE(waitHidden());
    info = hiddenWindowOfSize(QSize(1280, 800));
    EXPECT_EQ(bounds(info).size(), QSize(1280, 800)) << info.toStdString();
    EXPECT_TRUE(active(otherId));
    EXPECT_EQ(app.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

TEST_F(DesktopCallsProcess, AMinimisedWindowBecomesTheCardWithoutTakingTheFocus)
{
    ASSERT_TRUE(startRegistered()) << network->kamailio().log().toStdString();
    QString id;
    ASSERT_TRUE(waitUntil([&] { return !(id = shownWindow()).isEmpty(); }, 20s));
    // The user minimised the window and works in another application.
    x("xdotool", {"windowminimize", "--sync", id});
    QProcess other;
    const QString otherId = focusElsewhere(other);
    ASSERT_FALSE(otherId.isEmpty());
    ASSERT_TRUE(active(otherId));

    auto alice = network->peer("alice", 880);
    ASSERT_TRUE(network->registered(*alice));
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    QString info;
    ASSERT_TRUE(waitShown(QSize(384, 204), id, info)) << info.toStdString();
    EXPECT_TRUE(waitUntil([&] { return above(id); }, 10s));
    waitUntil([] { return false; }, 1s);
    EXPECT_TRUE(active(otherId)) << x("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).toStdString();
    EXPECT_EQ(inputFocus(), otherId.toULongLong(nullptr, 0));

    // The caller gives up: the earlier bounds, and the focus still where the user has it.
    alice->call->hangup();
    ASSERT_TRUE(waitShown(QSize(1280, 800), id, info)) << info.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !above(id); }, 10s));
    EXPECT_TRUE(active(otherId));
    other.kill();
    other.waitForFinished();
}

TEST_F(DesktopCallsProcess, TheNoticeAnswersIntoTheMiniWindowThatOutlivesACloseRequest)
{
    ASSERT_TRUE(startRegistered({QStringLiteral("--background")}))
        << network->kamailio().log().toStdString();
    const auto microphone = pulse.playTone(QStringLiteral("micfeed"), 660);
    auto alice = network->peer("alice", 880);
    ASSERT_TRUE(network->registered(*alice));
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    QString id;
    QString info;
    ASSERT_TRUE(waitShown(QSize(384, 204), id, info)) << info.toStdString();

    // Answered by the notice while the card shows: the mini window, bottom right and on top,
    // with two-way audio.
    const QJsonObject notify = calls("Notify", 1).value(0);
    ASSERT_TRUE(press(notify, QStringLiteral("halvestra.answer"),
                      [&] { return alice->hears("call:CONFIRMED"); }));
    ASSERT_TRUE(waitShown(QSize(340, 206), id, info)) << info.toStdString();
    const QRect mini = bounds(info);
    EXPECT_NEAR(mini.right() + 1, screen().width(), 8) << info.toStdString();
    EXPECT_NEAR(mini.bottom() + 1, screen().height(), 8) << info.toStdString();
    EXPECT_TRUE(waitUntil([&] { return above(id); }, 10s));
    EXPECT_TRUE(hearsTheMicrophone(*alice));

    // The clock ticks: nothing else in the window changes from one second to the next. A
    // picture the X server could not give is taken again.
    QImage before;
    ASSERT_TRUE(waitUntil([&] { return !(before = grab(id)).isNull(); }, 10s));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage later = grab(id);
            return !later.isNull() && later != before;
        },
        10s));

    // Closing the window during the call keeps the mini window.
    closeThroughWindowManager(id);
    waitUntil([] { return false; }, 1s);
    EXPECT_FALSE((id = shownWindow(&info)).isEmpty());
    EXPECT_EQ(bounds(info).size(), QSize(340, 206)) << info.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);

    // End call: the earlier bounds, hidden again.
    click(id, miniEndCall);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));
    ASSERT_TRUE(waitHidden());
    info = hiddenWindowOfSize(QSize(1280, 800));
    EXPECT_EQ(bounds(info).size(), QSize(1280, 800)) << info.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    microphone->kill();
    microphone->waitForFinished();
}

TEST_F(DesktopCallsProcess, WithoutTheMiniWindowTheCardsAnswerBringsTheWholeWindowForward)
{
    storeSession([](DesktopPreferences &p) { p.miniWindowDuringCall = false; });
    std::unique_ptr<talvenet::testing::FacadePhone> alice;
    QString id;
    QString info;
    ASSERT_NO_FATAL_FAILURE(ringHiddenApp(alice, id, info));

    click(id, cardAnswer);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:CONFIRMED"); }, 20s));
    ASSERT_TRUE(waitShown(QSize(1280, 800), id, info)) << info.toStdString();
    EXPECT_TRUE(waitUntil([&] { return active(id); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return !above(id); }, 10s));

    // It stays after the call, although it was hidden when the call rang.
    alice->call->hangup();
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));
    waitUntil([] { return false; }, 1s);
    EXPECT_FALSE(shownWindow(&info).isEmpty());
    EXPECT_EQ(bounds(info).size(), QSize(1280, 800)) << info.toStdString();
}

TEST_F(DesktopCallsProcess, SilenceTheRingQuietsTheSinkWhileTheNoticeStillAnswers)
{
    ASSERT_TRUE(startRegistered({QStringLiteral("--background")}))
        << network->kamailio().log().toStdString();
    SinkRecorder ringSink(pulse, QStringLiteral("ring_sink"));
    auto alice = network->peer("alice", 880);
    ASSERT_TRUE(network->registered(*alice));
    const std::size_t ringFrom = ringSink.samples().size();
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    QString id;
    QString info;
    ASSERT_TRUE(waitShown(QSize(384, 204), id, info)) << info.toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<double> profile = ringProfile(ringSink.samples(), ringFrom);
            return std::any_of(profile.begin(), profile.end(), [](double p) { return p > 1e-4; });
        },
        20s));

    click(id, cardSilence);
    waitUntil([] { return false; }, 700ms);
    const std::size_t silentFrom = ringSink.samples().size();
    // Longer than the ring's own pause; a silent sink's monitor may send nothing meanwhile.
    waitUntil([] { return false; }, 4s);
    const std::vector<double> after = ringProfile(ringSink.samples(), silentFrom);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](double p) { return p < 1e-6; }));

    // The call still rings for the phone system: the notice stays, and its Answer answers.
    EXPECT_TRUE(notices.calls(QStringLiteral("CloseNotification")).isEmpty());
    const QJsonObject notify = calls("Notify", 1).value(0);
    ASSERT_TRUE(press(notify, QStringLiteral("halvestra.answer"),
                      [&] { return alice->hears("call:CONFIRMED"); }));
    alice->call->hangup();
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, 20s));
}

TEST_F(DesktopCallsProcess, WithoutKeepInBackgroundClosingTheWindowEndsTheApp)
{
    storeSession([](DesktopPreferences &p) { p.keepInBackground = false; });
    start({}, appEnvironment());
    QString id;
    ASSERT_TRUE(waitUntil([&] { return !(id = shownWindow()).isEmpty(); }, 30s));
    closeThroughWindowManager(id);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(DesktopCallsProcess, TheUrgencyHintFollowsTheRingWhileTheFocusIsElsewhere)
{
    ASSERT_TRUE(startRegistered()) << network->kamailio().log().toStdString();
    QString id;
    ASSERT_TRUE(waitUntil([&] { return !(id = appWindow()).isEmpty(); }, 20s));
    // Another application takes the focus.
    QProcess other;
    ASSERT_FALSE(focusElsewhere(other).isEmpty());
    // The compact form may come with a new native window: the id is looked up each time.
    const auto urgent = [&] {
        const QString hints = x("xprop", {"-id", appWindow(), "WM_HINTS", "_NET_WM_STATE"});
        return hints.contains("urgency hint bit set") ||
               hints.contains("_NET_WM_STATE_DEMANDS_ATTENTION");
    };
    EXPECT_FALSE(urgent());

    auto alice = network->peer("alice", 880);
    ASSERT_TRUE(network->registered(*alice));
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    EXPECT_TRUE(waitUntil(urgent, 20s)) << x("xprop", {"-id", appWindow()}).toStdString();
    alice->call->hangup();
    EXPECT_TRUE(waitUntil([&] { return !urgent(); }, 20s));
    other.kill();
    other.waitForFinished();
}

// Not a test of its own: the figures of bench/incoming_ring.sh. For each of N calls, the time
// from the peer's INVITE to the call notice on the bus and to the first ring samples in the
// sink, as the recorder delivers them (loopback through Kamailio; the recorder's 20-ms latency is
// part of the second figure).
TEST_F(DesktopCallsProcess, RingLatencyFigures)
{
    const int runs = qEnvironmentVariableIntValue("HALVESTRA_RING_BENCH_RUNS");
    if (runs <= 0)
        GTEST_SKIP() << "the figures of bench/incoming_ring.sh";
    ASSERT_TRUE(startRegistered()) << network->kamailio().log().toStdString();
    SinkRecorder ringSink(pulse, QStringLiteral("ring_sink"));
    auto alice = network->peer("alice", 880);
    ASSERT_TRUE(network->registered(*alice));
    std::vector<double> toNotice;
    std::vector<double> toRing;
    for (int run = 0; run <= runs; ++run) {
        const int noticesBefore = int(notices.calls(QStringLiteral("Notify")).size());
        ASSERT_TRUE(waitUntil([&] { return ringSink.samples().size() > 0; }, 10s));
        const std::size_t from = ringSink.samples().size();
        QElapsedTimer clock;
        clock.start();
        auto calling = alice->helper->call("101", true);
        double notice = -1;
        double ring = -1;
        std::size_t scanned = from;
        waitUntil(
            [&] {
                if (notice < 0 && notices.calls(QStringLiteral("Notify")).size() > noticesBefore)
                    notice = double(clock.nsecsElapsed()) / 1e6;
                const std::vector<qint16> &samples = ringSink.samples();
                // Timed when the samples arrive: a null sink's monitor may pause while idle, so
                // sample counts alone would not tell the time.
                for (std::size_t at = scanned; ring < 0 && at + 160 <= samples.size(); at += 160) {
                    scanned = at + 160;
                    if (tonePowerAt(samples, at, at + 160, 440) > 1e-4)
                        ring = double(clock.nsecsElapsed()) / 1e6;
                }
                return notice >= 0 && ring >= 0;
            },
            20s);
        runSync(std::move(calling));
        alice->call->hangup();
        // The next run starts once this one's ring has ended: a stretch of silence longer than
        // the ring's own pause.
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::vector<qint16> &samples = ringSink.samples();
                const std::size_t quiet = SinkRecorder::rate * 5 / 2;
                return samples.size() > from + quiet &&
                       tonePowerAt(samples, samples.size() - quiet, samples.size(), 440) < 1e-7;
            },
            15s));
        if (run == 0)
            continue; // warm-up
        std::printf("run %d: notice %.0f ms, ring %.0f ms\n", run, notice, ring);
        toNotice.push_back(notice);
        toRing.push_back(ring);
    }
    std::sort(toNotice.begin(), toNotice.end());
    std::sort(toRing.begin(), toRing.end());
    std::printf("median: notice %.0f ms, ring %.0f ms\n", toNotice[toNotice.size() / 2],
                toRing[toRing.size() / 2]);
}
