#include "features/chat/calls/read_times.h"

#include "features/auth/collab_session.h"
#include "features/chat/calls/chat_unread.h"
#include "features/chat/chat_sources.h"
#include "features/chat/conversation.h"
#include "features/chat/store/collab_store.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

ReadTimes::ReadTimes(ProviderContainer &container)
    : m_container(container)
{}

ReadTimes::~ReadTimes() = default;

QString ReadTimes::keyOf(const QString &conversationId, qint64 seq)
{
    return conversationId + u':' + QString::number(seq);
}

void ReadTimes::need(const QList<Conversation> &conversations)
{
    for (const Conversation &conversation : conversations) {
        if (conversation.lastReadSeq <= 0 || conversation.lastReadSeq >= conversation.lastSeq)
            continue;
        const QString key = keyOf(conversation.id, conversation.lastReadSeq);
        if (m_looked.contains(key))
            continue;
        m_looked.insert(key);
        unawaited(look(conversation.id, conversation.lastReadSeq, key), ignoreTaskError);
    }
}

QCoro::Task<void> ReadTimes::look(QString conversationId, qint64 readSeq, QString key)
{
    const AliveGuard g = guard();
    auto reading = cachedMessages(collabStoreIn(m_container), conversationId, 1, readSeq + 1);
    const std::optional<QList<Message>> found = co_await std::move(reading);
    if (!g || !found || found->isEmpty())
        co_return;
    auto next = state();
    next.insert(key, found->first().createdAt);
    setState(next);
}

// The read positions load as the conversations whose missed calls are counted change, a turn
// after the change, so a lookup never runs while the providers settle.
const ControllerProvider<ReadTimes> readTimesProvider(
    [](Ref &ref) {
        ref.watch(collabSessionProvider);
        auto controller = std::make_unique<ReadTimes>(ref.container());
        ReadTimes *times = controller.get();
        const auto follow = [times](const QList<Conversation> &direct) {
            QMetaObject::invokeMethod(
                times,
                [times, direct] {
                    if (times->isAlive())
                        times->need(direct);
                },
                Qt::QueuedConnection);
        };
        follow(ref.container().read(missedCallConversationsProvider));
        ref.container().watch(times, missedCallConversationsProvider, follow);
        return controller;
    },
    {true, "readTimesProvider"});

} // namespace halvestra
