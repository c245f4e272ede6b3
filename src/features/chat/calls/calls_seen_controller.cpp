#include "features/chat/calls/calls_seen_controller.h"

#include "features/auth/collab_session.h"
#include "features/chat/chat_sources.h"
#include "features/chat/store/collab_store.h"
#include "runtime/async/unawaited.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace halvestra {

namespace {

const QString seenKey = QStringLiteral("chat.calls.seen");

// Throws for anything but an object whose members are texts; unparseable times are skipped.
CallsSeen readSeen(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    const QJsonObject object = document.object();
    CallsSeen seen;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            throw FormatException(QStringLiteral("Expected a text at \"%1\".").arg(it.key()));
        if (const auto time = ChatTime::parse(it.value().toString()))
            seen.insert(it.key(), *time);
    }
    return seen;
}

} // namespace

CallsSeen mergeCallsSeen(const CallsSeen &restored, const CallsSeen &current)
{
    CallsSeen merged = restored;
    for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
        const auto known = restored.constFind(it.key());
        if (known == restored.cend() || *known < it.value())
            merged.insert(it.key(), it.value());
    }
    return merged;
}

CallsSeenController::CallsSeenController(ProviderContainer &container)
    : m_container(container)
{}

CallsSeenController::~CallsSeenController() = default;

QCoro::Task<void> CallsSeenController::seen(QString conversationId, ChatTime time)
{
    const auto known = state().constFind(conversationId);
    if (known != state().cend() && !(time > *known))
        co_return;
    CallsSeen next = state();
    next.insert(conversationId, time);
    setState(next);
    const std::shared_ptr<CollabStore> cache = collabStoreIn(m_container);
    if (!cache)
        co_return;
    OrderedJsonObject json;
    for (auto it = next.constBegin(); it != next.constEnd(); ++it)
        json.insert(it.key(), it.value().toWire());
    auto writing = cache->write(seenKey, QString::fromUtf8(json.toJson()));
    try {
        co_await std::move(writing);
    } catch (...) {
        // The times of this run stay; only the next run may not know them.
    }
}

QCoro::Task<void> CallsSeenController::restore()
{
    const AliveGuard g = guard();
    auto reading = cachedValue(collabStoreIn(m_container), seenKey);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored || !g)
        co_return;
    try {
        setState(mergeCallsSeen(readSeen(*stored), state()));
    } catch (const FormatException &) {
        // A malformed record is abandoned whole; the next seen() writes a new one.
    }
}

const ControllerProvider<CallsSeenController> callsSeenProvider(
    [](Ref &ref) {
        ref.watch(collabSessionProvider);
        auto controller = std::make_unique<CallsSeenController>(ref.container());
        QMetaObject::invokeMethod(
            controller.get(),
            [seen = controller.get()] { unawaited(seen->restore(), ignoreTaskError); },
            Qt::QueuedConnection);
        return controller;
    },
    {false, "callsSeenProvider"});

} // namespace halvestra
