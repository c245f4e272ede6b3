#include "features/chat/calls/conversation_calls_controller.h"

#include "features/auth/auth_controller.h"
#include "features/chat/calls/call_matching.h"
#include "features/chat/calls/call_sources.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_sources.h"
#include "features/chat/store/collab_store.h"
#include "features/history/history_api.h"
#include "runtime/async/unawaited.h"
#include "runtime/json/json_fields.h"
#include "runtime/json/ordered_json.h"

#include <QHash>
#include <QJsonDocument>
#include <QPointer>

namespace halvestra {

namespace {

const QString recentKey = QStringLiteral("chat.calls.recent");

QList<OrderedJsonObject> wireCalls(const QList<HistoryCall> &calls)
{
    QList<OrderedJsonObject> wire;
    wire.reserve(calls.size());
    for (const HistoryCall &call : calls)
        wire.append(call.toJson());
    return wire;
}

// Compact JSON text of the calls' wire records, in their order.
QByteArray wireArray(const QList<HistoryCall> &calls)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (i > 0)
            out += ',';
        out += calls[i].toJson().toJson();
    }
    out += ']';
    return out;
}

QList<HistoryCall> readCalls(const QJsonValue &json)
{
    QList<HistoryCall> calls;
    for (const QJsonValue &item : requireJsonArray(json))
        calls.append(HistoryCall::fromJson(requireJsonObject(item)));
    return calls;
}

} // namespace

QList<HistoryCall> ConversationCalls::from(ChatTime time) const
{
    QList<HistoryCall> shown;
    for (const HistoryCall &call : calls) {
        if (call.startedAt >= time)
            shown.append(call);
    }
    return shown;
}

ConversationCallsController::ConversationCallsController(ProviderContainer &container,
                                                         QString conversationId,
                                                         ConversationCalls initial)
    : CachedCallsController(container, std::move(initial))
    , m_conversationId(std::move(conversationId))
{}

ConversationCallsController::~ConversationCallsController() = default;

QString ConversationCallsController::cacheKey() const
{
    return QStringLiteral("chat.calls.") + m_conversationId;
}

QCoro::Task<void> ConversationCallsController::restore()
{
    const AliveGuard g = guard();
    auto reading = cachedValue(collabStoreIn(m_container), cacheKey());
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || !g)
        co_return;
    try {
        const QJsonObject record =
            requireJsonObject(QJsonDocument::fromJson(stored->toUtf8()).object());
        if (record.value(QStringLiteral("counterparts")).toString() !=
            state().counterparts.join(u','))
            co_return; // written for another set of numbers
        if (!state().calls.isEmpty())
            co_return;
        const QList<HistoryCall> calls = readCalls(record.value(QStringLiteral("calls")));
        setState(with(calls, record.value(QStringLiteral("complete")).toBool()));
    } catch (...) {
        // An unreadable record is refetched by the refresh.
    }
}

QCoro::Task<void> ConversationCallsController::refresh()
{
    if (m_busy || state().counterparts.isEmpty())
        co_return;
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    if (!client)
        co_return;
    const std::shared_ptr<CollabStore> cache = collabStoreIn(m_container);
    const AliveGuard g = guard();
    const QStringList counterparts = state().counterparts;
    const std::optional<ChatTime> from = state().contentFrom;
    const int budget = m_pages;
    m_busy = true;
    const HistoryApi api(client);
    QList<HistoryCall> loaded;
    qint64 total = 0;
    bool lastShort = false;
    HistoryPage page;
    QCoro::Task<HistoryPage> fetching;
    try {
        for (int number = 1; number <= budget; ++number) {
            fetching = api.withCounterparts(counterparts, from, number);
            page = co_await std::move(fetching);
            if (!g)
                co_return;
            if (number == 1)
                total = page.total;
            loaded.append(page.items);
            lastShort = page.items.size() < HistoryApi::pageSize;
            if (lastShort)
                break;
        }
    } catch (...) {
        // The calls on screen stay; the next refresh tries again.
        if (g)
            m_busy = false;
        co_return;
    }
    setState(with(loaded, lastShort || loaded.size() >= total));
    // The next refresh may start while the cache still writes this one: the writes keep their
    // order.
    m_busy = false;
    if (cache) {
        OrderedJsonObject record;
        record.insert(QStringLiteral("counterparts"), counterparts.join(u','));
        record.insert(QStringLiteral("complete"), QJsonValue(state().complete));
        record.insert(QStringLiteral("calls"), wireCalls(state().calls));
        auto writing = cache->write(cacheKey(), QString::fromUtf8(record.toJson()));
        try {
            co_await std::move(writing);
        } catch (...) {
            // The cache is only a head start for the next build.
        }
    }
}

