/*
 * Value types for one page of search results, each made from JSON by its static reader and
 * compared member by member. A page owns its hits, and a hit owns its ranges and its file, so a
 * copy stands on its own.
 */
#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/chat_enums.h"
#include "features/chat/conversation.h"
#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace halvestra {

// A highlighted stretch of a hit's snippet, in character positions.
struct HitRange
{
    qint64 start = 0;
    qint64 end = 0;

    static HitRange fromJson(const QJsonObject &json);
    bool operator==(const HitRange &) const = default;
};

struct SearchFile
{
    QString id;
    QString name;
    qint64 sizeBytes = 0;
    // Also the fallback SearchFile::fromJson() passes for the type, so changing it here changes
    // what files without one get.
    QString mime = QStringLiteral("application/octet-stream");

    static SearchFile fromJson(const QJsonObject &json);
    bool operator==(const SearchFile &) const = default;
};

struct SearchHit
{
    SearchHitKind kind = SearchHitKind::message;
    ConversationRef conversation;
    QString messageId;
    qint64 seq = 0;
    // Optional rather than an empty string, so that a missing id and an empty one compare as
    // different.
    std::optional<QString> threadRootId;
    bool inConversation = true;
    ActorRef author;
    ChatTime sentAt;
    QString snippet;
    QList<HitRange> highlights;
    std::optional<SearchFile> file;

    static SearchHit fromJson(const QJsonObject &json);
    bool operator==(const SearchHit &) const = default;
};

struct SearchPage
{
    QList<SearchHit> items;
    std::optional<QString> nextCursor;

    static SearchPage fromJson(const QJsonValue &json);
    bool operator==(const SearchPage &) const = default;
};

} // namespace halvestra
