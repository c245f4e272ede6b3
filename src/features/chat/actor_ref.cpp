/*
 * Converts chat participants from JSON and back. The member and person readers first let the
 * shared actor reader fill their base part, then read their own fields from the same object, so a
 * key the actor requires is required for them too.
 */
#include "features/chat/actor_ref.h"

#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

ActorRef ActorRef::fromJson(const QJsonObject &json)
{
    ActorRef actor;
    actor.id = requiredString(json, "id");
    actor.displayName = requiredString(json, "displayName");
    actor.numberLabel = optionalString(json, "numberLabel");
    actor.kind = parseWire(json.value(QLatin1String("kind")), ActorKind::person);
    actor.state = parseWire(json.value(QLatin1String("state")), ActorState::active);
    return actor;
}

// Not virtual: called on a member or a person, it writes the actor fields alone, without role,
// department, presence or subscriber number.
OrderedJsonObject ActorRef::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("displayName"), displayName);
    insertIfPresent(json, QStringLiteral("numberLabel"), numberLabel);
    json.insert(QStringLiteral("kind"), toWire(kind));
    json.insert(QStringLiteral("state"), toWire(state));
    return json;
}

ConversationMember ConversationMember::fromJson(const QJsonObject &json)
{
    ConversationMember member;
    // Assigns through the base reference, so just the actor part is replaced and the role is set
    // separately below.
    static_cast<ActorRef &>(member) = ActorRef::fromJson(json);
    member.role = parseWire(json.value(QLatin1String("role")), MemberRole::member);
    return member;
}

Person Person::fromJson(const QJsonObject &json)
{
    Person person;
    static_cast<ActorRef &>(person) = ActorRef::fromJson(json);
    person.departmentName = optionalString(json, "departmentName");
    // A missing presence reaches the parser as an empty string.
    person.presence = parseTeamPresence(stringOr(json, "presence", QString()));
    person.subscriberNumber = optionalString(json, "subscriberNumber");
    return person;
}

} // namespace halvestra
