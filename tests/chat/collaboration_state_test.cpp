/*
 * Drives the collaboration controller of a test app against a fake PBX and checks the state it
 * shows. A test sets the answer the PBX will give, signs in, then moves the fake clock, pulses the
 * network or changes the app lifecycle, and reads the effect from the state and from the number of
 * status requests. The status comes from the PBX or the local store, while the accepted notice
 * version is kept apart from it and outlives a cleared status. Requests arrive asynchronously, so
 * expected ones are waited for and unwanted ones are given time to show up.
 */
#include "chat_test_app.h"

#include "features/chat/collaboration_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("state-token");

// insert() replaces the whole "notice" object, so the version 1 in the literal does not reach a
// test: statusWithNotice(3) carries {"version":3}.
QJsonObject statusWithNotice(qint64 version)
{
    QJsonObject status = QJsonDocument::fromJson(R"({"chatEnabled":true,"filesEnabled":true,
        "actor":{"id":"me","displayName":"Anna"},"notice":{"version":1},
        "limits":{"maxMessageBytes":4000,"maxFileBytes":100,"remoteMaxFileBytes":20,
        "maxGroupMembers":50,"chunkBytes":8}})")
                             .object();
    status.insert(QStringLiteral("notice"), QJsonObject{{QStringLiteral("version"), version}});
    return status;
}

class CollaborationStateTest : public ::testing::Test
{
protected:
    CollaborationStateTest() { chat.status = statusWithNotice(3); }

    // Looked up on each call instead of being kept, so no pointer from before app.restart() is
    // used after it.
    CollaborationController *controller() { return app.container().read(collaborationProvider); }
    CollaborationState state() { return controller()->state(); }
    // The count runs over the whole test, across sign-outs, so expectations are totals and not
    // differences.
    int statusRequests()
    {
        return int(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/collaboration")).size());
    }
    // Signs in and waits for the first status.
    void signedIn()
    {
        controller();
        app.signIn(pbx.apiUrl(), token);
        // ASSERT_TRUE leaves this helper only; the calling test goes on after a failure here.
        ASSERT_TRUE(waitUntil([&] { return state().status.has_value(); }));
    }
    void settle()
    {
        // The condition is never true, so the wait uses its full 300 ms, time for an unwanted
        // request to reach the server before the count is checked.
        waitUntil([] { return false; }, 300ms);
    }

    // Declared first because the chat and the app are built on it; it is also destroyed last.
    FakePbx pbx;
    FakePbxChat chat{pbx};
    ChatTestApp app{pbx};
};

} // namespace

TEST_F(CollaborationStateTest, TheFirstStatusArrivesAndTheNoticeWaitsForAcceptance)
{
    EXPECT_EQ(state(), CollaborationState{});
    signedIn();
    EXPECT_EQ(state().status->notice.version, 3);
    EXPECT_EQ(state().acceptedNoticeVersion, 0);
    EXPECT_EQ(statusRequests(), 1);

    controller()->acceptNotice();
    EXPECT_EQ(state().acceptedNoticeVersion, 3);
    // The PBX raises the version: the notice shows again; the acceptance stays.
    chat.status = statusWithNotice(4);
    runSync(controller()->refresh());
    EXPECT_EQ(state().status->notice.version, 4);
    EXPECT_EQ(state().acceptedNoticeVersion, 3);
}

TEST_F(CollaborationStateTest, PollingRunsOnlyInTheForeground)
{
    signedIn();
    app.clock.advance(60s);
    EXPECT_TRUE(waitUntil([&] { return statusRequests() == 2; }));
    // The clock stands still here, so the third request comes from the network pulse and not from
    // the timer.
    app.network->pulse();
    EXPECT_TRUE(waitUntil([&] { return statusRequests() == 3; }));

    app.lifecycle->set(AppLifecycleState::paused);
    app.clock.advance(1h);
    app.network->pulse();
    settle();
    EXPECT_EQ(statusRequests(), 3);

    // Resuming fetches at once: the clock is not moved again before the fourth request.
    app.lifecycle->set(AppLifecycleState::resumed);
    EXPECT_TRUE(waitUntil([&] { return statusRequests() == 4; }));
}

