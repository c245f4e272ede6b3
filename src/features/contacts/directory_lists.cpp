/*
 * Fetches the team and client lists with the signed-in client and lays live presence over the
 * team. Both lists share one fetch coroutine and one array reader, differing in path and record
 * type. teamProvider combines the fetched list with the colleague presence state, so presence is
 * merged into the list already held, without a request of its own.
 */
#include "features/contacts/directory_lists.h"

#include "features/auth/auth_controller.h"
#include "features/contacts/colleague_presence_controller.h"
#include "platform/api/api_client.h"
#include "runtime/json/json_fields.h"

namespace halvestra {

namespace {

// Record is deduced from the reader passed in, and an exception from any element leaves the
// function before a partial list can be returned.
template<typename Record>
QList<Record> parseList(const QJsonValue &body, Record (*reader)(const QJsonObject &))
{
    const QJsonArray array = requireJsonArray(body);
    QList<Record> records;
    records.reserve(array.size());
    for (const QJsonValue &element : array)
        records.append(reader(requireJsonObject(element)));
    return records;
}

// Signed out: an empty list without a request.
template<typename Record>
QCoro::Task<QList<Record>> fetchList(std::shared_ptr<ApiClient> client, QString path,
                                     QList<Record> (*parse)(const QJsonValue &))
{
    if (!client)
        co_return QList<Record>{};
    // The client is a by-value parameter, so the coroutine frame keeps it alive until the answer
    // arrives.
    co_return co_await client->get(std::move(path), parse);
}

} // namespace

QList<TeamMember> parseTeamList(const QJsonValue &body)
{
    return parseList(body, &TeamMember::fromJson);
}

QList<ClientContact> parseClientList(const QJsonValue &body)
{
    return parseList(body, &ClientContact::fromJson);
}

QList<TeamMember> withLivePresence(const QList<TeamMember> &members,
                                   const QHash<QString, TeamPresence> &presenceById)
{
    QList<TeamMember> overlaid = members;
    for (TeamMember &member : overlaid) {
        const auto live = presenceById.constFind(member.subscriberId);
        // No live value: the presence and break flag from the fetched list stand.
        if (live == presenceById.cend())
            continue;
        member.presence = *live;
        // The flag is set both ways, so a member listed as on break whose live presence is busy
        // loses it.
        member.onBreak = *live == TeamPresence::onBreak;
    }
    return overlaid;
}

const FutureProvider<QList<TeamMember>> teamListProvider(
    [](Ref &ref) {
        auto client = ref.watch(authenticatedClientProvider);
        return std::make_unique<FutureController<QList<TeamMember>>>([client] {
            return fetchList(client, QStringLiteral("/v1/mobile/team"), &parseTeamList);
        });
    },
    {true, "teamListProvider"});

const FutureProvider<QList<ClientContact>> clientContactsProvider(
    [](Ref &ref) {
        auto client = ref.watch(authenticatedClientProvider);
        return std::make_unique<FutureController<QList<ClientContact>>>([client] {
            return fetchList(client, QStringLiteral("/v1/mobile/contacts"), &parseClientList);
        });
    },
    {true, "clientContactsProvider"});

const Provider<AsyncValue<QList<TeamMember>>> teamProvider(
    [](Ref &ref) {
        const AsyncValue<QList<TeamMember>> list = ref.watch(teamListProvider);
        const QHash<QString, TeamPresence> live =
            ref.select(colleaguePresenceProvider,
                       [](const ColleaguePresenceState &state) { return state.presenceById; });
        // With nothing to lay over, the list passes through without being copied member by member.
        if (live.isEmpty())
            return list;
        // The lambda holds the live map by reference, so it must run before this function returns.
        return list.map(
            [&](const QList<TeamMember> &members) { return withLivePresence(members, live); });
    },
    {true, "teamProvider"});

} // namespace halvestra
