/*
 * Follows the chat engine through its cycle of head scan or catch-up, live stream, failure,
 * back-off and reconnect. The sync requests show where the engine started from: pages of 500 mean
 * a scan for the head, pages of 200 a catch-up from a known number. Going to the background closes
 * the stream, which lets a test add messages the client has to fetch later. Time passes only
 * through app.clock, while replies arrive asynchronously, so a test first waits for a state and
 * then advances. To show that nothing happens, tests advance the clock, process events and compare
 * counts.
 */
#include "chat_sync_fixture.h"

#include "features/chat/chat_typing_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/contacts/colleague_presence_controller.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>

#include <algorithm>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Must match the raw query text exactly, including the order of the parameters.
QString query(qint64 after, int limit)
{
    return QStringLiteral("after=%1&limit=%2").arg(after).arg(limit);
}

} // namespace

TEST_F(ChatSyncTest, FirstStartScansForTheHeadThenLoadsTheListAndStoresTheNumber)
{
    for (int i = 0; i < 1200; ++i)
        fromAnna(QStringLiteral("old %1").arg(i));
    const qint64 head = chat.headSeq();
    // Guards the expectation below: with a head of 1000 or less the scan would need fewer pages.
    ASSERT_GT(head, 1000);
    startLive();

    // Three pages of 500 move the position; the fourth shows nothing newer.
    EXPECT_EQ(syncQueries(),
              (QList<QString>{query(0, 500), query(500, 500), query(1000, 500), query(head, 500)}));
    EXPECT_EQ(storedSeq(), QString::number(head));
    EXPECT_EQ(controller()->appliedSeq(), head);
    // The list came from the list request, not from replaying history.
    EXPECT_TRUE(state().loaded);
    ASSERT_TRUE(conversation(x));
    // The scan takes only the position from its pages; the messages in them are not cached.
    EXPECT_TRUE(cachedMessages(x).isEmpty());
    EXPECT_EQ(listener->total, 0);
    EXPECT_EQ(stream.lastEventIds.last(), QByteArray::number(head));

    // A later start catches up from the stored number.
    app.restart();
    // The cache outlives the restart, so the stored number is there and no second scan is needed.
    signIn();
    controller();
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    EXPECT_EQ(syncQueries().last(), query(head, 200));
}

TEST_F(ChatSyncTest, CatchUpFetchesPagesWhileTheyAreFullAndRaisesNoNotice)
{
    startLive();
    setForeground(false);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    const qint64 start = chat.headSeq();
    // 399 messages make one full page of 200 and one of 199. The short page ends the catch-up, so
    // there is no third request.
    for (int i = 0; i < 399; ++i)
        fromAnna(QStringLiteral("while away %1").arg(i));
    // Taken while the stream is down, so mid(before) holds only the requests of the return to the
    // foreground.
    const int before = syncRequests();

    setForeground(true);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    EXPECT_EQ(syncQueries().mid(before),
              (QList<QString>{query(start, 200), query(start + 200, 200)}));
    EXPECT_EQ(controller()->appliedSeq(), chat.headSeq());
    EXPECT_EQ(storedSeq(), QString::number(chat.headSeq()));
    EXPECT_EQ(cachedMessages(x).size(), 399);
    EXPECT_EQ(conversation(x)->unread, 399);
    EXPECT_EQ(listener->total, 0);
    EXPECT_EQ(stream.lastEventIds.last(), QByteArray::number(chat.headSeq()));
}

TEST_F(ChatSyncTest, AResetEmptiesTheChatStoresThePagesNumberAndReloadsTheList)
{
    startLive();
    fromAnna(QStringLiteral("seen"));
    ASSERT_TRUE(waitUntil([&] { return cachedMessages(x).size() == 1; }));
    setForeground(false);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    chat.addMessage(y, ben, QStringLiteral("lost"));
    // Set between the two messages: "lost" falls below the limit and "after the reset" does not.
    // The client's stored number is older than both, so its next request is answered with a reset.
    chat.resetBelow = chat.headSeq() + 1;
    chat.addMessage(y, ben, QStringLiteral("after the reset"));
    const int before = syncRequests();

    setForeground(true);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    EXPECT_EQ(syncRequests() - before, 1); // the reset page ends the catch-up
    EXPECT_EQ(storedSeq(), QString::number(chat.headSeq()));
    EXPECT_TRUE(cachedMessages(x).isEmpty());
    EXPECT_TRUE(cachedMessages(y).isEmpty()); // the reset page's items are not applied
    // The conversations come back through the list request, which may finish after the stream has
    // opened.
    ASSERT_TRUE(waitUntil([&] { return conversation(x) && conversation(y); }));
    // The single notice belongs to "seen", which arrived live before the reset.
    EXPECT_EQ(listener->total, 1);
}

