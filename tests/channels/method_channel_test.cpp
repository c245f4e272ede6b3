/*
 * Checks that a method call made on one end of a ChannelHub comes back as a value, a
 * PlatformException or a MissingPluginException, and that teardown leaves no caller waiting. A
 * MethodChannel sends the call under its channel name, and the handler on the opposite end answers
 * through a MethodReply. Messages and answers are queued, so the tests turn the event loop before
 * they look at a result. Handlers live as long as their channel or client, which the later tests
 * probe by destroying one side first.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/host_interface.h"
#include "channels/method_channel.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace halvestra;

namespace {

// Runs every case twice: the host's own messenger ends, and the library end reached through
// the plain-function boundary the two deliverables share.
class MethodChannelTest : public ::testing::TestWithParam<bool>
{
protected:
    // Declared before the client, which is built from one of its ends, so it is destroyed after
    // the client.
    ChannelHub hub;
    std::unique_ptr<HostMessengerClient> client;

    // Gives the plain hub end for false, and for true one client made on first use. Later calls in
    // a test return the same client, so two channels share it as they would share the hub end.
    BinaryMessenger &libraryEnd()
    {
        if (!GetParam())
            return hub.libraryEnd();
        if (!client)
            client = std::make_unique<HostMessengerClient>(exportMessenger(hub.libraryEnd()));
        return *client;
    }
};

TEST_P(MethodChannelTest, SuccessErrorAndNotImplementedReachTheCaller)
{
    MethodChannel host(desktopChannelName, hub.hostEnd());
    host.setMethodCallHandler([](const MethodCall &call, MethodReply reply) {
        if (call.method == "openFile")
            reply.success(call.argumentMap().value("path").toString().endsWith(".txt"));
        else if (call.method == "start")
            reply.error("start", "bad feed", QVariantMap{{"url", "x"}});
        else
            reply.notImplemented();
    });
    MethodChannel library(desktopChannelName, libraryEnd());

    EXPECT_EQ(runSync(library.invokeMethod("openFile", QVariantMap{{"path", "/a.txt"}})), true);
    try {
        runSync(library.invokeMethod("start"));
        // Without this line a call that wrongly succeeds would skip the catch and the test would
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), "start");
        EXPECT_EQ(e.message(), "bad feed");
        EXPECT_EQ(e.details().toMap().value("url"), "x");
    }
    try {
        runSync(library.invokeMethod("unknown"));
        ADD_FAILURE() << "no error";
    } catch (const MissingPluginException &e) {
        // The same exception type covers two cases: here a handler ran and declined the method,
        // while in the next test noHandler is true because nobody had registered.
        EXPECT_FALSE(e.noHandler());
    }
}

TEST_P(MethodChannelTest, ACallWithoutHandlerFailsBackAndChannelsAreSeparate)
{
    MethodChannel updates(updatesChannelName, hub.hostEnd());
    updates.setMethodCallHandler([](const MethodCall &, MethodReply reply) { reply.success(); });
    MethodChannel library(desktopChannelName, libraryEnd());
    try {
        runSync(library.invokeMethod("prepareNotices"));
        ADD_FAILURE() << "no error";
    } catch (const MissingPluginException &e) {
        EXPECT_TRUE(e.noHandler());
    }
    MethodChannel libraryUpdates(updatesChannelName, libraryEnd());
    EXPECT_EQ(runSync(libraryUpdates.invokeMethod("check")), QVariant());
    updates.setMethodCallHandler(nullptr);
    EXPECT_THROW(runSync(libraryUpdates.invokeMethod("check")), MissingPluginException);
}

TEST_P(MethodChannelTest, HostCallsReachTheLibraryAndAnswersComeLaterAndOnce)
{
    MethodChannel library(updatesChannelName, libraryEnd());
    // The reply object is copied out of the handler, so the call stays open after the handler has
    // returned.
    std::optional<MethodReply> held;
    int calls = 0;
    library.setMethodCallHandler([&](const MethodCall &call, MethodReply reply) {
        ++calls;
        EXPECT_EQ(call.method, "progress");
        // 1 shifted by 33 is 8589934592, too large for 32 bits, so the count must cross the
        // channel at full width.
        EXPECT_EQ(call.argumentMap().value("received"), qlonglong(1) << 33);
        held = reply;
    });
    MethodChannel host(updatesChannelName, hub.hostEnd());

    bool returned = false;
    QVariant result;
    const QVariantMap arguments{{"received", qlonglong(1) << 33}};
    // The coroutine reads its captures from the lambda object, so the lambda needs a name and must
    // outlive the running task.
    auto task = [&]() -> QCoro::Task<void> {
        result = co_await host.invokeMethod("progress", arguments);
        returned = true;
    };
    auto running = task();
    // Delivery is queued: nothing has run inside invokeMethod.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(waitUntil([&] { return held.has_value(); }));
    // Three answers are given but the first one wins: the result is first, and the later success
    // and error change nothing.
    held->success("first");
    held->success("second");
    held->error("late", "ignored");
    EXPECT_TRUE(held->answered());
    EXPECT_FALSE(returned); // the answer too arrives on a later turn
    ASSERT_TRUE(waitUntil([&] { return returned; }));
    EXPECT_EQ(result, "first");
    EXPECT_EQ(calls, 1);
}

TEST_P(MethodChannelTest, UndecodableCallsAreAnsweredWithAnError)
{
    MethodChannel host(desktopChannelName, hub.hostEnd());
    bool handled = false;
    host.setMethodCallHandler([&](const MethodCall &, MethodReply reply) {
        handled = true;
        reply.success();
    });
    std::optional<std::optional<QByteArray>> answer;
    // Sends raw bytes past MethodChannel, since 09 is no tag the codec knows. The sender gets a
    // coded error and the handler is not run.
    libraryEnd().send(desktopChannelName, QByteArray::fromHex("09"),
                      [&](std::optional<QByteArray> reply) { answer = reply; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(decodeResult(**answer).code, "bad-call");
    EXPECT_FALSE(handled);
}

TEST_P(MethodChannelTest, ADestroyedChannelStopsHandling)
{
    MethodChannel library(desktopChannelName, libraryEnd());
    {
        MethodChannel host(desktopChannelName, hub.hostEnd());
        host.setMethodCallHandler([](const MethodCall &, MethodReply reply) { reply.success(1); });
        EXPECT_EQ(runSync(library.invokeMethod("x")), 1);
    }
    // The hub outlives the host channel, so its handler must have been taken out with it;
    // otherwise this call would still be answered.
    EXPECT_THROW(runSync(library.invokeMethod("x")), MissingPluginException);
}

INSTANTIATE_TEST_SUITE_P(Ends, MethodChannelTest, ::testing::Values(false, true),
                         [](const auto &info) {
                             return info.param ? std::string("AcrossTheBoundary")
                                               : std::string("InProcess");
                         });

TEST(HostMessengerClient, ForgetsItsHandlersWhenDestroyed)
{
    ChannelHub hub;
    MethodChannel host(desktopChannelName, hub.hostEnd());
    {
        HostMessengerClient client(exportMessenger(hub.libraryEnd()));
        MethodChannel library(desktopChannelName, client);
        library.setMethodCallHandler([](const MethodCall &, MethodReply r) { r.success(2); });
        EXPECT_EQ(runSync(host.invokeMethod("notice")), 2);
        // The channel outlives nothing here: the client goes after it.
    }
    // The hub is still there, so the failure shows that the client removed its registration as it
    // went.
    EXPECT_THROW(runSync(host.invokeMethod("notice")), MissingPluginException);
}

// A hub torn down with a message or its answer still queued answers the sender "no answer",
// once, instead of leaving it waiting for ever.
TEST(ChannelHub, AnAnswerLostWithTheHubReachesTheSenderAsNoAnswer)
{
    for (const bool answerQueued : {false, true}) {
        for (const bool acrossBoundary : {false, true}) {
            SCOPED_TRACE(testing::Message() << "answer queued " << answerQueued
                                            << ", across the boundary " << acrossBoundary);
            auto hub = std::make_unique<ChannelHub>();
            hub->hostEnd().setMessageHandler(
                "io.test", [](const QByteArray &, MessageReply reply) { reply(QByteArray("ok")); });
            std::unique_ptr<HostMessengerClient> client;
            if (acrossBoundary)
                client = std::make_unique<HostMessengerClient>(exportMessenger(hub->libraryEnd()));
            BinaryMessenger &library = client ? *client : hub->libraryEnd();
            int answers = 0;
            // Starts with a value so that an empty answer proves the callback ran with nothing,
            // rather than not at all.
            std::optional<QByteArray> answer = QByteArray("unset");
            library.send("io.test", "ping", [&](std::optional<QByteArray> reply) {
                ++answers;
                answer = std::move(reply);
            });
            // Delivering the hub's posted events runs the handler, whose answer then waits in
            // turn; without this step it is the message itself that is pending.
            if (answerQueued)
                QCoreApplication::sendPostedEvents(hub.get());
            ASSERT_EQ(answers, 0);
            client.reset();
            hub.reset();
            EXPECT_EQ(answers, 1);
            EXPECT_FALSE(answer.has_value());
        }
    }
}

} // namespace
