/*
 * Loads the conference rooms with the signed-in client and turns the JSON answer into
 * ConferenceRoom values. The provider watches that client, so signing in or out builds a new
 * controller with the new client.
 */
#include "features/conferences/conference_room.h"

#include "features/auth/auth_controller.h"
#include "platform/api/api_client.h"
#include "runtime/format_exception.h"
#include "runtime/json/json_fields.h"

#include <cmath>

namespace halvestra {

namespace {

ConferenceRoom roomOf(const QJsonObject &json)
{
    ConferenceRoom room;
    room.id = requireString(json, QStringLiteral("id"));
    room.name = requireString(json, QStringLiteral("name"));
    room.number = requireString(json, QStringLiteral("number"));
    room.pinRequired = requireBool(json, QStringLiteral("pinRequired"));
    // Checked by hand, because a missing field or a string would otherwise read as 0 without an
    // error.
    const QJsonValue limit = json.value(QStringLiteral("maxParticipants"));
    if (!limit.isDouble() || !std::isfinite(limit.toDouble()))
        throw FormatException(QStringLiteral("Expected a number at \"maxParticipants\"."));
    // JSON numbers arrive as doubles; a fraction is cut off, so 12.9 becomes 12.
    room.maxParticipants = qint64(std::trunc(limit.toDouble()));
    return room;
}

// Takes the shared pointer by value, which keeps the client alive until the request has been
// answered.
QCoro::Task<QList<ConferenceRoom>> fetchRooms(std::shared_ptr<ApiClient> client)
{
    if (!client)
        co_return QList<ConferenceRoom>{};
    auto request =
        client->get(QStringLiteral("/v1/mobile/conference-rooms"), &parseConferenceRooms);
    co_return co_await std::move(request);
}

} // namespace

QList<ConferenceRoom> parseConferenceRooms(const QJsonValue &body)
{
    if (!body.isArray())
        throw FormatException(QStringLiteral("Expected a JSON array."));
    QList<ConferenceRoom> rooms;
    for (const QJsonValue &element : body.toArray())
        rooms.append(roomOf(requireJsonObject(element)));
    return rooms;
}

const FutureProvider<QList<ConferenceRoom>> conferenceRoomsProvider(
    [](Ref &ref) {
        auto client = ref.watch(authenticatedClientProvider);
        return std::make_unique<FutureController<QList<ConferenceRoom>>>(
            [client] { return fetchRooms(client); });
    },
    {true, "conferenceRoomsProvider"});

} // namespace halvestra
