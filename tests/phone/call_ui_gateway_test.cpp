/*
 * Exercises the path between the app and a system call screen in both directions. One suite runs
 * four AppOs values through the gateway that the provider picks, and the tests after it drive the
 * desktop and the native gateway directly. For the native one, a recording call UI, scripted
 * permissions and an in-memory channel pair surround the gateway, so requests are read on one side
 * and events are raised on the other. Events land in a log that has to be connected before the
 * action under test, because a signal is not replayed. The remaining tests pin the plain mappings
 * and the wiring to the host's messenger.
 */
#include "channels/channel_hub.h"
#include "channels/method_channel.h"
#include "features/host_channels/host_messenger.h"
#include "features/host_channels/native_call_ui_gateway.h"
#include "platform/call_ui/call_ui_gateway.h"
#include "platform/call_ui/desktop_call_ui_gateway.h"
#include "platform/call_ui/native_call_ui.h"
#include "platform/permissions/runtime_permissions.h"
#include "runtime/platform_capabilities.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Keeps gateway events in the order they were emitted, so a test can compare the whole list and
// notice extra events as well as absent ones. The class declares no signals or slots of its own
// and therefore works without Q_OBJECT.
class CallUiEventLog : public QObject
{
public:
    explicit CallUiEventLog(CallUiGateway &gateway)
    {
        // Passing this as the context object ends the connection when the log is destroyed.
        // Without it the lambda could still write to events after the log is gone.
        connect(&gateway, &CallUiGateway::callUiEvent, this,
                [this](const CallUiEvent &event) { events.append(event); });
    }
    QList<CallUiEvent> events;
};

// The phone's call UI as the gateway drives it: requests are recorded, events are sent by the
// test.
class RecordingNativeCallUi final : public NativeCallUi
{
public:
    // Outgoing and incoming calls go to separate lists, so a gateway that mixed the two up would
    // fail on the list sizes.
    QList<NativeCallParams> started;
    QList<NativeCallParams> shown;
    QStringList ended;
    // The value is stored beside the id so that a test can tell setHeld(id, false) from a request
    // that never came.
    QList<std::pair<QString, bool>> held;
    QList<std::pair<QString, bool>> muted;
    QStringList connected;

    // Stands in for the system raising an event. Tests read the gateway's log straight after this
    // call, so the event has to pass through the gateway synchronously, with no turn of the event
    // loop between.
    void report(const NativeCallUiEvent &event) { Q_EMIT eventReceived(event); }

    // Each override takes its arguments by value, so the coroutine frame owns them. The co_return
    // is what makes the body a coroutine; nothing is awaited, so the request is on record once the
    // task has finished.
    QCoro::Task<void> startCall(NativeCallParams params) override
    {
        started.append(params);
        co_return;
    }
    QCoro::Task<void> showIncoming(NativeCallParams params) override
    {
        shown.append(params);
        co_return;
    }
    QCoro::Task<void> endCall(QString id) override
    {
        ended.append(id);
        co_return;
    }
    QCoro::Task<void> setHeld(QString id, bool value) override
    {
        held.append({id, value});
        co_return;
    }
    QCoro::Task<void> setMuted(QString id, bool value) override
    {
        muted.append({id, value});
        co_return;
    }
    QCoro::Task<void> setConnected(QString id) override
    {
        connected.append(id);
        co_return;
    }
};

// Replies with whatever answer holds at the moment of the request, which lets one test step
// through several statuses on the same object. The default is granted, so tests that don't care
// about permissions need no setup.
class ScriptedPermissions final : public RuntimePermissions
{
public:
    PermissionStatus answer = PermissionStatus::granted;
    QList<RuntimePermission> asked;
    QCoro::Task<PermissionStatus> request(RuntimePermission permission) override
    {
        asked.append(permission);
        co_return answer;
    }
};

const QString callId = QStringLiteral("5b0e4a31-6f0c-4d53-9a57-1f1c2b3d4e5f");

} // namespace

// ---- the gateway every AppOs gets ----

