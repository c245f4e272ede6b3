#include "chat_sync_fixture.h"

#include "features/chat/sync/chat_backoff.h"

#include "support/wait_until.h"

#include <QSet>

#include <functional>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// A catch-up whose cache writes fail part way: the chat shows itself offline, the applied number
// stays with what the cache holds, and once the cache writes again the same events are fetched
// and stored, each once.
class ChatCacheFailure : public ChatSyncTest
{
protected:
    ChatCacheFailure()
        : ChatSyncTest({chatBackoffProvider.overrideWithValue(
              ChatBackoff([](int) { return std::chrono::milliseconds(0); }))})
    {}

    void catchUpThrough(const std::function<void()> &breakCache,
                        const std::function<void()> &mendCache)
    {
        startLive();
        const qint64 applied = *controller()->appliedSeq();
        setForeground(false);
        ASSERT_TRUE(waitUntil([&] { return stream.openStreams() == 0; }));
        // Long texts: the pages the catch-up writes need many new cache pages.
        QSet<QString> sent;
        for (int i = 0; i < 40; ++i)
            sent.insert(fromAnna(QStringLiteral("%1 ").arg(i) + QString(3000, u'x'))
                            .value(QStringLiteral("id"))
                            .toString());
        breakCache();
        setForeground(true);
        ASSERT_TRUE(waitUntil([&] { return state().link == ChatLink::offline; }))
            << "link " << int(state().link) << ", sync requests " << syncRequests() << ", applied "
            << controller()->appliedSeq().value_or(-1) << " of " << chat.headSeq() << ", cached "
            << cachedMessages(x).size();
        EXPECT_EQ(controller()->appliedSeq(), applied);
        EXPECT_EQ(listener->total, 0);

        mendCache();
        ASSERT_TRUE(waitUntil(
            [&] {
                app.clock.advance(0ms);
                return controller()->appliedSeq() == chat.headSeq() &&
                       state().link == ChatLink::live;
            },
            20s));
        EXPECT_EQ(storedSeq(), QString::number(chat.headSeq()));
        QSet<QString> cached;
        int found = 0;
        for (const Message &message : cachedMessages(x)) {
            if (!sent.contains(message.id))
                continue;
            ++found;
            cached.insert(message.id);
        }
        EXPECT_EQ(found, sent.size()); // none doubled
        EXPECT_EQ(cached, sent);       // none lost
        EXPECT_EQ(conversation(x)->unread, sent.size());
        EXPECT_EQ(listener->total, 0); // caught up, not live
    }
};

} // namespace

TEST_F(ChatCacheFailure, AFullDiskShowsOfflineAndTheEventsAreFetchedAgain)
{
    // SQLite keeps the limit at no less than the file's size: no page more fits.
    catchUpThrough([&] { cachePageLimit->store(1); }, [&] { cachePageLimit->store(0); });
}
