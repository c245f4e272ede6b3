#pragma once

#include <QString>

#include <stdexcept>

namespace halvestra {

// Input that does not have the expected form (a wire string, JSON, a stored value).
class FormatException : public std::runtime_error
{
public:
    explicit FormatException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace halvestra