class CallUiGatewayOnEveryOs : public ::testing::TestWithParam<AppOs>
{
protected:
    // GoogleTest builds a new fixture for each test, so a gateway kept by one container can't leak
    // into the next case. Only the capabilities are overridden; no handler for the call UI channel
    // is installed, which EndRemotelyWithoutNativeHandler relies on.
    ProviderContainer container{{platformCapabilitiesProvider.overrideWithValue({GetParam()})}};
};

// Both casts are checked against the same flag, so exactly one has to succeed. For ios, desktop is
// false: the first cast must give null and the second must not.
TEST_P(CallUiGatewayOnEveryOs, DesktopOrNativeByOs)
{
    const auto gateway = container.read(callUiGatewayProvider);
    const bool desktop = GetParam() == AppOs::macos || GetParam() == AppOs::windows;
    EXPECT_EQ(dynamic_cast<DesktopCallUiGateway *>(gateway.get()) != nullptr, desktop);
    EXPECT_EQ(dynamic_cast<NativeCallUiGateway *>(gateway.get()) != nullptr, !desktop);
    // Compares the pointers, not their contents: a second read has to return the very same object,
    // or listeners connected to the first would miss later events.
    EXPECT_EQ(container.read(callUiGatewayProvider), gateway) << "one gateway for the run";
}

// The test raises no event of its own, so the accept has to come out of answer itself.
TEST_P(CallUiGatewayOnEveryOs, AnswerReportsOneAcceptWithTheSameId)
{
    const auto gateway = container.read(callUiGatewayProvider);
    CallUiEventLog log(*gateway);
    runSync(gateway->showIncoming(callId, QStringLiteral("Anna"), QStringLiteral("101")));
    runSync(gateway->answer(callId));
    // ASSERT rather than EXPECT, because first() on an empty list is not allowed and the test must
    // stop here instead.
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_EQ(log.events.first(), CallUiEvent(CallUiAccepted{callId}));
}

