/*
 * Checks live colleague presence on two levels: the state value, which is built from a snapshot
 * and moved on by events, and the controller, which polls a fake PBX over HTTP and takes event
 * frames by direct call. The fixture holds the signed-in app, the directory that answers the polls
 * and the watcher object. A typical test scripts the directory, signs in, waits for the first
 * snapshot and then moves the test clock on by poll intervals. Requests finish asynchronously, so
 * a test waits for a request count, the end of a poll or a version before it compares states.
 */
#include "features/contacts/colleague_presence_controller.h"
#include "features/contacts/directory_lists.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/format_exception.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Gives the JSON text that receivedFrame() takes. Frames that are not valid JSON or not objects
// are passed as plain strings instead.
QString frame(const QJsonObject &event)
{
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// The default leaves the presence key out altogether, which is a case of its own: change("s-2")
// has only an id, while change("s-1", 7) has a presence of the wrong type.
QJsonObject change(const QString &id, const QJsonValue &presence = QJsonValue::Undefined)
{
    QJsonObject object{{"subscriberId", id}};
    if (!presence.isUndefined())
        object.insert("presence", presence);
    return object;
}

// The previous version names the state that the changes build on, so event("42", "41", ...) fits
// only a controller that stands at 41.
QJsonObject event(const QString &version, const QString &previous, const QJsonArray &changes,
                  bool refresh = false)
{
    return QJsonObject{{"version", version},
                       {"previousVersion", previous},
                       {"changes", changes},
                       {"refresh", refresh}};
}

} // namespace

TEST(ColleaguePresenceStateTest, SnapshotFillsTheThreeMaps)
{
    // The id s-1 comes twice with different numbers, so its entries collide in the maps keyed by
    // id but not in the one keyed by number.
    const QJsonObject snapshot{
        {"version", "41"},
        {"colleagues", QJsonArray{FakePbxDirectory::colleague("s-1", "101", "available"),
                                  FakePbxDirectory::colleague("s-2", "102", "in_call"),
                                  FakePbxDirectory::colleague("s-1", "111", "break")}}};
    // Without an ETag from the server, the state makes one by putting the version in double
    // quotes: 41 becomes "41", quotes included.
    const ColleaguePresenceState state = ColleaguePresenceState::fromJson(snapshot, std::nullopt);
    EXPECT_EQ(state.version, QString("41"));
    EXPECT_EQ(state.etag, QString("\"41\""));
    // A later element with the same key wins.
    EXPECT_EQ(state.presenceById.value("s-1"), TeamPresence::onBreak);
    EXPECT_EQ(state.presenceById.value("s-2"), TeamPresence::busy);
    // Number 101 keeps the presence of its own element, although s-1 now points to 111 and reads
    // as on a break.
    EXPECT_EQ(state.presenceByNumber.value("101"), TeamPresence::available);
    EXPECT_EQ(state.presenceByNumber.value("111"), TeamPresence::onBreak);
    EXPECT_EQ(state.numberById.value("s-1"), "111");

    // A given ETag is kept exactly as it came, weak prefix included, and the version plays no part
    // in it.
    EXPECT_EQ(ColleaguePresenceState::fromJson(snapshot, QString("W/\"x\"")).etag,
              QString("W/\"x\""));
    // Each key is taken from a fresh copy of the good snapshot, so a failure points to that one
    // key.
    for (const char *key : {"version", "colleagues"}) {
        QJsonObject broken = snapshot;
        broken.remove(key);
        EXPECT_THROW(ColleaguePresenceState::fromJson(broken, std::nullopt), FormatException)
            << key;
    }
    // One incomplete colleague rejects the whole snapshot; it is not skipped.
    EXPECT_THROW(ColleaguePresenceState::fromJson(
                     QJsonObject{{"version", "1"},
                                 {"colleagues", QJsonArray{QJsonObject{{"subscriberId", "s"}}}}},
                     std::nullopt),
                 FormatException);
}

