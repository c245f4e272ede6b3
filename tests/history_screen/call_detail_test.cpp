/*
 * Covers the call detail screen and earlierCallsOf, which picks the older calls listed on it. The
 * screen tests build calls by hand, open them with openDetail and read the visible texts, the
 * tiles and the dial requests kept by the fixture's recorder. One test instead goes the whole way
 * from a tapped history row through the router, and another fills the directory first to check
 * which name a number gets.
 */
#include "history_screen_fixture.h"

#include "app/router/app_router.h"
#include "app/screens/history/call_action_tile.h"
#include "app/screens/history/call_detail_screen.h"
#include "app/screens/history/history_call_row.h"
#include "app/screens/history/history_screen.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_snack.h"
#include "design/pbx_text.h"
#include "features/contacts/directory_lists.h"
#include "features/history/history_feed.h"
#include "features/phone/phone_number_format.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace halvestra;

namespace {

// The length stays at 65 seconds even when answered is false, which lets a test show that an
// unanswered call has no duration on the screen.
HistoryCall callOf(const QString &id, const QString &counterparty, const QDateTime &started,
                   std::optional<QString> name = std::nullopt, bool answered = true)
{
    HistoryCall call;
    call.id = id;
    call.flow = CallFlow::outgoing;
    call.counterparty = counterparty;
    call.destinationName = std::move(name);
    call.startedAt = ChatTime::fromDateTime(started);
    call.outcome = answered ? CallOutcome::answered : CallOutcome::noAnswer;
    call.answered = answered;
    call.billableSeconds = 65;
    return call;
}

// Local time, as no zone is given, so the screen reads 08:00 in whatever zone the tests run.
const QDateTime morning(QDate(2026, 3, 2), QTime(8, 0));

class CallDetailTest : public CallsScreenTest
{
protected:
    CallDetailScreen *detail = nullptr;

    // Works out the earlier calls from the list first, because the screen takes the finished
    // selection and does not filter by itself.
    CallDetailScreen *openDetail(const HistoryCall &call, const QList<HistoryCall> &list,
                                 const char *language = "en")
    {
        detail = open(
            [&](QWidget *w) {
                return new CallDetailScreen(*app->container, call, earlierCallsOf(call, list), w);
            },
            language);
        // A fixed size keeps the screenshots comparable.
        window->resize(460, 620);
        detail->resize(460, 620);
        return detail;
    }
};

} // namespace

TEST_F(CallDetailTest, EarlierCallsAreThoseOfTheSameNumberTextBeforeIt)
{
    const HistoryCall call = callOf("3", "+48601000111", morning);
    const QList<HistoryCall> list{
        callOf("4", "+48601000111", morning.addSecs(600)), // later
        call,                                              // itself
        callOf("2", "48601000111", morning.addSecs(-600)), // written differently
        callOf("1", "+48601000111", morning.addDays(-1)),
        callOf("0", "+48601000111", morning.addDays(-2)),
    };
    // Of the five only 1 and 0 remain. Call 2 has the same digits but lacks the plus, and the
    // numbers are compared here as text.
    const QList<HistoryCall> earlier = earlierCallsOf(call, list);
    ASSERT_EQ(earlier.size(), 2);
    EXPECT_EQ(earlier[0].id, "1");
    EXPECT_EQ(earlier[1].id, "0");
    // The oldest call has nothing before it.
    EXPECT_TRUE(earlierCallsOf(list.last(), list).isEmpty());
}

TEST_F(CallDetailTest, TilesCallCopyAndTheFacts)
{
    const HistoryCall call = callOf("3", "+48601000111", morning, QStringLiteral("Acme"));
    const QList<HistoryCall> list{call, callOf("1", "+48601000111", morning.addDays(-1))};
    openDetail(call, list);
    ASSERT_NE(detail->callTile(), nullptr);
    ASSERT_NE(detail->earlierSection(), nullptr);
    // 65 seconds read as "1 min 5 s". The number is grouped for display only; the dial request and
    // the clipboard below carry it without spaces.
    const QStringList texts = visibleTexts();
    for (const char *expected :
         {"Calls", "Acme", "+48 601 000 111", "This call", "Direction", "Outgoing", "When",
          "Today, 08:00", "Duration", "1 min 5 s", "Earlier with this number"})
        EXPECT_TRUE(texts.contains(expected)) << expected;

    detail->callTile()->click();
    ASSERT_EQ(calls->requests.size(), 1);
    EXPECT_EQ(calls->requests.first(),
              (RecordedCalls::Request{"+48601000111", "Acme", std::nullopt, false}));
    // A call in progress blocks dialling, while copying does not need the phone.
    setPhone(PhoneStatus::inCall);
    EXPECT_FALSE(detail->callTile()->isEnabled());
    EXPECT_TRUE(detail->copyTile()->isEnabled());

    detail->copyTile()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "+48601000111");
    PbxOverlayLayer *layer = PbxOverlayLayer::of(detail);
    // The snack that answers the copy may come up later, so it is waited for before the
    // screenshot.
    ASSERT_TRUE(waitUntil([&] { return layer->snack() != nullptr; }));
    shoot("detail-earlier-en");
}