// The requests tell the call UI what the app has already done, so none of them may come back as an
// event; an echo would look like an action by the user. The log is connected first for that
// reason. setVideo also has to complete on the native systems although nobody answers the channel,
// unlike endRemotely in the next test.
TEST_P(CallUiGatewayOnEveryOs, MicrophoneAllowedAndMirroringCompletes)
{
    const auto gateway = container.read(callUiGatewayProvider);
    CallUiEventLog log(*gateway);
    // No runtime permission stands between a Linux session and its microphone.
    EXPECT_TRUE(runSync(gateway->requestMicrophone()));
    runSync(gateway->startOutgoing(callId, QStringLiteral("101"), QStringLiteral("101")));
    runSync(gateway->setHeld(callId, true));
    runSync(gateway->setMuted(callId, true));
    runSync(gateway->setConnected(callId));
    runSync(gateway->setVideo(callId, true));
    runSync(gateway->end(callId));
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_P(CallUiGatewayOnEveryOs, EndRemotelyWithoutNativeHandler)
{
    const auto gateway = container.read(callUiGatewayProvider);
    runSync(gateway->showIncoming(callId, QStringLiteral("Anna"), std::nullopt));
    if (GetParam() == AppOs::macos || GetParam() == AppOs::windows) {
        // The result is true only because showIncoming above put the call among the shown ones;
        // the desktop gateway answers from that record and needs no channel.
        EXPECT_TRUE(runSync(gateway->endRemotely(callId, RemoteEndReason::answeredElsewhere)));
        return;
    }
    // No native side answers the call-UI channel here: the controller falls back to end.
    EXPECT_THROW(runSync(gateway->endRemotely(callId, RemoteEndReason::answeredElsewhere)),
                 MissingPluginException);
}

// The last argument names each case after its wire string. GoogleTest accepts only letters, digits
// and underscores there and wants the names unique, so a new AppOs value with a hyphen in its wire
// string would need converting.
INSTANTIATE_TEST_SUITE_P(AllOs, CallUiGatewayOnEveryOs,
                         ::testing::Values(AppOs::ios, AppOs::android, AppOs::macos,
                                           AppOs::windows),
                         [](const auto &info) { return toWire(info.param).toStdString(); });

// ---- the desktop gateway ----

TEST(DesktopCallUiGateway, RecordsShownCallsAndEchoesAnswers)
{
    // Follows the set of shown ids. showIncoming adds an id; answer, end and endRemotely each take
    // it out. Here it goes from {callId, other} to {other} after the answer, and to empty after
    // the remote end.
    DesktopCallUiGateway gateway;
    CallUiEventLog log(gateway);
    const QString other = QStringLiteral("other");

    runSync(gateway.showIncoming(callId, QString(), std::nullopt));
    runSync(gateway.showIncoming(other, QStringLiteral("Bartek"), QStringLiteral("102")));
    EXPECT_EQ(gateway.shownIncoming(), (QSet<QString>{callId, other}));

    runSync(gateway.answer(callId));
    EXPECT_EQ(gateway.shownIncoming(), QSet<QString>{other});
    // Ended elsewhere: true once for a shown call, then forgotten.
    EXPECT_TRUE(runSync(gateway.endRemotely(other, RemoteEndReason::answeredElsewhere)));
    EXPECT_FALSE(runSync(gateway.endRemotely(other, RemoteEndReason::answeredElsewhere)));
    // callId left the set when it was answered, so a remote end that arrives later finds nothing
    // to close and reports false.
    EXPECT_FALSE(runSync(gateway.endRemotely(callId, RemoteEndReason::answeredElsewhere)));

    // An id that was already ended can be shown again; being forgotten does not bar it.
    runSync(gateway.showIncoming(other, QString(), std::nullopt));
    runSync(gateway.end(other));
    EXPECT_TRUE(gateway.shownIncoming().isEmpty());

    // An answer for a call never shown is still reported.
    runSync(gateway.answer(QStringLiteral("never-shown")));
    // The whole list is compared, so this also shows that showing, ending and ending remotely
    // emitted nothing along the way.
    EXPECT_EQ(log.events, (QList<CallUiEvent>{CallUiAccepted{callId},
                                              CallUiAccepted{QStringLiteral("never-shown")}}));
}

// ---- the native gateway ----

class NativeCallUiGatewayTest : public ::testing::Test
{
protected:
    // The native side of the call-UI channel answers with handler.
    void answerChannel(MethodChannel::Handler handler)
    {
        // The name has to equal the one given to the gateway's channel below, while the hub end
        // has to be the opposite one; otherwise the gateway's calls would not reach this handler.
        nativeSide = std::make_unique<MethodChannel>(QStringLiteral("io.tamor.halvestra/call_ui"),
                                                     hub.hostEnd());
        // Set only after the assignment has destroyed any earlier channel, so a test may call
        // answerChannel twice and the second handler is the one in force.
        nativeSide->setMethodCallHandler(std::move(handler));
    }

    // Declaration order matters in this fixture. The hub comes first and so is destroyed last,
    // after the channels that use its ends. The gateway follows the call UI and permissions it is
    // built from, and the log follows the gateway it listens to.
    ChannelHub hub;
    std::unique_ptr<MethodChannel> nativeSide;
    // Shared with the gateway, so the test can go on reading what was recorded while the gateway
    // uses the same object.
    std::shared_ptr<RecordingNativeCallUi> callUi = std::make_shared<RecordingNativeCallUi>();
    std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
    NativeCallUiGateway gateway{
        callUi, permissions,
        std::make_shared<MethodChannel>(QStringLiteral("io.tamor.halvestra/call_ui"),
                                        hub.libraryEnd())};
    CallUiEventLog log{gateway};
};

// Any status other than granted counts as a refusal, including limited and provisional, which
// might otherwise pass for partial consent.
TEST_F(NativeCallUiGatewayTest, MicrophoneOnlyWhenGranted)
{
    const struct
    {
        PermissionStatus status;
        bool allowed;
    } cases[] = {
        {PermissionStatus::granted, true},
        {PermissionStatus::denied, false},
        {PermissionStatus::restricted, false},
        {PermissionStatus::limited, false},
        {PermissionStatus::permanentlyDenied, false},
        {PermissionStatus::provisional, false},
    };
    for (const auto &c : cases) {
        permissions->answer = c.status;
        EXPECT_EQ(runSync(gateway.requestMicrophone()), c.allowed) << int(c.status);
    }
    // Six statuses must leave six microphone requests. A gateway that remembered an earlier answer
    // would ask fewer times and keep reporting a permission that has since changed.
    EXPECT_EQ(permissions->asked.count(RuntimePermission::microphone), qsizetype(std::size(cases)));
}

TEST_F(NativeCallUiGatewayTest, CallsDrivenInTheNativeCallUi)
{
    runSync(gateway.startOutgoing(callId, QStringLiteral("Anna"), QStringLiteral("101")));
    runSync(gateway.showIncoming(QStringLiteral("in"), QStringLiteral("Bartek"), std::nullopt));
    runSync(gateway.setHeld(callId, true));
    // Uses false where setHeld uses true, so a gateway that passed a fixed value to either request
    // would be caught.
    runSync(gateway.setMuted(callId, false));
    runSync(gateway.setConnected(callId));
    runSync(gateway.end(callId));

    ASSERT_EQ(callUi->started.size(), 1);
    EXPECT_EQ(callUi->started.first(),
              nativeCallParams(callId, QStringLiteral("Anna"), QStringLiteral("101")));
    ASSERT_EQ(callUi->shown.size(), 1);
    // No number was given for this call, so the name takes the place of the handle.
    EXPECT_EQ(callUi->shown.first().handle, QStringLiteral("Bartek"));
    EXPECT_EQ(callUi->held, (QList<std::pair<QString, bool>>{{callId, true}}));
    EXPECT_EQ(callUi->muted, (QList<std::pair<QString, bool>>{{callId, false}}));
    EXPECT_EQ(callUi->connected, QStringList{callId});
    EXPECT_EQ(callUi->ended, QStringList{callId});

    // The answer goes to the controller only; the native side hears nothing of it.
    runSync(gateway.answer(callId));
    // The log has been listening since the fixture was built, so a single accept also proves that
    // the six requests before it produced no events.
    EXPECT_EQ(log.events, QList<CallUiEvent>{CallUiAccepted{callId}});
    EXPECT_EQ(callUi->ended.size(), 1);
}

// The two mapped events carry their id in different places: accept in the described call,
// toggleMute in the event's own id field.
TEST_F(NativeCallUiGatewayTest, NativeEventsArriveMapped)
{
    NativeCallUiEvent accept;
    accept.kind = NativeCallUiEventKind::accept;
    accept.call = nativeCallParams(callId, QStringLiteral("Anna"), std::nullopt);
    // Copied from accept so that the two differ in kind alone. If incoming were mapped by mistake,
    // it would show up as an extra entry ahead of the accept.
    NativeCallUiEvent incoming = accept;
    incoming.kind = NativeCallUiEventKind::incoming;
    NativeCallUiEvent mute;
    mute.kind = NativeCallUiEventKind::toggleMute;
    mute.id = callId;
    mute.muted = true;

    callUi->report(incoming);
    callUi->report(accept);
    callUi->report(mute);
    EXPECT_EQ(log.events, (QList<CallUiEvent>{CallUiAccepted{callId}, CallUiMuted{callId, true}}));
}

TEST_F(NativeCallUiGatewayTest, EndRemotelyAnswersTheChannelsBoolean)
{
    QList<MethodCall> calls;
    // The handler captures this by reference, so assigning it before each call changes the next
    // answer without installing a new handler.
    QVariant reply;
    answerChannel([&](const MethodCall &call, MethodReply answer) {
        calls.append(call);
        answer.success(reply);
    });
    // Only a real boolean true counts as handled. An empty reply gives false, and so does the text
    // "yes", which a plain QVariant::toBool would turn into true.
    const struct
    {
        QVariant reply;
        bool handled;
    } cases[] = {{true, true}, {false, false}, {QVariant(), false}, {QStringLiteral("yes"), false}};
    for (const auto &c : cases) {
        reply = c.reply;
        EXPECT_EQ(runSync(gateway.endRemotely(callId, RemoteEndReason::answeredElsewhere)),
                  c.handled)
            << c.reply.toString().toStdString();
    }
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first().method, QStringLiteral("endRemotely"));
    // The arguments are compared as a whole map, so an added or renamed key fails here. The reason
    // travels as its hyphenated wire string, not as the enumerator's name or number.
    EXPECT_EQ(
        calls.first().arguments,
        QVariant(QVariantMap{{QStringLiteral("id"), callId},
                             {QStringLiteral("reason"), QStringLiteral("answered-elsewhere")}}));
}

