/*
 * Answers people searches from a small cache keyed by query text, fetching in the background. read
 * returns what is held at once, perhaps still loading; load later fills the entry in and raises
 * the state, a mere counter that signals changed answers. A new client or own actor id marks the
 * entries stale, and each is fetched again when next read.
 */
#include "features/chat/people_queries.h"

#include "features/chat/chat_api.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "platform/api/api_client.h"

#include <QPointer>

namespace halvestra {

namespace {

std::optional<QString> ownActorIdOf(const CollaborationState &state)
{
    if (!state.status || !state.status->actor)
        return std::nullopt;
    return state.status->actor->id;
}

} // namespace

ChatPeopleQueries::ChatPeopleQueries(std::shared_ptr<ApiClient> client,
                                     std::optional<QString> ownActorId)
    : m_client(std::move(client))
    , m_ownActorId(std::move(ownActorId))
{}

ChatPeopleQueries::People ChatPeopleQueries::read(const QString &query)
{
    auto found = m_entries.find(query);
    if (found == m_entries.end()) {
        found = m_entries.insert(query, Entry());
        m_recent.append(query);
        // The least recently used query is at the front. The new one is last, so it survives as
        // long as kept is at least 1; it is looked up again because removing others may invalidate
        // the iterator.
        while (m_recent.size() > kept)
            m_entries.remove(m_recent.takeFirst());
        found = m_entries.find(query);
        fetch(query, *found);
    } else {
        touch(query);
        if (found->stale)
            fetch(query, *found);
    }
    return found->people;
}

void ChatPeopleQueries::retry(const QString &query)
{
    auto found = m_entries.find(query);
    if (found == m_entries.end()) {
        read(query);
    } else {
        touch(query);
        fetch(query, *found);
    }
    setState(state() + 1);
}

void ChatPeopleQueries::setClient(std::shared_ptr<ApiClient> client)
{
    if (client == m_client)
        return;
    m_client = std::move(client);
    markStale();
}

void ChatPeopleQueries::setOwnActorId(std::optional<QString> ownActorId)
{
    // Collaboration changes that leave the id alone must not cost a new fetch.
    if (ownActorId == m_ownActorId)
        return;
    m_ownActorId = std::move(ownActorId);
    markStale();
}

void ChatPeopleQueries::markStale()
{
    for (Entry &entry : m_entries) {
        entry.stale = true;
        // An answer still on its way was asked with the old inputs.
        entry.request = ++m_requests;
    }
    setState(state() + 1);
}

void ChatPeopleQueries::touch(const QString &query)
{
    m_recent.removeOne(query);
    m_recent.append(query);
}

void ChatPeopleQueries::fetch(const QString &query, Entry &entry)
{
    entry.stale = false;
    // Numbers come from one counter for all queries, so an entry dropped and added again cannot
    // take an old answer: asked as 4 and again as 9, it ignores the answer to 4.
    entry.request = ++m_requests;
    // Without a client the result is an empty list, neither loading nor failed, until setClient
    // marks it stale.
    if (!m_client) {
        entry.people = People{QList<Person>(), false, nullptr};
        return;
    }
    // Set before load starts, since load runs at once up to its first wait and may already clear
    // it. The previous people stay visible meanwhile.
    entry.people.loading = true;
    unawaited(load(QPointer(this), query, entry.request, m_client, m_ownActorId), ignoreTaskError);
}

QCoro::Task<void> ChatPeopleQueries::load(QPointer<ChatPeopleQueries> self, QString query,
                                          quint64 request, std::shared_ptr<ApiClient> client,
                                          std::optional<QString> ownActorId)
{
    std::optional<QList<Person>> people;
    std::exception_ptr error;
    const ChatApi chat(std::move(client));
    auto asking = chat.people(query.isEmpty() ? std::nullopt : std::optional(query));
    try {
        people = co_await std::move(asking);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // The entry is looked up afresh because it may have been evicted or asked again during the
    // wait.
    const auto found = self->m_entries.find(query);
    if (found == self->m_entries.end() || found->request != request)
        co_return;
    found->people.loading = false;
    found->people.error = error;
    // After a failure the earlier people stay, next to the error.
    if (people) {
        people->removeIf([&](const Person &p) { return ownActorId && p.id == *ownActorId; });
        found->people.value = std::move(people);
    }
    self->setState(self->state() + 1);
}

const ControllerProvider<ChatPeopleQueries> chatPeopleProvider(
    [](Ref &ref) {
        // The inputs are only read here and later changes go through the listeners, so the
        // controller keeps its cached answers.
        auto queries = std::make_unique<ChatPeopleQueries>(
            ref.read(collaborationClientProvider),
            ownActorIdOf(ref.read(collaborationProvider)->state()));
        QPointer<ChatPeopleQueries> target(queries.get());
        ref.listen(collaborationClientProvider, [target](const std::shared_ptr<ApiClient> &,
                                                         const std::shared_ptr<ApiClient> &next) {
            if (target)
                target->setClient(next);
        });
        ref.listen(collaborationProvider,
                   [target](const CollaborationState &, const CollaborationState &next) {
                       if (target)
                           target->setOwnActorId(ownActorIdOf(next));
                   });
        return queries;
    },
    ProviderOptions{false, "chatPeopleProvider"});

} // namespace halvestra
