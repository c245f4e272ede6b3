// The shared file store's REST answers and the stored transfer rows over arbitrary JSON: each
// reader either refuses with FormatException or gives a record; a transfer reads back the same
// from its written form.
#include "features/files/file_records.h"
#include "features/files/transfer.h"
#include "runtime/format_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace halvestra;

template<typename Read>
void refusedOrRead(Read read)
{
    try {
        read();
    } catch (const FormatException &) {
    }
}

void checkTransfer(const QJsonValue &json)
{
    std::optional<Transfer> transfer;
    try {
        transfer = Transfer::fromJson(json.toObject());
    } catch (const FormatException &) {
        return;
    }
    const QJsonObject written = QJsonDocument::fromJson(transfer->toJson().toJson()).object();
    if (!(Transfer::fromJson(written) == *transfer))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonValue json =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    refusedOrRead([&] { readSpaces(json); });
    refusedOrRead([&] { readNode(json); });
    refusedOrRead([&] { NodePage::fromJson(json); });
    refusedOrRead([&] { UploadTicket::fromJson(json); });
    refusedOrRead([&] { readReceivedChunks(json); });
    if (json.isObject())
        checkTransfer(json);
    return 0;
}
