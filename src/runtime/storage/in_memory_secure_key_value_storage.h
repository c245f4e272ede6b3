#pragma once

#include "runtime/storage/secure_key_value_storage.h"

#include <QMap>
#include <QStringList>

namespace halvestra {

// Secure storage in a map, for tests: records every call in order ("read k", "write k",
// "delete k") and can be told to fail like the platform does.
class InMemorySecureKeyValueStorage final : public SecureKeyValueStorage
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QString> values;
    QStringList calls;
    bool failReads = false;
    bool failWrites = false;
    bool failDeletes = false;
    // Fails the next n reads, then reads work again (retry tests).
    int failingReadsLeft = 0;
};

} // namespace halvestra