TEST(ColleaguePresenceStateTest, ApplyUpdatesKnownNumbersAndAddsUnknownIdsByIdOnly)
{
    // The starting ETag differs from the quoted version on purpose: the later check for "8" then
    // proves that apply() replaces it.
    const ColleaguePresenceState before = ColleaguePresenceState::fromJson(
        QJsonObject{{"version", "7"},
                    {"colleagues", QJsonArray{FakePbxDirectory::colleague("s-1", "101", "busy"),
                                              FakePbxDirectory::colleague("s-2", "102", "busy"),
                                              FakePbxDirectory::colleague("s-3", "103", "busy")}}},
        QString("\"etag-7\""));
    // The changes cover a known id, a known id that becomes unknown, and an id the snapshot never
    // had. Leaving out s-3 shows that apply() merges and keeps what is not named.
    const ColleaguePresenceState after = before.apply("8", {{"s-1", TeamPresence::available},
                                                            {"s-2", TeamPresence::unknown},
                                                            {"s-9", TeamPresence::ringing}});
    EXPECT_EQ(after.version, QString("8"));
    EXPECT_EQ(after.etag, QString("\"8\""));
    EXPECT_EQ(after.presenceById.value("s-1"), TeamPresence::available);
    // Changes carry ids only, so the number is found through numberById: s-1 leads to 101, whose
    // presence has to move along with it.
    EXPECT_EQ(after.presenceByNumber.value("101"), TeamPresence::available);
    EXPECT_EQ(after.presenceByNumber.value("102"), TeamPresence::unknown);
    EXPECT_EQ(after.presenceById.value("s-3"), TeamPresence::busy);
    EXPECT_EQ(after.presenceById.value("s-9"), TeamPresence::ringing);
    EXPECT_FALSE(after.numberById.contains("s-9"));
    // Still 101, 102 and 103: the id s-9 has no number to file it under, and 102 keeps its entry
    // although its presence is now unknown.
    EXPECT_EQ(after.presenceByNumber.size(), 3);
    // The state it came from is a value and does not change.
    EXPECT_EQ(before.presenceById.value("s-1"), TeamPresence::busy);
}

// Gives each test its own app, fake directory and clock. The directory is filled before the test
// body runs, but signing in is left to the test, because some need to change the answers or stay
// signed out first.
class ColleaguePresenceTest : public ::testing::Test
{
protected:
    SignedInApp app;
    // Has to stay below app: members are built in the order of declaration, and this one is built
    // from app.pbx.
    FakePbxDirectory directory{app.pbx};

    void SetUp() override
    {
        // Version 41 is the base for the events in the tests: 42 after 41 continues the chain, 45
        // after 43 leaves a gap.
        directory.presenceVersion = "41";
        directory.colleagues = {FakePbxDirectory::colleague("s-1", "101", "available"),
                                FakePbxDirectory::colleague("s-2", "102", "busy"),
                                FakePbxDirectory::colleague("s-3", "103", "unavailable")};
    }

    // Returns all presence requests so far, the first snapshot included. Tests therefore note the
    // size beforehand and compare against it.
    QList<HttpRequest> polls() { return app.pbx.server().requestsTo("/api/v1/mobile/presence"); }

    // Watches the presence as teamProvider would and waits for the first snapshot.
    ColleaguePresenceController *watched()
    {
        app.container->watch(&m_watcher, colleaguePresenceProvider, [](const auto &) {});
        auto *controller = app.container->read(colleaguePresenceProvider);
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a pointer. After a timeout the test is marked as failed but goes on.
        EXPECT_TRUE(waitUntil([&] { return controller->state().version.has_value(); }));
        return controller;
    }

    void setForeground(bool inFront)
    {
        app.container->read(appForegroundProvider)
            ->didChangeAppLifecycleState(inFront ? AppLifecycleState::resumed
                                                 : AppLifecycleState::hidden);
    }

    // Declared last and so destroyed first, while the app and its container still exist.
    QObject m_watcher;
};

