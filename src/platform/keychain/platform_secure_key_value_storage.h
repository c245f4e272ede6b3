#pragma once

#include "runtime/storage/secure_key_value_storage.h"

namespace halvestra {

// Secure storage over QtKeychain (the Secret Service on Linux). The plain-file fallback stays
// off: without a secret service reads fail, secrets are never written in clear text.
class PlatformSecureKeyValueStorage final : public SecureKeyValueStorage
{
public:
    explicit PlatformSecureKeyValueStorage(QString service = defaultService());

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    static QString defaultService();

private:
    QString m_service;
};

} // namespace halvestra
