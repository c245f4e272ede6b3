// The chat's JSON readers over arbitrary input: a reader either fails with FormatException or
// gives a record whose written form reads back as the same record.
#include "features/chat/collaboration_status.h"
#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "features/chat/sync/chat_event.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"
#include "runtime/json/record_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace halvestra;

QJsonObject reparsed(const OrderedJsonObject &written)
{
    return QJsonDocument::fromJson(written.toJson()).object();
}

template<typename Record, typename Read>
void roundTrip(const QJsonValue &json, Read read)
{
    std::optional<Record> record;
    try {
        record = read(json);
    } catch (const FormatException &) {
        return;
    }
    if (!(read(reparsed(record->toJson())) == *record))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonValue json =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    using recordjson::objectOf;
    roundTrip<Message>(json, [](const QJsonValue &v) { return Message::fromJson(objectOf(v)); });
    roundTrip<Conversation>(
        json, [](const QJsonValue &v) { return Conversation::fromJson(objectOf(v)); });
    roundTrip<OutboxEntry>(json,
                           [](const QJsonValue &v) { return OutboxEntry::fromJson(objectOf(v)); });
    roundTrip<CollaborationStatus>(json, &CollaborationStatus::fromJson);
    try {
        ChatSyncPage::fromJson(json);
    } catch (const FormatException &) {
    }
    try {
        ChatEvent::fromJson(objectOf(json));
    } catch (const FormatException &) {
    }
    return 0;
}
