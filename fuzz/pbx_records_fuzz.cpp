// The PBX's REST answers of history, the directory, voicemail and queues over arbitrary JSON:
// each reader either refuses with FormatException or gives a record; a history call, which the
// chat cache stores, reads back the same from its written form.
#include "features/contacts/client_contact.h"
#include "features/contacts/colleague_presence_state.h"
#include "features/contacts/team_member.h"
#include "features/history/history_call.h"
#include "features/queues/queue_work.h"
#include "features/voicemail/voicemail_records.h"
#include "json_records.h"
#include "runtime/format_exception.h"
#include "runtime/json/json_fields.h"
#include "runtime/json/ordered_json.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace halvestra;
using namespace fuzzing;

// The list answers of the directory: an array of records, each read on its own.
template<typename Record>
void readList(const QJsonValue &json, Record (*reader)(const QJsonObject &))
{
    refusedOrRead([&] {
        for (const QJsonValue &element : requireJsonArray(json))
            reader(requireJsonObject(element));
    });
}

void checkHistoryPage(const QJsonValue &json)
{
    std::optional<HistoryPage> page;
    try {
        page = HistoryPage::fromJson(json);
    } catch (const FormatException &) {
        return;
    }
    for (const HistoryCall &call : page->items)
        checkReadsBack(call, &HistoryCall::fromJson);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonValue json = jsonInput(data, size);
    checkHistoryPage(json);
    readList(json, &TeamMember::fromJson);
    readList(json, &ClientContact::fromJson);
    refusedOrRead([&] { ColleaguePresenceState::fromJson(requireJsonObject(json), std::nullopt); });
    refusedOrRead([&] { VoicemailList::fromJson(json); });
    refusedOrRead([&] { QueueWork::fromJson(json); });
    refusedOrRead([&] { QueueToday::fromJson(json); });
    return 0;
}
