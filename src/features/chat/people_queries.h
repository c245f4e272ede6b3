#pragma once

#include "features/chat/actor_ref.h"
#include "runtime/providers/future_provider.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;

// The chat people the user may write to, by search text, each text's answer kept for the run
// and reused when the same text is asked for again. A session runs for weeks and every typing
// pause adds a text, so only the most recently read ones are kept; a dropped one is fetched
// again. A new collaboration client or own actor marks every answer stale without fetching:
// the pickers on screen hear of it and read theirs again, the others are fetched when next read.
class ChatPeopleQueries : public StateController<quint64>
{
    Q_OBJECT
public:
    static constexpr int kept = 100;
    using People = AsyncValue<QList<Person>>;

    ChatPeopleQueries(std::shared_ptr<ApiClient> client, std::optional<QString> ownActorId);

    // The answer for the text; a missing or stale one is requested now (the state changes when
    // it arrives). Without a client the answer is an empty list and nothing is requested.
    People read(const QString &query);
    // Requests the text's answer again, keeping the last one meanwhile.
    void retry(const QString &query);
    void setClient(std::shared_ptr<ApiClient> client);
    void setOwnActorId(std::optional<QString> ownActorId);
    bool holds(const QString &query) const { return m_entries.contains(query); }

private:
    struct Entry
    {
        People people;
        bool stale = false;
        quint64 request = 0;
    };
    void fetch(const QString &query, Entry &entry);
    void markStale();
    void touch(const QString &query);
    static QCoro::Task<void> load(QPointer<ChatPeopleQueries> self, QString query, quint64 request,
                                  std::shared_ptr<ApiClient> client,
                                  std::optional<QString> ownActorId);

    std::shared_ptr<ApiClient> m_client;
    std::optional<QString> m_ownActorId;
    QHash<QString, Entry> m_entries;
    QStringList m_recent; // least recently read first
    quint64 m_requests = 0;
};

extern const ControllerProvider<ChatPeopleQueries> chatPeopleProvider;

} // namespace halvestra