QCoro::Task<void> ConversationCallsController::reachBack(ChatTime time)
{
    const ConversationCalls &now = state();
    if (now.counterparts.isEmpty() || now.complete || m_busy || m_pages >= maxPages)
        co_return;
    if (now.calls.isEmpty() || now.calls.last().startedAt <= time)
        co_return;
    ++m_pages;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

ConversationCalls ConversationCallsController::with(const QList<HistoryCall> &calls,
                                                    bool complete) const
{
    ConversationCalls next = state();
    QList<HistoryCall> kept;
    QHash<QString, qsizetype> indexOf;
    for (const HistoryCall &call : calls) {
        if (!isCallWith(call, next.counterparts) ||
            (next.contentFrom && call.startedAt < *next.contentFrom))
            continue;
        if (const auto it = indexOf.constFind(call.id); it != indexOf.cend()) {
            kept[*it] = call;
            continue;
        }
        indexOf.insert(call.id, kept.size());
        kept.append(call);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const HistoryCall &a, const HistoryCall &b) {
        return a.startedAt > b.startedAt;
    });
    next.calls = kept;
    next.complete = complete;
    return next;
}

RecentCallsController::RecentCallsController(ProviderContainer &container, RecentCalls initial)
    : CachedCallsController(container, std::move(initial))
{}

RecentCallsController::~RecentCallsController() = default;

QCoro::Task<void> RecentCallsController::restore()
{
    const AliveGuard g = guard();
    auto reading = cachedValue(collabStoreIn(m_container), recentKey);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || !g || !state().calls.isEmpty())
        co_return;
    try {
        RecentCalls next = state();
        next.calls = readCalls(QJsonDocument::fromJson(stored->toUtf8()).array());
        setState(next);
    } catch (...) {
        // An unreadable record is replaced by the refresh.
    }
}

QCoro::Task<void> RecentCallsController::refresh()
{
    if (m_busy)
        co_return;
    const std::shared_ptr<ApiClient> client = m_container.read(authenticatedClientProvider);
    if (!client)
        co_return;
    const std::shared_ptr<CollabStore> cache = collabStoreIn(m_container);
    const AliveGuard g = guard();
    m_busy = true;
    const HistoryApi api(client);
    HistoryPage page;
    auto fetching = api.page(1);
    try {
        page = co_await std::move(fetching);
    } catch (...) {
        if (g)
            m_busy = false;
        co_return;
    }
    if (!g)
        co_return;
    RecentCalls next = state();
    next.calls = page.items;
    setState(next);
    // The next poll may start while the cache still writes this one: the writes keep their
    // order.
    m_busy = false;
    if (cache) {
        auto writing = cache->write(recentKey, QString::fromUtf8(wireArray(page.items)));
        try {
            co_await std::move(writing);
        } catch (...) {
            // The cache is only a head start for the next run.
        }
    }
}

const ControllerFamily<ConversationCallsController, QString>
    conversationCallsProvider([](Ref &ref, const QString &conversationId) {
        const std::optional<ActorKind> kind = ref.watch(ownActorKindProvider);
        const QString counterparts =
            ref.select(chatControllerProvider, [conversationId, kind](const ChatState &chat) {
                return callCounterparts(chat.byId(conversationId), kind).join(u',');
            });
        const QString numbers =
            counterparts.isEmpty() ? QString() : ref.watch(colleagueNumbersProvider(counterparts));
        ConversationCalls initial;
        initial.contentFrom = ref.watch(callContentFromProvider);
        if (!numbers.isEmpty())
            initial.counterparts = numbers.split(u',');
        auto controller =
            std::make_unique<ConversationCallsController>(ref.container(), conversationId, initial);
        ref.endOnDispose(controller.get(), &ConversationCallsController::stop);
        if (!numbers.isEmpty())
            controller->start();
        return controller;
    });

const ControllerProvider<RecentCallsController> recentCallsProvider(
    [](Ref &ref) {
        RecentCalls initial;
        initial.contentFrom = ref.watch(callContentFromProvider);
        const std::optional<ActorKind> kind = ref.watch(ownActorKindProvider);
        auto controller = std::make_unique<RecentCallsController>(ref.container(), initial);
        ref.endOnDispose(controller.get(), &RecentCallsController::stop);
        if (kind == ActorKind::person)
            controller->start();
        return controller;
    },
    {true, "recentCallsProvider"});

} // namespace halvestra
