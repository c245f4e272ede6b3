#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace halvestra {

// The secure storage could not be read (no secret service, locked keyring, ...).
class SecureStorageUnavailableException : public std::runtime_error
{
public:
    SecureStorageUnavailableException()
        : std::runtime_error("secure storage unavailable")
    {}
};

// A write or delete the platform refused; passed to the caller unchanged.
class SecureStorageException : public std::runtime_error
{
public:
    SecureStorageException(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
    {}
    int code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// String key-value pairs in the operating system's secure storage. Every small secret or
// setting goes through this; values survive restarts and nothing is cached in memory.
class SecureKeyValueStorage
{
public:
    virtual ~SecureKeyValueStorage();

    // The stored text, or nullopt when the key is absent. Platform failures throw
    // SecureStorageUnavailableException.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing an absent key is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The platform's storage (Secret Service through QtKeychain); tests override it.
extern const Provider<std::shared_ptr<SecureKeyValueStorage>> secureKeyValueStorageProvider;

} // namespace halvestra
