#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace halvestra {

class SecureKeyValueStorage;

// The key of this device's SIP instance id in the secure storage.
inline constexpr const char *kSipInstanceIdKey = "halvestra.sipInstanceId";

// This device's SIP instance id (RFC 5626, a UUID): read from the secure storage, or made and
// stored there the first time, so restarts and renewals refresh one registration binding. When
// the storage cannot be read, a new id serves (the caller keeps it for the run).
QCoro::Task<QString> loadSipInstanceId(std::shared_ptr<SecureKeyValueStorage> storage);

} // namespace halvestra