// A failure on the channel has to stay distinct from the answer false, which means the call was
// not handled. An error reply surfaces as PlatformException, and notImplemented as the same
// MissingPluginException that an absent handler causes.
TEST_F(NativeCallUiGatewayTest, EndRemotelyPassesChannelErrorsOn)
{
    answerChannel([](const MethodCall &, MethodReply answer) {
        answer.error(QStringLiteral("CALL_UNKNOWN"), QStringLiteral("No such call."));
    });
    EXPECT_THROW(runSync(gateway.endRemotely(callId, RemoteEndReason::answeredElsewhere)),
                 PlatformException);
    answerChannel([](const MethodCall &, MethodReply answer) { answer.notImplemented(); });
    EXPECT_THROW(runSync(gateway.endRemotely(callId, RemoteEndReason::answeredElsewhere)),
                 MissingPluginException);
}

TEST_F(NativeCallUiGatewayTest, SetVideoIgnoresMissingHandlerAndPlatformErrors)
{
    // Runs before answerChannel, while nothing listens at the other end. The order matters, since
    // the handler installed below stays for the rest of the test.
    EXPECT_NO_THROW(runSync(gateway.setVideo(callId, true)));

    QList<MethodCall> calls;
    answerChannel([&](const MethodCall &call, MethodReply answer) {
        calls.append(call);
        answer.error(QStringLiteral("VIDEO"), QStringLiteral("Not now."));
    });
    EXPECT_NO_THROW(runSync(gateway.setVideo(callId, false)));
    // One recorded call shows that the request did reach the handler and that its error was
    // swallowed, and also that it was not sent a second time.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().method, QStringLiteral("setVideo"));
    EXPECT_EQ(calls.first().arguments, QVariant(QVariantMap{{QStringLiteral("id"), callId},
                                                            {QStringLiteral("video"), false}}));
}

