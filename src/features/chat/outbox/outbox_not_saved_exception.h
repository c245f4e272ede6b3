#pragma once

#include <QString>

#include <stdexcept>

namespace halvestra {

// The local cache did not store an outgoing message, so it was not queued either.
class OutboxNotSavedException : public std::runtime_error
{
public:
    explicit OutboxNotSavedException(const QString &cause)
        : std::runtime_error(
              QString(QStringLiteral("OutboxNotSavedException: ") + cause).toStdString())
        , m_cause(cause)
    {}
    const QString &cause() const { return m_cause; }

private:
    QString m_cause;
};

} // namespace halvestra
