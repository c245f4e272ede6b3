/*
 * Connects a MacDesktopSystem and a host-side MethodChannel to the two ends of one ChannelHub and
 * checks the traffic both ways. Calls on the system reach the host's handler, which records them
 * in `received` and answers with `nextReply`, so a test sets the reply, runs the call to its end
 * with runSync and then reads the record. In the other direction hostCalls() invokes a method on
 * the library, and a QSignalSpy catches the notice events that come of it. The failure test
 * replaces the handler and then removes it, to see which exception the caller gets.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/desktop/mac_desktop_system.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The library's desktop system against a scripted host end: what goes over the channel, and
// how the host's replies and calls are read.
class DesktopChannelClient : public ::testing::Test
{
protected:
    // Declared first because host and system are built from its ends. Members are destroyed in
    // reverse order, so both ends go before the hub.
    ChannelHub hub;
    MethodChannel host{QString::fromLatin1(desktopChannelName), hub.hostEnd()};
    QList<MethodCall> received;
    // A null QVariant unless a test sets it, so tests that ignore replies get the null answer.
    QVariant nextReply;
    MacDesktopSystem system{hub.libraryEnd()};

    void SetUp() override
    {
        // The call is recorded before the reply goes out, so it is already in `received` when the
        // caller's runSync returns.
        host.setMethodCallHandler([this](const MethodCall &call, MethodReply reply) {
            received.append(call);
            reply.success(nextReply);
        });
    }

    // The host calls the library; returns whether the library answered with null.
    bool hostCalls(const QString &method, const QVariant &arguments)
    {
        // Two levels of absence: an empty optional means that no answer came, a null QVariant
        // inside it means that the answer was null. Only the second makes hostCalls() true.
        std::optional<QVariant> answer;
        // The lambda is a coroutine whose captures live in the closure object, not in the
        // coroutine frame. It is therefore kept in a named variable that outlives runSync.
        auto call = [&]() -> QCoro::Task<void> {
            auto task = host.invokeMethod(method, arguments);
            answer = co_await std::move(task);
        };
        runSync(call());
        return answer && answer->isNull();
    }
};

TEST_F(DesktopChannelClient, ShowNoticeSendsEveryFieldWithMissingLabelsAsNull)
{
    DesktopNotice call{QStringLiteral("call-1"),
                       DesktopNoticeKind::call,
                       QStringLiteral("Anna Nowak"),
                       QStringLiteral("+48 600 123 456"),
                       QStringLiteral("Answer"),
                       QStringLiteral("Decline"),
                       false};
    runSync(system.showNotice(call));
    DesktopNotice message{QStringLiteral("chat-7"),
                          DesktopNoticeKind::message,
                          QStringLiteral("Piotr"),
                          QStringLiteral("Hi"),
                          std::nullopt,
                          std::nullopt,
                          true};
    runSync(system.showNotice(message));

    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].method, QStringLiteral("showNotice"));
    const QVariantMap first = received[0].arguments.toMap();
    // Comparing the whole map also catches a key that should not be there.
    EXPECT_EQ(first, (QVariantMap{{"id", "call-1"},
                                  {"kind", "call"},
                                  {"title", "Anna Nowak"},
                                  {"body", "+48 600 123 456"},
                                  {"answer", "Answer"},
                                  {"decline", "Decline"},
                                  {"silent", false}}));
    const QVariantMap second = received[1].arguments.toMap();
    EXPECT_EQ(second.value("kind"), QStringLiteral("message"));
    // value() gives a null QVariant for an absent key too, so contains() is needed to tell a label
    // sent as null from one that was left out.
    EXPECT_TRUE(second.contains("answer") && second.value("answer").isNull());
    EXPECT_TRUE(second.contains("decline") && second.value("decline").isNull());
    EXPECT_EQ(second.value("silent"), true);
}

TEST_F(DesktopChannelClient, OtherCallsCarryTheirArguments)
{
    runSync(system.closeNotice(QStringLiteral("call-3")));
    runSync(system.requestAttention(true));
    runSync(system.openFile(QStringLiteral("/tmp/a b.txt")));
    runSync(system.setLaunchAtLogin(false));
    runSync(system.launchAtLogin());
    runSync(system.prepareNotices());
    // The names are compared as one list, which fixes the order that the indexes below depend on.
    QStringList methods;
    for (const MethodCall &c : received)
        methods << c.method;
    EXPECT_EQ(methods, (QStringList{"closeNotice", "requestAttention", "openFile",
                                    "setLaunchAtLogin", "launchAtLogin", "prepareNotices"}));
    EXPECT_EQ(received[0].arguments.toMap(), (QVariantMap{{"id", "call-3"}}));
    EXPECT_EQ(received[1].arguments.toMap(), (QVariantMap{{"on", true}}));
    // The path travels as plain text: its space arrives unchanged, not percent-encoded.
    EXPECT_EQ(received[2].arguments.toMap(), (QVariantMap{{"path", "/tmp/a b.txt"}}));
    EXPECT_EQ(received[3].arguments.toMap(), (QVariantMap{{"enabled", false}}));
    // A call without parameters sends no arguments at all, not an empty map.
    EXPECT_FALSE(received[4].arguments.isValid());
}

// How each reply is read: flags treat null (and anything not a boolean) as false, launch at
// login passes null on as "cannot tell".
TEST_F(DesktopChannelClient, RepliesAreReadAsTheProtocolSays)
{
    // `flag` is the expected result of the three calls that return a plain bool, `login` that of
    // launchAtLogin().
    struct Case
    {
        QVariant reply;
        bool flag;
        std::optional<bool> login;
    };
    // The last two rows rule out a reading by QVariant::toBool(), which would turn both 1 and
    // "true" into true. The type has to be checked before the value is taken.
    const Case cases[] = {
        {QVariant(true), true, true},
        {QVariant(false), false, false},
        {QVariant(), false, std::nullopt},
        {QVariant(1), false, std::nullopt},
        {QVariant(QStringLiteral("true")), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toString().toStdString());
        // The handler serves this same reply to all four calls below.
        nextReply = c.reply;
        EXPECT_EQ(runSync(system.prepareNotices()), c.flag);
        EXPECT_EQ(runSync(system.openFile(QStringLiteral("/x"))), c.flag);
        EXPECT_EQ(runSync(system.setLaunchAtLogin(true)), c.flag);
        EXPECT_EQ(runSync(system.launchAtLogin()), c.login);
    }
}

TEST_F(DesktopChannelClient, ChannelFailuresReachTheCaller)
{
    // An error reply reaches the caller as PlatformException, a notImplemented reply as
    // MissingPluginException.
    host.setMethodCallHandler([](const MethodCall &call, MethodReply reply) {
        if (call.method == QLatin1String("openFile"))
            reply.error(QStringLiteral("boom"));
        else
            reply.notImplemented();
    });
    EXPECT_THROW(runSync(system.openFile(QStringLiteral("/x"))), PlatformException);
    EXPECT_THROW(runSync(system.prepareNotices()), MissingPluginException);
    // With no handler at all the caller sees the same exception as for notImplemented.
    host.setMethodCallHandler(nullptr);
    EXPECT_THROW(runSync(system.closeNotice(QStringLiteral("x"))), MissingPluginException);
}

// The host's "notice" calls: each action, another text, none; ids that are not texts and
// arguments that are not a map make no event. Every call is answered with null.
TEST_F(DesktopChannelClient, NoticeCallsBecomeEvents)
{
    QSignalSpy events(&system, &DesktopSystem::noticeEvent);
    struct Case
    {
        QVariant arguments;
        std::optional<DesktopNoticeEvent> event;
    };
    // Action words match in their exact letter case: "Answer" is not "answer" and falls back to
    // open, as do the number 1 and a missing action. The id has no such fallback; 5 is not turned
    // into "5".
    const Case cases[] = {
        {QVariantMap{{"id", "call-1"}, {"action", "answer"}},
         DesktopNoticeEvent{"call-1", DesktopNoticeAction::answer}},
        {QVariantMap{{"id", "call-1"}, {"action", "decline"}},
         DesktopNoticeEvent{"call-1", DesktopNoticeAction::decline}},
        {QVariantMap{{"id", "chat-2"}, {"action", "open"}},
         DesktopNoticeEvent{"chat-2", DesktopNoticeAction::open}},
        {QVariantMap{{"id", "chat-2"}, {"action", "Answer"}},
         DesktopNoticeEvent{"chat-2", DesktopNoticeAction::open}},
        {QVariantMap{{"id", "chat-2"}, {"action", 1}},
         DesktopNoticeEvent{"chat-2", DesktopNoticeAction::open}},
        {QVariantMap{{"id", "chat-3"}}, DesktopNoticeEvent{"chat-3", DesktopNoticeAction::open}},
        {QVariantMap{{"id", 5}, {"action", "answer"}}, std::nullopt},
        {QVariantMap{{"action", "answer"}}, std::nullopt},
        {QVariant(QStringLiteral("call-1")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.toString().toStdString());
        // Drops the events of the previous case, so that the size counts this call's events alone.
        events.clear();
        // The spy is read as soon as the answer is back, with no further wait, so the library has
        // to emit the event by the time it answers.
        EXPECT_TRUE(hostCalls(QStringLiteral("notice"), c.arguments));
        if (!c.event) {
            EXPECT_EQ(events.size(), 0);
            continue;
        }
        // Exactly one event for each call, and a guard for the at(0) below.
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).at(0).value<DesktopNoticeEvent>(), *c.event);
    }
    // Any other method is answered with null and does nothing.
    events.clear();
    // The arguments would make a valid notice, so the method name alone decides that nothing is
    // emitted.
    EXPECT_TRUE(hostCalls(QStringLiteral("open"), QVariantMap{{"id", "x"}, {"action", "open"}}));
    EXPECT_EQ(events.size(), 0);
}

} // namespace