TEST_F(ChatSyncTest, AResetWithoutANumberLeadsToAHeadScanNotAReplay)
{
    startLive();
    setForeground(false);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    for (int i = 0; i < 5; ++i)
        fromAnna(QStringLiteral("away %1").arg(i));
    // Replaces one sync reply by a reset that carries no lastSeq, so the client has no number to
    // continue from.
    chat.failWith("GET", QStringLiteral("/v1/mobile/chat/sync"),
                  HttpResponse::json(QJsonObject{{QStringLiteral("items"), QJsonArray()},
                                                 {QStringLiteral("resetRequired"), true}}),
                  1);
    const int before = syncRequests();
    setForeground(true);
    ASSERT_TRUE(waitUntil([&] { return syncRequests() > before; }));
    ASSERT_TRUE(waitUntil([&] { return state().link == ChatLink::offline; }));
    // Both the position in memory and the stored one must go. If either stayed, the next pass
    // would catch up from it.
    EXPECT_FALSE(controller()->appliedSeq());
    EXPECT_EQ(storedSeq(), std::nullopt);
    // The next pass (after the back-off) scans for the head instead of replaying from 0.
    app.clock.advance(1200ms);
    // The 1200 ms are enough for a first wait, which other tests here show to end between 800 and
    // 1199 ms.
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    // Makes sure that the index used next exists.
    ASSERT_GT(syncRequests(), before + 1);
    EXPECT_EQ(syncQueries().at(before + 1), query(0, 500));
    EXPECT_EQ(controller()->appliedSeq(), chat.headSeq());
    // The five messages written while away were scanned past and not cached.
    EXPECT_TRUE(cachedMessages(x).isEmpty());
}

TEST_F(ChatSyncTest, LiveEventsApplyOnceAndRaiseOneNotice)
{
    startLive();
    const QJsonObject message = fromAnna(QStringLiteral("hello"));
    const QString id = message.value(QStringLiteral("id")).toString();
    ASSERT_TRUE(waitUntil([&] { return listener->total == 1; }));
    EXPECT_EQ(listener->notices.value(id), 1);
    EXPECT_EQ(conversation(x)->unread, 1);
    EXPECT_EQ(controller()->appliedSeq(), chat.headSeq());
    // Waited for on its own, since the number in the store may follow the one in memory.
    ASSERT_TRUE(waitUntil([&] { return storedSeq() == QString::number(chat.headSeq()); }));

    // The same seq again, then a later event: only the later one applies.
    stream.push(chat.feed().last());
    // Also marks the end of the repeated event: frames are handled in order, so once this notice
    // is counted the repeat has been dealt with.
    chat.addMessage(y, ben, QStringLiteral("next"));
    ASSERT_TRUE(waitUntil([&] { return listener->total == 2; }));
    EXPECT_EQ(listener->notices.value(id), 1);
    EXPECT_EQ(conversation(x)->unread, 1);
    EXPECT_EQ(cachedMessages(x).size(), 1);
}

TEST_F(ChatSyncTest, ACaughtUpMessageRaisesNoNoticeAndTheSameMessageLiveDoesNotEither)
{
    startLive();
    setForeground(false);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    fromAnna(QStringLiteral("while away"));
    setForeground(true);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return conversation(x)->unread == 1; }));
    EXPECT_EQ(listener->total, 0);
    // Its event arriving again on the stream is below the applied number.
    stream.push(chat.feed().last());
    // This later event raises the only notice. Had the repeated one applied too, unread would be 3
    // instead of 2.
    fromAnna(QStringLiteral("live"));
    ASSERT_TRUE(waitUntil([&] { return listener->total == 1; }));
    EXPECT_EQ(conversation(x)->unread, 2);
}