TEST_F(ColleaguePresenceTest, NothingIsSentWhileSignedOut)
{
    app.settle();
    app.container->watch(&m_watcher, colleaguePresenceProvider, [](const auto &) {});
    auto *controller = app.container->read(colleaguePresenceProvider);
    // Even a direct load() must end without a request when nobody is signed in.
    runSync(controller->load());
    app.clock->advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->state(), ColleaguePresenceState{});
    EXPECT_TRUE(polls().isEmpty());
    // No timer may be waiting at all; ticks that fire and do nothing would not be enough.
    EXPECT_EQ(app.clock->activeTimers(), 0);
}

TEST_F(ColleaguePresenceTest, QuotedVersionGoesBackAsIfNoneMatchAndA304ChangesNothing)
{
    app.signIn();
    ColleaguePresenceController *controller = watched();
    EXPECT_EQ(controller->state().etag, QString("\"41\""));
    ASSERT_EQ(polls().size(), 1);
    // There is no earlier snapshot to compare with, so the first request goes out without a
    // condition.
    EXPECT_TRUE(polls().first().header("if-none-match").isEmpty());

    const ColleaguePresenceState before = controller->state();
    app.clock->advance(ColleaguePresenceController::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return polls().size() == 2; }));
    EXPECT_EQ(polls().at(1).header("if-none-match"), QByteArray("\"41\""));
    // The count above only proves that the request reached the server. The answer has been handled
    // once polling() is false, and comparing earlier would pass without testing the 304.
    ASSERT_TRUE(waitUntil([&] { return !controller->polling(); }));
    EXPECT_EQ(controller->state(), before);

    // A changed version comes in whole with the next tick.
    directory.presenceVersion = "42";
    // The new snapshot lists s-1 alone. A size of 1 below shows that a snapshot replaces the maps,
    // where an event merges into them.
    directory.colleagues = {FakePbxDirectory::colleague("s-1", "101", "ringing")};
    app.clock->advance(ColleaguePresenceController::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return controller->state().version == QString("42"); }));
    EXPECT_EQ(controller->state().presenceById.size(), 1);
    EXPECT_EQ(controller->state().presenceById.value("s-1"), TeamPresence::ringing);
}

TEST_F(ColleaguePresenceTest, TheServersEtagIsSentBack)
{
    // Unlike the quoted version "41", so the test can tell the server's own ETag from a derived
    // one.
    directory.presenceEtag = "\"snap-1\"";
    app.signIn();
    ColleaguePresenceController *controller = watched();
    EXPECT_EQ(controller->state().etag, QString("\"snap-1\""));
    app.clock->advance(ColleaguePresenceController::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return polls().size() == 2; }));
    EXPECT_EQ(polls().at(1).header("if-none-match"), QByteArray("\"snap-1\""));
}

TEST_F(ColleaguePresenceTest, FailedPollsKeepTheLastGoodState)
{
    app.signIn();
    ColleaguePresenceController *controller = watched();
    const ColleaguePresenceState good = controller->state();
    // The faults fail at different stages: the status, the connection, the JSON shape and a
    // missing key. The last one carries version 50, which must not reach the state when the rest
    // cannot be read.
    const std::vector<std::pair<const char *, HttpResponse>> faults{
        {"500", HttpResponse::error(500, "SERVER_ERROR", "Broken.")},
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close)},
        {"not an object", HttpResponse::json(QJsonArray{1, 2})},
        {"no colleagues", HttpResponse::json(QJsonObject{{"version", "50"}})},
    };
    for (const auto &[what, fault] : faults) {
        directory.presenceFault = fault;
        const qsizetype sent = polls().size();
        app.clock->advance(ColleaguePresenceController::pollInterval);
        // A connection cut without an answer may be tried once more by the network layer.
        ASSERT_TRUE(waitUntil([&] { return polls().size() > sent; })) << what;
        ASSERT_TRUE(waitUntil([&] { return !controller->polling(); })) << what;
        EXPECT_EQ(controller->state(), good) << what;
    }
    directory.presenceFault.reset();
    // The recovery uses load() rather than a tick, which shows that four failed polls in a row do
    // not block a later one.
    directory.presenceVersion = "60";
    runSync(controller->load());
    EXPECT_EQ(controller->state().version, QString("60"));
}

