/*
 * Yields a UUID that stays the same across runs as long as the storage keeps it: a valid stored
 * one is returned, otherwise a new one is made and, if the read did not fail, written back.
 */
#include "features/phone/sip_instance_id.h"

#include "runtime/storage/secure_key_value_storage.h"

#include <QLoggingCategory>
#include <QUuid>

namespace halvestra {

namespace {
Q_LOGGING_CATEGORY(instanceLog, "halvestra.phone.instance")
}

QCoro::Task<QString> loadSipInstanceId(std::shared_ptr<SecureKeyValueStorage> storage)
{
    const QString key = QString::fromLatin1(kSipInstanceIdKey);
    std::optional<QString> stored;
    bool readable = true;
    try {
        auto reading = storage->read(key);
        stored = co_await std::move(reading);
    } catch (const std::exception &error) {
        readable = false;
        qCWarning(instanceLog) << "SIP instance id not readable:" << error.what();
    }
    // A missing value and one that does not parse as a UUID, such as abc, are both replaced.
    if (stored && !QUuid::fromString(*stored).isNull())
        co_return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!readable)
        co_return made; // an id stored earlier may still be there: never overwrite it blindly
    try {
        auto writing = storage->write(key, made);
        co_await std::move(writing);
    } catch (const std::exception &error) {
        // A failed write still hands out the new id.
        qCWarning(instanceLog) << "SIP instance id not stored:" << error.what();
    }
    co_return made;
}

} // namespace halvestra
