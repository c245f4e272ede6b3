#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/chat_enums.h"

#include <optional>

class QJsonObject;
class QJsonValue;

namespace halvestra {

class OrderedJsonObject;

// Size limits of chat and files, in bytes (voice length in milliseconds).
struct CollaborationLimits
{
    qint64 maxMessageBytes = 0;
    qint64 maxFileBytes = 0;
    // The file limit while the computer is away from the company network.
    qint64 remoteMaxFileBytes = 0;
    qint64 maxGroupMembers = 0;
    qint64 chunkBytes = 0;
    qint64 maxVoiceMs = 300000;
    qint64 maxVoiceBytes = 10485760;

    static CollaborationLimits fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const CollaborationLimits &) const = default;
};

// The data of the first-use notice; the user has accepted it when the accepted version equals
// `version`.
struct CollaborationNotice
{
    qint64 version = 0;
    ChatRetention chatRetention = ChatRetention::twentyFourMonths;
    AdminFileAccess adminFileAccess = AdminFileAccess::openWithReason;

    static CollaborationNotice fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const CollaborationNotice &) const = default;
};

// What this user may do with chat and files right now.
struct CollaborationStatus
{
    bool chatEnabled = false;
    bool filesEnabled = false;
    // The user's own chat actor.
    std::optional<ActorRef> actor;
    CollaborationNotice notice;
    CollaborationLimits limits;
    GroupCreation groupCreation = GroupCreation::everyone;
    bool onCompanyNetwork = true;
    std::optional<qint64> trashDays;
    NotificationPreview notificationPreview = NotificationPreview::generic;

    // The status request's reader; "Expected a JSON object." for anything but an object.
    static CollaborationStatus fromJson(const QJsonValue &json);
    OrderedJsonObject toJson() const;
    // The largest file allowed now: the remote limit applies away from the company network.
    qint64 maxFileBytes() const;
    bool operator==(const CollaborationStatus &) const = default;
};

} // namespace halvestra
