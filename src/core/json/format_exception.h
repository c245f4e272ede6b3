#pragma once

#include <QString>

#include <exception>

namespace halvestra {

// Raised by readers of outside data (JSON records, wire strings) when the input has the wrong
// form; the message is the user-independent technical text.
class FormatException : public std::exception
{
public:
    explicit FormatException(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace halvestra