TEST_F(ChatSyncTest, SilenceFor70SecondsGoesOfflineBacksOffAndCatchesUp)
{
    startLive();
    // One second short of the limit, so the stream is still open when the comment is sent.
    app.clock.advance(69s);
    // A comment keeps the stream alive; the event behind it shows the bytes have been read.
    stream.ping();
    fromAnna(QStringLiteral("keeps it alive"));
    ASSERT_TRUE(waitUntil([&] { return controller()->appliedSeq() == chat.headSeq(); }));
    // 138 s have now passed in total, but only 69 s since the last bytes.
    app.clock.advance(69s);
    EXPECT_EQ(state().link, ChatLink::live);
    const int before = syncRequests();
    app.clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return state().link == ChatLink::offline; }));
    EXPECT_EQ(syncRequests(), before);
    // The first wait lasts at least 800 ms, so nothing may be requested after 799 ms.
    app.clock.advance(799ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(syncRequests(), before);
    // Brings the total to 1199 ms, by which the wait must be over even with its random part.
    app.clock.advance(400ms);
    ASSERT_TRUE(waitUntil([&] { return syncRequests() == before + 1; }));
    ASSERT_TRUE(waitUntil([&] { return state().link == ChatLink::live; }));
}

TEST_F(ChatSyncTest, FailuresBackOffLongerEachTimeAndANetworkReturnCutsTheWait)
{
    stream.refuseWith(HttpResponse::error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("no")),
                      6);
    signIn();
    // Measured after sign-in but before the chat exists, so that one extra timer can only be the
    // chat's wait.
    const int baseline = app.clock.activeTimers();
    controller();
    // Each failure arms exactly one more timer: the wait before the next attempt.
    const QList<int> base{800, 1600, 3200, 6400, 12800, 24000};
    // Each wait must last at least its base and less than one and a half times that. The first
    // gives nothing at 799 ms and a request by 1199 ms; the last gives nothing at 23999 ms and a
    // request by 35999 ms.
    for (int attempt = 0; attempt < base.size(); ++attempt) {
        ASSERT_TRUE(waitUntil([&] {
            return stream.requests() == attempt + 1 && app.clock.activeTimers() == baseline + 1;
        })) << "attempt "
            << attempt;
        EXPECT_EQ(state().link, ChatLink::offline);
        app.clock.advance(std::chrono::milliseconds(base.at(attempt) - 1));
        QCoreApplication::processEvents();
        EXPECT_EQ(stream.requests(), attempt + 1) << "attempt " << attempt;
        app.clock.advance(std::chrono::milliseconds(base.at(attempt) / 2));
        ASSERT_TRUE(waitUntil([&] { return stream.requests() == attempt + 2; }))
            << "attempt " << attempt;
    }
    // Six attempts were refused and the seventh opened the stream.
    ASSERT_TRUE(waitUntil([&] { return state().link == ChatLink::live; }));
    // The opened frame does not reset the count: the next wait is long, and a network return
    // cuts it short.
    stream.cut();
    ASSERT_TRUE(waitUntil([&] { return state().link == ChatLink::offline; }));
    // The clock is not advanced here, so the eighth request can come only from the network's
    // return.
    app.network->pulse();
    ASSERT_TRUE(waitUntil([&] { return stream.requests() == 8; }));
}

