// The shared file store's REST answers and the stored transfer rows over arbitrary JSON: each
// reader either refuses with FormatException or gives a record; a transfer reads back the same
// from its written form.
#include "features/files/file_records.h"
#include "features/files/transfer.h"
#include "json_records.h"
#include "runtime/json/record_json.h"

#include <cstddef>
#include <cstdint>

using namespace halvestra;
using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonValue json = jsonInput(data, size);
    refusedOrRead([&] { readSpaces(json); });
    refusedOrRead([&] { readNode(json); });
    refusedOrRead([&] { NodePage::fromJson(json); });
    refusedOrRead([&] { UploadTicket::fromJson(json); });
    refusedOrRead([&] { readReceivedChunks(json); });
    roundTrip(json,
              [](const QJsonValue &v) { return Transfer::fromJson(recordjson::objectOf(v)); });
    return 0;
}
