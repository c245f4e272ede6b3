#pragma once

// What the targets of JSON records share: the input read as a JSON value, readers that may refuse
// with FormatException, and the check that a record's written form reads back as the same record.
#include "runtime/format_exception.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <type_traits>

namespace fuzzing {

// The input as a JSON array or object; anything that is neither reads as an empty object.
inline QJsonValue jsonInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

template<typename Read>
void refusedOrRead(Read read)
{
    try {
        read();
    } catch (const halvestra::FormatException &) {
    }
}

// A record `read` gave must read back from its written form as the same record.
template<typename Record, typename Read>
void checkReadsBack(const Record &record, Read read)
{
    const QJsonObject written = QJsonDocument::fromJson(record.toJson().toJson()).object();
    if (!(read(written) == record))
        std::abort();
}

// The same for the record read from the input, when the reader takes it.
template<typename Read>
void roundTrip(const QJsonValue &json, Read read)
{
    std::optional<std::invoke_result_t<Read, const QJsonValue &>> record;
    try {
        record = read(json);
    } catch (const halvestra::FormatException &) {
        return;
    }
    checkReadsBack(*record, read);
}

} // namespace fuzzing