TEST_F(ColleaguePresenceTest, EventsFollowTheVersionChain)
{
    app.signIn();
    ColleaguePresenceController *controller = watched();
    const qsizetype sent = polls().size();

    // The current version is ignored, even with a refresh request.
    controller->receivedFrame(frame(event("41", "40", {change("s-1", "busy")}, true)));
    // Not JSON, not an object, no text version: ignored.
    controller->receivedFrame("{not json");
    controller->receivedFrame("[1]");
    // A version of the wrong type is ignored like broken JSON. It does not count as a gap, which
    // would start a poll.
    controller->receivedFrame(frame(QJsonObject{{"version", 42}}));
    // Lets a request that was started by mistake go out before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(polls().size(), sent);
    EXPECT_EQ(controller->state().presenceById.value("s-1"), TeamPresence::available);

    // The following event applies its changes; a change without presence reads as unknown.
    controller->receivedFrame(
        frame(event("42", "41", {change("s-1", "busy"), change("s-2"), QJsonValue(5)})));
    // The state is checked without waiting because a fitting event is applied within the call. The
    // list element 5 is not an object; it is skipped and the version still moves on.
    EXPECT_EQ(controller->state().version, QString("42"));
    // The ETag moves with the version, so that the two keep describing the same state.
    EXPECT_EQ(controller->state().etag, QString("\"42\""));
    EXPECT_EQ(controller->state().presenceById.value("s-1"), TeamPresence::busy);
    EXPECT_EQ(controller->state().presenceById.value("s-2"), TeamPresence::unknown);
    EXPECT_EQ(controller->state().presenceById.value("s-3"), TeamPresence::unavailable);
    EXPECT_EQ(controller->state().presenceByNumber.value("101"), TeamPresence::busy);

    // A change of the wrong type fails the whole event.
    controller->receivedFrame(
        frame(event("43", "42", {change("s-3", "available"), change("s-1", 7)})));
    // The change for s-3 was valid and came first, yet it is not applied either: an event counts
    // as a whole or not at all.
    EXPECT_EQ(controller->state().version, QString("42"));
    EXPECT_EQ(controller->state().presenceById.value("s-3"), TeamPresence::unavailable);
    QCoreApplication::processEvents();
    EXPECT_EQ(polls().size(), sent);
}

TEST_F(ColleaguePresenceTest, GapsRefreshAndMissingSnapshotsPollOnce)
{
    app.signIn();
    ColleaguePresenceController *controller = watched();
    // The first event does not build on 41. The other two do, so there it is the refresh flag or
    // the absent changes list alone that calls for a snapshot. The directory stays at 41, which
    // lets each case start from the same state.
    const struct
    {
        const char *what;
        QJsonObject event;
    } cases[] = {
        {"a gap", event("45", "43", {change("s-1", "busy")})},
        {"a refresh", event("46", "41", {}, true)},
        {"no changes list", QJsonObject{{"version", "47"}, {"previousVersion", "41"}}},
    };
    for (const auto &c : cases) {
        const qsizetype sent = polls().size();
        controller->receivedFrame(frame(c.event));
        ASSERT_TRUE(waitUntil([&] { return polls().size() == sent + 1; })) << c.what;
        ASSERT_TRUE(waitUntil([&] { return !controller->polling(); })) << c.what;
        // The version is still the directory's 41 and not the event's, so the event only triggered
        // the poll and none of its content was taken over.
        EXPECT_EQ(controller->state().version, QString("41")) << c.what;
        EXPECT_EQ(controller->state().presenceById.value("s-1"), TeamPresence::available) << c.what;
    }
}

