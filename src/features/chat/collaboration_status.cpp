/*
 * Converts the collaboration status, with its nested notice and limits, from and to JSON, and
 * picks the file limit that applies now. Readers and writers share their keys, so a status that
 * was written out can be read back. A renamed key has to change on both sides.
 */
#include "features/chat/collaboration_status.h"

#include "runtime/json/record_json.h"

#include <algorithm>

namespace halvestra {

using namespace recordjson;

CollaborationLimits CollaborationLimits::fromJson(const QJsonObject &json)
{
    CollaborationLimits limits;
    limits.maxMessageBytes = requiredInt(json, "maxMessageBytes");
    limits.maxFileBytes = requiredInt(json, "maxFileBytes");
    limits.remoteMaxFileBytes = requiredInt(json, "remoteMaxFileBytes");
    limits.maxGroupMembers = requiredInt(json, "maxGroupMembers");
    limits.chunkBytes = requiredInt(json, "chunkBytes");
    // The voice limits fall back to the member defaults: without these keys a message may last
    // 300000 ms, which is 5 minutes, and take 10485760 bytes, which is 10 MiB.
    limits.maxVoiceMs = intOr(json, "maxVoiceMs", limits.maxVoiceMs);
    limits.maxVoiceBytes = intOr(json, "maxVoiceBytes", limits.maxVoiceBytes);
    return limits;
}

OrderedJsonObject CollaborationLimits::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("maxMessageBytes"), maxMessageBytes);
    json.insert(QStringLiteral("maxFileBytes"), maxFileBytes);
    json.insert(QStringLiteral("remoteMaxFileBytes"), remoteMaxFileBytes);
    json.insert(QStringLiteral("maxGroupMembers"), maxGroupMembers);
    json.insert(QStringLiteral("chunkBytes"), chunkBytes);
    json.insert(QStringLiteral("maxVoiceMs"), maxVoiceMs);
    json.insert(QStringLiteral("maxVoiceBytes"), maxVoiceBytes);
    return json;
}

CollaborationNotice CollaborationNotice::fromJson(const QJsonObject &json)
{
    CollaborationNotice notice;
    notice.version = requiredInt(json, "version");
    // The fallbacks passed to parseWire here equal the member defaults in the header; keep the two
    // in step.
    notice.chatRetention =
        parseWire(json.value(QLatin1String("chatRetention")), ChatRetention::twentyFourMonths);
    notice.adminFileAccess =
        parseWire(json.value(QLatin1String("adminFileAccess")), AdminFileAccess::openWithReason);
    return notice;
}

OrderedJsonObject CollaborationNotice::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("version"), version);
    json.insert(QStringLiteral("chatRetention"), toWire(chatRetention));
    json.insert(QStringLiteral("adminFileAccess"), toWire(adminFileAccess));
    return json;
}

CollaborationStatus CollaborationStatus::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    CollaborationStatus status;
    // Chat and files stay off unless the JSON turns them on.
    status.chatEnabled = boolOr(object, "chatEnabled", false);
    status.filesEnabled = boolOr(object, "filesEnabled", false);
    if (const auto actor = optionalObject(object, "actor"))
        status.actor = ActorRef::fromJson(*actor);
    // Unlike the actor, the notice and the limits are read as required objects, with no default to
    // stand in for them.
    status.notice = CollaborationNotice::fromJson(requiredObject(object, "notice"));
    status.limits = CollaborationLimits::fromJson(requiredObject(object, "limits"));
    status.groupCreation =
        parseWire(object.value(QLatin1String("groupCreation")), GroupCreation::everyone);
    // Without this key the user counts as on the company network, so maxFileBytes gives the full
    // limit.
    status.onCompanyNetwork = boolOr(object, "onCompanyNetwork", true);
    // Has no default: an absent value stays absent here and is left out again by toJson.
    status.trashDays = optionalInt(object, "trashDays");
    status.notificationPreview =
        parseWire(object.value(QLatin1String("notificationPreview")), NotificationPreview::generic);
    return status;
}

OrderedJsonObject CollaborationStatus::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("chatEnabled"), chatEnabled);
    json.insert(QStringLiteral("filesEnabled"), filesEnabled);
    // Left out when there is no actor, which the reader takes as none.
    if (actor)
        json.insert(QStringLiteral("actor"), actor->toJson());
    json.insert(QStringLiteral("notice"), notice.toJson());
    json.insert(QStringLiteral("limits"), limits.toJson());
    json.insert(QStringLiteral("groupCreation"), toWire(groupCreation));
    json.insert(QStringLiteral("onCompanyNetwork"), onCompanyNetwork);
    insertIfPresent(json, QStringLiteral("trashDays"), trashDays);
    json.insert(QStringLiteral("notificationPreview"), toWire(notificationPreview));
    return json;
}

// Away from the company network the remote limit can lower the file limit but not raise it. With a
// limit of 100 bytes, a remote limit of 25 gives 25 and a remote limit of 200 gives 100.
qint64 CollaborationStatus::maxFileBytes() const
{
    return onCompanyNetwork ? limits.maxFileBytes
                            : std::min(limits.maxFileBytes, limits.remoteMaxFileBytes);
}

} // namespace halvestra
