#include "features/chat/sync/chat_sync_engine.h"

#include "features/chat/chat_api.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/chat/sync/apply_budget.h"
#include "features/chat/sync/chat_backoff.h"
#include "features/chat/sync/chat_batch.h"
#include "features/chat/sync/chat_event.h"
#include "features/chat/sync/chat_event_source.h"
#include "features/chat/sync/stream_frame_router.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "runtime/async/completion.h"
#include "runtime/async/sleep.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/format_exception.h"
#include "runtime/json/record_json.h"

#include <QJsonValue>

#include <deque>
#include <stdexcept>
#include <utility>

namespace halvestra {

namespace {

constexpr int catchUpPageSize = 200;
constexpr int headPageSize = 500;
// Catch-up slices the cache may still be writing while the next is read.
constexpr std::size_t writesAhead = 4;

// The feed gave no way forward: a full page that does not move the number, or a reset that names
// no number to go on from. The pass fails into the back-off instead of spinning.
class ChatSyncStalledException : public std::runtime_error
{
public:
    explicit ChatSyncStalledException(const char *what)
        : std::runtime_error(what)
    {}
};

QCoro::Task<void> nothing()
{
    co_return;
}

// The chat event a frame carries; none for anything else, which the stream passes over.
std::optional<ChatEvent> eventOf(const QString &data)
{
    try {
        return ChatEvent::fromJson(recordjson::objectOf(decodeJsonBody(data.toUtf8())));
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

} // namespace

ChatSyncEngine::ChatSyncEngine(ProviderContainer &container, ChatController &chat)
    : m_container(container)
    , m_chat(chat)
{}

ChatSyncEngine::~ChatSyncEngine() = default;

void ChatSyncEngine::end()
{
    m_ended = true;
    pause();
}

void ChatSyncEngine::resume()
{
    if (m_running || m_ended || !m_chat.isAlive())
        return;
    m_running = true;
    const quint64 loop = ++m_loopGeneration;
    m_attempt = 0;
    unawaited(runLoop(loop), ignoreTaskError);
}

void ChatSyncEngine::pause()
{
    m_running = false;
    ++m_loopGeneration;
    closeStream();
    skipBackoff();
}

void ChatSyncEngine::skipBackoff()
{
    m_backoffTimer.cancel();
    if (const auto waiting = std::exchange(m_backoffDone, nullptr))
        waiting->complete();
}

bool ChatSyncEngine::staleLoop(quint64 loop) const
{
    return m_ended || !m_chat.isAlive() || loop != m_loopGeneration;
}

QCoro::Task<void> ChatSyncEngine::runLoop(quint64 loop)
{
    const AliveGuard g = m_chat.guard();
    const auto stale = [&] { return !g.ownerExists() || staleLoop(loop); };
    std::exception_ptr failure;
    QCoro::Task<void> catching;
    QCoro::Task<void> listening;
    QCoro::Task<void> waiting;
    while (!stale()) {
        failure = nullptr;
        catching = catchUp(loop);
        try {
            co_await std::move(catching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && !stale()) {
            listening = listen(loop);
            try {
                co_await std::move(listening);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (stale())
            co_return;
        refreshStatus();
        if (failure && !survives(failure, loop))
            co_return;
        waiting = backoff();
        co_await std::move(waiting);
        if (stale())
            co_return;
        ++m_attempt;
    }
}

bool ChatSyncEngine::survives(std::exception_ptr failure, quint64 loop)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        // The API client ends the session; a new one builds a new controller.
        if (error.statusCode() == 401)
            return false;
        if (error.code() == u"API_CERTIFICATE_REJECTED" ||
            error.code() == u"COLLABORATION_INSECURE_TRANSPORT") {
            m_running = false;
            m_container.read(collaborationLinkProvider)->reportRefused(error);
            return false;
        }
        if (error.code() == u"COLLABORATION_DISABLED" ||
            error.code() == u"COLLABORATION_NO_ACTOR") {
            m_running = false;
            refreshStatus();
            m_chat.setLink(ChatLink::connecting);
            return false;
        }
    } catch (...) {
    }
    if (staleLoop(loop))
        return false;
    m_chat.setLink(ChatLink::offline);
    return true;
}

QCoro::Task<void> ChatSyncEngine::backoff()
{
    const auto delay = m_container.read(chatBackoffProvider)(m_attempt);
    auto done = std::make_shared<Completion>();
    m_backoffDone = done;
    m_backoffTimer =
        m_container.read(appClockProvider)->singleShot(delay, [done] { done->complete(); });
    co_await waitFor(done);
}

QCoro::Task<void> ChatSyncEngine::catchUp(quint64 loop)
{
    const auto chat = m_chat.api();
    if (!chat)
        co_return;
    const AliveGuard g = m_chat.guard();
    const auto stale = [&] { return !g.ownerExists() || staleLoop(loop); };
    QCoro::Task<void> step;
    if (!m_chat.appliedSeq()) {
        // A first start: find the newest number and load the list, never replaying history.
        auto scanning = head(*chat, loop);
        const std::optional<qint64> newest = co_await std::move(scanning);
        if (!newest || stale())
            co_return;
        step = m_chat.refreshConversations();
        co_await std::move(step);
        if (stale())
            co_return;
        step = m_chat.rememberSeq(*newest);
        co_await std::move(step);
        co_return;
    }
    m_chat.resumeWrites();
    qint64 position = *m_chat.appliedSeq();
    ChatSyncPage page;
    QCoro::Task<ChatSyncPage> fetching;
    qint64 last = 0;
    ApplyBudget budget(m_writeCost);
    QCoro::Task<void> turning;
    std::optional<qint64> resetTo;
    bool full = true;
    ChatBatch batch;
    qsizetype at = 0;
    // Slices handed to the cache and not yet written, oldest first: the next slice is read while
    // the cache writes these.
    std::deque<QCoro::Task<void>> writing;
    const auto writtenDownTo = [&](std::size_t left) -> QCoro::Task<bool> {
        QCoro::Task<void> oldest;
        while (writing.size() > left) {
            oldest = std::move(writing.front());
            writing.pop_front();
            co_await std::move(oldest);
            if (stale())
                co_return false;
        }
        co_return true;
    };
    QCoro::Task<bool> settling;
    while (full) {
        fetching = chat->sync(position, catchUpPageSize);
        page = co_await std::move(fetching);
        if (stale())
            co_return;
        if (page.resetRequired) {
            settling = writtenDownTo(0);
            if (!co_await std::move(settling))
                co_return;
            if (page.hasLastSeq)
                resetTo = page.lastSeq;
            step = m_chat.resetChat(resetTo);
            co_await std::move(step);
            if (stale())
                co_return;
            break;
        }
        last = position;
        at = 0;
        while (at < page.items.size()) {
            // The turn that brought the page also read it: its events start on a turn of their
            // own, and go on in slices with a turn between them.
            if (at == 0 || budget.spent()) {
                turning = nextTurn();
                co_await std::move(turning);
                if (stale())
                    co_return;
                budget.restart();
            }
            batch = m_chat.newBatch();
            while (at < page.items.size() && !budget.spent() &&
                   batch.add(page.items.at(at), false)) {
                budget.took();
                last = page.items.at(at).seq;
                ++at;
            }
            // The number moves in the same write as the slice's events: after a crash between
            // two slices the first is not applied, and counted unread, a second time.
            budget.writing();
            writing.push_back(m_chat.commit(std::move(batch), true, true));
            budget.written();
            settling = writtenDownTo(writesAhead);
            if (!co_await std::move(settling))
                co_return;
            if (at < page.items.size() && !budget.spent()) {
                // An event that needs a step of its own: a request or a removal.
                step = apply(page.items.at(at), false);
                co_await std::move(step);
                if (stale())
                    co_return;
                last = page.items.at(at).seq;
                ++at;
            }
        }
        if (stale())
            co_return;
        const qint64 reached = std::max(last, page.lastSeq);
        if (!m_chat.appliedSeq() || *m_chat.appliedSeq() < reached) {
            step = m_chat.rememberSeq(reached);
            co_await std::move(step);
            if (stale())
                co_return;
        }
        full = page.items.size() >= catchUpPageSize;
        const qint64 before = position;
        position = m_chat.appliedSeq().value_or(position);
        if (full && position <= before)
            throw ChatSyncStalledException("a full catch-up page did not move the chat forward");
    }
    // The pass is over once the cache holds all of it: a failed write fails the pass.
    settling = writtenDownTo(0);
    if (!co_await std::move(settling))
        co_return;
    // Without a number the stream cannot resume anywhere: the next pass scans for the head.
    if (!m_chat.appliedSeq())
        throw ChatSyncStalledException("the chat feed was reset without a position");
    step = m_chat.refreshConversations();
    co_await std::move(step);
}

QCoro::Task<std::optional<qint64>> ChatSyncEngine::head(ChatApi api, quint64 loop)
{
    const AliveGuard g = m_chat.guard();
    const auto cache = m_container.read(collabStoreProvider);
    qint64 position = 0;
    ChatSyncPage page;
    QCoro::Task<ChatSyncPage> fetching;
    QCoro::Task<void> clearing;
    while (true) {
        fetching = api.sync(position, headPageSize);
        page = co_await std::move(fetching);
        if (!g.ownerExists() || staleLoop(loop))
            co_return std::nullopt;
        if (page.resetRequired) {
            if (!page.hasLastSeq)
                throw ChatSyncStalledException("the chat feed was reset without a position");
            clearing = cache->clearChatCache();
            co_await std::move(clearing);
            co_return page.lastSeq;
        }
        if (page.lastSeq <= position)
            co_return position;
        position = page.lastSeq;
    }
}

QCoro::Task<void> ChatSyncEngine::listen(quint64 loop)
{
    const auto source = m_container.read(chatEventSourceProvider);
    if (!source)
        co_return;
    auto done = std::make_shared<Completion>();
    auto failure = std::make_shared<std::exception_ptr>();
    m_listenDone = done;
    m_stream = source->connect(m_chat.appliedSeq());
    ChatEventHandlers handlers;
    handlers.frame = [this, loop](const SseFrame &frame) { received(frame, loop); };
    handlers.done = [done, failure](std::exception_ptr error) {
        *failure = error;
        done->complete();
    };
    m_stream->listen(std::move(handlers));
    co_await waitFor(done);
    if (*failure)
        std::rethrow_exception(*failure);
}

void ChatSyncEngine::closeStream()
{
    if (m_stream)
        m_stream->cancel();
    if (const auto done = std::exchange(m_listenDone, nullptr))
        done->complete();
}

void ChatSyncEngine::received(const SseFrame &frame, quint64 loop)
{
    if (loop != m_loopGeneration)
        return;
    if (std::holds_alternative<SseOpened>(frame)) {
        m_chat.setLink(ChatLink::live);
        unawaited(m_chat.outbox().drain(), ignoreTaskError);
        return;
    }
    if (std::holds_alternative<SsePing>(frame)) {
        m_attempt = 0;
        return;
    }
    const SseData &data = std::get<SseData>(frame);
    if (routeOthersFrame(m_container, data))
        return;
    m_attempt = 0;
    m_applyQueue.append(QueuedFrame{data.data, m_applyEpoch, loop});
    if (m_applying)
        return;
    // Applying starts after the frames of this chunk are queued, so that one run with one time
    // budget takes them all.
    m_applying = true;
    QMetaObject::invokeMethod(
        this, [this] { unawaited(applyQueued(), ignoreTaskError); }, Qt::QueuedConnection);
}

// Live chat events apply in arrival order: the frames queued together go into one batch with
// one cache write, up to the first that needs a step of its own. After a failure the frames
// queued behind it are skipped and the next catch-up replays them.
QCoro::Task<void> ChatSyncEngine::applyQueued()
{
    const AliveGuard g = m_chat.guard();
    m_applying = true;
    std::exception_ptr failure;
    QCoro::Task<void> applying;
    ApplyBudget budget(m_writeCost);
    QCoro::Task<void> turning;
    ChatBatch batch;
    std::optional<ChatEvent> single;
    std::optional<qint64> floor;
    quint64 loop = 0;
    while (!m_applyQueue.isEmpty()) {
        if (budget.spent()) {
            turning = nextTurn();
            co_await std::move(turning);
            if (!g)
                co_return;
            budget.restart();
        }
        batch = m_chat.newBatch();
        single.reset();
        floor = m_chat.appliedSeq();
        while (!m_applyQueue.isEmpty() && !single && !budget.spent()) {
            const QueuedFrame frame = m_applyQueue.takeFirst();
            if (frame.epoch != m_applyEpoch || m_ended)
                continue;
            std::optional<ChatEvent> event = eventOf(frame.data);
            if (!event || (floor && event->seq <= *floor))
                continue; // not a chat event, or already caught up
            loop = frame.loop;
            if (batch.add(*event, true)) {
                budget.took();
                floor = event->seq;
            } else {
                single = std::move(event);
            }
        }
        failure = nullptr;
        budget.writing();
        applying = m_chat.commit(std::move(batch), true);
        try {
            co_await std::move(applying);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!g)
            co_return;
        budget.written();
        if (!failure && single) {
            applying = applyFrame(*single);
            try {
                co_await std::move(applying);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!g)
                co_return;
        }
        if (failure) {
            ++m_applyEpoch;
            if (loop == m_loopGeneration && !m_ended)
                closeStream();
        }
    }
    m_applying = false;
}

QCoro::Task<void> ChatSyncEngine::applyFrame(ChatEvent event)
{
    if (m_ended || !m_chat.isAlive())
        co_return;
    if (m_chat.appliedSeq() && event.seq <= *m_chat.appliedSeq())
        co_return; // already caught up
    const AliveGuard g = m_chat.guard();
    auto applying = apply(event, true);
    co_await std::move(applying);
    if (!g)
        co_return;
    auto remembering = m_chat.rememberSeq(event.seq);
    co_await std::move(remembering);
}

// The events a batch leaves to a step of their own.
QCoro::Task<void> ChatSyncEngine::apply(ChatEvent event, bool live)
{
    switch (event.type) {
    case ChatEventType::messageCreated:
        if (event.message)
            return m_chat.messageArrived(*event.message, live);
        break;
    case ChatEventType::conversationLeft:
        if (event.conversationId)
            return m_chat.remove(*event.conversationId);
        break;
    case ChatEventType::settingsUpdated:
        refreshStatus();
        break;
    default:
        break;
    }
    return nothing();
}

void ChatSyncEngine::refreshStatus()
{
    unawaited(m_container.read(collaborationProvider)->refresh(), ignoreTaskError);
}

} // namespace halvestra