TEST_F(CollaborationStateTest, A404ClearsTheStatusAndOtherFailuresKeepIt)
{
    signedIn();
    struct Case
    {
        const char *name;
        HttpResponse answer;
        bool statusKept;
    };
    // A 200 answer that lacks most fields counts as a failure and keeps the old status, like the
    // 503 and the closed connection. The 404 case is the one that clears it.
    const Case cases[] = {
        {"service unavailable",
         HttpResponse::error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("Later.")), true},
        {"no connection", HttpResponse::ofMode(HttpResponse::Mode::close), true},
        {"malformed", HttpResponse::json(200, R"({"chatEnabled":true})"), true},
        {"no collaboration",
         HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                             QStringLiteral("None.")),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller()->acceptNotice();
        chat.failWith("GET", QStringLiteral("/v1/mobile/collaboration"), c.answer, 1);
        // A failed refresh does not throw to its caller; the outcome shows in the state.
        EXPECT_NO_THROW(runSync(controller()->refresh()));
        EXPECT_EQ(state().status.has_value(), c.statusKept);
        EXPECT_EQ(state().acceptedNoticeVersion, 3);
        // No new failure is set up for this refresh, so the state recovers before the next case.
        runSync(controller()->refresh());
    }
}

TEST_F(CollaborationStateTest, TheAcceptedVersionSurvivesARestartThroughTheCache)
{
    signedIn();
    controller()->acceptNotice();
    const auto store = app.container().read(collabStoreProvider);
    // acceptNotice() is not waited for, so the store is polled until the version is there as the
    // text "3"; the restart then finds it.
    EXPECT_TRUE(waitUntil([&] {
        return runSync(store->read(QStringLiteral("collaboration.noticeVersion"))) ==
               QStringLiteral("3");
    }));
    EXPECT_TRUE(runSync(store->read(QStringLiteral("collaboration.status"))).has_value());

    // The next run starts offline: the cached status and acceptance show until a refresh works.
    app.restart();
    // Set before the sign-in, so the status seen below can come from nowhere but the cache.
    pbx.down = true;
    controller();
    app.signIn(pbx.apiUrl(), token);
    ASSERT_TRUE(waitUntil([&] { return state().status.has_value(); }));
    EXPECT_EQ(state().status->notice.version, 3);
    EXPECT_EQ(state().acceptedNoticeVersion, 3);
    pbx.down = false;
    runSync(controller()->refresh());
    EXPECT_EQ(state().acceptedNoticeVersion, 3);
}

TEST_F(CollaborationStateTest, AnUnreadableCacheIsIgnored)
{
    {
        const auto store = app.container().read(collabStoreProvider);
        // Both values are written before the sign-in: one is broken JSON, the other is no number.
        // The status then comes from the PBX, and the accepted version falls back to 0.
        runSync(store->write(QStringLiteral("collaboration.status"), QStringLiteral("{broken")));
        runSync(store->write(QStringLiteral("collaboration.noticeVersion"), QStringLiteral("x")));
    }
    signedIn();
    EXPECT_EQ(state().status->notice.version, 3);
    EXPECT_EQ(state().acceptedNoticeVersion, 0);
}

TEST_F(CollaborationStateTest, SigningOutForgetsTheStatusAndStopsPolling)
{
    signedIn();
    app.signOut();
    // Checked without a wait: the state must be empty by the time signOut() returns.
    EXPECT_EQ(state(), CollaborationState{});
    app.clock.advance(5min);
    app.network->pulse();
    settle();
    EXPECT_EQ(statusRequests(), 1);
    EXPECT_EQ(app.clock.activeTimers(), 0);

    // A new sign-in in the same run starts from nothing and fetches again.
    app.signIn(pbx.apiUrl(), token);
    EXPECT_TRUE(waitUntil([&] { return state().status.has_value(); }));
    EXPECT_EQ(statusRequests(), 2);
}