TEST_F(CallDetailTest, WithoutANumberThereAreNoTilesAndNoDuration)
{
    // The helper still sets 65 seconds, so the missing Duration comes from the call being
    // unanswered and not from a length of zero.
    const HistoryCall call = callOf("5", "", morning, std::nullopt, false);
    openDetail(call, {call});
    EXPECT_EQ(detail->callTile(), nullptr);
    EXPECT_EQ(detail->copyTile(), nullptr);
    EXPECT_EQ(detail->earlierSection(), nullptr);
    const QStringList texts = visibleTexts();
    EXPECT_TRUE(texts.contains("Unknown number"));
    EXPECT_FALSE(texts.contains("Duration"));
}

TEST_F(CallDetailTest, AColleaguesCallShowsTheNumberAsTitleAndDialsWithoutAName)
{
    // No name is known for 204 here, so the number becomes the title and the request carries an
    // empty name.
    const HistoryCall call = callOf("6", "204", morning);
    openDetail(call, {call}, "pl");
    EXPECT_TRUE(visibleTexts().contains("204"));
    EXPECT_TRUE(visibleTexts().contains("Połączenia"));
    detail->callTile()->click();
    EXPECT_EQ(calls->requests.first(), (RecordedCalls::Request{"204", "", std::nullopt, false}));
}

TEST_F(CallDetailTest, ARowOpensTheDetailPageWithTheEarlierCallsOfItsList)
{
    // b has another number and must be left out, which makes c the only earlier call of a.
    history->calls = {FakePbxHistory::call("a", "outbound", "204", morning),
                      FakePbxHistory::call("b", "outbound", "205", morning.addSecs(-60)),
                      FakePbxHistory::call("c", "outbound", "204", morning.addSecs(-120))};
    Router *router = app->container->read(appRouterProvider)->router();
    // Started before the screen opens, so that the tap on a row has a running router to move.
    router->start();
    auto *screen = open([this](QWidget *w) { return new HistoryScreen(*app->container, w); });
    ASSERT_TRUE(waitUntil([&] { return visible<HistoryCallRow>().size() == 3; }));
    QTest::mouseClick(visible<HistoryCallRow>().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/history/call"; }));
    // The pointer form of any_cast gives null for a wrong type instead of throwing, so the next
    // check can report it.
    const auto *request = std::any_cast<CallDetailRequest>(&router->entries().back().match.extra);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->call.id, "a");
    ASSERT_EQ(request->earlier.size(), 1);
    EXPECT_EQ(request->earlier.first().id, "c");
    Q_UNUSED(screen);
}

TEST_F(CallDetailTest, ScreenshotInPolish)
{
    const HistoryCall call = callOf("3", "+48601000111", morning, QStringLiteral("Acme"));
    // The earlier call is unanswered, so the picture shows both outcomes.
    openDetail(call, {call, callOf("1", "+48601000111", morning.addDays(-1), std::nullopt, false)},
               "pl");
    EXPECT_TRUE(visibleTexts().contains("Wcześniej z tym numerem"));
    shoot("detail-earlier-pl");
}

TEST_F(CallDetailTest, TheDetailNamesThePartyAsTheRowDoes)
{
    directory->team = {FakePbxDirectory::member("s-2", "Jan Kowalski", "204", "available")};
    directory->contacts = {
        FakePbxDirectory::client("k-1", "Grzegorz Nowicki", "+48 22 100 10 20", "Nowicki i Syn")};
    // The row's lists are read once they have come, as they have when a row was tapped (the
    // history screen keeps them watched).
    ProviderContainer &container = *app->container;
    QObject watcher;
    // The callbacks are empty because only the loaded values matter here, not the changes.
    container.watch(&watcher, teamListProvider, [](const auto &) {});
    container.watch(&watcher, clientContactsProvider, [](const auto &) {});
    // Without this wait the screen could open before the names are known and show the bare number.
    ASSERT_TRUE(waitUntil([&] {
        return container.read(teamListProvider)->state().value.has_value() &&
               container.read(clientContactsProvider)->state().value.has_value();
    }));
    // The contact is stored as +48 22 100 10 20 and called as 48221001020, so the first case also
    // shows that the plus and the spaces do not count in the match.
    const struct
    {
        const char *number;
        const char *name;
        bool client;
    } cases[] = {{"48221001020", "Grzegorz Nowicki", true}, {"204", "Jan Kowalski", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryCall call = callOf("7", c.number, morning);
        openDetail(call, {call});
        ASSERT_TRUE(detail->party().has_value());
        EXPECT_EQ(detail->party()->name, c.name);
        EXPECT_EQ(detail->party()->isClient, c.client);
        const QStringList texts = visibleTexts();
        EXPECT_TRUE(texts.contains(c.name)) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(formatPhoneNumber(c.number))) << texts.join(" | ").toStdString();
        // Cleared in each round, so that the size of 1 and first() speak of this case's click.
        calls->requests.clear();
        detail->callTile()->click();
        ASSERT_EQ(calls->requests.size(), 1);
        // The call itself has no name, so the dialled one can only come from the directory.
        EXPECT_EQ(calls->requests.first().name, c.name);
    }
}
