/*
 * Runs the history feed against a fake PBX that holds 30 calls and checks its state after good,
 * failed and abandoned loads. Each test builds its own feed on the signed-in app's container and
 * drives load() to its end, except the last, which leaves a load pending on purpose. The requests
 * recorded by the fake server show which pages were asked for.
 */
#include "features/auth/auth_controller.h"
#include "features/history/history_feed.h"
#include "runtime/async/unawaited.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

class HistoryFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.signIn();
        history = std::make_unique<FakePbxHistory>(app.pbx);
        for (int i = 0; i < 30; ++i) {
            // c0 is the newest at 08:00 and each next call is a minute older, so id and list index
            // agree: c24 ends the first page of 25.
            history->calls.append(FakePbxHistory::call(
                QStringLiteral("c%1").arg(i), "inbound", QStringLiteral("20%1").arg(i % 10),
                QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC).addSecs(-60 * i)));
        }
    }
    // Starts from an index taken beforehand, so the pages of earlier loads stay out.
    QStringList pagesAsked(qsizetype from)
    {
        QStringList pages;
        const auto requests = app.pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls"));
        for (qsizetype i = from; i < requests.size(); ++i)
            pages.append(QUrlQuery(requests[i].query).queryItemValue(QStringLiteral("page")));
        // The two requests may arrive in either order, so only the set of pages is compared.
        pages.sort();
        return pages;
    }

    SignedInApp app;
    std::unique_ptr<FakePbxHistory> history;
};

} // namespace

TEST_F(HistoryFeedTest, LoadsEveryPageAgainAndJoinsThemInOrder)
{
    HistoryFeed feed(*app.container);
    runSync(feed.load());
    ASSERT_TRUE(feed.state().calls);
    EXPECT_EQ(feed.state().calls->size(), 25);
    EXPECT_EQ(feed.state().total, 30);

    const qsizetype before =
        app.pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).size();
    runSync(feed.load(2));
    EXPECT_EQ(pagesAsked(before), (QStringList{"1", "2"}));
    EXPECT_EQ(feed.state().pages, 2);
    ASSERT_EQ(feed.state().calls->size(), 30);
    // The seam between the pages: 25 calls from page 1, then the other 5, none repeated or lost.
    EXPECT_EQ(feed.state().calls->at(24).id, "c24");
    EXPECT_EQ(feed.state().calls->at(25).id, "c25");
}

TEST_F(HistoryFeedTest, AFailureKeepsTheCallsAndThePageCount)
{
    HistoryFeed feed(*app.container);
    runSync(feed.load());
    history->callsFault = HttpResponse::error(503, "PBX_BUSY", "Busy.");
    runSync(feed.load(2));
    EXPECT_TRUE(feed.state().failed);
    // A 503 is still an answer from the PBX, so the load has failed without being offline.
    EXPECT_FALSE(feed.state().offline);
    EXPECT_EQ(feed.state().pages, 1);
    EXPECT_EQ(feed.state().calls->size(), 25);

    app.pbx.down = true;
    runSync(feed.load());
    EXPECT_TRUE(feed.state().offline);
    app.pbx.down = false;
    history->callsFault.reset();
    runSync(feed.load());
    EXPECT_FALSE(feed.state().failed);
}

TEST_F(HistoryFeedTest, ALoadStillWaitingEndsWithItsFeed)
{
    history->callsFault = HttpResponse::ofMode(HttpResponse::Mode::silent);
    auto feed = std::make_unique<HistoryFeed>(*app.container);
    bool ended = false;
    // The pointers are parameters and not captures, so the coroutine frame holds its own copies.
    auto loading = [](HistoryFeed *f, bool *done) -> QCoro::Task<void> {
        auto load = f->load(2);
        co_await std::move(load);
        *done = true;
    };
    unawaited(loading(feed.get(), &ended), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] {
        // Both requests are out although neither is answered, so page 2 does not wait for page 1.
        return app.pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).size() == 2;
    }));
    // A weak pointer, since a shared one held here would itself keep the client alive.
    const std::weak_ptr<ApiClient> client = app.container->read(authenticatedClientProvider);
    EXPECT_FALSE(ended);

    // Both requests are aborted: the load ends without a state and lets go of the client.
    feed.reset();
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    app.container.reset();
    EXPECT_TRUE(client.expired());
}