TEST_F(ChatSyncTest, UnauthorizedStopsTheLoopUntilTheSessionChanges)
{
    startLive();
    stream.refuseWith(
        HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"), QStringLiteral("no")));
    // The refusal is set before the stream ends, so the very next attempt meets it. That attempt
    // is the second request, after the one from startLive.
    endStreamAndWaitForBackoff();
    app.clock.advance(1200ms);
    ASSERT_TRUE(waitUntil([&] { return stream.requests() == 2; }));
    const int syncs = syncRequests();
    // 40 s is more than the longest wait the back-off test sees, 35999 ms, so a retry still
    // planned would show up here.
    app.clock.advance(40s);
    QCoreApplication::processEvents();
    EXPECT_EQ(stream.requests(), 2);
    EXPECT_EQ(syncRequests(), syncs);
}

TEST_F(ChatSyncTest, DisabledAndNoActorStopTheLoopAndAskForTheStatus)
{
    for (const QString &code :
         {QStringLiteral("COLLABORATION_DISABLED"), QStringLiteral("COLLABORATION_NO_ACTOR")}) {
        app.restart();
        // Both records are emptied so that the second code starts counting from zero.
        pbx.server().clearRequests();
        stream.lastEventIds.clear();
        stream.refuseWith(HttpResponse::error(403, code, QStringLiteral("off")));
        signIn();
        controller();
        ASSERT_TRUE(waitUntil([&] { return stream.requests() == 1; })) << code.toStdString();
        // The status was asked at sign-in; it is asked again after the stream's refusal, which
        // may already have happened by now.
        ASSERT_TRUE(waitUntil([&] {
            const QList<HttpRequest> &all = pbx.server().requests();
            const auto refused = std::find_if(all.begin(), all.end(), [](const HttpRequest &r) {
                return r.path == QLatin1String("/api/v1/mobile/chat/events");
            });
            // The check for the end comes first, because refused + 1 is valid only when the
            // refusal was found. Searching after it leaves out the status request made at sign-in.
            return refused != all.end() &&
                   std::any_of(refused + 1, all.end(), [](const HttpRequest &r) {
                       return r.path == QLatin1String("/api/v1/mobile/collaboration");
                   });
        })) << code.toStdString();
        // The link does not go offline, as it does for failures that are retried.
        EXPECT_EQ(state().link, ChatLink::connecting);
        app.clock.advance(40s);
        QCoreApplication::processEvents();
        EXPECT_EQ(stream.requests(), 1) << code.toStdString();
    }
}

TEST_F(ChatSyncTest, InsecureTransportReportsTheLinkRefused)
{
    startLive();
    stream.refuseWith(HttpResponse::error(403, QStringLiteral("COLLABORATION_INSECURE_TRANSPORT"),
                                          QStringLiteral("no")));
    endStreamAndWaitForBackoff();
    app.clock.advance(1200ms);
    ASSERT_TRUE(waitUntil([&] {
        // This refusal also changes the state of the link as a whole, which is kept by another
        // provider than the chat's.
        return std::holds_alternative<LinkUnavailable>(
            app.container().read(collaborationLinkProvider)->state());
    }));
    app.clock.advance(40s);
    QCoreApplication::processEvents();
    EXPECT_EQ(stream.requests(), 2);
}

TEST_F(ChatSyncTest, GoingToTheBackgroundClosesTheStreamAndDropsAReplyInFlight)
{
    startLive();
    setForeground(false);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    // The number can be read without a check because a live chat has one.
    const qint64 applied = *controller()->appliedSeq();
    fromAnna(QStringLiteral("while away"));
    // Holds back the next sync reply, so the app can go to the background while the request is
    // still open.
    chat.failWith("GET", QStringLiteral("/v1/mobile/chat/sync"),
                  HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    const int requests = stream.requests();
    setForeground(true);
    ASSERT_TRUE(waitUntil([&] { return pbx.server().heldCount() == 1; }));
    setForeground(false);
    QJsonArray items;
    items.append(chat.feed().last());
    // A valid page with one new message. Applying it would raise both the applied number and
    // unread, so their old values show that the late reply was dropped.
    pbx.server().releaseHeld(HttpResponse::json(QJsonObject{
        {QStringLiteral("items"), items}, {QStringLiteral("lastSeq"), chat.headSeq()}}));
    app.clock.advance(40s);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller()->appliedSeq(), applied);
    EXPECT_EQ(conversation(x)->unread, 0);
    EXPECT_EQ(stream.requests(), requests);
}

TEST_F(ChatSyncTest, TypingGoesToTheTypingControllerAndPresenceToAnExistingPresenceController)
{
    startLive();
    const QJsonObject typing{{QStringLiteral("conversationId"), x},
                             {QStringLiteral("actor"), chat.personById(anna)}};
    stream.pushNamed("typing", typing);
    ASSERT_TRUE(
        waitUntil([&] { return app.container().read(chatTypingProvider)->state().contains(x); }));

    const QJsonObject presence{{QStringLiteral("version"), QStringLiteral("v9")},
                               {QStringLiteral("refresh"), true}};
    stream.pushNamed("presence", presence);
    stream.ping();
    QCoreApplication::processEvents();
    // Asked with exists because a read would create the controller. A presence event alone must
    // not do that.
    EXPECT_FALSE(app.container().exists(colleaguePresenceProvider));

    app.container().read(colleaguePresenceProvider);
    const QString presencePath = QStringLiteral("/api/v1/mobile/presence");
    ASSERT_TRUE(waitUntil([&] { return pbx.server().requestsTo(presencePath).size() == 1; }));
    // The new controller makes a first request by itself. It has to finish before the next event,
    // so that the second request is clearly the event's.
    ASSERT_TRUE(
        waitUntil([&] { return !app.container().read(colleaguePresenceProvider)->polling(); }));
    stream.pushNamed("presence", presence);
    ASSERT_TRUE(waitUntil([&] { return pbx.server().requestsTo(presencePath).size() == 2; }));
    // Neither reaches the chat: nothing was applied.
    EXPECT_EQ(controller()->appliedSeq(), chat.headSeq());
}

TEST_F(ChatSyncTest, AnApplyFailureSkipsTheQueuedFramesAndTheNextCatchUpReplaysThem)
{
    startLive();
    cache->failMessages = true;
    const qint64 applied = *controller()->appliedSeq();
    // The messages go into the PBX's feed but are not pushed, which lets the test send all three
    // frames in one write and have them queued together.
    stream.pushEvents = false;
    fromAnna(QStringLiteral("one"));
    fromAnna(QStringLiteral("two"));
    fromAnna(QStringLiteral("three"));
    QByteArray all;
    for (const QJsonObject &event : chat.feed().mid(chat.feed().size() - 3))
        all += FakePbxChatStream::frameOf(event);
    stream.write(all);
    // The client closes the stream itself after the failed save.
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
    // The number stays before "one". Moving it on would make the next catch-up start behind a
    // message that was not saved.
    EXPECT_EQ(controller()->appliedSeq(), applied);
    EXPECT_EQ(listener->total, 0);

    cache->failMessages = false;
    const int before = syncRequests();
    app.clock.advance(1200ms);
    ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 1; }));
    // The request starts from the old number, so all three messages come again in one page.
    EXPECT_EQ(syncQueries().at(before), query(applied, 200));
    EXPECT_EQ(cachedMessages(x).size(), 3);
    EXPECT_EQ(controller()->appliedSeq(), chat.headSeq());
    EXPECT_EQ(listener->total, 0); // caught up, not live
}

