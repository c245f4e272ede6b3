#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/message.h"
#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonObject;

namespace halvestra {

class OrderedJsonObject;

// One file of an unsent message: still uploading (a transfer) or uploaded (a node).
struct OutboxAttachment
{
    std::optional<QString> transferId;
    std::optional<QString> nodeId;
    QString name;
    qint64 sizeBytes = 0;
    QString mime;

    static OutboxAttachment fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const OutboxAttachment &) const = default;
};

// What OutboxEntry::copyWith changes. The failure code is always replaced, so a copy made
// without one has none.
struct OutboxChanges
{
    std::optional<QList<OutboxAttachment>> attachments{};
    std::optional<qint64> attempts{};
    std::optional<bool> failed{};
    std::optional<QString> failureCode{};
};

// An unsent message, kept in the cache until the PBX's copy arrives.
struct OutboxEntry
{
    QString clientMessageId;
    QString conversationId;
    std::optional<QString> text;
    QList<OutboxAttachment> attachments;
    ChatTime createdAt;
    bool failed = false;
    std::optional<QString> failureCode;
    qint64 attempts = 0;
    std::optional<QString> threadRootId;
    bool alsoInConversation = false;
    std::optional<VoiceNote> voice;
    QList<ActorRef> mentions;

    static OutboxEntry fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    OutboxEntry copyWith(const OutboxChanges &changes) const;
    bool operator==(const OutboxEntry &) const = default;
};

} // namespace halvestra
