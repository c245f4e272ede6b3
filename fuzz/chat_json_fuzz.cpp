// The chat's JSON readers over arbitrary input: a reader either fails with FormatException or
// gives a record whose written form reads back as the same record.
#include "features/chat/collaboration_status.h"
#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "features/chat/sync/chat_event.h"
#include "json_records.h"
#include "runtime/json/record_json.h"

#include <cstddef>
#include <cstdint>

using namespace halvestra;
using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonValue json = jsonInput(data, size);
    using recordjson::objectOf;
    roundTrip(json, [](const QJsonValue &v) { return Message::fromJson(objectOf(v)); });
    roundTrip(json, [](const QJsonValue &v) { return Conversation::fromJson(objectOf(v)); });
    roundTrip(json, [](const QJsonValue &v) { return OutboxEntry::fromJson(objectOf(v)); });
    roundTrip(json, &CollaborationStatus::fromJson);
    refusedOrRead([&] { ChatSyncPage::fromJson(json); });
    refusedOrRead([&] { ChatEvent::fromJson(objectOf(json)); });
    return 0;
}