// Pins the complete description handed to the system's call screen, so a changed default for
// either platform shows up here.
TEST(NativeCallParams, DescriptionOfACall)
{
    const NativeCallParams params =
        nativeCallParams(callId, QStringLiteral("Anna Nowak"), QStringLiteral("+48 22 100 10 01"));
    EXPECT_EQ(params.id, callId);
    EXPECT_EQ(params.callerName, QStringLiteral("Anna Nowak"));
    EXPECT_EQ(params.appName, QStringLiteral("Halvestra"));
    EXPECT_EQ(params.handle, QStringLiteral("+48 22 100 10 01"));
    EXPECT_EQ(params.type, NativeCallParams::CallType::audio);
    // 120000 ms is two minutes of ringing.
    EXPECT_EQ(params.ringDurationMs, 120000);
    EXPECT_FALSE(params.accepted);
    // The structs are compared whole, so a new field that takes part in the comparison must be
    // listed here once its value differs from the default. Designated initializers have to follow
    // the order in which the fields are declared.
    const NativeCallParams::Android android{.customNotification = false,
                                            .showLogo = false,
                                            .ringtonePath =
                                                QStringLiteral("system_ringtone_default")};
    EXPECT_EQ(params.android, android);
    const NativeCallParams::Ios ios{.iconName = QStringLiteral("CallKitLogo"),
                                    .handleType = QStringLiteral("generic"),
                                    .supportsVideo = false,
                                    .maximumCallGroups = 2,
                                    .maximumCallsPerCallGroup = 1,
                                    .supportsDtmf = true,
                                    .supportsHolding = true,
                                    .supportsGrouping = false,
                                    .supportsUngrouping = false,
                                    .includesCallsInRecents = false,
                                    .ringtonePath = QStringLiteral("system_ringtone_default"),
                                    .audioSessionMode = QStringLiteral("voiceChat"),
                                    .audioSessionActive = true};
    EXPECT_EQ(params.ios, ios);

    // Without a number the name is the handle; without either both are empty.
    EXPECT_EQ(nativeCallParams(callId, QStringLiteral("Anna"), std::nullopt).handle,
              QStringLiteral("Anna"));
    const NativeCallParams anonymous = nativeCallParams(callId, QString(), std::nullopt);
    // QString treats null and empty as equal, so this holds for either.
    EXPECT_EQ(anonymous.callerName, QString());
    EXPECT_EQ(anonymous.handle, QString());
}

