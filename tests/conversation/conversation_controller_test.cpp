/*
 * Runs the controller behind a conversation's message list through first loads, jumps to a seq and
 * older pages, and compares the list it shows with what the cache keeps. Tests seed the cache,
 * sign in when they need a link, script the fake PBX's answers and let runSync finish one load at
 * a time. Answers are used in the order they were scripted, so each must be set before the load
 * that asks for it. Without signedIn() the cache alone is read; after offline() the link exists
 * but message requests fail.
 */
#include "conversation_fixture.h"

#include "features/chat/conversation/chat_jump.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/chat/store/collab_store.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <memory>

using namespace halvestra;

namespace {

class ConversationControllerTest : public ConversationFixture
{
protected:
    // A controller outside the container, so each test runs exactly the loads it asks for.
    std::unique_ptr<ConversationController> made()
    {
        return std::make_unique<ConversationController>(app.container(), x);
    }
    // A reply to message 1 that was not also sent to the conversation, so the cache keeps it and
    // the list leaves it out.
    QJsonObject threadOnly(qint64 seq) const { return pages->message(seq, 1); }
};

TEST_F(ConversationControllerTest, ACachedConversationOpensOfflineWithItsMessages)
{
    seed(messagesOf(seqRange(1, 12)));
    signedIn();
    offline();
    auto conversation = made();

    runSync(conversation->load());

    const ConversationState &state = conversation->state();
    EXPECT_EQ(seqsOf(state.messages), seqRange(1, 12));
    EXPECT_FALSE(state.hasMore);
    EXPECT_FALSE(state.loading);
    EXPECT_FALSE(state.failed);
    // A request did go out, so the list came from the cache after a failed attempt and not for
    // want of a link.
    EXPECT_FALSE(pages->messageQueries().isEmpty());
}

TEST_F(ConversationControllerTest, ThreadOnlyRepliesStayOutOfTheListButCountForMore)
{
    // 51 rows are one more than a page holds, so seq 1 drops out. If thread-only replies were
    // filtered before the page was cut, 41 rows would remain, seq 1 would be listed and hasMore
    // would be false.
    QList<QJsonObject> cached = messagesOf(seqRange(1, 40));
    for (qint64 seq = 41; seq <= 50; ++seq)
        cached.append(threadOnly(seq));
    cached.append(pages->message(51, 1, true)); // a reply also sent to the conversation
    seed(cached);
    signedIn();
    offline();
    auto conversation = made();

    runSync(conversation->load());

    // The newest 50 rows are 2..51: 40 of them shown, and the full page says there is more.
    QList<qint64> shown = seqRange(2, 40);
    shown.append(51);
    EXPECT_EQ(seqsOf(conversation->state().messages), shown);
    EXPECT_TRUE(conversation->state().hasMore);
}

TEST_F(ConversationControllerTest, WithoutALinkOnlyTheCacheIsRead)
{
    auto empty = made();
    runSync(empty->load());
    // With neither a link nor cached rows nothing is known about the conversation, so it still
    // counts as loading rather than as empty.
    EXPECT_TRUE(empty->state().loading);

    seed(messagesOf(seqRange(1, 3)));
    auto cached = made();
    runSync(cached->load());
    EXPECT_EQ(seqsOf(cached->state().messages), seqRange(1, 3));
    EXPECT_FALSE(cached->state().loading);
    EXPECT_TRUE(pages->messageQueries().isEmpty());
}

TEST_F(ConversationControllerTest, AnEmptyNewestPageEmptiesTheListAndTheCacheUpToTheLastKnown)
{
    seed(messagesOf(seqRange(1, 30)));
    // Seq 7 lies inside the seeded range 1..30 but belongs to y, so it would vanish if the cache
    // were pruned by seq alone.
    const QJsonObject elsewhere = FakePbxConversation(pbx, chat, y, ben).message(7);
    seed({elsewhere});
    signedIn();
    pages->answerMessages(QList<qint64>(), false);
    auto conversation = made();

    runSync(conversation->load());

    EXPECT_TRUE(conversation->state().messages.isEmpty());
    EXPECT_FALSE(conversation->state().loading);
    EXPECT_TRUE(cachedSeqs(x).isEmpty());
    EXPECT_EQ(cachedSeqs(y), QList<qint64>{7});
}

TEST_F(ConversationControllerTest, ANewestPageJudgesOnlyTheRangeItCovers)
{
    // The page spans 51..100, and a row counts as deleted when it is missing inside that span. Seq
    // 60 leaves both list and cache; 1..50 lie below and stay cached but unlisted; 120 lies above
    // and stays in both.
    QList<qint64> stored = seqRange(1, 100);
    stored.append(120); // listed, newer than anything the page holds
    seed(messagesOf(stored));
    signedIn();
    QList<qint64> page = seqRange(51, 100);
    page.removeAll(60); // deleted on the PBX
    pages->answerMessages(page, true);
    auto conversation = made();

    runSync(conversation->load());

    QList<qint64> shown = page;
    shown.append(120);
    EXPECT_EQ(seqsOf(conversation->state().messages), shown);
    EXPECT_TRUE(conversation->state().hasMore);
    QList<qint64> kept = seqRange(1, 100);
    kept.removeAll(60);
    kept.append(120);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(cachedSeqs(x), kept);
    EXPECT_EQ(pages->messageQueries(), QStringList{QStringLiteral("limit=50")});
}

TEST_F(ConversationControllerTest, OlderCachedMessagesLeaveTheListUntilAPageVouchesForThem)
{
    seed(messagesOf(seqRange(1, 30)));
    signedIn();
    // hasMore tells that older messages exist, but not which, so 1..20 leave the list and stay in
    // the cache.
    pages->answerMessages(seqRange(21, 30), true);
    auto conversation = made();

    runSync(conversation->load());

    EXPECT_EQ(seqsOf(conversation->state().messages), seqRange(21, 30));
    EXPECT_EQ(cachedSeqs(x), seqRange(1, 30));
}

// One refused first page: the response, how many requests get it (-1 for all that follow), whether
// 1..5 are cached beforehand, and the flags expected afterwards.
struct Refusal
{
    const char *name;
    HttpResponse response;
    int times;
    bool cached;
    bool gone;
    bool failed;
};

class ConversationRefusalTest :
    public ConversationControllerTest,
    public ::testing::WithParamInterface<Refusal>
{};

// A 403 or 404 sets gone, with cached rows or without. A 500 or a closed connection sets failed
// when nothing is cached; a 500 over cached rows leaves both flags false.
TEST_P(ConversationRefusalTest, TheFirstPageRefusedSetsTheFlags)
{
    const Refusal &refusal = GetParam();
    if (refusal.cached)
        seed(messagesOf(seqRange(1, 5)));
    signedIn();
    pages->answerMessagesWith(refusal.response, refusal.times);
    auto conversation = made();

    runSync(conversation->load());

    const ConversationState &state = conversation->state();
    EXPECT_EQ(state.gone, refusal.gone);
    EXPECT_EQ(state.failed, refusal.failed);
    EXPECT_FALSE(state.loading);
    // Refusals delete nothing: even a conversation reported as gone keeps its cached rows in the
    // list and in the store.
    EXPECT_EQ(seqsOf(state.messages), refusal.cached ? seqRange(1, 5) : QList<qint64>());
    EXPECT_EQ(cachedSeqs(x), refusal.cached ? seqRange(1, 5) : QList<qint64>());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ConversationRefusalTest,
    ::testing::Values(
        Refusal{"forbidden",
                HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"),
                                    QStringLiteral("No.")),
                1, true, true, false},
        Refusal{"notFound",
                HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                                    QStringLiteral("No such conversation.")),
                1, false, true, false},
        Refusal{"serverErrorOverCache",
                HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Oops.")), 1,
                true, false, false},
        Refusal{"serverErrorOverNothing",
                HttpResponse::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Oops.")), 1,
                false, false, true},
        Refusal{"noAnswerOverNothing", HttpResponse::ofMode(HttpResponse::Mode::close), -1, false,
                false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConversationControllerTest, AJumpLoadsAWindowAndReturningLoadsTheNewest)
{
    signedIn();
    // The window holds 40 messages, matching limit=40: 20 before seq 30, the seq itself and 19
    // after it. The two flags say there is more on both sides.
    pages->answerMessages(seqRange(10, 49), true, true);
    auto conversation = made();

    runSync(conversation->loadAround(30));

    const ConversationState &window = conversation->state();
    EXPECT_EQ(seqsOf(window.messages), seqRange(10, 49));
    EXPECT_TRUE(window.hasMore);
    EXPECT_TRUE(window.hasNewer);
    EXPECT_EQ(window.aroundSeq, 30);
    EXPECT_FALSE(window.loading);
    EXPECT_EQ(cachedSeqs(x), seqRange(10, 49));
    EXPECT_EQ(pages->messageQueries().last(), QStringLiteral("aroundSeq=30&limit=40"));

    // Scripted after the jump has used up its own answer. The new page replaces the window instead
    // of joining it; seq 50 would be missing between the two.
    pages->answerMessages(seqRange(51, 100), true);
    runSync(conversation->returnToLatest());

    const ConversationState &latest = conversation->state();
    EXPECT_EQ(seqsOf(latest.messages), seqRange(51, 100));
    EXPECT_FALSE(latest.hasNewer);
    EXPECT_EQ(latest.aroundSeq, std::nullopt);
}

TEST_F(ConversationControllerTest, AFailedJumpShowsTheNewestMessages)
{
    seed(messagesOf(seqRange(1, 5)));
    signedIn();
    // The 503 answers the jump and the page after it answers the fallback request for the newest
    // messages, hence two queries. Seq 6 is not in the cache, so the list must come from that
    // second answer.
    pages->answerMessagesWith(
        HttpResponse::error(503, QStringLiteral("BUSY"), QStringLiteral("Busy.")));
    pages->answerMessages(seqRange(1, 6), false);
    auto conversation = made();

    runSync(conversation->loadAround(2));

    EXPECT_EQ(seqsOf(conversation->state().messages), seqRange(1, 6));
    EXPECT_EQ(conversation->state().aroundSeq, std::nullopt);
    EXPECT_FALSE(conversation->state().hasNewer);
    EXPECT_EQ(pages->messageQueries().size(), 2);
}

TEST_F(ConversationControllerTest, AJumpWithoutAnAnswerShowsTheCache)
{
    seed(messagesOf(seqRange(1, 5)));
    signedIn();
    offline();
    auto conversation = made();

    runSync(conversation->loadAround(2));

    EXPECT_EQ(seqsOf(conversation->state().messages), seqRange(1, 5));
    EXPECT_EQ(conversation->state().aroundSeq, std::nullopt);
    EXPECT_FALSE(conversation->state().loading);
    EXPECT_FALSE(conversation->state().failed);
}

TEST_F(ConversationControllerTest, AJumpWithoutALinkShowsTheCache)
{
    seed(messagesOf(seqRange(1, 5)));
    auto conversation = made();

    // No signedIn() here, so the jump cannot ask for a window and its target is dropped: aroundSeq
    // stays empty.
    runSync(conversation->loadAround(2));

    EXPECT_EQ(seqsOf(conversation->state().messages), seqRange(1, 5));
    EXPECT_EQ(conversation->state().aroundSeq, std::nullopt);
}

TEST_F(ConversationControllerTest, OlderPagesComeFromThePbxAndPruneWhatVanished)
{
    seed(messagesOf(seqRange(1, 100)));
    signedIn();
    pages->answerMessages(seqRange(51, 100), true);
    auto conversation = made();
    runSync(conversation->load());
    QList<qint64> older = seqRange(1, 50);
    older.removeAll(20);
    // Scripted once the first load is done. The oldest listed seq is 51, so the request asks for
    // beforeSeq=51. With hasMore false the answer accounts for all of 1..50, and seq 20, missing
    // there, is deleted from the cache.
    pages->answerMessages(older, false);

    runSync(conversation->loadOlder());

    QList<qint64> all = seqRange(1, 100);
    all.removeAll(20);
    EXPECT_EQ(seqsOf(conversation->state().messages), all);
    EXPECT_FALSE(conversation->state().hasMore);
    EXPECT_FALSE(conversation->state().loadingOlder);
    EXPECT_EQ(cachedSeqs(x), all);
    EXPECT_EQ(pages->messageQueries().last(), QStringLiteral("beforeSeq=51&limit=50"));
}

struct OfflinePage
{
    const char *name;
    // Rows the cache holds below the listed messages, and which of them are thread-only.
    qint64 firstCached;
    QList<qint64> threadOnly;
    bool hasMore;
};

class OfflineOlderTest :
    public ConversationControllerTest,
    public ::testing::WithParamInterface<OfflinePage>
{};

TEST_P(OfflineOlderTest, OfflineTheCachePagesBack)
{
    const OfflinePage &page = GetParam();
    QList<QJsonObject> cached;
    for (qint64 seq = page.firstCached; seq <= 50; ++seq)
        cached.append(page.threadOnly.contains(seq) ? threadOnly(seq) : pages->message(seq));
    seed(cached);
    seed(messagesOf(seqRange(51, 100)));
    signedIn();
    pages->answerMessages(seqRange(51, 100), true);
    auto conversation = made();
    runSync(conversation->load());
    ASSERT_EQ(seqsOf(conversation->state().messages), seqRange(51, 100));
    // Cut off after the first load, which still listed 51..100 from the PBX, so loadOlder has to
    // continue below 51 from the cache.
    offline();

    runSync(conversation->loadOlder());

    QList<qint64> shown = seqRange(page.firstCached, 100);
    for (const qint64 seq : page.threadOnly)
        shown.removeAll(seq);
    EXPECT_EQ(seqsOf(conversation->state().messages), shown);
    EXPECT_EQ(conversation->state().hasMore, page.hasMore);
    EXPECT_FALSE(conversation->state().loadingOlder);
}

// hasMore depends on the rows read, not on the messages shown. Rows 1..50 fill a page of 50 and
// give true although 3, 4 and 5 are left out and 47 are added; rows 2..50 are 49 and give false.
INSTANTIATE_TEST_SUITE_P(
    CacheRows, OfflineOlderTest,
    ::testing::Values(OfflinePage{"fiftyRowsSomeThreadOnly", 1, {3, 4, 5}, true},
                      OfflinePage{"fortyNineRows", 2, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConversationControllerTest, OlderPagesAreAskedOnlyWhenThereCanBeSome)
{
    signedIn();
    auto empty = made();
    // Nothing is loaded yet, so there is no oldest seq to page back from and no request goes out.
    runSync(empty->loadOlder());

    pages->answerMessages(seqRange(1, 3), false);
    auto complete = made();
    runSync(complete->load());
    const ConversationState before = complete->state();
    runSync(complete->loadOlder());
    EXPECT_EQ(complete->state(), before);
    EXPECT_EQ(pages->messageQueries().size(), 1);
}

TEST_F(ConversationControllerTest, WithoutALinkOlderPagesChangeNothing)
{
    seed(messagesOf(seqRange(1, 60)));
    auto conversation = made();
    runSync(conversation->load());
    // Of 60 cached rows the newest 50 are listed, which leaves 1..10 in the cache. Without a link
    // loadOlder does not bring them in, unlike after a request that failed.
    ASSERT_TRUE(conversation->state().hasMore);
    const ConversationState before = conversation->state();

    runSync(conversation->loadOlder());

    EXPECT_EQ(conversation->state(), before);
}

TEST(ChatJumpTest, AJumpIsTakenOnlyByItsConversationAndANewerOneReplacesIt)
{
    ChatJump jump;
    jump.request(QStringLiteral("a"), 5);
    EXPECT_EQ(jump.take(QStringLiteral("b")), std::nullopt);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(jump.state(), (PendingJump{QStringLiteral("a"), 5}));

    jump.request(QStringLiteral("a"), 9);
    EXPECT_EQ(jump.take(QStringLiteral("a")), 9);
    EXPECT_EQ(jump.state(), std::nullopt);
    EXPECT_EQ(jump.take(QStringLiteral("a")), std::nullopt);
}

} // namespace