TEST_F(ColleaguePresenceTest, AnEventBeforeTheFirstSnapshotPolls)
{
    directory.presenceFault = HttpResponse::error(503, "DOWN", "Down.");
    app.signIn();
    // watched() is of no use here: it waits for a version, and the 503 keeps one from arriving.
    app.container->watch(&m_watcher, colleaguePresenceProvider, [](const auto &) {});
    auto *controller = app.container->read(colleaguePresenceProvider);
    // Both conditions are needed, since polling() may also be false before the first request has
    // started.
    ASSERT_TRUE(waitUntil([&] { return polls().size() == 1 && !controller->polling(); }));
    EXPECT_FALSE(controller->state().version);
    directory.presenceFault.reset();
    controller->receivedFrame(frame(event("42", "41", {change("s-1", "busy")})));
    ASSERT_TRUE(waitUntil([&] { return controller->state().version == QString("41"); }));
    // The presence comes from the snapshot at 41. The event that caused the poll is not applied on
    // top of it, or s-1 would be busy.
    EXPECT_EQ(controller->state().presenceById.value("s-1"), TeamPresence::available);
}

TEST_F(ColleaguePresenceTest, NoSecondRequestWhileAPollRuns)
{
    app.signIn();
    ColleaguePresenceController *controller = watched();
    // The server keeps the request open without answering, so the poll stays in progress for as
    // long as the test needs.
    directory.presenceFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    directory.presenceVersion = "44";
    const qsizetype sent = polls().size();
    app.clock->advance(ColleaguePresenceController::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    app.clock->advance(2 * ColleaguePresenceController::pollInterval);
    // Seen from 41 this is a gap and would normally poll. Neither it nor the two ticks above may
    // add a request to the held one.
    controller->receivedFrame(frame(event("50", "49", {})));
    QCoreApplication::processEvents();
    EXPECT_EQ(polls().size(), sent + 1);

    // Cleared before the release so that the next poll gets a normal answer and is not held as
    // well.
    directory.presenceFault.reset();
    app.pbx.server().releaseHeld(HttpResponse::json(QJsonObject{
        {"version", "44"},
        {"colleagues", QJsonArray{FakePbxDirectory::colleague("s-1", "101", "busy")}}}));
    ASSERT_TRUE(waitUntil([&] { return controller->state().version == QString("44"); }));
    // A long poll must not end the schedule: the first tick after it sends a request again.
    app.clock->advance(ColleaguePresenceController::pollInterval);
    EXPECT_TRUE(waitUntil([&] { return polls().size() == sent + 2; }));
}

TEST_F(ColleaguePresenceTest, BackgroundSkipsPollsAndTheReturnPollsAtOnce)
{
    app.signIn();
    ColleaguePresenceController *controller = watched();
    setForeground(false);
    const qsizetype sent = polls().size();
    app.clock->advance(5 * ColleaguePresenceController::pollInterval);
    // The same kind of gap that starts a poll in front sends nothing in the background.
    controller->receivedFrame(frame(event("45", "43", {})));
    QCoreApplication::processEvents();
    EXPECT_EQ(polls().size(), sent);

    setForeground(true);
    // The clock is not moved here, so the request comes from the return itself. The five missed
    // intervals are made up for by a single poll.
    EXPECT_TRUE(waitUntil([&] { return polls().size() == sent + 1 && !controller->polling(); }));
    setForeground(true); // staying in front is no return
    QCoreApplication::processEvents();
    EXPECT_EQ(polls().size(), sent + 1);
}

TEST_F(ColleaguePresenceTest, SignOutEmptiesTheStateAndStopsPolling)
{
    app.signIn();
    ColleaguePresenceController *first = watched();
    EXPECT_TRUE(first->state().version);
    app.signOut();
    // Read anew after the sign-out, so the checks do not depend on the earlier pointer.
    auto *controller = app.container->read(colleaguePresenceProvider);
    // Equality with a default state covers the version, the ETag and the maps together.
    EXPECT_EQ(controller->state(), ColleaguePresenceState{});
    const qsizetype sent = polls().size();
    app.clock->advance(3 * ColleaguePresenceController::pollInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(polls().size(), sent);
}