TEST(NativeCallUiEvents, MappedToCallUiEvents)
{
    // The described call has the id "desc" while the event itself has "own", so each expected
    // value below reveals which of the two the mapping read.
    const NativeCallParams described = nativeCallParams(QStringLiteral("desc"), QString(), {});
    // Fills every payload field whatever the kind. A kind expected to give nothing therefore does
    // so because of its kind and not for lack of data.
    const auto event = [&](NativeCallUiEventKind kind, bool withCall = true) {
        NativeCallUiEvent e;
        e.kind = kind;
        if (withCall)
            e.call = described;
        e.id = QStringLiteral("own");
        e.muted = true;
        e.held = true;
        e.digits = QStringLiteral("5#");
        return e;
    };
    using K = NativeCallUiEventKind;
    // accept, decline and ended take their id from the described call; timeout and the toggles
    // take the event's own. That is why accept without a call yields nothing although "own" is
    // set: there is no falling back from one id to the other.
    const struct
    {
        NativeCallUiEvent native;
        std::optional<CallUiEvent> expected;
    } cases[] = {
        {event(K::accept), CallUiAccepted{QStringLiteral("desc")}},
        {event(K::decline), CallUiDeclined{QStringLiteral("desc")}},
        {event(K::ended), CallUiEnded{QStringLiteral("desc")}},
        // A ring that runs out is a decline, not an ending.
        {event(K::timeout), CallUiDeclined{QStringLiteral("own")}},
        {event(K::toggleMute), CallUiMuted{QStringLiteral("own"), true}},
        {event(K::toggleHold), CallUiHeld{QStringLiteral("own"), true}},
        {event(K::toggleDtmf), CallUiDtmf{QStringLiteral("own"), QStringLiteral("5#")}},
        {event(K::accept, false), std::nullopt},
        {event(K::incoming), std::nullopt},
        {event(K::start), std::nullopt},
        {event(K::connected), std::nullopt},
        {event(K::callback), std::nullopt},
        {event(K::toggleGroup), std::nullopt},
        {event(K::toggleAudioSession), std::nullopt},
        {event(K::custom), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.native.kind));
        EXPECT_EQ(callUiEventOf(c.native), c.expected);
    }
}

TEST(CallUiChannel, GoesThroughTheHostsMessenger)
{
    // Declared before the container, which is given a plain pointer to one of the hub's ends, so
    // the hub outlives the gateway using it.
    ChannelHub hub;
    MethodChannel nativeSide(QStringLiteral("io.tamor.halvestra/call_ui"), hub.hostEnd());
    QStringList methods;
    nativeSide.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
        methods.append(call.method);
        reply.success(true);
    });
    ProviderContainer container({platformCapabilitiesProvider.overrideWithValue({AppOs::android}),
                                 hostMessengerProvider.overrideWithValue(&hub.libraryEnd())});
    const auto gateway = container.read(callUiGatewayProvider);
    // True can only have come from the handler above. On android without the overridden messenger
    // the same call throws MissingPluginException.
    EXPECT_TRUE(runSync(gateway->endRemotely(callId, RemoteEndReason::answeredElsewhere)));
    runSync(gateway->setVideo(callId, true));
    EXPECT_EQ(methods, (QStringList{"endRemotely", "setVideo"}));
}
