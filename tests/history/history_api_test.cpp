/*
 * Runs HistoryApi against a fake server holding thirty calls and checks both directions: the query
 * that goes out and the page made from the answer. The fixture signs in, then puts the fake
 * history on the same server, and each request goes through a newly made HistoryApi. Tests change
 * the fake's fields between requests to get a malformed body, a server error or an unavailable
 * source. The conference room test needs none of this and hands JSON straight to the parser.
 */
#include "features/auth/auth_controller.h"
#include "features/conferences/conference_room.h"
#include "features/history/history_api.h"
#include "platform/api/api_exception.h"
#include "runtime/format_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

class HistoryApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.signIn();
        history = std::make_unique<FakePbxHistory>(app.pbx);
        const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        // One call an hour, going back from 09:00. Every third one, from c0 on, has the number
        // 204, and the other two numbers share the rest, so each number has ten calls.
        for (int i = 0; i < 30; ++i) {
            history->calls.append(FakePbxHistory::call(
                QStringLiteral("c%1").arg(i), i % 2 ? "inbound" : "outbound",
                i % 3 ? QStringLiteral("+4860100000%1").arg(i % 3) : QStringLiteral("204"),
                start.addSecs(-3600 * i)));
        }
    }

    HistoryApi api() const { return HistoryApi(app.container->read(authenticatedClientProvider)); }

    // A list of pairs keeps the order and repeated keys, which a map would lose. Full decoding
    // turns an encoded plus sign back into "+". At least one request must have been made before.
    QList<QPair<QString, QString>> lastQuery()
    {
        const auto requests = app.pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls"));
        return QUrlQuery(requests.last().query).queryItems(QUrl::FullyDecoded);
    }

    SignedInApp app;
    // Built on app.pbx and declared after app, so it is destroyed first.
    std::unique_ptr<FakePbxHistory> history;
};

} // namespace

TEST_F(HistoryApiTest, PagesOfTwentyFiveWithTheTotal)
{
    const HistoryPage first = runSync(api().page(1));
    EXPECT_EQ(first.items.size(), 25);
    // The total covers the whole history, not this page: 30 calls make pages of 25 and 5.
    EXPECT_EQ(first.total, 30);
    EXPECT_TRUE(first.sourceAvailable);
    EXPECT_EQ(first.items.first().id, "c0");
    EXPECT_EQ(lastQuery(), (QList<QPair<QString, QString>>{{"page", "1"}, {"pageSize", "25"}}));
    const HistoryPage second = runSync(api().page(2));
    EXPECT_EQ(second.items.size(), 5);
    EXPECT_EQ(second.items.last().id, "c29");
}

TEST_F(HistoryApiTest, CounterpartsAreRepeatedInOrderAndFromIsSentOnlyWhenGiven)
{
    const HistoryPage page =
        runSync(api().withCounterparts({"+48601000001", "204"}, std::nullopt, 2));
    EXPECT_EQ(lastQuery(), (QList<QPair<QString, QString>>{{"page", "2"},
                                                           {"pageSize", "25"},
                                                           {"counterpart", "+48601000001"},
                                                           {"counterpart", "204"}}));
    // Ten calls for each of the two numbers. The total stays 20 even though page 2 would begin
    // after the 25th match.
    EXPECT_EQ(page.total, 20);

    // Falls between two calls with 204: c3 at 06:00 is kept, while c6 at 03:00 is too old.
    const ChatTime from =
        ChatTime::fromDateTime(QDateTime(QDate(2026, 3, 1), QTime(5, 30), Qt::UTC));
    const HistoryPage recent = runSync(api().withCounterparts({"204"}, from));
    EXPECT_EQ(lastQuery().last(), (QPair<QString, QString>{"from", "2026-03-01T05:30:00.000Z"}));
    EXPECT_EQ(recent.total, 2); // c0 at 09:00 and c3 at 06:00
}

TEST_F(HistoryApiTest, FailuresReachTheCallerAsApiExceptions)
{
    // Both failures arrive as the same exception type. A body without items is told by its code, a
    // server error by its HTTP status.
    history->itemsNull = true;
    try {
        runSync(api().page(1));
        FAIL() << "a page without items was accepted";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.code(), "API_RESPONSE_INVALID");
    }
    history->itemsNull = false;
    history->callsFault = HttpResponse::error(500, "PBX_FAILURE", "Broken.");
    try {
        runSync(api().page(1));
        FAIL() << "a 500 was accepted";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 500);
    }
    // The fault is cleared so that this request tests the flag alone. An unavailable source is no
    // exception: the page comes back and says so itself.
    history->callsFault.reset();
    history->sourceAvailable = false;
    EXPECT_FALSE(runSync(api().page(1)).sourceAvailable);
}

TEST(ConferenceRoomsTest, ReadsTheArrayAndRejectsOtherShapes)
{
    const QList<ConferenceRoom> rooms = parseConferenceRooms(QJsonArray{
        FakePbxHistory::room("r1", "Board", "800", true, 5.9),
        FakePbxHistory::room("r2", "Daily", "801", false, 1),
    });
    ASSERT_EQ(rooms.size(), 2);
    // The fractional limit 5.9 comes out as 5, cut off and not rounded.
    EXPECT_EQ(rooms[0], (ConferenceRoom{"r1", "Board", "800", true, 5}));
    EXPECT_EQ(rooms[1].maxParticipants, 1);
    EXPECT_THROW(parseConferenceRooms(QJsonObject{{"items", QJsonArray{}}}), FormatException);
    EXPECT_THROW(parseConferenceRooms(QJsonArray{1}), FormatException);
    // A missing pinRequired is refused and not read as false, so a room cannot pass as open by
    // omission.
    QJsonObject noPin = FakePbxHistory::room("r3", "X", "802", false, 3);
    noPin.remove("pinRequired");
    EXPECT_THROW(parseConferenceRooms(QJsonArray{noPin}), FormatException);
}