TEST_F(ChatSyncTest, ReadUpdatesMoveOwnMarksAndOnlyEverRaiseThePeersMark)
{
    startLive();
    fromAnna(QStringLiteral("one"));
    fromAnna(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([&] { return conversation(x)->unread == 2; }));
    // Starts at the head and goes up with each event built, because an event whose number was
    // already applied would be skipped.
    qint64 seq = chat.headSeq();
    const auto readEvent = [&](const QString &actor, qint64 upTo) {
        QJsonObject event{{QStringLiteral("seq"), ++seq},
                          {QStringLiteral("type"), QStringLiteral("read.updated")},
                          {QStringLiteral("conversationId"), x},
                          {QStringLiteral("actorId"), actor},
                          {QStringLiteral("readUpTo"), upTo}};
        return event;
    };
    const QString me = chat.me.value(QStringLiteral("id")).toString();
    stream.push(readEvent(me, 1));
    ASSERT_TRUE(waitUntil([&] { return conversation(x)->lastReadSeq == 1; }));
    // A mark of 1 moves lastReadSeq but leaves unread at 2. With two messages in x, the mark of 2
    // that follows brings it to 0.
    EXPECT_EQ(conversation(x)->unread, 2);
    stream.push(readEvent(me, 2));
    ASSERT_TRUE(waitUntil([&] { return conversation(x)->unread == 0; }));
    // In x the peer is Anna, so her events move peerReadSeq and not the user's own mark.
    stream.push(readEvent(anna, 5));
    ASSERT_TRUE(waitUntil([&] { return conversation(x)->peerReadSeq == 5; }));
    stream.push(readEvent(anna, 3)); // a later event with a lower mark
    stream.push(readEvent(anna, 6));
    ASSERT_TRUE(waitUntil([&] { return conversation(x)->peerReadSeq == 6; }));
}
