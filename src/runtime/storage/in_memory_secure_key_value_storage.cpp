/*
 * Answers reads, writes and deletes from a public map; each call is logged before the failure
 * switches are looked at, so refused calls show up in the log too.
 */
#include "runtime/storage/in_memory_secure_key_value_storage.h"

namespace halvestra {

QCoro::Task<std::optional<QString>> InMemorySecureKeyValueStorage::read(QString key)
{
    calls << QStringLiteral("read ") + key;
    // With failingReadsLeft at 2, two reads throw and the third goes on to the failReads check,
    // which has no limit.
    if (failingReadsLeft > 0) {
        --failingReadsLeft;
        throw SecureStorageUnavailableException();
    }
    if (failReads)
        throw SecureStorageUnavailableException();
    auto it = values.constFind(key);
    if (it == values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> InMemorySecureKeyValueStorage::write(QString key, QString value)
{
    calls << QStringLiteral("write ") + key;
    if (failWrites)
        throw SecureStorageException(7, QStringLiteral("write refused"));
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySecureKeyValueStorage::remove(QString key)
{
    calls << QStringLiteral("delete ") + key;
    if (failDeletes)
        throw SecureStorageException(7, QStringLiteral("delete refused"));
    values.remove(key);
    co_return;
}

} // namespace halvestra
